// Group and system properties opened from the tree: the values a sheet is given, Apply, and Cancel
// putting back what the configuration had, over sheets that act as a user would.
#include <gtest/gtest.h>

#include "doc_fixture.h"
#include "kestro/app/properties.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_device.h"

namespace kestro::test {
namespace {

using app::DeviceSheetValues;
using app::IPropertySheetOwner;
using app::PropertiesModel;
using app::SheetOutcome;
using app::SystemSheetValues;

// The row numbers go to DocWorld through Make and choose the model a test runs with. Each test
// passes a PropertiesModel that matches its row.
constexpr int kZandorRow = 3;  // RF settings, no scroll groups
constexpr int kQuorinRow = 1;  // neither
constexpr int kGantorRow = 7;  // RF settings and scroll groups

// The delay works as a mark: DelayOf reads it back, so a test can tell which list ended up where
// even when the sheet works on copies.
CDovActionList* ListOf(uint32_t delay) {
  auto* list = new CDovActionList;
  list->Insert(new CDovDelay(delay));
  return list;
}
// A null list, an empty one and one with several actions all give 0, so the marks in use are
// non-zero. The cast is unchecked and suits lists made by ListOf.
uint32_t DelayOf(const CDovActionList* list) {
  return list && list->Count() == 1 ? static_cast<const CDovDelay*>(list->Actions()[0])->GetDelay() : 0;
}
// Has no content, since the tests tell bitmaps apart by address. The cast gives the null a
// definite pointer type for the constructor call.
CDovBitmap* Bitmap() { return new CDovBitmap(static_cast<const uint8_t*>(nullptr), 0); }

class PropertiesTest : public ::testing::Test {
 protected:
  // Keys 0 and 3 get lists, key 0 alone a label, and the RF values sit in two places: 7 in the
  // group, 2 in the document. The modified mark is cleared last, so a later true comes from the
  // sheet.
  void Make(int row) {
    world = std::make_unique<DocWorld>(row);
    doc = world->New();
    device = doc->NewDevice(1);
    device->SetName("TV");
    device->SetActionList(ListOf(5));
    device->SetKeyActionList(0, ListOf(10));
    device->SetKeyLabel(0, "Power");
    device->SetKeyActionList(3, ListOf(13));
    device->SetRFSetting(7);
    doc->m_bExtraFlag = 2;
    doc->modified = false;
  }
  std::unique_ptr<DocWorld> world;
  TestDocument* doc = nullptr;
  CDovDevice* device = nullptr;
};

TEST_F(PropertiesTest, CancelAfterApplyPutsBackEveryKeyListAndLabel) {
  Make(kZandorRow);
  // The 10 becomes the number of hard key lists in the sheet, and the first flag decides whether
  // the RF values take part.
  const PropertiesModel model{10, true, false};
  // Cancel has to bring back these very objects; an equal copy would fail the address checks at
  // the end.
  CDovActionList* own = device->GetActionList();
  CDovActionList* key0 = device->GetKeyActionList(0);
  CDovActionList* key3 = device->GetKeyActionList(3);
  std::string caption;
  // The first argument chooses the sheet: 1 gives the device caption, 2 the macro group one, and 0
  // the system sheet, which takes no group and uses the last callback.
  const bool ran = app::EditProperties(
      1, *doc, device, model,
      [&](DeviceSheetValues& v, IPropertySheetOwner& owner) {
        caption = v.caption;
        // The pages hold copies, never the group's own lists.
        EXPECT_NE(v.actionList.get(), own);
        EXPECT_EQ(DelayOf(v.actionList.get()), 5u);
        EXPECT_EQ(v.hardKeys.lists.size(), 10u);
        EXPECT_EQ(DelayOf(v.hardKeys.lists[0].get()), 10u);
        EXPECT_EQ(v.hardKeys.labels[0], "Power");
        EXPECT_EQ(v.rf.id, 7);
        EXPECT_EQ(v.rf.channel, 2);
        // Filled and empty keys alike are overwritten, key 5 with 105 for instance, so Cancel has
        // to clear lists as well as restore them.
        for (int i = 0; i < 10; ++i) {
          v.hardKeys.lists[i].Reset(ListOf(100 + i));
          v.hardKeys.labels[i] = "key" + std::to_string(i);
        }
        // Empty rather than null: Apply stores no list at all for it, hence the null expected
        // below.
        v.actionList.Reset(new CDovActionList);
        // The id goes to the group (7 becomes 9), the channel to the document's m_bExtraFlag (2
        // becomes 4).
        v.rf = {9, 4};
        owner.ApplyProperties();
        EXPECT_EQ(DelayOf(device->GetKeyActionList(5)), 105u);
        EXPECT_EQ(device->GetStoredKeyLabel(0), "key0");
        EXPECT_EQ(device->GetActionList(), nullptr);
        EXPECT_EQ(device->GetRFSetting(), 9);
        EXPECT_EQ(doc->m_bExtraFlag, 4);
        EXPECT_TRUE(doc->modified);
        return SheetOutcome{false, true};  // Cancel
      },
      nullptr);
  ASSERT_TRUE(ran);
  EXPECT_EQ(caption, "Device Properties - TV");
  EXPECT_EQ(device->GetActionList(), own);
  EXPECT_EQ(device->GetKeyActionList(0), key0);
  EXPECT_EQ(device->GetKeyActionList(3), key3);
  for (int i = 0; i < 10; ++i) {
    if (i != 0 && i != 3) {
      EXPECT_EQ(device->GetKeyActionList(i), nullptr) << i;
    }
    EXPECT_EQ(device->GetStoredKeyLabel(i), i == 0 ? "Power" : "") << i;
  }
  EXPECT_EQ(device->GetRFSetting(), 7);
  EXPECT_EQ(doc->m_bExtraFlag, 2);
}

TEST_F(PropertiesTest, OkWritesListsWithActionsAndDropsEmptyOnes) {
  Make(kQuorinRow);
  const PropertiesModel model{8, false, false};
  app::EditProperties(
      2, *doc, device, model,
      [&](DeviceSheetValues& v, IPropertySheetOwner&) {
        EXPECT_EQ(v.caption, "Macro Group Properties - TV");
        EXPECT_FALSE(v.hasRF);
        v.hardKeys.lists[0].Reset(new CDovActionList);  // emptied by the user
        v.hardKeys.lists[1].Reset(ListOf(21));
        v.rf = {99, 99};
        return SheetOutcome{true, true};
      },
      nullptr);
  EXPECT_EQ(device->GetKeyActionList(0), nullptr);
  EXPECT_EQ(DelayOf(device->GetKeyActionList(1)), 21u);
  EXPECT_EQ(DelayOf(device->GetActionList()), 5u);
  // Without RF settings neither RF value is touched.
  EXPECT_EQ(device->GetRFSetting(), 7);
  EXPECT_EQ(doc->m_bExtraFlag, 2);
  EXPECT_TRUE(doc->modified);

  // OK with no page changed writes nothing.
  doc->modified = false;
  app::EditProperties(
      1, *doc, device, model,
      [&](DeviceSheetValues& v, IPropertySheetOwner&) {
        // If this were written, key 1 would lose its 21; the false in the outcome, for no page
        // changed, prevents it.
        v.hardKeys.lists[1].Reset();
        return SheetOutcome{true, false};
      },
      nullptr);
  EXPECT_EQ(DelayOf(device->GetKeyActionList(1)), 21u);
  EXPECT_FALSE(doc->modified);
}

TEST_F(PropertiesTest, SystemApplyMakesTheMissingScrollGroupsAndCancelTakesThemOut) {
  Make(kGantorRow);
  // A configuration read without its scroll groups: only the home group.
  while (doc->Section(0).size() > 1) doc->RemoveItem(0, doc->Section(0).back());
  CDovDevice* home = doc->Section(0)[0];
  // The test's own reference keeps the old icon alive while Apply has replaced it, so the address
  // compared after Cancel still belongs to the same bitmap.
  RefPtr<CDovBitmap> oldIcon(Bitmap());
  home->SetIcon(0, oldIcon.get());
  doc->m_strVersion = "1.0";
  const PropertiesModel model{16, true, true};
  RefPtr<CDovBitmap> up0(Bitmap()), up1(Bitmap()), down0(Bitmap()), down1(Bitmap()), newHome(Bitmap());

  // Cancel has to come first: the second pass starts on the same document and repeats the checks
  // on the old icon and the empty scroll icons, which hold only if the first pass was undone.
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "Apply, then Cancel" : "OK");
    app::EditProperties(
        0, *doc, nullptr, model, nullptr, [&](SystemSheetValues& v, IPropertySheetOwner& owner) {
          EXPECT_EQ(v.caption, "RC device System Properties");
          EXPECT_EQ(v.homeIcons[0].get(), oldIcon.get());
          EXPECT_EQ(v.scrollIconWidth, 39);
          EXPECT_EQ(v.homeIconWidth, 40);
          EXPECT_FALSE(v.scrollUpIcons[0]);
          v.homeIcons[0] = newHome;
          v.scrollUpIcons = {up0, up1};
          v.scrollDownIcons = {down0, down1};
          v.factoryDefault = 1;
          v.writeProtected = 2;  // only 1 sets a flag
          v.version = "2.0";
          // The system sheet's hard keys belong to the home group; 15 is the last index of the
          // model's 16.
          v.hardKeys.lists[15].Reset(ListOf(15));
          if (cancel) owner.ApplyProperties();
          return SheetOutcome{!cancel, true};
        });
    if (cancel) {
      EXPECT_EQ(doc->Section(0).size(), 1u);
      EXPECT_EQ(home->GetIcon(0), oldIcon.get());
      EXPECT_FALSE(doc->m_bFactoryDefault);
      EXPECT_EQ(doc->m_strVersion, "1.0");
      EXPECT_EQ(home->GetKeyActionList(15), nullptr);
    }
  }
  ASSERT_EQ(doc->Section(0).size(), 3u);
  EXPECT_EQ(home->GetIcon(0), newHome.get());
  EXPECT_EQ(doc->Section(0)[1]->GetIcon(0), up0.get());
  EXPECT_EQ(doc->Section(0)[1]->GetIcon(1), up1.get());
  EXPECT_EQ(doc->Section(0)[2]->GetIcon(0), down0.get());
  EXPECT_EQ(doc->Section(0)[2]->GetIcon(1), down1.get());
  EXPECT_TRUE(doc->m_bFactoryDefault);
  EXPECT_FALSE(doc->m_bWriteProtected);
  EXPECT_EQ(doc->m_strVersion, "2.0");
  EXPECT_EQ(DelayOf(home->GetKeyActionList(15)), 15u);
}

