// The navigation screen on the real controller: placement per section, tab touches, soft keys and
// the section animation.

#include <gtest/gtest.h>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/runtime/rt_device.h"
#include "screens/screens_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

struct Placement {
  int group;
  const char* image;
  int x, y;
};

void ExpectShown(ScreensRun& s, int section, const std::vector<Placement>& shown, bool pictures = true) {
  CNavigationScreen& nav = s.Nav();
  for (const Placement& p : shown) {
    SCOPED_TRACE(p.image);
    CNavTab* tab = nav.GetButton(CNavigationScreen::kTopBar, p.group, section);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->IsShown());
    EXPECT_EQ(tab->GetLeft(), p.x);
    EXPECT_EQ(tab->GetTop(), p.y);
    EXPECT_EQ(tab->GetImage(1)->GetWidth(), CBitmap(p.image).GetWidth());
    if (pictures) {
      EXPECT_TRUE(ScreenShowsImage(p.image, p.x, p.y));
    }
  }
}

TEST(NavigationScreen, EachSectionShowsItsTabsInTheirPlaces) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  // The golden file starts in the home section (home panels write-protected).
  ASSERT_EQ(s.Ui().GetSection(), 0);
  s.Save("navigation_home");
  ExpectShown(s, 0, {{CNavigationScreen::kGroupDevice, "DInH", 157, 15},
                     {CNavigationScreen::kGroupMacro, "MInH", 0, 15},
                     {CNavigationScreen::kGroupMode, "CInH", 83, 8}});
  EXPECT_EQ(s.Nav().GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupHome, 0), nullptr);

  s.Ui().SetSection(1);
  s.Save("navigation_device");
  // The status bar's icons and the device's name lie over the device section's tabs.
  ExpectShown(s, 1,
              {{CNavigationScreen::kGroupHome, "HNotInH", 141, 0},
               {CNavigationScreen::kGroupMacro, "MInD", 0, 7},
               {CNavigationScreen::kGroupDevice, "DInD", 142, 27}},
              false);
  CNavTab* deviceTab = s.Nav().GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupDevice, 1);
  EXPECT_EQ(deviceTab->GetLeft(), 142);
  EXPECT_EQ(deviceTab->GetTop(), 27);
  // The other sections' tabs are hidden.
  EXPECT_FALSE(s.Nav().GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupDevice, 0)->IsShown());
}

TEST(NavigationScreen, ASectionChangeRunsElevenStepsWithTenPauses) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CNavigationScreen& nav = s.Nav();
  const std::vector<std::string> top = nav.GetTransitionFrames(CNavigationScreen::kTopBar, 0, 2);
  const std::vector<std::string> expectedTop = {"TH2M02", "TH2M03", "TH2M04", "TH2M05", "TH2M06",
                                                "TH2M07", "TH2M08", "TH2M09", "TH2M10", "TM"};
  EXPECT_EQ(top, expectedTop);
  const std::vector<std::string> expectedBottom = {"BH02",   "BH03", "BH04", "BBlank", "BBlank",
                                                   "BBlank", "BM04", "BM03", "BM02",   "BM"};
  EXPECT_EQ(nav.GetTransitionFrames(CNavigationScreen::kBottomBar, 0, 2), expectedBottom);
  const std::vector<std::string> reversed = {"TH2M10", "TH2M09", "TH2M08", "TH2M07", "TH2M06",
                                             "TH2M05", "TH2M04", "TH2M03", "TH2M02", "TH"};
  EXPECT_EQ(nav.GetTransitionFrames(CNavigationScreen::kTopBar, 2, 0), reversed);

  // Home to macro through the controller: one frame of each bar per step, 50 ms between steps.
  s.run.host.ClearDrawLog();
  uint64_t slept = s.run.host.SleptMs();
  const uint64_t start = s.run.host.Now();
  s.Ui().SetSection(2);
  EXPECT_EQ(s.run.host.SleptMs() - slept, 500u);
  std::vector<std::string> drawn;
  std::vector<uint64_t> times;
  for (const DrawRecord& r : s.run.host.DrawLog()) {
    if (!r.onScreen || r.image.empty() || (r.image[0] != 'T' && r.image[0] != 'B')) continue;
    drawn.push_back(r.image + "@" + std::to_string(r.x) + "," + std::to_string(r.y));
    times.push_back(r.atMs - start);
  }
  std::vector<std::string> expected;
  for (size_t i = 0; i < expectedTop.size(); ++i) {
    expected.push_back(expectedTop[i] + "@0,0");
    expected.push_back(expectedBottom[i] + "@0,296");
  }
  EXPECT_EQ(drawn, expected);
  ASSERT_EQ(times.size(), 20u);
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], 50u * (i / 2)) << i;
  // The eleventh step shows the macro section's tabs.
  EXPECT_TRUE(nav.GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupMode, 2)->IsShown());
  EXPECT_FALSE(nav.GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupMode, 0)->IsShown());
  slept = s.run.host.SleptMs();
  nav.AnimateSection(0, 0);
  EXPECT_EQ(s.run.host.SleptMs() - slept, 0u);
}

