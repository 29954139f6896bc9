// The one-step undo buffer on a fake panel view and clipboard: what the panel-view kinds save and
// how they are reversed, the clipboard copies, and when a record is forgotten. The tree kinds run
// against the real configuration tree in tests/editordoc.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_model_context.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/undo_buffer.h"

namespace kestro {
namespace {

using test::FakeModelHost;

// The tests drive CUndoBuffer the way an editor would: they set the fake view's selection, record
// an edit, make the change themselves with model calls, then call Undo and compare the panel, the
// clipboard and the counters. Recording does not make the edit. Deletes, cuts, moves, reorders and
// copies are recorded before the change, while the old state can still be read; additions are
// recorded after it, when the new slot exists. The fakes hold the state that the buffer reads and
// writes back, and count or log the calls it makes.
class FakeClipboard : public IUndoClipboard {
 public:
  int GetClipboardKind() const override {
    // The group is looked at first, then the item. The answers are 0 for a group, -1 for empty, 3
    // for a button, 1 for a panel and 2 for a plain frame. The cast relies on every item that is
    // not a button being a CDovFrame.
    if (group) return 0;
    if (!item) return -1;
    return item->GetKind() == kItemButton ? 3 : static_cast<CDovFrame*>(item.get())->IsPanel() ? 1 : 2;
  }
  CDovDevice* CloneClipboardGroup() const override { return group ? group->Clone() : nullptr; }
  CDovItem* CloneClipboardItem() const override { return item ? item->Clone() : nullptr; }
  // Clearing first drops whichever kind was held, so after a Set call only one of group and item
  // is filled. A clone is stored, so removing or changing the source later leaves the clipboard as
  // it was.
  void SetClipboardGroup(const CDovDevice* g) override {
    ClearClipboard();
    group.reset(g->Clone());
  }
  void SetClipboardItem(const CDovItem* i) override {
    ClearClipboard();
    item.Reset(i->Clone());
  }
  void ClearClipboard() override {
    group.reset();
    item.Reset();
  }
  std::unique_ptr<CDovDevice> group;
  RefPtr<CDovItem> item;
};

class FakePanelView : public IUndoPanelView {
 public:
  CDovFrame* GetSelectionFrame() const override { return frame; }
  int GetSelectionSlot() const override { return slot; }
  CDovPanel* GetPanel() const override { return panel; }
  // Drops the selection as well as counting the call, so a record made afterwards finds no frame
  // and slot -1.
  void ClearSelection() override {
    frame = nullptr;
    slot = -1;
    ++selectionClears;
  }
  void Redraw() override { ++redraws; }
  // Only logs the arguments for the test to compare; frame and slot keep their values.
  void RestoreSelection(CDovFrame* f, int s, int32_t x, int32_t y, int32_t w, int32_t h) override {
    restored.push_back({f, s, x, y, w, h});
  }
  struct Restore {
    CDovFrame* frame;
    int slot;
    int32_t x, y, w, h;
  };
  CDovPanel* panel = nullptr;
  CDovFrame* frame = nullptr;
  int slot = -1;
  int selectionClears = 0, redraws = 0;
  std::vector<Restore> restored;
};

CDovButton* Button(const std::string& label, int w = 20, int h = 10) {
  auto* b = new CDovButton(w, h);
  b->SetLabel(label);
  return b;
}

// Takes a drawing position, 0 being the backmost, and turns it into a slot before fetching the
// child. A missing child or one that is not a button gives an empty label.
std::string LabelAt(const CDovFrame& frame, int z) {
  const CDovItem* e = frame.GetChild(frame.GetChildSlot(z));
  return e && e->GetKind() == kItemButton ? static_cast<const CDovButton*>(e)->GetLabel() : "";
}

std::vector<std::string> DrawingOrder(const CDovFrame& frame) {
  std::vector<std::string> v;
  for (int z = 0; z < frame.GetChildCount(); ++z) v.push_back(LabelAt(frame, z));
  return v;
}

// A panel with three overlapping buttons A, B, C; the drawing order is made to differ from the slot
// order (slots 0 A, 1 B, 2 C; back to front: C, A, B) so a re-insertion by slot alone is caught.
class UndoPanelTest : public ::testing::Test {
 protected:
  UndoPanelTest() : panel(new CDovPanel(160, 120)) {
    panel->AddChild(Button("A"), 10, 10);
    panel->AddChild(Button("B"), 15, 12);
    panel->AddChild(Button("C"), 20, 14);
    panel->SendToBack(2);
    view.panel = panel.get();
    buffer.SetClipboard(&clipboard);
  }
  void Select(CDovFrame* frame, int slot) {
    view.frame = frame;
    view.slot = slot;
  }

