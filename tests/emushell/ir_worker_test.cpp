// The IR worker: requests from the GUI thread, calls into the link library on the worker's thread,
// learn results handed back; with a recording link, and with the real KestroUtil against the
// simulated remote.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "kestro/common/bytes.h"
#include "kestro/emushell/ir_worker.h"
#include "support/sim_remote.h"
#include "support/test_support.h"

namespace kestro::emushell {
namespace {

using namespace std::chrono_literals;

// A link library that records its calls. SendChStart and LearnIR can be held inside the library
// until released, as a slow serial exchange would.
class RecordingLink : public IIrLink {
 public:
  // One recorded call into the link. SendIRStop and LearnIR leave the bytes empty, and LearnIR
  // alone fills in a value other than 0.
  struct Call {
    std::string what;
    std::vector<uint8_t> bytes;  // SendChStart: the prefix and the code as the library reads them
    int value = 0;
  };

  // The length comes from the record itself: the two pair counts stand at offsets 6 and 8, behind
  // two prefix bytes and two header words. Code(1, 1) has two pairs, so 2 + 8 + 4 * 2 = 18 bytes
  // are copied. The buffer must hold that many.
  int SendChStart(void* buffer) override {
    const auto* b = static_cast<const uint8_t*>(buffer);
    const size_t pairs = static_cast<size_t>(ReadBE16(b + 6)) + ReadBE16(b + 8);
    Record({"start", std::vector<uint8_t>(b, b + 2 + 8 + 4 * pairs), 0});
    // Recording comes before holding, so a test can see the call in the list while the library is
    // still busy with it.
    Hold(holdSend);
    return 0;
  }
  // The grey form: the code alone.
  int SendIRStart(void* code) override {
    const auto* b = static_cast<const uint8_t*>(code);
    const size_t pairs = static_cast<size_t>(ReadBE16(b + 4)) + ReadBE16(b + 6);
    Record({"grey start", std::vector<uint8_t>(b, b + 8 + 4 * pairs), 0});
    Hold(holdSend);
    return 0;
  }
  int SendIRStop() override {
    Record({"stop", {}, 0});
    return 0;
  }
  // The record is written whatever learnResult says, so a failing learn also leaves bytes in the
  // worker's buffer. learnRecord must fit that buffer, as nothing here checks its size.
  int LearnIR(void* buffer, int value) override {
    Record({"learn", {}, value});
    Hold(holdLearn);
    // The lock is taken after Hold has returned, because Hold locks the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex);
    std::copy(learnRecord.begin(), learnRecord.end(), static_cast<uint8_t*>(buffer));
    return learnResult;
  }

  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  // Works on the copy that Calls returns and takes no lock itself; locking here as well would
  // deadlock inside Calls.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const Call& c : Calls()) names.push_back(c.what);
    return names;
  }
  // Counts calls since the link was made, not since the last wait. It returns at once if n are
  // already recorded, and false on a time-out.
  bool WaitForCalls(size_t n, std::chrono::milliseconds timeout = 2000ms) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return calls.size() >= n; });
  }
  // Proves that the worker's thread is held inside the library at this moment. It needs holdSend
  // or holdLearn to be set; otherwise it times out and returns false.
  bool WaitUntilInside(std::chrono::milliseconds timeout = 2000ms) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return inside; });
  }
  // The release is permanent: released is not set back, so later holds pass straight through.
  // Calling it with nothing held is harmless, which TearDown relies on.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }

  // The hold flags are read on the worker's thread without the mutex, so a test sets these fields
  // before the request that makes the worker read them.
  bool holdSend = false;
  bool holdLearn = false;
  int learnResult = 0;
  std::vector<uint8_t> learnRecord;

 private:
  void Record(Call c) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(std::move(c));
    changed.notify_all();
  }
  void Hold(bool hold) {
    if (!hold) return;
    std::unique_lock<std::mutex> lock(mutex);
    inside = true;
    changed.notify_all();
    // Waiting gives up the mutex, so Calls, WaitForCalls and Release still work while the library
    // call is held.
    changed.wait(lock, [&] { return released; });
    inside = false;
  }

  std::mutex mutex;
  // One condition variable serves three conditions: enough calls, inside and released. Hence
  // notify_all, and a predicate in each wait.
  std::condition_variable changed;
  std::vector<Call> calls;
  bool inside = false;
  bool released = false;
};

