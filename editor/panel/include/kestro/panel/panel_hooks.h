#pragma once
// What the panel editor calls outside itself, installed by the program. Each hook may be empty; the
// command that needs it then does nothing.

#include <functional>

namespace kestro {
class CUndoBuffer;
class CDovFrame;
class CDovItem;
class CDovPanel;
}  // namespace kestro

class wxWindow;

namespace kestro::panel {

class CTGXView;

// The properties sheet of a selected button or frame. The panel view keeps the element's values and
// puts them back when the sheet is not left with OK; the sheet only edits the element.
struct PropertiesRequest {
  CDovItem* element = nullptr;  // the selected button or frame
  CDovPanel* panel = nullptr;
  wxWindow* parent = nullptr;   // the view: the sheet's parent and owner
  bool sizeLocked = false;      // the element has a bitmap: its size cannot be edited
  // Copies the sheet's values into the element and redraws (the sheet's Apply).
  std::function<void()> apply;
};
// Runs the sheet modally; true for OK with a page modified (the view then applies once more).
using PropertiesHook = std::function<bool(PropertiesRequest& request)>;
void SetPropertiesHook(PropertiesHook hook);
const PropertiesHook& GetPropertiesHook();

// A press with Ctrl, Shift or Alt on the panel starts a drag: the view, the element under the
// pointer (nullptr for none), its frame and slot, and the press point in panel pixels.
using DragStartHook = std::function<void(CTGXView* view, CDovFrame* frame, int slot, int x, int y)>;
void SetDragStartHook(DragStartHook hook);
const DragStartHook& GetDragStartHook();

// The application's one undo buffer. Without a hook the panel editor keeps one of its own, working
// on the application's clipboard.
using UndoBufferHook = std::function<CUndoBuffer*()>;
void SetUndoBufferHook(UndoBufferHook hook);
CUndoBuffer& GetUndoBuffer();

}  // namespace kestro::panel
