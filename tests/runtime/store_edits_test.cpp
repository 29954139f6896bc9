// The store's edits: the transaction and its running sum, appended records, field setters, action
// lists in place and moved, new IR codes, timers and their chain, the next alarm, low memory.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/store_layout.h"
#include "runtime/edit_support.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using Entry = ImageBuilder::Entry;
using Child = ImageBuilder::Child;

CActionList* ListOfDelays(uint32_t record, int n) {
  auto* list = new CActionList(record);
  for (int i = 0; i < n; ++i) list->AddAction(new CDelayAction(100u + static_cast<uint32_t>(i)), false);
  return list;
}

class Edits : public EditFixture {};

TEST_F(Edits, WritersNeedAnOpenEditAndEndEditStoresTheRunningPair) {
  ASSERT_EQ(Load(), 0);
  auto [size, sum] = StoredPair();
  CTextString abc("abc");
  EXPECT_EQ(S().WriteText(&abc), 0u) << "no edit open";
  EXPECT_FALSE(S().SetButtonLabel(home, 0));
  EXPECT_EQ(S().WriteTimer(nullptr), 0u);

  S().BeginEdit(true);
  EXPECT_TRUE(S().IsEditOpen());
  auto [openSize, openSum] = StoredPair();
  EXPECT_EQ(openSize, 0xFFFFFFFFu) << "an interrupted edit leaves the invalid pair";
  EXPECT_EQ(openSum, 0xFFFFFFFFu);
  S().BeginEdit(true);  // ignored
  S().EndEdit(true, false);
  EXPECT_FALSE(S().IsEditOpen());
  EXPECT_EQ(StoredPair(), std::make_pair(size, sum));
  EXPECT_EQ(fw.system->waits, (std::vector<std::string>{"show low", "hide low", "show", "hide"}));
}

TEST_F(Edits, AnEditNeverEndedLeavesTheImageRefused) {
  ASSERT_EQ(Load(), 0);
  S().BeginEdit(false);
  CTextString abc("abc");
  S().WriteText(&abc);
  fw.DropStore();
  EXPECT_EQ(fw.Load(), CKVFStore::kErrorCorrupted);
}

TEST_F(Edits, AppendsEndingMidWordKeepThePairEvenWithBytesBehindTheImage) {
  ASSERT_EQ(Load(), 0);
  uint32_t s0 = S().GetUsedMemory();
  // Leftovers of an earlier failed copy beyond the image's last word count for nothing.
  std::memset(S().GetImage() + ((s0 + 3) & ~3u), 0x5A, 64);
  S().BeginEdit(false);
  CTextString abc("abc");
  EXPECT_EQ(S().WriteText(&abc), s0);
  EXPECT_EQ(S().GetEditSize(), s0 + 4);
  CTextString five("fives");
  EXPECT_EQ(S().WriteText(&five), s0 + 4);
  S().EndEdit(true, false);
  EXPECT_EQ(HexOf(S().GetImage() + s0, 10), "03 61 62 63 05 66 69 76 65 73");
  ExpectValidAndReloads();
  EXPECT_EQ(S().GetUsedMemory(), s0 + 10);
}

TEST_F(Edits, ModifiedMarkIsWrittenOnce) {
  ASSERT_EQ(Load(), 0);
  EXPECT_FALSE(S().IsModified());
  S().BeginEdit(false);
  S().EndEdit(true, true);
  EXPECT_TRUE(S().IsModified());
  EXPECT_EQ(ReadBE32(S().GetImage() + system), 0x80000000u);
  ExpectValidAndReloads();
  EXPECT_TRUE(S().IsModified());

  std::vector<uint8_t> before(S().GetImage(), S().GetImage() + S().GetMemorySize());
  S().BeginEdit(false);
  S().EndEdit(true, true);
  EXPECT_EQ(std::memcmp(before.data(), S().GetImage(), before.size()), 0) << "bit 31 set: nothing written";
}

