// Editing the rich configuration read from its file, as the tree and the panel view edit it, and
// saving it: a removed group, panel or element that comes back with Undo is the one that was
// removed, so every alias and jump to it is written again; what a removed group leaves behind never
// leads to a group added later; and the Undo of a frame's move-and-resize run puts its children back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editordoc/doc_fixture.h"
#include "editordoc/tree_fixture.h"
#include "kestro/app/clipboard.h"
#include "kestro/app/panel_opener.h"
#include "kestro/app/settings.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/undo_buffer.h"
#include "kestro/panel/panel_editor.h"
#include "kestro/panel/sheets/action_list_model.h"
#include "panel/panel_fixture.h"

namespace kestro::test {
namespace {

using panel::Key;

// Panels added by the tree's Add Panel, windows closed by it.
class Opener : public app::IPanelOpener {
 public:
  void AddPanel(CDovDevice* group) override {
    auto* panel = new CDovPanel(240, 219);
    panel->SetName("added");
    group->AddPanel(panel, nullptr, true);
  }
  void OpenPanel(CDovPanel*) override {}
  void ClosePanel(CDovPanel* panel) override { panel->SetFrameWnd(nullptr); }
  void UpdatePanelTitle(CDovPanel*) override {}
};

CDovDevice* GroupNamed(const KVFDocument& doc, const std::string& name) {
  for (int s = 0; s < KVFDocument::kSections; ++s)
    for (CDovDevice* g : doc.Section(s))
      if (g->GetName() == name) return g;
  return nullptr;
}

CDovPanel* PanelNamed(const CDovDevice* group, const std::string& name) {
  for (CDovPanel* p : group->Panels())
    if (p->GetName() == name) return p;
  return nullptr;
}

// The button or frame with this label, at any depth of the frame.
CDovItem* ElementLabelled(const CDovFrame* frame, const std::string& label) {
  for (int z = 0; z < frame->GetChildCount(); ++z) {
    CDovItem* child = frame->GetChild(frame->GetChildSlot(z));
    if (child->GetKind() == kItemButton) {
      if (static_cast<CDovButton*>(child)->GetLabel() == label) return child;
      continue;
    }
    auto* inner = static_cast<CDovFrame*>(child);
    if (inner->GetLabel() == label) return inner;
    if (CDovItem* found = ElementLabelled(inner, label)) return found;
  }
  return nullptr;
}

// A panel view over one panel: the panel editor with the editor's undo buffer.
class PanelView : public IUndoPanelView {
 public:
  PanelView(CUndoBuffer& undo, CDovPanel* panel) : panel_(panel) {
    host.undo = &undo;
    host.undoView = this;
    app::DefaultGrids empty;
    for (auto& l : empty.h) l = app::EmptyGridList();
    for (auto& l : empty.v) l = app::EmptyGridList();
    editor = std::make_unique<panel::PanelEditor>(host, panel, empty, true, false, 0);
  }
  CDovFrame* GetSelectionFrame() const override { return editor->GetSelectedParent(); }
  int GetSelectionSlot() const override { return editor->HasSelection() ? editor->GetSelectedIndex() : -1; }
  CDovPanel* GetPanel() const override { return panel_; }
  void ClearSelection() override { editor->ClearSelection(); }
  void Redraw() override {}
  void RestoreSelection(CDovFrame* frame, int slot, int32_t x, int32_t y, int32_t w, int32_t h) override {
    editor->UpdateSelection(frame, slot, x, y, w, h);
  }
  // Selects the element with this label.
  void Select(const std::string& label) {
    CDovItem* element = ElementLabelled(panel_, label);
    ASSERT_NE(element, nullptr) << label;
    editor->Select(element->GetParent(), panel::PanelEditor::SlotOf(element->GetParent(), element));
  }
  // A press at panel pixel x, y, the pointer moved by dx, dy in steps of one, and the release.
  void Drag(int x, int y, int dx, int dy) {
    const panel::Point down{x, y};
    editor->UpdateCursor(down, false);
    editor->OnLButtonDown(down, down, {}, false);
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 1; i <= steps; ++i) {
      const panel::Point p{x + dx * i / steps, y + dy * i / steps};
      editor->OnMouseMove(p, p);
    }
    editor->OnLButtonUp(false, false, {x + dx, y + dy});
  }
  void Keys(Key key, int times, panel::Mods mods) {
    for (int i = 0; i < times; ++i) editor->OnKeyDown(key, mods, false, false, false, {});
  }

