// Device and group operations of the store: unique names, device copies with their jumps and
// timers, new groups, the order of a section, the automatic home page, code sets and device types.

#include <gtest/gtest.h>

#include <cstring>

#include "kestro/common/bytes.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/rt_device.h"
#include "runtime/edit_support.h"
#include "runtime/store_dump.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using Entry = ImageBuilder::Entry;
using Child = ImageBuilder::Child;

// Each helper looks up its section list or the system font anew on every call, so its answer
// follows edits and reloads instead of a cached copy.
class Devices : public EditFixture {
 protected:
  // Counts along the list, because GetNext moves the position on by itself. An index past the end
  // gives nullptr. Devices flagged as deleted count too, since they stay in the section list.
  CRtDevice* Section(int section, int index) {
    CItemList* list = S().GetDeviceList(section);
    int i = 0;
    for (ListPosition pos = list->GetHeadPosition(); pos; ++i) {
      auto* device = static_cast<CRtDevice*>(list->GetNext(pos));
      if (i == index) return device;
    }
    return nullptr;
  }
  // Names come in list order and include devices flagged as deleted: the reorder test below relies
  // on seeing "H".
  std::vector<std::string> Names(int section) {
    std::vector<std::string> names;
    CItemList* list = S().GetDeviceList(section);
    for (ListPosition pos = list->GetHeadPosition(); pos;) names.push_back(Narrow(static_cast<CRtDevice*>(list->GetNext(pos))->GetName()));
    return names;
  }
  // The returned string belongs to the caller, so its text is copied out before DeleteTextString
  // releases it.
  std::string UniqueName(const std::string& base, uint32_t section) {
    CTextString text(base.c_str());
    CTextString* made = S().MakeUniqueName(&text, section);
    std::string name = Narrow(made);
    DeleteTextString(made);
    return name;
  }
  // Measures with the same font index, 3, for every check, so the results can be compared with the
  // limit of 78 used in the width test.
  int16_t Width(const std::string& text) {
    int16_t w = 0, h = 0;
    LcdTextExtent(fw.system->fonts[3]->GetHandle(), CTextString(text.c_str()), &w, &h);
    return w;
  }
};

// A name is tried bare first, then with 2 to 9. "TV" and "TV2" are taken, which gives "TV3". For
// "VCR" every digit is taken, so a plus sign ends the search. Uniqueness counts within one
// section: "TV" is still free in section 2, while "macro" there becomes "macro2".
TEST_F(Devices, UniqueNamesTakeTheFirstFreeSuffix) {
  for (const char* name : {"TV", "TV2", "VCR", "VCR2", "VCR3", "VCR4", "VCR5", "VCR6", "VCR7", "VCR8", "VCR9"}) {
    AddDevice(1, name);
  }
  AddDevice(1, "DVD", Dev(0, 0x80));   // deleted: its name is free
  AddDevice(1, "SAT", Dev(0, 0x40));   // a template: its name is free
  AddDevice(2, "macro");
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(UniqueName("Amp", 1), "Amp");
  EXPECT_EQ(UniqueName("TV", 1), "TV3");
  EXPECT_EQ(UniqueName("VCR", 1), "VCR+");
  EXPECT_EQ(UniqueName("DVD", 1), "DVD");
  EXPECT_EQ(UniqueName("SAT", 1), "SAT");
  EXPECT_EQ(UniqueName("TV", 2), "TV");
  EXPECT_EQ(UniqueName("macro", 2), "macro2");
}

