#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>

#include "kestro/platform/atomic_file.h"
#include "kestro/platform/profile_file.h"
#include "kestro/platform/settings_store.h"
#include "support/test_support.h"

namespace kestro::platform {
namespace {

size_t CountEntries(const std::string& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// Every writer test runs both ways a writer can take: an unnamed temporary file that gets its name
// only at the commit (where the system has unnamed files and /proc), and a hidden file named from the
// start (where it has not).
enum class Way { kUnnamed, kNamed };
void PrintTo(Way way, std::ostream* os) { *os << (way == Way::kUnnamed ? "unnamed" : "named"); }

class AtomicFile : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override { AllowUnnamedTemporaryFiles(GetParam() == Way::kUnnamed); }
  void TearDown() override { AllowUnnamedTemporaryFiles(true); }
  bool named() const { return GetParam() == Way::kNamed; }
};

INSTANTIATE_TEST_SUITE_P(Ways, AtomicFile, ::testing::Values(Way::kUnnamed, Way::kNamed),
                         [](const ::testing::TestParamInfo<Way>& way) {
                           return std::string(way.param == Way::kUnnamed ? "Unnamed" : "Named");
                         });

// The writer's file is the one way it is taken, and it is not handed to programs started while it
// is open.
TEST_P(AtomicFile, TakesItsWayAndClosesOnExec) {
  test::TempDir dir;
  AtomicFileWriter w(dir.File("a.kvf"));
  ASSERT_TRUE(w.ok()) << w.error();
  const int flags = ::fcntl(w.fd(), F_GETFD);
  ASSERT_GE(flags, 0);
  EXPECT_TRUE(flags & FD_CLOEXEC);
  // The stream writes through a descriptor of its own: close-on-exec too.
  std::FILE* stream = w.stream();
  ASSERT_NE(stream, nullptr);
  const int stream_flags = ::fcntl(::fileno(stream), F_GETFD);
  ASSERT_GE(stream_flags, 0);
  EXPECT_TRUE(stream_flags & FD_CLOEXEC) << "the stream's descriptor is inherited by programs started meanwhile";
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  if (named()) {
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(".a.kvf.", 0), 0u) << names[0];
    EXPECT_EQ(w.temp_path(), dir.File(names[0]));
  } else {
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(w.temp_path(), "");
  }
}

TEST_P(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const std::string target = dir.File("a.kvf");
  test::WriteFileBytes(target, {1, 2, 3});
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomically(target, std::vector<uint8_t>{9, 8}));
  EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{9, 8}));
  EXPECT_EQ(CountEntries(dir.path()), 1u);
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_P(AtomicFile, AnAbandonedWriterLeavesTheOldFileWhole) {
  test::TempDir dir;
  const std::string target = dir.File("a.kvf");
  test::WriteFileBytes(target, {1, 2, 3});
  {
    AtomicFileWriter w(target);
    ASSERT_TRUE(w.Write("xyz", 3));
  }
  EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

TEST_P(AtomicFile, MissingFolderFailsWithAMessage) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/file"), std::string("x"), &error));
  EXPECT_NE(error.find("no/such/file"), std::string::npos);
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed);
  return v;
}

// A full disk met while writing, at the last flush or through the one-call form: no rename, the old
// file stays byte for byte and no temporary file is left.
TEST_P(AtomicFile, AFailedWriteOrFlushKeepsTheOldFile) {
  enum How { kWrite, kStream, kStreamLastFlush, kWholeFile };
  const struct Case {
    How how;
    size_t size;
  } cases[] = {
      {kWrite, 150000},
      {kStream, 150000},
      {kStreamLastFlush, 53248 + 100},  // full stdio buffers fit; only the rest fails, in Commit()
      {kWholeFile, 150000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    test::TempDir dir;
    const std::string target = dir.File("home.kvf");
    const auto old = Pattern(150000, 1);
    test::WriteFileBytes(target, old);
    const auto data = Pattern(c.size, 2);
    bool committed = true;
    std::string error;
    {
      test::ScopedFileSizeLimit full(53248);
      if (c.how == kWholeFile) {
        committed = WriteFileAtomically(target, data, &error);
      } else {
        AtomicFileWriter w(target);
        ASSERT_TRUE(w.ok());
        if (c.how == kWrite) {
          EXPECT_FALSE(w.Write(data.data(), data.size()));
        } else {
          std::FILE* f = w.stream();
          ASSERT_NE(f, nullptr);
          for (size_t i = 0; i < data.size(); i += 100) {
            (void)std::fwrite(data.data() + i, 1, std::min<size_t>(100, data.size() - i), f);
          }
          EXPECT_EQ(w.ok(), c.how == kStreamLastFlush);
        }
        committed = w.Commit();
        error = w.error();
      }
    }
    EXPECT_FALSE(committed);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(test::ReadFileBytes(target), old);
    EXPECT_EQ(CountEntries(dir.path()), 1u);
  }
}

TEST_P(AtomicFile, ACallersFailureRefusesTheCommit) {
  test::TempDir dir;
  const std::string target = dir.File("a.kvf");
  test::WriteFileBytes(target, {1, 2, 3});
  AtomicFileWriter w(target);
  ASSERT_TRUE(w.Write("xyz", 3));
  w.Fail("the source ended early");
  EXPECT_FALSE(w.Commit());
  EXPECT_EQ(w.error(), "the source ended early");
  EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{1, 2, 3}));
}

