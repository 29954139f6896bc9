// The code-database object over the declared sample database: names, caches, code-set rows,
// test keys and database code references.

#include <gtest/gtest.h>

#include "codedb_fixture.h"
#include "kestro/codedb/code_database.h"
#include "support/test_support.h"

namespace kestro::codedb {
namespace {

using kestro::test::Hex;
using kestro::test::TempDir;

// Member order matters: db_ comes after engine_ and is therefore destroyed first. Its destructor
// unloads the engine, which has to be alive at that moment.
class CodeDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("wqx_int.hex");
    // The image has to be on disk before the next statement, because the constructor already loads
    // the path.
    kestro::test::WriteFileBytes(
        path_, gen::BuildDatabase(gen::SampleDatabase(), gen::BuildOptions::Long(true)).bytes);
    db_ = std::make_unique<CCodeDatabase>(engine_, path_);
  }
  TempDir dir_;
  std::string path_;
  UdbEngine engine_;
  std::unique_ptr<CCodeDatabase> db_;
};

TEST_F(CodeDatabaseTest, LoadsOnConstructionAndUnloadsOnDestruction) {
  EXPECT_EQ(db_->GetLastResult(), kUdbOk);
  EXPECT_TRUE(engine_.IsLoaded());
  db_.reset();
  EXPECT_FALSE(engine_.IsLoaded());
}

TEST_F(CodeDatabaseTest, DeviceTypeNamesAndLookups) {
  for (int type = 1; type <= 5; ++type) EXPECT_TRUE(db_->HasDeviceType(static_cast<uint8_t>(type)));
  EXPECT_FALSE(db_->HasDeviceType(0));
  EXPECT_FALSE(db_->HasDeviceType(6));
  EXPECT_EQ(db_->GetDeviceTypeCount(), 5);
  std::string name = "unchanged";
  EXPECT_TRUE(db_->GetDeviceTypeName(3, name));
  EXPECT_EQ(name, "SAT");
  name = "unchanged";
  EXPECT_FALSE(db_->GetDeviceTypeName(7, name));
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(db_->GetDeviceTypeNameAt(1), "TV");
  EXPECT_EQ(db_->GetDeviceTypeNameAt(5), "DVD");
  EXPECT_EQ(db_->GetDeviceTypeNameAt(0), std::nullopt);
  EXPECT_EQ(db_->GetDeviceTypeNameAt(6), std::nullopt);
  uint8_t type = 0;
  EXPECT_TRUE(db_->FindDeviceType("VCR", type));
  EXPECT_EQ(type, 2);
  EXPECT_FALSE(db_->FindDeviceType("vcr", type));  // exact, case-sensitive
  db_->SelectDeviceTypeByName("AUX");
  EXPECT_EQ(db_->GetDeviceType(), 4);
  // An unknown name does not keep type 4 from the call before; the selection falls back to 0,
  // which is no type.
  db_->SelectDeviceTypeByName("Radio");
  EXPECT_EQ(db_->GetDeviceType(), 0);
}

