// Firmware timers on the virtual clock.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "firmware/support/recording_handler.h"
#include "firmware/support/test_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"

namespace kestro::firmware {
namespace {

using test::RecordingHandler;
using test::TestHost;

// Each test gets its own host, whose virtual clock starts at 0, so the expected times are absolute
// milliseconds unless a test adds its own start. A test moves time with host_.Advance, and the
// expiries that fall due reach its RecordingHandler during that call.
class FirmwareTimers : public ::testing::Test {
 protected:
  // Runs after host_ and system_ are built, so both counts already include what the System holds
  // and the checks see only the test's own timers.
  void SetUp() override {
    baseline_ = LiveHalTimers();
    armedBase_ = host_.ArmedTimers();
  }
  // Host timers armed besides the System's alarm timer.
  size_t Armed() const { return host_.ArmedTimers() - armedBase_; }
  // The test body's locals are gone by now, so a CTimer on its stack has already given back its
  // record, while system_ still holds whatever the baseline counted.
  void TearDown() override { EXPECT_EQ(LiveHalTimers(), baseline_) << "timer records leaked"; }

  // Records the virtual time of every timer event the handler gets.
  void Clock(RecordingHandler& h, std::vector<uint64_t>& times,
             std::function<void(CFirmwareEvent*)> more = nullptr) {
    // The hook keeps a reference to times, so the vector must live as long as the handler gets
    // events. The time is stored before more runs, which lets a callback recognise the first event
    // by times.size() == 1.
    h.hook = [this, &times, more](CFirmwareEvent* e) {
      times.push_back(host_.Now());
      if (more) more(e);
    };
  }

