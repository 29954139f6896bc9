#pragma once
// What the panel editor calls outside itself, installed by the program. Each hook may be empty; the
// command that needs it then does nothing.

#include <functional>

namespace kestro {
class CDovFrame;
class CDovItem;
class CDovPanel;
}  // namespace kestro

class wxWindow;

namespace kestro::panel {

class CTGXView;

// The properties sheet of a selected button or frame. The sheet fills its pages from the element
// and, on each Apply, copies its values into the element (position, size unless `sizeLocked`,
// colours, bitmaps, label, font, a button's action list, and its ID only in developer mode) and then
// calls `apply`, which settles the size on the element's bitmaps, moves the view's selection with it,
// redraws and updates `sizeLocked` for the size page. The view keeps the element's values and puts
// them back when the sheet is not left with OK.
struct PropertiesRequest {
  CDovItem* element = nullptr;  // the selected button or frame
  CDovPanel* panel = nullptr;
  wxWindow* parent = nullptr;   // the view: the sheet's parent and owner
  bool sizeLocked = false;      // the element has a bitmap: its size cannot be edited
  std::function<void()> apply;
};
// How the sheet was left: Cancel or closed (the view puts the element back), OK with no page
// modified (what Apply did stays), OK with a page modified (the view applies once more and marks the
// configuration modified).
enum class PropertiesResult { Cancelled, Ok, OkModified };
// Runs the sheet modally.
using PropertiesHook = std::function<PropertiesResult(PropertiesRequest& request)>;
void SetPropertiesHook(PropertiesHook hook);
const PropertiesHook& GetPropertiesHook();

// A press with Ctrl, Shift or Alt on the panel starts a drag: the view, the element under the
// pointer (nullptr for none), its frame and slot, and the press point in panel pixels.
using DragStartHook = std::function<void(CTGXView* view, CDovFrame* frame, int slot, int x, int y)>;
void SetDragStartHook(DragStartHook hook);
const DragStartHook& GetDragStartHook();

}  // namespace kestro::panel
