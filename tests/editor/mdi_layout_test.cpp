/*
 * Checks the layout arithmetic of the MDI window: where a dragged split bar may be dropped, how
 * the drop moves the child frames, and which places cascaded, tiled and minimised frames get. The
 * bar keeps its position between Commit calls, so the later expectations of the commit test build
 * on the earlier ones. The arranging functions are called with an area and a count or index and
 * checked by the rectangles or points they return.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/app/mdi_layout.h"

namespace kestro::app {
namespace {

TEST(SplitBar, RefusesPositionsOutsideTheClientArea) {
  SplitBarState bar(200, 6);
  EXPECT_EQ(bar.GetRightEdge(), 206);
  struct Case {
    int x, from;
    bool ok;
  };
  // The bar must fit whole into the 800 pixels: 794 + 6 = 800 is accepted, 795 would end at 801. A
  // position equal to the second argument is refused as no move, even 300 while the bar itself
  // stands at 200.
  const Case cases[] = {{-1, 200, false}, {0, 200, true}, {200, 200, false}, {794, 200, true},
                        {795, 200, false}, {201, 200, true}, {300, 300, false}};
  for (const Case& c : cases) EXPECT_EQ(bar.Accepts(c.x, c.from, 800), c.ok) << c.x;
}

TEST(SplitBar, CommitShiftsEveryPanelByTheWholeDistance) {
  SplitBarState bar(200, 6);
  ChildPlacement normal{{220, 10, 500, 300}, {206, 560}, false};
  ChildPlacement minimised{{300, 40, 600, 380}, {366, 560}, true};
  std::vector<ChildPlacement*> panels{&normal, &minimised};
  // The distance 250 - 200 = 50 goes onto left, right and the minimised x of both panels,
  // whichever state they are in; vertical values stay.
  EXPECT_EQ(bar.Commit(250, 800, panels), 50);
  EXPECT_EQ(bar.x(), 250);
  EXPECT_EQ(bar.GetRightEdge(), 256);
  EXPECT_EQ(normal.normal, (Rect{270, 10, 550, 300}));
  EXPECT_EQ(normal.minimised, (Point{256, 560}));
  EXPECT_EQ(minimised.normal, (Rect{350, 40, 650, 380}));  // restoring it later lands here
  EXPECT_EQ(minimised.minimised, (Point{416, 560}));
  // Released where it stands: nothing changes.
  EXPECT_EQ(bar.Commit(250, 800, panels), 0);
  EXPECT_EQ(normal.normal.left, 270);
  // Refused positions change nothing either.
  EXPECT_EQ(bar.Commit(-5, 800, panels), 0);
  EXPECT_EQ(bar.Commit(797, 800, panels), 0);
  EXPECT_EQ(bar.x(), 250);
  EXPECT_EQ(bar.Commit(100, 800, panels), -150);
  EXPECT_EQ(normal.normal.left, 120);
}

TEST(MdiArrange, CascadeAndTile) {
  const Rect area{206, 0, 1006, 600};
  const auto cascade = CascadeRects(3, area, 24);
  ASSERT_EQ(cascade.size(), 3u);
  // A frame takes three quarters of the area, 600 by 450, and each next one is shifted by 24 both
  // ways.
  EXPECT_EQ(cascade[0], (Rect{206, 0, 806, 450}));
  EXPECT_EQ(cascade[2], (Rect{254, 48, 854, 498}));
  // The cascade starts again once a frame would leave the area.
  const auto many = CascadeRects(12, area, 24);
  for (const Rect& r : many) {
    EXPECT_LE(r.right, area.right);
    EXPECT_LE(r.bottom, area.bottom);
  }
  // Height sets the limit: frame 6 ends at 450 + 6 * 24 = 594, frame 7 would end at 618.
  EXPECT_EQ(many[7].left, area.left);

  // Tile Vertically puts frames side by side, Tile Horizontally one above the other; a grid of
  // floor(sqrt(n)) rows is filled column by column, the last column taking the rest.
  struct TileCase {
    int n;
    bool horizontal;
    std::vector<Rect> rects;
  };
  // Division remainders go to the last frame: 800 / 3 = 266, so the third of three is 268 wide.
  // Five frames make columns of two and three.
  const TileCase tileCases[] = {
      {1, false, {{206, 0, 1006, 600}}},
      {2, false, {{206, 0, 606, 600}, {606, 0, 1006, 600}}},
      {2, true, {{206, 0, 1006, 300}, {206, 300, 1006, 600}}},
      {3, false, {{206, 0, 472, 600}, {472, 0, 738, 600}, {738, 0, 1006, 600}}},
      {3, true, {{206, 0, 1006, 200}, {206, 200, 1006, 400}, {206, 400, 1006, 600}}},
      {5, false,
       {{206, 0, 606, 300}, {206, 300, 606, 600}, {606, 0, 1006, 200}, {606, 200, 1006, 400}, {606, 400, 1006, 600}}},
      {6, true,
       {{206, 0, 606, 200}, {206, 200, 606, 400}, {206, 400, 606, 600}, {606, 0, 1006, 200}, {606, 200, 1006, 400},
        {606, 400, 1006, 600}}},
  };
  for (const TileCase& c : tileCases) {
    SCOPED_TRACE(std::to_string(c.n) + (c.horizontal ? " horizontally" : " vertically"));
    EXPECT_EQ(TileRects(c.n, area, c.horizontal), c.rects);
  }
  EXPECT_TRUE(TileRects(0, area, false).empty());

  // Cells fill from the bottom left, 800 / 160 = 5 to a row, so index 5 opens the row above at 576
  // - 24 = 552.
  EXPECT_EQ(IconCellPosition(0, area, 160, 24), (Point{206, 576}));
  EXPECT_EQ(IconCellPosition(4, area, 160, 24), (Point{846, 576}));
  EXPECT_EQ(IconCellPosition(5, area, 160, 24), (Point{206, 552}));
}

}  // namespace
}  // namespace kestro::app
