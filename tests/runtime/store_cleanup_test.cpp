// The memory clean-up: what the configuration reaches stays and reads the same, garbage goes, in
// one window or several; deleted devices and the entries naming them go; damage is refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestro/common/bytes.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/rt_device.h"
#include "runtime/edit_support.h"
#include "runtime/store_dump.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using Entry = ImageBuilder::Entry;
using Child = ImageBuilder::Child;

// Removes the block of one device from a dump.
std::string WithoutDevice(const std::string& dump, const std::string& header) {
  size_t at = dump.find(header);
  if (at == std::string::npos) return dump;
  size_t end = dump.find("\ndevice ", at);
  return dump.substr(0, at) + (end == std::string::npos ? "" : dump.substr(end + 1));
}

class CleanUp : public EditFixture {
 protected:
  // A chain of hidden panels with 100-character names: reachable filler of about `bytes`.
  uint32_t Filler(uint32_t bytes) {
    uint32_t next = 0;
    for (uint32_t made = 0; made < bytes; made += 111) {
      next = b.Panel(b.Text(std::string(100, static_cast<char>('a' + made % 26))), true, {}, next);
    }
    return next;
  }
  void Run() {
    progress = new CSlider(fw.root, 0, 0, 0, false);
    marker = new CFrameWidget(fw.root, 0, 0, 4, 4);
    S().CleanUp(progress, marker);
  }
  void TearDown() override {
    delete progress;
    delete marker;
  }
  CSlider* progress = nullptr;
  CFrameWidget* marker = nullptr;
};

TEST_F(CleanUp, ImageWithoutGarbageOverTwoWindowsStaysAsItIs) {
  // Reachable filler up to 29996 bytes (a multiple of 4, so that the accepted size has no padding),
  // the rest a label text of TV's key 0; then a label of 4 characters for key 1 makes the image
  // 30001 bytes long.
  AddHome();
  uint32_t next = 0;
  while (b.Size() + 89 + 128 < 29996) next = b.Panel(b.Text(std::string(100, 'f')), true, {}, next);
  AddTv(Dev(next));
  uint32_t rest = 29996 - b.Size();
  ASSERT_GE(rest, 2u);
  ASSERT_LE(rest, 128u);
  b.Put32(tv + 60, b.Text(std::string(rest - 1, 'z')));
  ASSERT_EQ(b.Size(), 29996u);
  ASSERT_EQ(Load(), 0);
  S().BeginEdit(false);
  CRtDevice* device = S().FindDevice(tv);
  CTextString label("abcd");
  device->SetKeyLabel(1, CopyTextString(&label));
  ASSERT_TRUE(S().SetKeyLabel(device, 1));
  S().EndEdit(true, false);
  ASSERT_EQ(S().GetUsedMemory(), 30001u);
  std::string before = DumpStore(S());
  std::vector<uint8_t> bytes(S().GetImage(), S().GetImage() + 30001);

  // The marker blinks while devices are walked; each time it is drawn it notes the progress bar:
  // 0 in the first window (at 64), 33 in the second (at 15064), then 100 at the end.
  struct Watch : CFrameWidget {
    Watch(CWidget* parent, CSlider* bar) : CFrameWidget(parent, 0, 0, 4, 4), bar(bar) {}
    void Draw(int16_t l, int16_t t, int16_t r, int16_t b) override {
      if (seen.empty() || seen.back() != bar->GetValue()) seen.push_back(bar->GetValue());
      CFrameWidget::Draw(l, t, r, b);
    }
    CSlider* bar;
    std::vector<int> seen;
  };
  fw.root->Show(true);
  progress = new CSlider(fw.root, 0, 0, 0, false);
  auto* watch = new Watch(fw.root, progress);
  marker = watch;
  S().CleanUp(progress, marker);
  EXPECT_EQ(watch->seen, (std::vector<int>{0, 33}));
  EXPECT_EQ(S().GetUsedMemory(), 30001u);
  EXPECT_EQ(progress->GetValue(), 100);
  // Only the modified mark changed.
  bytes[system] |= 0x80;
  EXPECT_EQ(std::memcmp(bytes.data(), S().GetImage(), bytes.size()), 0);
  ExpectValidAndReloads();
  EXPECT_EQ(DumpStore(S()), before);
  EXPECT_TRUE(S().IsModified());
}

