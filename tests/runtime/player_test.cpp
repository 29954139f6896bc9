// The action-list player on the virtual clock: what is sent (code, and in the colour build the
// channel and extender bytes) and when, when sends stop, aliases with their device contexts,
// delays, beeps, holds, TRY mode.

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "kestro/common/bytes.h"
#include "kestro/firmware/hardware.h"
#include "codedb_gen.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/code_database_adapter.h"
#include "runtime/runtime_support.h"
#include "sample_db.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using Entry = ImageBuilder::Entry;

// Home (extender 0) with a button; TV (extender 5) with its own list; RF channel 2.
class Player : public ::testing::Test {
 protected:
  // Builds only what the tests share: the system record and four codes. Lists and devices are left
  // to each test, because an entry refers to a code by its offset in the image and the codes
  // therefore have to exist first.
  void SetUp() override {
    b.System(0, 2);
    codeA = b.IRCode("A", {0x5000, 0, 1, 0, 0, 12});
    codeB = b.IRCode("B", {0x5001, 0, 1, 0, 1, 2, 3, 0});
    codeC = b.IRCode("some name C", {0x0000, 0x0073, 1, 1, 0x10, 0x20, 0x30, 0x40});
    dbCode = b.IRCode("Db", {0x8000, 0, 2, 0, 1, 2, 3, 0}, 1, 3);
  }
  // Adds both devices, with tvList as the TV's own list and homeKey2 as the list on Home's key 2;
  // 0 means no list. A device's offset is known only after this call, so a test with an alias to
  // the TV builds the list with a zero target and patches it afterwards.
  void Devices(uint32_t tvList, uint32_t homeKey2 = 0) {
    ImageBuilder::Device h;
    h.name = b.Text("Home");
    h.keys[2] = homeKey2;
    home = b.AddDevice(h);
    b.Chain(0, home);
    ImageBuilder::Device t;
    t.name = b.Text("TV");
    t.list = tvList;
    t.extender = 5;
    tv = b.AddDevice(t);
    b.Chain(1, tv);
  }
  // Finishes the image, so every patch through b has to come before this call. The current device
  // is set as well because a list played on its own takes its extender from there: Home's 0, not
  // the TV's 5.
  void Load() {
    fw.WriteConfig(b.Finish());
    ASSERT_EQ(fw.Load(), 0);
    fw.controller.currentDevice = home;
  }
  // Playing goes on across later clock steps, so the fixture keeps each list alive until TearDown.
  // The returned pointer stays good when the vector grows, since only the owning pointers move.
  CActionList* Read(uint32_t list) {
    lists.emplace_back(fw.Store().ReadActionList(list));
    return lists.back().get();
  }
  // A send's (time, prefix1, prefix2) as the build makes it: the grey build has no RF/IR and no
  // channel byte, so both stay 0.
  static std::tuple<uint64_t, int, int> Send(uint64_t at, int channel, int extender) {
    return BuildTraits::kGrey ? std::make_tuple(at, 0, 0) : std::make_tuple(at, channel, extender);
  }
  // The trace of a send: "[channel extender][code]" in colour, "[code]" in grey.
  static std::string Trace(const std::string& channel, const std::string& code) {
    return BuildTraits::kGrey ? "[" + code + "]\n" : "[" + channel + "][" + code + "]\n";
  }
  // (time, prefix1, prefix2) of every send.
  std::vector<std::tuple<uint64_t, int, int>> Sends() const {
    std::vector<std::tuple<uint64_t, int, int>> out;
    for (const IrSendRecord& r : fw.host.IrSends()) out.emplace_back(r.atMs, r.prefix1, r.prefix2);
    return out;
  }
  void TearDown() override {
    // Stop comes before the lists are freed, because a test may end with one still playing and the
    // player's state is static, outliving the fixture.
    CActionList::Stop(false);
    lists.clear();
  }

  RuntimeFixture fw;
  ImageBuilder b;
  uint32_t codeA = 0, codeB = 0, codeC = 0, dbCode = 0;
  uint32_t home = 0, tv = 0;
  std::vector<std::unique_ptr<CActionList>> lists;
};

