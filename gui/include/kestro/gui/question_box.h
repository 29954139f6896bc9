#pragma once
// What the wxWidgets programs' question boxes share.

#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/event.h>

namespace kestro::gui {

// A question of Yes and No without Cancel (a message box's style).
inline bool IsYesNoOnly(long style) { return (style & wxYES_NO) == wxYES_NO && !(style & wxCANCEL); }

// Such a question has no answer for Escape or the close box (the toolkit would take them for one of
// its buttons, Yes for a box of wxWidgets' own, and Yes writes or deletes): they leave the box up,
// and only its buttons answer. A close that cannot be refused (the program ends) goes through as the
// toolkit's.
inline void AnswerByButtonsOnly(wxDialog& box) {
  box.SetEscapeId(wxID_NONE);
  box.Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
    if (event.CanVeto()) event.Veto();
    else event.Skip();
  });
}

}  // namespace kestro::gui
