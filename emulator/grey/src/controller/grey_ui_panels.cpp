// The grey controller's panels, modes and navigation: showing a panel with its slide, paging, the
// ten modes, the mode menu and the setup screen, the end of a played list and its jump, the action
// editor and macro editing.

#include "kestro/emugrey/grey_user_interface.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/device_walks.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/panel_wake.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

namespace {

constexpr int kHome = kGreySectionHome;
constexpr int kDevice = kGreySectionDevice;
constexpr int kMacro = kGreySectionMacro;
// The panel area is 219 rows high: its row 0 is screen row 77 and its row 218 is screen row 295
// (77 + 218), the last one the slide paints.
constexpr int16_t kPanelTop = 77;
constexpr int16_t kPanelLastRow = 218;
// These three values stand in a list's jump panel where a panel's record would be. EndPlaying must
// test for them before it hands the jump to ShowPanel, which would take them for a record.
constexpr uint32_t kJumpNextPanel = 0xDDDDDDDDu;
constexpr uint32_t kJumpPreviousPanel = 0xEEEEEEEEu;
constexpr uint32_t kJumpMouseMode = 0xFFFFFFFFu;

// The default -100 fills the unused places, so a call may name one, two or three modes.
bool IsMode(int mode, int a, int b = -100, int c = -100) { return mode == a || mode == b || mode == c; }

}  // namespace

// --- Panels ---

bool CGreyUserInterface::ComputeShowHidden(int mode, int section) const {
  if (section == kHome && m_startsInHome) return false;
  return mode == BuildTraits::kModeLearn || mode == BuildTraits::kModeLabel ||
         (mode == BuildTraits::kModeEdit && section == kMacro);
}

// False without a list, so callers may ask at any time; a true answer also means that m_list can
// be used.
bool CGreyUserInterface::IsTimerEntry() const { return m_list && m_list->GetTimerEntryMode() != 0; }

// An id of 0, or one the store does not know, becomes "no device" with panel 0, which takes the
// present panel off. A known device with panel 0 gets its own current panel.
void CGreyUserInterface::ShowPanel(uint32_t device, uint32_t panel, bool play, bool force, int transition) {
  CRtDevice* object = device && m_store ? m_store->FindDevice(device) : nullptr;
  ShowDevicePanel(object, object ? panel : 0, play, force, transition);
}

// The device's getters take "visible only", the opposite of this parameter, hence the negations. A
// hidden panel has no place in a count of visible ones, so the counter is then left alone.
void CGreyUserInterface::RefreshPageCounter(bool all) {
  CRtDevice* device = GetCurrentDevice(m_section);
  if (!m_panel || !device) return;
  if (!all && m_panel->IsHidden()) return;
  m_status.SetPageCounter(device->GetCurrentPanelIndex(!all), device->GetPanelCount(!all), m_panel->IsHidden());
}

// Outside the macro section the device must not be null. Each key is settled by itself: the
// device's own actions come first, then those of the current HOME device, and with neither the
// label is emptied.
void CGreyUserInterface::SetSoftKeyLabelsFor(CRtDevice* device) {
  if (m_section == kMacro) {
    SetKeyLabel(true, m_mode == BuildTraits::kModeUse ? m_softKeyWords[kWordOpen] : nullptr, nullptr);
    SetKeyLabel(false, nullptr, nullptr);
    return;
  }
  CRtDevice* home = m_currentDevice[kHome];
  for (int key = 0; key < 2; ++key) {
    const CTextString* label = nullptr;
    // The actions decide, not the label: a device key with actions but no label hides the HOME
    // label, since the HOME actions are not the ones it stands for.
    if (device->GetKeyActions(key)) {
      label = device->GetKeyLabel(key);
    } else if (home && home->GetKeyActions(key)) {
      label = home->GetKeyLabel(key);
    }
    SetKeyLabel(key == 0, label, nullptr);
  }
}

// Moves the old panel out and the new one in, from the two buffers that ShowDevicePanel has
// filled. A positive transition pushes upwards (next panel), any other downwards (previous panel).
// It draws on the current LCD target, so the screen must be the target again by now.
void CGreyUserInterface::SlidePanels(int transition) {
  const CBitmap* old = m_panelBuffers[0];
  const CBitmap* fresh = m_panelBuffers[1];
  // The offsets run 1, 11, ... 211, which makes 22 steps.
  for (int16_t off = 1; off <= 211; off = static_cast<int16_t>(off + 10)) {
    if (transition > 0) {
      // With off = 11 the old rows 11 to 218 land on screen rows 77 to 284, and the new rows 0 to
      // 10 on 285 to 295, so the two meet without a gap.
      LcdBlit(0, kPanelTop, old, 0, off, 239, kPanelLastRow);
      LcdBlit(0, static_cast<int16_t>(296 - off), fresh, 0, 0, 239, static_cast<int16_t>(off - 1));
    } else {
      // With off = 11 the new rows 207 to 218 land on screen rows 77 to 88; the old panel, drawn
      // second from row 88, covers the one shared row.
      LcdBlit(0, kPanelTop, fresh, 0, static_cast<int16_t>(kPanelLastRow - off), 239, kPanelLastRow);
      LcdBlit(0, static_cast<int16_t>(kPanelTop + off), old, 0, 0, 239, static_cast<int16_t>(kPanelLastRow - off));
    }
  }
  // The last step stops at 211, short of the full 219 rows, so the whole new panel is drawn once
  // more in its final place.
  LcdBlit(0, kPanelTop, fresh, 0, 0, 239, kPanelLastRow);
}