TEST_F(Edits, LowMemoryEventBelow2560FreeBytes) {
  for (uint32_t left : {2560u, 2559u}) {
    ASSERT_EQ(Load(), 0);
    // Fill with 2-byte texts (and one 3-byte one for an odd rest) until `left` bytes are free.
    S().BeginEdit(false);
    uint32_t fill = S().GetMemorySize() - left - S().GetEditSize();
    CTextString one("x"), two("xy");
    if (fill & 1) S().WriteText(&two);
    while (S().GetEditSize() + left < S().GetMemorySize()) ASSERT_NE(S().WriteText(&one), 0u);
    fw.listener.events.clear();
    S().EndEdit(false, false);
    EXPECT_EQ(S().GetFreeMemory(), left);
    EXPECT_EQ(fw.listener.Kinds().size(), left == 2559 ? 1u : 0u) << left;
    if (left == 2559) {
      EXPECT_EQ(fw.listener.Kinds()[0], BuildTraits::kKindLowMemory);
    }
    fw.listener.events.clear();
    S().BeginEdit(false);
    S().EndEdit(true, false);
    EXPECT_TRUE(fw.listener.events.empty()) << "quiet";
  }
}

TEST_F(Edits, FieldSettersWriteReferencesAndNewTexts) {
  uint32_t label = b.Text("old");
  uint32_t button = b.Button(50, 30, 0, label);
  uint32_t frame = b.Frame(100, 50, b.Text("frame"), 1, {{0, 0, button, 1}});
  AddTv(Dev(b.Panel(b.Text("p1"), false, {{0, 0, frame, 0}})));
  ASSERT_EQ(Load(), 0);
  uint32_t s0 = S().GetUsedMemory();
  CRtDevice* device = S().FindDevice(tv);
  ASSERT_NE(device, nullptr);

  S().BeginEdit(false);
  EXPECT_TRUE(S().SetButtonLabel(button, 0)) << "an empty label is the reference 0";
  EXPECT_EQ(ReadBE32(S().GetImage() + button + 8), 0u);
  DeleteTextString(device->GetName());
  device->SetName(CopyTextString(std::make_unique<CTextString>("Telly").get()));
  EXPECT_TRUE(S().SetDeviceName(device));
  EXPECT_EQ(ReadBE32(S().GetImage() + tv + 4), s0);
  EXPECT_EQ(HexOf(S().GetImage() + s0, 6), "05 54 65 6c 6c 79");
  device->SetKeyLabel(7, CopyTextString(std::make_unique<CTextString>("up!").get()));
  EXPECT_TRUE(S().SetKeyLabel(device, 7));
  EXPECT_EQ(ReadBE32(S().GetImage() + tv + 68), s0 + 6);
  EXPECT_FALSE(S().SetKeyLabel(device, 3)) << "key 3 has no label field";
  EXPECT_TRUE(S().SetDeviceHidden(device, true));
  EXPECT_EQ(S().GetImage()[tv + 80], 0x80);
  EXPECT_FALSE(device->IsVisible());
  EXPECT_TRUE(S().WriteChannelSettings(0, 7, 0));
  EXPECT_TRUE(S().WriteChannelSettings(tv, 0, 9));
  S().EndEdit(true, true);
  ExpectValidAndReloads();
  uint8_t channel = 0, extender = 0;
  S().ReadChannelSettings(tv, &channel, &extender);
  EXPECT_EQ(channel, 7);
  EXPECT_EQ(extender, 9);
  CRtDevice* reread = S().FindDevice(tv);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(Narrow(reread->GetName()), "Telly");
  EXPECT_FALSE(reread->IsVisible());
  EXPECT_EQ(Narrow(reread->GetKeyLabel(7)), "up!");
  EXPECT_EQ(S().ReadLabelOffset(button), 0u);
}

