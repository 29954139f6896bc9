#pragma once
// CSystem: the firmware's application object, one per program run. It owns the configuration
// store and the user-interface controller (both rebuilt on every load), the root widget of the LCD,
// the fonts, the standard sounds and the time-outs of the LCD and the key light. Every hard key,
// touch, timer of its own, learn result, alarm, splash end and answer of its own message boxes
// comes to it first: it handles the device-level matters (waking the LCD, the backlight and
// pick-up keys, the idle reset, touch calibration, the hidden key sequence, mouse mode, error
// screens, revert and memory clean-up) and passes the rest to the controller or to the open game.
//
// The shell creates it with CreateSystem and ends it through the exit callback (DestroySystem).

#include <cstdint>
#include <vector>

#include "kestro/firmware/system_base.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/runtime_host.h"
#include "kestro/runtime/system_screens.h"

namespace kestro::firmware {

class CBitmap;
class CDeviceFont;
class CFrameWidget;
class CSlider;
class CSound;
class CTimer;
class CWidget;

// Builds the System (once, after the host is installed) and makes DestroySystem the exit routine.
void CreateSystem();
// The exit routine: offers to save a changed configuration, frees the shared state of the action
// lists, deletes the System.
void DestroySystem();

// The compaction of the configuration image behind the memory clean-up screen, with the progress
// bar and its marker: the store's CleanUp unless another is installed (null: CleanUp again).
using StoreCleanUpRoutine = void (*)(CKVFStore& store, CSlider* progress, CFrameWidget* marker);
void SetStoreCleanUpRoutine(StoreCleanUpRoutine routine);

class CSystem : public CSystemBase, public IRuntimeSystem, public IWidgetSystem {
 public:
  // Timer identifiers of the System.
  static constexpr uint32_t kLcdTimerId = 0;
  // The grey build has a time-out of its own for the LCD light, which shifts the next two.
  static constexpr uint32_t kLcdLightTimerId = 1;
  static constexpr uint32_t kKeyLightTimerId = BuildTraits::kGrey ? 2 : 1;
  static constexpr uint32_t kCalibrationTimerId = BuildTraits::kGrey ? 3 : 2;
  static constexpr uint32_t kBlinkTimerId = 5;
  static constexpr uint32_t kBatteryTimerId = 6;
  // An event this long after the previous one, with the LCD off, resets the controller.
  static constexpr uint32_t kIdleResetSeconds = 300;
  static constexpr int kVersionStrings = 4;
  static constexpr int kErrorLines = 4;

  // Runs the start-up: fonts, calibration check, still splash (grey: the start-up pictures),
  // configuration load, animation (colour only).
  CSystem();
  ~CSystem() override;

  // The System object, or null while none (or another kind of System) exists.
  static CSystem* Get();

  bool HandleEvent(CFirmwareEvent* event) override;

  // --- Loading ---
  // Builds a new store and controller from the configuration memory; the first view follows when
  // asked (else at the end of the splash animation).
  void LoadConfiguration(bool showFirstView);
  void ShowFirstView();
  // The still splash picture (grey: the three start-up pictures, until the load ends).
  void ShowSplash();
  void ShowStartupScreens(bool show);
  CFrameWidget* GetStartupScreen() const { return m_startupScreen; }
  // The exit's save question: a changed configuration is written back when the host says yes. A
  // write that fails is reported with the question again: Yes tries again, No lets the changes go,
  // Cancel keeps them and gives false (the caller stays with this configuration).
  bool OfferToSave();

  // --- Calibration ---
  bool CheckCalibration(bool force);
  void Calibrate(int16_t x, int16_t y);
  void CancelCalibration();
  bool IsCalibrating() const { return m_calibrationStep >= 0; }
  int GetCalibrationStep() const { return m_calibrationStep; }

  // --- Error screens ---
  void ShowConfigurationError(int code);
  void ShowErrorScreen(int code);

  // --- Time-outs and lights ---
  void SetTimeouts(int16_t lcdSeconds, int16_t keyLightSeconds);
  // The grey build's three time-outs: LCD, LCD light, key light.
  void SetTimeouts(int16_t lcdSeconds, int16_t lcdLightSeconds, int16_t keyLightSeconds);
  // The grey build's lights stay on while the light sensor reads below this level.
  void SetLightThreshold(int16_t level) { m_lightThreshold = level; }
  int16_t GetLightThreshold() const { return m_lightThreshold; }
  int16_t GetLcdLightTimeout() const { return m_lcdLightTimeout; }
  CTimer* GetLcdLightTimer() const { return m_lcdLightTimer; }
  // false holds the LCD time-out, true releases one hold (holds nest; the count never goes below 0).
  void EnableLcdTimeout(bool enable);
  // An activity of the LCD begins (hold) or ends; wake lights the LCD, light (grey) its backlight.
  void WakeDisplay(bool hold, bool wake, bool light = false);
  void HoldKeyLight(bool press, bool light);
  int16_t GetLcdTimeout() const { return m_lcdTimeout; }
  int16_t GetKeyLightTimeout() const { return m_keyLightTimeout; }
  int GetLcdHolds() const { return m_lcdHolds; }
  int GetKeyLightHolds() const { return m_keyLightHolds; }