// Replaces the panel on the screen; each way of showing, paging or removing a panel here ends in
// this method. The new widget is built and shown before the old one is deleted, and m_panelRecord
// follows the widget that really came up, not the one asked for.
void CGreyUserInterface::ShowDevicePanel(CRtDevice* device, uint32_t panel, bool play, bool force, int transition) {
  CloseSetupScreen();
  if (device && !panel) panel = device->GetCurrentPanel();
  if (!device) panel = 0;
  // The panel is already up: only the action editor goes and the page buttons are refreshed.
  // Callers whose panel must be read again, as when hidden buttons come or go, pass force.
  if (panel == m_panelRecord && !force) {
    ShowActionEditor(false);
    UpdatePageButtons(true);
    return;
  }
  CSystem* system = CSystem::Get();
  WakeDisplayForPanel(system);

  CPlainPanel* widget = nullptr;
  if (!panel) {
    // With no panel to come, the soft key labels are parked instead of being set for a device.
    SaveKeyLabels(true, true, true);
  } else {
    const int section = static_cast<int>(device->GetSection());
    // The panel lies in another section. The nested call removes the old panel while m_section
    // still names its section, and the old section's menu closes before SetSection moves on; it
    // runs without a device and so cannot nest again.
    if (section != m_section && section >= 0 && section < kSections) {
      ShowDevicePanel(nullptr, 0);
      if (m_menus[m_section]) m_menus[m_section]->Close();
      SetSection(section);
      if (m_menus[section]) m_menus[section]->Open();
    }
    SetCurrentDevice(section, device);
    if (IMenuScreen* menu = GetMenuScreen(section)) menu->SelectDevice(device);
    // During macro editing only the edited group shows its hidden parts; panels of other devices,
    // reached to pick buttons from, appear as in use.
    const bool all = m_showHidden && (!m_macroEditing || m_editedGroup == device);
    if (play) PlayDeviceActions(device);
    // Playing the device's actions can end in a jump or in the controller's end, so no member may
    // be touched before this check.
    if (!*m_alive) return;
    SetSoftKeyLabelsFor(device);

    bool anyActive = false;
    widget = m_store ? m_store->ReadPanel(device->GetRecordOffset(), panel, !all, &anyActive) : nullptr;
    if (widget && !all && !anyActive) {
      // No active button: the next visible panel instead, or none when there is no other.
      delete widget;
      widget = nullptr;
      // GetNextPanel counts from the device's current panel, so the empty one must be made current
      // first. If there is no next one, panel becomes 0 and the code below treats it as "no
      // panel", not as a store error.
      device->SetCurrentPanel(panel);
      const uint32_t next = device->GetNextPanel(true);
      panel = next;
      if (next) widget = m_store->ReadPanel(device->GetRecordOffset(), next, true, &anyActive);
    }
    if (!widget && panel) {
      // A store error: nothing more is done for input until the next load.
      m_busy = 1;
      panel = 0;
      if (system && m_store) system->ShowConfigurationError(m_store->GetErrorCode());
    }
    if (widget) {
      CBitmap* previous = nullptr;
      // For a slide, buffer 0 takes a copy of the panel area as it stands, and the new panel is
      // drawn unseen into buffer 1. The shift of -77 brings a widget placed at screen row 77 to
      // row 0 of that buffer.
      if (transition) {
        previous = LcdSetTarget(m_panelBuffers[0], 0, 0);
        LcdBlit(0, 0, GetScreenBitmap(), 0, kPanelTop, 239, 295);
        LcdSetTarget(m_panelBuffers[1], 0, static_cast<int16_t>(-kPanelTop));
      }
      widget->SetParent(m_root, transition != 0);
      widget->MoveTo(0, kPanelTop);
      widget->Show(true);
      device->SetCurrentPanel(panel);
      if (m_mode == BuildTraits::kModeUse && m_section == kDevice) SetLastShown(device, panel);
      // The former target comes back before SlidePanels, which would otherwise paint into its own
      // source buffer.
      if (transition) LcdSetTarget(previous, 0, 0);
      if (all || !widget->IsHidden()) {
        m_status.SetPageCounter(device->GetCurrentPanelIndex(!all), device->GetPanelCount(!all), widget->IsHidden());
      }
      if (transition) SlidePanels(transition);
    }
  }

  if (m_panel) {
    // A learn target or a playing button of the old panel goes with it.
    if (m_learnTarget > 8) m_learnTarget = 0;
    m_listButton = nullptr;
    m_panel->SetParent(nullptr, false);
    delete m_panel;
  }
  // Without a widget the record is 0, so a panel that could not be shown is not taken for the
  // present one when it is asked for again.
  m_panel = widget;
  m_panelRecord = widget ? panel : 0;
  ShowActionEditor(false);
  UpdatePageButtons(true);
}

