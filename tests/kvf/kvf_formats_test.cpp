// The differences of the format ids 0xA01, 0xB01, 0x60001, 0x60201, 0x60301 and 0x60401, every
// model row reading and writing its own files, and conversions between models.

#include <gtest/gtest.h>

#include "kestro/common/bytes.h"
#include "kvf/kvf_rich.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

// Checks what each model's configuration format stores, drops or converts. A test sets up a host
// for one model row, opens groups in it, writes them, looks at raw record bytes at fixed offsets
// and mostly reads the file back. The constants are record kinds that index both w.records and
// w.offsets, the second index being the record's number within its kind; kinds 2 (timer records)
// and 4 (action lists) appear as bare numbers. Multi-byte values are read big-endian through
// BE16At and BE32At, with the extra word of group records as an exception.
enum { kBitmaps = 0, kIRCodes = 3, kButtons = 5, kFrames = 6, kHome = 8, kDevices = 9 };

// Builds the smallest group with something to write: one panel whose child 0 is a button. Tests
// rely on that position when they cast GetChild(0) to CDovButton. Without a list the button gets
// no actions.
CDovDevice* GroupWithButton(const std::string& name, CDovActionList* list = nullptr) {
  auto* g = new CDovDevice();
  g->SetName(name);
  auto* p = new CDovPanel(240, 219);
  g->AddPanel(p, nullptr, false);
  auto* b = new CDovButton(10, 10);
  p->AddChild(b, 0, 0);
  if (list) b->SetActionList(list);
  return g;
}

TEST(KvfFormats, EveryModelRowReadsAndWritesItsOwnFiles) {
  const CDeviceModelTable table;
  // Row 0 stands for no model: a target of 0 switches conversion off, and a row lookup by format
  // id counts as found only above 0.
  for (int row = 1; row < table.GetModelCount(); ++row) {
    const DeviceModelInfo& model = table.GetModels()[row];
    SCOPED_TRACE(model.name);
    KvfHost host(row);
    RichConfig config;
    BuildRich(host, model.formatId, &config);
    std::vector<uint8_t> first;
    ASSERT_EQ(WriteConfig(host, RichWriteOptions(host, model.formatId), &first), kKVFOk);
    EXPECT_EQ(BE32At(first, 36), model.formatId);
    // Capability bit 0x20000 raises this word from 60 to 64, which takes in the extra word at
    // offset 60 that the timer chain test examines.
    EXPECT_EQ(BE32At(first, 44), (model.capabilities & 0x20000) ? 64u : 60u);
    ReadResult r = ReadConfig(first);
    ASSERT_EQ(r.result, kKVFOk);
    EXPECT_EQ(host.context.CurrentModelRow(), row);
    // The groups just read replace the built ones, so the second write can equal the first only if
    // the reader kept everything the writer stored.
    host.Open(r.groups.section[0], r.groups.section[1], r.groups.section[2]);
    std::vector<uint8_t> second;
    ASSERT_EQ(WriteConfig(host, RichWriteOptions(host, model.formatId), &second), kKVFOk);
    EXPECT_EQ(second, first);
  }
}

// The three codes have equal words and the brand ids 1, 2, 1. Quorin stores no ids, so all three
// share one record; Velmar and Zandor store them, so the first and third share and the second gets
// its own.
TEST(KvfFormats, IRCodesWithDatabaseIdsShareOnlyWithEqualIds) {
  const std::vector<uint16_t> words = {0x8000, 0, 2, 0, 1, 2, 3, 0};
  struct Case {
    int row;
    size_t records;
    uint32_t head;
  };
  for (const Case& c : {Case{kRowQuorin, 1, 6}, Case{kRowVelmar, 2, 12}, Case{kRowZandor, 2, 12}}) {
    KvfHost host(c.row);
    Groups owned;
    // RawCode takes brand, device, function and device type in this order, while the record puts
    // the type before the function: 3, 4 here is stored as 04 03.
    owned.section[1] = {GroupWithButton(
        "D", NewList({RawCode("Db", words, 1, 10, 3, 4), RawCode("Db", words, 2, 10, 3, 4), RawCode("Db", words, 1, 10, 3, 4)}))};
    host.Open({}, owned.section[1], {});
    const Written w = WriteInspect(host, WriteOptions{});
    ASSERT_EQ(w.records[kIRCodes].size(), c.records);
    // The record's first word counts the head and the code: eight words make 16 bytes, so Quorin
    // has 6 + 16 = 22 and the others 12 + 16 = 28.
    EXPECT_EQ(BE16At(w.records[kIRCodes][0], 0), c.head + 16);
    if (c.head == 12) {
      EXPECT_EQ(std::vector<uint8_t>(w.records[kIRCodes][1].begin() + 6, w.records[kIRCodes][1].begin() + 12),
                Hex("0002 000A 04 03"));  // brand, device, device type, function
      const ReadResult r = ReadConfig(w.bytes);
      ASSERT_EQ(r.result, kKVFOk);
      const CDovPanel* p = r.groups.section[1][0]->Panels()[0];
      const auto& actions = static_cast<const CDovButton*>(p->GetChild(0))->GetActionList()->Actions();
      const auto* code = static_cast<const CDovIRCode*>(actions[1]);
      EXPECT_EQ(code->GetBrandId(), 2);
      EXPECT_EQ(code->GetDeviceId(), 10);
      EXPECT_EQ(code->GetDeviceTypeId(), 4);
      EXPECT_EQ(code->GetFunctionId(), 3);
      // Sharing survives the reading: both entries point to the one object made from the shared
      // record, so a change through one shows in the other.
      EXPECT_EQ(actions[0], actions[2]);
    }
  }
}

