// Macro and timer editing: the macro section's list editor (OPEN, PLAY, STOP, the timer entries and
// DEL), EDIT mode's in-place editing with the presses it records as aliases, and the save question
// (see screen_features.h).

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/store_layout.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/screen_features.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
constexpr int kHomeSection = 0;
constexpr int kMacroSection = 2;
constexpr uint32_t kEditBlinkMs = 400;
constexpr int kStartEntry = 1;
constexpr int kStopEntry = 2;

// Of the hard keys, 2 to 6 are the ones whose lists can be opened from the macro section; 0 and 1
// serve the editor itself.
bool IsSendKey(int key) { return key >= 2 && key <= 6; }

// Gives null when there is no system object, so callers need no check of their own before asking.
CDeviceFont* SystemFont(int index) {
  CSystem* system = CSystem::Get();
  return system ? system->GetFont(index) : nullptr;
}

void PlayAttention() {
  if (CSystem* system = CSystem::Get()) system->PlayAttentionBeep();
}

bool IsEmptyText(const CTextString* text) { return !text || text->GetLength() == 0; }
}  // namespace

bool CScreenFeatures::IsTimerList(const CActionList* list) {
  // A timer is recognised by its content alone: exactly one action, of the timer kind, and no
  // jump. A list with a timer action and a second action therefore counts as a macro.
  if (!list || list->GetActionCount() != 1 || list->GetJumpPanel() != 0) return false;
  ListPosition position = list->Actions().GetHeadPosition();
  const auto* action = position ? static_cast<const CAction*>(list->Actions().GetAt(position)) : nullptr;
  return action && action->GetKind() == kActionTimer;
}

// True only while the editor is open on a list with a timer entry selected; this decides between
// DEL and PLAY on soft key 1 and how keys 7 and 8 work.
bool CScreenFeatures::EditorShowsTimer() const {
  return m_ui.IsListEditorOpen() && m_list && m_list->GetTimerEntryMode() != 0;
}

// --- Presses ---

bool CScreenFeatures::OnMacroSectionPress(CStateButton* button, int key, bool pressed) {
  // Both edges of soft keys 0 and 1 go on, because a field with the input focus needs the release
  // as well as the press.
  if (!button && (key == 0 || key == 1)) {
    OnListSoftKey(key, pressed);
    return true;
  }
  // False hands the press back to the caller for its normal handling; true means it was used up
  // here, even when it only led to a beep or to nothing.
  if (!pressed || !m_ui.IsSoftKeyHeld(0) || m_ui.IsPlaying() || m_ui.IsListEditorOpen()) return false;
  // "OPEN" held: the list opens in the editor instead of playing.
  CKVFStore* store = m_ui.GetStore();
  // A list that is already loaded must not be replaced, so the press is swallowed.
  if (!store || m_ui.HasActionList()) return true;
  if (button) {
    m_ownerButton = button->GetId();
    TakeList(store->ReadButtonActions(button->GetId()), button->GetText(0));
    ShowListEditor(true);
    return true;
  }
  CRtDevice* group = m_ui.GetCurrentDevice(kMacroSection);
  if (!IsSendKey(key) || !group || !group->GetKeyActions(key)) {
    WidgetSystem().PlayErrorBeep();
    return true;
  }
  m_ownerKey = key;
  m_ownerDevice = group;
  TakeList(store->ReadKeyActions(group->GetRecordOffset(), key, false), m_ui.GetKeyName(key));
  ShowListEditor(true);
  return true;
}

