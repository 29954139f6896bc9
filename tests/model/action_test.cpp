// Actions other than IR codes: beeps, jump targets, timers, and aliases with their reference walk.

#include <gtest/gtest.h>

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

// Returned in a RefPtr, so the reference counts in the timer test start at 1.
RefPtr<CDovIRCode> MakeCode() {
  std::vector<uint8_t> r(CDovIRCode::kCodeBytes, 0);
  return RefPtr<CDovIRCode>(new CDovIRCode(r.data(), "code", true));
}

TEST(Beep, PackedWord) {
  struct Case {
    uint32_t frequency, duration, volume, packed, unpackedDuration;
  };
  // The top byte holds the duration divided by 10, the next 16 bits the frequency and the low byte
  // the volume. 2550 / 10 = 255 just fills the top byte.
  const Case cases[] = {
      {1000, 155, 80, (15u << 24) | (1000u << 8) | 80u, 150},
      {0, 0, 0, 0, 0},
      {65535, 2550, 255, 0xFFFFFFFF, 2550},
      {440, 9, 100, (0u << 24) | (440u << 8) | 100u, 0},
  };
  for (const Case& c : cases) {
    CDovBeep beep(c.frequency, c.duration, c.volume);
    EXPECT_EQ(beep.GetPacked(), c.packed);
    // Built from the packed word alone, so what the division dropped is gone: 155 comes back as
    // 150 and 9 as 0.
    CDovBeep back(c.packed);
    EXPECT_EQ(back.GetFrequency(), c.frequency);
    EXPECT_EQ(back.GetDuration(), c.unpackedDuration);
    EXPECT_EQ(back.GetVolume(), c.volume);
    EXPECT_EQ(back.GetKind(), ActionKind::Beep);
  }
}

TEST(JumpTargetValue, SpecialsAndPanels) {
  EXPECT_TRUE(JumpTarget().IsNone());
  // A null panel gives an empty target and not a panel target without a panel.
  EXPECT_TRUE(JumpTarget(nullptr).IsNone());
  const std::pair<uint32_t, const char*> specials[] = {{0xFFFFFFFF, "MOUSE MODE"},
                                                       {0xEEEEEEEE, "SCROLL UP"},
                                                       {0xDDDDDDDD, "SCROLL DOWN"},
                                                       {0xCCCCCCCC, "BACKWARD"},
                                                       {0xBBBBBBBB, "FORWARD"}};
  for (auto [value, name] : specials) {
    const JumpTarget t = JumpTarget::Special(value);
    EXPECT_TRUE(t.IsSpecial());
    EXPECT_EQ(t.GetSpecial(), value);
    EXPECT_STREQ(JumpTarget::SpecialName(value), name);
  }
  // Numbers that are not special targets, 0 among them, give an empty target, so IsSpecial()
  // implies a known value.
  EXPECT_TRUE(JumpTarget::Special(0x12345678).IsNone());
  EXPECT_TRUE(JumpTarget::Special(0).IsNone());
}

TEST(Timer, SlotsOwnTheirActions) {
  test::FakeModelHost host;
  // Declared outside the block, so the count can still be read when the timer and its clone are
  // gone.
  RefPtr<CDovIRCode> code = MakeCode();
  {
    CDovTimerAction timer;
    // The flag picks one of two slots, each with its own time, day and action. Different values in
    // the two would show a mix-up.
    timer.SetTime(1439, true);
    timer.SetDay(0x81, true);
    timer.SetTime(60, false);
    timer.SetDay(0x7F, false);
    timer.SetAction(code.get(), true);
    EXPECT_EQ(code->GetRefCount(), 2);
    timer.SetAction(code.get(), true);  // the same action again changes nothing
    EXPECT_EQ(code->GetRefCount(), 2);
    timer.SetAction(new CDovDelay(500), false);

    // The caller owns the clone, here through the unique_ptr.
    std::unique_ptr<CDovAction> copy(timer.Clone());
    auto& t = static_cast<CDovTimerAction&>(*copy);
    EXPECT_EQ(t.Time(true), 1439);
    EXPECT_EQ(t.Day(true), 0x81);
    EXPECT_EQ(t.Time(false), 60);
    EXPECT_EQ(t.Day(false), 0x7F);
    ASSERT_NE(t.Action(true), code.get());  // IR codes are copied
    EXPECT_EQ(t.Action(true)->GetKind(), ActionKind::IRCode);
    // The copied code belongs to the clone's slot alone, so the clone adds nothing to the count of
    // the original.
    EXPECT_EQ(static_cast<CDovIRCode*>(t.Action(true))->GetRefCount(), 1);
    EXPECT_EQ(static_cast<CDovDelay*>(t.Action(false))->GetDelay(), 500u);

    // Emptying the slot gives its reference back: 2 falls to 1.
    timer.SetAction(nullptr, true);
    EXPECT_EQ(code->GetRefCount(), 1);
    timer.SetAction(code.get(), false);  // replaces (deletes) the delay
    EXPECT_EQ(code->GetRefCount(), 2);
  }
  EXPECT_EQ(code->GetRefCount(), 1);
}

