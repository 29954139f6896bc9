// The reader: result codes, progress, the model questions, sharing of decoded objects, and damaged
// files that must end in result 5 instead of a hang, a crash or a leak.

#include <gtest/gtest.h>

#include "kestro/common/bytes.h"
#include "kvf/kvf_rich.h"
#include "kvf/kvf_test_util.h"
#include "support/test_support.h"

namespace kestro::test {
namespace {

enum { kBitmaps = 0, kStrings = 1, kTimers = 2, kIRCodes = 3, kLists = 4, kButtons = 5, kFrames = 6, kPanels = 7, kHome = 8,
       kDevices = 9, kMacros = 10 };

std::vector<uint8_t> EmptyFile() { return ReadFileBytes(Fixture("kvf/empty_fmt1_cap1.kvf")); }

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { WriteBE32(bytes.data() + at, value); }

CDovButton* ChildButton(const CDovFrame* frame, int z) {
  return static_cast<CDovButton*>(frame->GetChild(frame->GetChildSlot(z)));
}

// A group named `name` with panels named after it and one button on each.
CDovDevice* GroupWithPanels(const std::string& name, int panels) {
  auto* g = new CDovDevice();
  g->SetName(name);
  for (int i = 0; i < panels; ++i) {
    auto* p = new CDovPanel(240, 219);
    p->SetName(name + std::to_string(i));
    p->AddChild(new CDovButton(10, 10), 0, 0);
    g->AddPanel(p, nullptr, false);
  }
  return g;
}

TEST(KvfRead, ResultCodesOfDamagedHeaders) {
  KvfHost host(kRowRedidur);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int viaContainer, viaCodec;
  };
  std::vector<uint8_t> cut = EmptyFile();
  cut.resize(40);
  std::vector<uint8_t> marker = EmptyFile();
  marker[34] = 'G';
  std::vector<uint8_t> noBit0 = EmptyFile();
  Put32(noBit0, 36, 0x20000);
  std::vector<uint8_t> longer = EmptyFile();
  Put32(longer, 40, 73);
  std::vector<uint8_t> exact = EmptyFile();
  Put32(exact, 40, 72);
  std::vector<uint8_t> unknown = EmptyFile();
  Put32(unknown, 36, 0x123);
  std::vector<uint8_t> noModel = EmptyFile();
  Put32(noModel, 36, 0x60401);
  const Case cases[] = {
      {"cut at 40 bytes", cut, kKVFShortHeader, kKVFShortHeader},
      {"cut at 20 bytes", std::vector<uint8_t>(cut.begin(), cut.begin() + 20), kKVFBadRecord, kKVFShortHeader},
      {"no marker", marker, kKVFNoMarker, kKVFNoMarker},
      {"format id 0x20000", noBit0, kKVFBadRecord, kKVFNoFormatBit},
      {"size word beyond the file", longer, kKVFTooLarge, kKVFTooLarge},
      {"size word at the file's length", exact, kKVFOk, kKVFOk},
      {"format id of no model", unknown, kKVFBadRecord, kKVFOk},
      {"0x60401: a codec but no model row", noModel, kKVFBadRecord, kKVFOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadConfig(c.bytes).result, c.viaContainer);
    EXPECT_EQ(ReadWithCodec(1, c.bytes).result, c.viaCodec);
  }
  EXPECT_EQ(CKVFCodec::Create(0x123, *std::make_unique<CKVFData>()), nullptr);
}

TEST(KvfRead, ProgressOfTheEmptyFileAndOfThreeGroups) {
  KvfHost host(kRowRedidur);
  std::vector<int> seen;
  auto record = [&](int v) { seen.push_back(v); return true; };
  ASSERT_EQ(ReadWithCodec(1, EmptyFile(), record).result, kKVFOk);
  EXPECT_EQ(seen, (std::vector<int>{5, 5, 5, 5, 100}));
  seen.clear();
  ASSERT_EQ(ReadConfig(EmptyFile(), record).result, kKVFOk);
  EXPECT_EQ(seen, (std::vector<int>{5, 5, 5, 5, 5, 100, 100}));

  Groups owned;
  owned.section[0] = {GroupWithPanels("H", 1)};
  owned.section[1] = {GroupWithPanels("D", 1)};
  owned.section[2] = {GroupWithPanels("M", 0)};
  host.Open(owned.section[0], owned.section[1], owned.section[2]);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, WriteOptions{}, &bytes), kKVFOk);
  seen.clear();
  const ReadResult r = ReadWithCodec(1, bytes, record);
  ASSERT_EQ(r.result, kKVFOk);
  EXPECT_EQ(seen, (std::vector<int>{5, 5, 35, 35, 65, 65, 95, 100}));

  // After a failed or a cancelled section every remaining section still reports once.
  std::vector<uint8_t> badSystem = EmptyFile();
  Put32(badSystem, 44, 0xFFFFFF00);  // the system record lies beyond the file
  std::vector<uint8_t> noMarker = EmptyFile();
  noMarker[32] = 'X';
  const struct {
    const char* what;
    const std::vector<uint8_t>& file;
    int stop;
    int result;
    std::vector<int> calls;
  } failures[] = {
      {"bad system record", badSystem, -1, kKVFBadRecord, {5, 5, 5, 5, 101}},
      {"no marker", noMarker, -1, kKVFNoMarker, {5, 5, 5, 5, 101}},
      {"cancel at 35", bytes, 35, kKVFCancelled, {5, 5, 35, 35, 35, 101}},
      {"cancel at 65", bytes, 65, kKVFCancelled, {5, 5, 35, 35, 65, 65, 101}},
      {"cancel at 5", bytes, 5, kKVFCancelled, {5, 101}},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    seen.clear();
    EXPECT_EQ(ReadWithCodec(1, f.file, [&](int v) { seen.push_back(v); return v != f.stop; }).result, f.result);
    EXPECT_EQ(seen, f.calls);
  }

  // Cancelling: result 8 and nothing reaches the caller.
  for (int stop : {5, 35, 95, 100}) {
    seen.clear();
    const ReadResult c = ReadConfig(bytes, [&](int v) { seen.push_back(v); return v != stop; });
    EXPECT_EQ(c.result, kKVFCancelled) << stop;
    EXPECT_TRUE(c.groups.section[0].empty());
  }
}

