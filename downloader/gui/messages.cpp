#include <wx/wx.h>

#include "messages.h"

#include <wx/generic/msgdlgg.h>
#include <wx/textwrapper.h>

#include <algorithm>

#include "kestro/gui/question_box.h"

#include "kestro/downloader/download_worker.h"

namespace kestro::downloader {

namespace {

// `text` with its lines broken at blanks where they are wider than `width` pixels in `window`'s font.
class LineBreaker : public wxTextWrapper {
 public:
  wxString Break(wxWindow* window, const wxString& text, int width) {
    out_.clear();
    Wrap(window, text, width);
    return out_;
  }

 protected:
  void OnOutputLine(const wxString& line) override { out_ += line; }
  void OnNewLine() override { out_ += '\n'; }

 private:
  wxString out_;
};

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
  box.SetMessage(LineBreaker().Break(&box, text, std::max(300, wxGetDisplaySize().x * 3 / 5)));
  if (gui::IsYesNoOnly(style)) gui::AnswerByButtonsOnly(box);
  const int answer = box.ShowModal();
  return answer;
}

}  // namespace kestro::downloader
