/*
 * Builds the two preset pages and turns what is typed there into numbers for the caller. The RC5/6
 * page reads its own fields when it is left and stores them only if all pass, while the RC-MM page
 * relies on range validators in the data exchange. The sheet records which page was active, and
 * the caller uses that index after OK to choose whose values to encode.
 */
#include "kestro/ircodedb/gui/advanced_prop.h"

#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <limits>

#include "kestro/app/gui/wx_util.h"
#include "kestro/ircodedb/gui/add_ir_dlg.h"
#include "kestro/ircodedb/ir_strings.h"
#include "kestro/panel/sheets/page_rules.h"

namespace kestro::ircodedb {

namespace {

// The whole number in an integer field, blanks around it allowed. Text that is no number, or a
// number past int, gets the standard data-exchange message with the focus on the field, and false.
// A field the mode does not use (disabled) is not checked: its text counts as 0 unless it is a number.
bool ReadNumber(wxWindow* page, wxWindow* control, int* value) {
  *value = 0;
  auto* text = dynamic_cast<wxTextCtrl*>(control);
  if (!text) return true;
  // The limits are those of int itself, so only malformed or oversized text fails here;
  // CheckRcCode judges the RC5/6 values afterwards.
  const auto message = panel::CheckIntegerField(app::StdText(text->GetValue()), std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max(), value);
  if (!message) return true;
  *value = 0;
  if (!text->IsEnabled()) return true;
  ShowIRMessage(page, *message, wxICON_EXCLAMATION);
  text->SetFocus();
  text->SelectAll();
  return false;
}

// Label and field must be added as a pair to fill one row of the two-column grid. The initial "0"
// matches the zeroed page values.
wxTextCtrl* AddField(wxWindow* page, wxFlexGridSizer* grid, const char* label, int id) {
  grid->Add(new wxStaticText(page, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* field = new wxTextCtrl(page, id, "0", wxDefaultPosition, wxSize(90, -1));
  grid->Add(field, 0);
  return field;
}

}  // namespace

wxWindow* CAddRCCode::CreatePageWindow(wxWindow* parent) {
  auto* page = new wxPanel(parent);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  AddField(page, grid, "Command", kCommand);
  AddField(page, grid, "System", kSystem);
  AddField(page, grid, "Data", kData);
  AddField(page, grid, "Customer Code", kCustomer);
  sizer->Add(grid, 0, wxALL, 10);
  auto* modes = new wxBoxSizer(wxVERTICAL);
  const char* names[] = {"RC5", "RC6 mode 0", "RC5x", "RC6 mode 6A"};
  for (int i = 0; i < 4; ++i) {
    // Ids run from kRC5 by mode, 1280 to 1283, and 1284 is already kCustomer, so a fifth mode
    // would collide. Only the first button opens the group, which makes the four exclusive.
    auto* radio = new wxRadioButton(page, kRC5 + i, names[i], wxDefaultPosition, wxDefaultSize,
                                    i == 0 ? wxRB_GROUP : 0);
    radio->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnModeChange(i); });
    modes->Add(radio, 0, wxBOTTOM, 4);
  }
  sizer->Add(modes, 0, wxALL, 10);
  page->SetSizerAndFit(sizer);
  for (int id : {kCommand, kSystem, kData, kCustomer})
    page->FindWindow(id)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      // Text events during page setup must not count as user changes.
      if (IsInitialised()) SetModified();
    });
  return page;
}

void CAddRCCode::OnInitDialog() {
  values = RcCodeValues{};
  static_cast<wxRadioButton*>(Control(kRC5))->SetValue(true);
  // Selecting a radio button from code raises no event, so the field states are set explicitly.
  OnModeChange(RcCodeValues::kRC5);
  SetModified(false);
}

// Switching mode only enables or disables fields; their text stays, and the mode reaches values
// when the page is left.
void CAddRCCode::OnModeChange(int mode) {
  if (auto* r = dynamic_cast<wxRadioButton*>(Control(kRC5 + mode))) r->SetValue(true);
  Control(kData)->Enable(RcDataEnabled(mode));
  Control(kCustomer)->Enable(RcCustomerEnabled(mode));
}

bool CAddRCCode::OnKillActive() {
  // Everything is read into a local copy, so a refused field or combination leaves the last
  // accepted values untouched.
  RcCodeValues v;
  v.mode = RcCodeValues::kNone;
  for (int i = 0; i < 4; ++i)
    if (auto* r = dynamic_cast<wxRadioButton*>(Control(kRC5 + i)); r && r->GetValue()) v.mode = i;
  // Reading stops at the first bad field, so the user gets one message and the focus stays there.
  if (!ReadNumber(GetWindow(), Control(kSystem), &v.system) ||
      !ReadNumber(GetWindow(), Control(kCommand), &v.command) ||
      !ReadNumber(GetWindow(), Control(kData), &v.data) || !ReadNumber(GetWindow(), Control(kCustomer), &v.customer))
    return false;
  const RcCheck check = CheckRcCode(v);
  if (check.message != 0) {
    ShowIRMessage(GetWindow(), IRString(check.message), wxICON_WARNING);
    // Indexed by check.focus, so the order must match its numbering: 2 gives kCommand. Entry 0 is
    // a placeholder.
    const int focus[] = {0, kSystem, kCommand, kData, kCustomer};
    if (check.focus != RcCheck::kNoField) {
      if (auto* field = dynamic_cast<wxTextCtrl*>(Control(focus[check.focus]))) {
        field->SetFocus();
        field->SelectAll();
      }
    }
    return false;
  }
  values = v;
  return true;
}

wxWindow* CAddRCMM::CreatePageWindow(wxWindow* parent) {
  auto* page = new wxPanel(parent);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(page, wxID_ANY, "Define any basic mode (12 bit) RC-MM code."), 0, wxALL, 10);
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  AddField(page, grid, "Mode", kMode);
  AddField(page, grid, "Address", kAddress);
  AddField(page, grid, "Data", kData);
  sizer->Add(grid, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  page->SetSizerAndFit(sizer);
  for (int id : {kMode, kAddress, kData})
    page->FindWindow(id)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (IsInitialised()) SetModified();
    });
  return page;
}

void CAddRCMM::DoDataExchange() {
  // Cleared first, so a value the exchange does not store stays 0.
  address = data = mode = 0;
  Exchange(kAddress, panel::IntRangeValidator(&address, 0, kRcmmMaxAddress));
  Exchange(kData, panel::IntRangeValidator(&data, 0, kRcmmMaxData));
  Exchange(kMode, panel::IntRangeValidator(&mode, 0, kRcmmMaxMode));
}

CAdvancedProp::CAdvancedProp(wxWindow* parent) : CResizableSheet("Define RC5/6 code", parent, 0) {
  // The order of adding fixes the indexes that m_nPage reports: 0 for RC5/6, 1 for RC-MM.
  AddPage(&m_page, IRString(kStrRcPage));
  AddPage(&m_rcmmPage, IRString(kStrRcmmPage));
}

int CAdvancedProp::DoModal() {
  const int result = CResizableSheet::DoModal();
  // Cancel leaves m_nPage as it was, possibly set by an earlier Apply.
  if (result == wxID_OK) m_nPage = GetActiveIndex();
  return result;
}

void CAdvancedProp::OnApplyNow() {
  CResizableSheet::OnApplyNow();
  m_nPage = GetActiveIndex();
}

}  // namespace kestro::ircodedb