TEST(KvfRead, ModelQuestionsGoThroughTheContext) {
  // A grey file read into the colour model: the conversion dialog is offered once when allowed.
  struct Case {
    int currentRow;
    bool offer;
    int dialogs;
  };
  const Case cases[] = {{kRowZandor, true, 1}, {kRowZandor, false, 0}, {kRowVelmar, true, 0}};
  std::vector<uint8_t> grey = EmptyFile();
  Put32(grey, 36, 0x20001);
  for (const Case& c : cases) {
    KvfHost host(c.currentRow);
    host.context.offerConversion = c.offer;
    ASSERT_EQ(ReadConfig(grey).result, kKVFOk);
    EXPECT_EQ(host.context.matchedFormats, std::vector<uint32_t>{0x20001});
    EXPECT_EQ(host.context.conversionDialogs, c.dialogs);
    EXPECT_EQ(host.context.previewClears, 1);
    EXPECT_EQ(host.context.loadModels, std::vector<int32_t>{0});
    EXPECT_EQ(host.context.ReadingModelRow(), 0);
  }
  // A colour file into the colour model asks nothing; an unknown format asks no model question.
  KvfHost host(kRowZandor);
  host.context.offerConversion = true;
  std::vector<uint8_t> colour = EmptyFile();
  Put32(colour, 36, 0x60301);
  ASSERT_EQ(ReadConfig(colour).result, kKVFBadRecord);  // 60-byte header but the 16-byte system record
  EXPECT_EQ(host.context.conversionDialogs, 0);
  std::vector<uint8_t> unknown = EmptyFile();
  Put32(unknown, 36, 0x123);
  ASSERT_EQ(ReadConfig(unknown).result, kKVFBadRecord);
  EXPECT_EQ(host.context.matchedFormats.size(), 1u);
}

