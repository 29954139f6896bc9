#pragma once
// "Auto Grid Settings": a horizontal and a vertical spacing for the panel view's Auto Grid, each an
// editable list of spacings; OK checks both against the limits and keeps them for the next opening.

#include <wx/combobox.h>
#include <wx/dialog.h>

#include "kestro/panel/auto_grid.h"

namespace kestro::panel {

class CAutoGridDlg : public wxDialog {
 public:
  CAutoGridDlg(wxWindow* parent, const AutoGridLimits& limits);
  int m_nHorizontal = 0;
  int m_nVertical = 0;

 private:
  void OnOK(wxCommandEvent& event);
  AutoGridLimits limits_;
  wxComboBox* horizontal_ = nullptr;  // 1050
  wxComboBox* vertical_ = nullptr;    // 1051
};

}  // namespace kestro::panel