// A write of a symbolic link replaces the file it leads to; the link stays as it was.
TEST_P(AtomicFile, WritesThroughSymbolicLinks) {
  const struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name -> what it holds
    bool target_exists;
  } cases[] = {
      {"absolute", {{"link.kvf", "@/real/home.kvf"}}, true},
      {"relative", {{"link.kvf", "real/home.kvf"}}, true},
      {"chain", {{"link.kvf", "mid.kvf"}, {"mid.kvf", "real/../real/home.kvf"}}, true},
      {"dangling", {{"link.kvf", "real/home.kvf"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    const std::string real = dir.File("real/home.kvf");
    if (c.target_exists) {
      test::WriteFileBytes(real, {1, 2, 3});
      ::chmod(real.c_str(), 0600);
    }
    for (const auto& [name, to] : c.links) {
      const std::string held = to[0] == '@' ? dir.path() + to.substr(1) : to;
      ASSERT_EQ(::symlink(held.c_str(), dir.File(name).c_str()), 0);
    }
    EXPECT_EQ(ResolveWriteTarget(dir.File("link.kvf")).find(dir.path()), 0u);
    ASSERT_TRUE(WriteFileAtomically(dir.File("link.kvf"), std::vector<uint8_t>{7, 7}));
    EXPECT_EQ(test::ReadFileBytes(real), (std::vector<uint8_t>{7, 7}));
    for (const auto& [name, to] : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(dir.File(name))) << name;
    }
    struct stat st {};
    ::stat(real.c_str(), &st);
    if (c.target_exists) {
      EXPECT_EQ(st.st_mode & 0777, 0600u) << "the target's mode is kept";
    }
    EXPECT_EQ(CountEntries(dir.File("real")), 1u) << "no temporary file left";
  }
}

// The descriptors of the pipes a writer stopped by a hook reports on and waits on.
int g_stopped_report = -1;
int g_stopped_hold = -1;
void StopWithMark(char mark) {
  (void)!::write(g_stopped_report, &mark, 1);
  char none;
  (void)!::read(g_stopped_hold, &none, 1);
}
void StopAtHiddenName(const char*) { StopWithMark('h'); }

// Runs `job` in a child process that stops for good once it reported a mark (StopWithMark), then
// kills it (SIGKILL). The mark, or 0 when none came or the child was not killed by it.
char KillOnceStopped(const std::function<void()>& job) {
  int ready[2], hold[2];
  if (::pipe(ready) != 0) return 0;
  if (::pipe(hold) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return 0;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    g_stopped_report = ready[1];
    g_stopped_hold = hold[0];
    job();
    StopWithMark('e');  // the job ended without stopping
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  char mark = 0;
  if (child < 0 || ::read(ready[0], &mark, 1) != 1) mark = 0;
  int status = 0;
  if (child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::close(ready[0]);
  ::close(hold[1]);
  return child > 0 && WIFSIGNALED(status) ? mark : 0;
}

// A writer killed while it writes (the save of a large configuration cut short by kill -9), or right
// after its temporary file got its hidden name, leaves the old file whole, whichever way it wrote and
// wherever the file lies. An unnamed temporary file goes with the process; a named one cannot, and is
// the one hidden file left beside the target, until the next save of the same file takes it away.
TEST_P(AtomicFile, AWriterKilledWhileWritingLeavesNothingBehind) {
  enum How { kWrite, kStream, kAtHiddenName };
  const struct Case {
    const char* name;
    How how;
    bool through_link;
    bool target_exists;
  } cases[] = {
      {"write", kWrite, false, true},
      {"stream", kStream, false, true},
      {"through a link", kWrite, true, true},
      {"new file", kWrite, false, false},
      {"right after the hidden name is made", kAtHiddenName, false, true},
      {"right after the hidden name is made, through a link", kAtHiddenName, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("real"));
    const std::string real = dir.File("real/big.kvf");
    const auto old = Pattern(150000, 1);
    if (c.target_exists) test::WriteFileBytes(real, old);
    std::string path = real;
    if (c.through_link) {
      path = dir.File("big.kvf");
      ASSERT_EQ(::symlink("real/big.kvf", path.c_str()), 0);
    }
    // The new file written but not committed, the writer stops for good; or the writer stops the
    // same way in the hook, once the hidden name is there.
    const char mark = KillOnceStopped([&] {
      if (c.how == kAtHiddenName) SetHiddenNameHookForTests(StopAtHiddenName);
      const auto data = Pattern(1 << 20, 2);
      AtomicFileWriter w(path);
      bool wrote = false;
      if (c.how == kStream) {
        if (std::FILE* f = w.stream()) {
          wrote = std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0;
        }
      } else {
        wrote = w.Write(data.data(), data.size());
      }
      if (c.how == kAtHiddenName) (void)w.Commit();
      StopWithMark(wrote ? 'w' : 'x');
    });
    ASSERT_EQ(mark, c.how == kAtHiddenName ? 'h' : 'w') << "the child could not write";
    if (c.target_exists) {
      EXPECT_EQ(test::ReadFileBytes(real), old);
    }
    auto left = [&dir] {
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir.File("real"))) {
        names.push_back(e.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      return names;
    };
    std::vector<std::string> expected;
    if (c.target_exists) expected.push_back("big.kvf");
    const std::vector<std::string> killed = left();
    if (named() || c.how == kAtHiddenName) {
      ASSERT_FALSE(killed.empty());
      EXPECT_EQ(killed[0].rfind(".big.kvf.kestro-", 0), 0u) << killed[0];
      EXPECT_EQ(killed[0].size(), std::string(".big.kvf.kestro-XXXXXX").size()) << killed[0];
      expected.insert(expected.begin(), killed[0]);
    }
    EXPECT_EQ(killed, expected);
    EXPECT_EQ(CountEntries(dir.path()), c.through_link ? 2u : 1u);

    // The next save of the same file takes away what the killed writer left.
    ASSERT_TRUE(WriteFileAtomically(path, std::vector<uint8_t>{5, 5}));
    EXPECT_EQ(test::ReadFileBytes(real), (std::vector<uint8_t>{5, 5}));
    EXPECT_EQ(left(), std::vector<std::string>{"big.kvf"}) << "a hidden file is left beside the file";
  }
}

// A save takes away only the hidden files a writer of its own target left, under the writers' own
// marked name, that no writer holds: a running writer's temporary file stays (and that writer still
// commits). Everything else stays byte for byte: a user's own hidden copy of exactly the shape
// ".NAME." + six letters (".a.kvf.backup"), another program's file in progress of that shape (as
// rsync writes beside its target), held open but unlocked, names with the mark but not its shape,
// another user's file, links and folders under the marked name, and another target's files.
TEST_P(AtomicFile, ASaveRemovesOnlyHiddenFilesNoWriterHolds) {
  test::TempDir dir;
  const std::string target = dir.File("a.kvf");
  std::vector<std::string> others = {
      ".a.kvf.backup",           ".a.kvf.Xy12Zq",          ".a.kvf.Left00",          ".a.kvf.swp",
      ".a.kvf.ABCDEFG",          ".a.kvf.ABC-EF",          ".b.kvf.ABCDEF",          "a.kvf.ABCDEF",
      ".a.kvf.kestro-ABCDEFG",   ".a.kvf.kestro-ABC-EF",   ".b.kvf.kestro-ABCDEF",   "a.kvf.kestro-ABCDEF",
      ".a.kvf.kestro-LINK00",    ".a.kvf.kestro-DIR000",   ".a.kvf.kestro-copy-ABCDEF"};
  // Another user's file under the marked name is not this writer's; only root can make one here.
  const bool other_user = ::geteuid() == 0;
  if (other_user) {
    others.push_back(".a.kvf.kestro-Other0");
  } else {
    std::printf("not run as root: the row of another user's file under the marked name was left out (only root "
                "can make another user's file)\n");
  }
  for (const std::string& name : others) {
    if (name == ".a.kvf.kestro-LINK00") {
      ASSERT_EQ(::symlink("a.kvf", dir.File(name).c_str()), 0);
    } else if (name == ".a.kvf.kestro-DIR000") {
      std::filesystem::create_directory(dir.File(name));
    } else {
      test::WriteFileBytes(dir.File(name), {'k', 'e', 'e', 'p'});
    }
  }
  if (other_user) {
    ASSERT_EQ(::chown(dir.File(".a.kvf.kestro-Other0").c_str(), test::kOtherUser, test::kOtherUser), 0);
  }
  test::WriteFileBytes(dir.File(".a.kvf.kestro-Left00"), {1});  // a killed writer's

  // Another program writes ".a.kvf.Xy12Zq" and holds it open, without a lock, until it is told.
  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(hold[1]);
    ::close(ready[0]);
    const int fd = ::open(dir.File(".a.kvf.Xy12Zq").c_str(), O_RDWR);
    const char mark = fd >= 0 ? 'o' : 'x';
    (void)!::write(ready[1], &mark, 1);
    char none;
    (void)!::read(hold[0], &none, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  char mark = 0;
  ASSERT_EQ(::read(ready[0], &mark, 1), 1);
  ASSERT_EQ(mark, 'o');

  AtomicFileWriter running(target, NameRule::kUsersFile);
  ASSERT_TRUE(running.Write("run", 3));
  ASSERT_TRUE(WriteFileAtomically(target, std::string("later")));
  ::close(hold[1]);
  int status = 0;
  ::waitpid(holder, &status, 0);
  ::close(ready[0]);

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = others;
  expected.push_back("a.kvf");
  if (named()) expected.push_back(running.temp_path().substr(dir.path().size() + 1));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  for (const std::string& name : others) {
    if (name == ".a.kvf.kestro-LINK00" || name == ".a.kvf.kestro-DIR000") continue;
    EXPECT_EQ(test::ReadFileBytes(dir.File(name)), (std::vector<uint8_t>{'k', 'e', 'e', 'p'})) << name;
  }
  ASSERT_TRUE(running.Commit()) << running.error();
  EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{'r', 'u', 'n'}));
}

// The calls a test puts in place of flock: a file system that gives no locks, and one that fails.
int g_lock_error = 0;
int RefusedLock(int, int) {
  errno = g_lock_error;
  return -1;
}
struct RestoreLock {
  ~RestoreLock() { SetLockCallForTests(nullptr); }
};

// A lock the file system cannot give (NFS without its lock service answers ENOLCK) is no reason to
// refuse the save: it is written unlocked, and the folder then holds the target alone. Any other
// failure of the lock fails the save with its reason, and leaves nothing beside the old file, with
// the writer's own or the one-call form; the same holds for the settings store and every other
// writer, which write through it.
TEST_P(AtomicFile, ALockTheFileSystemCannotGiveIsNoFailedSave) {
  RestoreLock restore;
  SetLockCallForTests(RefusedLock);
  const struct Case {
    int error;
    bool saved;
  } cases[] = {{ENOLCK, true}, {EOPNOTSUPP, true}, {EINVAL, true}, {EIO, false}, {EBADF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    g_lock_error = c.error;
    test::TempDir dir;
    const std::string target = dir.File("conf.kvf");
    test::WriteFileBytes(target, {1, 2, 3});
    for (int save = 0; save < 2; ++save) {
      std::string error;
      const bool saved = WriteFileAtomically(target, std::vector<uint8_t>{9, 8, static_cast<uint8_t>(save)}, &error);
      EXPECT_EQ(saved, c.saved) << error;
      if (c.saved) {
        EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{9, 8, static_cast<uint8_t>(save)}));
      } else {
        EXPECT_EQ(error, "cannot create a temporary file beside " + target + ": " + std::strerror(c.error));
        EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{1, 2, 3}));
      }
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"conf.kvf"});
    }
  }
}

