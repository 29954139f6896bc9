#pragma once
// CActionList: the ordered actions of a button, a hard key, a device, a timer entry or an alias,
// with the list's jump target (the panel, or special place, that the controller shows after the
// list has played) and where the list is referenced in the image.
//
// One player, shared by the whole firmware, plays at most one list at a time. It performs one
// action per step and waits before the next; the steps after the first are carried by timer 1 of
// the shared player instance. An alias plays its own list before the rest of the current list,
// through a stack of interrupted lists. Waits: 250 ms after an IR code (none while a single code
// is held by the pen), a delay plus 1 ms, a beep's duration plus 1 ms, 10 ms to return from an
// alias. Stopping a send holds the hardware layer awake for 500 ms more.

#include <cstdint>

#include "kestro/firmware/events.h"
#include "kestro/firmware/item_list.h"

namespace kestro::firmware {

class CAction;
class CEndMarkerAction;
class CIRCodeAction;
class CKVFStore;
class CStateButton;
class CTextString;
class CTimer;
class CWidget;

class CActionList : public CEventHandler {
 public:
  static constexpr int kMaxEntries = 255;
  // Capacity of the text an IR code is formatted into.
  static constexpr int kCodeTextCapacity = 41;

  // The first construction builds the shared player state. Every construction clears the
  // single-held flag.
  explicit CActionList(uint32_t recordOffset);
  // Deletes the actions (each by its kind) and the texts.
  ~CActionList() override;
  CActionList(const CActionList&) = delete;
  CActionList& operator=(const CActionList&) = delete;

  // Frees the shared player state (called once at exit, before the System object goes).
  static void FreeShared();

  // Timer events of the shared player instance.
  bool HandleEvent(CFirmwareEvent* event) override;
  void OnTimer(uint32_t id);

  // Starts playing this list. False, changing nothing, while a list plays or when this list holds
  // no action. `pressStart`: started by a pen press (a single IR code is then held until Stop).
  bool Play(bool pressStart);
  // Stops the player; an IR send in progress ends and the keep-awake hold lasts 500 ms more.
  static void Stop(bool keepEditorMark);
  static bool IsPlaying();
  static bool IsSingleHeld();
  static bool IsSending();
  // The list being played; null when idle. -1 when idle, 0 for the list started by Play.
  static CActionList* GetPlaying();
  static int GetDepth();
  static CActionList* GetPlayer();
  static CEndMarkerAction* GetEndMarker();
  // The shared player's repeat timer (id 2), which the action editor runs.
  static CTimer* GetRepeatTimer();

  bool HasActions(bool countJump) const;
  // IR code actions, aliases followed; -1 as soon as another kind is met at any level.
  int16_t CountIRCodes();
  void Rewind();
  CAction* NextAction();
  int GetActionCount() const { return m_actions.GetCount(); }
  // Actions plus one for a jump target.
  int GetCount() const { return m_count; }
  const CItemList& Actions() const { return m_actions; }

  // Appends (or, for a list shown as a timer entry, replaces the entry's action). Refuses a
  // missing action, a full list and, with checkCycle, an alias without a list or one that leads
  // back to this list.
  bool AddAction(CAction* action, bool checkCycle);
  // Whether this list, or a list that one of its aliases plays (followed down), has the owner
  // reference. With an owner field of 0 the id alone is compared.
  bool LeadsTo(uint32_t ownerId, uint32_t ownerField) const;

  // Sets (panel not 0) or clears the jump target. For a panel record the device's and panel's
  // names are read from the store (null: the System's store).
  void SetJump(uint32_t device, uint32_t panel, CKVFStore* store = nullptr);
  uint32_t GetJumpPanel() const { return m_jumpPanel; }
  uint32_t GetJumpDevice() const { return m_jumpDevice; }
  CTextString* GetJumpPanelName() const { return m_jumpPanelName; }
  CTextString* GetJumpDeviceName() const { return m_jumpDeviceName; }

  // Replaces the title with a copy of the text.
  void SetName(const CTextString* name);
  CTextString* GetName() const { return m_title; }
  void SetTryMode(bool on) { m_tryMode = on ? 1 : 0; }
  bool IsTryMode() const { return m_tryMode != 0; }
  void SetOwnerReference(uint32_t ownerId, uint32_t ownerField) {
    m_ownerId = ownerId;
    m_ownerField = ownerField;
  }
  uint32_t GetOwnerId() const { return m_ownerId; }
  uint32_t GetOwnerField() const { return m_ownerField; }
  uint32_t GetRecordOffset() const { return m_recordOffset; }
  // The store moves a list that outgrew its record.
  void SetRecordOffset(uint32_t offset) { m_recordOffset = offset; }
  uint32_t GetDeviceContext() const { return m_deviceContext; }
  uint16_t GetTimerEntryMode() const { return m_timerEntryMode; }
  void SetTimerEntryMode(uint16_t mode) { m_timerEntryMode = mode; }

