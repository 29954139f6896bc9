// The controller's modes: the switch with its effects, the refusals, the mode menu and the setup
// screen reached by holding the mode tab.

#include <gtest/gtest.h>

#include <algorithm>

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/rt_device.h"
#include "screens/controller_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// Checks what a change of mode does to the shown panel, the section, the open boxes and the mode
// menu, and when a mode is refused. Most tests call SetMode directly; the low-memory test sends a
// CModeEvent, since that path can turn a choice down. The setup screen is not reached through
// SetMode: it opens over the current mode, with only the mode menu showing the setup entry.
// Simulated time is advanced by hand, so limits such as 1999 against 2000 ms are tested to the
// millisecond.
constexpr int kUse = BuildTraits::kModeUse;
constexpr int kLearn = BuildTraits::kModeLearn;
constexpr int kEdit = BuildTraits::kModeEdit;
constexpr int kLabel = BuildTraits::kModeLabel;
constexpr int kAdd = BuildTraits::kModeAdd;
constexpr int kDelete = BuildTraits::kModeDelete;
constexpr int kMove = BuildTraits::kModeMove;
constexpr int kBrand = BuildTraits::kModeBrand;
// Negative in a build without this mode, in which case its test is skipped.
constexpr int kRfIr = BuildTraits::kModeRfIr;

TEST(ControllerModes, EachSectionOffersItsModes) {
  // One row for each section: home, device, macro. Unused places are filled with -1, so the home
  // row has five modes and three fillers, while the device row uses all eight places.
  const int expected[3][8] = {{0, 1, 3, 5, 7, -1, -1, -1}, {0, 1, 3, 4, 5, 6, 7, 8}, {0, 2, 3, 4, 5, 6, -1, -1}};
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(CUserInterface::kSectionModes[s][i], expected[s][i]) << s << " " << i;
  }
}

TEST(ControllerModes, TheModeDecidesWhetherTheShownPanelIsEditable) {
  struct Case {
    uint32_t flags;  // system flags: 4 home panels write-protected
    int section;
    int mode;
    bool editable;
  };
  // Flags 6 include the write protection bit 4 and flags 2 do not, so LEARN in section 0 is
  // refused editing with 6 and allowed with 2. The same flags leave sections 1 and 2 alone. EDIT
  // makes the panel editable in section 2 but not in section 1.
  const Case cases[] = {
      {6, 0, kLearn, false}, {6, 0, kLabel, false}, {2, 0, kLearn, true},  {2, 0, kLabel, true},
      {6, 1, kLearn, true},  {6, 1, kLabel, true},  {6, 1, kEdit, false},  {6, 2, kEdit, true},
      {6, 1, kUse, false},   {6, 1, kDelete, false}, {6, 2, kLearn, true},
  };
  for (const Case& k : cases) {
    ControllerRun c;
    c.Start(RichWithSystemFlags(c.run, k.flags));
    CUserInterface& ui = c.Ui();
    // The section comes first because whether the mode makes the panel editable depends on it.
    ui.SetSection(k.section);
    ui.SetMode(k.mode);
    EXPECT_EQ(ui.IsEditable(), k.editable) << "flags " << k.flags << " section " << k.section << " mode " << k.mode;
    EXPECT_EQ(ui.GetMode(), k.mode);
  }
}

TEST(ControllerModes, LearnReShowsThePanelWithForceAndUseShowsItAgain) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ui.SetSection(1);
  size_t mark = c.Mark();
  ui.SetMode(kLearn);
  Log log = c.LogFrom(mark);
  // USE is not editable and LEARN is, so the panel has to be shown again, and this comes before
  // anything else that the switch logs.
  EXPECT_EQ(log.front(), "ShowPanel TV force");
  mark = c.Mark();
  ui.SetMode(kUse);
  EXPECT_EQ(c.LogFrom(mark).front(), "ShowPanel TV force");
  // A mode that does not change what is editable keeps the panel.
  ui.SetMode(kLearn);
  mark = c.Mark();
  ui.SetMode(kLabel);
  // LEARN and LABEL are both editable in section 1. Other lines may be logged; rfind from position
  // 0 gives 0 only for a line that starts with "ShowPanel".
  for (const std::string& line : c.LogFrom(mark)) EXPECT_NE(line.rfind("ShowPanel", 0), 0u) << line;
}

