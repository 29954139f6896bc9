// Presses of configuration buttons and hard keys in USE and TRY, playing and the jumps that end a
// list (see screen_features.h).

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/screen_features.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
// Routes presses of screen buttons and hard keys by mode, and plays the action lists they lead to.
// OnPress passes edit, learn, label, delete and move presses to their own handlers; in USE and TRY
// it loads a list into m_list, notes which press began it and starts it. StopPlaying ends the
// list, puts labels and time-outs back and lets PerformJump move to another panel through
// ShowPanel or StepPanel. The list pointer, its offset and the interface's loaded flag describe
// one state and have to change together.
constexpr int kMacroSection = 2;

bool IsSideMode(int mode) {
  return mode == BuildTraits::kModeLabel || mode == BuildTraits::kModeAdd || mode == BuildTraits::kModeMove;
}
bool IsSendKey(int key) { return key >= 2 && key <= 6; }
}  // namespace

void CScreenFeatures::OnPress(CStateButton* button, int key, bool pressed, CFrameWidget* frame) {
  const int mode = m_ui.GetMode();
  const bool softHeld = m_ui.IsSoftKeyHeld(0) || m_ui.IsSoftKeyHeld(1);
  int effective = mode;
  // In the side modes, hard keys 2 to 6 still work as in USE unless a soft key is held. Key 4 in
  // move mode therefore plays its list, while key 7 goes to OnMovePress.
  if (IsSideMode(mode) && !button && !frame && IsSendKey(key) && !softHeld) effective = BuildTraits::kModeUse;
  if (effective == BuildTraits::kModeEdit) {
    // Macro and timer editing (screen_macros.cpp).
    if (!frame) OnEditPress(button, key, button ? button->IsSelected() : pressed);
    return;
  }
  if (effective == BuildTraits::kModeLearn || effective == BuildTraits::kModeLabel) {
    // For a button, its selected state replaces the pressed argument. Learning and labelling then
    // act on the press and ignore the release.
    if (button) pressed = button->IsSelected();
    if (!pressed) return;
    if (effective == BuildTraits::kModeLearn) {
      OnLearnPress(button, key);
    } else {
      OnLabelPress(button, key, frame);
    }
    return;
  }
  if (effective == BuildTraits::kModeDelete || effective == BuildTraits::kModeMove) {
    if (button) pressed = button->IsSelected();
    if (effective == BuildTraits::kModeMove) {
      // Moving needs both press and release of a key, whereas deleting acts on the press alone.
      if (!button && !frame) OnMovePress(key, pressed);
    } else if (pressed && !frame) {
      OnDeletePress(button, key);
    }
    return;
  }
  if (effective != BuildTraits::kModeUse && effective != BuildTraits::kModeTry) return;
  if (button) pressed = button->IsSelected();
  if (frame) return;
  const int section = m_ui.GetSection();
  if (section == kMacroSection && OnMacroSectionPress(button, key, pressed)) return;

  if (!pressed) {
    if (!m_ui.IsPlaying()) return;
    // Only the press that started the list may end it. A button press stores key -1 and a key
    // press stores a null button, so the two kinds cannot be mistaken for each other.
    const bool same = button ? button == m_pressButton : (m_pressButton == nullptr && key == m_pressKey);
    if (!same) return;
    // A list without actions, a single code sent while held, or a list whose player already ran
    // to its end while the press was held: the release ends playing (with the jump). Otherwise
    // the list plays on to its end and the repeat timer ends it.
    if (!m_list || !m_list->HasActions(false) || CActionList::IsSingleHeld() || !IsPlayerRunning()) {
      StopPlaying(true);
    } else {
      m_ui.SetDeviceActionsPending(false);
    }
    return;
  }

  uint32_t offset = 0;
  const CTextString* name = nullptr;
  bool keyList = false;
  CRtDevice* keySource = nullptr;
  if (button) {
    // A button carries the offset of its list in its tag, with 0 for none. A key has no tag and is
    // looked up below by device record and key number.
    offset = button->GetTag();
    name = button->GetText(0);
  } else {
    if (section == kMacroSection && (key == 0 || key == 1)) return;
    if (m_ui.IsListEditorOpen()) {
      WidgetSystem().PlayErrorBeep();
      return;
    }
    CRtDevice* device = m_ui.GetCurrentDevice(section);
    CRtDevice* home = m_ui.GetCurrentDevice(0);
    const bool sideKeys = IsSideMode(mode) && mode != BuildTraits::kModeLabel;
    // A key uses the current device if that has actions for it, otherwise the home device. With a
    // soft key held, keys 2 to 9 stay with the current device: key 3 without actions there then
    // plays nothing, even if the home device has some.
    bool useHome = m_ui.IsSetupOpen() || sideKeys || !device || !device->GetKeyActions(key);
    if (key >= 2 && key <= 9 && softHeld) useHome = false;
    keySource = useHome ? home : device;
    if (!device && !m_ui.IsSetupOpen() && !sideKeys) keySource = nullptr;
    keyList = keySource && keySource->GetKeyActions(key) != 0;
    name = m_ui.GetKeyName(key);
  }

  m_ui.SetDeviceActionsPending(true);
  CKVFStore* store = m_ui.GetStore();
  // A list that is already loaded is not replaced, so m_list and the noted press stay as they
  // were.
  if (!m_ui.HasActionList() && store && (offset || keyList)) {
    m_list = keyList ? store->ReadKeyActions(keySource->GetRecordOffset(), key, false) : store->ReadActionList(offset);
    if (m_list) {
      if (name) m_list->SetName(name);
      m_listOffset = keyList ? keySource->GetKeyActions(key) : offset;
      m_ui.SetActionListLoaded(true);
      m_pressButton = button;
      m_pressKey = button ? -1 : key;
    }
  }
  if (!m_list) return;
  if (effective == BuildTraits::kModeTry) {
    CRtDevice* wizard = m_ui.GetWizardDevice();
    // While the wizard has a device, TRY plays lists only when that device is the current one;
    // otherwise the list just read is dropped again.
    if (wizard && m_ui.GetCurrentDevice(section) != wizard) {
      DropList();
      return;
    }
  }
  if (m_ui.IsInPlaceEdit()) return;
  // Set even for a list without actions. Such a list may still hold a jump, and the release
  // reaches StopPlaying only while this flag is on.
  m_ui.SetPlaying(true);
  if (m_list->HasActions(false)) {
    if (effective == BuildTraits::kModeTry) m_list->SetTryMode(true);
    StartList(true);
    // A button whose list plays on after the release stays down until the list ends.
    if (button && !CActionList::IsSingleHeld()) {
      button->SetSelectionVisible(false);
      // StopPlaying shows the selection again through this pointer.
      m_markedButton = button;
    }
  }
}

