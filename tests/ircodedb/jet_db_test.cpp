// The Jet database's joins, lists and code decoding over an in-memory table source.
#include <gtest/gtest.h>

#include <map>

#include "kestro/ircodedb/jet_database.h"

namespace kestro::ircodedb {
namespace {

// Cells stand in the order of `columns`, and each row needs one per column, since ReadTable picks
// them by index.
struct Table {
  std::vector<std::string> columns;
  std::vector<JetRow> rows;
};

// Stands in for the .mdb reader, so the joins and the decoding can be tested without a file. Its
// Open result is set by the constructor, and its tables can lack a table or a column to provoke
// the read errors.
class FakeSource : public IJetSource {
 public:
  explicit FakeSource(std::map<std::string, Table> tables, bool opens = true)
      : tables_(std::move(tables)), opens_(opens) {}
  bool Open(const std::string& path, std::string& error) override {
    if (!opens_) error = "Cannot open " + path;
    return opens_;
  }
  bool ReadTable(const std::string& name, const std::vector<std::string>& columns,
                 const std::function<bool(const JetRow&)>& row, std::string& error) override {
    auto t = tables_.find(name);
    if (t == tables_.end()) {
      error = "no table [" + name + "]";
      return false;
    }
    // Position of each requested column in the stored table. All are looked up before any row is
    // delivered, so a missing column fails the read without a partial result.
    std::vector<size_t> at;
    for (const auto& c : columns) {
      auto it = std::find(t->second.columns.begin(), t->second.columns.end(), c);
      if (it == t->second.columns.end()) {
        error = "no column [" + c + "]";
        return false;
      }
      at.push_back(static_cast<size_t>(it - t->second.columns.begin()));
    }
    for (const auto& r : t->second.rows) {
      JetRow cells;
      for (size_t i : at) cells.push_back(r[i]);
      // A callback that returns false ends the read early, which still counts as success.
      if (!row(cells)) break;
    }
    return true;
  }

