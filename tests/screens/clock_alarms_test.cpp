// The controller's clock, timer alarms, battery state and idle reset on the real screens, with the
// test host's virtual clock. The rich configuration holds two timers:
//   timer 1: START Monday 07:30 weekly (0x81), an IR code; STOP Monday to Friday 22:00 once (0x1F),
//            a delay;
//   timer 2: START Saturday and Sunday 09:00 once (0x60), an IR code; no STOP.
// The firmware counts weekdays from Monday (0); the host starts on a Monday at 12:00.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/system.h"
#include "kestro/runtime/timer_alarms.h"
#include "kestro/screens/controller_clock.h"
#include "kestro/screens/firmware_screens.h"
#include "kestro/screens/setup_screen.h"
#include "kestro/firmware/widgets/spinner.h"
#include "screens/screens_support.h"

namespace kestro::test {
namespace {

using namespace firmware;

constexpr uint32_t kHour = 3600;

class BatteryLevel {
 public:
  explicit BatteryLevel(int percent) { SetSimulatedBatteryLevel(percent); }
  ~BatteryLevel() { SetSimulatedBatteryLevel(100); }
};

// Moves the virtual clock on in 100-ms steps until the condition holds; false after `maxMs`.
bool AdvanceUntil(TestHost& host, const std::function<bool()>& done, uint64_t maxMs) {
  for (uint64_t waited = 0; waited <= maxMs; waited += 100) {
    if (done()) return true;
    host.Advance(100);
  }
  return done();
}

// Sets the clock (weekday from Monday 0) and lets a plan run at the next tick.
void PlanAt(ScreensRun& s, int weekday, uint32_t secondsOfDay) {
  SetWeekday(weekday);
  SetTimeOfDay(secondsOfDay);
  s.run.host.ClearTraces();
  s.Features().RescheduleTimers(true);
  CTimerAlarms& alarms = s.Features().Clock().Alarms();
  ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return !alarms.IsPlanPending(); }, 1500));
}

// Runs until the alarm came and its countdown is at 1 (the alarm sets 2, the next tick takes one
// off; the alarm may come in the same millisecond as a tick).
void WaitForAlarm(ScreensRun& s, uint64_t maxMs) {
  ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return s.Ui().GetAlarmCountdown() == 1; }, maxMs));
}

std::string ClockText(CUserInterface& ui) { return TextOf(ui.GetClockFrame()->GetText()); }

// --- Clock ---

TEST(StatusClock, WritesTheTimeInTheFormOfTheClockOptions) {
  struct Case {
    int minute;
    uint8_t options;
    const char* text;
    ClockPicture picture;
  };
  const Case cases[] = {
      {21 * 60 + 5, 3, "21:05", kClockNoAmPm}, {9 * 60 + 5, 3, " 9:05", kClockNoAmPm},
      {0, 3, " 0:00", kClockNoAmPm},           {21 * 60 + 5, 1, "09:05", kClockPm},
      {0, 1, "12:00", kClockAm},               {11 * 60 + 59, 1, "11:59", kClockAm},
      {12 * 60, 0, "12:00", kClockPm},         {23 * 60 + 59, 1, "11:59", kClockPm},
  };
  for (const Case& k : cases) {
    char text[24] = {};
    EXPECT_EQ(FormatStatusClock(text, sizeof text, k.minute, k.options), k.picture) << k.minute;
    EXPECT_STREQ(text, k.text) << k.minute << " options " << int(k.options);
  }
}

TEST(StatusClock, TheStatusBarFollowsTheTimeTheWeekdayAndTheOptions) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CUserInterface& ui = s.Ui();
  SetWeekday(2);
  SetTimeOfDay(21 * kHour + 5 * 60);
  ui.SetClockOptions(3);
  EXPECT_EQ(ClockText(ui), "21:05");
  EXPECT_EQ(ui.GetAmPmFrame()->GetImage(), ui.GetClockImage(kClockNoAmPm));
  s.run.host.Advance(1000);
  EXPECT_EQ(TextOf(ui.GetWeekdayFrame()->GetText()), "Wed");
  ui.SetClockOptions(1);
  EXPECT_EQ(ClockText(ui), "09:05");
  EXPECT_EQ(ui.GetAmPmFrame()->GetImage(), ui.GetClockImage(kClockPm));
  SetTimeOfDay(0);
  s.run.host.Advance(1000);
  EXPECT_EQ(ClockText(ui), "12:00");
  EXPECT_EQ(ui.GetAmPmFrame()->GetImage(), ui.GetClockImage(kClockAm));
  // Option bit 0 clear takes the frames down; back on, they show the current time.
  ui.SetClockOptions(0);
  EXPECT_EQ(ui.GetClockFrame()->GetParent(), nullptr);
  ui.SetClockOptions(3);
  EXPECT_EQ(ui.GetClockFrame()->GetParent(), s.Nav().GetBar());
  EXPECT_EQ(ClockText(ui), " 0:00");
}