TEST_F(Edits, ListCapacitiesInPlaceAndMoved) {
  struct Case {
    int count;
    uint8_t capacity;
  };
  for (Case c : {Case{10, 18}, Case{246, 254}, Case{247, 255}, Case{254, 255}}) {
    ASSERT_EQ(Load(), 0);
    uint32_t s0 = S().GetUsedMemory();
    std::unique_ptr<CActionList> list(ListOfDelays(0, c.count));
    S().BeginEdit(false);
    ASSERT_TRUE(S().WriteActionList(list.get()));
    S().EndEdit(true, false);
    EXPECT_EQ(list->GetRecordOffset(), s0);
    EXPECT_EQ(S().GetImage()[s0], c.capacity) << c.count;
    EXPECT_EQ(S().GetImage()[s0 + 1], c.count);
    EXPECT_EQ(S().GetUsedMemory(), s0 + 2 + 9u * c.capacity);
    EXPECT_EQ(HexOf(S().GetImage() + s0 + 2, 9), "04 00 00 00 00 00 00 00 64");
    ExpectValidAndReloads();
  }

  // 10 -> 18 actions stay in their record of 18 slots; 19 move to a new one.
  ASSERT_EQ(Load(), 0);
  std::unique_ptr<CActionList> list(ListOfDelays(0, 10));
  S().BeginEdit(false);
  ASSERT_TRUE(S().WriteActionList(list.get()));
  uint32_t record = list->GetRecordOffset();
  for (int i = 10; i < 18; ++i) list->AddAction(new CDelayAction(1000), false);
  uint32_t size = S().GetEditSize();
  ASSERT_TRUE(S().WriteActionList(list.get()));
  EXPECT_EQ(list->GetRecordOffset(), record);
  EXPECT_EQ(S().GetEditSize(), size);
  EXPECT_TRUE(S().IsActionListUnchanged(list.get()));
  list->AddAction(new CDelayAction(5), false);
  EXPECT_FALSE(S().IsActionListUnchanged(list.get()));
  ASSERT_TRUE(S().WriteActionList(list.get()));
  EXPECT_EQ(list->GetRecordOffset(), size);
  EXPECT_EQ(S().GetImage()[size], 27);
  S().EndEdit(true, false);
  ExpectValidAndReloads();
  std::unique_ptr<CActionList> back(S().ReadActionList(size));
  EXPECT_EQ(back->GetActionCount(), 19);
}

TEST_F(Edits, AListWithAJumpTargetWritesItLast) {
  uint32_t panel = b.Panel(b.Text("p"), false, {});
  AddTv(Dev(panel));
  ASSERT_EQ(Load(), 0);
  std::unique_ptr<CActionList> list(ListOfDelays(0, 1));
  list->SetJump(tv, panel, &S());
  S().BeginEdit(false);
  ASSERT_TRUE(S().WriteActionList(list.get()));
  S().EndEdit(true, false);
  uint32_t at = list->GetRecordOffset();
  // Capacity 2 + 8, count 2: the delay, then the jump entry.
  uint8_t want[20] = {0x0a, 0x02, 4, 0, 0, 0, 0, 0, 0, 0, 0x64, 3};
  WriteBE32(want + 12, tv);
  WriteBE32(want + 16, panel);
  EXPECT_EQ(HexOf(S().GetImage() + at, 20), HexOf(want, 20));
  EXPECT_TRUE(S().IsActionListUnchanged(list.get()));
  ExpectValidAndReloads();
}