// The plain name is taken, so a digit has to be added, and the result must still fit into 78. The
// text gives way, never the digit.
TEST_F(Devices, WideNamesAreShortenedToFitWithTheirDigit) {
  const std::string wide = "WWWWWWWWWWWW";
  AddDevice(1, wide);
  ASSERT_EQ(Load(), 0);
  ASSERT_GT(Width(wide + "2"), 78) << "the pinned font makes the name too wide";
  std::string made = UniqueName(wide, 1);
  // At least one letter and the digit must be left; this also keeps back() and the substr below
  // within the string.
  ASSERT_GE(made.size(), 2u);
  EXPECT_EQ(made.back(), '2');
  std::string kept = made.substr(0, made.size() - 1);
  EXPECT_EQ(wide.compare(0, kept.size(), kept), 0);
  EXPECT_LE(Width(made), 78);
  // Putting one more letter back in front of the digit would pass the limit, so the kept part is
  // the longest that fits.
  EXPECT_GT(Width(wide.substr(0, kept.size() + 1) + "2"), 78) << "shortened no more than needed";
}

// TV: panel 1 with an IR-only button, a button [IR, alias] and a timer button; panel 2 with a
// button jumping to panel 1 and one jumping to another device's panel; key list 0 jumps to panel 2.
class CopyOfTv : public Devices {
 protected:
  void SetUp() override {
    // VCR is built first because TV's alias and one of its jumps need VCR's record offset and
    // panel.
    uint32_t otherPanel = b.Panel(b.Text("other"), false, {});
    other = AddDevice(1, "VCR", Dev(otherPanel));
    code = b.IRCode("TV ON", {0, 0x6D, 1, 0, 0x10, 0x20});
    timer = b.Timer(0x01000000 | 600, 0, {1, 0, code}, {0, 0, 0});
    // Offset 60 holds the head of the timer chain. The copy test reads it back to see that the new
    // timer was put in front.
    b.Put32(60, timer);
    // The second entry is empty on purpose: the copy with codes must leave it out and shrink the
    // list to one slot.
    irOnly = b.Button(20, 20, b.List({{1, 0, code}, {0, 0, 0}}), b.Text("on"));
    mixed = b.Button(20, 20, b.List({{1, 0, code}, {6, other, 0}}), b.Text("mix"));
    timerButton = b.Button(20, 20, b.List({{7, 0, timer}}), b.Text("t"));
    // Panel 2 starts without children, since panel 1 needs its offset as the next link, while its
    // own buttons need offsets that exist only once panel 1 and TV are built.
    panel2 = b.Panel(b.Text("two"), false, {});
    panel1 = b.Panel(b.Text("one"), false, {{0, 0, irOnly, 1}, {0, 30, mixed, 1}, {0, 60, timerButton, 1}}, panel2);
    ImageBuilder::Device d = Dev(panel1);
    d.flags = 0x13;  // needs programming, timer group, read-only: only the timer-group flag is copied
    AddTv(d);
    // A jump entry has kind 3 and carries the device's record and then the panel's. This one
    // points back into TV itself, so a copy has to redirect it; the next one points to VCR and
    // must stay.
    back = b.Button(20, 20, b.List({{3, tv, panel1}}), 0);
    away = b.Button(20, 20, b.List({{3, other, otherPanel}}), 0);
    // Panel 2's children are added now that TV's record is known.
    std::vector<uint8_t>& bytes = b.Bytes();
    // Builds a second record for panel 2 that reuses the name offset stored at byte 4 of the
    // first. The name is read before Panel adds to the image.
    uint32_t twoWithChildren = b.Panel(ReadBE32(&bytes[panel2 + 4]), false, {{0, 0, back, 1}, {0, 30, away, 1}});
    // The first word of a panel record is its next link, so this swaps the filled panel in behind
    // panel 1. From here on panel2 must mean the new record.
    b.Put32(panel1, twoWithChildren);
    panel2 = twoWithChildren;
    // Key lists start at byte 20 of the device record. This jump gives 0 as its device, yet the
    // copy is expected to carry its own record offset there.
    b.Put32(tv + 20, b.List({{3, 0, panel2}, {4, 0, 10}}));  // key 0 jumps to panel 2
    otherPanelRecord = otherPanel;
    ASSERT_EQ(Load(), 0);
  }

