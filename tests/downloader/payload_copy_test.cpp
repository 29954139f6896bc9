#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kestro/downloader/download_worker.h"
#include "kestro/downloader/payload_copy.h"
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
  if (::geteuid() != 0) {  // root writes anywhere
    std::filesystem::create_directory(dir.File("ro"));
    ::chmod(dir.File("ro").c_str(), 0555);
    info.length = 3;
    EXPECT_EQ(CopyPayload(dir.File("prog"), info, dir.File("ro/out")), unsigned{kTextCannotCreateTemp});
  }
}

}  // namespace
}  // namespace kestro::downloader
