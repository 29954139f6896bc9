// The IR code dialog's lists, kept selections and code handling over a fake database.
#include <gtest/gtest.h>

#include <cstring>

#include "kestro/ircodedb/add_ir_model.h"
#include "kestro/ircodedb/presets.h"

namespace kestro::ircodedb {
namespace {

// Stands in for the code database with fixed lists, so each id in a test can be traced: type 1
// leads to brands 5 and 7, brand 5 to sets 10 and 11, any other brand to set 12. The state is set
// straight from the constructor, which lets one class play the Jet, packed and failed databases.
class FakeDb : public CIRCodeDatabase {
 public:
  explicit FakeDb(int state) { m_nState = state; }
  int GetDeviceTypes(CIRCodeList& l) override { l = {{1, "TV", 1}, {2, "VCR", 1}}; return 2; }
  int GetBrands(int type, CIRCodeList& l) override {
    l.clear();
    // Only the low byte of the type is compared here, while GetFunctions compares the whole value.
    if ((type & 0xFF) == 1) l = {{5, "Acme", 1}, {7, "Zeta", 1}};
    return static_cast<int>(l.size());
  }
  int GetCodeSets(int, int brand, CIRCodeList& l) override {
    if (brand == 5) l = {{10, "", 1}, {11, "", 1}};
    else l = {{12, "Z-1", 1}};
    return static_cast<int>(l.size());
  }
  int GetFunctions(int type, int set, CIRCodeList& l) override {
    l.clear();
    // Set 0xFFFF, the id of the "Non applicable" entry, has no functions. The third field of Mute
    // is 0 for set 11 alone, which the model turns into icon 1 instead of 0.
    if (type == 1 && set != 0xFFFF) l = {{1, "Power", 1}, {2, "Mute", set == 11 ? uint8_t{0} : uint8_t{1}}};
    return static_cast<int>(l.size());
  }
  // Echoes its arguments in words 4 to 6, so the code text shows which ids the model asked for. It
  // writes 16 bytes to w and counts the call even for function 0, where it returns false.
  bool GetCode(int type, int set, int function, uint16_t* w) override {
    ++fetches;
    const uint16_t code[8] = {0x8000, 0, 2, 0, static_cast<uint16_t>(type), static_cast<uint16_t>(set),
                              static_cast<uint16_t>(function), 0};
    std::memcpy(w, code, sizeof code);
    return function != 0;
  }
  int fetches = 0;
};

class AddIRModelTest : public ::testing::Test {
 protected:
  // The selections are static members that outlive a model, so without this reset one test's
  // choices would preselect entries in the next. The constructor acts on the raised flag and
  // lowers it again.
  void SetUp() override {
    std::atomic<bool> changed{true};
    CAddIRModel reset(&changed);  // a model change forgets the kept selections
    EXPECT_FALSE(changed);
  }
  static std::vector<std::string> Names(const IRListState& l) {
    std::vector<std::string> n;
    for (const auto& i : l.items) n.push_back(i.name);
    return n;
  }
};

TEST_F(AddIRModelTest, FirstOpeningAndSelections) {
  CAddIRModel m;
  m.Open(std::make_unique<FakeDb>(CIRCodeDatabase::kJetOpen));
  EXPECT_EQ(Names(m.deviceTypes), (std::vector<std::string>{"TV", "VCR", "Non applicable"}));
  // With nothing kept, the selection falls on "Non applicable", which comes after the database's
  // two types at index 2.
  EXPECT_EQ(m.deviceTypes.selected, 2);
  EXPECT_EQ(Names(m.brands), (std::vector<std::string>{"Non applicable"}));
  EXPECT_EQ(m.codeSets.items[0].id, 0xFFFF);
  EXPECT_FALSE(m.codeSets.enabled);
  EXPECT_EQ(Names(m.functions), (std::vector<std::string>{"Non applicable"}));
  EXPECT_EQ(m.functions.icons, (std::vector<int>{1}));
  EXPECT_FALSE(m.functions.enabled);
  EXPECT_FALSE(m.CanEditLabel());

  m.SelectDeviceType(0);
  EXPECT_EQ(Names(m.brands), (std::vector<std::string>{"Acme", "Zeta", "Non applicable"}));
  EXPECT_EQ(m.brands.selected, 2);
  m.SelectBrand(0);  // unnamed sets show as brand and position
  EXPECT_EQ(Names(m.codeSets), (std::vector<std::string>{"Acme 1", "Acme 2"}));
  EXPECT_TRUE(m.codeSets.enabled);
  EXPECT_EQ(m.codeSets.selected, 0);
  m.SelectBrand(1);  // a single code set is taken
  EXPECT_EQ(CAddIRModel::s_CodeSet.id, 12);
  // The new set lists its functions with none chosen, so a code is fetched only once
  // SelectFunction is called.
  EXPECT_EQ(m.functions.selected, -1);
  m.SelectFunction(0);
  ASSERT_NE(m.Code(), nullptr);
  EXPECT_EQ(m.GetCodeName(), "QXB - TV - Power");
  EXPECT_EQ(m.Code()->GetDeviceId(), 12);
  EXPECT_EQ(m.Code()->GetBrandId(), 7);
  // Type 1, set 12 (000c) and function 1 appear as the fifth to seventh words, as FakeDb::GetCode
  // wrote them.
  EXPECT_EQ(m.CodeText(), "8000 0000 0002 0000 0001 000c 0001 0000");
  // Jet: another code set clears the function instead of fetching it.
  m.SelectBrand(0);
  EXPECT_EQ(CAddIRModel::s_Function.id, 0);
  // Only the kept function is cleared; the code taken before stays, and so does its name.
  EXPECT_EQ(m.GetCodeName(), "QXB - TV - Power");
}

TEST_F(AddIRModelTest, PackedDatabaseRefetchesTheKeptFunction) {
  CAddIRModel m;
  auto db = std::make_unique<FakeDb>(CIRCodeDatabase::kPackedLoaded);
  // The model takes ownership of the database, so this pointer is good only while m holds it.
  FakeDb* raw = db.get();
  m.Open(std::move(db));
  m.SelectDeviceType(0);
  m.SelectBrand(0);
  m.SelectFunction(1);
  EXPECT_EQ(m.GetCodeName(), "UDB - TV - Mute");
  const int before = raw->fetches;
  m.SelectCodeSet(1);
  EXPECT_EQ(raw->fetches, before + 1);
  EXPECT_EQ(m.Code()->GetDeviceId(), 11);
  EXPECT_EQ(m.functions.icons, (std::vector<int>{0, 1}));  // set 11 lacks Mute
  EXPECT_EQ(m.functions.selected, 1);
}

TEST_F(AddIRModelTest, EditPreselectsAndFailedDatabaseDisablesLists) {
  uint16_t w[516] = {0x8000, 0, 2, 0, 1, 11, 2, 0};
  // The trailing ids are brand 5, code set 11, function 2 and type 1; each list below must turn
  // its id into an index, such as set 11 into 1.
  CDovIRCode code(reinterpret_cast<const uint8_t*>(w), "Mine", false, 5, 11, 2, 1);
  {
    CAddIRModel m(code);
    m.Open(std::make_unique<FakeDb>(CIRCodeDatabase::kJetOpen));
    EXPECT_EQ(m.deviceTypes.selected, 0);
    EXPECT_EQ(m.brands.selected, 0);
    EXPECT_EQ(m.codeSets.selected, 1);
    EXPECT_EQ(m.functions.selected, 1);
    EXPECT_EQ(m.GetCodeName(), "Mine");
    m.SetLabel("");
    EXPECT_EQ(m.GetCode()->GetName(false), "");
  }
  CAddIRModel m;
  auto db = std::make_unique<FakeDb>(CIRCodeDatabase::kFailed);
  db->m_nLastError = 1;
  m.Open(std::move(db));
  // A failed database leaves the list without even the "Non applicable" entry, so index 0 must not
  // be assumed to exist.
  EXPECT_TRUE(m.deviceTypes.items.empty());
  EXPECT_FALSE(m.deviceTypes.enabled);
  EXPECT_FALSE(m.functions.enabled);
}

TEST_F(AddIRModelTest, TypedLearnedAndPresetCodes) {
  CAddIRModel m;
  m.Open(std::make_unique<FakeDb>(CIRCodeDatabase::kJetOpen));
  EXPECT_FALSE(m.ApplyCodeText("5000 0000 0000 0001 0001", ""));
  EXPECT_EQ(m.Code(), nullptr);
  // The first text ends one word short of the pair that its fourth word announces. Here 0005 and
  // 000c complete it and give the name its decimal 5 and 12.
  ASSERT_TRUE(m.ApplyCodeText("5000 0000 0000 0001 0005 000c", ""));
  EXPECT_EQ(m.GetCodeName(), "RC5 5 12");
  EXPECT_EQ(m.Code()->GetDeviceId(), CDovIRCode::kNoDatabaseDevice);

  // Learned: labels by the kept type and function; ids brand 0, device 0.
  uint8_t rec[1032] = {0, 0, 0, 0x73, 0, 0, 0, 1, 0, 10, 0, 20};
  EXPECT_EQ(m.TakeLearned(1, rec), CAddIRModel::kLearnConnectError);
  EXPECT_EQ(m.TakeLearned(2, rec), CAddIRModel::kLearnTimeout);
  EXPECT_EQ(m.TakeLearned(4, rec), CAddIRModel::kLearnIgnored);  // busy: a learning worker never ends with it
  ASSERT_EQ(m.TakeLearned(0, rec), CAddIRModel::kLearnTaken);
  EXPECT_EQ(m.GetCodeName(), "LEARNED");
  m.SelectDeviceType(0);
  m.SelectBrand(1);
  m.SelectFunction(0);
  ASSERT_EQ(m.TakeLearned(0, rec), CAddIRModel::kLearnTaken);
  // The label comes from the type and function chosen above, but the brand falls back, since a
  // learned code belongs to no database brand.
  EXPECT_EQ(m.GetCodeName(), "LEARNED - TV - Power");
  EXPECT_EQ(m.Code()->GetDeviceId(), 0);
  EXPECT_EQ(CAddIRModel::s_Brand.id, 0);
  EXPECT_EQ(m.brands.selected, m.brands.fallback);
  // The counts 200 and 100 announce 300 pairs of 4 bytes, which with the 8-byte header make 1208
  // bytes. The refused record leaves the earlier code in place.
  uint8_t big[1032] = {0, 0, 0, 0x73, 0, 200, 0, 100};  // over 1032 bytes
  EXPECT_EQ(m.TakeLearned(0, big), CAddIRModel::kLearnInvalid);
  EXPECT_EQ(m.GetCodeName(), "LEARNED - TV - Power");

  // The command 12 comes before the system 5 in the initialiser, the reverse of their order in the
  // name.
  const auto rc5 = BuildRcWords({12, 5, RcCodeValues::kRC5, 0, 0});
  ASSERT_TRUE(m.TakePreset(rc5.data(), rc5.size(), ""));
  EXPECT_EQ(m.GetCodeName(), "RC5 5 12");
  // The function and type ids are still those of the Power and TV selections made above.
  EXPECT_EQ(m.Code()->GetFunctionId(), 1);
  EXPECT_EQ(m.Code()->GetDeviceTypeId(), 1);
  const auto rcmm = BuildRcmmCode(2, 1, 0xB4);
  // A name passed in is used as it is, whereas the empty one above made the model derive it; 0xB4
  // is the 180 in this text.
  ASSERT_TRUE(m.TakePreset(rcmm.data(), rcmm.size(), "RC-MM 2 1 180"));
  EXPECT_EQ(m.GetCodeName(), "RC-MM 2 1 180");
}

}  // namespace
}  // namespace kestro::ircodedb
