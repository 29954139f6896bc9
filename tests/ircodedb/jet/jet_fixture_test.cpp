// The test Jet writer against mdbtools' own tools, and the Jet IR-code database over libmdb.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include "kestro/common/bytes.h"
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
      // A row written before the last columns were added reads NULL there.
      for (size_t c = 0; c < tables[t].columns.size(); ++c) {
        const test::jet::Cell cell = c < tables[t].rows[r].size() ? tables[t].rows[r][c] : std::nullopt;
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
  bool Waiting() override {
    ++waits;
    return true;
  }
  std::vector<std::string> warnings;
  int waits = 0;
};

// The message of a failed opening: the one sentence, then the reader's line.
::testing::AssertionResult IsOpeningMessage(const std::string& text, const std::string& path, bool missing = false) {
  const std::string sentence =
      "The IR code database " + path +
      (missing ? " does not exist\n\n" : " cannot be read: it is damaged or is not a database of IR codes\n\n");
  if (text.rfind(sentence, 0) == 0 && text.size() > sentence.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "message: " << text;
}

class JetFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteFileBytes(path_, test::jet::WriteJet4(RcirFixture())); }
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
// scripts/install-deps, which scripts/test runs first): without it the tests that compare with it fail.
const std::string kReader = std::string(KESTRO_SOURCE_DIR) + "/tests/ircodedb/jet/reader";
::testing::AssertionResult HaveMdbReader() {
  if (test::HaveProgram("node") && std::ifstream(kReader + "/node_modules/mdb-reader/package.json").good())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "mdb-reader is not installed in " << kReader
                                       << " (scripts/install-deps installs it with npm ci)";
}

