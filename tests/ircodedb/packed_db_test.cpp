// The packed code-file database over a file from the engine's generator.
#include <gtest/gtest.h>

#include <fstream>

#include "codedb_gen.h"
#include "kestro/codedb/udb_engine.h"
#include "kestro/ircodedb/wqx_database.h"
#include "sample_db.h"
#include "support/test_support.h"

namespace kestro::ircodedb {
namespace {

// Generates the sample code database afresh for every test, writes it to a temporary directory and
// opens it through CWqxIRCodeDatabase. The queries narrow from device types through brands and
// code sets to functions and codes, handing one list to call after call. Listing calls share a
// status that outlives the call that failed, so the order of queries within one opening matters,
// and a new opening clears it.
class PackedDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto built = codedb::gen::BuildDatabase(codedb::gen::SampleDatabase(),
                                                  codedb::gen::BuildOptions::Short(false));
    // The stream is a temporary, closed and flushed at the end of this statement, so the whole
    // file is on disk before a test body opens it.
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(built.bytes.data()), static_cast<std::streamsize>(built.bytes.size()));
  }
  test::TempDir dir_;
  // Has to stay below dir_: members are initialised in declaration order, and this initialiser
  // calls dir_.File.
  std::string path_ = dir_.File("WQX_Int.hex");
};

TEST_F(PackedDbTest, ListsTypesBrandsCodeSetsAndFunctionsWithFlags) {
  CWqxIRCodeDatabase db(path_);
  ASSERT_EQ(db.m_nState, CIRCodeDatabase::kPackedLoaded);
  EXPECT_EQ(db.m_nLastError, 0);
  CIRCodeList list;
  ASSERT_EQ(db.GetDeviceTypes(list), 5);
  EXPECT_EQ(list[0], CIRCodeItem(1, "TV", 1));
  EXPECT_EQ(list[4], CIRCodeItem(5, "DVD", 1));
  ASSERT_EQ(db.GetBrands(1, list), 4);
  EXPECT_EQ(list[1], CIRCodeItem(1, "Arvona", 1));
  ASSERT_EQ(db.GetCodeSets(1, 2, list), 3);
  EXPECT_EQ(list[0], CIRCodeItem(0x0103, "", 1));
  // Set 0x0103 holds keys 1, 2, 3 of the TV's five.
  ASSERT_EQ(db.GetFunctions(1, 0x0103, list), 5);
  EXPECT_EQ(list[0], CIRCodeItem(1, "POWER", 1));
  EXPECT_EQ(list[3], CIRCodeItem(4, "CH+", 0));
  // Code set 0: every function usable.
  db.GetFunctions(1, 0, list);
  for (const auto& f : list) EXPECT_EQ(f.flag, 1) << f.name;
  EXPECT_EQ(db.GetFunctions(0, 0x0103, list), 0);
}

TEST_F(PackedDbTest, GetCodeGivesTheReferenceOrTheHeadWithoutPairs) {
  CWqxIRCodeDatabase db(path_);
  uint16_t w[kCodeWords] = {};
  ASSERT_TRUE(db.GetCode(1, 0x0103, 2, w));
  // Words 4 to 6 repeat the request: type 1, set 0x0103, key 2.
  const uint16_t ref[8] = {0x8000, 0, 2, 0, 1, 0x0103, 2, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w[i], ref[i]) << i;

  struct Case { int type, set, key; bool ok; };
  // Key 4, which the set lacks, and set 0 succeed without pairs; type 0 or key 0 fails, yet the
  // head is written all the same.
  for (const Case c : {Case{1, 0x0103, 4, true}, Case{1, 0, 2, true}, Case{0, 0x0103, 2, false},
                       Case{1, 0x0103, 0, false}}) {
    uint16_t v[kCodeWords];
    // The fill marks words that GetCode leaves alone: word 4 still holding 0xAAAA shows that no
    // reference followed the head.
    std::fill(std::begin(v), std::end(v), 0xAAAA);
    EXPECT_EQ(db.GetCode(c.type, c.set, c.key, v), c.ok) << c.type << " " << c.set << " " << c.key;
    EXPECT_EQ(v[0], 0x8000);
    EXPECT_EQ(v[2], 0);  // no pairs
    EXPECT_EQ(v[4], 0xAAAA);
  }
}

TEST_F(PackedDbTest, AFailedStepEmptiesEveryListUntilTheNextOpening) {
  {
    CWqxIRCodeDatabase db(path_);
    CIRCodeList list;
    EXPECT_EQ(db.GetBrands(4, list), 0);  // AUX has no brands
    EXPECT_EQ(CWqxIRCodeDatabase::Status(), codedb::kUdbNoBrands);
    // The same call gives 5 types on a fresh opening; here the earlier brand failure empties it.
    EXPECT_EQ(db.GetDeviceTypes(list), 0);
    uint16_t w[kCodeWords] = {};
    EXPECT_TRUE(db.GetCode(1, 0x0103, 2, w));  // not affected
    EXPECT_EQ(w[2], 2);
  }
  // Two openings in a row both load the file.
  for (int i = 0; i < 2; ++i) {
    CWqxIRCodeDatabase db(path_);
    EXPECT_EQ(db.m_nState, CIRCodeDatabase::kPackedLoaded);
    CIRCodeList list;
    EXPECT_EQ(db.GetDeviceTypes(list), 5);
  }
  EXPECT_FALSE(CWqxIRCodeDatabase::Engine().IsLoaded());
}

TEST_F(PackedDbTest, MissingFileFailsSilently) {
  CWqxIRCodeDatabase db(dir_.File("none.hex"));
  EXPECT_EQ(db.m_nLastError, 1);
  EXPECT_EQ(db.m_nState, CIRCodeDatabase::kFailed);
  CIRCodeList list;
  EXPECT_EQ(db.GetDeviceTypes(list), 0);
}

}  // namespace
}  // namespace kestro::ircodedb