// Runs a save of `path` as another user; what it said ("saved" or the writer's message).
std::string SaveAsOtherUser(const std::string& path, bool unnamed) {
  const std::optional<std::string> said = test::RunAsOtherUser([&] {
    AllowUnnamedTemporaryFiles(unnamed);
    std::string error;
    return WriteFileAtomically(path, std::string("second user's"), &error) ? std::string("saved") : error;
  });
  return said ? *said : "the other user's save did not run";
}

// A user's file this user may not write is refused, named, and stays as it was: one marked
// read-only (no write permission for anyone, as its owner left it).
TEST_P(AtomicFile, AFileThisUserMayNotWriteIsRefused) {
  test::TempDir dir;
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  {
    SCOPED_TRACE("marked read-only");
    const std::string target = dir.File("marked.kvf");
    test::WriteFileBytes(target, old);
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(target, std::string("new"), &error));
    EXPECT_EQ(error, "cannot write " + target + ": the file is read-only");
    EXPECT_EQ(test::ReadFileBytes(target), old);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
  }
}

// Another user's file in a folder anyone may write, that this user may not write, saved by a second
// user: refused and kept as it was (the rename would have replaced it); the second user's own file
// there is saved.
TEST_P(AtomicFile, AnotherUsersFileThisUserMayNotWriteIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "not run as root: only root can save as a second user";
  test::TempDir dir;
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  {
    SCOPED_TRACE("another user's file in a folder anyone may write");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string target = dir.File("conf.kvf");
    test::WriteFileBytes(target, old);
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    EXPECT_EQ(SaveAsOtherUser(target, !named()), "cannot write " + target + ": the file is read-only");
    EXPECT_EQ(test::ReadFileBytes(target), old);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "the file changed hands";
    // The same user may write a file of their own there.
    const std::string own = dir.File("own.kvf");
    test::WriteFileBytes(own, old);
    ASSERT_EQ(::chown(own.c_str(), test::kOtherUser, test::kOtherUser), 0);
    EXPECT_EQ(SaveAsOtherUser(own, !named()), "saved");
    EXPECT_EQ(test::ReadFileBytes(own), (std::vector<uint8_t>{'s', 'e', 'c', 'o', 'n', 'd', ' ', 'u', 's', 'e', 'r', '\'', 's'}));
  }
}

