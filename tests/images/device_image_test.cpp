// The device image format: header rules, decompression of the three run-length forms, the palette
// and grey levels, and conversions between pictures and records. Expected bytes are worked out by
// hand from the format.

#include <gtest/gtest.h>

#include <random>

#include "kestro/common/device_image.h"
#include "support/test_support.h"

namespace kestro {
namespace {

using test::Hex;

std::vector<uint8_t> Values(const std::vector<uint8_t>& record,
                            DeviceImageRules rules = DeviceImageRules::Colour) {
  DevicePixels px;
  EXPECT_EQ(DecodeDeviceBitmap(record.data(), record.size(), &px, rules), kBitmapOk);
  return px.values;
}

Image RgbPicture(int w, int h, const std::vector<Rgb>& pixels) {
  Image img;
  EXPECT_TRUE(Image::CreateRgb(w, h, 0, &img));
  for (int i = 0; i < w * h; ++i) img.SetPixel(i % w, i / w, pixels[i]);
  return img;
}

TEST(DeviceImageHeader, FieldsAndDepth) {
  const auto rec = Hex("00 0A 01 02 03 04 98 00 00 00");
  EXPECT_EQ(GetDeviceBitmapSize(rec.data()), 10);
  EXPECT_EQ(GetDeviceBitmapWidth(rec.data()), 0x102);
  EXPECT_EQ(GetDeviceBitmapHeight(rec.data()), 0x304);
  struct Case {
    uint8_t flags, colour;
    int depth, greyDepth;
    bool isColour;
  } cases[] = {
      {0x00, 0, 1, 1, false}, {0x18, 0, 1, 1, false}, {0x01, 0, 2, 2, false},
      {0x81, 0, 2, 2, false}, {0x07, 1, 8, 0, true},  {0x1F, 0, 8, 0, false},
      {0x87, 1, 8, 0, true},  {0x06, 2, 1, 1, false},
  };
  for (const Case& c : cases) {
    const uint8_t h[8] = {0, 8, 0, 1, 0, 1, c.flags, c.colour};
    EXPECT_EQ(GetDeviceBitmapDepth(h), c.depth) << int(c.flags);
    EXPECT_EQ(DeviceBitmapDepth(h, DeviceImageRules::Grey), c.greyDepth) << int(c.flags);
    EXPECT_EQ(IsColourDeviceBitmap(h), c.isColour) << int(c.flags);
  }
}

TEST(DeviceImageHeader, RowSizes) {
  // 2-bit rows: width / 4 rounded up, then to an even count; 1-bit rows: whole bytes.
  struct Case {
    int depth, width;
    size_t bytes;
  } cases[] = {{2, 5, 2}, {2, 9, 4}, {2, 20, 6}, {1, 20, 3}, {1, 16, 2}, {8, 3, 8}, {2, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceBitmapRowBytes(c.depth, c.width), c.bytes) << c.depth << " " << c.width;
  }
  EXPECT_EQ(DeviceBitmapDataSize(2, 9, 3), 12u);
}

TEST(DeviceImageExpand, OneBitRunContinuesIntoNextRow) {
  // 0x9F: a run of ((0x9F >> 1) & 0x3F) + 8 = 23 pixels of value 1 on 16-pixel rows: the first row
  // full, then 7 pixels of the second row. Flags 0x98: compressed, 0 pixels black, 1 pixels white.
  const auto rec = Hex("00 09 00 10 00 02 98 00 9F");
  BitmapError error = kBitmapCannotRead;
  EXPECT_EQ(ExpandDeviceBitmap(rec.data(), rec.size(), &error),
            Hex("00 0C 00 10 00 02 18 00 FF FF FE 00"));
  EXPECT_EQ(error, kBitmapOk);
  EXPECT_EQ(DecompressDeviceBitmap(rec.data(), rec.size()), Hex("00 0C 00 10 00 02 18 00 FF FF FE 00"));
}

TEST(DeviceImageExpand, ControlBytes) {
  // Single control bytes of both grey forms, decoded to pixel values on a one-row image as wide as
  // the byte's pixels. 2-bit images use level values directly.
  struct Case {
    uint8_t flags, control;
    int width;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {0x98, 0x81, 8, std::vector<uint8_t>(8, 3)},
      {0x98, 0xFF, 71, std::vector<uint8_t>(71, 3)},
      {0x98, 0x80, 8, std::vector<uint8_t>(8, 0)},
      {0x98, 0x55, 7, {3, 0, 3, 0, 3, 0, 3}},
      {0x81, 0x83, 4, {3, 3, 3, 3}},
      {0x81, 0xFE, 35, std::vector<uint8_t>(35, 2)},
      {0x81, 0x1B, 3, {1, 2, 3}},
      {0x81, 0x5B, 3, {1, 2, 3}},  // bit 6 of a literal is not read
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> rec = {0, 9, 0, static_cast<uint8_t>(c.width), 0, 1, c.flags, 0,
                                      c.control};
    for (auto rules : {DeviceImageRules::Colour, DeviceImageRules::Grey}) {
      EXPECT_EQ(Values(rec, rules), c.pixels) << std::hex << int(c.control);
    }
  }
}

TEST(DeviceImageExpand, TwoBitRowsKeepTheirPadding) {
  // Width 9: three bytes of pixels rounded up to four. Literal groups run on across the row end;
  // a run of 4 pixels of level 2 ends the data, leaving the rest 0.
  // Pixels: 1 2 3 | 1 2 3 | 1 2 3 (row 0) | 2 2 2 2 (row 1) then zeros.
  const auto rec = Hex("00 0C 00 09 00 02 81 00 1B 1B 1B 82");
  EXPECT_EQ(ExpandDeviceBitmap(rec.data(), rec.size()),
            Hex("00 10 00 09 00 02 01 00  6D B6 C0 00  AA 00 00 00"));
  EXPECT_EQ(Values(rec), Hex("01 02 03 01 02 03 01 02 03  02 02 02 02 00 00 00 00 00"));
}

TEST(DeviceImageExpand, UncompressedTwoBitSkipsPadding) {
  const auto rec = Hex("00 10 00 09 00 02 01 00  1B E4 40 00  FF FF C0 00");
  EXPECT_EQ(Values(rec), Hex("00 01 02 03 03 02 01 00 01  03 03 03 03 03 03 03 03 03"));
}

TEST(DeviceImageExpand, EightBitUnits) {
  // Control word 03 82: a run of 3 copies of the unit 07 08, then a literal of 2 units; then the
  // end word. 5 x 2 = 10 pixels.
  const auto rec = Hex("00 12 00 05 00 02 87 01  03 82 07 08 01 02 03 04 00 00");
  EXPECT_EQ(ExpandDeviceBitmap(rec.data(), rec.size()),
            Hex("00 18 00 05 00 02 07 01  07 08 07 08 07 08 01 02 03 04 00 00 00 00 00 00"));
  // The same image uncompressed gives the same picture.
  const auto plain = Hex("00 12 00 05 00 02 07 01  07 08 07 08 07 08 01 02 03 04");
  EXPECT_EQ(DeviceBitmapToImage(rec.data(), rec.size()), DeviceBitmapToImage(plain.data(), plain.size()));
}

TEST(DeviceImageExpand, EightBitEdgeCases) {
  struct Case {
    const char* name;
    std::string record;
    std::string values;
  } cases[] = {
      // A run of 0 reads its unit and writes nothing.
      {"empty run", "00 0E 00 02 00 01 87 01  00 81 AA BB CC DD", "CC DD"},
      // A control word of 0 ends the stream; the rest stays 0.
      {"end word", "00 0E 00 04 00 01 87 01  81 80 11 22 00 00", "11 22 00 00"},
      // Data used up in the middle of a unit: stop there.
      {"short unit", "00 0D 00 04 00 01 87 01  81 81 11 22 33", "11 22 00 00"},
      // Odd pixel count: the last unit writes one pixel.
      {"odd count", "00 0E 00 03 00 01 87 01  82 80 01 02 03 04", "01 02 03"},
      // A run longer than the image stops when every pixel is written.
      {"long run", "00 0E 00 03 00 01 87 01  7F 80 05 06 00 00", "05 06 05"},
  };
  for (const Case& c : cases) {
    const auto rec = Hex(c.record);
    EXPECT_EQ(Values(rec), Hex(c.values)) << c.name;
  }
}

TEST(DeviceImageExpand, StopsWhenDataIsUsedUp) {
  // One run of 8 pixels for a 16 x 2 image: the rest of the pixels stay 0.
  const auto rec = Hex("00 09 00 10 00 02 98 00 81");
  EXPECT_EQ(ExpandDeviceBitmap(rec.data(), rec.size()), Hex("00 0C 00 10 00 02 18 00 FF 00 00 00"));
  // Bytes after the record's size are not read even when the buffer has them.
  const auto longer = Hex("00 09 00 10 00 02 98 00 81 FF FF FF");
  EXPECT_EQ(ExpandDeviceBitmap(longer.data(), longer.size()), Hex("00 0C 00 10 00 02 18 00 FF 00 00 00"));
}

TEST(DeviceImageCheck, DamagedHeadersAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    BitmapError error;
  } cases[] = {
      {"shorter than a header", "00 08 00 01 00 01", kBitmapCannotRead},
      {"size below 8", "00 04 00 01 00 01 00 00", kBitmapCannotRead},
      {"size 0", "00 00 00 01 00 01 00 00 00 00", kBitmapCannotRead},
      {"size past the buffer", "00 0C 00 08 00 01 00 00 FF", kBitmapCannotRead},
      {"1-bit rows not covered", "00 0A 00 10 00 02 18 00 FF FF", kBitmapCannotRead},
      {"2-bit padding not covered", "00 09 00 05 00 01 01 00 FF", kBitmapCannotRead},
      {"2-bit row pair covered", "00 0C 00 05 00 02 01 00 FF FF FF FF", kBitmapOk},
      {"8-bit pixels not covered", "00 10 00 03 00 03 07 01 01 02 03 04 05 06 07 08", kBitmapCannotRead},
      {"8-bit pixels covered without fill", "00 11 00 03 00 03 07 01 01 02 03 04 05 06 07 08 09",
       kBitmapOk},
      {"one level needs no data", "00 08 00 F0 01 0E 1F 00", kBitmapOk},
      {"one level, too many pixels", "00 08 FF FF FF FF 1F 00", kBitmapTooLarge},
      {"compressed, claims too many pixels", "00 0A FF FF FF FF 87 01 7F 7F", kBitmapTooLarge},
      {"empty image", "00 08 00 00 00 00 00 00", kBitmapOk},
  };
  for (const Case& c : cases) {
    const auto rec = Hex(c.bytes);
    DeviceImageInfo info;
    EXPECT_EQ(CheckDeviceBitmap(rec.data(), rec.size(), &info), c.error) << c.name;
    BitmapError error = kBitmapOk;
    const auto expanded = ExpandDeviceBitmap(rec.data(), rec.size(), &error);
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(expanded.empty(), c.error != kBitmapOk) << c.name;
    EXPECT_EQ(DeviceBitmapToImage(rec.data(), rec.size()).pixels.empty(),
              c.error != kBitmapOk || info.pixelCount == 0)
        << c.name;
  }
  EXPECT_EQ(CheckDeviceBitmap(nullptr, 0, nullptr), kBitmapCannotRead);
}

TEST(DeviceImageCheck, BoundsComeFromTheFormatNotTheScreen) {
  // A compressed 240 x 320 colour picture expands past a 16-bit size; the firmware still draws it.
  std::vector<uint8_t> rec = Hex("00 0C 00 F0 01 40 87 01 7F 80 12 34");
  BitmapError error = kBitmapCannotRead;
  const auto expanded = ExpandDeviceBitmap(rec.data(), rec.size(), &error);
  EXPECT_EQ(error, kBitmapOk);
  EXPECT_EQ(expanded.size(), 8u + 8 * 320 * 30);
  EXPECT_EQ(GetDeviceBitmapSize(expanded.data()), 0xFFFF);
  // The editor's records must fit their size field.
  EXPECT_TRUE(DecompressDeviceBitmap(rec.data(), rec.size(), &error).empty());
  EXPECT_EQ(error, kBitmapTooLarge);
}

TEST(DeviceImageCompress, RoundTripsEveryDepth) {
  std::mt19937 random(42);
  struct Shape {
    uint8_t flags, colour;
    int width, height;
  } shapes[] = {{0x18, 0, 16, 2}, {0x1A, 0, 13, 7}, {0x01, 0, 9, 5}, {0x01, 0, 240, 30},
                {0x07, 1, 5, 3},  {0x07, 1, 240, 100}, {0x07, 1, 1, 1}};
  for (const Shape& s : shapes) {
    const int depth = s.flags == 0x07 ? 8 : (s.flags & 1 ? 2 : 1);
    const size_t data = s.colour ? size_t(s.width) * s.height : DeviceBitmapDataSize(depth, s.width, s.height);
    std::vector<uint8_t> rec(8 + data + (data & 1), 0);
    rec[0] = uint8_t(rec.size() >> 8);
    rec[1] = uint8_t(rec.size());
    rec[3] = uint8_t(s.width);
    rec[2] = uint8_t(s.width >> 8);
    rec[5] = uint8_t(s.height);
    rec[6] = s.flags;
    rec[7] = s.colour;
    // Runs of random length, so both runs and literals occur.
    const std::vector<uint8_t> values = [&] {
      std::vector<uint8_t> v(size_t(s.width) * s.height);
      for (size_t i = 0; i < v.size();) {
        const uint8_t value = uint8_t(random() % (depth == 8 ? 256 : (1 << depth)));
        for (size_t n = 1 + random() % 40; n && i < v.size(); --n) v[i++] = value;
      }
      return v;
    }();
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        const uint8_t v = values[size_t(y) * s.width + x];
        if (depth == 8) {
          rec[8 + size_t(y) * s.width + x] = v;
        } else if (depth == 1) {
          rec[8 + y * DeviceBitmapRowBytes(1, s.width) + x / 8] |= uint8_t(v << (7 - x % 8));
        } else {
          rec[8 + y * DeviceBitmapRowBytes(2, s.width) + x / 4] |= uint8_t(v << (6 - 2 * (x % 4)));
        }
      }
    }
    BitmapError error = kBitmapCannotRead;
    const auto packed = CompressDeviceBitmap(rec.data(), rec.size(), &error);
    ASSERT_EQ(error, kBitmapOk);
    EXPECT_EQ(packed[6], s.flags | 0x80);
    EXPECT_EQ(GetDeviceBitmapSize(packed.data()), packed.size());
    EXPECT_EQ(Values(packed), Values(rec)) << s.width << "x" << s.height;
  }
}

