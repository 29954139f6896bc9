// The grey controller's event handling: hard keys, buttons, touches of the top area and the bottom
// bar, timers, learn results, alarms, menu and mode choices, low memory and box answers; and the
// input handler that turns a configuration button, frame or hard key into the action of the mode.

#include "kestro/emugrey/grey_user_interface.h"

#include <algorithm>
#include <iterator>

#include "kestro/emugrey/grey_ui_rules.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/learned_code.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

namespace {
using Traits = BuildTraits;
constexpr int kHome = kGreySectionHome;
constexpr int kDevice = kGreySectionDevice;
constexpr int kMacro = kGreySectionMacro;
// How long the centre of the top area must be held in USE mode before the setup screen opens.
constexpr uint32_t kLongPressMs = 2000;
constexpr uint32_t kBlinkMs = 500;
constexpr uint32_t kEditBlinkMs = 400;
constexpr uint32_t kLearnPromptMs = 400;
// How long OK or FAIL stays visible. The short timer then reaches the last lines of OnShortTimer,
// which stop it and clear the indicator.
constexpr uint32_t kLearnResultMs = 1000;
constexpr uint32_t kMoveRepeatMs = 200;
constexpr int kLearnParameter = 5000;
// The result texts: "Learned", "OK", "FAIL".
constexpr int kTextLearned = 0;
constexpr int kTextOk = 1;
constexpr int kTextFail = 2;
// The last button id after a device was chosen in a menu.
constexpr uint32_t kIdChosenDevice = 27;
// The highest id of the controller's and the wizard's own buttons; configuration buttons carry the
// record they were read from (64 or more: past the header) as widget id and their list as tag.
constexpr uint32_t kLastOwnId = 63;

// OnButtonEvent turns these ids into answers by subtracting 4, so id 4 gives answer 0, id 5 gives
// 1 and id 20 gives 16.
bool IsAnswerId(uint32_t id) {
  return (id >= 4 && id <= 7) || (id >= 20 && id <= 23) || id == 25 || id == 26 || id == 32 || (id >= 52 && id <= 54);
}
bool IsWizardActionId(uint32_t id) { return (id >= 28 && id <= 31) || (id >= 49 && id <= 51); }
// Key 0 is the left soft key and key 1 the right one. Both index m_softKeyHeld, so this test must
// come before any use of a key as its index.
bool IsSoftKey(int key) { return key == 0 || key == 1; }
bool IsSendKey(int key) { return key >= 2 && key <= 6; }
// A list without timer entry. A null list is not plain, so callers can test m_list and its kind in
// one step.
bool IsPlainList(const CActionList* list) { return list && list->GetTimerEntryMode() == 0; }

// The id a button event stands for: the own id of a controller or wizard button, else the
// configuration button's list (0 without one).
uint32_t ButtonIdOf(const CStateButton* button) {
  // For example, a configuration button with id 300 and tag 900 gives 900. With tag 0 it gives 0,
  // not 300, because a record number must not be taken for one of the controller's own ids.
  if (!button) return 0;
  if (button->GetTag() != 0) return button->GetTag();
  return button->GetId() <= kLastOwnId ? button->GetId() : 0;
}
}  // namespace

// ===== Dispatch =====

bool CGreyUserInterface::HandleEvent(CFirmwareEvent* event) {
  // Returns whether the event was consumed.
  if (!event) return false;
  const uint8_t kind = event->GetKind();
  switch (kind) {
    case Traits::kKindKey:
      OnKeyEvent(static_cast<CKeyEvent*>(event));
      return true;
    case Traits::kKindButton:
      OnButtonEvent(static_cast<CButtonEvent*>(event));
      return true;
    case Traits::kKindWidgetPen:
      OnWidgetPenEvent(static_cast<CWidgetPenEvent*>(event));
      return true;
    case Traits::kKindTimer:
      OnTimerEvent(static_cast<CTimerEvent*>(event)->GetTimerId());
      return true;
    case Traits::kKindLearnResult:
      // Target 0 tells LearnCode that this is the result of a running learn and not the start of a
      // new one.
      LearnCode(0, static_cast<CLearnResultEvent*>(event)->GetSuccess() != 0);
      return true;
    case Traits::kKindAlarm:
      m_alarms.OnAlarm();
      return true;
    case Traits::kKindAlarmWake:
      RescheduleAlarms(true);
      // The alarms are scheduled again, but the event is reported as not handled.
      return false;
    case Traits::kKindMenu:
      OnMenuValue(static_cast<CMenuEvent*>(event)->GetValue());
      return true;
    case Traits::kKindMode:
      OnModeChosen(static_cast<int>(static_cast<CModeEvent*>(event)->GetMode()));
      return true;
    case Traits::kKindLowMemory:
      OnLowMemoryEvent();
      return true;
    case Traits::kKindAnswer:
      OnAnswerEvent(static_cast<CAnswerEvent*>(event)->GetAnswer());
      return true;
    case Traits::kKindListPressed:
    case Traits::kKindListReleased:
      if (m_wizard) m_wizard->OnWizardListEvent(static_cast<CListEvent*>(event));
      return true;
    default:
      return false;
  }
}

// ----- Kind 0: hard keys -----

void CGreyUserInterface::OnKeyEvent(CKeyEvent* event) {
  // While busy, releases are dropped along with presses, so the held flags below keep their last
  // values.
  if (m_busy) return;
  const int key = event->GetCode();
  const bool pressed = event->IsPressed();
  bool changed = false;
  if (IsSoftKey(key)) {
    // The held flags are brought up to date before any of the returns below, so a release is
    // recorded even if the key has no effect. changed is false for a repeated event that brings no
    // new state.
    changed = (m_softKeyHeld[key] != 0) != pressed;
    m_softKeyHeld[key] = pressed ? 1 : 0;
  }
  if (pressed) {
    // During learning or playing a press is ignored, except for the soft keys of the macro
    // section, which include Stop. Releases pass, because letting go of a key may have to end the
    // list it started.
    if (m_learnTarget || m_playing) {
      if (!(IsSoftKey(key) && m_section == kMacro)) return;
    } else {
      PlayKey();
    }
  }
  // Choosing the current mode again is how an open mode menu is put away without a change.
  if (IsModeMenuOpen()) SetMode(m_mode);
  IMenuScreen* menu = GetMenuScreen(m_section);
  // A dropped list takes over the two soft keys. In USE mode holding one changes what choosing a
  // device does, which the centre icon shows in the device section. Keys from 2 up go on to
  // HandleInput.
  if (menu && menu->IsDropped() && key < 2) {
    if (m_mode != Traits::kModeUse) {
      menu->TakeKey(event);
    } else if (m_section == kDevice && changed) {
      AnimateCentreIcon(m_softKeyHeld[0] || m_softKeyHeld[1]);
    }
    return;
  }
  if (key < 2) {
    // SHIFT and DEL of the open keyboard: the text editor's, or the brand page's search keyboard
    // (the wizard's page, no box of the controller's).
    CKeyboard* keyboard = m_textEditorOpen ? m_keyboard : nullptr;
    if (!keyboard && IsBrandSearchOpen()) keyboard = m_wizard->GetSearchKeyboard();
    if (keyboard) {
      CFirmwareEvent::Forward(event, keyboard);
      return;
    }
  }
  HandleInput(nullptr, key, pressed, nullptr);
}

