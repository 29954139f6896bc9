#pragma once
// The editor's four property sheets. The opener fills the pages' members, sets m_pOwner (Apply asks
// it to copy the members into the model at once), runs DoModal, applies once more after OK when
// IsAnyPageModified, and restores its kept values after Cancel. Each sheet class reopens on the
// page that was active when its last sheet closed.

#include <string>
#include <vector>

#include "kestro/panel/sheets/page_sets.h"
#include "kestro/panel/sheets/pages.h"
#include "kestro/panel/sheets/property_sheet.h"

namespace kestro::panel {

// A frame or panel: "Properties", "Icons", "Colors" (the size and labels pages are kept, not shown).
class CPNLProp : public CKestroPropertySheet {
 public:
  CPNLProp(wxWindow* parent, const wxString& caption);
  CSizeProp m_sizePage;
  CIconsProp m_iconsPage{0};
  CLabelsProp m_labelsPage;
  CGeneralProp m_generalPage;
  CColorProp m_colorPage;
  ISheetOwner* m_pOwnerView = nullptr;

  bool IsAnyPageModified() const;
  static int s_nLastPage;

 protected:
  void OnApplyNow() override;
  void OnDeactivate() override { s_nLastPage = GetActiveIndex(); }
};

// The configuration as a whole: the configuration page, the home-icon and scroll-arrow icons, RF
// and hard keys, as the current model has them.
class CSystemProp : public CKestroPropertySheet {
 public:
  explicit CSystemProp(wxWindow* parent, const wxString& caption);
  ISheetOwner* m_pOwnerView = nullptr;
  CSysProp m_sysPage;
  CIconsProp m_homeIconPage{1};
  CIconsProp m_scrollPage{2};
  CHardkeysProp m_hardkeysPage;
  CRFProp m_rfPage;

  bool IsAnyPageModified() const;
  // The pages this sheet shows, in order.
  const std::vector<PageEntry>& Pages() const { return entries_; }
  static int s_nLastPage;

 protected:
  void OnApplyNow() override;
  void OnDeactivate() override { s_nLastPage = GetActiveIndex(); }

 private:
  std::vector<PageEntry> entries_;
};

// A button: "Action", "Properties", "Icons", "Colors".
class CBTNProp : public CKestroPropertySheet {
 public:
  CBTNProp(wxWindow* parent, const wxString& caption);
  ISheetOwner* m_pOwner = nullptr;
  CActionProp m_actionPage;
  CGeneralProp m_generalPage;
  CIconsProp m_iconsPage{3};
  CColorProp m_colorPage;

  bool IsAnyPageModified() const;
  static int s_nLastPage;

 protected:
  void OnApplyNow() override;
  void OnDeactivate() override { s_nLastPage = GetActiveIndex(); }
};

// A device or macro group: "Action", "RF", "Icons", "Hard Keys" as the model and developer mode have
// them.
class CDeviceProp : public CKestroPropertySheet {
 public:
  CDeviceProp(wxWindow* parent, const wxString& caption, bool macroGroup);
  bool m_bMacroGroup;
  ISheetOwner* m_pOwner = nullptr;
  CActionProp m_actionPage;
  CRFProp m_rfPage;
  CIconsProp m_iconsPage{3};
  CHardkeysProp m_hardkeysPage;

  bool IsAnyPageModified() const;
  const std::vector<PageEntry>& Pages() const { return entries_; }
  static int s_nLastPage;

 protected:
  void OnApplyNow() override;
  void OnDeactivate() override { s_nLastPage = GetActiveIndex(); }
  void OnInitSheet() override;

 private:
  std::vector<PageEntry> entries_;
};

}  // namespace kestro::panel
