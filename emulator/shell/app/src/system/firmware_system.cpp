// The shell's entry points over the firmware's System object (kestro_fwsystem).

#include "kestro/emushell/firmware_entry.h"
#include "kestro/firmware/hardware.h"
#include "kestro/runtime/splash_animation.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/firmware_screens.h"
#include "kestro/screens/screen_features.h"

namespace kestro::emushell {

void CreateFirmwareSystem() {
  // The user-interface side: the controller with the real screens, games, stroke tracker and
  // settings block.
  static firmware::CFeatureParts parts;
  static firmware::CFirmwareScreens screens(&parts);
  firmware::SetFirmwareScreens(&screens);
  // Also makes DestroySystem the exit routine: EmuServices::Exit offers to save and ends the System.
  firmware::CreateSystem();
}

void OfferToSaveConfiguration() {
  if (firmware::CSystem* system = firmware::CSystem::Get()) system->OfferToSave();
}

void ReloadFirmwareConfiguration() {
  firmware::CSystem* system = firmware::CSystem::Get();
  if (!system) return;
  // The configuration memory keeps the image of the last load: the new file is read into it only
  // when a file load is due.
  firmware::RequestConfigurationFileLoad();
  system->LoadConfiguration(true);
}

bool FirmwareReloadMustWait() {
  const firmware::CSystem* system = firmware::CSystem::Get();
  return system && (firmware::CSplashAnimation::LiveCount() > 0 || system->IsCalibrating());
}

}  // namespace kestro::emushell
