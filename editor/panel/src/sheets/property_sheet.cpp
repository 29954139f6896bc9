#include "kestro/panel/sheets/property_sheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <gtk/gtk.h>

#include <cstring>

#include "kestro/app/gui/wx_util.h"
#include "kestro/common/cp1252.h"
#include "kestro/gui/mouse_hold.h"
#include "kestro/panel/sheets/page_rules.h"
#include "kestro/panel/sheets/sheet_host.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {

extern const char* const kSheetsXrc;

void LoadSheetResources() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  wxXmlResource::Get()->InitAllHandlers();
  wxMemoryInputStream in(kSheetsXrc, std::strlen(kSheetsXrc));
  auto* doc = new wxXmlDocument(in);
  wxXmlResource::Get()->LoadDocument(doc, "kestro_sheets.xrc");
}

// ---- CPropertyPage ----

CPropertyPage::CPropertyPage(std::string resource) : resource_(std::move(resource)) {}

CPropertyPage::~CPropertyPage() {
  // The window's handlers call into this page: it goes first.
  if (window_) delete window_.get();
}

void CPropertyPage::SetModified(bool modified) {
  m_bModified = modified;
  if (sheet_) sheet_->UpdateApply();
}

wxWindow* CPropertyPage::CreatePageWindow(wxWindow* parent) {
  LoadSheetResources();
  wxPanel* panel = wxXmlResource::Get()->LoadPanel(parent, resource_);
  if (!panel) panel = new wxPanel(parent);
  return panel;
}

void CPropertyPage::Exchange(int id, const wxValidator& validator) {
  wxWindow* control = Control(id);
  if (!control) return;
  control->SetValidator(validator);
  exchanged_.push_back(id);
}

void CPropertyPage::InitialisePage() {
  initialised_ = true;
  exchanged_.clear();
  DoDataExchange();
  for (int id : exchanged_)
    if (wxWindow* c = Control(id)) c->GetValidator()->TransferToWindow();
  OnInitDialog();
}

bool CPropertyPage::OnKillActive() {
  for (int id : exchanged_) {
    wxWindow* c = Control(id);
    if (!c || !c->GetValidator()) continue;
    if (!c->GetValidator()->Validate(window_)) return false;
    c->GetValidator()->TransferFromWindow();
  }
  return true;
}

bool CPropertyPage::SavePage() { return !initialised_ || OnKillActive(); }

// ---- CPropertySheet ----

namespace {

// Controls attached in place of a layout's placeholders were moved into the placeholder's window,
// and the toolkit then shows them only at the next idle time: until then one of them holding the
// keyboard focus loses every key. Shows them at once (their wx state already says shown).
void ShowAttachedControls(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    if (child->IsShown() && child->GetHandle()) gtk_widget_show(child->GetHandle());
    ShowAttachedControls(child);
  }
}

}  // namespace

CPropertySheet::CPropertySheet(const wxString& caption, wxWindow* parent, int selectPage)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      start_(selectPage) {
  Bind(wxEVT_ACTIVATE, &CPropertySheet::OnActivate, this);
  Bind(wxEVT_CLOSE_WINDOW, &CPropertySheet::OnClose, this);
  Bind(wxEVT_SHOW, &CPropertySheet::OnShow, this);
}

CPropertySheet::~CPropertySheet() { gui::EndMouseCapturesWithin(*this); }

void CPropertySheet::EndModal(int retCode) {
  // A press held on a control when the sheet ends (Return, Escape, the close box) ends here: the
  // control hears it as a lost capture while all its windows still exist.
  gui::EndMouseCapturesWithin(*this);
  wxDialog::EndModal(retCode);
}

void CPropertySheet::AddPage(CPropertyPage* page, const wxString& title) {
  page->sheet_ = this;
  pages_.emplace_back(page, title);
  controller_.AddPage(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)].first : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(controller_.ActiveIndex()); }