// Pages through the current device's panels, or, with the editor open on a timer list, changes the
// timer entry being shown. That second case returns before the key is marked as held, so holding
// the key does not keep switching.
void CGreyUserInterface::PageUpDown(bool up, bool held) {
  CRtDevice* group = m_currentDevice[kMacro];
  if (m_section == kMacro && m_editorOpen && IsTimerEntry() && (!m_macroEditing || m_editedGroup == group)) {
    CActionList::SwitchTimerEntry();
    SetKeyLabel(true, m_softKeyWords[kWordClose], nullptr);
    // Whether "Del" is offered depends on the entry now in view, so it is worked out after the
    // switch. The saved copy is changed as well, or the next restoring of the labels would bring
    // back the other entry's.
    const CTextString* right =
        m_mode == BuildTraits::kModeEdit && m_list->TimerEntryHasActions() ? m_softKeyWords[kWordDel] : nullptr;
    SetKeyLabel(false, right, nullptr);
    m_status.SetSavedKeyLabel(false, right, nullptr);
    UpdatePageButtons(true);
    return;
  }
  if (held) SetPageKeyHeld(up, true);
  CRtDevice* device = GetCurrentDevice(m_section);
  if (m_panel && device) {
    const bool all = m_showHidden && (!m_macroEditing || m_editedGroup == device);
    // A result of 0 means there is no panel that way, and the screen stays as it is.
    const uint32_t panel = up ? device->GetPreviousPanel(!all) : device->GetNextPanel(!all);
    if (panel) ShowDevicePanel(device, panel, false, false, up ? -1 : 1);
  }
  // While either page key is marked as held the short timer is armed again after each page;
  // otherwise it is set to 0.
  if (m_pageKeyHeld[0] || m_pageKeyHeld[1]) {
    m_shortTimer->Start(200);
    if (m_mode == BuildTraits::kModeLearn && m_modeMenu) m_modeMenu->DrawIndicator(m_keyNames[0]);
  } else {
    m_shortTimer->Start(0);
  }
}

// Plays the actions a device has for being shown. It does nothing while another list is playing,
// and m_list takes over the new list, which EndPlaying or the editor's closing deletes later.
void CGreyUserInterface::PlayDeviceActions(CRtDevice* device) {
  if (!device || !device->GetActionsOffset() || !m_store || m_playing) return;
  CActionList* list = m_store->ReadActionList(device->GetActionsOffset());
  if (!list) return;
  // The former list may go only when neither the editor nor macro editing is working on it.
  if (m_list && !m_editorOpen && !m_macroEditing) delete m_list;
  m_list = list;
  m_listRecord = device->GetActionsOffset();
  m_listButton = nullptr;
  // Set before the calls to EndPlaying below, which returns at once when nothing is marked as
  // playing.
  m_playing = 1;
  // A list without actions still passes through EndPlaying, so that a jump it carries can be
  // followed.
  if (!list->HasActions(true)) {
    EndPlaying(true);
    return;
  }
  AnimateIRIcon(true, false, false);
  if (m_mode != BuildTraits::kModeTry) {
    for (int tab = 0; tab < kSections; ++tab) {
      if (tab != m_section) DrawModeTabs(tab, true, false);
    }
  }
  if (CSystem* system = CSystem::Get()) system->EnableLcdTimeout(false);
  KeepAwake(false);
  if (!list->Play(false)) EndPlaying(true);
}

