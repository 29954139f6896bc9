// Loading, layout selection and database checks of the code-database engine, over a small file
// written out by hand and over generated files.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "codedb_fixture.h"
#include "kestro/codedb/udb_engine.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro::codedb {
namespace {

using kestro::test::Hex;
using kestro::test::TempDir;
using kestro::test::WriteFileBytes;

// Short layout (bytes 2 and 4 hold 1), sets stored plain: one type "TV" with key 5 named "ON",
// brand 7 "Arvo" with set 0x0123, which holds one RC5 group with key 5.
const char* kHandStored =
    "00 01 01 00 01 00 00 00 00 00 00 00"  //  0: state 0, stored, markers 1/1
    "2A 00 01 00 04 00"                    // 12: type table 42, 1 type, 4 bytes
    "2E 00 01 00 35 00 01 00"              // 18: brand names 46, brand word, key names 53, key lists
    "49 00 59 00 3A 00 00 00"              // 26: records 73, key-list base 89, data base 58
    "0E 00 5D 00 65 00 67 00"              // 34: largest 14, index 93, brand set lists 101, entries 103
    "01 54 56 00"                          // 42: type 1 "TV"
    "07 00 41 72 76 6F 00"                 // 46: brand 7 "Arvo"
    "0A 00 4F 4E 00"                       // 53: key name 10 "ON"
    "01 01 01 00 00 50 73 00 01 00 00 00 05 03 0C"  // 58: preset, 1 group, 0x5000, key 5
    "00 00 01 00 05 00 00 00 01 00 07 00 01 00 00 00"  // 73: record of type 1
    "05 00 0A 00"                          // 89: key 5 -> name 10
    "23 01 00 00 00 00 0F 00"              // 93: set 0x0123 at +0, 15 bytes
    "23 01"                                // 101: brand's set list
    "07 00 01 00 00 00 00 00";             // 103: brand 7, 1 set, list at +0

// The same with the set LZO1X-compressed: a literal run of the 14 body bytes and the end marker.
const char* kHandCompressed =
    "00 00 01 00 01 00 00 00 00 00 00 00"
    "2A 00 01 00 04 00"
    "2E 00 01 00 35 00 01 00"
    "4D 00 5D 00 3A 00 00 00"              // records 77, key-list base 93
    "0E 00 61 00 69 00 6B 00"              // index 97, brand set lists 105, entries 107
    "01 54 56 00"
    "07 00 41 72 76 6F 00"
    "0A 00 4F 4E 00"
    "01 1F 01 01 00 00 50 73 00 01 00 00 00 05 03 0C 11 00 00"  // 58: form 1, LZO block
    "00 00 01 00 05 00 00 00 01 00 07 00 01 00 00 00"
    "05 00 0A 00"
    "23 01 00 00 00 00 13 00"              // 19 bytes stored
    "23 01"
    "07 00 01 00 00 00 00 00";

class HandFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(HandFixture, AnswersEveryQueryFromTheHandWrittenBytes) {
  const std::vector<uint8_t> image = Hex(GetParam());
  UdbEngine engine;
  ASSERT_EQ(engine.UdbLoadImage(image), kUdbOk);
  EXPECT_EQ(engine.LayoutVersion(), 1);
  EXPECT_EQ(engine.UdbCheckDatabase(), kUdbOk);

