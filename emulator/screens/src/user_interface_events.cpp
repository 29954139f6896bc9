// The controller's event routing: hard keys, buttons, touches, timers, menus, modes and answers.

#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
// Routes firmware events to the controller's handlers and decides, from the mode and the open
// boxes and menus, whether each one is acted on or swallowed. HandleEvent sorts by kind; keys,
// buttons, touches, timers, menu reports and answers then have a handler each, which mostly hands
// the work to m_features. The handlers share the held-key flags: a press sets them, a release
// clears them, and the repeat timer's ticks read them. The tests in each handler run from the
// strongest lock to the ordinary case, so their order matters.
constexpr uint32_t kHoldPeriod = 2000;
constexpr uint32_t kBlinkPeriod = 500;
constexpr uint32_t kEditBlinkPeriod = 400;
constexpr int kMacroSection = 2;

// Ids accepted here are turned into a box answer by subtracting 4 in OnButton, so a new answer
// button needs an id from 4 upwards.
bool IsAnswerId(uint32_t id) {
  return (id >= 4 && id <= 7) || (id >= 20 && id <= 23) || id == 25 || id == 26 || id == 32 ||
         (id >= 52 && id <= 54);
}
bool IsWizardActionId(uint32_t id) { return (id >= 28 && id <= 31) || (id >= 49 && id <= 51); }
}  // namespace

// Dispatches by event kind and returns false for a null event or a kind it does not know.
bool CUserInterface::HandleEvent(CFirmwareEvent* event) {
  if (!event) return false;
  const uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindKey) return OnKey(event);
  if (kind == BuildTraits::kKindButton) return OnButton(event);
  if (kind == BuildTraits::kKindWidgetPen) return OnWidgetPen(event);
  if (kind == BuildTraits::kKindTimer) return OnTimer(static_cast<CTimerEvent*>(event)->GetTimerId());
  if (kind == BuildTraits::kKindLearnResult) {
    m_features->Learn(static_cast<CLearnResultEvent*>(event)->GetSuccess() != 0);
    return true;
  }
  if (kind == BuildTraits::kKindAlarm) {
    KeepAwake(false);
    m_alarmCountdown = 2;
    return true;
  }
  if (kind == BuildTraits::kKindAlarmWake) {
    // Reports false although it has acted, so the caller may still treat the event as unhandled.
    m_features->RescheduleTimers(true);
    return false;
  }
  if (kind == BuildTraits::kKindMode) {
    const int mode = static_cast<int>(static_cast<CModeEvent*>(event)->GetMode());
    // With low memory, USE and DELETE remain available and other modes are refused with a message.
    if (m_lowMemory && mode != BuildTraits::kModeUse && mode != BuildTraits::kModeDelete) {
      RefuseForLowMemory();
    } else {
      SetMode(mode);
    }
    return true;
  }
  // The second test switches this branch off where the channel kind has no number of its own and
  // equals kNoEventKind.
  if (kind == BuildTraits::kKindChannel && kind != kNoEventKind) {
    auto* channel = static_cast<CChannelEvent*>(event);
    OnChannelEvent(channel->GetSet(), channel->GetValue());
    return true;
  }
  if (kind == BuildTraits::kKindMenu) return OnMenuEvent(static_cast<CMenuEvent*>(event)->GetValue());
  if (kind == BuildTraits::kKindLowMemory) {
    m_lowMemory = 1;
    m_blinkTimer->Start(kBlinkPeriod);
    // A mode that low memory does not allow is left at once. The mode menu is set to USE first,
    // then the controller follows.
    if (m_mode != BuildTraits::kModeUse && m_mode != BuildTraits::kModeDelete) {
      SelectUseInModeMenu();
      SetMode(BuildTraits::kModeUse);
    }
    return true;
  }
  if (kind == BuildTraits::kKindAnswer) return OnAnswer(static_cast<CAnswerEvent*>(event)->GetAnswer());
  if (kind == BuildTraits::kKindListPressed || kind == BuildTraits::kKindListReleased) {
    m_features->OnWizardListEvent(static_cast<CListEvent*>(event));
    if (kind == BuildTraits::kKindListReleased) m_lastOwnButton = kIdWizardDone;
    return true;
  }
  return false;
}

// --- Hard keys ---