// Learn results as the GUI thread's queue receives them.
class ResultQueue {
 public:
  void Post(LearnOutcome o) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(o));
    cv_.notify_all();
  }
  // Takes the oldest result and removes it; an empty optional means that none came in time. Tests
  // use that both to fail early and to show that nothing was posted.
  std::optional<LearnOutcome> Take(std::chrono::milliseconds timeout = 2000ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [&] { return !queue_.empty(); })) return std::nullopt;
    LearnOutcome o = std::move(queue_.front());
    queue_.pop_front();
    return o;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<LearnOutcome> queue_;
};

// A big-endian IR code record with the given pair counts; the burst words count up from 0x0101.
std::vector<uint8_t> Code(uint16_t once, uint16_t repeat) {
  std::vector<uint8_t> code;
  AppendBE16(code, 0x0000);  // format
  AppendBE16(code, 0x006D);  // frequency
  AppendBE16(code, once);
  AppendBE16(code, repeat);
  // Each pair is two 16-bit words. Code(1, 1) gets 0x0101 to 0x0104 and is 8 + 8 = 16 bytes long.
  // Since the words differ, a shifted or reordered copy does not compare equal.
  for (unsigned i = 0; i < 2u * (once + repeat); ++i) AppendBE16(code, static_cast<uint16_t>(0x0101 + i));
  return code;
}

std::vector<uint8_t> Prefixed(uint8_t p1, uint8_t p2, std::vector<uint8_t> code) {
  code.insert(code.begin(), {p1, p2});
  return code;
}

