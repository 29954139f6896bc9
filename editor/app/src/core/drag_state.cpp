/*
 * Keeps the state of the single drag that can run at a time: BeginDragState fills it, the queries
 * read it and EndDragState resets it. The dragged element is only pointed to, not owned.
 */
#include "kestro/app/drag_state.h"

#include "kestro/model/dov_item.h"

namespace kestro::app {

namespace {
DragState g_drag;
}

DragState& CurrentDrag() { return g_drag; }
bool IsDragRunning() { return g_drag.running; }
CDovItem* GetDragItem() { return g_drag.item; }
int GetDragMode() { return g_drag.mode; }

bool CanStartDrag(const CDovItem* element, int mode) {
  if (!element) return false;
  if (mode == kDragCopyElement) return true;
  // Look and actions can be copied from buttons only, whereas any element can be copied whole.
  return (mode == kDragCopyLook || mode == kDragCopyActions) && element->GetKind() == kItemButton;
}

void BeginDragState(CDovItem* element, int x, int y, int cursorX, int cursorY, int mode) {
  g_drag.mode = mode;
  g_drag.lastX = cursorX;
  g_drag.lastY = cursorY;
  // With x 100 and the cursor at 90 the offset is 9, so a cursor at 95 puts the window at 104.
  g_drag.offsetX = x - cursorX - 1;
  g_drag.offsetY = y - cursorY - 1;
  g_drag.dropAllowed = false;
  g_drag.running = true;
  g_drag.item = element;
}

void EndDragState() { g_drag = DragState{}; }

void DragWindowPosition(int cursorX, int cursorY, int* left, int* top) {
  *left = cursorX + g_drag.offsetX;
  *top = cursorY + g_drag.offsetY;
}

uint32_t DragFrameColour(int mode, bool allowed) {
  if (allowed) return 0x0000FF;
  return mode == kDragCopyElement ? 0x000000 : 0xFF0000;
}

}  // namespace kestro::app
