// The grey controller's panels, modes and navigation over the rich grey configuration: the home
// group "Home" has the panel "home" and the hidden panel "more", the device "TV" one panel and the
// "needs programming" mark, the macro group "Macros" none.

#include <gtest/gtest.h>

#include <algorithm>

#include "emugrey/grey_ui_support.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// These section numbers also serve as tab indices: the tests pass them straight to
// GetTabStrip().GetState, and the move test builds the picker's log name from them.
constexpr int kHome = kGreySectionHome;
constexpr int kDevice = kGreySectionDevice;
constexpr int kMacro = kGreySectionMacro;

// Starts in the device section (the configuration does not start in home).
void StartRich(GreyUiRun& c) { c.Start(GreyRichWithSystemFlags(c.run, 2)); }

// The counter widget exists even when it is off the screen, so its parent decides. Without one the
// result is "-", which a test can tell from an empty text. A hidden panel's number comes in
// brackets, such as "[2/2]".
std::string Counter(CGreyUserInterface& ui) {
  CFrameWidget* counter = ui.GetStatusArea().GetPageCounter();
  return counter->GetParent() ? TextOf(counter->GetText()) : std::string("-");
}

// The status area hands out its page buttons whether or not they are in use; having a parent is
// what counts as being on the screen.
bool Placed(const CWidget* widget) { return widget->GetParent() != nullptr; }

// Image copies of whole panel rows onto the screen (the slide's frames).
size_t PanelBlits(const GreyUiRun& c) {
  size_t count = 0;
  for (const DrawRecord& r : c.run.host.DrawLog()) {
    // Fills and named images are left out, and columns 0 to 239 demand the full width. The height
    // is not checked, so the two partial copies of one slide frame count as two.
    if (r.onScreen && !r.fill && r.image.empty() && r.area.left == 0 && r.area.right == 239) ++count;
  }
  return count;
}

// ComputeShowHidden takes the mode and section as arguments, so neither has to be entered and one
// run per configuration serves all of its cases.
TEST(GreyUiPanels, ShowHiddenByModeSectionAndStartInHome) {
  struct Case {
    int mode;
    int section;
    bool startsInHome;
    bool expected;
  };
  const int use = BuildTraits::kModeUse, learn = BuildTraits::kModeLearn, edit = BuildTraits::kModeEdit,
            label = BuildTraits::kModeLabel, del = BuildTraits::kModeDelete;
  // Starting in home matters for the home section: LEARN there shows hidden panels with flags 2
  // but not with flags 6. EDIT shows them in the macro section and not in the device section.
  const Case cases[] = {
      {use, kDevice, false, false},  {learn, kDevice, false, true},  {label, kMacro, false, true},
      {edit, kMacro, false, true},   {edit, kDevice, false, false},  {del, kMacro, false, false},
      {learn, kHome, false, true},   {learn, kHome, true, false},    {label, kHome, true, false},
      {label, kDevice, true, true},  {edit, kMacro, true, true},
  };
  for (bool home : {false, true}) {
    GreyUiRun c;
    // Flags 6 are flags 2 plus the bit 4, which makes the configuration start in the home section.
    c.Start(GreyRichWithSystemFlags(c.run, home ? 6 : 2));
    for (const Case& k : cases) {
      // Each case is checked against the one configuration it was written for: seven rows with
      // flags 2, four with flags 6.
      if (k.startsInHome != home) continue;
      EXPECT_EQ(c.Ui().ComputeShowHidden(k.mode, k.section), k.expected)
          << "mode " << k.mode << " section " << k.section << " home " << home;
    }
  }
}

