// The grey controller's due timers on the rich 0x60001 configuration (its timer "START Monday 07:30
// weekly, TV On / STOP Monday to Friday 22:00 once, a delay"), on the test host's virtual clock.

#include <gtest/gtest.h>

#include "emugrey/grey_ui_edit_support.h"
#include "kestro/common/bytes.h"
#include "kestro/firmware/hardware.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/timer_alarms.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

constexpr int kMonday = 1;  // the host counts from Sunday

TestHost::Options At(int weekday, int hour, int minute, int second) {
  TestHost::Options options;
  options.startWeekday = weekday;
  options.startSecondsOfDay = static_cast<uint32_t>(hour * 3600 + minute * 60 + second);
  return options;
}

// The virtual time (ms) of the first IR send after the first `sendsBefore`, within `limitMs`; 0 when none.
uint64_t FirstSendAfter(GreyEditRun& run, size_t sendsBefore, uint64_t limitMs) {
  for (uint64_t waited = 0; waited < limitMs; waited += 100) {
    run.Advance(100);
    if (run.run.host.IrSends().size() > sendsBefore) return run.run.host.IrSends()[sendsBefore].atMs;
  }
  return 0;
}

TEST(GreyUiTimers, TheFirstDueTimerIsTakenOnTheSecondTickAfterTheAlarm) {
  GreyEditRun run(At(kMonday, 7, 29, 40));
  RichGrey rich = MakeRichGrey(run.run);
  run.Start(rich.bytes);
  // The schedule is built at the first tick; the alarm comes one second before 07:30.
  const size_t sends = run.run.host.IrSends().size();
  const uint64_t sent = FirstSendAfter(run, sends, 30000);
  ASSERT_NE(sent, 0u) << run.run.host.AllTraces();
  // Local time of the send: the alarm at 07:29:59, two ticks later.
  const uint64_t local = 7 * 3600 + 29 * 60 + 40 + sent / 1000;
  EXPECT_GE(local, 7u * 3600 + 30 * 60 + 0);
  EXPECT_LE(local, 7u * 3600 + 30 * 60 + 2);
  EXPECT_TRUE(run.run.host.HasTrace("Alarm[0x81:450] at [0x1:449]\n")) << run.run.host.AllTraces();
  EXPECT_EQ(run.run.host.IrSends()[sends].code,
            (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x73, 0x00, 0x01, 0x00, 0x01, 0x00, 0x10, 0x00, 0x20, 0x00,
                                  0x30, 0x00, 0x40}));
  // A weekly entry is not written.
  EXPECT_EQ(run.Image()[rich.timer + 4], 0x81);
  // It was the only due timer: the countdown ends, and the next plan waits for the list's end.
  EXPECT_EQ(run.Ui().GetCountdown(), 0);
  EXPECT_TRUE(run.Ui().IsScheduleStale());
  run.Advance(3000);
  EXPECT_FALSE(run.Ui().IsScheduleStale()) << "planned again";
}

TEST(GreyUiTimers, TimersDueTogetherAreTakenOneAfterTheOtherOnTheTicksAfterEachEnds) {
  GreyEditRun run(At(kMonday, 7, 29, 40));
  RichGrey rich = MakeRichGrey(run.run);
  // The second timer's START also fires on Mondays at 07:30, every week.
  rich.bytes[rich.timer2 + 4] = 0x81;
  WriteBE16(&rich.bytes[rich.timer2 + 6], 450);
  Reseal(rich.bytes);
  run.Start(rich.bytes);
  auto alarms = [&run]() {
    int count = 0;
    for (const std::string& line : run.run.host.Traces()) count += line.rfind("Alarm[", 0) == 0 ? 1 : 0;
    return count;
  };
  for (int i = 0; i < 40 && alarms() < 2; ++i) run.Advance(1000);
  EXPECT_EQ(alarms(), 2) << run.run.host.AllTraces();
  // Both were taken; the list of due timers is empty and the countdown runs out.
  for (int i = 0; i < 60 && run.Ui().GetCountdown() != 0; ++i) run.Advance(1000);
  EXPECT_EQ(run.Ui().GetCountdown(), 0);
  EXPECT_EQ(alarms(), 2) << "each once";
}

TEST(GreyUiTimers, AOneTimeEntryLosesTodaysBit) {
  GreyEditRun run(At(kMonday, 21, 59, 40));
  RichGrey rich = MakeRichGrey(run.run);
  run.Start(rich.bytes);
  for (int i = 0; i < 40 && !run.run.host.HasTrace("Alarm[0x1f:1320] at [0x1:1319]\n"); ++i) run.Advance(1000);
  EXPECT_TRUE(run.run.host.HasTrace("Alarm[0x1f:1320] at [0x1:1319]\n")) << run.run.host.AllTraces();
  const std::vector<uint8_t> image = run.Image();
  EXPECT_EQ(image[rich.timer + 8], 0x1E) << "Monday's bit is gone from the STOP entry";
  EXPECT_EQ(image[rich.timer + 4], 0x81) << "START is as it was";
}

TEST(GreyUiTimers, ABlockedAlarmBlinksFortyNineTimesThenItsTimersAreDropped) {
  struct Case {
    int blockedSeconds;
    bool played;
  };
  const Case cases[] = {{10, true}, {70, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockedSeconds);
    GreyEditRun run(At(kMonday, 7, 29, 50));
    RichGrey rich = MakeRichGrey(run.run);
    run.Start(rich.bytes);
    CGreyUserInterface& ui = run.Ui();
    // A page key held blocks the due timers.
    ui.SetPageKeyHeld(true, true);
    const size_t sends = run.run.host.IrSends().size();
    int blinks = 0;
    bool phase = CTimerAlarms::IsWaitingIconShown();
    // From 07:29:50 to the alarm (07:29:59) and on while blocked.
    for (int second = 0; second < 9 + c.blockedSeconds; ++second) {
      run.Advance(1000);
      if (CTimerAlarms::IsWaitingIconShown() != phase) ++blinks;
      phase = CTimerAlarms::IsWaitingIconShown();
    }
    EXPECT_EQ(run.run.host.IrSends().size(), sends) << "nothing plays while blocked";
    ui.SetPageKeyHeld(true, false);
    run.Advance(5000);
    EXPECT_EQ(run.run.host.IrSends().size() > sends, c.played);
    if (!c.played) {
      EXPECT_EQ(blinks, 49);
      EXPECT_EQ(ui.GetCountdown(), 0);
      EXPECT_FALSE(run.run.host.HasTrace("Alarm[0x81:450] at [0x1:449]\n"));
    } else {
      EXPECT_FALSE(CTimerAlarms::IsWaitingIconShown()) << "the icon's blinking ended";
    }
  }
}

}  // namespace
}  // namespace kestro::test