TEST_F(Edits, ALearnedCodeIsStoredAsItsOwnRecordsAndBoundedByWhatItHolds) {
  ASSERT_EQ(Load(), 0);
  uint32_t s0 = S().GetUsedMemory();
  // Once 1 pair, repeat 1 pair: 8 + 2 x 4 = 16 bytes.
  std::vector<uint8_t> code = {0x00, 0x00, 0x00, 0x6D, 0x00, 0x01, 0x00, 0x01,
                               0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40};
  auto* list = new CActionList(0);
  CTextString name("POWER");
  list->AddAction(new CIRCodeAction(code, CopyTextString(&name), 0, 0x0102, 0x0304, 5, 6), false);
  list->AddAction(new CDelayAction(500), false);
  S().BeginEdit(false);
  ASSERT_TRUE(S().WriteActionList(list));
  S().EndEdit(true, false);
  // Name text, IR record (12 + 16 bytes), list of capacity 1 with the one code.
  uint32_t ir = s0 + 6, rec = ir + 28;
  EXPECT_EQ(HexOf(S().GetImage() + s0, 6), "05 50 4f 57 45 52");
  uint8_t head[12] = {0x00, 0x1C};
  WriteBE32(head + 2, s0);
  head[6] = 0x01, head[7] = 0x02, head[8] = 0x03, head[9] = 0x04, head[10] = 6, head[11] = 5;
  EXPECT_EQ(HexOf(S().GetImage() + ir, 12), HexOf(head, 12));
  EXPECT_EQ(HexOf(S().GetImage() + ir + 12, 16), HexOf(code.data(), 16));
  uint8_t entry[11] = {1, 1, 1, 0, 0, 0, 0};
  WriteBE32(entry + 7, ir);
  EXPECT_EQ(HexOf(S().GetImage() + rec, 11), HexOf(entry, 11));
  EXPECT_EQ(list->GetRecordOffset(), rec);
  delete list;
  ExpectValidAndReloads();

  // A code whose counts claim more than it holds, or more than 256 pairs, is refused, image as it was.
  for (auto counts : {std::pair<uint16_t, uint16_t>{3, 0}, {200, 57}}) {
    std::vector<uint8_t> bad = code;
    WriteBE16(&bad[4], counts.first);
    WriteBE16(&bad[6], counts.second);
    if (counts.first == 200) bad.resize(8 + 4 * 257, 0);
    CActionList learned(0);
    learned.AddAction(new CIRCodeAction(bad, nullptr, 0, 0, 0, 0, 0), false);
    std::vector<uint8_t> before(S().GetImage(), S().GetImage() + S().GetMemorySize());
    S().BeginEdit(false);
    EXPECT_FALSE(S().WriteActionList(&learned));
    uint32_t size = S().GetEditSize();
    S().EndEdit(true, false);
    EXPECT_EQ(size, S().GetUsedMemory());
    EXPECT_EQ(std::memcmp(before.data(), S().GetImage(), before.size()), 0);
    EXPECT_EQ(learned.GetRecordOffset(), 0u);
  }
}

TEST_F(Edits, TimersJoinTheChainAndLeaveItWithTheirButton) {
  uint32_t tOld = b.Timer(0x01000000 | 600, 0x01000000 | 660, {4, 0, 100}, {0, 0, 0});
  b.Put32(60, tOld);
  uint32_t timerList = b.List({{7, 0, tOld}});
  uint32_t button = b.Button(50, 30, timerList, 0);
  AddTv(Dev(b.Panel(b.Text("p"), false, {{0, 0, button, 1}})));
  ASSERT_EQ(Load(), 0);

  S().BeginEdit(false);
  EXPECT_TRUE(S().LinkTimer(tOld, false)) << "already in the chain";
  auto* timer = new CTimerAction(0);
  timer->SetSelectedDays(0x7F);
  timer->SetSelectedMinutes(480);
  timer->SetSelectedAction(new CDelayAction(200));
  uint32_t tNew = S().WriteTimer(timer);
  ASSERT_NE(tNew, 0u);
  EXPECT_EQ(ReadBE32(S().GetImage() + 60), tNew) << "new timers go to the head";
  EXPECT_EQ(ReadBE32(S().GetImage() + tNew), tOld);
  EXPECT_EQ(HexOf(S().GetImage() + tNew + 4, 4), "7f 00 01 e0");
  EXPECT_TRUE(S().IsTimerUnchanged(timer));
  delete timer;

  // The button gets another list through its widget: the old timer leaves the chain.
  CStateButton widget(nullptr, 0, 0, 10, 10, false);
  widget.SetId(button);
  uint32_t other = S().GetEditSize();
  std::unique_ptr<CActionList> list(ListOfDelays(0, 1));
  ASSERT_TRUE(S().WriteActionList(list.get()));
  widget.SetTag(list->GetRecordOffset());
  EXPECT_EQ(list->GetRecordOffset(), other);
  ASSERT_TRUE(S().SetButtonActions(&widget));
  EXPECT_EQ(ReadBE32(S().GetImage() + button + 4), other);
  EXPECT_EQ(ReadBE32(S().GetImage() + 60), tNew);
  EXPECT_EQ(ReadBE32(S().GetImage() + tNew), 0u) << "tOld unlinked from behind tNew";
  EXPECT_FALSE(S().LinkTimer(tOld, true)) << "not in the chain any more";
  S().EndEdit(true, false);
  ExpectValidAndReloads();
}

