// The controller's clock, timer alarms, battery state and idle reset on the real screens, with the
// test host's virtual clock. The rich configuration holds two timers:
//   timer 1: START Monday 07:30 weekly (0x81), an IR code; STOP Monday to Friday 22:00 once (0x1F),
//            a delay;
//   timer 2: START Saturday and Sunday 09:00 once (0x60), an IR code; no STOP.
// The firmware counts weekdays from Monday (0); the host starts on a Monday at 12:00.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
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

// Writes a timer whose START fires on Mondays at `minute`, every week, with `action`, and no STOP;
// it heads the store's timer chain. Its record.
uint32_t AddMondayTimer(ScreensRun& s, int16_t minute, CAction* action) {
  CTimerAction extra(0);
  extra.SelectEntry(true);
  extra.SetSelectedDays(0x81);
  extra.SetSelectedMinutes(minute);
  extra.SetSelectedAction(action);
  extra.SelectEntry(false);
  extra.SetSelectedDays(0);
  s.Store().BeginEdit(false);
  const uint32_t record = s.Store().WriteTimer(&extra);
  s.Store().EndEdit(true, false);
  return record;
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
  ASSERT_NE(AddMondayTimer(s, 450, new CBeepAction(0x0A03E832u)), 0u);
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
  struct Busy {
    const char* name;
    std::function<void(CUserInterface&, bool)> set;
  };
  const Busy busy[] = {
      {"a list is loaded", [](CUserInterface& ui, bool on) { ui.SetActionListLoaded(on); }},
      {"the list editor is open", [](CUserInterface& ui, bool on) { ui.SetListEditorOpen(on); }},
      {"a list is edited in place", [](CUserInterface& ui, bool on) { ui.SetInPlaceEdit(on, nullptr, false); }},
  };
  for (const Busy& b : busy) {
    SCOPED_TRACE(b.name);
    ScreensRun s;
    s.Start("rich_60301.kvf");
    PlanAt(s, 0, 7 * kHour + 29 * 60);
    CUserInterface& ui = s.Ui();
    // The list is busy: the alarm waits.
    b.set(ui, true);
    WaitForAlarm(s, 61 * 1000);
    const size_t sends = s.run.host.IrSends().size();
    // The blink phase is one for the whole program: each wait begins where the last one left it.
    const bool first = !CTimerAlarms::IsWaitingIconShown();
    s.run.host.Advance(1000);
    EXPECT_EQ(ui.GetAlarmCountdown(), -1);
    EXPECT_EQ(s.run.System().IsAlarmIconShown(), first);
    s.run.host.Advance(1000);
    EXPECT_EQ(s.run.System().IsAlarmIconShown(), !first);
    s.run.host.Advance(1000);
    EXPECT_EQ(s.run.System().IsAlarmIconShown(), first);
    s.run.host.Advance(47 * 1000);
    EXPECT_EQ(ui.GetAlarmCountdown(), -50);
    // 49 blinks, an odd count: the icon stays as the first blink left it (shown after a wait that
    // began with it hidden, telling of the missed alarm until a list plays).
    EXPECT_EQ(s.run.System().IsAlarmIconShown(), first);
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
    EXPECT_EQ(CTimerAlarms::IsWaitingIconShown(), first);
    b.set(ui, false);
  }
}

TEST(TimerAlarms, DueTimersAreTakenForFortyNineTicksThenTheRestIsDroppedAndPlannedAgain) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  // A weekly timer at Monday 22:00 whose list waits 60 s heads the chain; timer 1's STOP entry is
  // due in the same minute after it.
  ASSERT_NE(AddMondayTimer(s, 1320, new CDelayAction(60000)), 0u);
  PlanAt(s, 0, 21 * kHour + 59 * 60 + 30);
  CTimerAlarms& alarms = s.Features().Clock().Alarms();
  ASSERT_EQ(alarms.GetDueTimers().size(), 2u);
  const uint32_t timer1 = alarms.GetDueTimers().back();
  WaitForAlarm(s, 31 * 1000);
  s.run.host.Advance(1000);
  ASSERT_TRUE(s.run.host.HasTrace("Alarm[0x81:1320] at [0x1:1319]\n")) << s.run.host.AllTraces();
  EXPECT_EQ(s.Ui().GetAlarmCountdown(), -51);
  const uint64_t taken = s.run.host.Now();
  // The tick at -100, fifty ticks after the first timer was taken, ends the alarm while the list
  // still plays; the plan waits for its end and the STOP entry is not taken.
  ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return s.Ui().GetAlarmCountdown() == 0; }, 51 * 1000));
  EXPECT_GE(s.run.host.Now() - taken, 49u * 1000);
  EXPECT_LE(s.run.host.Now() - taken, 51u * 1000);
  EXPECT_TRUE(s.Ui().IsPlaying());
  EXPECT_TRUE(alarms.IsPlanPending());
  s.run.host.ClearTraces();
  ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return !s.Ui().IsPlaying() && !alarms.IsPlanPending(); }, 15 * 1000));
  s.run.host.Advance(5000);
  EXPECT_FALSE(s.run.host.HasTrace("Alarm[")) << s.run.host.AllTraces();
  EXPECT_TRUE(s.run.host.HasTrace("Alarm at 1 - 21:59:59")) << s.run.host.AllTraces();
  // The dropped one-time entry keeps Monday.
  CTimerAction* timer = s.Store().ReadTimer(timer1);
  ASSERT_NE(timer, nullptr);
  timer->SelectEntry(false);
  EXPECT_EQ(timer->GetSelectedDays(), 0x1F);
  delete timer;
}

