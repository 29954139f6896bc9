/*
 * Checks how editor settings travel between a settings store and memory: defaults for missing
 * values, limits on stored ones, the text forms of grid lists and fonts, memory limits and the
 * recent file list. Each test fills its own in-memory store, reads it through the settings code
 * and compares both the resulting fields and what the store holds afterwards. For EditorSettings
 * the key has to exist before Load or Save, which is why those tests call CreateKey first. Values
 * of the wrong type or out of range do not make Load fail; they fall back to defaults, limits or
 * empty entries.
 */
#include <gtest/gtest.h>

#include "kestro/app/editor_core.h"
#include "kestro/app/settings.h"
#include "support/test_support.h"

namespace kestro::app {
namespace {

using platform::MemorySettingsStore;
using platform::SettingValue;

const std::string kKey = "Software\\Valdane Electronics N.V.\\KestroEdit\\1.4.2\\Settings";

// The version is part of the path, so settings stored under one version are not found under
// another.
TEST(EditorSettings, KeyPathCarriesTheVersion) {
  EXPECT_EQ(SettingsKey("1.4.2"), kKey);
  EXPECT_EQ(ProgramKey("4.0.12"), "Software\\Valdane Electronics N.V.\\KestroEdit\\4.0.12");
}

TEST(EditorSettings, MissingKeyReadsNothingAndCreatesNothing) {
  MemorySettingsStore store;
  EditorSettings s;
  s.defaultType = 3;
  // Neither Load nor Save creates the key: both report failure and leave the store as it was.
  EXPECT_FALSE(s.Load(store, kKey, 6, 219));
  EXPECT_FALSE(s.settingsOk);
  EXPECT_FALSE(store.KeyExists(kKey));
  EXPECT_FALSE(s.Save(store, kKey));
  EXPECT_FALSE(store.KeyExists(kKey));
}

TEST(EditorSettings, DefaultsAreWrittenBackOnFirstRead) {
  MemorySettingsStore store;
  store.CreateKey(kKey);
  EditorSettings s;
  ASSERT_TRUE(s.Load(store, kKey, 6, 219));
  s.ReadModes(store, kKey);
  EXPECT_TRUE(s.settingsOk);
  EXPECT_EQ(s.defaultType, -1);
  EXPECT_FALSE(s.gridDisplay);
  EXPECT_FALSE(s.gridSnap);
  EXPECT_EQ(s.delay, 100u);
  EXPECT_TRUE(s.absLoc);
  EXPECT_FALSE(s.update);
  EXPECT_EQ(s.snapMode, 0);
  EXPECT_EQ(s.grids, BuiltInGrids());
  EXPECT_FALSE(s.developer);
  EXPECT_EQ(s.deviceDpi, 96);

  const auto values = *store.ReadKey(kKey);
  // dpi is written back as 0 although deviceDpi reads 96: a stored 0 means no override, so the
  // effective value must not be expected in the store.
  const std::pair<const char*, uint32_t> written[] = {{"GridDisplay", 0}, {"GridSnap", 0}, {"Delay", 100},
                                                      {"AbsLoc", 1},      {"Update", 0},   {"SnapMode", 0},
                                                      {"developer", 0},   {"symbols", 0},  {"dpi", 0}};
  for (const auto& [name, number] : written) {
    ASSERT_TRUE(values.count(name)) << name;
    EXPECT_EQ(values.at(name), SettingValue::Dword(number)) << name;
  }
  // Reading never writes these.
  EXPECT_EQ(values.count("Default_Type"), 0u);
  EXPECT_EQ(values.count("GridH0"), 0u);
  EXPECT_EQ(values.count("Font0"), 0u);
  // The exact count catches any further value that reading might start to write.
  EXPECT_EQ(values.size(), std::size(written));
}

TEST(EditorSettings, StoredValuesAreClamped) {
  struct Case {
    const char* name;
    uint32_t stored;
    int defaultType, snapMode;
    uint32_t delay;
  };
  // Each row stores one value and expects the others at their defaults. Delay is held between 100
  // and 99900 and compared as unsigned, so 0xFFFFFFFF ends at the upper limit. Default_Type must
  // be below the 6 passed to Load, otherwise it becomes -1; an unknown SnapMode falls back to 0
  // instead of the nearest valid one.
  const Case cases[] = {
      {"SnapMode", 7, -1, 0, 100},      {"SnapMode", 4, -1, 4, 100},
      {"Delay", 50, -1, 0, 100},        {"Delay", 200000, -1, 0, 99900},
      {"Delay", 0xFFFFFFFF, -1, 0, 99900}, {"Delay", 2500, -1, 0, 2500},
      {"Default_Type", 6, -1, 0, 100},  {"Default_Type", 5, 5, 0, 100},
      {"Default_Type", 0xFFFFFFFF, -1, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
    MemorySettingsStore store;
    store.CreateKey(kKey);
    store.SetDword(kKey, c.name, c.stored);
    EditorSettings s;
    ASSERT_TRUE(s.Load(store, kKey, 6, 219));
    // The delay limits are expected after this separate step, so a caller of Load has to run it
    // too.
    s.ClampDelay();
    EXPECT_EQ(s.defaultType, c.defaultType);
    EXPECT_EQ(s.snapMode, c.snapMode);
    EXPECT_EQ(s.delay, c.delay);
  }
}

TEST(EditorSettings, FlagsReadOnlyTheLowByte) {
  MemorySettingsStore store;
  store.CreateKey(kKey);
  // 0x100 has a low byte of 0 and reads as false; 0x1FF has 0xFF there and reads as true.
  store.SetDword(kKey, "GridDisplay", 0x100);
  store.SetDword(kKey, "GridSnap", 0x1FF);
  store.SetDword(kKey, "AbsLoc", 0);
  store.SetString(kKey, "Update", "1");  // of the wrong type: taken as missing and rewritten
  EditorSettings s;
  ASSERT_TRUE(s.Load(store, kKey, 6, 219));
  EXPECT_FALSE(s.gridDisplay);
  EXPECT_TRUE(s.gridSnap);
  EXPECT_FALSE(s.absLoc);
  EXPECT_FALSE(s.update);
  EXPECT_EQ(*store.GetDword(kKey, "Update"), 0u);
}

// Two hex digits give one line position, and the list is laid over the built-in one from the
// front: "081a" replaces the first two entries with 8 and 26, and entries beyond the text keep
// their built-in values.
TEST(EditorSettings, StoredGridsOverlayTheBuiltInOnes) {
  MemorySettingsStore store;
  store.CreateKey(kKey);
  store.SetString(kKey, "GridH0", "081a");      // the remaining built-in lines come back
  store.SetString(kKey, "GridV3", "f0");        // 240 is out of range: the list is empty
  store.SetString(kKey, "GridV0", "0a0");       // odd length: ignored
  store.SetString(kKey, "GridH1", "0a0a14");    // duplicates removed
  store.SetString(kKey, "GridH2", "0832zz40");  // reading stops at the bad pair
  store.SetString(kKey, "GridH4", "dc14");      // 220 is beyond a 219-pixel panel
  store.SetDword(kKey, "GridH5", 5);            // not a string: ignored
  EditorSettings s;
  ASSERT_TRUE(s.Load(store, kKey, 6, 219));
  const DefaultGrids builtIn = BuiltInGrids();
  EXPECT_EQ(s.grids.h[0], builtIn.h[0]);
  EXPECT_EQ(s.grids.v[3], EmptyGridList());
  EXPECT_EQ(s.grids.v[0], builtIn.v[0]);
  // The dropped duplicate leaves its slot empty; the list is not closed up, so 20 stays at index
  // 2.
  GridList h1 = EmptyGridList();
  h1[0] = 10;
  h1[2] = 20;
  EXPECT_EQ(s.grids.h[1], h1);
  // 08 and 32 are taken as 8 and 50. The 40 after the bad pair is not read, and the later slots
  // stay built-in.
  GridList h2 = builtIn.h[2];
  h2[0] = 8;
  h2[1] = 50;
  EXPECT_EQ(s.grids.h[2], h2);
  // The refused 220 empties slot 0 while 0x14 = 20 keeps slot 1, so one bad line does not cost the
  // rest.
  GridList h4 = EmptyGridList();
  h4[1] = 20;
  EXPECT_EQ(s.grids.h[4], h4);
  EXPECT_EQ(s.grids.h[5], builtIn.h[5]);
}

TEST(EditorSettings, SaveWritesTheEditingValuesAndGrids) {
  MemorySettingsStore store;
  store.CreateKey(kKey);
  store.SetString(kKey, "Font0", "DejaVu Sans,8,1");
  EditorSettings s;
  ASSERT_TRUE(s.Load(store, kKey, 6, 270));
  s.gridDisplay = true;
  s.gridSnap = true;
  s.delay = 750;
  s.absLoc = false;
  s.update = true;
  s.snapMode = 3;
  s.grids.h[9] = EmptyGridList();
  s.grids.h[9][0] = 262;
  s.grids.h[9][1] = 12;
  s.grids.h[9][2] = 262;  // a duplicate is dropped before writing
  ASSERT_TRUE(s.Save(store, kKey));
  EXPECT_EQ(*store.GetDword(kKey, "GridDisplay"), 1u);
  EXPECT_EQ(*store.GetDword(kKey, "GridSnap"), 1u);
  EXPECT_EQ(*store.GetDword(kKey, "Delay"), 750u);
  EXPECT_EQ(*store.GetDword(kKey, "AbsLoc"), 0u);
  EXPECT_EQ(*store.GetDword(kKey, "Update"), 1u);
  EXPECT_EQ(*store.GetDword(kKey, "SnapMode"), 3u);
  EXPECT_EQ(*store.GetString(kKey, "GridH0"), "081a325c86b0c2");
  EXPECT_EQ(*store.GetString(kKey, "GridV0"), "06182965a1d6");
  // An empty list is written as "00", not as an empty string or a missing value.
  EXPECT_EQ(*store.GetString(kKey, "GridH1"), "00");
  // Positions above 255 need three digits and are marked with x: 262 is x106, followed by 0c for
  // 12.
  EXPECT_EQ(*store.GetString(kKey, "GridH9"), "x1060c");
  EXPECT_EQ(*store.GetString(kKey, "Font0"), "DejaVu Sans,8,1");  // other values stay

  // What was written reads back the same at the next start.
  EditorSettings again;
  ASSERT_TRUE(again.Load(store, kKey, 6, 270));
  // This holds because Save drops the duplicate from s itself as well as from the text; otherwise
  // slot 2 would differ.
  EXPECT_EQ(again.grids, s.grids);
  EXPECT_EQ(again.snapMode, 3);
  EXPECT_EQ(again.delay, 750u);
}

TEST(EditorSettings, StartUpKeepsTallPanelGridsBeforeAModelIsChosen) {
  // At start-up no real model is current yet: horizontal lines are checked against the tallest
  // panel of the table, so lines of a 270-pixel model survive the start and the write-back at exit.
  MemorySettingsStore store;
  store.CreateKey(kKey);
  store.SetString(kKey, "GridH3", "0a" "x105" "dc");
  EditorCore core(CurrentModel::Services{&store, kKey, nullptr, nullptr, nullptr, ""});
  core.model().SelectModel(0);
  EXPECT_EQ(core.HorizontalGridLimit(), 270);
  ASSERT_TRUE(core.settings().Load(store, kKey, 6, core.HorizontalGridLimit()));
  EXPECT_EQ(core.settings().grids.h[3][0], 10);
  EXPECT_EQ(core.settings().grids.h[3][1], 261);
  EXPECT_EQ(core.settings().grids.h[3][2], 220);
  ASSERT_TRUE(core.settings().Save(store, kKey));
  EXPECT_EQ(*store.GetString(kKey, "GridH3"), "0ax105dc");
  core.model().SelectModel(1);  // a 219-pixel model
  EXPECT_EQ(core.HorizontalGridLimit(), 219);
}

TEST(EditorSettings, ModesAndDpi) {
  struct Case {
    uint32_t developer, symbols, dpi;
    bool isDeveloper, isSymbols;
    int deviceDpi;
  };
  // Unlike the grid flags, developer is compared as a whole number: 0x101 has a low byte of 1 and
  // still reads as false. A dpi of 0 gives 96, while other values are taken as they are, even
  // below 96.
  const Case cases[] = {{1, 1, 120, true, true, 120}, {2, 0, 0, false, false, 96}, {0x101, 1, 72, false, true, 72}};
  for (const Case& c : cases) {
    MemorySettingsStore store;
    store.CreateKey(kKey);
    store.SetDword(kKey, "developer", c.developer);
    store.SetDword(kKey, "symbols", c.symbols);
    store.SetDword(kKey, "dpi", c.dpi);
    EditorSettings s;
    s.ReadModes(store, kKey);
    EXPECT_EQ(s.developer, c.isDeveloper);
    EXPECT_EQ(s.symbols, c.isSymbols);
    EXPECT_EQ(s.deviceDpi, c.deviceDpi);
  }
}

TEST(EditorSettings, FontDefinitions) {
  struct Case {
    const char* text;
    bool ok;
    const char* face;
    int points;
    bool selectable;
  };
  // The point size must be a number above 0. The third field is optional, and when missing or
  // empty the font is not selectable. The last two rows differ in length alone: an overlong
  // definition is refused whole instead of being cut.
  const Case cases[] = {
      {"Arial,8", true, "Arial", 8, false},
      {"Arial,8,1", true, "Arial", 8, true},
      {"Arial,8,**", true, "Arial", 8, false},
      {"Arial,8,*x", true, "Arial", 8, true},
      {"Arial,8,", true, "Arial", 8, false},
      {"Arial,0", false, "", 0, false},
      {"Arial", false, "", 0, false},
      {"Arial,x", false, "", 0, false},
      {"Arial,", false, "", 0, false},
      {"DejaVu Sans Mono,10", true, "DejaVu Sans Mono", 10, false},   // 19 characters: readable
      {"DejaVu Sans Mono,10,1", false, "", 0, false},                 // 21: not readable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FontEntry e;
    ASSERT_EQ(ParseFontDefinition(c.text, &e), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(e.faceName, c.face);
    EXPECT_EQ(e.points, c.points);
    EXPECT_EQ(e.selectable, c.selectable);
  }
}

TEST(EditorSettings, FontListEndsAtTheFirstBadDefinition) {
  MemorySettingsStore store;
  store.CreateKey(kKey);
  store.SetString(kKey, "Font0", "DejaVu Sans,8,1");
  store.SetString(kKey, "Font1", "DejaVu Sans,10");
  store.SetString(kKey, "Font2", "DejaVu Sans,0");
  store.SetString(kKey, "Font3", "DejaVu Sans,12,1");
  EditorSettings s;
  ASSERT_TRUE(s.ReadFonts(store, kKey));
  // The zero size in Font2 ends the list, so the valid Font3 is not reached.
  ASSERT_EQ(s.fonts.size(), 2u);
  EXPECT_EQ(s.fonts[0], (FontEntry{"DejaVu Sans", 8, true}));
  EXPECT_EQ(s.fonts[1], (FontEntry{"DejaVu Sans", 10, false}));

  store.Delete(kKey, "Font0");
  // Numbering must start at Font0: Font1 is still stored, yet the read fails, and the list from
  // the earlier call is cleared.
  EXPECT_FALSE(s.ReadFonts(store, kKey));
  EXPECT_TRUE(s.fonts.empty());

  MemorySettingsStore many;
  many.CreateKey(kKey);
  for (int i = 0; i < 70; ++i) many.SetString(kKey, "Font" + std::to_string(i), "F,9,1");
  ASSERT_TRUE(s.ReadFonts(many, kKey));
  // At most 64 definitions are taken, however many are stored.
  EXPECT_EQ(s.fonts.size(), 64u);
}

TEST(EditorSettings, MemoryLimit) {
  MemorySettingsStore store;
  store.CreateKey(kKey);
  // Stored sizes count units of 1024 bytes. A missing value is created as 1404 and used at once;
  // the last argument is returned when the stored value is 0 or there is no value name.
  MemoryLimitResult r = ReadMemoryLimit(store, kKey, "Quorin_size", 7);
  EXPECT_EQ(r.limit, 1404u * 1024u);
  EXPECT_EQ(*store.GetDword(kKey, "Quorin_size"), 1404u);
  store.SetDword(kKey, "Zandor_size", 2048);
  EXPECT_EQ(ReadMemoryLimit(store, kKey, "Zandor_size", 7).limit, 2048u * 1024u);
  store.SetDword(kKey, "Zandor_size", 0);
  EXPECT_EQ(ReadMemoryLimit(store, kKey, "Zandor_size", 7).limit, 7u);
  store.SetDword(kKey, "Zandor_size", 0xFFFFFFFF);
  // 0xFFFFFFFF * 1024 does not fit 32 bits, so the result stops at the maximum instead of wrapping
  // to a small limit.
  EXPECT_EQ(ReadMemoryLimit(store, kKey, "Zandor_size", 7).limit, 0xFFFFFFFFu);
  r = ReadMemoryLimit(store, kKey, nullptr, 9);  // the "unknown" row has no value
  EXPECT_EQ(r.limit, 9u);
  EXPECT_FALSE(r.fromValue);
}

TEST(EditorSettings, RecentFilesRoundTrip) {
  MemorySettingsStore store;
  const std::string program = ProgramKey("1.4.2");
  EXPECT_TRUE(LoadRecentFiles(store, program).empty());
  // No key is created beforehand, so saving has to work on an empty store. Five names go in and
  // the first four come back, in order and numbered from File1.
  ASSERT_TRUE(SaveRecentFiles(store, program, {"/a.kvf", "/b c.kvf", "/c.kvf", "/d.kvf", "/e.kvf"}));
  EXPECT_EQ(*store.GetString(program + "\\Recent File List", "File1"), "/a.kvf");
  EXPECT_EQ(LoadRecentFiles(store, program),
            (std::vector<std::string>{"/a.kvf", "/b c.kvf", "/c.kvf", "/d.kvf"}));
  ASSERT_TRUE(SaveRecentFiles(store, program, {"/z.kvf"}));
  // A shorter list replaces the longer one completely: the earlier File2 to File4 must not show up
  // again.
  EXPECT_EQ(LoadRecentFiles(store, program), (std::vector<std::string>{"/z.kvf"}));
}

}  // namespace
}  // namespace kestro::app