// The save of an edited button list as the macro screens do it: the list written in one edit and,
// when it moved, bound to its button through a temporary button carrying the record and the new
// offset.
bool SaveAsTheScreensDo(CKVFStore& store, CActionList* list, uint32_t button) {
  store.BeginEdit(true);
  const uint32_t before = list->GetRecordOffset();
  bool ok = store.WriteActionList(list);
  const uint32_t after = list->GetRecordOffset();
  if (ok && after != before) {
    CStateButton carrier(nullptr, 0, 0, 1, 1, false);
    carrier.SetId(button);
    carrier.SetTag(after);
    ok = store.SetButtonActions(&carrier);
  }
  store.EndEdit(false, true);
  return ok;
}

// A button list that starts with a timer gets one more action and is saved: its timers stay in
// the chain whether the list grows in place or moves to a new record.
struct GrownTimerList {
  const char* name;
  bool richFile;  // TV's "Timer" button of the build's rich file, else a hand-laid macro button
  uint8_t spare;  // spare slots of the hand-laid list
  bool moves;     // the list outgrows its record
};

void PrintTo(const GrownTimerList& c, std::ostream* os) { *os << c.name; }

class EditsOfATimerList : public EditFixture, public ::testing::WithParamInterface<GrownTimerList> {};

TEST_P(EditsOfATimerList, KeepTheirTimersInTheChainWhenSaved) {
  const GrownTimerList& c = GetParam();
  const StoreLayout& l = kStoreLayout;
  const bool grey = BuildTraits::kGrey;
  uint32_t button = 0, list = 0, first = 0;
  std::vector<uint32_t> chain;
  std::vector<Entry> entries;
  if (c.richFile) {
    // Offsets worked out in rich_60301.kvfasm (grey: rich_60001.kvfasm): TV's "Timer" button, its
    // list [t1, t2] of capacity 2, t1 Monday 07:30 and t2 Saturday and Sunday 09:00; header word
    // 60 -> t2 -> t1.
    button = grey ? 572 : 645;
    list = grey ? 427 : 464;
    const uint32_t t1 = grey ? 189 : 226, t2 = grey ? 219 : 256;
    fw.WriteConfig(ReadFileBytes(Fixture(grey ? "kvf/rich_60001.kvf" : "kvf/rich_60301.kvf")));
    RequestConfigurationFileLoad();
    ASSERT_EQ(fw.Load(), 0);
    chain = {t2, t1};
    first = t1;
    entries = {{7, 0, t1}, {7, 0, t2}, {4, 0, 500}};
  } else {
    // A macro button T: [timer (every day 10:00), delay 200 ms]; two more timers (Wednesday
    // 08:00, Friday 09:00) on buttons of their own; the chain T -> Friday -> Wednesday, T's first
    // as the editor writes it.
    const uint32_t wednesday = b.Timer(0x04000000 | 480, 0, {4, 0, 100}, {0, 0, 0});
    const uint32_t friday = b.Timer(0x10000000 | 540, 0, {4, 0, 100}, {0, 0, 0}, wednesday);
    const uint32_t t = b.Timer(0x7F000000 | 600, 0, {4, 0, 100}, {0, 0, 0}, friday);
    b.Put32(l.timerChainAt, t);
    list = b.List({{7, 0, t}, {4, 0, 200}}, c.spare);
    button = b.Button(60, 30, list, b.Text("T"));
    AddTv(Dev(b.Panel(b.Text("p"), false,
                      {{0, 0, button, 1},
                       {0, 40, b.Button(10, 10, b.List({{7, 0, wednesday}}), 0), 1},
                       {0, 60, b.Button(10, 10, b.List({{7, 0, friday}}), 0), 1}})));
    ASSERT_EQ(Load(), 0);
    chain = {t, friday, wednesday};
    first = t;
    entries = {{7, 0, t}, {4, 0, 200}, {4, 0, 500}};
  }
  ASSERT_EQ(ChainOf(S()), chain);
  ASSERT_EQ(S().ScheduleTimers(0, 0), std::vector<uint32_t>{first}) << "Monday 00:00";

  // The list read for the editor, a delay of 500 ms added (the editor's "Delay"), the save.
  std::unique_ptr<CActionList> edited(S().ReadButtonActions(button));
  ASSERT_NE(edited, nullptr);
  ASSERT_TRUE(edited->AddAction(new CDelayAction(500), true));
  ASSERT_TRUE(SaveAsTheScreensDo(S(), edited.get(), button));
  const uint32_t saved = ReadBE32(S().GetImage() + button + l.buttonListAt);
  EXPECT_EQ(saved != list, c.moves);
  const uint8_t* record = S().GetImage() + saved;
  EXPECT_EQ(record[0], c.moves ? 3 + 8 : 2 + c.spare) << "capacity";
  ASSERT_EQ(record[1], 3) << "count";
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint8_t* entry = record + 2 + 9 * i;
    EXPECT_EQ(entry[0], entries[i].kind) << i;
    EXPECT_EQ(ReadBE32(entry + 5), entries[i].p2) << i;
  }
  EXPECT_EQ(ChainOf(S()), chain) << "every timer stays in the chain";
  EXPECT_EQ(S().ScheduleTimers(0, 0), std::vector<uint32_t>{first}) << "the timer still fires next";

  ExpectSavedFileReadsEverywhere();
  EXPECT_EQ(ChainOf(S()), chain) << "the saved file chains them";
  EXPECT_EQ(S().ScheduleTimers(0, 0), std::vector<uint32_t>{first});
}

