// The firmware's user-interface side (see firmware_screens.h).

#include "kestro/screens/firmware_screens.h"

#include "kestro/runtime/settings_block.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/channel_screen.h"
#include "kestro/screens/games.h"
#include "kestro/screens/setup_screen.h"
#include "kestro/screens/stroke_tracker.h"

namespace kestro::firmware {

bool LoadSettings() { return FirmwareSettings().Load(); }

// With a low battery nothing is written and the result is false. Without a system or a controller
// the battery cannot be asked, and the settings are stored.
bool SaveSettings() {
  CSystem* system = CSystem::Get();
  IUserInterface* ui = system ? system->GetController() : nullptr;
  if (ui && ui->IsBatteryLow()) return false;
  return FirmwareSettings().Store();
}

ISetupScreen* CFeatureParts::CreateSetupScreen(CUserInterface& ui, CWidget* root) { return new CSetupScreen(root, ui); }

CWidget* CFeatureParts::CreateChannelScreen(CUserInterface& ui, CWidget* root) {
  return new CChannelUserInterface(ui, root);
}

IStrokeTracker* CFirmwareScreens::CreateStrokeTracker() { return new CStrokeTracker(); }

// A number other than kBlocksGame gives the tile game, so an unknown number does not yield null.
CWidget* CFirmwareScreens::CreateGame(int game, CWidget* root) {
  if (game == kBlocksGame) return new CBlocksGame(root);
  return new CCascadeGame(root);
}

// Read from the settings block at each call, so a changed setting counts from the next call.
int CFirmwareScreens::GetClockFormat() { return FirmwareSettings().Get(Setting::kClockOptions); }

}  // namespace kestro::firmware
