/*
 * Tells for a command id whether it is enabled and whether it is checked, by asking the panel
 * editor and changing nothing. An id without a rule of its own is enabled and has no check state.
 */
#include "kestro/panel/panel_commands.h"

namespace kestro::panel {

bool IsCommandEnabled(const PanelEditor& ed, int id, bool canUndo) {
  const bool grid = ed.EditGrid();
  switch (id) {
    case kCmdAddFrame:
    case kCmdAddButton: return !grid;
    case kCmdMoveToFront: return ed.CanMoveToFront();
    case kCmdMoveToBack: return ed.CanMoveToBack();
    case kCmdNextSibling:
    case kCmdPrevSibling: return ed.CanSelectSibling();
    case kCmdFirstChild: return ed.CanSelectFirstChild();
    case kCmdParent: return ed.CanSelectParent();
    case kCmdRename:
    case kCmdProperties:
    case kCmdCopy:
    case kCmdCut: return ed.CanEditSelection();
    case kCmdSnapToGrid: return !grid;
    case kCmdEditGrid:
    case kCmdAutoGrid: return ed.ShowGrid();
    case kCmdMoveUpList:
    case kCmdMoveDownList: return ed.CanMoveList();
    case kCmdDelete: return ed.CanDelete();
    case kCmdPaste: return ed.CanPaste();
    // Undo waits until grid editing has ended, even when there are steps to take back.
    case kCmdUndo: return !grid && canUndo;
    default: return true;
  }
}

std::optional<bool> IsCommandChecked(const PanelEditor& ed, int id) {
  // Zoom ids start one above the base, so kCmdZoomBase + 2 stands for zoom 2 and the base itself
  // for none.
  if (id > kCmdZoomBase && id <= kCmdZoomBase + 4) return ed.Zoom() == id - kCmdZoomBase;
  if (id >= kCmdSelectGridFirst && id < kCmdSelectGridFirst + 10) return ed.Grids().Current() == id - kCmdSelectGridFirst;
  // These four ids map to snap modes 0 to 3; mode 4 has an id of its own below.
  if (id >= kCmdSnapTopLeft && id < kCmdSnapTopLeft + 4) return ed.SnapMode() == id - kCmdSnapTopLeft;
  switch (id) {
    case kCmdSnapCenter: return ed.SnapMode() == 4;
    case kCmdDisplayGrid: return ed.ShowGrid();
    case kCmdSnapToGrid: return ed.Snap();
    case kCmdEditGrid: return ed.EditGrid();
    // No value means the command has no check mark, which differs from an unchecked one.
    default: return std::nullopt;
  }
}

}  // namespace kestro::panel