// Soft key 0 closes the editor. Soft key 1 is tested in a fixed order: DEL for a timer entry with
// actions in EDIT mode, then STOP while playing, then PLAY for a macro. Releases matter only to a
// focused field.
void CScreenFeatures::OnListSoftKey(int key, bool pressed) {
  // A field of the editor that holds the input focus takes the key.
  if (m_list && m_ui.HasActionList() && CActionList::HasSelectedWidget()) {
    CKeyEvent event(static_cast<uint8_t>(key), pressed ? 1 : 0);
    CFirmwareEvent::Forward(&event, m_list);
    return;
  }
  if (!pressed) return;
  const bool editor = m_ui.IsListEditorOpen();
  if (key == 0) {
    if (m_ui.IsPlaying() || !editor) return;
    // CLOSE.
    if (m_ui.IsInPlaceEdit()) {
      // Editing in place may have changed the list, so closing runs through FinishListEdit, which
      // can ask about saving; a list that was only opened is closed directly.
      FinishListEdit();
    } else {
      ShowListEditor(false);
    }
    return;
  }
  const bool edit = m_ui.GetMode() == BuildTraits::kModeEdit;
  if (edit && EditorShowsTimer() && m_list->TimerEntryHasActions()) {
    // DEL: the shown entry loses its action.
    m_list->ClearTimerEntryActions();
    m_ui.SetKeyLabel(1, nullptr, nullptr, nullptr, 0);
    // The saved label is cleared along with the one on screen, so that DEL does not return for an
    // entry that is now empty.
    m_savedLabels[1] = nullptr;
    m_savedFonts[1] = nullptr;
    CActionList::ShowEditor(m_list, m_ui.GetRoot(), edit, true, 0);
    return;
  }
  if (m_ui.IsPlaying()) {
    StopPlaying(true);
    return;
  }
  if (editor && m_list && m_list->HasActions(true) && !EditorShowsTimer()) PlayLoadedList();
}

// The first press loads the list of the pressed button or key. Once a list is loaded, presses in
// other sections are recorded into it as aliases, while in the macro section itself they are not,
// except for a timer that belongs to another device.
void CScreenFeatures::OnEditPress(CStateButton* button, int key, bool pressed) {
  if (m_ui.IsKeyboardBoxOpen()) return;
  const int section = m_ui.GetSection();
  if (section == kMacroSection && !button && (key == 0 || key == 1)) {
    OnListSoftKey(key, pressed);
    return;
  }
  if (!pressed) return;
  if (!m_ui.HasActionList() || !m_list) {
    LoadListForEdit(button, key);
    return;
  }
  CRtDevice* current = m_ui.GetCurrentDevice(section);
  // A timer opened on one device can take presses made on a different one, even when that one is
  // in the macro section.
  const bool timerElsewhere = m_ui.IsEditingTimerList() && m_ui.GetEditedDevice() != current;
  if (section != kMacroSection || timerElsewhere) {
    AppendAlias(button, key);
    return;
  }
  if (!button && IsSendKey(key)) WidgetSystem().PlayErrorBeep();
}

// Makes the list the loaded one and tells the interface so. A null list leaves the previous state
// alone, so callers can pass a failed read straight in; ShowListEditor then finds nothing new to
// open.
void CScreenFeatures::TakeList(CActionList* list, const CTextString* name) {
  if (!list) return;
  if (name) list->SetName(name);
  m_list = list;
  m_listOffset = list->GetRecordOffset();
  m_pressButton = nullptr;
  m_pressKey = -1;
  m_ui.SetActionListLoaded(true);
}

// Reads or creates the list of the pressed item, notes its owner, shows the editor and only then
// turns on in-place editing. The owner is needed later by BindSavedList, which writes the list's
// new place into it.
void CScreenFeatures::LoadListForEdit(CStateButton* button, int key) {
  CKVFStore* store = m_ui.GetStore();
  CRtDevice* device = m_ui.GetCurrentDevice(m_ui.GetSection());
  if (!store) return;
  CActionList* list = nullptr;
  const CTextString* name = nullptr;
  if (button) {
    const uint32_t record = button->GetId();
    CRtDevice* group = m_ui.GetCurrentDevice(kMacroSection);
    // Tag 0 means that the button has no list yet. Outside a timer group such a button goes on to
    // the normal read below.
    if (button->GetTag() == 0 && (!group || group->IsTimerGroup())) {
      // A button without a list in a timer group starts a new timer.
      list = new CActionList(0);
      list->AddAction(new CTimerAction(0), false);
      // The new list has no record of its own yet, so it is told which field of the button's
      // record will refer to it.
      list->SetOwnerReference(record + kStoreLayout.buttonListAt, 0);
    } else {
      list = store->ReadButtonActions(record);
    }
    name = button->GetText(0);
    m_ownerButton = record;
  } else if (device && key == BuildTraits::kDeviceKey) {
    list = store->ReadDeviceActions(device->GetRecordOffset());
    name = device->GetName();
  } else if (device && IsSendKey(key)) {
    list = store->ReadKeyActions(device->GetRecordOffset(), key, true);
    name = m_ui.GetKeyName(key);
  } else {
    return;
  }
  if (!list) {
    // The button's record was noted before the read; it is taken back so that no owner remains
    // without a list.
    m_ownerButton = 0;
    return;
  }
  if (!button) {
    m_ownerKey = key;
    m_ownerDevice = device;
  }
  TakeList(list, name);
  ShowListEditor(true);
  SetEditInPlace(true);
}

