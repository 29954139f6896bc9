#pragma once
// The editor's small windows of start-up and help: the new-configuration dialog, the splash screen,
// the About box and the learn wait dialog.

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestro::platform {
class HeldClock;
}

class wxCheckBox;
class wxImageList;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxBookCtrlEvent;

namespace kestro::app {

// "Create a new configuration file...": the user picks the device family of a new configuration, or
// of a file whose model the editor cannot settle by itself. Families are shown as large icons on
// tabs, one tab per template set.
class CNewConfigDlg : public wxDialog {
 public:
  struct Family {
    std::string name;
    int tab = 0;  // template set
  };

  explicit CNewConfigDlg(wxWindow* parent);

  // Filled by the caller before ShowModal.
  std::vector<Family> families;          // in family order; image i of the image list is family i
  std::vector<std::string> tabNames;     // one per template set; "&&" shows as "&"
  wxImageList* imageList = nullptr;      // 32 x 32 icons, owned by the caller
  wxString caption;
  bool allowCancel = true;
  int selectedFamily = 0;                // in: highlighted at start; out: the chosen family
  int defaultType = -1;                  // the default family now (-1: none, the box is ticked)
  // Called when "Show this dialog at startup" is clicked, with the new default family.
  std::function<void(int)> onDefaultTypeChanged;

  int ShowModal() override;

  // For tests and the dialog's own handlers.
  void SelectTab(int tab);
  int CurrentTab() const;
  // The families listed on the current tab, in list order.
  std::vector<int> ListedFamilies() const;
  void ClickShowAtStartup(bool ticked);
  void Cancel();

 private:
  void Init();
  void FillTab(int tab);
  void OnTabChanged(wxBookCtrlEvent& event);
  int FamilyOf(const wxListEvent& event) const;  // the family of the event's item
  void OnItemSelected(wxListEvent& event);
  void OnItemActivated(wxListEvent& event);
  void OnCheck(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);

  wxNotebook* tabs_ = nullptr;
  std::vector<wxListCtrl*> lists_;  // one per tab
  wxListCtrl* list_ = nullptr;      // the current tab's
  wxCheckBox* check_ = nullptr;
  wxWindow* cancelButton_ = nullptr;
  bool initialised_ = false;
};

// The splash screen: a borderless window with the splash picture, centred on the main window. A
// click closes it at once; otherwise it closes when its display time is up (on a test's held clock
// when one is set, see kestro/platform/held_clock.h).
class CSplashDlg : public wxFrame {
 public:
  // `centreOn`: the rectangle (screen co-ordinates) to centre on.
  CSplashDlg(const wxRect& centreOn, int displayMs, const std::string& version);
  ~CSplashDlg() override;
  // Stops the timer and destroys the window.
  void Close();
  bool IsClosed() const { return closing_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnMouse(wxMouseEvent& event);

  wxBitmap bitmap_;
  wxTimer timer_;
  std::unique_ptr<kestro::platform::HeldClock> heldClock_;
  bool closing_ = false;
};

// "About KestroEdit".
class CEditorAboutDlg : public wxDialog {
 public:
  explicit CEditorAboutDlg(wxWindow* parent);
};

// "Learn IR Code": shown modally while the learn worker waits for the remote. The worker reads
// IsCancelled() before it reports and then calls PostLearnDone() from its own thread.
class CLearnIRDlg : public wxDialog {
 public:
  explicit CLearnIRDlg(wxWindow* parent = nullptr);

  bool IsCancelled() const { return cancelled_.load(); }
  std::atomic<bool>& CancelledFlag() { return cancelled_; }
  // Ends the dialog with wxID_OK; safe from any thread.
  void PostLearnDone();

  // The Cancel button, Escape and the close box.
  void OnCancel();

 private:
  void OnLearnDone();

  std::atomic<bool> cancelled_{false};
};

constexpr int kLearnCancelButtonId = 1106;

}  // namespace kestro::app
