#pragma once
// CUserInterface: the controller of the remote's touch user interface, one per loaded
// configuration. It owns the navigation screen, the section menus, the mode menu, the setup screen,
// the RF/IR screen while that mode runs, the status-bar widgets (transmit and no-IR animations,
// battery icon, clock frames, striped panel, the wizard's status frame) and the single message box,
// and it is the event handler of every configuration button and frame. Event kinds, modes and
// colours come from the build's traits, so the same source serves both firmware builds; the screens
// and feature operations come from an IControllerParts (controller_parts.h).

#include <cstdint>
#include <memory>

#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/striped_panel.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/system_screens.h"
#include "kestro/screens/controller_parts.h"

namespace kestro::firmware {

class CBitmap;
class CKeyboard;
class CStateButton;
class CTimer;

class CUserInterface : public IUserInterface, public IWidgetController {
 public:
  static constexpr int kSections = 3;
  static constexpr int kMaxBoxLines = 20;
  static constexpr int16_t kTopBarHeight = 77;
  static constexpr int16_t kPanelAreaHeight = 219;
  // Own button ids.
  static constexpr uint32_t kIdPageUp = 1;
  static constexpr uint32_t kIdPageDown = 2;
  static constexpr uint32_t kIdModeTab = 3;
  static constexpr uint32_t kIdCancel = 4;
  static constexpr uint32_t kIdSearchStop = 24;
  static constexpr uint32_t kIdChosenDevice = 27;
  static constexpr uint32_t kIdWizardDone = 55;
  // Timer ids.
  static constexpr uint32_t kRepeatTimer = 0;
  static constexpr uint32_t kClockTimer = 1;
  static constexpr uint32_t kBlinkTimer = 2;
  static constexpr uint32_t kIndicatorTimer = 3;
  static constexpr uint32_t kSearchTimer = 4;
  // Modes offered per section, -1 after the last.
  static const int kSectionModes[kSections][8];

  // `parts` stays the caller's and must outlive the controller.
  CUserInterface(CWidget* root, CKVFStore* store, IControllerParts& parts);
  ~CUserInterface() override;
  CUserInterface(const CUserInterface&) = delete;
  CUserInterface& operator=(const CUserInterface&) = delete;

  // --- IUserInterface ---
  bool HandleEvent(CFirmwareEvent* event) override;
  void CreateScreens() override;
  void CreateSetupScreen() override;
  void SetLastShown(CRtDevice* device, uint32_t panel) override;
  void AddDevice(CRtDevice* device) override;
  void ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                      const int16_t* positions, CTextString* buttonText, CEventHandler* handler, int16_t top,
                      int16_t height, int16_t buttonY, int16_t cancelY) override;
  void SetBatteryLevel(int percent) override;
  bool IsBatteryLow() override { return m_batteryExhausted != 0; }
  void ResetToUseMode() override;
  bool IsWizardMode() override;
  void UpdateClock() override;
  void UpdatePageButtons() override;
  CEventHandler* GetNavigationScreen() override;
  void ShowSoftKeyPressed(int key, bool pressed) override;
  void RedrawModeIndicator() override;
  // Shows a passing text in the mode indicator; the next RedrawModeIndicator puts the mode's name back.
  void ShowIndicatorText(const CTextString* text);

  // --- IRuntimeController ---
  uint32_t GetCurrentDeviceRecord() override;
  void AnimateIRIcon(int start) override;
  bool CanSendDatabaseCode(uint8_t key, uint8_t deviceType) override;
  int GetMode() override { return m_mode; }
  IRuntimeCodeDatabase* GetCodeDatabase() override { return m_codeDatabase; }

  // --- IWidgetController ---
  void SetKeyLabel(int key, const CTextString* text, CDeviceFont* font, CEventHandler* handler,
                   uint32_t value) override;
  void CloseMessageBox(uint8_t answer) override;
  void OnKeyboardText(const CTextString& text) override;
  bool IsBrandSearchOpen() override { return m_brandSearchOpen != 0; }

