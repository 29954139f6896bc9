// KestroEmulatorGrey itself under X, with the grey System and the grey controller: the first
// start on the rich grey configuration calibrates the touch screen and then shows the first view
// (the section tabs around the centre icon, the home group's first panel, the bottom bar); the
// next start goes straight there; a damaged file shows its error screen. The LCD is looked at in
// screenshots (kept in the build folder).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codedb_gen.h"
#include "emulator_driver.h"
#include "sample_db.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/emugrey/grey_shell.h"
#include "kestro/platform/atomic_file.h"
#include "support/test_support.h"

#ifndef KESTRO_EMULATOR_PROGRAM
#error "KESTRO_EMULATOR_PROGRAM must name the grey emulator program"
#endif

namespace kestro::emugrey {
namespace {

using namespace std::chrono_literals;
using namespace emushell::gui_test;

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new XDisplay);

constexpr Rgb kWhite = 0xFFFFFF;
// The LCD's place in the grey device picture (skin mode).
constexpr int kLcdX = 70;
constexpr int kLcdY = 94;

class Lcd {
 public:
  Lcd(const Screen& screen, const Geometry& window) : s_(screen), x_(window.x + kLcdX), y_(window.y + kLcdY) {}
  Rgb At(int x, int y) const { return s_.At(x_ + x, y_ + y); }
  int Marked(int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) n += At(x, y) != kWhite;
    }
    return n;
  }
  // White, the two guide lines at rows 40 to 80, the prompt's picture at row 160, nothing below.
  bool ShowsCalibration() const {
    return At(120, 10) == kWhite && Marked(0, 40, 240, 80) > 50 && Marked(6, 160, 234, 198) > 50 &&
           Marked(0, 200, 240, 300) == 0;
  }
  // The centre icon at (100,28) with the tabs beside it, the home panel's button and frame in the
  // panel area, and the grey bottom bar with the mode button.
  bool ShowsFirstView() const {
    return Marked(100, 28, 139, 77) > 100 && Marked(0, 37, 100, 65) > 100 && Marked(0, 77, 240, 296) > 20 &&
           At(5, 310) != kWhite && Marked(100, 302, 140, 320) > 100;
  }
  // Black pixels of the rectangle (right and bottom exclusive).
  int Black(int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) n += At(x, y) == 0;
    }
    return n;
  }
  // Two lines of large text between rows 30 and 110, white elsewhere.
  bool ShowsErrorScreen() const {
    return Marked(0, 0, 240, 30) == 0 && Marked(0, 30, 240, 110) > 50 && Marked(0, 115, 240, 320) == 0;
  }

 private:
  const Screen& s_;
  int x_, y_;
};

class GreyWithSystem : public EmulatorFixture {
 protected:
  GreyWithSystem() : EmulatorFixture(KESTRO_EMULATOR_PROGRAM) { SetEmulatorWindowTitle(kGreyWindowClass); }
  void SetUp() override {
    EmulatorFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // kestro.ini as the install step writes it: six fonts at 96 dpi.
    std::string ini = "[version]\ndeveloper=0\n[fonts]\ndpi=96\n";
    for (int i = 0; i < 6; ++i) ini += std::to_string(i) + "=DejaVu Sans," + std::to_string(8 + 2 * i) + "\n";
    ASSERT_TRUE(platform::WriteFileAtomically(home_.File("config/kestro/kestro.ini"), ini));
  }
  Screen WaitForLcd(Emulator& e, const std::string& name, bool (Lcd::*shown)() const, int seconds = 15) {
    window_ = Emulator::GeometryOf(e.MainWindow());
    return WaitForScreen(name, [&](const Screen& s) { return (Lcd(s, window_).*shown)(); }, seconds);
  }
  Geometry window_;
};

TEST_F(GreyWithSystem, TheFirstStartCalibratesThenShowsTheFirstViewAndTheNextStartGoesStraightThere) {
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, test::ReadFileBytes(test::Fixture("kvf/rich_60001.kvf")));
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  const Screen s = WaitForLcd(*e, "grey_system_calibration", &Lcd::ShowsCalibration);
  ASSERT_TRUE(Lcd(s, window_).ShowsCalibration()) << e->Log();
  // The top left target, then the bottom right one.
  e->Click(kLcdX + 8, kLcdY + 8);
  std::this_thread::sleep_for(300ms);
  e->Click(kLcdX + 232, kLcdY + 312);
  const Screen first = WaitForLcd(*e, "grey_system_first_view", &Lcd::ShowsFirstView);
  EXPECT_TRUE(Lcd(first, window_).ShowsFirstView()) << e->Log();
  EXPECT_EQ(CloseByRequest(*e), 0);

  // The settings were kept: no calibration the second time.
  auto again = Start({file});
  ASSERT_FALSE(again->MainWindow().empty()) << again->Log();
  const Screen second = WaitForLcd(*again, "grey_system_second_start", &Lcd::ShowsFirstView);
  EXPECT_TRUE(Lcd(second, window_).ShowsFirstView()) << again->Log();
  EXPECT_EQ(CloseByRequest(*again), 0);
  EXPECT_EQ(again->Log().find("EXCEPTION"), std::string::npos) << again->Log();
  EXPECT_EQ(test::ReadFileBytes(file), test::ReadFileBytes(test::Fixture("kvf/rich_60001.kvf")));
}

