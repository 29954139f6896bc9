#include "kestro/app/mdi_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestro::app {

int SplitBarState::Commit(int x, int clientWidth, const std::vector<ChildPlacement*>& panels) {
  if (!Accepts(x, x_, clientWidth)) return 0;
  const int delta = x - x_;
  for (ChildPlacement* p : panels) {
    p->normal.left += delta;
    p->normal.right += delta;
    p->minimised.x += delta;
  }
  x_ = x;
  return delta;
}

std::vector<Rect> CascadeRects(int n, const Rect& area, int step) {
  std::vector<Rect> out;
  const int w = std::max(120, area.Width() * 3 / 4);
  const int h = std::max(80, area.Height() * 3 / 4);
  int k = 0;
  for (int i = 0; i < n; ++i, ++k) {
    Rect r{area.left + k * step, area.top + k * step, 0, 0};
    if (k > 0 && (r.left + w > area.right || r.top + h > area.bottom)) {
      k = 0;
      r = Rect{area.left, area.top, 0, 0};
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    out.push_back(r);
  }
  return out;
}

std::vector<Rect> TileRects(int n, const Rect& area, bool horizontal) {
  std::vector<Rect> out;
  if (n <= 0) return out;
  // A grid of floor(sqrt(n)) rows and as many columns as fill it, filled column by column; the last
  // column takes the frames left over. Tiling horizontally exchanges rows and columns, so two
  // frames lie one above the other instead of side by side.
  int rows = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
  while (rows * rows > n) --rows;
  while ((rows + 1) * (rows + 1) <= n) ++rows;
  int cols = n / rows;
  if (horizontal) std::swap(rows, cols);
  const int w = std::max(1, area.Width() / cols);
  int placed = 0;
  for (int c = 0; c < cols && placed < n; ++c) {
    const int inCol = c == cols - 1 ? n - placed : rows;
    const int h = std::max(1, area.Height() / inCol);
    const int left = area.left + c * w;
    const int right = c == cols - 1 ? area.right : left + w;
    for (int r = 0; r < inCol; ++r, ++placed) {
      const int top = area.top + r * h;
      const int bottom = r == inCol - 1 ? area.bottom : top + h;
      out.push_back(Rect{left, top, right, bottom});
    }
  }
  return out;
}

Point IconCellPosition(int index, const Rect& area, int cellWidth, int cellHeight) {
  const int perRow = std::max(1, area.Width() / std::max(1, cellWidth));
  const int row = index / perRow, col = index % perRow;
  return Point{area.left + col * cellWidth, area.bottom - (row + 1) * cellHeight};
}

}  // namespace kestro::app
