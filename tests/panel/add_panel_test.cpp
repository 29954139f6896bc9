// Add Panel: blank or template copy, its place in the group, its name, the views told, the undo kind.

#include <gtest/gtest.h>

#include <memory>

#include "fakes/fake_model_context.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/undo_buffer.h"
#include "kestro/panel/add_panel.h"

namespace kestro::test {
namespace {

// A tree with no items: enough for the buffer to record a tree kind.
class NoTree : public IUndoTree {
 public:
  // Item handles are answered with 0, standing for no item, so the buffer finds no root, selection
  // or relatives.
  UndoTreeItem GetRoot(int) const override { return 0; }
  UndoTreeItem GetSelection() const override { return 0; }
  void SelectItem(UndoTreeItem) override {}
  UndoTreeItem GetParent(UndoTreeItem) const override { return 0; }
  UndoTreeItem GetFirstChild(UndoTreeItem) const override { return 0; }
  UndoTreeItem GetNextSibling(UndoTreeItem) const override { return 0; }
  UndoTreeItem GetPrevSibling(UndoTreeItem) const override { return 0; }
  void* GetItemData(UndoTreeItem) const override { return nullptr; }
  void DeleteItem(UndoTreeItem) override {}
  void Collapse(UndoTreeItem) override {}
  void RefreshItemText(UndoTreeItem) override {}
  UndoTreeItem GetCurrentGroupItem() const override { return 0; }
  // The changing calls can be empty because these tests record an edit but never undo it.
  void AddGroup(int, CDovDevice*) override {}
  void RemoveGroup(int, CDovDevice*) override {}
  void MoveGroup(int, CDovDevice*, CDovDevice*, int) override {}
  void UpdateViews(int, void*) override {}
  void MarkModified() override {}
  void UpdatePanelTitle(CDovPanel*) override {}
};

// One group with two panels, a template panel, and a request that ties them together. The
// callbacks capture this, so the request is only usable while the fixture lives at the same
// address.
struct AddPanelFixture {
  AddPanelFixture() {
    undo.SetTree(&tree);
    first = new CDovPanel(240, 219);
    second = new CDovPanel(240, 219);
    group->AddPanel(first, nullptr, false);
    group->AddPanel(second, nullptr, false);
    model = RefPtr<CDovPanel>(new CDovPanel(240, 219));
    // The single button tells a template copy, with one child, from a blank panel with none.
    model->AddChild(new CDovButton(48, 36), 5, 5);
    request.sections[1] = {group.get()};
    request.group = group.get();
    request.screenHeight = 219;
    // Only section 1 has a template, and the group is listed in section 1, so a copy appears only
    // when the group's section is found correctly.
    request.templatePanel = [this](int section) { return section == 1 ? model.get() : nullptr; };
    request.announce = [this](CDovPanel* p) { announced.push_back(p); };
  }
  FakeModelHost host;
  std::unique_ptr<CDovDevice> group = std::make_unique<CDovDevice>(1);
  CDovPanel* first;
  CDovPanel* second;
  RefPtr<CDovPanel> model;
  panel::NewPanelRequest request;
  std::vector<CDovPanel*> announced;
  NoTree tree;
  // Declared after the tree so that it is destroyed before the tree it points to.
  CUndoBuffer undo;
};

TEST(AddPanel, TemplateCopyOrBlankAfterTheSelectedPanel) {
  struct Case {
    bool blank;
    bool selectFirst;
    int children;
    // Expected index of the new panel. With first selected at index 0 it goes to 1, pushing second
    // to 2; with no selection it goes to the end, at 2.
    size_t position;
  } cases[] = {{false, true, 1, 1}, {true, true, 0, 1}, {false, false, 1, 2}};
  for (const Case& c : cases) {
    AddPanelFixture f;
    f.request.blank = c.blank;
    f.request.selected = c.selectFirst ? f.first : nullptr;
    CDovPanel* added = panel::AddNewPanel(f.request, f.undo);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetChildCount(), c.children);
    EXPECT_EQ(added->GetHeight(), 219);
    EXPECT_EQ(added->GetName(), "panel");
    ASSERT_EQ(f.group->Panels().size(), 3u);
    EXPECT_EQ(f.group->Panels()[c.position], added);
    // Comparing the whole list also shows that the panel was announced exactly once.
    EXPECT_EQ(f.announced, std::vector<CDovPanel*>{added});
    EXPECT_EQ(f.undo.GetKind(), kUndoAddPanel);
  }
}

TEST(AddPanel, AGroupInNoSectionGetsABlankPanelAndNoGroupNothing) {
  AddPanelFixture f;
  // The group is still the request's target but no section lists it, so no template applies and
  // the panel comes out without children.
  f.request.sections[1].clear();
  CDovPanel* added = panel::AddNewPanel(f.request, f.undo);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetChildCount(), 0);
  AddPanelFixture g;
  // Without a group the result is null, and neither an undo record nor an announcement may be left
  // behind.
  g.request.group = nullptr;
  EXPECT_EQ(panel::AddNewPanel(g.request, g.undo), nullptr);
  EXPECT_FALSE(g.undo.CanUndo());
  EXPECT_TRUE(g.announced.empty());
}

}  // namespace
}  // namespace kestro::test
