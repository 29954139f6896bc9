// The grey controller's input on the rich 0x60001 configuration over the grey System: which list a
// hard key plays in each mode, learning into keys, the centre icon's long press, the dropped list's
// soft-key words and the low-battery refusal.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "emugrey/grey_ui_edit_support.h"
#include "kestro/common/bytes.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using T = BuildTraits;

static_assert(T::kGrey, "the grey controller's cases");

class BatteryLevel {
 public:
  explicit BatteryLevel(int percent) { SetSimulatedBatteryLevel(percent); }
  ~BatteryLevel() { SetSimulatedBatteryLevel(100); }
};

// The "TV On" code's record as the firmware sends it (the list's first action).
const std::vector<uint8_t> kTvOn = {0x00, 0x00, 0x00, 0x73, 0x00, 0x01, 0x00, 0x01,
                                    0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40};

const char* ModeName(int mode) {
  static const char* const names[] = {"USE", "LEARN", "EDIT", "LABEL", "ADD", "DEL", "MOVE", "BRAND", "SETUP", "TRY"};
  return mode >= 0 && mode < 10 ? names[mode] : "?";
}

Log Indicators(const Log& log) {
  Log out;
  for (const std::string& line : log) {
    if (line.rfind("Indicator", 0) == 0) out.push_back(line);
  }
  return out;
}

bool Contains(const std::vector<std::string>& list, const std::string& entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

TEST(GreyUiInput, WhichListAHardKeyPlaysByModeAndHeldSoftKey) {
  struct Case {
    int mode;
    int key;
    bool leftHeld;
    bool sends;   // the "TV On" code goes out
    bool error;   // the error tone
  };
  // TV has lists on keys 4 and 5; the home group on key 3; no group on key 6.
  const Case cases[] = {
      {T::kModeUse, 4, false, true, false},
      {T::kModeUse, 3, false, true, false},   // the home group's list stands in
      {T::kModeUse, 3, true, false, false},   // not with a soft key held
      {T::kModeUse, 6, false, false, false},
      {T::kModeLabel, 4, false, true, false},  // keys 2 to 6 play in LABEL, ADD and MOVE
      {T::kModeLabel, 3, false, true, false},
      {T::kModeLabel, 4, true, false, true},   // with a soft key held LABEL has no label for it
      {T::kModeAdd, 3, false, true, false},    // ADD and MOVE take the home group's list at once
      {T::kModeAdd, 4, false, false, false},
      {T::kModeMove, 3, false, true, false},
      {T::kModeMove, 4, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ModeName(c.mode)) + " key " + std::to_string(c.key) + (c.leftHeld ? " left held" : ""));
    GreyEditRun run;
    run.Start(MakeRichGrey(run.run).bytes);
    run.Ui().SetMode(c.mode);
    ASSERT_EQ(run.Ui().GetMode(), c.mode);
    if (c.leftHeld) run.Press(0);
    const size_t sends = run.run.host.IrSends().size();
    const size_t tones = run.ToneMark();
    run.Press(c.key);
    run.Advance(50);
    run.Release(c.key);
    run.Advance(600);
    if (c.leftHeld) run.Release(0);
    const auto& sent = run.run.host.IrSends();
    EXPECT_EQ(sent.size() > sends, c.sends);
    if (c.sends && sent.size() > sends) {
      EXPECT_EQ(sent[sends].code, kTvOn);
    }
    EXPECT_EQ(Contains(run.TonesFrom(tones), "error"), c.error);
    EXPECT_FALSE(run.Ui().IsPlaying()) << "the list ended";
  }
}

// The run in the macro section, whose (plain macro) group plays the TV's list on key 3.
CGreyUserInterface& StartInMacroGroup(GreyEditRun& run) {
  RichGrey rich = MakeRichGrey(run.run, 0x00);
  WriteBE32(&rich.bytes[rich.macros + 20 + 4 * 3], rich.codeList);
  Reseal(rich.bytes);
  run.Start(rich.bytes);
  CGreyUserInterface& ui = run.Ui();
  ui.SetSection(kGreySectionMacro);
  return ui;
}

TEST(GreyUiInput, InTheMacroSectionOnlyAPressPlaysAndTheReleaseEndsAListThatEndedWhileHeld) {
  GreyEditRun run;
  CGreyUserInterface& ui = StartInMacroGroup(run);
  ui.SetMode(T::kModeUse);
  ASSERT_EQ(TextOf(ui.GetKeyLabel(true)), "OPEN");
  const size_t sends = run.run.host.IrSends().size();
  run.Press(3);
  run.Advance(50);
  ASSERT_GT(run.run.host.IrSends().size(), sends);
  EXPECT_TRUE(ui.IsPlaying());
  EXPECT_EQ(TextOf(ui.GetKeyLabel(true)), "");
  EXPECT_EQ(TextOf(ui.GetKeyLabel(false)), "STOP");
  // The list ends while the key is held; the release ends the playing and starts nothing.
  run.Advance(3000);
  const size_t played = run.run.host.IrSends().size();
  run.Release(3);
  run.Advance(3000);
  EXPECT_EQ(run.run.host.IrSends().size(), played);
  EXPECT_FALSE(ui.IsPlaying());
  EXPECT_EQ(TextOf(ui.GetKeyLabel(true)), "OPEN");
}