  uint8_t count = 0;
  uint16_t size = 0;
  ASSERT_EQ(engine.UdbGetDeviceTypeInfo(count, size), kUdbOk);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(size, 4);
  std::vector<uint8_t> buffer(64, 0xEE);
  size = 64;
  ASSERT_EQ(engine.UdbGetDeviceTypes(size, buffer.data()), kUdbOk);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), Hex("01 54 56 00"));

  size = 64;
  ASSERT_EQ(engine.UdbGetKeys(1, size, buffer.data()), kUdbOk);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), Hex("01 05 4F 4E 00"));
  size = 64;
  ASSERT_EQ(engine.UdbGetBrands(1, size, buffer.data()), kUdbOk);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), Hex("07 00 41 72 76 6F 00"));

  uint16_t sets[4] = {};
  uint16_t setCount = 4;
  ASSERT_EQ(engine.UdbGetCodeSets(1, 7, setCount, sets), kUdbOk);
  EXPECT_EQ(setCount, 1);
  EXPECT_EQ(sets[0], 0x0123);

  size = 0;
  ASSERT_EQ(engine.UdbGetCodeSetSize(1, 0x0123, size), kUdbOk);
  EXPECT_EQ(size, 15);
  size = 64;
  ASSERT_EQ(engine.UdbReadCodeSet(1, 0x0123, size, buffer.data()), kUdbOk);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size),
            Hex("01 01 01 00 00 50 73 00 01 00 00 00 05 03 0C"));

  EXPECT_EQ(engine.UdbCheckCode(1, 0x0123, 5), kUdbOk);
  EXPECT_EQ(engine.UdbCheckCode(1, 0x0123, 6), kUdbNoKey);
  std::vector<uint16_t> record;
  ASSERT_EQ(engine.UdbExpandCode(1, 0x0123, 5, record), kUdbOk);
  EXPECT_EQ(record, (std::vector<uint16_t>{0x5000, 0x0073, 1, 0, 0x03, 0x0C}));
}

INSTANTIATE_TEST_SUITE_P(Codedb, HandFixture, ::testing::Values(kHandStored, kHandCompressed));

TEST(UdbLoad, FromAFileOnceUntilUnloaded) {
  TempDir dir;
  const auto first = gen::BuildDatabase(gen::SampleDatabase(), gen::BuildOptions::Short(false));
  WriteFileBytes(dir.File("first.hex"), first.bytes);
  WriteFileBytes(dir.File("second.hex"), Hex(kHandStored));

  UdbEngine engine;
  EXPECT_EQ(engine.UdbLoad(dir.File("missing.hex")), kUdbCannotOpen);
  EXPECT_FALSE(engine.IsLoaded());
  EXPECT_EQ(engine.UdbCheckDatabase(), kUdbNotDatabase);  // no file loaded

  ASSERT_EQ(engine.UdbLoad(dir.File("first.hex")), kUdbOk);
  uint8_t count = 0;
  uint16_t size = 0;
  ASSERT_EQ(engine.UdbGetDeviceTypeInfo(count, size), kUdbOk);
  EXPECT_EQ(count, 5);

  // A second load keeps the first image, whatever the path.
  EXPECT_EQ(engine.UdbLoad(dir.File("second.hex")), kUdbOk);
  EXPECT_EQ(engine.UdbLoad(dir.File("missing.hex")), kUdbOk);
  ASSERT_EQ(engine.UdbGetDeviceTypeInfo(count, size), kUdbOk);
  EXPECT_EQ(count, 5);

  // Cached sets go with the image they were read from.
  EXPECT_EQ(engine.UdbCheckCode(1, 0x0101, 1), kUdbOk);
  EXPECT_TRUE(engine.UdbUnload());
  EXPECT_FALSE(engine.CacheSlot(0).filled);
  EXPECT_EQ(engine.UdbGetDeviceTypeInfo(count, size), kUdbNotDatabase);
  ASSERT_EQ(engine.UdbLoad(dir.File("second.hex")), kUdbOk);
  ASSERT_EQ(engine.UdbGetDeviceTypeInfo(count, size), kUdbOk);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(engine.UdbCheckCode(1, 0x0101, 1), kUdbNoKey);
}

TEST(UdbLoad, UnreadablePathGivesCannotOpen) {
  TempDir dir;
  UdbEngine engine;
  EXPECT_EQ(engine.UdbLoad(dir.path()), kUdbCannotOpen);  // a folder
  EXPECT_FALSE(engine.IsLoaded());
}

TEST(UdbLoad, EmptyFileLoadsAndIsNoDatabase) {
  TempDir dir;
  WriteFileBytes(dir.File("empty.hex"), {});
  UdbEngine engine;
  ASSERT_EQ(engine.UdbLoad(dir.File("empty.hex")), kUdbOk);
  uint8_t count = 0;
  uint16_t size = 0;
  EXPECT_EQ(engine.UdbGetDeviceTypeInfo(count, size), kUdbNotDatabase);
}

