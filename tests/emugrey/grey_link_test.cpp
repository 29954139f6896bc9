// The grey IR link: the shell's IR worker in the grey form over the static link library, against
// the simulated remote.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "kestro/common/bytes.h"
#include "kestro/emugrey/grey_link.h"
#include "kestro/emushell/ir_worker.h"
#include "support/sim_remote.h"
#include "support/test_support.h"

namespace kestro::emugrey {
namespace {

using namespace std::chrono_literals;
using emushell::IrForm;
using emushell::IrWorker;
using emushell::LearnOutcome;

// Builds a record of big-endian 16-bit words: four header words, then 2 * (once + repeat) words
// counting up from 0x0201. Code(2, 1) has 4 + 6 words, 20 bytes. No two of the counted words are
// equal, so a dropped or shifted word shows in a comparison.
std::vector<uint8_t> Code(uint16_t once, uint16_t repeat) {
  std::vector<uint8_t> code;
  AppendBE16(code, 0x0000);
  AppendBE16(code, 0x006D);
  AppendBE16(code, once);
  AppendBE16(code, repeat);
  for (unsigned i = 0; i < 2u * (once + repeat); ++i) AppendBE16(code, static_cast<uint16_t>(0x0201 + i));
  return code;
}

class GreyLinkWithRemote : public ::testing::Test {
 protected:
  // The order of these members matters: config_ and remote_ must exist before the variables that
  // take their paths, and as members are destroyed in reverse, each variable goes before what it
  // names.
  test::TempDir config_;
  test::ScopedEnv xdg_{"XDG_CONFIG_HOME", config_.path()};
  test::ScopedEnv scale_{"KESTRO_TIME_SCALE", "100"};
  test::SimRemote remote_;
  test::ScopedEnv ports_{"KESTRO_PORTS", remote_.path()};
};

TEST_F(GreyLinkWithRemote, SendsTheCodeAloneAndLearns) {
  ASSERT_TRUE(remote_.ok());
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<LearnOutcome> result;
  std::vector<bool> done;
  // Declared after the mutex, the condition variable and the results, which its callbacks capture
  // by reference, so the worker is destroyed before them.
  IrWorker worker(
      MakeGreyDeviceLink(),
      [&](LearnOutcome o) {
        std::lock_guard<std::mutex> lock(mutex);
        result = std::move(o);
        cv.notify_all();
      },
      [&](bool success) { done.push_back(success); }, {}, IrForm::Grey);
  worker.Start();

  const std::vector<uint8_t> code = Code(2, 1);
  worker.SendIR(code.data(), 2, 5, false);
  // Polls for up to 300 * 10 ms, about 3 s, since the send reaches the remote asynchronously.
  for (int i = 0; i < 300 && !remote_.IrSending(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(remote_.IrSending());
  const std::vector<uint8_t> received = remote_.IrCode();
  // Has to stop the test on a short record: the range below would otherwise run past the end of
  // received.
  ASSERT_GE(received.size(), code.size());
  // No prefix bytes: the remote receives the record itself.
  EXPECT_EQ(std::vector<uint8_t>(received.begin(), received.begin() + static_cast<long>(code.size())), code);

  worker.StopIR();
  for (int i = 0; i < 300 && remote_.IrStops() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(remote_.IrStops(), 1u);

  remote_.SetLearnResult(Code(3, 0));
  std::vector<uint8_t> buffer(IrWorker::kGreyLearnBytes, 0);
  worker.LearnIR(buffer.data(), 5000);
  {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers an outcome that arrived before the wait began, and spurious wakeups.
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return result.has_value(); }));
  }
  EXPECT_TRUE(result->success);
  // The buffer and done are checked only after this call, which hands the outcome over on the
  // test's own thread.
  worker.DeliverLearnResult(*result);
  EXPECT_EQ(done, std::vector<bool>{true});
  const std::vector<uint8_t> learned = Code(3, 0);
  EXPECT_TRUE(std::equal(learned.begin(), learned.end(), buffer.begin()));
  EXPECT_TRUE(worker.Stop(5s));
}

}  // namespace
}  // namespace kestro::emugrey
