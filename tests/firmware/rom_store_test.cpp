// The built-in file store: its record layout, the stream functions and the packed images.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "firmware/support/test_host.h"
#include "kestro/firmware/device_image.h"
#include "kestro/firmware/rom_file_store.h"
#include "support/test_support.h"

namespace kestro::firmware {
namespace {

using test::Hex;

// Two records worked out by hand: "abc" (a 3-character name takes 4 bytes) with the 5 bytes "HELLO",
// and "abcd" (4 characters take 8 bytes) with the bytes 0 to 9; then the ending record.
const std::vector<uint8_t> kStore = Hex(
    "00000005 61626300 48454c4c 4f000000"
    "0000000a 61626364 00000000 00010203 04050607 08090000"
    "00000000");

// Makes a store of its own bytes the active one for the length of a test, so that the global Rom
// functions work on known records.
class ScopedStore {
 public:
  explicit ScopedStore(const std::vector<uint8_t>& bytes) : bytes_(bytes), store_(bytes_.data(), bytes_.size()) {
    SetActiveRomStore(&store_);
  }
  // The global pointer must be cleared before the members go, or it would point at a destroyed
  // store.
  ~ScopedStore() { SetActiveRomStore(nullptr); }

 private:
  // Members are built in the order they are declared. The bytes have to come first, because the
  // store is made from a pointer into them.
  std::vector<uint8_t> bytes_;
  RomFileStore store_;
};

TEST(FirmwareRomStore, RecordsAreFoundByTheirExactName) {
  ScopedStore scoped(kStore);
  // Starts at a value no record has, so that the sizes checked below must have been written by the
  // search.
  uint32_t size = 99;
  const uint8_t* data = RomFindFile("abc", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 5), "HELLO");
  data = RomFindFile("abcd", &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(data[9], 9);
  EXPECT_EQ(RomFindFile("ABC", &size), nullptr);
  EXPECT_EQ(size, 0u);
  // A name that is only the beginning of another does not match.
  EXPECT_EQ(RomFindFile("ab", &size), nullptr);
  // The ending record is not counted.
  EXPECT_EQ(ActiveRomStore().Count(), 2u);
}

TEST(FirmwareRomStore, TheWriterLaysOutTheSameBytes) {
  std::vector<uint8_t> ten;
  for (uint8_t i = 0; i < 10; ++i) ten.push_back(i);
  // Compares with the bytes worked out by hand, so the writer is not merely checked against the
  // reader.
  EXPECT_EQ(BuildRomStore({{"abc", {'H', 'E', 'L', 'L', 'O'}}, {"abcd", ten}}), kStore);
}

TEST(FirmwareRomStore, ReadsStayInsideTheStoreWhateverTheSizesSay) {
  struct Row {
    const char* what;
    std::string hex;
    size_t found;  // records reachable
  };
  // A record counts only if its name and data lie wholly inside the bytes. The second row asks for
  // 4096 bytes where two remain, so that record is out but the one before it still counts. Missing
  // padding or a missing ending record does not cost the last complete record.
  const Row rows[] = {
      {"size past the end", "7ffffff0 61626300 48454c4c", 0},
      {"second record too long", "00000005 61626300 48454c4c 4f000000 00001000 78797a00 0102", 1},
      {"name without terminator", "00000005 61626364 6566", 0},
      {"name field cut short", "00000001 61626364 00", 0},
      {"no ending record", "00000005 61626300 48454c4c 4f000000", 1},
      {"last data without padding", "00000005 61626300 48454c4c 4f", 1},
      {"empty", "", 0},
      {"three bytes", "000000", 0},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> bytes = Hex(r.hex);
    RomFileStore store(bytes.data(), bytes.size());
    EXPECT_EQ(store.Count(), r.found) << r.what;
    uint32_t size = 1;
    // The name is that of the overlong record in the second row, so there the search must refuse a
    // matching name, not just fail to find one.
    const uint8_t* data = store.Find("xyz", &size);
    EXPECT_EQ(data, nullptr) << r.what;
    EXPECT_EQ(size, 0u) << r.what;
  }
}

TEST(FirmwareRomStore, OpenOnlyForReadingBinary) {
  ScopedStore scoped(kStore);
  // Only the exact text "rb" opens a file, and "rb+" is refused as well although it begins the
  // same way.
  for (const char* mode : {"r", "wb", "rb+", ""}) EXPECT_EQ(RomOpen("abc", mode), nullptr) << mode;
  EXPECT_EQ(RomOpen("nothing", "rb"), nullptr);
  RomFile* f = RomOpen("abc", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(RomTell(f), 0);
  EXPECT_EQ(RomClose(f), 0);
}

TEST(FirmwareRomStore, ReadingWholeItems) {
  ScopedStore scoped(kStore);
  RomFile* f = RomOpen("abcd", "rb");
  ASSERT_NE(f, nullptr);
  uint8_t buffer[16] = {};
  // Only whole items are read: 10 bytes hold three items of 3, so the position stops at 9 and one
  // byte is left over.
  EXPECT_EQ(RomRead(buffer, 3, 10, f), 3) << "three items of 3 from 10 bytes";
  EXPECT_EQ(RomTell(f), 9);
  EXPECT_EQ(buffer[8], 8);
  EXPECT_EQ(RomRead(buffer, 3, 10, f), 0) << "the last byte is never read";
  EXPECT_EQ(RomTell(f), 9);
  // Fewer items than asked for are delivered when the record runs out, here one of five.
  EXPECT_EQ(RomRead(buffer, 1, 5, f), 1);
  EXPECT_EQ(buffer[0], 9);
  EXPECT_EQ(RomTell(f), -1) << "the end has been read";
  EXPECT_EQ(RomRead(buffer, 1, 5, f), 0);
  // After the last byte the pointer stands one past the data, so it must not be read through. The
  // search also shows that a null size is accepted.
  EXPECT_EQ(RomGetPointer(f), RomFindFile("abcd", nullptr) + 10);
  RomClose(f);

  f = RomOpen("abcd", "rb");
  EXPECT_EQ(RomRead(buffer, 10, 1, f), 1);
  EXPECT_EQ(RomTell(f), -1);
  EXPECT_EQ(RomRead(buffer, 0, 1, f), 0);
  // At the end every read gives 0, so the file is wound back to make sure that the zero item size
  // alone causes the answer.
  RomSeek(f, 0, 0);
  EXPECT_EQ(RomRead(buffer, 0, 1, f), 0) << "a non-positive item size";
  EXPECT_EQ(RomRead(buffer, 1, -1, f), 0) << "a non-positive count";
  // The product of these two does not fit in 32 bits, so a plain multiplication before the range
  // check could pass as a small number.
  EXPECT_EQ(RomRead(buffer, 0x7FFFFFFF, 0x7FFFFFFF, f), 0) << "items larger than the record";
  RomClose(f);
}

TEST(FirmwareRomStore, SeekingIsClampedToTheRecord) {
  ScopedStore scoped(kStore);
  RomFile* f = RomOpen("abcd", "rb");
  ASSERT_NE(f, nullptr);
  struct Row {
    int32_t offset;
    int origin;
    int result;
    int32_t position;
  };
  // Each row starts where the one before it stopped. Origin 0 is the start, 1 the current position
  // and 2 the last byte, so {0, 2} gives 9 and not 10. From 5, {-6, 1} would be -1, so the call
  // fails and the position is clamped to 0. An unknown origin, 7, fails without moving.
  const Row rows[] = {
      {0, 2, 0, 9},   {-2, 2, 0, 7},  {1, 2, -1, 9},  {3, 0, 0, 3},   {2, 1, 0, 5},
      {-6, 1, -1, 0}, {20, 0, -1, 9}, {-1, 0, -1, 0}, {4, 7, -1, 0},  {0x7FFFFFFF, 1, -1, 9},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(RomSeek(f, r.offset, r.origin), r.result) << r.offset << " from " << r.origin;
    EXPECT_EQ(RomTell(f), r.position) << r.offset << " from " << r.origin;
  }
  EXPECT_EQ(*RomGetPointer(f), 9);
  RomClose(f);
}

TEST(FirmwareRomStore, ListingTracesEveryRecord) {
  test::TestHost host;
  ScopedStore scoped(kStore);
  RomListFiles();
  EXPECT_EQ(host.Traces(), (std::vector<std::string>{"abc (5 Byte)\n", "abcd (10 Byte)\n"}));
}

// The manifest's entries, as the build packed them.
TEST(FirmwareRomStore, TheBuiltInStoreHoldsEveryImageOfTheManifestAtItsSize) {
  std::ifstream manifest(std::string(KESTRO_SOURCE_DIR) + "/resources/firmware/builtin_images.manifest");
  ASSERT_TRUE(manifest);
  std::string line;
  int count = 0;
  while (std::getline(manifest, line)) {
    // Blank lines and comments are not entries and must not reach the count.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string name;
    int w = 0, h = 0, depth = 0;
    in >> name >> w >> h >> depth;
    ++count;
    uint32_t size = 0;
    // The manifest gives bare names, while the store keeps them with their extension.
    const uint8_t* data = BuiltinRomStore().Find((name + ".cib").c_str(), &size);
    ASSERT_NE(data, nullptr) << name;
    EXPECT_EQ(data[6], 0x87) << name << ": 8-bit, compressed";
    EXPECT_EQ(data[7], 1) << name;
    auto bitmap = DeviceBitmapToDdb(data, size);
    // Looking a record up proves only that it exists. Decoding it lets the size in the manifest be
    // compared with the real image.
    ASSERT_NE(bitmap, nullptr) << name;
    EXPECT_EQ(bitmap->Width(), w) << name;
    EXPECT_EQ(bitmap->Height(), h) << name;
  }
  EXPECT_EQ(count, 195);
  // Every entry was found above, so equal counts mean that the store holds no record beyond the
  // manifest.
  EXPECT_EQ(BuiltinRomStore().Count(), 195u);
  // With no store set by a test, the built-in one is active, so the searches below go to it.
  EXPECT_EQ(ActiveRomStore().Data(), BuiltinRomStore().Data());
  // The sizes the widgets rely on.
  struct Size {
    const char* name;
    int w, h;
  };
  for (Size s : {Size{"Button52", 228, 38}, Size{"Button53", 228, 38}, Size{"Up00", 38, 38}, Size{"Down03", 38, 38},
                 Size{"Bar", 73, 18}, Size{"BarBack", 73, 18}, Size{"Pointer", 11, 18},
                 Size{"Zoom-out0040", 240, 320}, Size{"Zoom-out0048", 240, 320}}) {
    uint32_t size = 0;
    const uint8_t* data = RomFindFile((std::string(s.name) + ".cib").c_str(), &size);
    ASSERT_NE(data, nullptr) << s.name;
    auto bitmap = DeviceBitmapToDdb(data, size);
    ASSERT_NE(bitmap, nullptr) << s.name;
    EXPECT_EQ(bitmap->Width(), s.w) << s.name;
    EXPECT_EQ(bitmap->Height(), s.h) << s.name;
  }
  // The name must match in case and include the extension, so neither of these finds the image
  // that was found above.
  EXPECT_EQ(RomFindFile("button52.cib", nullptr), nullptr);
  EXPECT_EQ(RomFindFile("Button52", nullptr), nullptr);
}

}  // namespace
}  // namespace kestro::firmware
