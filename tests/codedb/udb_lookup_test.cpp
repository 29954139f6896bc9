// Lists, searches and the code-set cache of the code-database engine over the declared sample
// database in its four builds; damaged variants of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "codedb_fixture.h"
#include "kestro/codedb/udb_engine.h"
#include "kestro/common/bytes.h"
#include "support/test_support.h"

namespace kestro::codedb {
namespace {

using test::DeclaredName;
using test::DeclaredType;
using test::ParseList;

// Parameterised over the builds from test::AllBuilds(). The declaration is the expected side of
// the tests and the image built from it is the engine's only input, so each answer is compared
// with what was declared and not with bytes parsed out of the file again.
class SampleLookups : public ::testing::TestWithParam<test::Build> {
 protected:
  // The order matters: the image is generated from decl_, and the engine loads the generated
  // bytes. GoogleTest makes a new fixture object for each test, so no cached set carries over from
  // one test to the next.
  void SetUp() override {
    decl_ = gen::SampleDatabase();
    built_ = gen::BuildDatabase(decl_, GetParam().options);
    engine_ = test::LoadedEngine(built_.bytes);
  }
  gen::DatabaseDecl decl_;
  gen::BuiltDatabase built_;
  std::unique_ptr<UdbEngine> engine_;
};

// The size reported by the info call must be exact: one byte less is refused with kUdbNoMemory,
// and that very size is enough for the whole list. Entries are a one-byte type number followed by
// a zero-terminated name, hence the 1 given to ParseList.
TEST_P(SampleLookups, DeviceTypesAreTheDeclaredOnes) {
  uint8_t count = 0;
  uint16_t size = 0;
  ASSERT_EQ(engine_->UdbGetDeviceTypeInfo(count, size), kUdbOk);
  ASSERT_EQ(count, decl_.types.size());
  std::vector<uint8_t> buffer(size);
  // Kept in a variable of its own because the size argument is in-out: room on the way in, bytes
  // written on the way out. The refused call must not disturb the size used by the next one.
  uint16_t small = static_cast<uint16_t>(size - 1);
  EXPECT_EQ(engine_->UdbGetDeviceTypes(small, buffer.data()), kUdbNoMemory);
  ASSERT_EQ(engine_->UdbGetDeviceTypes(size, buffer.data()), kUdbOk);
  const auto list = ParseList(buffer.data(), size, 1);
  ASSERT_EQ(list.size(), decl_.types.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].first, decl_.types[i].number);
    EXPECT_EQ(list[i].second, decl_.types[i].name);
  }
}

// Walks the key list by hand, since its entries have two leading bytes, type and key, before the
// name. Key 5 of type 1 named "ON" is 01 05 4F 4E 00, so a step is 3 + 2 = 5 bytes: the two
// numbers, the name and its terminator.
TEST_P(SampleLookups, KeysAndBrandsOfEveryTypeInFileOrder) {
  for (const gen::TypeDecl& t : decl_.types) {
    SCOPED_TRACE(t.name);
    uint8_t keyCount = 0;
    uint16_t size = 0;
    ASSERT_EQ(engine_->UdbGetKeyInfo(t.number, keyCount, size), kUdbOk);
    ASSERT_EQ(keyCount, t.keys.size());
    // Eight spare bytes of 0xEE follow the reported size. Being non-zero, they cannot pass for the
    // terminator of the last name if the engine left it out.
    std::vector<uint8_t> buffer(size + 8u, 0xEE);
    ASSERT_EQ(engine_->UdbGetKeys(t.number, size, buffer.data()), kUdbOk);
    size_t p = 0;
    for (const gen::KeyDecl& k : t.keys) {
      // At least one byte of the name, if only its terminator, has to lie inside the reported size
      // before the string is read from p + 2.
      ASSERT_LT(p + 2, size);
      EXPECT_EQ(buffer[p], t.number);
      EXPECT_EQ(buffer[p + 1], k.key);
      const std::string name = DeclaredName(decl_.keyNames, k.nameNumber);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&buffer[p + 2])), name);
      p += 3 + name.size();
    }
    // The entries must use up the reported size exactly, with neither a gap nor an extra entry at
    // the end.
    EXPECT_EQ(p, size);

    uint16_t brandCount = 0;
    const uint8_t info = engine_->UdbGetBrandInfo(t.number, brandCount, size);
    // Checked before the result code, because the count is also set when the call answers
    // kUdbNoBrands: it is then 0.
    EXPECT_EQ(brandCount, t.brands.size());
    if (t.brands.empty()) {
      EXPECT_EQ(info, kUdbNoBrands);
      EXPECT_EQ(engine_->UdbGetBrands(t.number, size, buffer.data()), kUdbNoBrands);
      continue;
    }
    ASSERT_EQ(info, kUdbOk);
    buffer.assign(size, 0);
    ASSERT_EQ(engine_->UdbGetBrands(t.number, size, buffer.data()), kUdbOk);
    // Brand entries start with a two-byte number, low byte first: 07 00 41 72 76 6F 00 is brand 7,
    // "Arvo".
    const auto brands = ParseList(buffer.data(), size, 2);
    ASSERT_EQ(brands.size(), t.brands.size());
    for (size_t i = 0; i < brands.size(); ++i) {
      EXPECT_EQ(brands[i].first, t.brands[i].brand);
      EXPECT_EQ(brands[i].second, DeclaredName(decl_.brandNames, t.brands[i].brand));
    }
  }
}