// ----- Kind 2: buttons -----

void CGreyUserInterface::OnButtonEvent(CButtonEvent* event) {
  CWidget* sender = event->GetSender();
  // The cast is made after IsButton has confirmed the type. Any other sender gives a null button
  // and id 0.
  CStateButton* button = sender && sender->IsButton() ? static_cast<CStateButton*>(sender) : nullptr;
  const uint32_t id = ButtonIdOf(button);
  m_lastButtonId = id;

  // A release first ends a held page key, together with its repeat. Otherwise it goes on to
  // HandleInput, except for the own ids 1 to 7, which act on the press alone.
  if (event->GetValue() == 0) {
    if (m_pageKeyHeld[0] || m_pageKeyHeld[1]) {
      m_pageKeyHeld[0] = m_pageKeyHeld[1] = 0;
      m_shortTimer->Start(0);
    } else if (id == 0 || id > 7) {
      HandleInput(button, 0, false, nullptr);
    }
    return;
  }

  CSystem* system = CSystem::Get();
  // The revert question comes before all other checks, so its confirmation also works while
  // learning, playing or a dropped list would block buttons. Id 5 is answer 1 under the usual
  // subtraction.
  if (system && system->IsRevertBoxOpen() && id == 5) {
    CloseMessageBox(1);
    return;
  }
  if (m_learnTarget || m_playing) return;
  IMenuScreen* menu = GetMenuScreen(m_section);
  // A dropped list takes no other button, but for those of the box beside it (the wizard's device
  // prompt shows the device list dropped next to its Cancel).
  const bool boxButton = m_boxOpen && id >= kIdCancel && id <= kIdCancel + 3;
  if ((IsModeMenuOpen() || (menu && menu->IsDropped() && !boxButton)) && id != kIdModeButton) return;
  PlayTouch();
  if (id == kIdPageUp || id == kIdPageDown) {
    PageUpDown(id == kIdPageUp, true);
  } else if (id == kIdModeButton) {
    if (IsModeMenuOpen()) {
      SetMode(m_mode);
    } else if (!m_busy && !RefuseOnLowBattery()) {
      OpenModeMenu();
    }
  } else if (id == kIdCancel && !m_boxOpen && IsBrandSearchOpen()) {
    // The brand page's own Cancel (the page is the wizard's, no box of the controller's).
    m_wizard->OnWizardButton(id);
  } else if (IsAnswerId(id)) {
    // Ids 4 to 7 become answers 0 to 3, with 0 as the cancel answer that the answer methods
    // expect.
    CloseMessageBox(static_cast<uint8_t>(id - 4));
  } else if (id == kIdSearchStop || IsWizardActionId(id)) {
    // The search's OK too: the wizard stops the sending and closes its page itself.
    if (m_wizard) m_wizard->OnWizardButton(id);
  } else {
    // What remains are mainly configuration buttons. The false passed here does not matter for
    // them, since HandleInput reads the pressed state from the button itself.
    HandleInput(button, 0, false, nullptr);
  }
}

// ----- Kind 3: touches of the controller's widgets and of configuration frames -----

void CGreyUserInterface::OnWidgetPenEvent(CWidgetPenEvent* event) {
  // The wizard's boxes, steps and pages and TRY mode block touches of the top area, so a tab
  // cannot leave the section in the middle of them.
  if ((m_wizard && (m_wizard->IsWizardBoxOpen() || m_wizard->IsWizardStepOpen() || m_wizard->IsWizardPageShown())) ||
      m_mode == Traits::kModeTry) {
    return;
  }
  CWidget* sender = event->GetSender();
  if (!sender) return;
  const bool down = event->IsDown();
  if (sender->GetId() != 0) {
    // A configuration frame (its record): renamed in LABEL mode.
    if (down && m_mode == Traits::kModeLabel) {
      PlayTouch();
      // The cast relies on configuration frames being the widgets with a nonzero id that send this
      // event.
      HandleInput(nullptr, 0, true, static_cast<CFrameWidget*>(sender));
    }
    return;
  }
  if (sender == m_stripedPanel) {
    // The stripes cover the panel while a menu is dropped, so a touch on them closes the open menu
    // instead of acting on what lies below.
    if (!down) return;
    if (IsModeMenuOpen()) {
      SetMode(m_mode);
    } else if (IMenuScreen* menu = GetMenuScreen(m_section)) {
      if (menu->IsDropped()) menu->Touch();
    }
    return;
  }
  if (sender != m_status.GetTopFrame() && sender != m_status.GetBottomBar()) return;
  if (!down) {
    // Letting go before the time is up cancels the long press. OnShortTimer clears the flag itself
    // once the time has passed, so a later release does nothing here.
    if (m_longPress) {
      m_longPress = 0;
      m_shortTimer->Start(0);
    }
    return;
  }
  if (m_learnTarget || m_playing || m_boxMarks[kBoxSave]) return;
  // The event's position is relative to the widget that was touched. Adding the widget's own left
  // and top lets the top frame and the bottom bar share one hit test: x 10 in a widget at left 80
  // is tested as 90.
  const int tab = HitTestTabs(event->GetX() + sender->GetLeft(), event->GetY() + sender->GetTop());
  if (tab == kGreyTabCentre) {
    if (m_mode != Traits::kModeUse) {
      PlayTouch();
      OpenModeMenu();
    } else if (m_setupOpen) {
      PlayTouch();
      CloseSetupScreen();
    } else {
      // In USE mode the press just starts the timer. The setup screen opens from OnShortTimer if
      // the flag is still set by then.
      m_longPress = 1;
      m_shortTimer->Start(kLongPressMs);
    }
    return;
  }
  OnTabPressed(tab);
}

