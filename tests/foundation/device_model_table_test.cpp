/*
 * Pins the contents of the built-in device tables: models, families, template sets, hard key
 * layouts and the export list. Rows are addressed by position, while the Find methods translate a
 * model or format id into such a position, so reordering rows breaks these expectations even if no
 * value changes. Each test builds its own table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestro/model/device_model_table.h"

namespace kestro {
namespace {

// Makes EXPECT_EQ compare text instead of pointer addresses, and keeps a null pointer away from
// the std::string constructor, which must not receive one.
std::string S(const char* p) { return p ? p : "<null>"; }

TEST(DeviceModelTable, SizesAndPlaceholderRow) {
  CDeviceModelTable t;
  EXPECT_EQ(t.GetModelCount(), 14);
  EXPECT_EQ(t.GetFamilyCount(), 6);
  EXPECT_EQ(t.GetTemplateSetCount(), 4);
  EXPECT_EQ(t.GetHardKeyLayoutCount(), 12);
  const DeviceModelInfo& r0 = t.GetModels()[0];
  EXPECT_EQ(r0.modelId, 0);
  EXPECT_EQ(r0.formatId, 0u);
  EXPECT_EQ(r0.capabilities, 0u);
  EXPECT_EQ(r0.screenHeight, 0);
  EXPECT_FALSE(r0.isColour || r0.hasRF || r0.hasHomeIcon || r0.hasScrollArrows || r0.isExportTarget ||
               r0.hasJumpActions || r0.hasTimers || r0.allowsAdvancedCodes);
  EXPECT_EQ(r0.emulatorPath, nullptr);
  EXPECT_EQ(r0.fileFilter, nullptr);
}

TEST(DeviceModelTable, RowsOtherPartsDependOn) {
  CDeviceModelTable t;
  const DeviceModelInfo* m = t.GetModels();
  EXPECT_EQ(t.FindModelRowById(4), 10);
  EXPECT_EQ(t.FindModelRowByFormatId(0x80001), 11);
  EXPECT_EQ(t.FindModelRowByFormatId(0x60301), 3);
  // A miss is -1 and not 0, because 0 is the position of the placeholder row.
  EXPECT_EQ(t.FindModelRowById(99), -1);
  // Starts at 1 to pass over the placeholder, whose capabilities are 0. Rows 7 and 8 have bits
  // beyond the common 0x20001: 0xB00 and 0xA00.
  for (int row = 1; row < 14; ++row) {
    const uint32_t want = row == 7 ? 0x20B01 : row == 8 ? 0x20A01 : 0x20001;
    EXPECT_EQ(m[row].capabilities, want) << row;
  }
  EXPECT_EQ(S(m[3].fileFilter), "Zandor (color) Configuration Files (*.kvf)|*.kvf|");
  EXPECT_EQ(S(m[11].fileFilter), "Old Farvel Configuration Files (*.kvf)|*.kvf|");
  EXPECT_EQ(S(m[1].emulatorPath), "Quorin\\kestroemulator.exe");
  EXPECT_EQ(S(m[9].emulatorPath), "Farvel\\kestroemulator.exe");
  EXPECT_EQ(S(m[9].sizeValueName), "Redidur_size");
  EXPECT_EQ(S(m[13].emulatorPath), "Yondel\\TobrinEmulator.exe");
  EXPECT_EQ(S(m[13].emulatorArguments), " -c:RF");
  EXPECT_EQ(S(m[12].emulatorArguments), "");
  EXPECT_EQ(S(m[12].sizeValueName), "Tilso_size");
  EXPECT_EQ(m[7].screenHeight, 270);
  EXPECT_EQ(m[7].firstKeyNameId, 57429);
  EXPECT_EQ(m[10].firstKeyNameId, 57362);
  EXPECT_TRUE(m[7].hasJumpActions && !m[7].hasTimers && m[7].hasScrollArrows);
  EXPECT_TRUE(m[12].hasTimers && !m[12].allowsAdvancedCodes);
  EXPECT_EQ(S(m[6].irDatabaseValueName), "UDB Location2");
}

TEST(DeviceModelTable, FamiliesAndTemplateSets) {
  CDeviceModelTable t;
  EXPECT_EQ(S(t.GetTemplateSetNames()[0]), "USA B&&W");
  EXPECT_EQ(S(t.GetTemplateSetNames()[2]), "EUR B&&W");
  EXPECT_EQ(t.GetFamilyIndexInKind(4), 1);
  EXPECT_EQ(t.GetFamilyIndexInKind(2), 0);
  EXPECT_EQ(t.GetFamilyIndexInKind(1), 1);
  // An unknown id gives 0, the same answer as id 2 gets above, so the result alone doesn't tell
  // whether the id was found.
  EXPECT_EQ(t.GetFamilyIndexInKind(99), 0);
  EXPECT_EQ(S(t.GetEmulatorWindowClass(5)), "OmbrinEmulator");
  // Six families occupy rows 0 to 5, so 6 is the first index out of range and yields null.
  EXPECT_EQ(t.GetEmulatorWindowClass(6), nullptr);
  // Partner models have no family and so no emulator window class.
  EXPECT_EQ(t.FindFamilyRowByModelId(t.GetModels()[7].modelId), -1);
  EXPECT_EQ(t.FindFamilyRowByModelId(12), 5);
  EXPECT_EQ(S(t.GetFamilies()[3].templateFolder), "Quorin");
}

TEST(DeviceModelTable, HardKeyLayouts) {
  CDeviceModelTable t;
  const HardKeyLayout* l = t.GetHardKeyLayouts();
  // Layout rows don't follow model id order: row 3 belongs to model 10 and row 6 to model 4. The
  // indexes into l below are rows, not ids.
  const int ids[12] = {1, 2, 3, 10, 11, 12, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(l[i].modelId, ids[i]) << i;
  // Layout 5 differs from layout 2 only in keys 7 and 8 being offered in macro groups.
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(l[5].keys[k].isLabelled, l[2].keys[k].isLabelled) << k;
    // The conditional binds more loosely than ||, so both key 7 and key 8 expect 1 and the other
    // keys expect layout 2's value.
    EXPECT_EQ(l[5].keys[k].inMacroGroups, k == 7 || k == 8 ? 1 : l[2].keys[k].inMacroGroups) << k;
  }
  // Without this, the loop above would also pass if key 7 were offered in both layouts.
  EXPECT_EQ(l[2].keys[7].inMacroGroups, 0);
  EXPECT_EQ(S(l[8].keys[13].name), "CUR DOWN");
  EXPECT_EQ(l[8].keys[13].rect.bottom, 273);
  EXPECT_EQ(l[8].keyCount, 14);
  // With a keyCount of 14 the used slots are 0 to 13; slot 14 is the first unused one and has a
  // null name.
  EXPECT_EQ(l[8].keys[14].name, nullptr);
  EXPECT_EQ(l[1].keys[4].rect.bottom, 144);  // kept as given
  EXPECT_EQ(S(l[10].bitmapPrefix), "IDB_Tarvik_BTN");
  EXPECT_EQ(l[6].pictureId, 0);
  EXPECT_EQ(l[0].pictureId, 464);
}

TEST(DeviceModelTable, ExportListIsWritable) {
  CDeviceModelTable t;
  // The write goes through the returned pointer, and a second call must see it, with entry 0
  // unaffected.
  t.GetExportModelIds()[1] = 12;
  EXPECT_EQ(t.GetExportModelIds()[1], 12);
  EXPECT_EQ(t.GetExportModelIds()[0], 0);
}

}  // namespace
}  // namespace kestro
