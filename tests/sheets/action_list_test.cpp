// The action pages' rules without windows: entry texts, the list under edit (add, replace, delete,
// reorder, drop, a full list), jump actions to vanished panels, the trailing jump target's choices,
// and the dial and RF page rules.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editordoc/doc_fixture.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/panel/sheets/action_list_model.h"
#include "kestro/panel/sheets/dial_model.h"
#include "kestro/panel/sheets/hard_key_model.h"
#include "kestro/panel/sheets/select_target_model.h"

namespace kestro::panel {
namespace {

using test::DocWorld;
using test::TestDocument;

// A configuration with a home panel, a TV group with a panel and a button "Power", and a
// template group with one panel.
struct Fixture {
  // Group order matters to the tests: home group first, then TV, then the template group. The jump
  // combo and target tree tests compare whole lists of texts in exactly this order, so a group
  // added or moved here changes their expected values.
  Fixture() : world(test::kRowZandor) {
    doc = world.New();
    doc->FirstHomeGroup()->SetName("Home");
    home = new CDovPanel(240, 219);
    home->SetName("main");
    doc->FirstHomeGroup()->AddPanel(home, nullptr, false);
    tv = doc->NewDevice(1);
    tv->SetName("TV");
    keys = new CDovPanel(240, 219);
    keys->SetName("keys");
    tv->AddPanel(keys, nullptr, false);
    power = new CDovButton(40, 20);
    power->SetLabel("Power");
    keys->AddChild(power, 0, 0);
    tmpl = doc->NewDevice(1);
    tmpl->SetName("Tmpl");
    tmpl->SetTemplate(true);
    tmplPanel = new CDovPanel(240, 219);
    tmplPanel->SetName("t1");
    tmpl->AddPanel(tmplPanel, nullptr, false);
    // The list is attached to no button or device, so the fixture takes its own reference here and
    // gives it back in the destructor. The destructor's body runs before the members are
    // destroyed, so the list is released while world still exists.
    list = new CDovActionList;
    list->AddRef();
  }
  ~Fixture() { list->Release(); }
  std::vector<std::string> Texts(const ActionListModel& m) const {
    std::vector<std::string> t;
    for (const auto& e : m.Entries()) t.push_back(e.text);
    return t;
  }
  // Together with EntryOrder this compares action pointers rather than texts. Equal pointers in
  // equal order prove that the edited list and the model's entries hold the same objects, which
  // texts could not show for two equal delays.
  std::vector<CDovAction*> ListOrder() const { return list->Actions(); }
  std::vector<CDovAction*> EntryOrder(const ActionListModel& m) const {
    std::vector<CDovAction*> a;
    for (const auto& e : m.Entries()) a.push_back(e.action);
    return a;
  }

