// The golden files that fill a model's whole memory (the default memory size, 1404 KB): written
// exactly at the limit, refused one byte below it, and read back unchanged.
//
// The files are made by the writer from the configuration built here; the bytes of every record
// kind they hold are checked by hand in the rich golden files. With KESTRO_KVF_REGENERATE=1 the
// test writes them into the source tree instead of comparing.

#include <cstdlib>

#include <gtest/gtest.h>

#include "kvf/kvf_test_util.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

constexpr uint32_t kDefaultMemory = 1404 * 1024;

struct LimitCase {
  int row;
  uint32_t formatId;
  const char* file;
};

std::ostream& operator<<(std::ostream& os, const LimitCase& c) { return os << c.file; }

// A device image of `width` x `height` with a pattern that differs by `seed`: 8-bit palette
// indices for colour models, 2 bits per pixel for grey ones.
std::vector<uint8_t> Pattern(bool colour, int width, int height, int seed) {
  const size_t row = colour ? static_cast<size_t>((width + 7) / 8 * 8) : static_cast<size_t>(((width + 3) / 4 + 1) / 2 * 2);
  const size_t size = 8 + row * static_cast<size_t>(height);
  std::vector<uint8_t> r(size, 0);
  r[0] = static_cast<uint8_t>(size >> 8);
  r[1] = static_cast<uint8_t>(size);
  r[2] = static_cast<uint8_t>(width >> 8);
  r[3] = static_cast<uint8_t>(width);
  r[4] = static_cast<uint8_t>(height >> 8);
  r[5] = static_cast<uint8_t>(height);
  r[6] = colour ? 0x07 : 0x01;
  r[7] = colour ? 1 : 0;
  for (int y = 0; y < height; ++y) {
    for (size_t x = 0; x < row; ++x) {
      const int v = static_cast<int>(x) * 7 + y * 3 + seed * 11;
      if (colour && static_cast<int>(x) >= width) continue;
      r[8 + static_cast<size_t>(y) * row + x] = static_cast<uint8_t>(colour ? v % 216 : v & 0xFF);
    }
  }
  return r;
}

class Filler {
 public:
  Filler(KvfHost& host, bool colour) : host_(host), colour_(colour) {
    auto* home = new CDovDevice();
    home->SetName("Home");
    auto* panel = new CDovPanel(240, 219);
    panel->SetName("home");
    auto* start = new CDovButton(60, 30);
    start->SetLabel("Start");
    start->SetActionList(NewList({new CDovDelay(100)}, JumpTarget::Special(kJumpMouseMode)));
    panel->AddChild(start, 90, 90);
    home->AddPanel(panel, nullptr, false);
    groups_.section[0].push_back(home);
    Open();
  }

  void AddDevice(int height) {
    const int n = static_cast<int>(groups_.section[1].size()) + 1;
    auto* d = new CDovDevice();
    d->SetName("Dev " + std::to_string(n));
    auto* panel = new CDovPanel(240, 219);
    panel->SetName("p" + std::to_string(n));
    auto* frame = new CDovFrame(240, 219);
    frame->SetBackground(BitmapFrom(Pattern(colour_, 240, height, n)));
    auto* key = new CDovButton(40, 20);
    key->SetLabel("On");
    key->SetActionList(NewList({RawCode("On " + std::to_string(n), {0, 0x73, 1, 0, static_cast<uint16_t>(n), 20})}));
    frame->AddChild(key, 10, 10);
    panel->AddChild(frame, 0, 0);
    d->AddPanel(panel, nullptr, false);
    groups_.section[1].push_back(d);
    Open();
  }

  void RemoveLastDevice() {
    delete groups_.section[1].back();
    groups_.section[1].pop_back();
    Open();
  }

  // The home group's icon: `units` x 8 pixels wide, 16 bytes of pixel data per unit.
  void SetIcon(int units) {
    groups_.section[0][0]->SetIcon(0, BitmapFrom(Pattern(colour_, 8 * units, colour_ ? 2 : 8, 0)));
  }

