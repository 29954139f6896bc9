// .bmp reading and writing. Input fixtures come from ImageMagick (tests/fixtures/images/
// make_fixtures.sh); what we decode is compared with what ImageMagick itself reads, and every file
// we write is read back by ImageMagick. Damaged headers are made by hand.

#include <gtest/gtest.h>

#include <climits>

#include "kestro/common/bmp_file.h"
#include "kestro/common/bytes.h"
#include "kestro/common/device_image.h"
#include "kestro/platform/regular_file_stream.h"
#include "support/test_support.h"

namespace kestro {
namespace {

// The fixtures folder as this test program was built with it.
std::string Fixture(const std::string& relative) { return std::string(KESTRO_FIXTURES) + "/" + relative; }
using test::Hex;

// The fields run minimum width, minimum height, maximum width, maximum height. This wide range is
// the default for Decode, so that tests of other rules are not refused for their size.
const BmpLimits kLarge{1, 1, 10000, 10000};
// Both maxima are inclusive: a picture 240 pixels wide passes and one of 241 is kBitmapTooLarge.
const BmpLimits kEditor{1, 1, 240, 219};

// A .bmp with a 40-byte information header; `data` holds the rows as stored.
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bpp,
                             const std::vector<Rgb>& palette, const std::vector<uint8_t>& data,
                             uint32_t compression = 0, uint32_t coloursUsed = 0) {
  // The pixel rows start right after the file header, the information header and four bytes per
  // colour: two colours give 14 + 40 + 8 = 62. The tests below patch fields by their offset in
  // this layout.
  const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(palette.size());
  std::vector<uint8_t> out = {'B', 'M'};
  AppendLE32(out, offset + static_cast<uint32_t>(data.size()));
  AppendLE32(out, 0);
  AppendLE32(out, offset);
  AppendLE32(out, 40);
  AppendLE32(out, static_cast<uint32_t>(width));
  // A negative height keeps its two's complement bits, so -2 is stored as FE FF FF FF and marks
  // rows stored top-down.
  AppendLE32(out, static_cast<uint32_t>(height));
  // Two 16-bit fields in one write: the plane count 1 at offset 26 and the bit depth at offset 28.
  AppendLE32(out, 1u | (uint32_t{bpp} << 16));
  AppendLE32(out, compression);
  AppendLE32(out, static_cast<uint32_t>(data.size()));
  AppendLE32(out, 0);
  AppendLE32(out, 0);
  // With coloursUsed left at 0 the field holds the real palette size. A caller passes another
  // value to make the count differ from the default.
  AppendLE32(out, coloursUsed ? coloursUsed : static_cast<uint32_t>(palette.size()));
  AppendLE32(out, 0);
  // Colour table entries are stored blue, green, red and a zero byte, the reverse of the 0xRRGGBB
  // order of the Rgb values.
  for (Rgb c : palette) {
    out.push_back(static_cast<uint8_t>(RgbBlue(c)));
    out.push_back(static_cast<uint8_t>(RgbGreen(c)));
    out.push_back(static_cast<uint8_t>(RgbRed(c)));
    out.push_back(0);
  }
  // The rows are copied as they are, with no padding added, so uncompressed data must already be
  // padded to 4 bytes per row by the caller.
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

BitmapError Decode(const std::vector<uint8_t>& file, Image* out, const BmpLimits& limits = kLarge) {
  return DecodeBmp(file.data(), file.size(), limits, out);
}

// What ImageMagick reads from a file, as 24-bit rows top-down.
bool MagickPixels(const std::string& path, std::string* rgb) {
  // "-depth 8" makes each channel one byte and "rgb:-" sends bare pixels without a header to
  // standard output, so the captured text can be compared byte by byte. Any exit code but 0 counts
  // as failure.
  return test::RunProgram({"convert", path, "-depth", "8", "rgb:-"}, "", rgb) == 0;
}

// Comparing this with the output of convert works only while Image keeps its pixels as red, green,
// blue, top row first and with no padding between rows; a 10 x 2 picture is then 60 bytes.
std::string RgbBytes(const Image& img) {
  return std::string(img.pixels.begin(), img.pixels.end());
}

TEST(BmpRead, AgreesWithImageMagick) {
  if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
  for (const char* name : {"white16.bmp", "bw10x2.bmp", "grey8.bmp", "photo8.bmp", "colour4.bmp",
                           "rle8.bmp", "v5.bmp", "ok240x50.bmp", "wide241x50.bmp"}) {
    const std::string path = Fixture(std::string("images/") + name);
    const auto file = test::ReadFileBytes(path);
    Image img;
    ASSERT_EQ(Decode(file, &img), kBitmapOk) << name;
    // The files have different depths, yet the decoded picture is 24-bit each time: palette
    // indices are already resolved to colours.
    ASSERT_EQ(img.bitsPerPixel, 24);
    std::string expected;
    ASSERT_TRUE(MagickPixels(path, &expected)) << name;
    EXPECT_EQ(RgbBytes(img), expected) << name;
  }
}

// Fixed pixel values checked without running ImageMagick, so this part of the reader stays covered
// on machines where the comparison above is skipped.
TEST(BmpRead, FixturePixels) {
  Image img;
  ASSERT_EQ(Decode(test::ReadFileBytes(Fixture("images/bw10x2.bmp")), &img), kBitmapOk);
  EXPECT_EQ(img.width, 10);
  EXPECT_EQ(img.GetPixel(9, 0), 0x000000u);  // black row on top, stored last
  EXPECT_EQ(img.GetPixel(0, 1), 0xFFFFFFu);
  // The order of the names matters: img still holds the last file, v5.bmp, when the check after
  // the loop reads it.
  for (const char* name : {"colour4.bmp", "rle8.bmp", "v5.bmp"}) {
    ASSERT_EQ(Decode(test::ReadFileBytes(Fixture(std::string("images/") + name)), &img), kBitmapOk);
    EXPECT_EQ(img.GetPixel(0, 0), 0xFF0000u) << name;
    EXPECT_EQ(img.GetPixel(1, 1), 0x0000FFu) << name;
  }
  EXPECT_EQ(img.GetPixel(5, 2), 0xFF0000u);  // v5.bmp has no green point
}

TEST(BmpRead, LimitsAndDepth) {
  struct Case {
    const char* name;
    BmpLimits limits;
    BitmapError error;
  } cases[] = {
      {"wide241x50.bmp", kEditor, kBitmapTooLarge},
      {"ok240x50.bmp", kEditor, kBitmapOk},
      {"colour24.bmp", kEditor, kBitmapWrongDepth},
      {"bw10x2.bmp", kEditor, kBitmapOk},
      {"bw10x2.bmp", {1, 3, 240, 219}, kBitmapTooSmall},
      {"bw10x2.bmp", {11, 1, 240, 219}, kBitmapTooSmall},
      {"bw10x2.bmp", {1, 1, 9, 219}, kBitmapTooLarge},
      {"bw10x2.bmp", {1, 1, 240, 1}, kBitmapTooLarge},
      // The size is checked before the depth.
      {"colour24.bmp", {1, 1, 7, 219}, kBitmapTooLarge},
      {"colour24.bmp", {9, 1, 240, 219}, kBitmapTooSmall},
  };
  // Each case runs twice, from memory and through a stream, and both ways must give the same code.
  // The stream object is a temporary that lives until the end of the full expression, so the
  // pointer from get() stays valid during the call.
  for (const Case& c : cases) {
    const std::string path = Fixture(std::string("images/") + c.name);
    Image img;
    EXPECT_EQ(Decode(test::ReadFileBytes(path), &img, c.limits), c.error) << c.name;
    BitmapLoadOptions options;
    options.limits = c.limits;
    EXPECT_EQ(LoadBitmapStream(platform::OpenRegularStream(path).get(), options, &img), c.error) << c.name;
  }
  Image img;
  // A missing file and a folder must both end as kBitmapCannotRead, the same code as a damaged
  // file.
  for (const std::string& path : {Fixture("images/no-such-file.bmp"), Fixture("images")}) {
    EXPECT_EQ(LoadBitmapStream(platform::OpenRegularStream(path).get(), BitmapLoadOptions(), &img), kBitmapCannotRead)
        << path;
  }
}

TEST(BmpRead, DamagedHeaders) {
  // A good 2 x 2 1-bit file: rows 10 and 01 (bottom first), each padded to 4 bytes.
  const auto good = MakeBmp(2, 2, 1, {0x000000, 0xFFFFFF}, Hex("80000000 40000000"));
  Image img;
  // The unpatched file has to decode first; otherwise the refusals below could come from a fault
  // in the base file instead of the patched field.
  ASSERT_EQ(Decode(good, &img), kBitmapOk);
  EXPECT_EQ(img.GetPixel(1, 0), 0xFFFFFFu);
  EXPECT_EQ(img.GetPixel(0, 1), 0xFFFFFFu);
  EXPECT_EQ(img.GetPixel(0, 0), 0x000000u);

  // Returns a changed copy and leaves `good` alone, so cases don't affect each other. The value is
  // written little-endian; the depth at offset 28 is patched with 2 bytes, because 4 would run on
  // into the compression field at 30.
  auto patched = [&](size_t at, uint32_t value, int bytes = 4) {
    auto f = good;
    for (int i = 0; i < bytes; ++i) f[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return f;
  };
  // Keeps the first `size` bytes, which must not exceed good.size(). The whole file has 14 + 40 +
  // 8 + 8 = 70 bytes, so 14 + 40 + 6 cuts the two-colour table two bytes short.
  auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
  // Offsets patched here: 10 start of the pixels, 14 header size, 18 width, 22 height, 28 depth,
  // 30 compression, 46 colours used. A wrong count of colours used is no reason to refuse a file,
  // so the last two cases decode.
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    BitmapError error;
  } cases[] = {
      {"no magic", patched(0, 'X', 1), kBitmapCannotRead},
      {"header size 20", patched(14, 20), kBitmapCannotRead},
      {"header size 200", patched(14, 200), kBitmapCannotRead},
      {"width 0", patched(18, 0), kBitmapCannotRead},
      {"negative width", patched(18, 0xFFFFFFFE), kBitmapCannotRead},
      {"height 0", patched(22, 0), kBitmapCannotRead},
      {"most negative height", patched(22, 0x80000000u), kBitmapCannotRead},
      {"huge height", patched(22, 0x7FFFFFFF), kBitmapCannotRead},
      {"2 bits per pixel", patched(28, 2, 2), kBitmapCannotRead},
      {"0 bits per pixel", patched(28, 0, 2), kBitmapCannotRead},
      {"JPEG compression", patched(30, 4), kBitmapCannotRead},
      {"RLE8 on 1 bit", patched(30, 1), kBitmapCannotRead},
      {"pixels past the end", patched(10, 1000), kBitmapCannotRead},
      {"pixels inside the header", patched(10, 20), kBitmapCannotRead},
      {"short pixel data", cut(good.size() - 1), kBitmapCannotRead},
      {"short palette", cut(14 + 40 + 6), kBitmapCannotRead},
      {"short header", cut(30), kBitmapCannotRead},
      {"only the file header", cut(14), kBitmapCannotRead},
      {"empty", {}, kBitmapCannotRead},
      {"colours used too many", patched(46, 1000), kBitmapOk},
      {"colours used 1", patched(46, 1), kBitmapOk},
  };
  for (const Case& c : cases) {
    Image out;
    EXPECT_EQ(DecodeBmp(c.file.data(), c.file.size(), kLarge, &out), c.error) << c.name;
  }
}

// A refusal says what the file holds that is not read, from a file as from memory, with the code
// the editor's messages are chosen by.
TEST(BmpRead, RefusalsSayWhy) {
  const auto good = MakeBmp(2, 2, 1, {0x000000, 0xFFFFFF}, Hex("80000000 40000000"));
  // Takes several fields at once, since the 100000 x 100000 case needs width and height changed
  // together. All fields of one call are written with the same number of bytes.
  auto patched = [&](std::vector<std::pair<size_t, uint32_t>> fields, int bytes = 4) {
    auto f = good;
    for (const auto& [at, value] : fields)
      for (int i = 0; i < bytes; ++i) f[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return f;
  };
  // The texts are compared in full, so a change of wording in the reader has to be made here too.
  // An accepted file must leave the reason empty.
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    BitmapError error;
    const char* why;
  } cases[] = {
      {"2 bits per pixel", MakeBmp(2, 2, 2, {0, 0x555555, 0xAAAAAA, 0xFFFFFF}, Hex("40000000 10000000")),
       kBitmapCannotRead, "2 bits per pixel (1, 4 and 8 are read)"},
      {"64 bits per pixel", patched({{28, 64}}, 2), kBitmapCannotRead, "64 bits per pixel (1, 4 and 8 are read)"},
      {"16-byte OS/2 2.x header", patched({{14, 16}}), kBitmapCannotRead,
       "an information header of 16 bytes (12 and 40 to 124 are read)"},
      {"width 0", patched({{18, 0}}), kBitmapCannotRead, "a width of 0 and a height of 2 pixels"},
      // 1 bit, 100000 pixels: rows of 12500 bytes; the file has 8 bytes after its colour table.
      {"100000 x 100000", patched({{18, 100000}, {22, 100000}}), kBitmapCannotRead,
       "100000 x 100000 pixels need 1250000000 bytes of pixel data; the file holds 8"},
      {"not a bitmap", patched({{0, 'X'}}, 1), kBitmapCannotRead, "not a Windows bitmap file"},
      {"too wide", MakeBmp(300, 1, 1, {0, 0xFFFFFF}, std::vector<uint8_t>(40)), kBitmapTooLarge,
       "300 x 1 pixels (at most 240 x 219)"},
      {"24 bits per pixel", MakeBmp(1, 1, 24, {}, Hex("FFFFFF00")), kBitmapWrongDepth,
       "24 bits per pixel (1, 4 and 8 are read)"},
      {"good", good, kBitmapOk, ""},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    Image out;
    std::string why;
    // Runs with the editor's limits, which is why the 300-pixel-wide case is refused and its text
    // names 240 x 219.
    EXPECT_EQ(DecodeBmp(c.file.data(), c.file.size(), kEditor, &out, &why), c.error) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    test::WriteFileBytes(dir.File("f.bmp"), c.file);
    BitmapLoadOptions options;
    options.limits = kEditor;
    // Without this the reason left by the decode from memory could satisfy the check of the stream
    // version, even if that version never set one.
    why.clear();
    EXPECT_EQ(LoadBitmapStream(platform::OpenRegularStream(dir.File("f.bmp")).get(), options, &out, &why), c.error)
        << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

TEST(BmpRead, LayoutsWithoutImageMagick) {
  Image img;
  // Top-down rows (negative height).
  const auto topDown = MakeBmp(2, -2, 1, {0x000000, 0xFFFFFF}, Hex("80000000 40000000"));
  // These are the same row bytes as in the bottom-up file of the tests above. Now 80 is the top
  // row, so the white pixels move to (0, 0) and (1, 1).
  ASSERT_EQ(Decode(topDown, &img), kBitmapOk);
  EXPECT_EQ(img.GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(img.GetPixel(1, 1), 0xFFFFFFu);
  // An index past a short colour table shows black.
  const auto shortTable = MakeBmp(2, 1, 4, {0xFFFFFF}, Hex("01000000"), 0, 1);
  // The byte 01 holds two 4-bit indices, high half first: 0 finds the only colour, white, and 1
  // lies past the table.
  ASSERT_EQ(Decode(shortTable, &img), kBitmapOk);
  EXPECT_EQ(img.GetPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(img.GetPixel(1, 0), 0x000000u);
  // The 12-byte core header with 3-byte colours (blue, green, red): 3 x 1, 1 bit, pixels 0 1 0.
  const auto core = Hex("42 4D 24 00 00 00 00 00 00 00 20 00 00 00  0C 00 00 00 03 00 01 00 01 00 01 00"
                        "  FF 00 00  00 00 FF  40 00 00 00");
  // Pixels start at 0x20 = 14 + 12 + 2 x 3. The bits 010 of the byte 40 pick colour 0, then 1,
  // then 0, and the colours are stored blue first, so the row reads blue, red, blue.
  ASSERT_EQ(Decode(core, &img), kBitmapOk);
  EXPECT_EQ(img.GetPixel(0, 0), 0x0000FFu);
  EXPECT_EQ(img.GetPixel(1, 0), 0xFF0000u);
  EXPECT_EQ(img.GetPixel(2, 0), 0x0000FFu);
  // RLE4, 4 x 2: bottom row a run 1 2 1 2, end of line; top row the absolute pixels 3 0 1, end.
  const std::vector<Rgb> pal16 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0, 0,
                                  0,        0,        0,        0,        0, 0, 0, 0};
  const auto rle4 = MakeBmp(4, 2, 4, pal16, Hex("04 12 00 00  00 03 30 10  00 01"), 2);
  ASSERT_EQ(Decode(rle4, &img), kBitmapOk);
  EXPECT_EQ(img.GetPixel(0, 0), 0x0000FFu);
  EXPECT_EQ(img.GetPixel(1, 0), 0x000000u);
  EXPECT_EQ(img.GetPixel(2, 0), 0xFF0000u);
  // The absolute run covers only three of the four pixels in the top row; the one left unwritten
  // has index 0, black.
  EXPECT_EQ(img.GetPixel(3, 0), 0x000000u);
  EXPECT_EQ(img.GetPixel(0, 1), 0xFF0000u);
  EXPECT_EQ(img.GetPixel(1, 1), 0x00FF00u);
  EXPECT_EQ(img.GetPixel(3, 1), 0x00FF00u);
  // RLE8 with a delta: two pixels of 1, move 1 right and 1 up, one pixel of 2, end.
  std::vector<Rgb> pal256(256, 0);
  pal256[1] = 0xFF0000;
  pal256[2] = 0x00FF00;
  // After the two pixels the position is x = 2 on the bottom row, y = 2. The delta 01 01 moves it
  // to x = 3, y = 1, where the single pixel of colour 2 lands; the skipped pixels keep index 0.
  const auto rle8 = MakeBmp(4, 3, 8, pal256, Hex("02 01  00 02 01 01  01 02  00 01"), 1);
  ASSERT_EQ(Decode(rle8, &img), kBitmapOk);
  EXPECT_EQ(img.GetPixel(0, 2), 0xFF0000u);
  EXPECT_EQ(img.GetPixel(1, 2), 0xFF0000u);
  EXPECT_EQ(img.GetPixel(2, 2), 0x000000u);
  EXPECT_EQ(img.GetPixel(3, 1), 0x00FF00u);
  // Damaged run-length data ends the picture where it breaks; runs past the row are cut.
  for (const char* data : {"00 05 01", "00 02 01", "FF 01 FF 01 FF 01", "00", "00 00 00 00 00 00 00 00"}) {
    // In order: an absolute run with too few bytes, a delta without its second byte, runs of 255
    // on rows of 4 pixels, a lone escape byte, and four line ends for three rows. Only the result
    // code is checked, not the pixels.
    EXPECT_EQ(Decode(MakeBmp(4, 3, 8, pal256, Hex(data), 1), &img), kBitmapOk) << data;
  }
  // A 16-bit file with colour masks has the wrong depth.
  auto masks = MakeBmp(2, 1, 16, {}, Hex("00F8 0000 E007 0000 1F00 0000  FFFF 0000"), 3);
  // A depth of 16 is answered like 24 bits, with kBitmapWrongDepth, whereas depths of 0, 2 or 64
  // give kBitmapCannotRead.
  EXPECT_EQ(Decode(masks, &img), kBitmapWrongDepth);
}

TEST(BmpLoad, ColourModesAndRecordLimit) {
  const auto photo = test::ReadFileBytes(Fixture("images/photo8.bmp"));
  Image original;
  ASSERT_EQ(Decode(photo, &original), kBitmapOk);
  BitmapLoadOptions options;
  options.limits = kEditor;
  options.mode = BmpColourMode::Colour;
  Image img;
  ASSERT_EQ(LoadBitmapData(photo.data(), photo.size(), options, &img), kBitmapOk);
  // Colour mode must change nothing compared with a plain decode.
  EXPECT_EQ(img, original);
  options.mode = BmpColourMode::Grey;
  ASSERT_EQ(LoadBitmapData(photo.data(), photo.size(), options, &img), kBitmapOk);
  options.mode = BmpColourMode::GreyAsColours;
  // Four colours that differ from each other and from the standard greys, so a mix-up of levels or
  // an ignored table shows in the comparison.
  options.levelColours = {0x000011, 0x000022, 0x000033, 0x000044};
  Image mapped;
  ASSERT_EQ(LoadBitmapData(photo.data(), photo.size(), options, &mapped), kBitmapOk);
  bool levels[4] = {};
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // The expected level is taken from the original colour, not from the converted picture, and
      // the same level must select both the grey and the replacement colour.
      const int level = GetGreyLevel(original.GetPixel(x, y));
      levels[level] = true;
      EXPECT_EQ(img.GetPixel(x, y), GreyLevelColours()[level]);
      EXPECT_EQ(mapped.GetPixel(x, y), options.levelColours[level]);
    }
  }
  // Guards the loop above: a photo with only one or two grey levels would leave much of the
  // mapping untested.
  EXPECT_GE(levels[0] + levels[1] + levels[2] + levels[3], 3);

  // The grey record (1 bit for up to two levels, else 2) must stay below 65528 data bytes.
  options.limits = kLarge;
  // The wide limits allow up to 10000 rows, so only the size of the grey record can refuse the
  // pictures below.
  options.mode = BmpColourMode::Grey;
  struct Case {
    int width, height, bpp;
    BitmapError error;
  } cases[] = {
      {64, 8191, 1, kBitmapTooLarge},  // 8 x 8191 = 65528
      {64, 8190, 1, kBitmapOk},        // 65520
      {32, 8191, 4, kBitmapTooLarge},  // three levels: 2 x 4 x 8191 = 65528
      {32, 8190, 4, kBitmapOk},
  };
  for (const Case& c : cases) {
    // Bits per row rounded up to whole 32-bit words, in bytes: 64 pixels of 1 bit give 8, and 32
    // pixels of 4 bits give 16. The record packs the latter to 2 bits, so its rows take 8 bytes.
    const size_t stride = ((size_t(c.width) * c.bpp + 31) / 32) * 4;
    std::vector<uint8_t> rows(stride * c.height, 0);
    // One byte is enough, because the levels are counted over the whole picture. With only two
    // levels the record would be 1-bit, half the size, and 8191 rows would fit.
    if (c.bpp == 4) rows[0] = 0x12;  // indices 1 and 2 beside 0: three grey levels
    const auto file = MakeBmp(c.width, c.height, static_cast<uint16_t>(c.bpp),
                              c.bpp == 1 ? std::vector<Rgb>{0, 0xFFFFFF}
                                         : std::vector<Rgb>{0, 0x555555, 0xAAAAAA},
                              rows);
    EXPECT_EQ(LoadBitmapData(file.data(), file.size(), options, &img), c.error)
        << c.width << "x" << c.height;
  }
}

TEST(BmpWrite, FourBitGreyFile) {
  // 3 x 2, top row black, light grey, white; bottom row dark grey, white, black.
  Image img;
  // The fill colour 0 already supplies the two black pixels, (0, 0) and (2, 1), so only the other
  // four are set.
  ASSERT_TRUE(Image::CreateRgb(3, 2, 0, &img));
  img.SetPixel(1, 0, 0x808080);
  img.SetPixel(2, 0, 0xFFFFFF);
  img.SetPixel(0, 1, 0x555555);
  img.SetPixel(1, 1, 0xFFFFFF);
  const auto file = EncodeBitmapFile4(img);
  // 14 + 40 + 16 x 4 = 118 bytes before the pixels, then two rows of 3 pixels: 2 bytes each,
  // padded to 4.
  EXPECT_EQ(file.size(), 126u);
  // Only the first four of the 16 colours are filled, one for each grey level. The bottom row
  // comes first: levels 1 3 0 pack to 13 00, and the top row 0 2 3 to 02 30.
  EXPECT_EQ(file, Hex("42 4D 7E 00 00 00 00 00 00 00 76 00 00 00"
                      "28 00 00 00 03 00 00 00 02 00 00 00 01 00 04 00 00 00 00 00 08 00 00 00"
                      "00 00 00 00 00 00 00 00 10 00 00 00 10 00 00 00"
                      "00 00 00 00 55 55 55 00 AA AA AA 00 FF FF FF 00"
                      "00000000 00000000 00000000 00000000 00000000 00000000"
                      "00000000 00000000 00000000 00000000 00000000 00000000"
                      "13 00 00 00  02 30 00 00"));
  // The flag chooses the format: false gives the 4-bit grey file, true the 8-bit palette file. A
  // picture without pixels gives no bytes at all.
  EXPECT_EQ(EncodeBitmapFile(img, false), file);
  EXPECT_TRUE(EncodeBitmapFile4(Image()).empty());
}

TEST(BmpWrite, EightBitPaletteFile) {
  Image img;
  ASSERT_TRUE(Image::CreateRgb(2, 1, 0xFF0000, &img));
  img.SetPixel(1, 0, 0x908090);
  const auto file = EncodeBitmapFile8(img);
  // 1078 = 14 + 40 + 256 x 4 is the offset of the pixels; the single row of 2 pixels is padded to
  // 4 bytes.
  ASSERT_EQ(file.size(), 1078u + 4);
  EXPECT_EQ(ReadLE32(file.data() + 2), 1082u);
  EXPECT_EQ(ReadLE32(file.data() + 10), kBmp8PixelOffset);
  EXPECT_EQ(ReadLE16(file.data() + 28), 8);
  EXPECT_EQ(ReadLE32(file.data() + 34), 4u);
  EXPECT_EQ(ReadLE32(file.data() + 46), 256u);
  EXPECT_EQ(ReadLE32(file.data() + 50), 256u);
  // Entry 5 is pure red and entry 216 is 0xC0D0F0, both stored blue first. Together they check the
  // byte order and two separate parts of the palette.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54 + 5 * 4, file.begin() + 54 + 6 * 4), Hex("00 00 FF 00"));
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54 + 216 * 4, file.begin() + 54 + 217 * 4), Hex("F0 D0 C0 00"));
  // Red is index 5. 0x908090 is index 234 = EA, followed by two padding bytes.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1078, file.end()), Hex("05 EA 00 00"));
  EXPECT_EQ(EncodeBitmapFile(img, true), file);
}

TEST(BmpWrite, ImageMagickReadsWhatWeWrite) {
  if (!test::HaveProgram("identify")) GTEST_SKIP() << "ImageMagick missing";
  Image photo;
  ASSERT_EQ(Decode(test::ReadFileBytes(Fixture("images/photo8.bmp")), &photo), kBitmapOk);
  test::TempDir dir;
  for (int bits : {4, 8}) {
    // The widths vary the row padding: 4-bit rows take 1, 2, 3 and 16 bytes and so need 3, 2, 1
    // and 0 more; 8-bit rows need 3, 1, 3 and 0.
    for (int width : {1, 3, 5, 32}) {
      Image img;
      ASSERT_TRUE(Image::CreateRgb(width, 7, 0, &img));
      // Columns repeat when the photo is narrower than the picture, but rows do not, so the photo
      // must be at least 7 pixels high.
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < width; ++x) img.SetPixel(x, y, photo.GetPixel(x % photo.width, y));
      const std::string path = dir.File("out" + std::to_string(bits) + "_" + std::to_string(width) + ".bmp");
      test::WriteFileBytes(path, bits == 4 ? EncodeBitmapFile4(img) : EncodeBitmapFile8(img));
      std::string info;
      ASSERT_EQ(test::RunProgram({"identify", "-format", "%w %h %m", path}, "", &info), 0) << path;
      EXPECT_EQ(info, std::to_string(width) + " 7 BMP3");  // the 40-byte header form
      // Each pixel reads back as its grey (4 bits) or its nearest device palette colour (8 bits).
      std::string rgb;
      ASSERT_TRUE(MagickPixels(path, &rgb));
      Image expected;
      ASSERT_TRUE(Image::CreateRgb(width, 7, 0, &expected));
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < width; ++x) {
          const Rgb c = img.GetPixel(x, y);
          // The expected colours come from the library's own grey and palette functions, so this
          // test checks the layout of the file and not the choice of colours, which is lossy in
          // both formats.
          expected.SetPixel(x, y, bits == 4 ? GreyLevelColours()[GetGreyLevel(c)]
                                            : DevicePalette()[NearestDevicePaletteIndex(c)]);
        }
      }
      EXPECT_EQ(rgb, RgbBytes(expected)) << path;
      // And we read it back the same way.
      Image back;
      ASSERT_EQ(Decode(test::ReadFileBytes(path), &back), kBitmapOk);
      // The comparison is with the reduced colours, not with img, because the file no longer holds
      // the original ones.
      EXPECT_EQ(back, expected);
    }
  }
}

}  // namespace
}  // namespace kestro