// Stops the list and, when full, puts the screen back, follows the list's jump and frees the list.
// Without full m_playing stays set, so a later full call can still finish the work.
void CGreyUserInterface::EndPlaying(bool full) {
  if (!m_playing) return;
  AnimateIRIcon(false, false, false);
  // Asked before Stop, which changes the answer: a jump is followed when the list had come to its
  // own end or is a single held one, not when it is cut off midway.
  const bool jump = !CActionList::IsPlaying() || CActionList::IsSingleHeld();
  CActionList::Stop(false);
  if (!full) return;

  m_playing = 0;
  CSystem* system = CSystem::Get();
  if (system) system->BlinkAlarmIcon(false, false);
  // With m_countdown above zero neither branch runs, and the LCD timeout that was switched off for
  // playing stays off.
  if (m_list && m_list->HasActions(true) && m_countdown == 0) {
    KeepAwake(true);
    if (system) system->EnableLcdTimeout(true);
  } else if (m_countdown < 0) {
    if (system) system->EnableLcdTimeout(true);
  }
  if (!IsMode(m_mode, BuildTraits::kModeAdd, BuildTraits::kModeMove, BuildTraits::kModeTry)) DrawAllTabsNormal();

  // While the label box is marked, the playing button and the soft keys are left as they are.
  if (!m_boxMarks[kBoxLabel]) {
    if (m_listButton) m_listButton->SetSelectionVisible(true);
    m_listButton = nullptr;
    if (m_section == kMacro) {
      if (IsMode(m_mode, BuildTraits::kModeUse, BuildTraits::kModeEdit)) {
        SetKeyLabel(true, m_softKeyWords[m_editorOpen ? kWordClose : kWordOpen], nullptr);
        SetKeyLabel(false, m_editorOpen && !IsTimerEntry() ? m_softKeyWords[kWordPlay] : nullptr, nullptr);
      } else {
        SetKeyLabel(false, nullptr, nullptr);
      }
    }
  }

  // The controller is being deleted: nothing is followed or opened any more (the list goes with
  // the controller).
  if (!*m_alive) return;
  // A jump would pull the page away from under the mouse mode, the setup screen or a LABEL, ADD or
  // MOVE box, so it is dropped there.
  if (jump && m_list && m_list->GetJumpPanel() && !IsMouseMode() && !m_setupOpen &&
      !IsMode(m_mode, BuildTraits::kModeLabel, BuildTraits::kModeAdd, BuildTraits::kModeMove)) {
    // Both values are copied first: showing the panel closes the editor, which may delete m_list.
    const uint32_t jumpPanel = m_list->GetJumpPanel();
    const uint32_t jumpDevice = m_list->GetJumpDevice();
    if (jumpPanel == kJumpNextPanel) {
      PageUpDown(false, false);
    } else if (jumpPanel == kJumpPreviousPanel) {
      PageUpDown(true, false);
    } else if (jumpPanel == kJumpMouseMode) {
      UpdatePageButtons(false);
      if (system) system->SetMouseMode(true);
    } else {
      ShowPanel(jumpDevice, jumpPanel);
      if (!*m_alive) return;
      // The jump's goal becomes the last shown panel only if none has been noted so far.
      if (!m_lastShownDevice && !m_lastShownPanel) {
        m_lastShownDevice = jumpDevice;
        m_lastShownPanel = jumpPanel;
      }
      CRtDevice* device = m_store ? m_store->FindDevice(jumpDevice) : nullptr;
      if (m_mode == BuildTraits::kModeUse && device && device->NeedsProgramming()) {
        SetCurrentDevice(static_cast<int>(device->GetSection()), device);
        OfferBrandSetup(device);
      }
    }
    if (!*m_alive) return;
  }

  if (!IsModeMenuOpen() && !(m_macroEditing && m_editorOpen) && !m_setupOpen &&
      !IsMode(m_mode, BuildTraits::kModeAdd, BuildTraits::kModeMove, BuildTraits::kModeTry) && m_menus[m_section]) {
    m_menus[m_section]->Open();
  }
  // The list lives as long as the editor, macro editing or playing needs it. m_playing is asked
  // again here because the jump above ran other code that may have changed it.
  if (!m_editorOpen && !m_macroEditing && !m_playing) {
    delete m_list;
    m_list = nullptr;
    m_listRecord = 0;
  }
}

// --- Action editor and macro editing ---

void CGreyUserInterface::ShowActionEditor(bool open) {
  if (open) {
    if (m_editorOpen || !m_list) return;
    m_editorOpen = 1;
    CActionList::ShowEditor(m_list, m_root, m_mode == BuildTraits::kModeEdit, true, m_macroEditing ? -1 : 0);
    // The page buttons are live only for a timer list, where PageUpDown uses them to change
    // entries.
    UpdatePageButtons(IsTimerEntry());
    const CTextString* right = nullptr;
    // A plain list with actions offers "Play"; a timer list never does, but in EDIT offers "Del"
    // when the entry in view has actions.
    if (!IsTimerEntry() && m_list->HasActions(true)) {
      right = m_softKeyWords[kWordPlay];
    } else if (m_mode == BuildTraits::kModeEdit && IsTimerEntry() && m_list->TimerEntryHasActions()) {
      right = m_softKeyWords[kWordDel];
    }
    SetKeyLabel(true, m_softKeyWords[kWordClose], nullptr);
    SetKeyLabel(false, right, nullptr);
    // The parked labels are set too, so that restoring them after a menu or a box gives the
    // editor's words.
    m_status.SetSavedKeyLabel(true, m_softKeyWords[kWordClose], Font(1));
    m_status.SetSavedKeyLabel(false, right, Font(1));
    return;
  }
  if (!m_editorOpen) return;
  m_editorOpen = 0;
  // Worked out while m_list still exists, since IsTimerEntry reads it.
  const bool otherTimer = IsTimerEntry() && m_editedGroup != m_currentDevice[kMacro];
  const bool open_ok = !m_playing && !otherTimer && m_mode != BuildTraits::kModeAdd;
  SetKeyLabel(true, open_ok ? m_softKeyWords[kWordOpen] : nullptr, nullptr);
  SetKeyLabel(false, m_playing ? m_softKeyWords[kWordStop] : nullptr, nullptr);
  // The editor works on m_list, so it closes before the list is deleted. During macro editing the
  // list is kept, for SetMacroEditing to free at the end.
  CActionList::CloseEditor();
  if (!m_playing && !m_macroEditing) {
    delete m_list;
    m_list = nullptr;
    m_listRecord = 0;
  }
  UpdatePageButtons(true);
  if (m_macroEditing && !m_boxMarks[kBoxSave]) m_indicatorTimer->Start(400);
}