  FakePanelHost host;
  std::unique_ptr<panel::PanelEditor> editor;

 private:
  CDovPanel* panel_;
};

// A rich configuration (of the colour model by default) opened from a copy of its file, with the
// tree, the clipboard and the undo buffer of the editor.
struct EditedFile {
  explicit EditedFile(int row = kRowZandor, const char* fixture = "rich_60301.kvf") : world(row) {
    doc = world.Open(CopyFixture(world, fixture));
    // Written as the golden file was (its button alias into the home group included).
    TestDocument::aliasesAsWritten = true;
    undo.SetClipboard(&clipboardAdapter);
    controller.SetDocument(doc);
    controller.Rebuild();
    controller.SetEditServices(&undo, &clipboard, &opener);
    doc->tree = &controller;
    world.host.undo = &undo;
  }
  ~EditedFile() {
    views.clear();
    controller.SetEditServices(nullptr, nullptr, nullptr);
    if (doc) doc->tree = nullptr;
    world.host.undo = nullptr;
  }
  CDovDevice* Group(const std::string& name) const { return GroupNamed(*doc, name); }
  CDovPanel* Panel(const std::string& group, const std::string& name) const { return PanelNamed(Group(group), name); }
  CDovButton* Button(const std::string& group, const std::string& panel, const std::string& label) const {
    return static_cast<CDovButton*>(ElementLabelled(Panel(group, panel), label));
  }
  // The tree item of a group or panel (0: none).
  TreeItem ItemOf(const void* data, TreeItem under = 0) const {
    for (TreeItem c : tree.Children(under)) {
      if (tree.GetItemData(c) == data) return c;
      if (TreeItem found = ItemOf(data, c)) return found;
    }
    return 0;
  }
  // Selects the tree item of the group with this name, or of the panel "group/panel".
  void SelectItem(const std::string& name) {
    const auto slash = name.find('/');
    const void* data = slash == std::string::npos ? static_cast<const void*>(Group(name))
                                                  : Panel(name.substr(0, slash), name.substr(slash + 1));
    const TreeItem item = ItemOf(data);
    ASSERT_NE(item, 0u) << name;
    tree.SelectItem(item);
    controller.OnSelChanged(item);
  }
  PanelView& View(const std::string& group, const std::string& panel) {
    views.push_back(std::make_unique<PanelView>(undo, Panel(group, panel)));
    return *views.back();
  }
  void PanelUndo(PanelView& view) {
    undo.Undo();
    view.editor->AfterUndo();
  }
  std::vector<uint8_t> Save() {
    const std::string path = world.dir.File("saved.kvf");
    EXPECT_TRUE(doc->OnSaveDocument(path));
    return ReadFileBytes(path);
  }

