#pragma once
// The property pages. Each keeps its values in public members that the sheet's opener fills before
// the sheet runs and reads on Apply and OK; the pages never touch the model.

#include <array>
#include <string>
#include <vector>

#include "kestro/panel/sheets/page_rules.h"
#include "kestro/panel/sheets/property_sheet.h"

class wxCommandEvent;

namespace kestro {
class CDovActionList;
class CDovBitmap;
}  // namespace kestro

namespace kestro::panel {

class CColorStatic;

// "Colors" (274): the background and text colours of a button's four states, or of one frame.
class CColorProp : public CPropertyPage {
 public:
  CColorProp();
  // Swatches 1007, 1006, 1005, 1004, bound when the page is first shown.
  std::array<CColorStatic*, 4> m_swatches{};
  // [active][selected] palette indices.
  int m_nBackIndex[2][2] = {{0, 0}, {0, 0}};
  int m_nTextIndex[2][2] = {{0, 0}, {0, 0}};
  bool m_bFrameMode = false;
  int m_nFrameBackIndex = 0;
  int m_nFrameTextIndex = 0;

  // CPM_CHOSEN from swatch `id`.
  void OnColourChosen(int id);
  CColorStatic* Swatch(int id) const;

 protected:
  wxWindow* CreatePageWindow(wxWindow* parent) override;
  void OnInitDialog() override;
};

// "Properties" (275): name, label font, position, size and button ID.
class CGeneralProp : public CPropertyPage {
 public:
  CGeneralProp();
  std::string m_strName;  // Windows-1252
  std::string m_strId;
  int m_nHeight = 0, m_nWidth = 0, m_nX = 0, m_nY = 0;
  int m_nFont = -1;
  FontMaps m_fonts;
  bool m_bSizeEnabled = true;
  bool m_bHideId = false;

  void OnName();
  // Enables or disables the width and height fields after m_bSizeEnabled.
  void EnableSize();

 protected:
  void DoDataExchange() override;
  void OnInitDialog() override;
  void OnShowWindow(bool shown) override;
};

// The older pages the frame and panel sheet keeps but never shows.
class CSizeProp : public CPropertyPage {
 public:
  CSizeProp() : CPropertyPage("IDD_174") {}
  int m_nHeight = 0, m_nWidth = 0, m_nX = 0, m_nY = 0;
  bool m_bSizeEnabled = true;
};

class CNamesProp : public CPropertyPage {
 public:
  CNamesProp() : CPropertyPage("IDD_177") {}
  std::string m_strId;
};

class CLabelsProp : public CPropertyPage {
 public:
  CLabelsProp() : CPropertyPage("IDD_146") {}
  std::string m_strName;
  int m_nFont = -1;
  FontMaps m_fonts;
};

// The configuration page (175): the configuration-wide flags and the version string.
class CSysProp : public CPropertyPage {
 public:
  CSysProp();
  int m_bFactoryDefault = 0;
  int m_bWriteProtected = 0;
  int m_bHomeWriteProtected = 0;
  std::string m_strVersion;

 protected:
  void DoDataExchange() override;
  void OnInitDialog() override;
};

// "Icons" (144): up to four device bitmaps of an object. Modes: 0 a frame's background, 1 the home
// icon, 2 the scroll-arrow icons, 3 the four state bitmaps of a button or the icons of a device.
class CIconsProp : public CPropertyPage {
 public:
  explicit CIconsProp(int mode);
  ~CIconsProp() override;

  // Slot k = 2 x active + selected. The opener puts bitmaps here without handing over references.
  std::array<CDovBitmap*, 4> m_pBitmap{};
  int m_nRequiredWidth = -1;
  int m_nRequiredHeight = -1;
  int m_nMode;

  void LoadSlot(int slot);
  void SaveSlot(int slot);
  void ClearSlot(int slot);
  void ShowFullSize(int slot);
  // Loads `path` into `slot` as LoadSlot does after its file dialog (tests drive it directly).
  bool LoadSlotFrom(int slot, const std::string& path);
  // Writes the slot's bitmap to `path`; false when nothing was written.
  bool SaveSlotTo(int slot, const std::string& path);
  bool HoldsReferences() const { return holdsReferences_; }
  bool IsReduced(int slot) const { return reduced_[static_cast<size_t>(slot)]; }
  bool HasPreview() const { return preview_ != nullptr; }
  wxWindow* SlotWindow(int slot) const { return slots_[static_cast<size_t>(slot)]; }
  int SlotCount() const { return IconSlotCount(m_nMode); }

 protected:
  void OnInitDialog() override;
  void OnCancel() override;

 private:
  void PaintSlot(int slot);
  // Whether the slot is drawn reduced (its label shows then), and a repaint.
  void UpdateSlot(int slot);
  void ContextMenu(int slot, wxPoint at);
  void ReleaseAll();
  std::array<wxWindow*, 4> slots_{};
  std::array<bool, 4> reduced_{};
  bool holdsReferences_ = false;
  int lastSlot_ = -1;
  wxWindow* preview_ = nullptr;
};

// Pages whose own issue is still open: they keep the members the sheets set and show an empty page.
class CActionProp : public CPropertyPage {
 public:
  CActionProp() : CPropertyPage("IDD_PLACEHOLDER") {}
  int m_nSourceKind = 0;
  bool m_bShowKeyName = true;
  CDovActionList* m_pList = nullptr;
};

class CRFProp : public CPropertyPage {
 public:
  CRFProp() : CPropertyPage("IDD_PLACEHOLDER") {}
  int m_nChannel = 0;
  int m_nId = 0;
};

class CHardkeysProp : public CPropertyPage {
 public:
  CHardkeysProp() : CPropertyPage("IDD_PLACEHOLDER") {}
  int m_nSourceKind = 0;
  int m_nContext = 0;
  bool m_bMacroGroup = false;
  int m_nModelId = 0;
  void SelectLayout(int modelId) { m_nModelId = modelId; }
};

}  // namespace kestro::panel