TEST(StatusClock, ANewControllerDrawsTheClockAlthoughTheTimeDidNotChange) {
  // The last drawn time is kept beside the controller; a reload makes new, empty frames. Each run
  // starts on the same virtual Monday noon.
  for (int run = 0; run < 2; ++run) {
    ScreensRun s;
    s.Start("rich_60301.kvf");
    EXPECT_EQ(ClockText(s.Ui()), "12:00") << run;
    EXPECT_EQ(TextOf(s.Ui().GetWeekdayFrame()->GetText()), "Mon") << run;
  }
}

TEST(StatusClock, TheWeekdayShowsOnlyInTheHomeSectionWithTheModeMenuClosed) {
  ScreensRun s;
  s.Start(RichWithSystemFlags(s.run, 6));  // starts in home
  CUserInterface& ui = s.Ui();
  ASSERT_EQ(ui.GetSection(), 0);
  EXPECT_TRUE(ui.GetWeekdayFrame()->IsVisible());
  EXPECT_FALSE(s.Save("clock_home").empty());
  ui.OpenModeMenu();
  ASSERT_TRUE(s.ModeMenu().IsOpen());
  EXPECT_FALSE(ui.GetWeekdayFrame()->IsVisible());
  EXPECT_TRUE(ui.GetClockFrame()->IsVisible());
  ui.SetMode(ui.GetMode());  // closes the menu
  EXPECT_TRUE(ui.GetWeekdayFrame()->IsVisible());
  ui.SetSection(1);
  EXPECT_FALSE(ui.GetWeekdayFrame()->IsVisible());
  EXPECT_TRUE(ui.GetClockFrame()->IsVisible());
}

// --- Setup screen ---

struct SetupRun {
  SetupRun() { SetFirmwareScreens(&screens); }
  CUserInterface& Ui() { return *static_cast<CUserInterface*>(run.System().GetController()); }
  CFeatureParts parts;
  CFirmwareScreens screens{&parts};
  FirmwareRun run;
};

TEST(StatusClock, TheOpenSetupScreenFollowsTheClock) {
  SetupRun f;
  f.run.UseFixture("rich_60301.kvf");
  f.run.StoreSettings(SettingsBlock(240, 240));
  f.run.Start();
  f.run.FinishSplash();
  CUserInterface& ui = f.Ui();
  ui.OpenSetupScreen();
  auto* setup = dynamic_cast<CSetupScreen*>(ui.GetSetupScreen());
  ASSERT_NE(setup, nullptr);
  ASSERT_TRUE(setup->IsOpen());
  SetWeekday(5);
  SetTimeOfDay(8 * kHour + 59 * 60 + 59);
  f.run.host.Advance(1000);
  EXPECT_EQ(setup->GetSpinner(CSetupScreen::kWeekdaySpinner)->GetValue(), 5);
  EXPECT_EQ(setup->GetSpinner(CSetupScreen::kTimeSpinner)->GetValue(), 9 * 60);
  setup->SetBatteryGauge(40);
  EXPECT_EQ(setup->GetBatteryGauge()->GetValue(), 40);
}

// --- Timer alarms ---

