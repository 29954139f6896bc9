// KestroEmulatorGrey itself under X, with the grey System and the grey controller: the first
// start on the rich grey configuration calibrates the touch screen and then shows the first view
// (the section tabs around the centre icon, the home group's first panel, the bottom bar); the
// next start goes straight there; a damaged file shows its error screen. The LCD is looked at in
// screenshots (kept in the build folder).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "emulator_driver.h"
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

}  // namespace
}  // namespace kestro::emugrey