TEST(GreyUiPanels, CounterAndPageButtonsCountHiddenPanelsOnlyWhenShowingThem) {
  GreyUiRun c;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  CGreyStatusArea& status = ui.GetStatusArea();
  // TV: one panel, no page buttons.
  EXPECT_EQ(Counter(ui), "1/1");
  EXPECT_FALSE(Placed(status.GetPageButton(true)));
  EXPECT_FALSE(Placed(status.GetPageButton(false)));

  // Home in USE: the hidden panel is out, one panel counted.
  CRtDevice* home = ui.GetCurrentDevice(kHome);
  // Panel record 0 names no particular panel, so the interface picks one itself. Showing a device
  // also moves the interface to that device's section.
  ui.ShowDevicePanel(home, 0);
  EXPECT_EQ(ui.GetSection(), kHome);
  EXPECT_EQ(Counter(ui), "1/1");
  EXPECT_FALSE(Placed(status.GetPageButton(false)));

  // LABEL shows and counts it: both buttons, the counter at x 4 and the buttons at x 194.
  ui.SetMode(BuildTraits::kModeLabel);
  EXPECT_EQ(Counter(ui), "1/2");
  ASSERT_TRUE(Placed(status.GetPageButton(true)));
  ASSERT_TRUE(Placed(status.GetPageButton(false)));
  EXPECT_EQ(status.GetPageButton(true)->GetLeft(), 194);
  EXPECT_EQ(status.GetPageButton(true)->GetTop(), 0);
  EXPECT_EQ(status.GetPageButton(false)->GetTop(), 296);
  EXPECT_EQ(status.GetPageCounter()->GetLeft(), 4);

  // The log is emptied right before paging, so that the count below holds the slide's copies and
  // nothing drawn earlier by the mode change.
  c.run.host.ClearDrawLog();
  ui.PageUpDown(false, false);
  EXPECT_EQ(Counter(ui), "[2/2]");
  EXPECT_TRUE(ui.GetCurrentPanel()->IsHidden());
  // 22 frames of two copies each, then the whole new panel.
  EXPECT_EQ(PanelBlits(c), 45u);
  // The loop applies the same filter as PanelBlits and overwrites the pointer on each match, which
  // leaves the final copy. That one is the whole panel: 219 rows from y 77 reach y 295, just above
  // the lower page button at 296.
  const DrawRecord* last = nullptr;
  for (const DrawRecord& r : c.run.host.DrawLog()) {
    if (r.onScreen && !r.fill && r.image.empty() && r.area.left == 0 && r.area.right == 239) last = &r;
  }
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->y, 77);
  EXPECT_EQ(last->area.top, 0);
  EXPECT_EQ(last->area.bottom, 218);

  // Paging wraps round; a held key repeats every 200 ms.
  ui.PageUpDown(true, true);
  EXPECT_EQ(Counter(ui), "1/2");
  EXPECT_TRUE(ui.IsPageKeyHeld(true));
  EXPECT_TRUE(ui.GetShortTimer()->IsRunning());
  EXPECT_EQ(ui.GetShortTimer()->GetPeriod(), 200u);
}

// The jump is followed in USE mode, where paging passes over the hidden panel. The panel has no
// place in the count there, so the counter is taken off the screen instead of showing a number.
TEST(GreyUiPanels, AJumpToAHiddenPanelShowsItWithoutCounter) {
  GreyUiRun c;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  CRtDevice* home = ui.GetCurrentDevice(kHome);
  const uint32_t more = home->GetNextPanel(false);
  ASSERT_NE(more, 0u);
  // The list has no actions, only a jump. The test hands it to the interface and does not free it;
  // after EndPlaying the interface holds no current list.
  auto* list = new CActionList(0);
  list->SetJump(home->GetRecordOffset(), more);
  ui.SetCurrentList(list, 0);
  // This sets the interface's own playing flag without starting the player. EndPlaying then finds
  // a list to end and no code still running, which lets it follow the jump.
  ui.SetPlaying(true);
  ui.EndPlaying(true);
  EXPECT_FALSE(ui.IsPlaying());
  EXPECT_EQ(ui.GetSection(), kHome);
  EXPECT_EQ(ui.GetCurrentPanelRecord(), more);
  ASSERT_NE(ui.GetCurrentPanel(), nullptr);
  EXPECT_TRUE(ui.GetCurrentPanel()->IsHidden());
  EXPECT_EQ(Counter(ui), "-");
  EXPECT_EQ(ui.GetCurrentList(), nullptr);
}

