#include "kestro/ircodedb/gui/add_ir_dlg.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "kestro/app/editor_host.h"
#include "kestro/app/gui/dialogs.h"
#include "kestro/app/gui/doc_dialogs.h"
#include "kestro/app/gui/transfer_dlg.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/common/cp1252.h"
#include "kestro/ircodedb/gui/advanced_prop.h"
#include "kestro/ircodedb/ir_strings.h"
#include "kestro/ircodedb/jet_database.h"
#include "kestro/ircodedb/wqx_database.h"
#include "kestro/panel/sheets/image_list_box.h"

namespace kestro::ircodedb {

using app::StdText;
using app::WxText;

namespace {
// Names and labels are Windows-1252 bytes, as the configuration keeps them.
wxString Shown(const std::string& cp1252) { return WxText(Cp1252ToUtf8(cp1252)); }
std::string Taken(const wxString& text) { return Utf8ToCp1252(StdText(text)); }
}  // namespace

namespace {

IIRLink* g_link = nullptr;
IRDialogHooks g_hooks;

void ShowMessage(wxWindow* parent, const std::string& text, long icon) {
  if (g_hooks.message)
    g_hooks.message(parent, text, icon);
  else
    gui::AskQuestion(parent, WxText(text), "KestroEdit", wxOK | icon);
}

void ShowPortStates(wxWindow* parent) {
  if (g_hooks.connectError)
    g_hooks.connectError(parent);
  else
    app::ShowConnectError(parent);
}

// The two function icons: 0 a usable function (a filled green disc), 1 "Non applicable" or a
// function the code set lacks (a grey ring).
wxBitmap FunctionIcon(bool usable) {
  wxBitmap bmp(16, 16, 24);
  {
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(usable ? wxColour(0, 120, 0) : wxColour(128, 128, 128), 2));
    dc.SetBrush(usable ? wxBrush(wxColour(40, 180, 40)) : *wxTRANSPARENT_BRUSH);
    dc.DrawCircle(8, 8, 5);
  }
  bmp.SetMask(new wxMask(bmp, *wxWHITE));
  return bmp;
}

}  // namespace

namespace {

// The busy box of a reading: a plain dialog made modal for the wait as ShowModal makes a dialog
// modal, so that input goes to it alone. Nothing is disabled for it: a modal dialog that is
// disabled and enabled again (what a window disabler does to every window) is no longer modal to
// the toolkit, and the windows below it would take input once the box has gone.
class BusyBox : public wxDialog {
 public:
  explicit BusyBox(wxWindow* parent)
      : wxDialog(parent, wxID_ANY, kBusyBoxTitle, wxDefaultPosition, wxDefaultSize, wxCAPTION) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, kBusyBoxText), 0, wxLEFT | wxRIGHT | wxTOP, 16);
    gauge_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(300, -1));
    sizer->Add(gauge_, 0, wxEXPAND | wxALL, 16);
    sizer->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 16);
    SetSizerAndFit(sizer);
    // The Cancel button and Escape; a close request is a Cancel too.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { cancelled_ = true; }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
      if (event.CanVeto()) event.Veto();
      cancelled_ = true;
    });
    CentreOnScreen();
    Show();
    gtk_window_set_modal(GTK_WINDOW(GetHandle()), TRUE);
  }
  ~BusyBox() override {
    gtk_window_set_modal(GTK_WINDOW(GetHandle()), FALSE);
    Hide();
  }

  // Keeps the box moving and answering; false once it was cancelled.
  bool Pulse() {
    gauge_->Pulse();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
      loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
    return !cancelled_;
  }

 private:
  wxGauge* gauge_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace

// The messages of the dialog's database and its waits. While a database is read, the windows are
// drawn and sized as usual and input waits until the dialog is up; a reading that takes more than
// a second shows a busy box whose Cancel ends it (input then goes to the box alone). The box
// belongs to the reading (Reading) and goes with it.
class BoxNotifier : public IIRCodeNotifier {
 public:
  explicit BoxNotifier(wxWindow* parent) : parent_(parent) {}

