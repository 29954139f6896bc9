// The grey controller's due timers (over the runtime's planner and countdown), the low-battery
// refusal and the low-memory box.

#include "kestro/emugrey/grey_user_interface.h"

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

namespace {
using Traits = BuildTraits;
constexpr uint32_t kClockMs = 1000;
constexpr int16_t kBoxLinePositions[4] = {20, 50, 70, 90};

const char* const kBatteryLines[4] = {"The battery is very low.", "You cannot change modes", "until you have replaced",
                                      "or recharged the battery."};
const char* const kLowMemoryLines[4] = {"Kestro is low on memory.", "Cleaning up will fix this, but it",
                                        "can take an hour or longer. Kestro", "cannot be used while cleaning up."};
}  // namespace

// ===== Due timers =====
//
// The runtime's CTimerAlarms plans the alarm and runs the countdown; the grey build blocks the due
// timers while a list is open, the action editor is open, macro editing is on or a page key is
// held, blinks the System's alarm icon and plays a due entry as the current list.

void CGreyUserInterface::SyncScheduleStale() { m_scheduleStale = m_alarms.IsPlanPending() ? 1 : 0; }

void CGreyUserInterface::RescheduleAlarms(bool markStale) {
  m_alarms.RescheduleTimers(markStale);
  SyncScheduleStale();
}

void CGreyUserInterface::RunDueTimers() {
  m_alarms.OnAlarmDue();
  SyncScheduleStale();
}

bool CGreyUserInterface::AlarmHost::AreAlarmsBlocked() {
  return m_ui.m_list || m_ui.m_editorOpen || m_ui.m_macroEditing || m_ui.m_pageKeyHeld[0] || m_ui.m_pageKeyHeld[1];
}

void CGreyUserInterface::AlarmHost::ShowWaitingAlarmIcon(bool show) {
  if (CSystem* system = CSystem::Get()) system->BlinkAlarmIcon(show, true);
}

void CGreyUserInterface::AlarmHost::RestartClockTick() { m_ui.m_clockTimer->Start(kClockMs); }

void CGreyUserInterface::AlarmHost::PlayDueEntry(CActionList* list, uint32_t) {
  CSystem* system = CSystem::Get();
  m_ui.m_pressHeld = 0;
  m_ui.m_pressKey = -1;
  delete m_ui.m_list;
  m_ui.SetCurrentList(list, 0);
  m_ui.m_playing = 1;
  if (m_ui.IsModeMenuOpen()) m_ui.SetMode(m_ui.m_mode);
  if (system) system->BlinkAlarmIcon(true, false);
  m_ui.AnimateIRIcon(1);
  list->Play(false);
  if (system) system->EnableLcdTimeout(false);
  const int section = m_ui.m_section;
  m_ui.DrawTabs(section != kGreySectionDevice, section != kGreySectionMacro, section != kGreySectionHome);
  m_ui.m_clockTimer->Start(kClockMs);
}

// ===== Battery and memory =====

bool CGreyUserInterface::RefuseOnLowBattery() {
  if (!m_status.IsBatteryLow()) return false;
  PlayError();
  // Over an open box (the mode button works over the delete box and the text editor) the refusal
  // is the tone alone: a second box would not open, and its flag would take the open box's answer.
  if (m_boxOpen) return true;
  DeleteOwnTexts(m_batteryTexts, 5);
  for (int i = 0; i < 4; ++i) m_batteryTexts[i] = new CTextString(kBatteryLines[i]);
  m_batteryTexts[4] = new CTextString("OK");
  CloseSetupScreen();
  m_boxMarks[kBoxBattery] = 1;
  ShowMessageBox(Font(1), 4, 18, m_batteryTexts, kBoxLinePositions, m_batteryTexts[4], this, 0, kPanelAreaHeight, 140,
                 -100);
  return true;
}

void CGreyUserInterface::AnswerBattery() {
  m_boxMarks[kBoxBattery] = 0;
  DeleteOwnTexts(m_batteryTexts, 5);
}

void CGreyUserInterface::OpenLowMemoryBox() {
  if (m_modeMenu) m_modeMenu->SetMode(-1);
  SetMode(Traits::kModeUse);
  PlayError();
  DeleteOwnTexts(m_lowMemoryTexts, 5);
  for (int i = 0; i < 4; ++i) m_lowMemoryTexts[i] = new CTextString(kLowMemoryLines[i]);
  m_lowMemoryTexts[4] = new CTextString("Start Clean-up...");
  CloseSetupScreen();
  m_boxMarks[kBoxLowMemory] = 1;
  ShowMessageBox(Font(1), 4, 18, m_lowMemoryTexts, kBoxLinePositions, m_lowMemoryTexts[4], this, 0,
                 kPanelAreaHeight, 120, 170);
}

void CGreyUserInterface::AnswerLowMemory(uint8_t answer) {
  m_boxMarks[kBoxLowMemory] = 0;
  if (answer == 1) {
    if (CSystem* system = CSystem::Get()) system->RequestCleanUp();
  }
  DeleteOwnTexts(m_lowMemoryTexts, 5);
}

void CGreyUserInterface::DeleteOwnTexts(CTextString** texts, int count) {
  for (int i = 0; i < count; ++i) {
    delete texts[i];
    texts[i] = nullptr;
  }
}

}  // namespace kestro::firmware