TEST(KvfRead, FileOfASmallerScreenMovesPanelChildrenDown) {
  // A Quorin file (219 lines) read after the model question switched to... the same height: no
  // move; read into the 270-line Brisel model: elements placed on panels move 25 pixels down.
  KvfHost writer(kRowQuorin);
  Groups owned;
  owned.section[0] = {GroupWithPanels("H", 1)};
  writer.Open(owned.section[0], {}, {});
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(writer, WriteOptions{}, &bytes), kKVFOk);
  KvfHost reader(kRowBrisel);
  const ReadResult r = ReadConfig(bytes);
  ASSERT_EQ(r.result, kKVFOk);
  const CDovPanel* panel = r.groups.section[0][0]->Panels()[0];
  EXPECT_EQ(panel->GetHeight(), 270);
  EXPECT_EQ(panel->GetChildY(panel->GetChildSlot(0)), 25);
}

TEST(KvfRead, SharedObjectsAreDecodedOnce) {
  KvfHost host(kRowRedidur);
  CDovDevice* a = GroupWithPanels("A", 1);
  CDovDevice* b = GroupWithPanels("B", 2);
  CDovButton* target = ChildButton(b->Panels()[0], 0);
  CDovPanel* bSecond = b->Panels()[1];
  // A's button: an alias of B's first button and a jump to B's second panel (decoded before B).
  ChildButton(a->Panels()[0], 0)->SetActionList(NewList({new CDovAlias(target)}, JumpTarget(bSecond)));
  Groups owned;
  owned.section[0] = {a};
  owned.section[1] = {b};
  host.Open(owned.section[0], owned.section[1], {});
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, WriteOptions{}, &bytes), kKVFOk);
  const ReadResult r = ReadConfig(bytes);
  ASSERT_EQ(r.result, kKVFOk);
  const CDovDevice* ra = r.groups.section[0][0];
  const CDovDevice* rb = r.groups.section[1][0];
  ASSERT_EQ(rb->Panels().size(), 2u);
  const CDovActionList* list = ChildButton(ra->Panels()[0], 0)->GetActionList();
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(static_cast<const CDovAlias*>(list->Actions()[0])->GetButton(), ChildButton(rb->Panels()[0], 0));
  EXPECT_EQ(list->GetJumpTarget().GetPanel(), rb->Panels()[1]);
  EXPECT_EQ(rb->Panels()[1]->GetGroup(), rb);
  EXPECT_EQ(rb->Panels()[1]->GetChildCount(), 1);  // its children were read once
}

TEST(KvfRead, HiddenGroupsAreSkippedAndWhatPointsIntoThemIsDropped) {
  KvfHost host(kRowRedidur);
  CDovDevice* a = GroupWithPanels("A", 1);
  CDovDevice* hidden = GroupWithPanels("Hidden", 1);
  CDovDevice* c = GroupWithPanels("C", 0);
  ChildButton(a->Panels()[0], 0)
      ->SetActionList(NewList({new CDovAlias(ChildButton(hidden->Panels()[0], 0)), new CDovAlias(hidden),
                               new CDovJump(JumpTarget(hidden->Panels()[0])), new CDovDelay(7)},
                              JumpTarget(hidden->Panels()[0])));
  Groups owned;
  owned.section[1] = {a, hidden, c};
  host.Open({}, owned.section[1], {});
  Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.result, kKVFOk);
  w.bytes[w.offsets[kDevices][1] + 64] |= 0x80;  // the remote has hidden the second device
  const ReadResult r = ReadConfig(w.bytes);
  ASSERT_EQ(r.result, kKVFOk);
  ASSERT_EQ(r.groups.section[1].size(), 2u);
  EXPECT_EQ(r.groups.section[1][1]->GetName(), "C");
  const CDovActionList* list = ChildButton(r.groups.section[1][0]->Panels()[0], 0)->GetActionList();
  ASSERT_EQ(list->Count(), 1);  // alias, device alias and jump into the hidden group are gone
  EXPECT_EQ(list->Actions()[0]->GetKind(), ActionKind::Delay);
  EXPECT_TRUE(list->GetJumpTarget().IsNone());
}

