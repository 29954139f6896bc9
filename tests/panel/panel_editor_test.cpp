// Selection, hit zones, moving and resizing by mouse and keys, previews, undo runs, status texts and
// the lines drawn over the panel.

#include <gtest/gtest.h>

#include "model/model_test_util.h"
#include "panel_fixture.h"

namespace kestro::test {
namespace {

using panel::Cursor;
using panel::Key;

TEST(PanelHitZones, BandIsEightOrShrinksOnSmallElements) {
  struct Case {
    int zoom, x, w;
    int px;
    int zone;
  } cases[] = {
      // 48 wide at x 10, zoom 1: band 8.
      {1, 10, 48, 1, 0}, {1, 10, 48, 2, 1}, {1, 10, 48, 17, 1}, {1, 10, 48, 18, 2}, {1, 10, 48, 49, 2},
      {1, 10, 48, 50, 3}, {1, 10, 48, 65, 3}, {1, 10, 48, 66, 0},
      // 10 wide at zoom 2: z x w = 20 < 25, band (20 - 8) / 2 = 6.
      {2, 10, 10, 25, 1}, {2, 10, 10, 26, 2}, {2, 10, 10, 33, 2}, {2, 10, 10, 34, 3},
      // 3 wide at zoom 1: band 0, so no inside zone is lost to the edges.
      {1, 10, 3, 9, 1}, {1, 10, 3, 10, 2}, {1, 10, 3, 13, 3},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    f.AddButton(c.x, 10, c.w, 40);
    f.editor->SetZoom(c.zoom);
    f.editor->Select(f.panel, 0);
    f.editor->UpdateCursor({c.px, c.zoom * 30}, false);
    EXPECT_EQ(f.editor->ZoneX(), c.zone) << "zoom " << c.zoom << " w " << c.w << " px " << c.px;
  }
}

TEST(PanelHitZones, CursorsAndBitmapElementsOnlyMove) {
  PanelFixture f;
  f.AddButton(10, 10);
  f.editor->Select(f.panel, 0);
  struct Case {
    int x, y;
    Cursor cursor;
  } cases[] = {{12, 12, Cursor::SizeNWSE}, {56, 44, Cursor::SizeNWSE}, {56, 12, Cursor::SizeNESW},
               {30, 12, Cursor::SizeNS},   {12, 30, Cursor::SizeWE},   {30, 30, Cursor::Move},
               {100, 100, Cursor::Arrow}};
  for (const Case& c : cases) {
    f.editor->UpdateCursor({c.x, c.y}, false);
    EXPECT_EQ(f.host.cursor, c.cursor) << c.x << "," << c.y;
  }
  // With a bitmap every edge zone shows the move cursor and a drag on the edge moves.
  auto bitmap = MakeBitmap(48, 36);
  static_cast<CDovButton*>(f.panel->GetChild(0))->SetBitmap(false, false, bitmap.get());
  f.editor->UpdateCursor({56, 44}, false);
  EXPECT_EQ(f.host.cursor, Cursor::Move);
  f.editor->OnLButtonDown({56, 44}, {56, 44}, {}, false);
  f.editor->OnMouseMove({66, 44}, {66, 44});
  EXPECT_EQ(f.panel->GetChildX(0), 20);
  EXPECT_EQ(f.panel->GetChild(0)->GetWidth(), 48);
  // Keys do not resize it either.
  f.Key(Key::Right, Ctrl());
  EXPECT_EQ(f.panel->GetChild(0)->GetWidth(), 48);
}

TEST(PanelBitmaps, SizeIsTheSmallestOverTheStatesOrTheBackground) {
  PanelFixture f;
  auto wide = MakeBitmap(30, 20), tall = MakeBitmap(20, 30), back = MakeBitmap(40, 45);
  auto* b = new CDovButton(48, 36);
  RefPtr<CDovButton> hold(b);
  int w = 0, h = 0;
  EXPECT_FALSE(panel::PanelEditor::GetBitmapSize(b, &w, &h));
  b->SetBitmap(false, true, wide.get());
  b->SetBitmap(true, false, tall.get());
  ASSERT_TRUE(panel::PanelEditor::GetBitmapSize(b, &w, &h));
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 20);
  auto* frame = new CDovFrame(100, 100);
  RefPtr<CDovFrame> holdFrame(frame);
  frame->SetBackground(back.get());
  ASSERT_TRUE(panel::PanelEditor::GetBitmapSize(frame, &w, &h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 45);
  EXPECT_TRUE(panel::PanelEditor::HasBitmap(frame));
}

TEST(PanelMouse, RightEdgeDragAtZoomTwoWaitsForTheThresholdThenWidens) {
  PanelFixture f;
  f.AddButton(10, 10);  // 48 x 36
  f.editor->SetZoom(2);
  f.Click(20, 20);
  const panel::Point edge{2 * 58 - 2, 2 * 28};  // zone 3 horizontally
  f.editor->UpdateCursor(edge, false);
  ASSERT_EQ(f.editor->ZoneX(), 3);
  f.editor->OnLButtonDown(edge, edge, {}, false);
  f.editor->OnMouseMove({edge.x + 1, edge.y}, {edge.x + 1, edge.y});
  f.editor->OnMouseMove({edge.x + 5, edge.y}, {edge.x + 5, edge.y});
  EXPECT_EQ(f.panel->GetChild(0)->GetWidth(), 48);  // not yet 6 pixels away
  f.editor->OnMouseMove({edge.x + 10, edge.y}, {edge.x + 10, edge.y});
  EXPECT_EQ(f.panel->GetChild(0)->GetWidth(), 53);
  EXPECT_EQ(f.editor->SelectionRect().w, 53);
  // An odd pixel stays pending: one more makes the next panel pixel.
  f.editor->OnMouseMove({edge.x + 11, edge.y}, {edge.x + 11, edge.y});
  EXPECT_EQ(f.panel->GetChild(0)->GetWidth(), 53);
  f.editor->OnMouseMove({edge.x + 12, edge.y}, {edge.x + 12, edge.y});
  EXPECT_EQ(f.panel->GetChild(0)->GetWidth(), 54);
  f.editor->OnLButtonUp(false, false, edge);
  EXPECT_EQ(f.host.kinds, std::vector<int>{kUndoMoveElement});
  ASSERT_EQ(f.host.geometries.size(), 1u);
  EXPECT_EQ(f.host.geometries[0].w, 48);
}

TEST(PanelMouse, PressesSelectReplaceAndDrop) {
  PanelFixture f;
  f.AddButton(10, 10);
  f.AddButton(62, 10);
  f.Click(20, 20);
  EXPECT_EQ(f.editor->GetSelectedIndex(), 0);
  // Within 8 pixels outside the selection a press still grabs it.
  f.Click(64, 20);
  EXPECT_EQ(f.editor->GetSelectedIndex(), 0);
  f.Click(80, 20);
  EXPECT_EQ(f.editor->GetSelectedIndex(), 1);
  f.Click(200, 200);
  EXPECT_FALSE(f.editor->HasSelection());
  // Ctrl, Shift or Alt start a drag instead.
  panel::Mods alt;
  alt.alt = true;
  f.editor->OnLButtonDown({20, 20}, {20, 20}, alt, false);
  EXPECT_EQ(f.host.drags, 1);
  EXPECT_EQ(f.host.dragSlot, 0);
  EXPECT_FALSE(f.editor->HasSelection());
  // The drag keeps the press's own point (in the view's client, scrolled by 30, 40 here), whatever the
  // pointer did before the press was handled: the element at (62, 10), pressed 8, 5 into it.
  f.editor->OnLButtonDown({40, -25}, {70, 15}, Ctrl(), false);
  EXPECT_EQ(f.host.drags, 2);
  EXPECT_EQ(f.host.dragSlot, 1);
  EXPECT_EQ(f.host.dragPos.x, 62);
  EXPECT_EQ(f.host.dragPos.y, 10);
  EXPECT_EQ(f.host.dragPanelPoint.x, 70);
  EXPECT_EQ(f.host.dragPanelPoint.y, 15);
  EXPECT_EQ(f.host.dragPressed.x, 40);
  EXPECT_EQ(f.host.dragPressed.y, -25);
}

TEST(PanelMoveLimits, OneColumnStaysInsideAndFramesKeepTheirChildren) {
  PanelFixture f;
  int fs = 0;
  CDovFrame* frame = f.AddFrame(20, 20, 100, 80, nullptr, &fs);
  f.AddButton(50, 10, 20, 20, frame);
  // The button in the frame, dragged far to the left: one pixel column stays inside.
  f.editor->Select(frame, 0);
  int dx = -500, dy = 0;
  f.editor->MoveSelection(&dx, &dy, false);
  EXPECT_EQ(frame->GetChildX(0) + 20, 1);
  EXPECT_EQ(f.editor->SelectionRect().x, 20 + 1 - 20);
  // Shrinking the frame from the right stops where the child would leave it.
  frame->SetChildPos(0, 50, 10);
  f.editor->Select(f.panel, fs);
  dx = -200;
  dy = 0;
  f.editor->ResizeSelection(false, false, &dx, &dy, false);
  EXPECT_EQ(frame->GetWidth(), frame->GetChildX(0) + 1);
  // Widening it from the left keeps the child's place on the panel.
  frame->SetChildPos(0, 30, 10);
  frame->SetSize(100, 80);
  f.editor->Select(f.panel, fs);
  dx = -10;
  f.editor->ResizeSelection(false, true, &dx, &dy, false);
  EXPECT_EQ(frame->GetWidth(), 110);
  EXPECT_EQ(f.panel->GetChildX(fs), 10);
  EXPECT_EQ(frame->GetChildX(0), 40);
  EXPECT_EQ(f.editor->SelectionRect().x, 10);
  // A left edge moving right stops one pixel before the child's right end.
  dx = 200;
  f.editor->ResizeSelection(false, true, &dx, &dy, false);
  EXPECT_EQ(frame->GetChildX(0) + 20, 1);
}

TEST(PanelKeys, ArrowsSpaceAndResizeKeys) {
  PanelFixture f;
  f.AddButton(100, 100, 30, 20);
  f.Click(110, 110);
  f.Key(Key::Right);
  EXPECT_EQ(f.panel->GetChildX(0), 101);
  f.editor->OnKeyDown(Key::Right, {}, true, false, false, {});
  EXPECT_EQ(f.panel->GetChildX(0), 111);
  f.Key(Key::Down, Ctrl());  // bottom edge
  EXPECT_EQ(f.panel->GetChild(0)->GetHeight(), 21);
  f.Key(Key::Up, Shift());  // top edge up: the element grows upwards
  EXPECT_EQ(f.panel->GetChild(0)->GetHeight(), 22);
  EXPECT_EQ(f.panel->GetChildY(0), 99);
  EXPECT_EQ(f.editor->SelectionRect().y, 99);
  // The whole run is one undo step, with the geometry from before its first change.
  EXPECT_EQ(f.host.kinds, std::vector<int>{kUndoMoveElement});
  EXPECT_EQ(f.host.geometries[0].x, 100);
  EXPECT_EQ(f.host.geometries[0].h, 20);
  EXPECT_TRUE(f.Key(Key::Escape));
  EXPECT_FALSE(f.editor->HasSelection());
  EXPECT_FALSE(f.Key(Key::Right));  // nothing selected: default handling
}

TEST(PanelKeys, ANewSelectionOrAnotherStepEndsTheMoveRun) {
  PanelFixture f;
  f.AddButton(10, 10);
  f.AddButton(100, 100);
  f.Click(20, 20);
  f.Key(Key::Right);
  f.Key(Key::Right);
  f.editor->SelectSibling(true);  // Tab
  f.Key(Key::Down);
  ASSERT_EQ(f.host.kinds.size(), 2u);
  EXPECT_EQ(f.host.geometries[1].x, 100);  // the second element's own start
  EXPECT_EQ(f.host.geometries[1].y, 100);
  f.editor->MoveToBack();
  f.Key(Key::Down);
  EXPECT_EQ(f.host.kinds, (std::vector<int>{19, 19, 21, 19}));
  EXPECT_EQ(f.host.geometries[2].y, 101);
  // A step recorded elsewhere (the tree) ends the run as well.
  f.Key(Key::Down);
  EXPECT_EQ(f.host.kinds.size(), 4u);
  f.host.movePending = false;
  f.Key(Key::Down);
  EXPECT_EQ(f.host.kinds.size(), 5u);
  EXPECT_EQ(f.host.geometries[3].y, 103);
}

TEST(PanelFrame, ZoomFourOnA219HighModelCapsTheFrame) {
  const panel::Point max = panel::PanelEditor::MaxFrameSize(4, 219, 4, 20);
  EXPECT_EQ(max.x, 960 + 8 + 4);
  EXPECT_EQ(max.y, 876 + 8 + 20 + 4);
}

TEST(PanelPreview, F6ShowsTheLookAndRestoresExactlyDespiteAutoRepeat) {
  PanelFixture f;
  f.AddButton(10, 10);
  auto* b = static_cast<CDovButton*>(f.panel->GetChild(0));
  b->SetActive(true);
  f.Click(20, 20);
  f.Key(Key::F6);
  EXPECT_FALSE(b->IsActive());
  EXPECT_TRUE(b->IsSelected());
  f.Key(Key::F6, {}, false, true);  // auto-repeat
  f.Key(Key::F8, {}, false, false);  // another preview key while one runs
  EXPECT_TRUE(b->IsActive());
  f.editor->OnKeyUp(Key::F6, false, {});
  EXPECT_TRUE(b->IsActive());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_FALSE(f.editor->IsPreviewing());
  // Losing the focus ends a preview too.
  f.Key(Key::F5);
  f.editor->SetFocus(false);
  EXPECT_TRUE(b->IsActive());
}

TEST(PanelNavigation, ParentFirstChildAndSiblings) {
  PanelFixture f;
  int outerSlot = 0;
  CDovFrame* outer = f.AddFrame(10, 10, 200, 150, nullptr, &outerSlot);
  int middleSlot = 0;
  CDovFrame* middle = f.AddFrame(20, 30, 100, 80, outer, &middleSlot);
  f.AddButton(5, 6, 20, 20, middle);
  f.AddButton(40, 6, 20, 20, middle);
  EXPECT_FALSE(f.editor->CanSelectParent());
  ASSERT_TRUE(f.editor->CanSelectFirstChild());
  f.editor->SelectFirstChild();
  EXPECT_EQ(f.editor->GetSelectedParent(), f.panel);
  f.editor->SelectFirstChild();
  f.editor->SelectFirstChild();
  EXPECT_EQ(f.editor->GetSelectedParent(), middle);
  EXPECT_EQ(f.editor->SelectionRect().x, 35);
  EXPECT_EQ(f.editor->SelectionRect().y, 46);
  f.editor->SelectSibling(true);
  EXPECT_EQ(f.editor->SelectionRect().x, 70);
  f.editor->SelectSibling(true);  // wraps
  EXPECT_EQ(f.editor->SelectionRect().x, 35);
  f.editor->SelectSibling(false);
  EXPECT_EQ(f.editor->SelectionRect().x, 70);
  f.editor->SelectParent();
  EXPECT_EQ(f.editor->GetSelectedParent(), outer);
  EXPECT_EQ(f.editor->SelectionRect().x, 30);
  EXPECT_EQ(f.editor->SelectionRect().y, 40);
  EXPECT_EQ(f.editor->SelectionRect().w, 100);
  EXPECT_FALSE(f.editor->CanSelectSibling());
}

TEST(PanelStatus, ElementTextsWithAndWithoutAbsoluteLocation) {
  PanelFixture f;
  CDovFrame* frame = f.AddFrame(30, 40, 150, 100);
  f.AddButton(10, 20, 48, 36, frame);
  f.AddButton(10, 20);
  EXPECT_FALSE(f.editor->ElementStatus());
  f.host.absLoc = false;
  f.editor->Select(frame, 0);
  EXPECT_EQ(*f.editor->ElementStatus(), "Button: 48 x 36 at +(10, 20)");
  f.editor->Select(f.panel, 1);
  EXPECT_EQ(*f.editor->ElementStatus(), "Button: 48 x 36 at (10, 20)");
  f.host.absLoc = true;
  f.editor->Select(frame, 0);
  EXPECT_EQ(*f.editor->ElementStatus(), "Button: 48 x 36 at (40, 60)");
  f.editor->Select(f.panel, 0);
  EXPECT_EQ(*f.editor->ElementStatus(), "Frame: 150 x 100 at (30, 40)");
  f.editor->ToggleEditGrid();
  f.editor->Grids().H()[0] = 77;
  f.editor->Grids().editH = 0;
  EXPECT_EQ(*f.editor->ElementStatus(), "Horizontal Grid Line at 77");
}

TEST(PanelOverlay, GridColoursAndSelectionFrame) {
  PanelFixture f;
  f.editor->Grids().H()[0] = 50;
  f.editor->Grids().V()[1] = 60;
  f.AddButton(10, 10, 20, 20);
  f.editor->Select(f.panel, 0);
  auto o = f.editor->Overlay();
  ASSERT_EQ(o.size(), 6u);
  EXPECT_EQ(o[0].colour, panel::kGridBlue);
  EXPECT_EQ(o[0].top, 50);
  EXPECT_EQ(o[0].right, 240);
  EXPECT_EQ(o[1].left, 60);
  EXPECT_EQ(o[1].bottom, 219);
  EXPECT_EQ(o[2].colour, panel::kFrameBlack);  // no focus
  EXPECT_EQ(o[2].left, 9);
  EXPECT_EQ(o[2].right, 31);
  f.editor->SetFocus(true);
  EXPECT_EQ(f.editor->Overlay()[2].colour, panel::kEditRed);
  f.editor->ToggleEditGrid();
  f.editor->Grids().editV = 1;
  o = f.editor->Overlay();
  EXPECT_EQ(o[0].colour, panel::kGridGreen);
  EXPECT_EQ(o[1].colour, panel::kEditRed);
  EXPECT_EQ(o[2].colour, panel::kFrameBlack);  // grid-edit mode: never red
}

}  // namespace
}  // namespace kestro::test