// Handles a touch on a section tab. The current section's tab closes the setup screen, or else
// drops or closes the device list. Another tab leaves the old section completely before entering
// the new one.
void CGreyUserInterface::OnTabPressed(int tab) {
  // While a plain list is open in the editor, the macro tab does nothing and the section menus
  // stay closed. The other sections remain reachable, since their buttons are what gets recorded.
  const bool editorOnPlainList = m_macroEditing && m_editorOpen && IsPlainList(m_list);
  // ADD mode blocks the tabs except at step 4, the memory message, which the touch then closes
  // with answer 0 below.
  if (tab < 0 || tab >= kSections || m_mode == Traits::kModeBrand || m_mode == Traits::kModeMove ||
      (m_mode == Traits::kModeAdd && m_addStep != 4) || (tab == kMacro && editorOnPlainList)) {
    return;
  }
  PlayTouch();
  if (m_boxOpen) CloseMessageBox(0);
  if (tab == m_section) {
    if (CloseSetupScreen()) return;
    if (IMenuScreen* menu = GetMenuScreen(m_section)) {
      if (menu->IsDropped()) {
        menu->Touch();
      } else {
        menu->ShowList();
      }
    }
    return;
  }
  // The old section's menu, panel and labels are cleared while m_section still names it. After
  // SetSection the same lookup would find the new section's menu.
  if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->Close();
  ShowDevicePanel(nullptr, 0);
  SetKeyLabel(true, nullptr, nullptr);
  SetKeyLabel(false, nullptr, nullptr);
  SetSection(tab);
  CRtDevice* device = GetCurrentDevice(tab);
  // Coming back to the group whose list is being edited shows the editor again instead of the
  // group's panel.
  if (m_macroEditing && tab == kMacro && m_editedGroup && m_editedGroup == device) {
    ShowActionEditor(true);
  } else if (device) {
    ShowDevicePanel(device, device->GetCurrentPanel());
    // Value 0 means that the last menu event reported a dropped list.
    if (m_lastMenuValue == 0) SetLastShown(device, device->GetCurrentPanel());
  }
  if (!m_busy && !(m_macroEditing && m_editorOpen && IsPlainList(m_list))) {
    if (IMenuScreen* menu = GetMenuScreen(tab)) menu->Open();
  }
}

// ----- Kind 5: timers -----

void CGreyUserInterface::OnTimerEvent(uint32_t id) {
  switch (id) {
    case kClockTimer:
      UpdateClock();
      m_alarms.OnClockTick();
      SyncScheduleStale();
      return;
    case kBlinkTimer:
      // Low battery and low memory share this timer, and each blinks its own part of the status
      // area.
      if (m_status.IsBatteryLow()) m_status.BlinkTick();
      if (m_lowMemory) {
        if (CStateButton* button = m_status.GetModeButton()) button->SelectState(button->GetState() ? 0 : 1);
      }
      return;
    case kIndicatorTimer: {
      const bool menuOpen = IsModeMenuOpen();
      // The timer ends the one-second locked notice as well as driving the edit blink, so the flag
      // and the indicator are cleared on every tick.
      m_lockedShown = 0;
      if (!menuOpen && m_modeMenu) m_modeMenu->DrawIndicator(&m_emptyText);
      // A list is still being edited but its editor is out of sight, so the timer starts itself
      // again and swaps the edit text and the empty text every 400 ms as a reminder. Otherwise it
      // stops.
      if (m_macroEditing && !m_editorOpen && GetCurrentDevice(kMacro) != m_editedGroup) {
        m_indicatorTimer->Start(kEditBlinkMs);
        m_editBlinkPhase = m_editBlinkPhase ? 0 : 1;
        if (!menuOpen && m_modeMenu) m_modeMenu->DrawIndicator(m_editBlinkPhase ? m_editText : &m_emptyText);
      } else {
        m_indicatorTimer->Start(0);
      }
      return;
    }
    case kSearchTimer:
      // With a low battery the step is skipped while the timer is left alone, so the search can go
      // on later.
      if (m_searchTimer && m_wizard && !m_status.IsBatteryLow()) m_wizard->AutoSearchStep();
      return;
    default:
      OnShortTimer();
      return;
  }
}

// One timer serves page repeat, playing, learning, the long press and clearing the indicator. The
// order of the tests decides which one a tick belongs to, and each of the first four returns so
// that a tick does a single job.
void CGreyUserInterface::OnShortTimer() {
  if (m_pageKeyHeld[0] || m_pageKeyHeld[1]) {
    const bool up = m_pageKeyHeld[0] != 0;
    if (m_mode == Traits::kModeMove) {
      // InputMove clears the held flag when the device can go no further, which is why the flags
      // are tested again below before the timer is stopped.
      HandleInput(nullptr, up ? 0 : 1, true, nullptr);
    } else {
      PageUpDown(up, true);
    }
    if (!m_pageKeyHeld[0] && !m_pageKeyHeld[1]) m_shortTimer->Start(0);
    return;
  }
  if (m_playing) {
    if (CActionList::IsPlaying()) {
      const bool sending = CActionList::IsSending();
      AnimateIRIcon(true, sending, sending);
    } else {
      // If the list ends while its key or button is still down, EndPlaying gets false and
      // m_pressHeld becomes 0; the later release then finds 0 and ends it with true. If the
      // release came first, this call already passes true.
      const bool full = !m_pressHeld;
      m_pressHeld = 0;
      EndPlaying(full);
    }
    return;
  }
  if (m_learnTarget) {
    m_learnPhase = m_learnPhase ? 0 : 1;
    // Targets 1 to 8 are key numbers plus one and blink as text in the indicator. Anything higher
    // is the address of a button, which blinks by switching its state.
    if (m_learnTarget <= 8) {
      if (m_modeMenu) {
        m_modeMenu->DrawIndicator(m_learnPhase ? GetKeyName(static_cast<int>(m_learnTarget))
                                               : &m_emptyText);
      }
    } else {
      auto* button = reinterpret_cast<CStateButton*>(m_learnTarget);
      button->SelectState(button->GetState() ? 0 : 1);
    }
    return;
  }
  if (m_longPress) {
    // Refused or not, the press is over: a refusal does not repeat every 2000 ms.
    m_longPress = 0;
    m_shortTimer->Start(0);
    if (RefuseOnLowBattery()) return;
    PlayTouch();
    OpenSetupScreen();
    return;
  }
  // Nothing is held or running, so this was a single delay, such as the display of a learn result.
  // It stops and leaves the indicator empty.
  m_shortTimer->Start(0);
  if (m_modeMenu) m_modeMenu->DrawIndicator(&m_emptyText);
}

// ----- Kind 10: menu values -----

void CGreyUserInterface::BringStatusIconsToFront() {
  CFrameWidget* frames[2] = {m_status.GetClockFrame(), m_status.GetBatteryIcon()};
  for (CFrameWidget* frame : frames) {
    // A frame without a parent is not on the screen, so it is left out.
    if (frame && frame->GetParent()) frame->BringToFront();
  }
}

