/*
 * Shows the hard keys as buttons, each with its num pad label beside it, and turns clicks and key
 * presses in the dialog into input for the shared ShellInput. Mouse events go through held_, so a
 * key's press and release reach ShellInput in pairs. Keyboard events are first translated to
 * virtual key numbers and forwarded only when the layout has a hard key for that number.
 */
#include "hard_keys_dialog.h"

#include "kestro/emushell/layout.h"
#include "kestro/emushell/shell_input.h"

namespace kestro::emushell {


// Gives the Windows virtual key number for a toolkit key code, or 0 for a key not listed. A num
// pad key gives the same number with Num Lock on or off: WXK_NUMPAD1 and WXK_NUMPAD_END both give
// 97, while the separate End key gives 35.
int VirtualKeyFromWx(int keyCode) {
  switch (keyCode) {
    case WXK_NUMPAD1:
    case WXK_NUMPAD_END:
      return 97;
    case WXK_END:
      return 35;
    case WXK_NUMPAD2:
    case WXK_NUMPAD_DOWN:
      return 98;
    case WXK_DOWN:
      return 40;
    case WXK_NUMPAD_DECIMAL:
    case WXK_NUMPAD_DELETE:
      return 110;
    case WXK_DELETE:
      return 46;
    case WXK_NUMPAD3:
    case WXK_NUMPAD_PAGEDOWN:
      return 99;
    case WXK_PAGEDOWN:
      return 34;
    case WXK_NUMPAD6:
    case WXK_NUMPAD_RIGHT:
      return 102;
    case WXK_RIGHT:
      return 39;
    case WXK_NUMPAD9:
    case WXK_NUMPAD_PAGEUP:
      return 105;
    case WXK_PAGEUP:
      return 33;
    case WXK_NUMPAD_MULTIPLY:
      return 106;
    case WXK_NUMPAD4:
    case WXK_NUMPAD_LEFT:
      return 100;
    case WXK_UP:
      return 38;
    case WXK_NUMPAD5:
    case WXK_NUMPAD_BEGIN:
      return 101;
    case WXK_NUMPAD7:
    case WXK_NUMPAD_HOME:
      return 103;
    case WXK_HOME:
      return 36;
    case WXK_PRINT:
    case WXK_SNAPSHOT:
      return kVkSnapshot;
    default:
      return 0;
  }
}

HardKeysDialog::HardKeysDialog(wxWindow* owner, ShellInput& input)
    : wxDialog(owner, 102, "Hard Keys", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU),
      input_(input),
      firstPlace_(*this) {
  SetClientSize(ConvertDialogToPixels(wxSize(158, 93)));
  const wxSize buttonSize = ConvertDialogToPixels(wxSize(37, 14));
  const ShellLayout& layout = input.layout();
  for (const HardKey& key : layout.keys) {
    const DialogPlace place = layout.dialogPlaces[static_cast<size_t>(key.index)];
    const wxPoint at = ConvertDialogToPixels(wxPoint(place.x, place.y));
    auto* button = new wxButton(this, key.buttonId, key.name, at, buttonSize);
    buttons_[key.index] = button;
    // The label starts 3 dialog units right of the button, which is 37 wide: 37 + 3 = 40.
    const wxPoint labelAt = ConvertDialogToPixels(wxPoint(place.x + 40, place.y + 3));
    auto* label = new wxStaticText(this, wxID_ANY, key.numPadLabel, labelAt);
    label->Disable();
    const int index = key.index;
    button->Bind(wxEVT_LEFT_DOWN, [this, index](wxMouseEvent& e) { OnButtonMouse(e, index, true); });
    button->Bind(wxEVT_LEFT_UP, [this, index](wxMouseEvent& e) { OnButtonMouse(e, index, false); });
    // A pointer that leaves a held button releases the key, as the button-up may then happen
    // elsewhere.
    button->Bind(wxEVT_LEAVE_WINDOW, [this, index](wxMouseEvent& e) {
      if (held_[index]) OnButtonMouse(e, index, false);
      e.Skip();
    });
    button->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { OnButtonKey(e, true); });
    button->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) { OnButtonKey(e, false); });
  }
  auto* hint = new wxStaticText(this, wxID_ANY, "num pad for direct access to hard keys",
                                ConvertDialogToPixels(wxPoint(3, 22)), ConvertDialogToPixels(wxSize(100, 24)));
  hint->Wrap(ConvertDialogToPixels(wxSize(100, 0)).x);
  hint->Disable();
  // Closing the dialog only hides it.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // A close that can't be vetoed goes on to the toolkit's default handling.
    if (e.CanVeto()) {
      e.Veto();
      Hide();
    } else {
      e.Skip();
    }
  });
}

void HardKeysDialog::OnButtonMouse(wxMouseEvent& event, int index, bool down) {
  if (down) firstPlace_.UserActed();
  // Only a change of state is passed on: after press and leave have sent down and up, a late
  // button-up finds held_ false and sends nothing.
  if (held_[index] != down) {
    held_[index] = down;
    input_.DialogButton(index, down);
  }
  event.Skip();
}

void HardKeysDialog::OnButtonKey(wxKeyEvent& event, bool down) {
  if (down) firstPlace_.UserActed();
  // Alt+F4 here asks the owner window to close, not just this dialog.
  if (down && event.AltDown() && event.GetKeyCode() == WXK_F4) {
    if (GetParent()) GetParent()->Close();
    return;
  }
  const int vk = VirtualKeyFromWx(event.GetKeyCode());
  if (vk != 0 && HardKeyForVirtualKey(input_.layout(), vk) >= 0) {
    input_.KeyboardKey(vk, down);
    return;
  }
  event.Skip();
}

}  // namespace kestro::emushell