TEST_F(CodeDatabaseTest, BrandNamesOfTheCurrentTypeInFileOrder) {
  db_->SetDeviceType(1);
  db_->BuildBrandList();
  EXPECT_EQ(db_->GetLastResult(), kUdbOk);
  EXPECT_EQ(db_->GetBrandCount(), 4);
  // Place in the file and brand number are separate: Belmaro stands first but has number 3,
  // ARVONATEK stands third with number 2.
  const char* names[] = {"Belmaro", "Arvona", "ARVONATEK", "Corvex"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(db_->GetBrandNameAt(i + 1), names[i]);
  EXPECT_EQ(db_->GetBrandNameAt(0), std::nullopt);
  EXPECT_EQ(db_->GetBrandNameAt(5), std::nullopt);
  uint16_t brand = 0;
  EXPECT_TRUE(db_->FindBrand("ARVONATEK", brand));
  EXPECT_EQ(brand, 2);
  EXPECT_FALSE(db_->FindBrand("Arvonatek", brand));
  db_->SelectBrandByName("Corvex");
  EXPECT_EQ(db_->GetBrand(), 4);
  db_->SelectBrandByName("Halvani");  // not a brand of this type
  EXPECT_EQ(db_->GetBrand(), 0);
  std::string name;
  EXPECT_TRUE(db_->GetBrandName(3, name));
  EXPECT_EQ(name, "Belmaro");

  // A type without brands: the count becomes 0 and the cache is left, but it is not this type's.
  db_->SetDeviceType(4);
  db_->BuildBrandList();
  EXPECT_EQ(db_->GetLastResult(), kUdbNoBrands);
  EXPECT_EQ(db_->GetBrandCount(), 0);
  EXPECT_FALSE(db_->GetBrandName(3, name));
  EXPECT_EQ(db_->GetBrandNameAt(1), std::nullopt);
  // BuildBrandList is not called for type 5, so the list has to be fetched without it, after which
  // the count is 1.
  db_->SetDeviceType(5);
  EXPECT_EQ(db_->GetBrandNameAt(1), "Arvona");
  EXPECT_EQ(db_->GetBrandCount(), 1);
}

TEST_F(CodeDatabaseTest, CodeSetPositionsMoveWithWrapAround) {
  db_->SetDeviceType(1);
  db_->SetBrand(4);  // Corvex: 0x0104, 0x0101, 0x0102, 0x0103
  std::vector<CListModelEntry> row(1);
  struct Step {
    int step;
    int direction;
    uint16_t position;
    uint16_t set;
  };
  // The position carries over from one row to the next, so the order of the rows matters.
  // Direction 2 adds the step and 1 subtracts it, within four sets: 3 + 2 = 5 wraps to 1, 1 - 2 =
  // -1 wraps to 3, a step of 4 ends where it began, and 2 + 5 = 7 becomes 3.
  const Step steps[] = {{0, 2, 1, 0x0104}, {2, 2, 3, 0x0102}, {2, 2, 1, 0x0104}, {2, 1, 3, 0x0102},
                        {4, 2, 3, 0x0102}, {4, 1, 3, 0x0102}, {1, 1, 2, 0x0101}, {5, 2, 3, 0x0102}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.step << "/" << s.direction);
    EXPECT_TRUE(db_->FormatCodeSet(1, s.step, s.direction, row));
    EXPECT_EQ(db_->GetPosition(), s.position);
    EXPECT_EQ(row[0].GetValue(), s.set);
    EXPECT_EQ(row[0].GetText(), "Corvex - " + std::to_string(s.position));
    EXPECT_EQ(db_->GetCodeSetNumber(), s.set);
  }
}

TEST_F(CodeDatabaseTest, RowsBeyondTheSetsGetZero) {
  db_->SetDeviceType(1);
  db_->SetBrand(4);
  std::vector<CListModelEntry> rows(6);
  for (auto& r : rows) r.SetText("kept");
  db_->FormatCodeSet(1, 0, 2, rows);
  db_->FormatCodeSet(1, 2, 2, rows);  // position 3
  rows[0].SetValue(77);
  // Step 0 goes back to position 1, so this pair of calls ends on 3 again; if it kept position 3,
  // the step of 2 would wrap to 1. Six rows then meet four sets: positions 3, 4, 1, 2 are filled,
  // and the last two rows keep their text and get value 0.
  EXPECT_TRUE(db_->FormatCodeSet(6, 0, 2, rows) && db_->FormatCodeSet(6, 2, 2, rows));
  const char* texts[] = {"Corvex - 3", "Corvex - 4", "Corvex - 1", "Corvex - 2", "kept", "kept"};
  const uint16_t values[] = {0x0102, 0x0103, 0x0104, 0x0101, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[static_cast<size_t>(i)].GetText(), texts[i]);
    EXPECT_EQ(rows[static_cast<size_t>(i)].GetValue(), values[i]);
  }
  EXPECT_EQ(db_->GetPosition(), 3);  // the walk does not move the kept position
  EXPECT_EQ(db_->GetCodeSetNumber(), 0x0102);

  db_->SetBrand(3);  // Belmaro, 12 sets
  std::vector<CListModelEntry> twelve(12);
  db_->FormatCodeSet(12, 0, 2, twelve);
  const gen::DatabaseDecl decl = gen::SampleDatabase();
  // The expected values come from the declaration, where Belmaro is the first brand of type 1, so
  // the rows must keep the declared order of its sets.
  const gen::BrandDecl& belmaro = test::DeclaredType(decl, 1).brands[0];
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(twelve[i].GetText(), "Belmaro - " + std::to_string(i + 1));
    EXPECT_EQ(twelve[i].GetValue(), belmaro.sets[i]);
  }
}

