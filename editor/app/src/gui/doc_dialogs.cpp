/*
 * Holds four modal dialogs for working on a document: merge or replace, name entry with on-screen
 * character keys, jump to an item, and a delay in seconds, plus a plain yes/no question. Callers
 * set the public members, call ShowModal, which loads the controls from them, and read the members
 * back afterwards. Name entry writes its result only on an accepted OK, while jump and delay
 * update theirs as the user works, so those callers must look at the modal result first.
 * Configuration text is kept as Cp1252 bytes and converted only where it enters or leaves a
 * control.
 */
#include "kestro/app/gui/doc_dialogs.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/app/kvf_document.h"
#include "kestro/common/cp1252.h"
#include "kestro/gui/question_box.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

namespace {

// Device font 1, when the application has one.
const wxFont* DeviceFont() {
  // The cast gives null when the running application is of another class or there is none, and the
  // callers then keep the toolkit's font.
  auto* app = dynamic_cast<CEditorApp*>(wxTheApp);
  return app && app->IsReady() ? app->GetDeviceFont(1) : nullptr;
}

bool SymbolsSetting() {
  auto* app = dynamic_cast<CEditorApp*>(wxTheApp);
  return app && app->IsReady() && app->Settings().symbols;
}

// Configuration bytes as the windows show them, and back.
wxString FromBytes(const std::string& bytes) { return WxText(Cp1252ToUtf8(bytes)); }
// The byte E9 is shown as é, which is C3 A9 in UTF-8, and turns back into E9 here. Without this
// step stored names would grow and change their bytes.
std::string ToBytes(const wxString& text) { return Utf8ToCp1252(StdText(text)); }

// The merge dialog's layout: icon, text, a row of buttons.
wxBoxSizer* QuestionLayout(wxDialog* dlg, const wxString& text) {
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticBitmap(dlg, wxID_ANY, wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX)), 0,
           wxALL, 12);
  top->Add(new wxStaticText(dlg, wxID_ANY, text), 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 12);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(top, 1, wxEXPAND);
  return sizer;
}

}  // namespace

// ---- CMergeDlg ----

CMergeDlg::CMergeDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "KestroEdit") {
  wxBoxSizer* sizer = QuestionLayout(this, "Merge with current configuration or replace it?");
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* merge = new wxButton(this, kMerge, "Merge");
  buttons->Add(merge, 0, wxALL, 6);
  buttons->Add(new wxButton(this, kReplace, "Replace"), 0, wxALL, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 6);
  sizer->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 6);
  SetSizerAndFit(sizer);
  merge->SetDefault();
  merge->SetFocus();
  // Lets Esc and the close box act as the Cancel button.
  SetEscapeId(wxID_CANCEL);
  // The toolkit ends a dialog by itself only for its standard buttons, so these two ids need
  // handlers of their own.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kMerge); }, kMerge);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kReplace); }, kReplace);
  CentreOnParent();
}

int CMergeDlg::ShowModal() {
  wxBell();  // the question sound
  const int result = wxDialog::ShowModal();
  // Anything but the two real answers, such as the wxID_CANCEL from Esc, is turned into kCancel,
  // so callers have three values to handle.
  return result == kMerge || result == kReplace ? result : kCancel;
}

bool AskYesNoBox(wxWindow* parent, const wxString& text) {
  return gui::AskQuestion(parent, text, "KestroEdit", wxYES_NO | wxICON_QUESTION) == wxID_YES;
}

// ---- CNameEntryDlg ----

