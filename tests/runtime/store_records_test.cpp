// The store's record readers: texts, IR codes, images, action entries and lists, aliases, timers,
// buttons, frames, panels and devices, the activity rules, and damaged records.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "kestro/common/bytes.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/rt_device.h"
#include "runtime/runtime_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using Entry = ImageBuilder::Entry;
using Child = ImageBuilder::Child;

// Fills the three device fields the tests vary and leaves the others at their defaults. A name of
// 0 is meant to be replaced: AddHome and AddTv then give the record their own "Home" or "TV" text.
ImageBuilder::Device Dev(uint32_t firstPanel = 0, uint8_t flags = 0, uint32_t name = 0) {
  ImageBuilder::Device d;
  d.firstPanel = firstPanel;
  d.flags = flags;
  d.name = name;
  return d;
}

// Collects a wide text for comparison. A null or narrow text gives an empty string, so a reader
// that returns the wrong width fails the comparison instead of crashing the test.
std::u16string Wide(const CTextString* text) {
  std::u16string s;
  if (text && text->IsWide()) {
    for (int i = 0; i < text->GetLength(); ++i) s += static_cast<char16_t>(text->GetWideText()[i]);
  }
  return s;
}

// A configuration with one home group "Home" (at `home`) and, when asked, a device "TV"; tests add
// records and devices before Load.
class Records : public ::testing::Test {
 protected:
  // The system record goes in before the records of a test. That keeps it at offset 64, where
  // HomePageFollowingTheGroupsIsRecognised patches its flags.
  void SetUp() override { b.System(0, 0); }

  // Appends the device record and links it into chain 0, the home groups. Records it points to
  // must already have been added, because their offsets are copied into it. Setting `home` also
  // stops Load from adding a second, default group.
  uint32_t AddHome(ImageBuilder::Device d = {}) {
    if (!d.name) d.name = b.Text("Home");
    home = b.AddDevice(d);
    b.Chain(0, home);
    return home;
  }
  // Same as AddHome, but for chain 1, so the device is found outside the home section. Tests that
  // need no second device leave `tv` at 0.
  uint32_t AddTv(ImageBuilder::Device d = {}) {
    if (!d.name) d.name = b.Text("TV");
    tv = b.AddDevice(d);
    b.Chain(1, tv);
    return tv;
  }
  // Finishes the image, writes it as the configuration file and returns the store's error code. A
  // default home group is added when the test made none, since an image without one is refused
  // with error 6. Records and patches must be in the builder before this call; later changes to
  // `b` do not reach the store.
  int Load() {
    if (!home) AddHome();
    fw.WriteConfig(b.Finish());
    return fw.Load();
  }
  CKVFStore& S() { return fw.Store(); }

  RuntimeFixture fw;
  ImageBuilder b;
  // Offset of the home group's record; 0 means not added yet, which is what Load tests.
  uint32_t home = 0;
  uint32_t tv = 0;
};

TEST_F(Records, TextsOfBothWidthsAndTheLastWord) {
  uint32_t wide = b.WideText(u"\u00e9A\u4e2d");
  uint32_t narrow = b.Text("abc");
  struct Case {
    const char* stored;
    const char* lastWord;
  };
  // The last word starts after the last space that has a non-space behind it, so trailing spaces
  // stay with the word. In "TV POWER " the cut falls after "TV" and leaves "POWER "; in "POWER  "
  // no space is followed by a letter, so the whole text comes back.
  const Case cases[] = {{"TV 12 POWER", "POWER"}, {"POWER", "POWER"}, {"POWER  ", "POWER  "},
                        {"TV POWER ", "POWER "},   {"  A", "A"},        {"", ""}};
  std::vector<uint32_t> at;
  for (const Case& c : cases) at.push_back(b.Text(c.stored));
  uint32_t wideWords = b.WideText(u"TV ON");
  ASSERT_EQ(Load(), 0);

  CTextString* w = S().ReadText(wide, false);
  ASSERT_TRUE(w && w->IsWide());
  EXPECT_EQ(Wide(w), u"\u00e9A\u4e2d") << "three characters from six little-endian bytes";
  // The text belongs to the caller and is released through DeleteTextString, not delete.
  DeleteTextString(w);
  CTextString* n = S().ReadText(narrow, false);
  EXPECT_EQ(Narrow(n), "abc");
  DeleteTextString(n);
  for (size_t i = 0; i < at.size(); ++i) {
    CTextString* whole = S().ReadText(at[i], false);
    CTextString* last = S().ReadText(at[i], true);
    EXPECT_EQ(Narrow(whole), cases[i].stored);
    EXPECT_EQ(Narrow(last), cases[i].lastWord) << cases[i].stored;
    DeleteTextString(whole);
    DeleteTextString(last);
  }
  CTextString* wl = S().ReadText(wideWords, true);
  EXPECT_EQ(Wide(wl), u"ON");
  DeleteTextString(wl);
  // Offset 0 stands for "no text". It gives null without setting the error code, so optional text
  // fields can be read without a test beforehand.
  EXPECT_EQ(S().ReadText(0, false), nullptr);
  EXPECT_EQ(S().GetErrorCode(), 0);
}

