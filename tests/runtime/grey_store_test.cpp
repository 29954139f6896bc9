// What the grey build's store does differently on format 0x60001: the 65-byte device record with
// eight hard-key lists and two labels, the format id it accepts, the busy text only while a fresh
// image is fixed, the automatic home page bound only at a fresh load, the default key names, and
// the code-database types of hard keys 0 to 6. Compiled into the grey test program only.

#include <gtest/gtest.h>

#if KESTRO_FIRMWARE_GREY

#include <memory>
#include <string>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/rt_device.h"
#include "runtime/edit_support.h"
#include "runtime/runtime_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using Entry = ImageBuilder::Entry;

constexpr uint32_t kMemory = 64 * 1024;

// A grey image worked out field by field (228 bytes, then its CRC-16): the header, the 10-byte
// system record at 64, the home device at 74 named "Home" (which also names the configuration),
// the device "TV" at 144 with a list on key 7, the label "Back" on key 1 and flag 0x10.
const char* const kGreyImage =
    "0000008B 00000000 00000000 00000000"  //   0: name text at 139
    "000000E4 07E80506 00070809 00000000"  //  16: (size), 2024-05-06, 07:08:09
    "4B564600 00060001 000000E4 00000040"  //  32: "KVF", format 0x60001, size 228, system at 64
    "0000004A 00000090 00000000 00000000"  //  48: home device at 74, TV at 144, no macros, timers
    "00000000 00000000 0000"               //  64: flags, template chain, two kept bytes
    "00000000 0000008B 00000000 00000000 00000000"  //  74: next, name, icons, own list
    "00000000 00000000 00000000 00000000"  //  94: key lists 0-3
    "00000000 00000000 00000000 00000000"  // 110: key lists 4-7
    "00000000 00000000 00000000 00"        // 126: labels of keys 0 and 1, first panel, flags
    "04 486F6D65"                          // 139: "Home"
    "00000000 000000D1 00000000 00000000 00000000"  // 144: next, name, icons, own list
    "00000000 00000000 00000000 00000000"  // 164: key lists 0-3
    "00000000 00000000 00000000 000000D4"  // 180: key lists 4-6, key 7 at 212
    "00000000 000000DF 00000000 10"        // 196: no label 0, label 1 at 223, first panel, flags
    "02 5456"                              // 209: "TV"
    "01 01 04 00000000 0000012C"           // 212: capacity 1, count 1, a delay of 300 ms
    "04 4261636B";                         // 223: "Back"
// binascii.crc_hqx(image, 0) as python3 computes it.
constexpr uint16_t kGreyCrc = 0xBAF9;

std::vector<uint8_t> GreyFile() {
  std::vector<uint8_t> bytes = Hex(kGreyImage);
  AppendBE16(bytes, kGreyCrc);
  return bytes;
}

std::vector<uint8_t> Resealed(std::vector<uint8_t> file, uint32_t size) {
  file.resize(size);
  AppendBE16(file, Crc16(file.data(), size));
  return file;
}

std::vector<uint8_t> WithWord(std::vector<uint8_t> file, size_t at, uint32_t value) {
  WriteBE32(&file[at], value);
  return file;
}

class GreyStore : public ::testing::Test {
 protected:
  RuntimeFixture fw;
};

