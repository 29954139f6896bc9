// ADD, DEL and MOVE: devices and groups created from templates, copied and restored, action lists,
// devices and groups deleted, and a section's order changed (see screen_features.h). The store's
// side is in device_edits.cpp.

#include <vector>

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/device_edits.h"
#include "kestro/screens/menu_screen.h"
#include "kestro/screens/screen_features.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
// Runs three edits of the current section as dialogs between the user interface and the
// configuration store. ADD passes through ContinueAdd once per answered box, with its step kept in
// m_ui, until EndAdd shows the result. DEL records its target at the press and changes the store
// in DeleteConfirmed, after the question. MOVE reorders a temporary picker, and FinishMove alone
// writes that order. ADD and DEL put their store changes between BeginEdit and EndEdit, and
// reschedule timers when the edit reports that timers were touched.
constexpr int kHomeSection = 0;
constexpr int kDeviceSection = 1;
constexpr int kMacroSection = 2;
// The top-bar name buttons of the device section and of the others.
constexpr int kDeviceNameButton = 5;
constexpr int kGroupNameButton = 6;
// ADD's answers at step 1.
constexpr uint8_t kAddCreate = 1;
constexpr uint8_t kAddCopy = 2;
constexpr uint8_t kAddRestore = 3;
// The steps of ADD.
constexpr int16_t kStepNone = 0;
constexpr int16_t kStepChoice = 1;
// Also used by the macro section's create box, which offers two group kinds and opens no picker.
constexpr int16_t kStepPicker = 2;
constexpr int16_t kStepCodes = 3;
constexpr int16_t kStepMemory = 4;
// The MOVE texts.
constexpr int kMoveAccept = 3;
// Indexes into m_moveTexts: entries 0 to 2 are the lines of the box, 3 to 5 the button and soft
// key labels.
constexpr int kMoveDown = 4;
constexpr int kMoveUp = 5;

CDeviceFont* Font(int index) { return WidgetSystem().GetFont(index); }

void PlayAttention() {
  if (CSystem* system = CSystem::Get()) system->PlayAttentionBeep();
}

void PlayError() { WidgetSystem().PlayErrorBeep(); }

int NameButton(int section) { return section == kDeviceSection ? kDeviceNameButton : kGroupNameButton; }

// Searches the whole subtree depth first. The sibling list may end in null or lead back to the
// first child, so the loop tests for both; without the second test a ring would never end.
bool HoldsButton(CWidget* widget) {
  if (!widget) return false;
  for (CWidget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->IsButton() || HoldsButton(child)) return true;
    if (child->GetNextSibling() == widget->GetFirstChild()) break;
  }
  return false;
}

// Compares addresses only and never reads through wanted, so it can be asked about a pointer whose
// widget may already be gone.
bool Holds(CWidget* widget, const CWidget* wanted) {
  if (!widget || !wanted) return false;
  for (CWidget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child == wanted || Holds(child, wanted)) return true;
    if (child->GetNextSibling() == widget->GetFirstChild()) break;
  }
  return false;
}
}  // namespace

// --- ADD ---

void CScreenFeatures::StartAdd() {
  ParkSoftKeyLabels();
  const int section = m_ui.GetSection();
  if (INavigationScreen* nav = m_ui.GetNavigation()) nav->SetNameButtonText(NameButton(section), nullptr);
  ShowPanel(nullptr, 0, false, false, 0);
  bool hasTemplate = false;
  bool hasOrdinary = false;
  bool hasDeleted = false;
  m_ui.SurveyDevices(section, &hasTemplate, &hasOrdinary, &hasDeleted);
  CKVFStore* store = m_ui.GetStore();
  // A device is created from a template device in its own section, while a group needs template
  // panels in the store. Without a store, groups can't be created.
  const bool create = section == kDeviceSection ? hasTemplate : store && store->HasTemplatePanels();
  static const char* const kDeviceChoices[3] = {"Create New Device", "Copy Existing Device", "Restore Deleted Device"};
  static const char* const kGroupChoices[3] = {"Create New Group", "Copy Existing Group", "Restore Deleted Group"};
  const char* const* choices = section == kDeviceSection ? kDeviceChoices : kGroupChoices;
  DeleteAddTexts();
  for (int i = 0; i < 3; ++i) m_addTexts[i] = new CTextString(choices[i]);
  m_addFirstChoice = 0;
  m_chosenDevice = nullptr;
  // Zero is the answer for no choice. Resetting it here keeps an earlier answer from being taken
  // for this box: if nothing is chosen, ContinueAdd reads 0 and ends ADD.
  m_ui.SetAddChoice(0);
  m_ui.SetAddStep(kStepChoice);
  m_ui.OpenChoiceBox(m_addTexts[0], create, m_addTexts[1], hasOrdinary, m_addTexts[2], hasDeleted);
}