TEST_F(Records, IRCodeRecord) {
  // The code words are a head of four, whose last two count the pairs of the two sequences,
  // followed by the pairs. Here 1 + 1 pairs make 4 more words, so 8 words or 16 bytes. The
  // trailing arguments are device type, key, brand and code set.
  uint32_t code = b.IRCode("TV 12 POWER", {0x0000, 0x0073, 1, 1, 0x10, 0x20, 0x30, 0x40}, 6, 5, 0x0102, 0x0304);
  ASSERT_EQ(Load(), 0);
  CIRCodeAction* ir = S().ReadIRCode(code);
  ASSERT_NE(ir, nullptr);
  EXPECT_EQ(Narrow(ir->GetName()), "POWER");
  EXPECT_EQ(ir->GetRecordOffset(), code);
  EXPECT_EQ(ir->GetBrand(), 0x0102);
  EXPECT_EQ(ir->GetCodeSet(), 0x0304);
  EXPECT_EQ(ir->GetDbDeviceType(), 6);
  EXPECT_EQ(ir->GetDbKey(), 5);
  // The code stays in the big-endian byte order of the image, so GetIRCodeSize takes these bytes
  // while GetIRCodeSizeHostOrder takes native words.
  EXPECT_EQ(HexOf(ir->GetCode(), ir->GetCodeSize()), "00 00 00 73 00 01 00 01 00 10 00 20 00 30 00 40");
  EXPECT_EQ(GetIRCodeSize(ir->GetCode()), 16u);
  const uint16_t host[4] = {0, 0x73, 2, 3};
  // Counts 2 and 3 give (4 + 2 * 5) words = 14 words = 28 bytes. The size comes from the four head
  // words alone, so the array needs no pairs behind them.
  EXPECT_EQ(GetIRCodeSizeHostOrder(host), 28u);
  delete ir;
}

// One damaged record and the way to read it. `make` returns the record's offset, and `read` must
// free whatever the reader hands out, since the test looks at nothing but the boolean.
struct DamagedCase {
  const char* name;
  std::function<uint32_t(ImageBuilder&)> make;  // the record
  std::function<bool(CKVFStore&, uint32_t)> read;  // true when the reader gave something
};

// gtest prints parameters through this operator, so a failing row shows its name rather than its
// raw bytes.
std::ostream& operator<<(std::ostream& os, const DamagedCase& c) { return os << c.name; }

bool ReadsIR(CKVFStore& s, uint32_t at) {
  CIRCodeAction* a = s.ReadIRCode(at);
  delete a;
  return a != nullptr;
}

bool ReadsImage(CKVFStore& s, uint32_t at) {
  CBitmap* i = s.ReadImage(at);
  delete i;
  return i != nullptr;
}