class IrWorkerThread : public ::testing::Test {
 protected:
  // The callbacks capture the fixture, so its members must outlive the worker. Settings the first
  // library call depends on, such as holdSend, are best made before this starts the thread.
  void Make(IrForm form = IrForm::Colour) {
    worker_ = std::make_unique<IrWorker>(
        link_, [this](LearnOutcome o) { results_.Post(std::move(o)); },
        [this](bool success) { done_.push_back(success); },
        [this](const char* text) {
          std::lock_guard<std::mutex> lock(traceMutex_);
          traces_ += text;
        },
        form);
    worker_->Start();
  }
  // Release comes first: a call still held in the link would keep the worker's thread busy and
  // make Stop use up its two seconds. Tests that destroy the worker themselves leave a null
  // pointer here.
  void TearDown() override {
    link_->Release();
    if (worker_) worker_->Stop(2000ms);
  }
  std::string Traces() {
    std::lock_guard<std::mutex> lock(traceMutex_);
    return traces_;
  }
  // Sends once the worker has let go of the buffer (a send made while it holds it is dropped).
  void SendWhenFree(const std::vector<uint8_t>& code, uint8_t p1, uint8_t p2, bool swap = false) {
    // Up to 2000 tries with a pause of 1 ms between them, so a buffer that stays busy fails the
    // test after some two seconds instead of hanging it.
    for (int i = 0; i < 2000; ++i) {
      {
        // Old traces go first, or a drop from an earlier try would be taken for this one. The
        // inner block ends the lock before SendIR, whose trace callback locks the same mutex.
        std::lock_guard<std::mutex> lock(traceMutex_);
        traces_.clear();
      }
      worker_->SendIR(code.data(), p1, p2, swap);
      if (Traces().find("dropped") == std::string::npos) return;
      std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "the buffer stayed busy";
  }

  std::shared_ptr<RecordingLink> link_ = std::make_shared<RecordingLink>();
  ResultQueue results_;
  // Has no lock: the tests read it right after DeliverLearnResult, on the same thread.
  std::vector<bool> done_;
  std::mutex traceMutex_;
  std::string traces_;
  // Declared last so that it is destroyed first, before the link, the queue and the trace string
  // that its callbacks use.
  std::unique_ptr<IrWorker> worker_;
};

TEST_F(IrWorkerThread, SendsStopBetweenTwoCodesAndOnlyWhenSending) {
  Make();
  // A stop with nothing running calls nothing.
  worker_->StopIR();
  // There is no event to wait for when nothing should happen, so the test allows time for a wrong
  // call to show up.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(link_->Calls().empty());

  const std::vector<uint8_t> first = Code(1, 1), second = Code(2, 0);
  worker_->SendIR(first.data(), 3, 0, false);
  ASSERT_TRUE(link_->WaitForCalls(1));
  // The first start is recorded before the library call returns, so the worker may still hold the
  // buffer here and a plain SendIR could be dropped.
  SendWhenFree(second, 3, 7);
  // Three calls, not two: sending over a running code makes the worker stop it before the new
  // start.
  ASSERT_TRUE(link_->WaitForCalls(3));
  worker_->StopIR();
  ASSERT_TRUE(link_->WaitForCalls(4));
  worker_->StopIR();
  std::this_thread::sleep_for(50ms);
  const std::vector<RecordingLink::Call> calls = link_->Calls();
  ASSERT_EQ(link_->Names(), (std::vector<std::string>{"start", "stop", "start", "stop"}));
  // The code as stored (big-endian) goes behind the two prefix bytes unchanged.
  EXPECT_EQ(calls[0].bytes, Prefixed(3, 0, first));
  EXPECT_EQ(calls[2].bytes, Prefixed(3, 7, second));
}

TEST_F(IrWorkerThread, DatabaseReferenceArrivesBigEndian) {
  Make();
  // Eight host-order words: 0x8000, 0, 2, 0, device type, code set, key, 0.
  const uint16_t reference[8] = {0x8000, 0, 2, 0, 0x0012, 0x0345, 0x0021, 0};
  // The reference has the shape of a code record: its third and fourth words, 2 and 0, read as two
  // pairs. The link therefore records 2 + 8 + 4 * 2 = 18 bytes, the prefix and all eight words.
  worker_->SendIR(reinterpret_cast<const uint8_t*>(reference), 1, 0, true);
  ASSERT_TRUE(link_->WaitForCalls(1));
  EXPECT_EQ(link_->Calls()[0].bytes, test::Hex("01 00  8000 0000 0002 0000 0012 0345 0021 0000"));
}

TEST_F(IrWorkerThread, CodesAreBoundedTo256Pairs) {
  Make();
  // The limit applies to the sum of both counts: 200 + 56 = 256 is still sent, 200 + 57 = 257 is
  // not.
  const std::vector<uint8_t> largest = Code(200, 56), tooLarge = Code(200, 57);
  worker_->SendIR(tooLarge.data(), 0, 0, false);
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(link_->Calls().empty());
  EXPECT_NE(Traces().find("more than 256 burst pairs"), std::string::npos);
  // A plain SendIR is enough here, since a refused code must not leave the buffer busy.
  worker_->SendIR(largest.data(), 0, 0, false);
  ASSERT_TRUE(link_->WaitForCalls(1));
  EXPECT_EQ(link_->Calls()[0].bytes, Prefixed(0, 0, largest));
  EXPECT_EQ(link_->Calls()[0].bytes.size(), 2u + 8 + 4 * 256);
}

TEST_F(IrWorkerThread, SendIsDroppedWhileTheBufferIsBusy) {
  link_->holdSend = true;
  Make();
  const std::vector<uint8_t> first = Code(1, 0), second = Code(1, 1);
  worker_->SendIR(first.data(), 0, 0, false);
  // Once the worker is inside the library it surely holds the buffer, so the next send meets a
  // busy one without depending on timing.
  ASSERT_TRUE(link_->WaitUntilInside());
  // The GUI thread does not wait for the worker: the second code is dropped.
  worker_->SendIR(second.data(), 0, 0, false);
  EXPECT_NE(Traces().find("IR send dropped"), std::string::npos);
  link_->Release();
  // Gives a second code that was queued instead of dropped the time to appear in the list.
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(link_->Names(), std::vector<std::string>{"start"});
  EXPECT_EQ(link_->Calls()[0].bytes, Prefixed(0, 0, first));
}

TEST_F(IrWorkerThread, LearnResultIsCopiedOnTheGuiThread) {
  link_->learnRecord = Code(2, 1);
  Make();
  // The 0xEE filling shows which bytes were written. Code(2, 1) is 8 + 4 * 3 = 20 bytes long, so
  // byte 20 must still be 0xEE after delivery.
  std::vector<uint8_t> buffer(IrWorker::kLearnBytes, 0xEE);
  worker_->LearnIR(buffer.data(), 5000);
  std::optional<LearnOutcome> outcome = results_.Take();
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->success);
  EXPECT_EQ(outcome->code, Code(2, 1));
  // Nothing reached the firmware's buffer until the GUI thread delivers the result.
  EXPECT_EQ(buffer[0], 0xEE);
  worker_->DeliverLearnResult(*outcome);
  EXPECT_EQ(done_, std::vector<bool>{true});
  const std::vector<uint8_t> code = Code(2, 1);
  EXPECT_TRUE(std::equal(code.begin(), code.end(), buffer.begin()));
  EXPECT_EQ(buffer[code.size()], 0xEE);
  ASSERT_EQ(link_->Calls().size(), 1u);
  EXPECT_EQ(link_->Calls()[0].value, 5000);
  // The same result again (or a stale one) does nothing.
  worker_->DeliverLearnResult(*outcome);
  EXPECT_EQ(done_.size(), 1u);
}

