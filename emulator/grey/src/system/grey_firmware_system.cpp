// The grey shell's entry points over the grey firmware's System object (kestro_fwsystem_grey),
// with the grey user-interface controller over the grey screens and the setup wizard, the grey
// settings block, the falling-blocks game and mouse mode's stroke tracker.

#include "kestro/emugrey/grey_screen_parts.h"
#include "kestro/emugrey/grey_setup_screen.h"
#include "kestro/emugrey/grey_setup_wizard.h"
#include "kestro/emugrey/grey_user_interface.h"
#include "kestro/emushell/firmware_entry.h"
#include "kestro/firmware/hardware.h"
#include "kestro/runtime/settings_block.h"
#include "kestro/runtime/system_screens.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/games.h"
#include "kestro/screens/stroke_tracker.h"

namespace kestro::emushell {

namespace {

// The grey screens with the setup wizard of BRAND mode.
class CGreyProgramParts : public firmware::CGreyScreenParts {
 public:
  firmware::IGreyWizard* CreateWizard(firmware::CGreyUserInterface& ui, firmware::CWidget* root) override {
    return firmware::CreateGreySetupWizard(ui, root, *this);
  }
};

// The user-interface side: the grey controller, its settings block, the game and the stroke tracker.
class CGreyProgramScreens : public firmware::IFirmwareScreens {
 public:
  firmware::IUserInterface* CreateUserInterface(firmware::CWidget* root, firmware::CKVFStore* store) override {
    return new firmware::CGreyUserInterface(root, store);
  }
  // The grey build hides one game.
  firmware::CWidget* CreateGame(int, firmware::CWidget* root) override { return new firmware::CBlocksGame(root); }
  firmware::IStrokeTracker* CreateStrokeTracker() override { return new firmware::CStrokeTracker(); }
  bool LoadSettings() override { return firmware::LoadGreySettings(); }
  bool SaveSettings() override {
    firmware::CSystem* system = firmware::CSystem::Get();
    firmware::IUserInterface* ui = system ? system->GetController() : nullptr;
    return firmware::SaveGreySettings(ui && ui->IsBatteryLow());
  }
  int GetClockFormat() override { return firmware::FirmwareSettings().Get(firmware::Setting::kClockOptions); }
};

}  // namespace

void CreateFirmwareSystem() {
  static CGreyProgramParts parts;
  firmware::SetGreyControllerParts(&parts);
  static CGreyProgramScreens screens;
  firmware::SetFirmwareScreens(&screens);
  // Also makes DestroySystem the exit routine: EmuServices::Exit offers to save and ends the System.
  firmware::CreateSystem();
}

bool OfferToSaveConfiguration() {
  firmware::CSystem* system = firmware::CSystem::Get();
  return !system || system->OfferToSave();
}

void ReloadFirmwareConfiguration() {
  firmware::CSystem* system = firmware::CSystem::Get();
  if (!system) return;
  // Only a reload from the shell reads the file again; the System's own reloads keep the image.
  firmware::RequestConfigurationFileLoad();
  system->LoadConfiguration(true);
}

bool FirmwareReloadMustWait() {
  const firmware::CSystem* system = firmware::CSystem::Get();
  return system && system->IsCalibrating();
}

}  // namespace kestro::emushell
