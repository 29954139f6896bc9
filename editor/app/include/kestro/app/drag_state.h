#pragma once
// The one in-process drag of elements (from the gallery or a panel view onto a panel view): the
// process-wide record every drop target reads while the drag window runs the drag, and the drag
// window's rules. GUI thread only.

#include <cstdint>

namespace kestro {
class CDovItem;
}

namespace kestro::app {

// Drag modes: copy the element, copy a button's look, copy a button's actions.
enum DragMode : int { kDragCopyElement = 0, kDragCopyLook = 1, kDragCopyActions = 2 };

struct DragState {
  bool running = false;
  CDovItem* item = nullptr;  // borrowed
  int mode = 0;
  // From the pointer to the drag window's top-left corner, and the last pointer position (screen).
  int offsetX = 0, offsetY = 0;
  int lastX = 0, lastY = 0;
  // The last answer of the target under the pointer allowed a copy.
  bool dropAllowed = false;
};

// The record (read and changed by the drag window; read by drop targets).
DragState& CurrentDrag();
bool IsDragRunning();
CDovItem* GetDragItem();
int GetDragMode();

// A drag runs for an element, and in modes 1 and 2 only for a button.
bool CanStartDrag(const CDovItem* element, int mode);
// Starts the record for a drag of `element` whose window's element corner is (x, y) on the screen,
// with the pointer at (cursorX, cursorY).
void BeginDragState(CDovItem* element, int x, int y, int cursorX, int cursorY, int mode);
void EndDragState();
// The drag window's top-left corner for the pointer at (cursorX, cursorY).
void DragWindowPosition(int cursorX, int cursorY, int* left, int* top);

// The drag window's frame (0x00BBGGRR): red while a drop is allowed, else black in mode 0 and blue in
// modes 1 and 2.
uint32_t DragFrameColour(int mode, bool allowed);

}  // namespace kestro::app
