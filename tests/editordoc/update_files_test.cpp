// The update finder over programs written by make_update_program.py (python3's binascii.crc_hqx
// computes their CRC), the update menu's entries and the start of an update program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kestro/app/update_files.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

using app::CUpdateFileFinder;

class UpdateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("python3")) GTEST_SKIP() << "no python3";
    folder_ = dir_.File("Update");
    std::filesystem::create_directory(folder_);
  }
  // Writes folder/file through the python maker; `extra` are its options.
  void Make(const std::string& file, const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {"python3", std::string(KESTRO_SOURCE_DIR) + "/tests/editordoc/make_update_program.py",
                                     folder_ + "/" + file, name, record()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::string out;
    ASSERT_EQ(RunProgram(argv, "", &out), 0) << out;
  }
  std::string record() const { return dir_.File("record"); }
  std::vector<std::string> Names(const CUpdateFileFinder& finder) const {
    std::vector<std::string> names;
    for (int i = 0; i < finder.GetCount(); ++i) {
      std::string name;
      EXPECT_TRUE(finder.GetName(i, name));
      names.push_back(name);
    }
    return names;
  }
  // The lines of the record once it holds `count` of them (the programs run on their own).
  std::vector<std::string> WaitForRecord(size_t count) const {
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      lines.clear();
      std::ifstream in(record());
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }

  TempDir dir_;
  std::string folder_;
};

TEST_F(UpdateFolder, ValidTrailersAreOfferedInNameOrderAndStartTheirOwnProgram) {
  Make("b_update", "Firmware 2.0");
  Make("a_update", "Firmware 1.0 \xe9t\xe9");  // Windows-1252 bytes, kept as they are
  Make("c_badcrc", "Broken", {"--bad-crc"});
  const CUpdateFileFinder finder(dir_.path());
  ASSERT_TRUE(finder.HasUpdates());
  EXPECT_EQ(Names(finder), (std::vector<std::string>{"Firmware 1.0 \xe9t\xe9", "Firmware 2.0"}));
  std::string path;
  ASSERT_TRUE(finder.GetPath(1, path));
  EXPECT_EQ(path, folder_ + "/b_update");
  EXPECT_FALSE(finder.GetPath(2, path));
  EXPECT_FALSE(finder.GetName(-1, path));

  // Each entry starts the program whose name it shows (argv [path], so $0 is the path).
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(finder.GetPath(i, path));
    EXPECT_EQ(app::RunUpdateProgram(path), "");
  }
  const std::vector<std::string> lines = WaitForRecord(2);
  ASSERT_EQ(lines.size(), 2u);
  std::vector<std::string> sorted = lines;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{folder_ + "/a_update", folder_ + "/b_update"}));
}

TEST_F(UpdateFolder, DamagedTrailersAreLeftOut) {
  Make("good", "Good");
  Make("length", "Wrong length", {"--length", "5"});
  Make("offset", "Far offset", {"--name-offset", "100000"});
  Make("empty", "");
  // "PROM" alone, or a file shorter than the trailer.
  WriteFileBytes(folder_ + "/short", Hex("50 52 4f 4d"));
  std::vector<uint8_t> prom(18, 0);
  prom[8] = 'P', prom[9] = 'R', prom[10] = 'O', prom[11] = 'M';
  WriteFileBytes(folder_ + "/zeros", prom);
  std::filesystem::create_directory(folder_ + "/folder");
  // A FIFO without a writer is passed over, never waited on.
  ASSERT_EQ(::mkfifo((folder_ + "/pipe").c_str(), 0600), 0);
  const CUpdateFileFinder finder(dir_.path());
  EXPECT_EQ(Names(finder), (std::vector<std::string>{"Good"}));
  EXPECT_TRUE(CUpdateFileFinder::IsUpdateFile(folder_ + "/length"));
  std::string name;
  EXPECT_FALSE(CUpdateFileFinder::ReadUpdateName(name, folder_ + "/offset"));
  for (const std::string& other : {folder_ + "/pipe", folder_ + "/folder"}) {
    EXPECT_FALSE(CUpdateFileFinder::IsUpdateFile(other)) << other;
    EXPECT_FALSE(CUpdateFileFinder::ReadUpdateName(name, other)) << other;
  }
}

