#pragma once
// The in-process drag of panel elements (from the gallery or a panel view onto a panel view). The
// source calls CDragButton::Run with the element, the screen position of its top-left corner, the
// screen point of the press that starts the drag and the mode; the call keeps the pointer with the
// source, shows the element 1:1 in a one-pixel frame following the pointer and returns when the
// button is released (a drop) or Esc is pressed (cancelled). Windows that take drops register a
// target; the one under the pointer is told about the drag. The drag record
// (kestro/app/drag_state.h) tells targets what is dragged.
//
// Elements and bitmaps are drawn through the canvas the program installs (SetCanvasFactory).

#include <wx/dc.h>
#include <wx/gdicmn.h>

#include <functional>
#include <memory>

#include "kestro/model/canvas.h"

class wxWindow;

namespace kestro {
class CDovBitmap;
class CDovItem;
}  // namespace kestro

namespace kestro::app {

// The configuration's canvas over a device context.
using CanvasFactory = std::function<std::unique_ptr<ICanvas>(wxDC& dc)>;
void SetCanvasFactory(CanvasFactory factory);
// Draws an element or a bitmap at x, y; nothing without a canvas factory.
void PaintElement(wxDC& dc, CDovItem& element, int x, int y);
void PaintBitmap(wxDC& dc, CDovBitmap& bitmap, int x, int y);

// A window that takes drops. Points are the window's client coordinates. Enter and Over answer
// whether the drop would copy (the drag's frame turns red).
class IDragDropTarget {
 public:
  virtual ~IDragDropTarget() = default;
  virtual bool OnDragEnter(const wxPoint& client) = 0;
  virtual bool OnDragOver(const wxPoint& client) = 0;
  virtual void OnDragLeave() = 0;
  virtual bool OnDrop(const wxPoint& client) = 0;
};
void RegisterDropTarget(wxWindow* window, IDragDropTarget* target);
void RevokeDropTarget(wxWindow* window);

class CDragButton {
 public:
  // Runs the drag of `element` (its top-left corner at `screen`) in `mode` from `source`, the window
  // in which the mouse button is held down. `pressed` is where the pointer was when the button went
  // down (the press event's point on the screen): the element keeps that distance to the pointer,
  // however far the pointer has gone before the press is handled. Returns true when it was dropped
  // on a target that took it. Nothing runs for no element or, in modes 1 and 2, for an element that
  // is not a button.
  static bool Run(wxWindow* source, CDovItem* element, const wxPoint& screen, const wxPoint& pressed, int mode);
  // The dragged element's top-left corner on the screen: the drag window's corner plus (1, 1).
  static wxPoint GetDragWindowOrigin();
  // The drag window while a drag runs (tests take its picture), else nullptr.
  static wxWindow* GetDragWindow();
};

}  // namespace kestro::app