  uint32_t Size() {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(WriteConfig(host_, Options(), &bytes), kKVFOk);
    return static_cast<uint32_t>(bytes.size());
  }

  WriteOptions Options() const {
    WriteOptions o = WithCapability(0x20001);
    o.version = version;
    return o;
  }

  // Fills the memory exactly: devices with full-width pictures of 200 rows, one with fewer rows,
  // an icon in steps of 16 bytes and the version text for the last bytes.
  void Fill(uint32_t limit) {
    host_.context.SetMemoryLimit(UINT32_MAX);
    const uint32_t rowBytes = colour_ ? 240 : 60;
    uint32_t size = Size();
    AddDevice(200);
    const uint32_t perDevice = Size() - size;
    size += perDevice;
    while (limit - size > perDevice + 300) {
      AddDevice(200);
      size = Size();
    }
    AddDevice(1);
    const uint32_t withOneRow = Size();
    RemoveLastDevice();
    AddDevice(1 + static_cast<int>((limit - withOneRow - 100) / rowBytes));
    SetIcon(1);
    const uint32_t withIcon = Size();
    SetIcon(1 + static_cast<int>((limit - withIcon - 60) / 16));
    for (int length = 1; length <= 127; ++length) {
      version.assign(static_cast<size_t>(length), 'v');
      if (Size() >= limit) break;
    }
    host_.context.SetMemoryLimit(limit);
  }

  std::string version;

 private:
  void Open() { host_.Open(groups_.section[0], groups_.section[1], groups_.section[2]); }

  KvfHost& host_;
  bool colour_;
  Groups groups_;
};

class KvfLimitGolden : public ::testing::TestWithParam<LimitCase> {};

TEST_P(KvfLimitGolden, FillsTheMemoryExactly) {
  const LimitCase& c = GetParam();
  KvfHost host(c.row);
  Filler filler(host, host.context.IsColour());
  filler.Fill(kDefaultMemory);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, filler.Options(), &bytes), kKVFOk);
  ASSERT_EQ(bytes.size(), kDefaultMemory);
  EXPECT_EQ(BE32At(bytes, 36), c.formatId);
  const std::string path = std::string(KESTRO_SOURCE_DIR) + "/tests/fixtures/kvf/" + c.file;
  const char* regenerate = std::getenv("KESTRO_KVF_REGENERATE");
  if (regenerate && *regenerate == '1') {
    WriteFileBytes(path, bytes);
  } else {
    EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the writer no longer reproduces " << c.file;
  }

  // One byte less memory and the same configuration is refused.
  host.context.SetMemoryLimit(kDefaultMemory - 1);
  std::vector<uint8_t> refused;
  EXPECT_EQ(WriteConfig(host, filler.Options(), &refused), kKVFTooLarge);
  EXPECT_EQ(g_nConfigurationSize.load(), kDefaultMemory);

  // Read back and written again: the same bytes.
  host.context.SetMemoryLimit(kDefaultMemory);
  ReadResult r = ReadConfig(bytes);
  ASSERT_EQ(r.result, kKVFOk);
  host.Open(r.groups.section[0], r.groups.section[1], r.groups.section[2]);
  WriteOptions options = filler.Options();
  options.version = r.version;
  std::vector<uint8_t> again;
  ASSERT_EQ(WriteConfig(host, options, &again), kKVFOk);
  EXPECT_TRUE(again == bytes);
}

INSTANTIATE_TEST_SUITE_P(Firmware, KvfLimitGolden,
                         ::testing::Values(LimitCase{kRowZandor, 0x60301, "full_60301.kvf"},
                                           LimitCase{kRowVelmar, 0x60001, "full_60001.kvf"}),
                         [](const ::testing::TestParamInfo<LimitCase>& p) {
                           return std::string(p.param.formatId == 0x60301 ? "F60301" : "F60001");
                         });

}  // namespace
}  // namespace kestro::test
