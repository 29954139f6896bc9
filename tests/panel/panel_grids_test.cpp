// Grids: nearest lines, shifting, editing lines with keys, auto grid and its dialog's rules, snapping.

#include <gtest/gtest.h>

#include "kestro/panel/auto_grid.h"
#include "kestro/panel/panel_grids.h"
#include "panel_fixture.h"

namespace kestro::test {
namespace {

using panel::Key;
using panel::PanelGrids;

app::DefaultGrids Empty() {
  app::DefaultGrids g;
  for (auto& l : g.h) l = app::EmptyGridList();
  for (auto& l : g.v) l = app::EmptyGridList();
  return g;
}

TEST(PanelGrids, NearestLineLowestIndexWinsAndDirectionSkipsTheLineItself) {
  app::DefaultGrids d = Empty();
  d.h[0][1] = 20;
  d.h[0][2] = 40;
  PanelGrids g(d, 219);
  int dist = -1;
  EXPECT_EQ(g.FindNearestHLine(30, &dist, 0, 219), 1);
  EXPECT_EQ(dist, 10);
  EXPECT_EQ(g.FindNearestHLine(30, &dist, 1, 219), 2);
  EXPECT_EQ(g.FindNearestHLine(40, &dist, 1, 219), -1);
  EXPECT_EQ(dist, 219);  // nothing found: the panel height
  EXPECT_EQ(g.FindNearestHLine(40, &dist, -1, 219), 1);
  EXPECT_EQ(g.FindNearestHLine(40, &dist, 0, 219), 2);
  EXPECT_EQ(dist, 0);
  EXPECT_EQ(g.FindNearestVLine(5, &dist, 0), -1);
  EXPECT_EQ(dist, 240);
}

TEST(PanelGrids, DefaultsBeyondTheScreenAreCopiedEmptySoShiftingStaysInside) {
  // Defaults set on a 270-high model, opened on a 219-high one.
  app::DefaultGrids d = Empty();
  d.h[0][0] = 200;
  d.h[0][1] = 260;
  d.v[0][0] = 10;
  PanelGrids g(d, 219);
  EXPECT_EQ(g.H()[1], -1);
  int dx = 0, dy = 30;
  EXPECT_TRUE(g.ShiftGrid(&dx, &dy, 219));
  EXPECT_EQ(dy, 18);
  EXPECT_EQ(g.H()[0], 218);  // down, not up
  dy = 5;
  EXPECT_FALSE(g.ShiftGrid(&dx, &dy, 219));
  dx = -20;
  dy = 0;
  EXPECT_TRUE(g.ShiftGrid(&dx, &dy, 219));
  EXPECT_EQ(g.V()[0], 0);
}

TEST(PanelGrids, AutoGridFillsEvenlyAndLeavesTheRestEmpty) {
  PanelGrids g(Empty(), 219);
  g.editH = 3;
  g.AutoGrid(30, 20, 219);
  EXPECT_EQ(g.CountHLines(), 11);
  EXPECT_EQ(g.H()[10], 200);
  EXPECT_EQ(g.H()[11], -1);
  EXPECT_EQ(64 - g.CountHLines(), 53);
  EXPECT_EQ(g.CountVLines(), 8);  // 0 .. 210
  EXPECT_EQ(g.V()[7], 210);
  EXPECT_FALSE(g.HasEditedLine());
}

TEST(PanelGrids, SelectingAnotherGridDropsDuplicatesOfTheOneLeft) {
  app::DefaultGrids d = Empty();
  d.h[0][0] = 20;
  d.h[0][5] = 20;
  PanelGrids g(d, 219);
  EXPECT_FALSE(g.Select(0));
  EXPECT_TRUE(g.Select(4));
  EXPECT_EQ(g.H(0)[0], 20);
  EXPECT_EQ(g.H(0)[5], -1);
  EXPECT_FALSE(g.Select(10));
}

TEST(PanelGridEditing, CtrlArrowAddsLinesAtTheNeighboursSpacingAndTheLastLineStays) {
  PanelFixture f;
  auto& g = f.editor->Grids();
  g.H()[1] = 20;
  g.H()[2] = 40;
  f.editor->ToggleEditGrid();
  ASSERT_TRUE(f.editor->EditGrid());
  // A press near y 40 picks that line (vertical lines are empty).
  f.editor->OnLButtonDown({100, 41}, {100, 41}, {}, false);
  f.editor->OnLButtonUp(false, false, {100, 41});
  ASSERT_EQ(g.editH, 2);
  f.Key(Key::Down, Ctrl());
  EXPECT_EQ(g.H()[g.editH], 60);
  f.Key(Key::Down, Ctrl());
  EXPECT_EQ(g.H()[g.editH], 80);
  EXPECT_EQ(g.CountHLines(), 4);
  // Plain arrows move the edited line, limited to the panel; Space makes steps of ten.
  f.editor->OnKeyDown(Key::Down, {}, true, false, false, {});
  EXPECT_EQ(g.H()[g.editH], 90);
  for (int i = 0; i < 20; ++i) f.editor->OnKeyDown(Key::Down, {}, true, false, false, {});
  EXPECT_EQ(g.H()[g.editH], 218);
  // Deleting down to one line: the last one stays.
  while (f.editor->CanDelete()) {
    ASSERT_TRUE(f.editor->Delete());
    f.editor->OnLButtonDown({100, 0}, {100, 0}, {}, false);
    f.editor->OnLButtonUp(false, false, {100, 0});
  }
  EXPECT_EQ(g.CountHLines(), 1);
  EXPECT_FALSE(f.editor->Delete());
  // Snapping cannot be switched while editing; hiding the grid leaves grid-edit mode.
  f.editor->ToggleSnap();
  EXPECT_FALSE(f.editor->Snap());
  f.editor->ToggleDisplayGrid();
  EXPECT_FALSE(f.editor->EditGrid());
  EXPECT_FALSE(g.HasEditedLine());
}

TEST(PanelGridEditing, ShiftDragMovesTheWholeGridAndCtrlPressDuplicatesALine) {
  PanelFixture f;
  auto& g = f.editor->Grids();
  g.V()[0] = 100;
  g.H()[0] = 100;
  f.editor->ToggleEditGrid();
  f.editor->OnLButtonDown({50, 50}, {50, 50}, Shift(), false);
  ASSERT_TRUE(f.host.captured);
  f.editor->OnMouseMove({60, 53}, {60, 53});  // beyond the 6-pixel threshold
  EXPECT_EQ(g.V()[0], 110);
  EXPECT_EQ(g.H()[0], 103);
  f.editor->OnLButtonUp(false, false, {60, 53});
  // A tie between a horizontal and a vertical line picks the vertical one; Ctrl copies it.
  f.editor->OnLButtonDown({105, 108}, {105, 108}, Ctrl(), false);
  EXPECT_EQ(g.editV, 1);
  EXPECT_EQ(g.V()[1], 110);
}

TEST(PanelSnapping, BottomRightCornerGoesToTheNextLineByKeyAndNoLineMeansNoMove) {
  PanelFixture f;
  f.AddButton(10, 10, 30, 20);
  f.Click(15, 15);
  f.editor->ToggleSnap();
  f.editor->SetSnapMode(3);
  auto& g = f.editor->Grids();
  g.V()[0] = 100;
  g.V()[1] = 39;  // the right edge is already there
  ASSERT_TRUE(f.Key(Key::Right));
  EXPECT_EQ(f.editor->SelectionRect().x + 29, 100);
  EXPECT_EQ(f.panel->GetChildX(0), 71);
  EXPECT_EQ(f.panel->GetChildY(0), 10);  // the other axis stays
  f.Key(Key::Right);
  EXPECT_EQ(f.panel->GetChildX(0), 71);
  // Space does not multiply while snapping.
  g.V()[2] = 105;
  f.editor->OnKeyDown(Key::Right, {}, true, false, false, {});
  EXPECT_EQ(f.panel->GetChildX(0), 76);
  // A drop snaps its corner to the nearest lines, an axis without lines keeps its value.
  const panel::Point p = f.editor->SnapDrop(50, 33, 30, 20);
  EXPECT_EQ(p.x, 71);
  EXPECT_EQ(p.y, 33);
}

TEST(PanelSnapping, DraggingTheBottomEdgePullsItToTheLineNearestThePointersWish) {
  PanelFixture f;
  f.AddButton(10, 10, 40, 40);
  f.editor->ToggleSnap();
  f.editor->Grids().H()[0] = 70;
  f.editor->Grids().H()[1] = 90;
  // Press on the bottom edge (zone 3 vertically, inside horizontally) at panel (30, 49).
  f.Click(30, 30);
  f.editor->UpdateCursor({30, 48}, false);
  ASSERT_EQ(f.editor->ZoneY(), 3);
  f.editor->OnLButtonDown({30, 48}, {30, 48}, {}, false);
  f.editor->OnMouseMove({30, 72}, {30, 72});  // the edge would be at 49 + 24 = 73: 70 is nearest
  EXPECT_EQ(f.panel->GetChild(0)->GetHeight(), 61);
  EXPECT_EQ(f.panel->GetChild(0)->GetWidth(), 40);
}

TEST(AutoGridChoice, RangeCheckListsAndLastValues) {
  panel::AutoGridChoice::ResetLastValues();
  const panel::AutoGridLimits l = panel::AutoGridLimitsFor(219);
  EXPECT_EQ(l.min, 4);
  EXPECT_EQ(l.max, 99);
  const auto values = panel::AutoGridChoice::ListValues(l);
  ASSERT_EQ(values.size(), 15u);
  EXPECT_EQ(values.front(), "4");
  EXPECT_EQ(values.back(), "32");
  EXPECT_EQ(panel::AutoGridChoice::LastHorizontalText(), "10");

  struct Case {
    const char* h;
    const char* v;
    bool accepted;
  } cases[] = {{"3", "10", false}, {"10", "100", false}, {"", "10", false}, {"ab", "10", false},
               {"99", "4", true}};
  for (const Case& c : cases) {
    const auto r = panel::AutoGridChoice::Accept(c.h, c.v, l);
    EXPECT_EQ(r.accepted, c.accepted) << c.h << "/" << c.v;
    if (!c.accepted) {
      EXPECT_EQ(r.message, "Width and height must be in [4, 99]");
      EXPECT_EQ(panel::AutoGridChoice::LastHorizontalText(), "10");  // unchanged
    }
  }
  EXPECT_EQ(panel::AutoGridChoice::LastHorizontalText(), "99");
  EXPECT_EQ(panel::AutoGridChoice::LastVerticalText(), "4");
  panel::AutoGridChoice::ResetLastValues();
}

TEST(PanelGridStatus, TextsFollowModeSnapAndGrid) {
  PanelFixture f;  // grid shown, snapping off
  EXPECT_EQ(*f.editor->GridStatus(), "Grid 0");
  f.editor->ToggleSnap();
  f.editor->SetSnapMode(3);
  f.editor->SelectGrid(2);
  EXPECT_EQ(*f.editor->GridStatus(), "Snap Bottom Right to Grid 2");
  f.editor->ToggleEditGrid();
  EXPECT_EQ(*f.editor->GridStatus(), "Edit Grid 2");
  f.editor->ToggleEditGrid();
  f.editor->ToggleSnap();
  f.editor->ToggleDisplayGrid();
  EXPECT_FALSE(f.editor->GridStatus());
}

}  // namespace
}  // namespace kestro::test
