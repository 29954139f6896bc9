// The grey controller's construction, start, status area and section tabs, over the grey System.

#include <gtest/gtest.h>

#include "emugrey/grey_ui_support.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// Stops the build when the traits are not the grey ones, because the cases below take their mode
// numbers from BuildTraits.
static_assert(BuildTraits::kGrey, "the grey controller's cases");

class BatteryLevel {
 public:
  explicit BatteryLevel(int percent) { SetSimulatedBatteryLevel(percent); }
  ~BatteryLevel() { SetSimulatedBatteryLevel(100); }
};

// Both rows carry flag 2 and differ only in flag 4, so the start section and its first device must
// follow from that flag alone. Each row builds its own run, which keeps the log lines of one start
// from satisfying the checks of the other.
TEST(GreyUiStart, TheFirstViewShowsTheStartSectionsFirstDeviceWithTabsClockAndMenu) {
  struct Case {
    uint32_t flags;
    int section;
    const char* device;
  };
  // Flag 4: the configuration starts in home.
  const Case cases[] = {{6, kGreySectionHome, "Home"}, {2, kGreySectionDevice, "TV"}};
  for (const Case& k : cases) {
    GreyUiRun c;
    c.Start(GreyRichWithSystemFlags(c.run, k.flags));
    CGreyUserInterface& ui = c.Ui();
    EXPECT_EQ(ui.GetSection(), k.section) << k.flags;
    EXPECT_EQ(ui.GetMode(), BuildTraits::kModeUse);
    EXPECT_EQ(ui.StartsInHome(), k.flags == 6);
    ASSERT_NE(ui.GetCurrentDevice(k.section), nullptr);
    EXPECT_EQ(TextOf(ui.GetCurrentDevice(k.section)->GetName()), k.device);
    // Asserted, not expected, because the next lines read through the pointer.
    ASSERT_NE(ui.GetCurrentPanel(), nullptr) << k.flags;
    EXPECT_EQ(ui.GetCurrentPanel()->GetTop(), 77);
    EXPECT_EQ(ui.GetCurrentPanelRecord(), ui.GetCurrentDevice(k.section)->GetCurrentPanel());
    // The menus are made device, macro, home; the device menu opens at the start.
    EXPECT_TRUE(c.Logged("Menu1 Open"));
    EXPECT_TRUE(c.Logged("Menu1 Add TV"));
    EXPECT_TRUE(c.Logged("Menu2 Add Macros"));
    EXPECT_TRUE(ui.GetClockTimer()->IsRunning());
    EXPECT_EQ(ui.GetClockTimer()->GetPeriod(), 1000u);
    // Once the first view is up only the clock timer ticks; a short timer still running would mean
    // the start had left work pending.
    EXPECT_FALSE(ui.GetShortTimer()->IsRunning());
    EXPECT_TRUE(ui.GetStatusArea().GetTopFrame()->IsShown());
    EXPECT_TRUE(ui.GetStatusArea().GetBottomBar()->IsShown());
    for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(ui.GetTabStrip().GetState(tab), kGreyTabNormal) << tab;
    EXPECT_FALSE(ui.IsBusy());
  }
}

// The picture's width is asserted first, so that the 40 found on the tab is known to be the
// built-in picture's. With this configuration there is no current panel, so code that runs after a
// start must cope with a null one.
TEST(GreyUiStart, WithoutAHomeIconTheBuiltInHomeIconIsOnTheHomeTab) {
  GreyUiRun c;
  c.Start("empty_60001.kvf");
  CBitmap builtIn("HomeIcon");
  ASSERT_EQ(builtIn.GetWidth(), 40);
  CBitmap* icon = c.Ui().GetTabStrip().GetHomeIcon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetWidth(), 40);
  EXPECT_EQ(icon->GetHeight(), 24);
  EXPECT_EQ(c.Ui().GetCurrentPanel(), nullptr);
}

TEST(GreyUiTabs, AnUnchangedTabDrawsNothingAndRedrawAllDrawsEveryTab) {
  GreyUiRun c;
  c.Start(GreyRichWithSystemFlags(c.run, 2));
  CGreyUserInterface& ui = c.Ui();
  // The start has already drawn the whole view; without clearing, those draws would be counted
  // below.
  c.run.host.ClearDrawLog();
  // The macro tab is already in the normal state, so asking for it again must reach no drawing
  // call.
  ui.DrawModeTabs(kGreySectionMacro, false, false);
  EXPECT_EQ(c.ScreenDraws(), 0u);
  ui.RedrawAll();
  const size_t all = c.ScreenDraws();
  EXPECT_GT(all, 3u);
  bool device = false;
  bool macro = false;
  bool home = false;
  // Searches the log by image name, so the order of the tabs and the number of pieces each is
  // drawn from may change without breaking the case.
  for (const DrawRecord& r : c.run.host.DrawLog()) {
    device = device || r.image == "LozengeLeft";
    macro = macro || r.image == "MacroButton";
    home = home || r.image == "HomeButton";
  }
  EXPECT_TRUE(device && macro && home);
  // The states stay as they were.
  for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(ui.GetTabStrip().GetState(tab), kGreyTabNormal) << tab;
}

