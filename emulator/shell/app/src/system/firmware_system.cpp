// The shell's entry points over the firmware's System object (kestro_fwsystem).

#include <filesystem>
#include <string>
#include <system_error>

#include "kestro/emushell/firmware_entry.h"
#include "kestro/firmware/hardware.h"
#include "kestro/runtime/splash_animation.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/firmware_screens.h"
#include "kestro/screens/screen_features.h"
#include "kestro/screens/setup_wizard.h"

namespace kestro::emushell {

namespace {

// The screens with the setup and RF/IR screens, and the setup wizard as the controller's features.
class CProgramParts : public firmware::CFeatureParts {
 public:
  explicit CProgramParts(std::string dataFolder) : m_dataFolder(std::move(dataFolder)) {}
  firmware::IControllerFeatures* CreateFeatures(firmware::CUserInterface& ui) override {
    return new firmware::CWizardFeatures(ui, m_dataFolder);
  }

 private:
  std::string m_dataFolder;
};

}  // namespace

void CreateFirmwareSystem() {
  // The user-interface side: the controller with the real screens, games, stroke tracker, settings
  // block and the setup wizard. The default code-database file lives next to the program.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  static CProgramParts parts(error ? std::string() : program.parent_path().string());
  static firmware::CFirmwareScreens screens(&parts);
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
