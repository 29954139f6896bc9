// The controller's clock frames, the battery state the System reports and the return to USE mode
// after the remote was left alone.

#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
constexpr int16_t kClockX = 195;
constexpr int16_t kWeekdayX = 3;
constexpr uint8_t kShowClockBit = 1;
}  // namespace

// --- Clock frames ---

void CUserInterface::ShowClock(bool show) {
  if ((show ? 1 : 0) == m_clockShown) return;
  m_clockShown = show ? 1 : 0;
  CFrameWidget* frames[3] = {m_clockFrame, m_weekdayFrame, m_amPmFrame};
  CWidget* bar = m_navigation && m_navigation->GetBar() ? m_navigation->GetBar() : m_root;
  if (!show || !(m_clockOptions & kShowClockBit) || !bar) {
    for (CFrameWidget* frame : frames) frame->SetParent(nullptr, true);
    return;
  }
  m_clockFrame->SetParent(bar, true);
  m_amPmFrame->SetParent(bar, true);
  // The weekday only in the home section while the mode menu is closed.
  m_weekdayFrame->SetParent(bar, true);
  m_weekdayFrame->MoveTo(kWeekdayX, 0);
  m_weekdayFrame->Show(m_section == 0 && !(m_modeMenu && m_modeMenu->IsOpen()));
  m_clockFrame->MoveTo(kClockX, 0);
  m_clockFrame->SetText(m_clockText, kAlignRight, 0);
  m_clockFrame->Show(true);
  m_amPmFrame->Show(true);
}

void CUserInterface::SetClockOptions(uint8_t options) {
  if (options == m_clockOptions) return;
  m_clockOptions = options;
  if (m_clockShown) {
    ShowClock(false);
    ShowClock(true);
  }
  m_features->UpdateClock();
}

// --- Battery ---

void CUserInterface::SetBatteryLevel(int percent) {
  if (m_setupScreen) m_setupScreen->SetBatteryLevel(percent);
  if (!m_batteryExhausted && percent == 0) {
    CSystem* system = CSystem::Get();
    if (system && system->IsCalibrating()) system->CancelCalibration();
    CloseSetupScreen();
    m_batteryExhausted = 1;
    SelectUseInModeMenu();
    if (IMenuScreen* menu = GetMenuScreen(m_section)) menu->Close();
    SetMode(BuildTraits::kModeUse);
    // A box of the wizard is taken down by the close below.
    if (m_statusFrame) {
      m_statusFrame->Show(false);
      m_boxOpen = 1;
    }
    if (m_wizardActive) {
      m_wizardActive = 0;
      m_features->LeaveBrandMode();
    }
    CloseMessageBox(0);
  } else if (m_batteryExhausted && percent > 100) {
    m_batteryExhausted = 0;
  } else {
    return;
  }
  // Shown again: blinking while exhausted, else out of the way.
  m_batteryIconShown = 0;
  ShowBatteryIcon(true);
}

// --- Idle reset ---

void CUserInterface::ResetToUseMode() {
  if (CSystem* system = CSystem::Get()) {
    system->SetMouseMode(false);
    if (system->IsCalibrating()) system->CancelCalibration();
  }
  if (IMenuScreen* menu = GetMenuScreen(m_section); menu && menu->IsDropped()) menu->Close();
  CloseSetupScreen();
  SelectUseInModeMenu();
  const bool wasOtherMode = m_mode != BuildTraits::kModeUse;
  // Back in USE the section's current device shows its current panel again.
  SetMode(BuildTraits::kModeUse);
  CloseMessageBox(0);
  // With aliases in the configuration, a mode other than USE ends on the home group's first panel.
  if (wasOtherMode && m_deviceAliases && m_currentDevice[0]) {
    m_features->ShowPanel(m_currentDevice[0], m_currentDevice[0]->GetFirstPanel(true), true, false);
  }
}

}  // namespace kestro::firmware