// Brand 0 asks for the sets of the whole type and any listed brand for its own sets. The two lists
// differ in order: the type's list comes in ascending set number, the brand's in the order it was
// declared.
TEST_P(SampleLookups, CodeSetListsOfTypesAndBrands) {
  for (const gen::TypeDecl& t : decl_.types) {
    SCOPED_TRACE(t.name);
    std::vector<uint16_t> declared;
    for (const auto& s : t.sets) declared.push_back(s.number);
    // The declaration is not in ascending order (the first set declared for type 1 is 0x0104), so
    // it is sorted to match the type-wide list.
    std::sort(declared.begin(), declared.end());
    uint16_t count = 0;
    ASSERT_EQ(engine_->UdbGetCodeSetCount(t.number, 0, count), kUdbOk);
    ASSERT_EQ(count, declared.size());
    std::vector<uint16_t> sets(count + 1u);
    // For a type without sets this wraps from 0 to 0xFFFF, which is no small buffer at all, so the
    // refusal is tried only when there is at least one set.
    uint16_t room = static_cast<uint16_t>(count - 1);
    if (count > 0) {
      EXPECT_EQ(engine_->UdbGetCodeSets(t.number, 0, room, sets.data()), kUdbNoMemory);
    }
    // Set afresh because the argument is in-out and counts words, not bytes: entries that fit
    // going in, entries written coming out.
    room = count;
    ASSERT_EQ(engine_->UdbGetCodeSets(t.number, 0, room, sets.data()), kUdbOk);
    EXPECT_EQ(std::vector<uint16_t>(sets.begin(), sets.begin() + room), declared);

    for (const gen::BrandDecl& b : t.brands) {
      ASSERT_EQ(engine_->UdbGetCodeSetCount(t.number, b.brand, count), kUdbOk);
      ASSERT_EQ(count, b.sets.size());
      sets.assign(count, 0);
      room = count;
      ASSERT_EQ(engine_->UdbGetCodeSets(t.number, b.brand, room, sets.data()), kUdbOk);
      EXPECT_EQ(sets, b.sets);
    }
    // A brand the type does not list; for a type without brands the brand info's code.
    const uint8_t expected = t.brands.empty() ? kUdbNoBrands : kUdbNoBrand;
    EXPECT_EQ(engine_->UdbGetCodeSetCount(t.number, 8, count), expected);
    room = 4;
    EXPECT_EQ(engine_->UdbGetCodeSets(t.number, 8, room, sets.data()), expected);
  }
}

