// The library document: its lists and count, which home groups a read keeps, and appending.
#include <gtest/gtest.h>

#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/template/library_data.h"
#include "library_test_util.h"

namespace kestro::librarytest {
namespace {

using LibraryDocument = LibraryTest;

// Home groups A, B, C (two panels each) and a device "TV" whose list has a device alias of B and a
// button alias of a button on B's first panel, written by the library.
std::vector<uint8_t> ThreeHomeGroups() {
  CKVFLibraryDoc doc;
  LibraryHost host(&doc);
  CDovDevice* b = nullptr;
  for (const char* name : {"A", "B", "C"}) {
    CDovDevice* group = MakeGroup(name, 2);
    doc.AddItem(0, group);
    if (std::string(name) == "B") b = group;
  }
  auto* button = new CDovButton(20, 20);
  b->Panels()[0]->AddChild(button, 1, 1);
  CDovDevice* tv = MakeGroup("TV", 1);
  auto* list = new CDovActionList();
  list->Insert(new CDovAlias(b));
  list->Insert(new CDovAlias(button));
  list->Insert(new CDovDelay(5));
  tv->SetActionList(list);
  doc.AddItem(1, tv);
  return Write(doc);
}

TEST_F(LibraryDocument, ReadKeepsTheFirstHomeGroupOrAllInTheEarlierBuild) {
  ASSERT_EQ(Read(doc_, ThreeHomeGroups()), kKVFOk);
  const CDovActionList* list = doc_.Devices().at(0)->GetActionList();
  if (kLibraryEarlierBuild) {
    EXPECT_EQ(GroupNames(doc_.HomeGroups()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(list->Actions().size(), 3u);
  } else {
    EXPECT_EQ(GroupNames(doc_.HomeGroups()), std::vector<std::string>{"A"});
    // What pointed into the dropped groups went with them.
    ASSERT_EQ(list->Actions().size(), 1u);
    EXPECT_EQ(list->Actions()[0]->GetKind(), ActionKind::Delay);
  }
  EXPECT_EQ(CKVFLibraryDoc::GroupCount(), static_cast<int>(doc_.HomeGroups().size()) + 1);
  EXPECT_TRUE(doc_.IsModified());
  // Saving writes what the document holds, and reads back the same.
  const std::vector<uint8_t> saved = Write(doc_);
  CKVFLibraryDoc again;
  ASSERT_EQ(Read(again, saved), kKVFOk);
  EXPECT_EQ(GroupNames(again.HomeGroups()), GroupNames(doc_.HomeGroups()));
  EXPECT_EQ(again.Devices().at(0)->GetActionList()->Actions().size(), list->Actions().size());
}

TEST_F(LibraryDocument, AppendTakesHomePanelsDevicesAndMacroGroups) {
  doc_.AddItem(0, MakeGroup("Home", 1));
  doc_.AddItem(2, MakeGroup("M", 0));
  CKVFLibraryData data;
  const std::vector<uint8_t> file = ThreeHomeGroups();
  CMemoryStream in(file.data(), file.size());
  ASSERT_EQ(data.Read(in), kKVFOk);
  doc_.Append(data);
  EXPECT_EQ(GroupNames(doc_.HomeGroups()), std::vector<std::string>{"Home"});
  EXPECT_EQ(PanelNames(*doc_.HomeGroups()[0]),
            (std::vector<std::string>{"Home1", "A1", "A2", "B1", "B2", "C1", "C2"}));
  for (const CDovPanel* panel : doc_.HomeGroups()[0]->Panels()) EXPECT_EQ(panel->GetGroup(), doc_.HomeGroups()[0]);
  EXPECT_EQ(GroupNames(doc_.Devices()), std::vector<std::string>{"TV"});
  EXPECT_EQ(GroupNames(doc_.MacroGroups()), std::vector<std::string>{"M"});
  // The alias of the deleted group B went; the button, now on a panel of "Home", is still there.
  const CDovActionList* list = doc_.Devices()[0]->GetActionList();
  ASSERT_EQ(list->Actions().size(), 2u);
  EXPECT_EQ(list->Actions()[0]->GetKind(), ActionKind::ButtonAlias);
}

TEST_F(LibraryDocument, AppendWithoutHomeGroupDropsThePanels) {
  CKVFLibraryData data;
  const std::vector<uint8_t> file = ThreeHomeGroups();
  CMemoryStream in(file.data(), file.size());
  ASSERT_EQ(data.Read(in), kKVFOk);
  doc_.Append(data);
  EXPECT_TRUE(doc_.HomeGroups().empty());
  ASSERT_EQ(doc_.Devices().size(), 1u);
  const CDovActionList* list = doc_.Devices()[0]->GetActionList();
  ASSERT_EQ(list->Actions().size(), 1u);
  EXPECT_EQ(list->Actions()[0]->GetKind(), ActionKind::Delay);
}

TEST_F(LibraryDocument, ListsCountAndFlags) {
  EXPECT_FALSE(doc_.HasContent());
  CDovDevice stray;
  doc_.AddItem(3, &stray);  // no such list: the group stays the caller's
  doc_.AddItem(0, nullptr);
  EXPECT_EQ(CKVFLibraryDoc::GroupCount(), 0);
  CDovDevice* home = MakeGroup("Home", 0);
  doc_.AddItem(0, home);
  doc_.AddItem(1, MakeGroup("TV", 0));
  EXPECT_EQ(CKVFLibraryDoc::GroupCount(), 2);
  EXPECT_TRUE(doc_.HasContent());
  EXPECT_FALSE(doc_.HasHomePanel());
  auto* panel = new CDovPanel(240, 219);
  panel->SetName("home");
  home->AddPanel(panel);
  doc_.SetHomePanelsWriteProtected(true);
  EXPECT_TRUE(doc_.UsesAutoDeviceAliases());
  EXPECT_TRUE(doc_.ContainsPanel(panel));
  doc_.ResetSection(1);
  EXPECT_EQ(doc_.GetNextInSection(1)->GetName(), "TV");
  EXPECT_EQ(doc_.GetNextInSection(1), nullptr);
  doc_.RemoveItem(home);
  EXPECT_EQ(CKVFLibraryDoc::GroupCount(), 1);
  doc_.DeleteContents();
  EXPECT_EQ(CKVFLibraryDoc::GroupCount(), 0);
  EXPECT_FALSE(doc_.IsModified());
}

}  // namespace
}  // namespace kestro::librarytest
