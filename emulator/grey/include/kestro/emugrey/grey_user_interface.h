#pragma once
// CGreyUserInterface: the grey firmware's user-interface controller, one per loaded configuration.
// It lays out the whole grey screen: the top area (section tabs around the centre icon, clock,
// battery and transmit icons; CGreyTabStrip, CGreyStatusArea), the panel area with the current
// configuration panel or a menu, box or editor over it, and the bottom bar with the soft-key labels,
// the page buttons and counter and the mode button. It owns the section menus, the mode menu, the
// setup screen and, in BRAND mode, the wizard (all asked of an IGreyControllerParts), and it is the
// event handler of every configuration button and frame.
//
// Construction, status area and tabs: grey_user_interface.cpp; panels, modes and navigation:
// grey_ui_panels.cpp; boxes and the text editor: grey_ui_boxes.cpp; input and event handling,
// devices and groups, macro saving, timers, battery and memory: grey_ui_input.cpp,
// grey_ui_edits.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kestro/emugrey/grey_controller_parts.h"
#include "kestro/emugrey/grey_status_area.h"
#include "kestro/emugrey/grey_tab_strip.h"
#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/striped_panel.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/system_screens.h"
#include "kestro/runtime/timer_alarms.h"

namespace kestro::firmware {

class CActionList;
class CBitmap;
class CFrameWidget;
class CKeyboard;
class CPlainPanel;
class CStateButton;
class CTimer;

class CGreyUserInterface : public IUserInterface, public IWidgetController {
 public:
  static constexpr int kSections = 3;
  static constexpr int kMaxBoxLines = 20;
  static constexpr int16_t kTopAreaHeight = 77;
  static constexpr int16_t kPanelAreaHeight = 219;
  // Own button ids: page Up and Down, the mode button, the box buttons (answer = id - 4).
  static constexpr uint32_t kIdPageUp = 1;
  static constexpr uint32_t kIdPageDown = 2;
  static constexpr uint32_t kIdModeButton = 3;
  static constexpr uint32_t kIdCancel = 4;
  // The wizard's ids the controller knows by number.
  static constexpr uint32_t kIdSearchStop = 24;
  static constexpr uint32_t kIdWizardDone = 55;
  // Timer ids: 0 short (transmit icon, key repeat, long press, learn), 1 clock, 2 blink (battery,
  // low-memory mode button), 3 indicator ("EDIT" blink, "locked"), 4 the wizard's search.
  static constexpr uint32_t kShortTimer = 0;
  static constexpr uint32_t kClockTimer = 1;
  static constexpr uint32_t kBlinkTimer = 2;
  static constexpr uint32_t kIndicatorTimer = 3;
  static constexpr uint32_t kSearchTimer = 4;
  // Key code 7 never comes from a key: the device chosen in a menu while a soft key is held.
  static constexpr int kChosenDeviceKey = 7;
  // The learn buffer: the largest IR code record.
  static constexpr int kLearnBufferBytes = 1032;

  // Rename kinds and delete kinds of the boxes (-1 none).
  enum RenameKind { kRenameNone = -1, kRenameButton = 0, kRenameSoftKey = 1, kRenameDevice = 3, kRenameFrame = 6 };
  enum DeleteKind {
    kDeleteNone = -1, kDeleteButtonActions = 0, kDeleteKeyActions = 1, kDeleteDeviceActions = 2,
    kDeleteDevice = 3, kDeleteMacroGroup = 4, kDeleteTimerGroup = 5
  };
  // Box marks: which box is open. The move box, the ADD source prompt (add step 2) and the wizard's
  // device and component menus leave one half of the screen to a picker: their lines are aligned to
  // one side and the narrow buttons sit on that side.
  enum BoxMark { kBoxDelete, kBoxLabel, kBoxMove, kBoxSave, kBoxAddPrompt, kBoxWizardMenu, kBoxBattery,
                 kBoxLowMemory, kBoxMarks };
  // The soft-key words made at construction.
  enum SoftKeyWord { kWordOpen, kWordClose, kWordDel, kWordPlay, kWordStop, kWordStart, kWordNoIr,
                     kWordDevice, kWordGroup, kWordAction, kSoftKeyWords };