  // One reading of the database: its wait starts with it, and its busy box goes when it ends.
  class Reading {
   public:
    explicit Reading(BoxNotifier& notifier) : notifier_(notifier) { notifier_.reading_ = this; }
    ~Reading() { notifier_.reading_ = nullptr; }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

   private:
    friend class BoxNotifier;
    BoxNotifier& notifier_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::unique_ptr<BusyBox> box_;
  };

  void Warning(const std::string& text) override {
    // A reading's message (its failure) comes after its busy box has gone: the box would otherwise
    // stay up behind the message, its Cancel dead, until the message is answered.
    if (reading_) reading_->box_.reset();
    ShowMessage(parent_, text, wxICON_WARNING);
  }
  bool Waiting() override {
    Reading* reading = reading_;
    if (reading && !reading->box_ && std::chrono::steady_clock::now() - reading->start_ >= std::chrono::seconds(1))
      reading->box_ = std::make_unique<BusyBox>(parent_);
    if (reading && reading->box_) return reading->box_->Pulse();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
    return true;
  }

 private:
  wxWindow* parent_;
  Reading* reading_ = nullptr;
};

void SetIRLink(IIRLink* link) { g_link = link; }
void SetIRDialogHooks(IRDialogHooks hooks) { g_hooks = std::move(hooks); }
void ShowIRMessage(wxWindow* parent, const std::string& text, long icon) { ShowMessage(parent, text, icon); }
IIRLink& IRLink() { return g_link ? *g_link : KvfLink(); }

std::unique_ptr<CIRCodeDatabase> OpenModelDatabase(IIRCodeNotifier& notifier) {
  if (g_hooks.openDatabase) return g_hooks.openDatabase(notifier);
  app::IEditorHost& host = app::EditorHost();
  const std::string valueName = host.CurrentModel().irDatabaseValueName;
  const std::string dataDir =
      app::FileSystemPath(wxPathOnly(wxStandardPaths::Get().GetExecutablePath())) + "/../share/kestro";
  if (!valueName.empty() && valueName[0] == 'U') {
    const std::string path =
        DatabasePath(host.SettingsStore(), host.GetSettingsKey(), valueName, dataDir + "/WQX_Int.hex");
    return std::make_unique<CWqxIRCodeDatabase>(path);
  }
  const std::string path =
      DatabasePath(host.SettingsStore(), host.GetSettingsKey(), valueName, dataDir + "/rcir.mdb");
  return std::make_unique<CDaoIRCodeDatabase>(path, notifier);
}

