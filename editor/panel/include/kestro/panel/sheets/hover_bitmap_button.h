#pragma once
// A bitmap button that takes the focus while the pointer is over it (showing its focus image) and
// gives it back when the pointer leaves.

#include <wx/bmpbuttn.h>

#include "kestro/gui/mouse_hold.h"

namespace kestro::panel {

class CHoverBitmapButton : public wxBitmapButton {
 public:
  CHoverBitmapButton(wxWindow* parent, int id, const wxBitmap& bitmap, const wxPoint& pos);
  // The pointer moved to `at` (client coordinates).
  void PointerAt(wxPoint at);

 private:
  // Taken while the pointer is over the button, so that its leaving is heard.
  gui::MouseHold hold_{*this};
};

}  // namespace kestro::panel
