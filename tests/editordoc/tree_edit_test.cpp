// The configuration tree's editing commands over an in-memory tree: paste targets, moves, the drag
// matrix, rename, flags, bitmap replacement, and the undo of every tree edit (the tree, the model
// and the clipboard come back).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editordoc/doc_fixture.h"
#include "editordoc/tree_fixture.h"
#include "kestro/app/clipboard.h"
#include "kestro/app/doc_dialogs.h"
#include "kestro/app/kvf_tree.h"
#include "kestro/app/panel_opener.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/undo_buffer.h"
#include "kestro/resources/string_table.h"
#include "model/model_test_util.h"

namespace kestro::test {
namespace {

using app::InternalClipboard;

class FakeWindow : public IPanelWindow {
 public:
  void ClosePanelDocument() override {}
};

// What the panel editor does behind Add Panel and Open Panel.
class FakeOpener : public app::IPanelOpener {
 public:
  void AddPanel(CDovDevice* group) override {
    auto* panel = new CDovPanel(240, 219);
    panel->SetName("added");
    group->AddPanel(panel, nullptr, true);
    undo->SetAddedPanel(panel, group);
    undo->RecordTreeEdit(kUndoAddPanel);
    doc->UpdateViews(app::kHintPanelAdded, panel);
  }
  void OpenPanel(CDovPanel* panel) override { opened.push_back(panel); }
  void ClosePanel(CDovPanel* panel) override {
    closed.push_back(panel);
    panel->SetFrameWnd(nullptr);
  }
  void UpdatePanelTitle(CDovPanel* panel) override { titles.push_back(panel->GetCaption()); }

  CUndoBuffer* undo = nullptr;
  KVFDocument* doc = nullptr;
  std::vector<CDovPanel*> opened, closed;
  std::vector<std::string> titles;
};

struct EditWorld : TreeWorld {
  EditWorld() {
    undo.SetClipboard(&clipboardAdapter);
    controller.SetEditServices(&undo, &clipboard, &opener);
    opener.undo = &undo;
    opener.doc = doc;
    doc->tree = &controller;
    world.host.undo = &undo;
  }
  ~EditWorld() {
    controller.SetEditServices(nullptr, nullptr, nullptr);
    doc->tree = nullptr;
    world.host.undo = nullptr;
  }
  void Select(const std::string& text) { Select(Item(text)); }
  void Select(TreeItem item) {
    tree.SelectItem(item);
    controller.OnSelChanged(item);
  }
  TreeItem Properties(const std::string& group) const { return tree.GetFirstChild(Item(group)); }
  // The model (sections with each group's decorated name and panels) and the tree (every item's
  // text, children in brackets).
  std::string Model() const {
    std::string s;
    for (int section = 0; section < 3; ++section) {
      s += section ? " | " : "";
      for (CDovDevice* g : doc->Section(section)) {
        s += g->GetDisplayName() + "{";
        for (CDovPanel* p : g->Panels()) s += p->GetDisplayName() + (p->GetGroup() == g ? "," : "?,");
        s += "}";
      }
    }
    return s;
  }
  std::string Tree(TreeItem under = 0) const {
    std::string s;
    for (TreeItem c : tree.Children(under)) {
      s += tree.GetItemText(c);
      if (!tree.Children(c).empty()) s += "(" + Tree(c) + ")";
      s += " ";
    }
    return s;
  }
  std::string State() const { return Model() + " / " + Tree(); }
  std::string Clipboard() const {
    if (CDovDevice* g = clipboard.CloneClipboardGroup()) {
      std::string name = "group " + g->GetName();
      delete g;
      return name;
    }
    RefPtr<CDovItem> item(clipboard.CloneClipboardItem());
    if (!item) return "empty";
    if (item->GetKind() == kItemButton) return "button";
    auto* frame = static_cast<CDovFrame*>(item.get());
    return frame->IsPanel() ? "panel " + frame->GetName() : "frame";
  }