// A file whose name is as long as the file system takes (248 to 255 bytes, where the hidden name
// would pass the limit) is saved, and a killed writer's leftover of it goes with the next save. A
// writable file in a folder this user may not write is refused with the reason: the folder, named,
// must be writable for a safe save.
TEST_P(AtomicFile, LongNamesSaveAndAnUnwritableFolderIsNamed) {
  for (size_t length : {240u, 248u, 250u, 255u}) {
    SCOPED_TRACE(length);
    test::TempDir dir;
    // Two-byte characters after the first byte: a cut falls inside one for some lengths.
    std::string name = "c";
    while (name.size() + 2 <= length) name += "\xC3\xA9";
    while (name.size() < length) name += 'x';
    const std::string target = dir.File(name);
    test::WriteFileBytes(target, {1});
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target, std::string("long"), &error)) << error;
    EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{'l', 'o', 'n', 'g'}));
    EXPECT_EQ(CountEntries(dir.path()), 1u);
    // A writer killed after its file got its hidden name leaves that name (made here from a writer's
    // own, kept under it once the writer let go); the next save takes it away.
    std::string hidden;
    {
      AllowUnnamedTemporaryFiles(false);
      AtomicFileWriter w(target);
      AllowUnnamedTemporaryFiles(GetParam() == Way::kUnnamed);
      ASSERT_TRUE(w.ok()) << w.error();
      hidden = w.temp_path();
      const std::string own = hidden.substr(dir.path().size() + 1);
      EXPECT_LE(own.size(), 255u);
      EXPECT_EQ(own.substr(own.size() - 14, 8), ".kestro-") << own;
      ASSERT_EQ(::link(hidden.c_str(), dir.File(".left").c_str()), 0);
    }
    ASSERT_EQ(::rename(dir.File(".left").c_str(), hidden.c_str()), 0);
    EXPECT_EQ(CountEntries(dir.path()), 2u);
    ASSERT_TRUE(WriteFileAtomically(target, std::string("again"), &error)) << error;
    EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{'a', 'g', 'a', 'i', 'n'}));
    EXPECT_EQ(CountEntries(dir.path()), 1u);
  }
  KESTRO_ROWS_NEEDING_ROOT("the row of a folder another user may not write");
  test::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string target = dir.File("conf.kvf");
  test::WriteFileBytes(target, {'o', 'l', 'd'});
  ASSERT_EQ(::chown(target.c_str(), test::kOtherUser, test::kOtherUser), 0);
  EXPECT_EQ(SaveAsOtherUser(target, !named()),
            "cannot save " + target + ": the folder " + dir.path() + " must be writable for a safe save (" +
                std::strerror(EACCES) + ")");
  EXPECT_EQ(test::ReadFileBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(CountEntries(dir.path()), 1u);
}