bool CUserInterface::OnKey(CFirmwareEvent* event) {
  auto* key = static_cast<CKeyEvent*>(event);
  const int code = key->GetCode();
  const bool pressed = key->IsPressed();
  const bool softKey = code == 0 || code == 1;
  IMenuScreen* menu = GetMenuScreen(m_section);
  const bool dropped = menu && menu->IsDropped();
  // An error, an open wizard step or the battery box swallows hard keys entirely, even releases.
  if (m_errorShown || m_features->IsWizardStep8Open() || m_batteryBoxOpen) return true;
  if (!softKey && dropped) return true;
  if (!softKey && m_modeMenu && m_modeMenu->GetMode() == BuildTraits::kModeSetup) return true;

  bool changed = false;
  if (softKey) {
    // The system may report the same state again; `changed` is true only when the soft key really
    // went down or up, which keeps the NO IR animation from replaying.
    changed = (m_softKeyHeld[code] != 0) != pressed;
    m_softKeyHeld[code] = pressed ? 1 : 0;
  }
  if (pressed) {
    if (m_learning || m_playing) {
      // While learning or playing, presses are dropped, except the soft keys in the macro section.
      // Releases pass, so a key held from before can still end.
      if (!(softKey && m_section == kMacroSection)) return true;
    }
    PlayKey();
  }
  // Setting the present mode again is how an open mode menu is closed without a change of mode.
  if (m_modeMenu && m_modeMenu->IsOpen()) SetMode(m_mode);

  if (softKey && dropped) {
    if (m_mode != BuildTraits::kModeUse) {
      menu->TakeKey(event);
      return true;
    }
    // Holding either soft key over the dropped menu plays the animation forward; it runs backward
    // when the last of the two is released.
    if (m_section == 1 && changed) AnimateNoIR(m_softKeyHeld[0] || m_softKeyHeld[1]);
    return true;
  }
  if (softKey && m_keyboardBoxOpen && m_keyboard) {
    CFirmwareEvent::Forward(event, m_keyboard);
    return true;
  }
  m_features->OnPress(nullptr, code, pressed, nullptr);
  return true;
}

// --- Buttons ---

bool CUserInterface::OnButton(CFirmwareEvent* event) {
  auto* buttonEvent = static_cast<CButtonEvent*>(event);
  CWidget* sender = buttonEvent->GetSender();
  CStateButton* button = sender && sender->IsButton() ? static_cast<CStateButton*>(sender) : nullptr;
  const uint32_t id = button ? button->GetTag() : 0;
  // Stored for presses and releases alike; a sender that is no button counts as id 0.
  m_lastOwnButton = id;

  if (buttonEvent->GetValue() != 0) {
    CSystem* system = CSystem::Get();
    // Tested ahead of the learning and playing lock, so that the revert box can be answered even
    // then.
    if (system && system->IsRevertBoxOpen() && id == 5) {
      CloseMessageBox(1);
      return true;
    }
    if (m_learning || m_playing) return true;
    IMenuScreen* menu = GetMenuScreen(m_section);
    // While a menu is open, the mode tab is the one button that still works, since it has to be
    // able to close the menu.
    if (((m_modeMenu && m_modeMenu->IsOpen()) || (menu && menu->IsDropped())) && id != kIdModeTab) return true;
    if (id == kIdPageUp || id == kIdPageDown) {
      PlayKey();
    } else {
      PlayTouch();
    }
    if (id == kIdPageUp || id == kIdPageDown) {
      m_features->StepPanel(id == kIdPageDown, true);
    } else if (id == kIdModeTab) {
      if (m_modeMenu && m_modeMenu->IsOpen()) {
        SetMode(m_mode);
      } else if (!m_errorShown && !RefuseIfBatteryLow()) {
        OpenModeMenu();
      }
    } else if (id == kIdCancel && m_brandSearchOpen) {
      // The wizard's brand page is no box: its Cancel closes the page itself.
      m_features->OnWizardButton(id);
    } else if (IsAnswerId(id)) {
      // Id 4 gives answer 0, which OnAnswer takes as a refusal, and id 5 gives 1. Cancel on the
      // brand page has to be tested earlier, or it would end up here.
      CloseMessageBox(static_cast<uint8_t>(id - 4));
    } else if (id == kIdSearchStop) {
      m_features->OnWizardButton(id);
    } else if (IsWizardActionId(id)) {
      m_features->OnWizardButton(id);
    } else {
      m_features->OnPress(button, 0, true, nullptr);
    }
    return true;
  }

  // The release that ends a page key's repeat stops here and does not reach the features as a
  // button release.
  if (m_pageKeyHeld[0] || m_pageKeyHeld[1]) {
    m_pageKeyHeld[0] = m_pageKeyHeld[1] = 0;
    m_repeatTimer->Start(0);
    return true;
  }
  if (id >= 1 && id <= 7) return true;
  m_features->OnPress(button, 0, false, nullptr);
  return true;
}