  // The device's record, its first panel and the panel after it.
  uint32_t PanelOf(CRtDevice* device, int index) {
    uint32_t panel = ReadBE32(S().GetImage() + device->GetRecordOffset() + kStoreLayout.firstPanelAt);
    // Asking for the panel just past the last gives 0, which the tests use to prove where the
    // chain ends. A larger index would go on from image offset 0 and read nonsense.
    for (int i = 0; i < index; ++i) panel = ReadBE32(S().GetImage() + panel);
    return panel;
  }
  // A panel has a 10-byte header followed by 9-byte child entries, each with the child's record
  // offset at byte 4. For index 2 that is 10 + 18 + 4 = byte 32.
  uint32_t ChildOf(uint32_t panel, int index) { return ReadBE32(S().GetImage() + panel + 10 + 9 * index + 4); }
  uint32_t ListOf(uint32_t button) { return ReadBE32(S().GetImage() + button + 4); }

  uint32_t other = 0, code = 0, timer = 0, irOnly = 0, mixed = 0, timerButton = 0;
  uint32_t panel1 = 0, panel2 = 0, back = 0, away = 0, otherPanelRecord = 0;
};

TEST_F(CopyOfTv, WithoutCodesDropsThemAndRemapsItsOwnJumps) {
  // Taken before the edit, so that the final comparison can show the copy left its source alone.
  std::string before = DumpStore(S());
  S().BeginEdit(false);
  bool timerCopied = false;
  CRtDevice* copy = S().CopyDevice(S().FindDevice(tv), false, &timerCopied);
  S().EndEdit(true, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(timerCopied);
  // "TV" is taken in section 1, so the copy gets the first free suffix.
  EXPECT_EQ(Names(1), (std::vector<std::string>{"VCR", "TV", "TV2"}));
  EXPECT_EQ(Section(1, 2), copy);
  EXPECT_EQ(ReadBE32(S().GetImage() + tv), copy->GetRecordOffset()) << "linked behind TV";
  // The source flags 0x13 are 0x10, 0x02 and 0x01 together; just 0x02 is left in the copy.
  EXPECT_EQ(S().GetImage()[copy->GetRecordOffset() + kStoreLayout.deviceFlagsAt], 0x02);

  uint32_t c1 = PanelOf(copy, 0), c2 = PanelOf(copy, 1);
  EXPECT_NE(c1, panel1);
  EXPECT_EQ(PanelOf(copy, 2), 0u);
  EXPECT_EQ(ListOf(ChildOf(c1, 0)), 0u) << "a list of IR codes only is not copied";
  uint32_t mixedList = ListOf(ChildOf(c1, 1));
  // A list is a capacity byte, a count byte and 9-byte entries, so one entry makes 2 + 9 = 11
  // bytes. Here capacity and count are both 1, the kind is 6, the device's record follows at byte
  // 3, and the last four bytes stay zero.
  uint8_t alias[11] = {1, 1, 6};
  WriteBE32(alias + 3, other);
  EXPECT_EQ(HexOf(S().GetImage() + mixedList, 11), HexOf(alias, 11)) << "[IR, alias] -> [alias], no spare slots";
  // The timer: its own record, at the head of the chain, in the copied list.
  uint32_t copiedTimer = ReadBE32(S().GetImage() + ListOf(ChildOf(c1, 2)) + 2 + 5);
  EXPECT_NE(copiedTimer, timer);
  EXPECT_EQ(ReadBE32(S().GetImage() + 60), copiedTimer);
  // The first word of a timer record links to the next timer, so the copy stands in front and the
  // old one is still reachable.
  EXPECT_EQ(ReadBE32(S().GetImage() + copiedTimer), timer);
  // The timer's first entry starts at byte 12, and its second word, 5 bytes further on, is the
  // code's offset. It equals the source's although codes are dropped from button lists.
  EXPECT_EQ(ReadBE32(S().GetImage() + copiedTimer + 12 + 5), code) << "a timer entry's code is shared";
  // Jumps: to its own panel 1 -> the copy's panel 1; to VCR unchanged; key 0 -> copy's panel 2.
  uint8_t ownJump[9] = {3};
  // Bytes 1 to 4 of the entry name the device and bytes 5 to 8 the panel. Both must move to the
  // copy; changing just one would mix two devices in one jump.
  WriteBE32(ownJump + 1, copy->GetRecordOffset());
  WriteBE32(ownJump + 5, c1);
  EXPECT_EQ(HexOf(S().GetImage() + ListOf(ChildOf(c2, 0)) + 2, 9), HexOf(ownJump, 9));
  uint8_t otherJump[9] = {3};
  WriteBE32(otherJump + 1, other);
  WriteBE32(otherJump + 5, otherPanelRecord);
  EXPECT_EQ(HexOf(S().GetImage() + ListOf(ChildOf(c2, 1)) + 2, 9), HexOf(otherJump, 9));
  uint32_t key0 = ReadBE32(S().GetImage() + copy->GetRecordOffset() + 20);
  EXPECT_EQ(ReadBE32(S().GetImage() + key0 + 2 + 1), copy->GetRecordOffset());
  EXPECT_EQ(ReadBE32(S().GetImage() + key0 + 2 + 5), c2);

  ExpectValidAndReloads();
  std::string after = DumpStore(S());
  // The old dump is a prefix of the new one because the copy is the last device of section 1 and
  // SetUp adds none to section 2.
  EXPECT_EQ(after.substr(0, before.size()), before) << "the source reads as before";
}

TEST_F(CopyOfTv, WithCodesSharesThem) {
  S().BeginEdit(false);
  // With codes kept, the copied list points at the same code record as the source instead of a
  // second one. This call also passes no place for the timer result.
  CRtDevice* copy = S().CopyDevice(S().FindDevice(tv), true, nullptr);
  S().EndEdit(true, true);
  ASSERT_NE(copy, nullptr);
  uint32_t list = ListOf(ChildOf(PanelOf(copy, 0), 0));
  EXPECT_EQ(HexOf(S().GetImage() + list, 2), "01 01") << "the empty entry is dropped";
  EXPECT_EQ(ReadBE32(S().GetImage() + list + 2 + 5), code);
  ExpectValidAndReloads();
}

// Each round leaves seven more bytes free than the last, so the copy runs out of memory at a later
// and later point. After every failure the image, the stored pair and the section list must be as
// they were.
TEST_F(CopyOfTv, EveryStepFailedByFullMemoryLeavesTheImageAsBefore) {
  int failed = 0;
  for (uint32_t room = 0; room < 700; room += 7) {
    SCOPED_TRACE(room);
    ASSERT_EQ(Load(), 0);  // the file again
    // Fill the memory until about `room` bytes are left.
    S().BeginEdit(false);
    const std::string chars(120, 'x');
    // The long text counts as 121 bytes with its terminator and the short one as 2. The long one
    // fills quickly, the short one closes the gap, and at most room + 3 bytes are left at the end.
    CTextString big(chars.c_str()), small("x");
    while (S().GetEditSize() + 121 + room + 1 < S().GetMemorySize()) ASSERT_NE(S().WriteText(&big), 0u);
    while (S().GetEditSize() + 2 + room + 1 < S().GetMemorySize()) ASSERT_NE(S().WriteText(&small), 0u);
    // The filling edit is closed first, so the state saved below already includes the filler and
    // any later difference comes from the copy.
    S().EndEdit(true, false);
    // Saves the whole memory and not just the used part, so bytes left behind past the end of the
    // data would show too.
    std::vector<uint8_t> before(S().GetImage(), S().GetImage() + S().GetMemorySize());
    auto pair = StoredPair();
    std::string dump = DumpStore(S());
    S().BeginEdit(false);
    // Starts as true so that the check below proves a failed copy clears it.
    bool timerCopied = true;
    CRtDevice* copy = S().CopyDevice(S().FindDevice(tv), false, &timerCopied);
    S().EndEdit(true, false);
    if (copy) break;  // room enough from here on
    ++failed;
    EXPECT_FALSE(timerCopied);
    EXPECT_EQ(StoredPair(), pair);
    EXPECT_EQ(std::memcmp(before.data(), S().GetImage(), before.size()), 0);
    EXPECT_EQ(Names(1), (std::vector<std::string>{"VCR", "TV"}));
    EXPECT_EQ(DumpStore(S()), dump);
    ExpectValidAndReloads();
  }
  // The loop stops at the first success, so more than 20 failures means every room from 0 to at
  // least 140 bytes was too small.
  EXPECT_GT(failed, 20) << "the copy failed at many of its steps";
}

TEST_F(Devices, NewGroupsCopyTheFirstTemplatePanelFiveTimes) {
  uint32_t button = b.Button(20, 20, b.List({{4, 0, 100}}), b.Text("go"));
  uint32_t later = b.Panel(b.Text("later"), false, {});
  uint32_t templ = b.Panel(b.Text("Template"), false, {{0, 0, button, 1}}, later);
  // The word at byte 4 of the system record points to the template panel. Its next link leads to
  // "later", which shows how the last copy is linked.
  b.Put32(system + 4, templ);
  AddDevice(2, "macro");
  ASSERT_EQ(Load(), 0);
  ASSERT_TRUE(S().HasTemplatePanels());
  S().BeginEdit(false);
  // Both groups are made within one edit, so the second has to work on a store that already holds
  // the first.
  CRtDevice* group = S().CreateGroup(false);
  CRtDevice* timerGroup = S().CreateGroup(true);
  S().EndEdit(true, true);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(timerGroup, nullptr);
  EXPECT_EQ(Names(2), (std::vector<std::string>{"macro", "macro2", "timer"}));
  EXPECT_TRUE(timerGroup->IsTimerGroup());
  EXPECT_FALSE(group->IsTimerGroup());
  // Five copies plus "later", reached through the last copy's next link, make 6.
  EXPECT_EQ(group->GetPanelCount(false), 6) << "five copies, the last keeping the template's next";
  uint32_t panel = group->GetFirstPanel(false);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(panel, templ);
    uint32_t copied = ReadBE32(S().GetImage() + panel + 10 + 4);
    EXPECT_NE(copied, button);
    // The button and its action list are both duplicated, so editing one panel of the group does
    // not change the template.
    EXPECT_NE(ReadBE32(S().GetImage() + copied + 4), ReadBE32(S().GetImage() + button + 4)) << "own list";
    panel = ReadBE32(S().GetImage() + panel);
  }
  EXPECT_EQ(panel, later);
  ExpectValidAndReloads();
}

