/*
 * Runs a download on a worker thread behind a modal progress dialog. ShowModal starts the worker
 * and a 100 ms timer; the worker reports through GuiDownloadUi, which passes window work to the
 * GUI thread with CallAfter. OnTimer polls the shared status_ until it is done, then joins the
 * worker, shows any message and ends the modal loop. Cancelling only sets a flag there, so the
 * dialog stays up until the worker has finished.
 */
#include <wx/wx.h>

#include "download_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <future>

#include "messages.h"

namespace kestro::downloader {
namespace {

constexpr int kTimerId = 1;

// The worker's view of the dialog.
class GuiDownloadUi final : public DownloadUi {
 public:
  GuiDownloadUi(CDownloadDlg* dialog, unsigned run) : dialog_(dialog), run_(run) {}

  void SetCaption(const std::string& text) override { dialog_->PostCaption(run_, wxString::FromUTF8(text)); }
  void SetProgress(int percent) override { dialog_->PostProgress(run_, percent); }

  void ShowMessage(const std::string& text, Icon icon) override {
    const long style = wxOK | (icon == Icon::kError ? wxICON_ERROR : wxICON_WARNING);
    AskOnGuiThread(text, style);
  }
  bool AskYesNo(const std::string& text) override {
    return AskOnGuiThread(text, wxYES_NO | wxICON_WARNING) == wxID_YES;
  }
  std::string FormatDateTime(const KvfInfo& info) override {
    // In the user's locale, which the GUI thread set up: formatted there.
    std::promise<std::string> text;
    std::future<std::string> future = text.get_future();
    // Capturing the promise by reference works because this function waits until it is set. The
    // qualified name picks the base version: a virtual call would come back here on the GUI
    // thread, which would then wait for itself.
    dialog_->CallAfter([this, &text, info] { text.set_value(DownloadUi::FormatDateTime(info)); });
    return future.get();
  }

 private:
  // Shows a top-most box without an owner on the GUI thread and waits for the answer.
  int AskOnGuiThread(const std::string& text, long style) {
    std::promise<int> answer;
    std::future<int> future = answer.get_future();
    const wxString message = wxString::FromUTF8(text);
    // Blocks the worker until the user has answered, so the box's result can be returned as if the
    // call were local.
    dialog_->CallAfter([&answer, message, style] { answer.set_value(ShowDownloaderMessage(nullptr, message, style)); });
    return future.get();
  }

  CDownloadDlg* dialog_;
  unsigned run_;
};

}  // namespace

CDownloadDlg::CDownloadDlg(wxWindow* parent, DeviceLink& link)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX),
      link_(link),
      timer_(this, kTimerId) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  bar_ = new wxGauge(this, 1050, 100, wxDefaultPosition, ConvertDialogToPixels(wxSize(121, 16)));
  row->Add(bar_, 1, wxALIGN_CENTER_VERTICAL | wxALL, ConvertDialogToPixels(wxSize(7, 0)).x);
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  cancel->SetDefault();
  row->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, ConvertDialogToPixels(wxSize(7, 0)).x);
  SetSizerAndFit(row);
  SetMinSize(wxSize(ConvertDialogToPixels(wxSize(183, 0)).x, -1));
  Fit();
  Bind(wxEVT_BUTTON, &CDownloadDlg::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CDownloadDlg::OnClose, this);
  Bind(wxEVT_TIMER, &CDownloadDlg::OnTimer, this, kTimerId);
}

CDownloadDlg::~CDownloadDlg() {
  timer_.Stop();
  if (worker_.joinable()) {
    // Only reached when the program ends while a run is active: let the worker stop at once.
    status_.cancel_requested = true;
    worker_.join();
  }
}

int CDownloadDlg::ShowModal() {
  // One run at a time: a worker not yet joined still owns the status and the link.
  if (worker_.joinable()) return wxID_CANCEL;
  // Captions and progress still queued from an earlier run carry its number, and are dropped once
  // this one differs.
  ++run_;
  bar_->SetRange(100);
  bar_->SetValue(0);
  SetTitle(wxEmptyString);
  // Must come before the thread starts, as both threads use the status from then on.
  status_.Reset();
  wait_cursor_ = false;
  const unsigned run = run_;
  worker_ = std::thread([this, run] {
    GuiDownloadUi ui(this, run);
    DownloadWorker(configuration_, link_, ui, status_);
  });
  timer_.Start(100);
  CentreOnParent();
  return wxDialog::ShowModal();
}

void CDownloadDlg::PostCaption(unsigned run, const wxString& text) {
  CallAfter([this, run, text] {
    if (run == run_) SetTitle(text);
  });
}

void CDownloadDlg::PostProgress(unsigned run, int percent) {
  CallAfter([this, run, percent] {
    // Out-of-range values are clamped to the gauge: 120 shows as 100, -5 as 0.
    if (run == run_) bar_->SetValue(std::min(std::max(percent, 0), 100));
  });
}

void CDownloadDlg::RequestCancel() {
  status_.cancel_requested = true;
  // Busy cursors nest, so repeated cancels must begin only one for the single end in OnTimer.
  if (!wait_cursor_) {
    wait_cursor_ = true;
    wxBeginBusyCursor();
  }
}

void CDownloadDlg::OnCancel(wxCommandEvent&) { RequestCancel(); }

void CDownloadDlg::OnClose(wxCloseEvent& event) {
  // The window may not close while the worker uses it; OnTimer ends the dialog instead.
  if (event.CanVeto()) event.Veto();
  RequestCancel();
}

void CDownloadDlg::OnTimer(wxTimerEvent&) {
  if (!status_.done) {
    result_ = status_.result;
    return;
  }
  // Stopped first, because the message boxes below run their own event loop, in which further
  // ticks would enter this handler again.
  timer_.Stop();
  // Joining also makes the thread unjoinable, which ShowModal requires before it starts another
  // run.
  if (worker_.joinable()) worker_.join();
  if (wait_cursor_) {
    wait_cursor_ = false;
    wxEndBusyCursor();
  }
  const DownloadOutcome outcome =
      ChooseDownloadOutcome(status_.cancel_requested, status_.result, status_.phase, status_.total);
  if (outcome.port_lines)
    ShowDownloaderMessage(this, NotConnectedMessage(link_), wxOK | wxICON_WARNING);
  else if (outcome.message != 0)
    ShowDownloaderMessage(this, wxString::FromUTF8(DownloaderMessage(outcome.message)), wxOK | wxICON_WARNING);
  if (outcome.success) bar_->SetValue(100);
  result_ = status_.result;
  EndModal(outcome.success ? wxID_OK : wxID_CANCEL);
}

}  // namespace kestro::downloader
