// Devices and groups: decorated names, panel list, lists and labels of hard keys, and cloning with
// jumps that lead into the copy.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fakes/fake_model_context.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/ref_counted.h"
#include "model_test_util.h"

namespace kestro {
namespace {

using test::FakeModelHost;

// Exercises CDovDevice as the holder of a group: its shown name, the captions of its panels, its
// ordered panel list, its key lists and labels, its icons and its cloning. A FakeModelHost has to
// exist first, because its model row decides the key layout and its scope counts the modified
// marks. Most checks read reference counts, so a list, icon or panel taken once too often shows up
// as a wrong number. CloneFixture builds a group full of jumps, and the tests on it compare a copy
// with its source.
TEST(Device, DecoratedNames) {
  FakeModelHost host;
  struct Case {
    bool readOnly, separator, needsProgramming, isTemplate, timer;
    const char* shown;
  };
  const Case cases[] = {
      {false, false, false, false, false, "X"},  {true, false, false, false, false, "*X"},
      {false, true, false, false, false, "-X"},  {false, false, true, false, false, "+X"},
      {false, false, false, true, false, "(X)"}, {false, false, false, false, true, "<X>"},
      {true, false, false, true, true, "*(<X>)"}, {true, true, true, true, true, "*-+(<X>)"},
  };
  // The last row fixes the nesting when every flag is set: star, minus and plus stand in that
  // order outside the parentheses, which in turn enclose the angle brackets. The plain name must
  // stay "X" under every flag.
  for (const Case& c : cases) {
    CDovDevice d;
    d.SetName("X");
    d.SetReadOnly(c.readOnly);
    d.SetSeparator(c.separator);
    d.SetNeedsProgramming(c.needsProgramming);
    d.SetTemplate(c.isTemplate);
    d.SetTimerGroup(c.timer);
    EXPECT_EQ(d.GetDisplayName(), c.shown);
    EXPECT_EQ(d.GetName(), "X");
  }
  // Clearing a flag has to take its mark away again, so "-TV" returns to "TV" while the stored
  // name never changes.
  CDovDevice tv(1);
  tv.SetName("TV");
  tv.SetSeparator(true);
  EXPECT_EQ(tv.GetDisplayName(), "-TV");
  EXPECT_EQ(tv.GetName(), "TV");
  tv.SetSeparator(false);
  EXPECT_EQ(tv.GetDisplayName(), "TV");
}

// A caption is the group's name, " - " and the panel's name. The panels are not touched after
// AddPanel, so the new captions can only come from the group passing its rename on to them.
TEST(Device, RenamingRebuildsPanelCaptions) {
  FakeModelHost host;
  CDovDevice group;
  group.SetName("Den");
  auto* a = new CDovPanel(240, 200);
  a->SetName("Main");
  auto* b = new CDovPanel(240, 200);
  b->SetName("More");
  group.AddPanel(a);
  group.AddPanel(b);
  EXPECT_EQ(a->GetCaption(), "Den - Main");
  group.SetName("Living");
  EXPECT_EQ(a->GetCaption(), "Living - Main");
  EXPECT_EQ(b->GetCaption(), "Living - More");
  group.SetTemplate(true);  // captions use the plain name
  EXPECT_EQ(b->GetCaption(), "Living - More");
}

TEST(Device, PanelListOrderAndModifiedMarks) {
  FakeModelHost host;
  CDovDevice tv, other;
  // These RefPtrs add one reference to the list's own, which gives the count of 2 below and keeps
  // a removed panel alive so that it can still be inspected.
  RefPtr<CDovPanel> a(new CDovPanel(240, 200)), b(new CDovPanel(240, 200)), c(new CDovPanel(240, 200));
  RefPtr<CDovPanel> foreign(new CDovPanel(240, 200));
  other.AddPanel(foreign.get(), nullptr, false);

  // A null panel is ignored and does not count as a change.
  tv.AddPanel(nullptr);
  EXPECT_EQ(host.scope.modifiedCount, 0);
  // With false as the third argument the panel is added without a modified mark.
  tv.AddPanel(a.get(), nullptr, false);
  EXPECT_EQ(host.scope.modifiedCount, 0);
  // Without the third argument the change is counted, so the count goes from 0 to 1.
  tv.AddPanel(b.get(), foreign.get());  // `before` of another group: appended
  EXPECT_EQ(host.scope.modifiedCount, 1);
  tv.AddPanel(c.get(), b.get());
  EXPECT_EQ(tv.Panels(), (std::vector<CDovPanel*>{a.get(), c.get(), b.get()}));
  EXPECT_EQ(a->GetGroup(), &tv);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_TRUE(tv.ContainsPanel(c.get()));
  EXPECT_FALSE(tv.ContainsPanel(foreign.get()));

  // A null `before` moves the panel to the end: a, c, b becomes c, b, a. The next move puts it
  // back in front of c.
  tv.MovePanel(a.get(), nullptr);
  EXPECT_EQ(tv.Panels(), (std::vector<CDovPanel*>{c.get(), b.get(), a.get()}));
  tv.MovePanel(a.get(), c.get());
  EXPECT_EQ(tv.Panels(), (std::vector<CDovPanel*>{a.get(), c.get(), b.get()}));

  // Nested iteration through the saved position.
  tv.ResetPanelIterator();
  EXPECT_EQ(tv.GetNextPanel(), a.get());
  // The position is saved after a was returned, so it stands for the next panel, c. The inner loop
  // runs to the end of the list, and without restoring the position the outer walk would end there
  // too.
  const size_t saved = tv.GetPanelPosition();
  tv.ResetPanelIterator();
  while (tv.GetNextPanel()) {
  }
  tv.SetPanelPosition(saved);
  EXPECT_EQ(tv.GetNextPanel(), c.get());
  EXPECT_EQ(tv.GetNextPanel(), b.get());
  EXPECT_EQ(tv.GetNextPanel(), nullptr);

  // Taken afresh, so the check on the removal does not depend on how many marks the moves above
  // left.
  const int marks = host.scope.modifiedCount;
  tv.RemovePanel(c.get());
  EXPECT_EQ(host.scope.modifiedCount, marks + 1);
  EXPECT_EQ(c->GetRefCount(), 1);
  EXPECT_EQ(c->GetGroup(), nullptr);
  // The foreign panel keeps both references, that of its RefPtr and that of the other group.
  tv.RemovePanel(foreign.get());  // not in the list
  EXPECT_EQ(foreign->GetRefCount(), 2);
  EXPECT_EQ(tv.Panels().size(), 2u);
}

// AddPanel with the same default arguments counts one change in the test above; here the host is
// built with false and the count stays 0.
TEST(Device, NoConfigurationOpenMarksNothing) {
  FakeModelHost host(3, false);
  CDovDevice tv;
  tv.AddPanel(new CDovPanel(240, 100));
  EXPECT_EQ(host.scope.modifiedCount, 0);
}

// A label stored in the device wins over the one of the current model's layout.
TEST(Device, HardKeyListsAndLabels) {
  FakeModelHost host(1);  // Quorin: "LEFT", "RIGHT", ... seven keys
  CDovDevice tv;
  EXPECT_EQ(tv.GetKeyLabel(0), "LEFT");
  EXPECT_EQ(tv.GetKeyLabel(6), "MUTE");
  EXPECT_EQ(tv.GetKeyLabel(7), "");  // past the layout's keys
  tv.SetKeyLabel(0, "Menu");
  EXPECT_EQ(tv.GetKeyLabel(0), "Menu");
  EXPECT_EQ(tv.GetStoredKeyLabel(0), "Menu");
  // An empty stored label means "use the layout's", so a key cannot be blanked this way.
  tv.SetKeyLabel(0, "");
  EXPECT_EQ(tv.GetKeyLabel(0), "LEFT");
  EXPECT_EQ(tv.GetStoredKeyLabel(0), "");
  EXPECT_EQ(tv.GetKeyLabel(16), "");
  EXPECT_EQ(tv.GetKeyLabel(-1), "");

  // The device itself is not touched here: unstored labels are looked up by the current model at
  // each call, so a change of row shows at once.
  host.context.SetModelRow(3);  // Zandor
  EXPECT_EQ(tv.GetKeyLabel(0), "Left");
  EXPECT_EQ(tv.GetKeyLabel(8), "Most Right");
  host.context.SetModelRow(7);  // Gantor, model id 7: the Marvix layout
  EXPECT_EQ(tv.GetKeyLabel(13), "CUR DOWN");
  host.context.SetModelRow(0);  // no layout of model id 0: the first layout
  EXPECT_EQ(tv.GetKeyLabel(1), "RIGHT");

  RefPtr<CDovActionList> list(new CDovActionList);
  tv.SetKeyActionList(15, list.get());
  EXPECT_EQ(tv.GetKeyActionList(15), list.get());
  // Key indexes run from 0 to 15. Setting 16 or -1 is ignored and takes no reference, so the count
  // stays at 2: the RefPtr and key 15.
  tv.SetKeyActionList(16, list.get());
  tv.SetKeyActionList(-1, list.get());
  EXPECT_EQ(list->GetRefCount(), 2);
  EXPECT_EQ(tv.GetKeyActionList(16), nullptr);
  tv.SetActionList(list.get());
  // Setting the same list again must not add a reference: 3 is the RefPtr, key 15 and the device's
  // own list.
  tv.SetActionList(list.get());
  EXPECT_EQ(list->GetRefCount(), 3);
}

TEST(Device, IconsAreSharedByReference) {
  FakeModelHost host;
  RefPtr<CDovBitmap> icon = test::MakeBitmap(32, 32);
  {
    CDovDevice tv;
    tv.SetIcon(0, icon.get());
    // 3 modulo 2 is slot 1, so both slots now hold the icon and the count is 3 with the RefPtr.
    tv.SetIcon(3, icon.get());  // index modulo 2
    EXPECT_EQ(tv.GetIcon(1), icon.get());
    EXPECT_EQ(icon->GetRefCount(), 3);
    std::unique_ptr<CDovDevice> copy(tv.Clone());
    EXPECT_EQ(copy->GetIcon(0), icon.get());
    // The copy shares the bitmap instead of duplicating it; its two slots raise the count from 3
    // to 5.
    EXPECT_EQ(icon->GetRefCount(), 5);
  }
  EXPECT_EQ(icon->GetRefCount(), 1);
}

// A device whose panel A holds a button jumping to its panel B (by a jump action and by the list's
// own target); its own list and a key list jump to B as well, and to a panel of another group.
struct CloneFixture : ::testing::Test {
  explicit CloneFixture(int row = 3) : host(row) {}

