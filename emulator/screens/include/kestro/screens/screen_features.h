#pragma once
// CScreenFeatures: the controller's panel and press operations. Showing a panel of a device (with
// the section switch, the soft-key labels of the device and the home group, the page counter and
// the sliding transitions), paging with soft keys 7 and 8, parking the soft-key labels, and the
// presses of configuration buttons and hard keys in USE and TRY: which action list plays, how the
// shared player runs and stops, and the jump a list ends with. The other feature operations are
// still the stand-ins'.

#include <array>
#include <cstdint>

#include "kestro/screens/controller_clock.h"
#include "kestro/screens/standin_parts.h"

namespace kestro::firmware {

class CActionList;
class CPlainPanel;

class CScreenFeatures : public CStandInFeatures {
 public:
  // Special jump targets of an action list.
  static constexpr uint32_t kJumpMouseMode = 0xFFFFFFFFu;
  static constexpr uint32_t kJumpPrevious = 0xEEEEEEEEu;
  static constexpr uint32_t kJumpNext = 0xDDDDDDDDu;
  static constexpr uint32_t kPageRepeatMs = 100;
  static constexpr int16_t kCounterX = 4;
  static constexpr int16_t kCounterY = 45;

  explicit CScreenFeatures(CUserInterface& ui) : CStandInFeatures(ui) {}
  ~CScreenFeatures() override;

  // --- Panels, paging and soft-key labels ---
  void ShowPanel(CRtDevice* device, uint32_t panel, bool force, bool deviceActions) override {
    ShowPanel(device, panel, force, deviceActions, 0);
  }
  // transition: 0 none, 1 as for the next panel, -1 as for the previous one.
  void ShowPanel(CRtDevice* device, uint32_t panel, bool force, bool deviceActions, int transition);
  void StepPanel(bool next, bool held) override;
  void UpdatePagingLabels() override { UpdatePageButtons(true); }
  void HidePagingLabels() override { UpdatePageButtons(false); }
  void ParkSoftKeyLabels() override { SaveAllKeyLabels(true); }
  void RestoreSoftKeyLabels() override { SaveAllKeyLabels(false); }
  void RefreshPageCounter() override;
  void UpdatePageButtons(bool show);
  void SaveAllKeyLabels(bool save);
  // Slots 0 and 1 only, each when its flag is set.
  void SaveKeyLabels(bool save, bool key0, bool key1);

  // --- Presses and playing ---
  void OnPress(CStateButton* button, int key, bool pressed, CFrameWidget* frame) override;
  bool IsPlayerRunning() override;
  void StopPlaying(bool allowJump) override;
  void PlayDeviceActions(CRtDevice* device);
  // The jump that ends a list: the next or previous panel, mouse mode, or a panel of a device.
  void PerformJump(uint32_t jumpDevice, uint32_t jump);
  // Performs a button's jump without playing its list.
  void FollowButtonJump(CStateButton* button);

  // --- Macro and timer editing (the macro section's list editor, EDIT mode's in-place editing) ---
  // Opens (true) or closes the list editor on the loaded list, with the soft-key labels that go
  // with it; only with a list loaded.
  void ShowListEditor(bool open);
  void ShowListEditor() override { ShowListEditor(true); }
  void CloseListEditor() override { ShowListEditor(false); }
  void RefreshListEditor() override;
  // Starts or ends editing the loaded list in place (only on a change).
  void SetEditInPlace(bool on);
  void EnterInPlaceEdit() override { SetEditInPlace(true); }
  // Ends in-place editing: asks whether to save a changed list, else re-applies the mode.
  void FinishListEdit() override;
  void SaveQuestionAnswered(bool save) override;
  // The list is one timer action (the editor shows its START or STOP entry).
  static bool IsTimerList(const CActionList* list);
  // The list's owner: a button record, or a hard key (9 the device's own list) of a device.
  uint32_t GetOwnerButton() const { return m_ownerButton; }
  int GetOwnerKey() const { return m_ownerKey; }