// Play(true) stands for a pen held down. With a list of exactly one code the send has no time
// limit and ends only through Stop, whereas the same kind of list under Play(false) ends after 250
// ms.
TEST_F(Player, SingleCodeHeldByThePenUntilStop) {
  uint32_t list = b.List({{1, 0, codeC}});
  Devices(0);
  Load();
  CActionList* l = Read(list);
  // Taken before Play as a baseline, so the checks below count only what this list adds.
  int awake = GetActivityCount();
  ASSERT_TRUE(l->Play(true));
  EXPECT_TRUE(CActionList::IsSingleHeld());
  EXPECT_TRUE(CActionList::IsSending());
  ASSERT_EQ(fw.host.IrSends().size(), 1u);
  EXPECT_EQ(HexOf(fw.host.IrSends()[0].code.data(), fw.host.IrSends()[0].code.size()),
            "00 00 00 73 00 01 00 01 00 10 00 20 00 30 00 40");
  // Stored codes leave as the big-endian bytes of the image, without the swap mark that a try-mode
  // reference carries.
  EXPECT_FALSE(fw.host.IrSends()[0].swap);
  EXPECT_TRUE(fw.host.HasTrace(Trace("RF2 None", "C")));
  fw.host.Advance(10000);
  EXPECT_EQ(fw.host.IrStops(), 0) << "sent for as long as the list is not stopped";
  EXPECT_TRUE(CActionList::IsPlaying());

  CActionList::Stop(false);
  EXPECT_EQ(fw.host.IrStops(), 1);
  EXPECT_FALSE(CActionList::IsPlaying());
  EXPECT_EQ(GetActivityCount(), awake + 1) << "kept awake after the send";
  fw.host.Advance(499);
  EXPECT_EQ(GetActivityCount(), awake + 1);
  fw.host.Advance(1);
  EXPECT_EQ(GetActivityCount(), awake) << "the hold ends 500 ms later";
  EXPECT_EQ(fw.controller.animations, std::vector<int>{1});
}

// Steps of 249 ms and then 1 ms pin the end of a send to exactly 250 ms. The second half plays a
// timer's START alias directly, without waiting for the timer's time, Monday 07:30 (450 minutes).
TEST_F(Player, SingleCodeFromAKeyOrATimerEndsAfter250Ms) {
  uint32_t keyList = b.List({{1, 0, codeA}});
  uint32_t timer = b.Timer(0x01000000 | 450, 0x01000000 | 460, {6, 0, 0}, {0, 0, 0});
  uint32_t timerList = b.List({{7, 0, timer}});
  Devices(b.List({{1, 0, codeB}}), keyList);
  // The START entry begins 12 bytes into the timer record, and the further 1 skips its kind byte
  // to reach the first operand, the target device.
  b.Put32(timer + 12 + 1, tv);  // START plays the TV's own list
  Load();

  CActionList* byKey = fw.Store().ReadKeyActions(home, 2, false);
  lists.emplace_back(byKey);
  ASSERT_TRUE(byKey->Play(false));
  EXPECT_FALSE(CActionList::IsSingleHeld());
  fw.host.Advance(249);
  EXPECT_EQ(fw.host.IrStops(), 0);
  EXPECT_TRUE(CActionList::IsPlaying());
  fw.host.Advance(1);
  EXPECT_EQ(fw.host.IrStops(), 1);
  EXPECT_FALSE(CActionList::IsPlaying());
  // Read after the list has ended: a 500 ms hold like the one Stop leaves would run out within the
  // next 1000 ms and change the count.
  int awake = GetActivityCount();
  fw.host.Advance(1000);
  EXPECT_EQ(GetActivityCount(), awake) << "a list that ends by itself holds nothing";

  // A timer's START entry: its alias's list, with the TV as device context.
  CActionList* timers = Read(timerList);
  timers->Rewind();
  auto* t = static_cast<CTimerAction*>(timers->NextAction());
  ASSERT_EQ(t->GetKind(), kActionTimer);
  auto* alias = static_cast<CAliasAction*>(t->GetSelectedAction());
  ASSERT_TRUE(alias && alias->GetTargetList());
  // The clock stands at 249 + 1 + 1000 = 1250 here, which is the time expected of the second send.
  uint64_t start = fw.host.Now();
  ASSERT_TRUE(alias->GetTargetList()->Play(false));
  fw.host.Advance(250);
  EXPECT_EQ(Sends(), (std::vector<std::tuple<uint64_t, int, int>>{Send(0, 2, 0), Send(start, 2, 0)}))
      << "played as a list of its own, the controller's current device is the context";
  EXPECT_FALSE(CActionList::IsPlaying());
}