TEST_F(GreyStore, HandWorkedImageReadsFieldByField) {
  std::vector<uint8_t> image = Hex(kGreyImage);
  ASSERT_EQ(image.size(), 228u);
  EXPECT_EQ(Crc16(image.data(), image.size()), kGreyCrc);
  if (HaveProgram("python3")) {
    std::string out;
    ASSERT_EQ(RunProgram({"python3", "-c",
                          "import binascii,sys; print(binascii.crc_hqx(bytes.fromhex(sys.stdin.read()), 0))"},
                         HexOf(image.data(), image.size()), &out),
              0);
    EXPECT_EQ(std::stoi(out), kGreyCrc);
  }

  fw.WriteConfig(GreyFile());
  ASSERT_EQ(fw.Load(), 0);
  CKVFStore& s = fw.Store();
  EXPECT_TRUE(fw.host.HasTrace("\n_KVF,Home [05/06/2024 07:08]\n"));
  EXPECT_TRUE(fw.host.HasTrace("freshly loaded KVF\n"));
  EXPECT_EQ(ReadBE32(s.GetImage() + 40), 0xFFFFFFFFu);
  EXPECT_EQ(s.GetUsedMemory(), 228u);
  EXPECT_EQ(s.GetFreeMemory(), kMemory - 228);
  EXPECT_EQ(s.GetSystemRecordOffset(), 64u);
  EXPECT_EQ(s.GetHomeDevice(), 74u);

  ASSERT_EQ(s.GetDeviceList(1)->GetCount(), 1);
  CRtDevice* tv = s.FindDevice(144);
  ASSERT_NE(tv, nullptr);
  EXPECT_EQ(Narrow(tv->GetName()), "TV");
  EXPECT_TRUE(tv->NeedsProgramming()) << "flag 0x10 at +64";
  EXPECT_EQ(tv->GetKeyActions(7), 212u) << "key 7's list at +48";
  std::unique_ptr<CActionList> key7(s.ReadKeyActions(144, 7, false));
  ASSERT_TRUE(key7);
  EXPECT_EQ(key7->GetActionCount(), 1);
  EXPECT_EQ(s.ReadKeyActions(144, 8, true), nullptr) << "the grey build has keys 0 to 7";

  // Labels: stored for key 1 (+56), the default names of keys 0 to 6, an empty text for key 7.
  struct {
    int key;
    const char* label;
  } labels[] = {{0, "left"}, {1, "Back"}, {2, "vol-"}, {5, "chan+"}, {6, "mute"}, {7, ""}};
  for (const auto& c : labels) {
    CTextString* label = s.ReadKeyLabel(144, c.key);
    EXPECT_EQ(Narrow(label), c.label) << "key " << c.key;
    DeleteTextString(label);
  }
  EXPECT_EQ(s.ReadKeyLabel(144, 8), nullptr);
  EXPECT_EQ(Narrow(tv->GetKeyLabel(1)), "Back");
  EXPECT_EQ(tv->GetKeyLabel(2), nullptr);
  EXPECT_EQ(tv->GetKeyLabel(7), nullptr);
}

struct GreyError {
  const char* name;
  std::vector<uint8_t> file;
  int code;
  const char* trace;  // expected among the traces, or null
};

std::vector<uint8_t> Padded(size_t size) {
  std::vector<uint8_t> file = GreyFile();
  file.resize(size, 0);
  return file;
}

TEST_F(GreyStore, ValidationErrors) {
  const std::vector<uint8_t> file = GreyFile();
  const GreyError cases[] = {
      {"a file as long as the memory", Padded(kMemory), 0, "freshly loaded KVF\n"},
      {"a file one byte longer", Padded(kMemory + 1), 6, nullptr},
      {"odd size", Resealed(WithWord(file, 40, 227), 227), 6, "freshly loaded KVF\n"},
      {"size and CRC beyond the memory", WithWord(file, 40, kMemory), 6, nullptr},
      {"bad CRC", WithWord(file, 224, 0x4261636C), 6, nullptr},
      {"colour format", Resealed(WithWord(file, 36, 0x00060301), 228), 4, "invalidkvfcode:10111\n"},
      {"colour format with a timer chain",
       Resealed(WithWord(WithWord(file, 36, 0x00060301), 60, 212), 228), 4, "invalidkvfcode:11111\n"},
      {"an older format", Resealed(WithWord(file, 36, 0x00050001), 228), 4, "invalidkvfcode:00111\n"},
      {"no marker", Resealed(WithWord(file, 32, 0x4B564601), 228), 3, nullptr},
      {"a device on two chains", Resealed(WithWord(file, 52, 74), 228), 6, nullptr},
      {"a system record beyond the memory", Resealed(WithWord(file, 44, kMemory - 4), 228), 6, nullptr},
  };
  for (const GreyError& c : cases) {
    SCOPED_TRACE(c.name);
    RequestConfigurationFileLoad();
    fw.host.ClearTraces();
    fw.WriteConfig(c.file);
    EXPECT_EQ(fw.Load(), c.code);
    if (c.trace) {
      EXPECT_TRUE(fw.host.HasTrace(c.trace)) << fw.host.AllTraces();
    }
    if (c.code != 0) {
      for (int section = 0; section < 3; ++section) EXPECT_EQ(fw.Store().GetDeviceList(section), nullptr);
    }
  }
}