TEST_F(IrWorkerThread, FailedLearnReportsFailureAndLeavesTheBuffer) {
  // A header claiming 300 + 12 burst pairs: 8 + 4 * 312 = 1256 bytes, more than the buffer holds.
  const std::vector<uint8_t> oversized = test::Hex("00000000 012C 000C");
  struct Row {
    const char* what;
    int result;
    std::vector<uint8_t> record;
  };
  // The rows fail at different places: in the first the library returns 2, in the second it
  // returns 0 and the worker itself must reject the header.
  const Row rows[] = {
      {"the library fails", 2, Code(1, 0)},
      {"the header claims more than the buffer", 0, oversized},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    link_->learnResult = row.result;
    link_->learnRecord = row.record;
    done_.clear();
    Make();
    std::vector<uint8_t> buffer(IrWorker::kLearnBytes, 0xEE);
    worker_->LearnIR(buffer.data(), 5000);
    std::optional<LearnOutcome> outcome = results_.Take();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->success);
    EXPECT_TRUE(outcome->code.empty());
    worker_->DeliverLearnResult(*outcome);
    EXPECT_EQ(done_, std::vector<bool>{false});
    EXPECT_EQ(buffer, std::vector<uint8_t>(IrWorker::kLearnBytes, 0xEE));
    // The worker goes before the buffer it was given leaves scope and before the next row changes
    // the link's fields.
    worker_.reset();
  }
}

TEST_F(IrWorkerThread, ResultForAForgottenBufferIsDropped) {
  link_->holdLearn = true;
  link_->learnRecord = Code(1, 0);
  Make();
  // On the heap, so that it can really be freed while the learn is under way; a late write would
  // then hit freed memory.
  auto buffer = std::make_unique<std::vector<uint8_t>>(IrWorker::kLearnBytes, 0);
  worker_->LearnIR(buffer->data(), 5000);
  ASSERT_TRUE(link_->WaitUntilInside());
  // A reload frees the firmware's buffer while the remote is still learning.
  worker_->ForgetLearnTarget();
  buffer.reset();
  link_->Release();
  // The outcome is still posted after the target is forgotten. It is DeliverLearnResult that drops
  // it, without calling the done callback.
  std::optional<LearnOutcome> outcome = results_.Take();
  ASSERT_TRUE(outcome);
  worker_->DeliverLearnResult(*outcome);
  EXPECT_TRUE(done_.empty());
}