TEST(GreyUiPanels, SpecialJumpsPageAndEnterMouseModeButNotWhileThePlayerStillRuns) {
  {
    GreyUiRun c;
    StartRich(c);
    CGreyUserInterface& ui = c.Ui();
    // LEARN makes the hidden home panel count. In USE the home group has a single panel to show,
    // and a page jump would have nowhere to go.
    ui.SetMode(BuildTraits::kModeLearn);
    ui.ShowDevicePanel(ui.GetCurrentDevice(kHome), 0);
    const uint32_t first = ui.GetCurrentPanelRecord();
    auto* list = new CActionList(0);
    // With device record 0 the second value is a command, not a panel offset. This one turns to
    // the other panel, and 0xEEEEEEEE below turns back to the first.
    list->SetJump(0, 0xDDDDDDDDu);
    ui.SetCurrentList(list, 0);
    ui.SetPlaying(true);
    ui.EndPlaying(true);
    EXPECT_NE(ui.GetCurrentPanelRecord(), first);
    // A new list is needed because ending the first one also removed it from the interface.
    list = new CActionList(0);
    list->SetJump(0, 0xEEEEEEEEu);
    ui.SetCurrentList(list, 0);
    ui.SetPlaying(true);
    ui.EndPlaying(true);
    EXPECT_EQ(ui.GetCurrentPanelRecord(), first);
  }
  {
    GreyUiRun c;
    StartRich(c);
    CGreyUserInterface& ui = c.Ui();
    auto* list = new CActionList(0);
    list->SetJump(0, 0xFFFFFFFFu);
    ui.SetCurrentList(list, 0);
    ui.SetPlaying(true);
    ui.EndPlaying(true);
    // The System asks first whether to enter mouse mode.
    ASSERT_TRUE(ui.IsBoxOpen());
    EXPECT_EQ(TextOf(ui.GetBoxLine(0)->GetText()), "In Mouse mode, LCD is off.");
    // The box reports its answer to the System, not to the interface that shows it.
    EXPECT_EQ(ui.GetAnswerHandler(), &c.run.System());
  }
  {
    // The TV's own list sends its code; ended while that runs, its jump is not followed.
    GreyUiRun c;
    StartRich(c);
    CGreyUserInterface& ui = c.Ui();
    CRtDevice* tv = ui.GetCurrentDevice(kDevice);
    CActionList* list = c.run.System().GetStore()->ReadActionList(tv->GetActionsOffset());
    // The list must have something to send, or Play below would not leave the player running and
    // the case would prove nothing.
    ASSERT_TRUE(list->HasActions(false));
    list->SetJump(0, 0xFFFFFFFFu);
    ui.SetCurrentList(list, tv->GetActionsOffset());
    ui.SetPlaying(true);
    // Here the player really starts, unlike in the two blocks above. CActionList::IsPlaying is the
    // player's static state, separate from the interface's flag; EndPlaying has to stop the
    // player, and the missing box shows that the jump was dropped.
    ASSERT_TRUE(list->Play(false));
    ASSERT_TRUE(CActionList::IsPlaying());
    ui.EndPlaying(true);
    EXPECT_FALSE(CActionList::IsPlaying());
    EXPECT_FALSE(ui.IsBoxOpen());
  }
}