TEST(NavigationScreen, TabTouchesReachTheTargetAsPenEvents) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CNavigationScreen& nav = s.Nav();
  EventRecorder recorder;
  nav.SetListener(&recorder);
  CNavTab* deviceTab = nav.GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupDevice);
  const CBitmap* before = nullptr;
  (void)before;
  const int shownSlot = deviceTab->GetShownSlot();
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(deviceTab, &x, &y);
  s.run.host.Tap(x, y);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"pen 1 key 1", "pen 0 key 1"}));
  EXPECT_EQ(deviceTab->GetShownSlot(), shownSlot);

  // The mode tab in mode 0: down, up, then a click with the mode tab's tag.
  recorder.events.clear();
  CNavTab* modeTab = nav.GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupMode);
  ControllerRun::Centre(modeTab, &x, &y);
  s.run.host.Tap(x, y);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"pen 1 key 9", "pen 0 key 9", "button 1 tag 3"}));
  // Not when the mode was other than 0 at the press.
  recorder.events.clear();
  s.ModeMenu().SetMode(BuildTraits::kModeLearn);
  s.run.host.Touch(x, y, true);
  s.ModeMenu().SetMode(BuildTraits::kModeUse);
  s.run.host.Touch(x, y, false);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"pen 1 key 9", "pen 0 key 9"}));

  // Touching a soft key on the display does nothing.
  recorder.events.clear();
  s.run.host.Tap(90, 308);
  EXPECT_TRUE(recorder.events.empty());
  nav.SetListener(&s.Ui());
}

TEST(NavigationScreen, HardKeysSelectTheSoftKeysAndReachTheirHolders) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CNavigationScreen& nav = s.Nav();
  EventRecorder target;
  EventRecorder list;
  nav.SetListener(&target);

  // Keys 2 to 6 and 9 are consumed.
  for (int key : {2, 3, 4, 5, 6, 9}) {
    CFirmwareEvent::Send(new CKeyEvent(static_cast<uint8_t>(key), 1), &nav);
  }
  EXPECT_TRUE(target.events.empty());

  // Key 7 held shows "PUDown".
  CFirmwareEvent::Send(new CKeyEvent(7, 1), &nav);
  EXPECT_TRUE(nav.GetButton(CNavigationScreen::kBottomBar, CNavigationScreen::kGroupUp)->IsSelected());
  EXPECT_TRUE(ScreenShowsImage("PUDown", 0, 296));
  CFirmwareEvent::Send(new CKeyEvent(7, 0), &nav);
  EXPECT_EQ(target.events, (std::vector<std::string>{"key 7 1", "key 7 0"}));

  // Key 8 pressed while a list holds the PD soft key, released after it was given back: the release
  // still reaches the list, not the target.
  target.events.clear();
  nav.SetKeyLabel(8, nullptr, nullptr, &list, 1);
  CFirmwareEvent::Send(new CKeyEvent(8, 1), &nav);
  nav.SetButtonHandler(CNavigationScreen::kBottomBar, CNavigationScreen::kGroupDown, nullptr, 1);
  CFirmwareEvent::Send(new CKeyEvent(8, 0), &nav);
  EXPECT_EQ(list.events, (std::vector<std::string>{"button 1 tag 1", "button 0 tag 1"}));
  EXPECT_TRUE(target.events.empty());

  // Keys 0 and 1 go on to the target.
  CFirmwareEvent::Send(new CKeyEvent(0, 1), &nav);
  CFirmwareEvent::Send(new CKeyEvent(0, 0), &nav);
  EXPECT_EQ(target.events, (std::vector<std::string>{"key 0 1", "key 0 0"}));
  nav.SetListener(&s.Ui());
}

}  // namespace
}  // namespace kestro::test