void CPropertySheet::Build() {
  built_ = true;
  auto* top = new wxBoxSizer(wxVERTICAL);
  notebook_ = new wxNotebook(this, wxID_ANY);
  for (auto& [page, title] : pages_) {
    auto* container = new wxPanel(notebook_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    page->window_ = page->CreatePageWindow(container);
    sizer->Add(page->window_, 1, wxEXPAND);
    // Room for the whole layout, whether it is laid out by sizers or in dialog units.
    wxSize size = page->window_->GetBestSize();
    size.IncTo(page->window_->GetMinSize());
    container->SetMinSize(size);
    container->SetSizer(sizer);
    notebook_->AddPage(container, title);
    ShowAttachedControls(page->window_);
  }
  top->Add(notebook_, 1, wxEXPAND | wxALL, 6);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 6);
  apply_ = new wxButton(this, kApplyNowId, "&Apply");
  buttons->Add(apply_);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  SetSizer(top);
  ok->SetDefault();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressCancel(); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressApply(); }, kApplyNowId);
  notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CPropertySheet::OnPageChanging, this);
  notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CPropertySheet::OnPageChanged, this);
  OnInitSheet();
  if (!pages_.empty()) {
    controller_.Start(start_);
    notebook_->ChangeSelection(static_cast<size_t>(controller_.ActiveIndex()));
  }
  Fit();
  SetMinSize(GetSize());
  CentreOnParent();
  UpdateApply();
}

bool CPropertySheet::SetActivePage(int index) {
  if (!built_) {
    start_ = index;
    return true;
  }
  if (!controller_.SetActive(index)) return false;
  notebook_->ChangeSelection(static_cast<size_t>(index));
  FocusShownPage(false);
  return true;
}

int CPropertySheet::DoModal() {
  if (!built_) Build();
  const int result = ShowModal();
  OnDeactivate();
  return result;
}

void CPropertySheet::OnPageChanging(wxBookCtrlEvent& event) {
  if (event.GetEventObject() != notebook_) return;
  const int to = event.GetSelection();
  if (to == controller_.ActiveIndex()) return;
  if (!controller_.SetActive(to)) event.Veto();
}

void CPropertySheet::OnPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  if (event.GetEventObject() == notebook_) FocusShownPage(false);
}

void CPropertySheet::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown() || !built_) return;
  // The window's own choice of a first control runs while it is shown and may pick one on the
  // first page, whichever page is shown: the shown page's own first control wins afterwards.
  FocusShownPage(true);
  CallAfter([this]() { FocusShownPage(true); });
}

namespace {

// The first control inside `window` that takes the keyboard, in tab order; nullptr when none.
wxWindow* FirstFocusable(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled()) continue;
    if (child->GetChildren().empty()) {
      if (child->CanAcceptFocus()) return child;
    } else if (wxWindow* inner = FirstFocusable(child)) {
      return inner;
    }
  }
  return nullptr;
}

}  // namespace

void CPropertySheet::FocusShownPage(bool opening) {
  if (!notebook_ || notebook_->GetSelection() == wxNOT_FOUND) return;
  wxWindow* shown = notebook_->GetPage(static_cast<size_t>(notebook_->GetSelection()));
  wxWindow* focus = FindFocus();
  // Keyboard focus on a page that is not shown loses every key: GTK has no window to give it to.
  // A control of the shown page keeps it, and so does the tab row while the user walks the tabs;
  // otherwise (the sheet opening, a page left) the shown page's first control takes it.
  for (wxWindow* w = focus; w && w != this; w = w->GetParent())
    if (w == shown) return;
  if (!opening && focus == notebook_) return;
  if (wxWindow* first = FirstFocusable(shown)) first->SetFocus();
  else notebook_->SetFocus();
}

void CPropertySheet::PressOk() {
  if (!controller_.SaveActive()) return;
  EndModal(wxID_OK);
}

void CPropertySheet::PressCancel() {
  controller_.Cancel();
  EndModal(wxID_CANCEL);
}

void CPropertySheet::PressApply() {
  OnApplyNow();
  UpdateApply();
}

