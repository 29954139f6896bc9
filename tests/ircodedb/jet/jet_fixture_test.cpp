// The test Jet writer against mdbtools' own tools, and the Jet IR-code database over libmdb.
#include <gtest/gtest.h>

#include <fstream>

#include "kestro/common/cp1252.h"
#include "kestro/ircodedb/jet_database.h"
#include "rcir_fixture.h"
#include "support/test_support.h"

namespace kestro::ircodedb {
namespace {

using test::jet::RcirFixture;

std::string Csv(const test::jet::Table& t) {
  std::string out;
  for (size_t i = 0; i < t.columns.size(); ++i) out += (i ? "," : "") + t.columns[i].name;
  out += "\n";
  for (const auto& row : t.rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) out += ",";
      if (!row[i]) continue;
      const bool text = t.columns[i].type == test::jet::ColumnType::Text ||
                        t.columns[i].type == test::jet::ColumnType::Memo;
      out += text ? "\"" + Cp1252ToUtf8(*row[i]) + "\"" : *row[i];
    }
    out += "\n";
  }
  return out;
}

// The description as check.mjs reads it (the fixture's texts need no escaping).
std::string Json(const std::vector<test::jet::Table>& tables) {
  const char* typeNames[] = {"", "", "", "integer", "long", "", "", "", "", "", "text", "ole", "memo"};
  std::string out = "[";
  for (size_t t = 0; t < tables.size(); ++t) {
    out += (t ? "," : "") + std::string("{\"name\":\"") + tables[t].name + "\",\"columns\":[";
    for (size_t c = 0; c < tables[t].columns.size(); ++c)
      out += (c ? "," : "") + std::string("{\"name\":\"") + tables[t].columns[c].name + "\",\"type\":\"" +
             typeNames[static_cast<int>(tables[t].columns[c].type)] + "\"}";
    out += "],\"rows\":[";
    for (size_t r = 0; r < tables[t].rows.size(); ++r) {
      out += r ? ",[" : "[";
      for (size_t c = 0; c < tables[t].rows[r].size(); ++c) {
        const auto& cell = tables[t].rows[r][c];
        out += (c ? "," : "") + (cell ? "\"" + Cp1252ToUtf8(*cell) + "\"" : std::string("null"));
      }
      out += "]";
    }
    out += "]}";
  }
  return out + "]";
}

class Notes : public IIRCodeNotifier {
 public:
  void Warning(const std::string& text) override { warnings.push_back(text); }
  std::vector<std::string> warnings;
};

class JetFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto bytes = test::jet::WriteJet4(RcirFixture());
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  test::TempDir dir_;
  std::string path_ = dir_.File("rcir.mdb");
};

TEST_F(JetFixtureTest, MdbToolsReadTheDescription) {
  if (!test::HaveProgram("mdb-export")) GTEST_SKIP() << "no mdb-export";
  std::string tables;
  ASSERT_EQ(test::RunProgram({"mdb-tables", "-1", path_}, "", &tables), 0);
  EXPECT_EQ(tables, "Device Types\nManufacturers\nDevices\nIR Codes\n");
  for (const auto& t : RcirFixture()) {
    std::string out;
    ASSERT_EQ(test::RunProgram({"mdb-export", path_, t.name}, "", &out), 0) << t.name;
    EXPECT_EQ(out, Csv(t)) << t.name;
  }
}

// A second, independent reader (npm's mdb-reader, pinned in jet/reader/package.json; installed by
// scripts/install-deps).
TEST_F(JetFixtureTest, MdbReaderReadsTheDescription) {
  const std::string reader = std::string(KESTRO_SOURCE_DIR) + "/tests/ircodedb/jet/reader";
  if (!test::HaveProgram("node") || !std::ifstream(reader + "/node_modules/mdb-reader/package.json"))
    GTEST_SKIP() << "mdb-reader is not installed";
  const std::string description = dir_.File("rcir.json");
  std::ofstream(description) << Json(RcirFixture());
  std::string out;
  EXPECT_EQ(test::RunProgram({"node", reader + "/check.mjs", path_, description}, "", &out), 0) << out;
}