// Values 0, 1 and 2 report the state of the menu: 0 a dropped list, 2 a closed one. Every other
// value is looked up as the record of the device that was chosen, and an unknown record is
// ignored.
void CGreyUserInterface::OnMenuValue(uint32_t value) {
  // In BRAND mode the menus belong to the wizard's dialogue, so they do not change what
  // OnTabPressed later reads as the last state.
  if (m_mode != Traits::kModeBrand) m_lastMenuValue = value;
  if (value == 0) {
    CloseSetupScreen();
    UpdatePageButtons(false);
    // The picker of ADD and MOVE works beside the section's menu, so neither the labels are saved
    // nor the panel striped for it.
    if (!m_picker) SaveKeyLabels(true, true, true);
    const GreyDroppedLabels words = GreyLabelsForDroppedList(m_mode, m_section, m_macroEditing != 0,
                                                             m_list && !IsPlainList(m_list));
    SetKeyLabel(true, LabelWord(words.left), nullptr);
    SetKeyLabel(false, LabelWord(words.right), nullptr);
    // The wizard's own device or component menu counts as the extra menu screen: its box (the
    // prompt and Cancel) stays unstriped beside the dropped list.
    const bool wizardMenu = m_mode == Traits::kModeBrand && m_wizard && m_wizard->IsWizardBoxOpen();
    if (!m_picker && !wizardMenu) ShowStripes(true);
    if (m_section == kMacro && m_editorOpen) CActionList::RefreshEditor(false);
    return;
  }
  if (value == 1) {
    BringStatusIconsToFront();
    return;
  }
  if (value == 2) {
    if (m_picker) return;
    if (m_mode == Traits::kModeUse && m_section == kDevice && (m_softKeyHeld[0] || m_softKeyHeld[1])) {
      AnimateCentreIcon(false);
    }
    UpdatePageButtons(true);
    SaveKeyLabels(false, true, true);
    ShowStripes(false);
    if (m_section == kMacro && m_editorOpen) CActionList::RefreshEditor(true);
    return;
  }
  CRtDevice* device = m_store ? m_store->FindDevice(value) : nullptr;
  // The lookup needs a store. Without one the device stays null and nothing happens.
  if (device) OnDeviceChosen(device);
}

// Decides from the mode what a device chosen in a list means, using three flags: show opens its
// panel, play goes along with that call, and deviceKey afterwards sends the choice through
// HandleInput as if it were a key.
void CGreyUserInterface::OnDeviceChosen(CRtDevice* device) {
  m_lastButtonId = kIdChosenDevice;
  const bool held = m_softKeyHeld[0] || m_softKeyHeld[1];
  bool show = true;
  bool play = false;
  bool deviceKey = false;
  switch (m_mode) {
    case Traits::kModeUse:
      // Choosing the device that is already current does not ask for play, nor does choosing one
      // in the device section with a soft key held.
      play = device != GetCurrentDevice(m_section) && !(m_section == kDevice && held);
      break;
    case Traits::kModeAdd:
      m_addSource = device;
      // The last answer is given again to close the box. It cannot be 0 here, since 0 would have
      // ended ADD mode, so ContinueAdd goes on and finds the device in m_addSource.
      CloseMessageBox(m_addAnswer);
      show = false;
      break;
    case Traits::kModeMove: {
      // Choosing an entry in MOVE mode only selects what will be moved. The soft keys then offer
      // just the directions in which this entry can go.
      const bool up = m_picker && m_picker->CanMoveUp();
      const bool down = m_picker && m_picker->CanMoveDown();
      SetKeyLabel(true, up ? m_moveTexts[kMoveTextUp] : nullptr, nullptr);
      SetKeyLabel(false, down ? m_moveTexts[kMoveTextDown] : nullptr, nullptr);
      show = false;
      break;
    }
    case Traits::kModeLearn:
    case Traits::kModeEdit:
    case Traits::kModeLabel:
    case Traits::kModeDelete:
      // Without a soft key held these modes simply show the device. With one held the device
      // itself is the target, apart from LEARN outside the device section and LABEL or DELETE in
      // the home section.
      if (!held) break;
      deviceKey = (m_mode == Traits::kModeLearn && m_section == kDevice) || m_mode == Traits::kModeEdit ||
                  ((m_mode == Traits::kModeLabel || m_mode == Traits::kModeDelete) && m_section != kHome);
      // This turns LEARN into EDIT and moves to the macro section. deviceKey stays true, so the
      // HandleInput call at the end opens the device's own list; InputEdit takes the device from
      // the device section, which is why the change of section does not lose it.
      if (m_mode == Traits::kModeLearn && m_section == kDevice && CSystem::Get() && CSystem::Get()->IsKeyHeld()) {
        ShowDevicePanel(device, device->GetCurrentPanel());
        SetMode(Traits::kModeEdit);
        if (m_modeMenu) m_modeMenu->SelectMode(Traits::kModeEdit);
        ShowDevicePanel(nullptr, 0);
        SetKeyLabel(true, nullptr, nullptr);
        SetKeyLabel(false, nullptr, nullptr);
        SetSection(kMacro);
        show = false;
      }
      break;
    case Traits::kModeBrand:
      CloseMessageBox(m_addAnswer);
      break;
    default:
      break;
  }
  // A device that still needs programming becomes current in its own section, but the brand setup
  // is offered in place of its panel.
  if ((m_mode == Traits::kModeUse || m_mode == Traits::kModeTry) && device->NeedsProgramming()) {
    SetCurrentDevice(static_cast<int>(device->GetSection()), device);
    OfferBrandSetup(device);
    show = false;
  }
  if (show) {
    if (m_mode == Traits::kModeBrand) {
      if (m_wizard) m_wizard->OnWizardDeviceChosen(device);
    } else {
      ShowDevicePanel(device, device->GetCurrentPanel(), play);
      if (m_macroEditing && m_editedGroup == device) {
        ShowActionEditor(true);
        if (m_modeMenu) m_modeMenu->DrawIndicator(&m_emptyText);
      }
    }
  }
  // Comes after the panel is shown, because the handlers behind HandleInput work on the section's
  // current device.
  if (deviceKey) HandleInput(nullptr, kChosenDeviceKey, true, nullptr);
}

// A word outside the four cases gives null, which SetKeyLabel takes as an empty soft key.
const CTextString* CGreyUserInterface::LabelWord(int word) const {
  switch (word) {
    case kGreyWordNoIr: return m_softKeyWords[kWordNoIr];
    case kGreyWordDevice: return m_softKeyWords[kWordDevice];
    case kGreyWordGroup: return m_softKeyWords[kWordGroup];
    case kGreyWordAction: return m_softKeyWords[kWordAction];
    default: return nullptr;
  }
}

// ----- Kinds 11, 14 and 15: modes, low memory, answers -----

void CGreyUserInterface::OnModeChosen(int mode) {
  // With little memory left, USE and DELETE remain available; any other mode brings up the message
  // instead.
  if (m_lowMemory && mode != Traits::kModeUse && mode != Traits::kModeDelete) {
    OpenLowMemoryBox();
  } else {
    SetMode(mode);
  }
}

