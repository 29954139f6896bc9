#pragma once
// The download wizard, the whole user interface of the Download program: page 1 shows what the
// program carries, page 2 looks for the remote, page 3 copies the configuration out and runs the
// download dialog, page 4 reports success.

#include <wx/wizard.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kestro/downloader/device_link.h"
#include "kestro/downloader/payload_trailer.h"
#include "kestro/platform/removal_on_signal.h"

class wxCheckBox;
class wxGauge;
class wxTextCtrl;
class wxTimer;
class wxTimerEvent;

namespace kestro::downloader {

class CDownloadDlg;
class CStaticLink;

// Control ids the pages use.
enum : int {
  kIdFileName = 1003,
  kIdSize = 1004,
  kIdDistributor = 1005,
  kIdComments = 1006,
  kIdLinkText = 1008,
  kIdExtract = 1013,
  kIdPicture = 1021,
  kIdAbout = 1025,
  kIdProgress = 1050,
};

// The common part of the four pages: the picture and the link text on the left.
class CWizardPageBase : public wxWizardPageSimple {
 public:
  CWizardPageBase(wxWizard* parent, const wxString& caption, bool link_text);
  ~CWizardPageBase() override;
  const wxString& caption() const { return caption_; }

 protected:
  // Sizer of the page's own controls, right of the picture.
  wxSizer* content() const { return content_; }

 private:
  wxString caption_;
  wxSizer* content_;
  std::vector<std::unique_ptr<CStaticLink>> links_;
};

class CWizardPage1 : public CWizardPageBase {
 public:
  CWizardPage1(wxWizard* parent, const CPayloadInfo& payload);
  void OnSetActive();

 private:
  const CPayloadInfo& payload_;
  wxTextCtrl* file_name_;
  wxTextCtrl* size_;
  wxTextCtrl* distributor_;
  wxTextCtrl* comments_;
};

class CWizardPage2 : public CWizardPageBase {
 public:
  CWizardPage2(wxWizard* parent, DeviceLink& link);
  ~CWizardPage2() override;
  void OnSetActive();
  // Starts the search; the wizard moves on to page 3 by itself once a remote was found.
  void OnWizardNext();
  bool searching() const { return searching_; }
  // Tells a search under way to stop and waits for its thread to end (the page's end does it too).
  void EndSearch();
  bool extract() const { return extract_; }

 private:
  void OnTimer(wxTimerEvent& event);
  void DetectDeviceThread();

  DeviceLink& link_;
  wxGauge* bar_;
  wxCheckBox* extract_box_;
  std::unique_ptr<wxTimer> timer_;
  std::thread search_;
  std::atomic<bool> search_done_{false};
  // Set to make the search thread stop early: the wizard is ending.
  std::atomic<bool> stop_search_{false};
  // True while no remote has been found by the last search.
  std::atomic<bool> probe_answer_{true};
  bool searching_ = false;
  bool extract_ = false;
  int position_ = 0;
};

class CWizardPage3 : public CWizardPageBase {
 public:
  CWizardPage3(wxWizard* parent, const CPayloadInfo& payload, std::string program_path, DeviceLink& link,
               const CWizardPage2& page2);
  // Copies the configuration out and downloads it; true to move on to page 4.
  bool OnWizardNext();

 private:
  const CPayloadInfo& payload_;
  std::string program_path_;
  const CWizardPage2& page2_;
  CDownloadDlg* dialog_;
  // The temporary copy page 3 made last, removed should a signal end the program.
  std::unique_ptr<platform::RemoveFileOnSignal> temporary_;
};

class CWizardPage4 : public CWizardPageBase {
 public:
  explicit CWizardPage4(wxWizard* parent);
};

class CWizardApp : public wxWizard {
 public:
  CWizardApp(wxWindow* parent, const CPayloadInfo& payload, const std::string& program_path, DeviceLink& link);
  // Runs the wizard modally; true when it ended with Finish.
  bool Run();
  // Moves on to page 3 after a search found the remote.
  void ShowDeviceDetected();

  CWizardPage1* page1() const { return page1_; }
  CWizardPage2* page2() const { return page2_; }
  CWizardPage3* page3() const { return page3_; }
  CWizardPage4* page4() const { return page4_; }

 private:
  void OnPageChanging(wxWizardEvent& event);
  void OnPageChanged(wxWizardEvent& event);
  void OnCancel(wxWizardEvent& event);
  void OnAbout(wxCommandEvent& event);

  CWizardPage1* page1_;
  CWizardPage2* page2_;
  CWizardPage3* page3_;
  CWizardPage4* page4_;
  bool advancing_ = false;
};

class CDownloadAboutDlg : public wxDialog {
 public:
  explicit CDownloadAboutDlg(wxWindow* parent);
  ~CDownloadAboutDlg() override;

 private:
  std::unique_ptr<CStaticLink> icon_link_;
};

// The program's pictures, drawn at run time: the wizard's side picture and the program icon.
wxBitmap MakeWizardPicture(const wxSize& size);
wxBitmap MakeProgramIcon(int size);

}  // namespace kestro::downloader