TEST_P(SampleLookups, CodeSetsReadAsDeclared) {
  uint16_t largest = 0;
  // Type 0 with set 0 is not a lookup: the pair asks for the largest set size held in the header.
  ASSERT_EQ(engine_->UdbGetCodeSetSize(0, 0, largest), kUdbOk);
  size_t declaredLargest = 0;
  for (const gen::TypeDecl& t : decl_.types) {
    for (const gen::SetDecl& s : t.sets) {
      SCOPED_TRACE(s.number);
      // The header's figure leaves out the first byte of a record, while the size of a single set
      // includes it. In the hand-written file of the loader tests the one set is 15 bytes long and
      // the header says 14. A buffer sized from the header's figure alone would be one byte short.
      declaredLargest = std::max(declaredLargest, s.record.size() - 1);
      uint16_t size = 0;
      ASSERT_EQ(engine_->UdbGetCodeSetSize(t.number, s.number, size), kUdbOk);
      ASSERT_EQ(size, s.record.size());
      std::vector<uint8_t> buffer(size);
      uint16_t small = static_cast<uint16_t>(size - 1);
      EXPECT_EQ(engine_->UdbReadCodeSet(t.number, s.number, small, buffer.data()), kUdbNoMemory);
      ASSERT_EQ(engine_->UdbReadCodeSet(t.number, s.number, size, buffer.data()), kUdbOk);
      EXPECT_EQ(buffer, s.record);
      const uint8_t* data = nullptr;
      // UdbGetCodeSet checks the brands of the type first and answers kUdbNoBrands where there are
      // none, so those sets can be read only through UdbReadCodeSet here.
      if (!t.brands.empty()) {
        ASSERT_EQ(engine_->UdbGetCodeSet(t.number, s.number, data, size), kUdbOk);
        EXPECT_EQ(std::vector<uint8_t>(data, data + size), s.record);
      }
    }
  }
  EXPECT_EQ(largest, declaredLargest);
}

TEST_P(SampleLookups, SetNumbersOutsideTheIndex) {
  // TV sets: 0x0101-0x0104 and 0x0110-0x011B.
  uint16_t size = 0;
  // The numbers sit on the edges of the two runs: far below and just below the first, just after
  // it at 0x0105, just before the second at 0x010F, just after its end at 0x011C, and the largest
  // 16-bit value.
  for (uint16_t set : {0x0001, 0x0100, 0x0105, 0x010F, 0x011C, 0xFFFF}) {
    SCOPED_TRACE(set);
    EXPECT_EQ(engine_->UdbGetCodeSetSize(1, set, size), kUdbNoCodeSet);
    // UdbCheckCode does not pass on the reason: a missing set comes back as kUdbNoKey, the same as
    // a missing key.
    EXPECT_EQ(engine_->UdbCheckCode(1, set, 1), kUdbNoKey);
  }
  // Set 0 has its special meaning only together with type 0. With a real type it is looked up like
  // any other number and not found.
  EXPECT_EQ(engine_->UdbGetCodeSetSize(1, 0, size), kUdbNoCodeSet);
  // Device types outside the table have nothing.
  EXPECT_EQ(engine_->UdbGetCodeSetSize(9, 0x0101, size), kUdbNoCodeSet);
  // Starts at 7 so that the 0 expected below shows the engine wrote the count even though it
  // answers with an error.
  uint16_t count = 7;
  EXPECT_EQ(engine_->UdbGetBrandInfo(0, count, size), kUdbNoBrands);
  EXPECT_EQ(count, 0);
}

TEST_P(SampleLookups, KeyChecksOfPresetAndTimingSets) {
  struct Case {
    uint8_t type;
    uint16_t set;
    uint8_t key;
    uint8_t result;
  };
  const Case cases[] = {
      {1, 0x0101, 5, kUdbOk},       {1, 0x0101, 6, kUdbNoKey},
      {1, 0x0102, 1, kUdbOk},       {1, 0x0102, 5, kUdbOk},     // RC6 group, then RC5 group
      {1, 0x0103, 4, kUdbNoKey},    {1, 0x0103, 1, kUdbOk},
      {1, 0x0104, 9, kUdbOk},       {1, 0x0104, 8, kUdbOk},     // unknown format: no parameter bytes
      {1, 0x0104, 2, kUdbOk},       {1, 0x0104, 4, kUdbOk},     // 0x9000 and 0x9001 groups
      {1, 0x0104, 5, kUdbOk},       {1, 0x0104, 0xFB, kUdbNoKey},
      {2, 0x0201, 13, kUdbOk},      {2, 0x0201, 2, kUdbNoKey},  // two-byte key table
      {2, 0x0202, 14, kUdbOk},      {3, 0x0302, 13, kUdbOk},
      {3, 0x0301, 1, kUdbNoKey},    // no key table
      {4, 0x0401, 1, kUdbNoKey},    // a type without brands cannot fill the cache
      {5, 0x0501, 15, kUdbOk},
  };
  // One engine answers all rows, so the cache takes part: 0x0101 to 0x0104 and 0x0201 fill its
  // five slots, and from 0x0202 on a slot has to be given up for each new set. The results must
  // not depend on which one goes.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.type} << "/" << c.set << "/" << int{c.key});
    EXPECT_EQ(engine_->UdbCheckCode(c.type, c.set, c.key), c.result);
  }
}

