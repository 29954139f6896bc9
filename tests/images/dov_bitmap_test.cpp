// Configuration bitmaps: loading .bmp files for grey and colour models, reading records (with the
// conversion between grey and colour configurations), equality, and the grey and colour forms the
// file writers take.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "fakes/fake_model_context.h"
#include "kestro/common/bmp_file.h"
#include "kestro/common/device_image.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_bitmap.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

namespace kestro {
namespace {

std::string Fixture(const std::string& relative) { return std::string(KESTRO_FIXTURES) + "/" + relative; }
using test::Hex;

// Rows of the model table used here.
constexpr int kGrey219 = 1;    // Quorin
constexpr int kColour219 = 3;  // Zandor
constexpr int kGrey270 = 8;    // Brisel

std::string FixturePath(const char* name) { return Fixture(std::string("images/") + name); }

// A read-only stream over bytes, enough for the record reader.
class BytesStream : public CBinaryStream {
 public:
  explicit BytesStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  size_t Read(void* data, size_t size) override {
    const size_t n = pos_ < bytes_.size() ? std::min(size, bytes_.size() - pos_) : 0;
    if (n) std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  void Write(const void*, size_t) override { throw StreamError("read only"); }
  void Seek(uint64_t pos) override { pos_ = static_cast<size_t>(pos); }
  uint64_t Tell() const override { return pos_; }
  uint64_t Length() const override { return bytes_.size(); }
  void Truncate() override {}

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

// Holds one reference for the test's life, as an owner would.
RefPtr<CDovBitmap> Load(const std::string& path) { return RefPtr<CDovBitmap>(new CDovBitmap(path)); }
RefPtr<CDovBitmap> Read(const std::vector<uint8_t>& bytes) {
  return RefPtr<CDovBitmap>(new CDovBitmap(bytes.data(), bytes.size()));
}

// While the conversion dialog shows its sample, any .bmp load gives the built-in sample picture,
// its grey levels in the conversion colours on a colour model.
TEST(DovBitmapLoad, SamplePictureWhileTheConversionPreviews) {
  for (int row : {kGrey219, kColour219}) {
    test::FakeModelHost host(row);
    host.context.greyPreview = true;
    auto sample = Load(FixturePath("white16.bmp"));
    EXPECT_EQ(sample->GetLoadError(), 0);
    EXPECT_EQ(sample->GetWidth(), 105);
    EXPECT_EQ(sample->GetHeight(), 38);
    const Image* image = sample->GetImage();
    ASSERT_NE(image, nullptr);
    // (50, 5) lies on the body, grey level 2; (10, 10) on the dark screen, level 0.
    const Rgb body = row == kColour219 ? DevicePalette()[172] : GreyLevelColours()[2];
    EXPECT_EQ(image->GetPixel(50, 5), body);
    EXPECT_EQ(image->GetPixel(10, 10), GreyLevelColours()[0]);
    host.context.greyPreview = false;
    EXPECT_EQ(Load(FixturePath("white16.bmp"))->GetWidth(), 16);
  }
  test::FakeModelHost host(kColour219);
  host.context.greyPreview = true;
  EXPECT_EQ(Load("/nonexistent/sample.bmp")->GetWidth(), 105) << "the path is not read at all";
}

TEST(DovBitmapLoad, GreyModel) {
  test::FakeModelHost host(kGrey219);
  auto white = Load(FixturePath("white16.bmp"));
  EXPECT_EQ(white->GetLoadError(), 0);
  EXPECT_EQ(white->GetData(), Hex("00 08 00 10 00 10 1F 00"));
  EXPECT_EQ(white->GetSize(), 8u);
  EXPECT_EQ(white->GetWidth(), 16);
  EXPECT_EQ(white->GetPath(), FixturePath("white16.bmp"));
  ASSERT_NE(white->GetImage(), nullptr);
  EXPECT_EQ(white->GetImage()->GetPixel(15, 15), 0xFFFFFFu);

  auto bw = Load(FixturePath("bw10x2.bmp"));
  EXPECT_EQ(bw->GetData(), Hex("00 0C 00 0A 00 02 18 00 00 00 FF C0"));

  // A photo-like 8-bit file has three or four grey levels: 2 bits per pixel.
  auto photo = Load(FixturePath("photo8.bmp"));
  ASSERT_EQ(photo->GetLoadError(), 0);
  EXPECT_EQ(GetDeviceBitmapDepth(photo->GetData().data()), 2);
  EXPECT_EQ(photo->GetSize(), 8u + 2 * 16 * 4);
  for (int y = 0; y < photo->GetHeight(); ++y) {
    for (int x = 0; x < photo->GetWidth(); ++x) {
      const Rgb c = photo->GetImage()->GetPixel(x, y);
      EXPECT_EQ(c, GreyLevelColours()[GetGreyLevel(c)]);
    }
  }
}

TEST(DovBitmapLoad, Errors) {
  test::FakeModelHost host(kGrey219);
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"wide241x50.bmp", kBitmapTooLarge}, {"ok240x50.bmp", kBitmapOk},
               {"colour24.bmp", kBitmapWrongDepth}, {"no-such.bmp", kBitmapCannotRead},
               {"make_fixtures.sh", kBitmapCannotRead}};
  for (const Case& c : cases) {
    auto b = Load(FixturePath(c.name));
    EXPECT_EQ(b->GetLoadError(), c.error) << c.name;
    EXPECT_EQ(b->GetData().empty(), c.error != 0) << c.name;
    EXPECT_EQ(b->GetImage() == nullptr, c.error != 0) << c.name;
  }
}

// A picture the user names is opened only as a regular file: a FIFO without a writer (whose plain
// open waits for good) and a folder cannot be read, at once.
TEST(DovBitmapLoad, OnlyARegularFileIsRead) {
  test::FakeModelHost host(kGrey219);
  test::TempDir dir;
  const test::WriterlessFifo fifo(dir.File("pipe.bmp"));
  ASSERT_TRUE(fifo.ok());
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder.bmp")));
  for (const std::string& path : {fifo.path(), dir.File("folder.bmp")}) {
    RefPtr<CDovBitmap> b;
    EXPECT_TRUE(fifo.Returns([&] { b = Load(path); })) << path << ": the load waited on the FIFO";
    ASSERT_TRUE(b) << path;
    EXPECT_EQ(b->GetLoadError(), kBitmapCannotRead) << path;
    EXPECT_TRUE(b->GetData().empty()) << path;
  }
}

TEST(DovBitmapLoad, HeightLimitIsTheScreen) {
  test::TempDir dir;
  Image tall;
  ASSERT_TRUE(Image::CreateRgb(10, 220, 0xFFFFFF, &tall));
  const std::string path = dir.File("tall.bmp");
  test::WriteFileBytes(path, EncodeBitmapFile4(tall));
  {
    test::FakeModelHost host(kGrey219);
    EXPECT_EQ(Load(path)->GetLoadError(), kBitmapTooLarge);
  }
  {
    test::FakeModelHost host(kGrey270);
    EXPECT_EQ(Load(path)->GetLoadError(), kBitmapOk);
  }
}

TEST(DovBitmapLoad, ColourModel) {
  test::FakeModelHost host(kColour219);
  // Red with a blue pixel at (1, 1) and a green one at (5, 2): cube indices 5, 180 and 30.
  auto b = Load(FixturePath("colour4.bmp"));
  ASSERT_EQ(b->GetLoadError(), 0);
  EXPECT_EQ(b->GetData(), Hex("00 20 00 06 00 03 07 01"
                              "05 05 05 05 05 05  05 B4 05 05 05 05  05 05 05 05 05 1E"
                              "00 00 00 00 00 00"));
  // The loaded picture keeps the file's colours until the cache is dropped.
  EXPECT_EQ(b->GetImage()->GetPixel(1, 1), 0x0000FFu);
}

TEST(DovBitmapLoad, GreyFileIntoColourModelUsesConversionColours) {
  test::FakeModelHost host(kColour219);
  host.context.SetReadingModelRow(kGrey219);
  auto b = Load(FixturePath("bw10x2.bmp"));
  ASSERT_EQ(b->GetLoadError(), 0);
  // Levels 0 and 3 become the fake's conversion indices 0 and 215.
  EXPECT_EQ(b->GetData()[8], 0);
  EXPECT_EQ(b->GetData()[8 + 10], 215);
}

TEST(DovBitmapEqual, SameFileTwice) {
  test::FakeModelHost host(kGrey219);
  auto a = Load(FixturePath("photo8.bmp"));
  auto b = Load(FixturePath("photo8.bmp"));
  auto c = Load(FixturePath("grey8.bmp"));
  EXPECT_NE(a.get(), b.get());
  EXPECT_TRUE(a->IsEqual(b.get()));
  EXPECT_TRUE(a->IsEqual(a.get()));
  EXPECT_EQ(a->GetChecksum(), b->GetChecksum());
  EXPECT_FALSE(a->IsEqual(c.get()));
  EXPECT_FALSE(a->IsEqual(nullptr));
}

TEST(DovBitmapRead, RecordsAsStored) {
  test::FakeModelHost host(kGrey219);
  // 4 x 270 in a model whose screen is 219 high: the format allows it.
  std::vector<uint8_t> tall = Hex("01 16 00 04 01 0E 18 00");
  tall.resize(8 + 270, 0xA0);
  auto b = Read(tall);
  EXPECT_EQ(b->GetLoadError(), 0);
  EXPECT_EQ(b->GetHeight(), 270);
  EXPECT_EQ(b->GetData(), tall);
  // Only the record's own size is taken.
  std::vector<uint8_t> followed = Hex("00 08 00 03 00 02 0F 00 FF FF");
  EXPECT_EQ(Read(followed)->GetData(), Hex("00 08 00 03 00 02 0F 00"));
  // A compressed record is kept compressed and drawn expanded.
  auto packed = Read(Hex("00 09 00 10 00 02 98 00 9F"));
  ASSERT_EQ(packed->GetLoadError(), 0);
  EXPECT_EQ(packed->GetSize(), 9u);
  EXPECT_EQ(packed->GetImage()->GetPixel(6, 1), 0xFFFFFFu);
  EXPECT_EQ(packed->GetImage()->GetPixel(7, 1), 0x000000u);
}

TEST(DovBitmapRead, DamagedRecords) {
  test::FakeModelHost host(kGrey219);
  struct Case {
    const char* name;
    std::string bytes;
    int error;
  } cases[] = {
      {"short header", "00 08 00 01", kBitmapCannotRead},
      {"size below 8", "00 02 00 01 00 01 18 00", kBitmapCannotRead},
      {"size past the end", "00 20 00 01 00 01 18 00 FF", kBitmapCannotRead},
      {"rows not covered", "00 09 00 10 00 02 18 00 FF", kBitmapCannotRead},
      {"too many pixels", "00 0A FF FF FF FF 87 01 7F 7F", kBitmapTooLarge},
  };
  for (const Case& c : cases) {
    auto b = Read(Hex(c.bytes));
    EXPECT_EQ(b->GetLoadError(), c.error) << c.name;
    EXPECT_TRUE(b->GetData().empty()) << c.name;
    EXPECT_EQ(b->GetImage(), nullptr) << c.name;
    EXPECT_TRUE(b->GetGreyData().empty()) << c.name;
  }
}

TEST(DovBitmapRead, FromStream) {
  test::FakeModelHost host(kGrey219);
  BytesStream stream(Hex("AA  00 0A 00 03 00 01 18 00 40 00  BB"));
  stream.Seek(1);
  auto b = RefPtr<CDovBitmap>(new CDovBitmap(stream));
  EXPECT_EQ(b->GetLoadError(), 0);
  EXPECT_EQ(b->GetData(), Hex("00 0A 00 03 00 01 18 00 40 00"));
  EXPECT_EQ(stream.Tell(), 11u);
  for (const char* bytes : {"00 0A 00 03", "00 0A 00 03 00 01 18 00 40", "00 06 00 03 00 01 18 00 40 00"}) {
    BytesStream s(Hex(bytes));
    EXPECT_EQ(RefPtr<CDovBitmap>(new CDovBitmap(s))->GetLoadError(), kBitmapCannotRead) << bytes;
  }
}

TEST(DovBitmapRead, ConvertsBetweenGreyAndColourConfigurations) {
  // 3 x 2, 1-bit: rows 101 and 010, 0 pixels black, 1 pixels white.
  const auto grey = Hex("00 0A 00 03 00 02 18 00 A0 40");
  const auto oneLevel = Hex("00 08 00 03 00 02 0F 00");
  // 3 x 1 colour: black, white, black.
  const auto colour = Hex("00 10 00 03 00 01 07 01 00 D7 00 00 00 00 00 00");
  {
    test::FakeModelHost host(kColour219);
    host.context.SetReadingModelRow(kGrey219);
    EXPECT_EQ(Read(grey)->GetData(),
              Hex("00 18 00 03 00 02 07 01  D7 00 D7 00 D7 00 00 00  00 00 00 00 00 00 00 00"));
    EXPECT_EQ(Read(oneLevel)->GetData(), oneLevel);
    EXPECT_EQ(Read(colour)->GetData(), colour);
  }
  {
    test::FakeModelHost host(kGrey219);
    host.context.SetReadingModelRow(kColour219);
    EXPECT_EQ(Read(colour)->GetData(), Hex("00 0A 00 03 00 01 18 00 40 00"));
    EXPECT_EQ(Read(grey)->GetData(), grey);
  }
  {
    // A record of a named kind outside a read (a paste after the model changed): as a read of a
    // file of that kind converts it.
    test::FakeModelHost host(kGrey219);
    EXPECT_EQ(RefPtr<CDovBitmap>(new CDovBitmap(colour.data(), colour.size(), true))->GetData(),
              Hex("00 0A 00 03 00 01 18 00 40 00"));
    EXPECT_EQ(RefPtr<CDovBitmap>(new CDovBitmap(grey.data(), grey.size(), false))->GetData(), grey);
    host.context.SetModelRow(kColour219);
    EXPECT_EQ(RefPtr<CDovBitmap>(new CDovBitmap(grey.data(), grey.size(), false))->GetData(),
              Hex("00 18 00 03 00 02 07 01  D7 00 D7 00 D7 00 00 00  00 00 00 00 00 00 00 00"));
    EXPECT_EQ(RefPtr<CDovBitmap>(new CDovBitmap(colour.data(), colour.size(), true))->GetData(), colour);
  }
  {
    // Outside a read, and while the placeholder model is "read", records stay as they are.
    test::FakeModelHost host(kColour219);
    EXPECT_EQ(Read(grey)->GetData(), grey);
    host.context.SetReadingModelRow(0);
    EXPECT_EQ(Read(grey)->GetData(), grey);
  }
}

TEST(DovBitmapForms, GreyAndColourData) {
  const auto colour = Hex("00 10 00 03 00 01 07 01 00 D7 00 00 00 00 00 00");
  const auto grey = Hex("00 0A 00 03 00 02 18 00 A0 40");
  {
    test::FakeModelHost host(kColour219);
    auto b = Read(colour);
    EXPECT_EQ(&b->GetColourData(), &b->GetData());
    EXPECT_EQ(b->GetColourSize(), 16u);
    EXPECT_EQ(b->GetGreySize(), 10u);
    EXPECT_EQ(b->GetGreyData(), Hex("00 0A 00 03 00 01 18 00 40 00"));
  }
  {
    test::FakeModelHost host(kGrey219);
    auto b = Read(grey);
    EXPECT_EQ(&b->GetGreyData(), &b->GetData());
    EXPECT_EQ(b->GetGreySize(), 10u);
    EXPECT_EQ(b->GetColourSize(), 24u);
    EXPECT_EQ(b->GetColourData(),
              Hex("00 18 00 03 00 02 07 01  D7 00 D7 00 D7 00 00 00  00 00 00 00 00 00 00 00"));
    // The middle greys become the nearest device palette colours.
    auto greys = Read(Hex("00 0A 00 02 00 01 12 00 40 00"));
    EXPECT_EQ(greys->GetColourData(), Hex("00 10 00 02 00 01 07 01 FB F5 00 00 00 00 00 00"));
    // An 8-bit record on a grey model (made while a colour model was current): the grey layouts
    // still get the grey form, the colour layouts the record itself.
    auto eightBit = Read(colour);
    ASSERT_EQ(eightBit->GetData(), colour);
    EXPECT_EQ(eightBit->GetGreyData(), Hex("00 0A 00 03 00 01 18 00 40 00"));
    EXPECT_EQ(eightBit->GetGreySize(), 10u);
    EXPECT_EQ(&eightBit->GetColourData(), &eightBit->GetData());
    EXPECT_EQ(eightBit->GetColourSize(), 16u);
  }
}

TEST(DovBitmapCache, FreeDropsPictureAndDrawCache) {
  test::FakeModelHost host(kGrey219);
  struct Cache : CDovBitmap::DrawCache {
    explicit Cache(bool* gone) : gone_(gone) {}
    ~Cache() override { *gone_ = true; }
    bool* gone_;
  };
  auto b = Read(Hex("00 0A 00 03 00 02 18 00 A0 40"));
  const Image* first = b->GetImage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(b->GetImage(), first);
  bool gone = false;
  b->SetDrawCache(std::make_unique<Cache>(&gone));
  EXPECT_NE(b->GetDrawCache(), nullptr);
  b->FreeGdiCache();
  EXPECT_TRUE(gone);
  EXPECT_EQ(b->GetDrawCache(), nullptr);
  ASSERT_NE(b->GetImage(), nullptr);
  EXPECT_EQ(b->GetImage()->GetPixel(0, 0), 0xFFFFFFu);
}

TEST(DovBitmapLifetime, ReleaseDeletesAndAStrayDeleteIsOnlyReported) {
  test::FakeModelHost host(kGrey219);
  auto* b = new CDovBitmap(Hex("00 08 00 03 00 02 0F 00").data(), 8);
  b->AddRef();
  b->AddRef();
  b->Release();
  EXPECT_EQ(b->GetRefCount(), 1);
  b->Release();  // deleted here, with a count of 0

  // Deleting a bitmap that is still referenced asserts in debug builds and is logged otherwise;
  // it never asks the user (it may happen on a worker thread).
  EXPECT_DEBUG_DEATH(
      {
        auto* held = new CDovBitmap(Hex("00 08 00 03 00 02 0F 00").data(), 8);
        held->AddRef();
        delete held;
      },
      "refcount");
  EXPECT_TRUE(host.notifier.messages.empty());
}

}  // namespace
}  // namespace kestro
