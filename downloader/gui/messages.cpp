#include <wx/wx.h>

#include "messages.h"

#include <wx/dcscreen.h>
#include <wx/generic/msgdlgg.h>
#include <wx/settings.h>

#include <algorithm>

#include "kestro/common/text_wrap.h"
#include "kestro/gui/question_box.h"
#include "kestro/downloader/device_link.h"
#include "kestro/downloader/download_worker.h"
#include "kestro/platform/serial_port.h"
#include "kestro/toolkit/file_names.h"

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

wxString NotConnectedMessage(DeviceLink& link) {
  platform::SystemSerialPorts ports;
  const std::vector<int> states = link.PortStates();
  const std::vector<std::string> paths = ports.SlotPaths();
  const std::vector<int> open_errors = platform::PortOpenErrors(states, paths);
  // The text goes to the toolkit as UTF-8: each path is taken as the file system names it first.
  std::vector<std::string> shown;
  for (const std::string& path : paths) shown.push_back(toolkit::ToolkitPath(path).utf8_string());
  return wxString::FromUTF8(DownloaderMessage(kTextNotConnected) + NotConnectedDetails(states, shown, open_errors));
}

}  // namespace kestro::downloader
