#include <wx/wx.h>

#include "messages.h"

#include <wx/dcscreen.h>
#include <wx/generic/msgdlgg.h>
#include <wx/settings.h>

#include <algorithm>

#include "kestro/common/text_wrap.h"
#include "kestro/gui/question_box.h"
#include "kestro/downloader/download_worker.h"

namespace kestro::downloader {

namespace {

// `text` broken into lines no wider than `width` pixels in the boxes' font. Measured on the screen:
// the box has no window of the toolkit before it is shown, so its own measures would be empty.
wxString BreakLines(const wxString& text, int width) {
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const auto width_of = [&dc](const std::string& piece) { return dc.GetTextExtent(wxString::FromUTF8(piece)).x; };
  return wxString::FromUTF8(WrapTextLines(text.utf8_string(), width, width_of));
}

}  // namespace

int ShowDownloaderMessage(wxWindow* parent, const wxString& text, long style) {
  // wxWidgets' own box rather than the toolkit's native one: it is a window of this program, kept on
  // top, and the wizard tests can find and answer it.
  wxGenericMessageDialog box(parent, text, wxString::FromUTF8(DownloaderMessage(kTextMessageCaption)),
                             style | wxSTAY_ON_TOP | wxCENTRE);
  box.SetWindowStyleFlag(box.GetWindowStyleFlag() | wxSTAY_ON_TOP);
  // The box does not break its lines itself: a long one (a device path, the command that sets the
  // ports) would make it wider than the screen, which cuts it. Three fifths of the screen for the
  // text leave the icon and the margins room.
  box.SetMessage(BreakLines(text, std::max(300, wxGetDisplaySize().x * 3 / 5)));
  if (gui::IsYesNoOnly(style)) gui::AnswerByButtonsOnly(box);
  const int answer = box.ShowModal();
  return answer;
}

}  // namespace kestro::downloader
