// Learning and testing over a fake link, and once over the simulated remote.
#include <gtest/gtest.h>

#include <condition_variable>
#include <string>
#include <thread>

#include "kestro/ircodedb/learn.h"
#include "kestro/link/link_types.h"
#include "support/sim_remote.h"
#include "support/test_support.h"

namespace kestro::ircodedb {
namespace {

class FakeLink : public IIRLink {
 public:
  int LearnIR(void* buffer, int value) override {
    std::unique_lock<std::mutex> lock(m);
    ++learns;
    values.push_back(value);
    cv.notify_all();
    cv.wait(lock, [&] { return released > 0; });
    --released;
    static_cast<uint8_t*>(buffer)[7] = 1;
    return learnResult;
  }
  int SendIRStart(void*) override { ++starts; return sendResult; }
  int SendIRStop() override { ++stops; return stopResult; }
  void Release() { std::lock_guard<std::mutex> g(m); ++released; cv.notify_all(); }
  bool WaitLearns(int n) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return learns >= n; });
  }
  std::mutex m;
  std::condition_variable cv;
  int learns = 0, released = 0, learnResult = 0, sendResult = 0, starts = 0, stops = 0, stopResult = 0;
  std::vector<int> values;
};

// Waits for a condition with a deadline.
template <class F>
bool WaitFor(F f) {
  for (int i = 0; i < 1000 && !f(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return f();
}

TEST(LearnTest, ResultReachesOnlyAnAttachedUncancelledJob) {
  FakeLink link;
  std::atomic<int> done{0};
  auto first = std::make_shared<LearnJob>(link);
  first->Attach([&] { ++done; });
  LearnJob::Start(first);
  ASSERT_TRUE(link.WaitLearns(1));
  first->Detach(true);  // the user cancelled
  std::weak_ptr<LearnJob> firstAlive = first;
  first.reset();  // and closed the dialog: the worker keeps the job
  link.Release();
  ASSERT_TRUE(WaitFor([&] { return firstAlive.expired(); }));  // freed once its worker ended
  EXPECT_EQ(done.load(), 0);

  auto second = std::make_shared<LearnJob>(link);
  second->Attach([&] { done += 10; });
  LearnJob::Start(second);
  ASSERT_TRUE(link.WaitLearns(2));
  link.Release();
  ASSERT_TRUE(WaitFor([&] { return done.load() == 10; }));
  EXPECT_EQ(second->Result(), 0);
  EXPECT_EQ(second->Buffer()[7], 1);
  EXPECT_EQ(link.values, (std::vector<int>{5000, 5000}));
  second->Detach(false);
}

// The link as the library serves it: one call at a time, a call that meets another answers busy.
class OneCallLink : public IIRLink {
 public:
  int LearnIR(void* buffer, int value) override {
    std::unique_lock<std::mutex> lock(m);
    if (inside) {
      ++busyAnswers;
      cv.notify_all();
      return kLinkBusy;
    }
    inside = true;
    const int number = ++learns;
    events.push_back("enter " + std::to_string(number));
    cv.notify_all();
    cv.wait(lock, [&] { return released > 0; });
    --released;
    static_cast<uint8_t*>(buffer)[7] = static_cast<uint8_t>(number);
    (void)value;
    events.push_back("leave " + std::to_string(number));
    inside = false;
    return 0;
  }
  int SendIRStart(void*) override { return 0; }
  int SendIRStop() override { return 0; }
  void Release() { std::lock_guard<std::mutex> g(m); ++released; cv.notify_all(); }
  template <class F>
  bool Wait(F f) {
    std::unique_lock<std::mutex> lock(m);
    return cv.wait_for(lock, std::chrono::seconds(10), f);
  }
  std::mutex m;
  std::condition_variable cv;
  bool inside = false;
  int learns = 0, released = 0, busyAnswers = 0;
  std::vector<std::string> events;
};

// Cancel, then Learn IR again at once: the second worker waits for the link while the first
// learning is still inside it, learns once that has returned, and its result reaches its dialog;
// a learning cancelled while it waits never reaches the link.
TEST(LearnTest, ALearningStartedWhileACancelledOneRunsWaitsForIt) {
  OneCallLink link;
  auto first = std::make_shared<LearnJob>(link);
  first->Attach([] {});
  LearnJob::Start(first);
  ASSERT_TRUE(link.Wait([&] { return link.learns == 1; }));
  first->Detach(true);  // Cancel

  std::atomic<int> done{0};
  auto second = std::make_shared<LearnJob>(link);
  second->Attach([&] { ++done; });
  LearnJob::Start(second);
  ASSERT_TRUE(link.Wait([&] { return link.busyAnswers >= 2; }));  // it tried, and tries again
  EXPECT_EQ(done.load(), 0);

  // A third learning, cancelled while it waits, gives up without a learning of its own.
  auto third = std::make_shared<LearnJob>(link);
  std::atomic<int> thirdDone{0};
  third->Attach([&] { ++thirdDone; });
  LearnJob::Start(third);
  const int busyBefore = [&] { std::lock_guard<std::mutex> g(link.m); return link.busyAnswers; }();
  ASSERT_TRUE(link.Wait([&] { return link.busyAnswers >= busyBefore + 2; }));
  std::weak_ptr<LearnJob> thirdAlive = third;
  third->Detach(true);
  third.reset();
  ASSERT_TRUE(WaitFor([&] { return thirdAlive.expired(); }));  // its worker ended

  link.Release();  // the first learning returns
  ASSERT_TRUE(link.Wait([&] { return link.learns == 2; }));
  EXPECT_EQ(done.load(), 0);
  link.Release();
  ASSERT_TRUE(WaitFor([&] { return done.load() == 1; }));
  second->Detach(false);
  EXPECT_EQ(second->Result(), 0);
  EXPECT_EQ(second->Buffer()[7], 2);
  EXPECT_EQ(thirdDone.load(), 0);
  std::lock_guard<std::mutex> g(link.m);
  EXPECT_EQ(link.events, (std::vector<std::string>{"enter 1", "leave 1", "enter 2", "leave 2"}));
}

// At the program's end EndAll gives up on a worker still inside the link within its wait, and that
// worker, once the link lets it go, calls no hook (the dialog it would reach is gone) and ends.
TEST(LearnTest, EndAllLeavesAWorkerStillInTheLinkWithoutItsHook) {
  static FakeLink link;  // outlives a worker that EndAll left behind
  std::atomic<int> done{0};
  auto job = std::make_shared<LearnJob>(link);
  job->Attach([&] { ++done; });
  LearnJob::Start(job);
  ASSERT_TRUE(link.WaitLearns(1));
  std::weak_ptr<LearnJob> alive = job;
  job.reset();  // the wait dialog holds it no more, as when the program ends during a learning
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(LearnJob::EndAll(std::chrono::milliseconds(200)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  link.Release();
  ASSERT_TRUE(WaitFor([&] { return alive.expired(); }));  // the worker ended
  EXPECT_EQ(done.load(), 0);
  EXPECT_TRUE(LearnJob::EndAll(std::chrono::milliseconds(200)));  // nothing left to wait for
}

TEST(LearnTest, SenderStopsOnlyWhatItStarted) {
  FakeLink link;
  CodeSender sender;
  const uint8_t code[1032] = {};
  EXPECT_EQ(sender.Press(link, nullptr), CodeSender::kNothing);
  link.sendResult = 1;
  EXPECT_EQ(sender.Press(link, code), CodeSender::kConnectError);
  sender.Release(link);
  EXPECT_EQ(link.stops, 0);
  link.sendResult = kLinkBusy;  // a cancelled learning still holds the link
  EXPECT_EQ(sender.Press(link, code), CodeSender::kBusy);
  sender.Release(link);
  EXPECT_EQ(link.stops, 0);
  link.sendResult = 0;
  EXPECT_EQ(sender.Press(link, code), CodeSender::kSending);
  EXPECT_EQ(sender.Release(link), 0);
  EXPECT_EQ(sender.Release(link), 0);  // nothing to stop
  EXPECT_EQ(link.starts, 3);
  EXPECT_EQ(link.stops, 1);
  // The stop's own answer comes back: a stop the link could not send is no success.
  link.stopResult = 1;
  EXPECT_EQ(sender.Press(link, code), CodeSender::kSending);
  EXPECT_EQ(sender.Release(link), 1);
  EXPECT_FALSE(sender.Sending());
  // A stop the link refused stopped nothing: the sender keeps its send (a press starts no other)
  // and stops it at its next release.
  link.stopResult = kLinkBusy;
  EXPECT_EQ(sender.Press(link, code), CodeSender::kSending);
  EXPECT_TRUE(CodeSender::AnySending());
  EXPECT_EQ(sender.Release(link), kLinkBusy);
  EXPECT_TRUE(sender.Sending());
  EXPECT_TRUE(CodeSender::AnySending());
  EXPECT_EQ(sender.Press(link, code), CodeSender::kSending);
  EXPECT_EQ(link.starts, 5) << "a send still held started another";
  link.stopResult = 0;
  EXPECT_EQ(sender.Release(link), 0);
  EXPECT_FALSE(sender.Sending());
  EXPECT_FALSE(CodeSender::AnySending());
  EXPECT_EQ(link.stops, 4);
}

TEST(LearnTest, LearnsAndSendsOnTheSimulatedRemote) {
  test::SimRemote remote;
  ASSERT_TRUE(remote.ok());
  test::ScopedEnv ports("KESTRO_PORTS", remote.path());
  const std::vector<uint8_t> learned = {0, 0, 0, 0x73, 0, 0, 0, 1, 0, 10, 0, 20};
  remote.SetLearnResult(learned);
  auto job = std::make_shared<LearnJob>(KvfLink());
  std::atomic<bool> done{false};
  job->Attach([&] { done = true; });
  LearnJob::Start(job);
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  job->Detach(false);
  EXPECT_EQ(job->Result(), 0);
  EXPECT_TRUE(std::equal(learned.begin(), learned.end(), job->Buffer()));
  EXPECT_EQ(remote.LearnValues(), std::vector<int>{5000});

  CodeSender sender;
  EXPECT_EQ(sender.Press(KvfLink(), job->Buffer()), CodeSender::kSending);
  ASSERT_TRUE(WaitFor([&] { return remote.IrSending(); }));
  sender.Release(KvfLink());
  ASSERT_TRUE(WaitFor([&] { return remote.IrStops() == 1; }));
  const auto sent = remote.IrCode();
  ASSERT_GE(sent.size(), learned.size());
  EXPECT_TRUE(std::equal(learned.begin(), learned.end(), sent.begin()));
}

}  // namespace
}  // namespace kestro::ircodedb
