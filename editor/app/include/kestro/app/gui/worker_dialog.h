#pragma once
// The document worker dialog: a progress bar and a Cancel button over a thread that reads, merges or
// writes a configuration file. The thread never touches a window: its progress reaches the bar by
// posted events, and the dialog polls the shared status record every 100 ms. Once the thread is
// done the dialog reports the outcome and ends (OK only after a successful write). Under a clock
// held by a test (kestro/platform/held_clock.h) the job starts only at the clock's next step, so
// that the test can act on the window while its job is still to run.

#include <wx/dialog.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "kestro/app/worker_status.h"

class wxGauge;
class wxThreadEvent;

namespace kestro::platform {
class HeldClock;
}

namespace kestro::app {

class CWorkerProgressDlg : public wxDialog {
 public:
  // Shows the report of a finished run (the default shows the message boxes of the editor).
  using Reporter = std::function<void(const WorkerReport& report)>;

  // `failure`, when given, holds what the job tells about a failed write once it has ended.
  CWorkerProgressDlg(wxWindow* parent, WorkerRun run, const wxString& caption, WorkerJob job,
                     const std::string* failure = nullptr);
  ~CWorkerProgressDlg() override;

  // Starts the thread and the timer, then runs modally.
  int ShowModal() override;
  // The job's result once the dialog has ended.
  int GetResult() const { return status_.result.load(); }
  int GetBarValue() const;
  void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

  // Cancel (the button, Escape and the close box): the request only; the dialog stays until the
  // thread has ended.
  void OnCancel();

 private:
  void StartJob();
  void OnTimer(wxTimerEvent& event);
  void OnProgressEvent(wxThreadEvent& event);
  void Report(const WorkerReport& report);

  WorkerRun run_;
  WorkerJob job_;
  const std::string* failure_ = nullptr;
  WorkerStatus status_;
  Reporter reporter_;
  std::thread thread_;
  wxGauge* bar_ = nullptr;
  // The job's last progress value in range, for the end of the run: the queued events that carry
  // the values may still wait behind the poll timer's.
  std::atomic<int> lastProgress_{-1};
  wxTimer timer_;
  std::unique_ptr<platform::HeldClock> heldClock_;
  bool busy_ = false;
};

}  // namespace kestro::app