 private:
  std::map<std::string, Table> tables_;
  bool opens_;
};

// Keeps the messages so that tests can check both that one was shown and that none was.
class Notes : public IIRCodeNotifier {
 public:
  void Warning(const std::string& text) override { warnings.push_back(text); }
  std::vector<std::string> warnings;
};

using C = std::optional<std::string>;

// The rows are deliberately uneven: types and brands are out of order, device 14 has a type
// without a row, device 12 has an empty model, and the codes of device 10 range from valid to
// refused. Tests change their own copy, as each call builds a new map.
std::map<std::string, Table> Fixture() {
  std::map<std::string, Table> t;
  t["Device Types"] = {{"DeviceTypeID", "Name"}, {{C("2"), C("VCR")}, {C("1"), C("TV")}, {C("3"), C("Amp")}}};
  t["Manufacturers"] = {{"ID", "Name"}, {{C("7"), C("Zeta")}, {C("5"), C("Acme")}}};
  t["Devices"] = {{"DeviceID", "DeviceTypeID", "ManufacturerID", "Model"},
                  {{C("10"), C("1"), C("5"), C("A-1")},
                   {C("11"), C("1"), C("5"), C("A-2")},
                   {C("12"), C("1"), C("7"), C("")},
                   {C("13"), C("2"), C("7"), C("Z-9")},
                   {C("14"), C("9"), C("5"), C("no type row")}}};
  t["IR Codes"] = {{"DeviceID", "FunctionID", "Label", "FullText", "Details", "Carrier", "OnceCounter",
                    "RepeatCounter", "IRCode"},
                   {{C("10"), C("1"), C("Power"), C(""), C(" 0x5000 "), C("0"), C("0"), C("1"), C(" 12 34 ")},
                    {C("10"), C("2"), C("Mute"), C(""), C("0x0000"), C("115"), C("0"), C("1"), C("12")},
                    {C("10"), C("3"), C("Extra"), C(""), C("0x0000"), C("115"), C("1"), C("0"), C("1 2 3 4")},
                    {C("10"), C("4"), C("Huge"), C(""), C("0x0000"), C("115"), C("200"), C("56"), C("")},
                    {C("10"), C("5"), C("Neg"), C(""), C("0x0000"), C("115"), C("-1"), C("1"), C("1 2")},
                    {C("10"), C("6"), C("Null"), C(""), std::nullopt, std::nullopt, C("0"), C("1"), C("70000 5")},
                    {C("13"), C("1"), C("Play"), C(""), C("0x5000"), C("0"), C("0"), C("1"), C("1 2")}}};
  return t;
}

TEST(JetDbTest, ListsJoinDistinctAndFilter) {
  Notes notes;
  CDaoIRCodeDatabase db("rcir.mdb", notes, std::make_unique<FakeSource>(Fixture()));
  ASSERT_EQ(db.m_nState, CIRCodeDatabase::kJetOpen);
  CIRCodeList list;
  // Types with devices, sorted by name; Amp has no devices, 9 has no type row.
  ASSERT_EQ(db.GetDeviceTypes(list), 2);
  EXPECT_EQ(list[0], CIRCodeItem(1, "TV", 1));
  EXPECT_EQ(list[1], CIRCodeItem(2, "VCR", 1));
  // Two Acme TV devices: one brand, two code sets.
  ASSERT_EQ(db.GetBrands(1, list), 2);
  EXPECT_EQ(list[0], CIRCodeItem(5, "Acme", 1));
  EXPECT_EQ(list[1], CIRCodeItem(7, "Zeta", 1));
  ASSERT_EQ(db.GetCodeSets(1, 5, list), 2);
  EXPECT_EQ(list[0], CIRCodeItem(10, "A-1", 1));
  EXPECT_EQ(list[1], CIRCodeItem(11, "A-2", 1));
  EXPECT_EQ(db.GetBrands(3, list), 0);  // a type without devices: no brands, no message
  EXPECT_TRUE(list.empty());
  // All six functions of device 10 are listed, also those whose code GetCode refuses: listing does
  // not decode.
  ASSERT_EQ(db.GetFunctions(1, 10, list), 6);
  EXPECT_EQ(list[0], CIRCodeItem(1, "Power", 1));
  EXPECT_EQ(db.GetFunctions(2, 10, list), 0);  // device 10 is not a VCR
  EXPECT_TRUE(notes.warnings.empty());
}

TEST(JetDbTest, CodeRowsDecodeOrAreRefused) {
  Notes notes;
  CDaoIRCodeDatabase db("rcir.mdb", notes, std::make_unique<FakeSource>(Fixture()));
  uint16_t w[kCodeWords] = {};
  ASSERT_TRUE(db.GetCode(1, 10, 1, w));
  // Details, carrier and the two counters come first, then 2 * (0 + 1) = 2 code words, then two
  // zero words. The stored details and code text have spaces around them, which must not matter.
  const uint16_t expect[8] = {0x5000, 0, 0, 1, 12, 34, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w[i], expect[i]) << i;
  // Counters 1 and 0 ask for one pair, so only the first two of the four numbers are taken and
  // word 6 is already the closing zero.
  ASSERT_TRUE(db.GetCode(1, 10, 3, w));  // extra numbers ignored
  EXPECT_EQ(w[4], 1);
  EXPECT_EQ(w[5], 2);
  EXPECT_EQ(w[6], 0);
  ASSERT_TRUE(db.GetCode(1, 10, 6, w));  // NULL details and carrier read as 0; 70000 kept to 16 bits
  EXPECT_EQ(w[0], 0);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(w[4], 70000 & 0xFFFF);
  EXPECT_TRUE(notes.warnings.empty());
  // Function 2 needs two numbers and has one; function 4 asks for 200 + 56 = 256 pairs. In
  // function 5 the counters -1 and 1 add up to 0, so a check of the sum alone would let it
  // through.
  for (int f : {2, 4, 5}) {  // too few numbers, counters beyond the buffer, negative counter
    notes.warnings.clear();
    EXPECT_FALSE(db.GetCode(1, 10, f, w)) << f;
    EXPECT_EQ(notes.warnings.size(), 1u) << f;
  }
  notes.warnings.clear();
  EXPECT_FALSE(db.GetCode(1, 10, 99, w));  // no such function: silent
  EXPECT_TRUE(notes.warnings.empty());
}

// Counters at and past what the buffer holds (n words, the four before them and the two zero words
// after), among them counters whose doubled sum leaves a 64-bit number: each refused with the
// counters message, and no word written past the buffer whatever the [IRCode] text holds.
TEST(JetDbTest, CountersAtTheBufferEdge) {
  // Builds `count` ones separated by spaces: ones(3) is "1 1 1".
  const auto ones = [](int count) {
    std::string nums;
    for (int i = 0; i < count; ++i) nums += i ? " 1" : "1";
    return nums;
  };
  struct Case {
    std::string once, repeat;
    int numbers;
    bool ok;
  };
  const Case cases[] = {
      {"255", "0", 510, true},  // 510 + 6 words: the whole buffer
      {"0", "255", 512, true},
      {"128", "127", 510, true},
      {"255", "1", 512, false},  // one pair over
      {"128", "128", 512, false},
      {"256", "0", 512, false},
      {"4611686018427387905", "0", 700, false},  // 2^62 + 1: doubled, the sum wraps to 2
      {"9223372036854775807", "0", 700, false},  // 2^63 - 1
      {"0", "4611686018427387905", 700, false},
      {"0", "9223372036854775807", 700, false},
      {"1", "9223372036854775807", 700, false},
      {"9223372036854775807", "9223372036854775807", 700, false},
      {"18446744073709551617", "0", 700, false},  // past 64 bits
      {"-1", "1", 700, false},
      {"1", "-9223372036854775807", 700, false},
  };
  // Differs from the 0 and 1 that decoding stores here, so a stray write shows.
  constexpr uint16_t kGuard = 0xBEEF;
  for (const Case& c : cases) {
    const std::string what = c.once + " + " + c.repeat;
    // The buffer, then guard words a write past it would change.
    std::vector<uint16_t> w(kCodeWords + 1024, kGuard);
    std::string err;
    EXPECT_EQ(DecodeCodeRow(C("0x0000"), C("38000"), C(c.once), C(c.repeat), C(ones(c.numbers)), w.data(), err), c.ok)
        << what;
    if (c.ok) {
      // Converted only for accepted cases; some refused counters are too large for stoul and would
      // throw. With 255 pairs n is 510, so the last number is word 513 and the closing zeros are
      // words 514 and 515.
      const size_t n = 2 * (std::stoul(c.once) + std::stoul(c.repeat));
      EXPECT_EQ(w[3 + n], 1) << what;
      EXPECT_EQ(w[4 + n], 0) << what;
      EXPECT_EQ(w[5 + n], 0) << what;
    } else {
      // rfind with position 0 matches only at the start, so the message may go on after this text.
      EXPECT_EQ(err.rfind("The IR code's counters do not fit an IR code", 0), 0u) << what << ": " << err;
    }
    for (size_t i = kCodeWords; i < w.size(); ++i)
      ASSERT_EQ(w[i], kGuard) << what << ": word " << i << " written past the buffer";
  }
}

TEST(JetDbTest, OpeningFailuresShowAMessageAndDisableTheDatabase) {
  // `drop` names the table to change. With `column` empty the table is removed; otherwise its last
  // column is renamed, so `column` must name the last one, as Model is in Devices.
  struct Case { std::string drop, column; bool opens; int code; };
  for (const auto& c : {Case{"", "", false, kJetErrorNoFile}, Case{"IR Codes", "", true, kJetErrorNoTable},
                        Case{"Devices", "Model", true, kJetErrorNoColumn}}) {
    auto t = Fixture();
    if (!c.column.empty()) t[c.drop].columns.back() = "Other";
    else if (!c.drop.empty()) t.erase(c.drop);
    Notes notes;
    CDaoIRCodeDatabase db("rcir.mdb", notes, std::make_unique<FakeSource>(t, c.opens));
    // Checked straight after construction: the constructor itself must open the source and notice
    // missing tables and columns.
    EXPECT_EQ(db.m_nState, CIRCodeDatabase::kFailed) << c.drop;
    EXPECT_EQ(db.m_nLastError, c.code) << c.drop;
    EXPECT_EQ(notes.warnings.size(), 1u);
    CIRCodeList list;
    // A failed database answers with an empty list rather than reading again.
    EXPECT_EQ(db.GetDeviceTypes(list), 0);
  }
}

// No source is passed, so the database uses its own reader. The test asks only for some nonzero
// error code and a single message, not for a particular code.
TEST(JetDbTest, MissingFileThroughLibmdb) {
  Notes notes;
  CDaoIRCodeDatabase db("/nonexistent/rcir.mdb", notes);
  EXPECT_EQ(db.m_nState, CIRCodeDatabase::kFailed);
  EXPECT_NE(db.m_nLastError, 0);
  EXPECT_EQ(notes.warnings.size(), 1u);
}

}  // namespace
}  // namespace kestro::ircodedb
