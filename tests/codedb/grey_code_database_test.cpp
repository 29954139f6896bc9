// The grey build's code-database object: one list buffer with its list state, the grey test keys
// and the short-layout engine under it.

#include <gtest/gtest.h>

#include <deque>

#include "codedb_fixture.h"
#include "kestro/codedb/code_database.h"
#include "support/test_support.h"

namespace kestro::codedb {
namespace {

using kestro::test::TempDir;

class GreyCodeDatabaseTest : public ::testing::Test {
 protected:
  void Open(const gen::DatabaseDecl& decl) {
    path_ = dir_.File("wqx_int.hex");
    kestro::test::WriteFileBytes(path_, gen::BuildDatabase(decl, gen::BuildOptions::Short(true)).bytes);
    db_ = std::make_unique<CCodeDatabase>(engine_, path_, CodeDatabaseKind::Grey);
  }
  TempDir dir_;
  std::string path_;
  UdbEngine engine_{UdbVariant::Grey()};
  std::unique_ptr<CCodeDatabase> db_;
};

TEST_F(GreyCodeDatabaseTest, StartsEmptyWithAHundredByteBuffer) {
  Open(gen::SampleDatabase());
  EXPECT_EQ(db_->GetLastResult(), kUdbOk);
  EXPECT_EQ(db_->GetListState(), CCodeDatabase::kListEmpty);
  EXPECT_EQ(db_->GetListCapacity(), 100u);
  EXPECT_EQ(db_->GetBrandCount(), 0);
  EXPECT_EQ(db_->GetCodeSetCount(), 0);
}

// The buffer holds one list; each lookup builds its own only when the buffer holds another, and a
// list of the right kind is used as it stands, whatever device type it was built for.
TEST_F(GreyCodeDatabaseTest, OneBufferMovesBetweenTheLists) {
  Open(gen::SampleDatabase());
  std::string name;
  EXPECT_TRUE(db_->GetDeviceTypeName(3, name));
  EXPECT_EQ(name, "SAT");
  EXPECT_EQ(db_->GetListState(), CCodeDatabase::kListDeviceTypes);

  db_->SetDeviceType(1);
  db_->SetBrand(2);
  db_->BuildCodeSetList();
  EXPECT_EQ(db_->GetListState(), CCodeDatabase::kListCodeSets);
  EXPECT_EQ(db_->GetCodeSetCount(), 3);
  EXPECT_EQ(db_->GetCodeSet(1), 0x0103);

  // A brand name asked while the buffer holds sets rebuilds the brand list ...
  EXPECT_TRUE(db_->GetBrandName(2, name));
  EXPECT_EQ(name, "ARVONATEK");
  EXPECT_EQ(db_->GetListState(), CCodeDatabase::kListBrands);
  EXPECT_EQ(db_->GetBrandNameAt(1), "Belmaro");
  // ... and a later code-set lookup the set list.
  EXPECT_EQ(db_->GetCodeSet(3), 0x0104);
  EXPECT_EQ(db_->GetListState(), CCodeDatabase::kListCodeSets);
  // The brand list is not there any more: a device-type name takes the buffer again.
  EXPECT_TRUE(db_->HasDeviceType(5));
  EXPECT_EQ(db_->GetListState(), CCodeDatabase::kListDeviceTypes);

  // A brand list built for type 1 answers for type 3 until the wizard builds it again.
  db_->BuildBrandList();
  db_->SetDeviceType(3);
  EXPECT_EQ(db_->GetBrandNameAt(1), "Belmaro");
  db_->BuildBrandList();
  EXPECT_EQ(db_->GetBrandNameAt(1), "Elsvik");
}

TEST_F(GreyCodeDatabaseTest, ManyCodeSetsGrowTheBuffer) {
  gen::DatabaseDecl decl = gen::SampleDatabase();
  std::vector<uint16_t> many;
  for (uint16_t i = 0; i < 150; ++i) many.push_back(static_cast<uint16_t>(0x0110 + i % 12));
  decl.types[1].brands.push_back({8, many});
  Open(decl);
  db_->SetDeviceType(2);
  db_->SetBrand(8);
  db_->BuildCodeSetList();
  EXPECT_EQ(db_->GetCodeSetCount(), 150);
  EXPECT_EQ(db_->GetListCapacity(), 300u);
  EXPECT_EQ(db_->GetCodeSet(150), many[149]);
  EXPECT_EQ(db_->GetCodeSet(151), 0);
  // Rows start at the first set; the brand name is copied out before the sets replace it.
  std::vector<CListModelEntry> rows(2);
  EXPECT_TRUE(db_->FormatCodeSet(2, 0, 2, rows));
  EXPECT_EQ(rows[0].GetText(), "Halvani - 1");
  EXPECT_EQ(rows[1].GetValue(), many[1]);
  EXPECT_EQ(db_->GetListState(), CCodeDatabase::kListCodeSets);
}

TEST_F(GreyCodeDatabaseTest, TestKeysTryKeyFifteenFirstForTypesThreeAndFour) {
  const struct {
    uint8_t type;
    std::array<uint8_t, 3> keys;
  } cases[] = {{1, {4, 1, 2}}, {2, {4, 1, 2}}, {3, {15, 1, 2}},
               {4, {15, 1, 2}}, {5, {4, 1, 2}}, {15, {4, 1, 2}}};
  for (const auto& c : cases) {
    EXPECT_EQ(CCodeDatabase::TestKeys(c.type, CodeDatabaseKind::Grey), c.keys) << int{c.type};
  }
  EXPECT_EQ(CCodeDatabase::TestKeys(3), (std::array<uint8_t, 3>{13, 1, 2}));
  // SAT set 0x0302 holds keys 13 and 1, not 15 or 2: the grey search's first step falls back to
  // key 1 where the colour one sends 13; its second step asks for the missing key 2.
  Open(gen::SampleDatabase());
  ASSERT_TRUE(db_->CanSendKey(13, 3, 0x0302));
  ASSERT_FALSE(db_->CanSendKey(15, 3, 0x0302));
  db_->SetDeviceType(3);
  db_->SetCodeSet(0x0302);
  DatabaseCodeReference ref{};
  ASSERT_TRUE(db_->MakeTestCode(0, ref));
  EXPECT_EQ(ref, (DatabaseCodeReference{0x8000, 0, 2, 0, 3, 0x0302, 1, 0}));
  EXPECT_FALSE(db_->MakeTestCode(1, ref));
}

// A copy that stops early still sets the list state; lookups read only what it wrote.
TEST_F(GreyCodeDatabaseTest, ACopyThatStopsEarlyKeepsWhatItWrote) {
  gen::DatabaseDecl decl = gen::SampleDatabase();
  decl.brandNames.pop_back();  // "Halvani" (8) has no name
  decl.types[4].brands.push_back({8, {0x0501}});
  decl.types[4].brands.push_back({6, {0x0501}});
  Open(decl);
  db_->SetDeviceType(5);
  db_->BuildBrandList();
  EXPECT_EQ(db_->GetLastResult(), kUdbNameMissing);
  EXPECT_EQ(db_->GetListState(), CCodeDatabase::kListBrands);
  EXPECT_EQ(db_->GetBrandCount(), 3);
  EXPECT_EQ(db_->GetBrandNameAt(1), "Arvona");
  EXPECT_EQ(db_->GetBrandNameAt(2), std::nullopt);
  EXPECT_EQ(db_->GetBrandNameAt(3), std::nullopt);
  uint16_t brand = 0;
  EXPECT_FALSE(db_->FindBrand("Elsvik", brand));
}

// A failed load leaves every build failing at its first engine call: counts stay 0, nothing found.
TEST(GreyCodeDatabase, MissingFileFindsNothing) {
  TempDir dir;
  UdbEngine engine(UdbVariant::Grey());
  CCodeDatabase db(engine, dir.File("absent.hex"), CodeDatabaseKind::Grey);
  EXPECT_FALSE(db.HasDeviceType(1));
  EXPECT_EQ(db.GetLastResult(), kUdbCannotOpen);
  db.SetDeviceType(1);
  db.BuildBrandList();
  db.BuildCodeSetList();
  EXPECT_EQ(db.GetListState(), CCodeDatabase::kListEmpty);
  EXPECT_EQ(db.GetBrandCount(), 0);
  EXPECT_EQ(db.GetCodeSet(1), 0);
}

// The engine's five-slot cache in the grey build: a miss takes a slot before it asks the size, so
// a request for a set the database lacks empties a full slot.
TEST(GreyUdbCache, MissForAMissingSetEmptiesAFullSlot) {
  auto engine = test::LoadedEngine(
      gen::BuildDatabase(gen::SampleDatabase(), gen::BuildOptions::Short(true)).bytes,
      UdbVariant::Grey());
  std::deque<uint32_t> draws{8};  // 8 mod 5 = 3
  engine->SetRandomSource([&] {
    const uint32_t v = draws.front();
    draws.pop_front();
    return v;
  });
  const uint16_t sets[] = {0x0110, 0x0111, 0x0112, 0x0113, 0x0114};
  const uint8_t* data = nullptr;
  uint16_t size = 0;
  for (uint16_t set : sets) ASSERT_EQ(engine->UdbGetCodeSet(1, set, data, size), kUdbOk);
  for (int i = 0; i < kUdbCacheSlots; ++i) ASSERT_TRUE(engine->CacheSlot(i).filled);
  EXPECT_EQ(engine->UdbGetCodeSet(1, 0x0199, data, size), kUdbNoCodeSet);
  EXPECT_FALSE(engine->CacheSlot(3).filled);
  for (int i : {0, 1, 2, 4}) EXPECT_EQ(engine->CacheSlot(i).set, sets[i]);
}

}  // namespace
}  // namespace kestro::codedb
