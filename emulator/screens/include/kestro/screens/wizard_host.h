#pragma once
// IWizardHost: what the setup wizard asks of the user-interface controller that runs it. The colour
// controller (CUserInterface) and the grey one (CGreyUserInterface) each give the wizard one, so
// the wizard's pages, step machine and automatic search are one piece of code for both builds.
// Operations only one build has (the grey tabs and mode button) are empty in the other.

#include <cstdint>

#include "kestro/firmware/events.h"
#include "kestro/firmware/text_string.h"
#include "kestro/runtime/runtime_host.h"
#include "kestro/screens/controller_parts.h"

namespace kestro::firmware {

class CDeviceFont;
class CFrameWidget;
class CKVFStore;
class CRtDevice;
class CTimer;
class CWidget;

class IWizardHost {
 public:
  // Button ids and the timer id the controller and the wizard share.
  static constexpr uint32_t kIdCancel = 4;
  static constexpr uint32_t kIdChosenDevice = 27;
  static constexpr uint32_t kIdWizardDone = 55;
  static constexpr uint32_t kSearchTimer = 4;
  static constexpr int kMaxBoxLines = 20;

  virtual ~IWizardHost() = default;

  // The root screen; the owner of the wizard's buttons, the receiver of its lists, boxes and timer
  // (the controller, which routes them back to the wizard).
  virtual CWidget* GetRoot() = 0;
  virtual CEventHandler* EventTarget() = 0;

  // Mode, section, devices and the store.
  virtual int GetMode() = 0;
  virtual void SetMode(int mode) = 0;
  virtual IModeMenu* GetModeMenu() = 0;
  virtual int GetSection() = 0;
  virtual CRtDevice* GetCurrentDevice(int section) = 0;
  virtual IMenuScreen* GetMenuScreen(int section) = 0;
  // A new menu of the device section for the component menu (the wizard's, null when none).
  virtual IMenuScreen* CreateComponentMenu() = 0;
  virtual CKVFStore* GetStore() = 0;
  virtual bool IsBatteryLow() = 0;
  virtual bool IsLowMemory() = 0;

  // The code database of BRAND mode (null when there is none) and its end.
  virtual IRuntimeCodeDatabase* GetCodeDatabase() = 0;
  virtual void DeleteCodeDatabase() = 0;

  // The controller's wizard state.
  virtual CRtDevice* GetWizardDevice() = 0;
  virtual void SetWizardDevice(CRtDevice* device) = 0;
  virtual void SetWizardActive(bool on) = 0;
  virtual void SetWizardDeviceMenuOpen(bool open) = 0;
  virtual void SetBrandSearchOpen(bool open) = 0;
  virtual uint32_t GetLastOwnButton() = 0;
  virtual void SetLastOwnButton(uint32_t id) = 0;

  // The message box. `menuLayout`: the device and component menus' box (left-aligned lines).
  virtual bool IsBoxOpen() = 0;
  virtual void OpenWizardBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                             const int16_t* positions, bool menuLayout, int16_t height, int16_t secondY,
                             int16_t cancelY) = 0;
  virtual void CloseMessageBox(uint8_t answer) = 0;
  virtual void FreeBoxWidgets(int texts, int buttons) = 0;
  // The device page's own picker of the device section's visible devices, the section's current
  // device selected, its choice sent to the controller; null where the host has none (the
  // section's menu serves instead). Closing deletes it.
  virtual IMenuScreen* OpenDevicePicker() { return nullptr; }
  virtual void CloseDevicePicker() {}
  virtual CFrameWidget* GetBoxLine(int index) = 0;

  // Panels, status icons, soft keys.
  virtual void ShowPanel(CRtDevice* device, uint32_t panel, bool force) = 0;
  virtual void RebuildDevicePanels(CRtDevice* device) = 0;
  virtual void ShowClock(bool show) = 0;
  virtual void ShowBatteryIcon(bool show) = 0;
  // The wizard's own menu has dropped its list: the status icons go in front of it, as the
  // controller puts them in front of its own menus' lists.
  virtual void BringStatusIconsToFront() {}
  virtual void AnimateIRIcon(int start) = 0;
  // Keeps the soft-key labels aside (colour: four, grey: two) while a wizard page is open.
  virtual void SaveWizardKeyLabels() = 0;
  virtual void HidePagingLabels() = 0;
  virtual void ClearKeyLabel(int key) = 0;

  // The frame behind the colour build's list pages (the grey pages make their own: there these do
  // nothing and there is no frame).
  virtual void CreateStatusFrame() = 0;
  virtual void DeleteStatusFrame() = 0;
  virtual CFrameWidget* GetStatusFrame() = 0;

  // The grey top area: one section tab (section, greyed, flag) and the mode button.
  virtual void DrawModeTab(int section, int greyed, int flag) = 0;
  virtual void ShowModeButton(bool show) = 0;
  // The wizard has been left: the colour top bar painted again as the section shows it outside
  // the wizard (its picture behind the tabs; the pages left the bar's plain fill there). The grey
  // controller draws its own top area as it leaves BRAND.
  virtual void RestoreTopBar() {}

  // The search timer (id kSearchTimer); setting another deletes the one there.
  virtual CTimer* GetSearchTimer() = 0;
  virtual void SetSearchTimer(CTimer* timer) = 0;
};

}  // namespace kestro::firmware
