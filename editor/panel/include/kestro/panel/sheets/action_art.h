#pragma once
// The action pages' own pictures, drawn by the program: the 16 x 16 icons of the action kinds and
// buttons (509 no action, 511 delete, 512 IR code, 513 delay, 514 alias, 515 beep, 516 jump,
// 517 timer) and the select-target tree's marks (199: not selectable, selectable; 525: the mark).

#include <wx/bitmap.h>
#include <wx/icon.h>

namespace kestro::panel {

wxBitmap ActionIconBitmap(int iconId);
wxIcon ActionIcon(int iconId);
// The icon id of an action kind (0 to 9) in the action list.
int ActionKindIconId(int kind);
// Image 0 (not selectable) or 1 (selectable) of the select-target tree.
wxBitmap SelectMarkBitmap(bool selectable);

}  // namespace kestro::panel

#include <string>

#include "kestro/model/device_model_table.h"

namespace kestro::panel {

// The remote's picture of a layout with a picture id (437, 464, 486).
wxBitmap HardKeyPicture(const HardKeyLayout& layout);
// A key image by its resource name (prefix of a pictured layout, two-digit key, "_U" normal and
// disabled, "_D" pushed, "_F" focused), at the size of the key's rectangle; invalid for other names.
wxBitmap HardKeyImage(const std::string& name);

}  // namespace kestro::panel
