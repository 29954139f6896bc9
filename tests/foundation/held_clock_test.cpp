// The clock a test holds for a program: timers fall due only as the file's number rises, in the
// order of their due times, and the program reports the time it reached.

#include "kestro/platform/held_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kestro/platform/atomic_file.h"
#include "support/test_support.h"

namespace kestro::platform {
namespace {

class HeldClockTest : public ::testing::Test {
 protected:
  void Set(const std::string& text) { ASSERT_TRUE(WriteFileAtomically(file_, text)); }
  std::string Reported() const {
    const std::vector<uint8_t> bytes = test::ReadFileBytes(file_ + ".now");
    return std::string(bytes.begin(), bytes.end());
  }
  // Polls; the timers fired, each with the clock's time as it fired ("id@ms").
  std::vector<std::string> Poll() {
    std::vector<std::string> fired;
    clock_.Poll([&](uint32_t id) {
      fired.push_back(std::to_string(id) + "@" + std::to_string(clock_.now()));
      if (onFire_) onFire_(id);
    });
    return fired;
  }

  test::TempDir dir_;
  const std::string file_ = dir_.File("clock");
  HeldClock clock_{file_};
  std::function<void(uint32_t)> onFire_;
};

TEST_F(HeldClockTest, TimersFallDueOnlyAsTheTestMovesTheClock) {
  // No file yet: the clock stands at 0 and says so.
  EXPECT_TRUE(Poll().empty());
  EXPECT_EQ(Reported(), "0\n");
  clock_.Arm(1, 2805);
  clock_.Arm(2, 1000);
  clock_.Arm(3, 500);
  clock_.Kill(3);
  // One millisecond short of the first: nothing.
  Set("999\n");
  EXPECT_TRUE(Poll().empty());
  EXPECT_EQ(Reported(), "999\n");
  // A step over both: in the order of their due times, the clock at each one's time.
  Set("3000\n");
  EXPECT_EQ(Poll(), (std::vector<std::string>{"2@1000", "1@2805"}));
  EXPECT_EQ(clock_.now(), 3000u);
  EXPECT_EQ(Reported(), "3000\n");
  // A timer armed again later counts from then.
  clock_.Arm(2, 1000);
  Set("3999");
  EXPECT_TRUE(Poll().empty());
  Set("4000");
  EXPECT_EQ(Poll(), (std::vector<std::string>{"2@4000"}));
}

TEST_F(HeldClockTest, ATimerArmedWhenOneFiresCountsFromThatOnesTime) {
  // A periodic animation: each expiry arms the next 100 ms later.
  onFire_ = [&](uint32_t id) {
    if (id == 7) clock_.Arm(7, 100);
  };
  clock_.Arm(7, 100);
  Set("350");
  EXPECT_EQ(Poll(), (std::vector<std::string>{"7@100", "7@200", "7@300"}));
  Set("400");
  EXPECT_EQ(Poll(), (std::vector<std::string>{"7@400"}));
}

TEST_F(HeldClockTest, AnythingButAHigherNumberLeavesTheClockWhereItIs) {
  clock_.Arm(1, 50);
  Set("100");
  EXPECT_EQ(Poll(), (std::vector<std::string>{"1@50"}));
  clock_.Arm(1, 50);
  for (const char* text : {"", "run", "-5", "80", "12x"}) {
    SCOPED_TRACE(text);
    Set(text);
    EXPECT_TRUE(Poll().empty());
    EXPECT_EQ(clock_.now(), 100u);
  }
}

TEST_F(HeldClockTest, InputThatArrivedBeforeAStepIsTakenAtTheTimeBeforeIt) {
  // The input (a press that arms the 2000 ms hold) is taken only when the clock is about to move,
  // before the timers of the step: the hold counts from 100, not from 2600.
  Set("100");
  EXPECT_TRUE(Poll().empty());
  std::vector<std::string> events;
  const auto poll = [&] {
    clock_.Poll([&](uint32_t id) { events.push_back(std::to_string(id) + "@" + std::to_string(clock_.now())); },
                [&] {
                  events.push_back("input@" + std::to_string(clock_.now()));
                  clock_.Arm(9, 2000);
                });
  };
  Set("2600");
  poll();
  EXPECT_EQ(events, (std::vector<std::string>{"input@100", "9@2100"}));
  // No step, no input taken: the same time again, or a lower one.
  for (const char* text : {"2600", "50"}) {
    SCOPED_TRACE(text);
    events.clear();
    Set(text);
    poll();
    EXPECT_TRUE(events.empty());
  }
}

TEST(HeldClockEnvironment, OnlyTheVariableMakesAClock) {
  {
    test::ScopedEnv unset(kTestClockVariable, "");
    EXPECT_EQ(HeldClock::FromEnvironment(), nullptr);
  }
  test::ScopedEnv set(kTestClockVariable, "/tmp/clock");
  const auto clock = HeldClock::FromEnvironment();
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->path(), "/tmp/clock");
}

}  // namespace
}  // namespace kestro::platform