  // --- The action editor ---
  //
  // One panel of the firmware lists the actions of one list (the edited list) in rows, lets the
  // user select a row, move the action up and down, delete it, add delays of 500 ms and step a
  // delay by 100 ms, and set the two entries of a timer (days and minute); it changes the objects
  // in memory only. Its widgets are made once and freed by FreeShared. The controller opens it,
  // editable or read-only, under a parent; while a list plays it marks the action being performed.
  // Ids of its buttons: 1 up, 2 down (soft keys 7 and 8; in the grey build its own scroll
  // buttons), 3 Up, 4 Down, 5 "Delay", 6 "Delete", 7 "+", 8 "-", 9 to 16 the day buttons "MON" to
  // "WKL" (grey: day pictures).
  static constexpr int kEditorRows = 6;
  static constexpr int kRowTextCapacity = 41;
  static constexpr uint32_t kEditorRepeatTimerId = 2;

  // Opens (or, with refresh, redraws) the editor on the list under the parent at (0, 77); first
  // row -1 shows the last page. Nothing (false) when it is open already and refresh is false.
  static bool ShowEditor(CActionList* list, CWidget* parent, bool editable, bool refresh, int firstRow);
  static void CloseEditor();
  // Updates the scroll keys (the flag: scrolling is allowed).
  static void RefreshEditor(bool canScroll);
  static bool IsEditorOpen();
  static CActionList* GetEditedList();
  // A list shown as a timer entry: the other entry (START or STOP) becomes the shown one.
  static void SwitchTimerEntry();
  static bool HasSelectedWidget();
  static void RefreshMinuteSpinner();
  // For a list shown as a timer entry: whether the shown entry has an action; removing it.
  bool TimerEntryHasActions() const;
  bool ClearTimerEntryActions();
  // Toggles a day bit (0 Monday .. 6 Sunday, 7 weekly) of the shown entry; the bit's new state.
  bool ToggleEntryDay(int day);
  void SetEntryMinutes(int minutes);

  // Editing steps on the selected row (what the editor's buttons do).
  static void DeleteSelectedAction();
  static void MoveSelectedActionUp();
  static void MoveSelectedActionDown();
  static void StepSelectedDelay(bool up);
  static void UpdateEditButtons();
  // Selects row r (-1 or out of the view: none); a second touch on the selected row deselects.
  static void SelectRow(int row, bool touchSound);
  // Scrolls one row; with keepSelection the selection stays on its action.
  static bool ScrollRows(bool down, bool keepSelection);
  // The text of a row slot for an action (null: the jump target), at most 40 characters.
  static void SetRowText(int slot, const CAction* action);

  // What the editor shows (for the controller and tests).
  static int GetTopRow();
  static int GetSelectedRow();
  static CAction* GetSelectedAction();
  static const char* GetRowText(int row);
  static bool IsRowShown(int row);
  static CWidget* GetEditorRoot();
  // The editor's buttons by id (1 to 16; 1 and 2 are soft keys and have none).
  static CStateButton* GetEditorButton(int id);
  static CWidget* GetRowFrame(int row);

  // Appends the text of an IR code ("RC5 ", "RC5X ", "RC6 ", "RCA ", "UDB " with words of the
  // code, or the code's name) to a zero-terminated buffer while it stays below capacity - 1.
  static void AppendIRCodeText(const CIRCodeAction* action, char* text, int capacity);

 private:
  static void BuildShared();
  // The editor's part of a player step at depth 0, of Play and of Stop.
  static void MarkPlayedRow(CActionList* list, bool start);
  static void EndPlayMark(bool keep);
  // The editor's events (buttons, rows, spinner, selection, keys) and its repeat timer.
  bool HandleEditorEvent(CFirmwareEvent* event);
  static void OnRepeatTimer();
  // The editor shows the list's last page with the action just appended selected.
  void ShowAppended();
  static void FreeEditor();
  static void StartList(CActionList* list, uint32_t device);
  static void Step();
  static void PlayIRCode(CActionList* list, CIRCodeAction* action);
  void ClearJump();

  uint16_t m_timerEntryMode = 0;
  uint32_t m_recordOffset;
  uint32_t m_deviceContext = 0;
  CTextString* m_title = nullptr;
  CItemList m_actions;
  ListPosition m_position = nullptr;
  uint32_t m_jumpPanel = 0;
  CTextString* m_jumpPanelName = nullptr;
  uint32_t m_jumpDevice = 0;
  CTextString* m_jumpDeviceName = nullptr;
  uint16_t m_count = 0;
  uint8_t m_tryMode = 0;
  uint32_t m_ownerId = 0;
  uint32_t m_ownerField = 0;
};

}  // namespace kestro::firmware
