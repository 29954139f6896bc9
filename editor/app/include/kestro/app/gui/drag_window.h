#pragma once
// The picture that follows the pointer during an in-process drag: a small floating window without a
// frame. Its top-left corner stays at the pointer less the hot spot.

#include <wx/bitmap.h>
#include <wx/popupwin.h>

namespace kestro::app {

class CDragImageWnd : public wxPopupWindow {
 public:
  CDragImageWnd(wxWindow* parent, const wxBitmap& image, const wxPoint& hotSpot);
  // Places the picture for the pointer at `screen` (screen coordinates).
  void MoveTo(const wxPoint& screen);

 private:
  void OnPaint(wxPaintEvent& event);
  wxBitmap image_;
  wxPoint hotSpot_;
};

}  // namespace kestro::app