  // --- Sounds ---
  void PlayTouchSound() override;
  void PlayKeySound() override;
  void PlayAttentionBeep();
  void PlayErrorBeep() override;
  // 0 silent, 1 to 3 one of the clicks.
  void SetClicks(int16_t touchClick, int16_t keyClick);
  int16_t GetTouchClick() const { return m_touchClick; }
  int16_t GetKeyClick() const { return m_keyClick; }

  // --- Overlays, boxes and indicators ---
  void SetMouseMode(bool on);
  bool IsMouseMode() const { return m_mouseMode != 0; }
  // A game ends itself here; without a game a revert is requested (setup screen, revert box).
  void CloseOverlay();
  // The grey game's restart (its key 6): the next key release closes the game and reloads the image.
  void RequestRestart() { m_revertRequested = 1; }
  // The user accepted the memory clean-up; it runs at the next pen release.
  void RequestCleanUp() { m_cleanUpRequested = 1; }
  void ShowPleaseWait(bool show, bool low) override;
  // Shows or hides the alarm icon; without timer (the grey build's steady icon) it keeps the plain
  // picture, otherwise the grey build steps through its blink sequence on each call.
  void BlinkAlarmIcon(bool show, bool withoutTimer);
  // The backlight key is held.
  bool IsKeyHeld() const { return m_backlightHeld != 0; }
  // While set, hard keys 0 and 1 go to this handler (the setup screen, the stroke tracker).
  void SetSoftKeyReceiver(CEventHandler* handler) { m_softKeyReceiver = handler; }
  CEventHandler* GetSoftKeyReceiver() const { return m_softKeyReceiver; }
  // Whether keys go to the controller (0 while a full-screen splash animation covers the LCD).
  void SetForwardKeys(bool forward) { m_forwardKeys = forward ? 1 : 0; }
  bool IsForwardingKeys() const { return m_forwardKeys != 0; }

  // --- Accessors ---
  CKVFStore* GetStore() override { return m_store; }
  IRuntimeController* GetUserInterface() override { return m_controller; }
  IUserInterface* GetController() const { return m_controller; }
  CDeviceFont** GetFonts() override { return m_fonts.empty() ? nullptr : m_fonts.data(); }
  int GetFontCount() override { return static_cast<int>(m_fonts.size()); }
  CDeviceFont* GetFont(int index) override;
  int GetClockFormat() override;
  CFrameWidget* GetRoot() const { return m_root; }
  CBitmap* GetScratchBitmap() const { return m_scratch; }
  // The grey build's two work bitmaps of the menus (the first is the scratch bitmap).
  CBitmap* GetMenuBackground() override { return m_scratch; }
  CBitmap* GetMenuScratch() const { return m_menuScratch; }
  const CTextString* GetVersionString(int index) const;
  CWidget* GetOverlay() const { return m_overlay; }
  IStrokeTracker* GetStrokeTracker() const { return m_strokeTracker; }
  bool IsStarted() const { return m_started != 0; }
  bool IsErrorShown() const { return m_errorShown != 0; }
  bool IsRevertRequested() const { return m_revertRequested != 0; }
  bool IsCleanUpRequested() const { return m_cleanUpRequested != 0; }
  bool IsRevertBoxOpen() const { return m_revertBoxOpen != 0; }
  bool AreSettingsLoaded() const { return m_settingsLoaded != 0; }
  CFrameWidget* GetErrorScreen() const { return m_errorScreen; }
  CFrameWidget* GetErrorLineFrame(int index) const {
    return index >= 0 && index < kErrorLines ? m_errorLineFrames[index] : nullptr;
  }
  CFrameWidget* GetCalibrationTarget() const { return m_calibrationTarget; }
  CFrameWidget* GetWaitBox() const { return m_waitBox; }
  CFrameWidget* GetAlarmIcon() const { return m_alarmIcon; }
  bool IsAlarmIconShown() const { return m_alarmShown != 0; }
  CTimer* GetLcdTimer() const { return m_lcdTimer; }
  CTimer* GetKeyLightTimer() const { return m_keyLightTimer; }
  CTimer* GetBatteryTimer() const { return m_batteryTimer; }
  CTimer* GetBlinkTimer() const { return m_blinkTimer; }
  CTimer* GetCalibrationTimer() const { return m_calibrationTimer; }

 protected:
  // Hard keys, pen, timers and answers (HandleEvent's parts).
  bool OnKeyPressed(CFirmwareEvent* event);
  bool OnKeyReleased(CFirmwareEvent* event);
  bool ForwardKey(CFirmwareEvent* event, uint8_t code);
  void AdvanceKeySequence(uint8_t code);
  void TestKeySequence();
  bool OnPen(CFirmwareEvent* event);
  bool OnTimer(uint32_t id);
  bool OnAnswer(uint8_t answer);
  // revert false: the game's restart, a reload of the image as it is.
  void RunRevert(bool revert = true);
  void LightForActivity(bool light);
  void RunCleanUp();
  void DeleteController();
  void DeleteControllerAndStore();
  void DeleteErrorScreen();
  void DeleteCalibrationScreen();
  void DeleteMouseModeTexts();
  void SetHeldFlag(uint8_t code, bool held);
  bool AnySoftKeyHeld() const;