// An alias plays the target device's list one level deeper and switches the extender to that
// device's; when it returns, the outer list goes on with the extender it had. Depth reads 1 inside
// the alias and -1 once nothing plays.
TEST_F(Player, AliasesPlayWithTheirDeviceContext) {
  uint32_t tvList = b.List({{1, 0, codeA}, {4, 0, 100}, {1, 0, codeB}});
  uint32_t list = b.List({{6, 0, 0}, {1, 0, codeC}});
  Devices(tvList);
  // A list starts with two bytes, capacity and count, and each entry with a kind byte, so +2 +1 is
  // the first operand of the first entry. With the second operand 0 the alias means the TV's own
  // list.
  b.Put32(list + 2 + 1, tv);
  Load();
  CActionList* l = Read(list);
  EXPECT_EQ(l->CountIRCodes(), -1) << "a delay inside the alias";
  ASSERT_TRUE(l->Play(true));
  EXPECT_FALSE(CActionList::IsSingleHeld());
  EXPECT_EQ(CActionList::GetDepth(), 1);
  fw.host.Advance(250);
  EXPECT_EQ(fw.host.IrStops(), 1);
  // Long enough for the rest: C goes out at 611 and stops at 861, well before 250 + 2000 = 2250.
  fw.host.Advance(2000);
  // A at 0 and B after 250 + 101 with the TV's extender; C 10 ms after the TV's list ended (its
  // last send stopped at 601), with the home group's.
  EXPECT_EQ(Sends(),
            (std::vector<std::tuple<uint64_t, int, int>>{Send(0, 2, 5), Send(351, 2, 5), Send(611, 2, 0)}));
  EXPECT_EQ(fw.host.IrStops(), 3);
  EXPECT_FALSE(CActionList::IsPlaying());
  EXPECT_EQ(CActionList::GetDepth(), -1);
  EXPECT_TRUE(fw.host.HasTrace(Trace("RF2 ID5", "RC5 0 12")));
  EXPECT_TRUE(fw.host.HasTrace(Trace("RF2 ID5", "RC5X 1 2 3")));
  EXPECT_TRUE(fw.host.HasTrace(Trace("RF2 None", "C")));
}

// The TV has no list of its own here. Play still succeeds, and the alias costs only the 10 ms
// return step before the next entry, which is sent with Home's extender.
TEST_F(Player, AliasToAnEmptyListReturnsAfter10Ms) {
  uint32_t list = b.List({{6, 0, 0}, {1, 0, codeA}});
  Devices(0);
  b.Put32(list + 2 + 1, tv);
  Load();
  CActionList* l = Read(list);
  ASSERT_TRUE(l->Play(false));
  EXPECT_TRUE(fw.host.IrSends().empty());
  fw.host.Advance(9);
  EXPECT_TRUE(fw.host.IrSends().empty());
  fw.host.Advance(1);
  EXPECT_EQ(Sends(), (std::vector<std::tuple<uint64_t, int, int>>{Send(10, 2, 0)}));
}

// Each wait starts where the last one ended: the delay takes 500 + 1 ms, the send 250, the beep
// 300 + 1 and the unplayable timer 250, giving 501, 751, 1052 and 1302.
TEST_F(Player, DelaysBeepsAndTimersWait) {
  uint32_t timer = b.Timer(0, 0, {0, 0, 0}, {0, 0, 0});
  // The beep operand packs three values, as its trace shows: 0x1E is 30 steps of 10 ms, 0x03E8 is
  // 1000 Hz and 0x32 is 50 %.
  uint32_t list = b.List({{4, 0, 500}, {1, 0, codeA}, {8, 0, 0x1E03E832}, {7, 0, timer}, {1, 0, codeB}});
  Devices(0);
  Load();
  CActionList* l = Read(list);
  ASSERT_TRUE(l->Play(true));
  EXPECT_FALSE(CActionList::IsSingleHeld()) << "not a single code";
  fw.host.Advance(500);
  EXPECT_TRUE(fw.host.IrSends().empty());
  fw.host.Advance(1);
  ASSERT_EQ(fw.host.IrSends().size(), 1u) << "a 500 ms delay waits 501 ms";
  fw.host.Advance(250);  // 751: the beep of 300 ms
  EXPECT_TRUE(fw.host.HasTrace("BEEP [1000 Hz, 300 ms, 50 %]\n"));
  EXPECT_EQ(fw.system->errorBeeps, 0);
  fw.host.Advance(301);  // 1052: the timer cannot be played
  EXPECT_EQ(fw.system->errorBeeps, 1);
  fw.host.Advance(249);
  EXPECT_EQ(fw.host.IrSends().size(), 1u);
  fw.host.Advance(1);  // 1302
  EXPECT_EQ(Sends(), (std::vector<std::tuple<uint64_t, int, int>>{Send(501, 2, 0), Send(1302, 2, 0)}));
}

