// The library's 0x20001 files: bytes worked out by hand (tests/fixtures/library), the result codes
// of damaged files, the golden files of the other layouts, and the editor's reader on the library's
// files. Built against both builds of the library; the expectations that differ say so.
#include <gtest/gtest.h>

#include "fakes/fake_model_context.h"
#include "kestro/common/bytes.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"
#include "library_test_util.h"
#include "support/test_support.h"

namespace kestro::librarytest {
namespace {

using LibraryFormat = LibraryTest;

// A home group "H" whose own list has only a jump target.
CDovDevice* GroupWithJumpTarget(uint32_t special) {
  CDovDevice* group = MakeGroup("H", 0);
  auto* list = new CDovActionList();
  list->SetJumpTarget(JumpTarget::Special(special));
  group->SetActionList(list);
  return group;
}

TEST_F(LibraryFormat, EmptyDocumentIsTheHandWorkedFile) {
  const std::vector<uint8_t> bytes = Write(doc_);
  ASSERT_EQ(bytes, LibraryFixture("empty.kvf"));
  EXPECT_EQ(bytes.size(), 72u);
  EXPECT_EQ(ReadBE32(bytes.data() + 16), 70u);
  EXPECT_EQ(ReadBE32(bytes.data() + 40), 70u);
  EXPECT_TRUE(doc_.IsSaved());
}

TEST_F(LibraryFormat, OddEndGetsOnePadByteCountedInTheSize) {
  doc_.SetVersionString("ab");
  const std::vector<uint8_t> bytes = Write(doc_);
  ASSERT_EQ(bytes, LibraryFixture("odd.kvf"));
  EXPECT_EQ(bytes[73], 0xFF);
  EXPECT_EQ(ReadBE32(bytes.data() + 16), 74u);
}

TEST_F(LibraryFormat, BackwardJumpTargetIsALastKindThreeEntry) {
  doc_.AddItem(0, GroupWithJumpTarget(kJumpBackward));
  const std::vector<uint8_t> bytes = Write(doc_);
  if (kLibraryEarlierBuild) {
    // 0xCCCCCCCC is no special value here: the list gets no entry.
    EXPECT_EQ(bytes[72], 0);
    EXPECT_EQ(bytes[73], 0);
    return;
  }
  ASSERT_EQ(bytes, LibraryFixture("jump_cc.kvf"));
  CKVFLibraryDoc back;
  ASSERT_EQ(Read(back, bytes), kKVFOk);
  ASSERT_EQ(back.HomeGroups().size(), 1u);
  const CDovActionList* list = back.HomeGroups()[0]->GetActionList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetJumpTarget(), JumpTarget::Special(kJumpBackward));
  EXPECT_TRUE(list->Actions().empty());
}

TEST_F(LibraryFormat, SpecialTargetsOfBothBuildsAreWrittenAsTheyAre) {
  for (uint32_t special : {kJumpMouseMode, kJumpScrollUp, kJumpScrollDown}) {
    doc_.DeleteContents();
    doc_.AddItem(0, GroupWithJumpTarget(special));
    const std::vector<uint8_t> bytes = Write(doc_);
    ASSERT_GE(bytes.size(), 83u);
    EXPECT_EQ(bytes[73], 1) << std::hex << special;
    EXPECT_EQ(bytes[74], 3);
    EXPECT_EQ(ReadBE32(bytes.data() + 79), special);
  }
}

TEST_F(LibraryFormat, JumpTargetReadsPerBuild) {
  // jump_cc.kvf: the list's target 0xCCCCCCCC; jump9.kvf: a jump action to MOUSE MODE.
  CKVFLibraryDoc cc;
  const int ccResult = Read(cc, LibraryFixture("jump_cc.kvf"));
  CKVFLibraryDoc nine;
  const int nineResult = Read(nine, LibraryFixture("jump9.kvf"));
  if (kLibraryEarlierBuild) {
    EXPECT_EQ(ccResult, kKVFBadRecord);  // taken as the offset of a panel, which is no record
    EXPECT_EQ(nineResult, kKVFBadRecord);
    EXPECT_TRUE(cc.HomeGroups().empty());
    EXPECT_TRUE(nine.HomeGroups().empty());
    return;
  }
  ASSERT_EQ(ccResult, kKVFOk);
  ASSERT_EQ(nineResult, kKVFOk);
  const CDovActionList* list = nine.HomeGroups()[0]->GetActionList();
  ASSERT_EQ(list->Actions().size(), 1u);
  ASSERT_EQ(list->Actions()[0]->GetKind(), ActionKind::Jump);
  EXPECT_EQ(static_cast<const CDovJump*>(list->Actions()[0])->GetTarget(), JumpTarget::Special(kJumpMouseMode));
}

TEST_F(LibraryFormat, DamagedFilesGiveTheirResultCodes) {
  const std::vector<uint8_t> empty = LibraryFixture("empty.kvf");
  const std::vector<uint8_t> group = LibraryFixture("jump_cc.kvf");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int result;
  };
  std::vector<Case> cases;
  cases.push_back({"header cut inside block 2", std::vector<uint8_t>(empty.begin(), empty.begin() + 50), kKVFShortHeader});
  std::vector<uint8_t> b = empty;
  b[34] = 'X';
  cases.push_back({"no marker", b, kKVFNoMarker});
  b = empty;
  WriteBE32(b.data() + 36, 0x20000);
  cases.push_back({"format id 0x20000", b, kKVFNoFormatBit});
  cases.push_back({"one byte short", std::vector<uint8_t>(empty.begin(), empty.begin() + 69), kKVFTooLarge});
  b = group;
  b[74] = 10;
  cases.push_back({"action kind 10", b, kKVFBadRecord});
  b = group;
  WriteBE32(b.data() + 83, 83);  // the home group's next group is itself
  cases.push_back({"looping group chain", b, kKVFBadRecord});
  b = group;
  WriteBE32(b.data() + 83 + 60, 83);  // the group's first panel is the group record
  cases.push_back({"panel that is a group record", b, kKVFBadRecord});
  for (const Case& c : cases) {
    CKVFLibraryDoc doc;
    EXPECT_EQ(Read(doc, c.bytes), c.result) << c.what;
    EXPECT_TRUE(doc.HomeGroups().empty()) << c.what;
    EXPECT_FALSE(doc.IsLoaded()) << c.what;
  }
}