  // Members are built in this order, so the host must come first: a panel's constructor already
  // clamps its size to the current model's screen.
  FakeModelHost host;
  CDovDevice tv, elsewhere;
  // Plain pointers for the checks; SetUp hands the panels to their groups and the button to a
  // frame, which hold the references.
  CDovPanel* a = new CDovPanel(240, 200);
  CDovPanel* b = new CDovPanel(240, 200);
  CDovPanel* far = new CDovPanel(240, 200);
  CDovButton* button = new CDovButton(20, 20);

  void SetUp() override {
    tv.SetName("TV");
    tv.SetTemplate(true);
    tv.SetRFSetting(5);
    tv.SetExtraWord(0xA5A5);
    tv.SetKeyLabel(2, "Guide");
    a->SetName("A");
    b->SetName("B");
    b->SetHidden(true);
    elsewhere.AddPanel(far, nullptr, false);

    auto* list = new CDovActionList;
    list->Insert(new CDovJump(b));
    list->SetJumpTarget(b);
    button->SetActionList(list);
    // The button sits one frame deep, so a clone has to go through nested frames to redirect its
    // jumps.
    auto* frame = new CDovFrame(100, 100);
    frame->AddChild(button, 0, 0);
    a->AddChild(frame, 10, 10);
    tv.AddPanel(a, nullptr, false);
    tv.AddPanel(b, nullptr, false);

    auto* own = new CDovActionList;
    own->Insert(new CDovJump(b));
    // This target lies outside the cloned group and has no counterpart in the copy.
    own->Insert(new CDovJump(far));
    own->SetJumpTarget(a);
    tv.SetActionList(own);
    auto* key = new CDovActionList;
    key->Insert(new CDovJump(a));
    tv.SetKeyActionList(4, key);
  }