// Layout markers: bytes 2, 4 and 6 choose the layout once, at load.
struct LayoutCase {
  uint8_t byte2, byte4, byte6;
  uint8_t version;
  bool longLayout;
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << "markers " << int{c.byte2} << " " << int{c.byte4} << " " << int{c.byte6} << ": version "
      << int{c.version} << (c.longLayout ? ", long" : ", short");
}

class LayoutSelection : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutSelection, ReadsTheFileWithTheLayoutItsMarkersName) {
  const LayoutCase c = GetParam();
  gen::BuildOptions o = c.longLayout ? gen::BuildOptions::Long(false) : gen::BuildOptions::Short(false);
  o.byte2 = c.byte2;
  o.byte4 = c.byte4;
  o.byte6 = c.byte6;
  auto engine = test::LoadedEngine(gen::BuildDatabase(gen::SampleDatabase(), o).bytes);
  EXPECT_EQ(engine->LayoutVersion(), c.version);
  uint8_t count = 0;
  uint16_t size = 0;
  ASSERT_EQ(engine->UdbGetDeviceTypeInfo(count, size), kUdbOk);
  EXPECT_EQ(count, 5);
  uint16_t sets = 0;
  ASSERT_EQ(engine->UdbGetCodeSetCount(1, 3, sets), kUdbOk);
  EXPECT_EQ(sets, 12);
}

INSTANTIATE_TEST_SUITE_P(Codedb, LayoutSelection,
                         ::testing::Values(LayoutCase{1, 1, 7, 1, false},  // both markers: short
                                           LayoutCase{1, 1, 0, 1, false},
                                           LayoutCase{0, 0, 0, 0, false},  // version 0
                                           LayoutCase{5, 3, 1, 1, false},  // version 1
                                           LayoutCase{1, 0, 2, 2, true},   // long
                                           LayoutCase{0, 1, 3, 3, true}),
                         [](const auto& p) {
                           const LayoutCase& c = p.param;
                           return std::string(c.longLayout ? "Long" : "Short") + "Markers" +
                                  std::to_string(c.byte2) + std::to_string(c.byte4) + std::to_string(c.byte6);
                         });

