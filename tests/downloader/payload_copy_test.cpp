#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kestro/common/configuration_size.h"
#include "kestro/downloader/download_worker.h"
#include "kestro/downloader/payload_copy.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro::downloader {
namespace {

TEST(PayloadCopy, OutputPaths) {
  const struct {
    std::string stored;
    bool extract;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"cfg.kvf", false, "/opt/dl/!temp!.kvf"},
      {"", false, "/opt/dl/!temp!.kvf"},
      {"cfg.kvf", true, "/opt/dl/cfg.kvf"},
      {"C:\\Users\\me\\cfg.kvf", true, "/opt/dl/cfg.kvf"},
      {"../../etc/cfg.kvf", true, "/opt/dl/cfg.kvf"},
      {"a/b\\c d.kvf", true, "/opt/dl/c d.kvf"},
      {"caf\xe9.kvf", true, "/opt/dl/caf\xc3\xa9.kvf"},  // Windows-1252 becomes UTF-8
      {"", true, nullptr},
      {".", true, nullptr},
      {"..", true, nullptr},
      {"x\\..", true, nullptr},
      {"dir/", true, nullptr},
      // Hidden files and names with control characters are never written beside the program.
      {".bashrc", true, nullptr},
      {"C:\\home\\.profile", true, nullptr},
      {".kvf", true, nullptr},
      {"a\tb.kvf", true, nullptr},
      {"a\nb.kvf", true, nullptr},
      {"a\x1b[2Jb.kvf", true, nullptr},
      {"a\x7f.kvf", true, nullptr},
      {"a.b.kvf", true, "/opt/dl/a.b.kvf"},
      {".bashrc", false, "/opt/dl/!temp!.kvf"},
  };
  for (const auto& c : cases) {
    CPayloadInfo info;
    info.present = true;
    info.file_name = c.stored;
    std::string out = "unchanged";
    const bool ok = PayloadOutputPath("/opt/dl/Download", info, c.extract, &out);
    EXPECT_EQ(ok, c.expected != nullptr) << c.stored;
    EXPECT_EQ(out, c.expected ? c.expected : "unchanged") << c.stored;
  }
}

// The payload read out of the program and written beside it, as page 3 does.
unsigned CopyPayload(const std::string& program, const CPayloadInfo& info, const std::string& output,
                     std::string* error = nullptr) {
  std::vector<uint8_t> bytes;
  const unsigned read = ReadPayload(program, info, &bytes);
  return read != 0 ? read : WritePayloadCopy(program, bytes, output, platform::NameRule::kOwnName, error);
}

TEST(PayloadCopy, CopiesThePayload) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("prog"), test::Hex("0102030405 aabbcc 0607"));
  CPayloadInfo info;
  info.present = true;
  info.offset = 5;
  info.length = 3;
  test::WriteFileBytes(dir.File("out.kvf"), test::Hex("ffffffffffffff"));
  EXPECT_EQ(CopyPayload(dir.File("prog"), info, dir.File("out.kvf")), 0u);
  EXPECT_EQ(test::ReadFileBytes(dir.File("out.kvf")), test::Hex("aabbcc"));

  // Larger than one chunk.
  std::vector<uint8_t> big(2500);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 13);
  test::WriteFileBytes(dir.File("prog"), big);
  info.offset = 100;
  info.length = 2345;
  EXPECT_EQ(CopyPayload(dir.File("prog"), info, dir.File("out.kvf")), 0u);
  EXPECT_EQ(test::ReadFileBytes(dir.File("out.kvf")), std::vector<uint8_t>(big.begin() + 100, big.begin() + 2445));
}

