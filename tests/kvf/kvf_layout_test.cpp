// The file frame: header, system record, pad byte, checksum, size limit and the writer's progress.

#include <gtest/gtest.h>

#include "kestro/common/crc16.h"
#include "kvf/kvf_test_util.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

// Each test builds a configuration in a KvfHost for one model row, writes it with WriteConfig and
// checks the raw bytes at fixed big-endian offsets. The offsets assume the 60-byte header written
// without capability bit 0x20000, where the system record starts at byte 60. Progress callbacks
// append to a vector shared between writes, so a test clears it before it reuses it.
std::vector<uint8_t> FixtureBytes(const std::string& name) { return ReadFileBytes(Fixture("kvf/" + name)); }

TEST(KvfLayout, EmptyConfigurationMatchesHandWorkedBytes) {
  struct Case {
    int row;
    uint32_t format, capability;
    std::string version;
    const char* fixture;
    size_t size;
  };
  const Case cases[] = {
      {kRowRedidur, 1, 1, "", "empty_fmt1_cap1.kvf", 72},
      {kRowQuorin, 0x20001, 0x20001, "", "empty_20001_cap20001.kvf", 76},
      {kRowRedidur, 1, 1, "ab", "odd_version_fmt1.kvf", 76},
      {kRowZandor, 0x60301, 0x20001, "", "empty_60301.kvf", 82},
      {kRowVelmar, 0x60001, 0x20001, "", "empty_60001.kvf", 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    KvfHost host(c.row);
    WriteOptions options;
    options.capability = c.capability;
    options.version = c.version;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteConfig(host, options, &bytes), kKVFOk);
    EXPECT_EQ(HexDump(bytes), HexDump(FixtureBytes(c.fixture)));
    ASSERT_EQ(bytes.size(), c.size);
    // Both size words leave out the two checksum bytes at the end: the 72-byte file stores 70 at
    // 16 and at 40.
    EXPECT_EQ(BE32At(bytes, 16), c.size - 2);
    EXPECT_EQ(BE32At(bytes, 40), c.size - 2);
    // Unlike the size words, this counter includes the checksum.
    EXPECT_EQ(g_nConfigurationSize.load(), c.size);
    // The pad sits just before the checksum. Version "ab" makes the file four bytes longer than
    // the empty one, 72 to 76: three for the text and its length, one for the pad.
    EXPECT_EQ(bytes[c.size - 3] == 0xFF, c.version == "ab");  // exactly one pad byte for odd records
  }
}

TEST(KvfLayout, ChecksumCoversEveryByteBeforeIt) {
  KvfHost host(kRowRedidur);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, WriteOptions{}, &bytes), kKVFOk);
  const size_t n = bytes.size() - 2;
  EXPECT_EQ(BE16At(bytes, n), Crc16(bytes.data(), n));
  // Another date changes the checksum.
  bytes[27] ^= 1;
  // The stored checksum stays as written while the sum is taken anew over the changed bytes.
  EXPECT_NE(BE16At(bytes, n), Crc16(bytes.data(), n));
}

TEST(KvfLayout, HeaderLengthFollowsTheCapabilityWordNotTheFormatId) {
  KvfHost host(kRowQuorin);
  WriteOptions options;
  options.capability = 1;  // format 0x20001 has bit 0x20000, the capability word has not
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, options, &bytes), kKVFOk);
  EXPECT_EQ(BE32At(bytes, 36), 0x20001u);
  // Word 44 holds the offset of the system record, so it equals the header length.
  EXPECT_EQ(BE32At(bytes, 44), 60u);
  EXPECT_EQ(bytes.size(), 72u);
  // The reader takes the system record from word 44.
  bytes[60] = 0;
  // Bytes 60 to 63 form the big-endian flags word, now 2. The checksum is left as it was, and the
  // read still succeeds.
  bytes[63] = 0x02;  // write-protected
  const ReadResult r = ReadConfig(bytes);
  ASSERT_EQ(r.result, kKVFOk);
  EXPECT_TRUE(r.writeProtected);
}

TEST(KvfLayout, SizeLimitIsInclusive) {
  KvfHost host(kRowRedidur);
  std::vector<uint8_t> bytes;
  host.context.SetMemoryLimit(72);
  ASSERT_EQ(WriteConfig(host, WriteOptions{}, &bytes), kKVFOk);
  EXPECT_EQ(bytes.size(), 72u);
  host.context.SetMemoryLimit(71);
  std::vector<int> seen;
  WriteOptions options;
  options.progress = [&](int v) { seen.push_back(v); return true; };
  ASSERT_EQ(WriteConfig(host, options, &bytes), kKVFTooLarge);
  // The vector still held the 72 bytes of the first write, so the refused write must have emptied
  // it.
  EXPECT_TRUE(bytes.empty());  // nothing written
  EXPECT_EQ(g_nConfigurationSize.load(), 72u);
  // The refusal comes after two steps and ends with a closing call of 101, where a finished write
  // ends with 100.
  EXPECT_EQ(seen, (std::vector<int>{66, 68, 101}));
}

TEST(KvfLayout, WriterProgressAndCancel) {
  KvfHost host(kRowRedidur);
  std::vector<int> seen;
  WriteOptions options;
  options.progress = [&](int v) { seen.push_back(v); return true; };
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, options, &bytes), kKVFOk);
  std::vector<int> expected;
  // Seventeen even values from 66 to 98, then 100.
  for (int v = 66; v <= 98; v += 2) expected.push_back(v);
  expected.push_back(100);
  EXPECT_EQ(seen, expected);

  // A false answer ends the write at once with 8, without the final call.
  for (int stop : {66, 82, 90, 100}) {
    seen.clear();
    options.progress = [&](int v) { seen.push_back(v); return v != stop; };
    EXPECT_EQ(WriteConfig(host, options, &bytes), kKVFCancelled) << stop;
    // The value that was refused is the last one seen, so a cancelled write makes no closing 101
    // call.
    EXPECT_EQ(seen.back(), stop);
  }
}

TEST(KvfLayout, SystemRecordFlags) {
  KvfHost host(kRowRedidur);
  auto* home = new CDovDevice();
  Groups owned;
  owned.section[0].push_back(home);
  host.Open({home}, {}, {});
  struct Case {
    bool factory, developer, writeProtected, homeWP, homeHasPanel;
    uint32_t flags;
  };
  const Case cases[] = {
      {true, false, false, false, false, 0},  // factory default needs the developer setting
      {true, true, false, false, false, 1},
      {false, false, true, false, false, 2},
      {false, false, false, true, false, 0},  // home panels flag needs a home panel
      {false, false, false, true, true, 4},
  };
  for (const Case& c : cases) {
    // The panel stays on the shared home group for later cases, so the case without a panel has to
    // come before the one that adds it.
    if (c.homeHasPanel && home->Panels().empty()) home->AddPanel(new CDovPanel(240, 219), nullptr, false);
    host.context.SetDeveloper(c.developer);
    WriteOptions options;
    options.factoryDefault = c.factory;
    options.writeProtected = c.writeProtected;
    options.homeWriteProtected = c.homeWP;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteConfig(host, options, &bytes), kKVFOk);
    // The flags combine as bits: 1 factory default, 2 write-protected, 4 home panels
    // write-protected.
    EXPECT_EQ(BE32At(bytes, 60), c.flags);
  }
}

}  // namespace
}  // namespace kestro::test
