/*
 * Runs three property pages of a tabbed sheet: one for colours, one for a name, id, position, size
 * and font, and one for a version text with three check boxes. InitialisePage has DoDataExchange
 * attach validators, copies the members into the controls, then calls OnInitDialog for whatever
 * depends on mode or settings. OnKillActive carries validated control values back, while colours,
 * font choice and name are stored as soon as they are picked. Edits call SetModified, which
 * refreshes the sheet's Apply button. The core and the callbacks reached through Sheets() may be
 * absent, so they are tested before use.
 */
#include "kestro/panel/sheets/pages.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "kestro/app/gui/wx_util.h"
#include "kestro/common/cp1252.h"
#include "kestro/panel/sheets/colour_controls.h"
#include "kestro/panel/sheets/sheet_host.h"

namespace kestro::panel {
namespace {

void SetDeviceFont(wxWindow* w) { SetSheetDeviceFont(w); }

int ScreenHeight() { return Sheets().core ? Sheets().core->model().GetScreenHeight() : 0; }
bool Developer() { return Sheets().core && Sheets().core->settings().developer; }

}  // namespace

// ---- CColorProp ----

CColorProp::CColorProp() : CPropertyPage("IDD_274") {}

wxWindow* CColorProp::CreatePageWindow(wxWindow* parent) {
  wxWindow* page = CPropertyPage::CreatePageWindow(parent);
  const struct {
    int id;
    const char* text;
  } swatches[] = {{1007, "Selected"}, {1006, "Selected"}, {1005, "Unselected"}, {1004, "Unselected"}};
  for (size_t i = 0; i < 4; ++i) {
    auto* s = new CColorStatic(page, swatches[i].id, swatches[i].text);
    wxXmlResource::Get()->AttachUnknownControl(std::to_string(swatches[i].id), s, page);
    // Swatch() and the chosen-colour event go by window id, so the id is set again after
    // attaching, which assigns one itself.
    s->SetId(swatches[i].id);
    s->GetParent()->Layout();
    m_swatches[i] = s;
  }
  page->Layout();
  return page;
}

CColorStatic* CColorProp::Swatch(int id) const {
  for (CColorStatic* s : m_swatches)
    if (s && s->GetId() == id) return s;
  return nullptr;
}

void CColorProp::OnInitDialog() {
  wxWindow* page = GetWindow();
  for (CColorStatic* s : m_swatches) SetDeviceFont(s);
  SetDeviceFont(Control(1288));
  SetDeviceFont(Control(1289));
  // Both index tables are read as [active][selected]. Frame mode has a single colour pair instead
  // and borrows swatch 1004 for it.
  if (!m_bFrameMode) {
    Swatch(1004)->SetTextIndex(m_nTextIndex[0][0]);
    Swatch(1004)->SetBackIndex(m_nBackIndex[0][0]);
    Swatch(1006)->SetTextIndex(m_nTextIndex[0][1]);
    Swatch(1006)->SetBackIndex(m_nBackIndex[0][1]);
    Swatch(1005)->SetTextIndex(m_nTextIndex[1][0]);
    Swatch(1005)->SetBackIndex(m_nBackIndex[1][0]);
    Swatch(1007)->SetTextIndex(m_nTextIndex[1][1]);
    Swatch(1007)->SetBackIndex(m_nBackIndex[1][1]);
  } else {
    CColorStatic* one = Swatch(1004);
    one->SetTextIndex(m_nFrameTextIndex);
    one->SetBackIndex(m_nFrameBackIndex);
    // The active group goes; the inactive group loses its title and centres the one swatch.
    if (wxSizer* active = Swatch(1005)->GetParent()->GetContainingSizer()) {
      page->GetSizer()->Show(active, false, true);
      if (wxWindow* box = Control(1289)) box->Hide();
    }
    Swatch(1006)->GetParent()->Hide();
    if (wxSizer* inactive = one->GetParent()->GetContainingSizer()) {
      inactive->Show(Swatch(1006)->GetParent(), false);
      inactive->Show(static_cast<size_t>(2), false);  // the spacer between the two swatches
    }
    if (auto* box = wxDynamicCast(Control(1288), wxStaticBox)) box->SetLabel("");
    page->Layout();
  }
  page->Bind(EVT_CPM, [this](wxCommandEvent& e) {
    if (e.GetInt() == CPM_CHOSEN) OnColourChosen(e.GetId());
  });
}

void CColorProp::OnColourChosen(int id) {
  if (CColorStatic* s = Swatch(id)) {
    if (id == 1004 && m_bFrameMode) {
      m_nFrameBackIndex = s->GetBackIndex();
      m_nFrameTextIndex = s->GetTextIndex();
    } else {
      // Must mirror the mapping in OnInitDialog: 1006 gives active 0 and selected 1, so its
      // colours go to [0][1].
      const int active = id == 1005 || id == 1007 ? 1 : 0;
      const int selected = id == 1006 || id == 1007 ? 1 : 0;
      m_nBackIndex[active][selected] = s->GetBackIndex();
      m_nTextIndex[active][selected] = s->GetTextIndex();
    }
  }
  SetModified(true);
}

// ---- CGeneralProp ----

CGeneralProp::CGeneralProp() : CPropertyPage("IDD_275") {}

void CGeneralProp::DoDataExchange() {
  // Control 1026 is a button, so the validator exchanges its label; the 0 sets no length limit.
  Exchange(1026, TextValidator(&m_strName, 0, true));
  Exchange(1216, TextValidator(&m_strId, kMaxButtonIdLength));
  for (const FieldRange& r : GeneralPageRanges(ScreenHeight())) {
    // Any id not named here falls through to m_nY, so a further range needs its own case.
    int* member = r.id == 1220 ? &m_nHeight : r.id == 1219 ? &m_nWidth : r.id == 1217 ? &m_nX : &m_nY;
    Exchange(r.id, IntRangeValidator(member, r.min, r.max));
  }
}

void CGeneralProp::OnInitDialog() {
  wxWindow* page = GetWindow();
  SetDeviceFont(Control(1026));
  if (!Developer() || m_bHideId) {
    if (wxWindow* box = Control(1066)) {
      if (wxSizer* group = Control(1216)->GetContainingSizer()) page->GetSizer()->Show(group, false, true);
      box->Hide();
    }
    if (wxWindow* text = Control(1262)) text->Destroy();
    // Hidden rather than destroyed: the id is still exchanged on save, and the binding loop below
    // needs the control.
    Control(1216)->Hide();
  }
  const std::vector<app::FontEntry> fonts =
      Sheets().core ? Sheets().core->settings().fonts : std::vector<app::FontEntry>{};
  m_fonts = BuildFontMaps(fonts);
  if (auto* list = wxDynamicCast(Control(1221), wxChoice)) {
    for (const std::string& row : m_fonts.rows) list->Append(app::WxText(row));
    // Clamped before the row lookup, since the stored number may not fit the current font list.
    m_nFont = ClampFontNumber(m_nFont, static_cast<int>(fonts.size()));
    list->SetSelection(FontRow(m_fonts, m_nFont));
    list->Bind(wxEVT_CHOICE, [this, list](wxCommandEvent&) {
      const int row = list->GetSelection();
      // Row 64 is the last one looked up; with no selection (-1) or a row from 65 up, m_nFont
      // stays as it was.
      if (row >= 0 && row < 65) m_nFont = m_fonts.rowToFont[static_cast<size_t>(row)];
      SetModified(true);
    });
  }
  Control(1026)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnName(); });
  // Bound after the validators have filled the fields, so loading the page does not mark it
  // modified.
  for (int id : {1216, 1217, 1218, 1219, 1220})
    Control(id)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetModified(true); });
  page->Layout();
}

