// LEARN and LABEL: learning an IR code into a button or a hard key, and renaming a button, a soft-key
// label, a device or a configuration frame with the keyboard box (see screen_features.h).

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/edit_field.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/learned_code.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/menu_screen.h"
#include "kestro/screens/screen_features.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
constexpr int kHomeSection = 0;
constexpr int kDeviceSection = 1;
// The result texts of the controller.
constexpr int kTextLearned = 0;
constexpr int kTextOk = 1;
constexpr int kTextFail = 2;
constexpr int kTextBlank = 3;
// The keyboard box's look for device names and soft-key labels.
constexpr uint8_t kLabelFill = 215;
constexpr uint8_t kLabelEdge = 129;

// The soft-key numbers are not contiguous, so per-key storage needs a mapping: ReplaceLabel puts
// keys 0, 1, 7 and 8 into slots 0 to 3.
bool IsSoftKey(int key) { return key == 0 || key == 1 || key == 7 || key == 8; }

void PlayAttention() {
  if (CSystem* system = CSystem::Get()) system->PlayAttentionBeep();
}

void ShowIndicator(CUserInterface& ui, const CTextString* text) { ui.ShowIndicatorText(text); }
}  // namespace

// --- LEARN ---

bool CScreenFeatures::RefuseProtectedHomeButton(CStateButton* button) {
  // A true result means the press has been dealt with here, by following the button's jump or by
  // an error beep, and the caller must stop. Outside the home section, or when home is not write
  // protected, nothing happens and the caller goes on.
  if (m_ui.GetSection() != kHomeSection || !m_ui.IsHomeWriteProtected()) return false;
  if (m_ui.HasDeviceAliases()) {
    FollowButtonJump(button);
  } else {
    WidgetSystem().PlayErrorBeep();
  }
  return true;
}

// A press is dropped while a learn is running or a target is still set, so one learn cannot
// overwrite the target of another. StartLearn then arms the receiver, LearnBlinkTick marks the
// target while waiting, and Learn ends the cycle with the result.
void CScreenFeatures::OnLearnPress(CStateButton* button, int key) {
  if (m_ui.IsLearning() || IsLearnTargetSet()) return;
  if (m_ui.RefuseLockedDevice()) return;
  if (!button) {
    if (key < 0 || key > BuildTraits::kDeviceKey) return;
    // The phase starts at 1 because the key's name is put up at once; the first tick turns it to 0
    // and so shows the blank text, or a soft key as pressed.
    m_learnPhase = 1;
    ShowIndicator(m_ui, m_ui.GetKeyName(key));
    StartLearn(nullptr, key);
    return;
  }
  if (RefuseProtectedHomeButton(button)) return;
  // The selection mark is hidden only once learning has really started; Learn makes it visible
  // again.
  if (StartLearn(button, -1)) button->SetSelectionVisible(false);
}

// Sets the target and the empty buffer before the receiver starts. On failure the target is
// cleared and the LCD timeout comes back on, so a later press is not refused as a learn in
// progress. On success the timeout stays off until Learn is called.
bool CScreenFeatures::StartLearn(CStateButton* button, int key) {
  CSystem* system = CSystem::Get();
  Display(true);
  if (system) system->EnableLcdTimeout(false);
  m_learnButton = button;
  // Button and key exclude each other: with a button the key is forced to -1, which the later
  // steps read as "no key".
  m_learnKey = button ? -1 : key;
  m_learnLost = false;
  m_learnBuffer.fill(0);
  if (!StartLearnIR(m_learnBuffer.data(), kLearnParameter)) {
    if (system) system->EnableLcdTimeout(true);
    m_learnButton = nullptr;
    m_learnKey = -1;
    return false;
  }
  if (button) {
    // The blinking changes the button's state, so the state from before is kept for
    // RestoreLearnTarget.
    m_learnSavedState = button->GetState();
  } else if (IsSoftKey(key)) {
    // The soft key's label on the bottom bar blinks; it is shown released again afterwards.
    m_learnSavedState = 0;
  }
  m_ui.SetLearning(true);
  m_ui.GetRepeatTimer()->Start(kLearnBlinkMs);
  m_ui.RedrawModeIndicator();
  if (!button) ShowIndicator(m_ui, m_ui.GetKeyName(key));
  return true;
}

