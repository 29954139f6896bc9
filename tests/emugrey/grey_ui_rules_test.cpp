// The grey controller's decisions that need no widget: the mode a press acts in, the learned-code
// size check, the soft-key words of a dropped device list and the due-timer countdown.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kestro/emugrey/grey_ui_rules.h"
#include "kestro/firmware/build_traits.h"

namespace kestro::firmware {
namespace {

using T = GreyBuildTraits;

TEST(GreyUiRules, VolumeChannelAndMuteKeysPlayInLabelAddAndMove) {
  struct Case {
    int mode;
    int key;
    bool button;
    bool softHeld;
    int expected;
  };
  const Case cases[] = {
      {T::kModeLabel, 2, false, false, T::kModeUse}, {T::kModeAdd, 6, false, false, T::kModeUse},
      {T::kModeMove, 4, false, false, T::kModeUse},
      // A soft key held keeps the mode; so does a button or a soft key itself.
      {T::kModeLabel, 3, false, true, T::kModeLabel}, {T::kModeMove, 0, false, false, T::kModeMove},
      {T::kModeAdd, 7, false, false, T::kModeAdd}, {T::kModeLabel, 2, true, false, T::kModeLabel},
      // Other modes are their own.
      {T::kModeLearn, 2, false, false, T::kModeLearn}, {T::kModeDelete, 5, false, false, T::kModeDelete},
      {T::kModeEdit, 3, false, false, T::kModeEdit}, {T::kModeUse, 3, false, true, T::kModeUse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GreyEffectiveMode(c.mode, c.key, c.button, c.softHeld), c.expected)
        << "mode " << c.mode << " key " << c.key << " button " << c.button << " held " << c.softHeld;
}

TEST(GreyUiRules, ALearnedCodeOfMoreThan256PairsDoesNotFit) {
  struct Case {
    uint16_t once;
    uint16_t repeat;
    bool fits;
  };
  // 8 + 4 x pairs bytes: 256 pairs are exactly the 1032-byte buffer.
  const Case cases[] = {{1, 1, true}, {0, 0, true}, {256, 0, true}, {200, 56, true},
                        {257, 0, false}, {0, 257, false}, {200, 57, false}, {0xFFFF, 0xFFFF, false}};
  for (const Case& c : cases) {
    const uint8_t header[8] = {0, 0, 0, 0x6D, static_cast<uint8_t>(c.once >> 8), static_cast<uint8_t>(c.once),
                               static_cast<uint8_t>(c.repeat >> 8), static_cast<uint8_t>(c.repeat)};
    EXPECT_EQ(GreyLearnedCodeFits(header), c.fits) << c.once << "+" << c.repeat;
  }
  EXPECT_FALSE(GreyLearnedCodeFits(nullptr));
}

TEST(GreyUiRules, SoftKeyWordsWhileADeviceListIsDropped) {
  constexpr int N = kGreyWordNone;
  struct Case {
    int mode;
    int section;
    bool editing;
    bool timer;
    int left;
    int right;
  };
  const Case cases[] = {
      {T::kModeUse, 0, false, false, kGreyWordNoIr, kGreyWordNoIr},
      {T::kModeUse, 1, false, false, kGreyWordNoIr, kGreyWordNoIr},
      {T::kModeUse, 2, false, false, N, N},
      {T::kModeLearn, 1, false, false, kGreyWordDevice, kGreyWordDevice},
      {T::kModeLearn, 0, false, false, N, N},
      {T::kModeLearn, 2, false, false, N, N},
      {T::kModeLabel, 0, false, false, N, N},
      {T::kModeLabel, 1, false, false, kGreyWordDevice, kGreyWordDevice},
      {T::kModeLabel, 2, false, false, kGreyWordGroup, kGreyWordGroup},
      {T::kModeDelete, 0, false, false, N, N},
      {T::kModeDelete, 1, false, false, kGreyWordDevice, kGreyWordAction},
      {T::kModeDelete, 2, false, false, kGreyWordGroup, kGreyWordGroup},
      {T::kModeEdit, 1, false, false, N, N},
      {T::kModeEdit, 1, true, false, kGreyWordDevice, kGreyWordAction},
      {T::kModeEdit, 2, true, true, kGreyWordAction, kGreyWordAction},
      {T::kModeAdd, 1, false, false, N, N},
      {T::kModeMove, 2, false, false, N, N},
  };
  for (const Case& c : cases) {
    const GreyDroppedLabels words = GreyLabelsForDroppedList(c.mode, c.section, c.editing, c.timer);
    EXPECT_EQ(words.left, c.left) << "mode " << c.mode << " section " << c.section << " editing " << c.editing;
    EXPECT_EQ(words.right, c.right) << "mode " << c.mode << " section " << c.section << " editing " << c.editing;
  }
}

// Runs ticks from a countdown, taking a timer at the first kRunDueTimers when `take` is set, and
// returns what each tick did ("n" nothing, "r" recompute, "s" mark stale, "f" stale flag, "d" run).
std::string Ticks(int32_t& countdown, int ticks, bool brand = false) {
  std::string out;
  for (int i = 0; i < ticks; ++i) {
    switch (StepGreyCountdown(countdown, brand)) {
      case GreyCountdownStep::kNothing: out += 'n'; break;
      case GreyCountdownStep::kRecomputeIfStale: out += 'r'; break;
      case GreyCountdownStep::kMarkStale: out += 's'; break;
      case GreyCountdownStep::kSetStaleFlag: out += 'f'; break;
      case GreyCountdownStep::kRunDueTimers: out += 'd'; break;
    }
  }
  return out;
}

TEST(GreyUiRules, TheFirstDueTimerIsTakenOnTheSecondTickAfterTheAlarm) {
  int32_t countdown = 2;  // the alarm event
  EXPECT_EQ(Ticks(countdown, 2), "nd");
  EXPECT_EQ(countdown, -1);
}

TEST(GreyUiRules, ABlockedAlarmRunsFortyNineTicksThenItsTimersAreDropped) {
  int32_t countdown = 2;
  // Tick 2 gives -1; nothing is taken, so ticks run the due timers (which blink) down to -49, one
  // more reaches -50, and the tick after it drops them.
  const std::string ticks = Ticks(countdown, 52);
  EXPECT_EQ(ticks, "n" + std::string(50, 'd') + "f");
  EXPECT_EQ(countdown, 0);
  EXPECT_EQ(Ticks(countdown, 1), "r");
}

TEST(GreyUiRules, TimersAreTakenUntilMinusOneHundredAtTheLatest) {
  int32_t countdown = 2;
  EXPECT_EQ(Ticks(countdown, 2), "nd");
  countdown = GreyCountdownAfterTake(countdown);
  EXPECT_EQ(countdown, -51);
  // Later takes leave it as it is.
  EXPECT_EQ(GreyCountdownAfterTake(-60), -60);
  EXPECT_EQ(GreyCountdownAfterTake(-49), -99);
  EXPECT_EQ(Ticks(countdown, 49), std::string(49, 'd'));
  EXPECT_EQ(countdown, -100);
  EXPECT_EQ(Ticks(countdown, 1), "s");
  EXPECT_EQ(countdown, 0);
}

TEST(GreyUiRules, BrandModeHoldsTheCountdownAtTwelve) {
  int32_t countdown = 2;
  EXPECT_EQ(Ticks(countdown, 5, true), "nnnnn");
  EXPECT_EQ(countdown, 11) << "set to 12 and counted once each tick";
  // Out of BRAND it counts down from there: 10 more ticks, then the first due timer.
  EXPECT_EQ(Ticks(countdown, 11), "nnnnnnnnnnd");
  // A countdown of 0 is left alone in BRAND.
  countdown = 0;
  EXPECT_EQ(Ticks(countdown, 1, true), "r");
  EXPECT_EQ(countdown, 0);
}

TEST(GreyUiRules, TheSoonerEntryRunsAndAnEntryThatNeverFiresLoses) {
  EXPECT_TRUE(GreySelectStartEntry(10, 20));
  EXPECT_TRUE(GreySelectStartEntry(10, 10));
  EXPECT_FALSE(GreySelectStartEntry(30, 20));
  EXPECT_TRUE(GreySelectStartEntry(5000, -1));
  EXPECT_FALSE(GreySelectStartEntry(-1, 5000));
  EXPECT_TRUE(GreySelectStartEntry(-1, -1)) << "both never: START, which has no action";
}

TEST(GreyUiRules, TheScheduleMinuteRoundsSixSecondsEarly) {
  EXPECT_EQ(GreyScheduleMinute(0), 0);
  EXPECT_EQ(GreyScheduleMinute(53), 0);
  EXPECT_EQ(GreyScheduleMinute(54), 1);
  EXPECT_EQ(GreyScheduleMinute(7 * 3600 + 29 * 60 + 54), 7 * 60 + 30);
}

}  // namespace
}  // namespace kestro::firmware
