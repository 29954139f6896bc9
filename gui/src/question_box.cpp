#include "kestro/gui/question_box.h"

#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>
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

// The box of a text too tall for the screen: its first paragraph (or line) stands as the box's
// message, the rest in a read-only text of bounded height that scrolls, so that the buttons stay on
// the screen. The keyboard starts on the default button, as in every box.
class TallTextBox : public wxGenericMessageDialog {
 public:
  TallTextBox(wxWindow* parent, const wxString& lead, const wxString& rest, const wxSize& restSize,
              const wxString& caption, long style)
      : wxGenericMessageDialog(parent, lead, caption, style), rest_(rest), restSize_(restSize) {}

 protected:
  void AddMessageDialogDetails(wxSizer* sizer) override {
    auto* text = new wxTextCtrl(this, wxID_ANY, rest_, wxDefaultPosition, restSize_,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    sizer->Add(text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
      event.Skip();
      if (event.IsShown()) CallAfter([this] {
          if (wxWindow* button = GetDefaultItem()) button->SetFocus();
        });
    });
  }

 private:
  wxString rest_;
  wxSize restSize_;
};

// The most a box's text may take of the screen's height: room is left for the caption, the margins
// and the buttons.
int BoxTextHeight(const wxWindow* parent) {
  const int index = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
  const wxRect screen = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  return std::max(120, screen.height - 240);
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
  const wxString broken = BreakForBox(text, BoxTextWidth(parent));
  // A text taller than the screen allows keeps the box within the screen: its rest scrolls.
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const int line = std::max(1, dc.GetCharHeight());
  const int bound = BoxTextHeight(parent);
  const int lines = static_cast<int>(broken.Freq('\n')) + 1;
  std::unique_ptr<wxGenericMessageDialog> box;
  if (lines * line <= bound) {
    box = std::make_unique<wxGenericMessageDialog>(parent, broken, caption, box_style);
  } else {
    // The first paragraph leads when it is short, else the first line.
    size_t cut = broken.find("\n\n");
    if (cut == wxString::npos || static_cast<int>(broken.Left(cut).Freq('\n') + 1) * line > bound / 4)
      cut = broken.find('\n');
    const wxString lead = broken.Left(cut);
    wxString rest = broken.Mid(cut);
    while (rest.StartsWith("\n")) rest.Remove(0, 1);
    int widest = 0;
    for (const wxString& piece : wxSplit(rest, '\n', '\0')) widest = std::max(widest, dc.GetTextExtent(piece).x);
    const int leadHeight = static_cast<int>(lead.Freq('\n') + 1) * line;
    const wxSize restSize(widest + 40, std::max(3 * line, bound - leadHeight - 20));
    box = std::make_unique<TallTextBox>(parent, lead, rest, restSize, caption, box_style);
  }
  if (style & wxSTAY_ON_TOP) box->SetWindowStyleFlag(box->GetWindowStyleFlag() | wxSTAY_ON_TOP);
  if (IsYesNoOnly(style)) AnswerByButtonsOnly(*box);
  return box->ShowModal();
}

}  // namespace kestro::gui
