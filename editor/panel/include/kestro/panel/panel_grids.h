#pragma once
// The ten grids of one panel view: guide lines over the panel that can be shown, edited, filled
// evenly and snapped to. Each grid holds 64 horizontal lines (y positions, 0..screen height - 1) and
// 64 vertical lines (x positions, 0..239); -1 marks an empty entry and the order has no meaning.

#include <array>
#include <cstdint>

#include "kestro/app/settings.h"

namespace kestro::panel {

constexpr int kPanelWidth = 240;
using GridList = app::GridList;

class PanelGrids {
 public:
  // Copies the default grids. A position that lies outside the panel of the given height (a default
  // set on a taller model) is copied as -1.
  PanelGrids(const app::DefaultGrids& defaults, int screenHeight);

  int Current() const { return grid_; }
  // Selects grid n (0..9): duplicates are removed from the grid being left and the edited line is
  // cleared. False when n is the current grid or out of range.
  bool Select(int n);

  GridList& H() { return h_[grid_]; }
  GridList& V() { return v_[grid_]; }
  const GridList& H() const { return h_[grid_]; }
  const GridList& V() const { return v_[grid_]; }
  const GridList& H(int n) const { return h_[n]; }
  const GridList& V(int n) const { return v_[n]; }

  // Nearest line of the current grid to pos: dir 0 any line (one at pos too), dir > 0 only lines
  // beyond pos, dir < 0 only lines before it. Returns the index (the lowest among equally near ones)
  // or -1; *dist is the distance found, or the panel's size across the lines when none was.
  int FindNearestHLine(int pos, int* dist, int dir, int screenHeight) const;
  int FindNearestVLine(int pos, int* dist, int dir) const;
  void RemoveDuplicateLines();
  int FindFreeHLine() const { return FindFree(H()); }
  int FindFreeVLine() const { return FindFree(V()); }
  int CountHLines() const { return Count(H()); }
  int CountVLines() const { return Count(V()); }
  // Moves every line of the current grid by the steps, limited so that all lines stay on the panel.
  // The steps come back as applied; whether anything moved.
  bool ShiftGrid(int* dx, int* dy, int screenHeight);
  // Fills the current grid evenly: horizontal entry i = i x vSpacing while below the screen height,
  // vertical entry i = i x hSpacing while below 240, else -1.
  void AutoGrid(int hSpacing, int vSpacing, int screenHeight);
  // Removes duplicates from the current grid, then copies grid n.
  void GetGridLines(int n, GridList* h, GridList* v);

  // The line being edited in the current grid: at most one of the two is not -1.
  int editH = -1;
  int editV = -1;
  bool HasEditedLine() const { return editH >= 0 || editV >= 0; }
  // Clears the edited line, removing duplicates when one was set. Whether one was set.
  bool ClearEditedLine();
  // Moves the edited line by the step along its axis, limited to the panel. The steps come back as
  // applied; whether it moved.
  bool MoveEditedLine(int* dx, int* dy, int screenHeight);
  // Ctrl with an arrow key on the edited line: a new line at the same spacing as its neighbour on the
  // other side of the step becomes the edited line. False (nothing changed) without such a neighbour
  // or a free entry.
  bool AddLineAtSpacing(int dx, int dy, int screenHeight);
  // Ctrl with a press: the edited line is copied into the first free entry, which becomes the edited
  // line; with no free entry no line stays edited.
  void DuplicateEditedLine();
  // Deletes the edited line when its orientation holds at least two lines.
  bool CanDeleteEditedLine() const;
  bool DeleteEditedLine();
  // Picks the line nearest to the point (any direction): the horizontal one when strictly nearer,
  // else the vertical one. Duplicates are removed first. Whether a line is edited now.
  bool PickLine(int x, int y, int screenHeight);

 private:
  static int FindFree(const GridList& list);
  static int Count(const GridList& list);
  static int FindNearest(const GridList& list, int pos, int* dist, int dir, int size);

  int grid_ = 0;
  std::array<GridList, app::kGridCount> h_;
  std::array<GridList, app::kGridCount> v_;
};

}  // namespace kestro::panel