// The raw records begin with a big-endian 16-bit length. For an IR record, 8 ends inside the head,
// while 12 covers the head and leaves no byte for a code. In the row on pair counts, 2 + 1 pairs
// would need 6 words behind the code's head, but the record holds 2.
const DamagedCase kDamaged[] = {
    {"IR record shorter than its head", [](ImageBuilder& b) { return b.Append({0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); },
     ReadsIR},
    {"IR record without a code", [](ImageBuilder& b) { return b.Append({0x00, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); },
     ReadsIR},
    {"IR pair counts beyond the record",
     [](ImageBuilder& b) { return b.IRCode("", {0x0000, 0x0073, 2, 1, 0x10, 0x20}); }, ReadsIR},
    {"IR record beyond the memory",
     [](ImageBuilder& b) {
       // A length of 65520 would fit into 64 KB if the record began at offset 0. Its start, behind
       // the system record, pushes the end past the memory, so the check has to add offset and
       // length.
       uint32_t at = b.IRCode("", {0x0000, 0x0073, 0, 0});
       b.Put16(at, 0xFFF0);
       return at;
     },
     ReadsIR},
    {"image of width 0",
     [](ImageBuilder& b) { return b.Append({0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0x07, 0x01}); }, ReadsImage},
    {"image whose data the record does not cover",
     [](ImageBuilder& b) { return b.Append({0x00, 0x0A, 0x00, 0x04, 0x00, 0x02, 0x07, 0x01, 0, 0}); }, ReadsImage},
    {"image larger than the memory left",
     [](ImageBuilder& b) {
       // The length is raised together with the width (the second word), so that the record's own
       // length does not rule the larger picture out first and the end of the memory is what stops
       // it.
       uint32_t at = b.Image();
       b.Put16(at, 0xFFFF);
       b.Put16(at + 2, 0x00FF);
       return at;
     },
     ReadsImage},
    {"action entry of kind 9",
     [](ImageBuilder& b) { return b.List({{4, 0, 100}, {9, 0, 0}, {4, 0, 200}}); },
     [](CKVFStore& s, uint32_t at) {
       // The list reader returns a list object even for a damaged list, so the row asks for
       // actions instead of null. The valid delay of 100 before the entry of kind 9 must be gone
       // as well: a list is not kept in part.
       CActionList* l = s.ReadActionList(at);
       bool any = l->HasActions(true);
       delete l;
       return any;
     }},
};

class DamagedRecords : public ::testing::TestWithParam<DamagedCase> {};

// No device refers to the damaged record, so Load succeeds and error 6 can come only from the
// direct read. The error code persists once set, which is why each row has its own store.
TEST_P(DamagedRecords, AreCorrupt) {
  RuntimeFixture fw(64);
  ImageBuilder b;
  b.System(0, 0);
  uint32_t record = GetParam().make(b);
  uint32_t h = b.AddDevice({});
  b.Chain(0, h);
  std::vector<uint8_t> file = b.Finish();
  fw.WriteConfig(file);
  ASSERT_EQ(fw.Load(), 0);
  EXPECT_FALSE(GetParam().read(fw.Store(), record));
  EXPECT_EQ(fw.Store().GetErrorCode(), 6);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedRecords, ::testing::ValuesIn(kDamaged));

TEST_F(Records, ImagesAreDrawnFromTheImage) {
  uint32_t image = b.Image();
  ASSERT_EQ(Load(), 0);
  CBitmap* bitmap = S().ReadImage(image);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 4);
  EXPECT_EQ(bitmap->GetHeight(), 2);
  delete bitmap;
}

// Builds one list with the entry kinds 0 to 8 and walks the resulting actions in order. An entry
// is written as kind, device offset, value; the meaning of the value depends on the kind.
TEST_F(Records, EveryEntryKind) {
  uint32_t code = b.IRCode("TV On", {0x0000, 0x0073, 1, 0, 0x10, 0x20});
  uint32_t panel = b.Panel(b.Text("more"), false, {});
  uint32_t buttonList = b.List({{4, 0, 77}});
  uint32_t button = b.Button(10, 10, buttonList, b.Text("Power"));
  // A timer word holds the days in its top byte and the minutes below it: 0x81000000 | 450 reads
  // back as days 0x81 and minute 450, which is 7 h 30 min. The two entries are what the timer
  // plays for its first and second time.
  uint32_t timer = b.Timer(0x81000000 | 450, 0x1F000000 | 1320, {1, 0, code}, {4, 0, 200});
  AddHome();
  ImageBuilder::Device tvDevice = Dev(panel);
  tvDevice.list = b.List({{4, 0, 5}});
  AddTv(tvDevice);
  uint32_t list = b.List({{1, 0, code},
                          {2, 0, button},  // button alias without device: an alias all the same
                          {4, 0, 1000},
                          {5, tv, 3},
                          {6, tv, 0},
                          {7, 0, timer},
                          {8, 0, 0x3203E832},
                          {0, 0, 0},
                          {3, tv, panel}});
  ASSERT_EQ(Load(), 0);
  CActionList* l = S().ReadActionList(list);
  EXPECT_EQ(l->GetRecordOffset(), list);
  // Nine entries were written. The kind 0 entry disappears and the jump of kind 3 is kept apart
  // from the actions, which leaves 7; GetCount adds the jump and gives 8.
  EXPECT_EQ(l->GetActionCount(), 7);
  EXPECT_EQ(l->GetCount(), 8) << "the jump counts as an entry";
  EXPECT_EQ(l->GetJumpPanel(), panel);
  EXPECT_EQ(l->GetJumpDevice(), tv);
  EXPECT_EQ(Narrow(l->GetJumpPanelName()), "more");
  EXPECT_EQ(Narrow(l->GetJumpDeviceName()), "TV");
  l->Rewind();
  auto* ir = static_cast<CIRCodeAction*>(l->NextAction());
  EXPECT_EQ(ir->GetKind(), kActionIRCode);
  EXPECT_EQ(Narrow(ir->GetName()), "On");
  auto* buttonAlias = static_cast<CAliasAction*>(l->NextAction());
  EXPECT_EQ(buttonAlias->GetAliasKind(), kEntryButtonAlias);
  EXPECT_EQ(Narrow(buttonAlias->GetTargetName()), "Power");
  // The owner of an alias's list is the place its offset is stored in. For a button that is the
  // list field, 4 bytes into the button record.
  EXPECT_EQ(buttonAlias->GetTargetList()->GetOwnerId(), button + 4);
  EXPECT_EQ(buttonAlias->GetTargetList()->GetActionCount(), 1);
  auto* delay = static_cast<CDelayAction*>(l->NextAction());
  EXPECT_EQ(delay->GetMilliseconds(), 1000u);
  auto* keyAlias = static_cast<CAliasAction*>(l->NextAction());
  EXPECT_EQ(keyAlias->GetAliasKind(), kEntryKeyAlias);
  EXPECT_EQ(keyAlias->GetKey(), 3);
  EXPECT_EQ(Narrow(keyAlias->GetDeviceName()), "TV");
  auto* deviceAlias = static_cast<CAliasAction*>(l->NextAction());
  EXPECT_EQ(deviceAlias->GetAliasKind(), kEntryDeviceAlias);
  // For a device alias the owner is the number 7 plus the address of the device's own list field,
  // 16 bytes into the record behind the next link, the name and two icons.
  EXPECT_EQ(deviceAlias->GetTargetList()->GetOwnerId(), 7u);
  EXPECT_EQ(deviceAlias->GetTargetList()->GetOwnerField(), tv + 16);
  EXPECT_EQ(deviceAlias->GetTargetName(), nullptr);
  auto* t = static_cast<CTimerAction*>(l->NextAction());
  ASSERT_EQ(t->GetKind(), kActionTimer);
  EXPECT_EQ(t->GetRecordOffset(), timer);
  EXPECT_TRUE(t->IsFirstSelected());
  EXPECT_EQ(t->GetSelectedDays(), 0x81);
  EXPECT_EQ(t->GetSelectedMinutes(), 450);
  // The timer's entries start at byte 12 and take 9 bytes (kind, device, value), so the second one
  // is at 12 + 9 = 21.
  EXPECT_EQ(t->GetSelectedEntryRecord(), timer + 12);
  EXPECT_EQ(t->GetSelectedAction()->GetKind(), kActionIRCode);
  // Switches the GetSelected calls to the second entry; the days, minutes, record offset and
  // action below all change together.
  t->SelectEntry(false);
  EXPECT_EQ(t->GetSelectedDays(), 0x1F);
  EXPECT_EQ(t->GetSelectedMinutes(), 1320);
  EXPECT_EQ(t->GetSelectedEntryRecord(), timer + 21);
  EXPECT_EQ(static_cast<CDelayAction*>(t->GetSelectedAction())->GetMilliseconds(), 200u);
  // The value 0x3203E832 splits into 0x32, 0x03E8 and 0x32. The middle 16 bits are the frequency,
  // 1000, and the two outer bytes, both 50, are duration and volume.
  auto* beep = static_cast<CBeepAction*>(l->NextAction());
  EXPECT_EQ(beep->GetFrequency(), 1000);
  EXPECT_EQ(beep->GetDuration(), 50);
  EXPECT_EQ(beep->GetVolume(), 50);
  EXPECT_EQ(l->NextAction(), nullptr);
  delete l;
  EXPECT_EQ(S().GetErrorCode(), 0);
}

TEST_F(Records, EntriesOfDeletedTemplateOrUnknownDevicesAreEmpty) {
  AddHome();
  // Flag 0x80 marks a deleted device and 0x40 a template. Both devices get a list of their own, so
  // their aliases would count as actions if the flags were not checked.
  ImageBuilder::Device goneDevice = Dev(0, 0x80, b.Text("Gone"));
  goneDevice.list = b.List({{4, 0, 1}});
  uint32_t gone = b.AddDevice(goneDevice);
  b.Chain(1, gone);
  ImageBuilder::Device templDevice = Dev(0, 0x40, b.Text("Tmpl"));
  templDevice.list = b.List({{4, 0, 2}});
  uint32_t templ = b.AddDevice(templDevice);
  b.Chain(1, templ);
  // The offset 12345 belongs to no device. The jump goes to the special panel value 0xEEEEEEEE,
  // which needs no panel record, and is dropped all the same because its device is deleted.
  uint32_t list = b.List({{6, gone, 0}, {4, 0, 300}, {6, templ, 0}, {6, 12345, 0}, {3, gone, 0xEEEEEEEE}});
  ASSERT_EQ(Load(), 0);
  CActionList* l = S().ReadActionList(list);
  EXPECT_EQ(l->GetActionCount(), 1) << "only the delay remains";
  EXPECT_EQ(l->GetJumpPanel(), 0u);
  delete l;
}

TEST_F(Records, AliasCycleGivesAnEmptyInnerList) {
  AddHome();
  // Two buttons whose lists play each other's button.
  uint32_t listA = b.List({{2, home, 0}});
  uint32_t listB = b.List({{2, home, 0}});
  uint32_t buttonA = b.Button(10, 10, listA, 0);
  uint32_t buttonB = b.Button(10, 10, listB, 0);
  // A button needs its list's offset and the list needs the other button's, so the lists are
  // written with target 0 and patched here. The value lies behind the 2-byte list head, the kind
  // byte and the 4-byte device: 2 + 5.
  b.Put32(listA + 2 + 5, buttonB);
  b.Put32(listB + 2 + 5, buttonA);
  ASSERT_EQ(Load(), 0);
  // The aliases are followed while reading: button A's list leads to button B's list, which leads
  // to A's again. That third list still names its record, listA, but has no entries, so walks over
  // the tree such as CountIRCodes end. A cycle of this sort is not an error, and the code stays 0.
  CActionList* a = S().ReadButtonActions(buttonA);
  ASSERT_EQ(a->GetActionCount(), 1);
  a->Rewind();
  CActionList* b1 = static_cast<CAliasAction*>(a->NextAction())->GetTargetList();
  ASSERT_EQ(b1->GetActionCount(), 1);
  b1->Rewind();
  CActionList* inner = static_cast<CAliasAction*>(b1->NextAction())->GetTargetList();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetRecordOffset(), listA);
  EXPECT_FALSE(inner->HasActions(true)) << "the repetition is read as an empty list";
  EXPECT_EQ(S().GetErrorCode(), 0);
  EXPECT_EQ(a->CountIRCodes(), 0);
  delete a;
}