TEST(GreyUiInput, OpenHeldWithAKeyOpensTheGroupsListThenPlayAndStopWorkIt) {
  GreyEditRun run;
  CGreyUserInterface& ui = StartInMacroGroup(run);
  // "OPEN" held: key 3 opens the group's list in the editor and plays nothing.
  run.Press(0);
  run.Press(3);
  run.Release(3);
  run.Release(0);
  ASSERT_TRUE(ui.IsActionEditorOpen());
  EXPECT_FALSE(ui.IsPlaying());
  EXPECT_TRUE(run.run.host.IrSends().empty());
  // A volume key plays nothing while the editor is open: the error tone.
  size_t tones = run.ToneMark();
  run.Press(4);
  run.Release(4);
  EXPECT_EQ(run.TonesFrom(tones), (std::vector<std::string>{"key", "error"}));
  // "PLAY" plays the open list; "STOP" ends it.
  run.Press(1);
  run.Release(1);
  run.Advance(20);
  EXPECT_TRUE(ui.IsPlaying());
  EXPECT_EQ(run.run.host.IrSends().size(), 1u);
  run.Press(1);
  run.Release(1);
  EXPECT_FALSE(ui.IsPlaying());
  EXPECT_TRUE(ui.IsActionEditorOpen()) << "the list stays in the editor";
  // "CLOSE" closes the editor.
  run.Press(0);
  run.Release(0);
  EXPECT_FALSE(ui.IsActionEditorOpen());
}

TEST(GreyUiInput, ALockedGroupRefusesLearnLabelAndDelete) {
  for (int mode : {T::kModeLearn, T::kModeLabel, T::kModeDelete}) {
    SCOPED_TRACE(ModeName(mode));
    GreyEditRun run;
    RichGrey rich = MakeRichGrey(run.run);
    run.Start(rich.bytes);
    CGreyUserInterface& ui = run.Ui();
    ui.SetSection(kGreySectionHome);
    ui.SetMode(mode);
    const size_t tones = run.ToneMark();
    const size_t mark = run.log.size();
    // A soft key: the volume, channel and mute keys would play in LABEL.
    run.Press(0);
    run.Release(0);
    EXPECT_EQ(run.TonesFrom(tones), (std::vector<std::string>{"key", "error"}));
    EXPECT_TRUE(Contains(run.LogFrom(mark), "Indicator 'locked'"));
    EXPECT_TRUE(run.run.host.Learns().empty());
    EXPECT_FALSE(ui.IsBoxOpen());
    // The notice goes after 1000 ms.
    EXPECT_TRUE(ui.IsLockedShown());
    run.Advance(1000);
    EXPECT_FALSE(ui.IsLockedShown());
  }
}

