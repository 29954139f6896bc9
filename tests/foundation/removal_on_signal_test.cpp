#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "kestro/platform/atomic_file.h"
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
      // The row's own disposition, whatever the test was started with (a shell's background job
      // ignores SIGINT, nohup SIGHUP).
      ::signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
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

// A program's own file written with a watch made before the write: a signal that comes while the new
// file has only its hidden temporary name, or once it has its own, leaves the folder as it was, and
// a file the name led to before is not touched. Both ways a writer takes (an unnamed temporary
// file, or one named from the start).
int g_signal_at_hidden_name = 0;
void RaiseAtHiddenName(const char*) { ::raise(g_signal_at_hidden_name); }

TEST(RemoveFileOnSignal, AWatchMadeBeforeTheWriteCoversTheNewFileThroughout) {
  const struct {
    const char* what;
    bool unnamed;
    bool at_hidden_name;  // else once the write returned
    bool link_there;      // a link to a file outside the folder at the name
  } cases[] = {
      {"unnamed, at the hidden name", true, true, false},
      {"unnamed, written", true, false, false},
      {"named, at the hidden name", false, true, false},
      {"named, written", false, false, false},
      {"unnamed, written over a link", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    test::WriteFileBytes(dir.File("notes.txt"), {'n'});
    const std::string path = dir.File("folder/!Temp!.kvf");
    if (c.link_there) {
      ASSERT_EQ(::symlink("../notes.txt", path.c_str()), 0);
    }
    const int end = EndOfChild([&] {
      AllowUnnamedTemporaryFiles(c.unnamed);
      RemoveFileOnSignal watch;
      g_signal_at_hidden_name = SIGTERM;
      if (c.at_hidden_name) SetHiddenNameHookForTests(RaiseAtHiddenName);
      if (!WriteOwnFile(path, std::string("configuration"), nullptr, &watch)) ::_exit(3);
      // The signal at the hidden name ends the write; a write that returned means it never came.
      if (c.at_hidden_name) ::_exit(4);
      ::raise(SIGTERM);
    });
    EXPECT_EQ(end, SIGTERM);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("folder")), {}), 0);
    EXPECT_EQ(test::ReadFileBytes(dir.File("notes.txt")), std::vector<uint8_t>{'n'});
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
  {
    RemoveFileOnSignal watch(path);
    test::WriteFileBytes(dir.File("other"), {'o'});
    std::filesystem::rename(dir.File("other"), path);
    EXPECT_FALSE(watch.RemoveNow());
    EXPECT_EQ(test::ReadFileBytes(path), std::vector<uint8_t>{'o'});
  }
  // The copy removed by someone else and another file made under the name: the file system may give
  // the new file the removed one's inode number, yet it is not the file watched. The set-up is made
  // again until a new file gets that number (each time a few new files are made, kept until the
  // end, and the one with the number is moved under the name); a file system that never gives it
  // while the file is watched leaves the row without that case, and says so.
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a regular file");
    const std::string others = dir.File("others");
    std::filesystem::create_directory(others);
    std::unique_ptr<RemoveFileOnSignal> watch;
    bool reused = false;
    for (int setup = 0; setup < 20 && !reused; ++setup) {
      test::WriteFileBytes(path, {'c'});
      struct stat removed {};
      ASSERT_EQ(::lstat(path.c_str(), &removed), 0);
      watch = std::make_unique<RemoveFileOnSignal>(path);
      ASSERT_TRUE(watch->watching());
      ASSERT_EQ(::unlink(path.c_str()), 0);
      for (int n = 0; n < 8 && !reused; ++n) {
        const std::string other = others + "/" + std::to_string(setup) + "-" + std::to_string(n);
        if (fifo) {
          ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
        } else {
          test::WriteFileBytes(other, {'o'});
        }
        struct stat made {};
        ASSERT_EQ(::lstat(other.c_str(), &made), 0);
        if (made.st_dev == removed.st_dev && made.st_ino == removed.st_ino) {
          ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
          reused = true;
        }
      }
    }
    if (!reused) {
      std::cout << "[ NOTE ] " << (fifo ? "FIFO" : "regular file")
                << ": in 20 set-ups no new file got the watched file's inode number; the row checks another "
                   "number's file only"
                << std::endl;
      if (fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      } else {
        test::WriteFileBytes(path, {'o'});
      }
    }
    EXPECT_FALSE(watch->RemoveNow());
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << "another's file was removed";
    EXPECT_EQ(S_ISFIFO(st.st_mode), fifo);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    watch.reset();
    std::filesystem::remove_all(others);
  }
  // Nothing to watch: a missing file and an empty path.
  EXPECT_FALSE(RemoveFileOnSignal(dir.File("missing")).watching());
  EXPECT_FALSE(RemoveFileOnSignal("").watching());
}

}  // namespace
}  // namespace kestro::platform