// A file under a name the program chose is made new: whatever is at the name (a link to a file
// outside the folder, a dangling link, a FIFO, another's file) is replaced and never written
// through; the file a link leads to keeps its bytes, nothing appears where a dangling one leads. A
// folder at the name is refused, named.
TEST_P(AtomicFile, AFileUnderTheProgramsOwnNameIsMadeNew) {
  enum What { kLinkToFile, kDanglingLink, kFifo, kFile, kFolder, kNothing };
  const struct Case {
    const char* name;
    What what;
  } cases[] = {
      {"a link to a file outside", kLinkToFile}, {"a dangling link to outside", kDanglingLink},
      {"a FIFO", kFifo},                         {"a file", kFile},
      {"a folder", kFolder},                     {"nothing", kNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    test::WriteFileBytes(dir.File("notes.txt"), {'n', 'o', 't', 'e', 's'});
    const std::string own = dir.File("folder/!temp!.kvf");
    switch (c.what) {
      case kLinkToFile: ASSERT_EQ(::symlink("../notes.txt", own.c_str()), 0); break;
      case kDanglingLink: ASSERT_EQ(::symlink("../absent.kvf", own.c_str()), 0); break;
      case kFifo: ASSERT_EQ(::mkfifo(own.c_str(), 0600), 0); break;
      case kFile:
        test::WriteFileBytes(own, {0xEE});
        ::chmod(own.c_str(), 0600);  // a private file, as mkstemp makes it
        break;
      case kFolder: std::filesystem::create_directory(own); break;
      case kNothing: break;
    }
    std::string error;
    const bool written = WriteOwnFile(own, std::vector<uint8_t>{1, 2, 3}, &error);
    EXPECT_EQ(test::ReadFileBytes(dir.File("notes.txt")), (std::vector<uint8_t>{'n', 'o', 't', 'e', 's'}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("absent.kvf")));
    if (c.what == kFolder) {
      EXPECT_FALSE(written);
      EXPECT_EQ(error, "cannot replace " + own + ": Is a directory");
      EXPECT_TRUE(std::filesystem::is_directory(own));
      EXPECT_EQ(CountEntries(dir.File("folder")), 1u);
      continue;
    }
    ASSERT_TRUE(written) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(own)));
    EXPECT_EQ(test::ReadFileBytes(own), (std::vector<uint8_t>{1, 2, 3}));
    // A regular file's mode is kept; what replaces anything else has the usual mode, not the mode of
    // a file a link leads to.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.what == kFile ? 0600u : (0666u & ~mask));
    EXPECT_EQ(CountEntries(dir.File("folder")), 1u) << "no temporary file left";
    EXPECT_EQ(CountEntries(dir.path()), 2u);
  }
}

