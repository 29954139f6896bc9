// Expansion of code-set records into IR code records. The expected timings of the protocol sets
// are computed here straight from the protocol definitions (microseconds), independently of the
// generator that encoded them; hand-written bit streams check the escape, 0xE and held-back-zero
// rules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "codedb_fixture.h"
#include "kestro/codedb/udb_engine.h"
#include "support/test_support.h"

namespace kestro::codedb {
namespace {

using kestro::test::Hex;

// --- Protocol definitions --------------------------------------------------------------------

struct Timings {
  std::vector<uint32_t> once;    // microseconds, on and off alternating
  std::vector<uint32_t> repeat;  // without its closing gap
  uint32_t framePeriod = 0;      // length of one repeat frame, closing gap included
};

// NEC-style: 9 ms leader, 4.5 ms space, 32 bits of 560 us marks with 560/1690 us spaces, a stop
// mark and a 40 ms gap; the repeat frame 9 ms, 2.25 ms, 560 us every 108 ms.
Timings NecStyle(uint8_t address, uint8_t command) {
  Timings t;
  t.once = {9000, 4500};
  const uint8_t bytes[4] = {address, static_cast<uint8_t>(~address), command,
                            static_cast<uint8_t>(~command)};
  for (uint8_t b : bytes) {
    for (int i = 0; i < 8; ++i) {
      t.once.push_back(560);
      t.once.push_back((b >> i) & 1 ? 1690 : 560);
    }
  }
  t.once.push_back(560);
  t.once.push_back(40000);
  t.repeat = {9000, 2250, 560};
  t.framePeriod = 108000;
  return t;
}

// 12-bit pulse width: 2.4 ms start mark, then 7 command and 5 address bits of 1.2 ms (1) or
// 0.6 ms (0) marks after 0.6 ms spaces, repeated every 45 ms from the first frame on.
Timings PulseWidth12(uint8_t address, uint8_t command) {
  Timings t;
  t.repeat = {2400};
  const unsigned bits = (command & 0x7Fu) | ((address & 0x1Fu) << 7);
  for (int i = 0; i < 12; ++i) {
    t.repeat.push_back(600);
    t.repeat.push_back((bits >> i) & 1 ? 1200 : 600);
  }
  t.framePeriod = 45000;
  return t;
}

uint64_t PeriodNs(const std::vector<uint16_t>& record) { return uint64_t{record[1]} * 965 / 4; }

// Every word within one carrier period of its duration; the repeat frame, closing gap included,
// within one period of the frame period.
void ExpectTimings(const std::vector<uint16_t>& record, const Timings& t, uint32_t carrierHz) {
  ASSERT_GE(record.size(), 4u);
  const uint64_t p = PeriodNs(record);
  EXPECT_NEAR(1e9 / static_cast<double>(p), carrierHz, carrierHz * 0.01);
  EXPECT_EQ(record[0], 0x0000);
  ASSERT_EQ(record[2] * 2u, t.once.size());
  ASSERT_EQ(record[3] * 2u, t.repeat.size() + 1);
  ASSERT_EQ(record.size(), 4 + t.once.size() + t.repeat.size() + 1);
  auto near = [p](uint16_t word, uint64_t micros) {
    return std::llabs(static_cast<long long>(word * p) - static_cast<long long>(micros * 1000)) <
           static_cast<long long>(p);
  };
  for (size_t i = 0; i < t.once.size(); ++i) {
    EXPECT_TRUE(near(record[4 + i], t.once[i])) << "once word " << i << ": " << record[4 + i];
  }
  const size_t r = 4 + t.once.size();
  uint64_t frame = 0;
  for (size_t i = 0; i < t.repeat.size(); ++i) {
    EXPECT_TRUE(near(record[r + i], t.repeat[i])) << "repeat word " << i << ": " << record[r + i];
    frame += record[r + i];
  }
  frame += record.back();
  EXPECT_LT(std::llabs(static_cast<long long>(frame * p) - static_cast<long long>(t.framePeriod) * 1000),
            static_cast<long long>(p));
}

class ProtocolSets : public ::testing::TestWithParam<test::Build> {
 protected:
  void SetUp() override {
    engine_ = test::LoadedEngine(gen::BuildDatabase(gen::SampleDatabase(), GetParam().options).bytes);
  }
  std::unique_ptr<UdbEngine> engine_;
};

TEST_P(ProtocolSets, NecStyleSetsMatchTheProtocol) {
  for (const auto& [set, keys] : {std::pair{uint16_t{0x0201}, gen::kVcrKeys2Byte},
                                  std::pair{uint16_t{0x0202}, gen::kVcrKeys1Byte}}) {
    for (const gen::NecKey& k : keys) {
      SCOPED_TRACE(testing::Message() << set << " key " << int{k.key});
      std::vector<uint16_t> record;
      ASSERT_EQ(engine_->UdbExpandCode(2, set, k.key, record), kUdbOk);
      ExpectTimings(record, NecStyle(k.address, k.command), 38000);
    }
    std::vector<uint16_t> record;
    EXPECT_EQ(engine_->UdbExpandCode(2, set, 2, record), kUdbNoKey);
  }
}

TEST_P(ProtocolSets, PulseWidthSetWithoutKeyTableCountsItsCodes) {
  for (const gen::PulseWidthKey& k : gen::kSatCodes) {
    SCOPED_TRACE(int{k.key});
    std::vector<uint16_t> record;
    ASSERT_EQ(engine_->UdbExpandCode(3, 0x0301, k.key, record), kUdbOk);
    // No repeat command and a lead-out: the whole code is the repeat part.
    EXPECT_EQ(record[2], 0);
    ExpectTimings(record, PulseWidth12(k.address, k.command), 40000);
  }
  std::vector<uint16_t> record;
  EXPECT_EQ(engine_->UdbExpandCode(3, 0x0301, 4, record), kUdbNoKey);
}

TEST_P(ProtocolSets, ToggleSetsAlternateTheirVariants) {
  for (const auto& [set, keys] : {std::pair{uint16_t{0x0302}, gen::kSatToggle1},
                                  std::pair{uint16_t{0x0303}, gen::kSatToggle2}}) {
    for (const gen::PulseWidthKey& k : keys) {
      SCOPED_TRACE(testing::Message() << set << " key " << int{k.key});
      for (int round = 0; round < 3; ++round) {
        const bool second = engine_->ToggleFlag();
        std::vector<uint16_t> record;
        ASSERT_EQ(engine_->UdbExpandCode(3, set, k.key, record), kUdbOk);
        ExpectTimings(record, PulseWidth12(k.address, second ? k.command ^ 0x40 : k.command), 40000);
        EXPECT_NE(engine_->ToggleFlag(), second);
      }
    }
  }
  // A failed expansion flips the flag too; a set that does not toggle leaves it.
  const bool before = engine_->ToggleFlag();
  std::vector<uint16_t> record;
  EXPECT_EQ(engine_->UdbExpandCode(3, 0x0302, 99, record), kUdbNoKey);
  EXPECT_NE(engine_->ToggleFlag(), before);
  ASSERT_EQ(engine_->UdbExpandCode(3, 0x0301, 1, record), kUdbOk);
  EXPECT_NE(engine_->ToggleFlag(), before);
}

TEST_P(ProtocolSets, PulseCarrierClassPrecedesEveryWordWithThePulse) {
  // Class 0x80, flag bit 5: frequency word 13, P = 3136 ns; pulse round(130 x 241.25 / 3136) = 10;
  // marks 10 -> 10 x 30880 / 3136 = 98, 20 -> 196; lead-out 5 x 4 ms -> 20000000 / 3136 = 6377.
  std::vector<uint16_t> record;
  ASSERT_EQ(engine_->UdbExpandCode(3, 0x0304, 13, record), kUdbOk);
  EXPECT_EQ(record, (std::vector<uint16_t>{0x0100, 13, 0, 5, 10, 196, 10, 98, 10, 196, 10, 98, 10, 6377}));
  ASSERT_EQ(engine_->UdbExpandCode(3, 0x0304, 1, record), kUdbOk);
  EXPECT_EQ(record, (std::vector<uint16_t>{0x0100, 13, 0, 5, 10, 98, 10, 196, 10, 196, 10, 98, 10, 6377}));
}

TEST_P(ProtocolSets, PresetGroupsGiveTheirDeclaredWords) {
  const gen::DatabaseDecl decl = gen::SampleDatabase();
  for (const gen::SetDecl& s : test::DeclaredType(decl, 1).sets) {
    for (const gen::PresetGroup& g : gen::SamplePresetGroups(s.number)) {
      for (const gen::PresetEntry& e : g.entries) {
        SCOPED_TRACE(testing::Message() << s.number << " key " << int{e.key});
        std::vector<uint16_t> expected{g.format, g.frequency, g.once, g.repeat};
        expected.insert(expected.end(), e.params.begin(), e.params.end());
        std::vector<uint16_t> record;
        ASSERT_EQ(engine_->UdbExpandCode(1, s.number, e.key, record), kUdbOk);
        EXPECT_EQ(record, expected);
      }
    }
  }
  std::vector<uint16_t> record;
  EXPECT_EQ(engine_->UdbExpandCode(1, 0x0103, 4, record), kUdbNoKey);
}

INSTANTIATE_TEST_SUITE_P(Codedb, ProtocolSets, ::testing::ValuesIn(test::AllBuilds()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PresetExpansion, GreyKnowsOnlyTwoFormatsAndWritesTwoWords) {
  auto grey = test::LoadedEngine(
      gen::BuildDatabase(gen::SampleDatabase(), gen::BuildOptions::Short(false)).bytes,
      UdbVariant::Grey());
  std::vector<uint16_t> record;
  ASSERT_EQ(grey->UdbExpandCode(1, 0x0104, 1, record), kUdbOk);
  EXPECT_EQ(record, (std::vector<uint16_t>{0x9000, 109, 2, 0, 0x04, 0xFB}));
  // The grey walk steps over 0x9000 entries one byte at a time: the address byte 0x04 reads as
  // key 4.
  ASSERT_EQ(grey->UdbExpandCode(1, 0x0104, 4, record), kUdbOk);
  EXPECT_EQ(record, (std::vector<uint16_t>{0x9000, 109, 2, 0, 0xFB, 0x08}));
  ASSERT_EQ(grey->UdbExpandCode(1, 0x0102, 1, record), kUdbOk);
  EXPECT_EQ(record, (std::vector<uint16_t>{0x6000, 115, 1, 0, 0x00, 0x0C}));
}

TEST(PresetExpansion, RecordsBoundedByBodyAndBuffer) {
  UdbEngine engine;
  // One 0x5000 group claiming 300 once pairs: its words would run past the body.
  const std::vector<uint8_t> body = Hex("01 01 00 00 50 73 00 2C 01 00 00 05 03 0C");
  std::vector<uint16_t> record;
  EXPECT_EQ(engine.UdbExpandPresetRecord(5, body.data(), body.size(), record), kUdbNoKey);
  EXPECT_EQ(engine.UdbHasPresetKey(5, body.data(), body.size()), kUdbOk);
  // A group count beyond the body.
  const std::vector<uint8_t> groups = Hex("05 01 00 00 50 73 00 01 00 00 00 05 03 0C");
  EXPECT_EQ(engine.UdbHasPresetKey(6, groups.data(), groups.size()), kUdbNoKey);
  EXPECT_EQ(engine.UdbExpandPresetRecord(5, groups.data(), groups.size(), record), kUdbOk);
  EXPECT_EQ(engine.UdbHasPresetKey(5, groups.data(), 0), kUdbNoKey);
}

// --- Hand-written records --------------------------------------------------------------------

std::vector<uint8_t> Body(uint8_t flags, uint8_t b2, uint8_t carrier, uint8_t leadOut,
                          const std::vector<uint8_t>& table, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> body{0, flags, b2, carrier, leadOut};
  body.insert(body.end(), table.begin(), table.end());
  body.insert(body.end(), rest.begin(), rest.end());
  return body;
}

struct StreamCase {
  const char* what;
  std::vector<uint8_t> body;
  std::vector<uint16_t> words;  // after format, frequency word 109 and the counts
  uint16_t once;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.what; }

class HandStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(HandStreams, DecodeToTheWorkedOutWords) {
  const StreamCase& c = GetParam();
  UdbEngine engine;
  std::vector<uint16_t> record;
  ASSERT_EQ(engine.UdbDecodeTimingRecord(1, c.body.data(), c.body.size(), record), kUdbOk);
  std::vector<uint16_t> expected{0, 109, c.once, 0};
  expected.insert(expected.end(), c.words.begin(), c.words.end());
  EXPECT_EQ(record, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codedb, HandStreams,
    ::testing::Values(
        // n = 2, one-bit symbols, T = {5, 7}. Bits: escape+2 | 1 0 | 0 (held: 1111 follows) |
        // escape+E (emits the held 0, then the nibble 1111 as four symbols 1) | 0 (held) |
        // escape+D (drops it). Words 7 5 5 7 7 7 7 and the closing 0: four once pairs.
        StreamCase{"held zero and command E", Body(0x00, 0x02, 106, 0, {5, 7}, Hex("2F 79 F7 0D")),
                   {7, 5, 5, 7, 7, 7, 7, 0}, 4},
        // n = 2, then command 5 switches to two-bit symbols: 1 0 0(pad) | escape+5 | 01 01 |
        // escape+D. Words 7 5 7 7 and the closing 0: two pairs.
        StreamCase{"command 5 widens the symbols", Body(0x00, 0x02, 106, 0, {5, 7}, Hex("2F F9 AA 6F")),
                   {7, 5, 7, 7}, 2},
        // n = 3, two-bit symbols, T = {3, 4, 9}: symbol 2 whose high bit starts four 1 bits: the
        // symbol, the four stuffed bits, then (4 - 1) / 2 = 1 symbol; then symbol 1; escape+D.
        StreamCase{"ones across a symbol", Body(0x00, 0x03, 106, 0, {3, 4, 9}, Hex("2F 5E 7D 03")),
                   {9, 4, 4, 0}, 2},
        // n = 5, class 0x6F, T = {1, 2, 3, 4, 5}: 0011 -> index 3, 0111 -> 4 (four-bit symbols when
        // the low two bits are 1), 10 -> 2, 01 -> 1, 00 held and dropped by escape+D.
        StreamCase{"class 0x6F symbols", Body(0x00, 0x05, 106, 0, {1, 2, 3, 4, 5}, Hex("2F 73 C6 37")),
                   {4, 5, 3, 2}, 2}),
    [](const auto& p) {
      std::string name = p.param.what;
      for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// A code of n one-bit symbols alternating 0 and 1 and ending in 0, then escape+D.
std::vector<uint8_t> LongCode(size_t symbols) {
  gen::BitWriter w;
  w.Command(2);
  for (size_t i = 0; i < symbols; ++i) w.Bits((symbols - 1 - i) % 2, 1);
  w.Bits(0, 1);
  w.Command(0xD);
  return Body(0x00, 0x02, 106, 0, {5, 7}, w.Bytes());
}

TEST(TimingDecode, StopsAtTheWordLimit) {
  for (const auto& [variant, limit] : {std::pair{UdbVariant::Colour(), 620}, std::pair{UdbVariant::Grey(), 512}}) {
    UdbEngine engine(variant);
    std::vector<uint16_t> record;
    const auto fits = LongCode(static_cast<size_t>(limit - 1));
    ASSERT_EQ(engine.UdbDecodeTimingRecord(1, fits.data(), fits.size(), record), kUdbOk);
    EXPECT_EQ(record[2], limit / 2);
    EXPECT_EQ(record.size(), 4u + static_cast<size_t>(limit));
    const auto over = LongCode(static_cast<size_t>(limit));
    EXPECT_EQ(engine.UdbDecodeTimingRecord(1, over.data(), over.size(), record), kUdbNoKey);
  }
}

TEST(TimingDecode, GuardsAgainstRecordsThatCannotBeExpanded) {
  gen::BitWriter code;
  code.Command(2);
  code.Bits(0b01, 2);
  code.Bits(0, 1);
  code.Command(0xD);
  const std::vector<uint8_t> stream = code.Bytes();
  gen::BitWriter open;  // no command D: the stream runs out inside the wanted code
  open.Command(2);
  open.Bits(0b10, 2);
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
  };
  const std::vector<Case> cases = {
      {"table size 0: no symbol class", Body(0x00, 0x00, 106, 0, {}, stream)},
      {"table size 20: no symbol class", Body(0x00, 20, 106, 0, std::vector<uint8_t>(20, 9), stream)},
      {"period 0 with scaled marks", Body(0x10, 0x02, 0, 0, {5, 7}, stream)},
      {"period 0 with a lead-out", Body(0x00, 0x02, 0, 3, {5, 7}, stream)},
      {"frame shorter than its words", Body(0x00, 0x02, 106, 1, {200, 200}, stream)},
      {"stream ends inside the code", Body(0x00, 0x02, 106, 0, {5, 7}, open.Bytes())},
      {"index past the table", Body(0x00, 0x02, 106, 0, {5, 7},
                                     [] { gen::BitWriter w; w.Command(2); w.Command(7); w.Bits(9, 4);
                                          w.Bits(0, 4); w.Command(0xD); return w.Bytes(); }())},
      {"key table past the body", Body(0x00, 0x42, 106, 0, {5, 7}, Hex("09 01"))},
      {"body cut short", Hex("00 00 02")},
      {"key absent from a two-byte table", Body(0x00, 0x62, 106, 0, {5, 7}, Hex("01 05 00 2F 0D"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UdbEngine engine;
    std::vector<uint16_t> record;
    EXPECT_EQ(engine.UdbDecodeTimingRecord(1, c.body.data(), c.body.size(), record), kUdbNoKey);
  }
  // Period 0 is harmless while nothing is divided by it.
  UdbEngine engine;
  std::vector<uint16_t> record;
  const auto raw = Body(0x00, 0x02, 0, 0, {5, 7}, stream);
  ASSERT_EQ(engine.UdbDecodeTimingRecord(1, raw.data(), raw.size(), record), kUdbOk);
  EXPECT_EQ(record, (std::vector<uint16_t>{0, 0, 1, 0, 7, 5}));
}

TEST(TimingDecode, FrequencyWordsAndGapUnits) {
  // An escape+2, gaps 0x05 and 0x85 (command B), escape+D.
  gen::BitWriter w;
  w.Command(2);
  w.Command(0xB);
  w.Bits(0x05, 8);
  w.Command(0xB);
  w.Bits(0x85, 8);
  w.Command(0xD);
  const std::vector<uint8_t> stream = w.Bytes();
  struct Case {
    uint8_t flags;
    uint8_t carrier;
    std::vector<uint16_t> expected;
  };
  // Carrier 106: word 1000 x 106 / 965 = 109, P = 109 x 241.25 = 26296 ns.
  const Case cases[] = {
      {0x00, 106, {0x0000, 109, 1, 0, 5 * 500000 / 26296, 5 * 4000000 / 26296}},
      {0x08, 106, {0x0000, 109, 1, 0, 5 * 494080 / 26296, 5 * 3952640 / 26296}},
      {0x48, 106, {0x0000, 109, 1, 0, 20, 320}},                   // class 0x40: 4 and 64 units
      {0x60, 40, {0x0000, 40, 1, 0, 5 * 500000 / 9650, 5 * 4000000 / 9650}},  // word c
      {0x20, 106, {0x0000, 1, 1, 0, 5 * 500000 / 241, static_cast<uint16_t>(5 * 4000000 / 241)}},
      {0xE0, 106, {0x0000, 1, 1, 0, 5 * 500000 / 241, static_cast<uint16_t>(5 * 4000000 / 241)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.flags});
    UdbEngine engine;
    const auto body = Body(c.flags, 0x02, c.carrier, 0, {5, 7}, stream);
    std::vector<uint16_t> record;
    ASSERT_EQ(engine.UdbDecodeTimingRecord(1, body.data(), body.size(), record), kUdbOk);
    EXPECT_EQ(record, c.expected);
  }
}

TEST(TimingDecode, GreyNeverToggles) {
  const auto image = gen::BuildDatabase(gen::SampleDatabase(), gen::BuildOptions::Short(false)).bytes;
  auto grey = test::LoadedEngine(image, UdbVariant::Grey());
  const gen::PulseWidthKey k = gen::kSatToggle1[0];
  for (int round = 0; round < 2; ++round) {
    std::vector<uint16_t> record;
    ASSERT_EQ(grey->UdbExpandCode(3, 0x0302, k.key, record), kUdbOk);
    ExpectTimings(record, PulseWidth12(k.address, k.command), 40000);
    EXPECT_FALSE(grey->ToggleFlag());
  }
}

TEST(TimingDecode, LeadOutAfterARepeatCommand) {
  // Flags 0 (raw periods; the lead-out is a frame length), T = {10, 20}. Bits: escape+2 | 1 0 |
  // 0 (pad) | escape+A | 1 | 0 (pad) | escape+D. Once 20 10; repeat 20; lead-out 2 x 500 us =
  // 1000000 / 26296 = 38 periods, the frame, so the closing gap is 38 - 20 = 18.
  gen::BitWriter w;
  w.Command(2);
  w.Bits(0b001, 3);
  w.Command(0xA);
  w.Bits(0b01, 2);
  w.Command(0xD);
  UdbEngine engine;
  std::vector<uint16_t> record;
  const auto frame = Body(0x00, 0x02, 106, 2, {10, 20}, w.Bytes());
  ASSERT_EQ(engine.UdbDecodeTimingRecord(1, frame.data(), frame.size(), record), kUdbOk);
  EXPECT_EQ(record, (std::vector<uint16_t>{0, 109, 1, 1, 20, 10, 20, 18}));
  // With flag bit 2 the lead-out is the gap itself.
  const auto gap = Body(0x04, 0x02, 106, 2, {10, 20}, w.Bytes());
  ASSERT_EQ(engine.UdbDecodeTimingRecord(1, gap.data(), gap.size(), record), kUdbOk);
  EXPECT_EQ(record, (std::vector<uint16_t>{0, 109, 1, 1, 20, 10, 20, 38}));
}

}  // namespace
}  // namespace kestro::codedb
