// The memory clean-up: what the configuration reaches stays and reads the same, garbage goes, in
// one window or several; deleted devices and the entries naming them go; damage is refused.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "kestro/common/bytes.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/learned_code.h"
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
  // Room for images over two clean-up windows of either build.
  CleanUp() : EditFixture(256) {}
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
  uint32_t windows;  // reachable filler of this many clean-up windows (and a little more each)
  uint32_t Filler() const { return windows * (CKVFStore::kCleanUpWindow + 500); }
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
  uint32_t filler = Filler(GetParam().Filler());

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
  // TV's old name 3; the old device (86 bytes in colour, 65 in grey) + 4, its panel 19 + 3, button
  // (50, 38) + 3, its list 11; the list that moved 11.
  const uint32_t deviceBytes = kStoreLayout.deviceRecordBytes, buttonBytes = kStoreLayout.buttonRecordBytes;
  uint32_t moved = 3 + deviceBytes + 4 + 19 + 3 + buttonBytes + 3 + 11 + 11;
  uint32_t garbage = moved + padding;
  EXPECT_EQ(S().GetUsedMemory(), size - garbage);
  ExpectValidAndReloads();
  EXPECT_EQ(DumpStore(S()), before);
  EXPECT_EQ(S().FindDevice(old), nullptr);

  // The first panel moved down and is TV's first panel; the hidden one kept its bit and name.
  CRtDevice* tvNow = static_cast<CRtDevice*>(S().GetDeviceList(1)->GetAt(S().GetDeviceList(1)->GetHeadPosition()));
  EXPECT_EQ(tvNow->GetFirstPanel(false), first - moved);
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