  CUndoBuffer undo;
  InternalClipboard clipboard;
  app::UndoClipboardAdapter clipboardAdapter{clipboard};
  FakeOpener opener;
};

CDovDevice* FlaggedGroup(const std::string& name) {
  auto* g = new CDovDevice();
  g->SetName(name);
  g->SetTemplate(true);
  g->SetReadOnly(true);
  g->SetTimerGroup(true);
  return g;
}

// ---- Paste ----

TEST(TreeEdit, PasteTargetsBySelectionAndClipboardKind) {
  struct Case {
    const char* clip;    // "panel" or "group"
    const char* select;  // item text; "Properties" is Radio's
    const char* model;   // afterwards
  };
  const Case cases[] = {
      {"panel", "t1", "Home{h1,h2,} | TV{P,t1,[t2],}Radio{} | Macros{m1,}"},
      {"panel", "TV", "Home{h1,h2,} | TV{t1,[t2],P,}Radio{} | Macros{m1,}"},
      {"panel", "DEVICES", "Home{h1,h2,P,} | TV{t1,[t2],}Radio{} | Macros{m1,}"},
      {"panel", "Home", "Home{h1,h2,P,} | TV{t1,[t2],}Radio{} | Macros{m1,}"},
      {"panel", "Properties", "Home{h1,h2,} | TV{t1,[t2],}Radio{P,} | Macros{m1,}"},
      {"panel", "m1", "Home{h1,h2,} | TV{t1,[t2],}Radio{} | Macros{P,m1,}"},
      {"group", "DEVICES", "Home{h1,h2,} | TV{t1,[t2],}Radio{}*(G){g1,} | Macros{m1,}"},
      {"group", "Radio", "Home{h1,h2,} | TV{t1,[t2],}*(G){g1,}Radio{} | Macros{m1,}"},
      {"group", "MACRO GROUPS", "Home{h1,h2,} | TV{t1,[t2],}Radio{} | Macros{m1,}<G>{g1,}"},
      {"group", "Macros", "Home{h1,h2,} | TV{t1,[t2],}Radio{} | <G>{g1,}Macros{m1,}"},
      {"group", "t1", nullptr},
      {"group", "Home", nullptr},
      {"group", "Properties", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + " on " + c.select);
    EditWorld w;
    if (std::string(c.clip) == "panel") {
      RefPtr<CDovPanel> p(new CDovPanel(240, 219));
      p->SetName("P");
      w.clipboard.SetClipboardItem(p.get());
    } else {
      std::unique_ptr<CDovDevice> g(FlaggedGroup("G"));
      w.AddPanel(g.get(), "g1");
      w.clipboard.SetClipboardGroup(g.get());
    }
    const std::string before = w.State();
    w.Select(std::string(c.select) == "Properties" ? w.Properties("Radio") : w.Item(c.select));
    const auto rule = w.controller.UpdateCommand(app::kCmdPaste, false);
    w.doc->modified = false;
    w.controller.Execute(app::kCmdPaste);
    if (!c.model) {
      EXPECT_FALSE(rule.enabled);
      EXPECT_EQ(w.State(), before);
      EXPECT_FALSE(w.undo.CanUndo());
      continue;
    }
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(w.Model(), c.model);
    EXPECT_TRUE(w.doc->modified);
    // The tree shows the same order as the model, the pasted item in its place.
    EXPECT_NE(w.Item("P") + w.Item("*(G)") + w.Item("<G>"), 0u);
    // The clipboard can be pasted again; Undo takes exactly the pasted copy away.
    EXPECT_EQ(w.Clipboard(), std::string(c.clip) + " " + (std::string(c.clip) == "panel" ? "P" : "G"));
    ASSERT_TRUE(w.undo.CanUndo());
    w.controller.Execute(app::kCmdEditUndo);
    EXPECT_EQ(w.State(), before);
  }
}

// ---- Move Up and Move Down ----

// The paste entries by one rule wherever they show: the context menu of the selected item and the
// update rule of the menus (the object menus and Edit). Paste Panel is offered only while the
// clipboard holds a panel, a context menu's Paste of groups only while it holds a group; Edit >
// Paste takes either where it can go. The menu bar's Device and Macro Group menus offer their Paste
// Device and Paste Macro Group only where the selected item's context menu does (a copied group on
// a group or the root of that section), its Panel menu its Paste Panel only for a copied panel.
TEST(TreeEdit, PasteEntriesFollowOneRuleInEveryMenu) {
  struct Row {
    const char* clip;  // "", "panel", "group"
    const char* select;
    bool pastePanel;   // Paste Panel, in the menus and (where it has one) the context menu
    bool menuPaste;    // Paste in the context menu (Paste Device, Paste Macro Group, a panel's Paste Panel)
    bool editPaste;    // the update rule of Paste (Edit > Paste)
    bool barDevice;    // the menu bar's Device > Paste Device
    bool barMacro;     // the menu bar's Macro Group > Paste Macro Group
  } rows[] = {
      {"", "TV", false, false, false, false, false},
      {"", "Macros", false, false, false, false, false},
      {"", "Home", false, false, false, false, false},
      {"", "t1", false, false, false, false, false},
      {"", "DEVICES", false, false, false, false, false},
      {"panel", "TV", true, false, true, false, false},
      {"panel", "Macros", true, false, true, false, false},
      {"panel", "Home", true, false, true, false, false},
      {"panel", "t1", true, true, true, false, false},
      {"panel", "DEVICES", true, false, true, false, false},
      {"group", "TV", false, true, true, true, false},
      {"group", "DEVICES", false, true, true, true, false},
      {"group", "Macros", false, true, true, false, true},
      {"group", "Home", false, false, false, false, false},
      {"group", "t1", false, false, false, false, false},
      {"group", "MACRO GROUPS", false, true, true, false, true},
  };
  // The menu bar's entry of that name in the object menu made from context menu resource `menuId`.
  const auto barEntry = [](int menuId, const std::string& label) -> int {
    for (const app::MenuEntry& e : app::MenuBarEntries(menuId).entries)
      if (e.label == label) return e.command;
    ADD_FAILURE() << "no " << label << " in the menu bar's menu " << menuId;
    return 0;
  };
  const int barPasteDevice = barEntry(202, "&Paste Device");
  const int barPasteMacro = barEntry(170, "&Paste Macro Group");
  const int barPastePanel = barEntry(154, "&Paste Panel");
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.clip) + " copied, " + r.select + " selected");
    EditWorld w;
    app::ContextMenuState state;
    if (std::string(r.clip) == "panel") {
      RefPtr<CDovPanel> p(new CDovPanel(240, 219));
      w.clipboard.SetClipboardItem(p.get());
      state.clipboardHoldsPanel = true;
    } else if (std::string(r.clip) == "group") {
      std::unique_ptr<CDovDevice> g(FlaggedGroup("G"));
      w.clipboard.SetClipboardGroup(g.get());
      state.clipboardHoldsGroup = true;
    }
    const TreeItem item = w.Item(r.select);
    ASSERT_NE(item, 0u);
    w.Select(item);
    const app::CommandState pastePanel = w.controller.UpdateCommand(app::kCmdPastePanel, false);
    EXPECT_FALSE(pastePanel.unchanged);
    EXPECT_EQ(pastePanel.enabled, r.pastePanel);
    EXPECT_EQ(w.controller.UpdateCommand(app::kCmdPaste, false).enabled, r.editPaste);
    EXPECT_EQ(w.controller.UpdateCommand(barPasteDevice, false).enabled, r.barDevice);
    EXPECT_EQ(w.controller.UpdateCommand(barPasteMacro, false).enabled, r.barMacro);
    EXPECT_EQ(w.controller.UpdateCommand(barPastePanel, false).enabled, r.pastePanel);
    const auto menu = w.controller.ContextMenuFor(item, state);
    ASSERT_TRUE(menu.has_value());
    // A Paste that must be offered is in the menu; one that must not be may be missing or greyed.
    // (Paste Panel stands only in the menus of panels' owners; its rule is the menu bar's above.)
    if (r.menuPaste) {
      EXPECT_NE(menu->Find(app::kCmdPaste), nullptr);
    }
    if (const app::MenuEntry* e = menu->Find(app::kCmdPastePanel)) {
      EXPECT_EQ(e->enabled, r.pastePanel);
    }
    if (const app::MenuEntry* e = menu->Find(app::kCmdPaste)) {
      EXPECT_EQ(e->enabled, r.menuPaste);
    }
    // What the menu bar's Paste Device does: only what it offers (a panel is never pasted by it).
    const std::string before = w.State();
    w.controller.Execute(barPasteDevice);
    if (!r.barDevice) EXPECT_EQ(w.State(), before);
    else EXPECT_NE(w.State(), before);
  }
}