TEST_F(GreyWithSystem, ADamagedFileShowsItsErrorScreen) {
  // Calibrate first, so that the second start shows the load's outcome.
  const std::string good = home_.File("rich_60001.kvf");
  test::WriteFileBytes(good, test::ReadFileBytes(test::Fixture("kvf/rich_60001.kvf")));
  auto e = Start({good});
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "grey_system_error_calibration", &Lcd::ShowsCalibration), window_).ShowsCalibration())
      << e->Log();
  e->Click(kLcdX + 8, kLcdY + 8);
  std::this_thread::sleep_for(300ms);
  e->Click(kLcdX + 232, kLcdY + 312);
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "grey_system_error_first", &Lcd::ShowsFirstView), window_).ShowsFirstView());
  EXPECT_EQ(CloseByRequest(*e), 0);

  std::vector<uint8_t> bytes = test::ReadFileBytes(test::Fixture("kvf/rich_60001.kvf"));
  bytes.at(100) ^= 0x5A;
  const std::string damaged = home_.File("damaged.kvf");
  test::WriteFileBytes(damaged, bytes);
  auto bad = Start({damaged});
  const Screen s = WaitForLcd(*bad, "grey_system_error_screen", &Lcd::ShowsErrorScreen);
  EXPECT_TRUE(Lcd(s, window_).ShowsErrorScreen()) << bad->Log();
  EXPECT_EQ(CloseByRequest(*bad), 0);
  EXPECT_EQ(test::ReadFileBytes(damaged), bytes);
}


// ---- The screens of the grey controller, walked with taps ----

// The LCD's pixels of a screenshot, to tell two pictures apart.
std::string LcdPixels(const Screen& s, const Geometry& window, int top = 0, int bottom = 320) {
  const Lcd lcd(s, window);
  std::string out;
  out.reserve(240 * 320 * 4);
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < 240; ++x) {
      const Rgb c = lcd.At(x, y);
      out.append(reinterpret_cast<const char*>(&c), sizeof c);
    }
  }
  return out;
}

class GreyScreensWalk : public GreyWithSystem {
 protected:
  // The first start: the two calibration targets, then the first view.
  std::unique_ptr<Emulator> StartCalibrated(const std::string& file) {
    auto e = Start({file});
    if (e->MainWindow().empty()) return e;
    const Screen calibration = WaitForLcd(*e, "grey_walk_calibration", &Lcd::ShowsCalibration);
    if (!Lcd(calibration, window_).ShowsCalibration()) return e;
    e->Click(kLcdX + 8, kLcdY + 8);
    // The second target appears once the first one was taken.
    Settled("grey_walk_calibration_second", calibration);
    e->Click(kLcdX + 232, kLcdY + 312);
    WaitForLcd(*e, "grey_walk_first_view", &Lcd::ShowsFirstView);
    return e;
  }
  // Screenshots until the LCD differs from `before` and then stays the same for half a second (an
  // animation has ended), at most `seconds`; the last one, kept as `name`.
  // Without `mustChange` the LCD only has to stay the same for half a second.
  // Only rows `top` to `bottom` count (a page with a blinking cursor).
  Screen Settled(const std::string& name, const Screen& before, int seconds = 15, bool mustChange = true, int top = 0,
                 int bottom = 320) {
    const std::string old = LcdPixels(before, window_, top, bottom);
    std::string last;
    auto since = std::chrono::steady_clock::now();
    return WaitForScreen(
        name,
        [&](const Screen& s) {
          std::string now = LcdPixels(s, window_, top, bottom);
          const auto t = std::chrono::steady_clock::now();
          if (now != last) {
            last = std::move(now);
            since = t;
            return false;
          }
          return (!mustChange || last != old) && t - since >= 500ms;
        },
        seconds);
  }
  // The first view once its tabs have come in.
  Screen FirstViewSettled() { return Settled("grey_walk_first_view", Screen{}, 15, false); }
  Screen Tap(Emulator& e, int x, int y, const std::string& name, const Screen& before) {
    e.Click(kLcdX + x, kLcdY + y);
    return Settled(name, before);
  }
};

