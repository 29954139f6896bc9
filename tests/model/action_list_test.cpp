// Action lists: capacity and order, IR code references, jump remapping, cycle tests, removal of
// circular aliases and the copy rules.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "fakes/fake_model_context.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/ref_counted.h"

namespace kestro {
namespace {

constexpr int kGreyJumpModelRow = 10;  // Farvel: grey, 219 lines, jump actions
constexpr int kColourNoJumpRow = 3;    // Zandor

// All kCodeBytes bytes are zero, so two codes made here differ at most by name. The result is a
// raw pointer, which the tests put straight into a RefPtr.
CDovIRCode* NewCode(const char* name = "code") {
  std::vector<uint8_t> r(CDovIRCode::kCodeBytes, 0);
  return new CDovIRCode(r.data(), name, true);
}

// Reduces a list to the kinds of its actions in order, so a clone can be compared with its source
// although the two hold different objects.
std::vector<ActionKind> Kinds(const CDovActionList& list) {
  std::vector<ActionKind> out;
  for (const CDovAction* a : list.Actions()) out.push_back(a->GetKind());
  return out;
}

TEST(ActionList, HoldsAtMost255Actions) {
  RefPtr<CDovActionList> list(new CDovActionList);
  // Delays 0 to 253 make 254 actions, one below the limit, so CanAdd() must still be true before
  // the next Insert().
  for (int i = 0; i < 254; ++i) ASSERT_TRUE(list->Insert(new CDovDelay(i)));
  EXPECT_TRUE(list->CanAdd());
  EXPECT_TRUE(list->Insert(new CDovDelay(254)));  // the 255th
  EXPECT_FALSE(list->CanAdd());
  auto* extra = new CDovDelay(255);
  // A place in front of the first action does not get round the limit. A refused action stays with
  // the caller, so the test deletes it itself.
  EXPECT_FALSE(list->Insert(extra, list->Actions().front()));  // the 256th
  delete extra;
  EXPECT_EQ(list->Count(), 255);
  // The refused delay 255 was aimed at the front. Delay 0 in front and 254 at the back show that
  // it neither got in nor pushed another action out.
  EXPECT_EQ(static_cast<CDovDelay*>(list->Actions().front())->GetDelay(), 0u);
  EXPECT_EQ(static_cast<CDovDelay*>(list->Actions().back())->GetDelay(), 254u);
  EXPECT_FALSE(list->Insert(nullptr));
}

TEST(ActionList, OrderIterationMoveAndRemove) {
  RefPtr<CDovActionList> list(new CDovActionList);
  auto* d1 = new CDovDelay(1);
  auto* d2 = new CDovDelay(2);
  auto* d3 = new CDovDelay(3);
  // Lives on the stack and serves only as a position or as an action to look for, so the list must
  // not take it over.
  CDovDelay outsider(9);
  ASSERT_TRUE(list->Insert(d1));
  ASSERT_TRUE(list->Insert(d2, &outsider));  // `before` not in the list: appended
  ASSERT_TRUE(list->Insert(d3, d1));         // in front of d1
  // A delay the list already holds is refused, while an IR code may be inserted again, see
  // IRCodesAreHeldByReference.
  EXPECT_FALSE(list->Insert(d3));            // already held
  EXPECT_EQ(list->Actions(), (std::vector<CDovAction*>{d3, d1, d2}));
  EXPECT_TRUE(list->IsLast(d2));
  EXPECT_FALSE(list->IsLast(d1));

  // The list itself keeps the position that GetNext() advances, so a walk begins with
  // ResetIterator() and ends with null after the last action.
  list->ResetIterator();
  EXPECT_EQ(list->GetNext(), d3);
  EXPECT_EQ(list->GetNext(), d1);
  EXPECT_EQ(list->GetNext(), d2);
  EXPECT_EQ(list->GetNext(), nullptr);

  // A null position means the end: d3, d1, d2 becomes d1, d2, d3.
  list->Move(d3, nullptr);
  EXPECT_EQ(list->Actions(), (std::vector<CDovAction*>{d1, d2, d3}));
  list->Move(d3, d1);
  EXPECT_EQ(list->Actions(), (std::vector<CDovAction*>{d3, d1, d2}));
  list->Move(&outsider, d1);  // not in the list: nothing
  EXPECT_EQ(list->Count(), 3);

  list->Remove(d1);
  EXPECT_EQ(list->Actions(), (std::vector<CDovAction*>{d3, d2}));
  // Removing an action the list does not hold changes nothing. In particular it must not delete
  // the outsider, which is a local object.
  list->Remove(&outsider);
  EXPECT_EQ(list->Count(), 2);
}

TEST(ActionList, IRCodesAreHeldByReference) {
  RefPtr<CDovIRCode> code(NewCode());
  {
    RefPtr<CDovActionList> one(new CDovActionList), two(new CDovActionList);
    one->Insert(code.get());
    two->Insert(code.get());
    two->Insert(code.get());  // a code may stand twice in a list
    // One reference from the RefPtr, one from the entry in the first list and two from the entries
    // in the second.
    EXPECT_EQ(code->GetRefCount(), 4);
    // Takes out a single entry even though the code stands there twice, so the count drops by one
    // and the other entry stays.
    two->Remove(code.get());
    EXPECT_EQ(code->GetRefCount(), 3);
    EXPECT_EQ(two->Count(), 1);
  }
  // Both lists ended with the block and gave back one reference each, so 3 falls to 1.
  EXPECT_EQ(code->GetRefCount(), 1);
}

TEST(ActionList, JumpTargetCountsAsActions) {
  RefPtr<CDovActionList> list(new CDovActionList);
  EXPECT_FALSE(list->HasActions());
  // The jump target is kept beside the actions and not among them, yet it is enough to make
  // HasActions() true for a list without any action.
  list->SetJumpTarget(JumpTarget::Special(JumpTarget::kScrollUp));
  EXPECT_TRUE(list->HasActions());
  // A default target clears the one set before, so the next result rests on the delay alone.
  list->SetJumpTarget(JumpTarget());
  list->Insert(new CDovDelay(1));
  EXPECT_TRUE(list->HasActions());
}

TEST(ActionList, RemapJumps) {
  // p1 is mapped and used, p2 is used but not mapped, and p3 is mapped although no jump leads to
  // it.
  RefPtr<CDovPanel> p1(new CDovPanel(240, 100)), p2(new CDovPanel(240, 100)), p3(new CDovPanel(240, 100));
  RefPtr<CDovPanel> c1(new CDovPanel(240, 100));
  RefPtr<CDovActionList> list(new CDovActionList);
  auto* toP1 = new CDovJump(p1.get());
  auto* toP2 = new CDovJump(p2.get());
  auto* special = new CDovJump(JumpTarget::Special(JumpTarget::kForward));
  list->Insert(toP1);
  list->Insert(toP2);
  list->Insert(special);
  list->SetJumpTarget(p1.get());
  // A panel found as a key is replaced by its mapped panel, both in the jump actions and in the
  // list's own jump target. p2 is no key and kForward is no panel, so these two jumps stay as they
  // are.
  list->RemapJumps({{p1.get(), c1.get()}, {p3.get(), c1.get()}});
  EXPECT_EQ(toP1->GetTarget().GetPanel(), c1.get());
  EXPECT_EQ(toP2->GetTarget().GetPanel(), p2.get());
  EXPECT_EQ(special->GetTarget().GetSpecial(), JumpTarget::kForward);
  EXPECT_EQ(list->GetJumpTarget().GetPanel(), c1.get());
}

// A small configuration: a first home group, a device, a template group, each with a panel holding
// one button; plus a button and a device outside the configuration.
struct ConfigFixture : ::testing::Test {
  explicit ConfigFixture(int row = kColourNoJumpRow) : host(row) {}