TEST_F(Records, KeyAliasFallsBackToTheHomeGroup) {
  uint32_t homeKey0 = b.List({{4, 0, 111}});
  ImageBuilder::Device homeDevice = Dev();
  homeDevice.keys[0] = homeKey0;
  homeDevice.labels[0] = b.Text("HomeLeft");
  AddHome(homeDevice);
  uint32_t tvKey1 = b.List({{4, 0, 222}});
  ImageBuilder::Device tvDevice = Dev();
  tvDevice.keys[1] = tvKey1;
  // The TV has a label for key 0 but no list. The label follows the group that supplies the list,
  // so this text must not show up and "HomeLeft" is expected instead.
  tvDevice.labels[0] = b.Text("TvLeft");
  tvDevice.labels[1] = b.Text("TvRight");
  AddTv(tvDevice);
  ASSERT_EQ(Load(), 0);
  struct Case {
    uint8_t key;
    const char* label;
    uint32_t list;
    int actions;
  };
  const Case cases[] = {
      {0, "HomeLeft", homeKey0, 1},  // the device has no list for the key: the home group's
      {1, "TvRight", tvKey1, 1},     // the device's own list and label
      {3, "vol+", 0, 0},             // neither has one: an empty list, the default name
  };
  for (const Case& c : cases) {
    // The alias is made directly, with the home group as the fallback, not read from a list. The
    // device name stays "TV" even where the list and label come from the home group.
    CAliasAction alias(&S(), tv, c.key, home);
    EXPECT_EQ(Narrow(alias.GetTargetName()), c.label) << int(c.key);
    ASSERT_NE(alias.GetTargetList(), nullptr);
    EXPECT_EQ(alias.GetTargetList()->GetRecordOffset(), c.list);
    EXPECT_EQ(alias.GetTargetList()->GetActionCount(), c.actions);
    EXPECT_EQ(Narrow(alias.GetDeviceName()), "TV");
  }
}

// One button list with the activity expected of it. `mode` is the controller mode during the
// check; the two rows with mode 10 make the store ask the code database whether it has the code.
struct ActivityCase {
  const char* name;
  // Builds the button's list (0 for none) in the image.
  std::function<uint32_t(ImageBuilder&, uint32_t home)> list;
  bool active;       // IsButtonActive
  bool builtSkipping;  // ReadButton with the skip flag builds it
  int mode = 0;
};

