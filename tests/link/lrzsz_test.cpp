// Interoperation with an independent XMODEM implementation: lrzsz's sx and rx on the far end of a
// socat pty pair.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "kestro/link/device_link.h"
#include "kestro/platform/settings_store.h"
#include "kestro/platform/serial_port.h"
#include "link_test_util.h"
#include "support/test_support.h"

namespace kestro::link {
namespace {

using namespace linktest;

// Starts a program in `dir` with its standard input and output on `tty`; returns its pid.
pid_t StartOnTty(const std::vector<std::string>& argv, const std::string& tty, const std::string& dir) {
  // Everything the child needs is made before the fork: other threads may be running.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY);
  const int null = ::open("/dev/null", O_WRONLY);
  if (fd < 0 || null < 0) ::_exit(126);
  ::dup2(fd, 0);
  ::dup2(fd, 1);
  ::dup2(null, 2);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// The exit status of the program, or -1 when it had to be stopped after `seconds`.
int Wait(pid_t pid, int seconds = 30) {
  int status = 0;
  for (int i = 0; i < seconds * 100; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Two linked ptys made by socat: what is written to one arrives at the other.
class SocatPair {
 public:
  explicit SocatPair(const test::TempDir& dir) : a_(dir.File("a")), b_(dir.File("b")) {
    const std::string first = "pty,raw,echo=0,link=" + a_, second = "pty,raw,echo=0,link=" + b_;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execlp("socat", "socat", first.c_str(), second.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 500 && !(Exists(a_) && Exists(b_)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~SocatPair() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return Exists(a_) && Exists(b_); }
  const std::string& a() const { return a_; }
  const std::string& b() const { return b_; }

 private:
  std::string a_, b_;
  pid_t pid_ = -1;
};

// One end of a socat pair as our link's port, the other end for sx or rx.
struct Bench {
  test::TempDir dir;
  SocatPair pair{dir};
  platform::MemorySettingsStore store;
  std::unique_ptr<CSerialLink> link;
  int far_end = -1;

  explicit Bench(unsigned long timeout_ms) {
    if (!pair.ok()) return;
    store.CreateKey(platform::kSerialSettingsKey);
    store.SetString(platform::kSerialSettingsKey, "Ports", pair.a());
    link = std::make_unique<CSerialLink>(std::make_shared<platform::SystemSerialPorts>(&store), 100);
    if (!link->Open(0, timeout_ms)) link.reset();
    // Hold the far end open between runs, so that a program that ends does not hang up the pair.
    far_end = ::open(pair.b().c_str(), O_RDWR | O_NOCTTY);
  }
  ~Bench() {
    if (far_end >= 0) ::close(far_end);
  }
  bool ok() const { return link && far_end >= 0; }
};

class Lrzsz : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"socat", "sx", "rx"}) {
      if (!test::HaveProgram(p)) GTEST_SKIP() << p << " not installed";
    }
  }
  // 0, around the switch between block sizes, and enough 1024-byte blocks for the block number to
  // wrap past 255.
  const std::vector<size_t> sizes_ = {0, 896, 897, 1000, 1024, 1100, 5000, 300000};
  test::ScopedEnv no_env_ports_{"KESTRO_PORTS", ""};
};

TEST_F(Lrzsz, ReceiverTakesWhatSxSends) {
  Bench bench(1000);
  ASSERT_TRUE(bench.ok());
  for (size_t size : sizes_) {
    SCOPED_TRACE(size);
    const auto data = Pattern(size, static_cast<uint32_t>(size));
    const std::string file = bench.dir.File("send" + std::to_string(size));
    test::WriteFileBytes(file, data);
    const pid_t sx = StartOnTty({"sx", "-k", "-q", file}, bench.pair.b(), bench.dir.path());
    std::vector<uint8_t> buffer(size + 2048, 0xEE);
    EXPECT_TRUE(bench.link->ReceiveBuffer(buffer.data(), buffer.size()));
    ASSERT_EQ(Wait(sx), 0);
    const size_t got = bench.link->count();
    ASSERT_GE(got, size);
    EXPECT_EQ(got % 128, 0u);
    EXPECT_LT(got - size, 1024u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
    for (size_t i = size; i < got; ++i) ASSERT_EQ(buffer[i], 0x1A) << "sx pads with 0x1A";
  }
}

TEST_F(Lrzsz, RxTakesWhatTheSenderSends) {
  // rx acknowledges an EOT only after a second of silence and then ends at once, and its last ACK
  // mostly does not make it out of its terminal. The link therefore waits for the replies a little
  // longer than a second (so that its second EOT does not fall into rx's check), sends all three EOTs,
  // and each size runs on its own pair at the same time as the others.
  struct Run {
    size_t size = 0;
    bool sent = false;
    int exit_status = -2;
    unsigned long count = 0;
    std::vector<uint8_t> data, got;
  };
  std::vector<Run> runs;
  for (size_t size : sizes_) {
    if (size == 0) continue;  // rx does not take a transfer without any block
    Run run;
    run.size = size;
    runs.push_back(run);
  }
  std::vector<std::thread> threads;
  for (auto& run : runs) {
    threads.emplace_back([&run] {
      Bench bench(1500);
      if (!bench.ok()) return;
      run.data = Pattern(run.size, static_cast<uint32_t>(run.size) + 1);
      // rx takes a plain file name only (it refuses paths), so it runs in the folder.
      const std::string name = "recv";
      const pid_t rx = StartOnTty({"rx", "-c", "-q", name}, bench.pair.b(), bench.dir.path());
      run.sent = bench.link->SendBuffer(run.data.data(), run.data.size());
      run.exit_status = Wait(rx);
      run.count = bench.link->count();
      if (run.exit_status == 0) run.got = test::ReadFileBytes(bench.dir.File(name));
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& run : runs) {
    SCOPED_TRACE(run.size);
    EXPECT_TRUE(run.sent);
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.count, run.size);
    ASSERT_GE(run.got.size(), run.size);
    EXPECT_TRUE(std::equal(run.data.begin(), run.data.end(), run.got.begin()));
    for (size_t i = run.size; i < run.got.size(); ++i) ASSERT_EQ(run.got[i], 0x00) << "our padding";
    EXPECT_LT(run.got.size() - run.size, run.size < 897 ? 128u : 1024u);
  }
}

}  // namespace
}  // namespace kestro::link