TEST(PayloadCopy, Failures) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("prog"), test::Hex("0102030405 aabbcc"));
  CPayloadInfo info;
  info.present = true;
  info.offset = 5;
  info.length = 3;
  CPayloadInfo absent;
  EXPECT_EQ(CopyPayload(dir.File("prog"), absent, dir.File("out")), unsigned{kTextNoPayload});
  EXPECT_EQ(CopyPayload(dir.File("missing"), info, dir.File("out")), unsigned{kTextIncorrectArchive});
  EXPECT_EQ(CopyPayload(dir.File("prog"), info, dir.File("no/dir/out")), unsigned{kTextCannotCreateTemp});
  // A stored name that is the program's own name leaves the program alone.
  EXPECT_EQ(CopyPayload(dir.File("prog"), info, dir.File("prog")), unsigned{kTextCannotCreateTemp});
  EXPECT_EQ(test::ReadFileBytes(dir.File("prog")), test::Hex("0102030405 aabbcc"));
  // The program ends before its payload does: the copy stops, and leaves nothing behind.
  info.length = 10;
  EXPECT_EQ(CopyPayload(dir.File("prog"), info, dir.File("out")), unsigned{kTextIncorrectArchive});
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // A folder this user may not write (root writes in any folder: then another user tries).
  std::filesystem::create_directory(dir.File("ro"));
  ASSERT_EQ(::chmod(dir.File("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  info.length = 3;
  EXPECT_EQ(test::RunAsUserHeldBack(
                [&] { return std::to_string(CopyPayload(dir.File("prog"), info, dir.File("ro/out"))); }),
            std::to_string(kTextCannotCreateTemp));
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("ro")));
}

// A symbolic link at the copy's name, leading outside the program's folder: the temporary copy (and
// an extracted one nobody was asked about) is made as a new file in place of the link, so that the
// file the link leads to keeps its bytes and nothing appears where a dangling link leads. A stored
// name the user agreed to replace is the user's file: written through the link.
TEST(PayloadCopy, ACopyUnderTheProgramsOwnNameReplacesALinkThere) {
  const struct {
    const char* what;
    const char* link_to;
    platform::NameRule rule;
    bool written_through;
  } cases[] = {
      {"a link to a file outside", "../notes.txt", platform::NameRule::kOwnName, false},
      {"a dangling link to outside", "../absent.kvf", platform::NameRule::kOwnName, false},
      {"the user agreed to replace it", "../notes.txt", platform::NameRule::kUsersFile, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("dist"));
    test::WriteFileBytes(dir.File("dist/prog"), test::Hex("0102030405 aabbcc"));
    test::WriteFileBytes(dir.File("notes.txt"), test::Hex("6e6f746573"));
    const std::string copy = dir.File("dist/!temp!.kvf");
    ASSERT_EQ(::symlink(c.link_to, copy.c_str()), 0);
    std::string error;
    ASSERT_EQ(WritePayloadCopy(dir.File("dist/prog"), test::Hex("aabbcc"), copy, c.rule, &error), 0u) << error;
    EXPECT_EQ(test::ReadFileBytes(copy), test::Hex("aabbcc"));
    EXPECT_EQ(std::filesystem::is_symlink(copy), c.written_through);
    EXPECT_EQ(test::ReadFileBytes(dir.File("notes.txt")), test::Hex(c.written_through ? "aabbcc" : "6e6f746573"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.File("absent.kvf"))));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("dist")), {}), 2);
  }
}

// A copy that cannot be written names the folder and the system's reason.
TEST(PayloadCopy, AFailedCopyNamesTheFolderAndTheReason) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("prog"), test::Hex("0102030405 aabbcc"));
  test::WriteFileBytes(dir.File("file"), test::Hex("00"));
  CPayloadInfo info;
  info.present = true;
  info.offset = 5;
  info.length = 3;
  const std::string advice = "\nThe program makes its copy beside itself: run it from a folder you may write in.";
  const struct {
    const char* what;
    std::string output, folder, reason;
  } cases[] = {
      {"no such folder", dir.File("none/!temp!.kvf"), dir.File("none"),
       "cannot create a temporary file beside " + dir.File("none/!temp!.kvf") + ": No such file or directory"},
      {"a file where the folder should be", dir.File("file/!temp!.kvf"), dir.File("file"),
       "cannot create a temporary file beside " + dir.File("file/!temp!.kvf") + ": Not a directory"},
      {"the program's own file", dir.File("prog"), dir.path(), dir.File("prog") + ": the program's own file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_EQ(CopyPayload(dir.File("prog"), info, c.output, &error), unsigned{kTextCannotCreateTemp});
    EXPECT_EQ(error, "Folder: " + c.folder + "\n" + c.reason + advice);
  }
}