// Who may use a file: owner, group, mode and access ACL (its bytes as the file system keeps them).
struct Access {
  unsigned uid = 0, gid = 0, mode = 0;
  std::vector<char> acl;
  bool operator==(const Access& o) const { return uid == o.uid && gid == o.gid && mode == o.mode && acl == o.acl; }
};
void PrintTo(const Access& a, std::ostream* os) {
  *os << a.uid << ":" << a.gid << " mode " << std::oct << a.mode << std::dec << " ACL of " << a.acl.size() << " bytes";
}
Access AccessOf(const std::string& path) {
  Access a;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return a;
  a.uid = st.st_uid;
  a.gid = st.st_gid;
  a.mode = st.st_mode & 07777;
  char buf[256];
  const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", buf, sizeof buf);
  if (n > 0) a.acl.assign(buf, buf + n);
  return a;
}

// An access ACL as the file system keeps it: version 2, then each entry's tag, permissions and id
// (little-endian): the owner rw, the user 65534 rw, the owning group r, the mask rw, others r.
const std::vector<char> kAclOtherUserMayWrite = {
    2, 0, 0, 0,                                                  // version
    1, 0, 6, 0, '\xff', '\xff', '\xff', '\xff',                  // owner: rw
    2, 0, 6, 0, '\xfe', '\xff', 0, 0,                            // user 65534: rw
    4, 0, 4, 0, '\xff', '\xff', '\xff', '\xff',                  // owning group: r
    0x10, 0, 6, 0, '\xff', '\xff', '\xff', '\xff',               // mask: rw
    0x20, 0, 4, 0, '\xff', '\xff', '\xff', '\xff'};              // others: r

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each writer of the user's files: the one call, a stream, a key of the settings store, a profile.
enum class Writer { kOneCall, kStream, kSettingsKey, kProfile };
const Writer kWriters[] = {Writer::kOneCall, Writer::kStream, Writer::kSettingsKey, Writer::kProfile};
const char* NameOf(Writer w) {
  switch (w) {
    case Writer::kOneCall: return "one call";
    case Writer::kStream: return "stream";
    case Writer::kSettingsKey: return "settings key";
    case Writer::kProfile: return "profile";
  }
  return "";
}
// The file each writer writes in `folder`, its bytes before and after the save.
std::string WrittenFile(Writer w, const std::string& folder) {
  return w == Writer::kSettingsKey ? FileSettingsStore(folder).KeyFile("conf") : folder + "/conf.kvf";
}
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
std::vector<uint8_t> OldBytes(Writer w) {
  return Bytes(w == Writer::kSettingsKey ? "A\tdword\t1\n" : w == Writer::kProfile ? "[s]\nk=1\n" : "old bytes");
}
std::vector<uint8_t> NewBytes(Writer w) {
  switch (w) {
    case Writer::kOneCall: return Bytes("new bytes, longer than the old");
    case Writer::kStream: return Bytes("streamed");
    case Writer::kSettingsKey: return Bytes("A\tdword\t1\nB\tdword\t2\n");
    case Writer::kProfile: return Bytes("[s]\nk=2\n");
  }
  return {};
}
// Saves with writer `w` in `folder`: "saved" or what the writer said.
std::string SaveWith(Writer w, const std::string& folder) {
  const std::string file = WrittenFile(w, folder);
  std::string error;
  bool saved = false;
  switch (w) {
    case Writer::kOneCall: saved = WriteFileAtomically(file, NewBytes(w), &error); break;
    case Writer::kStream: {
      AtomicFileWriter writer(file);
      if (std::FILE* f = writer.stream()) std::fputs("streamed", f);
      saved = writer.Commit();
      error = writer.error();
      break;
    }
    case Writer::kSettingsKey:
      saved = FileSettingsStore(folder).Set("conf", "B", SettingValue::Dword(2), &error);
      break;
    case Writer::kProfile: saved = WriteProfileString(file, "s", "k", "2", &error); break;
  }
  return saved ? "saved" : error;
}
// What a save leaves in the folder beside the file: the lock file of a read-change-write.
std::vector<std::string> LeftAfterSave(Writer w, const std::string& file) {
  const std::string name = file.substr(file.find_last_of('/') + 1);
  std::vector<std::string> names = {name};
  if (w == Writer::kSettingsKey || w == Writer::kProfile) names.push_back("." + name + ".lock");
  std::sort(names.begin(), names.end());
  return names;
}

// This user's own file keeps its ACL (an entry that lets another user write) and its mode through a
// save by each writer.
TEST_P(AtomicFile, AUsersFileKeepsItsACL) {
  for (Writer w : kWriters) {
    SCOPED_TRACE(NameOf(w));
    test::TempDir dir;
    const std::string file = WrittenFile(w, dir.path());
    std::filesystem::create_directories(FolderOf(file));
    test::WriteFileBytes(file, OldBytes(w));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(::setxattr(file.c_str(), "system.posix_acl_access", kAclOtherUserMayWrite.data(),
                         kAclOtherUserMayWrite.size(), 0),
              0)
        << std::strerror(errno);
    const Access before = AccessOf(file);
    ASSERT_EQ(before.mode, 0664u) << "the mask shows as the group's bits";
    EXPECT_EQ(SaveWith(w, dir.path()), "saved");
    EXPECT_EQ(test::ReadFileBytes(file), NewBytes(w));
    EXPECT_EQ(AccessOf(file), before);
    EXPECT_EQ(NamesIn(FolderOf(file)), LeftAfterSave(w, file));
  }
}