void CScreenFeatures::StartList(bool pressStart) {
  m_ui.AnimateIRIcon(1);
  m_list->Play(pressStart);
  if (m_ui.GetSection() == kMacroSection) ShowPlayingLabels();
  // The display must not time out while a list plays; StopPlaying turns the time-out on again,
  // depending on the alarm countdown.
  if (CSystem* system = CSystem::Get()) system->EnableLcdTimeout(false);
  KeepAwake(false);
}

bool CScreenFeatures::IsPlayerRunning() { return CActionList::IsPlaying(); }

void CScreenFeatures::PlayDeviceActions(CRtDevice* device) {
  m_ui.SetDeviceActionsPending(false);
  CKVFStore* store = m_ui.GetStore();
  if (!device || !store || !device->GetActionsOffset() || m_ui.HasActionList()) return;
  m_list = store->ReadDeviceActions(device->GetRecordOffset());
  if (!m_list) return;
  m_listOffset = device->GetActionsOffset();
  m_pressButton = nullptr;
  // No button and key -1 mean that no release matches, so the device's list runs to its end by
  // itself.
  m_pressKey = -1;
  m_ui.SetActionListLoaded(true);
  m_ui.SetPlaying(true);
  if (!m_list->HasActions(false)) {
    // A list without actions is ended at once, which still follows its jump.
    StopPlaying(true);
    return;
  }
  StartList(false);
}

// Discards the list without following its jump. The playing flag is left alone, so this suits a
// list that has not been started.
void CScreenFeatures::DropList() {
  delete m_list;
  m_list = nullptr;
  m_listOffset = 0;
  m_pressButton = nullptr;
  m_pressKey = -1;
  m_ui.SetActionListLoaded(false);
}