struct Spread {
  uint32_t filler;  // reachable bytes between the early and the late records
};

class CleanUpGarbage : public CleanUp, public ::testing::WithParamInterface<Spread> {};

TEST_P(CleanUpGarbage, GoesAndEverythingElseReadsTheSame) {
  // Early: TV's first name (garbage after the rename), a deleted device with its tree, a list that
  // outgrows its record. (Right behind the 16-byte system record, of which the store keeps 20
  // bytes, lies a text that stays.)
  uint32_t mainName = b.Text("main");
  uint32_t oldName = b.Text("TV");
  uint32_t oldButton = b.Button(20, 20, b.List({{4, 0, 700}}), b.Text("ob"));
  uint32_t oldPanel = b.Panel(b.Text("op"), false, {{0, 0, oldButton, 1}});
  uint32_t old = AddDevice(1, "Old", Dev(oldPanel));
  uint32_t grow = b.List({{4, 0, 1}});
  uint32_t filler = Filler(GetParam().filler);

  // Late: a code shared by twenty lists, a timer whose START is that code, a hidden panel, an
  // alias to the deleted device.
  uint32_t code = b.IRCode("TV POWER", {0, 0x6D, 1, 0, 0x10, 0x20});
  std::vector<Child> buttons;
  for (int i = 0; i < 20; ++i) buttons.push_back({0, static_cast<int16_t>(i), b.Button(10, 10, b.List({{1, 0, code}}), 0), 1});
  uint32_t timer = b.Timer(0x7F000000 | 480, 0x7F000000 | 500, {1, 0, code}, {4, 0, 50});
  b.Put32(60, timer);
  buttons.push_back({0, 40, b.Button(10, 10, b.List({{7, 0, timer}}), b.Text("T")), 1});
  buttons.push_back({0, 50, b.Button(10, 10, b.List({{2, old, oldButton}, {4, 0, 9}, {6, old, 0}}), 0), 1});
  buttons.push_back({0, 60, b.Button(10, 10, grow, 0), 1});
  uint32_t hidden = b.Panel(b.Text("secret"), true, {{0, 0, b.Button(10, 10, b.List({{4, 0, 5}}), 0), 1}}, filler);
  uint32_t first = b.Panel(mainName, false, buttons, hidden);
  AddTv(Dev(first, 0, oldName));
  AddHome();
  uint32_t records = b.Size();
  ASSERT_EQ(Load(), 0);
  // Bytes of the accepted image behind the records (an even file, a whole number of words) are
  // garbage too.
  uint32_t padding = S().GetUsedMemory() - records;

  S().BeginEdit(false);
  CRtDevice* device = S().FindDevice(tv);
  DeleteTextString(device->GetName());
  CTextString telly("Telly");
  device->SetName(CopyTextString(&telly));
  ASSERT_TRUE(S().SetDeviceName(device));
  ASSERT_TRUE(S().SetDeviceHidden(S().FindDevice(old), true));
  std::unique_ptr<CActionList> list(S().ReadActionList(grow));
  list->AddAction(new CDelayAction(2), false);
  ASSERT_TRUE(S().WriteActionList(list.get()));
  ASSERT_TRUE(S().SetButtonActions(buttons[22].reference, list->GetRecordOffset()));
  S().EndEdit(true, false);
  uint32_t size = S().GetUsedMemory();
  std::string before = WithoutDevice(DumpStore(S()), "device 1 \"Old\"");

  Run();
  // TV's old name 3; the old device 86 + 4, its panel 19 + 3, button 50 + 3, its list 11; the
  // list that moved 11.
  uint32_t garbage = 3 + 86 + 4 + 19 + 3 + 50 + 3 + 11 + 11 + padding;
  EXPECT_EQ(S().GetUsedMemory(), size - garbage);
  ExpectValidAndReloads();
  EXPECT_EQ(DumpStore(S()), before);
  EXPECT_EQ(S().FindDevice(old), nullptr);

  // The first panel moved down and is TV's first panel; the hidden one kept its bit and name.
  CRtDevice* tvNow = static_cast<CRtDevice*>(S().GetDeviceList(1)->GetAt(S().GetDeviceList(1)->GetHeadPosition()));
  EXPECT_EQ(tvNow->GetFirstPanel(false), first - 3 - 86 - 4 - 19 - 3 - 50 - 3 - 11 - 11);
  uint32_t hiddenNow = S().ReadNextPanel(tvNow->GetFirstPanel(false));
  CTextString* name = S().ReadPanelName(hiddenNow);
  EXPECT_EQ(Narrow(name), "secret");
  DeleteTextString(name);
  EXPECT_NE(ReadBE32(S().GetImage() + hiddenNow + 4) & 0x80000000u, 0u);
  // The alias entries to the deleted device are empty now, the delay between them stays.
  std::unique_ptr<CActionList> aliases(S().ReadButtonActions(ReadBE32(S().GetImage() + tvNow->GetFirstPanel(false) + 10 + 9 * 21 + 4)));
  uint32_t at = aliases->GetRecordOffset();
  EXPECT_EQ(S().GetImage()[at + 2], 0);
  EXPECT_EQ(S().GetImage()[at + 11], 4);
  EXPECT_EQ(S().GetImage()[at + 20], 0);
  // The timer chain head follows the timer.
  EXPECT_EQ(ReadBE32(S().GetImage() + 60), timer - (garbage - padding));
}

