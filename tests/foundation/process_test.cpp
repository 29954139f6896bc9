// Starting programs from argument vectors: arguments reach the program as they stand (no shell),
// the working folder is entered, and a program that cannot run is reported.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <iterator>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kestro/platform/process.h"

namespace kestro::platform {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kestro-process-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Waits (with a deadline) for a file the started program writes, and reads it.
  std::string WaitForFile(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(path.string() + ".done")) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "<time-out>";
  }
  fs::path dir_;
};

TEST_F(ProcessTest, ArgumentsReachTheProgramAsTheyStand) {
  // /bin/sh runs here only as the program under test: its script prints its arguments one a line.
  const fs::path out = dir_ / "out";
  ProcessStart start;
  start.argv = {"/bin/sh", "-c", "pwd > \"$1\"; shift; for a; do echo \"[$a]\"; done >> \"$0\"; : > \"$0.done\"",
                out.string(), out.string(), "a b", "$(touch injected)", "; rm -rf x", ""};
  start.workingFolder = dir_.string();
  std::string error;
  ASSERT_TRUE(StartDetachedProcess(start, &error)) << error;
  EXPECT_EQ(WaitForFile(out), dir_.string() + "\n[a b]\n[$(touch injected)]\n[; rm -rf x]\n[]\n");
  EXPECT_FALSE(fs::exists(dir_ / "injected"));
}

TEST_F(ProcessTest, ProgramsThatCannotRunAreReported) {
  const fs::path notExecutable = dir_ / "plain";
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  struct Case {
    std::vector<std::string> argv;
    std::string folder;
  };
  const Case cases[] = {
      {{(dir_ / "missing").string()}, ""},
      {{notExecutable.string()}, ""},
      {{"/bin/true"}, (dir_ / "no-such-folder").string()},
      {{}, ""},
      {{"/bin/true", std::string("a\0b", 3)}, ""},
  };
  const int errnos[] = {ENOENT, EACCES, ENOENT, 0, 0};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string error;
    int systemError = -1;
    EXPECT_FALSE(StartDetachedProcess({c.argv, c.folder}, &error, &systemError)) << (c.argv.empty() ? "" : c.argv[0]);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(systemError, errnos[i]) << i;
  }
  std::string error;
  EXPECT_TRUE(ProcessLauncher().Start({{"/bin/true"}, ""}, &error)) << error;
}

TEST_F(ProcessTest, TheProgramInheritsNoDescriptorsButTheStandardOnes) {
  // A descriptor the caller left open for its children (no close-on-exec).
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const fs::path out = dir_ / "fds";
  ProcessStart start;
  start.argv = {"/bin/sh", "-c", "exec > \"$0\"; ls /proc/$$/fd; : > \"$0.done\"", out.string()};
  std::string error;
  ASSERT_TRUE(StartDetachedProcess(start, &error)) << error;
  const std::string listed = WaitForFile(out);
  ::close(fds[0]);
  ::close(fds[1]);
  std::istringstream in(listed);
  for (std::string fd; in >> fd;) EXPECT_LE(std::stoi(fd), 2) << "inherited descriptor " << fd;
}

}  // namespace
}  // namespace kestro::platform
