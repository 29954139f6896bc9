#pragma once
// Keys the toolkit's own lists and trees take that would act on an item that is not there: each
// control that the programs make of them calls these once, when it is made.

class wxTreeCtrl;
class wxVListBox;

namespace kestro::gui {

// A list drawn by the program takes no key that moves its current row (Home, End, Page Up, Page
// Down, Up, Down, Space) while it has no rows: the toolkit would make a row that does not exist
// current.
void TakeNoMoveKeysWhileEmpty(wxVListBox& list);

// A tree whose root is hidden treats that root as no current item: the keys that act on the current
// item (expand, collapse, "*" to expand all, Left and Right, activate, the menu key, label edit) do
// nothing until a real item is current; the moves that choose one (Up, Down, Home, End, Page Up,
// Page Down) stay.
void TakeNoItemKeysOnHiddenRoot(wxTreeCtrl& tree);

}  // namespace kestro::gui