TEST_F(IrWorkerThread, LearnDuringASendEndsAsAFailedLearn) {
  Make();
  const std::vector<uint8_t> code = Code(1, 0);
  worker_->SendIR(code.data(), 0, 0, false);
  ASSERT_TRUE(link_->WaitForCalls(1));
  std::vector<uint8_t> buffer(IrWorker::kLearnBytes, 0xEE);
  // The code sent above was not stopped, so the worker still counts as sending and answers the
  // learn itself. An outcome must come all the same, or the requester would wait for ever.
  worker_->LearnIR(buffer.data(), 5000);
  std::optional<LearnOutcome> outcome = results_.Take();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->success);
  worker_->DeliverLearnResult(*outcome);
  EXPECT_EQ(done_, std::vector<bool>{false});
  EXPECT_EQ(buffer, std::vector<uint8_t>(IrWorker::kLearnBytes, 0xEE));
  // The library was not asked to learn.
  EXPECT_EQ(link_->Names(), std::vector<std::string>{"start"});
}

TEST_F(IrWorkerThread, StopDoesNotWaitForALinkThatHangs) {
  link_->holdLearn = true;
  Make();
  std::vector<uint8_t> buffer(IrWorker::kLearnBytes);
  worker_->LearnIR(buffer.data(), 5000);
  ASSERT_TRUE(link_->WaitUntilInside());
  const auto before = std::chrono::steady_clock::now();
  // False means that the thread had not ended within the 100 ms. The one-second bound below leaves
  // room for a slow machine.
  EXPECT_FALSE(worker_->Stop(100ms));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  // Destroying the worker while its call is still held must not block either. The fixture keeps
  // its own reference to the link, so Release can still be called on it.
  worker_.reset();
  // The library returns later: the abandoned worker posts nothing.
  link_->Release();
  EXPECT_FALSE(results_.Take(200ms));
}

// ---- The grey form ----

// The code in the PC's byte order, as the code database builds it.
std::vector<uint8_t> HostOrder(std::vector<uint8_t> code) {
  // ReadBE16 yields the word's value and memcpy stores it in the machine's own order: on a
  // little-endian PC the bytes 01 02 become 02 01. An odd last byte would stay as it is.
  for (size_t i = 0; i + 1 < code.size(); i += 2) {
    const uint16_t word = ReadBE16(&code[i]);
    std::memcpy(&code[i], &word, 2);
  }
  return code;
}

TEST_F(IrWorkerThread, GreyFormSendsTheCodeAloneInEitherByteOrder) {
  Make(IrForm::Grey);
  const std::vector<uint8_t> code = Code(2, 1);
  // The prefix values 9 and 9 are there to be ignored; if they were sent, the comparison with the
  // bare code would fail.
  worker_->SendIR(code.data(), 9, 9, false);
  ASSERT_TRUE(link_->WaitForCalls(1));
  // Swapped or not, the library gets the same big-endian record, 8 + 4 x 3 bytes, no prefix.
  SendWhenFree(HostOrder(code), 9, 9, true);
  ASSERT_TRUE(link_->WaitForCalls(3));
  const std::vector<RecordingLink::Call> calls = link_->Calls();
  ASSERT_EQ(link_->Names(), (std::vector<std::string>{"grey start", "stop", "grey start"}));
  EXPECT_EQ(calls[0].bytes, code);
  EXPECT_EQ(calls[2].bytes, code);
  EXPECT_EQ(calls[0].bytes.size(), 20u);
}

TEST_F(IrWorkerThread, GreyFormLearnsAtMost1032Bytes) {
  Make(IrForm::Grey);
  // 1032 is the 8-byte header plus 4 * 256 bytes of burst pairs.
  EXPECT_EQ(worker_->LearnBytes(), 1032u);
  // A record claiming 300 pairs: only the 1032 bytes of the grey buffer are copied.
  std::vector<uint8_t> claimed = Code(256, 0);
  // Offset 4 is the first pair count. The header now claims 8 + 4 * 300 = 1208 bytes while the
  // record has 1032. The colour form fails such an oversized claim; the grey form cuts it off and
  // reports success.
  WriteBE16(&claimed[4], 300);
  link_->learnRecord = claimed;
  // The 16 extra bytes are a guard zone that shows a write past the 1032.
  std::vector<uint8_t> buffer(1032 + 16, 0xEE);
  worker_->LearnIR(buffer.data(), 5000);
  std::optional<LearnOutcome> outcome = results_.Take();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->code.size(), 1032u);
  worker_->DeliverLearnResult(*outcome);
  EXPECT_EQ(done_, std::vector<bool>{true});
  EXPECT_TRUE(std::equal(claimed.begin(), claimed.begin() + 1032, buffer.begin()));
  EXPECT_EQ(buffer[1032], 0xEE);
}