void CGreyUserInterface::OnLowMemoryEvent() {
  SetLowMemory(true);
  m_status.SetLowMemory(true);
  m_blinkTimer->Start(kBlinkMs);
  // Modes that may need more memory are left at once. DELETE may go on, as it does in
  // OnModeChosen.
  if (m_mode != Traits::kModeUse && m_mode != Traits::kModeDelete) {
    if (m_modeMenu) m_modeMenu->SetMode(-1);
    SetMode(Traits::kModeUse);
  }
}

// Sends an answer to the one dialogue that is waiting. If several marks are set, the order
// decides, so the low memory and battery boxes come before whatever they interrupted, and the
// wizard comes last.
void CGreyUserInterface::OnAnswerEvent(uint8_t answer) {
  if (m_boxMarks[kBoxLowMemory]) {
    AnswerLowMemory(answer);
  } else if (m_boxMarks[kBoxBattery]) {
    AnswerBattery();
  } else if (m_boxMarks[kBoxDelete]) {
    AnswerDelete(answer);
  } else if (m_boxMarks[kBoxLabel]) {
    AnswerRename(answer);
  } else if (m_addStep != 0) {
    // ADD mode just stores the answer; ContinueAdd later does the work for the current step.
    m_addAnswer = answer;
  } else if (m_boxMarks[kBoxMove]) {
    AnswerMove(answer);
  } else if (m_boxMarks[kBoxSave]) {
    AnswerMacroSave(answer);
  } else if (m_wizard && m_wizard->IsWizardBoxOpen()) {
    m_wizard->OnWizardAnswer(answer);
  }
}

// ===== HandleInput =====

void CGreyUserInterface::HandleInput(CStateButton* button, int key, bool pressed, CFrameWidget* frame) {
  // For a button the argument is replaced by the button's own selected state, so press and release
  // arrive through the same call.
  if (button) pressed = button->IsSelected();
  const bool softHeld = m_softKeyHeld[0] || m_softKeyHeld[1];
  // The mode that applies can differ from m_mode, depending on the key and the held soft keys. The
  // switch uses the result, and InputPlayOrEdit gets it as an argument for the same reason.
  const int mode = GreyEffectiveMode(m_mode, key, button || frame, softHeld);
  switch (mode) {
    case Traits::kModeUse:
    case Traits::kModeEdit:
    case Traits::kModeTry:
      if (!frame) InputPlayOrEdit(button, key, pressed, mode);
      return;
    case Traits::kModeLearn:
      if (pressed && !frame) InputLearn(button, key);
      return;
    case Traits::kModeLabel:
      if (pressed) InputLabel(button, key, frame);
      return;
    case Traits::kModeDelete:
      if (pressed && !frame) InputDelete(button, key);
      return;
    case Traits::kModeMove:
      // MOVE needs releases as well as presses, because the release stops the repeat. LEARN, LABEL
      // and DELETE act on presses alone.
      if (!button && !frame) InputMove(key, pressed);
      return;
    default:
      return;
  }
}

// Returns true when the press has been dealt with here and the caller must stop: either the
// button's jump was followed or the error sound was played. False means that the button may be
// learned, renamed or deleted.
bool CGreyUserInterface::RefuseHomeButton(CStateButton* button) {
  if (m_section != kHome || !m_startsInHome) return false;
  if (m_hasAliases) {
    FollowHomeButtonJump(button);
  } else {
    PlayError();
  }
  return true;
}

