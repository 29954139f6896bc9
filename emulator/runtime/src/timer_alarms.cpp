// The configuration's timers at run time (see timer_alarms.h).

#include "kestro/runtime/timer_alarms.h"

#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/emu_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"

namespace kestro::firmware {

namespace {

// The alarm icon's blink phase while an alarm waits; it survives a reload like the icon itself.
uint8_t g_waitingIconShown = 0;

// The bit of a day mask that makes an entry repeat every week.
constexpr uint8_t kRepeatBit = 0x80;

// Minutes to an entry's next firing; an entry that never fires counts as the largest value.
uint32_t Distance(int32_t minutes) { return static_cast<uint32_t>(minutes); }

}  // namespace

bool CTimerAlarms::IsWaitingIconShown() { return g_waitingIconShown != 0; }

int CTimerAlarms::PlanningMinute(uint32_t secondsOfDay) {
  return static_cast<int>((secondsOfDay + kPlanningLeadSeconds) / 60);
}

bool CTimerAlarms::PicksStartEntry(const CTimerAction& timer, int weekday, int minute) {
  int32_t start = -1;
  int32_t stop = -1;
  timer.GetMinutesToAlarms(weekday, minute, &start, &stop);
  return Distance(start) <= Distance(stop);
}

// --- Planning ---

void CTimerAlarms::RescheduleTimers(bool request) {
  if (request) {
    if (m_pending) return;
    KeepAwake(false);
    m_pending = 1;
    return;
  }
  if (!m_pending || m_host.GetAlarmCountdown() != 0) return;
  m_due.clear();
  m_planningMinute = PlanningMinute(GetTimeOfDay());
  m_planningWeekday = GetWeekday();
  CKVFStore* store = m_host.GetAlarmStore();
  if (store && store->GetErrorCode() == CKVFStore::kErrorNone) {
    m_due = store->ScheduleTimers(m_planningWeekday, m_planningMinute);
  }
  CTimerAction* first = m_due.empty() || !store ? nullptr : store->ReadTimer(m_due.front());
  if (first) {
    int32_t start = -1;
    int32_t stop = -1;
    first->GetMinutesToAlarms(m_planningWeekday, m_planningMinute, &start, &stop);
    // START only when it fires strictly earlier.
    first->ScheduleNextAlarm(Distance(start) < Distance(stop));
    delete first;
  } else {
    CancelAlarm();
  }
  m_host.RestartClockTick();
  KeepAwake(true);
  m_pending = 0;
}

// --- Countdown ---

void CTimerAlarms::OnAlarm() {
  KeepAwake(false);
  m_host.SetAlarmCountdown(kAlarmTicks);
}

void CTimerAlarms::OnClockTick() {
  int32_t countdown = m_host.GetAlarmCountdown();
  // The code-database wizard holds the alarms back.
  if (countdown != 0 && m_host.GetAlarmMode() == BuildTraits::kModeBrand) {
    countdown = kWizardWaitTicks;
    m_host.SetAlarmCountdown(countdown);
  }
  switch (countdown) {
    case 0:
      if (!m_host.IsListPlaying()) RescheduleTimers(false);
      return;
    case kLastTick:
      m_host.SetAlarmCountdown(0);
      RescheduleTimers(true);
      return;
    case kGiveUpTick:
      // The alarm's own hold is released by the plan.
      m_host.SetAlarmCountdown(0);
      m_pending = 1;
      return;
    case 1:
      // The second tick after the alarm: the due timers run from here.
      countdown = 0;
      [[fallthrough]];
    default:
      countdown -= 1;
      m_host.SetAlarmCountdown(countdown);
      if (countdown < 0) OnAlarmDue();
      return;
  }
}

CTimerAction* CTimerAlarms::TakeDueTimer() {
  CKVFStore* store = m_host.GetAlarmStore();
  while (store && !m_due.empty()) {
    const uint32_t record = m_due.front();
    m_due.erase(m_due.begin());
    CTimerAction* timer = store->ReadTimer(record);
    if (!timer) continue;
    timer->SelectEntry(PicksStartEntry(*timer, m_planningWeekday, m_planningMinute));
    if (timer->GetSelectedAction()) return timer;
    delete timer;
  }
  return nullptr;
}

void CTimerAlarms::OnAlarmDue() {
  const int32_t countdown = m_host.GetAlarmCountdown();
  if (m_host.AreAlarmsBlocked()) {
    // The alarm waits, blinking, until the tick at -50 gives it up.
    if (countdown >= kLastWaitingTick) {
      g_waitingIconShown = g_waitingIconShown ? 0 : 1;
      m_host.ShowWaitingAlarmIcon(g_waitingIconShown != 0);
    }
    return;
  }
  if (g_waitingIconShown) {
    g_waitingIconShown = 0;
    m_host.ShowWaitingAlarmIcon(false);
  }
  // From the first timer taken on, the ticks count from -51 down to -100.
  if (countdown >= kLastWaitingTick) m_host.SetAlarmCountdown(countdown - kTakenOffset);
  CTimerAction* timer = TakeDueTimer();
  if (m_due.empty()) {
    m_host.SetAlarmCountdown(0);
    RescheduleTimers(true);
  }
  if (!timer) return;

  const uint8_t days = timer->GetSelectedDays();
  EmuTrace("Alarm[0x%x:%d] at [0x%x:%d]\n", days, timer->GetSelectedMinutes(), 1u << (m_planningWeekday & 7),
           m_planningMinute);
  CKVFStore* store = m_host.GetAlarmStore();
  const uint32_t entry = timer->GetSelectedEntryRecord();
  if ((days & kRepeatBit) == 0) {
    // A one-time entry does not fire again today.
    const int today = GetWeekday();
    if (today >= 0 && today < 7) {
      timer->SetSelectedDays(static_cast<uint8_t>(days & ~(1u << today)));
      store->BeginEdit(false);
      store->WriteTimer(timer);
      store->EndEdit(false, true);
    }
  }
  auto* list = new CActionList(0);
  store->ReadAction(list, entry);
  delete timer;
  m_host.PlayDueEntry(list, entry);
}

}  // namespace kestro::firmware