  DocWorld world;
  TestDocument* doc = nullptr;
  FakeTree tree;
  app::KVFTreeController controller{tree};
  app::InternalClipboard clipboard;
  app::UndoClipboardAdapter clipboardAdapter{clipboard};
  Opener opener;
  CUndoBuffer undo;
  std::vector<std::unique_ptr<PanelView>> views;
};

void Append(CDovButton* button, CDovAction* action) {
  if (!button->GetActionList()) button->SetActionList(new CDovActionList);
  ASSERT_TRUE(button->GetActionList()->Insert(action));
}

CDovButton* AddButton(CDovFrame* frame, const std::string& label, int x, int y) {
  auto* button = new CDovButton(30, 20);
  button->SetLabel(label);
  frame->AddChild(button, x, y);
  return button;
}

// Every group, panel and element of the file is the target of something from elsewhere and of
// something inside its own group (the file's own aliases and jumps, and these):
//   "more" (Home, hidden)  button alias to Timer (TV), key alias to Macros key 1
//   Vol+ (Home)            jumps to tv (TV); button alias to M (Macros)
//   Timer (TV, panel tv)   jumps to more (Home); key alias to TV key 0
//   TV key 0               jumps to tv
//   TV's last key          jumps to mp (Macros)
//   M (Macros, panel mp)   device alias to TV; jumps to mp
void LinkEverything(EditedFile& f) {
  CDovDevice* tv = f.Group("TV");
  CDovDevice* macros = f.Group("Macros");
  auto* mp = new CDovPanel(240, 219);
  mp->SetName("mp");
  macros->AddPanel(mp, nullptr, false);
  CDovButton* m = AddButton(mp, "M", 20, 20);
  CDovButton* more = static_cast<CDovButton*>(f.Panel("Home", "more")->GetChild(f.Panel("Home", "more")->GetChildSlot(0)));
  CDovButton* timer = f.Button("TV", "tv", "Timer");
  CDovButton* volp = f.Button("Home", "home", "Vol+");
  Append(more, new CDovAlias(timer));
  Append(more, new CDovAlias(macros, 1));
  volp->GetActionList()->SetJumpTarget(f.Panel("TV", "tv"));
  Append(volp, new CDovAlias(m));
  timer->GetActionList()->SetJumpTarget(f.Panel("Home", "more"));
  Append(timer, new CDovAlias(tv, 0));
  tv->GetKeyActionList(0)->SetJumpTarget(f.Panel("TV", "tv"));
  int last = CDovDevice::kKeyCount - 1;
  while (last > 0 && !tv->GetKeyActionList(last)) --last;
  tv->GetKeyActionList(last)->SetJumpTarget(mp);
  Append(m, new CDovAlias(tv));
  m->GetActionList()->SetJumpTarget(mp);
  // Rebuilt, as the tree shows a configuration after an edit of this size.
  f.controller.Rebuild();
}

// Delete and Cut of each kind, saved, then Undo: the configuration differs from the file just saved,
// so it is marked modified and closing it asks; the file saved afterwards is the file saved before
// the edit. Each group goes once as the last of its section and once in front of another group.
TEST(EditUndo, DeleteOrCutSaveThenUndoMarksModifiedAndGivesBackTheSameFile) {
  struct Case {
    const char* name;
    std::function<void(EditedFile&)> edit;
    std::function<void(EditedFile&)> undo;
    int followedIn = 0;  // the section in which a group is added after the removed one
  };
  const auto panelView = [](const char* group, const char* panel, const char* label, bool cut) {
    return [=](EditedFile& f) {
      PanelView& view = f.View(group, panel);
      view.Select(label);
      ASSERT_TRUE(cut ? view.editor->Cut() : view.editor->Delete());
      ASSERT_EQ(ElementLabelled(f.Panel(group, panel), label), nullptr);
    };
  };
  const auto panelUndo = [](EditedFile& f) { f.PanelUndo(*f.views.back()); };
  const auto tree = [](const char* item, bool cut) {
    return [=](EditedFile& f) {
      f.SelectItem(item);
      const TreeItem selected = f.tree.GetSelection();
      if (cut) f.controller.OnEditCut();
      else f.controller.OnDelete();
      ASSERT_FALSE(f.controller.HasItem(selected));
    };
  };
  const auto treeUndo = [](EditedFile& f) { f.controller.OnEditUndo(); };
  const Case cases[] = {
      {"panel view: Delete Timer", panelView("TV", "tv", "Timer", false), panelUndo},
      {"panel view: Cut Timer", panelView("TV", "tv", "Timer", true), panelUndo},
      {"panel view: Delete frame Grp", panelView("Home", "home", "Grp", false), panelUndo},
      {"tree: Delete panel [more]", tree("Home/more", false), treeUndo},
      {"tree: Cut panel tv", tree("TV/tv", true), treeUndo},
      {"tree: Delete device TV, the last device", tree("TV", false), treeUndo},
      {"tree: Delete device TV, in front of another", tree("TV", false), treeUndo, 1},
      {"tree: Cut device TV, the last device", tree("TV", true), treeUndo},
      {"tree: Cut device TV, in front of another", tree("TV", true), treeUndo, 1},
      {"tree: Delete macro group Macros, the last group", tree("Macros", false), treeUndo},
      {"tree: Delete macro group Macros, in front of another", tree("Macros", false), treeUndo, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditedFile f;
    ASSERT_NE(f.doc, nullptr);
    LinkEverything(f);
    if (c.followedIn) {
      CDovDevice* next = c.followedIn == 1 ? f.doc->NewDevice(1) : f.doc->NewMacroGroup(2);
      next->SetName("Next");
      f.controller.Rebuild();
    }
    const std::vector<uint8_t> before = f.Save();
    c.edit(f);
    const std::vector<uint8_t> edited = f.Save();
    ASSERT_NE(HexDump(edited), HexDump(before));
    ASSERT_FALSE(f.doc->modified);
    c.undo(f);
    EXPECT_FALSE(f.undo.CanUndo());
    // The file differs from the configuration now: modified, and closing asks about it.
    EXPECT_TRUE(f.doc->modified);
    f.world.host.saveAnswer = IDocumentHost::SaveAnswer::Cancel;
    EXPECT_FALSE(f.doc->SaveModified());
    EXPECT_EQ(f.world.host.saveQuestions.size(), 1u);
    EXPECT_EQ(HexDump(f.Save()), HexDump(before));
  }
}

// After the Undo the user goes on: an unrelated edit, then the sheet of the button whose alias led
// to the removed element. The alias is shown and kept, and the file differs by the edit alone.
TEST(EditUndo, AfterTheUndoAnotherEditAndTheAliasingButtonsSheetKeepTheAlias) {
  const auto rename = [](EditedFile& f) {
    f.SelectItem("Macros");
    f.controller.ApplyRename(f.tree.GetSelection(), "Scenes");
  };
  // The same edit on the configuration that never lost Timer.
  std::vector<uint8_t> expected;
  {
    EditedFile g;
    ASSERT_NE(g.doc, nullptr);
    LinkEverything(g);
    rename(g);
    expected = g.Save();
  }
  EditedFile f;
  ASSERT_NE(f.doc, nullptr);
  LinkEverything(f);
  PanelView& view = f.View("TV", "tv");
  view.Select("Timer");
  ASSERT_TRUE(view.editor->Delete());
  f.PanelUndo(view);
  rename(f);
  panel::ActionListModel sheet;
  CDovPanel* more = f.Panel("Home", "more");
  sheet.Open(static_cast<CDovButton*>(more->GetChild(more->GetChildSlot(0)))->GetActionList(), f.doc);
  std::vector<std::string> shown;
  for (const auto& e : sheet.Entries()) shown.push_back(e.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"[B] Home - home - Power", "[A] TV", "[B] TV - tv - Timer", "[K] Scenes - Right"}));
  EXPECT_EQ(HexDump(f.Save()), HexDump(expected));
}