void CGreyUserInterface::InputPlayOrEdit(CStateButton* button, int key, bool pressed, int mode) {
  CKVFStore* store = m_store;
  CRtDevice* current = GetCurrentDevice(m_section);
  const bool macro = m_section == kMacro;
  const bool recordingOther = m_macroEditing && m_editedGroup != current;
  bool closeRequest = false;
  bool stopRequest = false;
  bool playKey = false;

  // 1. The soft keys of the macro section work the editor and the player.
  if (macro && !button && IsSoftKey(key)) {
    // A widget selected in the editor takes the soft keys itself, releases included, before they
    // can mean close, play or stop.
    if (m_editorOpen && m_list && CActionList::HasSelectedWidget()) {
      CKeyEvent forwarded(static_cast<uint8_t>(key), pressed ? 1 : 0);
      m_list->HandleEvent(&forwarded);
      return;
    }
    // The left key closes the editor unless a list is playing. The right key tries its meanings in
    // order: stop a playing list, play the edited plain list, or in EDIT mode clear the actions of
    // a timer entry.
    if (key == 0) {
      closeRequest = pressed && m_editorOpen && !m_playing;
    } else if (pressed) {
      if (m_playing) {
        stopRequest = true;
      } else if (m_editorOpen && IsPlainList(m_list) && m_list->HasActions(true)) {
        playKey = true;
      } else if (m_mode == Traits::kModeEdit && m_editorOpen && m_list && !IsPlainList(m_list) &&
                 m_list->TimerEntryHasActions()) {
        m_list->ClearTimerEntryActions();
        SetKeyLabel(false, nullptr, nullptr);
        CActionList::ShowEditor(m_list, m_root, true, true, 0);
      }
    }
  }

  // 2. Which list a press plays: a button's own, or the key's list of the section's device, else of
  // the home section's device.
  uint32_t listRecord = 0;
  CRtDevice* keyDevice = nullptr;
  if (mode != Traits::kModeEdit) {
    if (button) {
      listRecord = button->GetTag();
    } else if (!(macro && IsSoftKey(key)) && key < kChosenDeviceKey) {
      CRtDevice* home = GetCurrentDevice(kHome);
      // On the setup screen and in ADD and MOVE mode the hard keys act as in the home section,
      // whatever device is current.
      if (m_setupOpen || m_mode == Traits::kModeAdd || m_mode == Traits::kModeMove) {
        keyDevice = home;
      } else if (!current) {
        keyDevice = nullptr;
      } else if (current->GetKeyActions(key)) {
        keyDevice = current;
      } else {
        // A key without a list on the current device falls back to the home device. Pressing one
        // of the keys 2 to 6 with a soft key held is the exception and plays nothing.
        keyDevice = pressed && IsSendKey(key) && IsAnySoftKeyHeld() ? nullptr : home;
      }
      listRecord = keyDevice ? keyDevice->GetKeyActions(key) : 0;
      if (macro && m_editorOpen && IsSendKey(key)) {
        if (pressed) PlayError();
        return;
      }
    }
  }

  // 3. A press opens the list and makes the requests of the macro section.
  bool playRequested = false;
  if (pressed) {
    // Marks that the press is still down. Step 5 and OnShortTimer use it between them to decide
    // which one ends the list.
    m_pressHeld = 1;
    // A list that is already open, for instance in the editor, is kept and no other is read in its
    // place.
    if (listRecord && !m_list && store) {
      CActionList* list = button ? store->ReadActionList(listRecord) : store->ReadKeyActions(keyDevice->GetRecordOffset(), key, false);
      if (list) {
        // GetKeyName counts from 1, like the learn targets, so key 2 asks for name 3.
        list->SetName(button ? button->GetText(0) : GetKeyName(key + 1));
        SetCurrentList(list, listRecord);
        // Key and list are remembered together. Step 5 compares both, so releasing another key
        // does not stop the list.
        m_pressKey = button ? -1 : key;
        m_pressList = list;
      }
    }
    // A list tried from the wizard may jump within the wizard's device. One that would leave for
    // another device is dropped before it can play.
    if (mode == Traits::kModeTry && m_list && m_wizardDevice && m_list->GetJumpPanel() &&
        m_list->GetJumpDevice() != m_wizardDevice->GetRecordOffset()) {
      DropCurrentList();
    }
    if (macro && !recordingOther) {
      if (closeRequest) {
        if (m_macroEditing) {
          // While editing, closing goes through EndMacroEditing, which may ask about saving. A
          // list that was merely opened for viewing is closed directly.
          EndMacroEditing();
        } else {
          ShowActionEditor(false);
        }
        return;
      }
      if (!stopRequest) {
        // Holding the left soft key turns a press into opening the list in the editor, without
        // EDIT mode. It applies when nothing is playing and no editor is open.
        const bool openHeld = m_softKeyHeld[0] && !m_playing && !m_editorOpen && m_mode != Traits::kModeEdit;
        if (openHeld && button) {
          if (m_list) {
            m_editedKey = -1;
            m_editedButtonRecord = button->GetId();
            m_editedListDevice = current;
            ShowActionEditor(true);
          }
          return;
        }
        if (openHeld && IsSendKey(key)) {
          OpenGroupKeyList(current, key, false);
          return;
        }
        playRequested = playKey || (mode != Traits::kModeEdit && (button || key > 1));
      }
    }
  }

  // 4. Playing starts.
  const bool outsidePress = pressed && !macro && mode != Traits::kModeEdit;
  // During macro editing m_list is the edited list, so ordinary presses must not play it. The
  // right soft key's request is the one way to do that.
  if (m_list && !m_playing && (!m_macroEditing || playKey) && (playRequested || outsidePress)) {
    StartPlaying(button, mode == Traits::kModeTry);
    return;
  }

  // 5. A stop request, or the release of what started the list, ends it.
  if (m_playing) {
    // The release of what started the list: its button, or the key whose press opened it.
    const bool same = button ? button == m_listButton : (m_pressKey == key && m_pressList == m_list && !m_listButton);
    if (stopRequest || (!pressed && same)) {
      // On release, a list that is still sending is normally left to finish, and clearing
      // m_pressHeld lets the timer end it. It ends here at once if it has no actions, is a single
      // held action, was stopped, or has already run out.
      if (!m_list || !m_list->HasActions(false) || CActionList::IsSingleHeld() || stopRequest || !m_pressHeld) {
        m_pressHeld = 0;
        EndPlaying(true);
      } else {
        m_pressHeld = 0;
      }
    }
    // While a list plays, every other input ends here, so a press cannot reach EDIT below.
    return;
  }

  // 6. EDIT: open a list in the editor, or record an alias into the edited list.
  if (mode == Traits::kModeEdit && pressed && !m_boxOpen) InputEdit(button, key);
}

bool CGreyUserInterface::IsAnySoftKeyHeld() const { return m_softKeyHeld[0] || m_softKeyHeld[1]; }

void CGreyUserInterface::DropCurrentList() {
  // The pointer is set aside and all members that refer to the list are cleared before it is
  // deleted, so none of them is left pointing to freed memory.
  CActionList* list = m_list;
  SetCurrentList(nullptr, 0);
  m_pressKey = -1;
  m_pressList = nullptr;
  delete list;
}

void CGreyUserInterface::StartPlaying(CStateButton* button, bool tryMode) {
  // Set even for a list with nothing to send, so that the release is still recognised and ends it.
  m_playing = 1;
  if (m_list->HasActions(true)) {
    AnimateIRIcon(1);
    // TRY mode has to be set before Play starts the list.
    if (tryMode) m_list->SetTryMode(true);
    m_list->Play(true);
    if (!tryMode) {
      DrawTabs(m_section != kDevice, m_section != kMacro, m_section != kHome);
    }
    // The display timeout is switched off for as long as the list runs.
    if (CSystem* system = CSystem::Get()) system->EnableLcdTimeout(false);
    KeepAwake(false);
  }
  const bool singleHeld = CActionList::IsSingleHeld();
  if (m_section == kMacro && !m_boxMarks[kBoxLabel]) {
    CRtDevice* group = GetCurrentDevice(kMacro);
    SetKeyLabel(true, nullptr, nullptr);
    // Stop is not offered for a single held action, which ends with the release, nor in a timer
    // group.
    SetKeyLabel(false, singleHeld || (group && group->IsTimerGroup()) ? nullptr : m_softKeyWords[kWordStop], nullptr);
  }
  if (button) {
    if (!singleHeld) button->SetSelectionVisible(false);
    // Recorded so that step 5 of InputPlayOrEdit recognises this button's release.
    m_listButton = button;
  }
}

void CGreyUserInterface::OpenGroupKeyList(CRtDevice* group, int key, bool editing) {
  // A missing group, a missing store and a key without a readable list all end in the error sound,
  // before the open list is touched.
  CActionList* list = group && m_store ? m_store->ReadKeyActions(group->GetRecordOffset(), key, editing) : nullptr;
  if (!list) {
    PlayError();
    return;
  }
  CTextString* label = m_store->ReadKeyLabel(group->GetRecordOffset(), key);
  list->SetName(label);
  // The text read from the store belongs to this method and is freed here.
  DeleteTextString(label);
  delete m_list;
  SetCurrentList(list, group->GetKeyActions(key));
  // These three members tell AnswerMacroSave where a new offset must be written: to this key of
  // this group. The button record is cleared because it belongs to the other kind of owner.
  m_editedKey = key;
  m_editedButtonRecord = 0;
  m_editedListDevice = group;
  ShowActionEditor(true);
  if (editing) SetMacroEditing(true);
}