  // `parts` stays the caller's and must outlive the controller (GreyControllerParts() by default).
  CGreyUserInterface(CWidget* root, CKVFStore* store, IGreyControllerParts& parts);
  CGreyUserInterface(CWidget* root, CKVFStore* store);
  ~CGreyUserInterface() override;
  CGreyUserInterface(const CGreyUserInterface&) = delete;
  CGreyUserInterface& operator=(const CGreyUserInterface&) = delete;

  // ===== IUserInterface =====
  bool HandleEvent(CFirmwareEvent* event) override;
  // The screens are made by the constructor; nothing more to do.
  void CreateScreens() override;
  // The start after the store validated the image.
  void CreateSetupScreen() override;
  void SetLastShown(CRtDevice* device, uint32_t panel) override;
  void AddDevice(CRtDevice* device) override;
  void ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                      const int16_t* positions, CTextString* buttonText, CEventHandler* handler, int16_t top,
                      int16_t height, int16_t buttonY, int16_t cancelY) override;
  void SetBatteryLevel(int level) override;
  bool IsBatteryLow() override { return m_status.IsBatteryLow(); }
  void ResetToUseMode() override;
  bool IsWizardMode() override;
  void UpdateClock() override;
  // Places the page buttons and counter (UpdatePageButtons(true)).
  void UpdatePageButtons() override { UpdatePageButtons(true); }
  // The grey build has no navigation screen: the hard keys come to the controller itself.
  CEventHandler* GetNavigationScreen() override { return this; }
  void ShowSoftKeyPressed(int key, bool pressed) override;
  void RedrawModeIndicator() override;

  // ===== IRuntimeController =====
  uint32_t GetCurrentDeviceRecord() override;
  // 1 starts the transmit icon (as a list starts), 0 stops it.
  void AnimateIRIcon(int start) override;
  bool CanSendDatabaseCode(uint8_t key, uint8_t deviceType) override;
  int GetMode() override { return m_mode; }
  IRuntimeCodeDatabase* GetCodeDatabase() override;
  bool MakeDatabaseCode(uint8_t key, CodeReference& reference) override;
  // The action editor's soft keys: keys 0 and 1 are the left and right labels (7 and 8 have none in
  // this build); handlers and values are not kept (the keys come to the controller).
  void SetKeyLabel(int key, const CTextString* text, CDeviceFont* font, CEventHandler* handler,
                   uint32_t value) override;
  void SaveAllKeyLabels(bool save) override { SaveKeyLabels(save, true, true); }
  void SaveKeyLabels(bool save, bool left, bool right) override;

  // ===== IWidgetController =====
  void CloseMessageBox(uint8_t answer) override;
  void OnKeyboardText(const CTextString& text) override;
  bool IsBrandSearchOpen() override;

  // ===== Status area and section tabs =====
  // Draws one section tab: nothing when its state is unchanged, only the state while calibrating.
  void DrawModeTabs(int tab, bool greyed, bool highlighted);
  // -1, a section 0..2, or 9 (the centre icon) under a pen position of the top area.
  int HitTestTabs(int x, int y) const;
  // Changes the current section with the tab animation (nothing for the current section).
  void SetSection(int section);
  // Redraws the top area after the touch calibration.
  void RedrawAll();
  void AnimateIRIcon(bool on, bool held, bool step);
  void AnimateCentreIcon(bool opening);
  void ShowBatteryIcon(bool show);
  void ShowClock(bool show);
  // A dropped list stands in the top area: the clock and the battery icon go in front of it.
  void BringStatusIconsToFront();
  // Bit 0 shows the clock, bit 1 the 24-hour form.
  void SetClockFormat(uint8_t format);
  uint8_t GetClockFormat() const { return m_status.GetClockFormat(); }
  // The left (x 47, right-aligned) or right (x 143) soft-key label; a null font is the System's font 1.
  void SetKeyLabel(bool left, const CTextString* text, CDeviceFont* font);
  const CTextString* GetKeyLabel(bool left) const { return m_status.GetKeyLabel(left); }
  void UpdatePageButtons(bool show);
  void ShowModeButton(bool show);
  // The striped panel over the panel area, brought to the front (ShowStripedPanel is the same).
  void ShowStripes(bool show);
  void ShowStripedPanel(bool show) { ShowStripes(show); }