// Marks the target in one of three ways: a button flips between states 0 and 1, a soft key
// alternates between pressed and released, and another hard key has its name alternate with the
// blank text in the indicator.
void CScreenFeatures::LearnBlinkTick() {
  if (!m_ui.IsLearning()) return;
  m_learnPhase = m_learnPhase ? 0 : 1;
  if (m_learnButton) {
    m_learnButton->SelectState(m_learnButton->GetState() ? 0 : 1);
  } else if (IsSoftKey(m_learnKey)) {
    if (INavigationScreen* nav = m_ui.GetNavigation()) nav->ShowSoftKeyPressed(m_learnKey, m_learnPhase == 0);
  } else if (m_learnKey >= 0) {
    ShowIndicator(m_ui, m_learnPhase ? m_ui.GetKeyName(m_learnKey) : m_ui.GetResultText(kTextBlank));
  }
}

// Puts back what the blinking changed. The other hard keys need nothing, since they blink in the
// indicator text, and with no target set the call has no effect.
void CScreenFeatures::RestoreLearnTarget() {
  if (m_learnButton) {
    m_learnButton->SelectState(m_learnSavedState);
  } else if (IsSoftKey(m_learnKey)) {
    if (INavigationScreen* nav = m_ui.GetNavigation()) nav->ShowSoftKeyPressed(m_learnKey, m_learnSavedState != 0);
  }
}

bool CScreenFeatures::StoreLearnedCode() {
  CKVFStore* store = m_ui.GetStore();
  CRtDevice* device = m_ui.GetCurrentDevice(m_ui.GetSection());
  // A button can be stored without a current device, but a key cannot. This check is what allows
  // the key branch below to use device without testing it again.
  if (!store || !IsLearnTargetSet() || (!m_learnButton && !device)) return false;
  // A header that claims more than the buffer holds is no code.
  if (GetIRCodeSize(m_learnBuffer.data()) > kLearnBufferBytes) return false;
  LearnTarget target;
  target.button = m_learnButton;
  target.device = device;
  target.deviceList = !m_learnButton && m_learnKey == BuildTraits::kDeviceKey;
  target.key = m_learnKey;
  const bool ok = firmware::StoreLearnedCode(store, m_learnBuffer.data(), m_ui.GetResultText(kTextLearned), target);
  if (ok && !m_learnButton && IsSoftKey(m_learnKey)) {
    // The blink may have left the soft key shown as pressed, so it is released before its label is
    // set anew from the device.
    RestoreLearnTarget();
    INavigationScreen* nav = m_ui.GetNavigation();
    m_ui.SetKeyLabel(m_learnKey, device->GetKeyLabel(m_learnKey), nav ? nav->GetKeyFont(m_learnKey) : nullptr,
                     nullptr, 0);
  }
  return ok;
}

// Drops the pointers to widgets of a panel before they can go stale. A learn into a button is not
// ended here: the lost flag lets the later call of Learn still clean up and report a failure.
// Learning into a key goes on, as it does not depend on the panel.
void CScreenFeatures::ForgetPanelTargets() {
  if (m_learnButton) {
    m_learnButton = nullptr;
    m_learnLost = true;
  }
  m_labelButton = nullptr;
  m_labelFrame = nullptr;
  m_markedButton = nullptr;
}

// Ends a learn, whether it succeeded or not. Without a target and without the lost flag there is
// nothing to end, so a stray call changes nothing.
void CScreenFeatures::Learn(bool success) {
  const bool lost = m_learnLost;
  m_learnLost = false;
  if (!IsLearnTargetSet() && !lost) return;
  // A target that went with its panel takes nothing: the learn fails.
  if (lost) success = false;
  if (CSystem* system = CSystem::Get()) system->EnableLcdTimeout(true);
  m_ui.SetLearning(false);
  m_ui.GetRepeatTimer()->Start(kLearnResultMs);
  if (m_learnButton) {
    m_learnButton->SetSelected(false, false);
    m_learnButton->SetSelectionVisible(true);
  }
  // A code that was received but could not be stored takes the same path as a failed reception:
  // fail text, error beep and the target put back as it was.
  if (success && StoreLearnedCode()) {
    // The panel now counts among the visible ones.
    if (m_learnButton) RefreshPageCounter();
    ShowIndicator(m_ui, m_ui.GetResultText(kTextOk));
    PlayAttention();
  } else {
    ShowIndicator(m_ui, m_ui.GetResultText(kTextFail));
    WidgetSystem().PlayErrorBeep();
    RestoreLearnTarget();
  }
  // Cleared last, because storing and restoring above still need the target; only after this does
  // OnLearnPress accept a new one.
  m_learnButton = nullptr;
  m_learnKey = -1;
}