// Buttons whose lists hold aliases; the walk must end on cycles.
struct AliasFixture : ::testing::Test {
  test::FakeModelHost host;
  // a and b will lead to each other through la and lb, while c has no list and stands outside the
  // cycle.
  RefPtr<CDovButton> a{new CDovButton(10, 10)}, b{new CDovButton(10, 10)}, c{new CDovButton(10, 10)};
  RefPtr<CDovActionList> la{new CDovActionList}, lb{new CDovActionList};

  void SetUp() override {
    la->Insert(new CDovAlias(b.get()));
    lb->Insert(new CDovAlias(a.get()));
    a->SetActionList(la.get());
    b->SetActionList(lb.get());
  }
};

TEST_F(AliasFixture, ReferencesWalkEndsOnCycles) {
  CDovAlias toA(a.get());
  EXPECT_TRUE(toA.References(a.get()));
  // The alias leads to a, and a's list leads on to b.
  EXPECT_TRUE(toA.References(b.get()));
  // c is not on the cycle, so no match stops the walk early. It has to notice that a was visited,
  // or it would go round for ever.
  EXPECT_FALSE(toA.References(c.get()));
  EXPECT_FALSE(toA.References(nullptr));
  // The cast picks the button constructor, as a plain nullptr would fit the device one too.
  CDovAlias noTarget(static_cast<CDovButton*>(nullptr));
  EXPECT_FALSE(noTarget.References(a.get()));
  EXPECT_EQ(noTarget.GetButtonPanel(), nullptr);
  EXPECT_FALSE(CDovDelay(5).References(a.get()));
}

TEST_F(AliasFixture, DeviceAliasesFollowKeyAndOwnLists) {
  // tv is entered in no scope; References() follows its lists all the same.
  CDovDevice tv;
  auto* keyList = new CDovActionList;
  keyList->Insert(new CDovAlias(c.get()));
  tv.SetKeyActionList(3, keyList);
  auto* own = new CDovActionList;
  own->Insert(new CDovAlias(&tv, 3));
  tv.SetActionList(own);

  CDovAlias key3(&tv, 3), key4(&tv, 4), device(&tv);
  EXPECT_EQ(key3.GetKind(), ActionKind::KeyAlias);
  EXPECT_EQ(device.GetKind(), ActionKind::DeviceAlias);
  EXPECT_EQ(key3.GetButton(), nullptr);
  EXPECT_EQ(device.GetDevice(), &tv);
  // A device alias has no key and tells so with -1.
  EXPECT_EQ(device.GetKey(), -1);
  EXPECT_TRUE(key3.References(&tv));
  EXPECT_TRUE(key3.References(c.get()));
  // Key 4 has no list. tv's own list would lead to c, but a key alias follows only the list of its
  // key.
  EXPECT_FALSE(key4.References(c.get()));
  EXPECT_TRUE(device.References(c.get()));  // own list -> key 3 -> button c
  EXPECT_FALSE(device.References(a.get()));
}

TEST_F(AliasFixture, ButtonPanelClimbsThroughFrames) {
  RefPtr<CDovPanel> panel(new CDovPanel(240, 200));
  auto* frame = new CDovFrame(100, 100);
  panel->AddChild(frame, 0, 0);
  frame->AddChild(a.get(), 5, 5);
  CDovAlias toA(a.get());
  // Climbs from a to the frame and on to the panel.
  EXPECT_EQ(toA.GetButtonPanel(), panel.get());
  CDovAlias toC(c.get());  // on no panel
  EXPECT_EQ(toC.GetButtonPanel(), nullptr);
  std::unique_ptr<CDovAction> copy(toA.Clone());
  // The alias is copied but not its target: both aliases point to the same button.
  EXPECT_EQ(static_cast<CDovAlias&>(*copy).GetButton(), a.get());
}

}  // namespace
}  // namespace kestro