TEST(DeviceImageCompress, KnownStreams) {
  // Sixteen 1 pixels: one run byte 0x80 | (16 - 8) << 1 | 1, padded to an even size.
  EXPECT_EQ(CompressDeviceBitmap(Hex("00 0A 00 10 00 01 18 00 FF FF").data(), 10),
            Hex("00 0A 00 10 00 01 98 00 91 00"));
  // Four units 0102 then one unit 0304 (and a 0 pixel to fill it): a run of 4 and a literal of 1.
  EXPECT_EQ(CompressDeviceBitmap(Hex("00 11 00 09 00 01 07 01 01 02 01 02 01 02 01 02 03").data(), 17),
            Hex("00 10 00 09 00 01 87 01  04 81 01 02 03 00 00 00"));
}

TEST(DevicePalette, CubeThenFortyColours) {
  const auto& p = DevicePalette();
  EXPECT_EQ(p[0], 0x000000u);
  EXPECT_EQ(p[1], 0x330000u);   // red varies fastest
  EXPECT_EQ(p[6], 0x003300u);
  EXPECT_EQ(p[36], 0x000033u);
  EXPECT_EQ(p[86], 0x666666u);
  EXPECT_EQ(p[172], 0xCCCCCCu);
  EXPECT_EQ(p[215], 0xFFFFFFu);
  EXPECT_EQ(p[216], 0xC0D0F0u);
  EXPECT_EQ(p[234], 0x908090u);
  EXPECT_EQ(p[236], 0x908090u);  // listed twice
  EXPECT_EQ(p[240], 0xFFFFFFu);
  EXPECT_EQ(p[255], 0x101010u);
  // Nearest entries: exact colours find the lowest index; greys between steps the closest one.
  struct Case {
    Rgb colour;
    int index;
  } cases[] = {{0xFF0000, 5},  {0x00FF00, 30},  {0x0000FF, 180}, {0xFFFFFF, 215},
               {0x908090, 234}, {0x555555, 251}, {0xAAAAAA, 245}, {0x101010, 255},
               {0xC1D1F1, 216}, {0x000000, 0}};
  for (const Case& c : cases) EXPECT_EQ(NearestDevicePaletteIndex(c.colour), c.index) << std::hex << c.colour;
  const auto small = CreateDevicePalette(6);
  ASSERT_EQ(small.size(), 256u);
  EXPECT_EQ(small[5], 0xFF0000u);
  EXPECT_EQ(small[6], 0u);
  EXPECT_EQ(small[216], 0xC0D0F0u);
}

