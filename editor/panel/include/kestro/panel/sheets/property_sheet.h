#pragma once
// The property sheet and page bases. A page keeps its values in public members that the opener
// fills before the sheet runs; its window is laid out from the pages' resources when the sheet is
// built and initialised (validators, data into the controls, OnInitDialog) when it is first shown.
// Leaving a page validates and saves it; a failed check keeps it. Apply is enabled while a page is
// modified. Cancel reaches only the pages that were initialised. The rules live in SheetController.
//
// Captions stay the window manager's: GTK gives a top-level window no caption area of its own to
// paint, so the sheets paint no caption bar.

#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

#include "kestro/panel/sheets/sheet_controller.h"

class wxButton;

namespace kestro::panel {

// The Apply Now button's command.
constexpr int kApplyNowId = 12321;

// Loads the pages' and dialogs' resources once.
void LoadSheetResources();

class CPropertySheet;

// The window that opened a sheet: Apply asks it to copy the pages' members into the model at once.
class ISheetOwner {
 public:
  virtual ~ISheetOwner() = default;
  virtual void OnSheetApply() = 0;
};

class CPropertyPage : public ISheetPage {
 public:
  // `resource`: the name of the page's layout ("IDD_275").
  explicit CPropertyPage(std::string resource);
  ~CPropertyPage() override;
  CPropertyPage(const CPropertyPage&) = delete;
  CPropertyPage& operator=(const CPropertyPage&) = delete;

  bool m_bModified = false;
  // Sets m_bModified and the page's modified state (the sheet's Apply button follows).
  void SetModified(bool modified = true);

  wxWindow* GetWindow() const { return window_; }
  CPropertySheet* GetSheet() const { return sheet_; }
  bool IsInitialised() const { return initialised_; }
  wxWindow* Control(int id) const { return window_ ? window_->FindWindow(id) : nullptr; }

  // ---- ISheetPage ----
  void InitialisePage() override;
  bool SavePage() override;
  void CancelPage() override { OnCancel(); }
  bool IsPageModified() const override { return m_bModified; }
  void ShowPage(bool shown) override { OnShowWindow(shown); }

 protected:
  // Installs the validators that move the members to and from the controls (Exchange, in the
  // order in which they are checked).
  virtual void DoDataExchange() {}
  // Gives control `id` the validator; checks and exchanges run in the order of these calls.
  void Exchange(int id, const wxValidator& validator);
  // After the first data exchange into the controls.
  virtual void OnInitDialog() {}
  // Leaving the page, Apply and OK: the validators' checks and the exchange into the members.
  virtual bool OnKillActive();
  virtual void OnCancel() {}
  // Every show (true) and hide (false) after initialisation.
  virtual void OnShowWindow(bool shown) { (void)shown; }
  // Creates the page's window inside `parent` (default: from the resource).
  virtual wxWindow* CreatePageWindow(wxWindow* parent);

 private:
  friend class CPropertySheet;
  std::string resource_;
  wxWeakRef<wxWindow> window_;
  std::vector<int> exchanged_;
  CPropertySheet* sheet_ = nullptr;
  bool initialised_ = false;
};

// The sheet: a notebook of pages with OK, Cancel and Apply. Pages are added before DoModal.
class CPropertySheet : public wxDialog {
 public:
  CPropertySheet(const wxString& caption, wxWindow* parent, int selectPage = 0);
  ~CPropertySheet() override;
  // Ends a mouse capture of its controls (a drag, a held button) first.
  void EndModal(int retCode) override;

  void AddPage(CPropertyPage* page, const wxString& title);
  int GetPageCount() const { return controller_.PageCount(); }
  CPropertyPage* GetPage(int index) const;
  int GetActiveIndex() const { return controller_.ActiveIndex(); }
  CPropertyPage* GetActivePage() const;
  // Leaves the active page for `index` (false when the active page's check fails).
  bool SetActivePage(int index);
  // Runs the sheet: wxID_OK or wxID_CANCEL.
  int DoModal();

  // The buttons, for the handlers and for tests.
  void PressOk();
  void PressCancel();
  void PressApply();
  bool IsApplyEnabled() const;
  wxNotebook* Notebook() const { return notebook_; }