TEST_F(GreyStore, BusyTextOnlyWhileAFreshImageIsFixed) {
  fw.WriteConfig(GreyFile());
  ASSERT_EQ(fw.Load(), 0);
  EXPECT_EQ(fw.system->waits, (std::vector<std::string>{"show low", "hide low"}));
  fw.system->waits.clear();
  fw.host.ClearTraces();
  ASSERT_EQ(fw.Load(), 0) << "the accepted image in memory";
  EXPECT_FALSE(fw.host.HasTrace("freshly loaded KVF\n"));
  EXPECT_EQ(fw.system->waits, (std::vector<std::string>{"hide low"}));

  // The accepted image is checked against the stored pair only: a byte changed outside an edit
  // fails it.
  fw.Store().GetImage()[140] = 'h';
  fw.host.ClearTraces();
  EXPECT_EQ(fw.Load(), 6);
  EXPECT_TRUE(fw.host.HasTrace("KVF checksum failure"));
}

TEST_F(GreyStore, HeaderNamesTheConfigurationOrKvf) {
  fw.WriteConfig(Resealed(WithWord(GreyFile(), 0, 0), 228));
  ASSERT_EQ(fw.Load(), 0);
  EXPECT_TRUE(fw.host.HasTrace("\n_KVF,KVF [05/06/2024 07:08]\n"));

  // A name of 127 characters is cut to the header's 79.
  ImageBuilder b;
  b.Put32(0, b.Text(std::string(127, 'n')));
  ImageBuilder::Device home;
  b.Chain(0, b.AddDevice(home));
  RequestConfigurationFileLoad();
  fw.host.ClearTraces();
  fw.WriteConfig(b.Finish());
  ASSERT_EQ(fw.Load(), 0);
  EXPECT_TRUE(fw.host.HasTrace("\n_KVF," + std::string(79, 'n') + "\n")) << fw.host.AllTraces();
}

TEST(GreyGolden, HomePageIsBoundToTheDevicesOnlyAtAFreshLoad) {
  RuntimeFixture runtime(BuildTraits::kMaxMemoryKb);
  runtime.WriteConfig(ReadFileBytes(Fixture("kvf/rich_60001.kvf")));
  ASSERT_EQ(runtime.Load(), 0);
  EXPECT_TRUE(runtime.Store().HasAliases());
  EXPECT_TRUE(runtime.host.HasTrace("updating aliases... "));
  EXPECT_TRUE(runtime.host.HasTrace("done\n"));
  EXPECT_TRUE(runtime.host.HasTrace("\n_KVF,v1.0 [05/06/2024 07:08]\n"));
  EXPECT_EQ(runtime.Store().GetSystemFlags(), 6u);
  CTextString* name = runtime.Store().ReadPanelName(runtime.Store().GetTemplateChain());
  EXPECT_EQ(Narrow(name), "Template");
  DeleteTextString(name);
  EXPECT_NE(ReadBE32(runtime.Store().GetImage() + 60), 0u) << "the timer chain";
  EXPECT_FALSE(runtime.Store().IsModified()) << "binding the page is no change of the user's";

  runtime.host.ClearTraces();
  ASSERT_EQ(runtime.Load(), 0);
  EXPECT_TRUE(runtime.Store().HasAliases());
  EXPECT_FALSE(runtime.host.HasTrace("updating aliases... "));
}