TEST(KvfRead, MissingFontsFallBackAndWarnOnce) {
  KvfHost host(kRowRedidur);
  CDovDevice* g = GroupWithPanels("G", 1);
  ChildButton(g->Panels()[0], 0)->SetFont(9);
  auto* frame = new CDovFrame(20, 20);
  frame->SetFont(7);
  g->Panels()[0]->AddChild(frame, 0, 0);
  Groups owned;
  owned.section[0] = {g};
  host.Open(owned.section[0], {}, {});
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, WriteOptions{}, &bytes), kKVFOk);
  host.context.fonts = 6;
  const ReadResult r = ReadConfig(bytes);
  ASSERT_EQ(r.result, kKVFOk);
  EXPECT_FALSE(r.fontsAvailable);
  const CDovPanel* panel = r.groups.section[0][0]->Panels()[0];
  EXPECT_EQ(ChildButton(panel, 0)->GetFont(), 6);
  EXPECT_EQ(static_cast<const CDovFrame*>(panel->GetChild(panel->GetChildSlot(1)))->GetFont(), 6);
  ASSERT_EQ(host.notifier.messages.size(), 1u);
  EXPECT_EQ(host.notifier.messages[0].id, 57398u);
  EXPECT_EQ(host.notifier.messages[0].text, "Some font(s) in RC device configuration not available");
  EXPECT_EQ(host.notifier.messages[0].icon, IModelNotifier::Icon::Warning);
}

// ---- Damaged files ----

class KvfDamaged : public ::testing::Test {
 protected:
  KvfDamaged() : host(kRowQuorin) {}
  // Two home groups (2 panels each), one device; the first panel holds a frame holding a frame
  // holding a button; the device's key list 0 holds a timer.
  void SetUp() override {
    CDovDevice* h1 = GroupWithPanels("H1", 2);
    CDovDevice* h2 = GroupWithPanels("H2", 2);
    CDovDevice* d = GroupWithPanels("D", 1);
    auto* outer = new CDovFrame(100, 100);
    auto* inner = new CDovFrame(50, 50);
    inner->AddChild(new CDovButton(5, 5), 1, 1);
    outer->AddChild(inner, 2, 2);
    h1->Panels()[0]->AddChild(outer, 0, 50);
    auto* timer = new CDovTimerAction();
    timer->SetAction(new CDovDelay(1), true);
    d->SetKeyActionList(0, NewList({timer, new CDovDelay(2)}));
    owned.section[0] = {h1, h2};
    owned.section[1] = {d};
    host.Open(owned.section[0], owned.section[1], {});
    w = WriteInspect(host, WithCapability(0x20001));
    ASSERT_EQ(w.result, kKVFOk);
    ASSERT_EQ(w.records[kFrames].size(), 2u);
    ASSERT_EQ(w.records[kTimers].size(), 1u);
  }
  // Reads with and without a progress callback (the group count walks the chains too).
  void ExpectBad(std::vector<uint8_t> bytes) {
    EXPECT_EQ(ReadConfig(bytes).result, kKVFBadRecord);
    const ReadResult r = ReadConfig(bytes, [](int) { return true; });
    EXPECT_EQ(r.result, kKVFBadRecord);
    EXPECT_TRUE(r.groups.section[0].empty() && r.groups.section[1].empty());
  }
  uint32_t Home(int i) const { return w.offsets[kHome][static_cast<size_t>(i)]; }
  uint32_t Panel(int i) const { return w.offsets[kPanels][static_cast<size_t>(i)]; }