// Starts or ends macro editing. When starting, the flag and the edited group are set last; when
// ending, they are cleared early, before the panel is shown again.
void CGreyUserInterface::SetMacroEditing(bool on) {
  if ((m_macroEditing != 0) == on) return;
  if (on) {
    DrawAllTabsNormal();
    if (!IsTimerEntry() && m_menus[kMacro]) m_menus[kMacro]->Close();
  } else {
    if (!m_editorOpen && !m_playing) {
      delete m_list;
      m_list = nullptr;
      m_listRecord = 0;
    }
    // ShowDevicePanel reads both fields to decide on hidden buttons, so they must be clear before
    // the forced reread below.
    m_macroEditing = 0;
    m_editedGroup = nullptr;
    if (m_panel) {
      CRtDevice* device = GetCurrentDevice(m_section);
      ShowDevicePanel(device, device ? device->GetCurrentPanel() : 0, false, true);
    }
    if (m_mode == BuildTraits::kModeEdit && m_section == kMacro && !m_editorOpen) {
      DrawTabs(true, false, true);
      if (m_menus[kMacro]) m_menus[kMacro]->Open();
    } else {
      DrawAllTabsNormal();
      if (m_menus[m_section]) m_menus[m_section]->Open();
    }
    SaveKeyLabels(false, true, true);
    m_editedKey = -1;
  }
  m_macroEditing = on ? 1 : 0;
  m_editedGroup = on ? m_currentDevice[kMacro] : nullptr;
}

// --- Modes ---

bool CGreyUserInterface::EnsureWizard() {
  if (!m_wizard) m_wizard = m_parts.CreateWizard(*this, m_root);
  return m_wizard != nullptr;
}

void CGreyUserInterface::OpenAddChoiceBox() {
  bool create = false;
  bool copy = false;
  bool restore = false;
  // In this box the skipped devices decide whether "Create" is offered, the listed ones "Copy" and
  // the hidden ones "Restore". For groups the first answer is replaced by the store's own.
  ScanSectionDevices(m_section, &create, &copy, &restore);
  const bool macro = m_section == kMacro;
  if (macro) create = m_store && m_store->CanCreateGroup();
  DeleteAddTexts();
  m_addTexts[0] = new CTextString(macro ? "Create New Group" : "Create New Device");
  m_addTexts[1] = new CTextString(macro ? "Copy Existing Group" : "Copy Existing Device");
  m_addTexts[2] = new CTextString(macro ? "Restore Deleted Group" : "Restore Deleted Device");
  OpenChoiceBox(m_addTexts[0], create, m_addTexts[1], copy, m_addTexts[2], restore);
  m_addStep = 1;
}

// Puts up the move instructions with a picker that holds only the section's listed devices. Three
// of the texts are the box's lines and the fourth is its button.
void CGreyUserInterface::OpenMoveBox() {
  const bool macro = m_section == kMacro;
  DeleteMoveTexts();
  m_moveTexts[0] = new CTextString(macro ? "Select group" : "Select device");
  m_moveTexts[1] = new CTextString("then press");
  m_moveTexts[2] = new CTextString("UP or DOWN");
  m_moveTexts[3] = new CTextString("Accept");
  m_moveTexts[4] = new CTextString("DOWN");
  m_moveTexts[5] = new CTextString("UP");
  m_boxMarks[kBoxMove] = 1;
  static const int16_t kLines[3] = {20, 50, 80};
  ShowMessageBox(Font(3), 3, 22, m_moveTexts, kLines, m_moveTexts[3], this, 0, kPanelAreaHeight, 120, 170);
  IMenuScreen* picker = m_parts.CreateMenuScreen(*this, m_root, m_section, true);
  SetPicker(picker);
  if (picker) {
    picker->SetListener(this);
    AddSectionDevicesToMenu(picker, m_section, false, true, false);
    picker->Open();
    picker->ShowList();
  }
}

void CGreyUserInterface::DeleteAddTexts() {
  for (CTextString*& text : m_addTexts) {
    delete text;
    text = nullptr;
  }
}

void CGreyUserInterface::DeleteMoveTexts() {
  for (CTextString*& text : m_moveTexts) {
    delete text;
    text = nullptr;
  }
}

