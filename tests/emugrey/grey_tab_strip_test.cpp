// The grey section tabs drawn on the grey test host: the start picture of each section, greyed and
// highlighted tabs, unchanged states, the calibration screen and the full redraw. Each section's
// top area is kept as a picture (tests/emugrey in the build folder).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "firmware/support/png_writer.h"
#include "firmware/support/recording_handler.h"
#include "firmware/support/test_host.h"
#include "kestro/emugrey/grey_tab_strip.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/palette.h"

namespace kestro::firmware {
namespace {

uint32_t Grey(int value) { return kGreyLevelColours[static_cast<size_t>(value & 3)]; }

class GreyTabStripTest : public ::testing::Test {
 protected:
  GreyTabStripTest() {
    Display(true);
    LcdFillRect(0, 0, 239, 319, 3);
  }
  uint32_t Pixel(int x, int y) const { return host.FrameBuffer()->Pixel(x, y); }
  std::vector<uint32_t> Screen() const { return host.FrameBuffer()->Pixels(); }
  // The start: every tab greyed, then the two closed tabs and the open one drawn normal.
  static void Start(CGreyTabStrip& tabs, const CGreyTabStrip::View& view) {
    tabs.MarkAllGreyed();
    const int order[3] = {kGreySectionDevice, kGreySectionMacro, kGreySectionHome};
    for (int tab : order) tabs.Draw(view, tab, kGreyTabNormal, false);
  }
  // The image's pixel as the LCD shows it.
  static uint32_t ImagePixel(const char* name, int x, int y) {
    CBitmap image(name);
    return image.GetHandle() ? image.GetHandle()->Pixel(x, y) : 0xDEADBEEF;
  }