// Whether mdb-reader reads the file at `path` as `tables` (written as JSON to `json`).
::testing::AssertionResult MdbReaderReads(const std::string& path, const std::vector<test::jet::Table>& tables,
                                          const std::string& json) {
  std::ofstream(json) << Json(tables);
  std::string out;
  if (test::RunProgram({"node", kReader + "/check.mjs", path, json}, "", &out) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "mdb-reader reads otherwise: " << out;
}

TEST_F(JetFixtureTest, MdbReaderReadsTheDescription) {
  ASSERT_TRUE(HaveMdbReader());
  EXPECT_TRUE(MdbReaderReads(path_, RcirFixture(), dir_.File("rcir.json")));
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
// 4 and 5, Manufacturers 6 and 7, Devices 8 and 9, IR Codes 10 and 11. 12 pages, 49,152 bytes.
constexpr size_t kPage = 4096;
// A Jet 4 data page holds its row count at 12 and one 16-bit row offset per row from 14, the first
// row at the page's end. The last row's entry of the data pages of Manufacturers (2 rows), Devices
// (3) and IR Codes (4).
constexpr size_t kLastMakerEntry = 7 * kPage + 14 + 2 * 1;   // 28,688
constexpr size_t kLastDeviceEntry = 9 * kPage + 14 + 2 * 2;  // 36,882
constexpr size_t kLastCodeEntry = 11 * kPage + 14 + 2 * 3;   // 45,076
// Devices' first row, 31 bytes at the end of its data page: column count, DeviceID, DeviceTypeID,
// ManufacturerID, "A-100", the end of data and its offset, the variable-column count, the null mask.
constexpr size_t kDevicesFirstRow = 10 * kPage - 31;         // 40,929

// `count` zero bytes from `at`, as a damage.
std::vector<std::pair<size_t, uint8_t>> Zeroed(size_t at, size_t count) {
  std::vector<std::pair<size_t, uint8_t>> bytes;
  for (size_t i = 0; i < count; ++i) bytes.emplace_back(at + i, 0);
  return bytes;
}

// Damaged copies of the fixture fail the opening with one message, whatever libmdb makes of them:
// usage-map references that point off their page, a usage-map page whose row offsets point
// elsewhere (both crash libmdb), a file cut short, a data page that is no data page, and row
// offsets that lead into the offset table or the free space (libmdb reads such a row as all NULL).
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
  for (size_t shortBy : {1, 10, 100, 4000})
    cases.push_back({"cut " + std::to_string(shortBy) + " bytes short", {}, 12 * kPage - shortBy});
  cases.push_back({"cut at 13,000 bytes", {}, 13000});
  for (const auto& [table, entry] : {std::pair<const char*, size_t>{"Manufacturers", kLastMakerEntry},
                                     {"Devices", kLastDeviceEntry}, {"IR Codes", kLastCodeEntry}}) {
    cases.push_back({std::string("last row offset of ") + table + " zeroed", {{entry, 0}, {entry + 1, 0}}});
    cases.push_back({std::string("high byte of the last row offset of ") + table + " zeroed", {{entry + 1, 0}}});
  }
  // The first row of a data page lies at the page's end, which holds its null mask and the offsets
  // of its variable columns: zeroed (as a copy that stopped leaves a preallocated file), libmdb
  // reads the row as all NULL.
  for (size_t zeroed : {1, 10, 100, 4000})
    cases.push_back({"last " + std::to_string(zeroed) + " bytes zeroed", Zeroed(12 * kPage - zeroed, zeroed)});
  for (const auto& [table, page] : {std::pair<const char*, size_t>{"catalog", 3}, {"Device Types", 5},
                                    {"Manufacturers", 7}, {"Devices", 9}, {"IR Codes", 11}})
    cases.push_back({std::string("last 10 bytes of the data page of ") + table + " zeroed",
                     Zeroed((page + 1) * kPage - 10, 10)});
  // Table definitions (a definition page holds 25-byte column entries from byte 63, each with its
  // column number at 5, its variable-column index at 7 and its fixed offset at 21): a column number
  // past the columns, a variable index past the variable columns, a fixed column inside a row's
  // variable data.
  cases.push_back({"Device Types' DeviceTypeID numbered 0x43", {{4 * kPage + 63 + 5, 0x43}}});
  cases.push_back({"Manufacturers' ID numbered 0x43", {{6 * kPage + 63 + 5, 0x43}}});
  cases.push_back({"Devices' DeviceTypeID numbered 0x43", {{8 * kPage + 63 + 25 + 5, 0x43}}});
  cases.push_back({"Devices' Model with variable index 5", {{8 * kPage + 63 + 3 * 25 + 7, 5}}});
  cases.push_back({"IR Codes' IRCode with variable index 9", {{10 * kPage + 63 + 8 * 25 + 7, 9}}});
  cases.push_back({"Device Types' DeviceTypeID at fixed offset 4", {{4 * kPage + 63 + 21, 4}}});
  // A column's type other than the reader takes (a whole number for an id, a text for a name), a
  // fixed column's size other than its type's, fixed columns that share bytes (a column entry's
  // size is at 23): each would be read as other values.
  cases.push_back({"Device Types' DeviceTypeID typed Text", {{4 * kPage + 63, 0x0A}}});
  cases.push_back({"Device Types' DeviceTypeID typed Boolean", {{4 * kPage + 63, 0x01}}});
  cases.push_back({"Devices' DeviceID typed Boolean", {{8 * kPage + 63, 0x01}}});
  cases.push_back({"Devices' DeviceTypeID at fixed offset 1, inside DeviceID", {{8 * kPage + 63 + 25 + 21, 1}}});
  cases.push_back({"Devices' DeviceTypeID of size 0", {{8 * kPage + 63 + 25 + 23, 0}}});
  cases.push_back({"IR Codes' DeviceID at fixed offset 1, inside FunctionID", {{10 * kPage + 63 + 21, 1}}});
  // Devices' first row (A-100) lies at the end of its data page, its column count first: 2 leaves
  // out Model (numbered 3), which its variable-column count of 1 still holds.
  cases.push_back({"Devices' first row holding 2 columns", {{kDevicesFirstRow, 2}}});
  // A column entry's flags at 15 (0x02, with 0x01 for a fixed-length column): a text column flagged
  // fixed-length, which the rows store as a variable one. Device Types' Name (its second entry),
  // Manufacturers' Name (second) and Devices' Model (fourth).
  for (const auto& [what, at] : {std::pair<const char*, size_t>{"Device Types' Name", 16487},
                                 {"Manufacturers' Name", 24679}, {"Devices' Model", 32921}})
    cases.push_back({std::string(what) + " flagged fixed-length", {{at, 0x03}}});
  cases.push_back({"Devices data page typed as a definition page", {{9 * kPage, 0x02}}});
  cases.push_back({"Devices data page owned by another table", {{9 * kPage + 4, 6}}});
  cases.push_back({"unknown Jet version", {{0x14, 0x09}}});
  cases.push_back({"cut inside the header", {}, 100});

  const auto fixture = test::jet::WriteJet4(RcirFixture());
  ASSERT_EQ(fixture.size(), 12 * kPage);
  // The entries as the writer left them: the rows lie at the page's end, below 4,096.
  EXPECT_EQ(ReadLE16(&fixture[kLastMakerEntry]), 0x0FD6);
  EXPECT_EQ(ReadLE16(&fixture[kLastDeviceEntry]), 0x0FAD);
  EXPECT_EQ(ReadLE16(&fixture[kLastCodeEntry]), 0x0ACC);
  // The column entries as the writer left them: type (4 Long, 10 Text, 12 Memo), number, index.
  EXPECT_EQ(fixture[4 * kPage + 63], 4);
  EXPECT_EQ(ReadLE16(&fixture[4 * kPage + 63 + 5]), 0);
  EXPECT_EQ(ReadLE16(&fixture[4 * kPage + 63 + 21]), 0);
  EXPECT_EQ(fixture[6 * kPage + 63], 4);
  EXPECT_EQ(ReadLE16(&fixture[6 * kPage + 63 + 5]), 0);
  EXPECT_EQ(fixture[8 * kPage + 63 + 25], 4);
  EXPECT_EQ(ReadLE16(&fixture[8 * kPage + 63 + 25 + 5]), 1);
  EXPECT_EQ(fixture[8 * kPage + 63 + 3 * 25], 10);
  EXPECT_EQ(ReadLE16(&fixture[8 * kPage + 63 + 3 * 25 + 7]), 0);
  EXPECT_EQ(ReadLE16(&fixture[8 * kPage + 63 + 25 + 21]), 4);
  EXPECT_EQ(ReadLE16(&fixture[8 * kPage + 63 + 25 + 23]), 4);
  EXPECT_EQ(ReadLE16(&fixture[10 * kPage + 63 + 21]), 0);
  EXPECT_EQ(ReadLE16(&fixture[10 * kPage + 63 + 25 + 21]), 4);
  EXPECT_EQ(ReadLE16(&fixture[9 * kPage + 14]), kDevicesFirstRow - 9 * kPage);
  EXPECT_EQ(ReadLE16(&fixture[kDevicesFirstRow]), 4);
  EXPECT_EQ(fixture[10 * kPage + 63 + 8 * 25], 12);
  for (size_t flags : {size_t{16487}, size_t{24679}, size_t{32921}}) {
    EXPECT_EQ(fixture[flags - 15], 10) << flags;  // Text
    EXPECT_EQ(fixture[flags], 0x02) << flags;
  }
  EXPECT_EQ(ReadLE16(&fixture[10 * kPage + 63 + 8 * 25 + 7]), 3);
  for (const auto& c : cases) {
    auto bytes = fixture;
    for (const auto& [at, v] : c.bytes) bytes[at] = v;
    if (c.cutTo) bytes.resize(c.cutTo);
    test::WriteFileBytes(path_, bytes);
    Notes notes;
    CDaoIRCodeDatabase db(path_, notes);
    EXPECT_EQ(db.m_nState, CIRCodeDatabase::kFailed) << c.what;
    EXPECT_EQ(db.m_nLastError, kJetErrorDamaged) << c.what;
    EXPECT_EQ(notes.warnings.size(), 1u) << c.what;
    EXPECT_TRUE(notes.warnings.empty() || IsOpeningMessage(notes.warnings[0], path_)) << c.what;
    CIRCodeList list;
    EXPECT_EQ(db.GetDeviceTypes(list), 0) << c.what;
  }
}

// Every list and code of an open database, one line each: the device types, their brands, the
// brands' code sets, their functions and each function's code words (the format word in
// hexadecimal, then the others in decimal up to the two closing zero words) or "refused".
std::string Walk(CDaoIRCodeDatabase& db) {
  std::string out;
  CIRCodeList types, brands, sets, functions;
  db.GetDeviceTypes(types);
  for (const auto& type : types) {
    out += "type " + std::to_string(type.id) + " " + type.name + "\n";
    db.GetBrands(type.id, brands);
    for (const auto& brand : brands) {
      out += " brand " + std::to_string(brand.id) + " " + brand.name + "\n";
      db.GetCodeSets(type.id, brand.id, sets);
      for (const auto& set : sets) {
        out += "  set " + std::to_string(set.id) + " " + set.name + "\n";
        db.GetFunctions(type.id, set.id, functions);
        for (const auto& function : functions) {
          out += "   function " + std::to_string(function.id) + " " + function.name + ":";
          uint16_t w[kCodeWords] = {};
          if (!db.GetCode(type.id, set.id, function.id, w)) {
            out += " refused\n";
            continue;
          }
          char format[8];
          std::snprintf(format, sizeof format, " %04x", w[0]);
          out += format;
          for (size_t i = 1; i < 6u + 2u * (w[2] + w[3]); ++i) out += " " + std::to_string(w[i]);
          out += "\n";
        }
      }
    }
  }
  return out;
}

// The fixture's lists and codes, worked out from its rows: Amplifier has no code set; Mute's
// [IRCode] "12" is too short for its repeat count of 1; A-200's Power holds 64 pairs, 100 to 227.
std::string FixtureWalk() {
  std::string longCode;
  for (int i = 100; i < 228; ++i) longCode += " " + std::to_string(i);
  return "type 1 TV\n"
         " brand 5 Acme\n"
         "  set 10 A-100\n"
         "   function 1 Power: 5000 0 0 1 12 34 0 0\n"
         "   function 2 Mute: refused\n"
         "  set 11 A-200\n"
         "   function 1 Power: 0000 115 64 0" + longCode + " 0 0\n"
         "type 2 VCR\n"
         " brand 7 Z\xE9ta\n"
         "  set 12 \n"
         "   function 1 Play: 5000 0 0 1 5 6 0 0\n";
}

// A Jet 4 definition page: the column count at 45, the column entries (25 bytes) from 63 and
// their names (a 16-bit length, then UCS-2) after them; the length of its data at 8 and its free
// space at 2.
void DropColumnEntry(std::vector<uint8_t>& bytes, size_t definitionPage, const std::string& name) {
  uint8_t* page = &bytes[definitionPage * kPage];
  const size_t columns = ReadLE16(page + 45);
  size_t at = 63 + 25 * columns, found = columns, nameAt = 0, nameSize = 0;
  for (size_t i = 0; i < columns; ++i) {
    const size_t length = ReadLE16(page + at);
    std::string text;
    for (size_t k = 0; k < length; k += 2) text += static_cast<char>(page[at + 2 + k]);
    if (text == name) found = i, nameAt = at, nameSize = 2 + length;
    at += 2 + length;
  }
  ASSERT_LT(found, columns) << name;
  std::vector<uint8_t> data(page, page + at);
  data.erase(data.begin() + static_cast<long>(nameAt), data.begin() + static_cast<long>(nameAt + nameSize));
  data.erase(data.begin() + 63 + 25 * static_cast<long>(found), data.begin() + 63 + 25 * static_cast<long>(found + 1));
  std::fill(page, page + kPage, 0);
  std::copy(data.begin(), data.end(), page);
  WriteLE16(page + 45, static_cast<uint16_t>(columns - 1));
  WriteLE32(page + 8, static_cast<uint32_t>(data.size() - 8));
  WriteLE16(page + 2, static_cast<uint16_t>(kPage - data.size() - 8));
}

// On a Jet 4 data page (its row count at 12, its row offsets from 14), a deleted row of no bytes
// after row `after`: its offset entry, flagged 0x4000 and 0x8000, starts where that row starts.
void InsertDeletedRow(std::vector<uint8_t>& bytes, size_t dataPage, size_t after) {
  uint8_t* page = &bytes[dataPage * kPage];
  const size_t rows = ReadLE16(page + 12);
  ASSERT_LT(after, rows);
  ASSERT_GE(ReadLE16(page + 2), 2);
  const uint16_t deleted = 0xC000 | (ReadLE16(page + 14 + 2 * after) & 0x1FFF);
  for (size_t i = rows; i > after + 1; --i) WriteLE16(page + 14 + 2 * i, ReadLE16(page + 14 + 2 * (i - 1)));
  WriteLE16(page + 14 + 2 * (after + 1), deleted);
  WriteLE16(page + 12, static_cast<uint16_t>(rows + 1));
  WriteLE16(page + 2, static_cast<uint16_t>(ReadLE16(page + 2) - 2));
}

// Layouts the desktop database program writes, made from the fixture: each opens with every list
// and code of the fixture, as mdb-reader reads the file. The fixture's pages as above; a table's
// definition page is 2 + 2 x its place (the catalog 0, then Device Types, Manufacturers, Devices,
// IR Codes), its data page the one after; a definition declares its row count at 16.
TEST_F(JetFixtureTest, ValidLayoutsOpenWhole) {
  using test::jet::Cell;
  using test::jet::ColumnType;
  struct Layout {
    std::string what;
    std::vector<test::jet::Table> tables;                         // as written
    std::function<void(std::vector<uint8_t>&)> change;            // then changed so
    std::vector<test::jet::Table> reads;                          // as a reader reads it
  };
  const auto fixture = RcirFixture();
  enum { kTypes, kMakers, kDevices, kCodes };
  std::vector<Layout> layouts;
  // A deleted row of no bytes on each data page, the catalog's too.
  for (const auto& [table, page] : {std::pair<const char*, size_t>{"catalog", 3}, {"Device Types", 5},
                                    {"Manufacturers", 7}, {"Devices", 9}, {"IR Codes", 11}})
    for (size_t after : {0, 1})
      layouts.push_back({std::string("a deleted row of no bytes after row ") + std::to_string(after) + " of " + table,
                         fixture, [page = page, after](auto& b) { InsertDeletedRow(b, page, after); }, fixture});
  {
    // A variable column deleted after IR Codes' Label, a fixed one after Devices' DeviceID: the
    // rows still hold them, the column numbers keep the gap, the counts of column numbers (41)
    // and of variable columns (43) still count them.
    auto tables = fixture;
    auto codes = tables[kCodes];
    codes.columns.insert(codes.columns.begin() + 3, {"Remark", ColumnType::Text});
    for (auto& row : codes.rows) row.insert(row.begin() + 3, Cell("gone"));
    tables[kCodes] = codes;
    layouts.push_back({"a deleted variable column", tables, [](auto& b) { DropColumnEntry(b, 10, "Remark"); },
                       fixture});
    tables = fixture;
    auto& devices = tables[kDevices];
    devices.columns.insert(devices.columns.begin() + 1, {"Spare", ColumnType::Long});
    for (auto& row : devices.rows) row.insert(row.begin() + 1, Cell("99"));
    layouts.push_back({"a deleted fixed column", tables, [](auto& b) { DropColumnEntry(b, 8, "Spare"); }, fixture});
    auto both = tables;
    both[kCodes] = codes;
    layouts.push_back({"a deleted fixed and a deleted variable column", both,
                       [](auto& b) {
                         DropColumnEntry(b, 8, "Spare");
                         DropColumnEntry(b, 10, "Remark");
                       },
                       fixture});
  }
  {
    // A text and a number column added to IR Codes and to Devices after their first rows were
    // written: those rows lack them and read NULL there.
    auto tables = fixture;
    for (size_t t : {size_t{kDevices}, size_t{kCodes}}) {
      tables[t].columns.push_back({"Notes", ColumnType::Text});
      tables[t].columns.push_back({"Rank", ColumnType::Long});
      for (size_t r = 1; r < tables[t].rows.size(); ++r) {
        tables[t].rows[r].push_back(Cell("late"));
        tables[t].rows[r].push_back(Cell(std::to_string(r)));
      }
    }
    layouts.push_back({"columns added after the first row", tables, [](auto&) {}, tables});
  }
  layouts.push_back({"IR Codes declaring 3 of its 4 rows", fixture, [](auto& b) { WriteLE32(&b[10 * kPage + 16], 3); },
                     fixture});
  layouts.push_back({"Devices declaring 2 of its 3 rows", fixture, [](auto& b) { WriteLE32(&b[8 * kPage + 16], 2); },
                     fixture});
  layouts.push_back({"Device Types declaring none of its 3 rows", fixture,
                     [](auto& b) { WriteLE32(&b[4 * kPage + 16], 0); }, fixture});
  {
    // Rows without a key: they cannot be found, and the rest reads.
    auto tables = fixture;
    tables[kCodes].rows.push_back({Cell("10"), std::nullopt, Cell("Ghost"), std::nullopt, Cell("0x5000"), Cell("0"),
                                   Cell("0"), Cell("1"), Cell("7 8")});
    tables[kCodes].rows.push_back({std::nullopt, Cell("3"), Cell("Ghost"), std::nullopt, Cell("0x5000"), Cell("0"),
                                   Cell("0"), Cell("1"), Cell("7 8")});
    layouts.push_back({"IR Codes rows with no FunctionID and no DeviceID", tables, [](auto&) {}, tables});
  }
  {
    // A fixed-length text column of 2 bytes (one character) after Device Types' Name, as files of
    // the 2000 to 2010 formats hold: the row's fixed columns are its 3 columns less its 1 variable one.
    auto tables = fixture;
    tables[kTypes].columns.push_back({"Code", ColumnType::Text, 2});
    char code = 'A';
    for (auto& row : tables[kTypes].rows) row.push_back(Cell(std::string(1, code++)));
    layouts.push_back({"a fixed-length text column of 2 bytes", tables, [](auto&) {}, tables});
  }

  const ::testing::AssertionResult reader = HaveMdbReader();
  EXPECT_TRUE(reader) << "the layouts are not read by mdb-reader";
  const std::string expected = FixtureWalk();
  for (const Layout& l : layouts) {
    auto bytes = test::jet::WriteJet4(l.tables);
    l.change(bytes);
    test::WriteFileBytes(path_, bytes);
    if (reader) {
      EXPECT_TRUE(MdbReaderReads(path_, l.reads, dir_.File("layout.json"))) << l.what;
    }
    Notes notes;
    CDaoIRCodeDatabase db(path_, notes);
    EXPECT_EQ(db.m_nState, CIRCodeDatabase::kJetOpen)
        << l.what << ": " << (notes.warnings.empty() ? "" : notes.warnings[0]);
    EXPECT_EQ(Walk(db), expected) << l.what;
    // The one warning: Mute's code is too short.
    EXPECT_EQ(notes.warnings.size(), 1u) << l.what;
  }
}

// What cannot be opened is named so (3024), and so is no database (3343), each with one message; a
// file that is not there is said to be missing, not damaged.
TEST_F(JetFixtureTest, FailedOpeningsAreNamedByKind) {
  const std::string fifo = dir_.File("fifo.mdb"), folder = dir_.File("folder.mdb");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  test::WriteFileBytes(dir_.File("empty.mdb"), {});
  test::WriteFileBytes(dir_.File("text.mdb"), std::vector<uint8_t>(kPage, 'x'));
  struct Case {
    std::string path;
    int code;
    bool missing;
  };
  for (const Case& c : {Case{dir_.File("missing.mdb"), kJetErrorNoFile, true},
                        Case{dir_.File("no-folder/rcir.mdb"), kJetErrorNoFile, true},
                        Case{folder, kJetErrorNoFile, false}, Case{fifo, kJetErrorNoFile, false},
                        Case{dir_.File("empty.mdb"), kJetErrorDamaged, false},
                        Case{dir_.File("text.mdb"), kJetErrorDamaged, false}}) {
    Notes notes;
    CDaoIRCodeDatabase db(c.path, notes);
    EXPECT_EQ(db.m_nState, CIRCodeDatabase::kFailed) << c.path;
    EXPECT_EQ(db.m_nLastError, c.code) << c.path;
    ASSERT_EQ(notes.warnings.size(), 1u) << c.path;
    EXPECT_TRUE(IsOpeningMessage(notes.warnings[0], c.path, c.missing));
  }
}

// A database that keeps its reader going, or a FIFO, fails the opening within a few seconds (the
// reader's deadline for a small file), while the editor is told to keep its windows drawn.
TEST_F(JetFixtureTest, AStalledReadFailsWithinSeconds) {
  const auto loop = test::jet::RcirMemoLoop();
  ASSERT_FALSE(loop.empty());
  test::WriteFileBytes(path_, loop);
  const std::string fifo = dir_.File("fifo.mdb");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& [path, code] : {std::pair<std::string, int>{path_, kJetErrorDamaged}, {fifo, kJetErrorNoFile}}) {
    Notes notes;
    const auto start = std::chrono::steady_clock::now();
    CDaoIRCodeDatabase db(path, notes);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(20)) << path;
    EXPECT_EQ(db.m_nState, CIRCodeDatabase::kFailed) << path;
    EXPECT_EQ(db.m_nLastError, code) << path;
    ASSERT_EQ(notes.warnings.size(), 1u) << path;
    EXPECT_TRUE(IsOpeningMessage(notes.warnings[0], path));
    if (path == path_) {
      EXPECT_GT(notes.waits, 10);  // told every tenth of a second
    }
  }
}