  // The cast is unchecked: action i must be a jump.
  static CDovPanel* JumpOf(const CDovActionList* list, int i) {
    return static_cast<const CDovJump*>(list->Actions()[i])->GetTarget().GetPanel();
  }
  // Takes the backmost child of the panel as a frame and that frame's backmost child as a button,
  // without checks. This fits only the nesting that SetUp builds.
  static CDovButton* ButtonOf(const CDovPanel* panel) {
    auto* frame = static_cast<CDovFrame*>(panel->GetChild(panel->GetChildSlot(0)));
    return static_cast<CDovButton*>(frame->GetChild(frame->GetChildSlot(0)));
  }
};

TEST_F(CloneFixture, JumpsLeadIntoTheCopyWhileTheSourceKeepsItsOwn) {
  const int marks = host.scope.modifiedCount;
  std::unique_ptr<CDovDevice> copy(tv.Clone());
  // Cloning is not a change to the configuration and leaves no mark.
  EXPECT_EQ(host.scope.modifiedCount, marks);

  EXPECT_EQ(copy->GetName(), "TV");
  EXPECT_EQ(copy->GetDisplayName(), "(TV)");
  EXPECT_EQ(copy->GetRFSetting(), 5);
  EXPECT_EQ(copy->GetExtraWord(), 0xA5A5u);
  EXPECT_EQ(copy->GetStoredKeyLabel(2), "Guide");
  ASSERT_EQ(copy->Panels().size(), 2u);
  CDovPanel* ca = copy->Panels()[0];
  CDovPanel* cb = copy->Panels()[1];
  EXPECT_NE(ca, a);
  EXPECT_NE(cb, b);
  EXPECT_EQ(ca->GetGroup(), copy.get());
  EXPECT_EQ(ca->GetRefCount(), 1);
  EXPECT_EQ(cb->GetCaption(), "TV - B");
  EXPECT_EQ(cb->GetDisplayName(), "[B]");

  // The copy's button, own list and key list lead to the copied panels; other groups' panels stay.
  CDovButton* cbutton = ButtonOf(ca);
  ASSERT_NE(cbutton, button);
  EXPECT_EQ(JumpOf(cbutton->GetActionList(), 0), cb);
  EXPECT_EQ(cbutton->GetActionList()->GetJumpTarget().GetPanel(), cb);
  // If the lists were shared, redirecting the copy's jumps would redirect the source's too.
  ASSERT_NE(copy->GetActionList(), tv.GetActionList());
  EXPECT_EQ(JumpOf(copy->GetActionList(), 0), cb);
  EXPECT_EQ(JumpOf(copy->GetActionList(), 1), far);
  EXPECT_EQ(copy->GetActionList()->GetJumpTarget().GetPanel(), ca);
  ASSERT_NE(copy->GetKeyActionList(4), tv.GetKeyActionList(4));
  EXPECT_EQ(JumpOf(copy->GetKeyActionList(4), 0), ca);
  EXPECT_EQ(copy->GetKeyActionList(3), nullptr);

  // The source keeps its own jumps.
  EXPECT_EQ(JumpOf(button->GetActionList(), 0), b);
  EXPECT_EQ(button->GetActionList()->GetJumpTarget().GetPanel(), b);
  EXPECT_EQ(JumpOf(tv.GetActionList(), 0), b);
  EXPECT_EQ(JumpOf(tv.GetActionList(), 1), far);
  EXPECT_EQ(tv.GetActionList()->GetJumpTarget().GetPanel(), a);
  EXPECT_EQ(JumpOf(tv.GetKeyActionList(4), 0), a);
  EXPECT_EQ(a->GetGroup(), &tv);
}

struct JumpModelCloneFixture : CloneFixture {
  JumpModelCloneFixture() : CloneFixture(10) {}  // Farvel: lists carry their target as a jump action
};

TEST_F(JumpModelCloneFixture, ConvertedJumpTargetsLeadIntoTheCopy) {
  std::unique_ptr<CDovDevice> copy(tv.Clone());
  CDovPanel* ca = copy->Panels()[0];
  CDovPanel* cb = copy->Panels()[1];
  const CDovActionList* own = copy->GetActionList();
  // Two actions plus the list's own target, which the copy carries as a jump at index 2; the
  // separate target is then empty. The button's list grows from 1 to 2 in the same way.
  ASSERT_EQ(own->Count(), 3);
  EXPECT_EQ(JumpOf(own, 2), ca);
  EXPECT_TRUE(own->GetJumpTarget().IsNone());
  const CDovActionList* buttonList = ButtonOf(ca)->GetActionList();
  ASSERT_EQ(buttonList->Count(), 2);
  EXPECT_EQ(JumpOf(buttonList, 1), cb);
  // The source has the same model row and still holds 2 actions and its separate target, so the
  // conversion belongs to the copy alone.
  EXPECT_EQ(tv.GetActionList()->Count(), 2);
  EXPECT_EQ(tv.GetActionList()->GetJumpTarget().GetPanel(), a);
}

// A missing list stays null in the copy and does not become an empty one.
TEST_F(CloneFixture, CopyWithoutPanelsOrLists) {
  CDovDevice empty;
  empty.SetName("Macro");
  std::unique_ptr<CDovDevice> copy(empty.Clone());
  EXPECT_EQ(copy->GetName(), "Macro");
  EXPECT_TRUE(copy->Panels().empty());
  EXPECT_EQ(copy->GetActionList(), nullptr);
}

}  // namespace
}  // namespace kestro