  // ===== Panels, modes and navigation =====
  // A panel (record offset; 0 the device's current one) of a device (record offset; 0 removes the
  // current panel); `play` plays the device's own list; transition -1 slides the new panel down,
  // 1 up, 0 none.
  void ShowPanel(uint32_t device, uint32_t panel, bool play = false, bool force = false, int transition = 0);
  // The same for a device object (null removes the panel).
  void ShowDevicePanel(CRtDevice* device, uint32_t panel, bool play = false, bool force = false, int transition = 0);
  void PageUpDown(bool up, bool held);
  void SetMode(int mode);
  void OpenModeMenu();
  bool CloseSetupScreen();
  void OpenSetupScreen();
  // Ends the playing of the current list. With full the activity hold and the time-outs that the
  // start took (a list with actions or a jump target) are given back and the jump target followed.
  void EndPlaying(bool full);
  void ShowActionEditor(bool open);
  void SetMacroEditing(bool on);
  void OfferBrandSetup(CRtDevice* device);
  void RebuildDevicePanels(CRtDevice* device);
  void PlayDeviceActions(CRtDevice* device);
  // Adds to the menu every device of the section that is visible and skipped (`skipped`), visible
  // and not skipped (`listed`) or hidden (`hidden`).
  void AddSectionDevicesToMenu(IMenuScreen* menu, int section, bool skipped, bool listed, bool hidden) const;
  // Whether the section has visible skipped, visible listed and hidden devices (pointers may be null).
  void ScanSectionDevices(int section, bool* skipped, bool* listed, bool* hidden) const;
  CRtDevice* FindNextVisibleDevice(const CRtDevice* device) const;
  bool IsInUseMode() const { return m_mode == BuildTraits::kModeUse; }
  // Whether panels that are not visible are shown and counted in the mode and section.
  bool ComputeShowHidden(int mode, int section) const;
  bool IsShowHidden() const { return m_showHidden != 0; }
  // The wizard's modes: BRAND shows the wizard's first page; leaving it deletes the wizard.
  void ShowBrandDeviceMenu();
  void LeaveBrandMode();
  // Closes the TRY page's box (answer 1) and goes back to BRAND, also in the mode menu.
  void CloseTryPage();

  // ===== Input and event handling =====
  // The action of the current mode for a configuration button, a hard key (button null) or a
  // configuration frame.
  void HandleInput(CStateButton* button, int key, bool pressed, CFrameWidget* frame);
  // With a target (1..7 hard key 0..6, 8 the device's own list, else a button) starts learning;
  // with target 0 takes the learn result.
  void LearnCode(uintptr_t target, bool success);
  void FollowHomeButtonJump(CStateButton* button);
  // True (error tone, "locked" in the mode indicator for 1000 ms) when the section's current device
  // is read-only; RefuseLockedDevice is the same.
  bool IsDeviceLocked();
  bool RefuseLockedDevice() { return IsDeviceLocked(); }

  // ===== Devices and groups, macro saving, timers, battery and memory =====
  void ContinueAdd();
  void EndMacroEditing();
  void RunDueTimers();
  // True when the battery is low: the battery box is shown (or, with a box open, only the error
  // tone) and the mode change is refused.
  bool RefuseOnLowBattery();
  void RescheduleAlarms(bool markStale);
  // After the macro save question closed (its box mark cleared): completes the change of mode
  // that the question interrupted.
  void FinishSaveQuestion();

