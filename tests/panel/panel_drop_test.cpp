// Drops of the element drag onto a panel view, with the drag record set as the drag window sets it:
// the away-from-start rule, the three modes, a full panel, grid-edit mode and the undo record.

#include <gtest/gtest.h>

#include "kestro/app/drag_state.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_device.h"
#include "kestro/panel/panel_drop.h"
#include "model/model_test_util.h"
#include "panel/panel_fixture.h"

namespace kestro::test {
namespace {

using panel::Point;

class FakeDropView : public panel::IPanelDropView {
 public:
  Point ClientToLogical(Point client) const override { return {client.x + scrollX, client.y + scrollY}; }
  void ActivateFrame() override { ++activations; }
  int scrollX = 0, scrollY = 0;
  int activations = 0;
};

// One drag for the life of the object.
struct Drag {
  Drag(CDovItem* item, int mode) { app::BeginDragState(item, 0, 0, 0, 0, mode); }
  ~Drag() { app::EndDragState(); }
};

struct DropWorld : PanelFixture {
  DropWorld() : drop(*editor, host, view) {}
  CDovItem* At(int slot) const { return panel->GetChild(slot); }
  FakeDropView view;
  panel::PanelDrop drop;
};

TEST(PanelDrop, CopyInsideTheSameViewNeedsTwentyOnePixels) {
  DropWorld w;
  const int frameSlot = w.panel->GetChildCount();
  w.AddFrame(0, 0, 200, 150);  // the drop lands over it
  const int slot = w.AddButton(40, 40);
  Drag drag(w.At(slot), panel::DragModeOf(Ctrl()));
  w.drop.BeginSourceDrag({50, 50});

  // 10 pixels: nothing.
  EXPECT_FALSE(w.drop.OnDragEnter({60, 50}));
  EXPECT_FALSE(w.drop.OnDragOver({60, 50}));
  EXPECT_FALSE(w.drop.OnDrop({60, 50}, {50, 40}));
  EXPECT_EQ(w.panel->GetChildCount(), 2);
  EXPECT_TRUE(w.host.kinds.empty());

  // 30 pixels: a copy on the panel itself (not in the frame under the point), selected, undoable.
  EXPECT_TRUE(w.drop.OnDragOver({80, 50}));
  // Back near the start: still away once it has been.
  EXPECT_TRUE(w.drop.OnDragOver({55, 50}));
  ASSERT_TRUE(w.drop.OnDrop({55, 50}, {45, 40}));
  w.drop.EndSourceDrag();
  ASSERT_EQ(w.panel->GetChildCount(), 3);
  EXPECT_EQ(static_cast<CDovFrame*>(w.At(frameSlot))->GetChildCount(), 0);
  const int added = w.editor->GetSelectedIndex();
  EXPECT_EQ(w.editor->GetSelectedParent(), w.panel);
  EXPECT_NE(w.At(added), w.At(slot));
  EXPECT_EQ(w.At(added)->GetKind(), kItemButton);
  EXPECT_EQ(w.panel->GetChildX(added), 45);
  EXPECT_EQ(w.panel->GetChildY(added), 40);
  EXPECT_EQ(w.host.kinds, (std::vector<int>{kUndoAddFrame}));
  EXPECT_EQ(w.host.modified, 1);
  EXPECT_EQ(w.view.activations, 1);
}

TEST(PanelDrop, CopiesFromElsewhereSnapAndScroll) {
  DropWorld w;
  w.editor->Grids().V()[0] = 100;
  w.editor->Grids().H()[0] = 60;
  w.editor->ToggleSnap();
  ASSERT_TRUE(w.editor->Snap());
  w.editor->SetZoom(2);
  w.view.scrollX = 20;
  CDovFrame gallery(48, 36);
  Drag drag(&gallery, 0);
  EXPECT_TRUE(w.drop.OnDragEnter({5, 5}));  // not this view's drag: away at once
  // Window corner at client (175, 105): logical (195, 105), panel (97, 52).
  ASSERT_TRUE(w.drop.OnDrop({180, 110}, {175, 105}));
  const int added = w.editor->GetSelectedIndex();
  const Point want = w.editor->SnapDrop(97, 52, 48, 36);
  EXPECT_NE(want.x, 97);  // the grid pulls it
  EXPECT_EQ(w.panel->GetChildX(added), want.x);
  EXPECT_EQ(w.panel->GetChildY(added), want.y);
  EXPECT_EQ(w.At(added)->GetKind(), kItemFrame);
}

TEST(PanelDrop, FullPanelAndGridEditRefuse) {
  DropWorld w;
  CDovButton source(20, 20);
  Drag drag(&source, 0);
  for (int i = 0; i < CDovFrame::kMaxChildren; ++i) w.AddButton(0, 0, 4, 4);
  EXPECT_TRUE(w.drop.OnDrop({10, 10}, {10, 10})) << "handled: the drag ends normally";
  EXPECT_EQ(w.host.fullReports, 1);
  EXPECT_EQ(w.panel->GetChildCount(), CDovFrame::kMaxChildren);
  EXPECT_TRUE(w.host.kinds.empty());

  DropWorld g;
  g.editor->ToggleEditGrid();
  ASSERT_TRUE(g.editor->EditGrid());
  EXPECT_FALSE(g.drop.OnDragEnter({10, 10}));
  EXPECT_FALSE(g.drop.OnDragOver({10, 10}));
  EXPECT_FALSE(g.drop.OnDrop({10, 10}, {10, 10}));
  EXPECT_EQ(g.panel->GetChildCount(), 0);
}

TEST(PanelDrop, ModesOfAPress) {
  panel::Mods ctrlShift = Ctrl();
  ctrlShift.shift = true;
  panel::Mods alt;
  alt.alt = true;
  EXPECT_EQ(panel::DragModeOf(Ctrl()), 0);
  EXPECT_EQ(panel::DragModeOf(ctrlShift), 0);
  EXPECT_EQ(panel::DragModeOf(Shift()), 2);
  EXPECT_EQ(panel::DragModeOf(alt), 1);
  // The 1:1 window keeps the pointer at the same point of the element.
  EXPECT_EQ(panel::DragWindowClientPoint({100, 100}, {40, 60}, 2).x, 70);
  EXPECT_EQ(panel::DragWindowClientPoint({100, 100}, {40, 60}, 2).y, 80);
  EXPECT_EQ(panel::DragWindowClientPoint({100, 100}, {40, 60}, 1).x, 40);
}

TEST(PanelDrop, LookGoesToTheButtonUnderThePointerOnly) {
  DropWorld w;
  const int target = w.AddButton(100, 100, 48, 36);
  CDovFrame* frame = w.AddFrame(0, 0, 60, 60);
  (void)frame;
  CDovButton source(30, 20);
  RefPtr<CDovBitmap> b[4] = {MakeBitmap(30, 20, 0), MakeBitmap(30, 20, 1), MakeBitmap(30, 20, 2), MakeBitmap(30, 20, 3)};
  source.SetBitmap(false, false, b[0].get());
  source.SetBitmap(false, true, b[1].get());
  source.SetBitmap(true, false, b[2].get());
  source.SetBitmap(true, true, b[3].get());
  Drag drag(&source, 1);

  // Over the frame or empty area: no target, no drop.
  EXPECT_TRUE(w.drop.OnDragEnter({10, 10}));
  EXPECT_TRUE(w.drop.OnDragOver({10, 10}));
  EXPECT_FALSE(w.editor->HasSelection());
  EXPECT_FALSE(w.drop.OnDrop({10, 10}, {10, 10}));
  EXPECT_TRUE(w.drop.OnDragOver({200, 200}));
  EXPECT_FALSE(w.drop.OnDrop({200, 200}, {200, 200}));

  EXPECT_TRUE(w.drop.OnDragOver({110, 110}));
  EXPECT_EQ(w.editor->Selected(), w.At(target));
  EXPECT_TRUE(w.editor->dropHighlight);
  EXPECT_TRUE(w.editor->dropCopiesBitmaps);
  ASSERT_TRUE(w.drop.OnDrop({110, 110}, {0, 0}));
  auto* t = static_cast<CDovButton*>(w.At(target));
  EXPECT_EQ(t->GetBitmap(false, false), b[0].get());
  EXPECT_EQ(t->GetBitmap(false, true), b[1].get());
  EXPECT_EQ(t->GetBitmap(true, false), b[2].get());
  EXPECT_EQ(t->GetBitmap(true, true), b[3].get());
  EXPECT_EQ(t->GetWidth(), 30);
  EXPECT_EQ(t->GetHeight(), 20);
  EXPECT_EQ(w.editor->SelectionRect().w, 30);
  EXPECT_TRUE(w.host.kinds.empty()) << "no undo step";
  EXPECT_EQ(w.host.modified, 1);

  w.drop.OnDragLeave();
  EXPECT_FALSE(w.editor->dropHighlight);
  EXPECT_FALSE(w.editor->HasSelection());
}

TEST(PanelDrop, ActionsAreCopiedWithoutAliasesBackToTheTarget) {
  DropWorld w;
  CDovDevice group;  // the panel is in the open configuration (the group takes its own reference)
  group.AddPanel(w.panel, nullptr, false);
  w.model.scope.home = {&group};
  const int target = w.AddButton(100, 100, 48, 36);
  auto* targetButton = static_cast<CDovButton*>(w.At(target));
  RefPtr<CDovActionList> own(new CDovActionList);
  own->Insert(new CDovDelay(7));
  targetButton->SetActionList(own.get());

  CDovButton source(30, 20);
  RefPtr<CDovActionList> list(new CDovActionList);
  list->Insert(new CDovDelay(5));
  list->Insert(new CDovAlias(targetButton));
  source.SetActionList(list.get());
  {
    Drag drag(&source, 2);
    EXPECT_TRUE(w.drop.OnDragOver({110, 110}));
    ASSERT_TRUE(w.drop.OnDrop({110, 110}, {0, 0}));
  }
  CDovActionList* copy = targetButton->GetActionList();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, list.get());
  EXPECT_EQ(copy->Count(), 1);
  EXPECT_EQ(list->Count(), 2) << "the source keeps its list";
  ASSERT_EQ(w.model.notifier.messages.size(), 1u);
  EXPECT_EQ(w.model.notifier.messages[0].id, 61451u);
  EXPECT_TRUE(w.host.kinds.empty());

  // A source without a list leaves the target with none.
  CDovButton bare(30, 20);
  {
    Drag drag(&bare, 2);
    EXPECT_TRUE(w.drop.OnDragOver({110, 110}));
    ASSERT_TRUE(w.drop.OnDrop({110, 110}, {0, 0}));
  }
  EXPECT_EQ(targetButton->GetActionList(), nullptr);
  EXPECT_EQ(w.model.notifier.messages.size(), 1u);
  w.model.scope.home.clear();
}

}  // namespace
}  // namespace kestro::test
