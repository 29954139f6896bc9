// Device images made into host bitmaps. The records are worked out by hand from the format.

#include <gtest/gtest.h>

#include "kestro/common/device_image.h"
#include "kestro/firmware/device_image.h"
#include "support/test_support.h"

namespace kestro::firmware {
namespace {

using test::Hex;

constexpr uint32_t kBlack = 0x000000, kDark = 0x555555, kLight = 0xAAAAAA, kWhite = 0xFFFFFF;

std::vector<uint32_t> Row(const EmuBitmap& b, int y) { return std::vector<uint32_t>(b.Row(y), b.Row(y) + b.Width()); }

TEST(FirmwareDeviceImage, OneBitImagesTakeTheirLevelsFromTheFlags) {
  // 10 x 2, flags 0x06 (0 pixels level 3, 1 pixels level 0): rows 1010000011, 0111111111.
  auto record = Hex("000c 000a 0002 06 00  a0c0 7fc0");
  auto b = DeviceBitmapToDdb(record.data(), record.size());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Row(*b, 0), (std::vector<uint32_t>{kBlack, kWhite, kBlack, kWhite, kWhite, kWhite, kWhite, kWhite,
                                                kBlack, kBlack}));
  EXPECT_EQ(Row(*b, 1)[0], kWhite);
  EXPECT_EQ(Row(*b, 1)[9], kBlack);
  // Flags 0x1a: 0 pixels dark grey (bits 1-2 = 1), 1 pixels white (bits 3-4 = 3).
  record[6] = 0x1a;
  b = DeviceBitmapToDdb(record.data(), record.size());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Pixel(0, 0), kWhite);
  EXPECT_EQ(b->Pixel(1, 0), kDark);
}

TEST(FirmwareDeviceImage, TwoBitRowsArePaddedToAnEvenByteCount) {
  // Width 5: two bytes a row. Levels 0 1 2 3 | 3, then 3 2 1 0 | 0.
  auto five = Hex("000c 0005 0002 01 00  1bc0 e400");
  auto b = DeviceBitmapToDdb(five.data(), five.size());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Row(*b, 0), (std::vector<uint32_t>{kBlack, kDark, kLight, kWhite, kWhite}));
  EXPECT_EQ(Row(*b, 1), (std::vector<uint32_t>{kWhite, kLight, kDark, kBlack, kBlack}));
  // Width 9: three bytes rounded up to four a row; the second row starts at byte 4.
  auto nine = Hex("0010 0009 0002 01 00  ffffc000 00000000");
  b = DeviceBitmapToDdb(nine.data(), nine.size());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Pixel(8, 0), kWhite);
  EXPECT_EQ(b->Pixel(0, 1), kBlack);
}

TEST(FirmwareDeviceImage, ColourImagesIndexTheDevicePalette) {
  // 3 x 2, uncompressed 8-bit: 215 0 5 / 40 86 129.
  auto record = Hex("000e 0003 0002 07 01  d7 00 05 28 56 81");
  auto b = DeviceBitmapToDdb(record.data(), record.size());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Row(*b, 0), (std::vector<uint32_t>{kWhite, kBlack, 0xFF0000}));
  EXPECT_EQ(Row(*b, 1), (std::vector<uint32_t>{0xCC0033, 0x666666, 0x999999}));
  // The same picture compressed: one control word (literal of 3 units, nothing), then the end.
  auto packed = Hex("0012 0003 0002 87 01  8380 d700 0528 5681 0000");
  auto c = DeviceBitmapToDdb(packed.data(), packed.size());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Pixels(), b->Pixels());
  // A grey record read with the grey rules: the colour byte is not looked at.
  auto grey = DeviceBitmapToGreyDib(Hex("000a 0002 0001 18 01 40 00").data(), 10);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->Pixel(0, 0), kBlack);
  EXPECT_EQ(grey->Pixel(1, 0), kWhite);
}

TEST(FirmwareDeviceImage, AOneLevelImageIsFilled) {
  auto record = Hex("0008 0004 0003 1f 00");
  auto b = DeviceBitmapToDdb(record.data(), record.size());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 4);
  EXPECT_EQ(b->Height(), 3);
  for (uint32_t p : b->Pixels()) EXPECT_EQ(p, kWhite);
}

TEST(FirmwareDeviceImage, DamagedRecordsGiveNoBitmap) {
  struct Row {
    const char* what;
    std::string hex;
    size_t available;  // 0: the whole record
  };
  const Row rows[] = {
      {"shorter than a header", "000c 000a 00", 0},
      {"size below the header", "0004 000a 0002 06 00 a0c0 7fc0", 0},
      {"size past the bytes given", "0020 000a 0002 06 00 a0c0 7fc0", 0},
      {"rows the size does not cover", "000c 000a 0003 06 00 a0c0 7fc0", 0},
      {"colour rows the size does not cover", "000e 0003 0003 07 01 d7 00 05 28 56 81", 0},
      {"wide and high beyond the format", "0010 ffff ffff 87 01 0100 0000 0000 0000", 0},
      {"empty", "0008 0000 0005 06 00", 0},
      {"bytes given cut short", "000c 000a 0002 06 00 a0c0 7fc0", 10},
  };
  for (const Row& r : rows) {
    auto record = Hex(r.hex);
    size_t available = r.available ? r.available : record.size();
    EXPECT_EQ(DeviceBitmapToDdb(record.data(), available), nullptr) << r.what;
  }
  EXPECT_EQ(DeviceBitmapToDdb(nullptr, 100), nullptr);
}

TEST(FirmwareDeviceImage, CompressedDataThatEndsEarlyLeavesTheRestBlack) {
  // 4 x 1 8-bit: one unit written twice, then the record ends without its ending word.
  auto record = Hex("000c 0004 0001 87 01  0200 d7d7");
  auto b = DeviceBitmapToDdb(record.data(), record.size());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Row(*b, 0), (std::vector<uint32_t>{kWhite, kWhite, kWhite, kWhite}));
  auto cut = Hex("000a 0004 0001 87 01  0100");
  b = DeviceBitmapToDdb(cut.data(), cut.size());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Row(*b, 0), (std::vector<uint32_t>(4, kBlack)));
}

}  // namespace
}  // namespace kestro::firmware
