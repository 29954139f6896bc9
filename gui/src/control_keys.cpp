#include "kestro/gui/control_keys.h"

#include <wx/event.h>
#include <wx/treectrl.h>
#include <wx/vlbox.h>

namespace kestro::gui {

namespace {

bool MovesCurrentRow(int key) {
  switch (key) {
    case WXK_HOME: case WXK_NUMPAD_HOME:
    case WXK_END: case WXK_NUMPAD_END:
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP:
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN:
    case WXK_UP: case WXK_NUMPAD_UP:
    case WXK_DOWN: case WXK_NUMPAD_DOWN:
    case WXK_SPACE: case WXK_NUMPAD_SPACE:
      return true;
    default:
      return false;
  }
}

bool ActsOnCurrentItem(int key) {
  switch (key) {
    case '+': case WXK_ADD: case WXK_NUMPAD_ADD:
    case '-': case WXK_SUBTRACT: case WXK_NUMPAD_SUBTRACT:
    case '*': case WXK_MULTIPLY: case WXK_NUMPAD_MULTIPLY:
    case WXK_LEFT: case WXK_NUMPAD_LEFT:
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT:
    case WXK_RETURN: case WXK_NUMPAD_ENTER:
    case WXK_SPACE: case WXK_NUMPAD_SPACE:
    case WXK_BACK: case WXK_MENU: case WXK_F2:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TakeNoMoveKeysWhileEmpty(wxVListBox& list) {
  // Bound on the list itself, so it comes before the list's own handling of the key.
  list.Bind(wxEVT_KEY_DOWN, [&list](wxKeyEvent& event) {
    if (list.GetItemCount() == 0 && MovesCurrentRow(event.GetKeyCode())) return;
    event.Skip();
  });
}

void TakeNoItemKeysOnHiddenRoot(wxTreeCtrl& tree) {
  // The tree takes these keys as characters; a handler bound on it comes before its own.
  tree.Bind(wxEVT_CHAR, [&tree](wxKeyEvent& event) {
    const wxTreeItemId current = tree.GetFocusedItem();
    const bool real = current.IsOk() && !(tree.HasFlag(wxTR_HIDE_ROOT) && current == tree.GetRootItem());
    if (!real && ActsOnCurrentItem(event.GetKeyCode())) return;
    event.Skip();
  });
}

}  // namespace kestro::gui