// The group a saved file names: what a file's alias or jump leads to, read back from the file.
struct LinkTargets {
  std::vector<std::string> keyAliases, deviceAliases, buttonAliases, jumps;
};

void CollectList(const CDovActionList* list, LinkTargets* out) {
  if (!list) return;
  for (const CDovAction* a : list->Actions()) {
    const ActionKind kind = a->GetKind();
    if (kind != ActionKind::KeyAlias && kind != ActionKind::DeviceAlias && kind != ActionKind::ButtonAlias) continue;
    const auto* alias = static_cast<const CDovAlias*>(a);
    switch (kind) {
      case ActionKind::KeyAlias: out->keyAliases.push_back(alias->GetDevice() ? alias->GetDevice()->GetName() : "?"); break;
      case ActionKind::DeviceAlias:
        out->deviceAliases.push_back(alias->GetDevice() ? alias->GetDevice()->GetName() : "?");
        break;
      case ActionKind::ButtonAlias: {
        const CDovPanel* p = alias->GetButtonPanel();
        out->buttonAliases.push_back(p && p->GetGroup() ? p->GetGroup()->GetName() : "?");
        break;
      }
      default: break;
    }
  }
  const JumpTarget t = list->GetJumpTarget();
  if (t.IsPanel()) out->jumps.push_back(t.GetPanel()->GetGroup() ? t.GetPanel()->GetGroup()->GetName() : "?");
}