// Needs a loaded list, which OnEditPress has checked. A button gives a button alias, the device
// key with OPEN held gives an alias of the device as a whole, and other keys give a key alias.
void CScreenFeatures::AppendAlias(CStateButton* button, int key) {
  CKVFStore* store = m_ui.GetStore();
  CRtDevice* device = m_ui.GetCurrentDevice(m_ui.GetSection());
  if (!store || !device) return;
  const bool openHeld = m_ui.IsSoftKeyHeld(0);
  CAction* action = nullptr;
  if (button) {
    if (RefuseProtectedHomeButton(button)) return;
    action = new CAliasAction(store, device->GetRecordOffset(), button->GetId());
  } else if (key == BuildTraits::kDeviceKey && openHeld) {
    action = new CAliasAction(store, device->GetRecordOffset());
  } else {
    // A soft key is recorded only while it shows a label (it has a list); the other keys always.
    INavigationScreen* nav = m_ui.GetNavigation();
    const CTextString* label = nav && (key == 0 || key == 1) ? nav->GetKeyLabel(key) : nullptr;
    if (!IsDisplayOn() || ((key == 0 || key == 1) && IsEmptyText(label))) return;
    CRtDevice* home = m_ui.GetCurrentDevice(kHomeSection);
    action = new CAliasAction(store, device->GetRecordOffset(), static_cast<uint8_t>(key),
                              home ? home->GetRecordOffset() : 0);
  }
  if (!m_list->AddAction(action, true)) {
    // Full, or the alias would make the list play itself.
    WidgetSystem().PlayErrorBeep();
    // A refused action has not passed to the list, so it has to be deleted here.
    delete action;
    return;
  }
  if (!button && key == BuildTraits::kDeviceKey && openHeld && m_list->GetTimerEntryMode() == 0 &&
      device->GetPanelCount(true) > 0 && device->GetCurrentPanel() != 0) {
    // The macro ends on the device's current panel.
    m_list->SetJump(device->GetRecordOffset(), device->GetCurrentPanel(), store);
  }
  PlayAttention();
}

// --- Playing from the editor ---

void CScreenFeatures::PlayLoadedList() {
  if (!m_list) return;
  m_ui.SetDeviceActionsPending(false);
  m_ui.SetPlaying(true);
  if (!m_list->HasActions(false)) {
    // Only a jump.
    StopPlaying(true);
    return;
  }
  StartList(false);
}

void CScreenFeatures::ShowPlayingLabels() {
  // The label editor is left undisturbed by a list that starts playing while it is open.
  if (IsLabelEditorOpen()) return;
  m_ui.SetKeyLabel(0, nullptr, nullptr, nullptr, 0);
  CRtDevice* group = m_ui.GetCurrentDevice(kMacroSection);
  // STOP is not offered for a list played by holding a key, nor in a timer group.
  const bool stop = !CActionList::IsSingleHeld() && !(group && group->IsTimerGroup());
  m_ui.SetKeyLabel(1, stop ? m_ui.GetSoftKeyWord(CUserInterface::kWordStop) : nullptr, nullptr, nullptr, 0);
}

// --- The editor ---

