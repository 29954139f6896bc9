#include <gtest/gtest.h>

#include "kestro/app/command_line.h"

namespace kestro::app {
namespace {

struct Case {
  std::vector<std::string> args;
  bool download;
  std::string file;
  int unsupported;
};

TEST(CommandLine, FlagsAndFile) {
  const Case cases[] = {
      {{"-d", "/data/x.kvf"}, true, "/data/x.kvf", 0},
      {{"-download", "/data/x.kvf"}, true, "/data/x.kvf", 0},
      {{"-D", "/data/x.kvf"}, false, "/data/x.kvf", 0},  // upper case is not matched
      {{"/data/x.kvf"}, false, "/data/x.kvf", 0},          // a Linux path is a file, not a flag
      {{"-u"}, false, "", 1},
      {{"-update", "relative.kvf"}, false, "relative.kvf", 1},
      {{"-U", "-u", "-uu"}, false, "", 2},
      {{"a.kvf", "b.kvf"}, false, "a.kvf", 0},              // the first plain argument is the file
      {{"-x", "-dfoo"}, true, "", 0},
      {{}, false, "", 0},
  };
  for (const Case& c : cases) {
    CEditorCommandLineInfo info;
    info.Parse(c.args);
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    EXPECT_EQ(info.downloadMode, c.download);
    EXPECT_EQ(info.fileName, c.file);
    EXPECT_EQ(info.unsupportedFlags, c.unsupported);
  }
}

// "-d" downloads the configuration named with it: without one the command line is a usage error,
// found before the program opens anything; with one, or without "-d", the program goes on.
TEST(CommandLine, DownloadModeNeedsAConfiguration) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"-d"}, 2},
      {{"-download"}, 2},
      {{"-d", ""}, 2},  // an empty name names no file
      {{"-d", "-u"}, 2},
      {{"-d", "/data/x.kvf"}, -1},
      {{"/data/x.kvf", "-d"}, -1},
      {{"/data/x.kvf"}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words{"/opt/kestro/bin/KestroEdit"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(CheckEditorArguments(static_cast<int>(words.size()), argv.data()), c.status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              c.status == 2 ? "usage: KestroEdit [CONFIGURATION.kvf] | -d CONFIGURATION.kvf\n" : "");
  }
}

TEST(CommandLine, UnsupportedText) {
  EXPECT_STREQ(kUnsupportedOptionText, "This option is no longer supported!\nPlease use a newer Update!");
}

}  // namespace
}  // namespace kestro::app

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "kestro/app/temp_file.h"
#include "support/test_support.h"

namespace kestro::app {
namespace {

TEST(TempFile, NewEmptyPrivateFileWithPrefix) {
  test::TempDir dir;
  const std::string a = MakeTempFileName(dir.path());
  const std::string b = MakeTempFileName(dir.path() + "/");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(dir.path() + "/DOV", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A folder that takes no file: nothing, and the system's reason.
  test::WriteFileBytes(dir.File("plain"), {1});
  const std::pair<std::string, int> refused[] = {{dir.path() + "/missing", ENOENT}, {dir.File("plain") + "/sub", ENOTDIR}};
  for (const auto& [folder, error] : refused) {
    std::string reason;
    EXPECT_EQ(MakeTempFileName(folder, &reason), "") << folder;
    EXPECT_EQ(reason, std::strerror(error)) << folder;
  }
}

}  // namespace
}  // namespace kestro::app