TEST_F(CodeDatabaseTest, GetCodeSetComparesTheLastCountAndStaysInsideTheList) {
  db_->SetDeviceType(1);
  EXPECT_EQ(db_->GetCodeSet(1), 0);  // no list built yet: count 0
  db_->SetBrand(3);
  db_->BuildCodeSetList();
  EXPECT_EQ(db_->GetCodeSetCount(), 12);
  EXPECT_EQ(db_->GetCodeSet(1), 0x0115);
  EXPECT_EQ(db_->GetCodeSet(12), 0x011B);
  // Positions run from 1 to 12; the one just past the end, 0 and a negative one give set number 0
  // instead of reading outside the list.
  EXPECT_EQ(db_->GetCodeSet(13), 0);
  EXPECT_EQ(db_->GetCodeSet(0), 0);
  EXPECT_EQ(db_->GetCodeSet(-1), 0);
  // Another brand: the position passes the old count of 12, the list is rebuilt with one set,
  // and position 5 lies beyond it.
  db_->SetBrand(1);
  EXPECT_EQ(db_->GetCodeSet(5), 0);
  EXPECT_EQ(db_->GetCodeSetCount(), 1);
  EXPECT_EQ(db_->GetCodeSet(1), 0x0101);
  // All sets of the type.
  db_->ClearBrand();
  db_->BuildCodeSetList();
  EXPECT_EQ(db_->GetCodeSetCount(), 16);
  EXPECT_EQ(db_->GetCodeSet(16), 0x011B);
}

TEST_F(CodeDatabaseTest, CodeReferences) {
  db_->SetDeviceType(3);
  db_->SetCodeSet(0x0302);
  DatabaseCodeReference ref{};
  // The fill pattern shows which words a call writes; the failed call further down leaves words 4
  // to 7 at 0x1111.
  ref.fill(0x1111);
  ASSERT_TRUE(db_->MakeCodeReference(13, ref));
  // Words 4 to 6 hold the type, the set and the key. The byte form puts the high byte first, so
  // 0x0302 becomes 03 02 and key 13 becomes 00 0D.
  EXPECT_EQ(ref, (DatabaseCodeReference{0x8000, 0, 2, 0, 3, 0x0302, 13, 0}));
  EXPECT_EQ(DatabaseCodeReferenceBytes(ref), Hex("80 00 00 00 00 02 00 00 00 03 03 02 00 0D 00 00"));
  EXPECT_TRUE(db_->CanSendKey(1, 3, 0x0302));
  EXPECT_FALSE(db_->CanSendKey(2, 3, 0x0302));

  ref.fill(0x1111);
  EXPECT_FALSE(db_->MakeCodeReference(2, ref));
  // After a failure word 2 is 0 instead of 2, and the byte form ends after the first four words, 8
  // bytes instead of 16.
  EXPECT_EQ(ref, (DatabaseCodeReference{0x8000, 0, 0, 0, 0x1111, 0x1111, 0x1111, 0x1111}));
  EXPECT_EQ(DatabaseCodeReferenceBytes(ref), Hex("80 00 00 00 00 00 00 00"));
}