TEST_F(GreyStore, DeviceFlagsAndDefaultLabels) {
  ImageBuilder b;
  b.System(0, 0);
  ImageBuilder::Device d;
  d.name = b.Text("Home");
  b.Chain(0, b.AddDevice(d));
  const uint8_t flags[] = {0xC0, 0x40, 0x80, 0x02};
  std::vector<uint32_t> devices;
  for (uint8_t f : flags) {
    ImageBuilder::Device x;
    x.flags = f;
    devices.push_back(b.AddDevice(x));
    b.Chain(1, devices.back());
  }
  fw.WriteConfig(b.Finish());
  ASSERT_EQ(fw.Load(), 0);
  CRtDevice* both = fw.Store().FindDevice(devices[0]);
  EXPECT_FALSE(both->IsVisible());
  EXPECT_FALSE(both->IsSkipped()) << "0x80 wins over 0x40";
  EXPECT_TRUE(fw.Store().FindDevice(devices[1])->IsSkipped());
  EXPECT_FALSE(fw.Store().FindDevice(devices[2])->IsVisible());
  EXPECT_TRUE(fw.Store().FindDevice(devices[3])->IsTimerGroup());
}

TEST_F(GreyStore, DeviceTypesComeFromTheOwnListAndKeysZeroToSix) {
  ImageBuilder b;
  b.System(0, 0);
  ImageBuilder::Device d;
  d.list = b.List({{1, 0, b.IRCode("own", {0x8000, 0, 2, 0, 4, 1, 1, 0}, 4, 1)}});
  d.keys[6] = b.List({{1, 0, b.IRCode("six", {0x8000, 0, 2, 0, 3, 1, 2, 0}, 3, 2)}});
  d.keys[7] = b.List({{1, 0, b.IRCode("seven", {0x8000, 0, 2, 0, 5, 1, 3, 0}, 5, 3)}});
  uint32_t home = b.AddDevice(d);
  b.Chain(0, home);
  fw.WriteConfig(b.Finish());
  ASSERT_EQ(fw.Load(), 0);
  uint8_t* ids = nullptr;
  uint8_t count = 0;
  fw.Store().GetDeviceIds(fw.Store().FindDevice(home), &ids, &count);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(ids, ids + count), (std::vector<uint8_t>{4, 3})) << "key 7 is not asked";
  delete[] ids;
}

// The hand-worked image's TV edited: the label of key 1 (+56), the hidden bit of its flags (+64);
// key 7 has no label field.
TEST_F(GreyStore, LabelAndHiddenFlagOfTheShortDeviceRecord) {
  fw.WriteConfig(GreyFile());
  ASSERT_EQ(fw.Load(), 0);
  CKVFStore& s = fw.Store();
  CRtDevice* tv = s.FindDevice(144);
  ASSERT_NE(tv, nullptr);
  s.BeginEdit(false);
  CTextString up("up!");
  DeleteTextString(tv->GetKeyLabel(1));
  tv->SetKeyLabel(1, CopyTextString(&up));
  EXPECT_TRUE(s.SetKeyLabel(tv, 1));
  EXPECT_EQ(ReadBE32(s.GetImage() + 144 + 56), 228u) << "the new text is appended at the stored size";
  EXPECT_EQ(HexOf(s.GetImage() + 228, 4), "03 75 70 21");
  EXPECT_FALSE(s.SetKeyLabel(tv, 7));
  EXPECT_TRUE(s.SetDeviceHidden(tv, true));
  EXPECT_EQ(s.GetImage()[144 + 64], 0x90);
  s.EndEdit(true, false);
  auto [size, sum] = StoredPair();
  EXPECT_EQ(size, 232u);
  EXPECT_EQ(sum, s.Checksum(0, size));

  ASSERT_EQ(fw.Load(), 0) << "the edited image is accepted against its pair";
  EXPECT_FALSE(fw.Store().FindDevice(144)->IsVisible());
  CTextString* label = fw.Store().ReadKeyLabel(144, 1);
  EXPECT_EQ(Narrow(label), "up!");
  DeleteTextString(label);
}

// A restored device links its timers again in the order the grey store walks it: its own list,
// its hard-key lists, then its panel chain from the last panel back to the first, each panel's
// visible children in order. Every link goes to the head of the chain, so the timers of the first
// panel lead it and, due in the same minute, play first. Worked by hand: links L, K, B, A give the
// chain A B K L; a hidden child's timer H stays out.
class GreyChain : public EditFixture {};

