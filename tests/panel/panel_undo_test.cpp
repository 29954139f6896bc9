// The panel view's steps undone by the real undo buffer: a move run, a deletion in the middle of the
// drawing order, an added button, a cut with the clipboard, a change of order.

#include <gtest/gtest.h>

#include "kestro/model/undo_buffer.h"
#include "kestro/app/clipboard.h"
#include "panel_fixture.h"

namespace kestro::test {
namespace {

using panel::Key;

// Joins the editor to a real undo buffer in both directions: the host passes the editor's geometry
// and edit kinds to the buffer, and the buffer reads and restores the selection through this view.
class UndoFixture : public PanelFixture, public IUndoPanelView {
 public:
  UndoFixture() : clipboard(host.clipboard) {
    undo.SetClipboard(&clipboard);
    // With the buffer set, IsMoveRunPending answers from the buffer's kind and view instead of the
    // host's movePending flag.
    host.undo = &undo;
    host.undoView = this;
  }
  CDovFrame* GetSelectionFrame() const override { return editor->GetSelectedParent(); }
  // The slot is -1 when nothing is selected.
  int GetSelectionSlot() const override { return editor->HasSelection() ? editor->GetSelectedIndex() : -1; }
  CDovPanel* GetPanel() const override { return panel; }
  void ClearSelection() override { editor->ClearSelection(); }
  void Redraw() override {}
  void RestoreSelection(CDovFrame* frame, int slot, int32_t x, int32_t y, int32_t w, int32_t h) override {
    editor->UpdateSelection(frame, slot, x, y, w, h);
  }
  void Undo() {
    undo.Undo();
    // The editor is told only after the buffer has changed the panel.
    editor->AfterUndo();
  }

  // Declared before the buffer, which is given its address, so it is destroyed after it.
  app::UndoClipboardAdapter clipboard;
  CUndoBuffer undo;
};

TEST(PanelUndo, AnArrowRunComesBackInOneStep) {
  UndoFixture f;
  f.AddButton(100, 100, 30, 20);
  f.Click(110, 110);
  f.Key(Key::Right);
  f.Key(Key::Right);
  f.Key(Key::Down, Ctrl());
  ASSERT_TRUE(f.undo.CanUndo());
  f.Undo();
  EXPECT_EQ(f.panel->GetChildX(0), 100);
  EXPECT_EQ(f.panel->GetChild(0)->GetHeight(), 20);
  EXPECT_EQ(f.editor->SelectionRect().x, 100);
  EXPECT_EQ(f.editor->SelectionRect().h, 20);
  // Nothing is left to undo, so the two moves and the Ctrl+Down were recorded as one step.
  EXPECT_FALSE(f.undo.CanUndo());
  // The next key starts a new step.
  f.Key(Key::Left);
  EXPECT_TRUE(f.undo.CanUndo());
  f.Undo();
  EXPECT_EQ(f.panel->GetChildX(0), 100);
}

TEST(PanelUndo, DeletedMiddleButtonReturnsToTheMiddleAndAddedOnesGo) {
  UndoFixture f;
  f.AddButton(10, 10);
  f.AddButton(20, 20);
  f.AddButton(30, 30);
  f.editor->Select(f.panel, 1);
  ASSERT_TRUE(f.editor->Delete());
  f.Undo();
  ASSERT_EQ(f.panel->GetChildCount(), 3);
  // The place in the drawing order is turned into a slot first, as the two need not be equal.
  const int middle = f.panel->GetChildSlot(1);
  EXPECT_EQ(f.panel->GetChildX(middle), 20);
  ASSERT_TRUE(f.editor->AddButton());
  EXPECT_EQ(f.panel->GetChildCount(), 4);
  f.Undo();
  EXPECT_EQ(f.panel->GetChildCount(), 3);
  EXPECT_FALSE(f.editor->HasSelection());
}

TEST(PanelUndo, CutComesBackWithTheOldClipboardAndOrderIsRestored) {
  UndoFixture f;
  f.AddButton(10, 10);
  f.AddButton(20, 20, 30, 30);
  f.editor->Select(f.panel, 0);
  // Puts the 48-wide button on the clipboard; the cut below replaces it with the 30-wide one.
  ASSERT_TRUE(f.editor->Copy());
  f.editor->Select(f.panel, 1);
  ASSERT_TRUE(f.editor->Cut());
  {
    RefPtr<CDovItem> cut(f.host.clipboard.CloneClipboardItem());
    EXPECT_EQ(cut->GetWidth(), 30);
  }
  f.Undo();
  EXPECT_EQ(f.panel->GetChildCount(), 2);
  auto* held = f.host.clipboard.CloneClipboardItem();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->GetWidth(), 48);  // what the clipboard held before the cut
  RefPtr<CDovItem> release(held);
  f.editor->Select(f.panel, f.panel->GetChildSlot(1));
  ASSERT_TRUE(f.editor->MoveToBack());
  f.Undo();
  // Had the order not been restored, the button at x 10 would be second.
  EXPECT_EQ(f.panel->GetChildX(f.panel->GetChildSlot(1)), 20);
}

}  // namespace
}  // namespace kestro::test