constexpr unsigned kDaemon = 1;  // another user, the owner of the files
constexpr unsigned kUsers = 100;  // a group the saving user is in

// A file of another user's that the saving user may write (as a member of its group, through an ACL
// entry, in a sticky folder) is saved by each writer and keeps its owner, group, mode and ACL: the
// new bytes go into it in place, and nothing is left beside it.
TEST_P(AtomicFile, AnotherUsersFileThisUserMayWriteKeepsWhoMayUseIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "not run as root: only root can make another user's file and save as a second user";
  const struct Row {
    const char* name;
    unsigned folder_uid, folder_gid, folder_mode;
    unsigned file_gid, file_mode;
    bool acl;
  } rows[] = {
      {"a group member, in a folder shared through the group", kDaemon, kUsers, 02775, kUsers, 0664, false},
      {"an ACL entry", kDaemon, kUsers, 02775, kDaemon, 0644, true},
      {"a sticky folder", 0, 0, 01777, kUsers, 0664, false},
  };
  for (const Row& row : rows) {
    for (Writer w : kWriters) {
      SCOPED_TRACE(std::string(row.name) + ", " + NameOf(w));
      test::TempDir dir;
      ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
      const std::string shared = dir.File("shared");
      const std::string file = WrittenFile(w, shared);
      std::filesystem::create_directories(FolderOf(file));
      for (std::string folder = FolderOf(file); folder.size() >= shared.size(); folder = FolderOf(folder)) {
        ASSERT_EQ(::chown(folder.c_str(), row.folder_uid, row.folder_gid), 0);
        ASSERT_EQ(::chmod(folder.c_str(), row.folder_mode), 0);
      }
      test::WriteFileBytes(file, OldBytes(w));
      ASSERT_EQ(::chown(file.c_str(), kDaemon, row.file_gid), 0);
      ASSERT_EQ(::chmod(file.c_str(), row.file_mode), 0);
      if (row.acl) {
        ASSERT_EQ(::setxattr(file.c_str(), "system.posix_acl_access", kAclOtherUserMayWrite.data(),
                             kAclOtherUserMayWrite.size(), 0),
                  0)
            << std::strerror(errno);
      }
      const Access before = AccessOf(file);
      const bool unnamed = !named();
      const auto said = test::RunAsOtherUser(
          [&] {
            AllowUnnamedTemporaryFiles(unnamed);
            return SaveWith(w, shared);
          },
          {kUsers});
      EXPECT_EQ(said.value_or("the second user's save did not run"), "saved");
      EXPECT_EQ(test::ReadFileBytes(file), NewBytes(w));
      EXPECT_EQ(AccessOf(file), before);
      EXPECT_EQ(NamesIn(FolderOf(file)), LeftAfterSave(w, file));
    }
  }
}

void StopInPlace(const char*) { StopWithMark('p'); }

// A writer killed while it writes another user's file in place leaves the whole old bytes in the copy
// beside it; a later save keeps that copy.
TEST_P(AtomicFile, AWriterKilledWritingInPlaceLeavesTheOldBytesInACopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "not run as root: only root can make another user's file and save as a second user";
  test::TempDir dir;
  ASSERT_EQ(::chown(dir.path().c_str(), kDaemon, kUsers), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
  const std::string target = dir.File("big.kvf");
  const auto old = Pattern(200000, 1);
  test::WriteFileBytes(target, old);
  ASSERT_EQ(::chown(target.c_str(), kDaemon, kUsers), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
  const bool unnamed = !named();
  const char mark = KillOnceStopped([&] {
    const gid_t groups[] = {test::kOtherUser, kUsers};
    if (::setgroups(2, groups) != 0 || ::setgid(test::kOtherUser) != 0 || ::setuid(test::kOtherUser) != 0) ::_exit(2);
    AllowUnnamedTemporaryFiles(unnamed);
    SetInPlaceHookForTests(StopInPlace);
    AtomicFileWriter w(target);
    const auto data = Pattern(300000, 2);
    (void)(w.Write(data.data(), data.size()) && w.Commit());
  });
  ASSERT_EQ(mark, 'p') << "the writer did not stop in its in-place write";
  // The copy, and a named writer's own hidden file, are left beside the file.
  std::string copy;
  for (const std::string& name : NamesIn(dir.path())) {
    if (name == "big.kvf") continue;
    if (name.rfind(".big.kvf.kestro-copy-", 0) == 0) {
      EXPECT_EQ(name.size(), std::string(".big.kvf.kestro-copy-XXXXXX").size()) << name;
      EXPECT_TRUE(copy.empty()) << "a second copy " << name;
      copy = name;
    } else {
      EXPECT_TRUE(named() && name.rfind(".big.kvf.kestro-", 0) == 0) << name;
    }
  }
  ASSERT_FALSE(copy.empty()) << "no copy of the old bytes";
  EXPECT_EQ(test::ReadFileBytes(dir.File(copy)), old) << "the copy holds the whole old bytes";
  EXPECT_NE(test::ReadFileBytes(target), old) << "the kill came during the write";
  const auto said = test::RunAsOtherUser(
      [&] {
        AllowUnnamedTemporaryFiles(unnamed);
        std::string error;
        return WriteFileAtomically(target, std::string("again"), &error) ? std::string("saved") : error;
      },
      {kUsers});
  EXPECT_EQ(said.value_or("the second user's save did not run"), "saved");
  EXPECT_EQ(test::ReadFileBytes(target), Bytes("again"));
  EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{copy, "big.kvf"})) << "a save took away the copy of a killed writer";
}

