// Records of the base layout as the writer builds them: strings, IR codes, action entries and
// lists, timers, buttons, frames, panels and groups.

#include <gtest/gtest.h>

#include "kvf/kvf_test_util.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

enum { kBitmaps = 0, kStrings = 1, kTimers = 2, kIRCodes = 3, kLists = 4, kButtons = 5, kFrames = 6, kPanels = 7,
       kHome = 8, kDevices = 9, kMacros = 10 };

// A group with one panel holding one button (with the list, when given).
struct OneButton {
  CDovDevice* group = new CDovDevice();
  CDovPanel* panel = new CDovPanel(240, 219);
  CDovButton* button = new CDovButton(10, 10);
  explicit OneButton(const std::string& name, CDovActionList* list = nullptr) {
    group->SetName(name);
    panel->SetName(name);
    group->AddPanel(panel, nullptr, false);
    panel->AddChild(button, 0, 0);
    if (list) button->SetActionList(list);
  }
};

std::vector<uint8_t> Entry(const std::vector<uint8_t>& list, size_t i) {
  return std::vector<uint8_t>(list.begin() + 2 + 9 * static_cast<long>(i), list.begin() + 11 + 9 * static_cast<long>(i));
}

TEST(KvfRecords, StringsAreCutShareByWholeTextAndReadBackCut) {
  KvfHost host(kRowRedidur);
  const std::string long1(200, 'a');
  const std::string long2 = std::string(127, 'a') + "b";
  OneButton a("A"), b("B"), c("C");
  a.button->SetLabel(long1);
  b.button->SetLabel(long2);
  c.button->SetLabel(long1);
  c.button->SetId("A");  // same text as the group name: shares its record
  Groups owned;
  owned.section[0] = {a.group, b.group, c.group};
  host.Open(owned.section[0], {}, {});
  const Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.result, kKVFOk);
  // "A", long1, "B", long2, "C": the two long texts differ only after character 127.
  ASSERT_EQ(w.records[kStrings].size(), 5u);
  EXPECT_EQ(w.records[kStrings][1].size(), 128u);
  EXPECT_EQ(w.records[kStrings][1][0], 127);
  EXPECT_EQ(w.records[kStrings][1], w.records[kStrings][3]);
  EXPECT_EQ(BE32At(w.records[kButtons][2], 12), w.offsets[kStrings][0]);

  const ReadResult r = ReadConfig(w.bytes);
  ASSERT_EQ(r.result, kKVFOk);
  const CDovPanel* panel = r.groups.section[0][0]->Panels()[0];
  EXPECT_EQ(static_cast<const CDovButton*>(panel->GetChild(panel->GetChildSlot(0)))->GetLabel(), std::string(127, 'a'));
}

TEST(KvfRecords, StringWithTheHighBitReadsAsEmptyAndTheReadGoesOn) {
  KvfHost host(kRowRedidur);
  OneButton a("Name");
  a.button->SetLabel("Label");
  Groups owned;
  owned.section[0] = {a.group};
  host.Open(owned.section[0], {}, {});
  Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.result, kKVFOk);
  w.bytes[w.offsets[kStrings][0]] = 0x84;  // the group name "Name"
  const ReadResult r = ReadConfig(w.bytes);
  ASSERT_EQ(r.result, kKVFOk);
  EXPECT_EQ(r.groups.section[0][0]->GetName(), "");
  const CDovPanel* panel = r.groups.section[0][0]->Panels()[0];
  EXPECT_EQ(static_cast<const CDovButton*>(panel->GetChild(panel->GetChildSlot(0)))->GetLabel(), "Label");
}