TEST(TimerAlarms, ADueEntryPlaysAtTheSecondTickAndTheNextOneIsPlanned) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  PlanAt(s, 0, 7 * kHour);
  CTimerAlarms& alarms = s.Features().Clock().Alarms();
  ASSERT_EQ(alarms.GetDueTimers().size(), 1u);
  EXPECT_EQ(alarms.GetPlanningMinute(), 420);
  EXPECT_TRUE(s.run.host.HasTrace("Alarm at 0 - 7:29:59 [=> timer after 1798 seconds]\n")) << s.run.host.AllTraces();
  const uint32_t timer1 = alarms.GetDueTimers().front();
  WaitForAlarm(s, 1800 * 1000);
  // The alarm holds the activity until it ended.
  const int activity = GetActivityCount();
  EXPECT_FALSE(s.run.host.HasTrace("Alarm["));
  const size_t sends = s.run.host.IrSends().size();
  ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return s.Ui().GetAlarmCountdown() != 1; }, 1000));
  EXPECT_TRUE(s.run.host.HasTrace("Alarm[0x81:450] at [0x1:420]\n")) << s.run.host.AllTraces();
  EXPECT_EQ(s.run.host.IrSends().size(), sends + 1);
  EXPECT_TRUE(s.run.System().IsAlarmIconShown());
  // The list ends, the icon goes, and the next firing (the STOP entry at 22:00) is planned.
  s.run.host.ClearTraces();
  ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return !s.Ui().IsPlaying() && !alarms.IsPlanPending(); }, 5000));
  EXPECT_FALSE(s.run.System().IsAlarmIconShown());
  EXPECT_EQ(s.Ui().GetAlarmCountdown(), 0);
  EXPECT_TRUE(s.run.host.HasTrace("Alarm at 0 - 21:59:59")) << s.run.host.AllTraces();
  s.run.host.Advance(1000);
  EXPECT_EQ(GetActivityCount(), activity - 1);
  // A repeating entry keeps its days.
  CTimerAction* timer = s.Store().ReadTimer(timer1);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->GetSelectedDays(), 0x81);
  delete timer;
}

TEST(TimerAlarms, TimersDueAtTheSameMinutePlayOneAfterTheOther) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  // A second timer at Monday 07:30, weekly, with a beep.
  CTimerAction extra(0);
  extra.SelectEntry(true);
  extra.SetSelectedDays(0x81);
  extra.SetSelectedMinutes(450);
  extra.SetSelectedAction(new CBeepAction(0x0A03E832u));
  extra.SelectEntry(false);
  extra.SetSelectedDays(0);
  s.Store().BeginEdit(false);
  const uint32_t record = s.Store().WriteTimer(&extra);
  s.Store().EndEdit(true, false);
  ASSERT_NE(record, 0u);
  PlanAt(s, 0, 7 * kHour + 29 * 60);
  CTimerAlarms& alarms = s.Features().Clock().Alarms();
  ASSERT_EQ(alarms.GetDueTimers().size(), 2u);
  WaitForAlarm(s, 61 * 1000);
  const size_t sends = s.run.host.IrSends().size();
  // The new timer heads the chain and plays first; the IR code follows once the beep has ended.
  s.run.host.Advance(1000);
  EXPECT_EQ(s.Ui().GetAlarmCountdown(), -51);
  EXPECT_EQ(alarms.GetDueTimers().size(), 1u);
  ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return s.run.host.IrSends().size() > sends; }, 5000));
  EXPECT_TRUE(alarms.GetDueTimers().empty());
  EXPECT_EQ(s.Ui().GetAlarmCountdown(), 0) << "the last due timer ends the alarm";
  const std::string traces = s.run.host.AllTraces();
  const size_t first = traces.find("Alarm[0x81:450] at [0x1:449]\n");
  const size_t beep = traces.find("BEEP [1000 Hz, 100 ms, 50 %]");
  const size_t second = traces.find("Alarm[0x81:450] at [0x1:449]\n", first + 1);
  ASSERT_NE(first, std::string::npos) << traces;
  ASSERT_NE(second, std::string::npos) << traces;
  EXPECT_TRUE(first < beep && beep < second) << traces;
}

TEST(TimerAlarms, AOneTimeEntryLosesTodaysDayAfterItRan) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  PlanAt(s, 0, 21 * kHour + 50 * 60);
  CTimerAlarms& alarms = s.Features().Clock().Alarms();
  ASSERT_EQ(alarms.GetDueTimers().size(), 1u);
  const uint32_t timer1 = alarms.GetDueTimers().front();
  WaitForAlarm(s, 601 * 1000);
  s.run.host.Advance(1000);
  EXPECT_TRUE(s.run.host.HasTrace("Alarm[0x1f:1320] at [0x1:1310]\n")) << s.run.host.AllTraces();
  CTimerAction* timer = s.Store().ReadTimer(timer1);
  ASSERT_NE(timer, nullptr);
  timer->SelectEntry(false);
  EXPECT_EQ(timer->GetSelectedDays(), 0x1E);
  timer->SelectEntry(true);
  EXPECT_EQ(timer->GetSelectedDays(), 0x81);
  delete timer;
  // The edit left a valid image.
  EXPECT_FALSE(s.Store().IsEditOpen());
  EXPECT_EQ(s.Store().GetErrorCode(), CKVFStore::kErrorNone);
  EXPECT_TRUE(s.Store().IsModified());
}

