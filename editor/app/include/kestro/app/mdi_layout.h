#pragma once
// Geometry of the editor's MDI area, free of any window type: the split bar between the
// configuration tree frame and the panel frames, and the arrangement of panel frames (cascade, tile,
// icon cells of minimised frames).

#include <vector>

#include "kestro/app/palette.h"  // Rect

namespace kestro::app {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// Where a panel frame lies: its rectangle when shown normally, its icon cell position when
// minimised, and which of the two applies now.
struct ChildPlacement {
  Rect normal;
  Point minimised;
  bool isMinimised = false;
};

// The split bar's committed position and width. While the bar is dragged only the bar moves; the
// release commits the whole distance at once.
class SplitBarState {
 public:
  SplitBarState(int x, int width) : x_(x), width_(width) {}

  int x() const { return x_; }
  int width() const { return width_; }
  // The left limit of the panel frames.
  int GetRightEdge() const { return x_ + width_; }

  // Whether the bar may stand at `x` in a client area `clientWidth` wide: not negative and the bar
  // fits; `from` is where it stands now (a move to the same place does nothing).
  bool Accepts(int x, int from, int clientWidth) const {
    return x != from && x >= 0 && x + width_ <= clientWidth;
  }
  // Commits a move to `x`: every panel placement (minimised ones too) shifts right by the distance,
  // which is returned; the tree frame then takes width x. Nothing when the position is refused.
  int Commit(int x, int clientWidth, const std::vector<ChildPlacement*>& panels);

 private:
  int x_;
  int width_;
};

// Cascaded rectangles for n frames inside `area`, each `step` pixels right of and below the one
// before, each three quarters of the area's size (at least 120 x 80); the cascade starts again at
// the top left when it would leave the area.
std::vector<Rect> CascadeRects(int n, const Rect& area, int step);
// n frames tiled over `area`: floor(sqrt(n)) rows, n / rows columns filled column by column, the
// last column holding the frames left over (Tile Vertically: two frames side by side). With
// `horizontal` rows and columns change places (Tile Horizontally: two frames one above the other).
// The last column and the last cell of each column reach the area's edge.
std::vector<Rect> TileRects(int n, const Rect& area, bool horizontal);
// Top-left corner of icon cell `index`: cells of `cellWidth` x `cellHeight` run left to right along
// the bottom of the area, further rows above.
Point IconCellPosition(int index, const Rect& area, int cellWidth, int cellHeight);

}  // namespace kestro::app
