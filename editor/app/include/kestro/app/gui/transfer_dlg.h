#pragma once
// The transfer dialog (progress bar and Cancel over a download or upload worker thread) and the
// connection-error dialog that lists the serial ports when no remote answered. The worker never
// touches a window: caption and bar arrive as posted events, questions are asked on the GUI thread
// while the worker waits (kestro/app/transfer.h has the workers and the rules).

#include <wx/dialog.h>
#include <wx/timer.h>

#include <thread>
#include <vector>

#include "kestro/app/transfer.h"

class wxGauge;
class wxButton;
class wxListBox;
class wxStaticText;
class wxThreadEvent;

namespace kestro::app {

// The link library's exports as the workers use them.
class CKVFUtilLink : public ITransferLink {
 public:
  int GetCapabilities(const char* item, uint32_t* first, uint32_t* second) override;
  int GetKVFInfo(KVFInfo* info) override;
  int GetCapCapabilities(const char* item, uint32_t* capable) override;
  bool CompressCapable() override;
  int DownloadKVF(const std::string& path, const Progress& progress) override;
  int UploadKVF(const std::string& path, const Progress& progress) override;
  // The states of the ports of the last search.
  static std::vector<int> PortStates();
};

class CTransferDlg : public wxDialog {
 public:
  explicit CTransferDlg(wxWindow* parent);
  ~CTransferDlg() override;

  // Set before ShowModal: the direction (an upload also turns the success message off).
  void SetUpload(bool upload);
  // Makes the temporary file, starts the worker and the 100 ms timer, then runs modally: wxID_OK
  // on success.
  int ShowModal() override;
  // After an upload that ended with OK: the received configuration.
  const std::string& GetTempPath() const { return status_.tempPath; }
  const TransferStatus& Status() const { return status_; }

  // Cancel (the button, Escape, the close box): asks the worker to stop; the timer ends the dialog.
  void OnCancel();

 private:
  class Host;
  void OnTimer(wxTimerEvent& event);
  void OnWorkerEvent(wxThreadEvent& event);

  TransferStatus status_;
  std::unique_ptr<Host> host_;
  std::thread thread_;
  wxGauge* bar_ = nullptr;
  wxTimer timer_;
  bool busy_ = false;
};

// Dialog 248: "RC device not connected or not responding", with the port list behind "Details >>" and
// under it where the ports are set (the settings key, the command that sets it, KESTRO_PORTS).
class CConnectErrorDlg : public wxDialog {
 public:
  // `states`: the state of each port slot (ConnectError), `paths`: each slot's device path.
  CConnectErrorDlg(wxWindow* parent, const std::vector<int>& states, const std::vector<std::string>& paths);
  void ShowDetails(bool show);
  bool DetailsShown() const { return shown_; }

 private:
  wxListBox* list_ = nullptr;
  wxStaticText* hint_ = nullptr;  // where the ports are set, under the list
  wxButton* details_ = nullptr;
  wxSize full_;        // the client area with the details shown
  int collapsed_ = 0;  // the client area's height without them
  bool shown_ = true;
};

// Runs dialog 248 for the ports of the last search (the transfer dialog and the IR-code dialogs).
void ShowConnectError(wxWindow* parent);

}  // namespace kestro::app