// Play returns false both for a list with nothing to play and while another list is running. A
// refused call leaves the running list in place.
TEST_F(Player, OneListAtATime) {
  uint32_t first = b.List({{4, 0, 1000}});
  uint32_t second = b.List({{1, 0, codeA}});
  uint32_t empty = b.List({});
  uint32_t jumpOnly = b.List({{3, 0, 0xEEEEEEEE}});
  Devices(0);
  Load();
  EXPECT_FALSE(Read(empty)->Play(false));
  EXPECT_FALSE(Read(jumpOnly)->Play(false)) << "a jump target alone is nothing to play";
  ASSERT_TRUE(Read(first)->Play(false));
  EXPECT_FALSE(Read(second)->Play(false));
  // Index 2 is the 1000 ms delay list, since the empty and the jump-only list were read before it.
  EXPECT_EQ(CActionList::GetPlaying(), lists[2].get());
  fw.host.Advance(1001);
  EXPECT_FALSE(CActionList::IsPlaying());
  EXPECT_TRUE(Read(second)->Play(false));
}

// In try mode a database reference of the wizard's device type goes out with the code set being
// tried in place of the stored one. Here type 1 and key 3 stay, while set 2 becomes 7.
TEST_F(Player, TryModeSendsTheTriedCodeSet) {
  uint32_t list = b.List({{1, 0, dbCode}, {1, 0, codeA}});
  Devices(0);
  Load();
  FakeCodeDatabase database;
  database.type = 1;
  database.codeSet = 7;
  database.keys[3] = true;
  fw.controller.database = &database;
  fw.controller.mode = BuildTraits::kModeTry;

  CActionList* l = Read(list);
  l->SetTryMode(true);
  ASSERT_TRUE(l->Play(false));
  ASSERT_EQ(fw.host.IrSends().size(), 1u);
  const IrSendRecord& sent = fw.host.IrSends()[0];
  EXPECT_TRUE(sent.swap) << "the reference goes in host word order";
  const uint16_t expected[8] = {0x8000, 0, 2, 0, 1, 7, 3, 0};
  ASSERT_EQ(sent.code.size(), 16u);
  // The words are compared as they lie in memory, which fits a reference sent in host order; a
  // stored code is compared as big-endian hex instead.
  EXPECT_EQ(std::memcmp(sent.code.data(), expected, 16), 0);
  EXPECT_TRUE(fw.host.HasTrace(Trace("RF2 None", "UDB 1 7 3")));
  fw.host.Advance(250);
  EXPECT_EQ(fw.host.IrSends().size(), 2u) << "codes of other kinds go out as stored";

  // A key the code set lacks: nothing sent, nothing traced, the usual wait.
  fw.host.Advance(1000);
  // First the clock runs on so that the earlier list has ended, as Play would otherwise refuse.
  // With no keys left, the reference is skipped but still takes its 250 ms, so codeA follows at
  // the usual time.
  database.keys.clear();
  fw.host.ClearTraces();
  CActionList* again = Read(list);
  again->SetTryMode(true);
  ASSERT_TRUE(again->Play(false));
  EXPECT_EQ(fw.host.IrSends().size(), 2u);
  EXPECT_FALSE(fw.host.HasTrace("UDB"));
  fw.host.Advance(250);
  EXPECT_EQ(fw.host.IrSends().size(), 3u);

  // Outside try mode the stored reference goes out unchanged.
  fw.host.Advance(1000);
  // The controller is still in try mode and the database still has no keys; only this list's own
  // flag is unset, and that is enough to send the stored set 2.
  CActionList* plain = Read(list);
  ASSERT_TRUE(plain->Play(false));
  EXPECT_FALSE(fw.host.IrSends().back().swap);
  EXPECT_EQ(HexOf(fw.host.IrSends().back().code.data(), fw.host.IrSends().back().code.size()),
            "80 00 00 00 00 02 00 00 00 01 00 02 00 03 00 00");
  EXPECT_TRUE(fw.host.HasTrace(Trace("RF2 None", "UDB 1 2 3")));
}