TEST(GreyUiModes, TabsPerModeAndTheModeMenuGreysAllThree) {
  struct Case {
    int mode;
    uint8_t device, macro, home;
  };
  // One run goes through all rows, so each also checks that the tab states of the mode before are
  // undone. USE comes last because the menu steps below expect normal tabs when the menu closes.
  const Case cases[] = {
      {BuildTraits::kModeLearn, 0, 1, 0}, {BuildTraits::kModeEdit, 1, 0, 1},
      {BuildTraits::kModeLabel, 0, 0, 0}, {BuildTraits::kModeDelete, 0, 0, 0},
      {BuildTraits::kModeUse, 0, 0, 0},
  };
  GreyUiRun c;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  for (const Case& k : cases) {
    ui.SetMode(k.mode);
    const CGreyTabStrip& tabs = ui.GetTabStrip();
    EXPECT_EQ(tabs.GetState(kDevice), k.device) << k.mode;
    EXPECT_EQ(tabs.GetState(kMacro), k.macro) << k.mode;
    EXPECT_EQ(tabs.GetState(kHome), k.home) << k.mode;
  }
  const size_t mark = c.Mark();
  ui.OpenModeMenu();
  for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(ui.GetTabStrip().GetState(tab), kGreyTabGreyed) << tab;
  EXPECT_TRUE(ui.GetStripedPanel()->IsShown());
  EXPECT_EQ(c.LogFrom(mark), (Log{"Menu1 Close", "ModeMenu ShowList 1"}));
  // Setting the mode that is already active is not a no-op: it closes the mode menu, takes the
  // striped panel away and gives the tabs back their normal state.
  ui.SetMode(ui.GetMode());
  EXPECT_FALSE(ui.IsModeMenuOpen());
  EXPECT_FALSE(ui.GetStripedPanel()->IsShown());
  for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(ui.GetTabStrip().GetState(tab), kGreyTabNormal) << tab;
}

TEST(GreyUiModes, AddOpensTheChoiceBoxWithWhatTheSectionOffers) {
  {
    // This run has its own block, so it is destroyed before the run for the macro section is
    // built.
    GreyUiRun c;
    StartRich(c);
    CGreyUserInterface& ui = c.Ui();
    ui.SetMode(BuildTraits::kModeAdd);
    EXPECT_EQ(ui.GetAddStep(), 1);
    EXPECT_EQ(ui.GetCurrentPanel(), nullptr);
    ASSERT_TRUE(ui.IsBoxOpen());
    // No template device, one listed device, nothing deleted.
    const char* texts[3] = {"Create New Device", "Copy Existing Device", "Restore Deleted Device"};
    const bool offered[3] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
      // The choices are box buttons 1 to 3, hence i + 1. All three are present whatever the
      // section offers; one that is not offered is disabled and in state 0.
      CStateButton* choice = ui.GetBoxButton(i + 1);
      ASSERT_NE(choice, nullptr) << i;
      EXPECT_EQ(TextOf(choice->GetText(0)), texts[i]);
      EXPECT_EQ(choice->IsEnabled(), offered[i]) << i;
      EXPECT_EQ(choice->GetState(), offered[i] ? 1 : 0) << i;
      EXPECT_EQ(choice->GetLeft(), 6);
      // The offset 77 is the top of the panel area, so the choices sit at 117, 157 and 197.
      EXPECT_EQ(choice->GetTop(), 77 + 40 * (i + 1));
    }
    EXPECT_EQ(ui.GetTabStrip().GetState(kDevice), kGreyTabNormal);
    EXPECT_EQ(ui.GetTabStrip().GetState(kMacro), kGreyTabGreyed);
    EXPECT_EQ(ui.GetTabStrip().GetState(kHome), kGreyTabGreyed);
  }

  // In the macro section: group texts; create needs the configuration's panel template.
  GreyUiRun m;
  StartRich(m);
  CGreyUserInterface& mui = m.Ui();
  // The section is set before ADD is entered, because the box opened by SetMode takes its texts
  // from it.
  mui.SetSection(kMacro);
  mui.SetMode(BuildTraits::kModeAdd);
  ASSERT_NE(mui.GetBoxButton(1), nullptr);
  EXPECT_EQ(TextOf(mui.GetBoxButton(1)->GetText(0)), "Create New Group");
  EXPECT_TRUE(mui.GetBoxButton(1)->IsEnabled());
  EXPECT_EQ(TextOf(mui.GetBoxButton(3)->GetText(0)), "Restore Deleted Group");
}

