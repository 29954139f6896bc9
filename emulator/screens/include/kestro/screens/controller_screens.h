#pragma once
// The firmware's user-interface side as the System asks for it: the real controller
// (CUserInterface) over a set of screen and feature parts, and, for what is not built here yet
// (the stroke tracker, the games, the settings block), the stand-in of the runtime.
//
// Install it with SetFirmwareScreens before CreateSystem.

#include "kestro/runtime/stub_screens.h"
#include "kestro/runtime/system_screens.h"
#include "kestro/screens/standin_parts.h"

namespace kestro::firmware {

class CUserInterface;

class CControllerScreens : public IFirmwareScreens {
 public:
  // With no parts the stand-in parts serve; given parts stay the caller's.
  explicit CControllerScreens(IControllerParts* parts = nullptr);

  IUserInterface* CreateUserInterface(CWidget* root, CKVFStore* store) override;
  IStrokeTracker* CreateStrokeTracker() override { return m_rest.CreateStrokeTracker(); }
  CWidget* CreateGame(int game, CWidget* root) override { return m_rest.CreateGame(game, root); }
  bool LoadSettings() override { return m_rest.LoadSettings(); }
  bool SaveSettings() override { return m_rest.SaveSettings(); }
  int GetClockFormat() override { return m_rest.GetClockFormat(); }

 private:
  CStandInParts m_standIn;
  IControllerParts* m_parts;
  CStubScreens m_rest{false};
};

}  // namespace kestro::firmware