TEST_F(PropertiesTest, WithoutAHomeGroupOnlyApplyMakesOne) {
  Make(kQuorinRow);
  while (!doc->Section(0).empty()) doc->RemoveItem(0, doc->Section(0).back());
  const PropertiesModel model{8, false, false};
  // The version changes in both runs, so the first outcome value alone decides whether a home
  // group is made.
  auto run = [&](bool ok) {
    app::EditProperties(0, *doc, nullptr, model, nullptr, [&](SystemSheetValues& v, IPropertySheetOwner&) {
      EXPECT_FALSE(v.homeIcons[0]);
      EXPECT_EQ(v.hardKeys.lists.size(), 8u);
      v.version = "x";
      return SheetOutcome{ok, true};
    });
  };
  run(false);
  EXPECT_TRUE(doc->Section(0).empty());
  run(true);
  ASSERT_EQ(doc->Section(0).size(), 1u);
  EXPECT_EQ(doc->Section(0)[0]->GetName(), "HOME");
  EXPECT_EQ(doc->m_strVersion, "x");
  // No sheets installed: nothing opens.
  EXPECT_FALSE(app::EditProperties(0, *doc, nullptr, model, nullptr, nullptr));
  // Here the device callback exists, but there is no group to show, and the call still returns
  // false.
  EXPECT_FALSE(app::EditProperties(1, *doc, nullptr, model, [](DeviceSheetValues&, IPropertySheetOwner&) {
    return SheetOutcome{};
  }, nullptr));
}

}  // namespace
}  // namespace kestro::test