  KvfHost host;
  Groups owned;
  Written w;
};

TEST_F(KvfDamaged, TheUndamagedFileReads) {
  const ReadResult r = ReadConfig(w.bytes, [](int) { return true; });
  ASSERT_EQ(r.result, kKVFOk);
  EXPECT_EQ(r.groups.section[0].size(), 2u);
}

TEST_F(KvfDamaged, GroupChainComingBack) {
  std::vector<uint8_t> b = w.bytes;
  Put32(b, Home(1), Home(0));
  ExpectBad(b);
}

TEST_F(KvfDamaged, GroupOnTwoSectionChains) {
  std::vector<uint8_t> b = w.bytes;
  Put32(b, 52, Home(1));  // the device chain starts at the second home group
  ExpectBad(b);
}

TEST_F(KvfDamaged, PanelChainComingBack) {
  std::vector<uint8_t> b = w.bytes;
  Put32(b, Panel(1), Panel(0));
  ExpectBad(b);
}

TEST_F(KvfDamaged, PanelOnTheChainsOfTwoGroups) {
  std::vector<uint8_t> b = w.bytes;
  Put32(b, Home(1) + 60, Panel(1));  // H2's first panel is H1's second one
  ExpectBad(b);
}

TEST_F(KvfDamaged, FrameInsideItselfOrItsAncestor) {
  const uint32_t outer = w.offsets[kFrames][0], inner = w.offsets[kFrames][1];
  // The outer frame's only child is the inner frame (written after it); the inner one holds the
  // button.
  for (uint32_t target : {inner, outer}) {
    std::vector<uint8_t> b = w.bytes;
    Put32(b, inner + 20 + 4, target);
    b[inner + 20 + 8] = 0;
    ExpectBad(b);
  }
}

TEST_F(KvfDamaged, TimerLeadingBackToItselfAndTargetsWithoutAList) {
  const uint32_t timer = w.offsets[kTimers][0];
  const uint8_t kinds[] = {7, 3, 9};  // itself; a list's jump target; a jump on a model without jumps
  for (uint8_t kind : kinds) {
    std::vector<uint8_t> b = w.bytes;
    b[timer + 12] = kind;
    Put32(b, timer + 17, kind == 7 ? timer : 0xFFFFFFFF);
    ExpectBad(b);
  }
}

TEST_F(KvfDamaged, BadRecordsAndOffsets) {
  const uint32_t list = w.offsets[kLists][0];
  struct Patch {
    const char* what;
    uint32_t at;
    std::vector<uint8_t> bytes;
  };
  auto be32 = [](uint32_t v) {
    return std::vector<uint8_t>{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  };
  const std::vector<Patch> patches = {
      {"action kind 10", list + 2, {10}},
      {"a list beyond the file", w.offsets[kDevices][0] + 20, be32(0x7FFFFFF0)},
      {"a list count past the end of the file", list + 1, {0xFF}},
      {"a string beyond the file", Home(0) + 4, be32(static_cast<uint32_t>(w.bytes.size()))},
      // The first panel's button entry names the panel itself, already decoded as a panel.
      {"a button where a panel is", Panel(0) + 10 + 4, be32(Panel(0))},
      {"a panel chain leading into the header", Home(0) + 60, be32(20)},
  };
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    std::vector<uint8_t> b = w.bytes;
    std::copy(p.bytes.begin(), p.bytes.end(), b.begin() + p.at);
    ExpectBad(b);
  }
}

