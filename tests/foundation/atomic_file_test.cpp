#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "kestro/platform/atomic_file.h"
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

// A writer killed while it writes (the save of a large configuration cut short by kill -9) leaves
// the old file whole, whichever way it wrote and wherever the file lies. An unnamed temporary file
// goes with the process; a named one cannot, and is the one hidden file left beside the target.
TEST_P(AtomicFile, AWriterKilledWhileWritingLeavesNothingBehind) {
  enum How { kWrite, kStream };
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
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The new file written but not committed, the writer waits for good on a pipe nobody fills.
      const auto data = Pattern(1 << 20, 2);
      AtomicFileWriter w(path);
      bool wrote = false;
      if (c.how == kWrite) {
        wrote = w.Write(data.data(), data.size());
      } else if (std::FILE* f = w.stream()) {
        wrote = std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0;
      }
      const char mark = wrote ? 'w' : 'x';
      (void)!::write(ready[1], &mark, 1);
      char none;
      (void)!::read(hold[0], &none, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char mark = 0;
    const ssize_t got = ::read(ready[0], &mark, 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(hold[1]);
    ASSERT_EQ(got, 1);
    ASSERT_EQ(mark, 'w') << "the child could not write";
    ASSERT_TRUE(WIFSIGNALED(status));
    if (c.target_exists) {
      EXPECT_EQ(test::ReadFileBytes(real), old);
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("real"))) {
      left.push_back(e.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected;
    if (c.target_exists) expected.push_back("big.kvf");
    if (named()) {
      ASSERT_FALSE(left.empty());
      EXPECT_EQ(left[0].rfind(".big.kvf.", 0), 0u) << left[0];
      EXPECT_EQ(left[0].size(), std::string(".big.kvf.XXXXXX").size()) << left[0];
      expected.insert(expected.begin(), left[0]);
    }
    EXPECT_EQ(left, expected);
    EXPECT_EQ(CountEntries(dir.path()), c.through_link ? 2u : 1u);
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