TEST(TreeEdit, MoveAndCutRulesAndMovedItemsKeepChildrenDataImageAndExpansion) {
  EditWorld w;
  struct Rule {
    const char* item;
    bool up, down, movable;
  };
  const Rule rules[] = {
      {"Home", false, false, false},   {"DEVICES", false, false, false}, {"MACRO GROUPS", false, false, false},
      {"h1", false, true, true},       {"h2", true, false, true},        {"TV", false, true, true},
      {"Radio", true, false, true},    {"Macros", false, false, true},   {"System Properties", false, false, false},
  };
  for (const Rule& r : rules) {
    w.Select(r.item);
    EXPECT_EQ(w.controller.UpdateCommand(app::kCmdMoveUp, false).enabled, r.up) << r.item;
    EXPECT_EQ(w.controller.UpdateCommand(app::kCmdMoveDown, false).enabled, r.down) << r.item;
    // Cut, Copy and Delete take groups and panels.
    for (int command : {app::kCmdCut, app::kCmdCopy, app::kCmdDelete})
      EXPECT_EQ(w.controller.UpdateCommand(command, false).enabled, r.movable) << r.item;
    // Disabled commands do nothing.
    const std::string before = w.State();
    if (!r.up) w.controller.OnMoveUp();
    if (!r.down) w.controller.OnMoveDown();
    EXPECT_EQ(w.State(), before) << r.item;
  }
  w.Select("h2");
  EXPECT_FALSE(w.controller.UpdateCommand(app::kCmdMoveUp, true).enabled);  // while a label is edited

  // A device with its children, expanded, moves down past the next one.
  w.tree.Expand(w.Item("TV"));
  w.Select("TV");
  w.controller.OnMoveDown();
  EXPECT_EQ(w.Model(), "Home{h1,h2,} | Radio{}TV{t1,[t2],} | Macros{m1,}");
  const TreeItem tv = w.Item("TV");
  EXPECT_EQ(w.tree.GetSelection(), tv);
  EXPECT_EQ(w.tree.node(tv).data, w.tv);
  EXPECT_EQ(w.tree.node(tv).image, app::kImageDevice);
  EXPECT_TRUE(w.tree.IsExpanded(tv));
  EXPECT_EQ(w.tree.ChildTexts(tv), (std::vector<std::string>{"Properties", "t1", "[t2]"}));
  EXPECT_EQ(w.tree.node(w.tree.GetFirstChild(tv)).image, app::kImageProperties);
  EXPECT_EQ(w.tree.node(w.Item("t1")).data, w.t1);
  EXPECT_EQ(w.tree.node(w.Item("t1")).image, app::kImagePanel);
  EXPECT_EQ(w.controller.selectedGroup(), w.tv);

  // A collapsed panel moves up to the first place.
  w.Select("[t2]");
  w.controller.OnMoveUp();
  EXPECT_EQ(w.Model(), "Home{h1,h2,} | Radio{}TV{[t2],t1,} | Macros{m1,}");
  EXPECT_EQ(w.tree.ChildTexts(w.Item("TV")), (std::vector<std::string>{"Properties", "[t2]", "t1"}));
  EXPECT_FALSE(w.tree.IsExpanded(w.Item("[t2]")));
  EXPECT_EQ(w.controller.selectedPanel(), w.t2);
}

// ---- Dragging ----

