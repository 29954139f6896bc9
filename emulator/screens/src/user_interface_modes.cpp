// The controller's modes: switching, the mode menu, the setup screen and the refusals.

#include "kestro/firmware/emu_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
constexpr uint32_t kLockedPeriod = 1000;
// Section 2 is the section that works with the list editor; section 0 can be write-protected and
// section 1 takes the device words on its soft keys.
constexpr int kMacroSection = 2;
}  // namespace

// Runs in full even when the mode stays the same: the editable flag, the clock and the menu are
// refreshed again, and only steps tied to `changed` are skipped. m_mode is set before the later
// calls, so SetSection and ApplyMode already work with the new mode.
void CUserInterface::SetMode(int mode) {
  // Any other mode ends a running wizard first (its pages, its search and its code database).
  if (m_wizardActive && IsWizardMode() && mode != BuildTraits::kModeBrand && mode != BuildTraits::kModeTry) {
    m_wizardActive = 0;
    m_features->LeaveBrandMode();
    // Compared again after the wizard is left, so that nothing is repeated if leaving it has
    // already brought the controller into the requested mode.
    if (mode == m_mode) return;
  }
  const bool changed = mode != m_mode;
  const uint8_t oldEditable = m_editable;
  const bool editing = mode == BuildTraits::kModeLearn || mode == BuildTraits::kModeLabel ||
                       (mode == BuildTraits::kModeEdit && m_section == kMacroSection);
  // Learn and label make a section editable, edit does so only in section 2, and write protection
  // overrides this in section 0. For example, edit gives 0 in section 1 and 1 in section 2, while
  // label in a protected section 0 gives 0.
  m_editable = editing && !(m_section == 0 && m_homeWriteProtected) ? 1 : 0;
  m_mode = mode;
  if (mode != BuildTraits::kModeBrand) m_wizardDeviceMenuOpen = 0;

  // The panel is shown again only when the editable flag flips with no list editor open; going
  // from learn to label keeps it at 1 and skips this. Use mode shows it every time.
  if ((m_editable != oldEditable && !m_listEditorOpen) || mode == BuildTraits::kModeUse) {
    m_features->ShowPanel(GetCurrentDevice(m_section), 0, true, false);
  }

  ShowClock(false);
  ShowBatteryIcon(false);
  if (m_modeMenu) m_modeMenu->CloseList();
  ShowBatteryIcon(true);
  ShowClock(true);

  // Brand mode does not stay in section 0; it moves on to section 1.
  if (mode == BuildTraits::kModeBrand && m_section == 0) SetSection(1);

  // Leaving an in-place edit without the save box marked hands over to FinishListEdit. m_mode
  // already holds the new mode here, but ApplyMode is not run and an open message box is not
  // closed.
  if (changed && m_inPlaceEdit && !m_boxMarks[kBoxSave]) {
    m_features->FinishListEdit();
    return;
  }
  if (changed && mode == BuildTraits::kModeEdit && m_listEditorOpen) m_features->EnterInPlaceEdit();
  if (m_lastOwnButton == 25 || m_lastOwnButton == 32) m_lastOwnButton = kIdWizardDone;

  CloseMessageBox(0);
  ShowStripedPanel(false);
  if (m_picker) {
    m_picker->Open();
    m_picker->Show();
  }
  ApplyMode(mode, changed);
}

// Expects m_mode to be set already. Add, move, brand and RF/IR return early, so the section's menu
// and soft keys below are handled only for the remaining modes.
void CUserInterface::ApplyMode(int mode, bool changed) {
  if (mode == BuildTraits::kModeAdd) {
    // Choosing the same mode again must not start the operation a second time.
    if (changed) m_features->StartAdd();
    return;
  }
  if (mode == BuildTraits::kModeMove) {
    if (changed) m_features->StartMove();
    return;
  }
  if (mode == BuildTraits::kModeBrand) {
    // Created on first use and kept while the pointer is set, so re-entering brand mode reuses it.
    if (!m_codeDatabase) m_codeDatabase = m_features->CreateCodeDatabase();
    m_features->ShowBrandDeviceMenu();
    return;
  }
  if (mode == BuildTraits::kModeRfIr) {
    if (!m_channelUserInterface) {
      m_channelUserInterface = m_parts.CreateChannelScreen(*this, m_root);
    } else {
      EmuTrace("Error: m_channelUserInterface has to be NULL here\n");
    }
    return;
  }

  IMenuScreen* menu = GetMenuScreen(m_section);
  // The menu stays closed while a list is edited in place, unless that list is a timer list.
  if (menu && !(m_inPlaceEdit && m_listEditorOpen && !m_editingTimerList)) menu->Open();
  m_features->UpdatePagingLabels();
  CRtDevice* device = GetCurrentDevice(m_section);
  if (mode == BuildTraits::kModeUse && device && device->NeedsProgramming() && !m_batteryExhausted) {
    m_features->StartDeviceSetup(device);
  }
  if (m_section != kMacroSection) return;
  // An open list editor survives only in use and edit mode.
  if (mode != BuildTraits::kModeUse && mode != BuildTraits::kModeEdit && m_listEditorOpen) {
    m_features->CloseListEditor();
  }
  if (!m_listEditorOpen) {
    const bool open = device && mode == BuildTraits::kModeUse;
    SetKeyLabel(0, open ? m_softKeyWords[kWordOpen] : nullptr, Font(1), nullptr, 0);
    SetKeyLabel(1, nullptr, nullptr, nullptr, 0);
  } else {
    m_features->ShowListEditor();
  }
}