TEST_F(KvfDamaged, ShortIRCodeRecord) {
  KvfHost other(kRowQuorin);
  CDovDevice* g = GroupWithPanels("G", 0);
  g->SetActionList(NewList({RawCode("x", {0, 0x73, 1, 0, 1, 1})}));
  Groups mine;
  mine.section[1] = {g};
  other.Open({}, mine.section[1], {});
  const Written ir = WriteInspect(other, WriteOptions{});
  for (uint16_t length : {5, 6 + 1033}) {
    std::vector<uint8_t> b = ir.bytes;
    WriteBE16(b.data() + ir.offsets[kIRCodes][0], length);
    EXPECT_EQ(ReadConfig(b).result, kKVFBadRecord) << length;
  }
}

// An IR code whose once and repeat counts ask for more pairs than its record holds, and a picture
// without rows, are damaged records: the reader refuses them rather than writing them back as
// records that contradict themselves.
TEST(KvfReadDamagedRecords, IRCodeCountsBeyondTheRecordAndPicturesWithoutRows) {
  KvfHost host(kRowZandor);
  RichConfig config;
  BuildRich(host, 0x60301, &config);
  const Written w = WriteInspect(host, RichWriteOptions(host, 0x60301));
  ASSERT_EQ(w.result, kKVFOk);
  ASSERT_EQ(ReadConfig(w.bytes).result, kKVFOk);
  ASSERT_FALSE(w.offsets[kIRCodes].empty());
  ASSERT_FALSE(w.offsets[kBitmaps].empty());
  const uint32_t code = w.offsets[kIRCodes][0];
  const uint32_t length = BE16At(w.bytes, code);
  // The code part behind the 12-byte head: words 2 and 3 are the once and repeat counts.
  const uint32_t once = BE16At(w.bytes, code + 12 + 4), repeat = BE16At(w.bytes, code + 12 + 6);
  ASSERT_EQ((once + repeat) * 4 + 8, length - 12) << "the written record holds exactly its pairs";
  struct Case {
    const char* what;
    uint32_t at;
    uint16_t value;
  };
  const Case cases[] = {
      {"one pair more than the record holds", code + 12 + 4, static_cast<uint16_t>(once + 1)},
      {"a once count of 256", code + 12 + 4, 256},
      {"a repeat count of 0xFFFF", code + 12 + 6, 0xFFFF},
      {"a picture of height 0", w.offsets[kBitmaps][0] + 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = w.bytes;
    WriteBE16(b.data() + c.at, c.value);
    EXPECT_EQ(ReadConfig(b).result, kKVFBadRecord);
  }
}

TEST(KvfReadLimits, NestingAndRunawayWorkEndInBadRecord) {
  KvfHost host(kRowQuorin);
  // Frames nested deeper than the reader accepts.
  auto* g = new CDovDevice();
  auto* panel = new CDovPanel(240, 219);
  g->AddPanel(panel, nullptr, false);
  CDovFrame* parent = panel;
  for (int i = 0; i < CKVFCodec::kMaxDecodeDepth + 10; ++i) {
    auto* f = new CDovFrame(10, 10);
    parent->AddChild(f, 0, 0);
    parent = f;
  }
  Groups owned;
  owned.section[0] = {g};
  host.Open(owned.section[0], {}, {});
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, WriteOptions{}, &bytes), kKVFOk);
  EXPECT_EQ(ReadConfig(bytes).result, kKVFBadRecord);

  // Frames whose 255 child entries all name the frame one level in: a small file that would
  // expand to 255^8 frames. Built as a chain of frames with 254 buttons each, then patched.
  auto* g2 = new CDovDevice();
  auto* panel2 = new CDovPanel(240, 219);
  g2->AddPanel(panel2, nullptr, false);
  CDovFrame* outer = panel2;
  for (int depth = 0; depth < 9; ++depth) {
    auto* f = new CDovFrame(10, 10);
    outer->AddChild(f, 0, 0);
    if (depth > 0) {
      for (int i = 0; i < 254; ++i) outer->AddChild(new CDovButton(1, 1), 0, 0);
    }
    outer = f;
  }
  outer->AddChild(new CDovButton(1, 1), 0, 0);
  owned.Clear();
  owned.section[0] = {g2};
  host.Open(owned.section[0], {}, {});
  Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.result, kKVFOk);
  ASSERT_EQ(w.records[6].size(), 9u);  // outermost first
  for (size_t k = 0; k + 1 < 9; ++k) {
    ASSERT_EQ(w.records[6][k].size(), 20u + 9 * 255);
    for (uint32_t i = 0; i < 255; ++i) {
      const uint32_t entry = w.offsets[6][k] + 20 + 9 * i;
      WriteBE32(w.bytes.data() + entry + 4, w.offsets[6][k + 1]);
      w.bytes[entry + 8] = 0;
    }
  }
  bytes = w.bytes;
  EXPECT_LT(bytes.size(), 100000u);
  EXPECT_EQ(ReadConfig(bytes).result, kKVFBadRecord);
}