// The build names become part of the test names, so GoogleTest needs them to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Codedb, SampleLookups, ::testing::ValuesIn(test::AllBuilds()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(UdbLookups, FileWithoutKeyLists) {
  gen::DatabaseDecl decl = gen::SampleDatabase();
  decl.keyLists = false;
  auto engine = test::LoadedEngine(gen::BuildDatabase(decl, gen::BuildOptions::Short(false)).bytes);
  // Both outputs start at 9, so the zeros expected below prove that the failing call cleared them.
  uint8_t count = 9;
  uint16_t size = 9;
  EXPECT_EQ(engine->UdbGetKeyInfo(1, count, size), kUdbNoKeyLists);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(size, 0);
  uint8_t buffer[64];
  size = sizeof buffer;
  EXPECT_EQ(engine->UdbGetKeys(1, size, buffer), kUdbNoKeyLists);
  // The grey engine has no key-list word.
  auto grey = test::LoadedEngine(gen::BuildDatabase(decl, gen::BuildOptions::Short(false)).bytes,
                                 UdbVariant::Grey());
  // The same bytes that the colour engine refuses with kUdbNoKeyLists give the grey engine all
  // five keys of type 1.
  EXPECT_EQ(grey->UdbGetKeyInfo(1, count, size), kUdbOk);
  EXPECT_EQ(count, 5);
}

TEST(UdbLookups, GreyAnswersForATypeWithoutBrands) {
  auto grey = test::LoadedEngine(
      gen::BuildDatabase(gen::SampleDatabase(), gen::BuildOptions::Short(false)).bytes,
      UdbVariant::Grey());
  uint16_t count = 9, size = 9;
  EXPECT_EQ(grey->UdbGetBrandInfo(4, count, size), kUdbOk);
  EXPECT_EQ(count, 0);
  // Brand 8 of a type without brands is kUdbNoBrand here, where the colour engine answers
  // kUdbNoBrands: the grey engine takes an empty brand list as a valid one and simply does not
  // find the brand in it.
  EXPECT_EQ(grey->UdbGetCodeSetCount(4, 8, count), kUdbNoBrand);
  // Without the brand check the grey cache reads the set of a type without brands.
  EXPECT_EQ(grey->UdbCheckCode(4, 0x0401, 1), kUdbOk);
}