TEST(UdbCheckDatabase, ColourAndGreyAnswers) {
  const auto sample = gen::BuildDatabase(gen::SampleDatabase(), gen::BuildOptions::Short(false)).bytes;
  auto patched = [&](size_t at, uint8_t value) {
    auto b = sample;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    uint8_t colour;
    uint8_t grey;
  };
  auto longSample = gen::BuildDatabase(gen::SampleDatabase(), gen::BuildOptions::Long(false)).bytes;
  auto longWithMarkers = [&](uint8_t b2, uint8_t b4) {
    auto b = longSample;
    b[2] = b2;
    b[4] = b4;
    return b;
  };
  const std::vector<Case> cases = {
      {"sound short file", sample, kUdbOk, kUdbOk},
      {"byte 0 is 1", patched(0, 1), kUdbNotDatabase, kUdbNotDatabase},
      {"layout byte 2", patched(4, 2), kUdbOk, kUdbWrongLayout},
      {"layout byte 2 and byte 0 is 1", [&] { auto b = patched(4, 2); b[0] = 1; return b; }(),
       kUdbNotDatabase, kUdbWrongLayout},
      {"header cut short", std::vector<uint8_t>(sample.begin(), sample.begin() + 41), kUdbNotDatabase,
       kUdbNotDatabase},
      {"four bytes", std::vector<uint8_t>(sample.begin(), sample.begin() + 4), kUdbNotDatabase,
       kUdbWrongLayout},
      // Byte 4 of 0 and byte 6 of 2: the colour engine reads the long layout, the grey one refuses.
      {"long layout", longWithMarkers(1, 0), kUdbOk, kUdbWrongLayout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(test::LoadedEngine(c.image)->UdbCheckDatabase(), c.colour);
    EXPECT_EQ(test::LoadedEngine(c.image, UdbVariant::Grey())->UdbCheckDatabase(), c.grey);
  }
}

TEST(UdbCheckDatabase, BothBuildsReadAShortFileWithBothMarkersWhateverByte6Holds) {
  gen::BuildOptions o = gen::BuildOptions::Short(false);
  o.byte6 = 2;
  const auto image = gen::BuildDatabase(gen::SampleDatabase(), o).bytes;
  for (UdbVariant v : {UdbVariant::Colour(), UdbVariant::Grey()}) {
    auto engine = test::LoadedEngine(image, v);
    uint16_t count = 0;
    ASSERT_EQ(engine->UdbGetCodeSetCount(1, 3, count), kUdbOk);
    EXPECT_EQ(count, 12);
  }
}

TEST(UdbCheckDatabase, EveryQueryAnswersTheCheckFirst) {
  auto image = gen::BuildDatabase(gen::SampleDatabase(), gen::BuildOptions::Short(false)).bytes;
  image[0] = 1;
  auto engine = test::LoadedEngine(image);
  uint8_t c8 = 0;
  uint16_t c16 = 0, size = 100;
  uint8_t buffer[100];
  uint16_t words[10];
  const uint8_t* data = nullptr;
  EXPECT_EQ(engine->UdbGetDeviceTypeInfo(c8, size), kUdbNotDatabase);
  EXPECT_EQ(engine->UdbGetDeviceTypes(size, buffer), kUdbNotDatabase);
  EXPECT_EQ(engine->UdbGetKeyInfo(1, c8, size), kUdbNotDatabase);
  EXPECT_EQ(engine->UdbGetKeys(1, size, buffer), kUdbNotDatabase);
  EXPECT_EQ(engine->UdbGetBrandInfo(1, c16, size), kUdbNotDatabase);
  EXPECT_EQ(engine->UdbGetBrands(1, size, buffer), kUdbNotDatabase);
  EXPECT_EQ(engine->UdbGetCodeSetCount(1, 0, c16), kUdbNotDatabase);
  c16 = 10;
  EXPECT_EQ(engine->UdbGetCodeSets(1, 3, c16, words), kUdbNotDatabase);
  EXPECT_EQ(engine->UdbGetCodeSetSize(0, 0, size), kUdbNotDatabase);
  EXPECT_EQ(engine->UdbReadCodeSet(1, 0x0101, size, buffer), kUdbNotDatabase);
  EXPECT_EQ(engine->UdbGetCodeSet(1, 0x0101, data, size), kUdbNotDatabase);
  EXPECT_EQ(engine->UdbCheckCode(1, 0x0101, 1), kUdbNoKey);
}

TEST(UdbCheckDatabase, GreyAnswersCannotOpenWithoutAnImage) {
  UdbEngine grey(UdbVariant::Grey());
  uint8_t count = 0;
  uint16_t size = 0;
  EXPECT_EQ(grey.UdbGetDeviceTypeInfo(count, size), kUdbCannotOpen);
  const uint8_t* data = nullptr;
  EXPECT_EQ(grey.UdbGetCodeSet(1, 1, data, size), kUdbCannotOpen);
}

// The database is read only from a regular file no longer than what its header and tables lead
// to: a FIFO (whose open would block for good), a folder and a device without end (/dev/zero) are
// refused at once, and so is a file one byte past the bound. The hand-written file's tables end
// with its brand entry, 8 bytes at 103: 111 bytes, then kUdbTrailingBytes of room.
TEST(UdbLoad, OnlyARegularFileWithinItsTablesIsRead) {
  TempDir dir;
  const std::vector<uint8_t> hand = Hex(kHandStored);
  ASSERT_EQ(hand.size(), 111u);
  const uint64_t bound = 111 + kUdbTrailingBytes;
  kestro::test::RefusedInputs refused(dir, "udb-", hand, bound);
  ASSERT_TRUE(refused.ok());
  for (const auto& input : refused.Inputs()) {
    UdbEngine engine;
    EXPECT_EQ(engine.UdbLoad(input.path), kUdbCannotOpen) << input.what;
    EXPECT_FALSE(engine.IsLoaded()) << input.what;
  }
  EXPECT_TRUE(refused.Untouched());

  // At the bound the file loads and answers from its tables.
  ASSERT_EQ(::truncate(refused.large().c_str(), static_cast<off_t>(bound)), 0);
  UdbEngine engine;
  ASSERT_EQ(engine.UdbLoad(refused.large()), kUdbOk);
  uint8_t count = 0;
  uint16_t size = 0;
  ASSERT_EQ(engine.UdbGetDeviceTypeInfo(count, size), kUdbOk);
  EXPECT_EQ(count, 1);
}

// The bound is settled before the file is read: a long sparse file behind a header is refused
// without the memory for it being taken (each load runs in a child process, whose peak resident
// size is compared before and after). A header offset counts only where it lies inside the file,
// and no file beyond kUdbMaxFileBytes is read, whatever its offsets reach.
TEST(UdbLoad, ALongFileIsRefusedWithoutReadingIt) {
  // A long-layout header (byte 6 holds 2): 60 bytes, no types.
  std::vector<uint8_t> longHeader(60, 0);
  longHeader[6] = 2;
  auto with32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  const struct {
    const char* what;
    std::vector<uint8_t> head;
    uint64_t size;
  } rows[] = {
      {"hand-written tables, 1 GiB", Hex(kHandStored), kGiB},
      {"short layout, data base 100 bytes before the end of 1 GiB",
       with32(Hex(kHandStored), 30, static_cast<uint32_t>(kGiB - 100)), kGiB},
      {"long layout, data base 100 bytes before the end of 1 GiB",
       with32(longHeader, 42, static_cast<uint32_t>(kGiB - 100)), kGiB},
      {"long layout, type table 100 bytes before the end of 1 GiB",
       with32(longHeader, 14, static_cast<uint32_t>(kGiB - 100)), kGiB},
      {"long layout, type table at 0xFFFFFF00, 1 GiB", with32(longHeader, 14, 0xFFFFFF00u), kGiB},
      // Within kUdbMaxFileBytes: only the offset outside the file can have raised the bound.
      {"long layout, data base at 0x6D000000, 48 MiB", with32(longHeader, 42, 0x6D000000u),
       uint64_t{48} << 20},
  };
  for (const auto& row : rows) {
    TempDir dir;
    const std::string path = dir.File("long.udb");
    WriteFileBytes(path, row.head);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(row.size)), 0) << row.what;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      rusage before {}, after {};
      ::getrusage(RUSAGE_SELF, &before);
      UdbEngine engine;
      const uint8_t result = engine.UdbLoad(path);
      ::getrusage(RUSAGE_SELF, &after);
      const long grownKiB = after.ru_maxrss - before.ru_maxrss;
      ::_exit(result != kUdbCannotOpen ? 1 : grownKiB > 32 * 1024 ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << row.what;
    EXPECT_NE(WEXITSTATUS(status), 1) << row.what << ": the file was not refused";
    EXPECT_NE(WEXITSTATUS(status), 2) << row.what << ": the refusal took more than 32 MiB";
  }
}

// A file that is no database loads and answers as one: of a long one only the first bytes are
// read, which is all its answers come from.
TEST(UdbLoad, ALongFileThatIsNoDatabaseLoadsItsHeaderOnly) {
  TempDir dir;
  const std::string path = dir.File("other.hex");
  std::vector<uint8_t> bytes = Hex(kHandStored);
  bytes[0] = 1;
  WriteFileBytes(path, bytes);
  ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 30), 0);
  for (UdbVariant v : {UdbVariant::Colour(), UdbVariant::Grey()}) {
    UdbEngine engine(v);
    ASSERT_EQ(engine.UdbLoad(path), kUdbOk);
    EXPECT_EQ(engine.LayoutVersion(), 1);
    EXPECT_EQ(engine.UdbCheckDatabase(), kUdbNotDatabase);
  }
}

}  // namespace
}  // namespace kestro::codedb
