// The editing commands: where new and pasted elements go, full containers, the undo kind of each
// step, the clipboard, the z-order and the properties snapshot.

#include <gtest/gtest.h>

#include "kestro/model/dov_action_list.h"
#include "kestro/panel/element_snapshot.h"
#include "model/model_test_util.h"
#include "panel_fixture.h"

namespace kestro::test {
namespace {

// Each successful add leaves the new element selected, so the test reads the parent, position and
// size through the selection and needs no slot number. The second AddButton, made after
// ClearSelection, shows that the target container depends on the current selection and not on
// where the last element went.
TEST(PanelCommands, NewElementsGoIntoTheContainerAndRecordTheirKind) {
  PanelFixture f;
  int fs = 0;
  CDovFrame* frame = f.AddFrame(30, 40, 150, 100, nullptr, &fs);
  f.AddButton(10, 20, 48, 36, frame);
  // A button selected: the new button goes to the top-left corner of its frame.
  f.editor->Select(frame, 0);
  ASSERT_TRUE(f.editor->AddButton());
  EXPECT_EQ(f.editor->GetSelectedParent(), frame);
  EXPECT_EQ(frame->GetChildCount(), 2);
  // The selection rectangle is in panel coordinates: position (0, 0) inside the frame at (30, 40)
  // reads as (30, 40).
  EXPECT_EQ(f.editor->SelectionRect().x, 30);
  EXPECT_EQ(f.editor->SelectionRect().y, 40);
  EXPECT_EQ(f.editor->SelectionRect().w, 48);
  EXPECT_EQ(f.editor->SelectionRect().h, 36);
  // A frame selected: the new frame nests inside it.
  f.editor->Select(f.panel, fs);
  ASSERT_TRUE(f.editor->AddFrame());
  EXPECT_EQ(f.editor->GetSelectedParent(), frame);
  // The cast is unchecked and relies on AddFrame having selected the frame it just made.
  auto* added = static_cast<CDovFrame*>(f.editor->Selected());
  EXPECT_EQ(added->GetWidth(), 100);
  EXPECT_EQ(added->GetHeight(), 80);
  // Nothing selected: the panel.
  f.editor->ClearSelection();
  ASSERT_TRUE(f.editor->AddButton());
  EXPECT_EQ(f.editor->GetSelectedParent(), f.panel);
  EXPECT_EQ(f.host.kinds, (std::vector<int>{kUndoAddButton, kUndoAddFrame, kUndoAddButton}));
  EXPECT_EQ(f.host.modified, 3);
}

// Every case gets a fresh fixture, and the colour flag is set before the first add because the
// look is chosen when an element is created. Fill 86 with colour on becomes 1 with it off, while
// the entries expected to be 0 are the same in both cases.
TEST(PanelCommands, DefaultLooksForColourAndGrey) {
  struct Case {
    bool colour;
    uint32_t frameFill, c, d, t;
  } cases[] = {{true, 86, 172, 86, 215}, {false, 1, 2, 1, 3}};
  for (const Case& k : cases) {
    PanelFixture f;
    f.host.colour = k.colour;
    f.editor->AddFrame();
    auto* fr = static_cast<CDovFrame*>(f.editor->Selected());
    EXPECT_EQ(fr->GetColour(0), k.frameFill);
    EXPECT_EQ(fr->GetColour(2), k.frameFill);
    EXPECT_EQ(fr->GetColour(3), 0u);
    f.editor->AddButton();
    auto* b = static_cast<CDovButton*>(f.editor->Selected());
    EXPECT_EQ(b->GetWidth(), 48);
    EXPECT_EQ(b->GetColour(false, false, 0), k.c);
    EXPECT_EQ(b->GetColour(false, false, 3), k.d);
    EXPECT_EQ(b->GetColour(false, true, 1), k.d);
    EXPECT_EQ(b->GetColour(false, true, 3), 0u);
    EXPECT_EQ(b->GetColour(true, false, 2), k.c);
    EXPECT_EQ(b->GetColour(true, false, 3), 0u);
    EXPECT_EQ(b->GetColour(true, true, 0), k.c);
    EXPECT_EQ(b->GetColour(true, true, 3), k.t);
  }
}

TEST(PanelCommands, AFullContainerRefusesAndChangesNothing) {
  PanelFixture f;
  // The modulo keeps x between 0 and 199, so each 5-pixel button lies inside the 240-pixel-wide
  // panel however many children are needed to fill it.
  for (int i = 0; i < CDovFrame::kMaxChildren; ++i) f.AddButton(i % 200, 0, 5, 5);
  f.editor->Select(f.panel, 7);
  const panel::Rect before = f.editor->SelectionRect();
  // The clipboard is filled directly, not through Copy, which would record an undo step and spoil
  // the check for an empty list below. With a button on it, Paste can only be refused for lack of
  // room.
  f.host.clipboard.SetClipboardItem(f.panel->GetChild(3));
  EXPECT_FALSE(f.editor->AddButton());
  EXPECT_FALSE(f.editor->Paste());
  // One report for the refused add and one for the refused paste.
  EXPECT_EQ(f.host.fullReports, 2);
  EXPECT_EQ(f.panel->GetChildCount(), CDovFrame::kMaxChildren);
  EXPECT_EQ(f.editor->GetSelectedIndex(), 7);
  EXPECT_EQ(f.editor->SelectionRect().x, before.x);
  EXPECT_TRUE(f.host.kinds.empty());
  EXPECT_EQ(f.host.modified, 0);
  EXPECT_TRUE(f.host.clipboard.IsClipboardKind(app::InternalClipboard::kButton));
}

TEST(PanelCommands, ClipboardDeleteAndOrder) {
  PanelFixture f;
  f.AddButton(10, 10);
  f.AddButton(20, 20);
  f.AddButton(30, 30);
  EXPECT_FALSE(f.editor->CanPaste());
  f.editor->Select(f.panel, 1);
  ASSERT_TRUE(f.editor->Copy());
  EXPECT_TRUE(f.editor->CanPaste());
  ASSERT_TRUE(f.editor->Paste());
  EXPECT_EQ(f.panel->GetChildCount(), 4);
  EXPECT_EQ(f.editor->SelectionRect().x, 0);  // at (0, 0) of the panel
  ASSERT_TRUE(f.editor->Cut());
  EXPECT_EQ(f.panel->GetChildCount(), 3);
  EXPECT_FALSE(f.editor->HasSelection());
  f.editor->Select(f.panel, 2);
  EXPECT_FALSE(f.editor->CanMoveToFront());
  EXPECT_TRUE(f.editor->CanMoveToBack());
  ASSERT_TRUE(f.editor->MoveToBack());
  // The z-order position and the slot are separate numbers: position 0 is the back, and it now
  // holds slot 2. The selection goes by slot, so it still names the button at x 30.
  EXPECT_EQ(f.panel->GetChildSlot(0), 2);
  EXPECT_FALSE(f.editor->CanMoveToBack());
  EXPECT_EQ(f.editor->SelectionRect().x, 30);  // the selection stays
  ASSERT_TRUE(f.editor->MoveToFront());
  ASSERT_TRUE(f.editor->Delete());
  EXPECT_EQ(f.panel->GetChildCount(), 2);
  // Six successful commands give six kinds in call order: copy 14, paste 15, cut 13, to back 21,
  // to front 20, delete 16. Copy is recorded too, although it leaves the panel as it was.
  EXPECT_EQ(f.host.kinds, (std::vector<int>{14, 15, 13, 21, 20, 16}));
  // Nothing but grid commands in grid-edit mode.
  f.editor->Select(f.panel, 0);
  // A button is selected, the clipboard is filled and the panel has room, so the refusals below
  // come from the mode alone.
  f.editor->ToggleEditGrid();
  EXPECT_FALSE(f.editor->Copy());
  EXPECT_FALSE(f.editor->AddButton());
  EXPECT_FALSE(f.editor->CanPaste());
  EXPECT_FALSE(f.editor->CanDelete());  // no edited line
}

TEST(PanelProperties, CancelPutsEverythingBackWithReferencesBalanced) {
  PanelFixture f;
  f.AddButton(10, 20, 48, 36);
  auto* b = static_cast<CDovButton*>(f.panel->GetChild(0));
  auto bitmap = MakeBitmap(30, 30);
  auto list = RefPtr<CDovActionList>(new CDovActionList());
  b->SetColour(false, false, 0, 5);
  b->SetBitmap(true, true, bitmap.get());
  b->SetLabel("Play");
  b->SetId("ID1");
  b->SetFont(2);
  b->SetActionList(list.get());
  b->SetActive(true);
  // The baseline is taken after the button has its own references and before the snapshot exists.
  // It is compared again after the block, when the snapshot is gone, so a reference leaked or
  // released twice by either would show.
  const int bitmapRefs = bitmap->GetRefCount(), listRefs = list->GetRefCount();
  {
    // The snapshot takes the parent and slot because the position is stored in the parent, not in
    // the button.
    panel::ElementSnapshot keep(f.panel, 0);
    // What a sheet's Apply may have done.
    auto other = MakeBitmap(20, 20);
    auto otherList = RefPtr<CDovActionList>(new CDovActionList());
    f.panel->SetChildPos(0, 50, 60);
    b->SetColour(false, false, 0, 9);
    b->SetBitmap(true, true, other.get());
    // This state had no bitmap, so Restore has to clear it back to null as well as put saved
    // bitmaps back.
    b->SetBitmap(false, false, other.get());
    b->SetLabel("Stop");
    b->SetId("");
    b->SetFont(1);
    b->SetActionList(otherList.get());
    keep.Restore();
    // Two states of the button took this bitmap, and both must have let go for the count to be 1
    // again.
    EXPECT_EQ(other->GetRefCount(), 1);  // only ours
    EXPECT_EQ(otherList->GetRefCount(), 1);
  }
  EXPECT_EQ(f.panel->GetChildX(0), 10);
  EXPECT_EQ(f.panel->GetChildY(0), 20);
  // The button was added 48 wide and the replacement bitmap is 20 wide, so 30 can only come from
  // the saved bitmap.
  EXPECT_EQ(b->GetWidth(), 30);  // the bitmap's size
  EXPECT_EQ(b->GetColour(false, false, 0), 5u);
  EXPECT_EQ(b->GetBitmap(true, true), bitmap.get());
  EXPECT_EQ(b->GetBitmap(false, false), nullptr);
  EXPECT_EQ(b->GetLabel(), "Play");
  EXPECT_EQ(b->GetId(), "ID1");
  EXPECT_EQ(b->GetFont(), 2);
  EXPECT_EQ(b->GetActionList(), list.get());
  EXPECT_TRUE(b->IsActive());
  EXPECT_EQ(bitmap->GetRefCount(), bitmapRefs);
  EXPECT_EQ(list->GetRefCount(), listRefs);

  // A frame: colours, background, label and font.
  CDovFrame* frame = f.AddFrame(0, 100, 100, 80);
  frame->SetColour(0, 7);
  frame->SetLabel("Box");
  {
    // The button holds slot 0, so the frame is slot 1.
    panel::ElementSnapshot keep(f.panel, 1);
    frame->SetColour(0, 8);
    frame->SetBackground(bitmap.get());
    frame->SetLabel("Other");
    keep.Restore();
  }
  EXPECT_EQ(frame->GetColour(0), 7u);
  EXPECT_EQ(frame->GetBackground(), nullptr);
  EXPECT_EQ(frame->GetLabel(), "Box");
  // The 30-pixel background must not leave its size behind: the frame is 100 wide again once the
  // background is gone.
  EXPECT_EQ(frame->GetWidth(), 100);
  EXPECT_EQ(bitmap->GetRefCount(), bitmapRefs);
}

}  // namespace
}  // namespace kestro::test