TEST(ControllerModes, BrandInTheHomeSectionSwitchesToTheDeviceSection) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ASSERT_EQ(ui.GetSection(), 0);
  // The mode change alone moves the section from 0 to 1; no tab is touched.
  ui.SetMode(kBrand);
  EXPECT_EQ(ui.GetSection(), 1);
  EXPECT_TRUE(c.Logged("ShowBrandDeviceMenu"));
  EXPECT_TRUE(ui.IsWizardMode());
}

TEST(ControllerModes, AddAndMoveStartOnlyWhenTheModeChanges) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ui.SetSection(1);
  ui.SetMode(kAdd);
  // Same mode again, so this must not start a second ADD. The MOVE pair below works the same way.
  ui.SetMode(kAdd);
  ui.SetMode(kMove);
  ui.SetMode(kMove);
  size_t adds = 0;
  size_t moves = 0;
  // The whole log is counted, not just the part after a mark. Each match adds 1, so two starts
  // would give 2.
  for (const std::string& line : c.log) {
    adds += line == "StartAdd";
    moves += line == "StartMove";
  }
  EXPECT_EQ(adds, 1u);
  EXPECT_EQ(moves, 1u);
}

TEST(ControllerModes, RfIrTwiceOnlyTracesTheSecondTime) {
  if (kRfIr < 0) GTEST_SKIP() << "no RF/IR mode in this build";
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ui.SetSection(1);
  ui.SetMode(kRfIr);
  CWidget* screen = ui.GetChannelScreen();
  ASSERT_NE(screen, nullptr);
  // The trace must be absent after the first switch, or finding it later would not prove that the
  // second one wrote it.
  EXPECT_FALSE(c.run.host.HasTrace("Error: m_channelUserInterface has to be NULL here\n"));
  ui.SetMode(kRfIr);
  // The same pointer and a single "CreateChannelScreen" show that the existing screen is kept and
  // not replaced.
  EXPECT_EQ(ui.GetChannelScreen(), screen);
  EXPECT_TRUE(c.run.host.HasTrace("Error: m_channelUserInterface has to be NULL here\n"));
  size_t created = 0;
  for (const std::string& line : c.log) created += line == "CreateChannelScreen";
  EXPECT_EQ(created, 1u);
  // The screen ends itself with a channel event: it goes, and the wizard state is left.
  EXPECT_TRUE(c.Send(new CChannelEvent(1, 1)));
  EXPECT_EQ(ui.GetChannelScreen(), nullptr);
  EXPECT_EQ(ui.GetWizardDevice(), ui.GetCurrentDevice(1));
  EXPECT_EQ(ui.GetMode(), kUse);
}

TEST(ControllerModes, WithLowMemoryOnlyUseAndDeleteCanBeChosen) {
  const int modes[] = {kUse, kLearn, kLabel, kAdd, kDelete, kMove, kBrand};
  for (int mode : modes) {
    // A new controller for each mode, as a refusal leaves a box open and an accepted clean-up
    // brings a new controller.
    ControllerRun c;
    c.Start("rich_60301.kvf");
    CUserInterface& ui = c.Ui();
    ui.SetSection(1);
    EXPECT_TRUE(c.Send(new CLowMemoryEvent()));
    ASSERT_TRUE(ui.IsLowMemory());
    EXPECT_TRUE(ui.GetBlinkTimer()->IsRunning());
    const size_t tones = c.run.host.Tones().size();
    c.Send(new CModeEvent(static_cast<uint32_t>(mode)));
    const bool allowed = mode == kUse || mode == kDelete;
    // USE and DELETE are taken as asked. For the others the mode stays at USE, where the
    // controller was before the event.
    EXPECT_EQ(ui.GetMode(), allowed ? mode : kUse) << mode;
    EXPECT_EQ(ui.IsLowMemoryBoxOpen(), !allowed) << mode;
    if (!allowed) {
      // The menu is put back as well, so it does not go on showing the refused mode.
      EXPECT_EQ(ui.GetModeMenu()->GetMode(), kUse);
      EXPECT_GT(c.run.host.Tones().size(), tones);
      EXPECT_TRUE(ShowsText(ui.GetBoxFrame(), "Kestro is low on memory."));
      EXPECT_EQ(TextOf(ui.GetBoxButton(1)->GetText(0)), "Start Clean-up...");
      // Accepting asks the System to clean up (which it runs when the pen is lifted, with a new
      // controller).
      int16_t x = 0;
      int16_t y = 0;
      ControllerRun::Centre(ui.GetBoxButton(1), &x, &y);
      // The press alone answers the box, so the checks stand between press and lift, while this
      // controller still exists.
      c.run.host.Touch(x, y, true);
      EXPECT_FALSE(ui.IsBoxOpen());
      EXPECT_FALSE(ui.IsLowMemoryBoxOpen());
      EXPECT_TRUE(c.run.System().IsCleanUpRequested());
      // `ui` refers to the controller from before the clean-up and is not read after this line.
      c.run.host.Touch(x, y, false);
    }
  }
}