void CScreenFeatures::StopPlaying(bool allowJump) {
  if (!m_ui.IsPlaying()) return;
  CActionList::Stop(false);
  m_ui.AnimateIRIcon(0);
  // Without a jump only the player and the icon stop. The list and the playing flag remain, so a
  // later call with allowJump can finish the work.
  if (!allowJump) return;
  m_ui.SetPlaying(false);
  // The press that started the list is over with it; a later list (a timer's) ends on its own.
  m_ui.SetDeviceActionsPending(false);
  CSystem* system = CSystem::Get();
  if (system) system->BlinkAlarmIcon(false, false);
  const bool hadActions = m_list && m_list->HasActions(false);
  const int16_t countdown = m_ui.GetAlarmCountdown();
  // StartList switched the time-out off. A countdown of 0 after a list with actions restores both
  // settings, a negative one restores the time-out alone, and a positive one such as 30 leaves
  // both as they are.
  if (hadActions && countdown == 0) {
    KeepAwake(true);
    if (system) system->EnableLcdTimeout(true);
  } else if (countdown < 0 && system) {
    system->EnableLcdTimeout(true);
  }
  const int mode = m_ui.GetMode();
  const int section = m_ui.GetSection();
  if (!m_ui.IsKeyboardBoxOpen() && section == kMacroSection) {
    if (mode == BuildTraits::kModeUse || mode == BuildTraits::kModeEdit) {
      const bool editor = m_ui.IsListEditorOpen();
      m_ui.SetKeyLabel(0, m_ui.GetSoftKeyWord(editor ? CUserInterface::kWordClose : CUserInterface::kWordOpen),
                       nullptr, nullptr, 0);
      m_ui.SetKeyLabel(1, editor ? m_ui.GetSoftKeyWord(CUserInterface::kWordPlay) : nullptr, nullptr, nullptr, 0);
    } else {
      m_ui.SetKeyLabel(0, nullptr, nullptr, nullptr, 0);
      m_ui.SetKeyLabel(1, nullptr, nullptr, nullptr, 0);
    }
  }
  if (!m_ui.IsKeyboardBoxOpen() && m_markedButton) {
    m_markedButton->SetSelectionVisible(true);
    m_markedButton = nullptr;
  }
  m_pressButton = nullptr;
  m_pressKey = -1;

  // The jump. The list is taken out first: showing a panel may end in another play.
  const uint32_t jump = m_list ? m_list->GetJumpPanel() : 0;
  const uint32_t jumpDevice = m_list ? m_list->GetJumpDevice() : 0;
  // An open list editor or in-place edit goes on using the list, so it is then neither taken out
  // nor deleted.
  const bool keep = m_ui.IsListEditorOpen() || m_ui.IsInPlaceEdit();
  CActionList* list = m_list;
  if (!keep) {
    m_list = nullptr;
    m_listOffset = 0;
    m_ui.SetActionListLoaded(false);
  }
  // The mode was read before the jump and is used again after it, but the section is asked for
  // afresh below, because the jump may have led to another section.
  const bool jumpAllowed = jump && !m_ui.IsMouseMode() && !m_ui.IsSetupOpen() && mode != BuildTraits::kModeLabel &&
                           mode != BuildTraits::kModeAdd && mode != BuildTraits::kModeMove;
  if (jumpAllowed) PerformJump(jumpDevice, jump);
  IModeMenu* modeMenu = m_ui.GetModeMenu();
  const bool editorInPlace = m_ui.IsInPlaceEdit() && m_ui.IsListEditorOpen();
  if (!(modeMenu && modeMenu->IsOpen()) && !editorInPlace && !m_ui.IsSetupOpen() && mode != BuildTraits::kModeAdd &&
      mode != BuildTraits::kModeMove && mode != BuildTraits::kModeTry) {
    if (IMenuScreen* menu = m_ui.GetMenuScreen(m_ui.GetSection())) menu->Open();
  }
  if (!keep) delete list;
}

void CScreenFeatures::PerformJump(uint32_t jumpDevice, uint32_t jump) {
  if (!jump) return;
  // The special codes are compared before the device lookup, since next, previous and mouse mode
  // need no device. For a real panel, an unknown device ends the jump without effect.
  if (jump == kJumpNext) {
    StepPanel(true, false);
  } else if (jump == kJumpPrevious) {
    StepPanel(false, false);
  } else if (jump == kJumpMouseMode) {
    HidePagingLabels();
    if (CSystem* system = CSystem::Get()) system->SetMouseMode(true);
  } else if (CRtDevice* device = m_ui.GetStore() ? m_ui.GetStore()->FindDevice(jumpDevice) : nullptr) {
    ShowPanel(device, jump, false, false, 0);
    // The last shown panel is left untouched while a return device is set.
    if (!m_ui.GetReturnDevice()) m_ui.SetLastShown(device, jump);
    if (m_ui.GetMode() == BuildTraits::kModeUse && device->NeedsProgramming()) {
      m_ui.SetCurrentDevice(static_cast<int>(device->GetSection()), device);
      if (!m_ui.IsBatteryLow()) StartDeviceSetup(device);
    }
  }
}

void CScreenFeatures::FollowButtonJump(CStateButton* button) {
  CKVFStore* store = m_ui.GetStore();
  if (!button || !store || !button->GetTag()) return;
  CActionList* list = store->ReadActionList(button->GetTag());
  if (!list) return;
  // The list is read only to learn its target and is never played, so m_list stays untouched. Both
  // values must be taken before the list is deleted.
  const uint32_t jump = list->GetJumpPanel();
  CRtDevice* device = jump ? store->FindDevice(list->GetJumpDevice()) : nullptr;
  delete list;
  if (!device) return;
  if (m_ui.GetMode() == BuildTraits::kModeLearn && device->GetSection() == kMacroSection) return;
  ShowPanel(device, jump, false, false, 0);
}

}  // namespace kestro::firmware