void CGreyUserInterface::InputEdit(CStateButton* button, int key) {
  CKVFStore* store = m_store;
  if (!store) return;
  CRtDevice* current = GetCurrentDevice(m_section);
  // EDIT has two halves. Without an open list a press chooses the list to edit; with one, a press
  // is recorded into that list as an alias.
  if (!m_list) {
    if (button) {
      CActionList* list = button->GetTag() ? store->ReadActionList(button->GetTag()) : nullptr;
      // A button in a timer group may have no list yet, so one is made with a single timer entry.
      // Elsewhere a button without a list is ignored.
      if (!list && current && current->IsTimerGroup()) {
        list = new CActionList(0);
        list->AddAction(new CTimerAction(0), false);
      }
      if (!list) return;
      list->SetName(button->GetText(0));
      SetCurrentList(list, button->GetTag());
      // With -1 here and the button's record below, AnswerMacroSave skips its key branches and
      // writes the new offset to the button.
      m_editedKey = -1;
      m_editedButtonRecord = button->GetId();
      m_editedListDevice = current;
      ShowActionEditor(true);
      SetMacroEditing(true);
    } else if (m_section == kMacro && IsSendKey(key)) {
      OpenGroupKeyList(current, key, true);
    } else if (key == kChosenDeviceKey) {
      // The device comes from the device section and not from m_section, because OnDeviceChosen
      // may already have switched to the macro section.
      CRtDevice* device = GetCurrentDevice(kDevice);
      CActionList* list = device ? store->ReadDeviceActions(device->GetRecordOffset()) : nullptr;
      if (!list && device) list = new CActionList(0);
      if (!list) return;
      list->SetName(device->GetName());
      SetCurrentList(list, device->GetActionsOffset());
      m_editedKey = kChosenDeviceKey;
      m_editedButtonRecord = 0;
      m_editedListDevice = device;
      ShowActionEditor(true);
      SetMacroEditing(true);
    }
    return;
  }
  // Recording needs a place other than the edited group itself: any section outside macros, or a
  // different group. Inside the edited group a press of keys 2 to 6 gives the error sound.
  const bool recording = m_section != kMacro || (m_macroEditing && m_editedGroup != current);
  if (!recording) {
    if (!button && IsSendKey(key)) PlayError();
    return;
  }
  if (!current) return;
  CAction* action = nullptr;
  if (button) {
    if (m_section == kHome && m_startsInHome && m_hasAliases) {
      // In this state home buttons still lead to their panels while editing, so the user can reach
      // the device to record from.
      FollowHomeButtonJump(button);
      return;
    }
    action = new CAliasAction(store, current->GetRecordOffset(), button->GetId());
  } else if (key == kChosenDeviceKey) {
    if (IsAnySoftKeyHeld()) action = new CAliasAction(store, current->GetRecordOffset());
  } else if (key >= 0 && key < kChosenDeviceKey && IsDisplayOn()) {
    // Keys 2 to 6 are recorded whenever the display is on; a soft key only while the label that the
    // left-held flag chooses shows a text.
    const CTextString* label = GetKeyLabel(m_softKeyHeld[0] != 0);
    if (IsSendKey(key) || (label && label->GetLength() > 0)) {
      CRtDevice* home = GetCurrentDevice(kHome);
      action = new CAliasAction(store, current->GetRecordOffset(), static_cast<uint8_t>(key),
                                home ? home->GetRecordOffset() : 0);
    }
  }
  if (!action) return;
  // A refused action still belongs to this method and is deleted here; an accepted one is left to
  // the list.
  if (!m_list->AddAction(action, true)) {
    PlayError();
    delete action;
    return;
  }
  // Choosing a device with the left soft key held also makes its current panel the jump target of
  // a plain list, in addition to the alias.
  if (m_softKeyHeld[0] && key == kChosenDeviceKey && !button && IsPlainList(m_list) && current->GetCurrentPanel()) {
    m_list->SetJump(current->GetRecordOffset(), current->GetCurrentPanel(), store);
  }
  PlayAttention();
}

void CGreyUserInterface::InputLearn(CStateButton* button, int key) {
  if (m_learnTarget || IsDeviceLocked()) return;
  if (!button) {
    // Keys are passed as key + 1, because 0 is reserved for the result call: key 0 becomes target
    // 1 and key 6 becomes target 7.
    if (key < 0 || key > kChosenDeviceKey) return;
    if (m_modeMenu) m_modeMenu->DrawIndicator(GetKeyName(key + 1));
    LearnCode(static_cast<uintptr_t>(key + 1), false);
    return;
  }
  if (RefuseHomeButton(button)) return;
  // The button's address is the target. Values up to 8 mean keys, so this works because an
  // object's address lies above them.
  LearnCode(reinterpret_cast<uintptr_t>(button), false);
  // Done after LearnCode has saved the button's state, to which a failed learn returns.
  button->SetSelectionVisible(false);
}

void CGreyUserInterface::InputLabel(CStateButton* button, int key, CFrameWidget* frame) {
  if (m_boxOpen || IsDeviceLocked()) return;
  CRtDevice* device = GetCurrentDevice(m_section);
  // Each branch sets the kind once it has found something to rename. The box mark at the end
  // depends on it, so a refused press leaves no rename pending.
  m_renameKind = kRenameNone;
  if (frame) {
    m_renameKind = kRenameFrame;
    m_renameFrame = frame;
    m_renameOld = frame->GetText();
    OpenTextEditor(this, m_renameOld, frame->GetFont(), kAlignCentre, 0, frame->GetWidth(), frame->GetHeight(),
                   frame->GetImage());
  } else if (!button && key == kChosenDeviceKey && device) {
    m_renameKind = kRenameDevice;
    m_renameOld = device->GetName();
    const bool macro = m_section == kMacro;
    OpenTextEditor(this, m_renameOld, Font(3), macro ? kAlignLeft : kAlignRight, macro ? 5 : -5, 86, 28, nullptr);
  } else if (!button && IsSoftKey(key) && device && device->GetKeyActions(key)) {
    m_renameKind = kRenameSoftKey;
    m_editedKey = key;
    m_renameOld = device->GetKeyLabel(key);
    OpenTextEditor(this, m_renameOld, Font(1), key == 0 ? kAlignRight : kAlignLeft, 0, 50, 18, nullptr);
  } else if (button && !RefuseHomeButton(button)) {
    CTextString* label = button->GetText(0);
    if (label && label->GetLength() > 0) {
      m_renameKind = kRenameButton;
      m_renameButton = button;
      m_renameOld = label;
      OpenTextEditor(this, label, button->GetFont(), kAlignCentre, 0, button->GetWidth(), button->GetHeight(),
                     button->GetImage(button->GetState()));
    } else {
      PlayError();
    }
  } else if (!button) {
    PlayError();
  }
  if (m_renameKind != kRenameNone) m_boxMarks[kBoxLabel] = 1;
}