TEST_F(GreyChain, ARestoredDeviceLinksItsLastPanelFirst) {
  const uint32_t monday10 = 0x01000000 | 600;
  const uint32_t own = b.Timer(monday10, 0, {4, 0, 10}, {0, 0, 0});
  const uint32_t key = b.Timer(monday10, 0, {4, 0, 20}, {0, 0, 0});
  const uint32_t first = b.Timer(monday10, 0, {4, 0, 30}, {0, 0, 0});
  const uint32_t second = b.Timer(monday10, 0, {4, 0, 40}, {0, 0, 0});
  const uint32_t hidden = b.Timer(monday10, 0, {4, 0, 50}, {0, 0, 0});
  const uint32_t inFrame = b.Button(10, 10, b.List({{7, 0, second}}), 0);
  const uint32_t leftOut = b.Button(10, 10, b.List({{7, 0, hidden}}), 0);
  const uint32_t frame = b.Frame(40, 40, 0, 0, {{0, 0, inFrame, 1}, {0, 20, leftOut, 0x81}});
  const uint32_t p2 = b.Panel(b.Text("two"), false, {{0, 0, frame, 0}});
  const uint32_t p1 = b.Panel(b.Text("one"), false, {{0, 0, b.Button(10, 10, b.List({{7, 0, first}}), 0), 1}}, p2);
  ImageBuilder::Device d = Dev(p1, 0x80);
  d.list = b.List({{7, 0, own}});
  d.keys[0] = b.List({{7, 0, key}});
  AddTv(d);
  ASSERT_EQ(Load(), 0);
  ASSERT_TRUE(ChainOf(S()).empty());

  S().BeginEdit(false);
  EXPECT_TRUE(S().LinkDeviceTimers(tv, false));
  const std::vector<uint32_t> chain{first, second, key, own};
  EXPECT_EQ(ChainOf(S()), chain);
  S().EndEdit(true, false);
  EXPECT_EQ(S().ScheduleTimers(0, 0), chain) << "Monday 00:00: all four at 10:00, in chain order";
  ExpectValidAndReloads();
}

// A grey look is one byte: fill, light, dark and text in the bit pairs 7-6, 5-4, 3-2, 1-0.
TEST_F(GreyStore, ButtonLooksArePackedGreyLevels) {
  ImageBuilder b;
  b.System(0, 0);
  uint32_t button = b.Button(40, 20, b.List({{4, 0, 100}}), b.Text("Go"));
  const uint8_t looks[4] = {0x1B, 0xE4, 0x6C, 0xC9};  // state 0 unselected, selected, state 1 the same
  for (int i = 0; i < 4; ++i) b.Put8(button + 34 + static_cast<uint32_t>(i), looks[i]);
  uint32_t panel = b.Panel(b.Text("p"), false, {{0, 0, button, 1}});
  ImageBuilder::Device d;
  d.firstPanel = panel;
  uint32_t home = b.AddDevice(d);
  b.Chain(0, home);
  fw.WriteConfig(b.Finish());
  ASSERT_EQ(fw.Load(), 0);
  bool any = false;
  std::unique_ptr<CPlainPanel> page(fw.Store().ReadPanel(home, panel, false, &any));
  ASSERT_TRUE(page);
  EXPECT_TRUE(any);
  auto* face = static_cast<CStateButton*>(page->GetFirstChild());
  ASSERT_TRUE(face && face->IsButton());
  EXPECT_EQ(face->GetState(), 1);
  const int expected[2][2][4] = {{{0, 1, 2, 3}, {3, 2, 1, 0}}, {{1, 2, 3, 0}, {3, 0, 2, 1}}};
  for (int state = 0; state < 2; ++state) {
    face->SelectState(state);
    for (int slot = 0; slot < 2; ++slot) {
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(face->GetColor(slot, k), expected[state][slot][k]) << state << slot << k;
      }
    }
  }
}

}  // namespace
}  // namespace kestro::test

#endif  // KESTRO_FIRMWARE_GREY
