// The grey controller's edits of the configuration, each inside one edit of the store: the answers
// of the delete, rename and move boxes, the steps of ADD mode (new from a template, copy, restore,
// new group), and leaving macro editing with the save question.

#include "kestro/emugrey/grey_user_interface.h"

#include <vector>

#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/edit_field.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/device_edits.h"

namespace kestro::firmware {

namespace {
using Traits = BuildTraits;
constexpr int kHome = kGreySectionHome;
constexpr int kDevice = kGreySectionDevice;
constexpr int kMacro = kGreySectionMacro;
// These values are the answers of the first ADD box: ContinueAdd passes its answer to
// AddStepChoose, which stores it unchanged with SetAddChoice. The order of the box's answers and
// these numbers must therefore agree.
constexpr int kAddCreate = 1;
constexpr int kAddCopy = 2;
constexpr int kAddRestore = 3;
// A value of m_addStep, not a fourth choice. OnTabPressed in the input code tests m_addStep
// against a literal 4 to let a tab close the memory message, so both places must change together.
constexpr int kAddMemoryError = 4;
// The "Learned" text is the first result text; the key list number of the device's own list.
constexpr int kDeviceListKey = CGreyUserInterface::kChosenDeviceKey;

// Whether the widget tree holds a button with a list in state 1 (a button inside a frame counts
// whatever its state).
bool HoldsActiveButton(const CWidget* widget, bool inFrame) {
  // A null widget gives an empty loop and so false.
  for (const CWidget* child = widget ? widget->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (child->IsButton()) {
      // Directly on the panel a button counts in state 1. Any child that is not a button is
      // searched with inFrame true, so below it the state no longer matters, however deep the
      // button sits.
      if (inFrame || static_cast<const CStateButton*>(child)->GetState() == 1) return true;
    } else if (HoldsActiveButton(child, true)) {
      return true;
    }
  }
  return false;
}

const char* const kSaveLines[3] = {"You have edited a timer or macro.", "You can save your timer or macro,",
                                   "or cancel to discard your changes."};
// Paired by index with kSaveLines. The box call passes the count 3 separately, so a new line needs
// changes to both arrays, that count and the size of m_saveTexts.
const int16_t kSaveLinePositions[3] = {20, 50, 70};
const int16_t kPromptPositions[2] = {40, 70};
const int16_t kGroupLinePositions[3] = {20, 45, 70};
}  // namespace

// ===== Delete =====

void CGreyUserInterface::AnswerDelete(uint8_t answer) {
  // The pending deletion is copied to locals and cleared before the answer is looked at. A
  // cancelled box therefore leaves no kind, device or button behind for a later answer to act on.
  m_boxMarks[kBoxDelete] = 0;
  const int kind = m_deleteKind;
  m_deleteKind = kDeleteNone;
  CRtDevice* device = m_deleteDevice;
  CStateButton* button = m_deleteButton;
  m_deleteDevice = nullptr;
  m_deleteButton = nullptr;
  if (answer != 1 || !m_store || kind == kDeleteNone) return;
  CKVFStore& store = *m_store;
  bool showNextPanel = false;
  // Everything that can refuse the whole deletion is tested above this line. From here on each
  // case leaves the switch with break, even when its target is missing, so that EndEdit below is
  // reached.
  store.BeginEdit(false);
  switch (kind) {
    case kDeleteButtonActions:
      if (!button) break;
      // The tag is the button's list record. It must be 0 before SetButtonActions hands the button
      // to the store, and the widget is deleted last because both store calls still read it.
      button->SetTag(0);
      if (store.LinkButtonTimers(button->GetId(), true)) RescheduleAlarms(true);
      store.SetButtonActions(button);
      DeleteButtonWidget(button);
      // The panel is searched after the button is gone. If no button with a list remains, the
      // panel is hidden and another one is shown, but not before the edit has ended.
      if (device && !HoldsActiveButton(m_panel, false)) {
        device->SetCurrentPanelVisible(false);
        showNextPanel = true;
      }
      break;
    case kDeleteKeyActions: {
      if (!device || m_editedKey < 0) break;
      const int key = m_editedKey;
      // The old list is detached while the device still knows its offset. Once SetKeyActions
      // stores 0, the offset could no longer be read from the device.
      if (DetachActionList(store, device->GetKeyActions(key))) RescheduleAlarms(true);
      device->SetKeyActions(key, 0);
      store.SetKeyActions(device, key);
      // A soft key without a list of its own falls back to the home device's list, as
      // InputPlayOrEdit does when it plays. The label follows: home's label if home has actions on
      // that key, else none.
      if (key == 0 || key == 1) {
        CRtDevice* home = GetCurrentDevice(kHome);
        SetKeyLabel(key == 0, home && home->GetKeyActions(key) ? home->GetKeyLabel(key) : nullptr, nullptr);
      }
      break;
    }
    case kDeleteDeviceActions:
      if (!device) break;
      if (DetachActionList(store, device->GetActionsOffset())) RescheduleAlarms(true);
      device->SetActionsOffset(0);
      store.SetDeviceActions(device);
      break;
    // The remaining kinds remove a whole device or group. The device is marked as deleted through
    // SetDeviceDeleted, and the restore step of ADD clears the same mark, so the record stays
    // available for it.
    default:
      if (!device) break;
      if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->RemoveDevice(device);
      if (SetDeviceDeleted(store, device, true, nullptr)) RescheduleAlarms(true);
      break;
  }
  store.EndEdit(false, true);
  PlayAttention();
  // This comparison needs the kinds that remove a whole device to be numbered from kDeleteDevice
  // upward, with the kinds that remove a single list below it.
  if (kind >= kDeleteDevice) {
    CRtDevice* first = nullptr;
    if (CItemList* list = store.GetDeviceList(m_section)) {
      // Takes the first device in list order that is visible and not skipped. With an empty list,
      // or with hidden devices only, first stays null and the section ends up without a current
      // device.
      for (ListPosition at = list->GetHeadPosition(); at && !first;) {
        auto* candidate = static_cast<CRtDevice*>(list->GetNext(at));
        if (candidate && candidate->IsVisible() && !candidate->IsSkipped()) first = candidate;
      }
    }
    if (first) {
      if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->SelectDevice(first);
      ShowDevicePanel(first, first->GetCurrentPanel());
    } else {
      ShowDevicePanel(nullptr, 0);
      SetCurrentDevice(m_section, nullptr);
    }
  } else if (showNextPanel) {
    ShowDevicePanel(device, device->GetNextPanel(true), false, true);
  }
}

// ===== Rename =====

void CGreyUserInterface::AnswerRename(uint8_t answer) {
  m_boxMarks[kBoxLabel] = 0;
  const int kind = m_renameKind;
  m_renameKind = kRenameNone;
  // The widget or device still uses this text. The pointer is kept so that the old text can be
  // freed at the end, after the new one has replaced it.
  const CTextString* old = m_renameOld;
  CStateButton* button = m_renameButton;
  CFrameWidget* frame = m_renameFrame;
  m_renameOld = nullptr;
  m_renameButton = nullptr;
  m_renameFrame = nullptr;
  if (answer != 1 || !m_store || kind == kRenameNone) return;
  const CTextString empty("");
  // A missing keyboard or edit field counts as empty text, so confirming the box then clears an
  // existing label.
  CKeyboard* keyboard = m_answeredKeyboard;
  const CTextString* text = keyboard && keyboard->GetEditField() ? keyboard->GetEditField()->GetFieldText() : nullptr;
  if (!text) text = &empty;
  // An unchanged text (or an empty one where there was none) changes nothing.
  if (old ? text->IsEqual(*old) : text->GetLength() == 0) return;
  CRtDevice* device = GetCurrentDevice(m_section);
  CKVFStore& store = *m_store;
  CTextString* copy = CopyTextString(text);
  // Tracks who owns the copy. When a case finds its target it hands the copy over and the old text
  // is freed; otherwise used becomes false and the copy itself is freed.
  bool used = true;
  store.BeginEdit(false);
  switch (kind) {
    case kRenameButton:
      if (!button) {
        used = false;
        break;
      }
      // Both states get the text, each on its released and its pressed face, so that no face keeps
      // the old text, which is freed below.
      for (int pass = 0; pass < 2; ++pass) {
        // Two passes visit both states and return to the first one: a button in state 0 goes to 1
        // and gets its texts, then back to 0 and gets them again.
        button->SelectState(1 - button->GetState());
        button->SetText(0, copy, kAlignCentre, 0, 0);
        button->SetText(1, copy, kAlignCentre, 0, 0);
      }
      store.SetButtonLabel(button);
      break;
    case kRenameSoftKey:
      if (!device || m_editedKey < 0) {
        used = false;
        break;
      }
      device->SetKeyLabel(m_editedKey, copy);
      store.SetKeyLabel(device, m_editedKey);
      // The status area may be showing the old text as a soft key label. It has to be switched to
      // the copy before the old text is deleted below.
      m_status.ReplaceLabelText(old, copy);
      break;
    case kRenameDevice:
      if (!device) {
        used = false;
        break;
      }
      device->SetName(copy);
      store.SetDeviceName(device);
      if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->UpdateDeviceName(device);
      if (m_section == kDevice) store.UpdateAliases();
      break;
    case kRenameFrame:
      if (!frame) {
        used = false;
        break;
      }
      frame->SetText(copy, kAlignCentre, 0);
      store.SetFrameText(frame);
      break;
    default:
      used = false;
      break;
  }
  store.EndEdit(false, true);
  if (used) {
    DeleteTextString(const_cast<CTextString*>(old));
    PlayAttention();
  } else {
    DeleteTextString(copy);
  }
}

// ===== Move =====

void CGreyUserInterface::AnswerMove(uint8_t answer) {
  m_boxMarks[kBoxMove] = 0;
  if (answer == 1 && m_picker && m_store) {
    StoreDeviceOrder(*m_store, m_picker->GetDeviceOrder());
    PlayAttention();
    // The section's menu follows the new order.
    delete m_menus[m_section];
    IMenuScreen* menu = m_parts.CreateMenuScreen(*this, m_root, m_section, false);
    m_menus[m_section] = menu;
    if (menu) {
      menu->SetListener(this);
      // The flags stand for create, copy and restore in the order AddStepChoose passes them. The
      // section's own menu is filled with the same devices as the copy picker.
      AddSectionDevicesToMenu(menu, m_section, false, true, false);
      menu->SelectDevice(GetCurrentDevice(m_section));
    }
  }
  SaveKeyLabels(false, true, true);
  if (m_picker) m_picker->Close();
  SetPicker(nullptr);
  // OnDeviceChosen and InputMove put these texts on the soft keys, so they are deleted after the
  // labels have been dealt with and the picker is gone.
  DeleteMoveTexts();
  if (m_mode == Traits::kModeMove) {
    m_mode = Traits::kModeUse;
    m_showHidden = 0;
    if (m_modeMenu) m_modeMenu->SetMode(Traits::kModeUse);
    DrawAllTabsNormal();
    if (IMenuScreen* menu = GetMenuScreen(m_section)) {
      menu->Close();
      menu->Open();
    }
  }
  // This has to follow the change of m_mode above, because WriteOpenLabel shows the word in USE
  // mode and clears the label otherwise.
  if (m_section == kMacro) WriteOpenLabel();
}

// Puts the open word on the left soft key when a group is current in USE mode, and clears that key
// in every other case.
void CGreyUserInterface::WriteOpenLabel() {
  const bool open = GetCurrentDevice(kMacro) && m_mode == Traits::kModeUse;
  SetKeyLabel(true, open ? m_softKeyWords[kWordOpen] : nullptr, nullptr);
}

// ===== ADD =====

void CGreyUserInterface::DeleteAddStepTexts() {
  DeleteAddTexts();
  DeleteOwnTexts(m_addLines, 5);
}

// Leaves m_addStep at the memory error step with a box open. The next run of ContinueAdd matches
// none of the steps 1 to 3 and resets the step to 0, which ends ADD mode.
void CGreyUserInterface::ShowNotEnoughMemory() {
  PlayError();
  m_addStep = kAddMemoryError;
  DeleteOwnTexts(m_addLines, 5);
  m_addLines[0] = new CTextString("Not enough memory");
  m_addLines[1] = new CTextString("to complete operation");
  OpenMessageBox(Font(2), 2, 18, m_addLines, kPromptPositions, nullptr, nullptr, this, 0, kPanelAreaHeight, -100,
                 -100);
}

// Moves ADD mode one step on, using the answer that OnAnswerEvent stored. It returns early while
// another box is waiting; once m_addStep is 0 it shows the result, if there is one, and goes back
// to USE mode. Cancelling takes the same way out with no result.
void CGreyUserInterface::ContinueAdd() {
  const uint8_t answer = m_addAnswer;
  m_boxMarks[kBoxAddPrompt] = 0;
  DeleteAddStepTexts();
  CRtDevice* result = nullptr;
  CRtDevice* before = nullptr;
  const bool macro = m_section == kMacro;
  if (answer == 0) {
    m_addStep = 0;
  } else {
    if (m_addStep == 2) {
      SetPicker(nullptr);
      // Groups are copied together with their lists, so there is no question about codes. The step
      // jumps from 2 to 3, and m_addSource, set when the device was chosen, goes straight to
      // AddStepCopy.
      if (macro && GetAddChoice() == kAddCopy) m_addStep = 3;
    }
    if (m_addStep == 1) {
      AddStepChoose(answer);
      return;
    }
    if (m_addStep == 2) {
      if (!AddStepSource(answer, &result, &before)) return;
    } else if (m_addStep == 3) {
      AddStepCopy(answer, &result);
      // AddStepCopy sets the step to 0 itself. A nonzero step here means that copying failed and
      // the memory message is open.
      if (m_addStep != 0) return;
    } else {
      m_addStep = 0;
    }
  }
  if (m_addStep != 0) return;
  SetPicker(nullptr);
  if (result) {
    if (IMenuScreen* menu = GetMenuScreen(m_section)) {
      // Restoring fills in the device that follows, so the entry returns to its place in the
      // order. For a new or copied device before stays null.
      menu->InsertDevice(result, before);
      menu->SelectDevice(result);
    }
    SetCurrentDevice(m_section, result);
    ShowDevicePanel(result, result->GetCurrentPanel());
    PlayAttention();
    if (macro) {
      SetKeyLabel(true, m_softKeyWords[kWordOpen], nullptr);
      SaveKeyLabels(true, true, true);
    }
  }
  if (m_mode == Traits::kModeAdd) {
    m_mode = Traits::kModeUse;
    m_showHidden = 0;
    if (m_modeMenu) m_modeMenu->SetMode(-1);
    DrawAllTabsNormal();
    if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->Open();
  }
  if (CRtDevice* current = GetCurrentDevice(m_section)) ShowDevicePanel(current, current->GetCurrentPanel());
  if (macro) WriteOpenLabel();
}

void CGreyUserInterface::AddStepChoose(uint8_t choice) {
  SetAddChoice(choice);
  const bool macro = m_section == kMacro;
  // A new group is the one case that needs no existing device to start from. The other five
  // combinations of section and choice open a picker.
  if (!macro || choice != kAddCreate) {
    IMenuScreen* picker = m_parts.CreateMenuScreen(*this, m_root, m_section, true);
    SetPicker(picker);
    if (picker) {
      picker->SetListener(this);
      AddSectionDevicesToMenu(picker, m_section, choice == kAddCreate, choice == kAddCopy, choice == kAddRestore);
    }
    const char* what = choice == kAddCreate ? "to create" : choice == kAddCopy ? "to copy" : "to restore";
    m_addLines[0] = new CTextString(macro ? "Select group" : "Select device");
    m_addLines[1] = new CTextString(what);
    // The step is set before the box opens, so an answer or a chosen device is already handled as
    // step 2.
    m_addStep = 2;
    m_boxMarks[kBoxAddPrompt] = 1;
    ShowMessageBox(Font(2), 2, 18, m_addLines, kPromptPositions, nullptr, this, 0, kPanelAreaHeight, -100, 170);
    if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->Close();
    if (picker) {
      picker->Open();
      picker->ShowList();
    }
    return;
  }
  m_addLines[0] = new CTextString("Create new timer or macro");
  m_addLines[1] = new CTextString("group with five panels of");
  m_addLines[2] = new CTextString("empty timers or macros");
  m_addLines[3] = new CTextString("Create Macro Group");
  m_addLines[4] = new CTextString("Create Timer Group");
  // The second answer sits at 2 x 135 - 95 = 175. The box opens before step 2 begins: it is a plain
  // box (centred lines, Cancel in the middle), with no picker beside it.
  OpenMessageBox(Font(1), 3, 18, m_addLines, kGroupLinePositions, m_addLines[3], m_addLines[4], this, 0,
                 kPanelAreaHeight, 135, 95);
  m_addStep = 2;
}

// Returns true when ADD can end, with or without a result, and false when another box has been
// opened and m_addStep names the step that will take its answer.
bool CGreyUserInterface::AddStepSource(uint8_t answer, CRtDevice** result, CRtDevice** before) {
  CKVFStore* store = m_store;
  const int choice = GetAddChoice();
  CRtDevice* source = m_addSource;
  // The source is taken out of the member so that no later step finds an old one. It is put back
  // below when step 3 still needs it.
  m_addSource = nullptr;
  if (!store) {
    m_addStep = 0;
    return true;
  }
  if (source && choice == kAddRestore) {
    m_addStep = 0;
    store->BeginEdit(false);
    const bool timers = SetDeviceDeleted(*store, source, false, nullptr);
    store->EndEdit(false, true);
    if (timers) RescheduleAlarms(true);
    *result = source;
    *before = FindNextVisibleDevice(source);
    return true;
  }
  if (source) {
    m_addStep = 3;
    m_addSource = source;
    const bool create = choice == kAddCreate;
    m_addTexts[0] = new CTextString(create ? "Create with RC codes" : "Copy RC codes, too");
    m_addTexts[1] = new CTextString(create ? "Don't add RC codes" : "Don't copy RC codes");
    OpenChoiceBox(m_addTexts[0], store->DeviceHasActions(source), m_addTexts[1], true, nullptr, false);
    return false;
  }
  if (m_section == kMacro && choice == kAddCreate) {
    store->BeginEdit(false);
    // Answer 1, the macro group, passes false; the other answer passes true. If no group could be
    // made, the edit is ended with false and the memory message takes over.
    CRtDevice* group = store->CreateGroup(answer != 1);
    store->EndEdit(false, group != nullptr);
    if (!group) {
      ShowNotEnoughMemory();
      return false;
    }
    m_addStep = 0;
    *result = group;
    return true;
  }
  m_addStep = 0;
  return true;
}

void CGreyUserInterface::AddStepCopy(uint8_t answer, CRtDevice** result) {
  CRtDevice* source = m_addSource;
  m_addSource = nullptr;
  // Set before the work, so that ShowNotEnoughMemory can replace it with its own step and
  // ContinueAdd can tell the two outcomes apart.
  m_addStep = 0;
  if (!m_store || !source) return;
  bool timerCopied = false;
  m_store->BeginEdit(false);
  // The flag says whether lists are copied too: for groups in every case, for other devices when
  // the first answer was chosen.
  CRtDevice* copy = m_store->CopyDevice(source, m_section == kMacro || answer == 1, &timerCopied);
  if (copy && m_section == kDevice) m_store->UpdateAliases();
  m_store->EndEdit(false, copy != nullptr);
  if (!copy) {
    ShowNotEnoughMemory();
    DrawAllTabsNormal();
    if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->Open();
    return;
  }
  if (timerCopied) RescheduleAlarms(true);
  *result = copy;
}

// ===== Macro editing and the save question =====

void CGreyUserInterface::EndMacroEditing() {
  if (m_modeMenu) m_modeMenu->DrawIndicator(&m_emptyText);
  m_indicatorTimer->Start(0);
  ShowStripes(false);
  ShowActionEditor(false);
  if (m_mode == Traits::kModeEdit) {
    SetKeyLabel(true, nullptr, nullptr);
    SetKeyLabel(false, nullptr, nullptr);
  } else if (m_section == kMacro) {
    WriteOpenLabel();
    SetKeyLabel(false, nullptr, nullptr);
  }
  SaveKeyLabels(true, true, true);
  // A list that has no record yet and holds no actions counts as unchanged, so opening an empty
  // list and closing it again asks nothing.
  const bool changed = m_list && m_store && (m_list->GetRecordOffset() != 0 || m_list->GetActionCount() > 0) &&
                       !m_store->IsActionListUnchanged(m_list);
  if (changed) {
    DrawTabs(m_section != kDevice, m_section != kMacro, m_section != kHome);
    if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->Close();
    ShowModeButton(false);
    m_boxMarks[kBoxSave] = 1;
    DeleteOwnTexts(m_saveTexts, 4);
    for (int i = 0; i < 3; ++i) m_saveTexts[i] = new CTextString(kSaveLines[i]);
    m_saveTexts[3] = new CTextString("Save Timer or Macro...");
    ShowMessageBox(Font(1), 3, 18, m_saveTexts, kSaveLinePositions, m_saveTexts[3], this, 0, kPanelAreaHeight, 120,
                   170);
    // Editing stays on while the question is open. AnswerMacroSave ends it and FinishSaveQuestion
    // then makes the mode change that the lines below make at once.
    return;
  }
  SetMacroEditing(false);
  // The wanted mode is already in m_mode. It is set aside and m_mode is put back to EDIT, so that
  // SetMode starts from EDIT and carries out a real change.
  const int requested = m_mode;
  m_mode = Traits::kModeEdit;
  SetMode(requested);
  if (m_section == kMacro) {
    if (CRtDevice* group = GetCurrentDevice(kMacro)) ShowDevicePanel(group, group->GetCurrentPanel());
  }
}

void CGreyUserInterface::AnswerMacroSave(uint8_t answer) {
  CKVFStore* store = m_store;
  if (answer == 1 && m_list && store) {
    store->BeginEdit(false);
    const uint32_t before = m_list->GetRecordOffset();
    const bool ok = store->WriteActionList(m_list);
    const uint32_t after = m_list->GetRecordOffset();
    CRtDevice* device = m_editedListDevice;
    // Writing can give the list another record. A new list goes from offset 0 to a real one, and
    // its owner must then be told; with an unchanged offset the owner already points to the right
    // place.
    if (ok && after != before) {
      // The device list key must be tested first, because it would also pass the test for an
      // ordinary key below.
      if (m_editedKey == kDeviceListKey && device) {
        device->SetActionsOffset(after);
        store->SetDeviceActions(device);
      } else if (m_editedKey >= 0 && device) {
        device->SetKeyActions(m_editedKey, after);
        store->SetKeyActions(device, m_editedKey);
      } else if (m_editedButtonRecord) {
        // Just the record of the edited button is kept, not its widget. A temporary button carries
        // that record as id and the new offset as tag, which is how SetButtonActions gets them
        // elsewhere too.
        auto* carrier = new CStateButton(nullptr, 0, 0, 1, 1, false);
        carrier->SetId(m_editedButtonRecord);
        carrier->SetTag(after);
        store->SetButtonActions(carrier);
        delete carrier;
      }
    }
    store->EndEdit(false, true);
    if (CRtDevice* group = m_editedGroup) {
      bool hasContent = false;
      bool hidden = false;
      // Saving can fill or empty a panel, so its visibility is worked out again from the stored
      // state: shown when it has content and is not marked hidden.
      if (group->GetCurrentPanel() && store->ReadPanelInfo(group->GetCurrentPanel(), &hasContent, &hidden)) {
        group->SetCurrentPanelVisible(hasContent && !hidden);
      }
    }
    RescheduleAlarms(true);
    PlayAttention();
  }
  // Reached for both answers. Discarding the changes differs from saving in that the block above
  // is skipped.
  DeleteOwnTexts(m_saveTexts, 4);
  SetMacroEditing(false);
}

// Completes what EndMacroEditing put off for the question: the same change of mode out of EDIT,
// and the mode button that was hidden for the box.
void CGreyUserInterface::FinishSaveQuestion() {
  if (m_section == kMacro) SetKeyLabel(true, m_softKeyWords[kWordOpen], nullptr);
  const int requested = m_mode;
  m_mode = Traits::kModeEdit;
  SetMode(requested);
  ShowModeButton(true);
  if (m_section == kMacro) {
    if (CRtDevice* group = GetCurrentDevice(kMacro)) ShowDevicePanel(group, group->GetCurrentPanel());
  }
}

}  // namespace kestro::firmware