TEST_F(CodeDatabaseTest, TestKeysFollowTheTypesRowAndTheSetsKeys) {
  for (int type = 1; type <= 15; ++type) {
    const auto& row = CCodeDatabase::TestKeys(static_cast<uint8_t>(type));
    const uint8_t first = (type == 3 || type == 4) ? 13 : 4;
    EXPECT_EQ(row, (std::array<uint8_t, 3>{first, 1, 2})) << type;
  }
  struct Case {
    uint8_t type;
    uint16_t set;
    int step;
    bool made;
    uint8_t key;
  };
  // A missing first key is passed over: set 0x0103 lacks 4 and yields 1, 2, 2 for steps 0 to 2,
  // then 1 again at step 3. A missing last key is not replaced: 0x0302 has 13 and 1 but not 2, so
  // step 2 makes no reference. Type 16 lies past the fifteen rows checked above.
  const Case cases[] = {
      {1, 0x0101, 0, true, 4},  {1, 0x0101, 1, true, 1},  {1, 0x0101, 2, true, 2},
      {1, 0x0103, 0, true, 1},  {1, 0x0103, 1, true, 2},  {1, 0x0103, 2, true, 2},  // lacks key 4
      {1, 0x0103, 3, true, 1},  {1, 0x0103, -1, true, 1},                           // counts as 0
      {3, 0x0302, 0, true, 13}, {3, 0x0302, 1, true, 1},  {3, 0x0302, 2, false, 0},
      {5, 0x0501, 0, true, 1},  {2, 0x0201, 0, true, 4},  {2, 0x0201, 2, false, 0},
      {16, 0x0101, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.type} << "/" << c.set << " step " << c.step);
    db_->SetDeviceType(c.type);
    db_->SetCodeSet(c.set);
    DatabaseCodeReference ref{};
    EXPECT_EQ(db_->MakeTestCode(c.step, ref), c.made);
    if (c.made) {
      EXPECT_EQ(ref, (DatabaseCodeReference{0x8000, 0, 2, 0, c.type, c.set, c.key, 0}));
    }
  }
}

TEST(CodeDatabase, WithoutAFileNothingIsFound) {
  TempDir dir;
  UdbEngine engine;
  CCodeDatabase db(engine, dir.File("absent.hex"));
  EXPECT_EQ(db.GetLastResult(), kUdbCannotOpen);
  EXPECT_FALSE(db.HasDeviceType(1));
  // The query replaces the open error by kUdbNotDatabase, so the reason for the failed load has to
  // be read before it.
  EXPECT_EQ(db.GetLastResult(), kUdbNotDatabase);
  db.SetDeviceType(1);
  db.BuildBrandList();
  EXPECT_EQ(db.GetBrandCount(), 0);
  EXPECT_EQ(db.GetBrandNameAt(1), std::nullopt);
  EXPECT_EQ(db.GetCodeSet(1), 0);
  std::vector<CListModelEntry> rows(2);
  // The preset 5 has to be cleared: formatting reports success even with no sets to show, and the
  // row gets value 0.
  rows[0].SetValue(5);
  EXPECT_TRUE(db.FormatCodeSet(2, 0, 2, rows));
  EXPECT_EQ(rows[0].GetValue(), 0);
  DatabaseCodeReference ref{};
  EXPECT_FALSE(db.MakeTestCode(0, ref));
  EXPECT_EQ(ref[0], 0x8000);
}

TEST(CodeDatabase, LocationFromTheSetting) {
  EXPECT_EQ(UdbLocation(std::string("/data/codes.hex"), "/usr/share/kestro"), "/data/codes.hex");
  EXPECT_EQ(UdbLocation(std::nullopt, "/usr/share/kestro"), "/usr/share/kestro/wqx_int.hex");
  EXPECT_EQ(UdbLocation(std::string(), "/opt/k/share/kestro"), "/opt/k/share/kestro/wqx_int.hex");
  // A Windows path is not used here: the result is the same default under the data directory as
  // with no setting.
  EXPECT_EQ(UdbLocation(std::string("C:\\lindovar\\wqx\\wqx_int.hex"), "/usr/share/kestro"),
            "/usr/share/kestro/wqx_int.hex");
}

}  // namespace
}  // namespace kestro::codedb
