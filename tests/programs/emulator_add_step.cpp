// emulator_add_step unlock FILE: gives the configuration FILE the system flags 0 (the mode menu not
// locked, the first view in the device section), its checksum written again.
// emulator_add_step add FILE: opens FILE in the emulator program this tool was built for, on an X
// display of its own, copies its first device with the mode menu's ADD by taps on the LCD ("Copy
// Existing Device", the device, and its codes too), and closes the program answering Yes to the
// question whether to save the changed configuration. The program runs on a clock the tool holds: the
// intro at the start has ended, however slowly the machine runs, before the first view is looked at
// (a tap on the intro only ends it). Each tap waits for the LCD below its clock to change and settle
// (the screens of ADD are told by that alone; the script checks the saved file). Exit status 0 when
// every step was taken and the program ended well.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "emulator_driver.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/local_ipc.h"
#include "support/test_support.h"
#ifdef KESTRO_GREY_BUILD
#include "kestro/emugrey/grey_shell.h"
#endif

#ifndef KESTRO_EMULATOR_PROGRAM
#error "KESTRO_EMULATOR_PROGRAM must name the emulator program"
#endif

namespace kestro::emushell::gui_test {
namespace {

using namespace std::chrono_literals;

std::string g_file;

#ifdef KESTRO_GREY_BUILD
const char* const kShotPrefix = "add_step_grey_";
#else
const char* const kShotPrefix = "add_step_colour_";
#endif

#ifdef KESTRO_GREY_BUILD
// The LCD's place in the grey device picture (skin mode).
constexpr int kLcdX = 70, kLcdY = 94;
// The settings block with the LCD time-out at 240 s (the LCD stays lit however slowly the steps
// run): kestro.css as a remote set up before keeps it.
const char* const kSetupHex =
    "54010000 26000000 00000000 00000000 00000000 00000000 f0000400 04003200 02000000 0101";
// The mode button; ADD, the fourth mode of the device section; "Copy Existing Device", the second
// choice; the device, the picker's first row; "Copy RC codes, too", the first answer.
const int kTaps[][2] = {{120, 310}, {120, 37 + 36 * 3 + 14}, {120, 176}, {195, 90}, {120, 136}};
#else
constexpr int kLcdX = 84, kLcdY = 88;
// The setup screen's settings with the LCD time-out at 240 s: no calibration, and the LCD stays lit.
const char* const kSetupHex =
    "24010000 28000000 00000000 00000000 00000000 00000000 f0000400 02000200 01000101 01000000";
// The mode tab; ADD, the mode menu's fourth entry; "Copy Existing Device" (the second of the three
// choices); the picker's first row, the device; "Copy RC codes, too".
const int kTaps[][2] = {{112, 20}, {119, 140}, {120, 176}, {192, 75}, {120, 136}};
#endif

// The rows of the LCD a step is told by: below the clock at the top (which turns with the minute,
// whatever the steps do), where every step of ADD changes something.
constexpr int kTop = 28;

// The LCD's pixels in a screenshot, from row kTop down.
std::string LcdPixels(const Screen& s, const Geometry& w) {
  std::string out;
  out.reserve(240 * (320 - kTop) * sizeof(Rgb));
  for (int y = kTop; y < 320; ++y) {
    for (int x = 0; x < 240; ++x) {
      const Rgb c = s.At(w.x + kLcdX + x, w.y + kLcdY + y);
      out.append(reinterpret_cast<const char*>(&c), sizeof c);
    }
  }
  return out;
}

class EmulatorAddStep : public EmulatorFixture {
 protected:
  EmulatorAddStep() : EmulatorFixture(KESTRO_EMULATOR_PROGRAM) {
#ifdef KESTRO_GREY_BUILD
    SetEmulatorWindowTitle(emugrey::kGreyWindowClass);
#endif
  }
  void SetUp() override {
    EmulatorFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
#ifdef KESTRO_GREY_BUILD
    std::string ini = "[version]\ndeveloper=0\n[fonts]\ndpi=96\n";
    for (int i = 0; i < 6; ++i) ini += std::to_string(i) + "=DejaVu Sans," + std::to_string(8 + 2 * i) + "\n";
    ASSERT_TRUE(platform::WriteFileAtomically(home_.File("config/kestro/kestro.ini"), ini));
    ASSERT_TRUE(platform::WriteFileAtomically(home_.File("config/kestro/kestro.css"), test::Hex(kSetupHex)));
#else
    ASSERT_TRUE(store_.SetBinary(key_, "Setup", test::Hex(kSetupHex)));
#endif
  }