// Same method as for the device copy, in steps of five bytes: fill the memory, save it, try once
// and compare, until a group fits.
TEST_F(Devices, ANewGroupFailedByFullMemoryLeavesTheImageAsBefore) {
  uint32_t button = b.Button(20, 20, b.List({{4, 0, 100}}), b.Text("go"));
  b.Put32(system + 4, b.Panel(b.Text("Template"), false, {{0, 0, button, 1}}));
  AddDevice(2, "macro");
  int failed = 0;
  for (uint32_t room = 0; room < 500; room += 5) {
    SCOPED_TRACE(room);
    ASSERT_EQ(Load(), 0);
    S().BeginEdit(false);
    CTextString small("x");
    while (S().GetEditSize() + 2 + room + 1 < S().GetMemorySize()) ASSERT_NE(S().WriteText(&small), 0u);
    S().EndEdit(true, false);
    std::vector<uint8_t> before(S().GetImage(), S().GetImage() + S().GetMemorySize());
    auto pair = StoredPair();
    S().BeginEdit(false);
    CRtDevice* group = S().CreateGroup(false);
    S().EndEdit(true, false);
    if (group) break;
    ++failed;
    EXPECT_EQ(StoredPair(), pair);
    EXPECT_EQ(std::memcmp(before.data(), S().GetImage(), before.size()), 0);
    EXPECT_EQ(Names(2), (std::vector<std::string>{"macro"}));
  }
  EXPECT_GT(failed, 20);
}