// --- Touches ---

bool CUserInterface::OnWidgetPen(CFirmwareEvent* event) {
  auto* pen = static_cast<CWidgetPenEvent*>(event);
  CWidget* sender = pen->GetSender();
  const bool down = pen->IsDown();
  // A held mode tab is let through although the battery box has opened, so that its release can
  // still stop the hold timer.
  if (m_batteryBoxOpen && !m_modeTabHeld) return true;
  if (m_features->IsWizardStepOpen()) return true;
  if (m_features->IsWizardPageShown() || m_mode == BuildTraits::kModeTry) return true;

  if (sender && sender == m_stripedPanel) {
    if (!down) return true;
    if (m_modeMenu && m_modeMenu->IsOpen()) {
      SetMode(m_mode);
    } else if (IMenuScreen* menu = GetMenuScreen(m_section)) {
      menu->Touch();
    }
    return true;
  }
  // Senders with id 0 are treated as tabs. A release before the 2000 ms hold period stops the
  // timer, and the setup screen does not open.
  if (sender && sender->GetId() == 0) {
    if (!down) {
      if (m_modeTabHeld) {
        m_modeTabHeld = 0;
        m_repeatTimer->Start(0);
      }
      return true;
    }
    if (m_learning || m_playing || m_boxMarks[kBoxSave]) return true;
    // A disabled tab gives kTabNone, which OnTabTouch swallows.
    const int code = sender->IsEnabled() && m_navigation ? m_navigation->GetTabCode(sender) : kTabNone;
    return OnTabTouch(code, down);
  }
  // In LABEL mode touching a frame picks it for labelling, so the press carries the frame itself
  // and no button.
  if (sender && down && m_mode == BuildTraits::kModeLabel) {
    PlayTouch();
    m_features->OnPress(nullptr, 0, true, static_cast<CFrameWidget*>(sender));
    return true;
  }
  return sender != nullptr;
}

// Handles an open mode menu first, then the mode tab, then the modes and boxes that lock the tabs,
// then the present section's tab, and last a switch of section. Each case returns before the next,
// so a new one has to be placed with care.
bool CUserInterface::OnTabTouch(int code, bool) {
  if (code != kTabNone && m_modeMenu && m_modeMenu->IsOpen()) {
    // Leaving RF/IR for another tab drops the mode right here. The menu is closed and opened again
    // so that it is drawn for USE.
    if (m_mode == BuildTraits::kModeRfIr && code != 1) {
      m_mode = BuildTraits::kModeUse;
      m_editable = 0;
      m_modeMenu->SelectMode(m_mode);
      if (IMenuScreen* menu = GetMenuScreen(m_section)) {
        menu->Close();
        menu->Open();
      }
    }
    SetMode(m_mode);
    // Touching the mode tab again only closes the menu.
    if (code == kTabModeCode) return true;
  }
  if (code == kTabModeCode) {
    if (m_mode != BuildTraits::kModeUse) {
      PlayTouch();
      OpenModeMenu();
    } else if (m_setupOpen) {
      PlayTouch();
      CloseSetupScreen();
    } else if (!m_boxMarks[kBoxSave]) {
      // In USE the tab must be held: the flag and the timer started here make OnRepeatTimer open
      // the setup screen, unless a release comes first.
      m_modeTabHeld = 1;
      m_repeatTimer->Start(kHoldPeriod);
    }
    return true;
  }
  if (code == kTabNone || m_mode == BuildTraits::kModeMove || m_mode == BuildTraits::kModeBrand ||
      m_boxMarks[kBoxSave] || (m_mode == BuildTraits::kModeAdd && !m_addMemoryError)) {
    return true;
  }
  if (code == kMacroSection && ((m_inPlaceEdit && m_listEditorOpen && !m_editingTimerList) ||
                                m_mode == BuildTraits::kModeLearn)) {
    return true;
  }
  // The locks above have been passed, so an open box is answered with 0 before the tab takes
  // effect.
  CloseMessageBox(0);
  if (code == m_section) {
    PlayTouch();
    // If the setup screen was open, the touch has done its work by closing it and does not also
    // drop the menu.
    if (CloseSetupScreen()) return true;
    if (IMenuScreen* menu = GetMenuScreen(m_section)) {
      if (menu->IsOpen()) {
        menu->Touch();
      } else {
        menu->ShowList();
      }
    }
    return true;
  }
  if (m_mode == BuildTraits::kModeEdit && !m_inPlaceEdit) return true;
  PlayTouch();
  if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->Close();
  // The old panel and both soft-key labels go while m_section still names the old section; only
  // then does the section change and the new device's panel appear.
  m_features->ShowPanel(nullptr, 0, false, false);
  SetKeyLabel(1, nullptr, nullptr, nullptr, 0);
  SetKeyLabel(0, nullptr, nullptr, nullptr, 0);
  SetSection(code);
  CRtDevice* device = GetCurrentDevice(code);
  // Coming back to the device whose list is being edited shows the editor again in place of its
  // panel.
  if (m_inPlaceEdit && code == kMacroSection && m_editedDevice && m_editedDevice == device) {
    m_features->ShowListEditor();
  } else if (device) {
    m_features->ShowPanel(device, 0, false, false);
    if (device->NeedsProgramming() && !m_inPlaceEdit && !m_batteryExhausted) m_features->StartDeviceSetup(device);
    // During a wizard's work on a device the place to return to must stay as it was, so it is
    // recorded only without one.
    if (!m_wizardDevice) {
      m_returnDevice = device->GetRecordOffset();
      m_returnPanel = device->GetCurrentPanel();
    }
  }
  if (!m_errorShown && !(m_inPlaceEdit && m_listEditorOpen && !m_editingTimerList)) {
    if (IMenuScreen* menu = GetMenuScreen(code)) menu->Open();
  }
  return true;
}