  // --- Walks over a section's devices (a template device is one marked to be skipped) ---
  // Whether the section has a visible template device, a visible ordinary device and a deleted
  // (not visible) device; each pointer may be null.
  void SurveyDevices(int section, bool* hasTemplate, bool* hasOrdinary, bool* hasDeleted) const;
  // Adds to the menu, in list order, every device of the section of the kinds asked for.
  void FindFirstDevice(IMenuScreen* menu, int section, bool templates, bool ordinary, bool deleted) const;
  // The first visible, non-template device after this one in its section, or null.
  CRtDevice* FindNextVisibleDevice(const CRtDevice* device) const;
  // Builds every panel of the device once to learn whether it holds a programmed button, keeps
  // that on the device's panel entries and makes the first visible panel the current one; stops at
  // the first store error.
  void RebuildDevicePanels(CRtDevice* device);

  // --- Sections and modes ---
  void SetSection(int section);
  void SetMode(int mode);
  void OpenModeMenu();
  bool CloseSetupScreen();
  void OpenSetupScreen();
  // True (after the error beep and "locked" in the indicator) when the section's device is
  // read-only; RefuseLockedDevice is the same.
  bool IsDeviceLocked();
  bool RefuseLockedDevice() { return IsDeviceLocked(); }
  bool RefuseIfBatteryLow();
  bool IsInUseMode() const { return m_mode == BuildTraits::kModeUse; }
  void EnableModeMenu(bool enable) { m_modeMenuEnabled = enable ? 1 : 0; }
  bool IsModeMenuEnabled() const { return m_modeMenuEnabled != 0; }
  // Bit 0 shows the clock, bit 1 the 24-hour form; shown clock frames follow at once.
  void SetClockOptions(uint8_t options);
  uint8_t GetClockOptions() const { return m_clockOptions; }
  // After every section, mode and play-state change; the colour build's navigation screen draws the
  // tabs itself, so this build's hook is empty.
  void DrawModeTabs(int tab, bool enabled, bool highlighted);

  // --- Clock and timer alarms (user_interface_clock.cpp; the planning is the features') ---
  // True requests a plan of the timer alarms; false runs a pending request.
  void RescheduleTimers(bool request) { m_features->RescheduleTimers(request); }

  // --- Status bar ---
  void AnimateNoIR(bool forward);
  void ShowBatteryIcon(bool show);
  void ShowClock(bool show);
  // A dropped list stands in the top area: the clock, weekday, am/pm and battery icons go in
  // front of it.
  void BringStatusIconsToFront();
  void ShowStripedPanel(bool show);
  void ShowStripes(bool show) { ShowStripedPanel(show); }
  void CreateStatusFrame();
  void DeleteStatusFrame();
  bool MakeDatabaseCode(uint8_t key, CodeReference& reference);