INSTANTIATE_TEST_SUITE_P(Windows, CleanUpGarbage, ::testing::Values(Spread{0}, Spread{1}, Spread{2}),
                         [](const ::testing::TestParamInfo<Spread>& param) {
                           return "FillerOf" + std::to_string(param.param.windows) + "Windows";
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

// The clean-up writes the timer chain anew from the kept timers: a timer that no list holds drops
// out, and the kept ones are chained at their new offsets, with a deleted group's records and the
// dropped timer gone from between them.
TEST_F(CleanUp, RebuildsTheTimerChainFromTheKeptTimers) {
  const StoreLayout& l = kStoreLayout;
  // In this order behind the system record: TV's panel name (it also covers the bytes the store
  // counts to a system record longer than the file's), the timer `kept` (TV's key 0), the deleted
  // macro group "Gone" (its name text of 5 bytes, then its device record), the timer `orphan`
  // (held by no list), TV's key 0 label "between" (8 bytes), the timer `kept2` (TV's key 1).
  // Chain: header word 60 -> kept -> orphan -> kept2.
  const uint32_t panelName = b.Text("panel");
  const uint32_t kept = b.Timer(0x01000000 | 480, 0, {4, 0, 100}, {0, 0, 0});  // Monday 08:00
  const uint32_t goneStart = b.Size();
  AddDevice(2, "Gone", Dev(0, 0x80));
  const uint32_t orphan = b.Timer(0x01000000 | 420, 0, {4, 0, 100}, {0, 0, 0});  // Monday 07:00
  ASSERT_EQ(orphan - goneStart, 5 + l.deviceRecordBytes);
  const uint32_t between = b.Text("between");
  const uint32_t kept2 = b.Timer(0x02000000 | 600, 0, {4, 0, 100}, {0, 0, 0});  // Tuesday 10:00
  ASSERT_EQ(kept2, orphan + l.timerRecordBytes + 8);
  b.Put32(kept, orphan);
  b.Put32(orphan, kept2);
  b.Put32(l.timerChainAt, kept);
  ImageBuilder::Device tvRecord = Dev(b.Panel(panelName, false, {}));
  tvRecord.keys[0] = b.List({{7, 0, kept}});
  tvRecord.keys[1] = b.List({{7, 0, kept2}});
  tvRecord.labels[0] = between;
  AddTv(tvRecord);
  ASSERT_EQ(Load(), 0);
  ASSERT_EQ(ChainOf(S()), (std::vector<uint32_t>{kept, orphan, kept2}));

  Run();
  ASSERT_FALSE(S().IsEditOpen());
  // Gone's name and record and the orphan go: 5 + device record + 30 bytes before kept2.
  const uint32_t kept2Now = kept2 - (5 + l.deviceRecordBytes + l.timerRecordBytes);
  const std::vector<uint32_t> chain{kept, kept2Now};
  EXPECT_EQ(ChainOf(S()), chain);
  const uint8_t* image = S().GetImage();
  EXPECT_EQ(ReadBE32(image + kept2Now + 4), 0x02000000u | 600) << "kept2 moved there";
  CItemList* devices = S().GetDeviceList(1);
  auto* tvNow = static_cast<CRtDevice*>(devices->GetAt(devices->GetHeadPosition()));
  const uint32_t key1 = ReadBE32(image + tvNow->GetRecordOffset() + l.keyListsAt + 4);
  EXPECT_EQ(ReadBE32(image + key1 + 2 + 5), kept2Now) << "TV's key 1 holds the timer the chain leads to";
  EXPECT_EQ(S().ScheduleTimers(0, 0), std::vector<uint32_t>{kept}) << "Monday 00:00: kept, not the orphan";
  ExpectSavedFileReadsEverywhere();
  EXPECT_EQ(ChainOf(S()), chain) << "the saved file";
  EXPECT_EQ(S().ScheduleTimers(0, 600), std::vector<uint32_t>{kept2Now}) << "Monday 10:00: kept2 next";
}

// A timer whose START entry aliases a button of a deleted group and whose STOP entry aliases the
// group itself: the clean-up empties both, as it does a list's entries, wherever the group's
// records lie and whether a key list or a template panel's button holds the timer.
struct TimerOverDeletedGroup {
  const char* name;
  bool groupFirst;  // the group's records lie before the timer's
  bool inTemplate;  // a button of the template chain holds the timer's list, not TV's key 0
};

void PrintTo(const TimerOverDeletedGroup& c, std::ostream* os) { *os << c.name; }

class CleanUpTimerAliases : public CleanUp, public ::testing::WithParamInterface<TimerOverDeletedGroup> {};

TEST_P(CleanUpTimerAliases, AreEmptiedAndTheSavedFileReadsEverywhere) {
  const TimerOverDeletedGroup& c = GetParam();
  const StoreLayout& l = kStoreLayout;
  uint32_t gone = 0, goneButton = 0;
  auto addGone = [&] {
    goneButton = b.Button(10, 10, b.List({{4, 0, 5}}), b.Text("g"));
    gone = AddDevice(2, "Gone", Dev(b.Panel(b.Text("gp"), false, {{0, 0, goneButton, 1}}), 0x80));
  };
  if (c.groupFirst) addGone();
  uint32_t timer = b.Timer(0x7F000000 | 480, 0x7F000000 | 500, {2, 0, 0}, {6, 0, 0});
  b.Put32(l.timerChainAt, timer);
  uint32_t list = b.List({{7, 0, timer}, {4, 0, 10}});
  ImageBuilder::Device tvRecord;
  if (c.inTemplate) {
    b.Put32(system + l.templateChainAt, b.Panel(b.Text("tp"), false, {{0, 0, b.Button(10, 10, list, 0), 1}}));
  } else {
    tvRecord.keys[0] = list;
  }
  AddTv(tvRecord);
  if (!c.groupFirst) addGone();
  const uint32_t start = timer + l.timerHeadBytes, stop = start + l.actionEntryBytes;
  b.Put32(start + 1, gone);
  b.Put32(start + 5, goneButton);
  b.Put32(stop + 1, gone);
  ASSERT_EQ(Load(), 0);

  Run();
  ASSERT_FALSE(S().IsEditOpen());
  EXPECT_EQ(S().FindDevice(gone), nullptr);
  std::vector<uint32_t> chain = ChainOf(S());
  ASSERT_EQ(chain.size(), 1u);
  const uint8_t* image = S().GetImage();
  EXPECT_EQ(ReadBE32(image + chain[0] + 4), 0x7F000000u | 480) << "the chain leads to the timer";
  EXPECT_EQ(image[chain[0] + l.timerHeadBytes], 0) << "START";
  EXPECT_EQ(image[chain[0] + l.timerHeadBytes + l.actionEntryBytes], 0) << "STOP";
  ExpectSavedFileReadsEverywhere();
}

INSTANTIATE_TEST_SUITE_P(Table, CleanUpTimerAliases,
                         ::testing::Values(TimerOverDeletedGroup{"GroupBeforeTheTimerOfAKey", true, false},
                                           TimerOverDeletedGroup{"GroupAfterTheTimerOfAKey", false, false},
                                           TimerOverDeletedGroup{"GroupBeforeTheTimerOfATemplate", true, true},
                                           TimerOverDeletedGroup{"GroupAfterTheTimerOfATemplate", false, true}),
                         [](const ::testing::TestParamInfo<TimerOverDeletedGroup>& param) { return param.param.name; });

// A deleted device whose key 0 list still names a chained timer: a timer only it held goes with
// it, and a timer that TV's key 0 holds as well (both keys name the same list) stays in the chain
// at its new place and still fires.
struct TimerOfADeletedDevice {
  const char* name;
  bool sharedWithTv;
};

void PrintTo(const TimerOfADeletedDevice& c, std::ostream* os) { *os << c.name; }

class CleanUpOfADeletedDevice : public CleanUp, public ::testing::WithParamInterface<TimerOfADeletedDevice> {};

TEST_P(CleanUpOfADeletedDevice, KeepsTheTimersOthersStillHold) {
  const StoreLayout& l = kStoreLayout;
  const bool shared = GetParam().sharedWithTv;
  const uint32_t tvTimer = b.Timer(0x01000000 | 600, 0, {4, 0, 100}, {0, 0, 0});  // Monday 10:00
  const uint32_t tvList = b.List({{7, 0, tvTimer}});
  const uint32_t ownTimer = b.Timer(0x01000000 | 480, 0, {4, 0, 100}, {0, 0, 0}, tvTimer);  // Monday 08:00
  b.Put32(l.timerChainAt, ownTimer);
  ImageBuilder::Device gone = Dev(0, 0x80);
  gone.keys[0] = shared ? tvList : b.List({{7, 0, ownTimer}});
  AddDevice(1, "Gone", gone);
  ImageBuilder::Device tvRecord = Dev(b.Panel(b.Text("p"), false, {}));
  tvRecord.keys[0] = tvList;
  AddTv(tvRecord);
  ASSERT_EQ(Load(), 0);

  Run();
  ASSERT_FALSE(S().IsEditOpen());
  const uint8_t* image = S().GetImage();
  CItemList* devices = S().GetDeviceList(1);
  ASSERT_EQ(devices->GetCount(), 1);
  auto* tvNow = static_cast<CRtDevice*>(devices->GetAt(devices->GetHeadPosition()));
  const uint32_t key0 = ReadBE32(image + tvNow->GetRecordOffset() + l.keyListsAt);
  const uint32_t timerNow = ReadBE32(image + key0 + 2 + 5);
  EXPECT_EQ(ReadBE32(image + timerNow + 4), 0x01000000u | 600) << "TV's key 0 still names its timer";
  EXPECT_EQ(ChainOf(S()), std::vector<uint32_t>{timerNow}) << "the chain holds TV's timer alone";
  EXPECT_EQ(S().ScheduleTimers(0, 0), std::vector<uint32_t>{timerNow}) << "Monday 00:00: TV's timer fires next";
  ExpectSavedFileReadsEverywhere();
}

INSTANTIATE_TEST_SUITE_P(Table, CleanUpOfADeletedDevice,
                         ::testing::Values(TimerOfADeletedDevice{"ItsOwnTimerGoes", false},
                                           TimerOfADeletedDevice{"ATimerTvHoldsTooStays", true}),
                         [](const ::testing::TestParamInfo<TimerOfADeletedDevice>& param) { return param.param.name; });

// A code learned onto a button, a hard key or the device's own list replaces a list that holds
// timers: they leave the chain at once (they would fire otherwise), and the clean-up after it
// leaves a chain of exactly the kept timer, which TV's key 1 still holds.
enum class LearnOnto { Button, Key, DeviceList };

struct ReplacedTimers {
  const char* name;
  LearnOnto target;
};

void PrintTo(const ReplacedTimers& c, std::ostream* os) { *os << c.name; }

class CleanUpAfterLearning : public CleanUp, public ::testing::WithParamInterface<ReplacedTimers> {};

TEST_P(CleanUpAfterLearning, KeepsOnlyTheTimersStillHeld) {
  const StoreLayout& l = kStoreLayout;
  const LearnOnto target = GetParam().target;
  uint32_t t1 = b.Timer(0x7F000000 | 480, 0, {4, 0, 100}, {0, 0, 0});
  uint32_t t2 = b.Timer(0x7F000000 | 490, 0, {4, 0, 100}, {0, 0, 0}, t1);
  uint32_t kept = b.Timer(0x7F000000 | 600, 0, {4, 0, 100}, {0, 0, 0});
  uint32_t replaced = 0;
  switch (target) {
    case LearnOnto::Button:
      replaced = b.List({{7, 0, t1}, {7, 0, t2}});
      b.Put32(kept, t2);  // kept -> t2 -> t1
      break;
    case LearnOnto::Key:
      replaced = b.List({{7, 0, t1}});
      b.Put32(kept, t1);  // kept -> t1
      break;
    case LearnOnto::DeviceList:
      replaced = b.List({{4, 0, 50}, {7, 0, t1}});
      b.Put32(kept, t1);
      break;
  }
  b.Put32(l.timerChainAt, kept);
  uint32_t button = b.Button(10, 10, target == LearnOnto::Button ? replaced : 0, b.Text("b"));
  ImageBuilder::Device tvRecord = Dev(b.Panel(b.Text("p"), false, {{0, 0, button, 1}}));
  tvRecord.keys[1] = b.List({{7, 0, kept}});
  if (target == LearnOnto::Key) tvRecord.keys[0] = replaced;
  if (target == LearnOnto::DeviceList) tvRecord.list = replaced;
  AddTv(tvRecord);
  ASSERT_EQ(Load(), 0);

  // Once 1, repeat 0: an 8-byte head and one pair.
  const uint8_t code[] = {0, 0, 0, 0x6D, 0, 1, 0, 0, 0, 0x10, 0, 0x20};
  CTextString name("Learned");
  CStateButton widget(nullptr, 0, 0, 10, 10, false);
  widget.SetId(button);
  widget.SetTag(replaced);
  LearnTarget learn;
  learn.device = S().FindDevice(tv);
  if (target == LearnOnto::Button) learn.button = &widget;
  learn.deviceList = target == LearnOnto::DeviceList;
  learn.key = target == LearnOnto::Key ? 0 : -1;
  ASSERT_TRUE(StoreLearnedCode(&S(), code, &name, learn));
  EXPECT_EQ(ChainOf(S()), std::vector<uint32_t>{kept});
  EXPECT_EQ(S().ScheduleTimers(0, 0), std::vector<uint32_t>{kept}) << "only the kept timer fires";

  Run();
  ASSERT_FALSE(S().IsEditOpen());
  std::vector<uint32_t> chain = ChainOf(S());
  ASSERT_EQ(chain.size(), 1u);
  const uint8_t* image = S().GetImage();
  EXPECT_EQ(ReadBE32(image + chain[0]), 0u);
  EXPECT_EQ(ReadBE32(image + chain[0] + 4), 0x7F000000u | 600) << "the chain holds the kept timer";
  CItemList* devices = S().GetDeviceList(1);
  auto* tvNow = static_cast<CRtDevice*>(devices->GetAt(devices->GetHeadPosition()));
  uint32_t keyList = ReadBE32(image + tvNow->GetRecordOffset() + l.keyListsAt + 4);
  EXPECT_EQ(ReadBE32(image + keyList + 2 + 5), chain[0]) << "TV's key 1 holds the timer the chain leads to";
  ExpectSavedFileReadsEverywhere();
}

INSTANTIATE_TEST_SUITE_P(Table, CleanUpAfterLearning,
                         ::testing::Values(ReplacedTimers{"ButtonOfTwoTimers", LearnOnto::Button},
                                           ReplacedTimers{"KeyOfATimer", LearnOnto::Key},
                                           ReplacedTimers{"DeviceListOfADelayAndATimer", LearnOnto::DeviceList}),
                         [](const ::testing::TestParamInfo<ReplacedTimers>& param) { return param.param.name; });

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