TEST(GreyUiModes, MoveKeepsItsBoxToOneHalfAndOpensThePicker) {
  struct Case {
    int section;
    int16_t x;
    int32_t alignment;
    const char* first;
  };
  // Each box keeps to its side of x 120, the middle of the screen. Buttons 105 wide cover columns
  // 12 to 116 for devices and 124 to 228 for groups.
  const Case cases[] = {{kDevice, 12, kAlignLeft, "Select device"}, {kMacro, 124, kAlignRight, "Select group"}};
  for (const Case& k : cases) {
    GreyUiRun c;
    StartRich(c);
    CGreyUserInterface& ui = c.Ui();
    ui.SetSection(k.section);
    const size_t mark = c.Mark();
    ui.SetMode(BuildTraits::kModeMove);
    ASSERT_TRUE(ui.IsBoxOpen());
    EXPECT_TRUE(ui.HasBoxMark(CGreyUserInterface::kBoxMove));
    CFrameWidget* line = ui.GetBoxLine(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(TextOf(line->GetText()), k.first);
    EXPECT_EQ(line->GetTop(), 77 + 20);
    EXPECT_EQ(line->GetAlignment(), k.alignment);
    EXPECT_EQ(ui.GetBoxButton(0)->GetLeft(), k.x);
    EXPECT_EQ(ui.GetBoxButton(0)->GetTop(), 77 + 170);
    EXPECT_EQ(ui.GetBoxButton(1)->GetLeft(), k.x);
    EXPECT_EQ(ui.GetBoxButton(1)->GetWidth(), 105);
    EXPECT_EQ(TextOf(ui.GetBoxButton(1)->GetText(0)), "Accept");
    ASSERT_NE(ui.GetPicker(), nullptr);
    const std::string picker = "Picker" + std::to_string(k.section);
    const Log log = c.LogFrom(mark);
    // The log is searched for both lines and not compared whole, so other output between them does
    // no harm.
    EXPECT_NE(std::find(log.begin(), log.end(), picker + " Open"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), picker + " ShowList"), log.end());
  }
}

TEST(GreyUiModes, BrandNeedsAWizardAndLeavesTheHomeSection) {
  {
    GreyUiRun c;
    c.Start(GreyRichWithSystemFlags(c.run, 6));
    CGreyUserInterface& ui = c.Ui();
    // Without a wizard the request ends in USE and leaves the home section as it was.
    ui.SetMode(BuildTraits::kModeBrand);
    EXPECT_EQ(ui.GetMode(), BuildTraits::kModeUse);
    EXPECT_EQ(ui.GetSection(), kHome);
  }
  GreyUiRun c;
  // The wizard part is chosen before Start, which sets up the run.
  c.parts.withWizard = true;
  c.Start(GreyRichWithSystemFlags(c.run, 6));
  CGreyUserInterface& ui = c.Ui();
  const size_t mark = c.Mark();
  ui.SetMode(BuildTraits::kModeBrand);
  EXPECT_EQ(ui.GetMode(), BuildTraits::kModeBrand);
  EXPECT_EQ(ui.GetSection(), kDevice);
  EXPECT_TRUE(ui.IsWizardMode());
  EXPECT_EQ(ui.GetTabStrip().GetState(kMacro), kGreyTabGreyed);
  EXPECT_EQ(ui.GetTabStrip().GetState(kHome), kGreyTabGreyed);
  const Log log = c.LogFrom(mark);
  EXPECT_NE(std::find(log.begin(), log.end(), "CreateWizard"), log.end());
  EXPECT_EQ(log.back(), "Wizard ShowBrandDeviceMenu");
  // Back in USE the wizard is left; the TV still carries its mark, so a wizard is made again to
  // offer it: at the next turn of the event loop (here the clock's tick), once the wizard being
  // left is done.
  const size_t leave = c.Mark();
  ui.SetMode(BuildTraits::kModeUse);
  // Leaving the old wizard has to be the first thing logged, before any new offer.
  EXPECT_EQ(c.LogFrom(leave).front(), "Wizard LeaveBrandMode");
  EXPECT_FALSE(c.Logged("Wizard Step 8"));
  c.run.host.Advance(1000);
  EXPECT_TRUE(c.Logged("Wizard Step 8"));
  EXPECT_EQ(ui.GetMode(), BuildTraits::kModeUse);
}