  // Screenshots until the LCD differs from `before` (unless it is empty) and then stays the same for
  // half a second, at most kDeadline; its pixels, empty when it never did.
  std::string Settled(const std::string& name, const std::string& before) {
    std::string last;
    auto since = std::chrono::steady_clock::now();
    bool settled = false;
    WaitForScreen(name, [&](const Screen& s) {
      std::string now = LcdPixels(s, window_);
      const auto t = std::chrono::steady_clock::now();
      if (now != last) {
        last = std::move(now);
        since = t;
        return false;
      }
      settled = last != before && t - since >= 500ms;
      return settled;
    });
    return settled ? last : std::string();
  }

  Geometry window_;
};

TEST_F(EmulatorAddStep, CopiesTheFirstDeviceAndSavesAtTheEnd) {
  ASSERT_FALSE(g_file.empty());
  HoldClock();
  auto e = Start({g_file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  window_ = Emulator::GeometryOf(e->MainWindow());
  // Past the intro (it ends 2806 ms after the start), then the first view once it is drawn (a white
  // LCD is not yet a view).
  ASSERT_TRUE(e->Advance(3000ms)) << e->Log();
  const std::string white = [] {
    std::string out;
    const Rgb c = 0xFFFFFF;
    for (int i = 0; i < 240 * (320 - kTop); ++i) out.append(reinterpret_cast<const char*>(&c), sizeof c);
    return out;
  }();
  std::string lcd = Settled(kShotPrefix + std::string("first_view"), white);
  ASSERT_FALSE(lcd.empty()) << "no first view\n" << e->Log();
  int step = 0;
  for (const auto& tap : kTaps) {
    e->Click(kLcdX + tap[0], kLcdY + tap[1]);
    // What the tap starts on a timer has its time.
    ASSERT_TRUE(e->Advance(1000ms)) << e->Log();
    lcd = Settled(kShotPrefix + std::to_string(++step), lcd);
    ASSERT_FALSE(lcd.empty()) << "the LCD did not change after tap " << step << "\n" << e->Log();
  }
  ASSERT_TRUE(Listening());
  EXPECT_EQ(platform::CloseIpcWindows(EmulatorWindowTitle()), 1);
  // "Save changes to ...?": yes.
  ASSERT_TRUE(e->AnswerBox()) << e->Log();
  EXPECT_EQ(e->Wait(), 0) << e->Log();
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// The system flags 0, the checksum behind the image written again.
int Unlock(const std::string& file) {
  std::vector<uint8_t> bytes = test::ReadFileBytes(file);
  if (bytes.size() < 68) return 1;
  const uint32_t size = ReadBE32(&bytes[40]);
  const uint32_t system = ReadBE32(&bytes[44]);
  if (size + 2u != bytes.size() || system + 4u > size) return 1;
  WriteBE32(&bytes[system], 0);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return platform::WriteFileAtomically(file, bytes) ? 0 : 1;
}

}  // namespace
}  // namespace kestro::emushell::gui_test

int main(int argc, char** argv) {
  using namespace kestro::emushell::gui_test;
  if (argc != 3 || (std::strcmp(argv[1], "unlock") != 0 && std::strcmp(argv[1], "add") != 0)) {
    std::fprintf(stderr, "usage: emulator_add_step unlock|add FILE\n");
    return 2;
  }
  if (std::strcmp(argv[1], "unlock") == 0) return Unlock(argv[2]);
  g_file = argv[2];
  int gtestArgc = 1;
  ::testing::InitGoogleTest(&gtestArgc, argv);
  ::testing::AddGlobalTestEnvironment(new XDisplay);
  return RUN_ALL_TESTS();
}
