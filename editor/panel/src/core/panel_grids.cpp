/*
 * Keeps a fixed number of grids, each a list of horizontal and a list of vertical line positions,
 * and edits the lines of the selected one. A slot holding -1 is empty, so adding a line fills a
 * free slot and deleting writes -1 back. editH and editV are slot indexes into those lists, with
 * -1 for no line, and the code here sets at most one of them. PickLine or an add chooses the
 * edited line, which the move, duplicate and delete calls then act on.
 */
#include "kestro/panel/panel_grids.h"

#include <algorithm>
#include <cstdlib>

namespace kestro::panel {
namespace {

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

PanelGrids::PanelGrids(const app::DefaultGrids& defaults, int screenHeight) : h_(defaults.h), v_(defaults.v) {
  // Positions off the screen or panel become empty slots, so later code can treat every value
  // other than -1 as a drawable line.
  for (auto& list : h_)
    for (int32_t& y : list)
      if (y < 0 || y >= screenHeight) y = -1;
  for (auto& list : v_)
    for (int32_t& x : list)
      if (x < 0 || x >= kPanelWidth) x = -1;
}

bool PanelGrids::Select(int n) {
  if (n < 0 || n >= app::kGridCount || n == grid_) return false;
  // Tidies the grid being left, so this has to run before grid_ changes.
  RemoveDuplicateLines();
  grid_ = n;
  editH = editV = -1;
  return true;
}

// Returns the slot of the closest line, or -1 with *dist left at size. A positive dir looks only
// at greater positions, a negative one only at smaller, and both skip a line exactly at pos; 0
// accepts any. On equal distances the lower slot wins.
int PanelGrids::FindNearest(const GridList& list, int pos, int* dist, int dir, int size) {
  int best = -1;
  int d = size;
  for (int i = 0; i < app::kGridSlots; ++i) {
    const int line = list[i];
    if (line == -1) continue;
    const int c = std::abs(line - pos);
    if (dir > 0 && (c == 0 || line < pos)) continue;
    if (dir < 0 && (c == 0 || line > pos)) continue;
    if (c < d) {
      d = c;
      best = i;
    }
  }
  if (dist) *dist = d;
  return best;
}

int PanelGrids::FindNearestHLine(int pos, int* dist, int dir, int screenHeight) const {
  return FindNearest(H(), pos, dist, dir, screenHeight);
}

int PanelGrids::FindNearestVLine(int pos, int* dist, int dir) const {
  return FindNearest(V(), pos, dist, dir, kPanelWidth);
}

void PanelGrids::RemoveDuplicateLines() {
  app::RemoveDuplicatePositions(&H());
  app::RemoveDuplicatePositions(&V());
}

int PanelGrids::FindFree(const GridList& list) {
  for (int i = 0; i < app::kGridSlots; ++i)
    if (list[i] < 0) return i;
  return -1;
}

int PanelGrids::Count(const GridList& list) {
  return static_cast<int>(std::count_if(list.begin(), list.end(), [](int32_t v) { return v != -1; }));
}

// Moves all lines together, so their spacing survives. The step is cut to what the outermost lines
// allow and handed back through pdx and pdy.
bool PanelGrids::ShiftGrid(int* pdx, int* pdy, int screenHeight) {
  int dx = *pdx, dy = *pdy;
  *pdx = *pdy = 0;
  if (dx == 0 && dy == 0) return false;
  auto limit = [](const GridList& list, int step, int size) {
    int lo = size, hi = -1;
    for (int32_t p : list) {
      if (p < 0) continue;
      lo = std::min<int>(lo, p);
      hi = std::max<int>(hi, p);
    }
    if (hi < 0) return 0;  // no lines: nothing to move
    // With lines at 30 and 200 on a height of 240, the step is held between -30 and 39, so a
    // request for 50 moves them 39.
    return Clamp(step, -lo, std::max(0, size - 1 - hi));
  };
  dx = limit(V(), dx, kPanelWidth);
  dy = limit(H(), dy, screenHeight);
  *pdx = dx;
  *pdy = dy;
  if (dx == 0 && dy == 0) return false;
  for (int32_t& p : V())
    if (p >= 0) p += dx;
  for (int32_t& p : H())
    if (p >= 0) p += dy;
  return true;
}

void PanelGrids::AutoGrid(int hSpacing, int vSpacing, int screenHeight) {
  for (int i = 0; i < app::kGridSlots; ++i) {
    const int y = i * vSpacing;
    const int x = i * hSpacing;
    // Lines that would fall past the edge leave their slot empty, which also wipes whatever the
    // grid held before.
    H()[i] = y < screenHeight ? y : -1;
    V()[i] = x < kPanelWidth ? x : -1;
  }
  editH = editV = -1;
}

void PanelGrids::GetGridLines(int n, GridList* h, GridList* v) {
  RemoveDuplicateLines();
  if (n < 0 || n >= app::kGridCount) return;
  if (h) *h = h_[n];
  if (v) *v = v_[n];
}

bool PanelGrids::ClearEditedLine() {
  if (!HasEditedLine()) return false;
  RemoveDuplicateLines();
  editH = editV = -1;
  return true;
}

// Moves along one axis only and zeroes the other step. The caller gets back the distance really
// moved: from 230 with a step of 20 and a height of 240, the line stops at 239 and *dy becomes 9.
bool PanelGrids::MoveEditedLine(int* dx, int* dy, int screenHeight) {
  int32_t* line = nullptr;
  int* step = nullptr;
  int size = 0;
  if (editH >= 0) {
    line = &H()[editH];
    step = dy;
    size = screenHeight;
    *dx = 0;
  } else if (editV >= 0) {
    line = &V()[editV];
    step = dx;
    size = kPanelWidth;
    *dy = 0;
  } else {
    *dx = *dy = 0;
    return false;
  }
  const int n = Clamp(*line + *step, 0, size - 1);
  *step = n - *line;
  *line = n;
  return *step != 0;
}

bool PanelGrids::AddLineAtSpacing(int dx, int dy, int screenHeight) {
  if (editH >= 0 && dy != 0) {
    const int pos = H()[editH];
    int d = 0;
    // Measures the gap to the neighbour behind the direction of travel and repeats it ahead.
    // Editing 60 with another line at 40 and a positive dy gives a gap of 20 and a new line at 80.
    if (FindNearestHLine(pos, &d, -Sign(dy), screenHeight) < 0) return false;
    const int slot = FindFreeHLine();
    if (slot < 0) return false;
    H()[slot] = Clamp(pos + Sign(dy) * d, 0, screenHeight - 1);
    editH = slot;
    return true;
  }
  if (editV >= 0 && dx != 0) {
    const int pos = V()[editV];
    int d = 0;
    if (FindNearestVLine(pos, &d, -Sign(dx)) < 0) return false;
    const int slot = FindFreeVLine();
    if (slot < 0) return false;
    V()[slot] = Clamp(pos + Sign(dx) * d, 0, kPanelWidth - 1);
    editV = slot;
    return true;
  }
  return false;
}

void PanelGrids::DuplicateEditedLine() {
  if (editH >= 0) {
    const int slot = FindFreeHLine();
    if (slot >= 0) H()[slot] = H()[editH];
    // The copy becomes the edited line and the original stays put; with no free slot, nothing is
    // edited any more.
    editH = slot;
  } else if (editV >= 0) {
    const int slot = FindFreeVLine();
    if (slot >= 0) V()[slot] = V()[editV];
    editV = slot;
  }
}

// The last line of either direction can't be deleted.
bool PanelGrids::CanDeleteEditedLine() const {
  if (editH >= 0) return CountHLines() >= 2;
  if (editV >= 0) return CountVLines() >= 2;
  return false;
}

bool PanelGrids::DeleteEditedLine() {
  if (!CanDeleteEditedLine()) return false;
  if (editH >= 0) H()[editH] = -1;
  else V()[editV] = -1;
  editH = editV = -1;
  return true;
}

bool PanelGrids::PickLine(int x, int y, int screenHeight) {
  RemoveDuplicateLines();
  int dh = 0, dv = 0;
  const int h = FindNearestHLine(y, &dh, 0, screenHeight);
  const int v = FindNearestVLine(x, &dv, 0);
  // The search results are slot indexes taken after duplicates were removed, so they are still
  // valid here.
  editH = editV = -1;
  // The comparison is strict, so a vertical line wins when both are equally near.
  if (h >= 0 && (v < 0 || dh < dv)) editH = h;
  else if (v >= 0) editV = v;
  return HasEditedLine();
}

}  // namespace kestro::panel