// Bit 0x01 is read-only, 0x02 timer group and 0x10 needs programming. Zandor keeps all three, 0x10
// + 0x02 + 0x01 = 0x13, Quorin drops the programming bit and gives 0x03, and Brisel, Gantor and
// Redidur keep only 0x01.
TEST(KvfFormats, GroupFlagsByFormat) {
  // A read-only device that needs programming, and in some rows a timer group as well.
  struct Case {
    int row;
    bool timerGroup;
    uint32_t flagsAt;
    uint8_t written;
  };
  const Case cases[] = {
      {kRowVelmar, false, 64, 0x11}, {kRowYondel, false, 64, 0x11}, {kRowZandor, false, 80, 0x11},
      {kRowZandor, true, 80, 0x13},  {kRowBrisel, true, 96, 0x01},  {kRowGantor, true, 96, 0x01},
      {kRowQuorin, true, 64, 0x03},  {kRowRedidur, true, 64, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    KvfHost host(c.row);
    Groups owned;
    CDovDevice* g = GroupWithButton("G");
    g->SetNeedsProgramming(true);
    g->SetReadOnly(true);
    g->SetTimerGroup(c.timerGroup);
    owned.section[1] = {g};
    host.Open({}, owned.section[1], {});
    const Written w = WriteInspect(host, WriteOptions{});
    ASSERT_EQ(w.result, kKVFOk);
    EXPECT_EQ(w.records[kDevices][0][c.flagsAt], c.written);
    const ReadResult r = ReadConfig(w.bytes);
    ASSERT_EQ(r.result, kKVFOk);
    const CDovDevice* read = r.groups.section[1][0];
    EXPECT_TRUE(read->IsReadOnly());
    // The expectation comes from the written byte and not from the flag set above: a flag that the
    // format drops must read back as false, as for Gantor's 0x01.
    EXPECT_EQ(read->NeedsProgramming(), (c.written & 0x10) != 0);
    EXPECT_EQ(read->IsTimerGroup(), (c.written & 0x02) != 0);
  }
}

TEST(KvfFormats, ExtendedGroupRecords) {
  struct Case {
    int row;
    size_t size;
    int rfAt, extraAt;
    std::vector<uint8_t> extraBytes;
    uint32_t extraRead;
  };
  // The extra word is stored lowest byte first, so 0x44332211 becomes 11 22 33 44. Brisel and
  // Gantor have room for two bytes only and return 0x2211.
  const Case cases[] = {
      {kRowBrisel, 100, 97, 98, {0x11, 0x22}, 0x2211},  // the two bytes not stored read as zero
      {kRowGantor, 100, 97, 98, {0x11, 0x22}, 0x2211},
      {kRowYondel, 78, 65, 66, {0x11, 0x22, 0x33, 0x44}, 0x44332211},
      {kRowZandor, 86, 81, 82, {0x11, 0x22, 0x33, 0x44}, 0x44332211},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    KvfHost host(c.row);
    Groups owned;
    CDovDevice* g = GroupWithButton("G");
    g->SetRFSetting(7);
    g->SetExtraWord(0x44332211);
    owned.section[1] = {g};
    host.Open({}, owned.section[1], {});
    Written w = WriteInspect(host, WriteOptions{});
    ASSERT_EQ(w.result, kKVFOk);
    const std::vector<uint8_t>& rec = w.records[kDevices][0];
    ASSERT_EQ(rec.size(), c.size);
    EXPECT_EQ(rec[static_cast<size_t>(c.rfAt)], 7);
    EXPECT_EQ(std::vector<uint8_t>(rec.begin() + c.extraAt, rec.begin() + c.extraAt + static_cast<long>(c.extraBytes.size())),
              c.extraBytes);
    // Only Yondel's record has this size. Its extra word ends at 66 + 4 = 70, which leaves eight
    // reserved bytes up to 78, written as zero.
    if (c.size == 78) {
      EXPECT_EQ(std::vector<uint8_t>(rec.begin() + 70, rec.end()), std::vector<uint8_t>(8, 0));
      // The reader ignores the reserved bytes.
      for (uint32_t i = 70; i < 78; ++i) w.bytes[w.offsets[kDevices][0] + i] = 0xA5;
    }
    const ReadResult r = ReadConfig(w.bytes);
    ASSERT_EQ(r.result, kKVFOk);
    EXPECT_EQ(r.groups.section[1][0]->GetRFSetting(), 7);
    EXPECT_EQ(r.groups.section[1][0]->GetExtraWord(), c.extraRead);
  }
}

TEST(KvfFormats, Zandor60301KeepsTheLabelsOfKeys0178Only) {
  KvfHost host(kRowZandor);
  Groups owned;
  CDovDevice* g = GroupWithButton("G");
  // Key 3 gets a label as well, so its absence after reading shows that the format dropped it.
  for (int key : {0, 1, 3, 7, 8}) g->SetKeyLabel(key, "L" + std::to_string(key));
  owned.section[1] = {g};
  host.Open({}, owned.section[1], {});
  const Written w = WriteInspect(host, WriteOptions{});
  const ReadResult r = ReadConfig(w.bytes);
  ASSERT_EQ(r.result, kKVFOk);
  const CDovDevice* read = r.groups.section[1][0];
  for (int key : {0, 1, 7, 8}) EXPECT_EQ(read->GetStoredKeyLabel(key), "L" + std::to_string(key));
  // GetStoredKeyLabel shows what was really kept, here nothing, while GetKeyLabel falls back to
  // the model's name for the key.
  EXPECT_EQ(read->GetStoredKeyLabel(3), "");
  EXPECT_EQ(read->GetKeyLabel(3), "Vol+");  // the model's key name
}

TEST(KvfFormats, TimerChainWordOnlyWhereTheWriterKeepsIt) {
  struct Case {
    int row;
    uint32_t format;
    bool timerRecord, word60;
  };
  const Case cases[] = {
      {kRowZandor, 0x60301, true, true},
      {kRowVelmar, 0x60001, true, true},
      {kRowBrisel, 0xA01, false, false},  // kind-7 entry with value 0, word 60 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    KvfHost host(c.row);
    auto* timer = new CDovTimerAction();
    timer->SetAction(new CDovDelay(5), true);
    Groups owned;
    CDovDevice* g = GroupWithButton("G");
    g->SetKeyActionList(0, NewList({timer}));
    owned.section[1] = {g};
    host.Open({}, owned.section[1], {});
    // The model's own capabilities bring the word at 44 to 64 in all three rows. That is asserted
    // first, since the word at 60 lies outside a header of 60 bytes.
    const Written w = WriteInspect(host, WithCapability(host.context.CurrentModel().capabilities));
    ASSERT_EQ(w.result, kKVFOk);
    ASSERT_EQ(BE32At(w.bytes, 44), 64u);
    EXPECT_EQ(w.records[2].size(), c.timerRecord ? 1u : 0u);
    EXPECT_EQ(BE32At(w.bytes, 60), c.word60 ? w.offsets[2][0] : 0u);
    const std::vector<uint8_t>& list = w.records[4][0];
    // Byte 2 is the kind of the list's first entry, 7 for a timer, and the word at 7 is its value:
    // the file offset of the timer record, or 0 where the format writes none.
    EXPECT_EQ(list[2], 7);
    EXPECT_EQ(BE32At(list, 7), c.timerRecord ? w.offsets[2][0] : 0u);
  }
}

TEST(KvfFormats, ColourButtonAndFrameRecords) {
  KvfHost host(kRowGantor);
  Groups owned;
  CDovDevice* g = GroupWithButton("G");
  CDovPanel* panel = g->Panels()[0];
  auto* button = static_cast<CDovButton*>(panel->GetChild(0));
  button->SetColour(false, false, kColourFill, 215);
  button->SetColour(false, false, kColourText, 0);
  auto* frame = new CDovFrame(30, 30);
  frame->SetColour(kColourFill, 1);
  frame->SetColour(kColourLight, 2);
  frame->SetColour(kColourDark, 3);
  frame->SetColour(kColourText, 4);
  frame->AddChild(new CDovButton(3, 3), 1, 2);
  panel->AddChild(frame, 0, 0);
  owned.section[0] = {g};
  host.Open(owned.section[0], {}, {});
  const Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.result, kKVFOk);
  const std::vector<uint8_t>& b = w.records[kButtons][0];
  ASSERT_EQ(b.size(), 50u);
  EXPECT_EQ(b[34], 0x00);
  // 0xD7 is the fill colour 215 set above; the text colour 0 comes three bytes earlier, at 34.
  EXPECT_EQ(b[37], 0xD7);
  const std::vector<uint8_t>& f = w.records[kFrames][0];
  // A frame record has 23 fixed bytes and then 9 for each child, so one child gives 32 bytes, with
  // the child's kind in the last, at 31.
  ASSERT_EQ(f.size(), 23u + 9);
  // The first four bytes are the colours in the order text, dark, light, fill, the reverse of the
  // order in which they were set.
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 17, f.begin() + 23), Hex("04 03 02 01 01 01"));
  EXPECT_EQ(BE16At(f, 23), 1);  // the child at 1, 2, a button
  EXPECT_EQ(BE16At(f, 25), 2);
  EXPECT_EQ(f[31], 1);
}