// The position is in-out and points at a name, not at its key. With two-byte keys the table has
// names at 2, 6 and 11: "A" and its zero end at 3, key 5 fills 4 and 5, "BB" runs from 6 to its
// zero at 8, and key 9 fills 9 and 10. A caller that asks for ascending keys can pass the last hit
// back in and go on from there.
TEST(UdbFindName, SearchesFromThePreviousHit) {
  // Keys 2, 5, 9 (16-bit) with names "A", "BB", "C".
  const std::vector<uint8_t> table = kestro::test::Hex("02 00 41 00 05 00 42 42 00 09 00 43 00");
  struct Case {
    uint16_t key;
    size_t position;  // in
    uint8_t result;
    size_t found;
    // Counts the terminating zero, so "BB" has length 3.
    size_t length;
  };
  const Case cases[] = {
      {2, 2, kUdbOk, 2, 2},      // from the start
      {5, 2, kUdbOk, 6, 3},
      {9, 6, kUdbOk, 11, 2},     // from the previous hit
      {2, 11, kUdbOk, 2, 2},     // previous hit beyond the key: restart
      {5, 0, kUdbOk, 6, 3},      // a position before the table: restart
      {9, 500, kUdbOk, 11, 2},   // a position past the table: restart
      {3, 2, kUdbNameMissing, 0, 0},
      {10, 11, kUdbNameMissing, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    uint8_t key[2];
    // The function compares raw key bytes of a given width, so the key has to be laid out low byte
    // first, as in the table.
    WriteLE16(key, c.key);
    size_t position = c.position, length = 0;
    ASSERT_EQ(UdbEngine::UdbFindName(key, 2, table.data(), table.size(), position, length), c.result);
    // Position and length are checked only on a hit; the zeros in the rows for missing keys assert
    // nothing.
    if (c.result == kUdbOk) {
      EXPECT_EQ(position, c.found);
      EXPECT_EQ(length, c.length);
    }
  }
  // One-byte keys, and a last entry whose name runs past the table's end.
  const std::vector<uint8_t> bytes = kestro::test::Hex("01 41 00 04 44 44");
  const uint8_t four = 4, one = 1;
  size_t position = 1, length = 0;
  EXPECT_EQ(UdbEngine::UdbFindName(&one, 1, bytes.data(), bytes.size(), position, length), kUdbOk);
  EXPECT_EQ(position, 1u);
  // The search goes on from the hit at 1 and reaches key 4 at offset 3. Its name bytes at 4 and 5
  // run up to the end of the six-byte table without a zero, so the name counts as missing although
  // the key is there.
  EXPECT_EQ(UdbEngine::UdbFindName(&four, 1, bytes.data(), bytes.size(), position, length),
            kUdbNameMissing);
}

TEST(UdbFindCodeSet, BinarySearchOverIndexEntries) {
  std::vector<uint8_t> index;
  for (uint16_t s : {3, 7, 8, 20, 21, 40}) {
    const size_t at = index.size();
    // An index entry is 8 bytes with the set number in the first two. The other six hold 0xCC, so
    // a search that stepped by the wrong width would compare against 0xCCCC and miss.
    index.resize(at + 8, 0xCC);
    WriteLE16(index.data() + at, s);
  }
  // Every entry is found once, from the first to the last. The misses lie below all numbers (2),
  // above all (41) and in the gaps between 8 and 20 and between 21 and 40. The numbers must ascend
  // for the halving to work.
  const struct {
    uint16_t set;
    uint8_t result;
    uint16_t index;
  } cases[] = {{3, kUdbOk, 0},       {40, kUdbOk, 5},       {7, kUdbOk, 1},       {8, kUdbOk, 2},
               {20, kUdbOk, 3},      {21, kUdbOk, 4},       {2, kUdbNoCodeSet, 0}, {41, kUdbNoCodeSet, 0},
               {9, kUdbNoCodeSet, 0}, {22, kUdbNoCodeSet, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    // Starts outside the valid indexes, so a hit at index 0 cannot pass merely because the
    // variable was already 0.
    uint16_t i = 99;
    ASSERT_EQ(UdbEngine::UdbFindCodeSet(c.set, i, index.data(), 6), c.result);
    if (c.result == kUdbOk) {
      EXPECT_EQ(i, c.index);
    }
  }
  uint16_t i = 0;
  // The count passed in bounds the search, not the contents of the buffer: set 3 is at the front
  // of it, yet with a count of 0 it is not found, and with a count of 1 it is.
  EXPECT_EQ(UdbEngine::UdbFindCodeSet(3, i, index.data(), 0), kUdbNoCodeSet);
  EXPECT_EQ(UdbEngine::UdbFindCodeSet(3, i, index.data(), 1), kUdbOk);
}

// Follows the cache through its states: empty, filled in slot order, hit, full with evictions,
// then freed. The random source is replaced so that the evicted slots are known beforehand.
TEST(UdbCache, FillsInOrderAndEvictsThePseudoRandomSlot) {
  auto engine = test::LoadedEngine(
      gen::BuildDatabase(gen::SampleDatabase(), gen::BuildOptions::Short(true)).bytes);
  std::deque<uint32_t> draws{7, 13};  // 7 mod 5 = 2, 13 mod 5 = 3
  int calls = 0;
  // Captures by reference, so draws and calls must live as long as the engine may draw. There are
  // two draws for the two evictions below; a third would read an empty deque. The later requests
  // need none because UdbFreeCache has emptied the slots by then.
  engine->SetRandomSource([&] {
    ++calls;
    const uint32_t v = draws.front();
    draws.pop_front();
    return v;
  });
  for (int i = 0; i < kUdbCacheSlots; ++i) {
    EXPECT_FALSE(engine->CacheSlot(i).filled);
    EXPECT_EQ(engine->CacheSlot(i).set, 0xFFFF);
    EXPECT_EQ(engine->CacheSlot(i).type, 0);
  }
  const uint16_t sets[] = {0x0110, 0x0111, 0x0112, 0x0113, 0x0114};
  const uint8_t* data = nullptr;
  uint16_t size = 0;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(engine->UdbGetCodeSet(1, sets[i], data, size), kUdbOk);
    EXPECT_EQ(engine->CacheSlot(i).set, sets[i]);
    EXPECT_EQ(engine->CacheSlot(i).type, 1);
  }
  // No number is drawn while a free slot is left; only a full cache asks the random source.
  EXPECT_EQ(calls, 0);
  // Hits take no slot.
  const uint8_t* again = nullptr;
  ASSERT_EQ(engine->UdbGetCodeSet(1, 0x0112, again, size), kUdbOk);
  // The pointer handed out is the slot's own buffer, not a copy. It stops standing for its set
  // once the slot is refilled, as happens to slot 2 with the next request.
  EXPECT_EQ(again, engine->CacheSlot(2).data.data());
  // The sixth set evicts slot 7 mod 5.
  ASSERT_EQ(engine->UdbGetCodeSet(1, 0x0115, data, size), kUdbOk);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(engine->CacheSlot(2).set, 0x0115);
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(engine->CacheSlot(i).set, sets[i]);
  // The evicted set is read again into slot 13 mod 5.
  ASSERT_EQ(engine->UdbGetCodeSet(1, 0x0112, data, size), kUdbOk);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(engine->CacheSlot(3).set, 0x0112);
  // A request for a set the database lacks takes no slot in the colour engine... after its brand
  // check, but it asks the size only after taking one: the slot it took is left empty.
  EXPECT_TRUE(engine->UdbFreeCache());
  EXPECT_EQ(engine->UdbGetCodeSet(1, 0x0199, data, size), kUdbNoCodeSet);
  EXPECT_FALSE(engine->CacheSlot(0).filled);
  EXPECT_EQ(engine->UdbGetCodeSet(4, 0x0401, data, size), kUdbNoBrands);
  // An empty slot answers for no set, not even type 0 and set 0xFFFF.
  EXPECT_EQ(engine->UdbGetCodeSet(0, 0xFFFF, data, size), kUdbNoBrands);
}

// --- Damaged files ---------------------------------------------------------------------------

TEST(UdbDamage, BrandWithoutNameAndBrokenCompressedData) {
  // Two separate kinds of damage in one image: type 5 lists brand 8, whose name has been taken
  // out, and one compressed set of type 1 is spoilt. Each must be reported without affecting its
  // neighbours.
  gen::DatabaseDecl decl = gen::SampleDatabase();
  decl.brandNames.pop_back();  // "Halvani"
  decl.types[4].brands.push_back({8, {0x0501}});
  const auto built = gen::BuildDatabase(decl, gen::BuildOptions::Short(true));
  std::vector<uint8_t> image = built.bytes;
  // Spoil the LZO data of TV set 0x0101: a literal run longer than the data.
  const auto [at, stored] = built.setData.at({1, 0x0101});
  // The byte at the start of the set data is its form; the LZO stream begins one byte later. A
  // first LZO byte above 17 means a literal run of that value less 17, so 0xF0 asks for 240 - 17 =
  // 223 bytes.
  image[at + 1] = 0xF0;
  auto engine = test::LoadedEngine(image);

  uint16_t count = 0, size = 0;
  // The info call still succeeds; the missing name comes to light only when the list itself is put
  // together. On that failure size holds the bytes written so far, which is why it can be used to
  // parse the partial list.
  ASSERT_EQ(engine->UdbGetBrandInfo(5, count, size), kUdbOk);
  std::vector<uint8_t> buffer(size);
  EXPECT_EQ(engine->UdbGetBrands(5, size, buffer.data()), kUdbNameMissing);
  // What came before the missing name stays.
  EXPECT_EQ(test::ParseList(buffer.data(), size, 2),
            (std::vector<std::pair<unsigned, std::string>>{{1, "Arvona"}}));

  // Even the size query meets the damage: the index entry gives the stored size, not the unpacked
  // one, which has to come from the compressed data.
  EXPECT_EQ(engine->UdbGetCodeSetSize(1, 0x0101, size), kUdbDecompressFailed);
  // Ample room, so that the answer cannot be kUdbNoMemory and must come from the decompression.
  size = 200;
  buffer.resize(size);
  EXPECT_EQ(engine->UdbReadCodeSet(1, 0x0101, size, buffer.data()), kUdbDecompressFailed);
  const uint8_t* data = nullptr;
  EXPECT_EQ(engine->UdbGetCodeSet(1, 0x0101, data, size), kUdbDecompressFailed);
  EXPECT_EQ(engine->UdbCheckCode(1, 0x0101, 1), kUdbNoKey);
  // The set beside it is whole.
  EXPECT_EQ(engine->UdbCheckCode(1, 0x0102, 1), kUdbOk);
}

TEST(UdbDamage, UnknownFormByteAndMissingKeyName) {
  gen::DatabaseDecl decl = gen::SampleDatabase();
  decl.types[0].sets[0].record[0] = 2;  // set 0x0104
  // Key 6 refers to a name number that has no entry. It is added last, so the keys before it can
  // still be listed.
  decl.types[0].keys.push_back({6, 0x7F});
  auto engine = test::LoadedEngine(gen::BuildDatabase(decl, gen::BuildOptions::Short(false)).bytes);
  EXPECT_EQ(engine->UdbCheckCode(1, 0x0104, 1), kUdbNoKey);
  std::vector<uint16_t> record;
  EXPECT_EQ(engine->UdbExpandCode(1, 0x0104, 1, record), kUdbNoKey);
  uint8_t count = 0;
  uint16_t size = 0;
  ASSERT_EQ(engine->UdbGetKeyInfo(1, count, size), kUdbOk);
  std::vector<uint8_t> buffer(size);
  EXPECT_EQ(engine->UdbGetKeys(1, size, buffer.data()), kUdbNameMissing);
  // ParseList takes the type as the number and the key byte as the start of the name. That is
  // enough for counting entries: the five keys before the nameless one are kept.
  EXPECT_EQ(test::ParseList(buffer.data(), size, 1).size(), 5u);
}

// Patches of single fields of a sound file: each gives a result code, never a read outside the
// image (the sanitizer build watches).
TEST(UdbDamage, FieldsPointingOutsideTheFile) {
  for (const test::Build& build : test::AllBuilds()) {
    SCOPED_TRACE(build.name);
    const bool longLayout = build.options.layout == gen::BuildOptions::Layout::Long;
    const auto built = gen::BuildDatabase(gen::SampleDatabase(), build.options);
    // One overwritten field: its offset in the image, the new value, and its width in bits, which
    // selects how the value is written.
    struct Patch {
      const char* what;
      uint64_t at;
      uint32_t value;
      int width;
    };
    // The patches below use offsets within this 16-byte type record: key-list offset, key count at
    // 2, key-list size at 4, brand offset at 6, brand count at 8, brand-list size at 10, set count
    // at 12 and index offset at 14.
    const uint64_t tv = built.RecordOf(1);
    const auto [setAt, stored] = built.setData.at({1, 0x0110});
    (void)stored;
    const uint64_t indexEntry = built.indexBase;  // TV's first index entry (set 0x0101)
    const std::vector<Patch> patches = {
        {"type table offset", longLayout ? 14u : 12u, 0xFFF0, 16},
        {"type table size", longLayout ? 20u : 16u, 0xFFFF, 16},
        {"type count", longLayout ? 18u : 14u, 0xFF, 8},
        {"record table", longLayout ? 34u : 26u, 0xFFF0, 16},
        {"key names", longLayout ? 28u : 22u, 0xFFFF, 16},
        {"brand names after key names", longLayout ? 22u : 18u, 0xFFFF, 16},
        {"data base", longLayout ? 42u : 30u, 0x7FFFFFFF, 32},
        {"largest size 0", longLayout ? 46u : 34u, 0, 16},
        {"key-list offset", tv, 0xFFFF, 16},
        {"key count", tv + 2, 0xFF, 8},
        {"key-list size", tv + 4, 0xFFFF, 16},
        {"brand offset", tv + 6, 0xFFFF, 16},
        {"brand count", tv + 8, 0xFFFF, 16},
        {"brand-list size", tv + 10, 0xFFFF, 16},
        {"set count", tv + 12, 0xFFFF, 16},
        {"index offset", tv + 14, 0xFFFF, 16},
        {"set data offset", indexEntry + 2, 0xFFFFFFF0, 32},
        {"stored size", indexEntry + 6, 0xFFFF, 16},
        {"stored size 0", indexEntry + 6, 0, 16},
        {"stored size 1", indexEntry + 6, 1, 16},
        {"brand set list", built.brandEntryBase + 4, 0xFFFFFF00, 32},
        {"brand set count", built.brandEntryBase + 2, 0xFFFF, 16},
        {"set body", setAt + 1, 0xFF, 8},
    };
    for (const Patch& p : patches) {
      SCOPED_TRACE(p.what);
      std::vector<uint8_t> image = built.bytes;
      if (p.width == 8) image[p.at] = static_cast<uint8_t>(p.value);
      if (p.width == 16) WriteLE16(image.data() + p.at, static_cast<uint16_t>(p.value));
      if (p.width == 32) WriteLE32(image.data() + p.at, p.value);
      auto engine = test::LoadedEngine(image);
      // One element more than the largest room a 16-bit size can offer, so a call that fills all
      // of 0xFFFF still writes inside the buffer.
      std::vector<uint8_t> buffer(0x10000);
      std::vector<uint16_t> words(0x10000);
      std::vector<uint16_t> record;
      const uint8_t* data = nullptr;
      // Includes 0 and 6, on either side of the sample's types 1 to 5. Most results are ignored: a
      // damaged field may lead to different codes, and what counts is that each call returns.
      for (uint8_t type = 0; type <= 6; ++type) {
        uint8_t c8 = 0;
        uint16_t c16 = 0, size = 0;
        engine->UdbGetDeviceTypeInfo(c8, size);
        size = 0xFFFF;
        engine->UdbGetDeviceTypes(size, buffer.data());
        size = 0xFFFF;
        engine->UdbGetKeys(type, size, buffer.data());
        size = 0xFFFF;
        engine->UdbGetBrands(type, size, buffer.data());
        for (uint16_t brand : {0, 1, 2, 3, 4, 5, 6, 7}) {
          c16 = 0xFFFF;
          if (engine->UdbGetCodeSets(type, brand, c16, words.data()) != kUdbOk) continue;
          // A damaged count can be as high as 0xFFFF, so only the first 20 sets are followed.
          // Their numbers may be nonsense too, which the calls below have to withstand.
          for (uint16_t i = 0; i < c16 && i < 20; ++i) {
            engine->UdbGetCodeSetSize(type, words[i], size);
            for (uint8_t key : {1, 2, 4, 13}) {
              engine->UdbCheckCode(type, words[i], key);
              engine->UdbExpandCode(type, words[i], key, record);
            }
            engine->UdbGetCodeSet(type, words[i], data, size);
          }
        }
      }
    }
  }
}

TEST(UdbDamage, RandomBytesNeverReadOutside) {
  // Deterministic noise over the header and tables of each build.
  uint32_t seed = 12345;
  // A linear congruential generator that relies on unsigned wrap-around and returns the upper 16
  // bits. The fixed seed makes each run repeat the same images; adding or moving a draw changes
  // all the images after it.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (const test::Build& build : test::AllBuilds()) {
    const auto built = gen::BuildDatabase(gen::SampleDatabase(), build.options);
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> image = built.bytes;
      // Up to six bytes change per image, as two draws may hit the same place. The state runs on
      // between rounds and builds, so each build gets different noise.
      for (int i = 0; i < 6; ++i) {
        const size_t at = next() % image.size();
        image[at] = static_cast<uint8_t>(next());
      }
      auto engine = test::LoadedEngine(image);
      std::vector<uint16_t> record;
      for (uint8_t type = 1; type <= 5; ++type) {
        uint16_t sets[64];
        uint16_t count = 64;
        // A damaged type whose list does not fit the 64 entries, or cannot be read, is skipped;
        // otherwise count now holds the number of entries written, which bounds the loop below.
        if (engine->UdbGetCodeSets(type, 0, count, sets) != kUdbOk) continue;
        for (uint16_t i = 0; i < count; ++i) {
          for (uint8_t key : {1, 2, 13}) engine->UdbExpandCode(type, sets[i], key, record);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kestro::codedb