TEST(GreyUiLearn, ALearnedCodeIsWrittenAFailedOrOversizedOneKeepsTheOldList) {
  struct Case {
    const char* name;
    bool success;
    uint16_t pairs;  // pairs sent once in the learned header
    bool stored;
  };
  const Case cases[] = {{"OK", true, 1, true}, {"FAIL", false, 1, false}, {"oversized", true, 257, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GreyEditRun run;
    RichGrey rich = MakeRichGrey(run.run);
    run.Start(rich.bytes);
    CGreyUserInterface& ui = run.Ui();
    ui.SetMode(T::kModeLearn);
    run.Press(5);
    run.Release(5);
    ASSERT_EQ(run.run.host.Learns().size(), 1u);
    const LearnRecord learn = run.run.host.Learns().back();
    EXPECT_EQ(learn.parameter, 5000);
    EXPECT_EQ(ui.GetLearnTarget(), 6u) << "hard key 5 is target 6";
    // The prompt blinks the key name every 400 ms; presses of buttons and keys are ignored.
    const size_t mark = run.log.size();
    run.Advance(800);
    EXPECT_EQ(Indicators(run.LogFrom(mark)), (Log{"Indicator ''", "Indicator 'chan+'"}));

    std::memcpy(learn.buffer, kLearnedCode, sizeof kLearnedCode);
    WriteBE16(learn.buffer + 4, c.pairs);
    const std::vector<uint8_t> before = run.Image();
    const size_t tones = run.ToneMark();
    run.run.host.LearnResult(c.success);
    EXPECT_EQ(ui.GetLearnTarget(), 0u);
    EXPECT_TRUE(run.Logged(std::string("Indicator '") + (c.stored ? "OK" : "FAIL") + "'"));
    EXPECT_EQ(run.TonesFrom(tones), (std::vector<std::string>{c.stored ? "attention" : "error"}));

    CRtDevice* tv = run.Store().FindDevice(rich.tv);
    ASSERT_NE(tv, nullptr);
    const std::vector<uint8_t> after = run.Image();
    const std::vector<ModelGroup> devices = ReadBack(after, kGreySectionDevice);
    ASSERT_EQ(devices.size(), 1u);
    if (c.stored) {
      EXPECT_NE(tv->GetKeyActions(5), rich.codeList);
      std::unique_ptr<CActionList> list(run.Store().ReadKeyActions(rich.tv, 5, false));
      ASSERT_TRUE(list);
      ASSERT_EQ(list->GetActionCount(), 1);
      list->Rewind();
      auto* code = dynamic_cast<CIRCodeAction*>(list->NextAction());
      ASSERT_NE(code, nullptr);
      EXPECT_EQ(TextOf(code->GetName()), "Learned");
      EXPECT_EQ(devices[0].keys[5], 1) << "the editor reads one action";
      EXPECT_EQ(devices[0].firstKeyAction[5], "1") << "an IR code";
      EXPECT_EQ(devices[0].keys[4], 2) << "key 4 keeps the shared list";
    } else {
      EXPECT_EQ(tv->GetKeyActions(5), rich.codeList);
      EXPECT_EQ(after, before) << "nothing written";
      EXPECT_EQ(devices[0].keys[5], 2);
    }
    // The result stays 1000 ms, then the indicator is emptied.
    const size_t shown = run.log.size();
    run.Advance(1000);
    EXPECT_EQ(Indicators(run.LogFrom(shown)), (Log{"Indicator ''"}));
  }
}

TEST(GreyUiLearn, ADeviceChosenWithASoftKeyHeldLearnsItsOwnList) {
  GreyEditRun run;
  RichGrey rich = MakeRichGrey(run.run);
  run.Start(rich.bytes);
  CGreyUserInterface& ui = run.Ui();
  CRtDevice* tv = run.Store().FindDevice(rich.tv);
  ui.SetMode(T::kModeLearn);
  // With the device list dropped the soft keys go to the menu, not to learning.
  run.ChooseWithSoftKey(1, tv);
  EXPECT_EQ(ui.GetLearnTarget(), 8u) << "the device's own list";
  EXPECT_TRUE(run.Logged("Indicator 'device'"));
  ASSERT_EQ(run.run.host.Learns().size(), 1u);
  std::memcpy(run.run.host.Learns().back().buffer, kLearnedCode, sizeof kLearnedCode);
  run.run.host.LearnResult(true);
  EXPECT_NE(tv->GetActionsOffset(), rich.codeList);
  const std::vector<ModelGroup> devices = ReadBack(run.Image(), kGreySectionDevice);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].ownList, 1);
}

TEST(GreyUiLearn, ButtonsAreIgnoredWhileLearningAndALearnedButtonBecomesActive) {
  GreyEditRun run;
  RichGrey rich = MakeRichGrey(run.run);
  // The TV panel's button loses its list: the panel has no active button.
  const uint32_t panel = ReadBE32(&rich.bytes[rich.tv + 60]);
  const uint32_t button = ReadBE32(&rich.bytes[panel + 14]);
  WriteBE32(&rich.bytes[button + 4], 0);
  Reseal(rich.bytes);
  run.Start(rich.bytes);
  CGreyUserInterface& ui = run.Ui();
  ui.SetMode(T::kModeLearn);
  ASSERT_NE(ui.GetCurrentPanel(), nullptr) << "LEARN shows panels that are not visible";
  CWidget* widget = ui.GetCurrentPanel()->GetFirstChild();
  ASSERT_TRUE(widget && widget->IsButton());
  auto* target = static_cast<CStateButton*>(widget);
  EXPECT_EQ(target->GetTag(), 0u);
  run.TapButton(target);
  ASSERT_EQ(run.run.host.Learns().size(), 1u);
  EXPECT_EQ(ui.GetLearnTarget(), reinterpret_cast<uintptr_t>(target));
  // A second press while learning is ignored.
  run.TapButton(target);
  run.Press(4);
  run.Release(4);
  EXPECT_EQ(run.run.host.Learns().size(), 1u);
  EXPECT_TRUE(run.run.host.IrSends().empty());
  std::memcpy(run.run.host.Learns().back().buffer, kLearnedCode, sizeof kLearnedCode);
  run.run.host.LearnResult(true);
  EXPECT_NE(target->GetTag(), 0u) << "the button has the new list";
  EXPECT_EQ(target->GetState(), 1) << "active";
  CRtDevice* tv = run.Store().FindDevice(rich.tv);
  EXPECT_TRUE(tv->IsPanelVisible(tv->GetCurrentPanel())) << "its panel became visible";
  EXPECT_EQ(run.Store().ReadButtonListOffset(button), target->GetTag());
}