TEST(KvfFormats, ConversionsBetweenGreyAndColourModels) {
  // A grey Velmar configuration read into the colour Zandor model and written as 0x60301.
  std::vector<uint8_t> grey;
  {
    // The block ends the Velmar host before the Zandor host is made. ReadConfig takes no host, yet
    // turns grey levels into the colours of the model set up at that time.
    KvfHost host(kRowVelmar);
    RichConfig config;
    BuildRich(host, 0x60001, &config);
    ASSERT_EQ(WriteConfig(host, RichWriteOptions(host, 0x60001), &grey), kKVFOk);
  }
  KvfHost host(kRowZandor);
  ReadResult r = ReadConfig(grey);
  ASSERT_EQ(r.result, kKVFOk);
  const CDovButton* power = static_cast<const CDovButton*>(r.groups.section[0][0]->Panels()[0]->GetChild(0));
  EXPECT_EQ(power->GetColour(false, false, kColourFill), 215u);  // level 3 in the default conversion
  host.Open(r.groups.section[0], r.groups.section[1], r.groups.section[2]);
  Written colour = WriteInspect(host, WithCapability(0x20001));
  ASSERT_EQ(colour.result, kKVFOk);
  EXPECT_EQ(BE32At(colour.bytes, 36), 0x60301u);
  ASSERT_FALSE(colour.records[kBitmaps].empty());
  // Byte 7 of a bitmap record tells its form, 1 for colour and 0 for grey, and the button record
  // changes with it, from 38 bytes in grey to 50 in colour.
  EXPECT_EQ(colour.records[kBitmaps][0][7], 1);  // colour form
  EXPECT_EQ(colour.records[kButtons][0].size(), 50u);
  EXPECT_EQ(colour.records[kButtons][0][37], 215);

  // And back: the colour file read into Velmar written as 0x60001 has the grey forms again.
  KvfHost back(kRowVelmar);
  ReadResult r2 = ReadConfig(colour.bytes);
  ASSERT_EQ(r2.result, kKVFOk);
  back.Open(r2.groups.section[0], r2.groups.section[1], r2.groups.section[2]);
  const Written again = WriteInspect(back, WithCapability(0x20001));
  ASSERT_EQ(again.result, kKVFOk);
  EXPECT_EQ(again.records[kBitmaps][0][7], 0);
  EXPECT_EQ(again.records[kButtons][0].size(), 38u);
  // The grey fill level occupies the top two bits, so the shift gives 0 to 3. Level 3 became
  // colour 215 on the way out and must return as 3.
  EXPECT_EQ(again.records[kButtons][0][34] >> 6, 3);  // fill back to level 3
}

TEST(KvfFormats, ConversionTargetChoosesTheFormatAndTheJumpRules) {
  // Gantor current (jump actions), Quorin the target (no jump actions): a new container takes the
  // target's format id and jump actions are not written.
  KvfHost host(kRowGantor);
  // The target row outranks the current one for both the format id and the choice of actions to
  // write, so it has to be set before the container is made.
  host.context.target = kRowQuorin;
  CKVFData data;
  EXPECT_EQ(data.GetFormatId(), 0x20001u);
  Groups owned;
  owned.section[0] = {GroupWithButton("G", NewList({new CDovJump(JumpTarget::Special(kJumpScrollUp))}))};
  host.Open(owned.section[0], {}, {});
  const Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.result, kKVFOk);
  // The jump was the list's only action, so leaving it out gives an empty list and a 0 here.
  EXPECT_EQ(w.records[4][0][1], 0);
  host.context.target = 0;
  // With the target cleared, Gantor's own rules apply again to the same open group, and the first
  // entry has kind 3, a jump.
  EXPECT_EQ(WriteInspect(host, WriteOptions{}).records[4][0][2], 3);  // the last jump, as the target
}

}  // namespace
}  // namespace kestro::test
