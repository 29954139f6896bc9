#pragma once
// The one box through which the wxWidgets programs (the editor, the emulators, the Download) ask a
// question or tell the user something.

#include <wx/defs.h>
#include <wx/string.h>
#include <wx/window.h>

namespace kestro::gui {

// Shows `text` under `caption` and waits for an answer. `style` as a message box's: its buttons
// (wxOK, wxOK | wxCANCEL, wxYES_NO, wxYES_NO | wxCANCEL), an icon (wxICON_...), wxNO_DEFAULT, and
// wxSTAY_ON_TOP for a box kept above other windows. The answer: wxID_OK, wxID_CANCEL, wxID_YES or
// wxID_NO.
//
// The text is broken into lines that fit the screen the box shows on (BreakForBox, BoxTextWidth), so that the
// whole of it shows, a long path too. A text taller than the screen allows (a list of many ports)
// keeps the box within the screen: its first paragraph leads, the rest scrolls in a read-only text
// of bounded height, and the keyboard starts on the default button. The buttons stand in one order
// in every box (No left of Yes).
// A question of Yes and No without Cancel has no answer for Escape or the close box (the toolkit would
// take them for one of its buttons, and Yes writes or deletes): they leave it up, only its buttons
// answer. A close that cannot be refused (the program ends) goes through as the toolkit's.
int AskQuestion(wxWindow* parent, const wxString& text, const wxString& caption, long style);

// A question of Yes and No without Cancel (a message box's style).
inline bool IsYesNoOnly(long style) { return (style & wxYES_NO) == wxYES_NO && !(style & wxCANCEL); }

// `text` as the box shows it: broken into lines at most `width` pixels wide in the box's font, by the
// rule of WrapText (at blanks, then after a '/', else between characters).
wxString BreakForBox(const wxString& text, int width);

// The widest a line of the box's text may be on the screen that shows `parent` (or the first
// screen): room is left for the box's icon, margins and frame.
int BoxTextWidth(const wxWindow* parent);

}  // namespace kestro::gui