// What is not a regular file under the user's name (a FIFO a program reads, also through a link; a
// device; a folder) is refused by each writer, named, and stays what it was.
TEST_P(AtomicFile, WhatIsNoRegularFileIsRefusedAndStays) {
  enum What { kFifo, kDevice, kFolder };
  const struct Case {
    const char* name;
    What what;
    bool through_link;
  } cases[] = {{"a FIFO with a reader", kFifo, false},
               {"a FIFO with a reader, through a link", kFifo, true},
               {"a null device", kDevice, false},
               {"a folder", kFolder, false}};
  for (const Case& c : cases) {
    if (c.what == kDevice && ::geteuid() != 0) {
      std::printf("not run as root: the row of %s did not run (only root can make a device node)\n", c.name);
      continue;
    }
    for (Writer w : {Writer::kOneCall, Writer::kStream}) {
      SCOPED_TRACE(std::string(c.name) + ", " + NameOf(w));
      test::TempDir dir;
      const std::string thing = dir.File("thing");
      int reader = -1;
      switch (c.what) {
        case kFifo:
          ASSERT_EQ(::mkfifo(thing.c_str(), 0666), 0);
          reader = ::open(thing.c_str(), O_RDONLY | O_NONBLOCK);
          ASSERT_GE(reader, 0);
          break;
        case kDevice: ASSERT_EQ(::mknod(thing.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno); break;
        case kFolder: std::filesystem::create_directory(thing); break;
      }
      struct stat before {};
      ASSERT_EQ(::lstat(thing.c_str(), &before), 0);
      const std::string path = dir.File("conf.kvf");
      if (c.through_link) {
        ASSERT_EQ(::symlink("thing", path.c_str()), 0);
      } else {
        ASSERT_EQ(::rename(thing.c_str(), path.c_str()), 0);
      }
      const std::string at = c.through_link ? thing : path;
      const std::string said = [&] {
        std::string error;
        if (w == Writer::kOneCall) return WriteFileAtomically(path, std::string("bytes"), &error) ? "saved" : error;
        AtomicFileWriter writer(path);
        if (std::FILE* f = writer.stream()) std::fputs("bytes", f);
        return writer.Commit() ? std::string("saved") : writer.error();
      }();
      EXPECT_EQ(said, "cannot write " + path + ": it is not a regular file");
      struct stat after {};
      ASSERT_EQ(::lstat(at.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_rdev, before.st_rdev);
      if (reader >= 0) {
        char buf[8];
        EXPECT_EQ(::read(reader, buf, sizeof buf), 0) << "bytes went into the FIFO";
        ::close(reader);
      }
      EXPECT_EQ(CountEntries(dir.path()), c.through_link ? 2u : 1u);
    }
  }
}

// Input from outside: a regular file up to the limit is read whole; a FIFO (whose open would wait
// for a writer for good), a device, a folder, a missing file and a file above the limit are
// refused at once, with the reason.
TEST(ReadRegularFile, ReadsRegularFilesUpToTheLimitAndRefusesEverythingElse) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("five"), {1, 2, 3, 4, 5});
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    uint64_t limit;
    ReadRefusal why;
  };
  const Case cases[] = {
      {dir.File("five"), 5, ReadRefusal::kNone},
      {dir.File("five"), 4, ReadRefusal::kTooLarge},
      {dir.File("fifo"), 1 << 20, ReadRefusal::kNotRegular},
      {"/dev/zero", 1 << 20, ReadRefusal::kNotRegular},
      {dir.path(), 1 << 20, ReadRefusal::kNotRegular},
      {dir.File("missing"), 1 << 20, ReadRefusal::kCannotOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
    std::vector<uint8_t> bytes{9};
    std::string error;
    ReadRefusal why = ReadRefusal::kReadFailed;
    const bool ok = ReadRegularFile(c.path, c.limit, &bytes, &error, &why);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(ok, c.why == ReadRefusal::kNone);
    if (ok) {
      EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    } else {
      EXPECT_TRUE(bytes.empty());
      EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace kestro::platform