void CollectFrame(const CDovFrame* frame, LinkTargets* out) {
  for (int z = 0; z < frame->GetChildCount(); ++z) {
    const CDovItem* child = frame->GetChild(frame->GetChildSlot(z));
    if (child->GetKind() == kItemButton) CollectList(static_cast<const CDovButton*>(child)->GetActionList(), out);
    else CollectFrame(static_cast<const CDovFrame*>(child), out);
  }
}

LinkTargets TargetsInFile(const std::vector<uint8_t>& bytes) {
  LinkTargets out;
  ReadResult r = ReadConfig(bytes);
  EXPECT_EQ(r.result, kKVFOk);
  for (const auto& section : r.groups.section) {
    for (const CDovDevice* g : section) {
      CollectList(g->GetActionList(), &out);
      for (int k = 0; k < CDovDevice::kKeyCount; ++k) CollectList(g->GetKeyActionList(k), &out);
      for (const CDovPanel* p : g->Panels()) CollectFrame(p, &out);
    }
  }
  return out;
}

bool Names(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A group deleted, another added with a panel: what led to the deleted group leads nowhere, never to
// the new group (saved right after the Delete, and again after the Add), in a colour and a grey file.
TEST(EditUndo, WhatLedToADeletedGroupNeverLeadsToTheGroupAddedAfterIt) {
  struct Case {
    const char* item;   // the deleted group
    const char* added;  // the new group's name
    bool device;
    int row;
    const char* fixture;
  };
  const Case cases[] = {
      {"TV", "device", true, kRowZandor, "rich_60301.kvf"},
      {"Macros", "group", false, kRowZandor, "rich_60301.kvf"},
      {"TV", "device", true, kRowVelmar, "rich_60001.kvf"},
      {"Macros", "group", false, kRowVelmar, "rich_60001.kvf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.item);
    EditedFile f(c.row, c.fixture);
    ASSERT_NE(f.doc, nullptr);
    LinkEverything(f);
    const LinkTargets linked = TargetsInFile(f.Save());
    const std::string deleted = c.device ? "TV" : "Macros";
    // Each kind leads to the group before the Delete.
    if (c.device) {
      EXPECT_TRUE(Names(linked.keyAliases, "TV"));
      EXPECT_TRUE(Names(linked.deviceAliases, "TV"));
    } else {
      EXPECT_TRUE(Names(linked.keyAliases, "Macros"));
      EXPECT_TRUE(Names(linked.buttonAliases, "Macros"));
    }
    EXPECT_TRUE(Names(linked.jumps, deleted));

    f.SelectItem(c.item);
    f.controller.OnDelete();
    for (int step = 0; step < 2; ++step) {
      if (step == 1) {
        if (c.device) f.controller.OnAddDevice();
        else f.controller.OnAddMacroGroup();
        f.SelectItem(c.added);
        f.controller.OnAddPanel();
        // The new group gets what the deleted one had: a list of its own and key lists.
        CDovDevice* added = f.Group(c.added);
        ASSERT_NE(added, nullptr);
        for (int k = 0; k < CDovDevice::kKeyCount; ++k) {
          auto* list = new CDovActionList;
          list->Insert(new CDovDelay(100));
          added->SetKeyActionList(k, list);
        }
        auto* own = new CDovActionList;
        own->Insert(new CDovDelay(100));
        added->SetActionList(own);
        CDovPanel* panel = PanelNamed(added, "added");
        ASSERT_NE(panel, nullptr);
        AddButton(panel, "B", 0, 0);
      }
      SCOPED_TRACE(step ? "after the Add" : "after the Delete");
      const LinkTargets saved = TargetsInFile(f.Save());
      for (const std::string& name : {deleted, std::string(c.added), std::string("?")}) {
        EXPECT_FALSE(Names(saved.keyAliases, name)) << name;
        EXPECT_FALSE(Names(saved.deviceAliases, name)) << name;
        EXPECT_FALSE(Names(saved.buttonAliases, name)) << name;
        EXPECT_FALSE(Names(saved.jumps, name)) << name;
      }
    }
  }
}

// The same for a button: Timer deleted in its panel view, a button added there in its place.
TEST(EditUndo, WhatLedToADeletedButtonNeverLeadsToTheButtonAddedAfterIt) {
  EditedFile f;
  ASSERT_NE(f.doc, nullptr);
  LinkEverything(f);
  ASSERT_TRUE(Names(TargetsInFile(f.Save()).buttonAliases, "TV"));  // "more" leads to Timer
  PanelView& view = f.View("TV", "tv");
  view.Select("Timer");
  ASSERT_TRUE(view.editor->Delete());
  ASSERT_TRUE(view.editor->AddButton());
  auto* added = static_cast<CDovButton*>(view.editor->Selected());
  ASSERT_NE(added, nullptr);
  auto* list = new CDovActionList;
  list->Insert(new CDovDelay(100));
  added->SetActionList(list);
  EXPECT_FALSE(Names(TargetsInFile(f.Save()).buttonAliases, "TV"));
}

// ---- A frame's move and resize run ----

// A frame resized from its left or top edge keeps its children where they are on the panel; Undo of
// the run puts the frame and its children back.
TEST(EditUndo, UndoOfAFramesResizeRunPutsItsChildrenBack) {
  struct Case {
    const char* name;
    std::function<void(PanelView&)> run;
  };
  // Grp is at 0,100 (100 x 50) on panel "home"; its left edge is pressed at x 2, its top edge at y 102.
  // A run lasts from a press on the element to the next press, keys included.
  const Case runs[] = {
      {"left edge by mouse", [](PanelView& v) { v.Drag(2, 125, 60, 0); }},
      {"top edge by mouse", [](PanelView& v) { v.Drag(60, 102, 0, 30); }},
      {"left and top by Shift+arrows",
       [](PanelView& v) {
         v.Keys(Key::Right, 3, Shift());
         v.Keys(Key::Down, 2, Shift());
       }},
      {"the left edge by mouse, then a move by arrows",
       [](PanelView& v) {
         v.Drag(2, 125, 20, 0);
         v.Keys(Key::Right, 4, {});
         v.Keys(Key::Down, 2, {});
       }},
  };
  for (bool nested : {false, true}) {
    for (const Case& c : runs) {
      SCOPED_TRACE(std::string(c.name) + (nested ? ", frame in a frame" : ", frame with a button"));
      EditedFile f;
      ASSERT_NE(f.doc, nullptr);
      CDovPanel* home = f.Panel("Home", "home");
      CDovFrame* grp = static_cast<CDovFrame*>(ElementLabelled(home, "Grp"));
      if (nested) {
        // Grp holds a frame at 40,10 that holds a button.
        auto* inner = new CDovFrame(50, 30);
        inner->SetLabel("Inner");
        AddButton(inner, "In", 5, 5);
        grp->AddChild(inner, 40, 10);
      }
      const std::vector<uint8_t> before = f.Save();
      if (!nested) {
        EXPECT_EQ(HexDump(before), HexDump(ReadFileBytes(Fixture("kvf/rich_60301.kvf"))));
      }
      PanelView& view = f.View("Home", "home");
      view.Select("Grp");
      c.run(view);
      EXPECT_NE(HexDump(f.Save()), HexDump(before)) << "the run changed nothing";
      ASSERT_FALSE(f.doc->modified);
      ASSERT_EQ(f.undo.GetKind(), kUndoMoveElement);
      f.PanelUndo(view);
      EXPECT_TRUE(f.doc->modified);  // the file just saved holds the run
      EXPECT_EQ(HexDump(f.Save()), HexDump(before));
      EXPECT_EQ(view.editor->SelectionRect().x, 0);
      EXPECT_EQ(view.editor->SelectionRect().y, 100);
    }
  }
}

}  // namespace
}  // namespace kestro::test