INSTANTIATE_TEST_SUITE_P(Windows, CleanUpGarbage, ::testing::Values(Spread{0}, Spread{15500}, Spread{31000}),
                         [](const ::testing::TestParamInfo<Spread>& param) {
                           return "Filler" + std::to_string(param.param.filler);
                         });

TEST_F(CleanUp, MoreThan4096ReferencesInOneWindow) {
  uint32_t panelName = b.Text("panel");  // covers the 4 bytes behind the system record
  uint32_t oldName = b.Text("TV");
  uint32_t code = b.IRCode("X", {0, 0x6D, 1, 0, 1, 2});
  std::vector<Child> buttons;
  for (int i = 0; i < 17; ++i) {
    std::vector<Entry> entries(255, Entry{1, 0, code});
    buttons.push_back({0, static_cast<int16_t>(i), b.Button(10, 10, b.List(entries), 0), 1});
  }
  AddTv(Dev(b.Panel(panelName, false, buttons), 0, oldName));
  AddHome();
  uint32_t records = b.Size();
  ASSERT_EQ(Load(), 0);
  uint32_t padding = S().GetUsedMemory() - records;
  S().BeginEdit(false);
  CTextString telly("Telly");
  CRtDevice* device = S().FindDevice(tv);
  DeleteTextString(device->GetName());
  device->SetName(CopyTextString(&telly));
  ASSERT_TRUE(S().SetDeviceName(device));
  S().EndEdit(true, false);
  std::string before = DumpStore(S());
  uint32_t size = S().GetUsedMemory();
  Run();

  EXPECT_EQ(S().GetUsedMemory(), size - 3 - padding);
  ExpectValidAndReloads();
  EXPECT_EQ(DumpStore(S()), before);
}

TEST_F(CleanUp, ADamagedRecordLeavesTheImageRefused) {
  // A list whose second entry is of no known kind: the readers never get that far at a load.
  AddTv(Dev(b.Panel(b.Text("p"), false, {{0, 0, b.Button(10, 10, b.List({{4, 0, 1}, {9, 0, 0}}), 0), 1}})));
  ASSERT_EQ(Load(), 0);
  Run();
  EXPECT_FALSE(S().IsEditOpen());
  EXPECT_EQ(StoredPair(), std::make_pair(0xFFFFFFFFu, 0xFFFFFFFFu));
  EXPECT_EQ(fw.Load(), CKVFStore::kErrorCorrupted);
}

}  // namespace
}  // namespace kestro::test