TEST(TimerAlarms, AnAlarmDuringABusyListBlinksAndIsGivenUpAfterFiftyTicks) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  PlanAt(s, 0, 7 * kHour + 29 * 60);
  CUserInterface& ui = s.Ui();
  // A list is loaded (the list editor shows one): the alarm waits.
  ui.SetActionListLoaded(true);
  WaitForAlarm(s, 61 * 1000);
  const size_t sends = s.run.host.IrSends().size();
  s.run.host.Advance(1000);
  EXPECT_EQ(ui.GetAlarmCountdown(), -1);
  EXPECT_TRUE(s.run.System().IsAlarmIconShown());
  s.run.host.Advance(1000);
  EXPECT_FALSE(s.run.System().IsAlarmIconShown());
  s.run.host.Advance(1000);
  EXPECT_TRUE(s.run.System().IsAlarmIconShown());
  s.run.host.Advance(47 * 1000);
  EXPECT_EQ(ui.GetAlarmCountdown(), -50);
  // 49 blinks leave the icon on: it tells of the missed alarm until a list plays.
  EXPECT_TRUE(s.run.System().IsAlarmIconShown());
  CTimerAlarms& alarms = s.Features().Clock().Alarms();
  s.run.host.ClearTraces();
  s.run.host.Advance(1000);
  EXPECT_EQ(ui.GetAlarmCountdown(), 0);
  EXPECT_TRUE(alarms.IsPlanPending());
  s.run.host.Advance(1000);
  EXPECT_FALSE(alarms.IsPlanPending());
  EXPECT_TRUE(s.run.host.HasTrace("Alarm at 0 - 21:59:59")) << s.run.host.AllTraces();
  EXPECT_FALSE(s.run.host.HasTrace("Alarm[")) << "nothing ran";
  EXPECT_EQ(s.run.host.IrSends().size(), sends);
  EXPECT_TRUE(CTimerAlarms::IsWaitingIconShown());
  ui.SetActionListLoaded(false);
}

TEST(TimerAlarms, AlarmsWaitWhileTheBrandWizardRuns) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CUserInterface& ui = s.Ui();
  ui.SetMode(BuildTraits::kModeBrand);
  ASSERT_EQ(ui.GetMode(), BuildTraits::kModeBrand);
  CFirmwareEvent::Send(new CAlarmEvent(), &ui);
  for (int tick = 0; tick < 30; ++tick) {
    s.run.host.Advance(1000);
    EXPECT_EQ(ui.GetAlarmCountdown(), CTimerAlarms::kWizardWaitTicks - 1) << tick;
  }
  // Back in USE the countdown goes on; with no due timer the alarm ends in a plan.
  ui.SetMode(BuildTraits::kModeUse);
  s.run.host.Advance(10 * 1000);
  EXPECT_EQ(ui.GetAlarmCountdown(), 1);
  s.run.host.Advance(1000);
  EXPECT_EQ(ui.GetAlarmCountdown(), 0);
  EXPECT_TRUE(s.Features().Clock().Alarms().IsPlanPending());
}

TEST(TimerAlarms, TheEarlierEntryIsTakenAndAnEntryThatNeverFiresComesLast) {
  // From Monday 07:00: START 07:30 is earlier; from 08:00 STOP at 22:00 is; equal times take START.
  CTimerAction timer(0);
  timer.SelectEntry(true);
  timer.SetSelectedDays(0x81);
  timer.SetSelectedMinutes(450);
  timer.SetSelectedAction(new CDelayAction(100));
  timer.SelectEntry(false);
  timer.SetSelectedDays(0x1F);
  timer.SetSelectedMinutes(1320);
  timer.SetSelectedAction(new CDelayAction(100));
  EXPECT_TRUE(CTimerAlarms::PicksStartEntry(timer, 0, 420));
  EXPECT_FALSE(CTimerAlarms::PicksStartEntry(timer, 0, 480));
  timer.SetSelectedMinutes(450);
  timer.SetSelectedDays(0x81);
  EXPECT_TRUE(CTimerAlarms::PicksStartEntry(timer, 0, 420));
  timer.SetSelectedDays(0);  // STOP never fires
  EXPECT_TRUE(CTimerAlarms::PicksStartEntry(timer, 0, 480));
  EXPECT_EQ(CTimerAlarms::PlanningMinute(7 * kHour + 53), 420);
  EXPECT_EQ(CTimerAlarms::PlanningMinute(7 * kHour + 54), 421);
}

