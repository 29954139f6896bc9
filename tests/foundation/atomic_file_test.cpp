#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "kestro/platform/atomic_file.h"
#include "support/test_support.h"

namespace kestro::platform {
namespace {

size_t CountEntries(const std::string& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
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

TEST(AtomicFile, AnAbandonedWriterLeavesTheOldFileWhole) {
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

TEST(AtomicFile, MissingFolderFailsWithAMessage) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/file"), std::string("x"), &error));
  EXPECT_NE(error.find("no/such/file"), std::string::npos);
}

}  // namespace
}  // namespace kestro::platform
