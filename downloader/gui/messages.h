#pragma once
// The Download program's message boxes: caption "KVF Downloader", kept above other windows.

#include <wx/string.h>
#include <wx/window.h>

namespace kestro::downloader {

// Shows a modal box (style: wxOK or wxYES_NO with an icon) and returns wxID_OK, wxID_YES or wxID_NO:
// the suite's question box (kestro/gui/question_box.h) under the program's caption.
int ShowDownloaderMessage(wxWindow* parent, const wxString& text, long style);

class DeviceLink;
// "Device is not connected to the PC!" with each port and what the link's last search found on it,
// each device path shown by its file-system name (bytes that are not UTF-8 included).
wxString NotConnectedMessage(DeviceLink& link);

}  // namespace kestro::downloader
