#pragma once
// CGreyScreenParts: the grey screens behind the grey controller's seam. The program installs one
// with SetGreyControllerParts before the System builds its first controller:
//
//   static CGreyScreenParts parts;
//   SetGreyControllerParts(&parts);
//
// The section menus are CGreyMenuScreen (the ADD/MOVE picker persistent, without the name bar),
// the mode menu CGreyModeMenu, the setup page CGreySetupScreen. The wizard is not made here (BRAND
// is refused until one is wired in).

#include "kestro/emugrey/grey_controller_parts.h"
#include "kestro/emugrey/grey_screen_host.h"

namespace kestro::firmware {

// The grey controller as the grey screens see it (grey_screen_host.h).
class CGreyControllerHost : public IGreyScreenHost {
 public:
  explicit CGreyControllerHost(CGreyUserInterface& ui) : m_ui(ui) {}
  CEventHandler* GetHandler() override;
  CKVFStore* GetStore() override;
  uint32_t GetSystemFlags() override;
  bool IsBatteryLow() override;
  void SetClockFormat(uint8_t format) override;
  void ShowModeButton(bool show) override;
  void ClearKeyLabel(int key) override;
  void ShowPageNumber(int page, int pages, bool macroSide) override;
  void HidePageNumber() override;
  CBitmap* GetPageImage(int index) override;
  void ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                      const int16_t* positions, CTextString* buttonText, CEventHandler* handler, int16_t top,
                      int16_t height, int16_t buttonY, int16_t cancelY) override;
  void RescheduleAlarms(bool stale) override;
  void UpdateClock() override;

 private:
  CGreyUserInterface& m_ui;
};

class CGreyScreenParts : public IGreyControllerParts {
 public:
  IMenuScreen* CreateMenuScreen(CGreyUserInterface& ui, CWidget* root, int section, bool picker) override;
  IGreyModeMenu* CreateModeMenu(CGreyUserInterface& ui, CWidget* root) override;
  ISetupScreen* CreateSetupScreen(CGreyUserInterface& ui, CWidget* root) override;
  IGreyWizard* CreateWizard(CGreyUserInterface&, CWidget*) override { return nullptr; }
};

}  // namespace kestro::firmware