TEST_F(JetFixtureTest, TheDatabaseReadsTheFileThroughLibmdb) {
  Notes notes;
  CDaoIRCodeDatabase db(path_, notes);
  ASSERT_EQ(db.m_nState, CIRCodeDatabase::kJetOpen) << (notes.warnings.empty() ? "" : notes.warnings[0]);
  CIRCodeList list;
  ASSERT_EQ(db.GetDeviceTypes(list), 2);
  EXPECT_EQ(list[0], CIRCodeItem(1, "TV", 1));
  EXPECT_EQ(list[1], CIRCodeItem(2, "VCR", 1));
  EXPECT_EQ(db.GetBrands(3, list), 0);  // a type without devices
  ASSERT_EQ(db.GetBrands(1, list), 1);  // two devices of one maker: one brand
  EXPECT_EQ(list[0], CIRCodeItem(5, "Acme", 1));
  ASSERT_EQ(db.GetCodeSets(1, 5, list), 2);
  EXPECT_EQ(list[1], CIRCodeItem(11, "A-200", 1));
  ASSERT_EQ(db.GetCodeSets(2, 7, list), 1);
  EXPECT_EQ(list[0], CIRCodeItem(12, "", 1));  // NULL model
  ASSERT_EQ(db.GetBrands(2, list), 1);
  EXPECT_EQ(list[0], CIRCodeItem(7, "Z\xE9ta", 1));  // Windows-1252, as the editor keeps texts
  ASSERT_EQ(db.GetFunctions(1, 10, list), 2);
  EXPECT_EQ(list[1], CIRCodeItem(2, "Mute", 1));

  uint16_t w[kCodeWords] = {};
  ASSERT_TRUE(db.GetCode(1, 10, 1, w));
  const uint16_t expect[8] = {0x5000, 0, 0, 1, 12, 34, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w[i], expect[i]) << i;
  ASSERT_TRUE(db.GetCode(1, 11, 1, w));  // the long memo
  EXPECT_EQ(w[2], 64);
  EXPECT_EQ(w[4], 100);
  EXPECT_EQ(w[131], 227);
  EXPECT_EQ(w[132], 0);
  EXPECT_TRUE(notes.warnings.empty());
  EXPECT_FALSE(db.GetCode(1, 10, 2, w));  // "12" with repeat 1
  EXPECT_EQ(notes.warnings.size(), 1u);
}

// The fixture's pages: 0 header, 1 usage maps (two 64-byte rows per table, their offsets from byte
// 14), then per table its definition page and its data page: the catalog at 2 and 3, Device Types
// 4 and 5, Manufacturers 6 and 7, Devices 8 and 9, IR Codes 10 and 11.
constexpr size_t kPage = 4096;

// Damaged copies of the fixture fail the opening with one message, whatever libmdb makes of them:
// usage-map references that point off their page, a usage-map page whose row offsets point
// elsewhere (both crash libmdb), a file cut short, a data page that is no data page.
TEST_F(JetFixtureTest, DamagedFilesFailWithAMessage) {
  struct Damage {
    std::string what;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // offset, new value
    size_t cutTo = 0;                               // file length, 0: whole
  };
  std::vector<Damage> cases;
  for (size_t page : {2, 4, 6, 8, 10})
    for (uint8_t v : {0x57, 0xFF, 0x80})
      cases.push_back({"usage-map row of definition page " + std::to_string(page) + " = " + std::to_string(v),
                       {{page * kPage + 55, v}}});
  for (size_t row = 0; row < 10; row += 2)  // the rows of the pages in use
    cases.push_back({"usage-map row offset " + std::to_string(row) + " low byte 0x80", {{kPage + 14 + 2 * row, 0x80}}});
  cases.push_back({"cut after the IR Codes definition page", {}, 11 * kPage});
  cases.push_back({"cut inside the Devices data page", {}, 9 * kPage + 100});
  cases.push_back({"Devices data page typed as a definition page", {{9 * kPage, 0x02}}});
  cases.push_back({"Devices data page owned by another table", {{9 * kPage + 4, 6}}});
  cases.push_back({"unknown Jet version", {{0x14, 0x09}}});
  cases.push_back({"cut inside the header", {}, 100});

  const auto fixture = test::jet::WriteJet4(RcirFixture());
  for (const auto& c : cases) {
    auto bytes = fixture;
    for (const auto& [at, v] : c.bytes) bytes[at] = v;
    if (c.cutTo) bytes.resize(c.cutTo);
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Notes notes;
    CDaoIRCodeDatabase db(path_, notes);
    EXPECT_EQ(db.m_nState, CIRCodeDatabase::kFailed) << c.what;
    EXPECT_EQ(db.m_nLastError, kJetErrorDamaged) << c.what;
    EXPECT_EQ(notes.warnings.size(), 1u) << c.what;
    if (!notes.warnings.empty()) {
      EXPECT_EQ(notes.warnings[0].rfind("The IR code database " + path_ + " is damaged: ", 0), 0u)
          << c.what << ": " << notes.warnings[0];
    }
    CIRCodeList list;
    EXPECT_EQ(db.GetDeviceTypes(list), 0) << c.what;
  }
}

}  // namespace
}  // namespace kestro::ircodedb