TEST(KvfRecords, ActionEntriesOfEveryKind) {
  KvfHost host(kRowRedidur);  // format 1: jump actions, no timers
  OneButton target("T");
  auto* device = new CDovDevice();
  device->SetName("D");
  auto* beepList = NewList({new CDovBeep(1000, 500, 50), new CDovDelay(1000), new CDovAlias(device, 2),
                            new CDovAlias(device), new CDovAlias(target.button),
                            new CDovJump(JumpTarget::Special(kJumpScrollUp)), new CDovJump(JumpTarget(target.panel))},
                           JumpTarget::Special(kJumpForward));
  device->SetKeyActionList(0, beepList);
  Groups owned;
  owned.section[0] = {target.group};
  owned.section[1] = {device};
  host.Open(owned.section[0], owned.section[1], {});
  const Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.result, kKVFOk);
  const std::vector<uint8_t>& list = w.records[kLists][0];
  ASSERT_EQ(list.size(), 2u + 9 * 8);
  EXPECT_EQ(list[0], 8);
  EXPECT_EQ(list[1], 8);
  EXPECT_EQ(Entry(list, 0), Hex("08 00 00 00 00 32 03 E8 32"));
  EXPECT_EQ(Entry(list, 1), Hex("04 00 00 00 00 00 00 03 E8"));
  const uint32_t t = w.offsets[kHome][0], d = w.offsets[kDevices][0];
  auto entry = [](uint8_t kind, uint32_t group, uint32_t value) {
    std::vector<uint8_t> e = {kind, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      e[1 + i] = static_cast<uint8_t>(group >> (24 - 8 * i));
      e[5 + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
    return e;
  };
  EXPECT_EQ(Entry(list, 2), entry(5, d, 2));
  EXPECT_EQ(Entry(list, 3), entry(6, d, 0));
  EXPECT_EQ(Entry(list, 4), entry(2, t, w.offsets[kButtons][0]));
  EXPECT_EQ(Entry(list, 5), entry(9, 0, 0xEEEEEEEE));
  EXPECT_EQ(Entry(list, 6), entry(9, t, w.offsets[kPanels][0]));  // the list has its own target
  EXPECT_EQ(Entry(list, 7), entry(3, 0, 0xBBBBBBBB));
}

TEST(KvfRecords, JumpsAndTargetsByFormat) {
  struct Case {
    int row;
    uint32_t format;
    std::vector<uint8_t> entries;  // kinds of the entries written
    uint32_t lastValue;
  };
  // List: [delay, jump SCROLL UP], own target BACKWARD.
  const Case cases[] = {
      {kRowRedidur, 1, {4, 9, 3}, 0xCCCCCCCC},         // everything kept
      {kRowFarvelOld, 0x80001, {4, 0, 0}, 0},          // jump and BACKWARD emptied, still counted
      {kRowQuorin, 0x20001, {4}, 1000},                // no jump actions: neither BACKWARD nor jumps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    KvfHost host(c.row);
    OneButton a("A", NewList({new CDovDelay(1000), new CDovJump(JumpTarget::Special(kJumpScrollUp))},
                             JumpTarget::Special(kJumpBackward)));
    Groups owned;
    owned.section[0] = {a.group};
    host.Open(owned.section[0], {}, {});
    const Written w = WriteInspect(host, WriteOptions{});
    ASSERT_EQ(w.result, kKVFOk);
    const std::vector<uint8_t>& list = w.records[kLists][0];
    ASSERT_EQ(list[1], c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(list[2 + 9 * i], c.entries[i]) << i;
    EXPECT_EQ(BE32At(list, list.size() - 4), c.lastValue);
  }
}

TEST(KvfRecords, LastJumpActionBecomesTheListTarget) {
  KvfHost host(kRowRedidur);
  std::vector<CDovAction*> actions;
  for (int i = 0; i < 253; ++i) actions.push_back(new CDovDelay(static_cast<uint32_t>(i)));
  actions.push_back(new CDovJump(JumpTarget::Special(kJumpMouseMode)));
  OneButton a("A", NewList(actions));
  Groups owned;
  owned.section[0] = {a.group};
  host.Open(owned.section[0], {}, {});
  const Written w = WriteInspect(host, WriteOptions{});
  const std::vector<uint8_t>& list = w.records[kLists][0];
  ASSERT_EQ(list[1], 254);
  EXPECT_EQ(Entry(list, 253), Hex("03 00000000 FFFFFFFF"));
}

// A list of 255 actions that also has a jump target would need 256 entries: the jump target is
// kept and the last action gives way.
TEST(KvfRecords, FullListKeepsItsJumpTarget) {
  KvfHost host(kRowQuorin);
  std::vector<CDovAction*> actions;
  for (int i = 0; i < 255; ++i) actions.push_back(new CDovDelay(static_cast<uint32_t>(i)));
  OneButton a("A", NewList(actions, JumpTarget::Special(kJumpScrollDown)));
  ASSERT_EQ(a.button->GetActionList()->Count(), 255);
  Groups owned;
  owned.section[0] = {a.group};
  host.Open(owned.section[0], {}, {});
  const Written w = WriteInspect(host, WriteOptions{});
  const std::vector<uint8_t>& list = w.records[kLists][0];
  ASSERT_EQ(list[0], 255);
  ASSERT_EQ(list[1], 255);
  EXPECT_EQ(Entry(list, 253), Hex("04 00000000 000000FD"));
  EXPECT_EQ(Entry(list, 254), Hex("03 00000000 DDDDDDDD"));
  const ReadResult r = ReadConfig(w.bytes);
  ASSERT_EQ(r.result, kKVFOk);
  const CDovPanel* panel = r.groups.section[0][0]->Panels()[0];
  const CDovActionList* read = static_cast<const CDovButton*>(panel->GetChild(panel->GetChildSlot(0)))->GetActionList();
  EXPECT_EQ(read->Count(), 254);
  EXPECT_EQ(read->GetJumpTarget(), JumpTarget::Special(kJumpScrollDown));
  // Without a jump target all 255 actions are written.
  a.button->GetActionList()->SetJumpTarget(JumpTarget());
  EXPECT_EQ(WriteInspect(host, WriteOptions{}).records[kLists][0][1], 255);
}

TEST(KvfRecords, AliasesOutsideTheWrittenConfigurationBecomeEmptyEntries) {
  KvfHost host(kRowRedidur);
  OneButton home("home"), device("dev"), tmpl("tmpl");
  tmpl.group->SetTemplate(true);
  auto* notAdded = new CDovDevice();
  auto* list = NewList({new CDovAlias(notAdded), new CDovAlias(tmpl.group, 1), new CDovAlias(tmpl.button),
                        new CDovAlias(home.button), new CDovDelay(5)});
  device.button->SetActionList(list);
  Groups owned;
  owned.section[0] = {home.group};
  owned.section[1] = {device.group, tmpl.group};
  owned.section[2] = {notAdded};
  // The document holds `notAdded`, but it is not written (like a group the writer skips).
  host.Open(owned.section[0], owned.section[1], owned.section[2]);
  CKVFData data;
  data.SetClock(FixedTime);
  data.AddGroup(0, home.group);
  data.AddGroup(1, device.group);
  data.AddGroup(1, tmpl.group);
  CMemoryStream stream;
  ASSERT_EQ(data.Write(stream), kKVFOk);
  const std::vector<uint8_t>& l = data.GetRecords(kLists)[0]->GetData();
  // The device alias of a group not added keeps its place as an empty entry; aliases of template
  // groups are not written at all.
  ASSERT_EQ(l[1], 3);
  EXPECT_EQ(Entry(l, 0), Hex("00 00000000 00000000"));
  EXPECT_EQ(Entry(l, 1)[0], 2);
  EXPECT_EQ(Entry(l, 2), Hex("04 00000000 00000005"));

  // With automatic device aliases, aliases of buttons of the first home group are not written.
  host.scope.autoDeviceAliases = true;
  CKVFData again;
  again.AddGroup(0, home.group);
  again.AddGroup(1, device.group);
  EXPECT_EQ(again.GetRecords(kLists)[0]->GetData()[1], 2);
}

TEST(KvfRecords, IRCodesShareByCodeAndName) {
  KvfHost host(kRowQuorin);
  const std::vector<uint16_t> words = {0, 0x73, 1, 0, 10, 20};
  CDovIRCode* a = RawCode("A", words);
  CDovIRCode* sameAsA = RawCode("A", words, 7, 8, 9, 10);  // other database ids: shared in this format
  CDovIRCode* otherName = RawCode("B", words);
  OneButton g("G", NewList({a, sameAsA, otherName, a}));
  Groups owned;
  owned.section[0] = {g.group};
  host.Open(owned.section[0], {}, {});
  const Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.records[kIRCodes].size(), 2u);
  EXPECT_EQ(BE16At(w.records[kIRCodes][0], 0), 6 + 12);
  const std::vector<uint8_t>& l = w.records[kLists][0];
  EXPECT_EQ(BE32At(l, 2 + 5), w.offsets[kIRCodes][0]);
  EXPECT_EQ(BE32At(l, 11 + 5), w.offsets[kIRCodes][0]);
  EXPECT_EQ(BE32At(l, 20 + 5), w.offsets[kIRCodes][1]);
  EXPECT_EQ(BE32At(l, 29 + 5), w.offsets[kIRCodes][0]);
  // Read back, entries naming one record share one code object.
  const ReadResult r = ReadConfig(w.bytes);
  ASSERT_EQ(r.result, kKVFOk);
  const CDovPanel* panel = r.groups.section[0][0]->Panels()[0];
  const auto& actions = static_cast<const CDovButton*>(panel->GetChild(0))->GetActionList()->Actions();
  ASSERT_EQ(actions.size(), 4u);
  EXPECT_EQ(actions[0], actions[1]);
  EXPECT_EQ(actions[0], actions[3]);
  EXPECT_NE(actions[0], actions[2]);
  EXPECT_EQ(static_cast<const CDovIRCode*>(actions[2])->GetName(false), "B");
}

TEST(KvfRecords, TimersAndBeepsInFormatsWithoutTimers) {
  // A button whose list holds a beep or a timer, written in format 1, gets 0 as its list; the list
  // record is still written. A timer entry there has value 0.
  KvfHost host(kRowRedidur);
  auto* timer = new CDovTimerAction();
  timer->SetAction(new CDovDelay(1), true);
  OneButton a("A", NewList({new CDovBeep(1000, 100, 10)}));
  a.group->SetKeyActionList(0, NewList({timer}));
  a.group->SetTimerGroup(true);
  a.group->SetReadOnly(true);
  Groups owned;
  owned.section[0] = {a.group};
  host.Open(owned.section[0], {}, {});
  const Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.result, kKVFOk);
  EXPECT_TRUE(w.records[kTimers].empty());
  ASSERT_EQ(w.records[kLists].size(), 2u);
  EXPECT_EQ(Entry(w.records[kLists][0], 0), Hex("07 00000000 00000000"));
  EXPECT_EQ(BE32At(w.records[kButtons][0], 4), 0u);
  EXPECT_EQ(w.records[kHome][0][64], 0x01);  // the timer-group bit is cleared
}