void CUserInterface::OpenModeMenu() {
  if (!m_modeMenuEnabled) return;
  // Must come first: closing the setup screen reopens the section menu and restores the soft key
  // labels, which the steps below then close and park.
  CloseSetupScreen();
  m_repeatTimer->Start(0);
  if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->Close();
  if (m_picker) m_picker->Close();
  ShowStripedPanel(true);
  if (m_section == kMacroSection) {
    m_features->ParkSoftKeyLabels();
    if (m_actionListLoaded) m_features->RefreshListEditor();
  }
  if (m_mode == BuildTraits::kModeUse && m_modeMenu) m_modeMenu->SaveIndicatorArea();
  HidePageCounter();
  m_features->HidePagingLabels();
  ShowBatteryIcon(false);
  ShowClock(false);
  if (m_modeMenu) m_modeMenu->ShowList(m_section);
  ShowClock(true);
  ShowBatteryIcon(true);
}

// Setup is not entered through SetMode: m_mode keeps its value and m_setupOpen alone marks the
// screen as open, until CloseSetupScreen undoes these steps.
void CUserInterface::OpenSetupScreen() {
  if (RefuseIfBatteryLow()) return;
  PlayTouch();
  m_repeatTimer->Start(0);
  m_modeTabHeld = 0;
  if (m_modeMenu) {
    m_modeMenu->SaveIndicatorArea();
    m_modeMenu->SelectMode(BuildTraits::kModeSetup);
  }
  if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->Close();
  if (m_listEditorOpen) m_features->CloseListEditor();
  m_setupOpen = 1;
  m_features->HidePagingLabels();
  m_features->ParkSoftKeyLabels();
  if (m_setupScreen) {
    m_setupScreen->Show(m_section == kMacroSection);
    // The time is passed in whole units of 60, so 3725 becomes 62.
    m_setupScreen->SetTime(GetWeekday(), static_cast<int>(GetTimeOfDay() / 60));
  }
}

// Returns whether the screen was open. When it was not, nothing is touched, so callers can call it
// unconditionally.
bool CUserInterface::CloseSetupScreen() {
  if (!m_setupOpen) return false;
  if (m_setupScreen) m_setupScreen->Hide();
  m_features->RestoreSoftKeyLabels();
  m_setupOpen = 0;
  if (m_modeMenu) {
    m_modeMenu->RestoreIndicatorArea();
    m_modeMenu->SelectMode(BuildTraits::kModeUse);
  }
  if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->Open();
  m_features->RefreshPageCounter();
  m_features->UpdatePagingLabels();
  return true;
}

// More than a query: a locked device also sounds the error and puts the locked text in the
// indicator for kLockedPeriod. No current device counts as not locked.
bool CUserInterface::IsDeviceLocked() {
  CRtDevice* device = GetCurrentDevice(m_section);
  if (!device || !device->IsLocked()) return false;
  PlayError();
  m_indicatorTimer->Start(kLockedPeriod);
  ShowIndicatorText(m_lockedText);
  m_lockedShown = 1;
  return true;
}

