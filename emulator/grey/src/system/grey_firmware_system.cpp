// The grey shell's entry points over the grey firmware's System object (kestro_fwsystem_grey),
// with the stand-in user-interface side until the grey controller exists.

#include "kestro/emushell/firmware_entry.h"
#include "kestro/firmware/hardware.h"
#include "kestro/runtime/system.h"

namespace kestro::emushell {

void CreateFirmwareSystem() {
  // No screens installed: the System uses the stand-in (CStubScreens) built for the grey LCD.
  // Also makes DestroySystem the exit routine: EmuServices::Exit offers to save and ends the System.
  firmware::CreateSystem();
}

void OfferToSaveConfiguration() {
  if (firmware::CSystem* system = firmware::CSystem::Get()) system->OfferToSave();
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