// ---- Through the real library ----

class IrWorkerWithRemote : public ::testing::Test {
 protected:
  // The order of declaration matters: each path must exist before the environment variable below
  // it is set from it.
  test::TempDir config_;
  test::ScopedEnv xdg_{"XDG_CONFIG_HOME", config_.path()};
  test::ScopedEnv scale_{"KESTRO_TIME_SCALE", "100"};
  test::SimRemote remote_;
  test::ScopedEnv ports_{"KESTRO_PORTS", remote_.path()};
};

TEST_F(IrWorkerWithRemote, SendAndLearnGoThroughKestroUtil) {
  ASSERT_TRUE(remote_.ok());
  ResultQueue results;
  std::vector<bool> done;
  // The worker is declared after the queue and the vector its callbacks refer to, so it is
  // destroyed before them.
  IrWorker worker(MakeKestroUtilLink(), [&](LearnOutcome o) { results.Post(std::move(o)); },
                  [&](bool success) { done.push_back(success); });
  worker.Start();

  const std::vector<uint8_t> code = Code(2, 2);
  worker.SendIR(code.data(), 2, 5, false);
  // The simulated remote is polled, for up to about three seconds, because the send runs on the
  // worker's thread and SendIR returns before it is done.
  for (int i = 0; i < 300 && !remote_.IrSending(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(remote_.IrSending());
  const std::vector<uint8_t> received = remote_.IrCode();
  const std::vector<uint8_t> expected = Prefixed(2, 5, code);
  // The remote may hold more bytes than were sent, so only the leading part is compared. This
  // check keeps the range below within the received bytes.
  ASSERT_GE(received.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(received.begin(), received.begin() + static_cast<long>(expected.size())), expected);

  worker.StopIR();
  for (int i = 0; i < 300 && remote_.IrStops() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(remote_.IrStops(), 1u);
  EXPECT_FALSE(remote_.IrSending());

  remote_.SetLearnResult(Code(3, 1));
  std::vector<uint8_t> buffer(IrWorker::kLearnBytes, 0);
  worker.LearnIR(buffer.data(), 5000);
  // Longer than the default two seconds, as this learn passes through the real library and the
  // simulated remote.
  std::optional<LearnOutcome> outcome = results.Take(10s);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->success);
  worker.DeliverLearnResult(*outcome);
  EXPECT_EQ(done, std::vector<bool>{true});
  const std::vector<uint8_t> learned = Code(3, 1);
  EXPECT_TRUE(std::equal(learned.begin(), learned.end(), buffer.begin()));
  // The value given to LearnIR reaches the remote unchanged, and exactly once.
  EXPECT_EQ(remote_.LearnValues(), std::vector<int>{5000});
  EXPECT_TRUE(worker.Stop(5s));
}

TEST_F(IrWorkerWithRemote, LearnedCodeWithoutPairsIsAFailure) {
  ASSERT_TRUE(remote_.ok());
  ResultQueue results;
  IrWorker worker(MakeKestroUtilLink(), [&](LearnOutcome o) { results.Post(std::move(o)); }, {});
  worker.Start();
  // A bare 8-byte header with both counts 0. The exchange with the remote can succeed, yet a code
  // with nothing to send must count as a failed learn.
  remote_.SetLearnResult(Code(0, 0));
  std::vector<uint8_t> buffer(IrWorker::kLearnBytes, 0);
  worker.LearnIR(buffer.data(), 5000);
  std::optional<LearnOutcome> outcome = results.Take(10s);
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->success);
  EXPECT_TRUE(worker.Stop(5s));
}

}  // namespace
}  // namespace kestro::emushell