TEST(TreeEdit, DragMatrix) {
  struct Case {
    const char* dragged;
    const char* target;  // "Properties": the TV's properties item; "" nothing
    const char* model;   // nullptr: not a valid drop
  };
  const Case cases[] = {
      // Panels.
      {"[t2]", "t1", "Home{h1,h2,} | TV{[t2],t1,}Radio{} | Macros{m1,}"},
      {"t1", "TV", "Home{h1,h2,} | TV{[t2],t1,}Radio{} | Macros{m1,}"},
      {"t1", "Radio", "Home{h1,h2,} | TV{[t2],}Radio{t1,} | Macros{m1,}"},
      {"t1", "Home", "Home{h1,h2,t1,} | TV{[t2],}Radio{} | Macros{m1,}"},
      {"t1", "h2", "Home{h1,t1,h2,} | TV{[t2],}Radio{} | Macros{m1,}"},
      {"m1", "TV", "Home{h1,h2,} | TV{t1,[t2],m1,}Radio{} | Macros{}"},
      {"t1", "DEVICES", nullptr},
      {"t1", "MACRO GROUPS", nullptr},
      {"t1", "Properties", nullptr},
      {"t1", "t1", nullptr},
      {"t1", "", nullptr},
      // Groups.
      {"Radio", "TV", "Home{h1,h2,} | Radio{}TV{t1,[t2],} | Macros{m1,}"},
      {"TV", "DEVICES", "Home{h1,h2,} | Radio{}TV{t1,[t2],} | Macros{m1,}"},
      {"TV", "Macros", "Home{h1,h2,} | Radio{} | TV{t1,[t2],}Macros{m1,}"},
      {"TV", "MACRO GROUPS", "Home{h1,h2,} | Radio{} | Macros{m1,}TV{t1,[t2],}"},
      {"Macros", "TV", "Home{h1,h2,} | Macros{m1,}TV{t1,[t2],}Radio{} | "},
      {"Macros", "DEVICES", "Home{h1,h2,} | TV{t1,[t2],}Radio{}Macros{m1,} | "},
      {"TV", "Home", nullptr},
      {"TV", "t1", nullptr},
      {"TV", "Properties", nullptr},
      {"TV", "TV", nullptr},
      {"Home", "TV", nullptr},
      {"DEVICES", "Macros", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
    EditWorld w;
    const std::string before = w.State();
    const TreeItem target = std::string(c.target) == "Properties" ? w.Properties("TV") : w.Item(c.target);
    const bool started = w.controller.BeginDrag(w.Item(c.dragged));
    EXPECT_EQ(w.tree.GetSelection(), w.Item(c.dragged));
    const bool movable = std::string(c.dragged) != "Home" && std::string(c.dragged) != "DEVICES";
    EXPECT_EQ(started, movable);
    EXPECT_EQ(w.undo.CanUndo(), movable);
    EXPECT_EQ(w.controller.ValidDropTarget(target), c.model != nullptr);
    w.doc->modified = false;
    const TreeItem moved = w.controller.EndDrag(target);
    if (!c.model) {
      EXPECT_EQ(moved, 0u);
      EXPECT_EQ(w.State(), before);
      EXPECT_FALSE(w.undo.CanUndo());
      EXPECT_FALSE(w.doc->modified);
      continue;
    }
    EXPECT_EQ(w.Model(), c.model);
    EXPECT_TRUE(w.doc->modified);
    // The tree shows the model's order; the moved item is selected and keeps its children.
    EXPECT_EQ(w.tree.GetSelection(), moved);
    EXPECT_EQ(w.tree.GetItemText(moved), c.dragged);
    std::string treeModel;
    for (int r = 0; r < 3; ++r) {
      const TreeItem root = r == 0 ? w.controller.homeRoot() : r == 1 ? w.controller.devicesRoot() : w.controller.macroRoot();
      if (r) treeModel += r == 1 ? " | " : " | ";
      if (r == 0) {
        treeModel += "Home{";
        for (TreeItem p : w.tree.Children(root))
          if (w.controller.IsPanelItem(p)) treeModel += w.tree.GetItemText(p) + ",";
        treeModel += "}";
        continue;
      }
      for (TreeItem g : w.tree.Children(root)) {
        treeModel += w.tree.GetItemText(g) + "{";
        for (TreeItem p : w.tree.Children(g))
          if (w.controller.IsPanelItem(p)) treeModel += w.tree.GetItemText(p) + ",";
        treeModel += "}";
      }
    }
    EXPECT_EQ(treeModel, c.model);
    ASSERT_TRUE(w.undo.CanUndo());
    w.controller.OnEditUndo();
    EXPECT_EQ(w.State(), before);
  }
}

TEST(TreeEdit, GroupsChangingRootsLoseTheirFlags) {
  EditWorld w;
  w.tv->SetTemplate(true);
  w.tv->SetReadOnly(true);
  w.tv->SetNeedsProgramming(true);
  w.tv->SetTimerGroup(true);
  w.macros->SetTimerGroup(true);
  w.controller.Rebuild();

  ASSERT_TRUE(w.controller.BeginDrag(w.Item("*+(<TV>)")));
  w.controller.EndDrag(w.controller.macroRoot());
  EXPECT_EQ(w.Model(), "Home{h1,h2,} | Radio{} | <Macros>{m1,}<TV>{t1,[t2],}");
  EXPECT_NE(w.Item("<TV>"), 0u);  // the item shows the new decorated name
  // Back among the devices: only the timer-group flag goes further.
  ASSERT_TRUE(w.controller.BeginDrag(w.Item("<TV>")));
  w.controller.EndDrag(w.controller.devicesRoot());
  EXPECT_EQ(w.Model(), "Home{h1,h2,} | Radio{}TV{t1,[t2],} | <Macros>{m1,}");
  // The undo of a move gives back the flags the group had before it.
  w.controller.OnEditUndo();
  EXPECT_EQ(w.Model(), "Home{h1,h2,} | Radio{} | <Macros>{m1,}<TV>{t1,[t2],}");
}

TEST(TreeEdit, UndoOfAMoveAcrossTheRootsGivesTheFlagsBack) {
  EditWorld w;
  w.tv->SetTemplate(true);
  w.tv->SetReadOnly(true);
  w.tv->SetNeedsProgramming(true);
  w.controller.Rebuild();
  const std::string start = w.State();
  w.controller.BeginDrag(w.Item("*+(TV)"));
  w.controller.EndDrag(w.Item("Macros"));
  EXPECT_EQ(w.Model(), "Home{h1,h2,} | Radio{} | TV{t1,[t2],}Macros{m1,}");
  w.controller.OnEditUndo();
  EXPECT_EQ(w.State(), start);
}

TEST(TreeEdit, MovingAnOpenPanelKeepsItsObjectAndRetitlesItsWindow) {
  EditWorld w;
  FakeWindow window;
  w.t1->SetFrameWnd(&window);
  w.controller.BeginDrag(w.Item("t1"));
  w.controller.EndDrag(w.Item("Radio"));
  EXPECT_EQ(w.t1->GetGroup(), w.radio);
  ASSERT_EQ(w.opener.titles.size(), 1u);
  EXPECT_EQ(w.opener.titles[0], "Radio - t1");
  w.controller.OnEditUndo();
  EXPECT_EQ(w.tv->Panels().front(), w.t1);  // the same object went back
  EXPECT_EQ(w.opener.titles.back(), "TV - t1");
  w.t1->SetFrameWnd(nullptr);
}

// ---- Undo of every tree kind ----

TEST(TreeEdit, UndoOfEachTreeEditRestoresTreeModelAndClipboard) {
  struct Case {
    const char* name;
    const char* select;
    std::function<void(EditWorld&)> edit;
    int kind;
  };
  const Case cases[] = {
      {"cut panel", "t1", [](EditWorld& w) { w.controller.OnEditCut(); }, kUndoCutPanel},
      {"copy panel", "h2", [](EditWorld& w) { w.controller.OnEditCopy(); }, kUndoCopy},
      {"paste panel", "h1", [](EditWorld& w) { w.controller.OnEditPaste(); }, kUndoPastePanel},
      {"delete panel", "h1", [](EditWorld& w) { w.controller.OnDelete(); }, kUndoDeletePanel},
      {"delete last panel", "[t2]", [](EditWorld& w) { w.controller.OnDelete(); }, kUndoDeletePanel},
      {"add panel", "Radio", [](EditWorld& w) { w.controller.OnAddPanel(); }, kUndoAddPanel},
      {"add panel home", "Home", [](EditWorld& w) { w.controller.OnAddPanel(); }, kUndoAddPanel},
      {"rename panel", "[t2]", [](EditWorld& w) { w.controller.ApplyRename(w.Item("[t2]"), "x"); }, kUndoRename},
      {"rename group", "TV", [](EditWorld& w) { w.controller.ApplyRename(w.Item("TV"), "x"); }, kUndoRename},
      {"rename home", "Home", [](EditWorld& w) { w.controller.ApplyRename(w.Item("Home"), "x"); }, kUndoRename},
      {"move panel up", "h2", [](EditWorld& w) { w.controller.OnMoveUp(); }, kUndoMove},
      {"move group down", "TV", [](EditWorld& w) { w.controller.OnMoveDown(); }, kUndoMove},
      {"move last group up", "Radio", [](EditWorld& w) { w.controller.OnMoveUp(); }, kUndoMove},
      {"cut group", "TV", [](EditWorld& w) { w.controller.OnEditCut(); }, kUndoCutGroup},
      {"cut last macro group", "Macros", [](EditWorld& w) { w.controller.OnEditCut(); }, kUndoCutGroup},
      {"paste group", "Radio", [](EditWorld& w) { w.controller.OnEditPaste(); }, kUndoPasteGroup},
      {"paste group on root", "MACRO GROUPS", [](EditWorld& w) { w.controller.OnEditPaste(); }, kUndoPasteGroup},
      {"delete group", "TV", [](EditWorld& w) { w.controller.OnDelete(); }, kUndoDeleteGroup},
      {"add device", "Radio", [](EditWorld& w) { w.controller.OnAddDevice(); }, kUndoAddDevice},
      {"add macro group", "t1", [](EditWorld& w) { w.controller.OnAddMacroGroup(); }, kUndoAddMacroGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditWorld w;
    // The clipboard holds a panel, or a group for the group pastes.
    if (c.kind == kUndoPasteGroup) {
      std::unique_ptr<CDovDevice> g(FlaggedGroup("G"));
      w.clipboard.SetClipboardGroup(g.get());
    } else {
      w.clipboard.SetClipboardItem(w.m1);
    }
    w.Select(c.select);
    const std::string before = w.State();
    const std::string clipBefore = w.Clipboard();
    c.edit(w);
    EXPECT_NE(w.State() + w.Clipboard(), before + clipBefore);
    ASSERT_EQ(w.undo.GetKind(), c.kind);
    ASSERT_TRUE(w.controller.UpdateCommand(app::kCmdEditUndo, false).enabled);
    EXPECT_FALSE(w.controller.UpdateCommand(app::kCmdEditUndo, true).enabled);
    w.doc->modified = false;  // saved after the edit
    w.controller.Execute(app::kCmdEditUndo);
    EXPECT_EQ(w.State(), before);
    EXPECT_EQ(w.Clipboard(), clipBefore);
    EXPECT_FALSE(w.undo.CanUndo());
    // The configuration now differs from that save, unless only the clipboard changed.
    EXPECT_EQ(w.doc->modified, c.kind != kUndoCopy);
    // A second Undo does nothing.
    w.doc->modified = false;
    w.controller.OnEditUndo();
    EXPECT_EQ(w.State(), before);
    EXPECT_FALSE(w.doc->modified);
  }
}

TEST(TreeEdit, CutThenCopyUndoesTheCopyOnly) {
  EditWorld w;
  w.Select("t1");
  w.controller.OnEditCut();
  w.Select("h2");
  w.controller.OnEditCopy();
  EXPECT_EQ(w.Clipboard(), "panel h2");
  w.controller.OnEditUndo();
  EXPECT_EQ(w.Clipboard(), "panel t1");
  EXPECT_EQ(w.Model(), "Home{h1,h2,} | TV{[t2],}Radio{} | Macros{m1,}");
  EXPECT_FALSE(w.undo.CanUndo());
}

TEST(TreeEdit, UndoOfARenamedHiddenPanelShowsTheOldNameInBrackets) {
  EditWorld w;
  FakeWindow window;
  w.t2->SetFrameWnd(&window);
  const auto request = w.controller.RenameRequestFor(w.Item("[t2]"));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->captionId, 32793u);
  EXPECT_EQ(request->name, "t2");
  w.controller.ApplyRename(w.Item("[t2]"), "news");
  EXPECT_NE(w.Item("[news]"), 0u);
  EXPECT_TRUE(w.doc->modified);
  w.controller.OnEditUndo();
  EXPECT_NE(w.Item("[t2]"), 0u);
  EXPECT_EQ(w.t2->GetName(), "t2");
  EXPECT_EQ(w.opener.titles, (std::vector<std::string>{"TV - news", "TV - t2"}));
  w.t2->SetFrameWnd(nullptr);
}

TEST(TreeEdit, RenameCaptionsAndRefusals) {
  EditWorld w;
  struct Case {
    TreeItem item;
    unsigned caption;  // 0: refused
    const char* name;
  };
  const Case cases[] = {
      {w.Item("Home"), 32790, "Home"},       {w.Item("TV"), 32791, "TV"},    {w.Item("Macros"), 32792, "Macros"},
      {w.Item("h1"), 32793, "h1"},           {w.Item("DEVICES"), 0, ""},     {w.Item("MACRO GROUPS"), 0, ""},
      {w.Properties("TV"), 0, ""},           {0, 0, ""},
  };
  for (const Case& c : cases) {
    const auto request = w.controller.RenameRequestFor(c.item);
    ASSERT_EQ(request.has_value(), c.caption != 0) << w.tree.GetItemText(c.item);
    if (!request) continue;
    EXPECT_EQ(request->captionId, c.caption);
    EXPECT_EQ(request->name, c.name);
    w.Select(c.item);
    EXPECT_TRUE(w.controller.UpdateCommand(app::kCmdRename, false).enabled);
    EXPECT_FALSE(w.controller.UpdateCommand(app::kCmdRename, true).enabled);
  }
  EXPECT_EQ(StringText(32790), "Rename home");
  EXPECT_EQ(StringText(32791), "Rename device");
  EXPECT_EQ(StringText(32792), "Rename macro group");
  EXPECT_EQ(StringText(32793), "Rename panel");
  // The dialog refuses an empty name with this message.
  EXPECT_FALSE(app::NameEntryAccepts(true, ""));
  EXPECT_EQ(StringText(32796), "Name is not allowed to be empty");
  w.controller.ApplyRename(w.Item("TV"), "");
  EXPECT_EQ(w.tv->GetName(), "TV");
  EXPECT_FALSE(w.undo.CanUndo());
  // Renaming a group retitles its open panels.
  FakeWindow window;
  w.h1->SetFrameWnd(&window);
  w.controller.ApplyRename(w.Item("Home"), "Start");
  EXPECT_EQ(w.tree.GetItemText(w.controller.homeRoot()), "Start");
  EXPECT_EQ(w.opener.titles, (std::vector<std::string>{"Start - h1"}));
  w.h1->SetFrameWnd(nullptr);
}

TEST(TreeEdit, AddedGroupsAreNamedAndPlacedInFrontOfTheSelectedGroup) {
  EditWorld w;
  w.Select("Radio");
  w.controller.OnAddDevice();
  w.Select("Macros");
  w.controller.OnAddDevice();
  w.controller.OnAddMacroGroup();
  EXPECT_EQ(w.Model(), "Home{h1,h2,} | TV{t1,[t2],}device{}Radio{}device{} | group{}Macros{m1,}");
  EXPECT_EQ(w.tree.ChildTexts(w.controller.devicesRoot()), (std::vector<std::string>{"TV", "device", "Radio", "device"}));
  EXPECT_EQ(w.tree.ChildTexts(w.controller.macroRoot()), (std::vector<std::string>{"group", "Macros"}));
  EXPECT_EQ(w.tree.ChildTexts(w.tree.GetFirstChild(w.controller.macroRoot())), (std::vector<std::string>{"Properties"}));
}

TEST(TreeEdit, FlagTogglesShowTheNewDecoratedNameAndMarkModified) {
  struct Case {
    const char* select;
    int command;
    const char* shown;
  };
  const Case cases[] = {
      {"TV", app::kCmdIsTemplate, "(TV)"},          {"TV", app::kCmdIsReadOnly, "*TV"},
      {"TV", app::kCmdDeviceHasSeparator, "-TV"},   {"TV", app::kCmdNeedsProgramming, "+TV"},
      {"Macros", app::kCmdGroupHasSeparator, "-Macros"}, {"Macros", app::kCmdIsTimerGroupCommand, "<Macros>"},
      {"h1", app::kCmdIsHidden, "[h1]"},            {"[t2]", app::kCmdIsHidden, "t2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EditWorld v;
    v.Select(c.select);
    const auto rule = v.controller.UpdateCommand(c.command, false);
    EXPECT_TRUE(rule.enabled);
    EXPECT_EQ(rule.checked, std::string(c.select) == "[t2]");
    v.doc->modified = false;
    v.controller.Execute(c.command);
    EXPECT_NE(v.Item(c.shown), 0u);
    EXPECT_TRUE(v.doc->modified);
    EXPECT_TRUE(v.controller.UpdateCommand(c.command, false).checked != (std::string(c.select) == "[t2]"));
    EXPECT_FALSE(v.undo.CanUndo());
  }
  // Device flags are for devices, the macro-group ones for macro groups (one configuration at a
  // time is open).
  EditWorld w;
  w.Select("Macros");
  EXPECT_FALSE(w.controller.UpdateCommand(app::kCmdIsTemplate, false).enabled);
  w.Select("TV");
  EXPECT_FALSE(w.controller.UpdateCommand(app::kCmdIsTimerGroupCommand, false).enabled);
  EXPECT_FALSE(w.controller.UpdateCommand(app::kCmdIsHidden, false).enabled);
}

TEST(TreeEdit, OpenPanelAndAddPanelGoThroughTheOpener) {
  EditWorld w;
  w.Select("t1");
  EXPECT_TRUE(w.controller.UpdateCommand(app::kCmdOpenPanelMenu, false).enabled);
  EXPECT_FALSE(w.controller.UpdateCommand(app::kCmdAddPanelToGroup, false).enabled);
  w.controller.Execute(app::kCmdOpenPanelContext);
  EXPECT_EQ(w.opener.opened, (std::vector<CDovPanel*>{w.t1}));
  w.Select("TV");
  EXPECT_FALSE(w.controller.UpdateCommand(app::kCmdOpenPanelMenu, false).enabled);
  EXPECT_TRUE(w.controller.UpdateCommand(app::kCmdAddPanelToGroup, false).enabled);
  w.controller.Execute(app::kCmdOpenPanelMenu);
  EXPECT_EQ(w.opener.opened.size(), 1u);
  w.controller.Execute(app::kCmdAddPanelToGroup);
  EXPECT_EQ(w.tree.ChildTexts(w.Item("TV")), (std::vector<std::string>{"Properties", "t1", "[t2]", "added"}));
  // Without a selection the two menu rules leave the commands as they were.
  w.Select(TreeItem{0});
  EXPECT_TRUE(w.controller.UpdateCommand(app::kCmdAddPanelToGroup, false).unchanged);
  EXPECT_TRUE(w.controller.UpdateCommand(app::kCmdOpenPanelMenu, false).unchanged);
}

TEST(TreeEdit, TreeRebuildAndClosingTheConfigurationForgetTheRecord) {
  EditWorld w;
  w.Select("t1");
  const TreeItem old = w.Item("h1");
  EXPECT_TRUE(w.controller.HasItem(old));
  w.controller.OnDelete();
  ASSERT_TRUE(w.undo.CanUndo());
  w.controller.Rebuild();
  EXPECT_FALSE(w.undo.CanUndo());
  EXPECT_FALSE(w.controller.HasItem(old));
  w.Select("h1");
  w.controller.OnDelete();
  ASSERT_TRUE(w.undo.CanUndo());
  w.doc->DeleteContents();  // opening another file empties the configuration first
  EXPECT_FALSE(w.undo.CanUndo());
}

// ---- Replace bitmap ----

// Every child of the frame lies wholly inside it, at every depth.
void ExpectChildrenInside(const CDovFrame* frame, const std::string& name) {
  for (int z = 0; z < frame->GetChildCount(); ++z) {
    const int slot = frame->GetChildSlot(z);
    const CDovItem* child = frame->GetChild(slot);
    EXPECT_LE(frame->GetChildX(slot) + child->GetWidth(), frame->GetWidth()) << name << ", child " << z;
    EXPECT_LE(frame->GetChildY(slot) + child->GetHeight(), frame->GetHeight()) << name << ", child " << z;
    if (child->GetKind() == kItemFrame) ExpectChildrenInside(static_cast<const CDovFrame*>(child), name + "/" + std::to_string(z));
  }
}

TEST(TreeEdit, ReplaceBitmapEverywhereItIsUsed) {
  struct Size {
    int32_t w, h;
    bool operator==(const Size& o) const { return w == o.w && h == o.h; }
  };
  struct Case {
    const char* name;
    Size picture;      // the replacement's size (the old picture is 50 x 40)
    Size button;       // what the button becomes (its other 50 x 40 picture bounds it)
    Size childFrame;   // what the childless frame inside the frame becomes (it has 20 x 15 right of
                       // and below it)
  };
  const Case cases[] = {
      {"smaller picture", {12, 8}, {12, 8}, {12, 8}},
      {"larger picture", {70, 60}, {50, 40}, {20, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditWorld w;
    RefPtr<CDovBitmap> a = MakeBitmap(50, 40, 1);
    RefPtr<CDovBitmap> aCopy = MakeBitmap(50, 40, 1);  // equal, another object
    RefPtr<CDovBitmap> other = MakeBitmap(50, 40, 3);
    RefPtr<CDovBitmap> b = MakeBitmap(c.picture.w, c.picture.h, 2);
    ASSERT_TRUE(a->IsEqual(aCopy.get()));
    ASSERT_FALSE(a->IsEqual(other.get()));

    auto* button = new CDovButton(40, 30);
    button->SetBitmap(false, false, a.get());
    button->SetBitmap(true, true, aCopy.get());
    button->SetBitmap(true, false, other.get());
    w.h1->AddChild(button, 0, 0);
    // A childless frame of the panel.
    auto* childless = new CDovFrame(50, 40);
    childless->SetBackground(aCopy.get());
    w.h1->AddChild(childless, 0, 40);
    // A frame of the panel that holds a childless frame, and a frame that holds a frame and a button.
    auto* outer = new CDovFrame(50, 40);
    outer->SetBackground(a.get());
    auto* childFrame = new CDovFrame(20, 15);
    childFrame->SetBackground(a.get());
    auto* inner = new CDovFrame(30, 30);
    inner->SetBackground(a.get());
    auto* innermost = new CDovFrame(20, 20);
    innermost->SetBackground(a.get());
    auto* deepButton = new CDovButton(10, 10);
    deepButton->SetBitmap(false, false, a.get());
    inner->AddChild(innermost, 2, 2);
    inner->AddChild(deepButton, 5, 5);
    outer->AddChild(inner, 0, 0);
    outer->AddChild(childFrame, 30, 25);
    w.t1->AddChild(outer, 0, 0);
    FakeWindow window;
    w.m1->SetFrameWnd(&window);  // open, without the bitmap

    w.doc->modified = false;
    EXPECT_TRUE(w.controller.ReplaceBitmap(a.get(), b.get()));
    EXPECT_TRUE(w.doc->modified);
    // A button takes the picture in each state that had it, and its size as far as its pictures allow.
    EXPECT_EQ(button->GetBitmap(false, false), b.get());
    EXPECT_EQ(button->GetBitmap(true, true), b.get());
    EXPECT_EQ(button->GetBitmap(true, false), other.get());
    EXPECT_EQ(button->GetBitmap(false, true), nullptr);
    EXPECT_TRUE((Size{button->GetWidth(), button->GetHeight()} == c.button));
    // The childless frame of the panel: the picture and its size.
    EXPECT_EQ(childless->GetBackground(), b.get());
    EXPECT_TRUE((Size{childless->GetWidth(), childless->GetHeight()} == c.picture));
    // The frame with children keeps its background and size.
    EXPECT_EQ(outer->GetBackground(), a.get());
    EXPECT_TRUE((Size{outer->GetWidth(), outer->GetHeight()} == Size{50, 40}));
    // Its childless child frame: the picture, within the frame.
    EXPECT_EQ(childFrame->GetBackground(), b.get());
    EXPECT_TRUE((Size{childFrame->GetWidth(), childFrame->GetHeight()} == c.childFrame))
        << childFrame->GetWidth() << " x " << childFrame->GetHeight();
    // Its child frame that holds elements, and what lies inside that, stay as they were.
    EXPECT_EQ(inner->GetBackground(), a.get());
    EXPECT_TRUE((Size{inner->GetWidth(), inner->GetHeight()} == Size{30, 30}));
    EXPECT_EQ(innermost->GetBackground(), a.get());
    EXPECT_TRUE((Size{innermost->GetWidth(), innermost->GetHeight()} == Size{20, 20}));
    EXPECT_EQ(deepButton->GetBitmap(false, false), a.get());
    EXPECT_TRUE((Size{deepButton->GetWidth(), deepButton->GetHeight()} == Size{10, 10}));
    ExpectChildrenInside(outer, "outer");
    EXPECT_EQ(w.opener.closed, (std::vector<CDovPanel*>{w.m1}));
    EXPECT_FALSE(w.undo.CanUndo());

    // Only frames with children use it now: nothing changes and the configuration is not marked.
    w.doc->modified = false;
    EXPECT_FALSE(w.controller.ReplaceBitmap(a.get(), other.get()));
    EXPECT_FALSE(w.doc->modified);
    EXPECT_EQ(outer->GetBackground(), a.get());
  }
}

}  // namespace
}  // namespace kestro::test