  // The Apply button follows the pages' modified flags.
  void UpdateApply();
  const SheetController& Controller() const { return controller_; }

  // The pages exchange their own data when they are shown and left; the dialog's own transfer
  // (when it is shown, on OK) would undo what a page's initialisation set up.
  bool TransferDataToWindow() override { return true; }
  bool TransferDataFromWindow() override { return true; }
  bool Validate() override { return true; }

 protected:
  // Apply: by default the active page saves its controls.
  virtual void OnApplyNow();
  // The sheet is deactivated or closed: remember the active page.
  virtual void OnDeactivate() {}
  // After the pages' windows exist, before the first page is shown.
  virtual void OnInitSheet() {}
  void SetStartPage(int index) { start_ = index; }
  // The active page saves its controls (Apply and OK); false when its check fails.
  bool SaveActivePage() { return controller_.SaveActive(); }

 private:
  void Build();
  void OnPageChanging(wxBookCtrlEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnShow(wxShowEvent& event);
  // Gives the keyboard focus to the shown page's first control unless a control of that page has
  // it (or, after a page change, the tab row has it). `opening`: the sheet is being shown.
  void FocusShownPage(bool opening);
  void OnActivate(wxActivateEvent& event);
  void OnClose(wxCloseEvent& event);

  SheetController controller_;
  std::vector<std::pair<CPropertyPage*, wxString>> pages_;
  wxNotebook* notebook_ = nullptr;
  wxButton* apply_ = nullptr;
  int start_ = 0;
  bool built_ = false;
};

// The base of the editor's own sheets (buttons, devices, frames and panels, the system).
class CKestroPropertySheet : public CPropertySheet {
 public:
  CKestroPropertySheet(const wxString& caption, wxWindow* parent) : CPropertySheet(caption, parent, 0) {}
};

// The base of the IR-code definition sheet: fits itself to its first page's best size and keeps
// the buttons in the corner.
class CResizableSheet : public CPropertySheet {
 public:
  CResizableSheet() : CPropertySheet(wxString(), nullptr, 0) {}
  CResizableSheet(unsigned captionId, wxWindow* parent, int selectPage);
  CResizableSheet(const wxString& caption, wxWindow* parent, int selectPage)
      : CPropertySheet(caption, parent, selectPage) {}

 protected:
  void OnInitSheet() override;
};

}  // namespace kestro::panel

// ---- The data exchange of the pages ----

#include <wx/validate.h>

namespace kestro::panel {

// A text member and a text field (at most `maxLength` characters, 0 for any) or a push button's
// caption. `cp1252`: the member holds Windows-1252 bytes.
class TextValidator : public wxValidator {
 public:
  TextValidator(std::string* value, size_t maxLength = 0, bool cp1252 = false)
      : value_(value), maxLength_(maxLength), cp1252_(cp1252) {}
  wxObject* Clone() const override { return new TextValidator(*this); }
  bool TransferToWindow() override;
  bool TransferFromWindow() override;
  bool Validate(wxWindow*) override { return true; }

 private:
  std::string* value_;
  size_t maxLength_;
  bool cp1252_;
};

// An int member and a text field holding a whole number within [min, max]; a value outside shows
// the range message and puts the focus on the field.
class IntRangeValidator : public wxValidator {
 public:
  IntRangeValidator(int* value, int min, int max) : value_(value), min_(min), max_(max) {}
  wxObject* Clone() const override { return new IntRangeValidator(*this); }
  bool TransferToWindow() override;
  bool TransferFromWindow() override;
  bool Validate(wxWindow* parent) override;

 private:
  int* value_;
  int min_, max_;
};

// An int member (0 or 1) and a check box.
class CheckValidator : public wxValidator {
 public:
  explicit CheckValidator(int* value) : value_(value) {}
  wxObject* Clone() const override { return new CheckValidator(*this); }
  bool TransferToWindow() override;
  bool TransferFromWindow() override;
  bool Validate(wxWindow*) override { return true; }

 private:
  int* value_;
};

}  // namespace kestro::panel
