// The grey controller's due timers (the countdown after an alarm, taking and playing due timer
// entries, rebuilding the schedule), the low-battery refusal and the low-memory box.

#include "kestro/emugrey/grey_ui_rules.h"
#include "kestro/emugrey/grey_user_interface.h"

#include "kestro/firmware/emu_host.h"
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
// Bit 7 of a timer entry's day mask: it fires every week (else once, and loses today's bit).
constexpr uint8_t kWeekly = 0x80;
constexpr int16_t kBoxLinePositions[4] = {20, 50, 70, 90};

const char* const kBatteryLines[4] = {"The battery is very low.", "You cannot change modes", "until you have replaced",
                                      "or recharged the battery."};
const char* const kLowMemoryLines[4] = {"Kestro is low on memory.", "Cleaning up will fix this, but it",
                                        "can take an hour or longer. Kestro", "cannot be used while cleaning up."};
}  // namespace

// ===== The countdown and due timers =====

void CGreyUserInterface::StepCountdown() {
  switch (StepGreyCountdown(m_countdown, m_mode == Traits::kModeBrand)) {
    case GreyCountdownStep::kRecomputeIfStale:
      if (m_scheduleStale && !m_playing) RescheduleAlarms(false);
      break;
    case GreyCountdownStep::kMarkStale:
      RescheduleAlarms(true);
      break;
    case GreyCountdownStep::kSetStaleFlag:
      m_scheduleStale = 1;
      break;
    case GreyCountdownStep::kRunDueTimers:
      RunDueTimers();
      break;
    case GreyCountdownStep::kNothing:
      break;
  }
}

void CGreyUserInterface::RescheduleAlarms(bool markStale) {
  if (markStale) {
    if (!m_scheduleStale) {
      m_scheduleStale = 1;
      KeepAwake(false);
    }
    return;
  }
  if (m_countdown != 0 || !m_scheduleStale || !m_store) return;
  m_dueWeekday = GetWeekday();
  m_dueMinute = GreyScheduleMinute(GetTimeOfDay());
  m_dueTimers = m_store->ScheduleTimers(m_dueWeekday, m_dueMinute);
  CTimerAction* first = m_dueTimers.empty() ? nullptr : m_store->ReadTimer(m_dueTimers.front());
  if (first) {
    int32_t start = -1;
    int32_t stop = -1;
    first->GetMinutesToAlarms(m_dueWeekday, m_dueMinute, &start, &stop);
    first->ScheduleNextAlarm(GreySelectStartEntry(start, stop));
    delete first;
  } else {
    CancelAlarm();
  }
  m_clockTimer->Start(kClockMs);
  KeepAwake(true);
  m_scheduleStale = 0;
}

void CGreyUserInterface::RunDueTimers() {
  CSystem* system = CSystem::Get();
  GreyProgramState& program = GreyProgram();
  const bool blocked = m_list || m_editorOpen || m_macroEditing || m_pageKeyHeld[0] || m_pageKeyHeld[1];
  if (blocked) {
    // No due timer of this alarm taken yet: the alarm icon blinks with its steady picture.
    if (m_countdown >= -49) {
      program.alarmBlink = program.alarmBlink ? 0 : 1;
      if (system) system->BlinkAlarmIcon(program.alarmBlink != 0, true);
    }
    return;
  }
  if (program.alarmBlink) {
    if (system) system->BlinkAlarmIcon(false, true);
    program.alarmBlink = 0;
  }
  m_countdown = GreyCountdownAfterTake(m_countdown);

  CTimerAction* timer = nullptr;
  while (!timer && !m_dueTimers.empty() && m_store) {
    const uint32_t record = m_dueTimers.front();
    m_dueTimers.erase(m_dueTimers.begin());
    timer = m_store->ReadTimer(record);
    if (!timer) continue;
    int32_t start = -1;
    int32_t stop = -1;
    timer->GetMinutesToAlarms(m_dueWeekday, m_dueMinute, &start, &stop);
    timer->SelectEntry(GreySelectStartEntry(start, stop));
    if (!timer->GetSelectedAction()) {
      delete timer;
      timer = nullptr;
    }
  }
  if (!timer) {
    m_countdown = 0;
    RescheduleAlarms(true);
    return;
  }

  const uint8_t days = timer->GetSelectedDays();
  EmuTrace("Alarm[0x%x:%d] at [0x%x:%d]\n", days, timer->GetSelectedMinutes(), 1u << m_dueWeekday, m_dueMinute);
  if (!(days & kWeekly)) {
    // A one-time entry does not fire again today.
    timer->SetSelectedDays(static_cast<uint8_t>(days & ~(1u << GetWeekday())));
    m_store->BeginEdit(false);
    m_store->WriteTimer(timer);
    m_store->EndEdit(false, true);
  }
  m_pressHeld = 0;
  m_pressKey = -1;
  auto* list = new CActionList(0);
  // Reading the entry's action appends it to the list.
  m_store->ReadAction(list, timer->GetSelectedEntryRecord());
  delete timer;
  delete m_list;
  SetCurrentList(list, 0);
  m_playing = 1;
  if (IsModeMenuOpen()) SetMode(m_mode);
  if (system) system->BlinkAlarmIcon(true, false);
  AnimateIRIcon(1);
  list->Play(false);
  if (system) system->EnableLcdTimeout(false);
  DrawTabs(m_section != kGreySectionDevice, m_section != kGreySectionMacro, m_section != kGreySectionHome);
  m_clockTimer->Start(kClockMs);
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