CNameEntryDlg::CNameEntryDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  edit_ = new wxTextCtrl(this, kEditId, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  edit_->SetMaxLength(kNameEntryMaxLength);
  sizer->Add(edit_, 0, wxEXPAND | wxALL, 8);

  // Four rows of twelve, rows two and four half a button to the right, like a keyboard.
  const wxSize cell = ConvertDialogToPixels(wxSize(18, 18));
  // Twelve and a half cells wide, as the odd rows are shifted by half a cell. With a cell 36
  // pixels wide that is 450 plus 2, and the last button of row two spans 414 to 450.
  auto* keys = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(cell.x * 25 / 2 + 2, cell.y * 4 + 2));
  for (int i = 0; i < kNameEntryButtons; ++i) {
    // Button 17 falls in row 1, column 5; with 36 pixel cells its x is 5 * 36 + 18 = 198.
    const int row = i / 12, column = i % 12;
    const int x = column * cell.x + (row % 2 == 1 ? cell.x / 2 : 0);
    buttons_[static_cast<size_t>(i)] =
        new wxButton(keys, kNameEntryFirstButton + i, "", wxPoint(x, row * cell.y), cell, wxBU_EXACTFIT);
    buttons_[static_cast<size_t>(i)]->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { PressCharacter(i); });
  }
  sizer->Add(keys, 0, wxLEFT | wxRIGHT, 8);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxButton(this, kShiftLeftId, "< Shift"), 0, wxALL, 4);
  row->Add(new wxButton(this, kShiftRightId, "Shift >"), 0, wxALL, 4);
  row->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  row->Add(ok, 0, wxALL, 4);
  row->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  apply_ = new wxButton(this, kApplyId, "Apply");
  row->Add(apply_, 0, wxALL, 4);
  sizer->Add(row, 0, wxEXPAND | wxALL, 4);
  SetSizerAndFit(sizer);
  ok->SetDefault();

  // The page number may run past either end here; SetPage wraps it.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetPage(m_nPage - 1); }, kShiftLeftId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetPage(m_nPage + 1); }, kShiftRightId);
  // This handler replaces the dialog's standard OK handling, which lets PressOk refuse a name and
  // keep the dialog open.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressApply(); }, kApplyId);
  // With wxTE_PROCESS_ENTER the field receives Enter itself instead of passing it to the default
  // button, so it is tied to PressOk here.
  Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { PressOk(); }, kEditId);
  Bind(wxEVT_TEXT, &CNameEntryDlg::OnTextChanged, this, kEditId);
}

int CNameEntryDlg::ShowModal() {
  // Read before SetPage, which needs it to know where the pages wrap.
  symbols_ = SymbolsSetting();
  if (const wxFont* font = DeviceFont()) edit_->SetFont(*font);
  SetPage(kNameEntryStartPage);
  SetTitle(WxText(m_strCaption));
  // ChangeValue sends no text event, so loading the name does not count as an edit and Apply stays
  // grey until the user changes something.
  edit_->ChangeValue(FromBytes(m_strEditName));
  edit_->SetInsertionPointEnd();
  apply_->Show(m_pApplyTarget != nullptr);
  apply_->Enable(false);
  // Showing or hiding Apply changes the space in the button row, so the sizers have to run again.
  Layout();
  edit_->SetFocus();
  return wxDialog::ShowModal();
}

// Wraps the number into the valid pages, then relabels all the keys. PressCharacter looks up its
// byte by m_nPage, so labels and typed characters must change together.
void CNameEntryDlg::SetPage(int n) {
  m_nPage = NameEntryWrapPage(n, symbols_);
  const wxFont* font = DeviceFont();
  for (int i = 0; i < kNameEntryButtons; ++i) {
    wxButton* b = buttons_[static_cast<size_t>(i)];
    if (font) b->SetFont(*font);
    // The label keeps the stored form: a doubled ampersand shows one.
    b->SetLabel(FromBytes(NameEntryButtonText(m_nPage, i)));
  }
}

void CNameEntryDlg::PressCharacter(int button) {
  const uint8_t byte = NameEntryTypedByte(m_nPage, button);
  // A zero byte marks a key without a character on this page; pressing it leaves the text alone.
  if (byte == 0) return;
  // Typed at the caret, replacing a selection.
  edit_->WriteText(FromBytes(std::string(1, static_cast<char>(byte))));
  // The click moved the focus to the key; giving it back lets the user go on typing.
  edit_->SetFocus();
}

void CNameEntryDlg::OnTextChanged(wxCommandEvent&) {
  if (m_pApplyTarget) apply_->Enable(true);
}

// Renames through the target and leaves the dialog open. m_strEditName is not touched, so a Cancel
// afterwards still leaves the caller's name as it was.
void CNameEntryDlg::PressApply() {
  if (m_pApplyTarget) m_pApplyTarget->RenameSelected(ToBytes(edit_->GetValue()));
}