// Handles the answer to the box of the current step. Each branch either opens the next box and
// leaves a step other than kStepNone, or sets kStepNone, which leads to EndAdd. The meaning of an
// answer depends on the step: 2 is "copy" at the first step, the timer group at the macro create
// box and "without RC codes" at the last question.
void CScreenFeatures::ContinueAdd() {
  DeleteAddTexts();
  const int section = m_ui.GetSection();
  const bool macro = section == kMacroSection;
  CKVFStore* store = m_ui.GetStore();
  // Without a configuration there is nothing to add to: ADD ends at once.
  const uint8_t answer = store ? m_ui.GetAddChoice() : 0;
  int16_t step = m_ui.GetAddStep();
  CRtDevice* result = nullptr;
  CRtDevice* before = nullptr;
  bool copyNow = false;

  if (answer == 0) {
    step = kStepNone;
  } else if (step == kStepChoice) {
    // Kept because the later boxes overwrite the answer, while the picker step still has to know
    // whether it is creating, copying or restoring.
    m_addFirstChoice = answer;
    if (answer == kAddCreate && macro) {
      static const char* const kLines[3] = {"Create new timer or macro", "group with five panels of",
                                            "empty timers or macros"};
      static const int16_t kPositions[3] = {20, 45, 70};
      for (int i = 0; i < 3; ++i) m_addTexts[i] = new CTextString(kLines[i]);
      m_addTexts[3] = new CTextString("Create Macro Group");
      m_addTexts[4] = new CTextString("Create Timer Group");
      step = kStepPicker;
      m_ui.SetAddStep(step);
      m_ui.OpenMessageBox(Font(1), 3, 18, m_addTexts.Lines(), kPositions, m_addTexts[3], m_addTexts[4], &m_ui, 0,
                          CUserInterface::kPanelAreaHeight, 135, 175);
    } else {
      step = kStepPicker;
      m_ui.SetAddStep(step);
      OpenAddPicker(section, answer);
    }
  } else if (step == kStepPicker) {
    // The picker is dropped before any edit; from here on m_chosenDevice alone carries the
    // selection.
    m_ui.SetPicker(nullptr);
    if (m_addFirstChoice == kAddCreate && macro) {
      store->BeginEdit(true);
      CRtDevice* group = store->CreateGroup(answer == 2);
      // A refused group changed nothing: the configuration is not marked modified.
      store->EndEdit(false, group != nullptr);
      if (group) {
        step = kStepNone;
        result = group;
      } else {
        PlayError();
        step = kStepMemory;
        m_ui.SetAddStep(step);
        ShowAddMemoryNotice();
      }
    } else if (m_addFirstChoice == kAddRestore) {
      step = kStepNone;
      // Only a device that is still hidden is restored. With no selection, or one already visible,
      // result stays null and ADD ends without a change.
      if (m_chosenDevice && !m_chosenDevice->IsVisible()) {
        store->BeginEdit(true);
        const bool timers = SetDeviceDeleted(*store, m_chosenDevice, false, nullptr);
        store->EndEdit(false, true);
        if (timers) RescheduleTimers(true);
        result = m_chosenDevice;
        // Looked up so that EndAdd can insert the restored device in front of its next visible
        // neighbour; a new copy has no such neighbour and is passed with null.
        before = m_ui.FindNextVisibleDevice(result);
      }
    } else if (macro) {
      // A group is copied with its macros, without the question.
      step = kStepCodes;
      copyNow = true;
    } else if (m_chosenDevice) {
      // Creating and copying share this path, because a new device is a copy of a template; only
      // the wording differs. The first choice is enabled only if the source has actions, the
      // second is always open.
      step = kStepCodes;
      m_ui.SetAddStep(step);
      const bool create = m_addFirstChoice == kAddCreate;
      m_addTexts[0] = new CTextString(create ? "Create with RC codes" : "Copy RC codes, too");
      m_addTexts[1] = new CTextString(create ? "Don't add RC codes" : "Don't copy RC codes");
      m_ui.OpenChoiceBox(m_addTexts[0], store->DeviceHasActions(m_chosenDevice), m_addTexts[1], true, nullptr, false);
    } else {
      step = kStepNone;
    }
  } else if (step == kStepCodes) {
    copyNow = true;
  } else if (step == kStepMemory) {
    step = kStepNone;
  }

  if (copyNow) {
    step = kStepNone;
    // Without a selection nothing is copied and ADD ends, since step is already kStepNone.
    if (m_chosenDevice) {
      bool timerCopied = false;
      store->BeginEdit(true);
      // Groups always take their actions along. For a device, answer 1 includes the codes and
      // answer 2 leaves them out.
      CRtDevice* copy = store->CopyDevice(m_chosenDevice, macro || answer == 1, &timerCopied);
      if (copy && section == kDeviceSection) store->UpdateAliases();
      store->EndEdit(false, copy != nullptr);
      if (copy) {
        result = copy;
        if (timerCopied) RescheduleTimers(true);
      } else {
        PlayError();
        step = kStepMemory;
        m_ui.SetAddStep(step);
        ShowAddMemoryNotice();
        // OpenAddPicker closed the section's menu, so it is opened again behind the notice. The
        // refused group above needs no such call, as no picker replaced the menu there.
        if (IMenuScreen* menu = m_ui.GetMenuScreen(section)) menu->Open();
      }
    }
  }

  // Stored before EndAdd runs, so the step already reads as finished while the screen is rebuilt.
  m_ui.SetAddStep(step);
  if (step != kStepNone) return;
  EndAdd(result, before);
}