// The rich configuration with other system flags (the fixture's 6 locks the mode menu away).
std::vector<uint8_t> RichWithSystemFlags(uint32_t flags) {
  std::vector<uint8_t> bytes = test::ReadFileBytes(test::Fixture("kvf/rich_60001.kvf"));
  WriteBE32(&bytes[64], flags);
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

// Taps walk the controller's screens: a section change by its tab, the device list dropped by a
// second tap on the open tab, the mode menu from the mode button, DEL chosen there (its indicator
// over the centre icon) and a button's delete box.
TEST_F(GreyScreensWalk, TabsTheDeviceListTheModeMenuAndADeleteBox) {
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, RichWithSystemFlags(0));
  auto e = StartCalibrated(file);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  Screen s = FirstViewSettled();
  ASSERT_TRUE(Lcd(s, window_).ShowsFirstView()) << e->Log();

  s = Tap(*e, 20, 50, "grey_walk_macro_section", s);
  EXPECT_GT(Lcd(s, window_).Black(0, 37, 90, 67), 1000) << "the macro tab open";
  s = Tap(*e, 215, 50, "grey_walk_device_section", s);
  EXPECT_GT(Lcd(s, window_).Black(150, 37, 239, 67), 1000) << "the device tab open";
  EXPECT_LT(Lcd(s, window_).Black(0, 37, 90, 67), 600) << "the macro tab closed (its name only)";
  s = Tap(*e, 215, 50, "grey_walk_device_list", s);
  EXPECT_GT(Lcd(s, window_).Marked(150, 77, 236, 110), 1500) << "the dropped list's row";
  s = Tap(*e, 120, 310, "grey_walk_mode_menu", s);
  {
    const Lcd lcd(s, window_);
    EXPECT_NE(lcd.At(82, 150), kWhite) << "the mode menu's column";
    // Seven buttons (USE .. BRAND), each with its text.
    for (int place = 0; place < 7; ++place) EXPECT_GT(lcd.Marked(92, 40 + 36 * place, 148, 62 + 36 * place), 80) << place;
  }
  s = Tap(*e, 120, 37 + 36 * 4 + 14, "grey_walk_delete_mode", s);
  EXPECT_GT(Lcd(s, window_).Black(90, 39, 149, 62), 400) << "the DEL indicator";
  s = Tap(*e, 80, 150, "grey_walk_delete_box", s);
  EXPECT_GT(Lcd(s, window_).Marked(10, 170, 230, 240), 600) << "the delete box with its Cancel";
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// The setup page from the long press on the centre icon; its second page by the Down arrow; a tap
// on "Touch" steps the touch click and stores the settings block at once; the next run shows the
// changed click.
TEST_F(GreyScreensWalk, AChangedClickOnTheSetupPageSurvivesARestart) {
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, test::ReadFileBytes(test::Fixture("kvf/rich_60001.kvf")));
  const std::string block = home_.File("config/kestro/kestro.css");
  // The Touch button of the options page: 120 x 38 at (6, 134) of the page, which starts at row 77.
  constexpr int kTouchLeft = 6, kTouchTop = 77 + 134;
  auto touchPixels = [&](const Screen& screen) {
    const Lcd lcd(screen, window_);
    std::string out;
    for (int y = kTouchTop; y < kTouchTop + 38; ++y) {
      for (int x = kTouchLeft; x < kTouchLeft + 120; ++x) out += lcd.At(x, y) == kWhite ? '.' : '#';
    }
    return out;
  };
  auto openOptionsPage = [&](Emulator& e, const std::string& name) {
    Screen s = FirstViewSettled();
    e.Hold(kLcdX + 120, kLcdY + 50, 2.5);
    s = Settled(name + "_page", s);
    EXPECT_GT(Lcd(s, window_).Marked(6, 169, 234, 207), 800) << "the setup page's rows";
    return Tap(e, 212, 308, name + "_options", s);  // the Down arrow
  };

  auto e = StartCalibrated(file);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  const std::vector<uint8_t> stored = test::ReadFileBytes(block);
  ASSERT_EQ(stored.size(), 38u);
  ASSERT_EQ(stored[32], 2) << "the default touch click";
  const Screen before = openOptionsPage(*e, "grey_setup");
  ASSERT_GT(Lcd(before, window_).Marked(kTouchLeft, kTouchTop, kTouchLeft + 120, kTouchTop + 38), 500)
      << "the Touch button";
  const Screen changed = Tap(*e, kTouchLeft + 50, kTouchTop + 19, "grey_setup_touch_changed", before);
  EXPECT_NE(touchPixels(changed), touchPixels(before)) << "the click's picture changed";
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (test::ReadFileBytes(block).at(32) == 2 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  const std::vector<uint8_t> after = test::ReadFileBytes(block);
  ASSERT_EQ(after.size(), 38u);
  EXPECT_EQ(after[32], 3) << "the next touch click";
  EXPECT_EQ(after[33], 0);
  EXPECT_EQ(CloseByRequest(*e), 0);

  auto again = Start({file});
  ASSERT_FALSE(again->MainWindow().empty()) << again->Log();
  const Screen restarted = openOptionsPage(*again, "grey_setup_restarted");
  EXPECT_EQ(touchPixels(restarted), touchPixels(changed)) << "the changed click after the restart";
  EXPECT_EQ(CloseByRequest(*again), 0);
  EXPECT_EQ(test::ReadFileBytes(block), after);
}

// BRAND mode with a code database (the editor's UDB location setting): the mode menu's BRAND, the
// device in the dropped list, step 1's Next, the brand page, a brand with one code set, step 9's
// Next, and the TRY page with its own top area.
TEST_F(GreyScreensWalk, BrandModeReachesTheBrandPageAndTheTryPage) {
  // The rich configuration's TV refers to database type 6: a generated database that lists it.
  codedb::gen::DatabaseDecl decl = codedb::gen::SampleDatabase();
  codedb::gen::TypeDecl amp{6, "AMP", {{1, 0x10}}, {{1, {0x0601}}, {3, {0x0602}}}, {}};
  for (uint16_t set : {0x0601, 0x0602}) amp.sets.push_back({set, decl.types[0].sets[0].record});
  decl.types.push_back(amp);
  const std::string database = home_.File("c.udb");
  // The grey program takes a location of up to 49 characters.
  if (database.size() >= 50) GTEST_SKIP() << "the temporary folder's path is too long: " << database;
  test::WriteFileBytes(database, codedb::gen::BuildDatabase(decl, codedb::gen::BuildOptions::Short(true)).bytes);
  const std::string editorKey = "Software\\Valdane Electronics N.V.\\KestroEdit\\Settings";
  ASSERT_TRUE(store_.CreateKey(editorKey));
  ASSERT_TRUE(store_.SetString(editorKey, "UDB_Location", database));
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, RichWithSystemFlags(0));
  auto e = StartCalibrated(file);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  Screen s = FirstViewSettled();
  ASSERT_TRUE(Lcd(s, window_).ShowsFirstView()) << e->Log();

  s = Tap(*e, 120, 310, "grey_wizard_mode_menu", s);
  s = Tap(*e, 120, 37 + 36 * 6 + 14, "grey_wizard_device_menu", s);  // BRAND
  EXPECT_GT(Lcd(s, window_).Marked(10, 95, 120, 180), 150) << "the prompt to select a device";
  EXPECT_GT(Lcd(s, window_).Marked(150, 77, 236, 110), 1500) << "the dropped device list";
  s = Tap(*e, 195, 90, "grey_wizard_step1", s);  // the TV
  EXPECT_GT(Lcd(s, window_).Marked(165, 255, 235, 283), 1200) << "step 1's dark Next";
  // The brand page's search field has a blinking cursor: the title and the list must settle.
  e->Click(kLcdX + 200, kLcdY + 269);  // Next
  s = Settled("grey_wizard_brand_page", s, 15, true, 0, 95);
  {
    const Lcd lcd(s, window_);
    EXPECT_GT(lcd.Marked(4, 25, 236, 95), 800) << "the brand list";
    EXPECT_GT(lcd.Marked(10, 200, 230, 270), 2000) << "the keyboard";
  }
  e->Click(kLcdX + 120, kLcdY + 45);  // "Arvona"
  s = Settled("grey_wizard_brand_chosen", s, 15, true, 0, 95);
  EXPECT_GT(Lcd(s, window_).Black(10, 35, 230, 55), 2500) << "the chosen row inverted";
  s = Tap(*e, 200, 145, "grey_wizard_step9", s);  // the third button, now "Next"
  EXPECT_GT(Lcd(s, window_).Marked(165, 255, 235, 283), 1200) << "step 9's dark Next";
  s = Tap(*e, 200, 269, "grey_wizard_try_page", s);  // Next
  {
    const Lcd lcd(s, window_);
    EXPECT_GT(lcd.Marked(168, 3, 240, 35), 1500) << "the dark Install at the top right";
    EXPECT_EQ(lcd.Black(10, 40, 60, 67), 50 * 27) << "the left black bar, no tab over it";
    EXPECT_GT(lcd.Marked(100, 30, 138, 77), 300) << "the centre icon";
  }
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

}  // namespace
}  // namespace kestro::emugrey