// --- Battery ---

TEST(ControllerBattery, Level0ReturnsToUseAndClosesTheBox101ClearsAnd50ChangesNothing) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CUserInterface& ui = s.Ui();
  ui.SetMode(BuildTraits::kModeLabel);
  AnswerRecorder answers;
  CTextString* lines[1] = {nullptr};
  int16_t positions[1] = {20};
  CTextString ok("OK");
  lines[0] = &ok;
  ui.ShowMessageBox(nullptr, 1, 18, lines, positions, &ok, &answers, 0, 219, 140, 170);
  ASSERT_TRUE(ui.IsBoxOpen());

  struct Step {
    int level;
    bool low;
    bool iconAttached;
  };
  const Step steps[] = {{0, true, true}, {50, true, true}, {101, false, false}, {50, false, false}, {100, false, false}};
  for (const Step& step : steps) {
    ui.SetBatteryLevel(step.level);
    EXPECT_EQ(ui.IsBatteryLow(), step.low) << step.level;
    EXPECT_EQ(ui.GetBatteryFrame()->GetParent() != nullptr, step.iconAttached) << step.level;
    EXPECT_EQ(ui.GetBlinkTimer()->IsRunning(), step.iconAttached) << step.level;
    EXPECT_EQ(ui.GetMode(), BuildTraits::kModeUse) << step.level;
    EXPECT_FALSE(ui.IsBoxOpen()) << step.level;
  }
  EXPECT_EQ(answers.answers, std::vector<int>{0});
  EXPECT_EQ(s.ModeMenu().GetMode(), BuildTraits::kModeUse);
}

TEST(ControllerBattery, AtLevel0ARunningCalibrationEndsAndTheWizardsFrameGoes) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CUserInterface& ui = s.Ui();
  ASSERT_TRUE(s.run.System().CheckCalibration(true));
  ASSERT_TRUE(s.run.System().IsCalibrating());
  ui.CreateStatusFrame();
  ASSERT_TRUE(ui.GetStatusFrame()->IsVisible());
  ui.SetBatteryLevel(0);
  EXPECT_FALSE(s.run.System().IsCalibrating());
  EXPECT_FALSE(ui.GetStatusFrame()->IsVisible());
  EXPECT_FALSE(ui.IsBoxOpen());
}

// --- Idle reset ---

TEST(IdleReset, AKeyAfterFiveIdleMinutesWithTheDisplayOffReturnsToUseExceptInTheWizardModes) {
  struct Case {
    int mode;
    int after;
  };
  const Case cases[] = {{BuildTraits::kModeLearn, BuildTraits::kModeUse},
                        {BuildTraits::kModeLabel, BuildTraits::kModeUse},
                        {BuildTraits::kModeBrand, BuildTraits::kModeBrand},
                        {BuildTraits::kModeTry, BuildTraits::kModeTry}};
  for (const Case& k : cases) {
    ScreensRun s;
    s.Start("rich_60301.kvf");
    CUserInterface& ui = s.Ui();
    ui.SetSection(1);
    ui.SetMode(k.mode);
    ASSERT_EQ(ui.GetMode(), k.mode);
    // The LCD goes off after its 240 s; the next key comes 301 s after the last event.
    s.run.host.Advance(301 * 1000);
    ASSERT_FALSE(IsDisplayOn()) << k.mode;
    s.run.KeyTap(3);
    EXPECT_EQ(ui.GetMode(), k.after) << k.mode;
  }
}

TEST(IdleReset, ClosesTheSetupScreenAndTheBoxAndShowsTheCurrentPanel) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CUserInterface& ui = s.Ui();
  ui.SetMode(BuildTraits::kModeLearn);
  ui.OpenSetupScreen();
  ASSERT_TRUE(ui.IsSetupOpen());
  ui.ResetToUseMode();
  EXPECT_FALSE(ui.IsSetupOpen());
  EXPECT_EQ(ui.GetMode(), BuildTraits::kModeUse);
  EXPECT_EQ(s.ModeMenu().GetMode(), BuildTraits::kModeUse);
  EXPECT_FALSE(ui.IsBoxOpen());
  EXPECT_NE(s.Features().GetShownPanel(), 0u);
}

}  // namespace
}  // namespace kestro::test