// choice must be 1 to 3, as it indexes kWhat: 2 gives "to copy". It also sets exactly one of the
// three filter flags, so the picker is filled with templates, ordinary devices or deleted ones.
void CScreenFeatures::OpenAddPicker(int section, uint8_t choice) {
  static const int16_t kPositions[2] = {40, 70};
  static const char* const kWhat[3] = {"to create", "to copy", "to restore"};
  CWidget* root = m_ui.GetRoot();
  auto* picker = new CMenuScreen(m_ui, root, section, false, false, 7);
  picker->SetListener(m_ui.GetNavigationScreen());
  m_ui.SetPicker(picker);
  m_ui.FindFirstDevice(picker, section, choice == kAddCreate, choice == kAddCopy, choice == kAddRestore);
  m_addTexts[0] = new CTextString(section == kDeviceSection ? "Select device" : "Select group");
  m_addTexts[1] = new CTextString(kWhat[choice - 1]);
  m_ui.SetBoxMark(CUserInterface::kBoxAddPrompt, true);
  m_ui.OpenMessageBox(Font(2), 2, 18, m_addTexts.Lines(), kPositions, nullptr, nullptr, &m_ui, 0,
                      CUserInterface::kPanelAreaHeight, -100, 170);
  m_ui.SetBoxMark(CUserInterface::kBoxAddPrompt, false);
  // The picker takes the menu's place. EndAdd opens the menu again, or ContinueAdd does when the
  // copy fails.
  if (IMenuScreen* menu = m_ui.GetMenuScreen(section)) menu->Close();
  picker->Open();
  picker->Show();
}

void CScreenFeatures::ShowAddMemoryNotice() {
  static const int16_t kPositions[2] = {40, 70};
  m_addTexts[0] = new CTextString("Not enough memory");
  m_addTexts[1] = new CTextString("to complete operation");
  m_ui.SetAddMemoryError(true);
  m_ui.OpenMessageBox(Font(2), 2, 18, m_addTexts.Lines(), kPositions, nullptr, nullptr, &m_ui, 0,
                      CUserInterface::kPanelAreaHeight, -100, -100);
}

