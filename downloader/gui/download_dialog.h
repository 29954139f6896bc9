#pragma once
// The download dialog: a progress bar and Cancel while the download worker runs on its own thread.
// The worker's caption and bar changes arrive as posted events; its questions and messages are
// shown on this (the GUI) thread while it waits. Every 100 ms the dialog looks whether the worker is
// done, shows the message of the result and ends with wxID_OK exactly when the configuration
// reached the remote.

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/timer.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kestro/downloader/device_link.h"
#include "kestro/downloader/download_worker.h"

namespace kestro::downloader {

class CDownloadDlg : public wxDialog {
 public:
  CDownloadDlg(wxWindow* parent, DeviceLink& link);
  ~CDownloadDlg() override;

  // The configuration to send, as it was read and checked; set before each run.
  void SetConfiguration(std::vector<uint8_t> bytes) { configuration_ = std::move(bytes); }
  // The worker's result as the dialog last saw it; -9 before the first run.
  int result() const { return result_; }

  // Runs the worker over the configuration set; refused (wxID_CANCEL) while an earlier run's worker
  // has not been joined.
  int ShowModal() override;

  // Posted from the worker.
  void PostCaption(unsigned run, const wxString& text);
  void PostProgress(unsigned run, int percent);

 private:
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnTimer(wxTimerEvent& event);
  void RequestCancel();

  DeviceLink& link_;
  std::vector<uint8_t> configuration_;
  int result_ = kResultTold;
  DownloadStatus status_;
  wxGauge* bar_;
  wxTimer timer_;
  std::thread worker_;
  bool wait_cursor_ = false;
  unsigned run_ = 0;
};

}  // namespace kestro::downloader
