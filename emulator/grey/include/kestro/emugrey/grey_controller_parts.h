#pragma once
// The grey controller's seam: the pieces the grey user-interface controller drives but does not
// build itself. The grey build draws its section tabs, status icons and soft-key bar itself, so
// unlike the colour controller it has no navigation screen; it asks its parts for the section
// menus (also the ADD/MOVE picker), the mode menu, the setup screen, the code-database object of
// BRAND mode and the setup wizard.
//
// The menu, mode-menu and setup-screen interfaces are the colour controller's (controller_parts.h):
// the grey screens implement the same operations. Until the grey screens and the wizard are
// installed (SetGreyControllerParts), the controller works with stand-ins that show nothing.

#include <cstdint>

#include "kestro/firmware/events.h"
#include "kestro/runtime/runtime_host.h"
#include "kestro/screens/controller_parts.h"

namespace kestro::firmware {

class CGreyUserInterface;
class CKeyboard;
class CWidget;

// Sections and tab codes of the grey top area.
constexpr int kGreySectionHome = 0;
constexpr int kGreySectionDevice = 1;
constexpr int kGreySectionMacro = 2;
constexpr int kGreyTabNone = -1;
constexpr int kGreyTabCentre = 9;

// The grey mode menu: the colour operations, and whether its indicator is drawn over the centre
// icon (the open tab is then drawn narrower).
class IGreyModeMenu : public IModeMenu {
 public:
  virtual bool IsIndicatorOverCentre() = 0;
  // The open tab was drawn with the whole centre icon over the indicator's place: no indicator
  // stands there any more (none to erase, the next one to be drawn).
  virtual void IndicatorCovered() {}
};

// The grey setup wizard of BRAND mode and the code-database object it works on.
class IGreyWizard {
 public:
  virtual ~IGreyWizard() = default;
  // The wizard's code database (null when none can be had).
  virtual IRuntimeCodeDatabase* GetCodeDatabase() = 0;
  virtual bool CanSendKey(uint8_t key) = 0;
  virtual void ShowBrandDeviceMenu() = 0;
  virtual void LeaveBrandMode() = 0;
  // The answer of a wizard box, a wizard page button, a list event, a device chosen in its menu.
  virtual void OnWizardAnswer(uint8_t answer) = 0;
  virtual void OnWizardButton(uint32_t id) = 0;
  virtual void OnWizardListEvent(CListEvent* event) = 0;
  virtual void OnWizardDeviceChosen(CRtDevice* device) = 0;
  // Each tick of timer 4 (the automatic code-set search).
  virtual void AutoSearchStep() = 0;
  virtual bool IsWizardBoxOpen() = 0;
  virtual bool IsWizardStepOpen() = 0;
  // A step of the wizard's step machine; the controller asks for step 8 (the device chosen in USE
  // mode carried the modified mark; the wizard is then made for it outside BRAND mode).
  virtual void RunWizardStep(int step) { (void)step; }

  // --- The brand page's keyboard and the wizard's pages (what the colour features also answer) ---
  // The brand page with its search keyboard is open; the keyboard's text; the brand page taken
  // down when its box closes.
  virtual bool IsBrandSearchOpen() { return false; }
  // The brand page's search keyboard, which takes the SHIFT and DEL keys (null without the page).
  virtual CKeyboard* GetSearchKeyboard() { return nullptr; }
  virtual void OnKeyboardText(const CTextString&) {}
  virtual void CloseBrandSearch(uint8_t) {}
  // A wizard page that takes the touches (step 9, the component menu); the wizard's list exists.
  virtual bool IsWizardPageShown() { return false; }
  virtual bool HasWizardList() { return false; }
};

// The factory of the grey controller's screens (owned by the controller that asked).
class IGreyControllerParts {
 public:
  virtual ~IGreyControllerParts() = default;
  // A section menu (0 home, 1 device, 2 macro), or with `picker` the ADD/MOVE picker.
  virtual IMenuScreen* CreateMenuScreen(CGreyUserInterface& ui, CWidget* root, int section, bool picker) = 0;
  virtual IGreyModeMenu* CreateModeMenu(CGreyUserInterface& ui, CWidget* root) = 0;
  virtual ISetupScreen* CreateSetupScreen(CGreyUserInterface& ui, CWidget* root) = 0;
  // The wizard for BRAND mode, made on entering it and deleted on leaving (null: BRAND refused);
  // also made in USE mode to offer step 8 for a device that carries the modified mark.
  virtual IGreyWizard* CreateWizard(CGreyUserInterface& ui, CWidget* root) = 0;
};

// Installs the grey screens (null: the stand-ins again). The parts stay the caller's.
void SetGreyControllerParts(IGreyControllerParts* parts);
IGreyControllerParts& GreyControllerParts();

}  // namespace kestro::firmware