// --- Timers ---

bool CUserInterface::OnTimer(uint32_t id) {
  if (id == kClockTimer) {
    m_features->ClockTick();
    return true;
  }
  if (id == kBlinkTimer) {
    // ShowBatteryIcon detaches the frame when it is not wanted, so a frame without a parent is not
    // blinked.
    if (m_batteryExhausted && !m_actionListLoaded && m_batteryFrame->GetParent()) {
      m_batteryFrame->BringToFront();
      m_batteryFrame->Show(!m_batteryFrame->IsShown());
    }
    return true;
  }
  if (id == kIndicatorTimer) {
    const bool menuOpen = m_modeMenu && m_modeMenu->IsOpen();
    if (m_lockedShown) {
      m_lockedShown = 0;
      if (!menuOpen) RedrawModeIndicator();
    }
    // While a list is edited in place and another device is in view, the timer restarts itself and
    // alternates the indicator text at each tick. Back at the edited device it stops.
    if (m_inPlaceEdit && !m_listEditorOpen && GetCurrentDevice(m_section) != m_editedDevice) {
      m_indicatorTimer->Start(kEditBlinkPeriod);
      if (!menuOpen && m_modeMenu) {
        m_editBlinkPhase = m_editBlinkPhase ? 0 : 1;
        ShowIndicatorText(m_editBlinkPhase ? m_editText : m_resultTexts[3]);
      }
    } else {
      m_indicatorTimer->Start(0);
    }
    return true;
  }
  if (id == kSearchTimer) {
    if (m_searchTimer && !m_batteryExhausted) m_features->AutoSearchStep();
    return true;
  }
  // Any id not matched above is taken for the repeat timer, so a new timer needs its own test
  // before this line.
  return OnRepeatTimer();
}