// The program's own file is opened only as a regular file: a FIFO without a writer (whose plain
// open waits for good) and a folder fail the check and the copy at once, and nothing is written.
TEST(PayloadCopy, OnlyARegularProgramFileIsRead) {
  test::TempDir dir;
  const test::WriterlessFifo fifo(dir.File("fifo"));
  ASSERT_TRUE(fifo.ok());
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder")));
  CPayloadInfo info;
  info.present = true;
  info.offset = 0;
  info.length = 0;
  for (const std::string& program : {fifo.path(), dir.File("folder")}) {
    SCOPED_TRACE(program);
    unsigned checked = 0, copied = 0;
    EXPECT_TRUE(fifo.Returns([&] {
      checked = CheckPayload(program, info);
      copied = CopyPayload(program, info, dir.File("out"));
    })) << "a reader waited on the FIFO";
    EXPECT_EQ(checked, unsigned{kTextIncorrectArchive});
    EXPECT_EQ(copied, unsigned{kTextIncorrectArchive});
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
  }
}

std::vector<uint8_t> Appended(std::vector<uint8_t> bytes, uint8_t more) {
  bytes.push_back(more);
  return bytes;
}

TEST(PayloadCopy, OnlyAWholeConfigurationPassesTheCheck) {
  const std::vector<uint8_t> good = test::ReadFileBytes(test::Fixture("kvf/rich_60301.kvf"));
  ASSERT_EQ(good.size(), 1122u);  // size words 1120 (0x460), CRC at 1120
  auto changed = [&good](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  std::vector<uint8_t> firmware_save = changed(16, {0, 0, 0, 0});
  firmware_save[1120] = 0x88;
  firmware_save[1121] = 0xFF;
  const struct {
    const char* what;
    std::vector<uint8_t> payload;
    unsigned result;
  } cases[] = {
      {"the editor's save", good, 0},
      {"100 bytes damaged", changed(500, std::vector<uint8_t>(100, 0x55)), kTextIncorrectArchive},
      {"one bit of the checksum", changed(1121, {static_cast<uint8_t>(good[1121] ^ 1)}), kTextIncorrectArchive},
      // The firmware's save: the word at 16 cleared, the checksum over that (0x88FF, worked out by hand).
      {"the firmware's save", firmware_save, 0},
      {"word at 16 cleared, checksum of the editor's save", changed(16, {0, 0, 0, 0}), kTextIncorrectArchive},
      {"first size word neither the size nor 0", changed(16, {0, 0, 4, 0x5e}), kTextIncorrectArchive},
      {"second size word differs", changed(40, {0, 0, 4, 0x5e}), kTextIncorrectArchive},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 10), kTextIncorrectArchive},
      {"one byte more", Appended(good, 0), kTextIncorrectArchive},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 44), kTextIncorrectArchive},
      {"empty", {}, kTextIncorrectArchive},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t>& payload = c.payload;
    std::vector<uint8_t> program = test::Hex("50524f47");
    program.insert(program.end(), payload.begin(), payload.end());
    program.push_back(0xEE);  // the trailer would follow
    test::WriteFileBytes(dir.File("prog"), program);
    CPayloadInfo info;
    info.present = true;
    info.offset = 4;
    info.length = static_cast<uint32_t>(payload.size());
    std::vector<uint8_t> checked;
    EXPECT_EQ(CheckPayload(dir.File("prog"), info, &checked), c.result);
    EXPECT_EQ(checked, c.result == 0 ? payload : std::vector<uint8_t>{});
    EXPECT_EQ(IsWholeConfiguration(payload), c.result == 0);
  }
  CPayloadInfo absent;
  EXPECT_EQ(CheckPayload(dir.File("prog"), absent), unsigned{kTextNoPayload});
  CPayloadInfo beyond;
  beyond.present = true;
  beyond.offset = 4;
  beyond.length = 5000;  // past the program's end
  EXPECT_EQ(CheckPayload(dir.File("prog"), beyond), unsigned{kTextIncorrectArchive});
}

}  // namespace
}  // namespace kestro::downloader
