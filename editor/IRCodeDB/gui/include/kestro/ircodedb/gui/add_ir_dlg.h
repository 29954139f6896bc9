#pragma once
// The IR code dialog and its buttons: CAddIRDlg (a database code, a learned, preset or typed code,
// its label), CCodeTestButton (sends the dialog's code while held), the test sends of the action
// page's "Test IR" button (PressActionTest, ReleaseActionTest) and CAdvancedProp (the preset sheet).
// The dialog reaches the editor only through IEditorHost.

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>

#include "kestro/ircodedb/add_ir_model.h"
#include "kestro/ircodedb/learn.h"
#include "kestro/panel/sheets/test_ir_button.h"

namespace kestro::panel {
class CImageListBox;
}

namespace kestro::ircodedb {

// The link that learning and the test buttons use (KvfLink() unless a test sets another; nullptr
// restores it).
void SetIRLink(IIRLink* link);
IIRLink& IRLink();

// What the dialogs show beside themselves, replaceable for tests: message boxes (text and wx icon
// style), the connection-error dialog and the opening of the current model's database.
struct IRDialogHooks {
  std::function<void(wxWindow* parent, const std::string& text, long icon)> message;
  std::function<void(wxWindow* parent)> connectError;
  std::function<std::unique_ptr<CIRCodeDatabase>(IIRCodeNotifier&)> openDatabase;
};
// Empty members keep the editor's own behaviour.
void SetIRDialogHooks(IRDialogHooks hooks);
// A message box of the IR dialogs (through the hook when one is set).
void ShowIRMessage(wxWindow* parent, const std::string& text, long icon);

// Sends its code while the mouse holds it down (CHeldSendButton: until the release or the
// dialog's end).
class CCodeTestButton : public panel::CHeldSendButton {
 public:
  CCodeTestButton(wxWindow* parent, wxWindowID id, const wxString& label);
  ~CCodeTestButton() override;
  // The code to send (not owned), or nullptr.
  void SetCode(const CDovIRCode* code) { m_pCode = code; }
  bool IsSending() const { return sender_.Sending(); }

 protected:
  void StartSend() override;
  void StopSend() override;

 private:
  const CDovIRCode* m_pCode = nullptr;
  CodeSender sender_;
};

// The action page's "Test IR" button: starts sending `action` when it is an IR code (the port list
// shows when no remote answers, a message when a learning still holds the link), and stops it. One
// send at a time for the program.
void PressActionTest(wxWindow* button, const CDovAction* action);
void ReleaseActionTest();
bool IsActionTestSending();

// The busy box a database reading shows after a second: its title and text.
inline constexpr const char* kBusyBoxTitle = "KestroEdit";
inline constexpr const char* kBusyBoxText = "Reading the IR code database...";
class BoxNotifier;

class CAddIRDlg : public wxDialog {
 public:
  enum ControlId {
    kDeviceTypes = 1263, kBrands = 1264, kCodeSets = 1265, kFunctions = 1003, kLabel = 1026,
    kViewIR = 1005, kTestIR = 1006, kLearnIR = 1007, kAdvanced = 1004, kCodeGroup = 1278,
    kCodeView = 1276,
  };

  // A dialog for a new code.
  explicit CAddIRDlg(wxWindow* parent);
  // A dialog for an existing IR code action (the dialog works on its own copy).
  CAddIRDlg(const CDovIRCode& code, wxWindow* parent);
  ~CAddIRDlg() override;

  // wxID_OK or wxID_CANCEL.
  int DoModal() { return ShowModal(); }
  // A new copy of the code that the caller owns, or nullptr.
  std::unique_ptr<CDovIRCode> GetCode() const { return model_.GetCode(); }
  std::string GetCodeName() const { return model_.GetCodeName(); }

  CAddIRModel& Model() { return model_; }
  // The handlers, for the events and for tests.
  void OnSelectDeviceType();
  void OnSelectBrand();
  void OnSelectCodeSet();
  void OnFunctionChange();
  void OnViewIR();
  void OnLabel();
  void OnLearnIR();
  void OnAdvanced();
  // OK: a changed code view must parse first; false (after the message) keeps the dialog open.
  bool TryOK();

 private:
  void Build();
  void SetUpDialog();
  void SyncLists();
  void SyncCode();
  void ShowCodeText();
  void ShowCodeView(bool shown);
  void Message(unsigned id, long icon);
  void FillChoice(wxChoice* choice, const IRListState& list);

  // Declared before the model, whose database keeps it.
  std::unique_ptr<BoxNotifier> notifier_;
  CAddIRModel model_;
  wxFont codeFont_;
  wxImageList images_;
  wxSize full_;
  bool codeViewChanged_ = false;
  bool writingCode_ = false;
  wxChoice* types_ = nullptr;
  wxChoice* brands_ = nullptr;
  wxChoice* codeSets_ = nullptr;
  panel::CImageListBox* functions_ = nullptr;
  wxButton* label_ = nullptr;
  wxButton* view_ = nullptr;
  CCodeTestButton* test_ = nullptr;
  wxButton* learn_ = nullptr;
  wxButton* advanced_ = nullptr;
  wxTextCtrl* code_ = nullptr;
  wxWindow* codeGroup_ = nullptr;
  wxSizer* codeSizer_ = nullptr;
};

// The database of the current model, as the dialog opens it: a packed file for a location value
// name beginning with "U", else a Jet file; the path from the settings key, else the data folder's.
std::unique_ptr<CIRCodeDatabase> OpenModelDatabase(IIRCodeNotifier& notifier);

}  // namespace kestro::ircodedb