// result is the device or group to show, or null when ADD ended without one; before is its
// neighbour in the menu, or null.
void CScreenFeatures::EndAdd(CRtDevice* result, CRtDevice* before) {
  m_ui.SetPicker(nullptr);
  m_ui.SetAddMemoryError(false);
  m_chosenDevice = nullptr;
  const int section = m_ui.GetSection();
  const bool macro = section == kMacroSection;
  IMenuScreen* menu = m_ui.GetMenuScreen(section);
  if (result) {
    if (menu) {
      menu->InsertDevice(result, before);
      menu->SelectDevice(result);
    }
    // Set before the panel refresh at the end, which reads the current device back and would
    // otherwise show the previous one.
    m_ui.SetCurrentDevice(section, result);
    ShowPanel(result, 0, false, false, 0);
    PlayAttention();
    if (macro) {
      m_ui.SetKeyLabel(0, m_ui.GetSoftKeyWord(CUserInterface::kWordOpen), Font(1), nullptr, 0);
      ParkSoftKeyLabels();
    }
  }
  if (m_ui.GetMode() == BuildTraits::kModeAdd) {
    m_ui.ReturnToUseMode();
    if (menu) menu->Open();
  }
  // A box closed outside ADD refreshes the panel; the setup screen and the list editor keep theirs.
  if (m_ui.IsSetupOpen() || m_ui.IsListEditorOpen()) return;
  CRtDevice* current = m_ui.GetCurrentDevice(section);
  ShowPanel(current, 0, false, false, 0);
  if (macro) {
    // Read after ReturnToUseMode, so a finished ADD already counts as use mode and the label
    // appears when there is a current group.
    const bool open = current && m_ui.GetMode() == BuildTraits::kModeUse;
    m_ui.SetKeyLabel(0, open ? m_ui.GetSoftKeyWord(CUserInterface::kWordOpen) : nullptr, Font(1), nullptr, 0);
  }
}

void CScreenFeatures::DeleteAddTexts() { m_addTexts.Clear(); }

// --- DEL ---

void CScreenFeatures::OnDeletePress(CStateButton* button, int key) {
  if (m_ui.IsKeyboardBoxOpen() || m_ui.IsBoxOpen()) return;
  if (m_ui.RefuseLockedDevice()) return;
  if (button && RefuseProtectedHomeButton(button)) return;
  const int section = m_ui.GetSection();
  CRtDevice* device = m_ui.GetCurrentDevice(section);
  DeletePress press;
  press.section = section;
  press.device = device;
  press.button = button != nullptr;
  press.buttonHasList = button && button->GetTag() != 0;
  press.key = key;
  press.deviceKey = BuildTraits::kDeviceKey;
  press.softKey0Held = m_ui.IsSoftKeyHeld(0);
  press.softKey1Held = m_ui.IsSoftKeyHeld(1);
  if (button) {
    // The question is answered later, when the panel may have changed. Pointer, record and panel
    // are kept together so that IsDeleteButtonShown can tell whether this is still the same
    // button.
    m_deleteButton = button;
    m_deleteButtonRecord = button->GetId();
    m_deletePanel = m_panelId;
  }
  const int kind = ChooseDeleteKind(press);
  if (kind == kDeleteRefused) {
    PlayError();
    return;
  }
  if (kind == kDeleteNothing) return;
  m_deleteKind = kind;
  // Only the key kind uses the key; the others store -1.
  m_deleteKey = kind == kDeleteKeyActions ? key : -1;
  m_ui.SetBoxMark(CUserInterface::kBoxDelete, true);
  m_ui.OpenMessageBox(nullptr, 0, 0, nullptr, nullptr, m_ui.GetDeleteText(kind), nullptr, &m_ui, 141, 78, 0, 40);
}

// The order of the tests matters: the button's id is read only after its address was found in the
// panel on screen. The id then rules out a different widget that was created at the same address.
bool CScreenFeatures::IsDeleteButtonShown() const {
  return m_deleteButton && m_panel && m_panelId == m_deletePanel && Holds(m_panel, m_deleteButton) &&
         m_deleteButton->GetId() == m_deleteButtonRecord;
}