TEST(KvfReadLimits, AListSharedByManyButtonsStillReads) {
  KvfHost host(kRowQuorin);
  std::vector<CDovAction*> delays;
  for (int i = 0; i < 255; ++i) delays.push_back(new CDovDelay(static_cast<uint32_t>(i)));
  CDovActionList* shared = NewList(delays);
  auto* g = new CDovDevice();
  for (int p = 0; p < 4; ++p) {
    auto* panel = new CDovPanel(240, 219);
    for (int i = 0; i < 50; ++i) {
      auto* b = new CDovButton(4, 4);
      b->SetActionList(shared);
      panel->AddChild(b, i, 0);
    }
    g->AddPanel(panel, nullptr, false);
  }
  Groups owned;
  owned.section[0] = {g};
  host.Open(owned.section[0], {}, {});
  const Written w = WriteInspect(host, WriteOptions{});
  ASSERT_EQ(w.records[kLists].size(), 1u);
  const ReadResult r = ReadConfig(w.bytes);
  ASSERT_EQ(r.result, kKVFOk);
  const CDovPanel* last = r.groups.section[0][0]->Panels()[3];
  EXPECT_EQ(ChildButton(last, 49)->GetActionList()->Count(), 255);
}

// A stream whose medium fails after a number of bytes.
class FailingStream : public CMemoryStream {
 public:
  FailingStream(const std::vector<uint8_t>& bytes, size_t failAfter)
      : CMemoryStream(bytes.data(), bytes.size()), left_(failAfter) {}
  size_t Read(void* data, size_t size) override {
    if (size > left_) throw StreamError("medium failed");
    left_ -= size;
    return CMemoryStream::Read(data, size);
  }

 private:
  size_t left_;
};

