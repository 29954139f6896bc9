#include "kestro/gui/question_box.h"

#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/settings.h>

#include <algorithm>
#include <string>

#include "kestro/common/text_wrap.h"

namespace kestro::gui {

namespace {

// Only the buttons answer: Escape and a close that may be refused leave the box up.
void AnswerByButtonsOnly(wxDialog& box) {
  box.SetEscapeId(wxID_NONE);
  box.Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
    if (event.CanVeto()) event.Veto();
    else event.Skip();
  });
}

}  // namespace

wxString BreakForBox(const wxString& text, int width) {
  // Measured on the screen in the font the box's text takes: the box has no window of the toolkit
  // before it is shown, so its own measures would be empty.
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const auto width_of = [&dc](const std::string& piece) { return dc.GetTextExtent(wxString::FromUTF8(piece)).x; };
  return wxString::FromUTF8(WrapTextLines(text.utf8_string(), width, width_of));
}

int BoxTextWidth(const wxWindow* parent) {
  const int index = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
  const wxRect screen = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  // Three fifths of the screen leave the icon, the margins and the frame room.
  return std::max(200, screen.width * 3 / 5);
}

int AskQuestion(wxWindow* parent, const wxString& text, const wxString& caption, long style) {
  // wxWidgets' own box rather than the toolkit's native one: a window of this program, whose text
  // is broken as below and whose buttons keep one order. Its text is not broken by the box itself:
  // a long line (a path) would make it wider than the screen, which cuts it.
  const long box_style = (style & ~static_cast<long>(wxSTAY_ON_TOP)) | wxCENTRE;
  wxGenericMessageDialog box(parent, BreakForBox(text, BoxTextWidth(parent)), caption, box_style);
  if (style & wxSTAY_ON_TOP) box.SetWindowStyleFlag(box.GetWindowStyleFlag() | wxSTAY_ON_TOP);
  if (IsYesNoOnly(style)) AnswerByButtonsOnly(box);
  return box.ShowModal();
}

}  // namespace kestro::gui