void CScreenFeatures::DeleteConfirmed() {
  CKVFStore* store = m_ui.GetStore();
  const int section = m_ui.GetSection();
  CRtDevice* device = m_ui.GetCurrentDevice(section);
  const int kind = m_deleteKind;
  // Cleared before the checks below, so a confirmation that returns early leaves no deletion
  // pending.
  m_deleteKind = kDeleteNothing;
  if (!store || kind < 0) return;
  const bool buttonShown = IsDeleteButtonShown();
  // A button's list needs its button still on screen but no current device; the other kinds need a
  // device.
  if (kind == kDeleteButtonActions ? !buttonShown : !device) return;

  bool timers = false;
  bool showNext = false;
  store->BeginEdit(true);
  switch (kind) {
    case kDeleteButtonActions: {
      CStateButton* button = m_deleteButton;
      timers = store->LinkButtonTimers(m_deleteButtonRecord, true);
      button->SetTag(0);
      store->SetButtonActions(m_deleteButtonRecord, 0);
      // Forgotten before the widget goes, so no pointer to it is kept.
      m_deleteButton = nullptr;
      DeleteButtonWidget(button);
      // If that was the panel's last button, the panel is hidden and the next one shown. The
      // device is tested here because this kind may run without one.
      if (!HoldsButton(m_panel) && device) {
        device->SetCurrentPanelVisible(false);
        showNext = true;
      }
      break;
    }
    case kDeleteKeyActions: {
      const int key = m_deleteKey;
      // The list's offset must be read before the next line sets it to 0, or the list could no
      // longer be reached to detach it.
      timers = DetachActionList(*store, device->GetKeyActions(key));
      device->SetKeyActions(key, 0);
      store->SetKeyActions(device, key);
      if (key == 0 || key == 1 || key == 7 || key == 8) {
        CRtDevice* home = m_ui.GetCurrentDevice(kHomeSection);
        // With the device's own list gone, the key falls back to the home device: its label is
        // shown if it has actions on that key, otherwise the label is cleared.
        const CTextString* label = home && home->GetKeyActions(key) ? home->GetKeyLabel(key) : nullptr;
        m_ui.SetKeyLabel(key, label, nullptr, nullptr, 0);
      }
      break;
    }
    case kDeleteDeviceActions:
      timers = DetachActionList(*store, device->GetActionsOffset());
      device->SetActionsOffset(0);
      store->SetDeviceActions(device);
      break;
    default:
      if (IMenuScreen* menu = m_ui.GetMenuScreen(section)) menu->RemoveDevice(device);
      // The device is marked deleted, not destroyed; ADD's restore makes the same call with false.
      timers = SetDeviceDeleted(*store, device, true, nullptr);
      break;
  }
  if (timers) RescheduleTimers(true);
  store->EndEdit(false, true);
  PlayAttention();

  if (showNext) {
    ShowPanel(device, device->GetNextPanel(true), true, false, 0);
  } else if (kind >= kDeleteDevice) {
    IMenuScreen* menu = m_ui.GetMenuScreen(section);
    const std::vector<CRtDevice*> left = menu ? menu->GetDeviceOrder() : std::vector<CRtDevice*>();
    // The first device left in the menu becomes current. If none is left, the panel and the name
    // button are emptied.
    CRtDevice* first = left.empty() ? nullptr : left.front();
    m_ui.SetCurrentDevice(section, first);
    ShowPanel(first, 0, false, false, 0);
    if (!first) {
      if (INavigationScreen* nav = m_ui.GetNavigation()) nav->SetNameButtonText(NameButton(section), nullptr);
    }
  }
}

// --- MOVE ---

void CScreenFeatures::StartMove() {
  ParkSoftKeyLabels();
  const int section = m_ui.GetSection();
  static const int16_t kPositions[3] = {20, 50, 80};
  static const char* const kTexts[6] = {nullptr, "then press", "UP or DOWN", "Accept", "DOWN", "UP"};
  DeleteMoveTexts();
  m_moveTexts[0] = new CTextString(section == kDeviceSection ? "Select device" : "Select group");
  for (int i = 1; i < 6; ++i) m_moveTexts[i] = new CTextString(kTexts[i]);
  m_ui.SetBoxMark(CUserInterface::kBoxMove, true);
  m_ui.OpenMessageBox(Font(3), 3, 22, m_moveTexts.Lines(), kPositions, m_moveTexts[kMoveAccept], nullptr, &m_ui, 0,
                      CUserInterface::kPanelAreaHeight, 120, 170);
  IMenuScreen* picker = nullptr;
  if (IControllerParts* parts = m_ui.GetParts()) picker = parts->CreateMenuScreen(m_ui, m_ui.GetRoot(), section, true);
  m_ui.SetPicker(picker);
  // Without a picker the box stays open, and the key handlers and FinishMove cope with its
  // absence.
  if (!picker) return;
  picker->SetListener(m_ui.GetNavigationScreen());
  m_ui.FindFirstDevice(picker, section, false, true, false);
  picker->Open();
  picker->Show();
}

