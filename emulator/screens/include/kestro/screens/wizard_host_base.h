#pragma once
// TControllerWizardHost: the IWizardHost services that the colour and the grey controller offer
// under the same names, forwarded to the controller. Each build's host adds what its controller
// does its own way (CColourWizardHost in setup_wizard.h, CGreyWizardHost in grey_setup_wizard.h);
// their constructors and destructors are defined where the controller's definition is at hand.

#include "kestro/screens/wizard_host.h"

namespace kestro::firmware {

template <class Controller>
class TControllerWizardHost : public IWizardHost {
 public:
  explicit TControllerWizardHost(Controller& ui) : m_ui(ui) {}

  CWidget* GetRoot() override { return m_ui.GetRoot(); }
  CEventHandler* EventTarget() override { return &m_ui; }
  int GetMode() override { return m_ui.GetMode(); }
  void SetMode(int mode) override { m_ui.SetMode(mode); }
  IModeMenu* GetModeMenu() override { return m_ui.GetModeMenu(); }
  int GetSection() override { return m_ui.GetSection(); }
  CRtDevice* GetCurrentDevice(int section) override { return m_ui.GetCurrentDevice(section); }
  IMenuScreen* GetMenuScreen(int section) override { return m_ui.GetMenuScreen(section); }
  CKVFStore* GetStore() override { return m_ui.GetStore(); }
  bool IsBatteryLow() override { return m_ui.IsBatteryLow(); }
  bool IsLowMemory() override { return m_ui.IsLowMemory(); }
  CRtDevice* GetWizardDevice() override { return m_ui.GetWizardDevice(); }
  void SetWizardDevice(CRtDevice* device) override { m_ui.SetWizardDevice(device); }
  bool IsBoxOpen() override { return m_ui.IsBoxOpen(); }
  // The device and component menus' box leaves the right side to the menu (the wizard-menu mark).
  void OpenWizardBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                     const int16_t* positions, bool menuLayout, int16_t height, int16_t secondY,
                     int16_t cancelY) override {
    if (menuLayout) m_ui.SetBoxMark(Controller::kBoxWizardMenu, true);
    m_ui.OpenMessageBox(font, lineCount, lineHeight, lines, positions, nullptr, nullptr, &m_ui, 0, height,
                        secondY, cancelY);
    if (menuLayout) m_ui.SetBoxMark(Controller::kBoxWizardMenu, false);
  }
  void CloseMessageBox(uint8_t answer) override { m_ui.CloseMessageBox(answer); }
  void FreeBoxWidgets(int texts, int buttons) override { m_ui.FreeBoxWidgets(texts, buttons); }
  CFrameWidget* GetBoxLine(int index) override { return m_ui.GetBoxLine(index); }
  void RebuildDevicePanels(CRtDevice* device) override { m_ui.RebuildDevicePanels(device); }
  void ShowClock(bool show) override { m_ui.ShowClock(show); }
  void ShowBatteryIcon(bool show) override { m_ui.ShowBatteryIcon(show); }
  void BringStatusIconsToFront() override { m_ui.BringStatusIconsToFront(); }
  void AnimateIRIcon(int start) override { m_ui.AnimateIRIcon(start); }
  void ClearKeyLabel(int key) override { m_ui.SetKeyLabel(key, nullptr, nullptr, nullptr, 0); }
  CTimer* GetSearchTimer() override { return m_ui.GetSearchTimer(); }
  void SetSearchTimer(CTimer* timer) override { m_ui.SetSearchTimer(timer); }

 protected:
  Controller& m_ui;
};

}  // namespace kestro::firmware
