#include <wx/wx.h>

#include "messages.h"

#include <wx/generic/msgdlgg.h>

#include "kestro/downloader/download_worker.h"

namespace kestro::downloader {

int ShowDownloaderMessage(wxWindow* parent, const wxString& text, long style) {
  // wxWidgets' own box rather than the toolkit's native one: it is a window of this program, kept on
  // top, and the wizard tests can find and answer it.
  wxGenericMessageDialog box(parent, text, wxString::FromUTF8(DownloaderMessage(kTextMessageCaption)),
                             style | wxSTAY_ON_TOP | wxCENTRE);
  box.SetWindowStyleFlag(box.GetWindowStyleFlag() | wxSTAY_ON_TOP);
  const int answer = box.ShowModal();
  return answer;
}

}  // namespace kestro::downloader
