#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "kestro/platform/removal_on_signal.h"
#include "support/test_support.h"

namespace kestro::platform {
namespace {

// Runs `body` in a child process and answers how it ended: the signal that ended it, or 1000 plus
// its exit status.
int EndOfChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
}

TEST(RemoveFileOnSignal, ASignalThatEndsTheProgramTakesTheFileWithIt) {
  const struct {
    const char* what;
    int signal;
    bool ignored;         // the program ignores the signal before it watches the file
    bool replaced;        // another file is put under the name before the signal
    bool released;        // the watch ended before the signal
    int end;              // how the program ends
    const char* left;     // what is under the name afterwards, or nullptr for nothing
  } cases[] = {
      {"SIGTERM", SIGTERM, false, false, false, SIGTERM, nullptr},
      {"SIGHUP", SIGHUP, false, false, false, SIGHUP, nullptr},
      {"SIGINT", SIGINT, false, false, false, SIGINT, nullptr},
      {"another file under the name", SIGTERM, false, true, false, SIGTERM, "other"},
      {"the watch over", SIGTERM, false, false, true, SIGTERM, "copy"},
      {"an ignored signal", SIGTERM, true, false, false, 1000, "copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string path = dir.File("!temp!.kvf");
    test::WriteFileBytes(path, {'c', 'o', 'p', 'y'});
    const int end = EndOfChild([&] {
      if (c.ignored) ::signal(c.signal, SIG_IGN);
      {
        RemoveFileOnSignal watch(path);
        if (!watch.watching()) ::_exit(3);
        if (c.replaced) {
          test::WriteFileBytes(dir.File("other"), {'o', 't', 'h', 'e', 'r'});
          std::filesystem::rename(dir.File("other"), path);
        }
        if (!c.released) ::raise(c.signal);
      }
      ::raise(c.signal);
    });
    EXPECT_EQ(end, c.end);
    if (c.left) {
      const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.left);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
  }
}

TEST(RemoveFileOnSignal, RemoveNowTakesOnlyTheFileWatched) {
  test::TempDir dir;
  const std::string path = dir.File("!temp!.kvf");
  test::WriteFileBytes(path, {'c'});
  {
    RemoveFileOnSignal watch(path);
    EXPECT_TRUE(watch.RemoveNow());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(watch.watching());
  }
  test::WriteFileBytes(path, {'c'});
  RemoveFileOnSignal watch(path);
  test::WriteFileBytes(dir.File("other"), {'o'});
  std::filesystem::rename(dir.File("other"), path);
  EXPECT_FALSE(watch.RemoveNow());
  EXPECT_EQ(test::ReadFileBytes(path), std::vector<uint8_t>{'o'});
  // Nothing to watch: a missing file and an empty path.
  EXPECT_FALSE(RemoveFileOnSignal(dir.File("missing")).watching());
  EXPECT_FALSE(RemoveFileOnSignal("").watching());
}

}  // namespace
}  // namespace kestro::platform
