/*
 * Builds four tabbed property sheets and commits their edits. Each constructor walks a list of
 * page entries, maps the kind of an entry to one of the sheet's page members and adds it in list
 * order, then picks the start page from a static index. On apply a sheet saves its active page
 * first, tells its owner, and only then clears the modified flags. The system and device sheets
 * take their page lists from the current model row.
 */
#include "kestro/panel/sheets/sheets.h"

#include "kestro/app/gui/wx_util.h"
#include "kestro/panel/sheets/sheet_host.h"

namespace kestro::panel {
namespace {

const DeviceModelInfo& CurrentRow() { return CurrentSheetModel(); }

bool Developer() { return Sheets().core && Sheets().core->settings().developer; }

}  // namespace

// One index per sheet class, shared by its instances and read during construction; it starts at
// the first page.
int CPNLProp::s_nLastPage = 0;
int CSystemProp::s_nLastPage = 0;
int CBTNProp::s_nLastPage = 0;
int CDeviceProp::s_nLastPage = 0;

// ---- CPNLProp ----

CPNLProp::CPNLProp(wxWindow* parent, const wxString& caption) : CKestroPropertySheet(caption, parent) {
  for (const PageEntry& e : PanelSheetPages()) {
    // A kind that is neither Properties nor Icons ends up as the colour page, so a further kind in
    // PanelSheetPages needs its own branch here.
    CPropertyPage* page = e.kind == PageKind::Properties ? static_cast<CPropertyPage*>(&m_generalPage)
                          : e.kind == PageKind::Icons    ? static_cast<CPropertyPage*>(&m_iconsPage)
                                                         : static_cast<CPropertyPage*>(&m_colorPage);
    AddPage(page, app::WxText(e.title));
  }
  SetStartPage(s_nLastPage);
}

bool CPNLProp::IsAnyPageModified() const {
  // The size and labels pages count too, although the constructor gives them no tab of their own.
  return m_sizePage.m_bModified || m_iconsPage.m_bModified || m_labelsPage.m_bModified ||
         m_generalPage.m_bModified || m_colorPage.m_bModified;
}

void CPNLProp::OnApplyNow() {
  // A failed save ends the apply before the owner hears of it, and the modified flags stay set.
  if (!SaveActivePage()) return;
  if (m_pOwnerView) m_pOwnerView->OnSheetApply();
  if (GetActivePage() == &m_generalPage) m_generalPage.EnableSize();
  m_generalPage.SetModified(false);
  m_colorPage.SetModified(false);
  m_iconsPage.SetModified(false);
}

// ---- CSystemProp ----

CSystemProp::CSystemProp(wxWindow* parent, const wxString& caption) : CKestroPropertySheet(caption, parent) {
  // The caption is an input to the page list as well as the window title, so rewording it can
  // change which tabs appear.
  entries_ = SystemSheetPages(CurrentRow(), app::StdText(caption));
  for (const PageEntry& e : entries_) {
    CPropertyPage* page = nullptr;
    switch (e.kind) {
      case PageKind::Configuration: page = &m_sysPage; break;
      case PageKind::HomeIcon: page = &m_homeIconPage; break;
      case PageKind::ScrollArrows: page = &m_scrollPage; break;
      case PageKind::RF: page = &m_rfPage; break;
      // Every remaining kind maps to the one hard-keys page, so a list with two such entries would
      // add the same page twice.
      default:
        m_hardkeysPage.m_nSourceKind = kSystemHardKeysSourceKind;
        m_hardkeysPage.m_nContext = kSystemHardKeysContext;
        page = &m_hardkeysPage;
        break;
    }
    AddPage(page, app::WxText(e.title));
    if (page == &m_hardkeysPage) m_hardkeysPage.SelectLayout(CurrentRow().modelId);
  }
  SetStartPage(s_nLastPage);
}

bool CSystemProp::IsAnyPageModified() const {
  return m_sysPage.m_bModified || m_homeIconPage.m_bModified || m_scrollPage.m_bModified ||
         m_hardkeysPage.m_bModified || m_rfPage.m_bModified;
}

void CSystemProp::OnApplyNow() {
  if (!SaveActivePage()) return;
  if (m_pOwnerView) m_pOwnerView->OnSheetApply();
  m_homeIconPage.SetModified(false);
  m_sysPage.SetModified(false);
  // On a model without scroll arrows the flag is left as it is, and if it were set,
  // IsAnyPageModified would go on returning true. The RF flag below follows the same rule.
  if (CurrentRow().hasScrollArrows) m_scrollPage.SetModified(false);
  m_hardkeysPage.SetModified(false);
  if (CurrentRow().hasRF) m_rfPage.SetModified(false);
}

// ---- CBTNProp ----

CBTNProp::CBTNProp(wxWindow* parent, const wxString& caption) : CKestroPropertySheet(caption, parent) {
  // Set before the loop adds the page, so the page already knows its source when its window is
  // made.
  m_actionPage.m_nSourceKind = kButtonActionSourceKind;
  m_actionPage.m_bShowKeyName = false;
  for (const PageEntry& e : ButtonSheetPages()) {
    CPropertyPage* page = e.kind == PageKind::Action       ? static_cast<CPropertyPage*>(&m_actionPage)
                          : e.kind == PageKind::Properties ? static_cast<CPropertyPage*>(&m_generalPage)
                          : e.kind == PageKind::Icons      ? static_cast<CPropertyPage*>(&m_iconsPage)
                                                           : static_cast<CPropertyPage*>(&m_colorPage);
    AddPage(page, app::WxText(e.title));
  }
  SetStartPage(s_nLastPage);
}

bool CBTNProp::IsAnyPageModified() const {
  return m_actionPage.m_bModified || m_generalPage.m_bModified || m_iconsPage.m_bModified ||
         m_colorPage.m_bModified;
}

void CBTNProp::OnApplyNow() {
  if (!SaveActivePage()) return;
  // A sheet without an owner still saves its active page and clears its flags; only the
  // notification is left out.
  if (m_pOwner) m_pOwner->OnSheetApply();
  m_actionPage.SetModified(false);
  if (GetActivePage() == &m_generalPage) m_generalPage.EnableSize();
  m_generalPage.SetModified(false);
  m_colorPage.SetModified(false);
  m_iconsPage.SetModified(false);
}

// ---- CDeviceProp ----

CDeviceProp::CDeviceProp(wxWindow* parent, const wxString& caption, bool macroGroup)
    : CKestroPropertySheet(caption, parent), m_bMacroGroup(macroGroup) {
  m_actionPage.m_nSourceKind = kDeviceActionSourceKind;
  m_actionPage.m_bShowKeyName = false;
  m_hardkeysPage.m_nSourceKind = kDeviceHardKeysSourceKind;
  m_hardkeysPage.m_bMacroGroup = macroGroup;
  // The hard-keys page is prepared for every device sheet, even when the entry list does not give
  // it a tab.
  m_hardkeysPage.SelectLayout(CurrentRow().modelId);
  // The developer setting is read at this moment, so a change to it shows in sheets constructed
  // afterwards.
  entries_ = DeviceSheetPages(CurrentRow(), Developer());
  for (const PageEntry& e : entries_) {
    CPropertyPage* page = e.kind == PageKind::Action ? static_cast<CPropertyPage*>(&m_actionPage)
                          : e.kind == PageKind::RF   ? static_cast<CPropertyPage*>(&m_rfPage)
                          : e.kind == PageKind::Icons ? static_cast<CPropertyPage*>(&m_iconsPage)
                                                      : static_cast<CPropertyPage*>(&m_hardkeysPage);
    AddPage(page, app::WxText(e.title));
  }
  SetStartPage(s_nLastPage);
}

void CDeviceProp::OnInitSheet() {
  // With no font callback, or a null font from it, the sheet keeps the font it already has.
  if (Sheets().deviceFont)
    if (const wxFont* font = Sheets().deviceFont(1)) SetFont(*font);
}

bool CDeviceProp::IsAnyPageModified() const {
  return m_actionPage.m_bModified || m_rfPage.m_bModified || m_iconsPage.m_bModified ||
         m_hardkeysPage.m_bModified;
}

void CDeviceProp::OnApplyNow() {
  if (!SaveActivePage()) return;
  if (m_pOwner) m_pOwner->OnSheetApply();
  m_actionPage.SetModified(false);
  m_hardkeysPage.SetModified(false);
  // In this sheet hasScrollArrows governs the icons page; other models leave its flag alone.
  if (CurrentRow().hasScrollArrows) m_iconsPage.SetModified(false);
  if (CurrentRow().hasRF) m_rfPage.SetModified(false);
}

}  // namespace kestro::panel
