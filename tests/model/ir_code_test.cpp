// IR code records: names of the preset forms, the RC6A burst form, conversion from host order, and
// damaged records whose counts name more than the 1032-byte record.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fakes/fake_model_context.h"
#include "kestro/common/bytes.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/ref_counted.h"

namespace kestro {
namespace {

using Record = std::vector<uint8_t>;

// A 1032-byte record from big-endian words.
Record Words(std::initializer_list<uint16_t> words) {
  Record r(CDovIRCode::kCodeBytes, 0);
  size_t i = 0;
  for (uint16_t w : words) WriteBE16(&r[2 * i++], w);
  return r;
}

std::vector<uint16_t> ReadWords(const CDovIRCode& code, size_t first, size_t count) {
  std::vector<uint16_t> out;
  for (size_t i = 0; i < count; ++i) out.push_back(ReadBE16(code.GetCode() + 2 * (first + i)));
  return out;
}

TEST(IRCode, PresetNamesFromTheFormatWord) {
  struct Case {
    uint16_t format;
    const char* shortName;
    const char* fullName;
  };
  const Case cases[] = {
      {0x5000, "RC5", "RC5 5 12"},
      {0x5001, "RC5x", "RC5x 5 12 40000"},
      {0x6000, "RC6", "RC6 5 12"},
      {0x4000, "RCA", "RCA 12"},
      {0x0000, "", ""},
      {0x8000, "", ""},
      {0x1234, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Record r = Words({c.format, 0x0073, 1, 0, 5, 12, 40000, 0});
    RefPtr<CDovIRCode> code(new CDovIRCode(r.data(), "", true));
    EXPECT_EQ(code->GetName(false), c.shortName);
    EXPECT_EQ(code->GetName(true), c.fullName);
    EXPECT_EQ(code->GetFormat(), c.format);  // only RC6A is rewritten
    EXPECT_EQ(std::memcmp(code->GetCode(), r.data(), r.size()), 0);
  }
}

TEST(IRCode, GivenNameWinsOverTheFormat) {
  for (uint16_t format : {0x5000, 0x6001, 0x0000}) {
    Record r = Words({format, 0, 0, 0, 1, 2, 3});
    RefPtr<CDovIRCode> code(new CDovIRCode(r.data(), "Power", true));
    EXPECT_EQ(code->GetName(false), "Power");
    EXPECT_EQ(code->GetName(true), "Power");
    EXPECT_EQ(code->GetFormat(), format);  // a named RC6A stays a preset
  }
}

TEST(IRCode, SetNameSelectors) {
  Record r = Words({0x5000, 0, 1, 0, 1, 2});
  RefPtr<CDovIRCode> code(new CDovIRCode(r.data(), "", true));
  code->SetName("a", 0);
  EXPECT_EQ(code->GetName(false), "a");
  EXPECT_EQ(code->GetName(true), "RC5 1 2");
  code->SetName("b", 1);
  EXPECT_EQ(code->GetName(false), "a");
  EXPECT_EQ(code->GetName(true), "b");
  code->SetName("c", 2);
  EXPECT_EQ(code->GetName(false), "c");
  EXPECT_EQ(code->GetName(true), "c");
}

// RC6A customer 0, system 7, command 12. Half-bit units (M carrier on, S off), 16 periods each:
//   leader MMMMMMSS, start 1 MS, mode 1 1 0 MS MS SM, trailer SSMM,
//   customer 00000000 (8 bits), system 00000111, command 00001100; 1 = MS, 0 = SM.
// Runs of equal units, in periods; the odd last run gets a 0 space, lengthened to 3840 in all.
TEST(IRCode, RC6APresetBecomesBurstPairs) {
  Record r = Words({0x6001, 0x1111, 9, 9, 0, 7, 12, 0});
  RefPtr<CDovIRCode> code(new CDovIRCode(r.data(), "", true));
  EXPECT_EQ(code->GetName(false), "RC6A 0 7 12");
  EXPECT_EQ(code->GetName(true), "RC6A 0 7 12");

  const std::vector<uint16_t> pairs = {
      96, 32, 16, 16, 16, 16, 16, 32, 16, 32, 32, 16, 16, 16, 16, 16, 16, 16, 16,
      16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 32, 16,
      16, 16, 16, 32, 16, 16, 16, 16, 16, 16, 32, 16, 16, 32, 16, 16, 16, 2752};
  EXPECT_EQ(ReadWords(*code, 0, 4), (std::vector<uint16_t>{0x0000, 0x0073, 0, 28}));
  EXPECT_EQ(ReadWords(*code, 4, pairs.size()), pairs);
  uint32_t total = 0;
  for (uint16_t d : ReadWords(*code, 4, 56)) total += d;
  EXPECT_EQ(total, 3840u);
  EXPECT_EQ(code->GetSize(), 8u + 28 * 4);
  EXPECT_TRUE(code->IsValid());
  // Nothing of the preset is left past the pairs.
  for (size_t i = 8 + 28 * 4; i < CDovIRCode::kCodeBytes; ++i) ASSERT_EQ(code->GetCode()[i], 0) << i;
}

TEST(IRCode, RC6ACustomerAbove127IsSentAs16Bits) {
  // With system 1 and command 2, 16 customer bits give 84 units and 8 bits 68; every unit before the
  // closing space counts 16 periods.
  // The command's last bit is 0 (a mark last), so the closing space is 3840 - units x 16.
  struct Case {
    uint16_t customer;
    uint16_t pairs;  // 0: not checked
    uint16_t lastSpace;
  };
  for (const Case& c : {Case{200, 34, 3840 - 84 * 16}, Case{100, 26, 3840 - 68 * 16},
                        Case{127, 0, 3840 - 68 * 16}, Case{128, 0, 3840 - 84 * 16}}) {
    SCOPED_TRACE(c.customer);
    Record r = Words({0x6001, 0, 0, 0, c.customer, 1, 2});
    RefPtr<CDovIRCode> code(new CDovIRCode(r.data(), "", true));
    const uint16_t pairs = ReadWords(*code, 3, 1)[0];
    if (c.pairs) {
      EXPECT_EQ(pairs, c.pairs);
    }
    EXPECT_EQ(ReadWords(*code, 4 + 2 * pairs - 1, 1)[0], c.lastSpace);
    EXPECT_EQ(ReadWords(*code, 4 + 2 * pairs - 2, 1)[0], 16);  // the final mark unit
  }
  // 200 = 0000000011001000: after the trailer's marks, eight 0 bits (SM each) and then 1 1 0 0 1.
  Record r = Words({0x6001, 0, 0, 0, 200, 1, 2});
  RefPtr<CDovIRCode> code(new CDovIRCode(r.data(), "", true));
  EXPECT_EQ(ReadWords(*code, 4 + 10, 20), (std::vector<uint16_t>{32, 16, 16, 16, 16, 16, 16, 16, 16, 16,
                                                                   16, 16, 16, 16, 16, 16, 32, 16, 16, 32}));
}

TEST(IRCode, HostOrderWordsAreConverted) {
  Record r(CDovIRCode::kCodeBytes, 0);
  const uint16_t host[] = {0x0000, 0x0073, 1, 1, 0x0102, 0x0304, 0x0506, 0x0708, 0xAAAA};
  std::memcpy(r.data(), host, sizeof host);
  RefPtr<CDovIRCode> code(new CDovIRCode(r.data(), "", false, 7, 9, 3, 4));
  // Header and (1 + 1) x 2 pair words become big-endian; the word after them is not touched.
  EXPECT_EQ(ReadWords(*code, 0, 8), (std::vector<uint16_t>{0, 0x73, 1, 1, 0x0102, 0x0304, 0x0506, 0x0708}));
  uint16_t after;
  std::memcpy(&after, code->GetCode() + 16, 2);
  EXPECT_EQ(after, 0xAAAA);
  EXPECT_EQ(code->GetSize(), 16u);
  EXPECT_EQ(code->GetBrandId(), 7);
  EXPECT_EQ(code->GetDeviceId(), 9);
  EXPECT_EQ(code->GetFunctionId(), 3);
  EXPECT_EQ(code->GetDeviceTypeId(), 4);
}

TEST(IRCode, HostOrderConversionStopsAt512PairWords) {
  Record r(CDovIRCode::kCodeBytes, 0);
  const uint16_t header[] = {0, 0x73, 300, 300};
  std::memcpy(r.data(), header, sizeof header);
  for (size_t i = 4; i < CDovIRCode::kCodeBytes / 2; ++i) {
    const uint16_t w = 0x0100;
    std::memcpy(&r[2 * i], &w, 2);
  }
  RefPtr<CDovIRCode> code(new CDovIRCode(r.data(), "", false));
  EXPECT_EQ(ReadWords(*code, 2, 2), (std::vector<uint16_t>{300, 300}));
  EXPECT_EQ(ReadWords(*code, 4, 1)[0], 0x0100);
  EXPECT_EQ(ReadWords(*code, 4 + 511, 1)[0], 0x0100);  // the last word of the buffer
  EXPECT_EQ(code->GetSize(), 2408u);
  EXPECT_FALSE(code->IsValid());
}

TEST(IRCode, ValidityBoundary) {
  for (auto [once, repeat, valid] : {std::tuple{128, 128, true}, std::tuple{0, 256, true},
                                     std::tuple{129, 128, false}, std::tuple{0xFFFF, 0xFFFF, false}}) {
    Record r = Words({0, 0x73, static_cast<uint16_t>(once), static_cast<uint16_t>(repeat)});
    RefPtr<CDovIRCode> code(new CDovIRCode(r.data(), "", true));
    EXPECT_EQ(code->IsValid(), valid) << once << "+" << repeat;
  }
}

// Counts that name more than the record: the record is kept as it is, and the checksum and the
// comparison look at the 1032 bytes only (never past the buffer).
TEST(IRCode, OversizedRecordComparesWithinTheRecord) {
  Record a = Words({0, 0x73, 0xFFFF, 0xFFFF});
  for (size_t i = 8; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i);
  Record b = a;
  RefPtr<CDovIRCode> ca(new CDovIRCode(a.data(), "x", true));
  RefPtr<CDovIRCode> cb(new CDovIRCode(b.data(), "y", true));
  EXPECT_EQ(std::memcmp(ca->GetCode(), a.data(), a.size()), 0);
  EXPECT_FALSE(ca->IsValid());
  EXPECT_TRUE(ca->IsEqual(*cb));
  b[CDovIRCode::kCodeBytes - 1] ^= 1;
  RefPtr<CDovIRCode> cc(new CDovIRCode(b.data(), "y", true));
  EXPECT_FALSE(ca->IsEqual(*cc));
}

TEST(IRCode, EqualityLooksAtTheRecordOnly) {
  Record r = Words({0, 0x73, 1, 0, 10, 20, 0xDEAD});
  Record s = Words({0, 0x73, 1, 0, 10, 21, 0xDEAD});
  Record t = Words({0, 0x73, 1, 0, 10, 20, 0xBEEF});  // differs past the record's size only
  RefPtr<CDovIRCode> a(new CDovIRCode(r.data(), "a", true, 1, 2, 3, 4));
  RefPtr<CDovIRCode> b(new CDovIRCode(s.data(), "a", true));
  RefPtr<CDovIRCode> c(new CDovIRCode(t.data(), "other", true));
  EXPECT_FALSE(a->IsEqual(*b));
  EXPECT_TRUE(a->IsEqual(*c));
  EXPECT_EQ(a->GetChecksum(), c->GetChecksum());
}

TEST(IRCode, RecordOfGivenLengthReadsZerosBeyondIt) {
  const uint8_t record[] = {0x80, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0, 1, 0, 2, 0, 3, 0, 0};
  RefPtr<CDovIRCode> code(new CDovIRCode(record, sizeof record, "", true, 5, 6, 7, 8));
  EXPECT_EQ(code->GetFormat(), CDovIRCode::kFormatDatabase);
  EXPECT_EQ(code->GetSize(), 16u);
  EXPECT_EQ(code->GetName(true), "");
  for (size_t i = sizeof record; i < CDovIRCode::kCodeBytes; ++i) ASSERT_EQ(code->GetCode()[i], 0);
}

TEST(IRCode, CloneCarriesTheFullNameAsBothNames) {
  Record r = Words({0x5000, 0x73, 1, 0, 3, 4});
  RefPtr<CDovIRCode> code(new CDovIRCode(r.data(), "", true, 11, 12, 13, 14));
  ASSERT_EQ(code->GetName(false), "RC5");
  RefPtr<CDovIRCode> copy(code->CloneCode());
  EXPECT_EQ(copy->GetName(false), "RC5 3 4");
  EXPECT_EQ(copy->GetName(true), "RC5 3 4");
  EXPECT_TRUE(copy->IsEqual(*code));
  EXPECT_EQ(copy->GetBrandId(), 11);
  EXPECT_EQ(copy->GetDeviceTypeId(), 14);
  EXPECT_EQ(copy->GetRefCount(), 1);  // the RefPtr's own

  // An emptied full name is generated again from the format word.
  code->SetName("", 1);
  RefPtr<CDovIRCode> again(code->CloneCode());
  EXPECT_EQ(again->GetName(false), "RC5");
  EXPECT_EQ(again->GetName(true), "RC5 3 4");

  // Through the action interface the copy belongs to the caller.
  CDovAction* plain = code->Clone();
  EXPECT_EQ(plain->GetKind(), ActionKind::IRCode);
  delete plain;
}

TEST(IRCode, ReferenceCount) {
  Record r = Words({0, 0x73, 0, 0});
  auto* code = new CDovIRCode(r.data(), "", true);
  EXPECT_EQ(code->GetRefCount(), 0);
  code->AddRef();
  code->AddRef();
  code->Release();
  EXPECT_EQ(code->GetRefCount(), 1);
  code->Release();  // deleted here; ASan reports any later use
}

}  // namespace
}  // namespace kestro