INSTANTIATE_TEST_SUITE_P(Table, EditsOfATimerList,
                         ::testing::Values(GrownTimerList{"TimerAndDelayPastItsCapacity", false, 0, true},
                                           GrownTimerList{"TimerAndDelayWithRoomToSpare", false, 8, false},
                                           GrownTimerList{"TwoTimersOfTheRichFile", true, 0, true}),
                         [](const ::testing::TestParamInfo<GrownTimerList>& param) { return param.param.name; });

// Linking and unlinking one timer of the chain header 60 -> a -> b -> c, with a timer d held by
// no chain: the chain afterwards, worked by hand; a call that finds nothing to do leaves every byte.
struct ChainStep {
  const char* name;
  char timer;  // 'a' to 'd'
  bool release;
  bool editOpen;
  bool result;
  const char* chain;  // the timers from header 60 on; "" for the chain as it was
};

void PrintTo(const ChainStep& c, std::ostream* os) { *os << c.name; }

class EditsOfTheChain : public EditFixture, public ::testing::WithParamInterface<ChainStep> {};

TEST_P(EditsOfTheChain, LinkOrReleaseOneTimer) {
  const ChainStep& c = GetParam();
  const uint32_t t3 = b.Timer(0x01000000 | 600, 0, {4, 0, 100}, {0, 0, 0});
  const uint32_t t2 = b.Timer(0x02000000 | 600, 0, {4, 0, 100}, {0, 0, 0}, t3);
  const uint32_t t1 = b.Timer(0x04000000 | 600, 0, {4, 0, 100}, {0, 0, 0}, t2);
  const uint32_t t4 = b.Timer(0x08000000 | 600, 0, {4, 0, 100}, {0, 0, 0});
  b.Put32(60, t1);
  ASSERT_EQ(Load(), 0);
  const std::map<char, uint32_t> records{{'a', t1}, {'b', t2}, {'c', t3}, {'d', t4}};
  auto names = [&records](const std::vector<uint32_t>& chain) {
    std::string text;
    for (uint32_t record : chain) {
      for (const auto& [name, at] : records) {
        if (at == record) text += name;
      }
    }
    return text;
  };

  if (c.editOpen) S().BeginEdit(false);
  const std::vector<uint8_t> before(S().GetImage(), S().GetImage() + S().GetEditSize());
  EXPECT_EQ(S().ChainTimer(records.at(c.timer), c.release), c.result);
  EXPECT_EQ(names(ChainOf(S())), *c.chain ? c.chain : "abc");
  const std::vector<uint8_t> after(S().GetImage(), S().GetImage() + S().GetEditSize());
  if (!*c.chain) {
    EXPECT_EQ(after, before) << "nothing written";
  }
  // The links that the chain does not lead through stay as they were.
  if (c.timer != 'd') {
    EXPECT_EQ(ReadBE32(S().GetImage() + t4), 0u);
  }
  if (c.editOpen) S().EndEdit(true, false);
  ExpectValidAndReloads();
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditsOfTheChain,
    ::testing::Values(ChainStep{"ReleaseTheHead", 'a', true, true, true, "bc"},
                      ChainStep{"ReleaseTheMiddle", 'b', true, true, true, "ac"},
                      ChainStep{"ReleaseTheLast", 'c', true, true, true, "ab"},
                      ChainStep{"ReleaseATimerOutsideTheChain", 'd', true, true, false, ""},
                      ChainStep{"LinkANewTimerAtTheHead", 'd', false, true, true, "dabc"},
                      ChainStep{"LinkATimerAlreadyInTheChain", 'b', false, true, true, ""},
                      ChainStep{"LinkWithoutAnEdit", 'd', false, false, false, ""},
                      ChainStep{"ReleaseWithoutAnEdit", 'a', true, false, false, ""}),
    [](const ::testing::TestParamInfo<ChainStep>& param) { return param.param.name; });