// The centre and the open device tab both answer to a press, but the home tab stops answering once
// home is the open section. A greyed tab does not answer either, and greying it leaves the centre
// as it was.
TEST(GreyUiTabs, HitTestFollowsTheSectionAndTheGreyedTabs) {
  GreyUiRun c;
  c.Start(GreyRichWithSystemFlags(c.run, 2));
  CGreyUserInterface& ui = c.Ui();
  EXPECT_EQ(ui.HitTestTabs(120, 50), kGreyTabCentre);
  EXPECT_EQ(ui.HitTestTabs(200, 50), kGreySectionDevice);
  EXPECT_EQ(ui.HitTestTabs(20, 50), kGreySectionMacro);
  EXPECT_EQ(ui.HitTestTabs(60, 10), kGreySectionHome);
  // The macro tab is greyed before the section changes, so that the checks at the end can show the
  // state surviving SetSection.
  ui.DrawModeTabs(kGreySectionMacro, true, false);
  EXPECT_EQ(ui.HitTestTabs(20, 50), kGreyTabNone);
  EXPECT_EQ(ui.HitTestTabs(120, 50), kGreyTabCentre);
  ui.SetSection(kGreySectionHome);
  EXPECT_EQ(ui.GetSection(), kGreySectionHome);
  EXPECT_EQ(ui.HitTestTabs(60, 10), kGreyTabNone);
  // The remembered states come back around the new open tab.
  EXPECT_EQ(ui.GetTabStrip().GetState(kGreySectionMacro), kGreyTabGreyed);
  EXPECT_EQ(ui.GetTabStrip().GetState(kGreySectionDevice), kGreyTabNormal);
}

// Flags 2 start in the device section, so this asks for the section already open. Both logs are
// checked: the draw log for screen output, the call log for menu calls such as a close and reopen.
TEST(GreyUiTabs, SetSectionWithTheCurrentSectionDoesNothing) {
  GreyUiRun c;
  c.Start(GreyRichWithSystemFlags(c.run, 2));
  c.run.host.ClearDrawLog();
  const size_t mark = c.Mark();
  c.Ui().SetSection(kGreySectionDevice);
  EXPECT_EQ(c.ScreenDraws(), 0u);
  EXPECT_TRUE(c.LogFrom(mark).empty());
}

// The start time goes into the options because the host's clock is set when the run is built.
// Format 1 shows the clock in 12-hour form, 3 adds the bit for 24 hours, and 0 takes the clock
// frame off its parent. Hour 0 reads 12 in the first form and a space and 0 in the second.
TEST(GreyUiStatus, ClockFormatBitOneGivesTheTwentyFourHourFormElseHourZeroIsTwelveAm) {
  TestHost::Options options;
  options.startSecondsOfDay = 5 * 60;  // 00:05
  GreyUiRun c(options);
  c.Start(GreyRichWithSystemFlags(c.run, 2));
  CGreyUserInterface& ui = c.Ui();
  ui.SetClockFormat(1);
  CFrameWidget* clock = ui.GetStatusArea().GetClockFrame();
  ASSERT_NE(clock->GetParent(), nullptr);
  EXPECT_EQ(TextOf(clock->GetText()), "12:05am");
  // The device section's clock sits at x 134 with the mode menu closed.
  EXPECT_EQ(clock->GetLeft(), 134);
  ui.SetClockFormat(3);
  EXPECT_EQ(TextOf(clock->GetText()), " 0:05");
  ui.SetClockFormat(0);
  EXPECT_EQ(clock->GetParent(), nullptr);
}

// A box and LABEL mode are set up first so that their ending can be seen when the level drops to
// 0. Comparing the whole answer list also proves that the box answers just once.
TEST(GreyUiBattery, AnEmptyBatteryBlinksAt108x5Every500MsAndALevelAbove100StopsIt) {
  GreyUiRun c;
  c.Start(GreyRichWithSystemFlags(c.run, 2));
  CGreyUserInterface& ui = c.Ui();
  AnswerRecorder spy;
  CTextString accept("OK");
  ui.SetMode(BuildTraits::kModeLabel);
  ui.ShowMessageBox(nullptr, 0, 0, nullptr, nullptr, &accept, &spy, 0, 219, 120, 170);
  ASSERT_TRUE(ui.IsBoxOpen());
  ui.SetBatteryLevel(0);
  EXPECT_TRUE(ui.IsBatteryLow());
  // The box closed with answer 0 and the mode went back to USE.
  EXPECT_FALSE(ui.IsBoxOpen());
  EXPECT_EQ(spy.answers, std::vector<int>{0});
  EXPECT_EQ(ui.GetMode(), BuildTraits::kModeUse);
  CFrameWidget* icon = ui.GetStatusArea().GetBatteryIcon();
  ASSERT_NE(icon->GetParent(), nullptr);
  EXPECT_EQ(icon->GetLeft(), 108);
  EXPECT_EQ(icon->GetTop(), 5);
  EXPECT_TRUE(ui.GetBlinkTimer()->IsRunning());
  EXPECT_EQ(ui.GetBlinkTimer()->GetPeriod(), 500u);
  EXPECT_TRUE(c.Logged("Setup Battery 0"));
  // The icon pointer is read again after this call, so the icon has to be taken off its parent and
  // not deleted.
  ui.SetBatteryLevel(101);
  EXPECT_FALSE(ui.IsBatteryLow());
  EXPECT_EQ(icon->GetParent(), nullptr);
  EXPECT_FALSE(ui.GetBlinkTimer()->IsRunning());
}

}  // namespace
}  // namespace kestro::test