// A valid program longer than any update program (16 MiB) is passed over without its CRC being
// worked out over the whole file at every start; one of exactly 16 MiB is still offered. Both are
// sparse: a hole between the name and the trailer.
TEST_F(UpdateFolder, FilesLongerThanAnyUpdateAreLeftOutUnread) {
  Make("a_at_bound", "At the bound", {"--size", "16777216"});
  Make("b_over", "Over the bound", {"--size", "16777217"});
  EXPECT_EQ(std::filesystem::file_size(folder_ + "/b_over"), 16777217u);
  const CUpdateFileFinder finder(dir_.path());
  EXPECT_EQ(Names(finder), (std::vector<std::string>{"At the bound"}));
  EXPECT_FALSE(CUpdateFileFinder::IsUpdateFile(folder_ + "/b_over"));
  std::string name;
  EXPECT_FALSE(CUpdateFileFinder::ReadUpdateName(name, folder_ + "/b_over"));
}

TEST(UpdateFinder, NoFolderNoUpdates) {
  TempDir dir;
  const CUpdateFileFinder finder(dir.path());
  EXPECT_FALSE(finder.HasUpdates());
  EXPECT_EQ(finder.GetCount(), 0);
}

TEST(UpdateMenu, EntriesFollowTheirCommandsUpTo33014) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("P" + std::to_string(i));
  EXPECT_EQ(app::UpdateEntryCommand(0), 32966);
  EXPECT_EQ(app::UpdateEntryCommand(1), 32977);
  EXPECT_EQ(app::UpdateEntryCommand(39), 33015);
  const app::UpdateMenuEntry first = app::DescribeUpdateEntry(32966, names);
  EXPECT_TRUE(first.enabled);
  EXPECT_EQ(first.text, "P0");
  const app::UpdateMenuEntry last = app::DescribeUpdateEntry(33014, names);
  EXPECT_TRUE(last.enabled);
  EXPECT_EQ(last.text, "P38");
  // The 40th has no handler: greyed, without text.
  const app::UpdateMenuEntry over = app::DescribeUpdateEntry(33015, names);
  EXPECT_FALSE(over.enabled);
  EXPECT_EQ(over.text, "");
  EXPECT_FALSE(app::DescribeUpdateEntry(32966, {}).enabled);
  EXPECT_EQ(app::UpdateEntryOfCommand(32976), -1);
}

TEST(UpdateStart, SystemErrorsMapToTheirTexts) {
  const std::pair<int, const char*> cases[] = {{ENOENT, "IDS_ERROR_FILE_NOT_FOUND"},
                                               {ENOMEM, "IDS_ERROR_NOT_ENOUGH_MEMORY"},
                                               {EAGAIN, "IDS_ERROR_NO_PROC_SLOTS"},
                                               {ENOEXEC, "IDS_ERROR_BAD_EXE_FORMAT"},
                                               {EACCES, app::kUpdateNotPermitted},
                                               {EPERM, app::kUpdateNotPermitted},
                                               {EINVAL, ""},
                                               {0, ""}};
  for (const auto& [code, text] : cases) {
    std::string started;
    const int error = code;
    EXPECT_EQ(app::RunUpdateProgram("/u/p", [&](const std::string& p) { started = p; return error; }), text);
    EXPECT_EQ(started, "/u/p");
  }
  // The real service: a missing program.
  TempDir dir;
  EXPECT_EQ(app::RunUpdateProgram(dir.File("gone")), "IDS_ERROR_FILE_NOT_FOUND");
  // A file that is no program the system can run.
  WriteFileBytes(dir.File("data"), Hex("00 01 02 03"));
  ::chmod(dir.File("data").c_str(), 0755);
  EXPECT_EQ(app::RunUpdateProgram(dir.File("data")), "IDS_ERROR_BAD_EXE_FORMAT");
  // A program without execute permission says so instead of doing nothing.
  WriteFileBytes(dir.File("plain"), Hex("23 21 2f 62 69 6e 2f 73 68 0a"));  // "#!/bin/sh\n"
  ::chmod(dir.File("plain").c_str(), 0644);
  EXPECT_EQ(app::RunUpdateProgram(dir.File("plain")), app::kUpdateNotPermitted);  // root too: no x bit
}

}  // namespace
}  // namespace kestro::test
