// The grey controller's due timers on the rich 0x60001 configuration (its timer "START Monday 07:30
// weekly, TV On / STOP Monday to Friday 22:00 once, a delay"), on the test host's virtual clock.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emugrey/grey_ui_edit_support.h"
#include "kestro/common/bytes.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/system.h"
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
  RichGrey rich = StartRichGrey(run);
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
  RichGrey rich = StartRichGrey(run);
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
    RichGrey rich = StartRichGrey(run);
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

// The presses a user may make before a timer's list plays.
enum class Press { kOneCodeTap, kJumpOnlyTap, kKeyWithoutList, kKeyHeldAcrossTheAlarm };

// Walks the clock in 10-ms steps until the controller ends the list that plays now; false when it
// does not end within `maxMs`. The end must come within 200 ms of the player's last step.
bool PlaysToItsEnd(GreyEditRun& run, uint64_t maxMs) {
  uint64_t playerEnd = 0;
  for (uint64_t waited = 0; waited <= maxMs; waited += 10) {
    if (!CActionList::IsPlaying() && playerEnd == 0) playerEnd = run.run.host.Now();
    if (!run.Ui().IsPlaying()) {
      EXPECT_NE(playerEnd, 0u);
      EXPECT_LE(run.run.host.Now() - playerEnd, 200u) << "playing ends soon after the list's last step";
      return true;
    }
    run.Advance(10);
  }
  return false;
}

// The timer's STOP entry (Monday to Friday 22:00, once, a delay) is due; with `second`, the second
// timer's START (the code "Db") is moved to Monday 22:00 weekly and plays first. Before the alarm the
// user makes one press with the TV panel's button (given one code, or only a jump) or mute, which has
// no list; afterwards every due list plays and ends, the alarm icon goes, the next alarm is planned
// and key 4 (the TV's two codes) sends its first code.
TEST(GreyUiTimers, APressBeforeTheAlarmLeavesTheRemoteUsable) {
  const std::vector<uint8_t> tvOn = {0x00, 0x00, 0x00, 0x73, 0x00, 0x01, 0x00, 0x01,
                                     0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40};
  constexpr int kMute = 6;
  for (const Press press :
       {Press::kOneCodeTap, Press::kJumpOnlyTap, Press::kKeyWithoutList, Press::kKeyHeldAcrossTheAlarm}) {
    for (const bool second : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(press)) + (second ? ", two timers" : ", one timer"));
      GreyEditRun run(At(kMonday, 21, 59, 25));
      RichGrey rich = MakeRichGrey(run.run);
      std::vector<uint8_t>& b = rich.bytes;
      // The TV panel's button list (two timer entries) becomes one code, or a jump to the TV panel.
      const uint32_t panel = ReadBE32(&b[rich.tv + 60]);
      const uint32_t button = ReadBE32(&b[panel + 14]);
      const uint32_t list = ReadBE32(&b[button + 4]);
      b[list + 1] = 1;
      if (press == Press::kJumpOnlyTap) {
        b[list + 2] = 3;
        WriteBE32(&b[list + 3], rich.tv);
        WriteBE32(&b[list + 7], panel);
      } else {
        b[list + 2] = 1;
        WriteBE32(&b[list + 3], 0);
        WriteBE32(&b[list + 7], ReadBE32(&b[rich.codeList + 7]));  // the TV's first code, "TV On"
      }
      if (second) {
        b[rich.timer2 + 4] = 0x81;
        WriteBE16(&b[rich.timer2 + 6], 1320);
      }
      Reseal(b);
      run.Start(b);
      CGreyUserInterface& ui = run.Ui();
      ASSERT_NE(ui.GetCurrentPanel(), nullptr);
      CWidget* widget = ui.GetCurrentPanel()->GetFirstChild();
      ASSERT_TRUE(widget && widget->IsButton());

      size_t sends = run.run.host.IrSends().size();
      switch (press) {
        case Press::kOneCodeTap:
          run.TapButton(widget);
          ASSERT_EQ(run.run.host.IrSends().size(), sends + 1) << "the code goes while the button is held";
          break;
        case Press::kJumpOnlyTap:
          run.TapButton(widget);
          break;
        case Press::kKeyWithoutList:
          run.Press(kMute);
          run.Release(kMute);
          break;
        case Press::kKeyHeldAcrossTheAlarm:
          run.Press(kMute);
          break;
      }
      ASSERT_FALSE(ui.IsPlaying());
      run.run.host.ClearTraces();
      for (int i = 0; i < 400 && !run.run.host.HasTrace("Alarm["); ++i) run.Advance(100);
      if (second) {
        EXPECT_TRUE(run.run.host.HasTrace("Alarm[0x81:1320] at [0x1:1319]\n")) << run.run.host.AllTraces();
        ASSERT_TRUE(PlaysToItsEnd(run, 2000)) << "the first timer's list ends";
        for (int i = 0; i < 20 && !run.run.host.HasTrace("Alarm[0x1f"); ++i) run.Advance(100);
      }
      EXPECT_TRUE(run.run.host.HasTrace("Alarm[0x1f:1320] at [0x1:1319]\n")) << run.run.host.AllTraces();
      ASSERT_TRUE(PlaysToItsEnd(run, 2000)) << "the STOP entry's list ends";
      if (press == Press::kKeyHeldAcrossTheAlarm) run.Release(kMute);
      for (int i = 0; i < 30 && !run.run.host.HasTrace("Alarm at 1 - 21:59:59"); ++i) run.Advance(100);
      EXPECT_TRUE(run.run.host.HasTrace("Alarm at 1 - 21:59:59")) << run.run.host.AllTraces();
      EXPECT_EQ(ui.GetCountdown(), 0);
      EXPECT_FALSE(run.run.System().IsAlarmIconShown());
      // The remote takes the next key.
      sends = run.run.host.IrSends().size();
      run.Press(4);
      run.Release(4);
      ASSERT_EQ(run.run.host.IrSends().size(), sends + 1) << "a key after the alarm sends its code";
      EXPECT_EQ(run.run.host.IrSends().back().code, tvOn);
    }
  }
}

}  // namespace
}  // namespace kestro::test
