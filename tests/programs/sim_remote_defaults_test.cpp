// kestro-simremote started without options is a remote that a self-downloading program written by the
// editor for the colour Zandor family (format 0x60301) accepts, and that the editor takes
// for that model.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "kestro/downloader/device_link.h"
#include "kestro/downloader/download_worker.h"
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
  ASSERT_TRUE(link->FindDevice());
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

}  // namespace
}  // namespace kestro::downloader