// The section starts as A, H, C, D, and H is flagged as deleted, so it is missing from the
// requested order D, A, C. H followed A before and still does afterwards, which gives D, A, H, C.
TEST_F(Devices, ReorderKeepsADeviceLeftOutBehindTheOneItFollowed) {
  uint32_t a = AddDevice(1, "A");
  uint32_t hidden = AddDevice(1, "H", Dev(0, 0x80));
  uint32_t c = AddDevice(1, "C");
  uint32_t d = AddDevice(1, "D");
  ASSERT_EQ(Load(), 0);
  std::vector<CRtDevice*> visible = {S().FindDevice(a), S().FindDevice(c), S().FindDevice(d)};
  // The hidden device does not count as a difference: leaving it out while keeping the others in
  // order means nothing changed.
  EXPECT_FALSE(S().ListsDiffer(visible));
  std::vector<CRtDevice*> order = {S().FindDevice(d), S().FindDevice(a), S().FindDevice(c)};
  EXPECT_TRUE(S().ListsDiffer(order));
  S().BeginEdit(false);
  ASSERT_TRUE(S().ReorderDevices(order));
  // Refused while the edit is still open; the names checked below show that the refused call moved
  // nothing.
  EXPECT_FALSE(S().ReorderDevices({S().FindDevice(a), S().FindDevice(home)})) << "another section";
  S().EndEdit(true, true);
  EXPECT_EQ(Names(1), (std::vector<std::string>{"D", "A", "H", "C"}));
  // Offset 52 holds the head of section 1, and the first word of each device record links to the
  // next. The following lines walk this chain in the image, apart from the list in memory.
  EXPECT_EQ(ReadBE32(S().GetImage() + 52), d);
  EXPECT_EQ(ReadBE32(S().GetImage() + d), a);
  EXPECT_EQ(ReadBE32(S().GetImage() + a), hidden);
  EXPECT_EQ(ReadBE32(S().GetImage() + hidden), c);
  EXPECT_EQ(ReadBE32(S().GetImage() + c), 0u);
  ExpectValidAndReloads();
  EXPECT_EQ(Names(1), (std::vector<std::string>{"D", "A", "H", "C"}));
}