  // Members are destroyed in reverse order: the buffer goes first, before the clipboard and view
  // it was given pointers to, and the host goes last, after the panel.
  FakeModelHost host;
  RefPtr<CDovPanel> panel;
  FakePanelView view;
  FakeClipboard clipboard;
  CUndoBuffer buffer;
};

TEST_F(UndoPanelTest, DeletedMiddleElementReturnsToItsPlaceInTheDrawingOrder) {
  ASSERT_EQ(DrawingOrder(*panel), (std::vector<std::string>{"C", "A", "B"}));
  static_cast<CDovButton*>(panel->GetChild(0))->SetActive(true);  // no actions: comes back inactive
  // Set before the record so that the check for an unselected button after Undo proves the flag
  // was dropped.
  static_cast<CDovButton*>(panel->GetChild(0))->SetSelected(true);
  Select(panel.get(), 0);
  // Must come before RemoveChild, because the element is found through the view's selection and
  // has to be saved while it is still in the panel.
  buffer.RecordPanelEdit(&view, kUndoDeleteElement);
  panel->RemoveChild(0);
  ASSERT_EQ(DrawingOrder(*panel), (std::vector<std::string>{"C", "B"}));

  // Building and changing the panel may have counted too; from zero, the 1 expected below is
  // Undo's own mark.
  host.scope.modifiedCount = 0;
  buffer.Undo();
  EXPECT_EQ(DrawingOrder(*panel), (std::vector<std::string>{"C", "A", "B"}));
  // The slot is looked up from drawing position 1, where A belongs, so the test does not depend on
  // which slot the element returns to.
  const int slot = panel->GetChildSlot(1);
  EXPECT_EQ(panel->GetChildX(slot), 10);
  EXPECT_EQ(panel->GetChildY(slot), 10);
  const auto* back = static_cast<const CDovButton*>(panel->GetChild(slot));
  EXPECT_FALSE(back->IsActive());
  EXPECT_FALSE(back->IsSelected());
  EXPECT_EQ(view.redraws, 1);
  EXPECT_EQ(host.scope.modifiedCount, 1);
  EXPECT_FALSE(buffer.CanUndo());

  // A second Undo does nothing.
  buffer.Undo();
  EXPECT_EQ(panel->GetChildCount(), 3);
  EXPECT_EQ(view.redraws, 1);
}

TEST_F(UndoPanelTest, CutElementInAChildFrameComesBackAndTheClipboardWithIt) {
  auto* frame = new CDovFrame(60, 40);
  const int frameSlot = panel->AddChild(frame, 0, 50);
  frame->AddChild(Button("X"), 1, 2);
  frame->AddChild(Button("Y"), 3, 4);
  // The temporary RefPtr keeps the button alive for the call and releases it at the end of the
  // statement; the clipboard has its own clone.
  clipboard.SetClipboardItem(RefPtr<CDovButton>(Button("before")).get());

  Select(frame, 0);
  // Saves both X and the clipboard's "before" button, so it has to precede the two steps of the
  // cut, which replace one and remove the other.
  buffer.RecordPanelEdit(&view, kUndoCutElement);
  clipboard.SetClipboardItem(frame->GetChild(0));
  frame->RemoveChild(0);

  buffer.Undo();
  EXPECT_EQ(DrawingOrder(*frame), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(frame->GetChildX(frame->GetChildSlot(0)), 1);
  EXPECT_EQ(panel->GetChild(frameSlot), frame);
  ASSERT_EQ(clipboard.GetClipboardKind(), 3);
  EXPECT_EQ(static_cast<CDovButton*>(clipboard.item.get())->GetLabel(), "before");
}

TEST_F(UndoPanelTest, DeleteWithNothingSelectedBringsNothingBack) {
  // An element saved by an earlier record is not what this one removed.
  Select(panel.get(), 2);
  buffer.RecordPanelEdit(&view, kUndoDeleteElement);
  Select(nullptr, -1);
  buffer.RecordPanelEdit(&view, kUndoDeleteElement);
  buffer.Undo();
  // Nothing was really removed, so if C from the first record were put back the count would be 4.
  EXPECT_EQ(panel->GetChildCount(), 3);
  EXPECT_EQ(view.redraws, 0);
}

TEST_F(UndoPanelTest, FullFrameRefusesTheReinsertionAndChangesNothing) {
  Select(panel.get(), 1);
  buffer.RecordPanelEdit(&view, kUndoDeleteElement);
  panel->RemoveChild(1);
  while (panel->GetFreeSlotCount() > 0) panel->AddChild(Button("filler", 1, 1), 0, 0);
  // Taken after the fillers have used up the free slots, so it is the order a refused Undo must
  // leave untouched.
  const auto order = panel->GetZOrder();

  host.scope.modifiedCount = 0;
  buffer.Undo();
  ASSERT_EQ(host.notifier.messages.size(), 1u);
  EXPECT_EQ(host.notifier.messages[0].id, 57396u);
  EXPECT_EQ(host.notifier.messages[0].text, "This panel or frame does not accept more items");
  EXPECT_EQ(host.notifier.messages[0].icon, IModelNotifier::Icon::Warning);
  EXPECT_EQ(panel->GetChildCount(), CDovFrame::kMaxChildren);
  EXPECT_EQ(panel->GetZOrder(), order);
  EXPECT_EQ(host.scope.modifiedCount, 0);
  // A refused Undo still uses up the record; it cannot be tried again once space is free.
  EXPECT_FALSE(buffer.CanUndo());
}

TEST_F(UndoPanelTest, AddedElementIsRemovedAndTheSelectionCleared) {
  for (int kind : {kUndoPasteElement, kUndoAddButton, kUndoAddFrame}) {
    // The same button serves all three kinds, as the undo removes whatever is in the recorded
    // slot. Each pass ends with three children again, ready for the next.
    const int slot = panel->AddChild(Button("new"), 0, 0);
    Select(panel.get(), slot);
    buffer.RecordPanelEdit(&view, kind);
    const int clears = view.selectionClears;
    buffer.Undo();
    EXPECT_EQ(panel->GetChild(slot), nullptr) << kind;
    EXPECT_EQ(panel->GetChildCount(), 3) << kind;
    EXPECT_EQ(view.selectionClears, clears + 1) << kind;
  }
  EXPECT_EQ(DrawingOrder(*panel), (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(UndoPanelTest, MoveOrResizeReturnsToTheSavedGeometry) {
  Select(panel.get(), 1);
  // The first pair is the position handed to RestoreSelection, the second the child's position in
  // its frame, the last its size. The pairs differ by 100 here, so swapping them would show: 115,
  // 112 must reach the view and 15, 12 the child.
  buffer.SetGeometry(115, 112, 15, 12, 20, 10);
  buffer.RecordPanelEdit(&view, kUndoMoveElement);
  panel->SetChildPos(1, 40, 50);
  panel->GetChild(1)->SetSize(30, 25);

  buffer.Undo();
  EXPECT_EQ(panel->GetChildX(1), 15);
  EXPECT_EQ(panel->GetChildY(1), 12);
  EXPECT_EQ(panel->GetChild(1)->GetWidth(), 20);
  EXPECT_EQ(panel->GetChild(1)->GetHeight(), 10);
  ASSERT_EQ(view.restored.size(), 1u);
  EXPECT_EQ(view.restored[0].frame, panel.get());
  EXPECT_EQ(view.restored[0].slot, 1);
  EXPECT_EQ(view.restored[0].x, 115);
  EXPECT_EQ(view.restored[0].y, 112);
  EXPECT_EQ(view.restored[0].w, 20);
  EXPECT_EQ(view.restored[0].h, 10);
}

TEST_F(UndoPanelTest, BringToFrontAndSendToBackReturnTheOldOrder) {
  struct Case {
    int kind;
    void (CDovFrame::*change)(int);
  };
  for (const Case& c : {Case{kUndoBringToFront, &CDovFrame::BringToFront}, Case{kUndoSendToBack, &CDovFrame::SendToBack}}) {
    // Slot 0 is selected but slot 2 or 1 is the one moved, so Undo passes only by restoring the
    // whole order. From C, A, B, bringing slot 2 to the front gives A, B, C; sending slot 1 to the
    // back gives B, C, A.
    Select(panel.get(), 0);
    buffer.RecordPanelEdit(&view, c.kind);
    (panel.get()->*c.change)(c.kind == kUndoBringToFront ? 2 : 1);
    ASSERT_NE(DrawingOrder(*panel), (std::vector<std::string>{"C", "A", "B"}));
    buffer.Undo();
    EXPECT_EQ(DrawingOrder(*panel), (std::vector<std::string>{"C", "A", "B"})) << c.kind;
    // The inverse positions came back with the order.
    EXPECT_EQ(panel->GetChildZ(2), 0);
    EXPECT_EQ(panel->GetChildZ(1), 2);
  }
}

TEST_F(UndoPanelTest, CopyRestoresWhatTheClipboardHeld) {
  struct Case {
    const char* name;
    void (*fill)(FakeClipboard&);
    // The expected kind, -1, 0 or 2, is never 3, which is what the copied button would leave if
    // Undo did nothing.
    int kindAfterUndo;
  };
  const Case cases[] = {
      {"empty", [](FakeClipboard&) {}, -1},
      {"group", [](FakeClipboard& c) { c.group = std::make_unique<CDovDevice>(); c.group->SetName("G"); }, 0},
      {"frame", [](FakeClipboard& c) { c.item.Reset(new CDovFrame(5, 5)); }, 2},
  };
  for (const Case& c : cases) {
    clipboard.ClearClipboard();
    c.fill(clipboard);
    Select(panel.get(), 2);
    // Recorded before the copy overwrites the clipboard, since the old contents are what Undo puts
    // back.
    buffer.RecordPanelEdit(&view, kUndoCopyElement);
    clipboard.SetClipboardItem(panel->GetChild(2));
    buffer.Undo();
    EXPECT_EQ(clipboard.GetClipboardKind(), c.kindAfterUndo) << c.name;
    if (c.kindAfterUndo == 0) {
      EXPECT_EQ(clipboard.group->GetName(), "G");
    }
  }
  // Copy from the tree (kind 1) restores the same way and needs no tree.
  clipboard.ClearClipboard();
  buffer.RecordTreeEdit(kUndoCopy);
  clipboard.SetClipboardItem(panel->GetChild(2));
  ASSERT_TRUE(buffer.CanUndo());
  buffer.Undo();
  EXPECT_EQ(clipboard.GetClipboardKind(), -1);
}

TEST_F(UndoPanelTest, RecordsAreForgottenWhenTheirViewClosesOrTheBufferIsCleared) {
  FakePanelView other;
  other.panel = panel.get();
  Select(panel.get(), 0);
  buffer.RecordPanelEdit(&view, kUndoDeleteElement);
  EXPECT_EQ(buffer.GetPanelView(), &view);
  // Closing a different view, even one on the same panel, or rebuilding the tree leaves a panel
  // record in place; only closing the recorded view drops it.
  buffer.OnPanelViewClosed(&other);
  buffer.OnTreeRebuilt();
  EXPECT_TRUE(buffer.CanUndo());
  buffer.OnPanelViewClosed(&view);
  EXPECT_FALSE(buffer.CanUndo());
  EXPECT_EQ(buffer.GetPanelView(), nullptr);

  // A new record replaces the previous one; Clear forgets it.
  buffer.RecordPanelEdit(&view, kUndoBringToFront);
  buffer.RecordPanelEdit(&view, kUndoSendToBack);
  EXPECT_EQ(buffer.GetKind(), kUndoSendToBack);
  buffer.Clear();
  EXPECT_FALSE(buffer.CanUndo());
  buffer.Undo();
  EXPECT_EQ(view.redraws, 0);

  // Records of unknown kinds or without a view are not taken.
  buffer.RecordPanelEdit(nullptr, kUndoDeleteElement);
  // Each call is given a kind that belongs to the other recorder. The buffer was cleared above, so
  // CanUndo staying false shows that none of the three calls left a record.
  buffer.RecordPanelEdit(&view, kUndoRename);
  buffer.RecordTreeEdit(kUndoBringToFront);
  EXPECT_FALSE(buffer.CanUndo());
}

}  // namespace
}  // namespace kestro