TEST_F(Edits, CyclicTimerChainEndsEveryWalk) {
  uint32_t t1 = b.Timer(0x01000000 | 600, 0, {4, 0, 100}, {0, 0, 0});
  uint32_t t2 = b.Timer(0x01000000 | 600, 0, {4, 0, 100}, {0, 0, 0}, t1);
  b.Put32(t1, t2);  // t1 -> t2 -> t1
  b.Put32(60, t1);
  uint32_t loose = b.Timer(0, 0, {0, 0, 0}, {0, 0, 0});
  ASSERT_EQ(Load(), 0);
  S().BeginEdit(false);
  EXPECT_FALSE(S().LinkTimer(loose, true));
  EXPECT_FALSE(S().LinkTimer(loose, false));
  S().EndEdit(true, false);
  EXPECT_EQ(S().ScheduleTimers(0, 0).size(), 2u);
  ExpectValidAndReloads();
}

TEST_F(Edits, ScheduleTimersFindsTheNextOnesAndTies) {
  ASSERT_EQ(Load(), 0);
  EXPECT_TRUE(S().ScheduleTimers(0, 0).empty()) << "no timers";

  // Monday is bit 0. Two timers at Monday 10:00, one at 11:00, one without a day.
  uint32_t s0 = S().GetUsedMemory();
  S().BeginEdit(false);
  std::vector<uint32_t> records;
  for (int minute : {600, 660, 600, -1}) {
    CTimerAction timer(0);
    timer.SetSelectedDays(minute < 0 ? 0 : 0x01);
    timer.SetSelectedMinutes(static_cast<int16_t>(minute < 0 ? 0 : minute));
    timer.SetSelectedAction(new CDelayAction(100));
    timer.SelectEntry(false);
    timer.SetSelectedDays(0);
    timer.SelectEntry(true);
    records.push_back(S().WriteTimer(&timer));
  }
  S().EndEdit(true, false);
  EXPECT_EQ(records[0], s0);
  std::vector<uint32_t> due = S().ScheduleTimers(0, 500);
  std::sort(due.begin(), due.end());
  EXPECT_EQ(due, (std::vector<uint32_t>{records[0], records[2]}));
  EXPECT_EQ(S().ScheduleTimers(0, 630), (std::vector<uint32_t>{records[1]}));
  ExpectValidAndReloads();
}