void CPropertySheet::OnApplyNow() { controller_.SaveActive(); }

bool CPropertySheet::IsApplyEnabled() const { return apply_ && apply_->IsEnabled(); }

void CPropertySheet::UpdateApply() {
  if (apply_) apply_->Enable(controller_.AnyPageModified());
}

void CPropertySheet::OnActivate(wxActivateEvent& event) {
  if (!event.GetActive() && built_) OnDeactivate();
  event.Skip();
}

void CPropertySheet::OnClose(wxCloseEvent& event) {
  if (IsModal()) PressCancel();
  else event.Skip();
}

// ---- CResizableSheet ----

CResizableSheet::CResizableSheet(unsigned captionId, wxWindow* parent, int selectPage)
    : CPropertySheet(app::WxText(StringText(captionId)), parent, selectPage) {}

void CResizableSheet::OnInitSheet() {
  // The notebook takes the size of its first page's layout.
  CPropertyPage* first = GetPage(0);
  if (!first || !first->GetWindow() || !Notebook()) return;
  wxWindow* page = first->GetWindow();
  wxSize size = page->GetBestSize();
  size.IncTo(page->GetMinSize());
  page->GetParent()->SetMinSize(size);
}

// ---- Validators ----

namespace {

wxString ToControl(const std::string& value, bool cp1252) {
  return app::WxText(cp1252 ? Cp1252ToUtf8(value) : value);
}

std::string FromControl(const wxString& text, bool cp1252) {
  const std::string utf8 = app::StdText(text);
  return cp1252 ? Utf8ToCp1252(utf8) : utf8;
}

}  // namespace

bool TextValidator::TransferToWindow() {
  if (auto* text = dynamic_cast<wxTextCtrl*>(GetWindow())) {
    if (maxLength_) text->SetMaxLength(static_cast<unsigned long>(maxLength_));
    text->ChangeValue(ToControl(*value_, cp1252_));
  } else if (auto* button = dynamic_cast<wxButton*>(GetWindow())) {
    button->SetLabelText(ToControl(*value_, cp1252_));
  }
  return true;
}

bool TextValidator::TransferFromWindow() {
  wxString text;
  if (auto* t = dynamic_cast<wxTextCtrl*>(GetWindow())) text = t->GetValue();
  else if (auto* button = dynamic_cast<wxButton*>(GetWindow())) text = button->GetLabelText();
  if (maxLength_ && text.length() > maxLength_) text.Truncate(maxLength_);
  *value_ = FromControl(text, cp1252_);
  return true;
}

bool IntRangeValidator::TransferToWindow() {
  if (auto* t = dynamic_cast<wxTextCtrl*>(GetWindow())) t->ChangeValue(wxString::Format("%d", *value_));
  return true;
}

bool IntRangeValidator::Validate(wxWindow* parent) {
  auto* t = dynamic_cast<wxTextCtrl*>(GetWindow());
  if (!t) return true;
  int v = 0;
  const auto message = CheckIntegerField(app::StdText(t->GetValue()), min_, max_, &v);
  if (!message) return true;
  if (Sheets().message) Sheets().message(parent, *message, wxICON_EXCLAMATION);
  t->SetFocus();
  t->SelectAll();
  return false;
}

bool IntRangeValidator::TransferFromWindow() {
  auto* t = dynamic_cast<wxTextCtrl*>(GetWindow());
  if (!t) return true;
  int v = 0;
  if (CheckIntegerField(app::StdText(t->GetValue()), min_, max_, &v)) return false;
  *value_ = v;
  return true;
}

bool CheckValidator::TransferToWindow() {
  if (auto* c = dynamic_cast<wxCheckBox*>(GetWindow())) c->SetValue(*value_ != 0);
  return true;
}

bool CheckValidator::TransferFromWindow() {
  if (auto* c = dynamic_cast<wxCheckBox*>(GetWindow())) *value_ = c->GetValue() ? 1 : 0;
  return true;
}

}  // namespace kestro::panel