// Changes the mode, and is also called with the present mode to clear the mode list away and put
// the page back. The order matters: refusal first, then the flags, the wizard's leaving, panel,
// tabs and boxes, and last what the new mode itself shows.
void CGreyUserInterface::SetMode(int mode) {
  const bool changed = mode != m_mode;
  if (changed && mode == BuildTraits::kModeBrand && !EnsureWizard()) {
    // Without a wizard there is no BRAND mode.
    PlayError();
    if (m_modeMenu) m_modeMenu->SetMode(m_mode);
    return;
  }
  // TRY belongs to the wizard's run, so going there or to BRAND keeps the wizard. This is asked
  // before m_mode changes.
  const bool leavingWizard = changed && IsWizardMode() && !IsMode(mode, BuildTraits::kModeBrand, BuildTraits::kModeTry);
  const uint8_t oldShowHidden = m_showHidden;
  m_showHidden = ComputeShowHidden(mode, m_section) ? 1 : 0;
  m_mode = mode;
  if (leavingWizard && m_wizard) {
    LeaveBrandMode();
    // Another mode in m_mode means that a nested call has taken over while the wizard left; going
    // on would draw the wrong mode over it.
    if (!*m_alive || m_mode != mode) return;
  }

  // Hidden buttons come or go with the mode although the panel's record stays the same, hence the
  // forced reread.
  if (m_showHidden != oldShowHidden && !m_editorOpen) {
    CRtDevice* device = GetCurrentDevice(m_section);
    ShowDevicePanel(device, device ? device->GetCurrentPanel() : 0, false, true);
  }
  ShowClock(false);
  ShowBatteryIcon(false);
  if (m_modeMenu) m_modeMenu->CloseList();
  ShowBatteryIcon(true);
  ShowClock(true);

  if (mode == BuildTraits::kModeBrand && m_section == kHome) SetSection(kDevice);
  // Leaving the mode during macro editing ends the editing instead, unless the save box is already
  // marked.
  if (changed && m_macroEditing && !m_boxMarks[kBoxSave]) {
    EndMacroEditing();
    return;
  }
  // Going to EDIT with an open editor starts macro editing on that list, which is why the tabs
  // below are then drawn as normal.
  if (changed && mode == BuildTraits::kModeEdit && m_editorOpen) SetMacroEditing(true);

  if (mode == BuildTraits::kModeLearn) {
    DrawTabs(false, true, false);
  } else if (IsMode(mode, BuildTraits::kModeAdd, BuildTraits::kModeMove) && m_addStep != 4) {
    DrawTabs(m_section != kDevice, m_section != kMacro, true);
  } else if (mode == BuildTraits::kModeEdit && !m_macroEditing) {
    DrawTabs(true, false, true);
  } else if (mode == BuildTraits::kModeBrand) {
    DrawTabs(false, true, true);
  } else {
    DrawAllTabsNormal();
  }

  if (m_lastButtonId == 25 || m_lastButtonId == 32) m_lastButtonId = kIdWizardDone;
  CloseMessageBox(0);
  if (!*m_alive) return;
  ShowStripes(false);
  if (m_picker) {
    m_picker->Open();
    m_picker->ShowList();
  }

  if (mode == BuildTraits::kModeAdd) {
    if (!changed) return;
    SaveKeyLabels(true, true, true);
    ShowDevicePanel(nullptr, 0);
    OpenAddChoiceBox();
    return;
  }
  if (mode == BuildTraits::kModeMove) {
    if (!changed) return;
    SaveKeyLabels(true, true, true);
    OpenMoveBox();
    return;
  }
  if (mode == BuildTraits::kModeBrand) {
    // Every time, also when the mode menu closes on BRAND: the box closed above was the device
    // prompt, and BRAND without its first page would leave a blank page.
    ShowBrandDeviceMenu();
    return;
  }

  const bool plainListEdited = m_macroEditing && m_editorOpen && !IsTimerEntry();
  if (!plainListEdited && m_menus[m_section]) m_menus[m_section]->Open();
  UpdatePageButtons(true);
  CRtDevice* current = GetCurrentDevice(m_section);
  if (mode == BuildTraits::kModeUse && current && current->NeedsProgramming()) {
    if (leavingWizard || m_leavingWizard) {
      // The wizard that is being left is still at work on the stack (it shows its device and
      // reopens the menu once this returns): the offer, a wizard of its own, comes at the next
      // turn of the event loop, once.
      if (!m_offerPending) {
        // Several changes of mode within one event still give one offer. The task may outlive the
        // controller, so it checks the shared flag before it touches a member.
        m_offerPending = 1;
        const std::weak_ptr<bool> alive = m_alive;
        AfterCurrentEvent([this, alive] {
          const std::shared_ptr<bool> living = alive.lock();
          if (!living || !*living) return;
          m_offerPending = 0;
          OfferAfterLeaving();
        });
      }
    } else {
      OfferBrandSetup(current);
      if (!*m_alive) return;
    }
  }
  if (m_section != kMacro) return;
  // The editor survives a change between USE and EDIT only; it is then shown again below with the
  // new right to edit.
  if (!IsMode(mode, BuildTraits::kModeUse, BuildTraits::kModeEdit)) ShowActionEditor(false);
  if (!m_editorOpen) {
    const bool open = m_currentDevice[kMacro] && mode == BuildTraits::kModeUse;
    SetKeyLabel(true, open ? m_softKeyWords[kWordOpen] : nullptr, nullptr);
    SetKeyLabel(false, nullptr, nullptr);
    return;
  }
  SaveKeyLabels(false, true, true);
  m_status.SetSavedKeyLabel(true, m_softKeyWords[kWordClose], Font(1));
  m_status.SetSavedKeyLabel(false, IsTimerEntry() ? nullptr : m_softKeyWords[kWordPlay], Font(1));
  CActionList::ShowEditor(m_list, m_root, mode == BuildTraits::kModeEdit, true, 0);
  UpdatePageButtons(IsTimerEntry());
  if (mode == BuildTraits::kModeEdit && IsTimerEntry()) {
    const CTextString* right = m_list->TimerEntryHasActions() ? m_softKeyWords[kWordDel] : nullptr;
    SetKeyLabel(false, right, nullptr);
    m_status.SetSavedKeyLabel(false, right, Font(1));
  }
}

