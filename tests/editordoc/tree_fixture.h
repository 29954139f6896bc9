/*
 * Keeps the items of a tree control in memory and sets up a small document shown through the real
 * tree controller, so a test can compare the items with the document. TreeWorld fills the document
 * first and then has the controller rebuild; the controller works through the ITreeControl calls
 * of FakeTree, and tests read the result through Item, Find, ChildTexts and node. Item handles are
 * plain numbers, with 0 standing for both "no item" and the invisible root above the top-level
 * items. Parent links and child lists describe the same structure twice, so insertion and deletion
 * must update both.
 */
#pragma once
// The configuration tree without windows for the controller tests: a tree of items in memory and a
// small configuration shown in it.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "editordoc/doc_fixture.h"
#include "kestro/app/kvf_tree.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro::test {

using app::KVFTreeController;
using app::TreeInsert;
using app::TreeItem;

// A tree of items in memory.
class FakeTree : public app::ITreeControl {
 public:
  struct Node {
    TreeItem parent = 0;
    std::vector<TreeItem> children;
    std::string text;
    int image = -1;
    void* data = nullptr;
    bool expanded = false;
  };

  void DeleteAllItems() override {
    nodes_.clear();
    roots_.clear();
    selection_ = 0;
  }
  TreeItem InsertItem(TreeItem parent, TreeInsert where, const std::string& text, int image, void* data) override {
    // Handles count up from 101 and DeleteAllItems does not reset them, so a handle kept from
    // before a rebuild can't match a new item.
    const TreeItem id = ++next_;
    nodes_[id] = Node{parent, {}, text, image, data};
    auto& list = MutableChildren(parent);
    switch (where.kind) {
      case TreeInsert::First: list.insert(list.begin(), id); break;
      case TreeInsert::Last: list.push_back(id); break;
      case TreeInsert::After: {
        auto it = std::find(list.begin(), list.end(), where.after);
        // An unknown sibling appends the item instead: with children {101, 102}, inserting after
        // 101 gives {101, 103, 102}, after 999 gives {101, 102, 103}.
        list.insert(it == list.end() ? list.end() : it + 1, id);
        break;
      }
    }
    return id;
  }
  // Deleting the selected item or one above it leaves no selection.
  void DeleteItem(TreeItem item) override {
    // Works on a copy, because each recursive call erases its item from this very child list. The
    // item must exist and be listed under its parent.
    for (TreeItem c : std::vector<TreeItem>(nodes_[item].children)) DeleteItem(c);
    if (selection_ == item) selection_ = 0;
    auto& list = MutableChildren(nodes_[item].parent);
    list.erase(std::find(list.begin(), list.end(), item));
    // Goes last: the children and the parent link are read from this node above.
    nodes_.erase(item);
  }
  TreeItem GetParent(TreeItem item) const override { return Has(item) ? nodes_.at(item).parent : 0; }
  TreeItem GetFirstChild(TreeItem item) const override {
    const auto& list = Children(item);
    return list.empty() ? 0 : list.front();
  }
  TreeItem GetNextSibling(TreeItem item) const override { return Sibling(item, +1); }
  TreeItem GetPrevSibling(TreeItem item) const override { return Sibling(item, -1); }
  void* GetItemData(TreeItem item) const override { return Has(item) ? nodes_.at(item).data : nullptr; }
  std::string GetItemText(TreeItem item) const override { return Has(item) ? nodes_.at(item).text : ""; }
  void SetItemText(TreeItem item, const std::string& text) override { nodes_[item].text = text; }
  TreeItem GetSelection() const override { return selection_; }
  void SelectItem(TreeItem item) override { selection_ = item; }
  void Redraw() override { ++redraws; }
  bool IsExpanded(TreeItem item) const override { return Has(item) && nodes_.at(item).expanded; }
  void Expand(TreeItem item) override {
    if (Has(item)) nodes_[item].expanded = true;
  }
  void Collapse(TreeItem item) override {
    if (Has(item)) nodes_[item].expanded = false;
  }