std::ostream& operator<<(std::ostream& os, const ActivityCase& c) { return os << c.name; }

// Both pair counts are 0, so the code counts as inactive in mode 0. Its device type 1 and key 3
// match what the Activity test puts in the fake database, which makes the same code active in mode
// 10.
uint32_t EmptyCode(ImageBuilder& b) { return b.IRCode("", {0x8000, 0, 0, 0, 1, 2, 3, 0}, 1, 3); }
uint32_t UsableCode(ImageBuilder& b) { return b.IRCode("", {0x0000, 0x0073, 1, 0, 5, 6}); }

// A list is active as soon as one entry counts, as the delay behind an empty code shows. A jump is
// judged by the buttons of its target panel, even a hidden one, while the scroll-up target counts
// by itself. The final row asks for key 9, which the fake database does not have.
const ActivityCase kActivity[] = {
    {"no list", [](ImageBuilder&, uint32_t) { return 0u; }, false, false},
    {"empty list", [](ImageBuilder& b, uint32_t) { return b.List({}, 3); }, false, false},
    {"IR code without pairs", [](ImageBuilder& b, uint32_t) { return b.List({{1, 0, EmptyCode(b)}}); }, false, false},
    {"usable IR code", [](ImageBuilder& b, uint32_t) { return b.List({{1, 0, UsableCode(b)}}); }, true, true},
    {"empty IR code then a delay",
     [](ImageBuilder& b, uint32_t) { return b.List({{1, 0, EmptyCode(b)}, {4, 0, 10}}); }, true, true},
    {"jump to a panel without active buttons",
     [](ImageBuilder& b, uint32_t home) {
       uint32_t inactive = b.Button(5, 5, 0, 0);
       uint32_t p = b.Panel(0, false, {{0, 0, inactive, 1}});
       return b.List({{3, home, p}});
     },
     false, false},
    {"jump to a hidden panel with an active button",
     [](ImageBuilder& b, uint32_t home) {
       uint32_t active = b.Button(5, 5, b.List({{4, 0, 1}}), 0);
       uint32_t p = b.Panel(0, true, {{0, 0, active, 1}});
       return b.List({{3, home, p}});
     },
     true, true},
    {"jump to scroll up", [](ImageBuilder& b, uint32_t) { return b.List({{3, 0, 0xEEEEEEEE}}); }, true, true},
    {"database code the tried code set has",
     [](ImageBuilder& b, uint32_t) { return b.List({{1, 0, EmptyCode(b)}}); }, true, true, 10},
    {"database code the tried code set lacks",
     [](ImageBuilder& b, uint32_t) { return b.List({{1, 0, b.IRCode("", {0x8000, 0, 2, 0, 1, 2, 9, 0}, 1, 9)}}); },
     false, false, 10},
};

class Activity : public ::testing::TestWithParam<ActivityCase> {};

