#pragma once
// The preset sheet "Define RC5/6 code": the RC5/6 page (RC5, RC6 mode 0, RC5x, RC6 mode 6A) and
// the basic-mode RC-MM page. Every opening starts at RC5 with all values 0.

#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "kestro/ircodedb/presets.h"
#include "kestro/panel/sheets/property_sheet.h"

namespace kestro::ircodedb {

class CAddRCCode : public panel::CPropertyPage {
 public:
  enum ControlId { kCustomer = 1284, kSystem = 1285, kCommand = 1286, kData = 1287, kRC5 = 1280 };
  CAddRCCode() : CPropertyPage("") {}
  RcCodeValues values;  // mode 0..3 by the selected radio button
  // The radio button of mode 0..3 was clicked.
  void OnModeChange(int mode);
  bool OnKillActive() override;

 protected:
  wxWindow* CreatePageWindow(wxWindow* parent) override;
  void OnInitDialog() override;
};

class CAddRCMM : public panel::CPropertyPage {
 public:
  enum ControlId { kMode = 1269, kAddress = 1270, kData = 1271 };
  CAddRCMM() : CPropertyPage("") {}
  int address = 0, data = 0, mode = 0;

 protected:
  wxWindow* CreatePageWindow(wxWindow* parent) override;
  void DoDataExchange() override;
};

class CAdvancedProp : public panel::CResizableSheet {
 public:
  explicit CAdvancedProp(wxWindow* parent);
  CAddRCCode m_page;
  CAddRCMM m_rcmmPage;
  int m_nPage = 0;  // the page that was active at OK: 0 RC5/6, 1 RC-MM
  int DoModal();

 protected:
  void OnApplyNow() override;
};

}  // namespace kestro::ircodedb
