#include "kestro/app/gui/worker_dialog.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/gui/pending_input.h"
#include "kestro/platform/held_clock.h"

namespace kestro::app {

namespace {
constexpr int kProgressBarId = 1050;
// How often the dialog looks at a clock held by a test before its job starts.
constexpr int kHeldClockPollMs = 10;
}  // namespace

CWorkerProgressDlg::CWorkerProgressDlg(wxWindow* parent, WorkerRun run, const wxString& caption, WorkerJob job,
                                       const std::string* failure)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU),
      run_(run),
      job_(std::move(job)),
      failure_(failure),
      timer_(this) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  bar_ = new wxGauge(this, kProgressBarId, 100, wxDefaultPosition, wxSize(280, 18));
  sizer->Add(bar_, 0, wxEXPAND | wxALL, 12);
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  sizer->Add(cancel, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(sizer);
  CentreOnParent();

  Bind(wxEVT_TIMER, &CWorkerProgressDlg::OnTimer, this);
  Bind(wxEVT_THREAD, &CWorkerProgressDlg::OnProgressEvent, this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (event.CanVeto()) event.Veto();
    OnCancel();
  });
}

CWorkerProgressDlg::~CWorkerProgressDlg() {
  timer_.Stop();
  // Never leaves a thread behind: a dialog destroyed early still waits for its job.
  if (thread_.joinable()) {
    status_.cancelRequested = true;
    thread_.join();
  }
  if (busy_) wxEndBusyCursor();
}

int CWorkerProgressDlg::GetBarValue() const { return bar_->GetValue(); }

int CWorkerProgressDlg::ShowModal() {
  bar_->SetRange(100);
  bar_->SetValue(0);
  status_.Reset();
  lastProgress_ = -1;
  heldClock_ = platform::HeldClock::FromEnvironment();
  if (heldClock_) {
    heldClock_->Poll([](uint32_t) {});  // from the clock's present time
    heldClock_->Arm(0, 1);
    timer_.Start(kHeldClockPollMs);
  } else {
    StartJob();
    timer_.Start(kWorkerPollMs);
  }
  return wxDialog::ShowModal();
}

void CWorkerProgressDlg::StartJob() {
  thread_ = std::thread([this]() {
    RunWorkerJob(status_, job_, [this](int value) {
      if (value >= 0 && value <= 100) lastProgress_ = value;
      // No window is touched here: the value travels to the dialog as an event.
      auto* event = new wxThreadEvent(wxEVT_THREAD);
      event->SetInt(value);
      wxQueueEvent(this, event);
    });
  });
}

void CWorkerProgressDlg::OnProgressEvent(wxThreadEvent& event) {
  const int value = event.GetInt();
  if (value >= 0 && value <= 100) bar_->SetValue(value);
}

void CWorkerProgressDlg::OnCancel() {
  if (status_.done.load()) return;
  status_.cancelRequested = true;
  if (!busy_) {
    wxBeginBusyCursor();
    busy_ = true;
  }
}

void CWorkerProgressDlg::OnTimer(wxTimerEvent&) {
  if (heldClock_) {
    // The held clock's step starts the job (a cancel that came first is in its status already).
    bool due = false;
    heldClock_->Poll([&due](uint32_t) { due = true; }, gui::TakePendingInput);
    if (!due) return;
    heldClock_.reset();
    StartJob();
    timer_.Start(kWorkerPollMs);
    return;
  }
  if (!status_.done.load()) return;
  timer_.Stop();
  if (thread_.joinable()) thread_.join();
  // The job's last progress value may still wait in the queue behind this timer: the bar shows it
  // before the dialog ends.
  if (const int last = lastProgress_.load(); last >= 0) bar_->SetValue(last);
  if (busy_) {
    wxEndBusyCursor();
    busy_ = false;
  }
  // The thread has been joined: what it left in *failure_ is read here only.
  const WorkerReport report = DescribeWorkerResult(run_, status_.result.load(), failure_ ? *failure_ : std::string());
  Report(report);
  EndModal(report.ok ? wxID_OK : wxID_CANCEL);
}

void CWorkerProgressDlg::Report(const WorkerReport& report) {
  if (reporter_) {
    reporter_(report);
    return;
  }
  if (report.tooLarge) {
    wxGetApp().ReportTooLarge();
  } else if (!report.text.empty()) {
    gui::AskQuestion(this, WxText(report.text), "KestroEdit", wxOK | wxICON_WARNING);
  }
}

}  // namespace kestro::app