  test::TestHost host;
  test::TestSystem system;
};

TEST_F(GreyTabStripTest, EachSectionsStartPictureWithTheBuiltInHomeIcon) {
  struct Case {
    int section;
    const char* name;
    int homeX;  // the closed home tab, -1 none
    int bodyX;  // a point of the open tab's body, filled dark grey
  };
  const Case cases[] = {
      {kGreySectionDevice, "device", 29, 200},
      {kGreySectionMacro, "macro", 143, 40},
      {kGreySectionHome, "home", -1, -1},
  };
  for (const Case& c : cases) {
    LcdFillRect(0, 0, 239, 319, 3);
    CGreyTabStrip tabs(nullptr);
    CGreyTabStrip::View view;
    view.section = c.section;
    Start(tabs, view);
    for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(tabs.GetState(tab), kGreyTabNormal) << c.name;
    // The centre icon, whole.
    EXPECT_EQ(Pixel(100 + 19, 28 + 24), ImagePixel("DovIcon0", 19, 24)) << c.name;
    if (c.homeX >= 0) {
      // No home device: the built-in home icon on the closed home tab.
      EXPECT_EQ(Pixel(c.homeX + 14 + 20, 2 + 12), ImagePixel("HomeIcon", 20, 12)) << c.name;
      EXPECT_EQ(Pixel(c.homeX + 1, 29), ImagePixel("HomeButton", 1, 29)) << c.name;
    }
    if (c.bodyX >= 0) {
      EXPECT_EQ(Pixel(c.bodyX, 50), Grey(1)) << c.name;
      EXPECT_EQ(Pixel(c.bodyX, 66), Grey(1)) << c.name;
    }
    const std::string path = std::string(KESTRO_BINARY_DIR) + "/tests/emugrey/grey_tabs_" + c.name + ".png";
    EXPECT_TRUE(test::WritePng(*host.FrameBuffer(), path, 2)) << path;
  }
}

TEST_F(GreyTabStripTest, AHighlightedGreyedOpenTabIsBlackAndTheFlatCentreGetsBlackLines) {
  CGreyTabStrip tabs(nullptr);
  CGreyTabStrip::View view;
  Start(tabs, view);
  tabs.Draw(view, kGreySectionDevice, kGreyTabGreyed, true);
  for (int y = 37; y <= 64; ++y) EXPECT_EQ(Pixel(100, y), Grey(0)) << y;
  EXPECT_EQ(Pixel(200, 50), Grey(0)) << "body in black";
  EXPECT_EQ(Pixel(200, 66), Grey(3)) << "greyed lower edge in white";
  EXPECT_EQ(Pixel(119, 30), ImagePixel("DovIconFlat", 19, 2));
  // Greyed, not highlighted: the lines in dark grey.
  tabs.Draw(view, kGreySectionDevice, kGreyTabNormal, false);
  tabs.Draw(view, kGreySectionDevice, kGreyTabGreyed, false);
  EXPECT_EQ(Pixel(101, 60), Grey(1));
  EXPECT_EQ(Pixel(200, 50), Grey(0));
}

TEST_F(GreyTabStripTest, UnchangedStatesDrawNothingAndCalibrationOnlyStoresThem) {
  CGreyTabStrip tabs(nullptr);
  CGreyTabStrip::View view;
  Start(tabs, view);
  const std::vector<uint32_t> started = Screen();

  LcdFillRect(0, 0, 239, 76, 2);
  const std::vector<uint32_t> blank = Screen();
  for (int tab = 0; tab < 3; ++tab) tabs.Draw(view, tab, kGreyTabNormal, false);
  EXPECT_EQ(Screen(), blank) << "an unchanged tab draws nothing";

  CGreyTabStrip::View calibrating = view;
  calibrating.calibrating = true;
  tabs.Draw(calibrating, kGreySectionMacro, kGreyTabGreyed, false);
  EXPECT_EQ(tabs.GetState(kGreySectionMacro), kGreyTabGreyed) << "the state is stored";
  EXPECT_EQ(Screen(), blank) << "nothing drawn under the calibration screen";
  EXPECT_EQ(tabs.HitTest(kGreySectionDevice, 20, 50), kGreyTabNone) << "a greyed tab is not pressed";

  // The calibration's end repaints the top frame and redraws every tab in its state.
  tabs.Draw(calibrating, kGreySectionMacro, kGreyTabNormal, false);
  LcdFillRect(0, 0, 239, 76, 3);
  tabs.RedrawAll(view);
  for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(tabs.GetState(tab), kGreyTabNormal) << tab;
  const std::vector<uint32_t> redrawn = Screen();
  for (size_t i = 0; i < 240u * 77u; ++i) {
    if (redrawn[i] != started[i]) {
      ADD_FAILURE() << "redraw differs at " << i % 240 << "," << i / 240;
      break;
    }
  }
}

TEST_F(GreyTabStripTest, ANarrowCentreLeavesRoomForTheModeIndicator) {
  CGreyTabStrip tabs(nullptr);
  CGreyTabStrip::View view;
  view.icon = false;
  Start(tabs, view);
  // The open device tab's body starts at x 150 and the corners are rounded in dark grey.
  EXPECT_EQ(Pixel(150, 50), Grey(1));
  EXPECT_EQ(Pixel(90, 39), Grey(1));
  EXPECT_EQ(Pixel(149, 40), Grey(1));
  EXPECT_EQ(Pixel(95, 66), Grey(1)) << "the lower edge under the narrow centre";
  // The centre's middle rows are not drawn.
  EXPECT_EQ(Pixel(119, 50), Grey(3));
}

TEST_F(GreyTabStripTest, ASectionChangeAnimatesWithoutPausesAndEndsWithTheNewOpenTab) {
  struct Case {
    int from, to;
    const char* name;
    int bodyX;  // a point of the new open tab's body, -1 for home
  };
  const Case cases[] = {
      {kGreySectionDevice, kGreySectionMacro, "device_to_macro", 40},
      {kGreySectionMacro, kGreySectionHome, "macro_to_home", -1},
      {kGreySectionHome, kGreySectionDevice, "home_to_device", 200},
      {kGreySectionDevice, kGreySectionHome, "device_to_home", -1},
      {kGreySectionHome, kGreySectionMacro, "home_to_macro", 40},
      {kGreySectionMacro, kGreySectionDevice, "macro_to_device", 200},
  };
  for (const Case& c : cases) {
    LcdFillRect(0, 0, 239, 319, 3);
    CGreyTabStrip tabs(nullptr);
    CGreyTabStrip::View view;
    view.section = c.from;
    Start(tabs, view);
    const std::vector<uint32_t> before = Screen();
    CGreyTabStrip::View same = view;
    tabs.ChangeSection(same, c.from);
    EXPECT_EQ(Screen(), before) << c.name << ": the current section changes nothing";

    const uint64_t slept = host.SleptMs();
    tabs.ChangeSection(view, c.to);
    EXPECT_EQ(host.SleptMs(), slept) << c.name << ": frame after frame with no pause";
    for (int tab = 0; tab < 3; ++tab) EXPECT_EQ(tabs.GetState(tab), kGreyTabNormal) << c.name << " tab " << tab;
    EXPECT_EQ(Pixel(119, 52), ImagePixel("DovIcon0", 19, 24)) << c.name;
    if (c.bodyX >= 0) {
      EXPECT_EQ(Pixel(c.bodyX, 50), Grey(1)) << c.name;
    }
    // The closed tabs of the new section are where its hit test finds them.
    if (c.to != kGreySectionDevice) {
      EXPECT_EQ(Pixel(230, 60), ImagePixel("DeviceButton", 46, 23)) << c.name;
    }
    if (c.to != kGreySectionMacro) {
      EXPECT_EQ(Pixel(30, 60), ImagePixel("MacroButton", 30, 23)) << c.name;
    }
    const std::string path = std::string(KESTRO_BINARY_DIR) + "/tests/emugrey/grey_tabs_" + c.name + ".png";
    EXPECT_TRUE(test::WritePng(*host.FrameBuffer(), path, 2)) << path;
  }
}

// Section changes leave no trails: after each change, and after home -> device -> macro -> device,
// the top area is what a fresh start in the new section draws.
TEST_F(GreyTabStripTest, SectionChangesLeaveTheTopAreaAsAFreshDrawOfTheNewSection) {
  auto top = [&]() {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 77; ++y) {
      for (int x = 0; x < 240; ++x) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  };
  auto fresh = [&](int section) {
    LcdFillRect(0, 0, 239, 319, 3);
    CGreyTabStrip tabs(nullptr);
    CGreyTabStrip::View view;
    view.section = section;
    Start(tabs, view);
    return top();
  };
  const std::vector<uint32_t> drawn[3] = {fresh(kGreySectionHome), fresh(kGreySectionDevice), fresh(kGreySectionMacro)};
  const std::vector<std::vector<int>> walks = {
      {kGreySectionHome, kGreySectionDevice, kGreySectionMacro, kGreySectionDevice},
      {kGreySectionDevice, kGreySectionMacro, kGreySectionHome, kGreySectionMacro},
      {kGreySectionDevice, kGreySectionHome, kGreySectionDevice},
  };
  for (const std::vector<int>& walk : walks) {
    LcdFillRect(0, 0, 239, 319, 3);
    CGreyTabStrip tabs(nullptr);
    CGreyTabStrip::View view;
    view.section = walk[0];
    Start(tabs, view);
    std::string name = std::to_string(walk[0]);
    for (size_t i = 1; i < walk.size(); ++i) {
      tabs.ChangeSection(view, walk[i]);
      view.section = walk[i];  // as the controller keeps it
      name += "_" + std::to_string(walk[i]);
      const std::vector<uint32_t> now = top();
      const std::vector<uint32_t>& expected = drawn[walk[i] == kGreySectionHome ? 0 : walk[i] == kGreySectionDevice ? 1 : 2];
      int differing = 0, firstX = -1, firstY = -1;
      for (size_t k = 0; k < now.size(); ++k) {
        if (now[k] == expected[k]) continue;
        if (differing++ == 0) {
          firstX = static_cast<int>(k % 240);
          firstY = static_cast<int>(k / 240);
        }
      }
      EXPECT_EQ(differing, 0) << name << ": first at " << firstX << "," << firstY;
      if (differing != 0) {
        const std::string path = std::string(KESTRO_BINARY_DIR) + "/tests/emugrey/grey_tabs_walk_" + name + ".png";
        test::WritePng(*host.FrameBuffer(), path, 2);
      }
    }
  }
}

TEST_F(GreyTabStripTest, TheCentreIconOpensAndClosesInFourFramesOf80Ms) {
  CGreyTabStrip tabs(nullptr);
  struct Case {
    bool opening;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {true, {"DovIcon1", "DovIcon2", "DovIcon3", "DovIcon4"}},
      {false, {"DovIcon5", "DovIcon6", "DovIcon7", "DovIcon0"}},
  };
  for (const Case& c : cases) {
    host.ClearDrawLog();
    const uint64_t start = host.Now();
    tabs.AnimateCentreIcon(c.opening);
    std::vector<std::string> frames;
    for (const test::DrawRecord& r : host.DrawLog()) {
      if (!r.onScreen || r.image.empty()) continue;
      frames.push_back(r.image);
      EXPECT_EQ(r.x, 100);
      EXPECT_EQ(r.y, 28);
      EXPECT_EQ(r.atMs - start, 80u * (frames.size() - 1)) << r.image;
    }
    EXPECT_EQ(frames, c.frames) << c.opening;
    EXPECT_EQ(host.Now() - start, 320u) << c.opening;
  }
}

}  // namespace
}  // namespace kestro::firmware