// The same substitution against a real database behind the adapter. Both stored references name
// set 0x0301 and the tried set is 0x0302, which the trace prints in decimal as 770.
TEST_F(Player, TryModeWithTheCodeDatabase) {
  // The sample database's satellite set 0x0302 (type 3) holds key 13 but not key 2.
  std::string path = fw.dir.File("wqx_int.hex");
  WriteFileBytes(path, codedb::gen::BuildDatabase(codedb::gen::SampleDatabase(), codedb::gen::BuildOptions::Long(true)).bytes);
  codedb::UdbEngine engine;
  codedb::CCodeDatabase database(engine, path);
  database.SetDeviceType(3);
  database.SetCodeSet(0x0302);
  CCodeDatabaseAdapter adapter(database);
  uint32_t held = b.IRCode("Sat", {0x8000, 0, 2, 0, 3, 0x0301, 13, 0}, 3, 13);
  uint32_t missing = b.IRCode("Sat", {0x8000, 0, 2, 0, 3, 0x0301, 2, 0}, 3, 2);
  uint32_t list = b.List({{1, 0, held}, {1, 0, missing}});
  Devices(0);
  Load();
  fw.controller.mode = BuildTraits::kModeTry;
  // Hands the player the adapter over the sample database through the controller interface.
  struct Wizard : FakeController {
    IRuntimeCodeDatabase* db = nullptr;
    IRuntimeCodeDatabase* GetCodeDatabase() override { return db; }
  };
  CActionList* l = Read(list);
  l->SetTryMode(true);
  FakeCodeDatabase unused;
  fw.controller.database = &unused;
  unused.type = 99;  // a wizard on another device type sends the stored codes
  ASSERT_TRUE(l->Play(false));
  EXPECT_FALSE(fw.host.IrSends().back().swap);
  // Lets both stored codes go out, 250 ms each, so that the list can be played again. They are the
  // first two of the three sends counted below.
  fw.host.Advance(1000);

  Wizard wizard;
  wizard.db = &adapter;
  wizard.currentDevice = home;
  fw.system->controller = &wizard;
  ASSERT_TRUE(l->Play(false));
  fw.host.Advance(1000);
  // The fixture's controller goes back in before the local wizard is destroyed, because TearDown
  // still calls Stop.
  fw.system->controller = &fw.controller;
  ASSERT_EQ(fw.host.IrSends().size(), 3u) << "the key the set lacks is not sent";
  const IrSendRecord& sent = fw.host.IrSends()[2];
  EXPECT_TRUE(sent.swap);
  const uint16_t expected[8] = {0x8000, 0, 2, 0, 3, 0x0302, 13, 0};
  ASSERT_EQ(sent.code.size(), 16u);
  EXPECT_EQ(std::memcmp(sent.code.data(), expected, 16), 0);
  EXPECT_TRUE(fw.host.HasTrace(Trace("RF2 None", "UDB 3 770 13")));
}

// The first word selects the form of the text. 0xFFFF prints as the signed -1, the 0x4000 form
// leaves out its first parameter (9), and a 0x8000 code whose third word is 0 gives no text. A
// 0x0000 code shows its name, cut to 40 characters.
TEST(IRCodeText, ByFormat) {
  struct Case {
    std::vector<uint16_t> words;
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {{0x5000, 0, 1, 0, 0, 12}, "n", "RC5 0 12"},
      {{0x5001, 0, 1, 0, 1, 2, 3}, "n", "RC5X 1 2 3"},
      {{0x6000, 0, 1, 0, 0xFFFF, 7}, "n", "RC6 -1 7"},
      {{0x4000, 0, 1, 0, 9, 44}, "n", "RCA 44"},
      {{0x8000, 0, 2, 0, 1, 2, 3, 0}, "n", "UDB 1 2 3"},
      {{0x8000, 0, 0, 0, 1, 2, 3, 0}, "n", ""},
      {{0x0000, 0x73, 0, 0}, "learned", "learned"},
      {{0x0000, 0x73, 0, 0}, "a name much longer than the forty characters of the text", "a name much longer than the forty charac"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    // Code words are stored big-endian, as in an image, so the action gets its bytes in that order
    // on any host.
    for (uint16_t w : c.words) AppendBE16(bytes, w);
    size_t n = std::strlen(c.name);
    auto* name = new char[n + 1];
    std::memcpy(name, c.name, n + 1);
    CIRCodeAction action(bytes, new CTextString(name), 0, 0, 0, 0, 0);
    // Zeroed for each case, so the text compared comes from this one call alone.
    char text[CActionList::kCodeTextCapacity] = {};
    CActionList::AppendIRCodeText(&action, text, CActionList::kCodeTextCapacity);
    EXPECT_STREQ(text, c.text);
  }
}

}  // namespace
}  // namespace kestro::test