TEST(KvfRecords, TimerRecordsChainBackwardsAndSurviveASecondContainer) {
  KvfHost host(kRowQuorin);
  CDovIRCode* code = RawCode("On", {0, 0x73, 1, 0, 1, 2});
  auto makeTimer = [&](int16_t start) {
    auto* t = new CDovTimerAction();
    t->SetTime(start, true);
    t->SetDay(0x7F, true);
    t->SetAction(code, true);
    t->SetTime(1439, false);
    return t;
  };
  OneButton a("A", NewList({makeTimer(0), makeTimer(60)}));
  Groups owned;
  owned.section[0] = {a.group};
  host.Open(owned.section[0], {}, {});
  const Written first = WriteInspect(host, WithCapability(0x20001));
  ASSERT_EQ(first.result, kKVFOk);
  ASSERT_EQ(first.records[kTimers].size(), 2u);
  EXPECT_EQ(BE32At(first.records[kTimers][0], 0), 0u);
  EXPECT_EQ(BE32At(first.records[kTimers][1], 0), first.offsets[kTimers][0]);
  EXPECT_EQ(BE32At(first.bytes, 60), first.offsets[kTimers][1]);
  EXPECT_EQ(std::vector<uint8_t>(first.records[kTimers][1].begin() + 4, first.records[kTimers][1].begin() + 12),
            Hex("7F 00 00 3C 00 00 05 9F"));
  EXPECT_EQ(first.records[kTimers][0][12], 1);
  EXPECT_EQ(BE32At(first.records[kTimers][0], 17), first.offsets[kIRCodes][0]);
  EXPECT_EQ(first.records[kTimers][0][21], 0);  // no stop action
  // The container's links are gone with it: a second write is the same file.
  EXPECT_EQ(WriteInspect(host, WithCapability(0x20001)).bytes, first.bytes);
}