// The opening waits for its reader no longer than the user lets it: a cancel in the wait ends the
// reader at once and fails the opening as cancelled (3059), with no message.
TEST_F(JetFixtureTest, ACancelledWaitEndsTheReading) {
  const auto loop = test::jet::RcirMemoLoop();
  ASSERT_FALSE(loop.empty());
  test::WriteFileBytes(path_, loop);
  // Made 64 MiB long with empty pages: the reader's own deadline lies past a minute.
  ASSERT_EQ(::truncate(path_.c_str(), off_t{64} << 20), 0);
  class Cancelling : public Notes {
   public:
    bool Waiting() override { return ++waits < 3; }
  } notes;
  const auto start = std::chrono::steady_clock::now();
  CDaoIRCodeDatabase db(path_, notes);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(db.m_nState, CIRCodeDatabase::kFailed);
  EXPECT_EQ(db.m_nLastError, kJetErrorCancelled);
  EXPECT_EQ(notes.waits, 3);
  EXPECT_TRUE(notes.warnings.empty()) << notes.warnings[0];
  CIRCodeList list;
  EXPECT_EQ(db.GetDeviceTypes(list), 0);
}

// Writes `data` to `fd` (a reader stand-in's answer); false once the other end is gone.
bool Send(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A reader's answer, as the reader writes it: an outcome, the declared row count of a table, a row.
std::string U32(uint32_t v) {
  std::string out(4, '\0');
  WriteLE32(reinterpret_cast<uint8_t*>(out.data()), v);
  return out;
}
std::string Ok() { return std::string("EO") + U32(0); }
std::string Declared(uint32_t rows) { return "N" + U32(rows); }
std::string NullRow(size_t cells) { return "R" + std::string(cells, '\0'); }

// A reader that answers more than the file can hold is refused as soon as it does, with the one
// message of a damaged file: no more bytes than a multiple of the file's size (48 KiB here), no
// more rows than the table's definition declares, no declaration of more rows than the file holds.
TEST_F(JetFixtureTest, AnAnswerLargerThanTheFileIsRefused) {
  struct Case {
    std::string what;
    JetReaderStandIn reader;
  };
  // What the endless reader got written before it was ended (shared with its process).
  void* shared = ::mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* sent = static_cast<volatile uint64_t*>(shared);
  *sent = 0;
  // A whole answer around the Devices section (four columns); the other tables empty.
  const auto whole = [](const std::string& devices) {
    std::string empty = Declared(0) + Ok();
    return Ok() + devices + Ok() + empty + empty + empty;
  };
  const std::vector<Case> cases = {
      {"10 MiB of rows of NULL cells",
       [&](int fd) {
         const uint32_t rows = (10u << 20) / 5;
         std::string devices = Declared(rows);
         for (uint32_t i = 0; i < rows; ++i) devices += NullRow(4);
         Send(fd, whole(devices));
       }},
      {"rows without end",
       [&](int fd) {
         std::string rows;
         for (int i = 0; i < 4096; ++i) rows += NullRow(4);
         if (Send(fd, Ok() + Declared(0xFFFFFFFF)))
           while (Send(fd, rows)) *sent += rows.size();
       }},
      {"one text cell of 10 MiB",
       [&](int fd) {
         Send(fd, whole(Declared(1) + "R" + std::string(1, '\1') + U32(10u << 20) + std::string(10u << 20, '7') +
                        std::string(3, '\0')));
       }},
      {"more rows than declared", [&](int fd) { Send(fd, whole(Declared(1) + NullRow(4) + NullRow(4))); }},
      {"more rows declared than the file holds", [&](int fd) { Send(fd, whole(Declared(100000))); }},
  };
  for (const Case& c : cases) {
    Notes notes;
    CDaoIRCodeDatabase db(path_, notes, MakeMdbSource(c.reader));
    EXPECT_EQ(db.m_nState, CIRCodeDatabase::kFailed) << c.what;
    EXPECT_EQ(db.m_nLastError, kJetErrorDamaged) << c.what;
    EXPECT_EQ(notes.warnings.size(), 1u) << c.what;
    EXPECT_TRUE(notes.warnings.empty() || IsOpeningMessage(notes.warnings[0], path_)) << c.what;
  }
  // The endless reader was ended once its answer passed the bound, not at its deadline (5 seconds
  // for this file): it wrote no more than the bound, the pipe's buffer and a write.
  EXPECT_GT(*sent, 0u);
  EXPECT_LT(*sent, uint64_t{2} << 20);
  ::munmap(shared, sizeof(uint64_t));
  // The stand-in's answer as the parent reads it: a whole one opens.
  Notes notes;
  const auto cell = [](const std::string& text) { return std::string(1, '\1') + U32(static_cast<uint32_t>(text.size())) + text; };
  CDaoIRCodeDatabase db(path_, notes, MakeMdbSource([&](int fd) {
    Send(fd, Ok() + Declared(1) + "R" + cell("10") + cell("1") + cell("5") + std::string(1, '\0') + Ok() +
                 Declared(1) + "R" + cell("1") + cell("TV") + Ok() + Declared(1) + "R" + cell("5") + cell("Acme") +
                 Ok() + Declared(0) + Ok());
  }));
  ASSERT_EQ(db.m_nState, CIRCodeDatabase::kJetOpen) << (notes.warnings.empty() ? "" : notes.warnings[0]);
  CIRCodeList list;
  ASSERT_EQ(db.GetCodeSets(1, 5, list), 1);
  EXPECT_EQ(list[0], CIRCodeItem(10, "", 1));
}

// A process ended while its reader is stuck takes the reader with it. This process becomes the
// reaper of orphans, starts a process that opens the looping database (made 64 MiB long with empty
// pages, so that the reader's own deadline lies past a minute), finds its reader, ends the opener
// and waits for the reader to end.
TEST_F(JetFixtureTest, TheReaderEndsWithTheProcessThatStartedIt) {
  const auto loop = test::jet::RcirMemoLoop();
  ASSERT_FALSE(loop.empty());
  test::WriteFileBytes(path_, loop);
  ASSERT_EQ(::truncate(path_.c_str(), off_t{64} << 20), 0);
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t opener = ::fork();
  ASSERT_GE(opener, 0);
  if (opener == 0) {
    Notes notes;
    CDaoIRCodeDatabase db(path_, notes);
    ::_exit(0);
  }
  // Asks `done` until it holds (once) or the time is up.
  const auto until = [](const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  pid_t reader = 0;
  const bool found = until([&] { return (reader = test::ChildOf(opener)) > 0; }, std::chrono::seconds(60));
  ::kill(opener, SIGKILL);
  ::waitpid(opener, nullptr, 0);
  bool ended = false;
  if (found) {
    ended = until([&] { return ::waitpid(reader, nullptr, WNOHANG) == reader; }, std::chrono::seconds(20));
    if (!ended) {
      ::kill(reader, SIGKILL);
      ::waitpid(reader, nullptr, 0);
    }
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_TRUE(found) << "the opener started no reader";
  EXPECT_TRUE(ended) << "the reader " << reader << " outlived the process that started it";
}

}  // namespace
}  // namespace kestro::ircodedb
