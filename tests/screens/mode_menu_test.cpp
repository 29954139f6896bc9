// The mode menu: its strip per section, choosing a mode with the pen, and the indicator.

#include <gtest/gtest.h>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/state_button.h"
#include "screens/screens_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// These tests drive the mode menu on an emulated device loaded from a stored configuration and
// judge it by widget state, the draw log and display pixels. Two of them open the menu by tapping
// the mode tab; the others call the menu directly, one to check the indicator, one to open it in a
// mode its strip lacks. Pixel comparisons go through this helper, which copies a rectangle row by
// row with both edges included: 89 to 148 by 28 to 52 gives 60 x 25 = 1500 values.
std::vector<uint32_t> Region(const EmuBitmap& lcd, int left, int top, int right, int bottom) {
  std::vector<uint32_t> pixels;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) pixels.push_back(lcd.Pixel(x, y));
  }
  return pixels;
}

// The tab answers a tap with a click only if mode 0 was current at the press, so call this before
// another mode is set.
void TapModeTab(ScreensRun& s) {
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(s.Nav().GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupMode), &x, &y);
  s.run.host.Tap(x, y);
}

TEST(ModeMenu, TheDeviceSectionOffersEightModesFromTheIndicatorDown) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  s.Ui().SetSection(1);
  TapModeTab(s);
  CModeMenu& menu = s.ModeMenu();
  ASSERT_TRUE(menu.IsOpen());
  s.Save("mode_menu_device");
  const char* const names[8] = {"USE", "LEARN", "LABEL", "ADD", "DEL", "MOVE", "BRAND", "RF  IR"};
  // The slots lie 33.5 pixels apart, rounded down: slot 1 is at 28 + 33.5 = 61, slot 2 at 28 + 67
  // = 95.
  const int ys[8] = {28, 61, 95, 128, 162, 195, 229, 262};
  for (int slot = 0; slot < 8; ++slot) {
    SCOPED_TRACE(names[slot]);
    const int mode = CUserInterface::kSectionModes[1][slot];
    CStateButton* button = menu.GetModeButton(mode);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(TextOf(button->GetText(0)), names[slot]);
    EXPECT_TRUE(button->IsVisible());
    EXPECT_EQ(button->GetLeft(), 89);
    EXPECT_EQ(button->GetTop(), ys[slot]);
    EXPECT_EQ(button->GetState(), slot == 0 ? 1 : 0);
  }
  EXPECT_EQ(menu.GetStrip()->GetLeft(), 84);
  EXPECT_EQ(menu.GetStrip()->GetHeight(), 296);
  // "EDIT" is not offered here.
  EXPECT_EQ(menu.GetModeButton(BuildTraits::kModeEdit)->GetParent(), nullptr);
}

TEST(ModeMenu, PressingAModeAndSlidingOffStillChoosesIt) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  s.Ui().SetSection(1);
  TapModeTab(s);
  CModeMenu& menu = s.ModeMenu();
  CStateButton* learn = menu.GetModeButton(BuildTraits::kModeLearn);
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(learn, &x, &y);
  s.run.host.Touch(x, y, true);
  // The press already moves the highlight from "USE" to "LEARN"; the mode itself is checked after
  // the release.
  EXPECT_EQ(learn->GetState(), 1);
  EXPECT_EQ(menu.GetModeButton(BuildTraits::kModeUse)->GetState(), 0);
  // Slide off over the panel area, then lift: the release still reaches "LEARN".
  s.run.host.Touch(20, 200, true);
  s.run.host.Touch(20, 200, false);
  EXPECT_EQ(s.Ui().GetMode(), BuildTraits::kModeLearn);
  EXPECT_EQ(menu.GetMode(), BuildTraits::kModeLearn);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(learn->GetParent(), nullptr);
  s.Save("mode_menu_learn_chosen");
}

TEST(ModeMenu, SelectModeRedrawsTheIndicatorAndSetModeOnlyStores) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CModeMenu& menu = s.ModeMenu();
  s.Ui().SetSection(1);
  menu.SaveIndicatorBackground();
  menu.SelectMode(BuildTraits::kModeDelete);
  menu.DrawIndicator(nullptr, true);
  ASSERT_TRUE(menu.IsIndicatorDrawn());
  // A reference to the live frame buffer, so later reads see new drawing, while the vectors taken
  // from it keep the old pixels.
  const EmuBitmap& lcd = *s.run.host.FrameBuffer();
  const std::vector<uint32_t> del = Region(lcd, 89, 28, 148, 52);

  // SetMode changes nothing on the display.
  menu.SetMode(BuildTraits::kModeUse);
  EXPECT_EQ(Region(lcd, 89, 28, 148, 52), del);
  // Put back so that the next SelectMode starts from the mode the indicator still shows.
  menu.SetMode(BuildTraits::kModeDelete);

  // SelectMode(0) restores the tab and draws "USE" on "ModeActive".
  s.run.host.ClearDrawLog();
  menu.SelectMode(BuildTraits::kModeUse);
  bool activeDrawn = false;
  for (const DrawRecord& r : s.run.host.DrawLog()) {
    // The area's right and bottom are inclusive, so 59 and 24 mean the full 60 x 25 image.
    activeDrawn = activeDrawn || (r.onScreen && r.image == "ModeActive" && r.x == 89 && r.y == 28 && r.area.right == 59 &&
                        r.area.bottom == 24);
  }
  EXPECT_TRUE(activeDrawn);
  const std::vector<uint32_t> use = Region(lcd, 89, 28, 148, 52);
  EXPECT_NE(use, del);
  EXPECT_EQ(menu.GetMode(), BuildTraits::kModeUse);
  // The left edge of "ModeActive" is there, under no text.
  CBitmap active("ModeActive");
  EXPECT_EQ(lcd.Pixel(89, 28), active.GetHandle()->Pixel(0, 0));

  // Not forced in mode 0: nothing drawn, but marked drawn.
  s.Ui().SetSection(0);
  menu.HideIndicator();
  s.Ui().SetSection(2);
  EXPECT_TRUE(menu.IsIndicatorDrawn());
}

TEST(ModeMenu, AModeWithoutASlotOpensWithEveryButtonInactive) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  s.Ui().SetSection(2);
  CModeMenu& menu = s.ModeMenu();
  // Stored directly, since section 2 has no slot through which this mode could be chosen.
  menu.SetMode(BuildTraits::kModeSetup);
  menu.Open(2);
  int shown = 0;
  for (int slot = 0; slot < 8; ++slot) {
    const int mode = CUserInterface::kSectionModes[2][slot];
    // A negative entry ends a section's row early.
    if (mode < 0) break;
    ++shown;
    EXPECT_EQ(menu.GetModeButton(mode)->GetState(), 0);
  }
  // Without this count, an empty row would pass the loop unchecked.
  EXPECT_EQ(shown, 6);
  EXPECT_EQ(menu.GetSlot(2, BuildTraits::kModeSetup), -1);
  s.Save("mode_menu_macro_setup");
  menu.Close();
  EXPECT_FALSE(menu.IsOpen());
}

}  // namespace
}  // namespace kestro::test
