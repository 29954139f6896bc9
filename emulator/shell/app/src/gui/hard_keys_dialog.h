#pragma once
// The modeless "Hard Keys" dialog of window mode: a button for each hard key. Pushing a button
// presses its key and letting it go releases it; the num-pad keys work here as in the main window.

#include <wx/wx.h>

#include "first_place.h"
#include "kestro/emushell/layout.h"

namespace kestro::emushell {

class ShellInput;

class HardKeysDialog : public wxDialog {
 public:
  // Alt+F4 on a button closes the owner (the main window).
  HardKeysDialog(wxWindow* owner, ShellInput& input);

  wxButton* Button(int index) const { return buttons_[index]; }

 private:
  void OnButtonMouse(wxMouseEvent& event, int index, bool down);
  void OnButtonKey(wxKeyEvent& event, bool down);

  ShellInput& input_;
  wxButton* buttons_[kMaxHardKeys] = {};
  bool held_[kMaxHardKeys] = {};
  FirstPlaceOnScreen firstPlace_;
};

// The Windows virtual-key code of a wxWidgets key code (the key table's form); 0 for keys the
// table does not know.
int VirtualKeyFromWx(int keyCode);

}  // namespace kestro::emushell