void CScreenFeatures::ShowListEditor(bool open) {
  if (!m_ui.HasActionList() || !m_list) return;
  const int mode = m_ui.GetMode();
  const bool edit = mode == BuildTraits::kModeEdit;
  if (open) {
    // Shown again when open already (EDIT mode makes it editable).
    const bool wasOpen = m_ui.IsListEditorOpen();
    m_ui.SetListEditorOpen(true);
    CActionList::ShowEditor(m_list, m_ui.GetRoot(), edit, wasOpen || m_ui.IsInPlaceEdit(), 0);
    const bool timer = m_list->GetTimerEntryMode() != 0;
    const bool del = edit && timer && m_list->TimerEntryHasActions();
    const CTextString* close = m_ui.GetSoftKeyWord(CUserInterface::kWordClose);
    const CTextString* play = m_ui.GetSoftKeyWord(CUserInterface::kWordPlay);
    const CTextString* delText = m_ui.GetSoftKeyWord(CUserInterface::kWordDel);
    // PLAY appears only when a macro has something to play. An empty macro leaves key 1 blank, yet
    // the saved label below is PLAY all the same.
    const CTextString* key1 = del ? delText : (!timer && m_list->HasActions(true) ? play : nullptr);
    m_ui.SetKeyLabel(0, close, nullptr, nullptr, 0);
    m_ui.SetKeyLabel(1, key1, nullptr, nullptr, 0);
    m_savedLabels[0] = close;
    m_savedFonts[0] = nullptr;
    m_savedLabels[1] = del ? delText : (!timer ? play : nullptr);
    m_savedFonts[1] = nullptr;
    UpdatePageButtons(true);
    return;
  }
  if (!m_ui.IsListEditorOpen()) return;
  m_ui.SetListEditorOpen(false);
  const bool playing = m_ui.IsPlaying();
  const bool inPlace = m_ui.IsInPlaceEdit();
  CRtDevice* current = m_ui.GetCurrentDevice(m_ui.GetSection());
  // Once the user has moved to another device while editing a timer, OPEN is not offered there.
  const bool timerElsewhere = inPlace && m_ui.IsEditingTimerList() && m_ui.GetEditedDevice() != current;
  const bool offerOpen = !playing && !timerElsewhere && mode != BuildTraits::kModeAdd;
  m_ui.SetKeyLabel(0, offerOpen ? m_ui.GetSoftKeyWord(CUserInterface::kWordOpen) : nullptr, nullptr, nullptr, 0);
  m_ui.SetKeyLabel(1, playing ? m_ui.GetSoftKeyWord(CUserInterface::kWordStop) : nullptr, nullptr, nullptr, 0);
  CActionList::CloseEditor();
  // A list that is playing still runs from m_list, and one edited in place is still needed by
  // FinishListEdit to decide about saving; in both cases list and owner must survive the closing.
  if (!playing && !inPlace) {
    DropList();
    m_ownerButton = 0;
    m_ownerKey = -1;
    m_ownerDevice = nullptr;
  }
  UpdatePageButtons(true);
  // With the list kept for in-place editing, the indicator timer starts at 400 ms to blink, but
  // not while the save question is up.
  if (inPlace && !m_ui.HasBoxMark(CUserInterface::kBoxSave)) {
    if (CTimer* timer = m_ui.GetIndicatorTimer()) timer->Start(kEditBlinkMs);
  }
}

void CScreenFeatures::RefreshListEditor() {
  if (!m_ui.IsListEditorOpen() || !CActionList::IsEditorOpen()) return;
  IMenuScreen* menu = m_ui.GetMenuScreen(m_ui.GetSection());
  IModeMenu* modeMenu = m_ui.GetModeMenu();
  // A dropped menu, an open mode menu or the setup lies over the editor; it is then refreshed with
  // false and its page keys are left alone.
  const bool covered = (menu && menu->IsDropped()) || (modeMenu && modeMenu->IsOpen()) || m_ui.IsSetupOpen();
  if (covered || EditorShowsTimer()) {
    CActionList::RefreshEditor(false);
    if (!covered) UpdateEditorPageButtons();
  } else {
    CActionList::RefreshEditor(true);
  }
}

// A timer has two entries, so one page key at a time makes sense: at the start entry key 7 is
// blank and key 8 leads down, at the stop entry key 7 leads up and key 8 is blank.
void CScreenFeatures::UpdateEditorPageButtons() {
  m_ui.HidePageCounter();
  if (!EditorShowsTimer()) {
    // A plain list: soft keys 7 and 8 scroll the editor's rows.
    CActionList::RefreshEditor(true);
    return;
  }
  const bool start = m_list->GetTimerEntryMode() == kStartEntry;
  const bool offered[2] = {m_list->GetTimerEntryMode() == kStopEntry, start};
  for (int i = 0; i < 2; ++i) {
    const int key = 7 + i;
    const uint32_t value = i == 0 ? CUserInterface::kIdPageUp : CUserInterface::kIdPageDown;
    if (offered[i]) {
      m_ui.SetKeyLabel(key, i == 0 ? m_ui.GetUpText() : m_ui.GetDownText(), nullptr, &m_ui, value);
    } else {
      m_ui.SetKeyLabel(key, nullptr, nullptr, m_ui.GetNavigationScreen(), value);
      // A key that is no longer offered is also marked as released, so that a hold from before the
      // switch does not carry on.
      m_ui.SetPageKeyHeld(i, false);
    }
  }
}

