#include <wx/wx.h>

#include "messages.h"

#include "kestro/downloader/download_worker.h"
#include "kestro/gui/question_box.h"

namespace kestro::downloader {

int ShowDownloaderMessage(wxWindow* parent, const wxString& text, long style) {
  // Kept on top: the wizard is the only window of the program, and the box must not hide behind it.
  return gui::AskQuestion(parent, text, wxString::FromUTF8(DownloaderMessage(kTextMessageCaption)),
                          style | wxSTAY_ON_TOP);
}

}  // namespace kestro::downloader