// One timer serves held keys, playing, learning, the mode tab's hold and passing texts. The first
// case that applies takes the tick; with none left, the timer stops and the mode's name returns.
bool CUserInterface::OnRepeatTimer() {
  const bool moveKey = m_mode == BuildTraits::kModeMove && (m_softKeyHeld[0] || m_softKeyHeld[1]);
  if (m_pageKeyHeld[0] || m_pageKeyHeld[1] || moveKey) {
    if (m_mode == BuildTraits::kModeMove) {
      if (m_softKeyHeld[0]) {
        m_features->MovePickerStep(true);
      } else if (m_softKeyHeld[1]) {
        m_features->MovePickerStep(false);
      } else {
        // A page key is held in MOVE but no soft key, so there is nothing to repeat here.
        m_repeatTimer->Start(0);
      }
    } else if (m_pageKeyHeld[0]) {
      m_features->StepPanel(false, true);
    } else if (m_pageKeyHeld[1]) {
      m_features->StepPanel(true, true);
    }
    return true;
  }
  if (m_playing) {
    if (m_features->IsPlayerRunning()) {
      AnimateIRIcon(1);
    } else {
      // The pending flag is passed on inverted and cleared afterwards, so it counts for one
      // playback only.
      m_features->StopPlaying(!m_deviceActionsPending);
      m_deviceActionsPending = 0;
    }
    return true;
  }
  if (m_learning) {
    m_features->LearnBlinkTick();
    return true;
  }
  if (m_modeTabHeld) {
    // Stops the timer before opening the screen, so that one long hold opens it once.
    m_repeatTimer->Start(0);
    OpenSetupScreen();
    return true;
  }
  m_repeatTimer->Start(0);
  if (m_modeMenu && m_modeMenu->GetMode() >= 0 && !m_features->HasWizardList()) {
    // Only a passing text ("OK", "FAIL", ...) makes way for the mode's name by force: the timer
    // also ends other waits (the wizard's search animates with it), and the name drawn by force
    // then would cover the animation at every tick.
    if (m_indicatorTextShown) {
      RedrawModeIndicator();
    } else {
      m_modeMenu->DrawIndicator(nullptr);
    }
  }
  return true;
}

// --- Menus ---

void CUserInterface::BringStatusIconsToFront() {
  CFrameWidget* frames[4] = {m_clockFrame, m_weekdayFrame, m_amPmFrame, m_batteryFrame};
  for (CFrameWidget* frame : frames) {
    // Detached icons are skipped; they have been taken off the bar on purpose.
    if (frame->GetParent()) frame->BringToFront();
  }
}

// Value 0 gives the display over to a menu, 1 lifts the status icons over it and 2 undoes the
// changes of 0. Larger values are device records, so a record number can never be 0, 1 or 2.
bool CUserInterface::OnMenuEvent(uint32_t value) {
  if (value == 0) {
    CloseSetupScreen();
    m_features->HidePagingLabels();
    // A picker runs over a menu whose labels and striped panel are already arranged, so these
    // steps are left out for it; value 2 is ignored for the same reason.
    if (!m_picker) m_features->ParkSoftKeyLabels();
    SetSoftKeysForMenu();
    if (!m_picker) ShowStripedPanel(true);
    if (m_section == kMacroSection) m_features->RefreshListEditor();
    return true;
  }
  if (value == 1) {
    BringStatusIconsToFront();
    return true;
  }
  if (value == 2) {
    if (m_picker) return true;
    // The menu is closing under a held soft key, so the NO IR picture is rolled back here and not
    // by the key's release.
    if (m_mode == BuildTraits::kModeUse && m_section == 1 && (m_softKeyHeld[0] || m_softKeyHeld[1])) {
      AnimateNoIR(false);
    }
    m_features->RestoreSoftKeyLabels();
    ShowStripedPanel(false);
    m_features->RefreshListEditor();
    m_features->UpdatePagingLabels();
    return true;
  }
  // Any other value names the chosen device by its record.
  CRtDevice* device = m_store ? m_store->FindDevice(value) : nullptr;
  if (!device) return true;
  if (m_mode != BuildTraits::kModeBrand) m_wizardDevice = device;
  OnDeviceChosen(device);
  return true;
}

