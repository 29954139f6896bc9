#pragma once
// The firmware's whole user-interface side: the real controller (CControllerScreens) with the real
// hidden games, the pen-stroke tracker and the settings block. The emulator program installs it
// with SetFirmwareScreens before CreateSystem.

#include "kestro/screens/controller_screens.h"
#include "kestro/screens/screen_features.h"

namespace kestro::firmware {

// Reads, checks and applies the settings block; answers whether the stored block was valid.
bool LoadSettings();
// Stores the settings block; refused (false) while the controller reports an exhausted battery.
bool SaveSettings();

// The controller's real screens with the setup screen and the RF/IR settings screen.
class CFeatureParts : public CScreenParts {
 public:
  ISetupScreen* CreateSetupScreen(CUserInterface& ui, CWidget* root) override;
  CWidget* CreateChannelScreen(CUserInterface& ui, CWidget* root) override;
};

class CFirmwareScreens : public CControllerScreens {
 public:
  explicit CFirmwareScreens(IControllerParts* parts = nullptr) : CControllerScreens(parts) {}

  IStrokeTracker* CreateStrokeTracker() override;
  CWidget* CreateGame(int game, CWidget* root) override;
  bool LoadSettings() override { return firmware::LoadSettings(); }
  bool SaveSettings() override { return firmware::SaveSettings(); }
  // The clock options of the settings block (bit 1: 24-hour form).
  int GetClockFormat() override;
};

}  // namespace kestro::firmware