  // Owned objects.
  CKVFStore* m_store = nullptr;
  IUserInterface* m_controller = nullptr;
  CFrameWidget* m_root = nullptr;
  CFrameWidget* m_calibrationTarget = nullptr;
  CBitmap* m_alarmImage = nullptr;
  // The grey build's blinking alarm icon: "AlarmLeft", "AlarmRight" and the phase 0..3 of its
  // sequence Alarm, AlarmLeft, Alarm, AlarmRight.
  CBitmap* m_alarmLeftImage = nullptr;
  CBitmap* m_alarmRightImage = nullptr;
  uint8_t m_alarmPhase = 0;
  CFrameWidget* m_alarmIcon = nullptr;
  uint8_t m_settingsLoaded = 0;
  uint8_t m_calibrationCancelled = 0;
  CBitmap* m_scratch = nullptr;
  CBitmap* m_menuScratch = nullptr;
  std::vector<CDeviceFont*> m_fonts;
  int16_t m_calibrationStep = -1;
  CSound* m_clicks[3] = {nullptr, nullptr, nullptr};
  CSound* m_attention = nullptr;
  CSound* m_error = nullptr;
  CWidget* m_overlay = nullptr;
  CEventHandler* m_softKeyReceiver = nullptr;
  int16_t m_lcdTimeout = 0;
  int16_t m_keyLightTimeout = 0;
  CTimer* m_lcdTimer = nullptr;
  CTimer* m_keyLightTimer = nullptr;
  int16_t m_lcdLightTimeout = 0;
  int16_t m_lightThreshold = 0;
  int16_t m_lcdActivity = 0;
  CTimer* m_lcdLightTimer = nullptr;
  CFrameWidget* m_startupScreen = nullptr;
  CBitmap* m_startupImages[3] = {nullptr, nullptr, nullptr};
  CTimer* m_calibrationTimer = nullptr;
  CTimer* m_batteryTimer = nullptr;
  CTimer* m_blinkTimer = nullptr;
  uint8_t m_started = 0;
  uint8_t m_errorShown = 0;
  int16_t m_lcdHolds = 0;
  // The hold taken at construction, released by the first load wherever it happens.
  uint8_t m_startHoldPending = 0;
  int16_t m_touchClick = 0;
  int16_t m_keyClick = 0;
  IStrokeTracker* m_strokeTracker = nullptr;
  uint8_t m_mouseMode = 0;
  CTextString* m_mouseTexts[4] = {nullptr, nullptr, nullptr, nullptr};
  int16_t m_mouseLinePositions[3] = {20, 50, 70};
  uint8_t m_cleanUpRequested = 0;
  uint8_t m_revertRequested = 0;
  int16_t m_revertLinePositions[2] = {20, 40};
  CTextString* m_revertTexts[3] = {nullptr, nullptr, nullptr};
  uint8_t m_revertBoxOpen = 0;
  CTextString* m_errorLines[kErrorLines] = {nullptr, nullptr, nullptr, nullptr};
  CFrameWidget* m_errorScreen = nullptr;
  CFrameWidget* m_errorLineFrames[kErrorLines] = {nullptr, nullptr, nullptr, nullptr};
  CTextString* m_waitText = nullptr;
  CFrameWidget* m_waitBox = nullptr;
  uint8_t m_forwardKeys = 1;
  char m_versionText[80] = {};
  char m_applicationText[80] = {};
  CTextString* m_versionStrings[kVersionStrings] = {nullptr, nullptr, nullptr, nullptr};

  // Calibration screen (exists during a run).
  CFrameWidget* m_calibrationScreen = nullptr;
  CFrameWidget* m_calibrationPrompt = nullptr;
  CTextString* m_calibrationTexts[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  CBitmap* m_calibrationImages[3] = {nullptr, nullptr, nullptr};
  int16_t m_calibrationFirstX = 0;
  int16_t m_calibrationFirstY = 0;

  // Values the device keeps beside the object.
  int16_t m_keyLightHolds = 0;
  uint8_t m_softKeyHeld[4] = {0, 0, 0, 0};  // keys 0, 1, 7, 8
  uint8_t m_backlightHeld = 0;
  int16_t m_sequencePosition = 0;
  uint8_t m_sequenceComplete = 0;
  int m_chosenGame = kBlocksGame;
  uint32_t m_lastEventTime = 0;
  int16_t m_penX = 0;
  int16_t m_penY = 0;
  uint8_t m_penPending = 0;
  uint8_t m_alarmShown = 0;
};

}  // namespace kestro::firmware
