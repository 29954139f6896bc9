#pragma once
// CControllerClock: the controller's clock in the status bar and its timer alarms. Every clock tick
// redraws what changed of the weekday, the time and the AM/PM picture (the setup screen's clock
// widgets follow), then runs the alarm countdown (CTimerAlarms, timer_alarms.h). A due timer's entry
// plays as the controller's current list (CScreenFeatures::PlayTimerList).

#include <cstddef>
#include <cstdint>

#include "kestro/runtime/timer_alarms.h"

namespace kestro::firmware {

class CScreenFeatures;
class CUserInterface;

// The status bar's pictures beside the time.
enum ClockPicture { kClockAm = 0, kClockPm = 1, kClockNoAmPm = 2 };

// The time of a minute of the day as the status bar writes it: option bit 1 (24-hour form)
// "%2d:%02d" with no AM/PM picture, else "%02d:%02d" of the hour 1 to 12 with AM before minute 720
// and PM from 720 on. Answers the picture.
ClockPicture FormatStatusClock(char* buffer, size_t size, int minuteOfDay, uint8_t options);

class CControllerClock : public ITimerAlarmHost {
 public:
  CControllerClock(CUserInterface& ui, CScreenFeatures& features) : m_ui(ui), m_features(features) {}

  // Redraws what changed since the last drawing.
  void UpdateClock();
  // Draws everything (a new controller's frames are empty).
  void DrawClock();
  // The clock timer's tick: the clock, then the alarm countdown.
  void ClockTick();
  CTimerAlarms& Alarms() { return m_alarms; }

  // --- ITimerAlarmHost ---
  CKVFStore* GetAlarmStore() override;
  int32_t GetAlarmCountdown() override;
  void SetAlarmCountdown(int32_t value) override;
  int GetAlarmMode() override;
  bool IsListPlaying() override;
  bool AreAlarmsBlocked() override;
  void ShowWaitingAlarmIcon(bool show) override;
  void PlayDueEntry(CActionList* list, uint32_t offset) override;
  void RestartClockTick() override;

 private:
  CUserInterface& m_ui;
  CScreenFeatures& m_features;
  CTimerAlarms m_alarms{*this};
};

}  // namespace kestro::firmware