// A change that asks for a plan (a setup change of the clock, an edit) while the countdown runs:
// the due entry still plays, and the plan waits until the countdown is over.
TEST(TimerAlarms, APlanAskedForDuringTheCountdownWaitsForItsEnd) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  PlanAt(s, 0, 7 * kHour + 29 * 60 + 30);
  CTimerAlarms& alarms = s.Features().Clock().Alarms();
  WaitForAlarm(s, 31 * 1000);
  s.run.host.ClearTraces();
  s.Features().RescheduleTimers(true);
  EXPECT_TRUE(alarms.IsPlanPending());
  ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return s.run.host.HasTrace("Alarm["); }, 1500));
  EXPECT_TRUE(s.run.host.HasTrace("Alarm[0x81:450] at [0x1:449]\n")) << s.run.host.AllTraces();
  EXPECT_FALSE(s.run.host.HasTrace("Alarm at ")) << "no plan before the alarm is over";
  ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return !s.Ui().IsPlaying() && !alarms.IsPlanPending(); }, 5000));
  EXPECT_TRUE(s.run.host.HasTrace("Alarm at 0 - 21:59:59")) << s.run.host.AllTraces();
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

// --- A press before the alarm ---

// The presses a user may make before a timer's list plays.
enum class Press { kOneCodeTap, kJumpOnlyTap, kKeyWithoutList, kKeyHeldAcrossTheAlarm };

const char* PressName(Press press) {
  switch (press) {
    case Press::kOneCodeTap: return "a tap on a one-code button";
    case Press::kJumpOnlyTap: return "a tap on a jump-only button";
    case Press::kKeyWithoutList: return "vol+, which has no list";
    case Press::kKeyHeldAcrossTheAlarm: return "vol+ held across the alarm";
  }
  return "";
}

// The code of "TV On" as the remote sends it (the record's words after its head).
const std::vector<uint8_t> kTvOnCode = {0x00, 0x00, 0x00, 0x73, 0x00, 0x01, 0x00, 0x01,
                                        0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40};

// The home panel's two buttons: "Vol+" (in the frame) and "TV" (the TV's own list, then a jump).
CStateButton* HomeButton(ScreensRun& s, const std::string& label) {
  return FindButton(s.Features().GetPanelWidget(), [&](CStateButton* b) { return TextOf(b->GetText(0)) == label; });
}

std::vector<uint8_t> BigEndian(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value)};
}

// Rewrites `bytes` at `offset` of the image inside an edit, as an editor would.
void Patch(ScreensRun& s, uint32_t offset, const std::vector<uint8_t>& bytes) {
  s.Store().BeginEdit(false);
  ASSERT_TRUE(s.Store().Seek(offset));
  ASSERT_TRUE(s.Store().Write(bytes.data(), static_cast<uint32_t>(bytes.size())));
  s.Store().EndEdit(true, false);
}

// Walks the clock in 10-ms steps until the controller ends the list that plays now; false when it
// does not end within `maxMs`. The end must come within 200 ms of the player's last step.
bool PlaysToItsEnd(ScreensRun& s, uint64_t maxMs) {
  uint64_t playerEnd = 0;
  for (uint64_t waited = 0; waited <= maxMs; waited += 10) {
    if (!CActionList::IsPlaying() && playerEnd == 0) playerEnd = s.run.host.Now();
    if (!s.Ui().IsPlaying()) {
      EXPECT_NE(playerEnd, 0u);
      EXPECT_LE(s.run.host.Now() - playerEnd, 200u) << "playing ends soon after the list's last step";
      return true;
    }
    s.run.host.Advance(10);
  }
  return false;
}

