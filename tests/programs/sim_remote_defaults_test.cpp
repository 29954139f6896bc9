// kestro-simremote started without options is a remote that a self-downloading program written by the
// editor for the colour Zandor family (format 0x60301) accepts, and that the editor takes
// for that model.
#include <atomic>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "kestro/downloader/device_link.h"
#include "kestro/downloader/download_worker.h"
#include "kestro/platform/serial_port.h"
#include "support/test_support.h"

#ifndef KESTRO_SIMREMOTE
#error "KESTRO_SIMREMOTE must name the kestro-simremote program"
#endif

namespace kestro::downloader {
namespace {

// The program on pipes: it runs until its standard input closes.
class SimRemoteProgram {
 public:
  SimRemoteProgram() {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execl(KESTRO_SIMREMOTE, KESTRO_SIMREMOTE, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    // The first line is the device path.
    for (;;) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 20000) != 1) break;
      char c;
      if (::read(out[0], &c, 1) != 1 || c == '\n') break;
      path_ += c;
    }
    ::close(out[0]);
  }
  ~SimRemoteProgram() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  const std::string& path() const { return path_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string path_;
};

TEST(SimRemoteProgram, DefaultsSuitTheEditorsSelfDownloaders) {
  SimRemoteProgram remote;
  ASSERT_EQ(remote.path().rfind("/dev/", 0), 0u) << remote.path();
  test::ScopedEnv ports("KESTRO_PORTS", remote.path());
  std::unique_ptr<DeviceLink> link = MakeSerialDeviceLink();
  const std::atomic<bool> no_stop{false};
  ASSERT_TRUE(link->FindDevice(no_stop));
  uint32_t first = 0, second = 0;
  ASSERT_EQ(link->GetCapabilities("kvf", &first, &second), 0);
  // The format the editor writes for the Zandor family, in both words.
  EXPECT_EQ(first, 0x60301u);
  EXPECT_EQ(second, 0x60301u);
  // The self-downloader compares the remote's kind with its file's: colour (2) on both sides.
  EXPECT_EQ(GetDeviceConfigType(*link), 2);
  uint32_t file_format = 0;
  ASSERT_TRUE(GetFileFormat(test::ReadFileBytes(test::Fixture("kvf/rich_60301.kvf")), &file_format));
  EXPECT_EQ(ConfigTypeFromFormat(file_format), 2);
}

// In a child: gives up the administrator's right to pass over a device's exclusive mode, as a user
// without root rights has it; false when the system refuses.
bool DropAdministratorRight() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned bit = 1u << (CAP_SYS_ADMIN % 32);
  data[CAP_SYS_ADMIN / 32].effective &= ~bit;
  data[CAP_SYS_ADMIN / 32].permitted &= ~bit;
  data[CAP_SYS_ADMIN / 32].inheritable &= ~bit;
  return ::syscall(SYS_capset, &header, data) == 0;
}

// A child without that right opens the port through the platform's call: 0 when it opened, else
// the errno of a new open (SerialDeviceOpenError), 100 when the right could not be dropped. With
// `hold`, it writes one byte to `ready` once the port is open and waits to be killed.
pid_t OpenInChild(const std::string& path, int ready) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (!DropAdministratorRight()) ::_exit(100);
  platform::SerialOpenResult result;
  auto port = platform::OpenSerialDevice(path, 115200, &result);
  if (!port) {
    const int error = platform::SerialDeviceOpenError(path);
    ::_exit(error ? error : 101);
  }
  if (ready < 0) ::_exit(0);
  const char c = 'o';
  if (::write(ready, &c, 1) != 1) ::_exit(102);
  for (;;) ::pause();
}

int ExitOf(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A program that held the remote's link and was killed (Ctrl+C, kill) leaves it free: the next
// program of a user without root rights opens it, while the remote keeps its side open all along.
TEST(SimRemoteProgram, AProgramKilledWhileHoldingTheLinkLeavesItFree) {
  SimRemoteProgram remote;
  ASSERT_EQ(remote.path().rfind("/dev/", 0), 0u) << remote.path();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = OpenInChild(remote.path(), ready[1]);
  ::close(ready[1]);
  pollfd p{ready[0], POLLIN, 0};
  char c = 0;
  const bool opened = ::poll(&p, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  if (!opened) {
    ::kill(holder, SIGKILL);
    FAIL() << "the first program did not open the port: " << ExitOf(holder);
  }
  // While it holds the port, a second program is kept out.
  EXPECT_NE(ExitOf(OpenInChild(remote.path(), -1)), 0);
  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  EXPECT_EQ(ExitOf(holder), 200 + SIGKILL);
  const int next = ExitOf(OpenInChild(remote.path(), -1));
  EXPECT_EQ(next, 0) << (next > 0 && next < 100 ? std::strerror(next) : "");
}

}  // namespace
}  // namespace kestro::downloader