TEST_F(Edits, WritesToRecordsBehindTheImageKeepThePair) {
  // A device record that lies behind S (the file carries more than its size word says).
  AddHome();
  if (b.Size() & 1) b.Append({0});
  uint32_t size = b.Size();
  b.Append({0, 0});  // the CRC goes here
  uint32_t far = AddDevice(1, "Far");
  std::vector<uint8_t> file = b.Bytes();
  WriteBE32(&file[40], size);
  WriteBE16(&file[size], Crc16(file.data(), size));
  fw.WriteConfig(file);
  RequestConfigurationFileLoad();
  ASSERT_EQ(fw.Load(), 0);
  CRtDevice* device = S().FindDevice(far);
  ASSERT_NE(device, nullptr);
  S().BeginEdit(false);
  EXPECT_TRUE(S().SetDeviceHidden(device, true));
  EXPECT_EQ(S().GetEditSum(), S().Checksum(0, S().GetEditSize()));
  S().EndEdit(true, false);
  ExpectValidAndReloads();
}

TEST_F(Edits, RandomEditSequencesKeepThePair) {
  uint32_t list = b.List({{4, 0, 100}}, 2);
  uint32_t button = b.Button(50, 30, list, b.Text("b"));
  AddTv(Dev(b.Panel(b.Text("p"), false, {{0, 0, button, 1}})));
  ASSERT_EQ(Load(), 0);
  std::mt19937 random(27);
  for (int round = 0; round < 40; ++round) {
    S().BeginEdit(false);
    RandomEdits(S(), random, 8);
    S().EndEdit(true, (round & 1) != 0);
    auto [size, sum] = StoredPair();
    ASSERT_EQ(sum, S().Checksum(0, size)) << round;
  }
  ExpectValidAndReloads();
}

// The saved file is the image, made even, and its CRC-16: the store never lets an edit take the
// room that needs, and a configuration that fills the memory is written back as long as it came.
TEST_F(Edits, TheLastEditThatStillSavesWhole) {
  ASSERT_EQ(Load(), 0);
  const uint32_t memory = S().GetMemorySize();
  ASSERT_EQ(memory % 2, 0u);
  S().BeginEdit(false);
  // A text keeps the characters it is given, not a copy: the strings live as long as the texts.
  const std::string fillerText(100, 'f');
  CTextString filler(fillerText.c_str());
  while (memory - S().GetEditSize() > 120) ASSERT_NE(S().WriteText(&filler), 0u);
  // A text (length byte and characters) ending at the memory's last byte leaves no room for the
  // CRC; one ending two bytes before it fits exactly.
  const uint32_t room = memory - S().GetEditSize();
  const std::string lastByteText(room - 2, 'x');
  CTextString toTheLastByte(lastByteText.c_str());
  EXPECT_EQ(S().WriteText(&toTheLastByte), 0u);
  const std::string endText(room - 3, 'y');
  CTextString toTheEnd(endText.c_str());
  EXPECT_NE(S().WriteText(&toTheEnd), 0u);
  S().EndEdit(true, true);
  EXPECT_EQ(S().GetUsedMemory(), memory - 2);
  ExpectSavedFileReadsEverywhere();
  EXPECT_EQ(ReadFileBytes(fw.ConfigPath()).size(), memory);
}

class FullMemory : public EditFixture {
 protected:
  FullMemory() : EditFixture(1404) {}
};

TEST_F(FullMemory, AConfigurationOfTheWholeMemorySavesAndLoadsAgain) {
  std::vector<uint8_t> file =
      ReadFileBytes(Fixture(BuildTraits::kGrey ? "kvf/full_60001.kvf" : "kvf/full_60301.kvf"));
  ASSERT_EQ(file.size(), 1404u * 1024);
  fw.WriteConfig(file);
  RequestConfigurationFileLoad();
  ASSERT_EQ(fw.Load(), 0);
  EXPECT_EQ(S().GetUsedMemory(), file.size() - 2) << "the size word, not rounded";
  ExpectSavedFileReadsEverywhere();
  std::vector<uint8_t> saved = ReadFileBytes(fw.ConfigPath());
  ASSERT_EQ(saved.size(), file.size());
  // Only the word at 16 differs: the store clears it when it accepts a fresh image.
  std::fill(file.begin() + 16, file.begin() + 20, 0);
  file.resize(file.size() - 2);
  saved.resize(saved.size() - 2);
  EXPECT_TRUE(file == saved);
}

}  // namespace
}  // namespace kestro::test