// The rich configuration's timer 1 STOP entry (Monday to Friday 22:00, once, a delay) is due; with
// `second`, a weekly timer with a beep is due in the same minute too and plays first. Before the
// alarm the user makes one press; afterwards every due list plays and ends, the alarm icon goes,
// the next alarm is planned and a tap on a one-code button sends its code.
void PressThenAlarm(Press press, bool second) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CStateButton* tv = HomeButton(s, "TV");
  CStateButton* volume = HomeButton(s, "Vol+");
  ASSERT_NE(tv, nullptr);
  ASSERT_NE(volume, nullptr);
  // "TV" sends only the TV's first code, "TV On" (a one-code button); "Vol+" becomes a jump to
  // the home group's first panel without actions.
  CRtDevice* tvGroup = s.Ui().GetCurrentDevice(1);
  ASSERT_NE(tvGroup, nullptr);
  CActionList* own = s.Store().ReadDeviceActions(tvGroup->GetRecordOffset());
  ASSERT_NE(own, nullptr);
  own->Rewind();
  CAction* first = own->NextAction();
  ASSERT_TRUE(first && first->GetKind() == kActionIRCode);
  const uint32_t tvOn = static_cast<CIRCodeAction*>(first)->GetRecordOffset();
  delete own;
  std::vector<uint8_t> oneCode = {1, 1, 0, 0, 0, 0};
  for (uint8_t byte : BigEndian(tvOn)) oneCode.push_back(byte);
  Patch(s, tv->GetTag() + 1, oneCode);
  CRtDevice* home = s.Ui().GetCurrentDevice(0);
  ASSERT_NE(home, nullptr);
  std::vector<uint8_t> jump = {3};
  for (uint8_t byte : BigEndian(home->GetRecordOffset())) jump.push_back(byte);
  for (uint8_t byte : BigEndian(home->GetFirstPanel(true))) jump.push_back(byte);
  Patch(s, volume->GetTag() + 2, jump);
  if (second) {
    ASSERT_NE(AddMondayTimer(s, 1320, new CBeepAction(0x0A03E832u)), 0u);  // 1000 Hz, 100 ms, 50 %
  }
  PlanAt(s, 0, 21 * kHour + 59 * 60 + 25);
  CTimerAlarms& alarms = s.Features().Clock().Alarms();
  ASSERT_EQ(alarms.GetDueTimers().size(), second ? 2u : 1u);

  size_t sends = s.run.host.IrSends().size();
  switch (press) {
    case Press::kOneCodeTap:
      Tap(s, tv);
      ASSERT_EQ(s.run.host.IrSends().size(), sends + 1) << "the code goes while the button is held";
      break;
    case Press::kJumpOnlyTap:
      Tap(s, volume);
      break;
    case Press::kKeyWithoutList:
      s.run.KeyTap(3);
      break;
    case Press::kKeyHeldAcrossTheAlarm:
      s.run.Press(3);
      break;
  }
  ASSERT_FALSE(s.Ui().IsPlaying());
  s.run.host.ClearTraces();
  WaitForAlarm(s, 40 * 1000);
  ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return s.run.host.HasTrace("Alarm["); }, 1000));
  if (second) {
    EXPECT_TRUE(s.run.host.HasTrace("Alarm[0x81:1320] at [0x1:1319]\n")) << s.run.host.AllTraces();
    ASSERT_TRUE(PlaysToItsEnd(s, 2000)) << "the first timer's list ends";
    EXPECT_TRUE(s.run.host.HasTrace("BEEP [1000 Hz, 100 ms, 50 %]\n"));
    ASSERT_TRUE(AdvanceUntil(s.run.host, [&] { return s.run.host.HasTrace("Alarm[0x1f"); }, 1500))
        << "the second timer of the minute plays: " << s.run.host.AllTraces();
  }
  EXPECT_TRUE(s.run.host.HasTrace("Alarm[0x1f:1320] at [0x1:1319]\n")) << s.run.host.AllTraces();
  ASSERT_TRUE(PlaysToItsEnd(s, 2000)) << "the STOP entry's list ends";
  if (press == Press::kKeyHeldAcrossTheAlarm) s.run.Release(3);
  // The alarm is over: the icon goes and the next firing (Tuesday's STOP) is planned.
  AdvanceUntil(s.run.host, [&] { return s.run.host.HasTrace("Alarm at 1 - 21:59:59"); }, 3000);
  EXPECT_TRUE(s.run.host.HasTrace("Alarm at 1 - 21:59:59")) << s.run.host.AllTraces();
  EXPECT_FALSE(s.run.System().IsAlarmIconShown());
  EXPECT_EQ(s.Ui().GetAlarmCountdown(), 0);
  // The remote takes the next tap (a jump may have drawn the panel anew).
  tv = HomeButton(s, "TV");
  ASSERT_NE(tv, nullptr);
  sends = s.run.host.IrSends().size();
  Tap(s, tv);
  ASSERT_EQ(s.run.host.IrSends().size(), sends + 1) << "a tap after the alarm sends its code";
  EXPECT_EQ(s.run.host.IrSends().back().code, kTvOnCode);
  EXPECT_FALSE(s.Ui().IsPlaying());
}

TEST(TimerAlarms, APressBeforeTheAlarmLeavesTheRemoteUsable) {
  for (const Press press :
       {Press::kOneCodeTap, Press::kJumpOnlyTap, Press::kKeyWithoutList, Press::kKeyHeldAcrossTheAlarm}) {
    for (const bool second : {false, true}) {
      SCOPED_TRACE(std::string(PressName(press)) + (second ? ", two timers" : ", one timer"));
      PressThenAlarm(press, second);
    }
  }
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