TEST(ControllerModes, LowMemoryReportedDuringAnotherModeReturnsToUse) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ui.SetSection(1);
  ui.SetMode(kLabel);
  c.Send(new CLowMemoryEvent());
  // LABEL is not allowed with low memory, so the report itself ends it. DELETE is allowed and
  // survives a second report below.
  EXPECT_EQ(ui.GetMode(), kUse);
  ui.SetMode(kDelete);
  c.Send(new CLowMemoryEvent());
  EXPECT_EQ(ui.GetMode(), kDelete);
}

// A button of the controller's own (the mode tab, id 3) on the screen.
CStateButton* ModeTabButton(ControllerRun& c) {
  auto* button = new CStateButton(c.run.System().GetRoot(), 200, 300, 30, 16, false);
  button->SetOwner(&c.Ui());
  // The tag is what makes the controller treat this button as the mode tab. The caller deletes the
  // button.
  button->SetTag(CUserInterface::kIdModeTab);
  button->SetEnabled(true);
  button->Show(true);
  return button;
}

TEST(ControllerModes, WithAnExhaustedBatteryTheModeTabShowsTheBatteryBoxOnce) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ui.SetBatteryLevel(0);
  CStateButton* tab = ModeTabButton(c);
  c.TapWidget(tab);
  EXPECT_TRUE(ui.IsBatteryBoxOpen());
  EXPECT_FALSE(ui.GetModeMenu()->IsOpen());
  // The pointer is kept to show that a second tap leaves the same box open instead of building
  // another.
  CFrameWidget* box = ui.GetBoxFrame();
  EXPECT_TRUE(ShowsText(box, "The battery is very low."));
  EXPECT_TRUE(ShowsText(box, "or recharged the battery."));
  const size_t tones = c.run.host.Tones().size();
  c.TapWidget(tab);
  EXPECT_EQ(ui.GetBoxFrame(), box);
  EXPECT_EQ(c.run.host.Tones().size(), tones + 1);  // the touch click only
  delete tab;
  // Its only answer is OK.
  c.TapWidget(ui.GetBoxButton(1));
  EXPECT_FALSE(ui.IsBatteryBoxOpen());
  EXPECT_FALSE(ui.IsBoxOpen());
  // A full battery again lets the tab open the mode menu.
  ui.SetBatteryLevel(101);
  // A new button, since the first was deleted before the box was answered.
  tab = ModeTabButton(c);
  c.TapWidget(tab);
  EXPECT_TRUE(ui.GetModeMenu()->IsOpen());
  EXPECT_TRUE(c.Logged("ModeList 0"));
  EXPECT_TRUE(ui.GetStripedPanel()->IsShown());
  // A second tap closes it.
  c.TapWidget(tab);
  EXPECT_FALSE(ui.GetModeMenu()->IsOpen());
  delete tab;
}

