// The configuration tree's controller over an in-memory tree: the three roots, the items of groups
// and panels, selection, item kinds, the places of items added by update hints, double click, and
// the context menu of each kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "editordoc/doc_fixture.h"
#include "editordoc/tree_fixture.h"
#include "kestro/app/kvf_tree.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro::test {
namespace {

using app::ContextMenuState;
using app::KVFTreeController;
using app::TreeInsert;
using app::TreeItem;

// The home group has no item of its own: the home root carries the group as its data, and that
// group's panels h1 and h2 hang straight below the root. Devices and macro groups do get an item
// each, one level down. Below a group a properties item comes before the panels, and later tests
// rely on that order when they fetch it with GetFirstChild.
TEST(Tree, RebuildShowsThreeRootsWithGroupsPropertiesAndPanels) {
  TreeWorld w;
  const FakeTree& t = w.tree;
  // Item 0 stands for the invisible parent of the roots, so its children are the three roots in
  // display order.
  EXPECT_EQ(t.ChildTexts(0), (std::vector<std::string>{"Home", "DEVICES", "MACRO GROUPS"}));
  const TreeItem homeRoot = w.controller.homeRoot();
  EXPECT_EQ(t.node(homeRoot).image, 0);
  EXPECT_EQ(t.node(homeRoot).data, w.home);
  EXPECT_EQ(t.node(w.controller.devicesRoot()).image, 5);
  EXPECT_EQ(t.node(w.controller.macroRoot()).image, 6);
  EXPECT_EQ(t.ChildTexts(homeRoot), (std::vector<std::string>{"System Properties", "h1", "h2"}));
  EXPECT_EQ(t.ChildTexts(w.controller.devicesRoot()), (std::vector<std::string>{"TV", "Radio"}));
  EXPECT_EQ(t.ChildTexts(w.Item("TV")), (std::vector<std::string>{"Properties", "t1", "[t2]"}));
  EXPECT_EQ(t.ChildTexts(w.Item("Radio")), (std::vector<std::string>{"Properties"}));
  EXPECT_EQ(t.ChildTexts(w.controller.macroRoot()), (std::vector<std::string>{"Macros"}));
  EXPECT_EQ(t.ChildTexts(w.Item("Macros")), (std::vector<std::string>{"Properties", "m1"}));
  struct Expect {
    const char* text;
    int image;
    void* data;
  };
  // The data pointer ties an item back to its model object. The properties item has no such object
  // and carries null, so it has to be recognised in some other way.
  const Expect items[] = {{"TV", 1, w.tv}, {"Macros", 2, w.macros}, {"h1", 3, w.h1}, {"[t2]", 3, w.t2},
                          {"System Properties", 4, nullptr}};
  for (const Expect& e : items) {
    EXPECT_EQ(t.node(w.Item(e.text)).image, e.image) << e.text;
    EXPECT_EQ(t.node(w.Item(e.text)).data, e.data) << e.text;
  }
}

// Names are single bytes in the model and UTF-8 in the tree. Byte E9 is U+00E9 and becomes C3 A9,
// 99 is U+2122 and becomes E2 84 A2, and 85 and 86 become U+2026 and U+2020. The marks stand in
// front of the name, "*" for read-only and then "-" for a separator.
TEST(Tree, NamesAreShownThroughTheWindows1252MappingWithTheirMarks) {
  TreeWorld w;
  w.tv->SetName("Caf\xE9 \x99");
  w.tv->SetSeparator(true);
  w.tv->SetReadOnly(true);
  w.t1->SetName("\x85\x86");
  // The names and flags were set after the world was built, so the texts are made again before the
  // lookups below.
  w.controller.Rebuild();
  EXPECT_NE(w.Item("*-Caf\xC3\xA9 \xE2\x84\xA2"), 0u);
  EXPECT_NE(w.Item("\xE2\x80\xA6\xE2\x80\xA0"), 0u);
}

// With the home group gone the root falls back to the fixed text "HOME" and loses even its "System
// Properties" child.
TEST(Tree, WithoutAHomeGroupTheHomeRootIsHomeWithNoData) {
  TreeWorld w;
  w.doc->RemoveItem(0, w.home);
  w.controller.Rebuild();
  const TreeItem homeRoot = w.controller.homeRoot();
  EXPECT_EQ(w.tree.node(homeRoot).text, "HOME");
  EXPECT_EQ(w.tree.node(homeRoot).data, nullptr);
  EXPECT_TRUE(w.tree.Children(homeRoot).empty());
  // Selecting the devices root normally selects the home group. With none in the document the
  // selection has to end up null and not keep a pointer to the removed group.
  w.controller.OnSelChanged(w.controller.devicesRoot());
  EXPECT_EQ(w.controller.selectedGroup(), nullptr);
}

// Built by hand because this model row needs its own document. The document has three home groups,
// yet the root shows neither their names nor their panels, just "System Properties".
TEST(Tree, ScrollGroupsHaveNoItems) {
  DocWorld world(kRowRedidur);
  TestDocument* doc = world.New();
  FakeTree tree;
  KVFTreeController c(tree);
  c.SetDocument(doc);
  c.Rebuild();
  // Checked first so that the short tree below cannot be explained by an empty document.
  EXPECT_EQ(doc->HomeGroups().size(), 3u);
  EXPECT_EQ(tree.ChildTexts(0), (std::vector<std::string>{"HOME", "DEVICES", "MACRO GROUPS"}));
  EXPECT_EQ(tree.ChildTexts(c.homeRoot()), (std::vector<std::string>{"System Properties"}));
}

// In these rows exactly one of root, group, properties and panel holds for an item, and movable
// goes with group and panel. "Home" counts as a root and not as a group item, although its data is
// the home group.
TEST(Tree, ItemKinds) {
  TreeWorld w;
  struct Case {
    const char* item;
    bool root, group, properties, panel, movable;
  };
  const Case cases[] = {
      {"Home", true, false, false, false, false},
      {"DEVICES", true, false, false, false, false},
      {"MACRO GROUPS", true, false, false, false, false},
      {"TV", false, true, false, false, true},
      {"Radio", false, true, false, false, true},
      {"Macros", false, true, false, false, true},
      {"System Properties", false, false, true, false, false},
      {"h1", false, false, false, true, true},
      {"[t2]", false, false, false, true, true},
      {"m1", false, false, false, true, true},
  };
  for (const Case& c : cases) {
    const TreeItem item = w.Item(c.item);
    // A lookup that finds nothing gives 0, which would make the expected false answers pass for
    // the wrong reason.
    ASSERT_NE(item, 0u) << c.item;
    EXPECT_EQ(w.controller.IsRoot(item), c.root) << c.item;
    EXPECT_EQ(w.controller.IsGroupItem(item), c.group) << c.item;
    EXPECT_EQ(w.controller.IsPropertiesItem(item), c.properties) << c.item;
    EXPECT_EQ(w.controller.IsPanelItem(item), c.panel) << c.item;
    EXPECT_EQ(w.controller.IsMovableItem(item), c.movable) << c.item;
  }
  // Three groups have a child called "Properties", so the text alone does not identify one. It is
  // reached as the first child of its group instead.
  const TreeItem tvProperties = w.tree.GetFirstChild(w.Item("TV"));
  EXPECT_TRUE(w.controller.IsPropertiesItem(tvProperties));
  EXPECT_FALSE(w.controller.IsMovableItem(tvProperties));
  EXPECT_FALSE(w.controller.IsPanelItem(tvProperties));
}

// The devices and macro roots own no group, so selecting them selects the home group and its root
// item, in section 0. A panel selects its group as well: "[t2]" gives TV, TV's item and section 1.
TEST(Tree, SelectionMapsItemsToGroupPanelAndSection) {
  TreeWorld w;
  const TreeItem tvProperties = w.tree.GetFirstChild(w.Item("TV"));
  struct Case {
    TreeItem item;
    CDovDevice* group;
    TreeItem groupItem;
    CDovPanel* panel;
    TreeItem panelItem;
    // Section 0 is home, 1 the devices and 2 the macro groups.
    int section;
  };
  const TreeItem home = w.controller.homeRoot();
  // The properties row is the odd one: the selected panel is null, but the selected panel item is
  // the properties item itself. Code that wants a panel must therefore test the panel and not the
  // item.
  const Case cases[] = {
      {home, w.home, home, nullptr, 0, 0},
      {w.controller.devicesRoot(), w.home, home, nullptr, 0, 0},
      {w.controller.macroRoot(), w.home, home, nullptr, 0, 0},
      {w.Item("TV"), w.tv, w.Item("TV"), nullptr, 0, 1},
      {w.Item("Macros"), w.macros, w.Item("Macros"), nullptr, 0, 2},
      {w.Item("[t2]"), w.tv, w.Item("TV"), w.t2, w.Item("[t2]"), 1},
      {w.Item("h2"), w.home, home, w.h2, w.Item("h2"), 0},
      {tvProperties, w.tv, w.Item("TV"), nullptr, tvProperties, 1},
      {w.Item("m1"), w.macros, w.Item("Macros"), w.m1, w.Item("m1"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(w.tree.GetItemText(c.item));
    w.controller.OnSelChanged(c.item);
    EXPECT_EQ(w.controller.selectedGroup(), c.group);
    EXPECT_EQ(w.controller.selectedGroupItem(), c.groupItem);
    EXPECT_EQ(w.controller.selectedPanel(), c.panel);
    EXPECT_EQ(w.controller.selectedPanelItem(), c.panelItem);
    EXPECT_EQ(w.controller.selectedSection(), c.section);
  }
  // The last row left m1 selected, so this shows that item 0 clears an existing selection.
  w.controller.OnSelChanged(0);
  EXPECT_EQ(w.controller.selectedGroup(), nullptr);
  EXPECT_EQ(w.controller.selectedGroupItem(), 0u);
}

// The hint names the panel but not its place; that comes from the selection made beforehand. With
// "[t2]" selected the result is Properties, t1, new, [t2]. With a group, a properties item or a
// root selected there is no panel to stand in front of, and the new one goes last. "DEVICES" puts
// it under Home, because that root selects the home group.
TEST(Tree, PanelHintInsertsInFrontOfTheSelectedPanelElseLast) {
  struct Case {
    const char* select;
    const char* group;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"t1", "TV", {"Properties", "new", "t1", "[t2]"}},
      {"[t2]", "TV", {"Properties", "t1", "new", "[t2]"}},
      {"TV", "TV", {"Properties", "t1", "[t2]", "new"}},
      {"Properties", "Radio", {"Properties", "new"}},
      {"Home", "Home", {"System Properties", "h1", "h2", "new"}},
      {"DEVICES", "Home", {"System Properties", "h1", "h2", "new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.select);
    // Each case gets a fresh world, since the insertion changes the tree and would shift the next
    // expected list.
    TreeWorld w;
    TreeItem select = w.Item(c.select);
    if (std::string(c.select) == "Properties") select = w.tree.GetFirstChild(w.Item(c.group));
    w.controller.OnSelChanged(select);
    auto* panel = new CDovPanel(240, 219);
    panel->SetName("new");
    // The panel is not added to any group here, so the test holds a reference of its own across
    // the update and gives it back at the end of the case.
    panel->AddRef();
    w.controller.OnUpdate(app::kHintPanelAdded, panel);
    TreeItem group = std::string(c.group) == "Home" ? w.controller.homeRoot() : w.Item(c.group);
    EXPECT_EQ(w.tree.ChildTexts(group), c.after);
    EXPECT_EQ(w.tree.node(w.Item("new")).image, 3);
    EXPECT_EQ(w.tree.node(w.Item("new")).data, panel);
    // The count covers building the world and selecting as well as the hint, so an extra redraw in
    // any of them fails here.
    EXPECT_EQ(w.tree.redraws, 1);
    panel->Release();
  }
}

// Hint 2 adds a device and hint 3 a macro group. A selected panel counts as its group, so "t1"
// puts the new device in front of TV. A selection in another section gives no position: with
// "Macros" selected a new device goes last, after Radio.
TEST(Tree, GroupHintsInsertInFrontOfASelectedGroupOfTheSameSectionElseLast) {
  struct Case {
    int hint;
    const char* select;
    std::vector<std::string> devices, macros;
  };
  const Case cases[] = {
      {2, "TV", {"new", "TV", "Radio"}, {"Macros"}},
      {2, "Radio", {"TV", "new", "Radio"}, {"Macros"}},
      {2, "t1", {"new", "TV", "Radio"}, {"Macros"}},
      {2, "Macros", {"TV", "Radio", "new"}, {"Macros"}},
      {2, "DEVICES", {"TV", "Radio", "new"}, {"Macros"}},
      {2, "h1", {"TV", "Radio", "new"}, {"Macros"}},
      {3, "Macros", {"TV", "Radio"}, {"new", "Macros"}},
      {3, "TV", {"TV", "Radio"}, {"Macros", "new"}},
      {3, nullptr, {"TV", "Radio"}, {"Macros", "new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hint) + " " + (c.select ? c.select : "none"));
    TreeWorld w;
    w.controller.OnSelChanged(c.select ? w.Item(c.select) : 0);
    CDovDevice* group = c.hint == 2 ? w.doc->NewDevice(1) : w.doc->NewMacroGroup(2);
    group->SetName("new");
    // The panel is added before the hint is sent, because the group's child items are expected to
    // be there as soon as the update returns.
    w.AddPanel(group, "np");
    w.controller.OnUpdate(c.hint, group);
    EXPECT_EQ(w.tree.ChildTexts(w.controller.devicesRoot()), c.devices);
    EXPECT_EQ(w.tree.ChildTexts(w.controller.macroRoot()), c.macros);
    const TreeItem item = w.Item("new");
    EXPECT_EQ(w.tree.node(item).image, c.hint == 2 ? 1 : 2);
    EXPECT_EQ(w.tree.ChildTexts(item), (std::vector<std::string>{"Properties", "np"}));
  }
}

// Creating the device leaves the tree as it was, and hint 7 does not bring it up to date either.
// "Later" appears once the rebuild hint arrives.
TEST(Tree, HintZeroRebuildsAndOtherHintsDoNothing) {
  TreeWorld w;
  w.doc->NewDevice(1)->SetName("Later");
  w.controller.OnUpdate(7, nullptr);
  EXPECT_EQ(w.tree.ChildTexts(w.controller.devicesRoot()), (std::vector<std::string>{"TV", "Radio"}));
  w.controller.OnUpdate(app::kHintRebuild, nullptr);
  EXPECT_EQ(w.tree.ChildTexts(w.controller.devicesRoot()), (std::vector<std::string>{"TV", "Radio", "Later"}));
}

// The properties kind follows the section of the owning group: 0 home, 1 device, 2 macro group. It
// is also 0 for the other activations, so it means something only when the kind is Properties.
// Groups, roots and item 0 activate nothing.
TEST(Tree, DoubleClickAndEnter) {
  TreeWorld w;
  struct Case {
    TreeItem item;
    app::TreeActivation::Kind kind;
    int properties;
  };
  const Case cases[] = {
      {w.tree.GetFirstChild(w.controller.homeRoot()), app::TreeActivation::Properties, 0},
      {w.tree.GetFirstChild(w.Item("TV")), app::TreeActivation::Properties, 1},
      {w.tree.GetFirstChild(w.Item("Macros")), app::TreeActivation::Properties, 2},
      {w.Item("h1"), app::TreeActivation::OpenPanel, 0},
      {w.Item("TV"), app::TreeActivation::None, 0},
      {w.controller.homeRoot(), app::TreeActivation::None, 0},
      {w.controller.devicesRoot(), app::TreeActivation::None, 0},
      {0, app::TreeActivation::None, 0},
  };
  for (const Case& c : cases) {
    const app::TreeActivation a = w.controller.ActivationFor(c.item);
    EXPECT_EQ(a.kind, c.kind) << w.tree.GetItemText(c.item);
    EXPECT_EQ(a.propertiesKind, c.properties) << w.tree.GetItemText(c.item);
  }
}

// The entries of a menu: "label" for enabled, "-label" grayed, "label*" checked.
std::vector<std::string> Describe(const app::ContextMenu& m) {
  std::vector<std::string> out;
  for (const app::MenuEntry& e : m.entries) {
    // Entries without a command are dropped, so the expected lists do not fix where they stand in
    // the menu.
    if (e.command == 0) continue;
    // The command number identifies the entry, and the two marks can combine: a grayed and checked
    // command 5 would read "-5*".
    std::string s = (e.enabled ? "" : "-") + std::to_string(e.command);
    if (e.checked) s += "*";
    out.push_back(s);
  }
  return out;
}

// The menu depends on the kind of item and, for devices, on the developer flag: 201 or 203 with
// it, 202 or 204 without. The clipboard decides 57637 and 32830. On a group, 57637 needs a group
// on the clipboard and 32830 a panel; on a panel item, 57637 needs a panel.
TEST(Tree, ContextMenusPerKind) {
  TreeWorld w;
  w.tv->SetTemplate(true);
  w.tv->SetReadOnly(true);
  w.tv->SetNeedsProgramming(true);
  w.macros->SetSeparator(true);
  w.macros->SetTimerGroup(true);
  // The flags change the item texts to "*+(TV)" and "-<Macros>", and the cases look the items up
  // by those texts.
  w.controller.Rebuild();
  struct Case {
    const char* item;
    ContextMenuState state;
    int menu;
    std::vector<std::string> entries;
  };
  ContextMenuState none;
  ContextMenuState dev;
  dev.developer = true;
  ContextMenuState group;
  group.clipboardHoldsGroup = true;
  ContextMenuState panel;
  panel.clipboardHoldsPanel = true;
  ContextMenuState devUdb = dev;
  devUdb.usesUDBDatabase = true;
  // 32831 is grayed on the first item among its siblings and 32832 on the last. TV has the first
  // grayed, Radio the second, and Macros, the single macro group, both. For panels the properties
  // item does not count as a sibling, so h1 is first. The brackets of "[t2]" go together with the
  // check on 32967.
  const Case cases[] = {
      {nullptr, none, 197, {"32887"}},
      {"DEVICES", none, 204, {"-57637", "32818", "32887"}},
      {"DEVICES", dev, 203, {"-57637", "32818", "32887"}},
      {"DEVICES", group, 204, {"57637", "32818", "32887"}},
      {"MACRO GROUPS", none, 192, {"-57637", "32819", "32887"}},
      {"MACRO GROUPS", group, 192, {"57637", "32819", "32887"}},
      {"Home", none, 189, {"32797", "-32830", "32804", "32887"}},
      {"Home", panel, 189, {"32797", "32830", "32804", "32887"}},
      // The first device: no Move Up; template and read-only checked; Needs Programming only in the
      // developer set, checked only with the universal code database.
      {"*+(TV)", none, 202,
       {"57635", "57634", "-57637", "-32830", "32840", "-32831", "32832", "32804", "32797", "32852*", "32853",
        "32886*", "32887"}},
      {"*+(TV)", dev, 201,
       {"57635", "57634", "-57637", "-32830", "32840", "-32831", "32832", "32804", "32797", "32852*", "32853",
        "32886*", "32971", "32887"}},
      {"*+(TV)", devUdb, 201,
       {"57635", "57634", "-57637", "-32830", "32840", "-32831", "32832", "32804", "32797", "32852*", "32853",
        "32886*", "32971*", "32887"}},
      {"Radio", group, 202,
       {"57635", "57634", "57637", "-32830", "32840", "32831", "-32832", "32804", "32797", "32852", "32853",
        "32886", "32887"}},
      {"-<Macros>", panel, 170,
       {"57635", "57634", "-57637", "32830", "32840", "-32831", "-32832", "32804", "32797", "32906*", "32887"}},
      {"h1", none, 154, {"32799", "57635", "57634", "-57637", "32840", "-32831", "32832", "32804", "32967"}},
      {"[t2]", panel, 154, {"32799", "57635", "57634", "57637", "32840", "32831", "-32832", "32804", "32967*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item ? c.item : "nothing selected");
    const TreeItem item = c.item ? w.Item(c.item) : 0;
    if (c.item) {
      // Item 0 is a valid case with menu 197, so a misspelt name must stop here and not be tested
      // as "nothing selected".
      ASSERT_NE(item, 0u);
    }
    const auto menu = w.controller.ContextMenuFor(item, c.state);
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(menu->menuId, c.menu);
    EXPECT_EQ(Describe(*menu), c.entries);
    // This holds even for Macros, which was made a timer group above, and for the developer device
    // menus.
    EXPECT_EQ(menu->Find(app::kCmdIsTimerGroupCommand), nullptr) << "Is TimerGroup never shows";
  }
  // No menu on a properties item or while a label is edited.
  EXPECT_FALSE(w.controller.ContextMenuFor(w.tree.GetFirstChild(w.Item("Radio")), none));
  // Both h1 and item 0 have a menu otherwise, so label editing takes precedence over the kind of
  // item.
  ContextMenuState editing;
  editing.editingLabel = true;
  EXPECT_FALSE(w.controller.ContextMenuFor(w.Item("h1"), editing));
  EXPECT_FALSE(w.controller.ContextMenuFor(0, editing));
  // The developer device menu in its resource form does carry Is TimerGroup.
  EXPECT_NE(app::ContextMenuResource(201).Find(app::kCmdIsTimerGroupCommand), nullptr);
}

// The estimate is the left edge plus a width per character plus 3, and the given right edge is the
// least it returns. Ordinary characters count as the average width and symbol characters as the
// widest.
TEST(Tree, SelectTreeTextWidthCountsSymbolCharactersAsWide) {
  struct Case {
    std::string text;
    int right, expected;
  };
  // Traced for "a\x85\x99": 5 for the letter, 2 * 9 for the symbols, 20 for the left edge and 3
  // more give 46, which beats 10. "abc" comes to 38, so a right edge of 100 stays. The byte 7F
  // counts as a symbol although it lies below 80, and 84 does not although it lies above.
  const Case cases[] = {
      {"abc", 10, 3 * 5 + 20 + 3},             // average width 5, left 20
      {"a\x85\x99", 10, 5 + 2 * 9 + 20 + 3},   // two symbol characters at the widest, 9
      {"\xE9\xFF", 10, 2 * 9 + 20 + 3},        // accented letters of page 3 count as symbols
      {"\x80\x7F", 10, 2 * 9 + 20 + 3},
      {"\x84", 10, 5 + 20 + 3},                // not on the pages
      {"abc", 100, 100},                       // never moved left
  };
  for (const Case& c : cases) EXPECT_EQ(app::EstimateItemTextRight(c.text, 9, 5, 20, c.right), c.expected) << c.text;
}

}  // namespace
}  // namespace kestro::test