// A soft key is labelled only while its direction is possible: with the first entry selected, key
// 0 is blank and key 1 can still read DOWN.
void CScreenFeatures::SetMoveLabels() {
  IMenuScreen* picker = m_ui.GetPicker();
  const bool up = picker && picker->CanMoveUp();
  const bool down = picker && picker->CanMoveDown();
  m_ui.SetKeyLabel(0, up ? m_moveTexts[kMoveUp] : nullptr, Font(1), nullptr, 0);
  m_ui.SetKeyLabel(1, down ? m_moveTexts[kMoveDown] : nullptr, Font(1), nullptr, 0);
}

void CScreenFeatures::OnMovePickerChoice() { SetMoveLabels(); }

void CScreenFeatures::MovePickerStep(bool up) {
  IMenuScreen* picker = m_ui.GetPicker();
  if (!picker) return;
  const int key = up ? 0 : 1;
  if (up && picker->CanMoveUp()) {
    picker->MoveUp();
  } else if (!up && picker->CanMoveDown()) {
    picker->MoveDown();
  }
  // Tested after the step. Moving the second entry up makes it first, so key 0 counts as released
  // and the repeat ends, unless the other key is still held.
  if (!(up ? picker->CanMoveUp() : picker->CanMoveDown())) {
    m_ui.SetSoftKeyHeld(key, false);
    if (!m_ui.IsSoftKeyHeld(1 - key)) m_ui.GetRepeatTimer()->Start(0);
  }
  SetMoveLabels();
}

void CScreenFeatures::OnMovePress(int key, bool pressed) {
  if (key != 0 && key != 1) return;
  if (!m_ui.GetPicker()) return;
  CTimer* timer = m_ui.GetRepeatTimer();
  if (pressed) {
    MovePickerStep(key == 0);
    // The first step is taken at once; the repeat starts only if that step did not reach the end
    // and clear the held flag.
    if (m_ui.IsSoftKeyHeld(key) && timer) timer->Start(kMoveRepeatMs);
  } else if (!m_ui.IsSoftKeyHeld(0) && !m_ui.IsSoftKeyHeld(1) && timer) {
    timer->Start(0);
  }
}

// With store false, or when the order is not stored, the menu is not rebuilt, but the cleanup
// below still runs.
void CScreenFeatures::FinishMove(bool store) {
  const int section = m_ui.GetSection();
  IMenuScreen* picker = m_ui.GetPicker();
  CKVFStore* configuration = m_ui.GetStore();
  if (store && picker && configuration && StoreDeviceOrder(*configuration, picker->GetDeviceOrder())) {
    PlayAttention();
    m_ui.RebuildMenuScreen(section);
  }
  if (CTimer* timer = m_ui.GetRepeatTimer()) timer->Start(0);
  m_ui.SetSoftKeyHeld(0, false);
  m_ui.SetSoftKeyHeld(1, false);
  // The soft keys show texts owned by m_moveTexts, so their labels are put back before
  // DeleteMoveTexts frees those.
  RestoreSoftKeyLabels();
  if (picker) picker->Close();
  m_ui.SetPicker(nullptr);
  DeleteMoveTexts();
  if (m_ui.GetMode() == BuildTraits::kModeMove) {
    m_ui.ReturnToUseMode();
    if (IMenuScreen* menu = m_ui.GetMenuScreen(section)) {
      menu->Close();
      menu->Open();
    }
  }
  if (section == kMacroSection) {
    const bool open = m_ui.GetCurrentDevice(section) && m_ui.GetMode() == BuildTraits::kModeUse;
    m_ui.SetKeyLabel(0, open ? m_ui.GetSoftKeyWord(CUserInterface::kWordOpen) : nullptr, Font(1), nullptr, 0);
  }
}

void CScreenFeatures::DeleteMoveTexts() { m_moveTexts.Clear(); }

// The array owns its texts. Each entry is set to null, so clearing again, or clearing a partly
// filled array, deletes nothing twice.
void CScreenFeatures::EditTexts::Clear() {
  for (CTextString*& text : items) {
    delete text;
    text = nullptr;
  }
}

}  // namespace kestro::firmware