// True means the caller must give up its action. While the box is already open the refusal is
// silent, without a second sound or box.
bool CUserInterface::RefuseIfBatteryLow() {
  if (!m_batteryExhausted) return false;
  if (m_batteryBoxOpen) return true;
  m_playing = 0;
  PlayError();
  static const char* const kLines[4] = {"The battery is very low.", "You cannot change modes",
                                        "until you have replaced", "or recharged the battery."};
  // The texts of an earlier box are deleted before their pointers are overwritten. Slots 0 to 3
  // are the lines and slot 4 is the button.
  DeleteBoxTexts(m_batteryTexts, 5);
  for (int i = 0; i < 4; ++i) m_batteryTexts[i] = new CTextString(kLines[i]);
  m_batteryTexts[4] = new CTextString("OK");
  CloseSetupScreen();
  m_batteryBoxOpen = 1;
  OpenMessageBox(Font(1), 4, 18, m_batteryTexts, m_batteryPositions, m_batteryTexts[4], nullptr, this, 0,
                 kPanelAreaHeight, 140, -100);
  return true;
}

void CUserInterface::RefuseForLowMemory() {
  if (m_modeMenu) m_modeMenu->SelectMode(BuildTraits::kModeUse);
  SetMode(BuildTraits::kModeUse);
  PlayError();
  static const char* const kLines[4] = {"Kestro is low on memory.", "Cleaning up will fix this, but it",
                                        "can take an hour or longer. Kestro", "cannot be used while cleaning up."};
  CloseSetupScreen();
  // With another box open the return to use mode still stands, but no clean-up box is shown.
  if (m_boxOpen) return;
  DeleteBoxTexts(m_lowMemoryTexts, 5);
  for (int i = 0; i < 4; ++i) m_lowMemoryTexts[i] = new CTextString(kLines[i]);
  m_lowMemoryTexts[4] = new CTextString("Start Clean-up...");
  m_lowMemoryBoxOpen = 1;
  OpenMessageBox(Font(1), 4, 18, m_lowMemoryTexts, m_lowMemoryPositions, m_lowMemoryTexts[4], nullptr, this, 0,
                 kPanelAreaHeight, 120, 170);
}

void CUserInterface::HidePageCounter() {
  if (!m_pageCounter || !m_pageCounter->GetParent()) return;
  // The rectangle is read before the counter is detached, because the bar picture is then redrawn
  // over exactly that area. A counter without a parent is already hidden.
  const CScreenRect area = m_pageCounter->GetRect();
  m_pageCounter->SetParent(nullptr, true);
  if (m_navigation) m_navigation->DrawBarPicture(area);
}

void CUserInterface::RedrawModeIndicator() {
  m_indicatorTextShown = 0;
  if (m_modeMenu) m_modeMenu->RedrawIndicator();
}

void CUserInterface::ShowIndicatorText(const CTextString* text) {
  if (!m_modeMenu) return;
  m_modeMenu->DrawIndicator(text);
  m_indicatorTextShown = 1;
}

// Picks both soft key words from mode and section. Combinations without a branch, such as use mode
// in section 2, return early and leave the labels as they are.
void CUserInterface::SetSoftKeysForMenu() {
  const bool device = m_section == 1;
  const bool macro = m_section == kMacroSection;
  const CTextString* word = device ? m_softKeyWords[kWordDevice] : m_softKeyWords[kWordGroup];
  const CTextString* k0 = nullptr;
  const CTextString* k1 = nullptr;
  if (m_mode == BuildTraits::kModeUse && !macro) {
    k0 = k1 = m_softKeyWords[kWordNoIr];
  } else if (m_mode == BuildTraits::kModeLearn && device) {
    k0 = k1 = m_softKeyWords[kWordDevice];
  } else if (m_mode == BuildTraits::kModeEdit && m_inPlaceEdit) {
    k0 = m_editingTimerList ? m_softKeyWords[kWordAction] : m_softKeyWords[kWordDevice];
    k1 = m_softKeyWords[kWordAction];
  } else if (m_mode == BuildTraits::kModeLabel && m_section != 0) {
    k0 = k1 = word;
  } else if (m_mode == BuildTraits::kModeDelete && m_section != 0) {
    k0 = word;
    // In delete mode section 1 gets the device and action words, while section 2 gets the group
    // word on both keys.
    k1 = device ? m_softKeyWords[kWordAction] : m_softKeyWords[kWordGroup];
  } else if (m_mode == BuildTraits::kModeBrand) {
    // Brand mode only records that its device menu is open; SetMode clears the flag on a change to
    // another mode.
    m_wizardDeviceMenuOpen = 1;
    return;
  } else {
    return;
  }
  SetKeyLabel(0, k0, Font(1), nullptr, 0);
  SetKeyLabel(1, k1, Font(1), nullptr, 0);
}

}  // namespace kestro::firmware