TEST_F(LibraryFormat, ReadsTheGoldenFilesOfOtherLayouts) {
  // Only bit 0 of the format id is checked; the records are read with the 0x20001 layouts.
  for (const char* name : {"kvf/empty_20001_cap20001.kvf", "kvf/empty_60001.kvf", "kvf/empty_fmt1_cap1.kvf"}) {
    CKVFLibraryDoc doc;
    EXPECT_EQ(Read(doc, test::ReadFileBytes(test::Fixture(name))), kKVFOk) << name;
    EXPECT_TRUE(doc.HomeGroups().empty() && doc.Devices().empty() && doc.MacroGroups().empty()) << name;
  }
  CKVFLibraryDoc doc;
  ASSERT_EQ(Read(doc, test::ReadFileBytes(test::Fixture("kvf/rich_20001.kvf"))), kKVFOk);
  EXPECT_EQ(doc.GetFileFormatId(), 0x20001u);
  EXPECT_EQ(GroupNames(doc.HomeGroups()), std::vector<std::string>{"Home"});
  EXPECT_EQ(PanelNames(*doc.HomeGroups()[0]), (std::vector<std::string>{"home", "more"}));
  EXPECT_EQ(GroupNames(doc.Devices()), std::vector<std::string>{"TV"});
  EXPECT_EQ(GroupNames(doc.MacroGroups()), std::vector<std::string>{"Macros"});
  EXPECT_EQ(doc.GetVersionString(), "v1.0");
  EXPECT_TRUE(doc.IsWriteProtected());
  EXPECT_TRUE(doc.AreHomePanelsWriteProtected());
  EXPECT_TRUE(doc.IsLoaded());
}

TEST_F(LibraryFormat, FactoryDefaultFlagIsWrittenOnlyWithThePermission) {
  doc_.SetFactoryDefault(true);
  doc_.SetWriteProtected(true);
  EXPECT_EQ(ReadBE32(Write(doc_).data() + 60), 0x2u);
  Settings().factoryDefaultPermission = true;
  EXPECT_EQ(ReadBE32(Write(doc_).data() + 60), 0x3u);
}

TEST_F(LibraryFormat, TooLargeConfigurationWritesNothingAndReportsTheExcess) {
  doc_.AddItem(0, GroupWithJumpTarget(kJumpMouseMode));  // 150 bytes with the checksum
  Settings().memoryLimit = 100;
  CMemoryStream out;
  EXPECT_EQ(doc_.Serialize(out, true), kKVFTooLarge);
  EXPECT_TRUE(out.Bytes().empty());
  EXPECT_FALSE(doc_.IsSaved());
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Error saving RC device configuration: file is 50 bytes (50%) too large to fit in RC device"});
  Settings().memoryLimit = 150;  // exactly fits
  Messages().clear();
  EXPECT_EQ(doc_.Serialize(out, true), kKVFOk);
  EXPECT_EQ(out.Bytes().size(), 150u);
  EXPECT_TRUE(Messages().empty());
}

// The editor's reader of format 0x20001 reads what the library writes.
TEST_F(LibraryFormat, EditorReaderReadsTheLibrarysFiles) {
  CKVFLibraryDoc source;
  ASSERT_EQ(Read(source, test::ReadFileBytes(test::Fixture("kvf/rich_20001.kvf"))), kKVFOk);
  const std::vector<uint8_t> bytes = Write(source);
  EXPECT_EQ(ReadBE32(bytes.data() + 36), 0x20001u);
  EXPECT_EQ(ReadBE32(bytes.data() + 44), 60u);
  source.DeleteContents();
  host_.reset();

  EXPECT_EQ(ReadWithEditor(bytes), (std::vector<std::string>{"Home:home,more", "TV:tv", "Macros:"}));
}

}  // namespace
}  // namespace kestro::librarytest