namespace {

// What a test press that sent nothing shows: the port list when no remote answered, else what holds
// the link: another test still held, or a cancelled learning.
void ShowPressOutcome(wxWindow* button, CodeSender::PressResult result) {
  if (result == CodeSender::kConnectError)
    ShowPortStates(button);
  else if (result == CodeSender::kBusy)
    ShowMessage(button, CodeSender::AnySending() ? app::kTextLinkBusyTest : app::kTextLinkBusy, wxICON_WARNING);
}

const uint8_t* IRCodeOf(const CDovAction* action) {
  if (!action || action->GetKind() != ActionKind::IRCode) return nullptr;
  return static_cast<const CDovIRCode*>(action)->GetCode();
}

// Stops what the sender sends. A stop the link refuses leaves the send with the sender: it is tried
// again for a while (the link refuses the stop of a held send only for the moment another call
// looks at it), and otherwise at the sender's next release.
void StopSending(CodeSender& sender) {
  for (int tries = 0; sender.Release(IRLink()) == kLinkBusy && tries < 200; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

CodeSender& ActionTestSender() {
  static CodeSender sender;
  return sender;
}

}  // namespace

// ---- CCodeTestButton ----

CCodeTestButton::CCodeTestButton(wxWindow* parent, wxWindowID id, const wxString& label)
    : panel::CHeldSendButton(parent, id, label) {}

CCodeTestButton::~CCodeTestButton() { EndHoldAtTheEnd(); }

void CCodeTestButton::StartSend() { ShowPressOutcome(this, sender_.Press(IRLink(), IRCodeOf(m_pCode))); }

void CCodeTestButton::StopSend() { StopSending(sender_); }

void PressActionTest(wxWindow* button, const CDovAction* action) {
  ShowPressOutcome(button, ActionTestSender().Press(IRLink(), IRCodeOf(action)));
}

void ReleaseActionTest() { StopSending(ActionTestSender()); }

bool IsActionTestSending() { return ActionTestSender().Sending(); }

// ---- CAddIRDlg ----

CAddIRDlg::CAddIRDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Add IR", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      model_(&app::EditorHost().ModelChangedFlag()) {
  Build();
}

CAddIRDlg::CAddIRDlg(const CDovIRCode& code, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Add IR", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      model_(code, &app::EditorHost().ModelChangedFlag()) {
  Build();
}

CAddIRDlg::~CAddIRDlg() = default;

void CAddIRDlg::Build() {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* selection = new wxStaticBoxSizer(wxVERTICAL, this, "IR Selection");
  wxWindow* box = selection->GetStaticBox();
  auto addChoice = [&](const char* caption, int id) {
    selection->Add(new wxStaticText(box, wxID_ANY, caption), 0, wxLEFT | wxTOP, 4);
    auto* c = new wxChoice(box, id);
    selection->Add(c, 0, wxEXPAND | wxALL, 4);
    return c;
  };
  types_ = addChoice("Devices:", kDeviceTypes);
  brands_ = addChoice("Brands:", kBrands);
  codeSets_ = addChoice("Code set:", kCodeSets);
  selection->Add(new wxStaticText(box, wxID_ANY, "Functions:"), 0, wxLEFT | wxTOP, 4);
  functions_ = new panel::CImageListBox(box, kFunctions, wxDefaultPosition, wxSize(-1, 160));
  selection->Add(functions_, 1, wxEXPAND | wxALL, 4);
  sizer->Add(selection, 1, wxEXPAND | wxALL, 8);

  auto* labelBox = new wxStaticBoxSizer(wxVERTICAL, this, "Label");
  label_ = new wxButton(labelBox->GetStaticBox(), kLabel, "");
  labelBox->Add(label_, 0, wxEXPAND | wxALL, 4);
  sizer->Add(labelBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  view_ = new wxButton(this, kViewIR, IRString(kStrViewIR));
  test_ = new CCodeTestButton(this, kTestIR, "Test IR");
  learn_ = new wxButton(this, kLearnIR, "Learn IR");
  advanced_ = new wxButton(this, kAdvanced, "Advanced");
  for (wxButton* b : {view_, static_cast<wxButton*>(test_), learn_, advanced_})
    buttons->Add(b, 1, wxALL, 4);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 4);
  auto* okCancel = new wxBoxSizer(wxHORIZONTAL);
  okCancel->AddStretchSpacer();
  okCancel->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
  okCancel->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  sizer->Add(okCancel, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

  auto* codeBox = new wxStaticBoxSizer(wxVERTICAL, this, "IR code :");
  codeSizer_ = codeBox;
  codeGroup_ = codeBox->GetStaticBox();
  codeGroup_->SetId(kCodeGroup);
  code_ = new wxTextCtrl(codeGroup_, kCodeView, "", wxDefaultPosition, wxSize(-1, 110),
                         wxTE_MULTILINE | wxVSCROLL);
  codeBox->Add(code_, 1, wxEXPAND | wxALL, 4);
  sizer->Add(codeBox, 0, wxEXPAND | wxALL, 8);
  // No size hints from the layout: the dialog collapses over the code view.
  SetSizer(sizer);

  types_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelectDeviceType(); });
  brands_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelectBrand(); });
  codeSets_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelectCodeSet(); });
  functions_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnFunctionChange(); });
  functions_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnFunctionChange(); });
  label_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLabel(); });
  view_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewIR(); });
  learn_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLearnIR(); });
  advanced_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdvanced(); });
  code_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (writingCode_) return;
    codeViewChanged_ = true;
    // The view holds lower case only, as it writes the words.
    const wxString text = code_->GetValue();
    const wxString lower = text.Lower();
    if (lower != text) {
      const long at = code_->GetInsertionPoint();
      writingCode_ = true;
      code_->ChangeValue(lower);
      code_->SetInsertionPoint(at);
      writingCode_ = false;
    }
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (TryOK()) EndModal(wxID_OK);
  }, wxID_OK);
  SetUpDialog();
}