  // Must stay above system_: members are destroyed in reverse order, so the System goes while its
  // host still exists.
  TestHost host_;
  test::TestSystem system_;  // starts the hardware layer, which takes the host's timer callback
  int baseline_ = 0;
  size_t armedBase_ = 0;
};

TEST_F(FirmwareTimers, APeriodicTimerFiresEveryPeriodUntilStopped) {
  RecordingHandler h;
  std::vector<uint64_t> times;
  Clock(h, times);
  CTimer t(&h, 200, 42);
  EXPECT_EQ(t.GetPeriod(), 200u);
  // An expiry that falls on the end of the advance is included, hence the fifth event at 1000.
  host_.Advance(1000);
  EXPECT_EQ(times, (std::vector<uint64_t>{200, 400, 600, 800, 1000}));
  EXPECT_EQ(h.TimerIds(), (std::vector<uint32_t>(5, 42)));
  t.Start(0);
  EXPECT_EQ(t.GetPeriod(), 0u);
  host_.Advance(1000);
  EXPECT_EQ(times.size(), 5u);
  // t still exists here, so it is Start(0) and not the destructor that released the host timer.
  EXPECT_EQ(Armed(), 0u);
}

TEST_F(FirmwareTimers, ATimerMadeWithPeriodZeroWaitsForStart) {
  RecordingHandler h;
  std::vector<uint64_t> times;
  Clock(h, times);
  CTimer t(&h, 0, 1);
  host_.Advance(5000);
  EXPECT_TRUE(times.empty());
  EXPECT_FALSE(t.IsRunning());
  t.Start(100);
  // Started at 5000 and advanced to 5250: 5100 and 5200 are due, 5300 is not.
  host_.Advance(250);
  EXPECT_EQ(times, (std::vector<uint64_t>{5100, 5200}));
}

TEST_F(FirmwareTimers, StartRestartsTheCountdownWithTheNewPeriod) {
  RecordingHandler h;
  std::vector<uint64_t> times;
  Clock(h, times);
  CTimer t(&h, 300, 1);
  host_.Advance(150);  // 150 ms left
  t.Start(200);
  // Start came at 150, so the expiries are 350, 550, 750, 950 and 1150, the last one exactly where
  // this advance ends.
  host_.Advance(1000);
  ASSERT_FALSE(times.empty());
  EXPECT_EQ(times[0], 350u) << "200 ms after Start, not the 150 ms that were left";
  EXPECT_EQ(times[1], 550u);
  // The same period again restarts the countdown too.
  uint64_t before = host_.Now();
  host_.Advance(50);
  // The clock is at 1200 and the next expiry was due at 1350. The restart moves it to 1400, which
  // is before + 250.
  t.Start(200);
  times.clear();
  host_.Advance(200);
  EXPECT_EQ(times, (std::vector<uint64_t>{before + 250}));
}

TEST_F(FirmwareTimers, AHandlerThatRestartsItsOwnTimerGetsNoExtraEvent) {
  RecordingHandler h;
  std::vector<uint64_t> times;
  std::unique_ptr<CTimer> t;
  Clock(h, times, [&](CFirmwareEvent*) {
    if (times.size() == 1) t->Start(500);
  });
  // The hook reaches the timer through t, so t has to be set before the first event at 100.
  t = std::make_unique<CTimer>(&h, 100, 9);
  host_.Advance(1200);
  EXPECT_EQ(times, (std::vector<uint64_t>{100, 600, 1100}));
  // One armed host timer shows that the restart in the handler and the usual re-arm after it did
  // not both take effect.
  EXPECT_EQ(Armed(), 1u);
}

TEST_F(FirmwareTimers, StartZeroInsideItsOwnEventStopsIt) {
  RecordingHandler h;
  std::vector<uint64_t> times;
  std::unique_ptr<CTimer> t;
  Clock(h, times, [&](CFirmwareEvent*) { t->Start(0); });
  t = std::make_unique<CTimer>(&h, 100, 9);
  host_.Advance(1000);
  EXPECT_EQ(times, (std::vector<uint64_t>{100}));
  EXPECT_EQ(Armed(), 0u);
  EXPECT_EQ(t->GetPeriod(), 0u);
}

TEST_F(FirmwareTimers, DeletingATimerInsideItsOwnEventFreesItAtOnce) {
  RecordingHandler h;
  std::vector<uint64_t> times;
  CTimer* t = nullptr;
  // A count of live timers cannot be -1, so a hook that never ran cannot pass for one that saw the
  // baseline.
  int liveInHandler = -1;
  Clock(h, times, [&](CFirmwareEvent*) {
    delete t;
    t = nullptr;
    liveInHandler = LiveHalTimers();
  });
  t = new CTimer(&h, 100, 9);
  host_.Advance(1000);
  EXPECT_EQ(times, (std::vector<uint64_t>{100}));
  EXPECT_EQ(liveInHandler, baseline_) << "the record is freed inside the handler";
  EXPECT_EQ(Armed(), 0u) << "the freed timer is not started again";
}

TEST_F(FirmwareTimers, RestartingThenDeletingInsideItsOwnEvent) {
  RecordingHandler h;
  std::vector<uint64_t> times;
  CTimer* t = nullptr;
  Clock(h, times, [&](CFirmwareEvent*) {
    // Arms an expiry for 150 that the delete has to cancel. If it survived, the hook would run
    // again with t null.
    t->Start(50);
    delete t;
    t = nullptr;
  });
  t = new CTimer(&h, 100, 9);
  host_.Advance(1000);
  EXPECT_EQ(times, (std::vector<uint64_t>{100}));
  EXPECT_EQ(Armed(), 0u);
}

TEST_F(FirmwareTimers, ChangingOrDeletingAnotherTimerDuringAnExpiryKeepsTheExpiringOneGoing) {
  for (bool deleteOther : {true, false}) {
    SCOPED_TRACE(deleteOther ? "delete the other" : "restart the other");
    RecordingHandler a, b;
    std::vector<uint64_t> aTimes, bTimes;
    auto other = std::make_unique<CTimer>(&b, 1000, 2);
    Clock(b, bTimes);
    Clock(a, aTimes, [&](CFirmwareEvent*) {
      // Acts on the first event only. Repeating the restart every 100 ms would keep pushing the
      // other timer's expiry away.
      if (aTimes.size() != 1) return;
      if (deleteOther) {
        other.reset();
      } else {
        other->Start(700);
      }
    });
    CTimer mine(&a, 100, 1);
    uint64_t start = host_.Now();
    host_.Advance(450);
    EXPECT_EQ(aTimes, (std::vector<uint64_t>{start + 100, start + 200, start + 300, start + 400}));
    // Ends at start + 950. The restart at start + 100 with 700 ms gives one expiry at start + 800,
    // and the next would come at start + 1500.
    host_.Advance(500);
    if (deleteOther) {
      EXPECT_TRUE(bTimes.empty());
    } else {
      EXPECT_EQ(bTimes, (std::vector<uint64_t>{start + 800}));
    }
    other.reset();
  }
}

TEST_F(FirmwareTimers, TwoTimersOfOneOwnerAreToldApartByTheirIds) {
  RecordingHandler h;
  CTimer one(&h, 300, 1);
  CTimer two(&h, 200, 2);
  host_.Advance(600);
  // 200: id 2; 300: id 1; 400: id 2; 600: both, id 1 first (re-armed earlier, at 300).
  EXPECT_EQ(h.TimerIds(), (std::vector<uint32_t>{2, 1, 2, 1, 2}));
}

TEST_F(FirmwareTimers, DeletingARunningTimerStopsItForGood) {
  RecordingHandler h;
  auto t = std::make_unique<CTimer>(&h, 100, 1);
  // Stops halfway through the period, so the timer is deleted with an expiry pending for 100.
  host_.Advance(50);
  t.reset();
  host_.Advance(1000);
  EXPECT_TRUE(h.events.empty());
  EXPECT_EQ(Armed(), 0u);
}

TEST_F(FirmwareTimers, TheThirtyThirdTimerIsRefusedButStaysUsable) {
  RecordingHandler h;
  std::vector<std::unique_ptr<CTimer>> timers;
  EXPECT_EQ(host_.Services().TimersInUse(), 1) << "the System's alarm timer";
  // With the alarm timer these 31 fill all 32 slots. Their 1000 ms period outlasts the 600 ms this
  // test advances, so none of them fires.
  for (uint32_t i = 0; i < 31; ++i) timers.push_back(std::make_unique<CTimer>(&h, 1000, i));
  EXPECT_EQ(host_.Services().TimersInUse(), 32);
  for (auto& t : timers) EXPECT_TRUE(t->IsRunning());

  RecordingHandler late;
  CTimer extra(&late, 100, 99);
  EXPECT_FALSE(extra.IsRunning());
  // The period is kept although no host timer was given, so IsRunning and not GetPeriod tells
  // whether the timer runs.
  EXPECT_EQ(extra.GetPeriod(), 100u);
  host_.Advance(500);
  EXPECT_TRUE(late.events.empty()) << "a refused timer does not run";
  extra.Start(100);  // still no slot
  EXPECT_FALSE(extra.IsRunning());

  timers.pop_back();  // frees a slot
  extra.Start(100);
  EXPECT_TRUE(extra.IsRunning());
  host_.Advance(100);
  EXPECT_EQ(late.TimerIds(), (std::vector<uint32_t>{99}));
  timers.clear();
}

TEST_F(FirmwareTimers, ARestartTheHostRefusesLeavesTheTimerStopped) {
  RecordingHandler h;
  CTimer t(&h, 100, 1);
  // Set while the first expiry is already armed: that one still fires at 100, and only the re-arm
  // after it is refused.
  host_.SetRefuseTimers(true);
  host_.Advance(100);  // fires; the re-arm is refused
  EXPECT_EQ(h.events.size(), 1u);
  EXPECT_FALSE(t.IsRunning());
  host_.Advance(1000);
  EXPECT_EQ(h.events.size(), 1u);
  host_.SetRefuseTimers(false);
  // The clock is at 1100, so this start gives the second event at 1200.
  t.Start(100);
  host_.Advance(100);
  EXPECT_EQ(h.events.size(), 2u);
}

TEST_F(FirmwareTimers, TheLongestPeriodIsShortenedToWhatAHostTimerTakes) {
  RecordingHandler h;
  CTimer t(&h, 0xFFFFFFFFu, 999);
  EXPECT_TRUE(t.IsRunning());
  EXPECT_EQ(t.GetPeriod(), 0xFFFFFFFFu);
  // The wait is cut to 0x7FFFFFFF ms while GetPeriod still reports the requested value. Stopping 1
  // ms short and then adding it pins the exact limit.
  host_.Advance(0x7FFFFFFFull - 1);
  EXPECT_TRUE(h.events.empty());
  host_.Advance(1);
  EXPECT_EQ(h.TimerIds(), (std::vector<uint32_t>{999}));
}

TEST_F(FirmwareTimers, SleepMovesTheClockWithoutFiringTimers) {
  RecordingHandler h;
  std::vector<uint64_t> times;
  Clock(h, times);
  CTimer t(&h, 100, 1);
  EXPECT_EQ(SleepMs(250), 0);
  EXPECT_EQ(host_.Now(), 250u);
  EXPECT_TRUE(times.empty());
  // The periods that ended at 100 and 200 during the sleep give one event, stamped with the
  // current time, not one for each.
  host_.Advance(0);  // the overdue timer fires now
  EXPECT_EQ(times, (std::vector<uint64_t>{250}));
}

// Work asked for while an expiry is handled (AfterCurrentEvent) runs once the handler has
// returned, in the order asked, and may delete the timer whose handler asked for it.
TEST_F(FirmwareTimers, WorkAskedForByAHandlerRunsWhenTheExpiryIsHandled) {
  RecordingHandler h;
  std::vector<std::string> order;
  std::unique_ptr<CTimer> timer;
  h.hook = [&](CFirmwareEvent*) {
    order.push_back("handler");
    AfterCurrentEvent([&] {
      order.push_back("first");
      // Work asked for while work runs goes to the end of the queue, so it follows "second" and
      // still runs after that has deleted the timer.
      AfterCurrentEvent([&] { order.push_back("asked by the first"); });
    });
    AfterCurrentEvent([&] {
      order.push_back("second");
      timer.reset();
    });
    order.push_back("handler returns");
  };
  timer = std::make_unique<CTimer>(&h, 100, 7);
  host_.Advance(100);
  EXPECT_EQ(order, (std::vector<std::string>{"handler", "handler returns", "first", "second", "asked by the first"}));
  EXPECT_EQ(timer, nullptr);
  host_.Advance(500);
  EXPECT_EQ(order.size(), 5u);
  EXPECT_EQ(Armed(), 0u);
}

// Deletions retired while an expiry is handled run once the handler has returned, in the order
// retired, with what a deletion retires in turn; an owner that goes first runs what waits itself,
// and the work left behind then does nothing.
TEST_F(FirmwareTimers, RetiredDeletionsRunOnceTheEventIsOverOrWithTheirOwner) {
  RecordingHandler h;
  std::vector<std::string> order;
  auto retired = std::make_unique<CRetiredObjects>();
  h.hook = [&](CFirmwareEvent*) {
    order.push_back("handler");
    retired->Retire([&] {
      order.push_back("first");
      // Queued behind "second", which was retired before this deletion ran.
      retired->Retire([&] { order.push_back("retired by the first"); });
    });
    retired->Retire([&] { order.push_back("second"); });
    order.push_back("handler returns");
  };
  CTimer timer(&h, 100, 7);
  host_.Advance(100);
  EXPECT_EQ(order, (std::vector<std::string>{"handler", "handler returns", "first", "second", "retired by the first"}));

  order.clear();
  h.hook = [&](CFirmwareEvent*) {
    retired->Retire([&] { order.push_back("deleted"); });
    // Destroying the owner runs the waiting deletion on the spot, inside the handler, so "deleted"
    // comes before "owner gone".
    retired.reset();
    order.push_back("owner gone");
  };
  host_.Advance(100);
  EXPECT_EQ(order, (std::vector<std::string>{"deleted", "owner gone"}));
  // retired is null now, and another event would call Retire through it.
  timer.Start(0);
}

}  // namespace
}  // namespace kestro::firmware