// Clears away whatever may stand over the page, then enters USE. If another mode was on and the
// controller has aliases, it goes to the first visible HOME panel; otherwise the current device's
// panel is shown.
void CGreyUserInterface::ResetToUseMode() {
  CSystem* system = CSystem::Get();
  if (system) {
    if (system->IsMouseMode()) system->SetMouseMode(false);
    if (system->IsCalibrating()) system->CancelCalibration();
  }
  if (IMenuScreen* menu = GetMenuScreen(m_section)) {
    if (menu->IsDropped()) menu->Close();
  }
  CloseSetupScreen();
  if (m_modeMenu) m_modeMenu->SetMode(-1);
  // Must be noted before SetMode overwrites m_mode.
  const bool wasOtherMode = m_mode != BuildTraits::kModeUse;
  SetMode(BuildTraits::kModeUse);
  if (!*m_alive) return;
  CloseMessageBox(0);
  if (!*m_alive) return;
  if (wasOtherMode && m_hasAliases && m_currentDevice[kHome]) {
    ShowDevicePanel(m_currentDevice[kHome], m_currentDevice[kHome]->GetFirstPanel(true));
  } else if (CRtDevice* device = GetCurrentDevice(m_section)) {
    ShowDevicePanel(device, device->GetCurrentPanel());
  }
}

// --- Mode menu and setup screen ---

void CGreyUserInterface::OpenModeMenu() {
  CloseSetupScreen();
  m_shortTimer->Start(0);
  if (m_menus[m_section]) m_menus[m_section]->Close();
  if (m_picker) m_picker->Close();
  ShowStripes(true);
  if (m_section == kMacro) {
    SaveKeyLabels(true, true, true);
    if (CActionList::IsEditorOpen()) CActionList::RefreshEditor(false);
  }
  // The area is kept before ShowList draws over it.
  if (m_mode == BuildTraits::kModeUse && m_modeMenu) m_modeMenu->SaveIndicatorArea();
  DrawModeTabs(kDevice, true, m_section == kDevice);
  DrawModeTabs(kMacro, true, m_section == kMacro);
  DrawModeTabs(kHome, true, m_section == kHome);
  UpdatePageButtons(false);
  ShowBatteryIcon(false);
  ShowClock(false);
  if (m_modeMenu) m_modeMenu->ShowList(m_section);
  ShowClock(true);
  ShowBatteryIcon(true);
}

// Undoes OpenSetupScreen and tells whether the screen was open. m_mode was never changed for
// SETUP, so only the mode menu has to be set back.
bool CGreyUserInterface::CloseSetupScreen() {
  if (!m_setupOpen) return false;
  if (m_setupScreen) m_setupScreen->Hide();
  SaveKeyLabels(false, true, true);
  // Cleared before the redrawing, because RedrawCentreIcon does nothing while the setup screen
  // counts as open.
  m_setupOpen = 0;
  if (m_modeMenu) {
    m_modeMenu->HideIndicator();
    m_modeMenu->SetMode(-1);
    m_modeMenu->DrawIndicator(m_keyNames[0]);
  }
  if (m_menus[m_section]) m_menus[m_section]->Open();
  RefreshPageCounter(m_showHidden != 0);
  UpdatePageButtons(true);
  // The empty indicator stands where the centre icon was.
  RedrawCentreIcon();
  return true;
}

// The icon is drawn only in USE and with nothing over it: no box, setup screen, mode menu or
// dropped device list.
void CGreyUserInterface::RedrawCentreIcon() {
  if (m_mode != BuildTraits::kModeUse || m_boxOpen || m_setupOpen || IsModeMenuOpen()) return;
  IMenuScreen* menu = GetMenuScreen(m_section);
  if (menu && menu->IsDropped()) return;
  // The tabs, and the section's menu again for the device's name on the open tab.
  RedrawAll();
}

