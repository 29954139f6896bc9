#pragma once
// The editor's own pictures, drawn by the program: its icon, the family icons of the
// new-configuration dialog, the splash picture and the cursors it needs beyond the system's.

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/icon.h>

#include <string>

namespace kestro::app {

// The program's icon (resource 130) at 16 or 32 pixels.
wxBitmap ProgramIconBitmap(int size);
wxIcon ProgramIcon(int size);
// A family's icon by its icon id (519 colour remote, 520 grey remote, 521 grey remote without
// database), 32 x 32.
wxBitmap FamilyIconBitmap(int iconId);
// The splash picture (bitmap 229) with the version text.
wxBitmap SplashBitmap(const std::string& version);
// Cursor 159: two vertical bars with arrows to the left and right, hot spot 16, 15.
wxCursor ColumnSplitCursor();
// Cursors 251 (drag a button's looks) and 436 (drag an action list).
wxCursor DragLooksCursor();
wxCursor DragActionsCursor();

}  // namespace kestro::app