  DocWorld world;
  TestDocument* doc = nullptr;
  CDovPanel* home = nullptr;
  CDovPanel* keys = nullptr;
  CDovPanel* tmplPanel = nullptr;
  CDovDevice* tv = nullptr;
  CDovDevice* tmpl = nullptr;
  CDovButton* power = nullptr;
  CDovActionList* list = nullptr;
};

// The aliases, delays, beep, timer and jumps can live on the stack because they are only formatted
// and never put into a list. The IR code is on the heap and is held by a reference that the test
// releases at the end.
TEST(ActionText, EveryKindHasItsText) {
  Fixture f;
  const uint8_t code[] = {0, 0, 0, 0};
  auto* ir = new CDovIRCode(code, sizeof code, "TV Power", false);
  // The constructor's name "TV Power" and this one differ on purpose: the expected text "[C] TV
  // Power full" shows which of the two is used.
  ir->SetName("TV Power full", 1);
  ir->AddRef();
  CDovAlias button(f.power);
  CDovAlias key(f.tv, 2);
  // The label is set after the alias to key 2 was made, yet the expected text contains it. The
  // text therefore has to look the label up when it is formatted, not when the alias is built.
  f.tv->SetKeyLabel(2, "Vol+");
  CDovAlias device(f.tv);
  // 1250 ms is 1.25 s, exactly between two tenths, and the expected text is 1.2, not 1.3.
  // DelayMilliseconds goes the other way at a half: there 0.05 s becomes 100 ms.
  CDovDelay d1250(1250), d100(100), d0(0);
  // The arguments are frequency, duration in ms and percentage, while the text puts the percentage
  // before the duration.
  CDovBeep beep(500, 1000, 50);
  CDovTimerAction timer;
  CDovJump jumpPanel{JumpTarget(f.keys)}, jumpMouse{JumpTarget::Special(JumpTarget::kMouseMode)},
      jumpUp{JumpTarget::Special(JumpTarget::kScrollUp)}, jumpDown{JumpTarget::Special(JumpTarget::kScrollDown)},
      jumpBack{JumpTarget::Special(JumpTarget::kBackward)}, jumpFwd{JumpTarget::Special(JumpTarget::kForward)};
  const struct {
    const CDovAction* action;
    const char* text;
  } cases[] = {
      {ir, "[C] TV Power full"},
      {&button, "[B] TV - keys - Power"},
      {&key, "[K] TV - Vol+"},
      {&device, "[A] TV"},
      {&d1250, "[D] 1.2 sec"},
      {&d100, "[D] 0.1 sec"},
      {&d0, "[D] 0.0 sec"},
      {&beep, "[S] 500 Hz 50 % 1000 ms"},
      {&timer, "[T] TimerAction"},
      {&jumpPanel, "[J] TV - keys"},
      {&jumpMouse, "[J] MOUSE MODE"},
      {&jumpUp, "[J] SCROLL UP"},
      {&jumpDown, "[J] SCROLL DOWN"},
      {&jumpBack, "[J] BACKWARD"},
      {&jumpFwd, "[J] FORWARD"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatActionText(c.action), c.text);
  // A null action gives an empty text, so a caller needs no check of its own before formatting.
  EXPECT_EQ(FormatActionText(nullptr), "");
  ir->Release();
}

TEST(ActionText, DelaysRoundToATenthOfASecond) {
  const struct {
    double seconds;
    uint32_t ms;
  } cases[] = {{1.26, 1300}, {1.24, 1200}, {0.1, 100}, {0.04, 0}, {0.05, 100}, {99.9, 99900}, {-1, 0}};
  // Worked values: 1.26 s is nearest to 1.3 s and gives 1300, 0.04 s falls to 0, the half 0.05 s
  // goes up to 100, and a negative time gives 0 instead of wrapping around in the unsigned result.
  for (const auto& c : cases) EXPECT_EQ(DelayMilliseconds(c.seconds), c.ms) << c.seconds;
}

TEST(ActionListModel, DeleteSelectsTheSameIndexOrTheNewLast) {
  Fixture f;
  for (uint32_t d : {100u, 200u, 300u, 400u}) f.list->Insert(new CDovDelay(d));
  ActionListModel m;
  m.Open(f.list, f.doc);
  EXPECT_EQ(m.Selection(), 3) << "opens on the last entry";
  EXPECT_FALSE(m.modified);
  // From four entries at 0 to 3, deleting index 1 keeps the selection at 1, which is now the 0.3
  // sec entry. Deleting index 2, the last of three, leaves two entries, so the selection has to
  // step back to 1.
  m.Select(1);
  ASSERT_TRUE(m.DeleteSelected());
  EXPECT_EQ(m.Selection(), 1);
  EXPECT_EQ(f.Texts(m), (std::vector<std::string>{"[D] 0.1 sec", "[D] 0.3 sec", "[D] 0.4 sec"}));
  m.Select(2);
  ASSERT_TRUE(m.DeleteSelected());
  EXPECT_EQ(m.Selection(), 1) << "the last entry gone: the new last";
  EXPECT_EQ(f.ListOrder(), f.EntryOrder(m));
  m.Select(0);
  // Two entries are left. The first delete keeps the selection on index 0, so the second needs no
  // Select call, and the empty list then has selection -1.
  m.DeleteSelected();
  m.DeleteSelected();
  EXPECT_EQ(m.Selection(), -1);
  EXPECT_FALSE(m.DeleteSelected());
  EXPECT_FALSE(m.Buttons(true).deleteEnabled);
  // No step in between commits the edit: the model works directly on the list it was opened with,
  // so the deletes have already emptied it.
  EXPECT_EQ(f.list->Count(), 0);
  EXPECT_TRUE(m.modified);
}

TEST(ActionListModel, ReorderByKeysAndByDragKeepsListAndEntriesTogether) {
  Fixture f;
  ActionListModel m;
  f.list->Insert(new CDovDelay(100));
  m.Open(f.list, f.doc);
  // One entry: neither key moves it.
  EXPECT_FALSE(m.MoveSelectedUp());
  EXPECT_FALSE(m.MoveSelectedDown());
  EXPECT_FALSE(m.modified);
  for (uint32_t d : {200u, 300u}) m.Append(new CDovDelay(d));
  // Cleared by hand so that the check at the end of this block proves that moving sets the flag,
  // and not the two appends before it.
  m.modified = false;
  m.Select(0);
  EXPECT_TRUE(m.MoveSelectedDown());
  EXPECT_EQ(m.Selection(), 1);
  EXPECT_EQ(f.Texts(m), (std::vector<std::string>{"[D] 0.2 sec", "[D] 0.1 sec", "[D] 0.3 sec"}));
  // The selection travels with the moved entry, so a second call without Select moves the same 0.1
  // sec entry on from index 1 to 2.
  EXPECT_TRUE(m.MoveSelectedDown());
  EXPECT_FALSE(m.MoveSelectedDown()) << "already last";
  EXPECT_EQ(f.Texts(m), (std::vector<std::string>{"[D] 0.2 sec", "[D] 0.3 sec", "[D] 0.1 sec"}));
  EXPECT_TRUE(m.MoveSelectedUp());
  EXPECT_EQ(f.ListOrder(), f.EntryOrder(m));
  EXPECT_TRUE(m.modified);

  // The move up left the order 0.2, 0.1, 0.3, and the drops below start from that. The flag is
  // cleared again so that the refused drop can be seen to leave it alone.
  m.modified = false;
  EXPECT_FALSE(m.Drop(1, 1)) << "a drop on its own place";
  EXPECT_FALSE(m.modified);
  // A drop takes the entry out and puts it in at the target index; it does not swap. From 0.2,
  // 0.1, 0.3 the move 0 to 2 gives 0.1, 0.3, 0.2, where a swap would give 0.3, 0.1, 0.2.
  EXPECT_TRUE(m.Drop(0, 2));
  EXPECT_EQ(m.Selection(), 2);
  EXPECT_EQ(f.Texts(m), (std::vector<std::string>{"[D] 0.1 sec", "[D] 0.3 sec", "[D] 0.2 sec"}));
  EXPECT_TRUE(m.Drop(2, 0));
  EXPECT_EQ(f.Texts(m), (std::vector<std::string>{"[D] 0.2 sec", "[D] 0.1 sec", "[D] 0.3 sec"}));
  EXPECT_EQ(f.ListOrder(), f.EntryOrder(m));
  EXPECT_TRUE(m.modified);
}

TEST(ActionListModel, AFullListRefusesAddsButAnEditStillReplaces) {
  Fixture f;
  const uint8_t code[] = {0, 0, 0, 0};
  f.list->Insert(new CDovIRCode(code, sizeof code, "old", false));
  // Counts from 1 because the IR code above already fills one place; the list ends up holding
  // exactly kMaxListActions.
  for (int i = 1; i < kMaxListActions; ++i) f.list->Insert(new CDovDelay(100));
  ActionListModel m;
  m.Open(f.list, f.doc);
  EXPECT_FALSE(m.CanAdd());
  const ActionButtonStates s = m.Buttons(true);
  EXPECT_FALSE(s.addEnabled);
  EXPECT_TRUE(s.deleteEnabled);
  // Append takes over the action even when it refuses it, so the caller must neither delete it nor
  // use it afterwards.
  EXPECT_FALSE(m.Append(new CDovBeep(500, 1000, 50))) << "refused and deleted (ASan would say otherwise)";
  EXPECT_EQ(f.list->Count(), kMaxListActions);
  auto* fresh = new CDovIRCode(code, sizeof code, "new", false);
  fresh->SetName("new", 1);
  ASSERT_TRUE(m.Replace(0, fresh));
  // The list holds the very object handed in, at the old index, and the count stays at the
  // maximum. A replacement done as an add followed by a delete would be refused on a full list.
  EXPECT_EQ(f.list->Actions().front(), fresh);
  EXPECT_EQ(m.Entries().front().text, "[C] new");
  EXPECT_EQ(m.Selection(), 0);
  EXPECT_EQ(f.list->Count(), kMaxListActions);
  // The selection is still on the replaced entry. Deleting it frees one place, which is enough to
  // enable adding again.
  m.DeleteSelected();
  EXPECT_TRUE(m.Buttons(false).addEnabled);
  // The argument of Buttons decides whether the timer and beep buttons are shown; it has no
  // bearing on the add button checked above.
  EXPECT_FALSE(m.Buttons(false).timerBeepShown);
}

TEST(ActionListModel, JumpsToVanishedPanelsAreDroppedAtOpen) {
  Fixture f;
  // This panel is never added to a group, which is what makes it vanished for the document. The
  // test holds its own reference to it and releases it at the end.
  auto* gone = new CDovPanel(240, 219);
  gone->AddRef();
  f.list->Insert(new CDovJump(JumpTarget(gone)));
  f.list->Insert(new CDovJump(JumpTarget(f.keys)));
  f.list->Insert(new CDovJump(JumpTarget::Special(JumpTarget::kScrollUp)));
  ActionListModel m;
  m.Open(f.list, f.doc);
  EXPECT_EQ(f.Texts(m), (std::vector<std::string>{"[J] TV - keys", "[J] SCROLL UP"}));
  // The count falls from 3 to 2, so Open removes the jump from the list itself and does not merely
  // hide its entry. The scroll jump names no panel and therefore stays.
  EXPECT_EQ(f.list->Count(), 2);
  EXPECT_EQ(f.ListOrder(), f.EntryOrder(m));
  gone->Release();
}

TEST(JumpCombo, ListsNoOwnPanelOtherTemplatesOrStepsOnModelsWithoutJumps) {
  Fixture f;
  auto texts = [](const std::vector<JumpComboEntry>& e) {
    std::vector<std::string> t;
    for (const auto& x : e) t.push_back(x.text);
    return t;
  };
  // A button on the TV's panel, model without jump actions.
  auto combo = BuildJumpCombo(f.doc, false, f.keys, nullptr);
  // Three things are missing here: BACKWARD and FORWARD because the second argument is false, "TV
  // - keys" because it is the own panel, and "Tmpl - t1" because no template group was passed.
  EXPECT_EQ(texts(combo), (std::vector<std::string>{"<none>", "MOUSE MODE", "SCROLL UP", "SCROLL DOWN", "Home - main"}));
  EXPECT_EQ(combo[1].target.GetSpecial(), JumpTarget::kMouseMode);
  EXPECT_EQ(JumpComboSelection(combo, JumpTarget(f.home)), 4);
  // An empty target selects entry 0, the same index a target that is not listed gets, so the
  // selection is a valid index in either case.
  EXPECT_EQ(JumpComboSelection(combo, JumpTarget()), 0);
  EXPECT_EQ(JumpComboSelection(combo, JumpTarget(f.keys)), 0) << "the own panel is not listed: <none>";
  // The template group's own list lists its own panels.
  combo = BuildJumpCombo(f.doc, true, nullptr, f.tmpl);
  // With no own panel given, "TV - keys" appears, and passing the template group adds its panel
  // "Tmpl - t1" at the end.
  EXPECT_EQ(texts(combo), (std::vector<std::string>{"<none>", "BACKWARD", "FORWARD", "MOUSE MODE", "SCROLL UP",
                                                    "SCROLL DOWN", "Home - main", "TV - keys", "Tmpl - t1"}));
}

// ---- Dial and RF page ----

TEST(Dial, LabelsRunClockwiseFromTheLeft) {
  // The expected points lie 38 pixels from the centre: 60 - 38 = 22 and 60 + 38 = 98. Screen y
  // grows downwards, so the top label has the smaller y.
  const DialPoint c{60, 60};
  const auto channel = DialLabels(c, 4);
  ASSERT_EQ(channel.size(), 4u);
  // Left, top, right, bottom.
  const DialPoint at[] = {{22, 60}, {60, 22}, {98, 60}, {60, 98}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(channel[i].text, std::to_string(i));
    // One pixel of tolerance, since points on the circle are cut to whole pixels.
    EXPECT_NEAR(channel[i].at.x, at[i].x, 1) << i;
    EXPECT_NEAR(channel[i].at.y, at[i].y, 1) << i;
  }
  const auto id = DialLabels(c, 16);
  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(id[0].text, "0");
  EXPECT_EQ(id[15].text, "F");
  for (size_t i = 0; i < 16; ++i) {
    // Every 22.5 degrees clockwise from the left (the drawn angle in whole degrees).
    EXPECT_EQ(id[i].pointerAngle, (1800 - static_cast<int>(i) * 225) / 10);
    // The round trip must survive the cut to whole degrees. Position 1 is drawn at 157 instead of
    // 157.5, and position 15 at -157, so negative pointer angles have to be accepted too.
    EXPECT_EQ(PositionForAngle(id[i].pointerAngle, 0, 16), static_cast<int>(i));
  }
}

TEST(Dial, AnglesPositionsAndWrap) {
  const DialPoint c{0, 0};
  const struct {
    DialPoint p;
    double angle;
  } points[] = {{{0, 0}, 0}, {{10, 0}, 0}, {{0, -10}, 90}, {{-10, 0}, 180}, {{0, 10}, 270},
                {{10, -10}, 45}, {{-10, -10}, 135}, {{-10, 10}, 225}, {{10, 10}, 315}};
  // Angles run counterclockwise from the right with y growing downwards, so a point above the
  // centre, (0, -10), is at 90. The centre itself has no direction and gives 0.
  for (const auto& t : points) EXPECT_NEAR(PointToAngle(c, t.p), t.angle, 1e-4) << t.p.x << "," << t.p.y;
  // The conversion's divisor lands just short of a right angle: the offsets are cut towards 0.
  EXPECT_EQ(PolarPoint({100, 100}, 90, 20), (DialPoint{100, 81}));
  // An offset just under 20 is cut to 19, which gives 100 - 19 = 81. At angle 0 the full 20
  // remains, hence 120 below.
  EXPECT_EQ(PolarPoint({100, 100}, 180, 20), (DialPoint{81, 100}));
  EXPECT_EQ(PolarPoint({100, 100}, 0, 20), (DialPoint{120, 100}));
  // The dial angle is 180 minus the pointer angle, brought into the range from 0 up to 360: for
  // 270 that is -90, which becomes 270.
  EXPECT_EQ(DialAngle(180), 0);
  EXPECT_EQ(DialAngle(90), 90);
  EXPECT_EQ(DialAngle(270), 270);
  // Positions count clockwise from the left, so a quarter turn is position 4 of 16 or 1 of 4; both
  // point straight up at 90.
  EXPECT_EQ(PointerAngleForPosition(0, 16), 180);
  EXPECT_EQ(PointerAngleForPosition(4, 16), 90);
  EXPECT_EQ(PointerAngleForPosition(1, 4), 90);
  // Past F (dial angle 337.5) the nearest position is 16, which wraps to 0.
  EXPECT_EQ(PositionForAngle(200, 0, 16), 15);  // dial angle 340
  // One position is 22.5 degrees wide. 340 / 22.5 is about 15.1 and rounds to 15, while 350 / 22.5
  // is about 15.6 and rounds to 16, the same place as 0.
  EXPECT_EQ(PositionForAngle(190, 0, 16), 0);   // dial angle 350: nearer 16, the wrap
  EXPECT_EQ(PositionForAngle(179, 0, 16), 0);   // just past the left, clockwise
  EXPECT_EQ(ClampDialPosition(-1, 0, 4), 0);
  // Clamping stops at the bounds instead of wrapping, and the upper bound itself is allowed.
  EXPECT_EQ(ClampDialPosition(9, 0, 4), 4);
}

TEST(RfPage, OpeningModeChangesAndTurns) {
  // The arguments are channel and ID. Both count from 1 while the dial positions count from 0, so
  // 2 and 5 open at positions 1 and 4.
  RfPageState s = OpenRfPage(2, 5);
  EXPECT_FALSE(s.irChecked);
  EXPECT_TRUE(s.dialsActive);
  EXPECT_EQ(s.idPosition, 4) << "ID 5 shows label 4";
  EXPECT_EQ(s.channelPosition, 1);

  // True selects IR, which clears channel and ID to 0 and stops the dials. Going back to RF
  // restores only the ID to 1, so a page that opened with channel 2 and ID 5 does not get them
  // back.
  ChangeRfMode(s, true);
  EXPECT_EQ(s.channel, 0);
  EXPECT_EQ(s.id, 0);
  EXPECT_EQ(s.idPosition, 0);
  EXPECT_FALSE(s.dialsActive);
  ChangeRfMode(s, false);
  EXPECT_EQ(s.id, 1);
  EXPECT_EQ(s.channel, 0) << "the channel stays 0 until a dial turns";
  EXPECT_TRUE(s.dialsActive);
  // The arguments are the two dial positions, channel first. Both values are set from them as
  // position plus 1, so a turn ends the state with channel 0.
  TurnRfDial(s, 3, 0);
  EXPECT_EQ(s.channel, 4);
  EXPECT_EQ(s.id, 1);

  // Channel 0 with ID 0 stands for IR. The positions stay at 0 here rather than following the
  // minus 1 rule down to -1.
  s = OpenRfPage(0, 0);
  EXPECT_TRUE(s.irChecked);
  EXPECT_FALSE(s.dialsActive);
  EXPECT_EQ(s.channelPosition, 0);
  EXPECT_EQ(s.idPosition, 0);
}

// ---- Select target ----

// Finds a node by its path of texts.
const TargetNode* Find(const std::vector<TargetNode>& nodes, std::initializer_list<std::string> path) {
  // Goes down one level of children for each text. A missing step or an empty path gives null. The
  // result points into the caller's tree and is valid only until that tree is assigned again.
  const std::vector<TargetNode>* level = &nodes;
  const TargetNode* found = nullptr;
  for (const std::string& step : path) {
    found = nullptr;
    // The loop does not stop at the first match, so among siblings with the same text the last one
    // is returned.
    for (const TargetNode& n : *level)
      if (n.text == step) found = &n;
    if (!found) return nullptr;
    level = &found->children;
  }
  return found;
}

TEST(SelectTarget, TargetsThatWouldCloseACycleAreBarred) {
  Fixture f;
  // A second TV button "Mute" whose list runs into "Power" through the device DVD's own list.
  auto* mute = new CDovButton(40, 20);
  mute->SetLabel("Mute");
  f.keys->AddChild(mute, 0, 30);
  CDovDevice* dvd = f.doc->NewDevice(1);
  dvd->SetName("DVD");
  auto* dvdList = new CDovActionList;
  dvdList->Insert(new CDovAlias(f.power));
  dvd->SetActionList(dvdList);
  auto* muteList = new CDovActionList;
  // This closes the chain the test needs: Mute runs DVD, and DVD's own list runs Power. With Power
  // as the source, choosing either Mute or DVD would lead back to Power, one directly and one over
  // two steps.
  muteList->Insert(new CDovAlias(dvd));
  mute->SetActionList(muteList);
  // A home button.
  auto* homeButton = new CDovButton(40, 20);
  homeButton->SetLabel("Go");
  f.home->AddChild(homeButton, 0, 0);
  // An empty panel gets no item.
  auto* empty = new CDovPanel(240, 219);
  empty->SetName("empty");
  f.tv->AddPanel(empty, nullptr, false);

  TargetTreeInput in;
  in.document = f.doc;
  // Each device root gets one child per hard key, here keys 0 to 2, followed by its panels. The
  // checks by child index below depend on the keys coming first.
  in.hardKeyCount = 3;
  // The fields are kind, device, key and button. A button source fills in only the button; a hard
  // key source further down needs device and key, and a device source passes -1 as key.
  in.source = {kSourceButton, nullptr, 0, f.power};
  auto tree = BuildTargetTree(in);
  std::vector<std::string> roots;
  for (const auto& n : tree) roots.push_back(n.text);
  EXPECT_EQ(roots, (std::vector<std::string>{"Home", "TV", "DVD"})) << "templates are left out";
  EXPECT_FALSE(Find(tree, {"Home"})->selectable) << "home roots never";
  EXPECT_FALSE(Find(tree, {"TV", "keys", "Power"})->selectable) << "the own button";
  EXPECT_FALSE(Find(tree, {"TV", "keys", "Mute"})->selectable) << "leads back through DVD";
  EXPECT_FALSE(Find(tree, {"DVD"})->selectable) << "its own list holds the source";
  // TV stays selectable although the source button sits on one of its panels: what counts is
  // whether its own action list leads back, and it has none.
  EXPECT_TRUE(Find(tree, {"TV"})->selectable);
  EXPECT_TRUE(Find(tree, {"Home", "main", "Go"})->selectable);
  EXPECT_FALSE(Find(tree, {"TV", "keys"})->selectable) << "panels never";
  EXPECT_EQ(Find(tree, {"TV", "empty"}), nullptr);
  EXPECT_EQ(Find(tree, {"TV"})->children.size(), 4u) << "three keys and one panel";
  // A panel's buttons are listed back to front: "Power" went in first, "Mute" in front of it.
  ASSERT_EQ(f.keys->GetChild(f.keys->GetChildSlot(0)), f.power);
  std::vector<std::string> buttons;
  for (const auto& n : Find(tree, {"TV", "keys"})->children) buttons.push_back(n.text);
  EXPECT_EQ(buttons, (std::vector<std::string>{"Power", "Mute"}));

  // With automatic device aliases no home button can be chosen.
  in.autoDeviceAliases = true;
  tree = BuildTargetTree(in);
  EXPECT_FALSE(Find(tree, {"Home", "main", "Go"})->selectable);

  // The TV's own list: its root is barred, so is a key whose list holds a device alias of it.
  auto* keyList = new CDovActionList;
  // Gives DVD's key 1 a way back to TV. Only that key is barred below; key 0 has no such list and
  // stays selectable.
  keyList->Insert(new CDovAlias(f.tv));
  dvd->SetKeyActionList(1, keyList);
  in.autoDeviceAliases = false;
  in.source = {kSourceDevice, f.tv, -1, nullptr};
  tree = BuildTargetTree(in);
  EXPECT_FALSE(Find(tree, {"TV"})->selectable);
  // This reference points into tree, so it must not be used after the next BuildTargetTree result
  // is assigned.
  const TargetNode& dvdRoot = *Find(tree, {"DVD"});
  EXPECT_FALSE(dvdRoot.children[1].selectable);
  EXPECT_TRUE(dvdRoot.children[0].selectable);
  // From the TV's key 2: the root and that key are barred, the other keys are not.
  in.source = {kSourceHardKey, f.tv, 2, nullptr};
  tree = BuildTargetTree(in);
  const TargetNode& tvRoot = *Find(tree, {"TV"});
  EXPECT_FALSE(tvRoot.selectable);
  EXPECT_FALSE(tvRoot.children[2].selectable);
  EXPECT_TRUE(tvRoot.children[1].selectable);

  // The alias a node makes.
  std::unique_ptr<CDovAlias> alias(MakeTargetAlias(tvRoot.children[1]));
  ASSERT_TRUE(alias);
  EXPECT_EQ(alias->GetKind(), ActionKind::KeyAlias);
  EXPECT_EQ(alias->GetKey(), 1);
  EXPECT_EQ(MakeTargetAlias(tvRoot), nullptr);

  // The last chosen button opens its group and panel; the last chosen device its group.
  in.lastButton = mute;
  in.lastDevice = dvd;
  tree = BuildTargetTree(in);
  EXPECT_TRUE(Find(tree, {"TV"})->expanded);
  EXPECT_TRUE(Find(tree, {"TV", "keys"})->expanded);
  EXPECT_TRUE(Find(tree, {"DVD"})->expanded);
  EXPECT_FALSE(Find(tree, {"Home"})->expanded);
}

TEST(SelectTarget, MacroGroupsLoseKeysZeroAndOneWhenTheFirstKeyIsNotUsableThere) {
  Fixture f;
  // Type 2 makes a macro group, where the fixture's groups use type 1. It has no panels, so its
  // children are hard keys only.
  CDovDevice* macro = f.doc->NewDevice(2);
  macro->SetName("All");
  TargetTreeInput in;
  in.document = f.doc;
  in.hardKeyCount = 5;
  in.firstKeyInMacroGroups = false;
  in.source = {kSourceButton, nullptr, 0, f.power};
  auto tree = BuildTargetTree(in);
  const TargetNode* all = Find(tree, {"All"});
  ASSERT_TRUE(all);
  // Of keys 0 to 4 the first two are left out, which leaves three. A child's index then no longer
  // equals its key number: child 0 is key 2.
  ASSERT_EQ(all->children.size(), 3u);
  EXPECT_EQ(all->children[0].key, 2);
  // Five keys plus the one panel "keys".
  EXPECT_EQ(Find(tree, {"TV"})->children.size(), 6u) << "devices keep every key";
  in.firstKeyInMacroGroups = true;
  tree = BuildTargetTree(in);
  EXPECT_EQ(Find(tree, {"All"})->children.size(), 5u);
}

TEST(BeepAndTimer, FieldRulesAndTimes) {
  EXPECT_EQ(BeepFrequencyFromText("150"), std::nullopt) << "leaves the slider";
  EXPECT_EQ(BeepFrequencyFromText("10001"), std::nullopt);
  EXPECT_EQ(BeepFrequencyFromText("200"), 200);
  EXPECT_EQ(BeepFrequencyFromText(""), std::nullopt);
  // The slider runs backwards: position is 10200 minus frequency, so 500 Hz sits at 9700 and the
  // highest frequency, 10000 Hz, at 200.
  EXPECT_EQ(BeepSliderPosition(500), 9700);
  EXPECT_EQ(BeepSliderPosition(10000), 200);
  BeepDurationEdit e = BeepDurationFromText("3000");
  // A duration above the limit is cut to 2550, and replaceText carries the corrected text for the
  // field. For 700 it stays unset, so a valid entry is not rewritten.
  EXPECT_EQ(e.duration, 2550);
  EXPECT_EQ(e.replaceText, "2550");
  e = BeepDurationFromText("700");
  EXPECT_EQ(e.duration, 700);
  EXPECT_FALSE(e.replaceText);
  EXPECT_EQ(TimerMinutes(7, 30), 450);
  std::array<bool, 8> days{};
  days[0] = days[6] = days[7] = true;
  // Day i is bit i: days 0, 6 and 7 give 1 + 64 + 128 = 193, or 0xC1. TimerDays has to turn that
  // back into the same array.
  EXPECT_EQ(TimerDayMask(days), 0xC1);
  EXPECT_EQ(TimerDays(0xC1), days);
}

// ---- Hard keys ----

TEST(HardKeys, LayoutsHideKeysBeyondTheCountAndMacroUnusableOnes) {
  const CDeviceModelTable table;
  const HardKeyLayout* layouts = table.GetHardKeyLayouts();
  bool found = false;
  const int quorin = FindHardKeyLayout(layouts, table.GetHardKeyLayoutCount(), 1, &found);
  // The flag has to be checked before the index is used, because a failed lookup also returns 0,
  // as the last check of this test shows.
  ASSERT_TRUE(found);
  const HardKeyLayout& seven = layouts[quorin];
  ASSERT_EQ(seven.keyCount, 7);
  auto plan = PlanHardKeyButtons(seven, false);
  // The plan has 16 entries whatever the layout's key count. Keys beyond the count are marked as
  // not shown instead of being left out, so an index into the plan remains the key number.
  ASSERT_EQ(plan.size(), 16u);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(plan[static_cast<size_t>(k)].shown, k < 7) << k;
  EXPECT_TRUE(plan[0].labelled);
  EXPECT_FALSE(plan[2].labelled);
  // The left and right keys are not usable in macro groups.
  plan = PlanHardKeyButtons(seven, true);
  EXPECT_FALSE(plan[0].shown);
  EXPECT_FALSE(plan[1].shown);
  EXPECT_TRUE(plan[2].shown);
  // Hit tests in picture coordinates (right and bottom edges are outside).
  EXPECT_EQ(HardKeyAt(PlanHardKeyButtons(seven, false), 67, 245), 0);
  EXPECT_EQ(HardKeyAt(PlanHardKeyButtons(seven, false), 105, 260), 1);
  // The point (70, 250) lies on the left key, but that key is hidden in this plan, and hidden keys
  // take no hits.
  EXPECT_EQ(HardKeyAt(plan, 70, 250), -1) << "hidden in a macro group";
  EXPECT_EQ(HardKeyAt(plan, 0, 0), -1);
  // The key number is padded to two digits, so 3 becomes 03 while 12 stays as it is.
  EXPECT_EQ(HardKeyImageName("IDB_ZandorBTN", 3, 'U'), "IDB_ZandorBTN03_U");
  EXPECT_EQ(HardKeyImageName("IDB_ZandorBTN", 12, 'F'), "IDB_ZandorBTN12_F");
  EXPECT_EQ(FindHardKeyLayout(layouts, table.GetHardKeyLayoutCount(), 0x7777, &found), 0);
  EXPECT_FALSE(found);
}

}  // namespace
}  // namespace kestro::panel