TEST_F(Devices, AutomaticHomePageFollowsTheDevices) {
  // Home starts the configuration; its first panel is "home": two pages of buttons.
  b.Put32(system, 4);
  std::vector<uint32_t> buttons;
  // Four buttons for three usable devices, so that one is left over and must be cleared.
  for (int i = 0; i < 4; ++i) buttons.push_back(b.Button(40, 20, 0, b.Text("old" + std::to_string(i))));
  uint32_t emptyPage = b.Panel(b.Text("page"), false, {{0, 0, b.Button(40, 20, 0, b.Text("x")), 1}});
  uint32_t page = b.Panel(b.Text("home"), false,
                          {{0, 0, buttons[0], 1}, {0, 30, buttons[1], 1}, {0, 60, buttons[2], 1}, {0, 90, buttons[3], 1}},
                          emptyPage);
  AddHome(Dev(page));
  std::vector<uint32_t> devices;
  for (const char* name : {"TV", "VCR"}) devices.push_back(AddDevice(1, name, Dev(b.Panel(b.Text(name), false, {}))));
  // Lies between VCR and DVD and is not added to devices, so the third button has to skip it and
  // bind to DVD.
  AddDevice(1, "gone", Dev(0, 0x80));
  devices.push_back(AddDevice(1, "DVD", Dev(b.Panel(b.Text("d"), false, {}))));
  ASSERT_EQ(Load(), 0);
  EXPECT_TRUE(S().HasAliases());
  EXPECT_FALSE(S().IsModified()) << "binding at a load is no change of the user's";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    std::unique_ptr<CActionList> list(S().ReadButtonActions(buttons[i]));
    ASSERT_EQ(list->GetActionCount(), 1);
    auto* alias = static_cast<CAliasAction*>(list->Actions().GetAt(list->Actions().GetHeadPosition()));
    EXPECT_EQ(alias->GetDevice(), devices[i]);
    EXPECT_EQ(list->GetJumpDevice(), devices[i]);
    EXPECT_EQ(list->GetJumpPanel(), S().FindDevice(devices[i])->GetFirstPanel(false));
    // Compares offsets, not texts: the label refers to the device's own name record.
    EXPECT_EQ(S().ReadLabelOffset(buttons[i]), S().ReadNameOffset(devices[i])) << "shows the device's name";
  }
  EXPECT_EQ(S().ReadLabelOffset(buttons[3]), 0u) << "a fourth button loses its label";
  EXPECT_EQ(S().ReadButtonListOffset(buttons[3]), 0u);
  CRtDevice* homeGroup = S().FindDevice(home);
  EXPECT_TRUE(homeGroup->IsPanelVisible(page));
  EXPECT_FALSE(homeGroup->IsPanelVisible(emptyPage)) << "a page without devices is hidden";
  EXPECT_EQ(homeGroup->GetCurrentPanel(), page);
  std::string bound = DumpStore(S());
  auto pair = StoredPair();
  ExpectValidAndReloads();
  EXPECT_EQ(StoredPair(), pair) << "bound already: the second load writes nothing";
  EXPECT_EQ(DumpStore(S()), bound);
}