  // --- Learning and labels (LEARN and LABEL presses, the learn result, the label editor's answer) ---
  static constexpr size_t kLearnBufferBytes = 1248;
  static constexpr int kLearnParameter = 5000;
  static constexpr uint32_t kLearnBlinkMs = 400;
  static constexpr uint32_t kLearnResultMs = 1000;
  // Label kinds.
  static constexpr int kLabelNone = -1;
  static constexpr int kLabelButton = 0;
  static constexpr int kLabelSoftKey = 1;
  static constexpr int kLabelDevice = 3;
  static constexpr int kLabelFrame = 6;
  // The learn result: stores the learned code (success) or gives it up.
  void Learn(bool success) override;
  void LearnBlinkTick() override;
  void StoreLabel() override;
  // A device marked needs programming: the mark goes (in memory and in the store), the device
  // becomes the wizard's device and the return point, and the code setup is offered for it.
  void StartDeviceSetup(CRtDevice* device) override;
  // The code-database wizard's offer to install codes for the device (its step 8).
  virtual void OfferCodeSetup(CRtDevice*) {}
  // Starts learning into the button or, without one, into hard key `key`; false when the hardware
  // layer refused (nothing changed).
  bool StartLearn(CStateButton* button, int key);
  bool IsLearnTargetSet() const { return m_learnButton != nullptr || m_learnKey >= 0; }
  int GetLabelKind() const { return m_labelKind; }
  // Closed again by either answer of the keyboard box.
  bool IsLabelEditorOpen() const;
  uint8_t* GetLearnBuffer() { return m_learnBuffer.data(); }

  // --- Clock and timer alarms (controller_clock.cpp) ---
  void RescheduleTimers(bool request) override;
  void ClockTick() override;
  void UpdateClock() override;
  void DrawClock() override;
  CControllerClock& Clock() { return m_clock; }
  // A due timer entry's list (owned from here on) becomes the current list and plays, not as a
  // press; an open mode menu closes, the alarm icon shows.
  void PlayTimerList(CActionList* list, uint32_t offset);

  // --- For the tests and the feature Parts that follow ---
  uint32_t GetShownPanel() const { return m_panelId; }
  CActionList* GetActionList() const { return m_list; }
  const CTextString* GetSavedLabel(int slot) const { return slot >= 0 && slot < 4 ? m_savedLabels[slot] : nullptr; }

 private:
  bool ShowHidden(CRtDevice* device) const;
  // Step 7 of showing a panel: true when keys 7 or 8 got a device or home label.
  bool SetPanelKeyLabels(CRtDevice* device);
  void UpdateCounterText(CRtDevice* device, bool showHidden, bool hidden);
  void DropList();
  void StartList(bool pressStart);
  void OnLearnPress(CStateButton* button, int key);
  void OnLabelPress(CStateButton* button, int key, CFrameWidget* frame);
  // A button in the write-protected home section: its jump with device aliases, else the error beep.
  bool RefuseProtectedHomeButton(CStateButton* button);
  // Writes the learned list and binds it to the target inside one edit; false when a write failed.
  bool StoreLearnedCode();
  void RestoreLearnTarget();
  void ForgetPanelTargets();
  void ReplaceLabel(const CTextString* text);

  // --- Macro and timer editing ---
  // Presses in EDIT mode (every section), and in the macro section in USE and TRY; the second
  // answers whether it took the press.
  void OnEditPress(CStateButton* button, int key, bool pressed);
  bool OnMacroSectionPress(CStateButton* button, int key, bool pressed);
  void OnListSoftKey(int key, bool pressed);
  void LoadListForEdit(CStateButton* button, int key);
  void AppendAlias(CStateButton* button, int key);
  void TakeList(CActionList* list, const CTextString* name);
  void PlayLoadedList();
  void ShowPlayingLabels();
  bool EditorShowsTimer() const;
  // The paging keys while the editor is open: the timer entries, or the editor's scroll keys.
  void UpdateEditorPageButtons();
  void SwitchTimerEntry();
  bool BindSavedList(uint32_t offset);
  void DeleteSaveTexts();
  // The loaded list's owner for saving: a button record, or a hard key of a device (-1 none).
  uint32_t m_ownerButton = 0;
  int m_ownerKey = -1;
  CRtDevice* m_ownerDevice = nullptr;
  CTextString* m_saveTexts[4] = {};

