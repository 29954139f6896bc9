#pragma once
// What the System object asks of the user-interface side of the firmware: the controller that is
// built for each loaded configuration, the mouse-mode stroke tracker and the hidden games that the
// System owns, and the settings block that the setup screen keeps. The screens library installs
// its implementation with SetFirmwareScreens before the System is created; until one is installed
// a stand-in serves (stub_screens.h).

#include <cstdint>

#include "kestro/firmware/events.h"
#include "kestro/runtime/runtime_host.h"

namespace kestro::firmware {

class CDeviceFont;
class CKVFStore;
class CRtDevice;
class CTextString;
class CWidget;

// The user-interface controller as the System drives it. It is the store's listener and gets the
// hard keys, learn results and alarms that the System passes on.
class IUserInterface : public CEventHandler, public IRuntimeController {
 public:
  // The navigation screen, section menus and mode menu; each is made once.
  virtual void CreateScreens() = 0;
  // The start after loading: setup screen, clock timer, mode 0.
  virtual void CreateSetupScreen() = 0;
  // The device to come back to, with its current panel (the first device of the device section).
  virtual void SetLastShown(CRtDevice* device, uint32_t panel) = 0;
  // A visible device of one of the three sections, in list order.
  virtual void AddDevice(CRtDevice* device) = 0;
  // The single message box: `lineCount` lines in frames of `lineHeight` at the y positions, one
  // answer button with `buttonText`, and Cancel. The box frame starts `top` rows below the 77-row
  // top bar and is `height` rows high; the buttons sit at the y positions `buttonY` and `cancelY`
  // inside it (-100 hides one). The texts stay the caller's. The answer goes to `handler` as a
  // CAnswerEvent (1 the button, 0 Cancel). A request while a box is open is dropped.
  virtual void ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                              const int16_t* positions, CTextString* buttonText, CEventHandler* handler,
                              int16_t top, int16_t height, int16_t buttonY, int16_t cancelY) = 0;
  // Percent; 0 exhausts the battery, above 100 clears that state.
  virtual void SetBatteryLevel(int percent) = 0;
  virtual bool IsBatteryLow() = 0;
  // Back to normal use after the remote was left alone.
  virtual void ResetToUseMode() = 0;
  // True in the code-database wizard's modes.
  virtual bool IsWizardMode() = 0;
  virtual void UpdateClock() = 0;
  virtual void UpdatePageButtons() = 0;
  // The navigation screen: it takes hard keys 0, 1, 7 and 8, and shows a soft key pressed or
  // released while the key goes to a soft-key receiver.
  virtual CEventHandler* GetNavigationScreen() = 0;
  virtual void ShowSoftKeyPressed(int key, bool pressed) = 0;
  // The mode menu redraws its mode indicator.
  virtual void RedrawModeIndicator() = 0;
};

// The pen-stroke tracker of mouse mode.
class IStrokeTracker : public CEventHandler {
 public:
  virtual void Enable(bool on) = 0;
};

// The two hidden games.
constexpr int kBlocksGame = 0;
constexpr int kCascadeGame = 1;

class IFirmwareScreens {
 public:
  virtual ~IFirmwareScreens() = default;
  // A controller on the root for the store (both stay the System's).
  virtual IUserInterface* CreateUserInterface(CWidget* root, CKVFStore* store) = 0;
  virtual IStrokeTracker* CreateStrokeTracker() = 0;
  // A full-screen game over the root; it ends itself through CSystem::CloseOverlay.
  virtual CWidget* CreateGame(int game, CWidget* root) = 0;
  // The settings block: LoadSettings reads, checks and applies it (time-outs and clicks to the
  // System) and answers whether the stored block was valid; SaveSettings stores it.
  virtual bool LoadSettings() = 0;
  virtual bool SaveSettings() = 0;
  // The clock-format setting for the time spinners (bit 2: 24-hour form).
  virtual int GetClockFormat() = 0;
};

// Installs the user-interface side (null: the stand-in again).
void SetFirmwareScreens(IFirmwareScreens* screens);
IFirmwareScreens& FirmwareScreens();

}  // namespace kestro::firmware
