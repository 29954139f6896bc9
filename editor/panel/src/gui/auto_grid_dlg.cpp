/*
 * Modal dialog that asks for the horizontal and vertical spacing of an automatic grid. The
 * constructor fills both boxes from AutoGridChoice, and OnOK passes the typed text back to it for
 * checking. The result fields are written only once the input is accepted, so they are meaningful
 * after ShowModal returns wxID_OK.
 */
#include "kestro/panel/gui/auto_grid_dlg.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kestro/app/gui/wx_util.h"

namespace kestro::panel {

CAutoGridDlg::CAutoGridDlg(wxWindow* parent, const AutoGridLimits& limits)
    : wxDialog(parent, wxID_ANY, "Auto Grid Settings"), limits_(limits) {
  wxArrayString values;
  for (const std::string& v : AutoGridChoice::ListValues(limits)) values.Add(app::WxText(v));
  auto* grid = new wxFlexGridSizer(3, 6, 6);
  // Adds one label, box and unit, filling a row of the three-column sizer. Both boxes offer the
  // same values but also take typed text, hence the length limit and the check in OnOK.
  auto row = [&](int id, const char* label, const std::string& text) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* box = new wxComboBox(this, id, app::WxText(text), wxDefaultPosition, wxSize(70, -1), values, wxCB_DROPDOWN);
    box->SetMaxLength(AutoGridChoice::kMaxTypedCharacters);
    grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, wxID_ANY, "pixels"), 0, wxALIGN_CENTER_VERTICAL);
    return box;
  };
  horizontal_ = row(1050, "Horizontal spacing:", AutoGridChoice::LastHorizontalText());
  vertical_ = row(1051, "Vertical spacing:", AutoGridChoice::LastVerticalText());
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxALL, 10);
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  // Typing starts in the first field, replacing its text.
  horizontal_->SetFocus();
  horizontal_->SelectAll();
  // OnOK doesn't skip the event, so the stock OK handling can't close the dialog on rejected
  // input.
  Bind(wxEVT_BUTTON, &CAutoGridDlg::OnOK, this, wxID_OK);
}

void CAutoGridDlg::OnOK(wxCommandEvent&) {
  const AutoGridChoice::Result r =
      AutoGridChoice::Accept(app::StdText(horizontal_->GetValue()), app::StdText(vertical_->GetValue()), limits_);
  if (!r.accepted) {
    gui::AskQuestion(this, app::WxText(r.message), "KestroEdit", wxOK | wxICON_WARNING);
    return;  // the dialog stays open
  }
  m_nHorizontal = r.horizontal;
  m_nVertical = r.vertical;
  EndModal(wxID_OK);
}

}  // namespace kestro::panel