// Checks that IsButtonActive and ReadButton agree. ReadButton returns whether the button is
// active, not whether it built one: without the skip flag an inactive button is built and the
// result is still false.
TEST_P(Activity, OfAButton) {
  RuntimeFixture fw;
  FakeCodeDatabase database;
  database.type = 1;
  database.keys[3] = true;
  fw.controller.database = &database;
  ImageBuilder b;
  b.System(0, 0);
  uint32_t home = b.AddDevice({});
  b.Chain(0, home);
  uint32_t button = b.Button(20, 10, GetParam().list(b, home), 0);
  fw.WriteConfig(b.Finish());
  ASSERT_EQ(fw.Load(), 0);
  fw.controller.mode = GetParam().mode;
  EXPECT_EQ(fw.Store().IsButtonActive(button), GetParam().active);
  EXPECT_EQ(fw.Store().ReadButton(button, fw.root, 0, 0, true), GetParam().builtSkipping);
  CWidget* built = fw.root->GetFirstChild();
  EXPECT_EQ(built != nullptr, GetParam().builtSkipping);
  // The first button has to go before the second read, because both checks look at the root's
  // first child.
  if (built) DeleteButtonWidget(static_cast<CStateButton*>(built));
  // Without the skip flag the button is always built, in the state IsButtonActive gives.
  EXPECT_EQ(fw.Store().ReadButton(button, fw.root, 0, 0, false), GetParam().active);
  built = fw.root->GetFirstChild();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(static_cast<CStateButton*>(built)->GetState(), GetParam().active ? 1 : 0);
  DeleteButtonWidget(static_cast<CStateButton*>(built));
  EXPECT_EQ(fw.Store().GetErrorCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Activity, ::testing::ValuesIn(kActivity));

TEST_F(Records, PanelWidgets) {
  uint32_t list = b.List({{4, 0, 10}});
  uint32_t image = b.Image();
  // Font numbers count from 1 and 0 means none, so number 2 gives index 1. The number 200 is not
  // refused but limited to the last font, index 5.
  uint32_t power = b.Button(40, 20, list, b.Text("Power"), 200);  // font beyond the fonts: the last
  b.Put32(power + 26, image);                                     // active state, unselected face
  uint32_t idle = b.Button(30, 15, 0, b.Text("Idle"), 1);
  uint32_t frame = b.Frame(100, 50, b.Text("Grp"), 2, {{5, 5, idle, 1}});
  uint32_t silent = b.Frame(10, 10, 0, 3, {{0, 0, power, 1}});  // a font and no text
  uint32_t plain = b.Frame(10, 10, 0, 0, {});                     // no font
  // A child is written as left, top, record, kind. Kind 1 is a button and 0 a frame; 0x81 is a
  // button marked as left out by its top bit, and 5 is unknown. Neither of the last two is built,
  // and neither sets an error.
  uint32_t panel = b.Panel(b.Text("main"), true,
                           {{10, 20, power, 1}, {0, 100, frame, 0}, {1, 1, idle, 0x81}, {2, 2, idle, 5},
                            {50, 50, silent, 0}, {60, 60, plain, 0}});
  AddHome(Dev(panel));
  ASSERT_EQ(Load(), 0);

  bool any = false;
  // The third argument asks to skip inactive parts, and the last one reports whether the panel has
  // active content. The caller owns the panel; its id is the panel's record, while its record
  // offset is that of the device.
  CPlainPanel* p = S().ReadPanel(home, panel, false, &any);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(any);
  EXPECT_EQ(p->GetWidth(), 240);
  EXPECT_EQ(p->GetHeight(), 219);
  EXPECT_EQ(p->GetId(), panel);
  EXPECT_EQ(p->GetRecordOffset(), home);
  EXPECT_TRUE(p->IsHidden());
  EXPECT_EQ(Narrow(p->GetName()), "main");

  std::vector<CWidget*> children;
  for (CWidget* c = p->GetFirstChild(); c; c = c->GetNextSibling()) children.push_back(c);
  ASSERT_EQ(children.size(), 4u) << "left-out and unknown children are skipped";
  auto* b0 = static_cast<CStateButton*>(children[0]);
  ASSERT_TRUE(b0->IsButton());
  EXPECT_EQ(b0->GetLeft(), 10);
  EXPECT_EQ(b0->GetTop(), 20);
  EXPECT_EQ(b0->GetWidth(), 40);
  EXPECT_EQ(b0->GetState(), 1);
  // The widget keeps its way back into the image: the id is the button's record and the tag is its
  // action list.
  EXPECT_EQ(b0->GetId(), power);
  EXPECT_EQ(b0->GetTag(), list);
  EXPECT_EQ(b0->GetOwner(), &fw.listener);
  EXPECT_TRUE(b0->IsEnabled());
  EXPECT_TRUE(b0->IsShown());
  EXPECT_EQ(Narrow(b0->GetText(0)), "Power");
  ASSERT_NE(b0->GetFont(), nullptr);
  EXPECT_EQ(b0->GetFont()->GetIndex(), 5) << "the last of six fonts";
  ASSERT_NE(b0->GetImage(0), nullptr);
  EXPECT_EQ(b0->GetImage(0)->GetWidth(), 4);
  EXPECT_EQ(b0->GetImage(1), nullptr);
  // Active look, unselected: text 0, dark 0, light 215, fill 172.
  EXPECT_EQ(b0->GetColor(0, 0), 172);
  EXPECT_EQ(b0->GetColor(0, 1), 215);
  EXPECT_EQ(b0->GetColor(0, 2), 0);
  EXPECT_EQ(b0->GetColor(0, 3), 0);
  // The inactive look keeps the fill of 172 on the first face but turns colour 3 from 0 into 0x56
  // (86). The second face is filled with 0x56.
  b0->SelectState(0);
  EXPECT_EQ(b0->GetColor(0, 0), 172);
  EXPECT_EQ(b0->GetColor(0, 3), 0x56);
  EXPECT_EQ(b0->GetColor(1, 0), 0x56);

  auto* f = static_cast<CFrameWidget*>(children[1]);
  EXPECT_FALSE(f->IsButton());
  EXPECT_EQ(f->GetTop(), 100);
  EXPECT_EQ(Narrow(f->GetText()), "Grp");
  EXPECT_EQ(f->GetFont()->GetIndex(), 1);
  EXPECT_EQ(f->GetColor(0), 0x56);
  EXPECT_EQ(f->GetColor(3), 0);
  EXPECT_EQ(f->GetOwner(), &fw.listener);
  auto* inner = static_cast<CStateButton*>(f->GetFirstChild());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetLeft(), 5);
  // A child's position is stored relative to its frame, but the widget holds panel coordinates:
  // frame top 100 plus child top 5 gives 105.
  EXPECT_EQ(inner->GetTop(), 105);
  EXPECT_EQ(inner->GetState(), 0) << "no list: inactive";

  EXPECT_EQ(static_cast<CFrameWidget*>(children[2])->GetFirstChild()->GetId(), power)
      << "built without skipping";
  EXPECT_FALSE(children[3]->IsEnabled()) << "a frame takes pen input only with a font";
  EXPECT_TRUE(f->IsEnabled());
  delete p;

  // Skipping: the inactive button and the frame with a font and no text are left out.
  CPlainPanel* skipped = S().ReadPanel(home, panel, true, &any);
  ASSERT_NE(skipped, nullptr);
  int count = 0;
  for (CWidget* c = skipped->GetFirstChild(); c; c = c->GetNextSibling()) ++count;
  // What remains is the power button, the titled frame and the frame without a font. The frame
  // with a font and no text goes although the button inside it is active.
  EXPECT_EQ(count, 3);
  CWidget* frameChild = skipped->GetFirstChild()->GetNextSibling();
  EXPECT_EQ(frameChild->GetFirstChild(), nullptr) << "the idle button is not built";
  delete skipped;
  EXPECT_EQ(S().GetErrorCode(), 0);
}