void CUserInterface::OnDeviceChosen(CRtDevice* device) {
  m_lastOwnButton = kIdChosenDevice;
  const int section = static_cast<int>(device->GetSection());
  const bool held = m_softKeyHeld[0] || m_softKeyHeld[1];
  bool deviceActions = false;
  bool pressDeviceKey = false;
  if (m_mode == BuildTraits::kModeUse) {
    // In USE a device's actions go with its panel only when it is newly chosen; holding a soft key
    // in section 1 suppresses them.
    deviceActions = device != GetCurrentDevice(section) && !(m_section == 1 && held);
  } else if (m_mode == BuildTraits::kModeAdd) {
    m_features->OnAddDeviceChosen(device);
    CloseMessageBox(m_addChoice);
    return;
  } else if (m_mode == BuildTraits::kModeMove) {
    m_features->OnMovePickerChoice();
    return;
  } else if (m_mode == BuildTraits::kModeBrand) {
    m_wizardDeviceMenuOpen = 0;
    CloseMessageBox(m_addChoice);
  } else if (held) {
    // With a soft key held, the choice stands for the device's own key, which is pressed at the
    // end of this method once the panel is shown.
    if ((m_mode == BuildTraits::kModeLearn && m_section == 1) ||
        ((m_mode == BuildTraits::kModeLabel || m_mode == BuildTraits::kModeDelete) && m_section != 0) ||
        m_mode == BuildTraits::kModeEdit) {
      pressDeviceKey = true;
    }
    CSystem* system = CSystem::Get();
    // Choosing a device while learning with a key held goes over to EDIT: the device's panel is
    // shown, the mode set, then panel and labels are cleared before the macro section opens.
    if (m_mode == BuildTraits::kModeLearn && m_section == 1 && system && system->IsKeyHeld()) {
      m_features->ShowPanel(device, 0, false, false);
      SetMode(BuildTraits::kModeEdit);
      if (m_modeMenu) m_modeMenu->SelectMode(BuildTraits::kModeEdit);
      m_features->ShowPanel(nullptr, 0, false, false);
      SetKeyLabel(1, nullptr, nullptr, nullptr, 0);
      SetKeyLabel(0, nullptr, nullptr, nullptr, 0);
      SetSection(kMacroSection);
    }
  }
  if ((m_mode == BuildTraits::kModeUse || m_mode == BuildTraits::kModeTry) && device->NeedsProgramming()) {
    // The device becomes current even when the battery is exhausted and its setup cannot start.
    SetCurrentDevice(section, device);
    if (!m_batteryExhausted) m_features->StartDeviceSetup(device);
    return;
  }
  if (m_mode == BuildTraits::kModeBrand) {
    m_features->OnWizardDeviceChosen(device);
  } else {
    SetCurrentDevice(section, device);
    m_features->ShowPanel(device, 0, false, deviceActions);
    if (m_inPlaceEdit && m_editedDevice == device) {
      m_features->ShowListEditor();
      RedrawModeIndicator();
    }
  }
  if (pressDeviceKey) m_features->OnPress(nullptr, BuildTraits::kDeviceKey, true, nullptr);
}

// --- Answers ---

bool CUserInterface::OnAnswer(uint8_t answer) {
  // An answer does not say which box it belongs to, so the open box is found by its flag, in this
  // order. Answer 0 is a refusal, other values agree.
  if (m_lowMemoryBoxOpen) {
    m_lowMemoryBoxOpen = 0;
    DeleteBoxTexts(m_lowMemoryTexts, 5);
    if (answer != 0) {
      if (CSystem* system = CSystem::Get()) system->RequestCleanUp();
    }
    return true;
  }
  if (m_batteryBoxOpen) {
    m_batteryBoxOpen = 0;
    DeleteBoxTexts(m_batteryTexts, 5);
    return true;
  }
  if (m_boxMarks[kBoxDelete]) {
    // The mark is cleared before the work starts, so that an answer arriving later is not taken
    // for this box again.
    m_boxMarks[kBoxDelete] = 0;
    if (answer != 0) m_features->DeleteConfirmed();
    return true;
  }
  if (m_boxMarks[kBoxLabel]) {
    m_boxMarks[kBoxLabel] = 0;
    if (answer != 0) m_features->StoreLabel();
    return true;
  }
  if (m_addStep != 0) {
    // ADD keeps the answer itself, since its value is a choice and not just yes or no.
    m_addChoice = answer;
    return true;
  }
  if (m_boxMarks[kBoxMove]) {
    m_boxMarks[kBoxMove] = 0;
    // Called for a refusal too, because the move has to be ended either way.
    m_features->FinishMove(answer != 0);
    return true;
  }
  if (m_boxMarks[kBoxSave]) {
    m_features->SaveQuestionAnswered(answer != 0);
    return true;
  }
  if (m_features->IsWizardBoxOpen()) m_features->OnWizardAnswer(answer);
  return true;
}

void CUserInterface::OnChannelEvent(uint8_t end, uint8_t device) {
  // Reports that do not end the channel screen carry nothing for the controller.
  if (!end) return;
  // The screen sent this event as its last act; it is deleted here.
  delete m_channelUserInterface;
  m_channelUserInterface = nullptr;
  // The channel screen is gone, so the navigation screen's reports are directed to the controller
  // again.
  if (m_navigation) m_navigation->SetListener(this);
  if (device) {
    // Set before leaving BRAND mode, so that the features find section 1's current device as the
    // wizard's device.
    m_wizardDevice = GetCurrentDevice(1);
    m_features->LeaveBrandMode();
  }
}

}  // namespace kestro::firmware