void CNameEntryDlg::PressOk() {
  const std::string name = ToBytes(edit_->GetValue());
  if (!NameEntryAccepts(m_bRequired, name)) {
    gui::AskQuestion(this, WxText(StringText(32796)), "KestroEdit", wxOK | wxICON_WARNING);
    return;
  }
  // Written only after the check, so a refused name never reaches the caller.
  m_strEditName = name;
  EndModal(wxID_OK);
}

// ---- CJumpDlg ----

CJumpDlg::CJumpDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Select item to jump") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Jump:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  combo_ = new wxChoice(this, kComboId, wxDefaultPosition, wxSize(220, -1));
  row->Add(combo_, 1);
  sizer->Add(row, 0, wxEXPAND | wxALL, 10);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(sizer);
  combo_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    m_nTarget = JumpTargetForSelection(entries_, combo_->GetSelection());
  });
}

// Rebuilds the list from the current document each time the dialog is shown. Rows are appended in
// the order of entries_, so a row number serves directly as an index into it.
void CJumpDlg::Fill() {
  if (const wxFont* font = DeviceFont()) combo_->SetFont(*font);
  entries_ = BuildJumpEntries(KVFDocument::GetCurrentDocument());
  combo_->Clear();
  for (const JumpEntry& e : entries_) combo_->Append(FromBytes(e.text));
  const int selection = InitialJumpSelection(entries_, m_nInitialTarget);
  combo_->SetSelection(selection < 0 ? wxNOT_FOUND : selection);
  // SetSelection sends no choice event, so the target is worked out here; otherwise OK without
  // touching the list would return an old value.
  m_nTarget = JumpTargetForSelection(entries_, selection);
}

int CJumpDlg::ShowModal() {
  Fill();
  return wxDialog::ShowModal();
}

// ---- CDelayDlg ----

CDelayDlg::CDelayDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Delay") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  edit_ = new wxTextCtrl(this, kEditId, "", wxDefaultPosition, wxSize(80, -1));
  row->Add(edit_, 0, wxALIGN_CENTER_VERTICAL);
  spin_ = new wxSpinButton(this, kSpinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
  row->Add(spin_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  row->Add(new wxStaticText(this, wxID_ANY, "sec"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
  sizer->Add(row, 0, wxALL, 10);
  sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(sizer);
  spin_->Bind(wxEVT_SPIN, [this](wxSpinEvent&) { SpinTo(spin_->GetValue()); });
  edit_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { EditChanged(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); }, wxID_OK);
}

int CDelayDlg::ShowModal() {
  // The range goes first, so that the position set next is not limited by the control's earlier
  // range.
  spin_->SetRange(kDelaySpinMin, kDelaySpinMax);
  spin_->SetValue(DelaySpinPosition(m_fDelay));
  if (m_bDefault) SetTitle(WxText(StringText(32833)));
  edit_->ChangeValue(WxText(DelayInitialText(m_fDelay)));
  return wxDialog::ShowModal();
}

// Brings arrow position, value and text into step after a click on the arrows. ChangeValue keeps
// EditChanged from running and reading the formatted text back into m_fDelay.
void CDelayDlg::SpinTo(int position) {
  spin_->SetValue(position);
  m_fDelay = DelayFromSpin(position);
  edit_->ChangeValue(WxText(DelaySpinText(position)));
}

void CDelayDlg::EditChanged() {
  const DelayEdit e = DelayFromEditText(StdText(edit_->GetValue()));
  // Text that is not yet a number, such as an emptied field, leaves the last good delay and arrow
  // position in place while the user types.
  if (!e.isNumber) return;
  m_fDelay = e.delay;
  if (e.replaceText) {
    // No text event follows, so the correction does not re-enter this method. The caret is then
    // put at the end, as replacing the text moves it.
    edit_->ChangeValue(WxText(*e.replaceText));
    edit_->SetInsertionPointEnd();
  }
  spin_->SetValue(e.spinPosition);
}

// Parses the text again instead of trusting m_fDelay, which still holds the last good number when
// the field now contains something else. Returns false with the dialog left open in that case.
bool CDelayDlg::PressOk() {
  const std::optional<double> value = ParseDelayText(StdText(edit_->GetValue()));
  if (!value) {
    gui::AskQuestion(this, "Please enter a number.", "KestroEdit", wxOK | wxICON_WARNING);
    edit_->SetFocus();
    return false;
  }
  m_fDelay = *value;
  EndModal(wxID_OK);
  return true;
}

}  // namespace kestro::app
