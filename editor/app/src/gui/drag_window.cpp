/*
 * Shows a bitmap in a borderless popup of the same size, positioned by the image's hot spot.
 */
#include "kestro/app/gui/drag_window.h"

#include <wx/dcclient.h>

namespace kestro::app {

CDragImageWnd::CDragImageWnd(wxWindow* parent, const wxBitmap& image, const wxPoint& hotSpot)
    : wxPopupWindow(parent, wxBORDER_NONE), image_(image), hotSpot_(hotSpot) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetClientSize(image_.GetWidth(), image_.GetHeight());
  Bind(wxEVT_PAINT, &CDragImageWnd::OnPaint, this);
}

// With hot spot (4, 6), moving to (100, 50) puts the window's corner at (96, 44).
void CDragImageWnd::MoveTo(const wxPoint& screen) { Move(screen - hotSpot_); }

void CDragImageWnd::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.DrawBitmap(image_, 0, 0, true);
}

}  // namespace kestro::app