TEST_F(Records, Devices) {
  uint32_t visibleP = b.Panel(b.Text("p1"), false, {{0, 0, b.Button(5, 5, b.List({{4, 0, 1}}), 0), 1}});
  uint32_t hiddenP = b.Panel(b.Text("p2"), true, {{0, 0, b.Button(5, 5, b.List({{4, 0, 1}}), 0), 1}});
  uint32_t emptyP = b.Panel(b.Text("p3"), false, {});
  // The first word of a panel record is the offset of the next panel. This gives the chain p1, p2,
  // p3, so one device has a visible, a hidden and an empty panel.
  b.Put32(visibleP, hiddenP);
  b.Put32(hiddenP, emptyP);
  uint32_t icon = b.Image();
  uint32_t key2 = b.List({{4, 0, 1}});
  // 0x31 sets the bits 0x01, 0x10 and 0x20, seen below as separator, programming and lock. Bit
  // 0x02, the timer group, stays clear here and is set in the template's 0x42.
  ImageBuilder::Device homeDevice = Dev(visibleP, 0x31);
  homeDevice.icons[0] = icon;
  homeDevice.keys[2] = key2;
  homeDevice.labels[0] = b.Text("L0");
  // There are four label fields, for the keys 0, 1, 7 and 8, so the field with index 3 is key 8. A
  // key without a field, such as 5, has no label in the device object.
  homeDevice.labels[3] = b.Text("L8");
  homeDevice.extender = 7;
  AddHome(homeDevice);
  // The word at byte 82 is patched by hand, which is possible only after AddHome has set `home`.
  b.Put32(home + 82, 0x11223344);
  uint32_t both = b.AddDevice(Dev(0, 0xC0, b.Text("Both")));
  b.Chain(2, both);
  uint32_t templ = b.AddDevice(Dev(0, 0x42, b.Text("Tmpl")));
  b.Chain(2, templ);
  ASSERT_EQ(Load(), 0);

  CRtDevice* h = S().FindDevice(home);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetSection(), 0u);
  EXPECT_TRUE(h->IsVisible());
  EXPECT_FALSE(h->IsSkipped());
  EXPECT_TRUE(h->HasSeparator());
  EXPECT_TRUE(h->NeedsProgramming());
  EXPECT_TRUE(h->IsLocked());
  EXPECT_FALSE(h->IsTimerGroup());
  EXPECT_EQ(h->GetExtender(), 7);
  const uint8_t word[4] = {0x11, 0x22, 0x33, 0x44};
  uint32_t expected = 0;
  // Copying the bytes gives the value they have in memory on this machine. The check therefore
  // holds on either byte order and would fail if the reader converted the word from big-endian.
  std::memcpy(&expected, word, 4);
  EXPECT_EQ(h->GetWord82(), expected) << "the four bytes as they stand";
  EXPECT_EQ(h->GetKeyActions(2), key2);
  EXPECT_EQ(h->GetIcon(0)->GetWidth(), 4);
  EXPECT_EQ(h->GetIcon(1), nullptr);
  EXPECT_EQ(Narrow(h->GetKeyLabel(0)), "L0");
  EXPECT_EQ(h->GetKeyLabel(1), nullptr);
  EXPECT_EQ(Narrow(h->GetKeyLabel(8)), "L8");
  EXPECT_EQ(h->GetKeyLabel(5), nullptr);
  EXPECT_EQ(h->GetPanelCount(false), 3);
  EXPECT_EQ(h->GetPanelCount(true), 1);
  EXPECT_TRUE(h->IsPanelVisible(visibleP));
  EXPECT_FALSE(h->IsPanelVisible(hiddenP)) << "a panel with bit 31 is added as not visible";
  EXPECT_FALSE(h->IsPanelVisible(emptyP)) << "no active button";
  EXPECT_EQ(h->GetCurrentPanel(), visibleP);
  EXPECT_TRUE(S().DeviceHasActions(h));

  CRtDevice* bothDevice = S().FindDevice(both);
  // With both 0x80 and 0x40 set, the deleted bit decides: the device is invisible but not reported
  // as skipped. The template alone is the reverse, visible and skipped.
  EXPECT_FALSE(bothDevice->IsVisible());
  EXPECT_FALSE(bothDevice->IsSkipped());
  CRtDevice* t = S().FindDevice(templ);
  EXPECT_TRUE(t->IsVisible());
  EXPECT_TRUE(t->IsSkipped());
  EXPECT_TRUE(t->IsTimerGroup());
  EXPECT_FALSE(S().DeviceHasActions(t));

  // Key labels and lists as the controller reads them.
  struct LabelCase {
    int key;
    const char* text;
  };
  // ReadKeyLabel puts a default name where the device has no label, unlike GetKeyLabel above,
  // which gives null: key 1 becomes "right". Key 9 has an empty default, and key 10 is out of
  // range and gives null.
  for (LabelCase c : {LabelCase{0, "L0"}, {1, "right"}, {5, "chan+"}, {8, "L8"}, {9, ""}}) {
    CTextString* label = S().ReadKeyLabel(home, c.key);
    EXPECT_EQ(Narrow(label), c.text) << c.key;
    DeleteTextString(label);
  }
  EXPECT_EQ(S().ReadKeyLabel(home, 10), nullptr);
  EXPECT_EQ(S().ReadKeyActions(home, 3, false), nullptr);
  // The last argument asks for an empty list where the key has none. That list still knows its
  // owner: key 3, whose field lies at 20 + 4 * 3 = 32 in the device record.
  CActionList* forced = S().ReadKeyActions(home, 3, true);
  ASSERT_NE(forced, nullptr);
  EXPECT_FALSE(forced->HasActions(true));
  EXPECT_EQ(forced->GetOwnerId(), 3u);
  EXPECT_EQ(forced->GetOwnerField(), home + 32);
  delete forced;
  CBitmap* homeIcon = S().ReadHomeIcon();
  ASSERT_NE(homeIcon, nullptr);
  delete homeIcon;
}