TEST(GreyUiModes, BackInUseADeviceMarkedForProgrammingIsOfferedTheWizardOnce) {
  GreyUiRun c;
  c.parts.withWizard = true;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  CRtDevice* tv = ui.GetCurrentDevice(kDevice);
  ASSERT_TRUE(tv->NeedsProgramming());
  // The offer comes on the way back into USE, so another mode is entered first. No wizard is being
  // left here, and the step is logged without advancing the clock.
  ui.SetMode(BuildTraits::kModeLearn);
  ui.SetMode(BuildTraits::kModeUse);
  EXPECT_TRUE(c.Logged("Wizard Step 8"));
  // Clearing the mark is what limits the offer to one time.
  EXPECT_FALSE(tv->NeedsProgramming());
  EXPECT_EQ(ui.GetWizardDevice(), tv);
  EXPECT_EQ(ui.GetLastShownDevice(), tv->GetRecordOffset());
  // The store keeps the cleared mark, and the configuration is not marked changed for it.
  EXPECT_FALSE(c.run.System().GetStore()->IsModified());
}

TEST(GreyUiModes, ResetToUseModeClosesBoxSetupAndModeMenu) {
  GreyUiRun c;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  ui.OpenSetupScreen();
  EXPECT_TRUE(ui.IsSetupOpen());
  EXPECT_TRUE(c.Logged("Setup Show"));
  ui.SetMode(BuildTraits::kModeDelete);
  // The recorder lives on this stack frame, so the box must be closed before the test returns. The
  // reset does that.
  AnswerRecorder spy;
  CTextString title("Delete Device");
  ui.ShowMessageBox(nullptr, 0, 0, nullptr, nullptr, &title, &spy, 141, 78, 0, 40);
  ui.ResetToUseMode();
  EXPECT_EQ(ui.GetMode(), BuildTraits::kModeUse);
  EXPECT_FALSE(ui.IsBoxOpen());
  // The braces make a vector with one element, 0: the reset answers the open box exactly once,
  // with 0. Parentheses would make an empty vector.
  EXPECT_EQ(spy.answers, std::vector<int>{0});
  EXPECT_FALSE(ui.IsSetupOpen());
  EXPECT_NE(ui.GetCurrentPanel(), nullptr);
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

using namespace kestro::firmware;

TEST(GreyUiPanels, APanelTheStoreCannotReadLeavesNoPanelAndTheErrorScreen) {
  GreyUiRun c;
  c.Start(GreyRichWithSystemFlags(c.run, 2));
  CGreyUserInterface& ui = c.Ui();
  CRtDevice* tv = ui.GetCurrentDevice(kGreySectionDevice);
  // A record offset past the image.
  ui.ShowDevicePanel(tv, 0x7FFFFFF0u, false, true);
  EXPECT_TRUE(ui.IsBusy());
  EXPECT_EQ(ui.GetCurrentPanel(), nullptr);
  // The record falls back to 0 along with the panel, so no unreadable offset stays behind as the
  // current one.
  EXPECT_EQ(ui.GetCurrentPanelRecord(), 0u);
  EXPECT_NE(c.run.System().GetStore()->GetErrorCode(), CKVFStore::kErrorNone);
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

using namespace kestro::firmware;

TEST(GreyUiPanels, AReloadWhileAListPlaysEndsItWithoutFollowingItsJump) {
  GreyUiRun c;
  c.Start(GreyRichWithSystemFlags(c.run, 2));
  CGreyUserInterface& ui = c.Ui();
  auto* list = new CActionList(0);
  list->SetJump(0, 0xFFFFFFFFu);
  ui.SetCurrentList(list, 0);
  // As in the jump tests, only the interface's flag is set and the player is idle.
  // EndPlaying(true) would follow the jump in this state and open the box, so a closed box shows
  // that the reload ends the list differently.
  ui.SetPlaying(true);
  c.run.System().LoadConfiguration(true);
  // The mouse-mode question of the jump is not asked.
  CGreyUserInterface& fresh = c.Ui();
  EXPECT_FALSE(fresh.IsBoxOpen());
  EXPECT_FALSE(fresh.IsPlaying());
  EXPECT_NE(fresh.GetCurrentPanel(), nullptr);
}

}  // namespace
}  // namespace kestro::test