  // --- Message boxes ---
  void OpenMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                      const int16_t* positions, CTextString* secondText, CTextString* thirdText,
                      CEventHandler* handler, int16_t top, int16_t height, int16_t secondY, int16_t cancelY);
  void OpenChoiceBox(CTextString* first, bool firstOffered, CTextString* second, bool secondOffered,
                     CTextString* third, bool thirdOffered);
  void OpenLabelEditor(CEventHandler* handler, const CTextString* text, CDeviceFont* font, int32_t alignment,
                       int16_t offset, int16_t width, int16_t height, CBitmap* image, uint8_t fill, uint8_t light,
                       uint8_t dark, uint8_t textColour);
  // Deletes the first `texts` page texts, the first `buttons` buttons with their texts, the images and
  // the box frame; DestroyBoxParts is the same.
  void FreeBoxWidgets(int texts, int buttons);
  void DestroyBoxParts(int texts, int buttons) { FreeBoxWidgets(texts, buttons); }

  // Box marks that the feature Parts set when they open their boxes. The MOVE box, the ADD picker
  // prompt and the wizard's device and component menus leave the right side to a picker: their
  // lines are left-aligned and Cancel sits at the left edge.
  enum BoxMark { kBoxDelete, kBoxLabel, kBoxMove, kBoxSave, kBoxAddPrompt, kBoxWizardMenu, kBoxMarks };
  void SetBoxMark(BoxMark mark, bool open) { m_boxMarks[mark] = open ? 1 : 0; }
  bool HasBoxMark(BoxMark mark) const { return m_boxMarks[mark] != 0; }
  void SetAddStep(int16_t step) { m_addStep = step; }
  int16_t GetAddStep() const { return m_addStep; }
  uint8_t GetAddChoice() const { return m_addChoice; }
  void SetAddChoice(uint8_t choice) { m_addChoice = choice; }
  void SetAddMemoryError(bool shown) { m_addMemoryError = shown ? 1 : 0; }

  // --- Accessors for the screens and features ---
  CWidget* GetRoot() const { return m_root; }
  CKVFStore* GetStore() const { return m_store; }
  int GetSection() const { return m_section; }
  CRtDevice* GetCurrentDevice(int section) const;
  void SetCurrentDevice(int section, CRtDevice* device);
  INavigationScreen* GetNavigation() const { return m_navigation; }
  IMenuScreen* GetMenuScreen(int section) const;
  IMenuScreen* GetPicker() const { return m_picker; }
  // The picker replaced is deleted once the current event is over: it may be the caller (the
  // choice it reports ends its step).
  void SetPicker(IMenuScreen* picker);
  IModeMenu* GetModeMenu() const { return m_modeMenu; }
  ISetupScreen* GetSetupScreen() const { return m_setupScreen; }
  IControllerFeatures& Features() { return *m_features; }
  CWidget* GetChannelScreen() const { return m_channelUserInterface; }
  bool IsEditable() const { return m_editable != 0; }
  bool IsHomeWriteProtected() const { return m_homeWriteProtected != 0; }
  bool HasDeviceAliases() const { return m_deviceAliases != 0; }
  bool IsLowMemory() const { return m_lowMemory != 0; }
  bool IsSetupOpen() const { return m_setupOpen != 0; }
  bool IsErrorShown() const { return m_errorShown != 0; }
  void SetErrorShown() { m_errorShown = 1; }
  bool IsBoxOpen() const { return m_boxOpen != 0; }
  bool IsKeyboardBoxOpen() const { return m_keyboardBoxOpen != 0; }
  bool IsBatteryBoxOpen() const { return m_batteryBoxOpen != 0; }
  bool IsLowMemoryBoxOpen() const { return m_lowMemoryBoxOpen != 0; }
  bool IsModeTabHeld() const { return m_modeTabHeld != 0; }
  bool IsLockedShown() const { return m_lockedShown != 0; }
  bool IsBatteryIconShown() const { return m_batteryIconShown != 0; }
  bool IsClockShown() const { return m_clockShown != 0; }
  uint32_t GetLastOwnButton() const { return m_lastOwnButton; }
  void SetLastOwnButton(uint32_t id) { m_lastOwnButton = id; }
  bool IsSoftKeyHeld(int key) const { return key >= 0 && key < 2 && m_softKeyHeld[key] != 0; }
  bool IsPageKeyHeld(int index) const { return index >= 0 && index < 2 && m_pageKeyHeld[index] != 0; }
  void SetPageKeyHeld(int index, bool held) { if (index >= 0 && index < 2) m_pageKeyHeld[index] = held ? 1 : 0; }
  // Learning (a target set), playing, list editing: the feature Parts keep these marks here.
  bool IsLearning() const { return m_learning != 0; }
  void SetLearning(bool on) { m_learning = on ? 1 : 0; }
  bool IsPlaying() const { return m_playing != 0; }
  void SetPlaying(bool on) { m_playing = on ? 1 : 0; }
  bool HasActionList() const { return m_actionListLoaded != 0; }
  void SetActionListLoaded(bool on) { m_actionListLoaded = on ? 1 : 0; }
  bool IsDeviceActionsPending() const { return m_deviceActionsPending != 0; }
  void SetDeviceActionsPending(bool on) { m_deviceActionsPending = on ? 1 : 0; }
  bool IsListEditorOpen() const { return m_listEditorOpen != 0; }
  void SetListEditorOpen(bool on) { m_listEditorOpen = on ? 1 : 0; }
  bool IsInPlaceEdit() const { return m_inPlaceEdit != 0; }
  void SetInPlaceEdit(bool on, CRtDevice* device, bool timerList) {
    m_inPlaceEdit = on ? 1 : 0;
    m_editedDevice = on ? device : nullptr;
    m_editingTimerList = on && timerList ? 1 : 0;
  }
  CRtDevice* GetEditedDevice() const { return m_editedDevice; }
  bool IsEditingTimerList() const { return m_editingTimerList != 0; }
  CRtDevice* GetWizardDevice() const { return m_wizardDevice; }
  void SetWizardDevice(CRtDevice* device) { m_wizardDevice = device; }
  bool IsWizardDeviceMenuOpen() const { return m_wizardDeviceMenuOpen != 0; }
  void SetWizardDeviceMenuOpen(bool open) { m_wizardDeviceMenuOpen = open ? 1 : 0; }
  void SetBrandSearchOpen(bool open) { m_brandSearchOpen = open ? 1 : 0; }
  bool IsWizardActive() const { return m_wizardActive != 0; }
  void SetWizardActive(bool on) { m_wizardActive = on ? 1 : 0; }
  void DeleteCodeDatabase();
  uint32_t GetReturnDevice() const { return m_returnDevice; }
  uint32_t GetReturnPanel() const { return m_returnPanel; }
  int16_t GetAlarmCountdown() const { return m_alarmCountdown; }
  void SetAlarmCountdown(int16_t value) { m_alarmCountdown = value; }
  CTimer* GetRepeatTimer() const { return m_repeatTimer; }
  CTimer* GetBlinkTimer() const { return m_blinkTimer; }
  CTimer* GetIndicatorTimer() const { return m_indicatorTimer; }
  CTimer* GetClockTimer() const { return m_clockTimer; }
  CTimer* GetSearchTimer() const { return m_searchTimer; }
  void SetSearchTimer(CTimer* timer);
  CBitmap* GetHomeIcon() const { return m_homeIcon; }
  CBitmap* GetPanelBuffer() const { return m_panelBuffer; }
  CFrameWidget* GetTransmitIcon() const { return m_transmitIcon; }
  CFrameWidget* GetBatteryFrame() const { return m_batteryFrame; }
  CFrameWidget* GetClockFrame() const { return m_clockFrame; }
  CFrameWidget* GetWeekdayFrame() const { return m_weekdayFrame; }
  CFrameWidget* GetAmPmFrame() const { return m_amPmFrame; }
  CFrameWidget* GetPageCounter() const { return m_pageCounter; }
  // Takes the page counter off the top bar; the bar's picture shows where it was.
  void HidePageCounter();
  CStripedPanel* GetStripedPanel() const { return m_stripedPanel; }
  CFrameWidget* GetStatusFrame() const { return m_statusFrame; }
  CFrameWidget* GetBoxFrame() const { return m_boxFrame; }
  CFrameWidget* GetBoxLine(int index) const {
    return index >= 0 && index < kMaxBoxLines ? m_boxLines[index] : nullptr;
  }
  CStateButton* GetBoxButton(int index) const { return index >= 0 && index < 4 ? m_boxButtons[index] : nullptr; }
  CKeyboard* GetKeyboard() const { return m_keyboard; }
  // While an answer is handled: the keyboard of the box that answered (its text is the answer).
  CKeyboard* GetAnsweredKeyboard() const { return m_answeredKeyboard; }
  // Texts made at construction for the feature Parts: the key names "left" .. "device", the
  // soft-key words, the paging labels "up" and "down", the learn results "Learned", "OK", "FAIL"
  // and the blank, the "EDIT" indicator and the six delete texts.
  const CTextString* GetKeyName(int key) const;
  const CTextString* GetSoftKeyWord(int index) const;
  CTextString* GetUpText() const { return m_upText; }
  CTextString* GetDownText() const { return m_downText; }
  CTextString* GetResultText(int index) const { return index >= 0 && index < 4 ? m_resultTexts[index] : nullptr; }
  CTextString* GetEditText() const { return m_editText; }
  CTextString* GetDeleteText(int index) const { return index >= 0 && index < 6 ? m_deleteTexts[index] : nullptr; }
  CTextString* GetPageCounterText() const { return m_pageCounterText; }
  char* GetPageCounterChars() { return m_pageCounterChars; }
  char* GetClockChars() { return m_clockChars; }
  char* GetWeekdayChars() { return m_weekdayChars; }
  CBitmap* GetClockImage(int index) const { return index >= 0 && index < 3 ? m_clockImages[index] : nullptr; }
  int16_t GetAnimationStep() const { return m_animationStep; }
  static bool IsIntroDone();
  bool IsMouseMode() const;

  // The soft-key words: "OPEN", "CLOSE", "DEL", "PLAY", "STOP", "START", "NO IR", "DEVICE", "GROUP",
  // "ACTION".
  enum SoftKeyWord { kWordOpen, kWordClose, kWordDel, kWordPlay, kWordStop, kWordStart, kWordNoIr,
                     kWordDevice, kWordGroup, kWordAction, kSoftKeyWords };

  // --- Adding, deleting and moving devices and groups ---
  // Ends ADD or MOVE: the mode becomes USE without showing the panel again (the editable flag is
  // cleared and the mode menu selects USE).
  void ReturnToUseMode();
  // The mode menu selects USE and the bare mode tab is left, as USE chosen in the mode menu leaves it.
  void SelectUseInModeMenu();
  // MOVE lets a soft key's held flag go when the chosen device cannot move further.
  void SetSoftKeyHeld(int key, bool held) {
    if (key >= 0 && key < 2) m_softKeyHeld[key] = held ? 1 : 0;
  }
  // A new menu screen for the section with its visible, non-template devices, the current device
  // selected (the old one is deleted).
  void RebuildMenuScreen(int section);
  // The factory of the screens (the MOVE picker is one of its menus).
  IControllerParts* GetParts() { return &m_parts; }

 private:
  bool OnKey(CFirmwareEvent* event);
  bool OnButton(CFirmwareEvent* event);
  bool OnWidgetPen(CFirmwareEvent* event);
  bool OnTabTouch(int code, bool down);
  bool OnTimer(uint32_t id);
  bool OnRepeatTimer();
  bool OnMenuEvent(uint32_t value);
  void OnDeviceChosen(CRtDevice* device);
  bool OnAnswer(uint8_t answer);
  void OnChannelEvent(uint8_t end, uint8_t device);
  void RefuseForLowMemory();
  void ApplyMode(int mode, bool changed);
  void SetSoftKeysForMenu();
  // Draws one intro frame of the section's set at (96, 6) through the top buffer.
  void DrawIntroFrame(int number);
  CBitmap* IntroFrame(int number) const;
  void SaveUnderIntro();
  // Whether the transmit animation uses the current section's own intro frames.
  bool IsIntroSetTheSections() const;
  void DeleteBoxTexts(CTextString** texts, int count);
  void DeleteBoxWidgets();
  void MakeBoxButton(int index, int16_t x, int16_t y, int16_t width, CTextString* text, bool wide);
  CDeviceFont* Font(int index) const;
  void PlayTouch();
  void PlayKey();
  void PlayError();

  std::shared_ptr<bool> m_alive;
  IControllerParts& m_parts;
  IControllerFeatures* m_features = nullptr;
  CTimer* m_searchTimer = nullptr;
  CWidget* m_root;
  CKVFStore* m_store;
  uint8_t m_errorShown = 0;
  IMenuScreen* m_menus[kSections] = {nullptr, nullptr, nullptr};
  IModeMenu* m_modeMenu = nullptr;
  int m_mode = 0;
  CTimer* m_repeatTimer = nullptr;
  CTimer* m_clockTimer = nullptr;
  CTimer* m_blinkTimer = nullptr;
  CTimer* m_indicatorTimer = nullptr;
  CTextString* m_lockedText = nullptr;
  uint8_t m_lockedShown = 0;
  // A passing text ("locked", "OK", "FAIL", "EDIT", a learned key's name) is in the indicator in
  // place of the mode's name.
  uint8_t m_indicatorTextShown = 0;
  uint8_t m_wizardActive = 0;
  CBitmap* m_transmitFrames[4] = {};
  CFrameWidget* m_transmitIcon = nullptr;
  CTextString* m_upText = nullptr;
  CTextString* m_downText = nullptr;
  CBitmap* m_introFrames[12] = {};
  CBitmap* m_topBuffer = nullptr;
  // The top bar under the transmit animation's first frame, kept from the animation's start when
  // the frames are not the section's own.
  CBitmap* m_underIntro = nullptr;
  uint8_t m_underIntroSaved = 0;
  // Set from the animation's first frame to its stop: a stop runs once, however many ends a play
  // has (the list ending while its press is held, then the release).
  uint8_t m_animating = 0;
  CBitmap* m_noIrFrames[9] = {};
  CBitmap* m_homeIcon = nullptr;
  CBitmap* m_panelBuffer = nullptr;
  CFrameWidget* m_statusFrame = nullptr;
  CFrameWidget* m_pageCounter = nullptr;
  CTextString* m_pageCounterText = nullptr;
  char m_pageCounterChars[8] = {};
  CStripedPanel* m_stripedPanel = nullptr;
  CRtDevice* m_currentDevice[kSections] = {nullptr, nullptr, nullptr};
  char m_clockChars[24] = {};
  char m_weekdayChars[8] = {};
  CTextString* m_clockText = nullptr;
  CTextString* m_weekdayText = nullptr;
  CFrameWidget* m_clockFrame = nullptr;
  CFrameWidget* m_weekdayFrame = nullptr;
  uint8_t m_clockShown = 0;
  uint8_t m_clockOptions = 1;
  CBitmap* m_clockImages[3] = {};
  CFrameWidget* m_amPmFrame = nullptr;
  CFrameWidget* m_batteryFrame = nullptr;
  CBitmap* m_batteryImage = nullptr;
  uint8_t m_batteryExhausted = 0;
  uint8_t m_batteryIconShown = 0;
  CTextString* m_batteryTexts[5] = {};
  int16_t m_batteryPositions[4] = {20, 50, 70, 90};
  CTextString* m_lowMemoryTexts[5] = {};
  int16_t m_lowMemoryPositions[4] = {20, 50, 70, 90};
  uint8_t m_pageKeyHeld[2] = {0, 0};
  uint8_t m_learning = 0;
  uint8_t m_modeTabHeld = 0;
  uint8_t m_actionListLoaded = 0;
  uint8_t m_listEditorOpen = 0;
  uint8_t m_playing = 0;
  uint8_t m_inPlaceEdit = 0;
  uint8_t m_editingTimerList = 0;
  CRtDevice* m_editedDevice = nullptr;
  int16_t m_alarmCountdown = 0;
  uint8_t m_editBlinkPhase = 0;
  CTextString* m_editText = nullptr;
  CTextString* m_keyNames[10] = {};
  CTextString* m_resultTexts[4] = {};
  CTextString* m_softKeyWords[kSoftKeyWords] = {};
  CTextString* m_deleteTexts[6] = {};
  uint8_t m_softKeyHeld[2] = {0, 0};
  uint8_t m_editable = 0;
  uint8_t m_homeWriteProtected = 0;
  uint8_t m_deviceAliases = 0;
  uint8_t m_deviceActionsPending = 0;
  int16_t m_animationStep = 0;
  int m_section = 0;
  uint8_t m_firstDevicePending = 0;
  ISetupScreen* m_setupScreen = nullptr;
  uint8_t m_setupOpen = 0;
  uint8_t m_lowMemory = 0;
  // Box state.
  uint8_t m_boxOpen = 0;
  uint8_t m_keyboardBoxOpen = 0;
  uint8_t m_moveBox = 0;
  uint8_t m_addChoice = 0;
  uint8_t m_addMemoryError = 0;
  CEventHandler* m_answerHandler = nullptr;
  CFrameWidget* m_boxFrame = nullptr;
  CFrameWidget* m_boxLines[kMaxBoxLines] = {};
  CTextString* m_boxTexts[4] = {};  // "Cancel" (the box's), then the caller's
  CBitmap* m_boxImages[5] = {};
  CStateButton* m_boxButtons[4] = {};
  CKeyboard* m_keyboard = nullptr;
  CKeyboard* m_answeredKeyboard = nullptr;
  CTextString* m_enterText = nullptr;
  uint8_t m_batteryBoxOpen = 0;
  uint8_t m_lowMemoryBoxOpen = 0;
  uint8_t m_boxMarks[kBoxMarks] = {};
  int16_t m_addStep = 0;
  IMenuScreen* m_picker = nullptr;
  // Replaced pickers waiting for the end of the event in which they were put away.
  CRetiredObjects m_retired;
  CRtDevice* m_wizardDevice = nullptr;
  uint8_t m_wizardDeviceMenuOpen = 0;
  uint8_t m_brandSearchOpen = 0;
  IRuntimeCodeDatabase* m_codeDatabase = nullptr;
  uint32_t m_returnDevice = 0;
  uint32_t m_returnPanel = 0;
  uint32_t m_lastOwnButton = 0;
  INavigationScreen* m_navigation = nullptr;
  uint8_t m_modeMenuEnabled = 1;
  CWidget* m_channelUserInterface = nullptr;
};

}  // namespace kestro::firmware