  // ===== Message boxes, choice box and text editor =====
  void OpenMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                      const int16_t* positions, CTextString* answer1, CTextString* answer2, CEventHandler* handler,
                      int16_t top, int16_t height, int16_t answerY, int16_t cancelY);
  // Up to three wide choices (answers 1..3) and Cancel (0); a disabled choice is greyed and inert.
  void OpenChoiceBox(CTextString* text1, bool enabled1, CTextString* text2, bool enabled2, CTextString* text3,
                     bool enabled3);
  // The keyboard with its edit field; Enter answers 1, Cancel 0. The edit field shows the text the
  // way the edited element does.
  void OpenTextEditor(CEventHandler* handler, const CTextString* text, CDeviceFont* font, int32_t alignment,
                      int16_t offset, int16_t width, int16_t height, CBitmap* image);
  // Deletes the first `lines` line texts and line frames, the first `buttons` buttons with their
  // texts, the images and the box frame of a box the wizard built on.
  void FreeBoxWidgets(int lines, int buttons);
  // The texts of the add boxes (five slots; the choice box uses the first three) and of the move
  // box (the three prompt lines, "Accept", "DOWN", "UP"): made by SetMode, deleted by the add and
  // move steps.
  CTextString* GetAddText(int index) const { return index >= 0 && index < 5 ? m_addTexts[index] : nullptr; }
  void SetAddText(int index, CTextString* text) { if (index >= 0 && index < 5) m_addTexts[index] = text; }
  void DeleteAddTexts();
  CTextString* GetMoveText(int index) const { return index >= 0 && index < 6 ? m_moveTexts[index] : nullptr; }
  void DeleteMoveTexts();
  void SetBoxMark(BoxMark mark, bool open) { m_boxMarks[mark] = open ? 1 : 0; }
  bool HasBoxMark(BoxMark mark) const { return m_boxMarks[mark] != 0; }

  // ===== State for the screens, the wizard and the input and edit operations =====
  CWidget* GetRoot() const { return m_root; }
  CKVFStore* GetStore() const { return m_store; }
  int GetSection() const { return m_section; }
  CRtDevice* GetCurrentDevice(int section) const;
  void SetCurrentDevice(int section, CRtDevice* device);
  IMenuScreen* GetMenuScreen(int section) const;
  // The extra menu screen of ADD and MOVE (null none); the controller owns it once set.
  IMenuScreen* GetPicker() const { return m_picker; }
  void SetPicker(IMenuScreen* picker);
  IGreyModeMenu* GetModeMenu() const { return m_modeMenu; }
  bool IsModeMenuOpen() const;
  ISetupScreen* GetSetupScreen() const { return m_setupScreen; }
  bool IsSetupOpen() const { return m_setupOpen != 0; }
  IGreyWizard* GetWizard() const { return m_wizard; }
  CGreyStatusArea& GetStatusArea() { return m_status; }
  CGreyTabStrip& GetTabStrip() { return m_tabs; }
  CStripedPanel* GetStripedPanel() const { return m_stripedPanel; }
  CPlainPanel* GetCurrentPanel() const { return m_panel; }
  uint32_t GetCurrentPanelRecord() const { return m_panelRecord; }
  CBitmap* GetPanelBuffer(bool next) const { return m_panelBuffers[next ? 1 : 0]; }
  uint32_t GetLastShownDevice() const { return m_lastShownDevice; }
  uint32_t GetLastShownPanel() const { return m_lastShownPanel; }
  uint32_t GetLastButtonId() const { return m_lastButtonId; }
  void SetLastButtonId(uint32_t id) { m_lastButtonId = id; }
  bool IsBusy() const { return m_busy != 0; }
  bool StartsInHome() const { return m_startsInHome != 0; }
  bool HasAliases() const { return m_hasAliases != 0; }
  bool IsLowMemory() const { return m_lowMemory != 0; }
  void SetLowMemory(bool low);
  bool IsBoxOpen() const { return m_boxOpen != 0; }
  bool IsTextEditorOpen() const { return m_textEditorOpen != 0; }
  CEventHandler* GetAnswerHandler() const { return m_answerHandler; }
  CFrameWidget* GetBoxFrame() const { return m_boxFrame; }
  CFrameWidget* GetBoxLine(int index) const { return index >= 0 && index < kMaxBoxLines ? m_boxLines[index] : nullptr; }
  CStateButton* GetBoxButton(int index) const { return index >= 0 && index < 4 ? m_boxButtons[index] : nullptr; }
  CKeyboard* GetKeyboard() const { return m_keyboard; }
  // While the answer of the text editor is handled: its keyboard (the edit field holds the text).
  CKeyboard* GetAnsweredKeyboard() const { return m_answeredKeyboard; }
  // The list being played or edited, the button that started it, the marks around it.
  CActionList* GetCurrentList() const { return m_list; }
  void SetCurrentList(CActionList* list, uint32_t record);
  uint32_t GetCurrentListRecord() const { return m_listRecord; }
  CStateButton* GetListButton() const { return m_listButton; }
  void SetListButton(CStateButton* button) { m_listButton = button; }
  bool IsPlaying() const { return m_playing != 0; }
  void SetPlaying(bool on) { m_playing = on ? 1 : 0; }
  bool IsPressHeld() const { return m_pressHeld != 0; }
  void SetPressHeld(bool on) { m_pressHeld = on ? 1 : 0; }
  bool IsMacroEditing() const { return m_macroEditing != 0; }
  CRtDevice* GetEditedGroup() const { return m_editedGroup; }
  void SetEditedGroup(CRtDevice* group) { m_editedGroup = group; }
  bool IsActionEditorOpen() const { return m_editorOpen != 0; }
  bool IsSoftKeyHeld(int key) const { return key >= 0 && key < 2 && m_softKeyHeld[key] != 0; }
  void SetSoftKeyHeld(int key, bool held) { if (key >= 0 && key < 2) m_softKeyHeld[key] = held ? 1 : 0; }
  bool IsPageKeyHeld(bool up) const { return m_pageKeyHeld[up ? 0 : 1] != 0; }
  void SetPageKeyHeld(bool up, bool held) { m_pageKeyHeld[up ? 0 : 1] = held ? 1 : 0; }
  // The learn target (0 none; 1..7 hard key 0..6; 8 the device's own list; else the button).
  uintptr_t GetLearnTarget() const { return m_learnTarget; }
  void SetLearnTarget(uintptr_t target) { m_learnTarget = target; }
  bool IsLongPress() const { return m_longPress != 0; }
  void SetLongPress(bool on) { m_longPress = on ? 1 : 0; }
  int GetAddStep() const { return m_addStep; }
  void SetAddStep(int step) { m_addStep = static_cast<int16_t>(step); }
  uint8_t GetAddAnswer() const { return m_addAnswer; }
  void SetAddAnswer(uint8_t answer) { m_addAnswer = answer; }
  // The add choice is one value for the whole program (1 create, 2 copy, 3 restore; kept in
  // GreyProgram()).
  static uint8_t GetAddChoice();
  static void SetAddChoice(uint8_t choice);
  CRtDevice* GetAddSource() const { return m_addSource; }
  void SetAddSource(CRtDevice* device) { m_addSource = device; }
  int GetRenameKind() const { return m_renameKind; }
  void SetRenameKind(int kind) { m_renameKind = kind; }
  int GetDeleteKind() const { return m_deleteKind; }
  void SetDeleteKind(int kind) { m_deleteKind = kind; }
  int GetEditedKey() const { return m_editedKey; }
  void SetEditedKey(int key) { m_editedKey = key; }
  int32_t GetCountdown() const { return m_countdown; }
  void SetCountdown(int32_t value) { m_countdown = value; }
  bool IsScheduleStale() const { return m_scheduleStale != 0; }
  void SetScheduleStale(bool stale) { m_scheduleStale = stale ? 1 : 0; }
  std::vector<uint32_t>& DueTimers() { return m_dueTimers; }
  CRtDevice* GetWizardDevice() const { return m_wizardDevice; }
  void SetWizardDevice(CRtDevice* device) { m_wizardDevice = device; }
  bool IsLockedShown() const { return m_lockedShown != 0; }
  void SetLockedShown(bool on) { m_lockedShown = on ? 1 : 0; }
  uint8_t GetEditBlinkPhase() const { return m_editBlinkPhase; }
  void SetEditBlinkPhase(uint8_t phase) { m_editBlinkPhase = phase; }
  uint32_t GetLastMenuValue() const { return m_lastMenuValue; }
  void SetLastMenuValue(uint32_t value) { m_lastMenuValue = value; }
  uint8_t* GetLearnBuffer() { return m_learnBuffer; }
  CTimer* GetShortTimer() const { return m_shortTimer; }
  CTimer* GetClockTimer() const { return m_clockTimer; }
  CTimer* GetBlinkTimer() const { return m_blinkTimer; }
  CTimer* GetIndicatorTimer() const { return m_indicatorTimer; }
  CTimer* GetSearchTimer() const { return m_searchTimer; }
  // The wizard's search timer (owned from now on; null deletes it).
  void SetSearchTimer(CTimer* timer);
  // Texts made at construction: the key names by learn target (0 empty, 1..7 "left" .. "mute", 8
  // "device"); the soft-key words; "locked", "EDIT", "Learned", "OK", "FAIL"; the six delete titles.
  const CTextString* GetKeyName(int target) const;
  CTextString* GetSoftKeyWord(SoftKeyWord word) const { return m_softKeyWords[word]; }
  CTextString* GetLockedText() const { return m_lockedText; }
  CTextString* GetEditText() const { return m_editText; }
  // 0 "Learned", 1 "OK", 2 "FAIL".
  CTextString* GetResultText(int index) const { return index >= 0 && index < 3 ? m_resultTexts[index] : nullptr; }
  CTextString* GetDeleteText(int index) const { return index >= 0 && index < 6 ? m_deleteTexts[index] : nullptr; }
  // The System's font (null when none).
  CDeviceFont* Font(int index) const;
  // The System's sounds (nothing without a System).
  void PlayTouch();
  void PlayKey();
  void PlayError();
  void PlayAttention();
  bool IsMouseMode() const;

  // ===== The wizard's TRY page =====
  // Records TRY mode for the TRY page, which has drawn the top area itself: the mode only (SetMode
  // would draw the tabs, the clock and the menu over the page).
  void EnterTryMode() { m_mode = BuildTraits::kModeTry; }

 private:
  // ----- Construction, status area, panels, modes and boxes (grey_user_interface.cpp,
  // grey_ui_panels.cpp, grey_ui_boxes.cpp) -----
  void DrawAllTabsNormal();
  void DrawTabs(bool deviceGreyed, bool macroGreyed, bool homeGreyed);
  CGreyTabStrip::View TabView() const;
  void ApplyMode(int mode, bool changed);
  void OpenAddChoiceBox();
  void OpenMoveBox();
  // After tabs were drawn: when the open tab's whole centre icon went over the mode indicator's
  // place, the mode menu is told that no indicator stands there any more.
  void NoteCentreIcon();
  void RefreshPageCounter(bool all);
  bool IsTimerEntry() const;
  bool EnsureWizard();
  // After a wizard was left in this event: offers the wizard for the section's current device when
  // it carries the modified mark and nothing else has taken the screen meanwhile.
  void OfferAfterLeaving();
  // Whether the mode button may show: the configuration does not lock the mode menu and the
  // user's "Mode Menu" setting is on.
  bool ModeButtonAllowed() const;
  // In USE mode with nothing over the top area and the section's list up: the top area drawn
  // again with the whole centre icon (where a mode bar or an empty indicator stood).
  void RedrawCentreIcon();
  void SetSoftKeyLabelsFor(CRtDevice* device);
  void SlidePanels(int transition);
  void MakeBoxButton(int index, int16_t x, int16_t y, bool wide, CTextString* text);
  void DeleteBoxWidgets();

  std::shared_ptr<bool> m_alive;
  IGreyControllerParts& m_parts;
  CWidget* m_root;
  CKVFStore* m_store;
  CBitmap* m_panelBuffers[2] = {};
  CGreyTabStrip m_tabs;
  CGreyStatusArea m_status;
  CStripedPanel* m_stripedPanel = nullptr;
  IMenuScreen* m_menus[kSections] = {};
  IGreyModeMenu* m_modeMenu = nullptr;
  ISetupScreen* m_setupScreen = nullptr;
  IMenuScreen* m_picker = nullptr;
  IGreyWizard* m_wizard = nullptr;
  // Objects of the controller's (a left wizard, a replaced picker) deleted at the next turn of the
  // event loop, since one of their own calls may still be on the stack; what is left of them goes
  // with the controller.
  CRetiredObjects m_retired;
  // A wizard is being left (its LeaveBrandMode runs), and the offer that waits for it to end.
  uint8_t m_leavingWizard = 0;
  uint8_t m_offerPending = 0;
  CTimer* m_shortTimer = nullptr;
  CTimer* m_clockTimer = nullptr;
  CTimer* m_blinkTimer = nullptr;
  CTimer* m_indicatorTimer = nullptr;
  CTimer* m_searchTimer = nullptr;
  CTextString* m_lockedText = nullptr;
  CTextString* m_softKeyWords[kSoftKeyWords] = {};
  CTextString* m_keyNames[9] = {};
  CTextString* m_editText = nullptr;
  CTextString* m_resultTexts[3] = {};
  CTextString* m_deleteTexts[6] = {};
  CTextString* m_moveTexts[6] = {};
  CTextString* m_addTexts[5] = {};

  int m_section = kGreySectionDevice;
  int m_mode = BuildTraits::kModeUse;
  CRtDevice* m_currentDevice[kSections] = {};
  CPlainPanel* m_panel = nullptr;
  uint32_t m_panelRecord = 0;
  uint8_t m_showHidden = 0;
  uint8_t m_busy = 0;
  uint8_t m_startsInHome = 0;
  uint8_t m_hasAliases = 0;
  uint8_t m_lowMemory = 0;
  uint8_t m_firstDevicePending = 0;
  uint8_t m_started = 0;
  uint8_t m_setupOpen = 0;
  uint32_t m_lastShownDevice = 0;
  uint32_t m_lastShownPanel = 0;
  uint32_t m_lastButtonId = 0;
  uint32_t m_lastMenuValue = 0;
  CActionList* m_list = nullptr;
  uint32_t m_listRecord = 0;
  CStateButton* m_listButton = nullptr;
  uint8_t m_playing = 0;
  uint8_t m_pressHeld = 0;
  uint8_t m_macroEditing = 0;
  CRtDevice* m_editedGroup = nullptr;
  uint8_t m_editorOpen = 0;
  uint8_t m_softKeyHeld[2] = {};
  uint8_t m_pageKeyHeld[2] = {};
  uintptr_t m_learnTarget = 0;
  uint8_t m_longPress = 0;
  uint8_t m_lockedShown = 0;
  uint8_t m_editBlinkPhase = 0;
  int m_renameKind = kRenameNone;
  int m_deleteKind = kDeleteNone;
  int m_editedKey = -1;
  int16_t m_addStep = 0;
  uint8_t m_addAnswer = 0;
  CRtDevice* m_addSource = nullptr;
  int32_t m_countdown = 0;
  uint8_t m_scheduleStale = 0;
  std::vector<uint32_t> m_dueTimers;
  CRtDevice* m_wizardDevice = nullptr;
  uint8_t m_learnBuffer[kLearnBufferBytes] = {};

  // Box state.
  uint8_t m_boxOpen = 0;
  uint8_t m_textEditorOpen = 0;
  uint8_t m_boxMarks[kBoxMarks] = {};
  CEventHandler* m_answerHandler = nullptr;
  CFrameWidget* m_boxFrame = nullptr;
  CFrameWidget* m_boxLines[kMaxBoxLines] = {};
  CStateButton* m_boxButtons[4] = {};
  // "Cancel" (the box's), then the caller's answer texts or choices.
  CTextString* m_boxTexts[4] = {};
  // "Button32", "Button33", "Button52", "Button53", "Panel5".
  CBitmap* m_boxImages[5] = {};
  CKeyboard* m_keyboard = nullptr;
  CKeyboard* m_answeredKeyboard = nullptr;
  CTextString* m_enterText = nullptr;

  // ----- Input and event handling; devices and groups, macro saving, timers, battery and memory
  // (grey_ui_input.cpp, grey_ui_edits.cpp, grey_ui_timers.cpp) -----
  // Texts a box of these operations shows, deleted when the box is answered or with the controller.
  template <int N>
  struct OwnedTexts {
    OwnedTexts() = default;
    OwnedTexts(const OwnedTexts&) = delete;
    OwnedTexts& operator=(const OwnedTexts&) = delete;
    ~OwnedTexts() {
      for (CTextString* text : texts) delete text;
    }
    CTextString*& operator[](int index) { return texts[index]; }
    operator CTextString**() { return texts; }
    CTextString* texts[N] = {};
  };
  // The "UP" and "DOWN" texts among the six move texts.
  static constexpr int kMoveTextDown = 4;
  static constexpr int kMoveTextUp = 5;

  // Event handling.
  void OnKeyEvent(CKeyEvent* event);
  void OnButtonEvent(CButtonEvent* event);
  void OnWidgetPenEvent(CWidgetPenEvent* event);
  void OnTabPressed(int tab);
  void OnTimerEvent(uint32_t id);
  void OnShortTimer();
  void OnMenuValue(uint32_t value);
  void OnDeviceChosen(CRtDevice* device);
  const CTextString* LabelWord(int word) const;
  void OnModeChosen(int mode);
  void OnLowMemoryEvent();
  void OnAnswerEvent(uint8_t answer);
  // HandleInput by mode.
  bool IsAnySoftKeyHeld() const;
  bool RefuseHomeButton(CStateButton* button);
  void InputPlayOrEdit(CStateButton* button, int key, bool pressed, int mode);
  void InputEdit(CStateButton* button, int key);
  void InputLearn(CStateButton* button, int key);
  void InputLabel(CStateButton* button, int key, CFrameWidget* frame);
  void InputDelete(CStateButton* button, int key);
  void InputMove(int key, bool pressed);
  void StartPlaying(CStateButton* button, bool tryMode);
  void DropCurrentList();
  // Opens the group's list of a key in the action editor (editing: macro editing starts).
  void OpenGroupKeyList(CRtDevice* group, int key, bool editing);
  bool StoreLearnedCode(uintptr_t target);
  // Timers, battery and memory.
  void AnswerBattery();
  void OpenLowMemoryBox();
  void AnswerLowMemory(uint8_t answer);
  static void DeleteOwnTexts(CTextString** texts, int count);
  // Edits.
  void AnswerDelete(uint8_t answer);
  void AnswerRename(uint8_t answer);
  void AnswerMove(uint8_t answer);
  void AnswerMacroSave(uint8_t answer);
  // The macro section's left label: "OPEN" with a current group in USE mode, else nothing.
  void WriteOpenLabel();
  // The choice texts and the add prompts.
  void DeleteAddStepTexts();
  void ShowNotEnoughMemory();
  void AddStepChoose(uint8_t choice);
  // False while the add steps go on in another box.
  bool AddStepSource(uint8_t answer, CRtDevice** result, CRtDevice** before);
  void AddStepCopy(uint8_t answer, CRtDevice** result);

  // The hard key whose press opened a list, and that list (-1, null: a button or none).
  int m_pressKey = -1;
  const CActionList* m_pressList = nullptr;
  // Learning: the button's state before, the prompt and its blink phase.
  int m_learnSavedState = 0;
  uint8_t m_learnPrompt = 0;
  uint8_t m_learnPhase = 0;
  CTextString m_emptyText;
  // The element whose list is open in the action editor: a button record, or a key of a device
  // (kChosenDeviceKey: the device's own list).
  uint32_t m_editedButtonRecord = 0;
  CRtDevice* m_editedListDevice = nullptr;
  // What the rename and delete boxes concern.
  const CTextString* m_renameOld = nullptr;
  CStateButton* m_renameButton = nullptr;
  CFrameWidget* m_renameFrame = nullptr;
  CStateButton* m_deleteButton = nullptr;
  CRtDevice* m_deleteDevice = nullptr;
  // The configuration's timers run by the runtime's planner and countdown, shared with the colour
  // controller; what the grey build does around them is answered here.
  class AlarmHost : public ITimerAlarmHost {
   public:
    explicit AlarmHost(CGreyUserInterface& ui) : m_ui(ui) {}
    CKVFStore* GetAlarmStore() override { return m_ui.m_store; }
    int32_t GetAlarmCountdown() override { return m_ui.m_countdown; }
    void SetAlarmCountdown(int32_t value) override { m_ui.m_countdown = value; }
    int GetAlarmMode() override { return m_ui.m_mode; }
    bool IsListPlaying() override { return m_ui.m_playing != 0; }
    bool AreAlarmsBlocked() override;
    void ShowWaitingAlarmIcon(bool show) override;
    void PlayDueEntry(CActionList* list, uint32_t offset) override;
    void RestartClockTick() override;

   private:
    CGreyUserInterface& m_ui;
  };
  void SyncScheduleStale();
  AlarmHost m_alarmHost{*this};
  CTimerAlarms m_alarms{m_alarmHost};
  OwnedTexts<5> m_batteryTexts;
  OwnedTexts<5> m_lowMemoryTexts;
  OwnedTexts<4> m_saveTexts;
  // The add prompts and the "Not enough memory" lines.
  OwnedTexts<5> m_addLines;
};

}  // namespace kestro::firmware
