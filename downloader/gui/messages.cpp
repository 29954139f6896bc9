#include <wx/wx.h>

#include "messages.h"

#include "kestro/downloader/device_link.h"
#include "kestro/downloader/download_worker.h"
#include "kestro/gui/file_names.h"
#include "kestro/gui/question_box.h"
#include "kestro/platform/serial_port.h"

namespace kestro::downloader {

int ShowDownloaderMessage(wxWindow* parent, const wxString& text, long style) {
  // Kept on top: the wizard is the only window of the program, and the box must not hide behind it.
  return gui::AskQuestion(parent, text, wxString::FromUTF8(DownloaderMessage(kTextMessageCaption)),
                          style | wxSTAY_ON_TOP);
}

wxString NotConnectedMessage(DeviceLink& link) {
  platform::SystemSerialPorts ports;
  const std::vector<int> states = link.PortStates();
  const std::vector<std::string> paths = ports.SlotPaths();
  const std::vector<int> open_errors = platform::PortOpenErrors(states, paths);
  // The text goes to the toolkit as UTF-8: each path is taken as the file system names it first.
  std::vector<std::string> shown;
  for (const std::string& path : paths) shown.push_back(gui::ToolkitPath(path).utf8_string());
  return wxString::FromUTF8(DownloaderMessage(kTextNotConnected) + NotConnectedDetails(states, shown, open_errors));
}

}  // namespace kestro::downloader