TEST(GreyLevels, LuminanceLimits) {
  struct Case {
    Rgb colour;
    int level;
  } cases[] = {{MakeRgb(128, 128, 128), 2}, {MakeRgb(64, 64, 64), 1}, {MakeRgb(63, 63, 63), 0},
               {MakeRgb(191, 191, 191), 2}, {MakeRgb(192, 192, 192), 3}, {0x000000, 0},
               {0xFFFFFF, 3},              {0x00FF00, 2},              {0xFF0000, 0},
               {0x0000FF, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetGreyLevel(c.colour), c.level) << std::hex << c.colour;
  // Palette indices use the limits 1/6, 1/2 and 5/6.
  EXPECT_EQ(PaletteIndexToGreyLevel(0), 0);
  EXPECT_EQ(PaletteIndexToGreyLevel(215), 3);
  EXPECT_EQ(PaletteIndexToGreyLevel(86), 1);   // 0x666666, luminance 0.4
  EXPECT_EQ(PaletteIndexToGreyLevel(172), 2);  // 0xCCCCCC, luminance 0.8
  EXPECT_EQ(PaletteIndexToGreyLevel(43), 1);   // 0x333333 is 0.2: level 1 here, 0 by GetGreyLevel
  EXPECT_EQ(GetGreyLevel(0x333333), 0);
}

TEST(PictureToRecord, GreyRecords) {
  int first = -1, second = -1;
  // A white 16 x 16 picture: one level, no pixel data.
  Image white;
  ASSERT_TRUE(Image::CreateRgb(16, 16, 0xFFFFFF, &white));
  EXPECT_EQ(CountGreyLevels(white, &first, &second), 1);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(GdiToDeviceBitmap(white, kDepthAsCounted, false), Hex("00 08 00 10 00 10 1F 00"));
  // The rule "at least two" makes it 1-bit with both levels white and every pixel 1.
  EXPECT_EQ(GdiToDeviceBitmap(white, kDepthAtLeastTwo, false)[6], 0x1E);
  // Black over white, 10 x 2: 1-bit rows of 2 bytes, flags 0 << 1 | 3 << 3.
  const Image bw = RgbPicture(10, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                      0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
  EXPECT_EQ(GdiToDeviceBitmap(bw, kDepthAsCounted, false), Hex("00 0C 00 0A 00 02 18 00 00 00 FF C0"));
  // Three levels in a 5-pixel row: 2-bit, 2 bytes a row.
  const Image three = RgbPicture(5, 1, {0, 0x808080, 0xFFFFFF, 0, 0});
  EXPECT_EQ(CountGreyLevels(three, &first, &second), 3);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(GdiToDeviceBitmap(three, kDepthAsCounted, false), Hex("00 0A 00 05 00 01 01 00 2C 00"));
  // Dark and light grey only: 1-bit with flags 1 << 1 | 2 << 3; 3 pixels need one byte, size even.
  const Image greys = RgbPicture(3, 1, {0x555555, 0xAAAAAA, 0x555555});
  EXPECT_EQ(GdiToDeviceBitmap(greys, kDepthAsCounted, false), Hex("00 0A 00 03 00 01 12 00 40 00"));
  EXPECT_EQ(GdiToDeviceBitmap(greys, kDepthFour, false), Hex("00 0A 00 03 00 01 01 00 64 00"));
  // Compressed on request.
  const auto packed = GdiToDeviceBitmap(bw, kDepthAsCounted, true);
  EXPECT_EQ(packed[6], 0x98);
  EXPECT_EQ(Values(packed), Values(Hex("00 0C 00 0A 00 02 18 00 00 00 FF C0")));
}

TEST(PictureToRecord, ColourRecord) {
  // 3 x 3: size 8 + 3 x 8; the nine indices, then 0 to the end.
  const Image img = RgbPicture(3, 3, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x666666,
                                      0xC0D0F0, 0x908090, 0x101010});
  EXPECT_EQ(GdiToColourDeviceBitmap(img, false),
            Hex("00 20 00 03 00 03 07 01  05 1E B4 D7 00 56 D8 EA FF  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  BitmapError error = kBitmapOk;
  Image empty;
  EXPECT_TRUE(GdiToColourDeviceBitmap(empty, false, &error).empty());
  EXPECT_NE(error, kBitmapOk);
  // Larger than a record can hold.
  Image big;
  ASSERT_TRUE(Image::CreateRgb(240, 320, 0, &big));
  EXPECT_TRUE(GdiToColourDeviceBitmap(big, false, &error).empty());
  EXPECT_EQ(error, kBitmapTooLarge);
}

TEST(RecordToPicture, GreyAndColour) {
  // 1-bit, 0 pixels white (flag bits 1-2 = 3), 1 pixels black: 01 -> white, black.
  const auto inverted = Hex("00 0A 00 02 00 01 06 00 40 00");
  Image img = DeviceBitmapToImage(inverted.data(), inverted.size());
  EXPECT_EQ(img.GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(img.GetPixel(1, 0), 0x000000u);
  // Flags 0x1A: 0 pixels dark grey, 1 pixels white.
  const auto dark = Hex("00 0A 00 02 00 01 1A 00 40 00");
  img = DeviceBitmapToGreyDib(dark.data(), dark.size());
  EXPECT_EQ(img.GetPixel(0, 0), 0x555555u);
  EXPECT_EQ(img.GetPixel(1, 0), 0xFFFFFFu);
  // Flags 0x1F: one white level without data.
  const auto solid = Hex("00 08 00 04 00 02 1F 00");
  img = DeviceBitmapToGreyDib(solid.data(), solid.size());
  ASSERT_EQ(img.width, 4);
  EXPECT_EQ(img.GetPixel(3, 1), 0xFFFFFFu);
  // Colour indices 215 and 0 become white and black.
  const auto colour = Hex("00 0A 00 02 00 01 07 01 D7 00");
  img = ColourDeviceBitmapToGdi(colour.data(), colour.size());
  EXPECT_EQ(img.GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(img.GetPixel(1, 0), 0x000000u);
  // Grey rules ignore the colour byte: the same bytes are a one-level black image.
  img = DeviceBitmapToGreyDib(colour.data(), colour.size());
  EXPECT_EQ(img.GetPixel(0, 0), 0x000000u);
  EXPECT_EQ(img.palette.size(), 4u);
  // Conversion colours replace the greys.
  const std::array<Rgb, 4> colours = {0x111111, 0x222222, 0x333333, 0x444444};
  img = DeviceBitmapToImage(dark.data(), dark.size(), colours);
  EXPECT_EQ(img.GetPixel(0, 0), 0x222222u);
  // A colour byte set on 1-bit data does not make its bytes palette indices.
  const auto mislabelled = Hex("00 0A 00 02 00 01 06 01 40 00");
  img = ColourDeviceBitmapToGdi(mislabelled.data(), mislabelled.size());
  EXPECT_EQ(img.GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(img.GetPixel(1, 0), 0x000000u);
}

TEST(RecordToPicture, RoundTripThroughPicture) {
  const auto rec = Hex("00 0C 00 0A 00 02 18 00 00 00 FF C0");
  const Image img = DeviceBitmapToGdi(rec.data(), rec.size());
  EXPECT_EQ(GdiToDeviceBitmap(img, kDepthAsCounted, false), rec);
  const auto colour = Hex("00 20 00 03 00 03 07 01  05 1E B4 D7 00 56 D8 EA FF  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(GdiToColourDeviceBitmap(ColourDeviceBitmapToGdi(colour.data(), colour.size()), false), colour);
}

TEST(GreyToColour, LevelsBecomeIndices) {
  // 3 x 2, 1-bit, 0 pixels level 0 and 1 pixels level 3: rows 101 and 010.
  const auto rec = Hex("00 0A 00 03 00 02 18 00 A0 40");
  const std::array<uint8_t, 4> indices = {0, 86, 172, 215};
  EXPECT_EQ(GreyDeviceBitmapToColour(rec.data(), rec.size(), indices),
            Hex("00 18 00 03 00 02 07 01  D7 00 D7 00 D7 00 00 00  00 00 00 00 00 00 00 00"));
  // One-level and colour records stay as they are.
  const auto solid = Hex("00 08 00 03 00 02 0F 00");
  EXPECT_EQ(GreyDeviceBitmapToColour(solid.data(), solid.size(), indices), solid);
}

}  // namespace
}  // namespace kestro