void CGreyUserInterface::InputDelete(CStateButton* button, int key) {
  if (m_boxOpen || IsDeviceLocked()) return;
  CRtDevice* device = GetCurrentDevice(m_section);
  // If no branch below finds anything to delete, the kind stays none and no box opens.
  m_deleteKind = kDeleteNone;
  if (button) {
    if (RefuseHomeButton(button)) return;
    if (button->GetTag()) {
      m_deleteKind = kDeleteButtonActions;
      m_deleteButton = button;
    }
  } else if (key == kChosenDeviceKey) {
    if (!device) return;
    // In the macro section the group itself is deleted, with either soft key. For a device the key
    // decides: left removes the whole device, right just its own list, and that one must exist.
    if (m_section == kMacro) {
      m_deleteKind = device->IsTimerGroup() ? kDeleteTimerGroup : kDeleteMacroGroup;
    } else if (m_softKeyHeld[0]) {
      m_deleteKind = kDeleteDevice;
    } else if (m_softKeyHeld[1]) {
      if (device->GetActionsOffset()) {
        m_deleteKind = kDeleteDeviceActions;
      } else {
        PlayError();
      }
    }
  } else if (IsSoftKey(key) && m_section == kMacro) {
    PlayError();
  } else if (device && key >= 0 && key < kChosenDeviceKey && device->GetKeyActions(key)) {
    m_deleteKind = kDeleteKeyActions;
    m_editedKey = key;
  }
  if (m_deleteKind == kDeleteNone) return;
  m_deleteDevice = device;
  m_boxMarks[kBoxDelete] = 1;
  // The text is picked by the kind, so m_deleteTexts must follow the numbering of the delete
  // kinds.
  ShowMessageBox(Font(2), 0, 18, nullptr, nullptr, m_deleteTexts[m_deleteKind], this, 141, 78, 0, 40);
}

void CGreyUserInterface::InputMove(int key, bool pressed) {
  if (!m_picker || !IsSoftKey(key)) return;
  const bool up = key == 0;
  // OnShortTimer reads the same two flags and calls back with pressed true, which is how a held
  // key keeps moving the entry.
  m_pageKeyHeld[up ? 0 : 1] = pressed ? 1 : 0;
  if (pressed) {
    if (up) {
      m_picker->MoveUp();
    } else {
      m_picker->MoveDown();
    }
    const bool further = up ? m_picker->CanMoveUp() : m_picker->CanMoveDown();
    // At the end of the list the label goes and the held flag is cleared although the key is still
    // down, so the repeat stops.
    if (!further) {
      SetKeyLabel(up, nullptr, nullptr);
      m_pageKeyHeld[up ? 0 : 1] = 0;
    }
    // A move can open up the opposite direction. Moving the top entry down one place, for example,
    // makes the up label appear.
    const bool other = up ? m_picker->CanMoveDown() : m_picker->CanMoveUp();
    SetKeyLabel(!up, other ? m_moveTexts[up ? kMoveTextDown : kMoveTextUp] : nullptr, nullptr);
  }
  m_shortTimer->Start(m_pageKeyHeld[0] || m_pageKeyHeld[1] ? kMoveRepeatMs : 0);
}

// ===== Learning =====

void CGreyUserInterface::LearnCode(uintptr_t target, bool success) {
  CSystem* system = CSystem::Get();
  if (target != 0) {
    Display(true);
    if (system) system->EnableLcdTimeout(false);
    // The buffer is cleared first, so that nothing of an earlier code is left in it if less is
    // received this time.
    std::fill(std::begin(m_learnBuffer), std::end(m_learnBuffer), uint8_t{0});
    StartLearnIR(m_learnBuffer, kLearnParameter);
    // The blinking in OnShortTimer changes the button's state, so the original is saved here and
    // put back if the learn fails.
    if (target > 8) m_learnSavedState = reinterpret_cast<CStateButton*>(target)->GetState();
    m_learnTarget = target;
    m_learnPrompt = 1;
    m_learnPhase = 1;
    m_shortTimer->Start(kLearnPromptMs);
    if (m_modeMenu) m_modeMenu->DrawIndicator(&m_emptyText);
    return;
  }
  // A result with no learn running is ignored.
  if (!m_learnTarget) return;
  const uintptr_t learned = m_learnTarget;
  if (system) system->EnableLcdTimeout(true);
  m_learnPrompt = 0;
  m_shortTimer->Start(kLearnResultMs);
  CStateButton* button = learned > 8 ? reinterpret_cast<CStateButton*>(learned) : nullptr;
  if (button) {
    button->SetSelected(false, false);
    button->SetSelectionVisible(true);
  }
  // A header that claims more than the buffer holds is no code: the learn failed.
  if (success && GreyLearnedCodeFits(m_learnBuffer) && StoreLearnedCode(learned)) {
    if (m_modeMenu) m_modeMenu->DrawIndicator(m_resultTexts[kTextOk]);
    PlayAttention();
  } else {
    if (m_modeMenu) m_modeMenu->DrawIndicator(m_resultTexts[kTextFail]);
    PlayError();
    if (button) button->SelectState(m_learnSavedState);
  }
  // Cleared at the end. From now on the running short timer no longer blinks the target but
  // removes the result text.
  m_learnTarget = 0;
}

bool CGreyUserInterface::StoreLearnedCode(uintptr_t target) {
  LearnTarget bound;
  bound.device = GetCurrentDevice(m_section);
  // Turns the target back into its parts: 1 to 7 are keys 0 to 6, 8 is the device's own list, and
  // anything higher is a button, for which the key is -1.
  bound.button = target > 8 ? reinterpret_cast<CStateButton*>(target) : nullptr;
  bound.deviceList = target == 8;
  bound.key = bound.button ? -1 : static_cast<int>(target) - 1;
  if (!firmware::StoreLearnedCode(m_store, m_learnBuffer, m_resultTexts[kTextLearned], bound)) return false;
  // Storing may have given the key a label, so a soft key's text is taken from the device again.
  if (!bound.button && IsSoftKey(bound.key)) SetKeyLabel(bound.key == 0, bound.device->GetKeyLabel(bound.key), nullptr);
  return true;
}

void CGreyUserInterface::FollowHomeButtonJump(CStateButton* button) {
  if (!button || !m_store || !button->GetTag()) return;
  CActionList* list = m_store->ReadActionList(button->GetTag());
  if (!list) return;
  // Both values are read before the list is deleted. A list without a jump gives panel 0, and then
  // nothing is shown.
  const uint32_t panel = list->GetJumpPanel();
  const uint32_t device = list->GetJumpDevice();
  delete list;
  if (panel) ShowPanel(device, panel);
}

// More than a test: for a locked device it also plays the error sound and shows the locked text
// for a second, so callers simply return on true. Without a current device it gives false and
// stays silent.
bool CGreyUserInterface::IsDeviceLocked() {
  CRtDevice* device = GetCurrentDevice(m_section);
  if (!device || !device->IsLocked()) return false;
  PlayError();
  m_lockedShown = 1;
  m_indicatorTimer->Start(1000);
  if (m_modeMenu) m_modeMenu->DrawIndicator(m_lockedText);
  return true;
}

}  // namespace kestro::firmware
