// Writing and reading files: a write that does not succeed leaves the old file whole.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kvf/kvf_test_util.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

class KvfFile : public ::testing::Test {
 protected:
  KvfFile() : host(kRowRedidur) {
    auto* g = new CDovDevice();
    g->SetName("G");
    owned.section[0] = {g};
    host.Open(owned.section[0], {}, {});
  }

  int WriteFile(const std::string& path, KVFProgress progress = nullptr) {
    CKVFData data;
    data.SetClock(FixedTime);
    if (progress) data.SetProgressCallback(progress);
    data.AddGroup(0, owned.section[0][0]);
    return data.WriteFile(path);
  }

  KvfHost host;
  Groups owned;
  TempDir dir;
};

TEST_F(KvfFile, WritesAndReadsAFile) {
  const std::string path = dir.File("a.kvf");
  ASSERT_EQ(WriteFile(path), kKVFOk);
  CKVFData data;
  ASSERT_EQ(data.ReadFile(path), kKVFOk);
  data.ResetSection(0);
  std::unique_ptr<CDovDevice> g(data.GetNextGroup(0));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->GetName(), "G");
}

TEST_F(KvfFile, CancelledTooLargeOrFailedWritesLeaveTheOldFileWhole) {
  const std::string path = dir.File("old.kvf");
  const std::vector<uint8_t> old = {1, 2, 3};
  WriteFileBytes(path, old);

  EXPECT_EQ(WriteFile(path, [](int v) { return v != 90; }), kKVFCancelled);
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(WriteFile(path, [](int v) { return v != 100; }), kKVFCancelled);
  EXPECT_EQ(ReadFileBytes(path), old);

  host.context.SetMemoryLimit(10);
  EXPECT_EQ(WriteFile(path), kKVFTooLarge);
  EXPECT_EQ(ReadFileBytes(path), old);
  host.context.SetMemoryLimit(1 << 20);

  // A folder that cannot take the temporary file (root writes in any folder: then another user tries).
  const std::string locked = dir.File("locked");
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
  EXPECT_EQ(RunAsUserHeldBack([&] { return std::to_string(WriteFile(locked + "/x.kvf")); }),
            std::to_string(kKVFFailed));
  EXPECT_FALSE(std::filesystem::exists(locked + "/x.kvf"));
  EXPECT_EQ(WriteFile(dir.File("missing/x.kvf")), kKVFFailed);
  EXPECT_EQ(ReadFileBytes(path), old);
}

TEST_F(KvfFile, UnreadableFileGivesSix) {
  CKVFData data;
  std::vector<int> seen;
  data.SetProgressCallback([&](int v) { seen.push_back(v); return true; });
  EXPECT_EQ(data.ReadFile(dir.File("none.kvf")), kKVFFailed);
  EXPECT_EQ(seen, std::vector<int>{101});
}

// Only a regular file of at most a configuration memory is read: a FIFO (whose open would block for
// good), /dev/zero (without end) and a larger file give 6 at once.
TEST_F(KvfFile, OnlyARegularFileOfAConfigurationsSizeIsRead) {
  ASSERT_EQ(::mkfifo(dir.File("fifo.kvf").c_str(), 0600), 0);
  const std::string large = dir.File("large.kvf");
  ASSERT_EQ(WriteFile(large), kKVFOk);
  ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(CKVFData::kMaxFileBytes + 1)), 0);
  for (const std::string& path : {dir.File("fifo.kvf"), std::string("/dev/zero"), large}) {
    CKVFData data;
    EXPECT_EQ(data.ReadFile(path), kKVFFailed) << path;
  }
}

}  // namespace
}  // namespace kestro::test