TEST_F(Records, HomePageFollowingTheGroupsIsRecognised) {
  b.Put32(64, 4);  // the system record's flags: starts in home
  uint32_t p = b.Panel(b.Text("home"), false, {});
  AddHome(Dev(p));
  ASSERT_EQ(Load(), 0);
  EXPECT_TRUE(S().StartsInHome());
  EXPECT_TRUE(S().HasAliases());
  EXPECT_TRUE(fw.host.HasTrace("updating aliases... "));
  EXPECT_TRUE(fw.host.HasTrace("done\n"));
}

struct CorruptStructure {
  const char* name;
  // Returns the first panel of the home group.
  std::function<uint32_t(ImageBuilder&)> make;
};

std::ostream& operator<<(std::ostream& os, const CorruptStructure& c) { return os << c.name; }

// Structures that a reader following offsets blindly would not finish, or would finish only after
// enormous depth or work. All of them hang off the home group's first panel, so Load itself meets
// them.
const CorruptStructure kCorrupt[] = {
    {"frame containing itself",
     [](ImageBuilder& b) {
       uint32_t f = b.Frame(10, 10, 0, 0, {{0, 0, 0, 0}});
       // A frame's offset is known only once it has been added, so its child is patched to point
       // back. The children follow a 23-byte head, and left and top take the 4 bytes before the
       // child's record offset.
       b.Put32(f + 23 + 4, f);
       return b.Panel(0, false, {{0, 0, f, 0}});
     }},
    {"cyclic panel chain",
     [](ImageBuilder& b) {
       uint32_t p1 = b.Panel(0, false, {});
       uint32_t p2 = b.Panel(0, false, {}, p1);
       // The second panel was created with the first as its successor; this link closes the
       // circle.
       b.Put32(p1, p2);
       return p1;
     }},
    {"frames nesting beyond any configuration",
     [](ImageBuilder& b) {
       uint32_t f = b.Frame(1, 1, 0, 0, {});
       for (int i = 0; i < 500; ++i) f = b.Frame(1, 1, 0, 0, {{0, 0, f, 0}});
       return b.Panel(0, false, {{0, 0, f, 0}});
     }},
    {"frames sharing children exponentially",
     [](ImageBuilder& b) {
       uint32_t f = b.Frame(1, 1, 0, 0, {});
       for (int level = 0; level < 6; ++level) {
         // Six levels of 200 children name the same frame below, so a full walk would make 200^6,
         // about 6.4 * 10^13, visits from a small image. Nothing contains itself and the nesting
         // is shallow, so checks for cycles or depth do not help: the total work has to be
         // limited.
         std::vector<ImageBuilder::Child> children(200, {0, 0, f, 0});
         f = b.Frame(1, 1, 0, 0, children);
       }
       return b.Panel(0, false, {{0, 0, f, 0}});
     }},
};

class CorruptStructures : public ::testing::TestWithParam<CorruptStructure> {};

TEST_P(CorruptStructures, GiveErrorSixQuickly) {
  RuntimeFixture fw(256);
  ImageBuilder b;
  b.System(0, 0);
  uint32_t panel = GetParam().make(b);
  uint32_t h = b.AddDevice(Dev(panel));
  b.Chain(0, h);
  fw.WriteConfig(b.Finish());
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fw.Load(), 6);
  // Error 6 alone is not enough. The time limit catches a reader that gives up only after walking
  // a large part of the structure.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

INSTANTIATE_TEST_SUITE_P(Table, CorruptStructures, ::testing::ValuesIn(kCorrupt));

TEST_F(Records, JumpsBetweenPanelsInACircleDoNotLoop) {
  uint32_t p1 = b.Panel(0, false, {{0, 0, 0, 1}});
  uint32_t p2 = b.Panel(0, false, {{0, 0, 0, 1}});
  uint32_t toP2 = b.Button(5, 5, b.List({{3, 0, p2}}), 0);
  uint32_t toP1 = b.Button(5, 5, b.List({{3, 0, p1}}), 0);
  // The panels had to exist before the lists could name them, so their button children were
  // written with record 0 and are filled in here: 10 bytes of panel head, then 4 for left and top.
  b.Put32(p1 + 10 + 4, toP2);
  b.Put32(p2 + 10 + 4, toP1);
  AddHome(Dev(p1));
  // Unlike a circle in the panel chain, a circle of jumps is a valid configuration and must load
  // without an error.
  ASSERT_EQ(Load(), 0);
  EXPECT_TRUE(fw.Store().FindDevice(home)->IsPanelVisible(p1)) << "a panel met again counts as having content";
}

TEST_F(Records, AliasesSharingListsExponentiallyStop) {
  AddHome();
  uint32_t button = b.Button(1, 1, b.List({{4, 0, 1}}), 0);
  for (int level = 0; level < 6; ++level) {
    // Each level's list plays the button below 100 times, so expanding the aliases would read
    // about 100^6 = 10^12 lists.
    std::vector<Entry> entries(100, Entry{2, 0, button});
    button = b.Button(1, 1, b.List(entries), 0);
  }
  // No device uses the button, so the load passes and the expansion starts with ReadButtonActions.
  ASSERT_EQ(Load(), 0);
  auto start = std::chrono::steady_clock::now();
  CActionList* l = S().ReadButtonActions(button);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Here the reader gives up with error 6, whereas a simple alias cycle leaves the code at 0. The
  // caller still gets a list object, emptied, which it must delete.
  EXPECT_EQ(S().GetErrorCode(), 6);
  EXPECT_FALSE(l->HasActions(true));
  delete l;
}

}  // namespace
}  // namespace kestro::test