  // Declared first and so destroyed last: the host is there before the devices and buttons are
  // built and until they are gone.
  test::FakeModelHost host;
  CDovDevice home, tv, tmpl, outsideDevice;
  RefPtr<CDovButton> homeButton{new CDovButton(20, 20)}, tvButton{new CDovButton(20, 20)},
      tmplButton{new CDovButton(20, 20)}, outsideButton{new CDovButton(20, 20)};

  void SetUp() override {
    // tmpl is entered among the devices just like tv, so this flag alone sets it apart in the
    // alias tests.
    tmpl.SetTemplate(true);
    Place(home, homeButton.get(), "home");
    Place(tv, tvButton.get(), "TV");
    Place(tmpl, tmplButton.get(), "Template");
    host.scope.home = {&home};
    host.scope.devices = {&tv, &tmpl};
  }
  // Runs before the members are destroyed, so the scope is emptied while the devices it points to
  // still exist.
  void TearDown() override {
    host.scope.home.clear();
    host.scope.devices.clear();
  }
  // Nests the button in a frame on a panel of the group, so that finding its device means climbing
  // through more than one parent.
  static void Place(CDovDevice& group, CDovButton* button, const char* panelName) {
    auto* panel = new CDovPanel(240, 200);
    panel->SetName(panelName);
    auto* frame = new CDovFrame(100, 100);
    frame->AddChild(button, 1, 1);
    panel->AddChild(frame, 0, 0);
    group.AddPanel(panel, nullptr, false);
  }
};

TEST_F(ConfigFixture, CloneDropsAliasesThatWouldDangle) {
  struct Case {
    const char* what;
    std::function<CDovAction*(ConfigFixture&)> make;
    bool autoAliases;
    bool kept;
  };
  // An alias is kept if its target belongs to the configuration and not to a template. Automatic
  // aliases add one exception: an alias of a home button is dropped, while one of the home group
  // itself or of a device button stays.
  const Case cases[] = {
      {"button in a device", [](ConfigFixture& f) { return new CDovAlias(f.tvButton.get()); }, false, true},
      {"button in a template", [](ConfigFixture& f) { return new CDovAlias(f.tmplButton.get()); }, false, false},
      {"button outside", [](ConfigFixture& f) { return new CDovAlias(f.outsideButton.get()); }, false, false},
      {"no button", [](ConfigFixture&) { return new CDovAlias(static_cast<CDovButton*>(nullptr)); }, false, false},
      {"home button", [](ConfigFixture& f) { return new CDovAlias(f.homeButton.get()); }, false, true},
      {"home button, automatic aliases", [](ConfigFixture& f) { return new CDovAlias(f.homeButton.get()); }, true,
       false},
      {"device button, automatic aliases", [](ConfigFixture& f) { return new CDovAlias(f.tvButton.get()); }, true,
       true},
      {"key of a device", [](ConfigFixture& f) { return new CDovAlias(&f.tv, 2); }, false, true},
      {"key of a template", [](ConfigFixture& f) { return new CDovAlias(&f.tmpl, 2); }, false, false},
      {"key of a device outside", [](ConfigFixture& f) { return new CDovAlias(&f.outsideDevice, 2); }, false, false},
      {"device", [](ConfigFixture& f) { return new CDovAlias(&f.tv); }, false, true},
      {"home group, automatic aliases", [](ConfigFixture& f) { return new CDovAlias(&f.home); }, true, true},
      {"template device", [](ConfigFixture& f) { return new CDovAlias(&f.tmpl); }, false, false},
      {"device outside", [](ConfigFixture& f) { return new CDovAlias(&f.outsideDevice); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.scope.autoDeviceAliases = c.autoAliases;
    RefPtr<CDovActionList> list(new CDovActionList);
    // The alias stands between a delay and a beep, so that dropping it must close the gap and
    // leave the neighbours in order.
    list->Insert(new CDovDelay(1));
    list->Insert(c.make(*this));
    list->Insert(new CDovBeep(440, 100, 50));
    RefPtr<CDovActionList> copy(list->Clone());
    // The alias kind is read from the source list, because the cases build button, key and device
    // aliases.
    const std::vector<ActionKind> expected =
        c.kept ? std::vector<ActionKind>{ActionKind::Delay, list->Actions()[1]->GetKind(), ActionKind::Beep}
               : std::vector<ActionKind>{ActionKind::Delay, ActionKind::Beep};
    EXPECT_EQ(Kinds(*copy), expected);
  }
}

TEST_F(ConfigFixture, CloneWithoutAnOpenConfigurationDropsEveryAlias) {
  // Without a scope no target can be found in a configuration, so even tvButton and tv, which the
  // other tests keep, count as dangling.
  SetConfigurationScope(nullptr);
  RefPtr<CDovActionList> list(new CDovActionList);
  list->Insert(new CDovAlias(tvButton.get()));
  list->Insert(new CDovAlias(&tv));
  list->Insert(new CDovDelay(3));
  RefPtr<CDovActionList> copy(list->Clone());
  EXPECT_EQ(Kinds(*copy), std::vector<ActionKind>{ActionKind::Delay});
}

TEST_F(ConfigFixture, CloneCopiesEveryOtherAction) {
  RefPtr<CDovIRCode> code(NewCode("Power"));
  RefPtr<CDovActionList> list(new CDovActionList);
  list->Insert(code.get());
  list->Insert(new CDovDelay(250));
  list->Insert(new CDovBeep(1000, 150, 80));
  list->Insert(new CDovJump(JumpTarget::Special(JumpTarget::kMouseMode)));
  auto* timer = new CDovTimerAction;
  timer->SetTime(600, true);
  list->Insert(timer);
  RefPtr<CDovActionList> copy(list->Clone());
  EXPECT_EQ(copy->GetRefCount(), 1);
  // Stops the test on a mismatch, because the casts below rely on the kind at each index.
  ASSERT_EQ(Kinds(*copy), Kinds(*list));
  auto* codeCopy = static_cast<CDovIRCode*>(copy->Actions()[0]);
  // Lists share an IR code by reference, but a clone makes its own. The new code counts 1 for the
  // copied list, and the source stays at 2, for the RefPtr and the source list.
  EXPECT_NE(codeCopy, code.get());
  EXPECT_TRUE(codeCopy->IsEqual(*code));
  EXPECT_EQ(codeCopy->GetRefCount(), 1);
  EXPECT_EQ(code->GetRefCount(), 2);
  EXPECT_EQ(static_cast<CDovDelay*>(copy->Actions()[1])->GetDelay(), 250u);
  // The packed word joins frequency, duration and volume, so one comparison covers all three.
  EXPECT_EQ(static_cast<CDovBeep*>(copy->Actions()[2])->GetPacked(), CDovBeep(1000, 150, 80).GetPacked());
  EXPECT_EQ(static_cast<CDovJump*>(copy->Actions()[3])->GetTarget().GetSpecial(), JumpTarget::kMouseMode);
  EXPECT_EQ(static_cast<CDovTimerAction*>(copy->Actions()[4])->Time(true), 600);
}

// The same configuration on a model with jump actions, where Clone() handles the jump target
// differently.
struct JumpModelFixture : ConfigFixture {
  JumpModelFixture() : ConfigFixture(kGreyJumpModelRow) {}
};

TEST_F(JumpModelFixture, CloneTurnsTheJumpTargetIntoAJumpAction) {
  RefPtr<CDovPanel> target(new CDovPanel(240, 100));
  RefPtr<CDovActionList> list(new CDovActionList);
  for (int i = 0; i < 3; ++i) list->Insert(new CDovDelay(i));
  list->SetJumpTarget(target.get());

  RefPtr<CDovActionList> copy(list->Clone());
  // Three delays and the jump put behind them make 4. The copy's own target is then empty, so the
  // jump is not held twice.
  ASSERT_EQ(copy->Count(), 4);
  ASSERT_EQ(copy->Actions()[3]->GetKind(), ActionKind::Jump);
  EXPECT_EQ(static_cast<CDovJump*>(copy->Actions()[3])->GetTarget().GetPanel(), target.get());
  EXPECT_TRUE(copy->GetJumpTarget().IsNone());
  EXPECT_EQ(list->GetJumpTarget().GetPanel(), target.get());  // the source is unchanged
  EXPECT_EQ(list->Count(), 3);

  // The model counts at the time of Clone(), so changing the row on the same host is enough: 3
  // actions stay 3 and the target stays outside them.
  host.context.SetModelRow(kColourNoJumpRow);
  RefPtr<CDovActionList> plain(list->Clone());
  EXPECT_EQ(plain->Count(), 3);
  EXPECT_EQ(plain->GetJumpTarget().GetPanel(), target.get());
}

TEST_F(JumpModelFixture, FullListKeepsItsJumpTargetInTheCopy) {
  RefPtr<CDovActionList> list(new CDovActionList);
  // 255 actions leave no room for a jump as the 256th. The target then stays in its own field
  // instead of being lost, even on a jump model.
  for (int i = 0; i < 255; ++i) list->Insert(new CDovDelay(i));
  list->SetJumpTarget(JumpTarget::Special(JumpTarget::kBackward));
  RefPtr<CDovActionList> copy(list->Clone());
  EXPECT_EQ(copy->Count(), 255);
  EXPECT_EQ(copy->Actions().back()->GetKind(), ActionKind::Delay);
  EXPECT_EQ(copy->GetJumpTarget().GetSpecial(), JumpTarget::kBackward);
}

TEST_F(ConfigFixture, CycleTestsWalkAliasesOnce) {
  // tvButton -> homeButton -> tvButton (a cycle a file may hold); the tv device's own list holds an
  // alias of its key 1, whose list holds an alias of tmplButton.
  RefPtr<CDovActionList> tvList(new CDovActionList), homeList(new CDovActionList);
  tvList->Insert(new CDovAlias(homeButton.get()));
  homeList->Insert(new CDovAlias(tvButton.get()));
  tvButton->SetActionList(tvList.get());
  homeButton->SetActionList(homeList.get());
  auto* key1 = new CDovActionList;
  key1->Insert(new CDovAlias(tmplButton.get()));
  tv.SetKeyActionList(1, key1);
  auto* own = new CDovActionList;
  own->Insert(new CDovAlias(&tv, 1));
  tv.SetActionList(own);

  EXPECT_TRUE(tvList->ContainsAliasOf(homeButton.get()));
  // Found in two steps: the alias in tvList leads to homeButton, whose list holds an alias of
  // tvButton.
  EXPECT_TRUE(tvList->ContainsAliasOf(tvButton.get()));
  EXPECT_FALSE(tvList->ContainsAliasOf(tmplButton.get()));  // the third button: ends, false
  EXPECT_FALSE(tvList->ContainsAliasOf(nullptr));

  RefPtr<CDovActionList> probe(new CDovActionList);
  // A single device alias opens the whole chain: tv's own list, then key 1, then tmplButton.
  probe->Insert(new CDovAlias(&tv));
  EXPECT_TRUE(probe->ContainsDeviceAliasOf(&tv));
  EXPECT_TRUE(probe->ContainsKeyAliasOf(&tv, 1));
  // The key number has to match as well as the device; no list on the way holds an alias of key 2.
  EXPECT_FALSE(probe->ContainsKeyAliasOf(&tv, 2));
  // The walk does reach a button in a template, although Clone() drops aliases of it.
  EXPECT_TRUE(probe->ContainsAliasOf(tmplButton.get()));
  EXPECT_FALSE(probe->ContainsDeviceAliasOf(&home));

  // Targets outside the configuration are not followed.
  host.scope.devices = {&tmpl};
  EXPECT_FALSE(probe->ContainsAliasOf(tmplButton.get()));
  // probe still holds the alias of tv, but with tv out of the scope even this direct match does
  // not count.
  EXPECT_FALSE(probe->ContainsDeviceAliasOf(&tv));
}

TEST_F(ConfigFixture, RemoveCircularAliasesTellsHowMany) {
  RefPtr<CDovActionList> tvList(new CDovActionList);
  tvList->Insert(new CDovAlias(homeButton.get()));
  tvButton->SetActionList(tvList.get());

  RefPtr<CDovActionList> list(new CDovActionList);
  list->Insert(new CDovAlias(tvButton.get()));    // leads to homeButton through tvButton's list
  list->Insert(new CDovDelay(5));
  list->Insert(new CDovAlias(homeButton.get()));  // is homeButton
  list->Insert(new CDovAlias(tmplButton.get()));  // does not lead there

  // Asked first, while the list is complete: with nothing to remove the result is 0 and the user
  // gets no message.
  EXPECT_EQ(list->RemoveCircularAliases(outsideButton.get()), 0);
  EXPECT_TRUE(host.notifier.messages.empty());

  // The aliases of tvButton and homeButton go, which makes 2. The delay and the alias of
  // tmplButton stay in their order.
  EXPECT_EQ(list->RemoveCircularAliases(homeButton.get()), 2);
  EXPECT_EQ(Kinds(*list), (std::vector<ActionKind>{ActionKind::Delay, ActionKind::ButtonAlias}));
  // One message covers the whole call, with the returned count in its text, rather than one
  // message for each alias.
  ASSERT_EQ(host.notifier.messages.size(), 1u);
  EXPECT_EQ(host.notifier.messages[0].id, 61451u);
  EXPECT_EQ(host.notifier.messages[0].text, "KestroEdit detected and removed 2 circular alias(es) to this button.");
  EXPECT_EQ(host.notifier.messages[0].icon, IModelNotifier::Icon::Information);
}

}  // namespace
}  // namespace kestro