void CAddIRDlg::SetUpDialog() {
  app::IEditorHost& host = app::EditorHost();
  // 1-2. The code view's font and the function icons.
  codeFont_ = wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier New"));
  images_.Create(16, 16, true, 2);
  images_.Add(FunctionIcon(true));
  images_.Add(FunctionIcon(false));
  functions_->SetImageList(&images_);
  // 3. "Advanced" only in developer mode for a model that allows it.
  if (!(host.IsDeveloper() && host.AllowsAdvancedCodes())) {
    advanced_->Hide();
    Layout();
  }
  // 4. The full size (the collapsed one ends at the top of the code view's group).
  full_ = GetSizer()->ComputeFittingWindowSize(this);
  full_.x = std::max(full_.x, 420);
  // 5. The code view.
  writingCode_ = true;
  code_->Clear();
  writingCode_ = false;
  if (CAddIRModel::s_bShowCode) {
    view_->SetLabel(IRString(kStrHideIR));
    ShowCodeView(true);
    ShowCodeText();
  } else {
    ShowCodeView(false);
    view_->SetLabel(IRString(kStrViewIR));
  }
  // 6. The label button.
  if (const wxFont* font = host.GetDeviceFont(1)) label_->SetFont(*font);
  SyncCode();
  // 7-8. The database.
  // The notifier outlives the database, which tells it of failed reads later too.
  notifier_ = std::make_unique<BoxNotifier>(this);
  {
    BoxNotifier::Reading reading(*notifier_);
    model_.Open(OpenModelDatabase(*notifier_));
  }
  SyncLists();
}

void CAddIRDlg::FillChoice(wxChoice* choice, const IRListState& list) {
  choice->Clear();
  for (const auto& item : list.items) choice->Append(Shown(item.name));
  choice->SetSelection(list.selected >= 0 ? list.selected : wxNOT_FOUND);
  choice->Enable(list.enabled);
}

void CAddIRDlg::SyncLists() {
  FillChoice(types_, model_.deviceTypes);
  FillChoice(brands_, model_.brands);
  FillChoice(codeSets_, model_.codeSets);
  const IRListState& f = model_.functions;
  functions_->ResetContent();
  functions_->SetItemCount(static_cast<int>(f.items.size()));
  for (size_t i = 0; i < f.items.size(); ++i) {
    const int row = functions_->InsertItem(-1, Shown(f.items[i].name), f.icons[i]);
    functions_->SetItemData(row, f.items[i].id);
  }
  functions_->SetSelection(f.selected);
  functions_->Enable(f.enabled);
}

void CAddIRDlg::SyncCode() {
  const CDovIRCode* code = model_.Code();
  label_->SetLabelText(code ? Shown(model_.GetCodeName()) : wxString());
  test_->SetCode(code);
  test_->Enable(code != nullptr);
  if (CAddIRModel::s_bShowCode) ShowCodeText();
}

void CAddIRDlg::ShowCodeView(bool shown) {
  // Collapsed, the dialog ends at the top of the code view's group: the group leaves the layout
  // (a window cannot be sized over the minimum of what it shows).
  GetSizer()->Show(codeSizer_, shown);
  const int height = shown ? full_.y : GetSizer()->ComputeFittingWindowSize(this).y;
  SetSize(wxSize(full_.x, height));
  Layout();
}

void CAddIRDlg::ShowCodeText() {
  code_->SetFont(codeFont_);
  writingCode_ = true;
  code_->SetValue(WxText(model_.CodeText()));
  writingCode_ = false;
  codeViewChanged_ = false;
}

void CAddIRDlg::Message(unsigned id, long icon) {
  ShowMessage(this, IRString(id), icon);
}

void CAddIRDlg::OnSelectDeviceType() {
  model_.SelectDeviceType(types_->GetSelection());
  SyncLists();
}