  CActionList* m_list = nullptr;
  uint32_t m_listOffset = 0;
  // What pressed the playing list: a button, or a hard key (-1 none).
  CStateButton* m_pressButton = nullptr;
  // The button that shows itself pressed while its list plays (its selection mark taken away).
  CStateButton* m_markedButton = nullptr;
  int m_pressKey = -1;
  uint32_t m_panelId = 0;
  uint8_t m_panelHidden = 0;
  const CTextString* m_savedLabels[4] = {};
  CDeviceFont* m_savedFonts[4] = {};
  // The clock and the timer alarms.
  CControllerClock m_clock{m_ui, *this};

  // Learning: the target is a button, or a hard key (number, -1 none).
  CStateButton* m_learnButton = nullptr;
  int m_learnKey = -1;
  // The button learned into went with its panel; the result only ends the learn.
  bool m_learnLost = false;
  int m_learnSavedState = 0;
  uint8_t m_learnPhase = 0;
  std::array<uint8_t, kLearnBufferBytes> m_learnBuffer{};
  // The label editor: what is renamed, and the old text (not owned).
  int m_labelKind = kLabelNone;
  const CTextString* m_labelOld = nullptr;
  CStateButton* m_labelButton = nullptr;
  CFrameWidget* m_labelFrame = nullptr;
  int m_labelKey = -1;
  bool m_labelEditorOpen = false;

  // --- Adding, deleting and moving devices and groups (ADD, DEL, MOVE) ---
 public:
  static constexpr uint32_t kMoveRepeatMs = 100;
  // ADD: the choice box of the section's three choices.
  void StartAdd() override;
  // The ADD step machine, run whenever a box closes during ADD and in USE and DEL after any box.
  void ContinueAdd();
  void RunAddStep() override { ContinueAdd(); }
  void OnAddDeviceChosen(CRtDevice* device) override { m_chosenDevice = device; }
  // DEL: the confirmed deletion of the kind the press chose.
  void DeleteConfirmed() override;
  // MOVE: the prompt with the picker; its soft keys; the answer (store: "Accept").
  void StartMove() override;
  void MovePickerStep(bool up) override;
  void OnMovePickerChoice() override;
  void FinishMove(bool store) override;
  int GetDeleteKind() const { return m_deleteKind; }
  CRtDevice* GetChosenDevice() const { return m_chosenDevice; }

 private:
  void OnDeletePress(CStateButton* button, int key);
  void OnMovePress(int key, bool pressed);
  void OpenAddPicker(int section, uint8_t choice);
  void ShowAddMemoryNotice();
  // Step 8 of ADD: the result joins the section's menu; ADD gives way to USE.
  void EndAdd(CRtDevice* result, CRtDevice* before);
  void DeleteAddTexts();
  void DeleteMoveTexts();
  void SetMoveLabels();
  // The button chosen for deletion is still on the shown panel.
  bool IsDeleteButtonShown() const;

  // Texts the ADD and MOVE boxes and labels borrow; freed with the features at the latest.
  struct EditTexts {
    EditTexts() = default;
    EditTexts(const EditTexts&) = delete;
    EditTexts& operator=(const EditTexts&) = delete;
    ~EditTexts() { Clear(); }
    void Clear();
    CTextString*& operator[](int index) { return items[index]; }
    CTextString** Lines() { return items; }
    CTextString* items[6] = {};
  };
  EditTexts m_addTexts;
  // The first answer of the running ADD: 1 create, 2 copy, 3 restore.
  uint8_t m_addFirstChoice = 0;
  CRtDevice* m_chosenDevice = nullptr;
  EditTexts m_moveTexts;
  int m_deleteKind = -1;
  int m_deleteKey = -1;
  CStateButton* m_deleteButton = nullptr;
  uint32_t m_deleteButtonRecord = 0;
  uint32_t m_deletePanel = 0;
};

// The real screens over the stand-ins that are still left: the navigation screen, the section
// menus and pickers, the mode menu and the panel and press features.
class CScreenParts : public CStandInParts {
 public:
  INavigationScreen* CreateNavigationScreen(CUserInterface& ui, CWidget* root, int section) override;
  IMenuScreen* CreateMenuScreen(CUserInterface& ui, CWidget* root, int section, bool picker) override;
  IModeMenu* CreateModeMenu(CUserInterface& ui, CWidget* root) override;
  IControllerFeatures* CreateFeatures(CUserInterface& ui) override;
};

}  // namespace kestro::firmware