void CGreyUserInterface::OpenSetupScreen() {
  if (m_setupOpen) return;
  m_shortTimer->Start(0);
  if (m_modeMenu) {
    // SETUP stands over the centre icon, whose place is kept for the page's closing.
    m_modeMenu->HideIndicator();
    m_modeMenu->SaveIndicatorArea();
    m_modeMenu->SelectMode(BuildTraits::kModeSetup);
    m_modeMenu->DrawIndicator(nullptr);
  }
  if (m_menus[m_section]) m_menus[m_section]->Close();
  // Closing the editor sets new soft key labels, so it comes before they are parked;
  // CloseSetupScreen then brings back the right ones.
  ShowActionEditor(false);
  m_setupOpen = 1;
  UpdatePageButtons(false);
  SaveKeyLabels(true, true, true);
  if (m_setupScreen) m_setupScreen->Show(m_section == kMacro);
}

// --- Devices ---

void CGreyUserInterface::OfferBrandSetup(CRtDevice* device) {
  if (!device) return;
  device->SetModified(false);
  if (m_store) {
    // Bookkeeping, not a change of the user's: the configuration is not marked modified for it.
    m_store->BeginEdit(false);
    m_store->ClearNeedsProgramming(device);
    m_store->EndEdit(false, false);
  }
  m_wizardDevice = device;
  SetLastShown(device, device->GetCurrentPanel());
  if (device->GetSection() != kHome && m_mode != BuildTraits::kModeTry && EnsureWizard()) m_wizard->RunWizardStep(8);
}

// Runs a turn after SetMode asked for it, so everything is tested again: the user may have changed
// mode or device, or another wizard may be there.
void CGreyUserInterface::OfferAfterLeaving() {
  CRtDevice* current = GetCurrentDevice(m_section);
  if (m_mode != BuildTraits::kModeUse || m_boxOpen || m_setupOpen || m_wizard || IsModeMenuOpen() || !current ||
      !current->NeedsProgramming()) {
    return;
  }
  OfferBrandSetup(current);
}

void CGreyUserInterface::RebuildDevicePanels(CRtDevice* device) { RereadPanelVisibility(m_store, device); }

void CGreyUserInterface::AddSectionDevicesToMenu(IMenuScreen* menu, int section, bool skipped, bool listed,
                                                 bool hidden) const {
  if (!menu) return;
  for (CRtDevice* device : SectionDevicesOfKinds(m_store, section, skipped, listed, hidden)) menu->AddDevice(device);
}

void CGreyUserInterface::ScanSectionDevices(int section, bool* skipped, bool* listed, bool* hidden) const {
  SurveySectionDevices(m_store, section, skipped, listed, hidden);
}

CRtDevice* CGreyUserInterface::FindNextVisibleDevice(const CRtDevice* device) const {
  return NextOrdinaryDevice(m_store, device);
}

// --- The wizard's modes ---

void CGreyUserInterface::ShowBrandDeviceMenu() {
  if (m_wizard) m_wizard->ShowBrandDeviceMenu();
}

// Takes the wizard down, either from SetMode, with the new mode already set, or from the wizard
// itself, with its own mode still on.
void CGreyUserInterface::LeaveBrandMode() {
  IGreyWizard* wizard = m_wizard;
  if (!wizard) return;
  // The device list that the device prompt dropped goes up before the wizard shows its device:
  // going up puts back the labels parked when it dropped, which would empty the device's own
  // labels again if it went up after (the wizard closes the section's menu last).
  if (IMenuScreen* menu = GetMenuScreen(m_section)) {
    if (menu->IsDropped()) menu->Touch();
  }
  // The wizard may be the caller.
  m_wizard = nullptr;
  m_retired.Retire([wizard] { delete wizard; });
  // While this is set, SetMode puts off the offer for a device that needs programming.
  m_leavingWizard = 1;
  wizard->LeaveBrandMode();
  if (!*m_alive) return;
  m_leavingWizard = 0;
  DrawModeTabs(kDevice, true, false);
  DrawModeTabs(kDevice, false, false);
  DrawModeTabs(kMacro, false, false);
  DrawModeTabs(kHome, false, false);
  ShowModeButton(true);
  // Still a wizard mode: nobody has chosen another, so USE follows. SetMode cannot come back here,
  // as m_wizard is null.
  if (IsWizardMode()) {
    if (m_modeMenu) m_modeMenu->SetMode(BuildTraits::kModeUse);
    SetMode(BuildTraits::kModeUse);
  }
  // The wizard's mode bar, or the indicator area its leaving puts back, stands where the centre
  // icon was: the icon is drawn again once the wizard has done (unless an offer came meanwhile).
  const std::weak_ptr<bool> alive = m_alive;
  AfterCurrentEvent([this, alive] {
    const std::shared_ptr<bool> living = alive.lock();
    if (living && *living) RedrawCentreIcon();
  });
}

// Goes back from TRY to BRAND by setting the mode directly; SetMode would bring up the device
// prompt again.
void CGreyUserInterface::CloseTryPage() {
  CloseMessageBox(1);
  if (!*m_alive) return;
  m_mode = BuildTraits::kModeBrand;
  if (m_modeMenu) m_modeMenu->SelectMode(BuildTraits::kModeBrand);
}

}  // namespace kestro::firmware