void CGeneralProp::OnName() {
  // The callback edits a copy, so a cancelled edit leaves m_strName alone.
  std::string name = m_strName;
  if (!Sheets().editName || !Sheets().editName(GetWindow(), "", &name)) return;
  m_strName = name;
  // The label has to follow the member: the next OnKillActive reads the name back from the button
  // and would otherwise restore the old one.
  if (auto* b = wxDynamicCast(Control(1026), wxButton)) b->SetLabelText(app::WxText(Cp1252ToUtf8(name)));
  SetModified(true);
}

void CGeneralProp::EnableSize() {
  if (wxWindow* w = Control(1219)) w->Enable(m_bSizeEnabled);
  if (wxWindow* h = Control(1220)) h->Enable(m_bSizeEnabled);
}

void CGeneralProp::OnShowWindow(bool shown) {
  // Applied at every showing, so a change to m_bSizeEnabled made while another page was in front
  // takes effect.
  if (shown) EnableSize();
}

bool CGeneralProp::OnKillActive() {
  // The base call comes first because it range-checks the fields and stores them, giving
  // m_checkSize the current width and height. An empty reply means accepted; other text is shown
  // and keeps the page active.
  if (!CPropertyPage::OnKillActive()) return false;
  const std::string refusal = m_checkSize ? m_checkSize(m_nWidth, m_nHeight) : std::string();
  if (refusal.empty()) return true;
  if (Sheets().message) Sheets().message(GetWindow(), refusal, wxICON_WARNING);
  if (wxWindow* width = Control(1219)) width->SetFocus();
  return false;
}

// ---- CSysProp ----

CSysProp::CSysProp() : CPropertyPage("IDD_175") {}

void CSysProp::DoDataExchange() {
  Exchange(1063, CheckValidator(&m_bFactoryDefault));
  Exchange(1065, CheckValidator(&m_bWriteProtected));
  Exchange(1066, CheckValidator(&m_bHomeWriteProtected));
  Exchange(1099, TextValidator(&m_strVersion, kMaxVersionLength));
}

void CSysProp::OnInitDialog() {
  const bool hasHome = Sheets().hasHomePanel && Sheets().hasHomePanel();
  if (!hasHome) {
    if (auto* box = wxDynamicCast(Control(1066), wxCheckBox)) {
      // The box is still exchanged while disabled, so the next save stores 0 whatever the member
      // held.
      box->SetValue(false);
      box->Disable();
    }
  }
  if (!Developer()) {
    if (auto* box = wxDynamicCast(Control(1063), wxCheckBox)) {
      box->SetValue(false);
      box->Hide();
    }
    // Each dy is added to the control's present position, so running this twice would shift the
    // controls twice.
    for (const ControlMove& m : kSysPropMoves)
      if (wxWindow* w = Control(m.id)) w->Move(w->GetPosition().x, w->GetPosition().y + m.dy);
  }
  for (int id : {1063, 1065, 1066})
    Control(id)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SetModified(true); });
  Control(1099)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetModified(true); });
}

}  // namespace kestro::panel