TEST(ControllerModes, HoldingTheModeTabFor2000MsOpensTheSetupScreen) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  CFrameWidget* tab = c.Navigation().GetTab(kTabModeCode);
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(tab, &x, &y);

  c.run.host.Touch(x, y, true);
  EXPECT_TRUE(ui.IsModeTabHeld());
  c.run.host.Advance(1999);
  c.run.host.Touch(x, y, false);
  EXPECT_FALSE(ui.IsModeTabHeld());
  // A long wait after the early release shows that the hold was cancelled and not just delayed.
  c.run.host.Advance(5000);
  EXPECT_FALSE(ui.IsSetupOpen());

  // The hold is counted anew: 1999 ms are not enough, and 1 more makes exactly 2000. The earlier
  // 1999 ms must not add to it.
  c.run.host.Touch(x, y, true);
  c.run.host.Advance(1999);
  EXPECT_FALSE(ui.IsSetupOpen());
  c.run.host.Advance(1);
  EXPECT_TRUE(ui.IsSetupOpen());
  EXPECT_EQ(ui.GetModeMenu()->GetMode(), BuildTraits::kModeSetup);
  EXPECT_FALSE(ui.GetRepeatTimer()->IsRunning());
  c.run.host.Touch(x, y, false);
  // Keys other than the soft keys do nothing while the setup screen shows.
  size_t mark = c.Mark();
  c.run.KeyTap(3);
  EXPECT_TRUE(c.LogFrom(mark).empty());
  // Touching the mode tab in USE mode closes it.
  c.run.host.Tap(x, y);
  EXPECT_FALSE(ui.IsSetupOpen());
  EXPECT_EQ(ui.GetModeMenu()->GetMode(), kUse);
}

TEST(ControllerModes, ALockedDeviceIsRefusedWithLockedInTheIndicatorForOneSecond) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  // The test depends on the home device of this configuration being locked; the device in section
  // 1, used at the end, is not.
  ASSERT_TRUE(ui.GetCurrentDevice(0)->IsLocked());
  const size_t tones = c.run.host.Tones().size();
  size_t mark = c.Mark();
  EXPECT_TRUE(ui.RefuseLockedDevice());
  EXPECT_EQ(c.run.host.Tones().size(), tones + 1);
  EXPECT_EQ(c.LogFrom(mark), (Log{"Indicator locked"}));
  EXPECT_TRUE(ui.IsLockedShown());
  // 999 and then 1 ms make the full second, after which the indicator is cleared and its timer
  // stops.
  c.run.host.Advance(999);
  EXPECT_TRUE(ui.IsLockedShown());
  c.run.host.Advance(1);
  EXPECT_FALSE(ui.IsLockedShown());
  // Read from the same mark as before, so the first line appears again, followed by the one that
  // clears the indicator.
  EXPECT_EQ(c.LogFrom(mark), (Log{"Indicator locked", "Indicator -"}));
  EXPECT_FALSE(ui.GetIndicatorTimer()->IsRunning());
  ui.SetSection(1);
  EXPECT_FALSE(ui.IsDeviceLocked());
}

TEST(ControllerModes, TheIdleResetReturnsToUseAndClosesTheSetupScreen) {
  ControllerRun c;
  // With these flags the controller starts in section 1 with the TV panel, where LABEL is
  // editable. Going back to USE therefore has to show the panel again with force.
  c.Start(RichWithSystemFlags(c.run, 2));
  CUserInterface& ui = c.Ui();
  ui.SetMode(kLabel);
  ui.OpenSetupScreen();
  ASSERT_TRUE(ui.IsSetupOpen());
  size_t mark = c.Mark();
  ui.ResetToUseMode();
  EXPECT_EQ(ui.GetMode(), kUse);
  EXPECT_FALSE(ui.IsSetupOpen());
  EXPECT_FALSE(ui.IsEditable());
  const Log log = c.LogFrom(mark);
  // The line may stand anywhere, since closing the setup screen can log lines of its own.
  EXPECT_NE(std::find(log.begin(), log.end(), "ShowPanel TV force"), log.end());
}

TEST(ControllerModes, EveryModeChangeClosesTheOpenBoxWithAnswerZero) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  AnswerRecorder handler;
  CTextString line("Question");
  CTextString* lines[1] = {&line};
  const int16_t positions[1] = {20};
  CTextString yes("Yes");
  // The handler is given to the box directly, so its recorded answers show how the box ended
  // without any touch.
  ui.ShowMessageBox(nullptr, 1, 18, lines, positions, &yes, &handler, 0, 219, 120, 170);
  ASSERT_TRUE(ui.IsBoxOpen());
  ui.SetMode(kLearn);
  EXPECT_FALSE(ui.IsBoxOpen());
  // Exactly one answer, and it is 0: the handler hears that the box was closed, and hears it once.
  EXPECT_EQ(handler.answers, std::vector<int>{0});
}

}  // namespace
}  // namespace kestro::test