void CAddIRDlg::OnSelectBrand() {
  model_.SelectBrand(brands_->GetSelection());
  SyncLists();
  SyncCode();
}

void CAddIRDlg::OnSelectCodeSet() {
  model_.SelectCodeSet(codeSets_->GetSelection());
  SyncLists();
  SyncCode();
}

void CAddIRDlg::OnFunctionChange() {
  model_.SelectFunction(functions_->GetSelection());
  SyncCode();
}

void CAddIRDlg::OnViewIR() {
  // Emptying the view is a write of the dialog's own: what was typed there is dropped, and OK takes
  // the dialog's code again.
  writingCode_ = true;
  code_->Clear();
  writingCode_ = false;
  codeViewChanged_ = false;
  if (CAddIRModel::s_bShowCode) {
    ShowCodeView(false);
    view_->SetLabel(IRString(kStrViewIR));
  } else {
    view_->SetLabel(IRString(kStrHideIR));
    ShowCodeView(true);
    ShowCodeText();
  }
  CAddIRModel::s_bShowCode = !CAddIRModel::s_bShowCode;
}

void CAddIRDlg::OnLabel() {
  if (!model_.CanEditLabel()) return;
  app::CNameEntryDlg dlg(this);
  dlg.m_strEditName = model_.GetCodeName();
  dlg.m_strCaption = IRString(kStrLabelCaption);
  dlg.m_bRequired = false;
  if (dlg.ShowModal() != wxID_OK) return;
  model_.SetLabel(dlg.m_strEditName);
  SyncCode();
}

bool CAddIRDlg::TryOK() {
  if (codeViewChanged_) {
    if (!model_.ApplyCodeText(StdText(code_->GetValue()), Taken(label_->GetLabelText()))) {
      Message(kStrBadCodeText, wxICON_WARNING);
      return false;
    }
    codeViewChanged_ = false;
    label_->SetLabelText(Shown(model_.GetCodeName()));
    test_->SetCode(model_.Code());
    test_->Enable(true);
  }
  return true;
}

void CAddIRDlg::OnLearnIR() {
  // A test send still held (Learn IR reached by the keyboard during the press) owns the link: it
  // ends first, so that the remote stops sending before it is asked to learn.
  test_->LetGo();
  ReleaseActionTest();
  auto job = std::make_shared<LearnJob>(IRLink());
  app::CLearnIRDlg wait(nullptr);
  job->Attach([&wait] { wait.PostLearnDone(); });
  LearnJob::Start(job);
  const int answer = wait.ShowModal();
  job->Detach(answer != wxID_OK);
  if (answer != wxID_OK) return;
  const auto outcome = model_.TakeLearned(job->Result(), job->Buffer());
  SyncLists();
  switch (outcome) {
    case CAddIRModel::kLearnConnectError: ShowPortStates(this); break;
    case CAddIRModel::kLearnTimeout: Message(kStrLearnTimeout, wxICON_WARNING); break;
    case CAddIRModel::kLearnTaken:
      Message(kStrLearnDone, wxICON_INFORMATION);
      SyncCode();
      break;
    case CAddIRModel::kLearnInvalid: Message(kStrInvalidCode, 0); break;
    case CAddIRModel::kLearnIgnored: break;
  }
}

void CAddIRDlg::OnAdvanced() {
  CAdvancedProp sheet(this);
  if (sheet.DoModal() != wxID_OK) return;
  if (sheet.m_nPage == 0) {
    const auto words = BuildRcWords(sheet.m_page.values);
    model_.TakePreset(words.data(), words.size(), "");
  } else {
    const auto& p = sheet.m_rcmmPage;
    const auto words = BuildRcmmCode(static_cast<uint8_t>(p.mode), static_cast<uint8_t>(p.address),
                                     static_cast<uint8_t>(p.data));
    char name[64];
    std::snprintf(name, sizeof name, "RC-MM %d %d %d", p.mode & 0xFF, p.address & 0xFF, p.data & 0xFF);
    model_.TakePreset(words.data(), words.size(), name);
  }
  SyncLists();
  SyncCode();
}

}  // namespace kestro::ircodedb