// --- Device setup ---

void CScreenFeatures::StartDeviceSetup(CRtDevice* device) {
  const int mode = m_ui.GetMode();
  // Setup does not start over LEARN, EDIT or LABEL mode; this test comes first, so in those modes
  // the device is left untouched.
  if (!device || mode == BuildTraits::kModeLearn || mode == BuildTraits::kModeEdit ||
      mode == BuildTraits::kModeLabel) {
    return;
  }
  device->SetModified(false);
  m_ui.SetWizardDevice(device);
  if (m_ui.RefuseIfBatteryLow()) return;
  m_ui.SetLastShown(device, device->GetCurrentPanel());
  if (CKVFStore* store = m_ui.GetStore()) {
    // Bookkeeping, not a change of the user's: the configuration is not marked modified for it.
    store->BeginEdit(false);
    store->ClearNeedsProgramming(device);
    store->EndEdit(false, false);
  }
  if (device->GetSection() != kHomeSection && mode != BuildTraits::kModeTry) OfferCodeSetup(device);
}

// --- LABEL ---

bool CScreenFeatures::IsLabelEditorOpen() const {
  // The flag alone is not enough: the keyboard box must still carry the label mark as well.
  return m_labelEditorOpen && m_ui.HasBoxMark(CUserInterface::kBoxLabel);
}

// Finds out what was pressed, notes its kind and its present text, and opens the keyboard box with
// the look of that item. StoreLabel later uses these notes to write the answer back. Where nothing
// can be renamed the kind stays kLabelNone and no box is marked.
void CScreenFeatures::OnLabelPress(CStateButton* button, int key, CFrameWidget* frame) {
  if (m_ui.IsKeyboardBoxOpen() || m_ui.IsBoxOpen()) return;
  if (m_ui.RefuseLockedDevice()) return;
  CRtDevice* device = m_ui.GetCurrentDevice(m_ui.GetSection());
  m_labelKind = kLabelNone;
  if (frame) {
    // Only the configuration's own frames (those with a record) have a text to rename.
    if (frame->GetId() == 0) return;
    m_labelKind = kLabelFrame;
    m_labelFrame = frame;
    m_labelOld = frame->GetText();
    m_ui.OpenLabelEditor(&m_ui, m_labelOld, frame->GetFont(), kAlignCentre, 0, frame->GetWidth(),
                         frame->GetHeight(), frame->GetImage(), frame->GetColor(0), frame->GetColor(1),
                         frame->GetColor(2), frame->GetColor(3));
  } else if (!button) {
    if (key == BuildTraits::kDeviceKey && device) {
      m_labelKind = kLabelDevice;
      m_labelOld = device->GetName();
      m_ui.OpenLabelEditor(&m_ui, m_labelOld, WidgetSystem().GetFont(3), 2, -10, 98, 32, nullptr, kLabelFill, kLabelEdge,
                           kLabelEdge, 0);
    } else if (IsSoftKey(key) && device && device->GetKeyActions(key) != 0) {
      m_labelKind = kLabelSoftKey;
      m_labelKey = key;
      m_labelOld = device->GetKeyLabel(key);
      m_ui.OpenLabelEditor(&m_ui, m_labelOld, WidgetSystem().GetFont(1), key == 0 ? 2 : 0, 0, 50, 18, nullptr, kLabelFill,
                           kLabelEdge, kLabelEdge, 0);
    } else {
      WidgetSystem().PlayErrorBeep();
    }
  } else {
    if (RefuseProtectedHomeButton(button)) return;
    if (!button->GetFont()) {
      WidgetSystem().PlayErrorBeep();
      return;
    }
    m_labelKind = kLabelButton;
    m_labelButton = button;
    // This points at the live text, not at a copy, so it must stay valid until StoreLabel has
    // compared it and ReplaceLabel has deleted it.
    m_labelOld = button->GetText(0);
    const int state = button->GetState();
    // Image and colours are read with the button in state 0 so that the box looks the same
    // whichever state it was in; the previous state is selected again before the box opens.
    button->SelectState(0);
    CBitmap* image = button->GetImage(0);
    const uint8_t colours[4] = {button->GetColor(0, 0), button->GetColor(0, 1), button->GetColor(0, 2),
                                button->GetColor(0, 3)};
    button->SelectState(state);
    m_ui.OpenLabelEditor(&m_ui, m_labelOld, button->GetFont(), kAlignCentre, 0, button->GetWidth(),
                         button->GetHeight(), image, colours[0], colours[1], colours[2], colours[3]);
  }
  m_labelEditorOpen = m_labelKind != kLabelNone;
  if (m_labelEditorOpen) m_ui.SetBoxMark(CUserInterface::kBoxLabel, true);
}

