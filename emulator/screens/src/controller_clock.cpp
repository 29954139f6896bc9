// The controller's clock and timer alarms (see controller_clock.h).

#include "kestro/screens/controller_clock.h"

#include <cstdio>

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_format.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/screen_features.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {

// What the status bar shows last; kept beside the controller, so a reload does not redraw an
// unchanged clock (the new controller's first drawing does, see DrawClock).
int g_lastMinute = -1;
int g_lastWeekday = -1;
int g_lastOptions = -1;

constexpr uint8_t k24HourBit = 2;
constexpr uint32_t kClockPeriod = 1000;
constexpr int kMinutesPerDay = 24 * 60;

}  // namespace

ClockPicture FormatStatusClock(char* buffer, size_t size, int minuteOfDay, uint8_t options) {
  const int minute = ((minuteOfDay % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
  if (options & k24HourBit) {
    std::snprintf(buffer, size, "%2d:%02d", minute / 60, minute % 60);
    return kClockNoAmPm;
  }
  int hour = (minute / 60) % 12;
  if (hour == 0) hour = 12;
  std::snprintf(buffer, size, "%02d:%02d", hour, minute % 60);
  return minute < 720 ? kClockAm : kClockPm;
}

// --- Drawing ---

void CControllerClock::UpdateClock() {
  ISetupScreen* setup = m_ui.GetSetupScreen();
  const int weekday = GetWeekday();
  if (weekday != g_lastWeekday) {
    g_lastWeekday = weekday;
    char name[kFormatBufferSize] = {};
    FormatWeekday(name, weekday);
    // The controller's weekday buffer holds 8 bytes; a name has 3 characters.
    char* chars = m_ui.GetWeekdayChars();
    size_t length = 0;
    for (; length < 7 && name[length]; ++length) chars[length] = name[length];
    chars[length] = 0;
    if (CFrameWidget* frame = m_ui.GetWeekdayFrame(); frame && frame->GetText()) {
      frame->GetText()->Recount();
      frame->SetText(frame->GetText(), kAlignRight, 0);
    }
    if (setup) setup->SetWeekdayValue(weekday);
  }
  const int options = m_ui.GetClockOptions();
  const int minute = static_cast<int>(GetTimeOfDay() / 60);
  if (options != g_lastOptions && setup) setup->SetClockValue(minute, true);
  if (minute == g_lastMinute && options == g_lastOptions) return;
  g_lastMinute = minute;
  g_lastOptions = options;
  const ClockPicture picture = FormatStatusClock(m_ui.GetClockChars(), 24, minute, static_cast<uint8_t>(options));
  if (CFrameWidget* frame = m_ui.GetAmPmFrame()) frame->SetImage(m_ui.GetClockImage(picture));
  if (CFrameWidget* frame = m_ui.GetClockFrame(); frame && frame->GetText()) {
    frame->GetText()->Recount();
    frame->SetText(frame->GetText(), kAlignRight, 0);
  }
  if (setup) setup->SetClockValue(minute, false);
}

void CControllerClock::DrawClock() {
  g_lastMinute = -1;
  g_lastWeekday = -1;
  g_lastOptions = -1;
  UpdateClock();
}

void CControllerClock::ClockTick() {
  UpdateClock();
  m_alarms.OnClockTick();
}

// --- The alarms' host ---

CKVFStore* CControllerClock::GetAlarmStore() { return m_ui.GetStore(); }
int32_t CControllerClock::GetAlarmCountdown() { return m_ui.GetAlarmCountdown(); }
void CControllerClock::SetAlarmCountdown(int32_t value) { m_ui.SetAlarmCountdown(static_cast<int16_t>(value)); }
int CControllerClock::GetAlarmMode() { return m_ui.GetMode(); }
bool CControllerClock::IsListPlaying() { return m_ui.IsPlaying(); }

bool CControllerClock::AreAlarmsBlocked() {
  return m_ui.HasActionList() || m_ui.IsListEditorOpen() || m_ui.IsPlaying() || m_ui.IsInPlaceEdit();
}

void CControllerClock::ShowWaitingAlarmIcon(bool show) {
  if (CSystem* system = CSystem::Get()) system->BlinkAlarmIcon(show, true);
}

void CControllerClock::PlayDueEntry(CActionList* list, uint32_t offset) { m_features.PlayTimerList(list, offset); }

void CControllerClock::RestartClockTick() {
  if (CTimer* timer = m_ui.GetClockTimer()) timer->Start(kClockPeriod);
}

// --- The current list from a timer ---

void CScreenFeatures::PlayTimerList(CActionList* list, uint32_t offset) {
  if (!list) return;
  // A press before the alarm is over: the timer's list ends on its own, never waiting for a release.
  m_ui.SetDeviceActionsPending(false);
  // An open mode menu closes first (showing its panel again may not touch the new list).
  if (IModeMenu* menu = m_ui.GetModeMenu(); menu && menu->IsOpen()) m_ui.SetMode(m_ui.GetMode());
  DropList();
  m_list = list;
  m_listOffset = offset;
  m_ui.SetActionListLoaded(true);
  m_ui.SetPlaying(true);
  CSystem* system = CSystem::Get();
  if (system) system->BlinkAlarmIcon(true, false);
  m_ui.AnimateIRIcon(1);
  m_list->Play(false);
  if (system) system->EnableLcdTimeout(false);
  if (CTimer* timer = m_ui.GetClockTimer()) timer->Start(kClockPeriod);
}

void CScreenFeatures::RescheduleTimers(bool request) { m_clock.Alarms().RescheduleTimers(request); }
void CScreenFeatures::ClockTick() { m_clock.ClockTick(); }
void CScreenFeatures::UpdateClock() { m_clock.UpdateClock(); }
void CScreenFeatures::DrawClock() { m_clock.DrawClock(); }

}  // namespace kestro::firmware
