#pragma once
// The panel view's commands: their ids and when each is enabled or checked (the menus, the context
// menu and the accelerators ask the same rules).

#include <optional>

#include "kestro/panel/panel_editor.h"

namespace kestro::panel {

// Command ids of the panel view (as menu ids less 0x8000: MenuId() of kestro/app/gui/main_frame.h).
enum PanelCommand : int {
  kCmdZoomBase = 32771,  // + zoom 1..4
  kCmdAddFrame = 32782,
  kCmdAddButton = 32783,
  kCmdMoveToFront = 32784,
  kCmdMoveToBack = 32785,
  kCmdNextSibling = 32786,
  kCmdFirstChild = 32787,
  kCmdPrevSibling = 32788,
  kCmdRename = 32804,
  kCmdDisplayGrid = 32805,
  kCmdSnapToGrid = 32806,
  kCmdMoveUpList = 32831,
  kCmdMoveDownList = 32832,
  kCmdDelete = 32840,
  kCmdProperties = 32887,
  kCmdParent = 32899,
  kCmdEditGrid = 32926,
  kCmdSelectGridFirst = 32928,  // to 32937
  kCmdAutoGrid = 32955,
  kCmdSnapCenter = 32956,
  kCmdSnapTopLeft = 32957,  // 32957 TL, 32958 TR, 32959 BL, 32960 BR
  kCmdCopy = 57634,
  kCmdCut = 57635,
  kCmdPaste = 57637,
  kCmdUndo = 57643,
};

// Whether the command can run now; `canUndo`: the undo buffer holds a step.
bool IsCommandEnabled(const PanelEditor& editor, int command, bool canUndo);
// The check mark of a command that shows one; nothing for the others.
std::optional<bool> IsCommandChecked(const PanelEditor& editor, int command);

}  // namespace kestro::panel