TEST(KvfRecords, ElementRecords) {
  KvfHost host(kRowRedidur);
  OneButton a("A");
  auto* frame = new CDovFrame(200, 100);
  for (int i = 0; i < 255; ++i) frame->AddChild(new CDovButton(5, 5), i % 200, -i);
  a.panel->AddChild(frame, 3, 4);
  auto* hidden = new CDovPanel(240, 219);
  hidden->SetHidden(true);
  a.group->AddPanel(hidden, nullptr, false);
  Groups owned;
  owned.section[0] = {a.group};
  host.Open(owned.section[0], {}, {});
  const Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.result, kKVFOk);
  ASSERT_EQ(w.records[kFrames].size(), 1u);
  const std::vector<uint8_t>& f = w.records[kFrames][0];
  EXPECT_EQ(f.size(), 20u + 2295);
  EXPECT_EQ(f[18], 255);
  EXPECT_EQ(f[19], 255);
  // The last child: x 54, y -254, a button.
  EXPECT_EQ(BE16At(f, 20 + 9 * 254), 54);
  EXPECT_EQ(BE16At(f, 20 + 9 * 254 + 2), 0xFF02);
  EXPECT_EQ(f[20 + 9 * 254 + 8], 1);
  EXPECT_EQ(w.records[kButtons].size(), 256u);
  // Panels: the hidden one without a name has the name word 0x80000000; the first is chained to it.
  ASSERT_EQ(w.records[kPanels].size(), 2u);
  EXPECT_EQ(BE32At(w.records[kPanels][0], 0), w.offsets[kPanels][1]);
  EXPECT_EQ(BE32At(w.records[kPanels][0], 4), w.offsets[kStrings][0]);
  EXPECT_EQ(BE32At(w.records[kPanels][1], 4), 0x80000000u);
  EXPECT_EQ(w.records[kPanels][0].size(), 10u + 9 * 2);
  EXPECT_EQ(BE32At(w.records[kHome][0], 60), w.offsets[kPanels][0]);
}

}  // namespace
}  // namespace kestro::test