// Expects the store to be present and opened for editing, as StoreLabel arranges. A case that
// hands the copy to its owner deletes the old text and returns; a case that finds its target gone
// breaks out, and the unused copy is deleted at the end.
void CScreenFeatures::ReplaceLabel(const CTextString* text) {
  CKVFStore* store = m_ui.GetStore();
  CRtDevice* device = m_ui.GetCurrentDevice(m_ui.GetSection());
  CTextString* copy = CopyTextString(text);
  CTextString* old = const_cast<CTextString*>(m_labelOld);
  switch (m_labelKind) {
    case kLabelButton:
      if (!m_labelButton) break;
      // Two flips bring the button back to where it was, for example 0 to 1 to 0, with the new
      // text set after each flip.
      for (int pass = 0; pass < 2; ++pass) {
        const int state = m_labelButton->GetState();
        m_labelButton->SelectState(1 - state);
        m_labelButton->SetText(0, copy, kAlignCentre, 0, 0);
        m_labelButton->SetText(1, copy, kAlignCentre, 0, 0);
      }
      DeleteTextString(old);
      store->SetButtonLabel(m_labelButton);
      m_labelButton = nullptr;
      return;
    case kLabelSoftKey: {
      if (!device) break;
      device->SetKeyLabel(m_labelKey, copy);
      store->SetKeyLabel(device, m_labelKey);
      const int slot = m_labelKey == 0 ? 0 : m_labelKey == 1 ? 1 : m_labelKey == 7 ? 2 : 3;
      // The saved label may be the very text deleted on the next line; without this swap the slot
      // would keep a pointer to freed memory.
      if (m_savedLabels[slot] == old) m_savedLabels[slot] = copy;
      DeleteTextString(old);
      return;
    }
    case kLabelDevice:
      if (!device) break;
      device->SetName(copy);
      store->SetDeviceName(device);
      if (auto* menu = dynamic_cast<CMenuScreen*>(m_ui.GetMenuScreen(m_ui.GetSection()))) menu->UpdateDevice(device);
      if (m_ui.GetSection() == kDeviceSection) store->UpdateAliases();
      DeleteTextString(old);
      return;
    case kLabelFrame:
      if (!m_labelFrame) break;
      m_labelFrame->SetText(copy, kAlignCentre, 0);
      DeleteTextString(old);
      store->SetFrameText(m_labelFrame);
      return;
    default:
      break;
  }
  DeleteTextString(copy);
}

// Takes the answer from the keyboard box. The notes made by OnLabelPress are cleared at the end
// whether or not anything was written.
void CScreenFeatures::StoreLabel() {
  m_labelEditorOpen = false;
  CKeyboard* keyboard = m_ui.GetAnsweredKeyboard();
  CKVFStore* store = m_ui.GetStore();
  const CTextString* text = keyboard && keyboard->GetEditField() ? keyboard->GetEditField()->GetFieldText() : nullptr;
  const CTextString empty("");
  if (!text) text = &empty;
  // Equal text costs no write to the store. An item that had no text counts as unchanged when the
  // answer is empty too.
  const bool unchanged = m_labelOld ? text->IsEqual(*m_labelOld) : text->GetLength() == 0;
  if (!unchanged && store) {
    store->BeginEdit(false);
    ReplaceLabel(text);
    store->EndEdit(false, true);
  }
  m_labelKind = kLabelNone;
  m_labelOld = nullptr;
  m_labelFrame = nullptr;
  m_labelButton = nullptr;
  PlayAttention();
}

}  // namespace kestro::firmware