// Jumps and aliases that come back to where they started are followed one hop at a time and bind
// to the objects already read: a ring of pages each jumping to the next, the last to the first, and
// a ring of groups whose button aliases the next group's, each with a button that also aliases
// itself. Both rings are longer than the reader's nesting bound. Read in the grey and the colour
// layout, with a progress callback too (its first pass counts the groups without decoding them).
TEST(KvfReadLimits, RingsOfJumpsAndAliasesBindToTheObjectsRead) {
  struct Ring {
    const char* what;
    bool alias;
    int length;
  };
  const Ring rings[] = {{"pages", false, 500}, {"groups", true, 300}};
  for (const Ring& ring : rings) {
    for (int row : {kRowQuorin, kRowZandor}) {
      for (bool progress : {false, true}) {
        SCOPED_TRACE(std::string(ring.what) + ", model row " + std::to_string(row) +
                     (progress ? ", with progress" : ""));
        KvfHost host(row);
        Groups owned;
        std::vector<CDovButton*> buttons;
        std::vector<CDovPanel*> pages;
        for (int i = 0; i < ring.length; ++i) {
          if (ring.alias || owned.section[1].empty()) owned.section[1].push_back(GroupWithPanels("G", 0));
          auto* page = new CDovPanel(240, 219);
          auto* button = new CDovButton(4, 4);
          page->AddChild(button, 0, 0);
          owned.section[1].back()->AddPanel(page, nullptr, false);
          pages.push_back(page);
          buttons.push_back(button);
        }
        const size_t n = buttons.size();
        for (size_t i = 0; i < n; ++i) {
          const size_t next = (i + 1) % n;
          buttons[i]->SetActionList(ring.alias ? NewList({new CDovAlias(buttons[next]), new CDovAlias(buttons[i])})
                                               : NewList({}, JumpTarget(pages[next])));
        }
        host.Open({}, owned.section[1], {});
        std::vector<uint8_t> bytes;
        ASSERT_EQ(WriteConfig(host, WriteOptions{}, &bytes), kKVFOk);
        const ReadResult r = progress ? ReadConfig(bytes, [](int) { return true; }) : ReadConfig(bytes);
        ASSERT_EQ(r.result, kKVFOk);
        const std::vector<CDovDevice*>& groups = r.groups.section[1];
        ASSERT_EQ(groups.size(), ring.alias ? n : 1u);
        // The button of hop i, as the file's groups hold it.
        auto held = [&](size_t i) {
          return ChildButton(ring.alias ? groups[i]->Panels().at(0) : groups[0]->Panels().at(i), 0);
        };
        const CDovButton* button = held(0);
        for (size_t hop = 1; hop <= n; ++hop) {
          const CDovActionList* list = button->GetActionList();
          ASSERT_NE(list, nullptr) << hop;
          const CDovButton* reached = nullptr;
          if (ring.alias) {
            ASSERT_EQ(list->Count(), 2) << hop;
            EXPECT_EQ(static_cast<const CDovAlias*>(list->Actions()[1])->GetButton(), button) << hop;
            reached = static_cast<const CDovAlias*>(list->Actions()[0])->GetButton();
          } else {
            ASSERT_TRUE(list->GetJumpTarget().IsPanel()) << hop;
            reached = ChildButton(list->GetJumpTarget().GetPanel(), 0);
          }
          ASSERT_EQ(reached, held(hop % n)) << hop;
          button = reached;
        }
      }
    }
  }
}

TEST(KvfReadLimits, FailingMediumGivesSixOrFive) {
  KvfHost host(kRowRedidur);
  Groups owned;
  owned.section[0] = {GroupWithPanels("G", 1)};
  host.Open(owned.section[0], {}, {});
  std::vector<uint8_t> bytes;
  ASSERT_EQ(WriteConfig(host, WriteOptions{}, &bytes), kKVFOk);
  {
    CKVFData data;
    FailingStream header(bytes, 10);
    EXPECT_EQ(data.Read(header), kKVFFailed);
  }
  {
    CKVFData data;
    FailingStream records(bytes, 32 + 8 + 32 + 28 + 10 + 20);  // fails inside the decoders
    EXPECT_EQ(data.Read(records), kKVFBadRecord);
    data.ResetSection(0);
    EXPECT_EQ(data.GetNextGroup(0), nullptr);
  }
}

TEST(KvfData, SectionIterationAndTheFormatIdWithoutCodec) {
  KvfHost host(kRowRedidur);
  CKVFData data;
  EXPECT_EQ(data.GetFormatId(), 1u);
  EXPECT_EQ(data.GetCapability(), 1u);
  EXPECT_EQ(data.GetNextGroup(3), nullptr);
  EXPECT_EQ(data.GetNextGroup(-1), nullptr);
  auto* g = new CDovDevice();
  Groups owned;
  owned.section[0] = {g};
  data.SetFormatId(0x777);
  data.AddGroup(0, g);
  EXPECT_EQ(data.GetResult(), kKVFBadRecord);
  CMemoryStream out;
  EXPECT_EQ(data.Write(out), kKVFBadRecord);
  EXPECT_EQ(out.Length(), 0u);
}

}  // namespace
}  // namespace kestro::test
