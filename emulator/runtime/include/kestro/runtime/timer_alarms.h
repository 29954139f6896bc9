#pragma once
// CTimerAlarms: the configuration's timers at run time, the same for both firmware builds. It plans
// the next alarm (the store picks the timers that fire next, the hardware layer's one alarm is
// armed for the earlier of the first timer's two entries), and runs the countdown that the clock
// tick drives after the alarm came: the due timers' entries play one after the other from the
// second tick on, or, while a list is busy, the alarm waits with the alarm icon blinking and is
// given up.
//
// Countdown: 0 idle; 1 and above, ticks until the due timers run; negative, the ticks after an
// alarm: from -1 to -49 the alarm waits, from -51 to -100 due timers are taken; the ticks at -50
// and -100 end the alarm and plan again.
//
// The controller that runs it keeps the countdown and the lists and answers through
// ITimerAlarmHost; what differs between the builds (what blocks an alarm, how the list starts, the
// alarm icon) stays with the host.

#include <cstdint>
#include <vector>

namespace kestro::firmware {

class CActionList;
class CKVFStore;
class CTimerAction;

class ITimerAlarmHost {
 public:
  virtual ~ITimerAlarmHost() = default;
  virtual CKVFStore* GetAlarmStore() = 0;
  virtual int32_t GetAlarmCountdown() = 0;
  virtual void SetAlarmCountdown(int32_t value) = 0;
  virtual int GetAlarmMode() = 0;
  // A list plays: a pending plan waits for its end.
  virtual bool IsListPlaying() = 0;
  // Due timers wait (a list is loaded, edited or playing).
  virtual bool AreAlarmsBlocked() = 0;
  // The alarm icon with its steady picture, or hidden, while an alarm waits.
  virtual void ShowWaitingAlarmIcon(bool show) = 0;
  // Plays a due entry's list (owned by the host from here on) as the current list, not from a
  // press; `offset` is the entry's record.
  virtual void PlayDueEntry(CActionList* list, uint32_t offset) = 0;
  // Restarts the 1000-ms clock tick.
  virtual void RestartClockTick() = 0;
};

class CTimerAlarms {
 public:
  static constexpr int32_t kAlarmTicks = 2;
  static constexpr int32_t kWizardWaitTicks = 12;
  static constexpr int32_t kLastWaitingTick = -49;
  static constexpr int32_t kGiveUpTick = -50;
  static constexpr int32_t kLastTick = -100;
  static constexpr int32_t kTakenOffset = 50;
  // Seconds added to the time of day before it is turned into the planning minute.
  static constexpr uint32_t kPlanningLeadSeconds = 6;

  explicit CTimerAlarms(ITimerAlarmHost& host) : m_host(host) {}
  CTimerAlarms(const CTimerAlarms&) = delete;
  CTimerAlarms& operator=(const CTimerAlarms&) = delete;

  // True requests a plan (the activity is held until it ran); false runs a pending request while
  // the countdown is 0.
  void RescheduleTimers(bool request);
  // The hardware layer's alarm: hold the activity, the due timers run at the second tick.
  void OnAlarm();
  // The countdown's part of a clock tick (after the clock is drawn).
  void OnClockTick();
  // A tick after an alarm (countdown negative): take the next due timer, or wait.
  void OnAlarmDue();

  bool IsPlanPending() const { return m_pending != 0; }
  const std::vector<uint32_t>& GetDueTimers() const { return m_due; }
  int GetPlanningWeekday() const { return m_planningWeekday; }
  int GetPlanningMinute() const { return m_planningMinute; }
  // The alarm icon's blink phase while an alarm waits (one value for the whole program).
  static bool IsWaitingIconShown();

  // Which entry of a timer fires from (weekday, minute): START when it comes no later than STOP;
  // an entry that never fires (no day or no action) comes last.
  static bool PicksStartEntry(const CTimerAction& timer, int weekday, int minute);
  // The planning minute of a time of day: (seconds + 6) / 60.
  static int PlanningMinute(uint32_t secondsOfDay);

 private:
  // Takes timers from the front of the due list until one whose chosen entry has an action;
  // null when none is left. The timer's chosen entry is selected.
  CTimerAction* TakeDueTimer();

  ITimerAlarmHost& m_host;
  uint8_t m_pending = 0;
  std::vector<uint32_t> m_due;
  int m_planningWeekday = 0;
  int m_planningMinute = 0;
};

}  // namespace kestro::firmware