// The database holds type 6 and key 5. The list mixes a learned code, a match, a key the set lacks
// and a code of type 2, so each case meets the rebuild once.
TEST_F(Devices, ApplyCodeSetRebuildsOnlyCodesOfTheDatabaseType) {
  uint32_t learned = b.IRCode("learned", {0, 0x6D, 1, 0, 7, 8});
  uint32_t db = b.IRCode("UDB", {0x8000, 0, 2, 0, 6, 1, 5, 0}, 6, 5, 1, 1);
  uint32_t missing = b.IRCode("UDB", {0x8000, 0, 2, 0, 6, 1, 9, 0}, 6, 9, 1, 1);
  uint32_t otherType = b.IRCode("UDB", {0x8000, 0, 2, 0, 2, 1, 5, 0}, 2, 5, 1, 1);
  uint32_t list = b.List({{1, 0, learned}, {1, 0, db}, {4, 0, 20}, {1, 0, missing}, {1, 0, otherType}});
  uint32_t button = b.Button(20, 20, list, 0);
  uint32_t untouched = b.List({{1, 0, otherType}});
  // The button sits inside a frame, so both the type search and the rebuild have to go down into
  // nested children.
  ImageBuilder::Device d = Dev(b.Panel(b.Text("p"), false, {{0, 0, b.Frame(50, 50, 0, 0, {{0, 0, button, 1}}), 0}}));
  d.keys[2] = untouched;
  d.flags = 0x10;
  AddTv(d);
  ASSERT_EQ(Load(), 0);
  FakeCodeDatabase database;
  database.type = 6;
  database.brand = 0x0203;
  database.codeSet = 44;
  database.keys = {{5, true}};
  fw.controller.database = &database;

  CRtDevice* device = S().FindDevice(tv);
  EXPECT_TRUE(device->NeedsProgramming());
  uint8_t* ids = nullptr;
  uint8_t count = 0;
  // The array is allocated by the call and has to be released with delete[] by the caller.
  S().GetDeviceIds(device, &ids, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ids[0], 2) << "key 2's list comes before the panels";
  EXPECT_EQ(ids[1], 6);
  delete[] ids;

  // Called without BeginEdit: it opens and closes its own edit, as the next check shows.
  S().ApplyCodeSet(device);
  EXPECT_FALSE(S().IsEditOpen());
  EXPECT_TRUE(S().IsModified());
  EXPECT_FALSE(device->NeedsProgramming());
  EXPECT_EQ(S().GetImage()[tv + kStoreLayout.deviceFlagsAt] & 0x10, 0);
  // Key 2's list pointer is at 20 + 4 * 2 = byte 28 of the device record.
  EXPECT_EQ(ReadBE32(S().GetImage() + tv + 28), untouched) << "no code of the type: list kept";
  uint32_t rebuilt = ReadBE32(S().GetImage() + button + 4);
  ASSERT_NE(rebuilt, list);
  std::unique_ptr<CActionList> actions(S().ReadActionList(rebuilt));
  std::vector<CAction*> a;
  for (ListPosition pos = actions->Actions().GetHeadPosition(); pos;) a.push_back(static_cast<CAction*>(actions->Actions().GetNext(pos)));
  ASSERT_EQ(a.size(), 5u);
  auto* kept = static_cast<CIRCodeAction*>(a[0]);
  EXPECT_EQ(Narrow(kept->GetName()), "learned");
  EXPECT_EQ(kept->GetWord(4), 7) << "a learned code stays as it was";
  auto* made = static_cast<CIRCodeAction*>(a[1]);
  EXPECT_EQ(Narrow(made->GetName()), "UDB");
  // Word 5 changes from 1 to 44, which is 0x2C, the new code set. Word 4 with the type 6 and word
  // 6 with the key 5 stay.
  EXPECT_EQ(HexOf(made->GetCode(), made->GetCodeSize()), "80 00 00 00 00 02 00 00 00 06 00 2c 00 05 00 00");
  EXPECT_EQ(made->GetBrand(), 0x0203);
  EXPECT_EQ(made->GetCodeSet(), 44);
  EXPECT_EQ(made->GetDbDeviceType(), 6);
  EXPECT_EQ(made->GetDbKey(), 5);
  EXPECT_EQ(a[2]->GetKind(), kActionDelay);
  auto* none = static_cast<CIRCodeAction*>(a[3]);
  EXPECT_EQ(HexOf(none->GetCode(), none->GetCodeSize()), "00 00 00 00 00 00 00 00") << "the code set lacks key 9";
  // The whole list is written anew once one code in it changes, so even a code of another type
  // gets a new record with the same content.
  EXPECT_EQ(static_cast<CIRCodeAction*>(a[4])->GetRecordOffset() != otherType, true) << "rewritten as read";
  EXPECT_EQ(static_cast<CIRCodeAction*>(a[4])->GetWord(6), 5);
  // Five entries give 5 + 8 = 13 slots, unlike a copied list, which gets no spare ones.
  EXPECT_EQ(S().GetImage()[rebuilt], 13) << "capacity count + 8";
  ExpectValidAndReloads();
}

// Eight codes with types 3, 0, 4, 3, 5, 6, 7, 4 give five results: 0 is left out, the repeated 3
// and 4 count once, and the order is that of first appearance.
TEST_F(Devices, DeviceTypesGrowByOneByte) {
  std::vector<Entry> entries;
  for (uint8_t type : {3, 0, 4, 3, 5, 6, 7, 4}) entries.push_back({1, 0, b.IRCode("c", {0, 0x6D, 0, 0}, type, 1)});
  ImageBuilder::Device d;
  d.list = b.List(entries);
  AddTv(d);
  ASSERT_EQ(Load(), 0);
  uint8_t* ids = nullptr;
  uint8_t count = 0;
  S().GetDeviceIds(S().FindDevice(tv), &ids, &count);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(HexOf(ids, count), "03 04 05 06 07");
  delete[] ids;
}

}  // namespace
}  // namespace kestro::test