TEST(GreyUiInput, HoldingTheCentreIconTwoSecondsOpensTheSetupScreenUnlessTheBatteryIsLow) {
  struct Case {
    uint64_t heldMs;
    bool lowBattery;
    bool setup;
    bool batteryBox;
  };
  const Case cases[] = {{1999, false, false, false}, {2000, false, true, false}, {2000, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.heldMs) + (c.lowBattery ? " low" : ""));
    GreyEditRun run;
    run.Start(MakeRichGrey(run.run).bytes);
    CGreyUserInterface& ui = run.Ui();
    std::unique_ptr<BatteryLevel> battery;
    if (c.lowBattery) {
      battery = std::make_unique<BatteryLevel>(0);
      ui.SetBatteryLevel(0);
      ASSERT_TRUE(ui.IsBatteryLow());
    }
    const size_t tones = run.ToneMark();
    run.run.host.Touch(120, 50, true);
    run.Advance(c.heldMs);
    run.run.host.Touch(120, 50, false);
    run.Advance(3000);
    EXPECT_EQ(ui.IsSetupOpen(), c.setup);
    EXPECT_EQ(run.Logged("Setup Show"), c.setup);
    EXPECT_EQ(ui.HasBoxMark(CGreyUserInterface::kBoxBattery), c.batteryBox);
    if (c.batteryBox) {
      EXPECT_EQ(TextOf(ui.GetBoxLine(0)->GetText()), "The battery is very low.");
      EXPECT_EQ(TextOf(ui.GetBoxLine(3)->GetText()), "or recharged the battery.");
      EXPECT_EQ(run.TonesFrom(tones), (std::vector<std::string>{"error"})) << "once, not again every 2000 ms";
      // Its answer only takes the box away.
      ui.CloseMessageBox(1);
      EXPECT_FALSE(ui.HasBoxMark(CGreyUserInterface::kBoxBattery));
      EXPECT_FALSE(ui.IsBoxOpen());
    }
  }
}

TEST(GreyUiInput, ALowBatteryOverAnOpenBoxOnlySoundsTheErrorTone) {
  GreyEditRun run;
  RichGrey rich = MakeRichGrey(run.run);
  run.Start(rich.bytes);
  CGreyUserInterface& ui = run.Ui();
  ui.SetMode(T::kModeDelete);
  run.Press(4);
  run.Release(4);
  ASSERT_TRUE(ui.HasBoxMark(CGreyUserInterface::kBoxDelete));
  BatteryLevel battery(0);
  ui.SetBatteryLevel(0);
  // The battery state closes boxes and modes; the delete box is opened again over it.
  if (!ui.IsBoxOpen()) {
    ui.SetMode(T::kModeDelete);
    run.Press(4);
    run.Release(4);
  }
  ASSERT_TRUE(ui.HasBoxMark(CGreyUserInterface::kBoxDelete));
  const size_t tones = run.ToneMark();
  EXPECT_TRUE(ui.RefuseOnLowBattery());
  EXPECT_EQ(run.TonesFrom(tones), (std::vector<std::string>{"error"}));
  EXPECT_FALSE(ui.HasBoxMark(CGreyUserInterface::kBoxBattery)) << "no flag over the open box";
  // Enter on the delete box deletes; no battery continuation takes the answer.
  ui.CloseMessageBox(1);
  EXPECT_EQ(run.Store().FindDevice(rich.tv)->GetKeyActions(4), 0u);
}

TEST(GreyUiInput, ADroppedListShowsNoIrOnBothLabelsInUseModeUntilItGoesUp) {
  GreyEditRun run;
  run.Start(MakeRichGrey(run.run).bytes);
  CGreyUserInterface& ui = run.Ui();
  const std::string left = TextOf(ui.GetKeyLabel(true));
  const std::string right = TextOf(ui.GetKeyLabel(false));
  run.Send(new CMenuEvent(0));
  EXPECT_EQ(TextOf(ui.GetKeyLabel(true)), "NO IR");
  EXPECT_EQ(TextOf(ui.GetKeyLabel(false)), "NO IR");
  EXPECT_TRUE(ui.GetStripedPanel()->IsShown());
  run.Send(new CMenuEvent(2));
  EXPECT_EQ(TextOf(ui.GetKeyLabel(true)), left);
  EXPECT_EQ(TextOf(ui.GetKeyLabel(false)), right);
  EXPECT_FALSE(ui.GetStripedPanel()->IsShown());
}

}  // namespace
}  // namespace kestro::test