// The other entry may or may not have actions, so DEL is worked out again after the switch. The
// saved CLOSE label stays as ShowListEditor left it. A list must be loaded.
void CScreenFeatures::SwitchTimerEntry() {
  CActionList::SwitchTimerEntry();
  const bool edit = m_ui.GetMode() == BuildTraits::kModeEdit;
  const bool del = edit && m_list->TimerEntryHasActions();
  const CTextString* delText = m_ui.GetSoftKeyWord(CUserInterface::kWordDel);
  m_ui.SetKeyLabel(0, m_ui.GetSoftKeyWord(CUserInterface::kWordClose), nullptr, nullptr, 0);
  m_ui.SetKeyLabel(1, del ? delText : nullptr, nullptr, nullptr, 0);
  m_savedLabels[1] = del ? delText : nullptr;
  m_savedFonts[1] = nullptr;
  UpdatePageButtons(true);
}

// --- In-place editing ---

void CScreenFeatures::SetEditInPlace(bool on) {
  if (on == m_ui.IsInPlaceEdit()) return;
  const int section = m_ui.GetSection();
  if (on) {
    if (!m_list) return;
    const bool timer = IsTimerList(m_list);
    // Recording a macro closes the macro section's menu; a timer leaves it as it is.
    if (!timer) {
      if (IMenuScreen* menu = m_ui.GetMenuScreen(kMacroSection)) menu->Close();
    }
    m_ui.SetInPlaceEdit(true, m_ui.GetCurrentDevice(section), timer);
    return;
  }
  m_ui.SetInPlaceEdit(false, nullptr, false);
  // The list must outlive this call while the editor still shows it or it is still playing.
  if (!m_ui.IsListEditorOpen() && !m_ui.IsPlaying()) DropList();
  CRtDevice* current = m_ui.GetCurrentDevice(section);
  if (m_panel && current) ShowPanel(current, current->GetCurrentPanel(), true, false, 0);
  if (IMenuScreen* menu = m_ui.GetMenuScreen(section)) menu->Open();
  SaveAllKeyLabels(false);
  m_ownerButton = 0;
  m_ownerKey = -1;
  m_ownerDevice = nullptr;
}

// Closes the editor and then either asks about saving or ends in-place editing at once. With the
// question open, in-place editing stays on and the list stays loaded until SaveQuestionAnswered.
void CScreenFeatures::FinishListEdit() {
  const int section = m_ui.GetSection();
  const int mode = m_ui.GetMode();
  ShowListEditor(false);
  m_ui.RedrawModeIndicator();
  // Has to follow ShowListEditor, which may just have started this same timer at 400 ms.
  if (CTimer* timer = m_ui.GetIndicatorTimer()) timer->Start(0);
  m_ui.ShowStripedPanel(false);

  if (mode == BuildTraits::kModeEdit) {
    m_ui.SetKeyLabel(0, nullptr, nullptr, nullptr, 0);
    m_ui.SetKeyLabel(1, nullptr, nullptr, nullptr, 0);
  } else if (section == kMacroSection) {
    const CTextString* open = mode == BuildTraits::kModeUse ? m_ui.GetSoftKeyWord(CUserInterface::kWordOpen) : nullptr;
    m_ui.SetKeyLabel(0, open, nullptr, nullptr, 0);
    m_ui.SetKeyLabel(1, nullptr, nullptr, nullptr, 0);
  }
  SaveAllKeyLabels(true);

  CKVFStore* store = m_ui.GetStore();
  // The question is skipped for a new list that is still empty (record offset 0 and nothing in it)
  // and for a list that matches the stored one.
  if (m_list && store && (m_list->GetRecordOffset() != 0 || m_list->HasActions(true)) &&
      !store->IsActionListUnchanged(m_list)) {
    if (IMenuScreen* menu = m_ui.GetMenuScreen(section)) menu->Close();
    static const char* const kLines[4] = {"You have edited a timer or macro.", "You can save your timer or macro,",
                                          "or cancel to discard your changes.", "Save Timer or Macro..."};
    static const int16_t kPositions[3] = {20, 50, 70};
    // Texts of an earlier question are freed before their pointers are overwritten.
    DeleteSaveTexts();
    for (int i = 0; i < 4; ++i) m_saveTexts[i] = new CTextString(kLines[i]);
    m_ui.SetBoxMark(CUserInterface::kBoxSave, true);
    // The first three texts are the message lines, one for each position; the fourth is passed on
    // its own.
    m_ui.OpenMessageBox(SystemFont(1), 3, 18, m_saveTexts, kPositions, m_saveTexts[3], nullptr, &m_ui, 0,
                        CUserInterface::kPanelAreaHeight, 120, 170);
    return;
  }
  SetEditInPlace(false);
  m_ui.SetMode(BuildTraits::kModeEdit);
  m_ui.SetMode(mode);
  if (section == kMacroSection) {
    if (CRtDevice* group = m_ui.GetCurrentDevice(kMacroSection)) ShowPanel(group, 0, false, false, 0);
  }
}