  // Throws std::out_of_range for an unknown handle, unlike the getters above, which answer 0,
  // null, empty or false.
  const Node& node(TreeItem item) const { return nodes_.at(item); }
  const std::vector<TreeItem>& Children(TreeItem item) const {
    // Static, since the function returns a reference that must outlive the call.
    static const std::vector<TreeItem> kNone;
    if (item == 0) return roots_;
    auto it = nodes_.find(item);
    return it == nodes_.end() ? kNone : it->second.children;
  }
  std::vector<std::string> ChildTexts(TreeItem item) const {
    std::vector<std::string> texts;
    for (TreeItem c : Children(item)) texts.push_back(nodes_.at(c).text);
    return texts;
  }
  // The first item with the text (depth first).
  TreeItem Find(const std::string& text, TreeItem under = 0) const {
    for (TreeItem c : Children(under)) {
      if (nodes_.at(c).text == text) return c;
      // Works as a test because 0 means not found; a whole branch is searched before the next
      // sibling.
      if (TreeItem found = Find(text, c)) return found;
    }
    return 0;
  }
  int redraws = 0;

 private:
  bool Has(TreeItem item) const { return nodes_.count(item) != 0; }
  std::vector<TreeItem>& MutableChildren(TreeItem item) { return item == 0 ? roots_ : nodes_[item].children; }
  TreeItem Sibling(TreeItem item, int step) const {
    if (!Has(item)) return 0;
    const auto& list = Children(nodes_.at(item).parent);
    auto it = std::find(list.begin(), list.end(), item);
    // Signed, so that stepping back from the first item gives -1 and not a huge number. In a list
    // of three, indexes -1 and 3 both yield 0.
    const long index = (it - list.begin()) + step;
    return index < 0 || index >= static_cast<long>(list.size()) ? 0 : list[static_cast<size_t>(index)];
  }

  std::map<TreeItem, Node> nodes_;
  std::vector<TreeItem> roots_;
  TreeItem next_ = 100;
  TreeItem selection_ = 0;
};

// A configuration: home group "Home" with panels h1, h2; devices TV (panels t1, [t2] hidden) and
// "Radio" (no panels); macro group "Macros" with panel m1.
struct TreeWorld {
  TreeWorld() : world(kRowZandor), controller(tree) {
    doc = world.New();
    home = doc->FirstHomeGroup();
    home->SetName("Home");
    h1 = AddPanel(home, "h1");
    h2 = AddPanel(home, "h2");
    tv = doc->NewDevice(1);
    tv->SetName("TV");
    t1 = AddPanel(tv, "t1");
    t2 = AddPanel(tv, "t2");
    t2->SetHidden(true);
    radio = doc->NewDevice(1);
    radio->SetName("Radio");
    macros = doc->NewMacroGroup(2);
    macros->SetName("Macros");
    m1 = AddPanel(macros, "m1");
    // Handed over once all groups and panels exist, so Rebuild works on the complete document.
    controller.SetDocument(doc);
    controller.Rebuild();
  }
  CDovPanel* AddPanel(CDovDevice* group, const std::string& name) {
    auto* p = new CDovPanel(240, 219);
    p->SetName(name);
    group->AddPanel(p, nullptr, false);
    return p;
  }
  // Matches the whole text and gives 0 when no item shows it; the names used here are all
  // different, so the first match is the only one.
  TreeItem Item(const std::string& text) const { return tree.Find(text); }

  DocWorld world;
  // Declared before the controller, which is constructed with it and is destroyed first.
  FakeTree tree;
  KVFTreeController controller;
  TestDocument* doc = nullptr;
  CDovDevice *home, *tv, *radio, *macros;
  CDovPanel *h1, *h2, *t1, *t2, *m1;
};

}  // namespace kestro::test