// Both answers end in-place editing and free the texts; only a yes writes to the store.
void CScreenFeatures::SaveQuestionAnswered(bool save) {
  CKVFStore* store = m_ui.GetStore();
  if (save && m_list && store) {
    store->BeginEdit(true);
    const uint32_t before = m_list->GetRecordOffset();
    bool ok = store->WriteActionList(m_list);
    const uint32_t after = m_list->GetRecordOffset();
    // The owner needs a new reference only when the record's offset changed, as for a new list
    // that goes from 0 to its first offset. With the offset unchanged the owner's reference still
    // fits.
    if (ok && after != before) ok = BindSavedList(after);
    store->EndEdit(false, true);
    if (CRtDevice* group = m_ui.GetCurrentDevice(kMacroSection)) {
      bool content = false;
      bool hidden = false;
      const uint32_t panel = group->GetCurrentPanel();
      // Saving may have given the panel its first content or taken the last, so its visibility is
      // read anew from the store.
      if (panel && store->ReadPanelInfo(panel, &content, &hidden)) group->SetCurrentPanelVisible(content);
    }
    RescheduleTimers(true);
    if (ok) {
      PlayAttention();
    } else {
      // Not saved (no room, or the owner could not take the list): the stored list stays.
      WidgetSystem().PlayErrorBeep();
    }
  }
  DeleteSaveTexts();
  // Comes last, since it clears the list and the owner that the saving above relies on.
  SetEditInPlace(false);
}

// Writes the list's new offset into its owner: a button if one is noted, otherwise the device or
// one of its keys. False means that no owner is known or that the store refused.
bool CScreenFeatures::BindSavedList(uint32_t offset) {
  CKVFStore* store = m_ui.GetStore();
  if (m_ownerButton) {
    // A stand-in button carries the record and the new list, as a panel's button would.
    CStateButton button(nullptr, 0, 0, 1, 1, false);
    button.SetId(m_ownerButton);
    button.SetTag(offset);
    return store->SetButtonActions(&button);
  }
  CRtDevice* device = m_ownerDevice;
  if (!device || m_ownerKey < 0) return false;
  if (m_ownerKey == BuildTraits::kDeviceKey) {
    const uint32_t old = device->GetActionsOffset();
    device->SetActionsOffset(offset);
    if (store->SetDeviceActions(device)) return true;
    // The device object goes back to the old offset when the store refuses, so that the two do not
    // disagree; the key branch below does the same.
    device->SetActionsOffset(old);
    return false;
  }
  const uint32_t old = device->GetKeyActions(m_ownerKey);
  device->SetKeyActions(m_ownerKey, offset);
  if (store->SetKeyActions(device, m_ownerKey)) return true;
  device->SetKeyActions(m_ownerKey, old);
  return false;
}

// Nulling each pointer makes a repeated call harmless, which matters because both FinishListEdit
// and SaveQuestionAnswered call this.
void CScreenFeatures::DeleteSaveTexts() {
  for (CTextString*& text : m_saveTexts) {
    delete text;
    text = nullptr;
  }
}

}  // namespace kestro::firmware
