// KestroEmulator itself under X, with the firmware's System object: the start with a golden
// configuration through the splash animation to the first view, the error screen of a damaged
// file, the first start's touch calibration, reloads from the editor, the save question for the
// user's changed file (at a reload and at the end of the run, and a save there that fails), too few
// fonts, and edits made on the remote with the mouse and keys. The LCD is looked
// at in screenshots (kept in the build folder). The user-interface side is the real controller with
// its screens: the first view is the home section's navigation frame over the home group's panel,
// and touches on its tabs drop the device menu and open the mode menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator_driver.h"
#include "remote_codes.h"
#include "fakes/fake_model_context.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/kvf_data.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/common/image.h"
#include "kestro/firmware/palette.h"
#include "kestro/platform/local_ipc.h"
#include "kestro/platform/settings_store.h"
#include "codedb_gen.h"
#include "sample_db.h"
#include "support/test_support.h"

#ifndef KESTRO_EMULATOR_PROGRAM
#error "KESTRO_EMULATOR_PROGRAM must name the KestroEmulator program"
#endif

namespace kestro::emushell {
namespace {

using namespace std::chrono_literals;
using namespace gui_test;
using platform::SettingValue;

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new XDisplay);

// The LCD's place in the device picture (skin mode).
constexpr int kLcdX = 84;
constexpr int kLcdY = 88;

const Rgb kWhite = firmware::DevicePaletteColour(215);
const Rgb kDarkGrey = firmware::DevicePaletteColour(86);  // the title bar of the first view
const Rgb kGrey = firmware::DevicePaletteColour(129);     // the buttons of a message box

// The settings block of the setup screen with the LCD time-out at 240 s (so that the LCD stays lit
// through a test), the key light at 4 s, brightness 2, touch click 2, key click 1, clock shown,
// mode menu and pick-up sensor on: checksum 0x124, the byte sum of 4 to 39.
const char* const kSetupHex =
    "24010000 28000000 00000000 00000000 00000000 00000000 f0000400 02000200 01000101 01000000";
// What the first calibration stores: every default (LCD 10 s, key light 4 s, brightness 2, touch
// click 2, key click 0, clock, mode menu and pick-up sensor on): checksum 0x3D.
const char* const kDefaultSetupHex =
    "3d000000 28000000 00000000 00000000 00000000 00000000 0a000400 02000200 00000101 01000000";

std::vector<uint8_t> GoldenFile() { return test::ReadFileBytes(test::Fixture("kvf/rich_60301.kvf")); }

// The golden file with one byte changed: its checksum no longer matches (error 6).
std::vector<uint8_t> Damaged(std::vector<uint8_t> bytes) {
  bytes.at(100) ^= 0x5A;
  return bytes;
}

// The golden file with bit 31 of the system flags set: a configuration changed on the device.
std::vector<uint8_t> MarkedChanged(std::vector<uint8_t> bytes) {
  const uint32_t size = ReadBE32(&bytes[40]);
  const uint32_t system = ReadBE32(&bytes[44]);
  WriteBE32(&bytes[system], ReadBE32(&bytes[system]) | 0x80000000u);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

// The golden file without its write protection (bit 1 of the system flags), which keeps the mode
// menu off.
std::vector<uint8_t> NotWriteProtected(std::vector<uint8_t> bytes) {
  const uint32_t size = ReadBE32(&bytes[40]);
  const uint32_t system = ReadBE32(&bytes[44]);
  WriteBE32(&bytes[system], ReadBE32(&bytes[system]) & ~0x2u);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

// A configuration file as the firmware writes it back: the size at 40 and the CRC-16 behind it.
bool IsWrittenImage(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 64) return false;
  const uint32_t size = ReadBE32(&bytes[40]);
  return bytes.size() == size + 2u && ReadBE16(&bytes[size]) == Crc16(bytes.data(), size);
}

// How often the firmware read a configuration file into its memory (its trace of each such load).
int FileLoads(const std::string& log) {
  int n = 0;
  for (size_t at = log.find("freshly loaded KVF\n"); at != std::string::npos; at = log.find("freshly loaded KVF\n", at + 1)) {
    ++n;
  }
  return n;
}

// What the LCD shows, read from a screenshot of the device picture.
class Lcd {
 public:
  Lcd(const Screen& screen, const Geometry& window) : s_(screen), x_(window.x + kLcdX), y_(window.y + kLcdY) {}
  Rgb At(int x, int y) const { return s_.At(x_ + x, y_ + y); }
  // Pixels of the rectangle (right and bottom exclusive) that are not white.
  int Marked(int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) n += At(x, y) != kWhite;
    }
    return n;
  }
  // Pixels of the rectangle in a colour other than a grey (the pictures of the intro and of the
  // calibration; the System's texts, boxes and the first view are black, white and greys).
  int Coloured(int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const Rgb c = At(x, y);
        n += RgbRed(c) != RgbGreen(c) || RgbGreen(c) != RgbBlue(c);
      }
    }
    return n;
  }
  // The rows as text, to tell two screens apart.
  std::string Rows(int top, int bottom) const {
    std::string out;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < 240; ++x) out += At(x, y) == kWhite ? '.' : '#';
    }
    return out;
  }

  // The first view of the controller on the golden file, which starts in the home section: the
  // navigation frame's coloured tabs and soft keys, and the home group's panel (a button and a
  // frame in its upper part, black, white and greys) on the white panel area.
  bool ShowsFirstView() const {
    return Coloured(0, 0, 240, 77) > 1000 && Coloured(0, 296, 240, 320) > 1000 && At(120, 290) == kWhite &&
           Marked(6, 83, 234, 240) > 500 && Marked(6, 240, 234, 290) == 0 && Coloured(0, 80, 240, 290) == 0;
  }
  // The device section: the home tab at the top right and the device's panel (a grey button in the
  // middle, no "Power" button at the top left).
  bool ShowsDeviceSection() const {
    return Coloured(141, 0, 195, 20) > 300 && Marked(10, 97, 45, 116) == 0 && Marked(55, 140, 105, 160) > 800 &&
           Coloured(0, 80, 140, 290) == 0;
  }
  // The wizard's step 8 offer: its coloured "Yes" and "No" buttons (80 x 38 at (35, 230) and
  // (125, 230)) on the white box.
  bool ShowsBrandOffer() const {
    return Coloured(40, 235, 110, 263) > 1000 && Coloured(130, 235, 200, 263) > 1000 && At(120, 100) == kWhite;
  }
  // The wizard's step 1: its red "Next" (80 x 38 at (160, 250)) and no other colour in the box.
  bool ShowsWizardStep1() const {
    return Coloured(165, 255, 235, 283) > 1000 && Coloured(5, 255, 75, 283) > 1000 && At(120, 90) == kWhite;
  }
  // The wizard's brand page: the title and the list's four rows (black lines on white) at the top,
  // the three buttons at y 127 and the keyboard below, nothing of the top bar.
  bool ShowsBrandPage() const {
    return Coloured(0, 0, 240, 25) == 0 && Marked(4, 25, 236, 123) > 500 && Coloured(3, 127, 238, 165) > 3000;
  }
  // The device menu dropped from its tab: its coloured row at (143, 59) over the panel area.
  bool ShowsDeviceMenu() const { return Coloured(143, 62, 239, 90) > 1500; }
  // The setup screen's first page: the coloured faces of its spinners over the panel area.
  bool ShowsSetup() const { return Coloured(6, 172, 234, 290) > 10000 && Coloured(6, 130, 234, 165) > 3000; }
  // The macro section on a group without panels: the tabs, nothing on the panel area.
  bool ShowsEmptyMacroSection() const {
    return Coloured(142, 27, 239, 60) > 1000 && Marked(0, 80, 240, 290) == 0;
  }
  // The list editor over the panel area: its two bars (3 x 159 at (25, 33) and (212, 33) below
  // the 77-row top bar) in colour 243 and its title image at the top.
  bool ShowsListEditor() const {
    const Rgb bar = firmware::DevicePaletteColour(243);
    return At(26, 77 + 100) == bar && At(213, 77 + 100) == bar && Marked(6, 85, 234, 123) > 1000;
  }
  // The mode menu's strip from the indicator down to the bottom bar, in the grey of its fill.
  bool ShowsModeMenu() const { return At(86, 150) == kGrey && At(86, 290) == kGrey && At(152, 200) == kGrey; }
  // An error screen: white, its two lines of large black text between rows 30 and 110 (the revert
  // box's button below them is the only coloured part).
  bool ShowsErrorScreen() const {
    return Marked(0, 0, 240, 30) == 0 && Marked(0, 30, 240, 110) > 50 && At(120, 300) == kWhite &&
           Coloured(0, 0, 240, kRevertButtonTop) == 0 && Coloured(0, kRevertButtonTop + 38, 240, 320) == 0;
  }
  // The splash: the coloured pictures of the intro, no title bar yet.
  bool ShowsSplash() const { return At(4, 10) != kDarkGrey && Coloured(0, 77, 240, 296) > 100; }
  // The calibration screen: white, the two guide lines at rows 40 to 80 and the prompt with its
  // picture at row 160.
  bool ShowsCalibration() const {
    return At(120, 10) == kWhite && Marked(0, 40, 240, 80) > 50 && Marked(6, 160, 234, 198) > 50 &&
           Marked(0, 200, 240, 296) == 0;
  }
  // The revert box's "Revert..." button (the box starts 40 rows below the 77-row top bar, its button
  // 80 rows further down): the box buttons' picture.
  bool ShowsRevertButton() const { return Coloured(6, kRevertButtonTop, 234, kRevertButtonTop + 38) > 1000; }
  static constexpr int kRevertButtonTop = 77 + 40 + 80;

 private:
  const Screen& s_;
  int x_, y_;
};

class EmulatorWithSystem : public EmulatorFixture {
 protected:
  EmulatorWithSystem() : EmulatorFixture(KESTRO_EMULATOR_PROGRAM) {}

  // The setup screen's settings as a remote that was set up before has them: no calibration.
  void StoreSetup() { ASSERT_TRUE(store_.SetBinary(key_, "Setup", test::Hex(kSetupHex))); }
  // A start of the program on a file, up to its first view (screenshot `shot`).
  StartToFirstView StartedToFirstView(const std::string& shot) {
    return [this, shot](const std::string& file) {
      auto e = Start({file});
      if (!e->MainWindow().empty()) WaitForLcd(*e, shot, &Lcd::ShowsFirstView);
      return e;
    };
  }

  // Screenshots until the LCD of the program's window shows what is expected, at most `seconds`.
  Screen WaitForLcd(Emulator& e, const std::string& name, bool (Lcd::*shown)() const,
                    int seconds = static_cast<int>(kDeadline.count())) {
    window_ = Emulator::GeometryOf(e.MainWindow());
    return WaitForScreen(name, [&](const Screen& s) { return (Lcd(s, window_).*shown)(); }, seconds);
  }

  // Hands a configuration to the running emulator as the editor does; the hand-over file.
  std::string Reload(const std::vector<uint8_t>& bytes) {
    const std::string path = platform::MakeHandoverFile();
    EXPECT_FALSE(path.empty());
    test::WriteFileBytes(path, bytes);
    EXPECT_TRUE(Listening());
    std::vector<platform::IpcBroadcastAnswer> answers = platform::BroadcastInitiate("ZandorEmulator", "RELOAD", kAnswerTimeoutMs);
    EXPECT_EQ(answers.size(), 1u);
    if (answers.size() == 1) {
      EXPECT_TRUE(answers[0].connection->SendPath(path));
    }
    return path;
  }

  // Screenshots until two looks in a row agree on the LCD rows from `top` up to `bottom` (a view may
  // still be drawing on a busy machine, at most 60 s, the floor of every wait); the last one. A
  // picture that never settles fails the test.
  Screen Settled(const std::string& name, int top = 0, int bottom = 320) {
    Screen s = TakeScreenshot(name);
    std::string rows = Lcd(s, window_).Rows(top, bottom);
    for (const auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
      std::this_thread::sleep_for(300ms);
      s = TakeScreenshot(name);
      const std::string again = Lcd(s, window_).Rows(top, bottom);
      if (again == rows) return s;
      rows = again;
    }
    ADD_FAILURE() << "the LCD of " << name << " never settled in 60 s";
    return s;
  }

  // Screenshots until the LCD shows what `shown` looks for, at most kDeadline; whether it did.
  bool Shows(Emulator& e, const std::string& name, const std::function<bool(const Lcd&)>& shown) {
    window_ = Emulator::GeometryOf(e.MainWindow());
    return shown(Lcd(WaitForScreen(name, [&](const Screen& screen) { return shown(Lcd(screen, window_)); }), window_));
  }

  // The golden file's TV refers to database type 6: a generated database that lists it, brand 1
  // ("Arvona") with one set, brand 3 with another; its place stored as the program's setting.
  void StoreGeneratedDatabase() {
    codedb::gen::DatabaseDecl decl = codedb::gen::SampleDatabase();
    codedb::gen::TypeDecl amp{6, "AMP", {{1, 0x10}}, {{1, {0x0601}}, {3, {0x0602}}}, {}};
    for (uint16_t set : {0x0601, 0x0602}) amp.sets.push_back({static_cast<uint16_t>(set), decl.types[0].sets[0].record});
    decl.types.push_back(amp);
    const std::string database = home_.File("generated.udb");
    test::WriteFileBytes(database, codedb::gen::BuildDatabase(decl, codedb::gen::BuildOptions::Long(true)).bytes);
    ASSERT_TRUE(store_.SetString(key_, "UDB_Location", database));
  }

  // The golden file started on a held clock, which is moved past the intro; nothing (after a
  // failure) when the program shows no window.
  std::unique_ptr<Emulator> StartGoldenPastTheIntro() {
    const std::string file = home_.File("rich_60301.kvf");
    test::WriteFileBytes(file, GoldenFile());
    HoldClock();
    auto e = Start({file});
    if (e->MainWindow().empty()) {
      ADD_FAILURE() << "no window: " << e->Log();
      return nullptr;
    }
    if (!e->Advance(3000ms)) return nullptr;
    return e;
  }

  // From the golden file's first view to the wizard's brand page: the device section, where the
  // changed TV brings the offer, whose "Yes" (at (35, 230)) enters BRAND; step 1's "Next" (at
  // (160, 250)) opens the brand page. Screenshots named after `prefix`.
  void ToTheBrandPage(Emulator& e, const std::string& prefix) {
    ASSERT_TRUE(Lcd(WaitForLcd(e, prefix + "_first_view", &Lcd::ShowsFirstView), window_).ShowsFirstView()) << e.Log();
    e.Click(kLcdX + 198, kLcdY + 28);
    ASSERT_TRUE(Lcd(WaitForLcd(e, prefix + "_offer", &Lcd::ShowsBrandOffer), window_).ShowsBrandOffer()) << e.Log();
    e.Click(kLcdX + 75, kLcdY + 249);
    ASSERT_TRUE(Lcd(WaitForLcd(e, prefix + "_step1", &Lcd::ShowsWizardStep1), window_).ShowsWizardStep1()) << e.Log();
    e.Click(kLcdX + 200, kLcdY + 269);
    ASSERT_TRUE(Lcd(WaitForLcd(e, prefix + "_brand_page", &Lcd::ShowsBrandPage), window_).ShowsBrandPage()) << e.Log();
  }

  Geometry window_;
};

// The edits file's device section with the TV's panel: its grey "Power" button at (10, 97), nothing
// coloured below the bar.
bool ShowsEditsDevicePanel(const Lcd& l) {
  return l.Coloured(0, 0, 240, 77) > 1000 && l.Marked(10, 97, 50, 117) > 100 && l.Coloured(0, 80, 240, 290) == 0;
}

// The mode tab (48 x 48 at (96, 6)) with the mode indicator over it (60 x 25 at (89, 28)).
std::vector<Rgb> ModeTabPixels(const Lcd& l) {
  std::vector<Rgb> pixels;
  for (int y = 6; y < 6 + 48; ++y) {
    for (int x = 89; x < 89 + 60; ++x) pixels.push_back(l.At(x, y));
  }
  return pixels;
}

// The top bar below the clock's row (rows 14 to 76): the tabs' pictures and the page counter's box.
std::vector<Rgb> TopBarBelowClock(const Lcd& l) {
  std::vector<Rgb> pixels;
  for (int y = 14; y < 77; ++y) {
    for (int x = 0; x < 240; ++x) pixels.push_back(l.At(x, y));
  }
  return pixels;
}

// The mode menu's entry of a slot (60 x 25 at (89, 28 + slot x 268 / 8)): where a tap chooses it.
int ModeSlotY(int slot) { return 28 + slot * 268 / 8 + 12; }

TEST_F(EmulatorWithSystem, TheGoldenFilePlaysTheSplashAndReachesTheFirstView) {
  StoreSetup();
  const std::string file = home_.File("rich_60301.kvf");
  test::WriteFileBytes(file, GoldenFile());
  // The program's clock stands until the test moves it: the intro stays up however slowly the
  // machine runs, and its end is checked to the millisecond.
  HoldClock();
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  const Geometry g = Emulator::GeometryOf(e->MainWindow());
  EXPECT_EQ(g.width, 411);
  EXPECT_EQ(g.height, 611);

  // The intro plays over the whole LCD first (it starts 1 ms after the System).
  ASSERT_TRUE(e->Advance(1ms));
  Screen s = WaitForLcd(*e, "system_splash", &Lcd::ShowsSplash);
  ASSERT_TRUE(Lcd(s, window_).ShowsSplash()) << e->Log();
  // Its end (1 + 2805 ms after the System started) brings the first view, not a millisecond before.
  ASSERT_TRUE(e->Advance(2804ms));
  s = TakeScreenshot("system_splash_last_millisecond");
  EXPECT_TRUE(Lcd(s, window_).ShowsSplash()) << e->Log();
  EXPECT_FALSE(Lcd(s, window_).ShowsFirstView());
  ASSERT_TRUE(e->Advance(1ms));
  s = WaitForLcd(*e, "system_first_view", &Lcd::ShowsFirstView);
  const Lcd lcd(s, window_);
  ASSERT_TRUE(lcd.ShowsFirstView()) << e->Log();
  EXPECT_EQ(e->ClockTime(), 2806ms);

  EXPECT_EQ(CloseByRequest(*e), 0);
  // An unchanged configuration is neither asked about nor written.
  EXPECT_EQ(test::ReadFileBytes(file), GoldenFile());
  EXPECT_EQ(Setting("Setup"), SettingValue::Binary(test::Hex(kSetupHex)));
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

TEST_F(EmulatorWithSystem, TouchesOnTheTabsDropTheDeviceMenuAndOpenTheModeMenu) {
  StoreSetup();
  const std::string file = home_.File("rich_60301.kvf");
  test::WriteFileBytes(file, NotWriteProtected(GoldenFile()));
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_navigation_home", &Lcd::ShowsFirstView), window_).ShowsFirstView())
      << e->Log();
  // The device tab of the home section ("DInH" at (157, 15)) switches to the device section. Its
  // TV is marked changed since the download: the wizard offers its codes first (step 8), and "No"
  // (80 x 38 at (125, 230)) declines.
  e->Click(kLcdX + 198, kLcdY + 28);
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_brand_offer", &Lcd::ShowsBrandOffer), window_).ShowsBrandOffer())
      << e->Log();
  e->Click(kLcdX + 165, kLcdY + 249);
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_navigation_device", &Lcd::ShowsDeviceSection), window_).ShowsDeviceSection())
      << e->Log();
  // The device tab there ("DInD" at (142, 27)) drops the device menu.
  e->Click(kLcdX + 191, kLcdY + 43);
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_device_menu", &Lcd::ShowsDeviceMenu), window_).ShowsDeviceMenu())
      << e->Log();
  // A click on the mode tab opens the mode menu.
  e->Click(kLcdX + 112, kLcdY + 20);
  EXPECT_TRUE(Lcd(WaitForLcd(*e, "system_mode_menu", &Lcd::ShowsModeMenu), window_).ShowsModeMenu()) << e->Log();
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// A button held longer than its list plays: the release ends the list with its jump, and the remote
// goes on taking touches.
TEST_F(EmulatorWithSystem, AButtonHeldPastItsListsEndJumpsAndTheTabsStillWork) {
  StoreSetup();
  // The hold is measured on the program's clock, which stands while the machine is busy.
  auto e = StartGoldenPastTheIntro();
  ASSERT_TRUE(e);
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_hold_home", &Lcd::ShowsFirstView), window_).ShowsFirstView()) << e->Log();
  // The home panel's "TV" button (at (30, 107)), an alias of the TV's actions (two codes) with a
  // jump to its panel, held for three seconds: the press sends the first code at once, which tells
  // that the program took it before its clock moves.
  e->Press(kLcdX + 30, kLcdY + 107);
  ASSERT_TRUE(e->WaitForLog("[On]\n")) << e->Log();
  ASSERT_TRUE(e->Advance(3000ms));
  // The list played to its end while the button was down.
  EXPECT_NE(e->Log().find("[UDB 1 2 3]\n"), std::string::npos) << e->Log();
  e->Release();
  // The release jumps to the device section. Its TV is marked changed since the download: the
  // wizard offers its codes (drawn just after the device's panel), and "No" (80 x 38 at
  // (125, 230)) declines.
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_hold_jumped", &Lcd::ShowsBrandOffer), window_).ShowsBrandOffer()) << e->Log();
  e->Click(kLcdX + 165, kLcdY + 249);
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_hold_device", &Lcd::ShowsDeviceSection), window_).ShowsDeviceSection())
      << e->Log();
  // The home tab ("HNotInH" at (141, 0)) brings the home section back.
  e->Click(kLcdX + 168, kLcdY + 9);
  EXPECT_TRUE(Lcd(WaitForLcd(*e, "system_hold_home_again", &Lcd::ShowsFirstView), window_).ShowsFirstView())
      << e->Log();
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// The golden file's timer 1 START (07:30, an IR code "TV On") made to fire every day, on a local
// time set through TZ to 07:28:00 at the start: vol+ (Page Down, without a list in the home group)
// is pressed before the alarm; the timer's code reaches the simulated remote, and a later tap on
// the home panel's "TV" button sends its first code too: the remote still takes input.
TEST_F(EmulatorWithSystem, AKeyBeforeATimersAlarmLeavesTheRemoteTakingTaps) {
  StoreSetup();
  RemoteCodes remote("chstart");
  ASSERT_TRUE(remote.ok());
  test::ScopedEnv zone("TZ", TimeZoneMakingItNow(7 * 3600 + 28 * 60));

  std::vector<uint8_t> bytes = GoldenFile();
  FireTheTimerStartEveryDay(bytes);
  if (HasFatalFailure()) return;
  const std::string file = home_.File("rich_60301.kvf");
  test::WriteFileBytes(file, bytes);
  HoldClock();
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(e->Advance(3000ms));
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_alarm_first_view", &Lcd::ShowsFirstView), window_).ShowsFirstView())
      << e->Log();
  PlayTheTimerAfterAKey(*e, remote, "Page_Down");
  if (HasFatalFailure()) return;
  // The "TV" button (at (30, 107)) plays the TV's codes; its first one reaches the remote.
  e->Press(kLcdX + 30, kLcdY + 107);
  for (int step = 0; step < 100 && remote.Count() < 2; ++step) ASSERT_TRUE(e->Advance(10ms));
  e->Release();
  EXPECT_EQ(remote.Count(), 2) << "a tap after the alarm sends its code: " << e->Log();
  EXPECT_TRUE(HoldsTvOn(remote.LastCode()));
  EXPECT_EQ(CloseByRequest(*e), 0);
}

// The macro section's list editor: with soft key 0 ("OPEN", the End key) held, vol- (the Delete key)
// opens the macro group's list for that key in the editor, read-only, without playing it.
TEST_F(EmulatorWithSystem, OpenShowsAMacroInTheListEditor) {
  StoreSetup();
  // The golden file's macro group gets its key 1 list (a beep) for key 2 as well.
  std::vector<uint8_t> bytes = GoldenFile();
  const uint32_t size = ReadBE32(&bytes[40]);
  const uint32_t group = ReadBE32(&bytes[56]);
  WriteBE32(&bytes[group + 20 + 4 * 2], ReadBE32(&bytes[group + 20 + 4 * 1]));
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  const std::string file = home_.File("rich_60301.kvf");
  test::WriteFileBytes(file, bytes);
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_macro_first_view", &Lcd::ShowsFirstView), window_).ShowsFirstView())
      << e->Log();
  // The macro tab of the home section ("MInH" at (0, 15)); the macro group has no panel.
  e->Click(kLcdX + 30, kLcdY + 28);
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_macro_section", &Lcd::ShowsEmptyMacroSection), window_)
                  .ShowsEmptyMacroSection())
      << e->Log();
  Tool({"xdotool", "windowfocus", "--sync", e->MainWindow(), "keydown", "End", "sleep", "0.3", "key", "Delete",
        "sleep", "0.3", "keyup", "End"});
  EXPECT_TRUE(Lcd(WaitForLcd(*e, "system_macro_editor", &Lcd::ShowsListEditor), window_).ShowsListEditor())
      << e->Log();
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

TEST_F(EmulatorWithSystem, HoldingTheModeTabOpensSetupAndAChangeSurvivesARestart) {
  StoreSetup();
  // The hold is measured on the program's clock, which stands while the machine is busy.
  auto e = StartGoldenPastTheIntro();
  ASSERT_TRUE(e);
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_setup_first_view", &Lcd::ShowsFirstView), window_).ShowsFirstView())
      << e->Log();
  // Holding the mode tab for more than two seconds opens the setup screen (held 2.6 s here), not a
  // millisecond before the two seconds.
  e->Press(kLcdX + 112, kLcdY + 20);
  ASSERT_TRUE(e->Advance(1999ms));
  EXPECT_FALSE(Lcd(TakeScreenshot("system_setup_not_yet"), window_).ShowsSetup()) << e->Log();
  ASSERT_TRUE(e->Advance(601ms));
  e->Release();
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_setup", &Lcd::ShowsSetup), window_).ShowsSetup()) << e->Log();
  // The clock button (page 1 at 6, 50 below the 77-row bar) moves the clock to the 24-hour form: the
  // block is stored at once with byte 34 at 2 and the checksum one higher.
  const char* const changed =
      "25010000 28000000 00000000 00000000 00000000 00000000 f0000400 02000200 01000201 01000000";
  e->Click(kLcdX + 30, kLcdY + 77 + 69);
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!(Setting("Setup") == SettingValue::Binary(test::Hex(changed))) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(Setting("Setup"), SettingValue::Binary(test::Hex(changed))) << e->Log();
  TakeScreenshot("system_setup_clock");
  EXPECT_EQ(CloseByRequest(*e), 0);

  // The next run starts with the stored block and keeps it.
  auto again = Start({home_.File("rich_60301.kvf")});
  ASSERT_TRUE(again->Advance(3000ms));  // past the intro
  EXPECT_TRUE(Lcd(WaitForLcd(*again, "system_setup_again", &Lcd::ShowsFirstView), window_).ShowsFirstView());
  EXPECT_EQ(CloseByRequest(*again), 0);
  EXPECT_EQ(Setting("Setup"), SettingValue::Binary(test::Hex(changed)));
}

TEST_F(EmulatorWithSystem, TheWizardReachesTheBrandPageWithAGeneratedDatabase) {
  StoreSetup();
  StoreGeneratedDatabase();
  const std::string file = home_.File("rich_60301.kvf");
  test::WriteFileBytes(file, GoldenFile());
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ToTheBrandPage(*e, "wizard");
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// The wizard's TRY page: the top bar back with the indicator's text, the TV's panel (its grey button
// in the middle) and no page of the wizard over it.
bool ShowsTryPage(const Lcd& l) {
  return l.Coloured(0, 0, 240, 77) > 1000 && l.Marked(55, 140, 105, 160) > 800 && l.Coloured(0, 80, 140, 290) == 0;
}

// The wizard's step 9: the buttons of step 1, no keyboard or list buttons of the brand page.
bool ShowsWizardStep9(const Lcd& l) { return l.ShowsWizardStep1() && l.Coloured(3, 127, 238, 165) == 0; }

// A list played from the TRY page runs the transmit animation over the top bar with the home
// section's frames; at its end the bar is as before the play, the indicator's "TRY" and the tab
// under it included, with nothing of the frame left over it: for a press released after 100 ms and
// for one held until the list has ended (the bar comes back while it is held) and a second more.
// The bar is compared below the clock: the play moves the held clock on by seconds, which may turn
// the minute.
TEST_F(EmulatorWithSystem, APlayInTheWizardsTryPageLeavesTheTopBarAsItWas) {
  StoreSetup();
  StoreGeneratedDatabase();
  // The animation is watched frame by frame: the program's clock moves only when the test moves it.
  auto e = StartGoldenPastTheIntro();
  ASSERT_TRUE(e);
  ToTheBrandPage(*e, "try");
  if (HasFatalFailure()) return;
  // The list's first row, "Arvona" (one set of the type), turns the third button (75 x 38 at
  // (163, 127)) into "Next", which goes straight to step 9; its "Next" (at (160, 250)) opens the
  // TRY page.
  e->Click(kLcdX + 60, kLcdY + 36);
  e->Click(kLcdX + 200, kLcdY + 146);
  ASSERT_TRUE(Shows(*e, "try_step9", ShowsWizardStep9)) << e->Log();
  e->Click(kLcdX + 200, kLcdY + 269);
  ASSERT_TRUE(Shows(*e, "try_page", ShowsTryPage)) << e->Log();
  const std::vector<Rgb> before = TopBarBelowClock(Lcd(Settled("try_page_settled"), window_));

  struct Row {
    const char* name;
    bool heldPastTheEnd;  // else released after 100 ms
  };
  for (const Row row : {Row{"released", false}, Row{"held", true}}) {
    SCOPED_TRACE(row.name);
    const std::string prefix = std::string("try_page_") + row.name;
    // The TV panel's button, pressed: its list starts at once, with the transmit animation over the
    // indicator (which also tells that the program took the press before its clock moves).
    e->Press(kLcdX + 80, kLcdY + 150);
    const Screen playing =
        WaitForScreen(prefix + "_playing", [&](const Screen& s) { return TopBarBelowClock(Lcd(s, window_)) != before; });
    ASSERT_TRUE(TopBarBelowClock(Lcd(playing, window_)) != before) << "the press starts no play";
    ASSERT_TRUE(e->Advance(100ms));
    if (row.heldPastTheEnd) {
      // Held on: the list ends (five seconds are well past it) and its animation with it, the bar
      // as before while the press stays; a second more, then the release.
      for (int i = 0; i < 5; ++i) ASSERT_TRUE(e->Advance(1000ms));
      const Screen ended = WaitForScreen(prefix + "_ended", [&](const Screen& s) {
        return TopBarBelowClock(Lcd(s, window_)) == before;
      });
      ASSERT_TRUE(TopBarBelowClock(Lcd(ended, window_)) == before) << "the list's end while the press is held";
      ASSERT_TRUE(e->Advance(1000ms));
    }
    e->Release();
    // Well past the list's end: the bar is as before the play.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(e->Advance(1000ms));
    const Screen after = WaitForScreen(prefix + "_after_play", [&](const Screen& s) {
      return ShowsTryPage(Lcd(s, window_)) && TopBarBelowClock(Lcd(s, window_)) == before;
    });
    EXPECT_TRUE(TopBarBelowClock(Lcd(after, window_)) == before) << "the top bar below the clock as before the play";
  }
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// Leaving the wizard from the brand page (its Cancel) or from the TRY page (Install) gives the top
// bar back as the device section shows it outside the wizard: the section's picture behind the tabs
// and the page counter, where the wizard's pages leave the bar's white fill. The bar is compared
// below the clock with the device section reached again from the home section.
TEST_F(EmulatorWithSystem, LeavingTheWizardGivesTheTopBarBackAsTheDeviceSectionShowsIt) {
  StoreSetup();
  StoreGeneratedDatabase();
  for (const bool install : {false, true}) {
    const std::string prefix = install ? "left_by_install" : "left_by_cancel";
    SCOPED_TRACE(prefix);
    const std::string file = home_.File(prefix + ".kvf");
    test::WriteFileBytes(file, GoldenFile());
    auto e = Start({file});
    ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
    ToTheBrandPage(*e, prefix);
    if (HasFatalFailure()) return;
    std::vector<Rgb> tryTab;
    if (install) {
      // "Arvona", the third button's "Next" (step 9), its "Next" (the TRY page), then "Install" (80 x 38
      // at (163, 4)).
      e->Click(kLcdX + 60, kLcdY + 36);
      e->Click(kLcdX + 200, kLcdY + 146);
      ASSERT_TRUE(Shows(*e, prefix + "_step9", ShowsWizardStep9)) << e->Log();
      e->Click(kLcdX + 200, kLcdY + 269);
      ASSERT_TRUE(Shows(*e, prefix + "_try", ShowsTryPage)) << e->Log();
      tryTab = ModeTabPixels(Lcd(Settled(prefix + "_try_settled"), window_));
      e->Click(kLcdX + 200, kLcdY + 20);
    } else {
      e->Click(kLcdX + 40, kLcdY + 146);  // the brand page's "Cancel" (75 x 38 at (3, 127))
    }
    // The device section, the TRY indicator gone from the mode tab.
    ASSERT_TRUE(Shows(*e, prefix + "_left", [&](const Lcd& l) {
      return l.ShowsDeviceSection() && (tryTab.empty() || ModeTabPixels(l) != tryTab);
    })) << e->Log();
    const std::vector<Rgb> left = TopBarBelowClock(Lcd(Settled(prefix + "_left_settled"), window_));
    // The home tab ("HNotInH" at (141, 0)), then its device tab ("DInH" at (157, 15)); the TV's offer
    // has been made.
    e->Click(kLcdX + 168, kLcdY + 9);
    ASSERT_TRUE(Lcd(WaitForLcd(*e, prefix + "_home", &Lcd::ShowsFirstView), window_).ShowsFirstView()) << e->Log();
    e->Click(kLcdX + 198, kLcdY + 28);
    const Screen plain = WaitForScreen(prefix + "_device_section", [&](const Screen& s) {
      const Lcd l(s, window_);
      return l.ShowsDeviceSection() && TopBarBelowClock(l) == left;
    });
    const std::vector<Rgb> bar = TopBarBelowClock(Lcd(plain, window_));
    size_t differing = 0;
    for (size_t i = 0; i < bar.size() && i < left.size(); ++i) differing += bar[i] != left[i];
    EXPECT_TRUE(bar == left) << "the top bar below the clock after leaving: " << differing
                             << " pixels differ from the device section's";
    if (install) {
      // Install changed the TV: the close asks to save it, and No lets the change go.
      EXPECT_EQ(platform::CloseIpcWindows("ZandorEmulator"), 1);
      ASSERT_TRUE(e->AnswerBoxWith("alt+n")) << e->Log();
      EXPECT_EQ(e->Wait(), 0) << e->Log();
    } else {
      EXPECT_EQ(CloseByRequest(*e), 0);
    }
  }
}

TEST_F(EmulatorWithSystem, ADamagedFileShowsTheErrorScreen) {
  StoreSetup();
  HoldClock();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"checksum", Damaged(GoldenFile())},                                         // "Configuration file" "corrupted"
      {"grey_format", test::ReadFileBytes(test::Fixture("kvf/empty_60001.kvf"))},  // "Invalid configuration" ...
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = home_.File(std::string(c.name) + ".kvf");
    test::WriteFileBytes(file, c.bytes);
    auto e = Start({file});
    const Screen s = WaitForLcd(*e, std::string("system_error_") + c.name, &Lcd::ShowsErrorScreen);
    const Lcd lcd(s, window_);
    ASSERT_TRUE(lcd.ShowsErrorScreen()) << e->Log();
    // No copy of an earlier configuration to go back to: no revert box.
    EXPECT_FALSE(lcd.ShowsRevertButton());
    texts.push_back(lcd.Rows(30, 110));
    // The error screen stays: no animation and no first view follow, also after the time the
    // intro would take.
    ASSERT_TRUE(e->Advance(3500ms));
    const Screen later = TakeScreenshot(std::string("system_error_") + c.name + "_later");
    EXPECT_TRUE(Lcd(later, window_).ShowsErrorScreen());
    EXPECT_EQ(Lcd(later, window_).Rows(30, 110), texts.back());
    EXPECT_EQ(CloseByRequest(*e), 0);
    EXPECT_EQ(test::ReadFileBytes(file), c.bytes);
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0], texts[1]);  // each error has its own lines
}

TEST_F(EmulatorWithSystem, TheFirstStartCalibratesTheTouchScreenAndKeepsTheSettings) {
  const std::string file = home_.File("rich_60301.kvf");
  test::WriteFileBytes(file, GoldenFile());
  auto e = Start({file});
  // No settings yet: the calibration screen comes first.
  const Screen s = WaitForLcd(*e, "system_calibration", &Lcd::ShowsCalibration);
  EXPECT_TRUE(Lcd(s, window_).ShowsCalibration()) << e->Log();
  EXPECT_FALSE(Setting("Setup").has_value());
  ASSERT_TRUE(Listening());

  // A file from the editor meanwhile waits for the end of the run.
  const std::string handed = Reload(GoldenFile());
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(Lcd(TakeScreenshot("system_calibration_reload"), window_).ShowsCalibration());

  // Touching the top left and the bottom right target ends it: the settings are stored and the
  // configuration's first view follows.
  e->Click(kLcdX + 8, kLcdY + 8);
  std::this_thread::sleep_for(300ms);
  e->Click(kLcdX + 232, kLcdY + 312);
  ASSERT_TRUE(e->WaitForLog("SyncVolume()")) << e->Log();
  const Screen first = WaitForLcd(*e, "system_after_calibration", &Lcd::ShowsFirstView);
  EXPECT_TRUE(Lcd(first, window_).ShowsFirstView()) << e->Log();
  EXPECT_EQ(Setting("Setup"), SettingValue::Binary(test::Hex(kDefaultSetupHex)));
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_FALSE(std::filesystem::exists(handed));

  // The next start finds them and goes through the splash to the first view (on a held clock, so
  // that the splash stays until the test has seen it).
  HoldClock();
  auto again = Start({file});
  EXPECT_TRUE(again->Advance(1ms));
  EXPECT_TRUE(Lcd(WaitForLcd(*again, "system_second_start", &Lcd::ShowsSplash), window_).ShowsSplash());
  EXPECT_TRUE(again->Advance(3000ms));
  EXPECT_TRUE(Lcd(WaitForLcd(*again, "system_second_start", &Lcd::ShowsFirstView), window_).ShowsFirstView());
  EXPECT_EQ(CloseByRequest(*again), 0);
}

TEST_F(EmulatorWithSystem, AReloadFromTheEditorReadsTheNewFile) {
  StoreSetup();
  const std::string first = platform::MakeHandoverFile();
  ASSERT_FALSE(first.empty());
  test::WriteFileBytes(first, GoldenFile());
  HoldClock();
  auto e = Start({first, "0"});
  ASSERT_TRUE(e->Advance(3000ms));  // past the intro
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_reload_first", &Lcd::ShowsFirstView), window_).ShowsFirstView())
      << e->Log();

  // A damaged file in place of the good one: its error screen, and the revert box, since the good
  // configuration was kept as the copy to go back to.
  const std::string damaged = Reload(Damaged(GoldenFile()));
  Screen s = WaitForLcd(*e, "system_reload_damaged", &Lcd::ShowsErrorScreen);
  ASSERT_TRUE(Lcd(s, window_).ShowsErrorScreen()) << e->Log();
  EXPECT_TRUE(Lcd(s, window_).ShowsRevertButton());
  EXPECT_FALSE(std::filesystem::exists(first));  // the old hand-over file is gone
  EXPECT_EQ(FileLoads(e->Log()), 2) << e->Log();

  // A good file again: its first view at once, the clock standing (the splash plays only at the
  // start).
  const std::string good = Reload(GoldenFile());
  s = WaitForLcd(*e, "system_reload_good", &Lcd::ShowsFirstView);
  EXPECT_TRUE(Lcd(s, window_).ShowsFirstView()) << e->Log();
  EXPECT_FALSE(std::filesystem::exists(damaged));
  EXPECT_EQ(FileLoads(e->Log()), 3) << e->Log();

  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_FALSE(std::filesystem::exists(good));  // deleted at the end
}

TEST_F(EmulatorWithSystem, TheUsersChangedFileIsOfferedForSavingAtTheEnd) {
  StoreSetup();
  const std::string file = home_.File("living room.kvf");
  const std::vector<uint8_t> changed = MarkedChanged(GoldenFile());
  test::WriteFileBytes(file, changed);
  auto e = Start({file});
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_changed", &Lcd::ShowsFirstView), window_).ShowsFirstView()) << e->Log();
  ASSERT_TRUE(Listening());
  EXPECT_EQ(platform::CloseIpcWindows("ZandorEmulator"), 1);
  // "Save changes to ...?": yes.
  ASSERT_TRUE(e->AnswerBox());
  EXPECT_EQ(e->Wait(), 0) << e->Log();
  const std::vector<uint8_t> saved = test::ReadFileBytes(file);
  EXPECT_NE(saved, changed);
  EXPECT_TRUE(IsWrittenImage(saved));
}

TEST_F(EmulatorWithSystem, AReloadOffersToSaveTheUsersChangedFileFirst) {
  StoreSetup();
  const std::string file = home_.File("living room.kvf");
  const std::vector<uint8_t> changed = MarkedChanged(GoldenFile());
  test::WriteFileBytes(file, changed);
  auto e = Start({file});
  ASSERT_TRUE(Lcd(WaitForLcd(*e, "system_changed_reload", &Lcd::ShowsFirstView), window_).ShowsFirstView())
      << e->Log();
  const std::string handed = Reload(Damaged(GoldenFile()));
  // The question comes before the new file is shown; the user's file is written back and kept.
  ASSERT_TRUE(e->AnswerBox());
  const Screen s = WaitForLcd(*e, "system_changed_reloaded", &Lcd::ShowsErrorScreen);
  EXPECT_TRUE(Lcd(s, window_).ShowsErrorScreen()) << e->Log();
  const std::vector<uint8_t> saved = test::ReadFileBytes(file);
  EXPECT_NE(saved, changed);
  EXPECT_TRUE(IsWrittenImage(saved));
  // The hand-over file is the emulator's: no question at the end, and it goes.
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_FALSE(std::filesystem::exists(handed));
  EXPECT_EQ(test::ReadFileBytes(file), saved);
}

TEST_F(EmulatorWithSystem, TooFewFonts) {
  const std::string file = home_.File("rich_60301.kvf");
  test::WriteFileBytes(file, GoldenFile());
  StoreSetup();
  std::optional<SettingValue> setup = Setting("Setup");
  platform::SettingValues values{{"Setup", *setup}};
  for (int i = 0; i < 5; ++i) values["Font" + std::to_string(i)] = SettingValue::String("DejaVu Sans,10");

  // Five of the six: the System stays inert, and the program runs with a white LCD until it is
  // closed.
  ASSERT_TRUE(store_.WriteKey(key_, values));
  HoldClock();
  auto e = Start({file});
  ASSERT_TRUE(e->WaitForLog("5 font(s) found, app needs 6\n")) << e->Log();
  ASSERT_TRUE(Listening());
  // Past the time the intro would take. The window's first paint may come late on a busy machine
  // (until then the LCD's place is blank: black, as the display's own background); once it has come
  // and the picture has settled, the LCD is white.
  ASSERT_TRUE(e->Advance(3500ms));
  window_ = Emulator::GeometryOf(e->MainWindow());
  const Rgb blank = MakeRgb(0, 0, 0);
  WaitForScreen("system_five_fonts_painted", [&](const Screen& screen) {
    const Lcd lcd(screen, window_);
    int blankPixels = 0;
    for (int y = 0; y < 320; y += 8) {
      for (int x = 0; x < 240; x += 8) blankPixels += lcd.At(x, y) == blank;
    }
    return blankPixels < 30 * 40 / 2;
  });
  const Screen s = Settled("system_five_fonts");
  EXPECT_EQ(Lcd(s, window_).Marked(0, 0, 240, 320), 0);
  EXPECT_EQ(CloseByRequest(*e), 0);

  // None at all: the shell's message, and the start ends.
  values.clear();
  ASSERT_TRUE(store_.WriteKey(key_, values));
  e = Start({file});
  ASSERT_TRUE(e->AnswerBox()) << e->Log();
  EXPECT_EQ(e->Wait(), 255) << e->Log();
  // The count, then (after the line that repairs it) the shell's message.
  const std::string log = e->Log();
  const size_t counted = log.find("0 font(s) found, app needs 6\n");
  ASSERT_NE(counted, std::string::npos) << log;
  EXPECT_NE(log.find("No valid Fonts found\n", counted), std::string::npos) << log;
  EXPECT_EQ(test::ReadFileBytes(file), GoldenFile());
}

// Without a font (the value Font0 missing, or there but no text) the start ends with the shell's
// message, and the output names the value and its key and gives the line that puts its default
// back: the install step alone for a missing value, the value removed first for one that is there.
// That line, run as printed from an installed layout, brings the defaults file's Font0 back, and
// the program then starts.
TEST_F(EmulatorWithSystem, WithoutAFontTheOutputGivesTheLineThatRepairsIt) {
  program_ = InstallProgramCopy(program_, home_.path(), KESTRO_SETTINGS_PROGRAM, KESTRO_SETTINGS_FILES);
  ASSERT_FALSE(program_.empty());
  const std::string file = home_.File("rich_60301.kvf");
  test::WriteFileBytes(file, GoldenFile());
  StoreSetup();
  const std::string program = std::filesystem::path(program_).filename().string();
  const std::string value = program + ": the value Font0 of the settings key " + key_ + " under " + store_.root();
  struct Row {
    const char* name;
    std::optional<SettingValue> font0;  // nothing: removed
    std::string said;
    bool removes;
  };
  const Row rows[] = {
      {"Font0 missing", std::nullopt, value + " is missing\n", false},
      {"Font0 a number", SettingValue::Dword(7), value + " cannot be used: it is not text (sz)\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<platform::SettingValues> values = store_.ReadKey(key_);
    ASSERT_TRUE(values);
    if (row.font0) {
      (*values)["Font0"] = *row.font0;
    } else {
      values->erase("Font0");
    }
    ASSERT_TRUE(store_.WriteKey(key_, *values));
    auto e = Start({file});
    ASSERT_TRUE(e->AnswerBox()) << e->Log();
    EXPECT_EQ(e->Wait(), 255) << e->Log();
    const std::string log = e->Log();
    EXPECT_NE(log.find("No valid Fonts found"), std::string::npos) << log;
    EXPECT_NE(log.find(row.said), std::string::npos) << log;
    const std::string line = LineAfter(log, "Put its default back with");
    ASSERT_FALSE(line.empty()) << "no line that repairs it: " << log;
    const std::string tool = home_.File("install/bin/kestro-settings");
    const std::string install = tool + " install " + home_.File("install/share/kestro/settings/") + "*.defaults";
    if (row.removes) {
      EXPECT_EQ(line, tool + " remove '" + key_ + "' Font0 && " + install);
    } else {
      EXPECT_EQ(line, install);
    }
    ASSERT_EQ(RunShellLine(line), 0);
    // The defaults file's first font.
    const std::optional<SettingValue> font0 = Setting("Font0");
    ASSERT_TRUE(font0);
    EXPECT_EQ(font0->type, platform::SettingType::String);
    EXPECT_EQ(font0->text, "DejaVu Sans,7");
    auto again = Start({file});
    ASSERT_TRUE(Listening()) << again->Log();
    EXPECT_EQ(CloseByRequest(*again), 0);
    EXPECT_EQ(again->Log().find("No valid Fonts found"), std::string::npos) << again->Log();
  }
}

TEST_F(EmulatorWithSystem, AReloadDuringTheIntroWaitsForItsEnd) {
  StoreSetup();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool (Lcd::*shown)() const;
  };
  const Case cases[] = {
      {"good", GoldenFile(), &Lcd::ShowsFirstView},
      {"damaged", Damaged(GoldenFile()), &Lcd::ShowsErrorScreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = platform::MakeHandoverFile();
    ASSERT_FALSE(first.empty());
    test::WriteFileBytes(first, GoldenFile());
    HoldClock();
    auto e = Start({first, "0"});
    const std::string name = std::string("system_intro_reload_") + c.name;
    ASSERT_TRUE(e->Advance(1ms));
    ASSERT_TRUE(Lcd(WaitForLcd(*e, name, &Lcd::ShowsSplash), window_).ShowsSplash()) << e->Log();
    Reload(c.bytes);
    // While the clock stands short of its end the intro stays: the file waits.
    ASSERT_TRUE(e->Advance(1000ms));
    EXPECT_TRUE(Lcd(TakeScreenshot(name + "_waiting"), window_).ShowsSplash()) << e->Log();
    EXPECT_EQ(FileLoads(e->Log()), 1) << e->Log();
    // The intro plays to its end, then the new file is loaded; nothing of the intro is left on the
    // LCD afterwards.
    ASSERT_TRUE(e->Advance(2000ms));
    Screen s = WaitForLcd(*e, name, c.shown);
    ASSERT_TRUE((Lcd(s, window_).*c.shown)()) << e->Log();
    // Later still the screen between the bars stays as it was (the bars' clock and battery icon may
    // change meanwhile): no picture of the intro comes back over it.
    // The view may still be drawing on a busy machine: take it once two looks in a row agree.
    const std::string rows = Lcd(Settled(name + "_settled", 80, 290), window_).Rows(80, 290);
    ASSERT_TRUE(e->Advance(3000ms));
    s = TakeScreenshot(name + "_later");
    EXPECT_TRUE((Lcd(s, window_).*c.shown)());
    EXPECT_EQ(Lcd(s, window_).Rows(80, 290), rows);
    // Both files were read.
    EXPECT_EQ(FileLoads(e->Log()), 2) << e->Log();
    EXPECT_EQ(CloseByRequest(*e), 0);
  }
}

// ADD on the remote itself, with the mouse on the LCD: the mode menu's ADD opens the choice box,
// "Copy Existing Device" the picker, its TV the codes question, and "Copy RC codes, too" makes the
// copy "TV2". At the end the changed file is saved, and the editor's reader finds the copy in it.
TEST_F(EmulatorWithSystem, AddCopiesADeviceOnTheRemoteAndTheSavedFileHoldsIt) {
  StoreSetup();
  const std::string file = home_.File("edits.kvf");
  const std::vector<uint8_t> original = test::ReadFileBytes(test::Fixture("kvf/edits_60301.kvf"));
  test::WriteFileBytes(file, original);
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  auto shows = [&](const std::string& name, const std::function<bool(const Lcd&)>& shown) {
    return Shows(*e, name, shown);
  };
  // The device section (where the file starts) with the TV's panel.
  auto devicePanel = ShowsEditsDevicePanel;
  ASSERT_TRUE(shows("edits_first_view", devicePanel)) << e->Log();
  // The start may still be drawing on a busy machine: go on once two looks in a row agree.
  Settled("edits_first_view_settled");
  e->Click(kLcdX + 112, kLcdY + 20);
  ASSERT_TRUE(shows("edits_mode_menu", [](const Lcd& l) { return l.ShowsModeMenu(); })) << e->Log();
  // ADD is the fourth entry (60 x 25 at (89, 128)).
  e->Click(kLcdX + 119, kLcdY + 140);
  // The three choices (228 x 38 at y 117, 157, 197) and Cancel (at (68, 247)).
  ASSERT_TRUE(shows("edits_add_choices", [](const Lcd& l) {
    return l.Coloured(10, 122, 230, 150) > 1000 && l.Coloured(10, 162, 230, 190) > 1000 &&
           l.Coloured(10, 202, 230, 230) > 1000 && l.Coloured(72, 252, 170, 280) > 1000;
  })) << e->Log();
  e->Click(kLcdX + 120, kLcdY + 176);
  // The picker's rows at (143, 59) and the prompt's Cancel at the left (12, 247).
  ASSERT_TRUE(shows("edits_add_picker", [](const Lcd& l) {
    return l.Coloured(143, 62, 239, 120) > 3000 && l.Coloured(16, 252, 110, 280) > 1000 &&
           l.Coloured(10, 122, 130, 150) == 0;
  })) << e->Log();
  e->Click(kLcdX + 192, kLcdY + 75);
  // Two choices, no third.
  ASSERT_TRUE(shows("edits_add_codes", [](const Lcd& l) {
    return l.Coloured(10, 122, 230, 150) > 1000 && l.Coloured(10, 162, 230, 190) > 1000 &&
           l.Coloured(10, 202, 230, 230) == 0 && l.Coloured(143, 80, 239, 115) == 0;
  })) << e->Log();
  e->Click(kLcdX + 120, kLcdY + 136);
  // The copy's first panel, in USE again.
  ASSERT_TRUE(shows("edits_add_done", devicePanel)) << e->Log();

  ASSERT_TRUE(Listening());
  EXPECT_EQ(platform::CloseIpcWindows("ZandorEmulator"), 1);
  // "Save changes to ...?": yes.
  ASSERT_TRUE(e->AnswerBox());
  EXPECT_EQ(e->Wait(), 0) << e->Log();
  const std::vector<uint8_t> saved = test::ReadFileBytes(file);
  ASSERT_TRUE(IsWrittenImage(saved));
  test::FakeModelHost host(3);
  CKVFData data;
  CMemoryStream stream(saved.data(), saved.size());
  ASSERT_EQ(data.Read(stream), kKVFOk);
  // Every section's groups belong to the reader's caller once read: each is taken and freed.
  std::string devices;
  for (int section = 0; section < 3; ++section) {
    data.ResetSection(section);
    while (CDovDevice* g = data.GetNextGroup(section)) {
      const std::unique_ptr<CDovDevice> owned(g);
      if (section == 1) devices += (devices.empty() ? "" : " ") + g->GetName() + "/" + std::to_string(g->Panels().size());
    }
  }
  EXPECT_EQ(devices, "TV/2 VCR/1 Amp/0 TV2/2");
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// edits_60301.kvf (offsets from its .kvfasm) with the "Macros" group's button (record 579, its
// list reference at +4) given the list [timer, delay 200 ms] of capacity 2, as the editor writes
// it, appended at the end of the image (1786; the button's old list stays, unreferenced). The
// timer is t_group (175), the one header word 60 names first; the chain goes on to t_tv (145).
// Both size words (16 and 40) grow by the list's 20 bytes; the CRC-16 follows.
constexpr uint32_t kEditsImageSize = 1786;
constexpr uint32_t kMacroButton = 579;
constexpr uint32_t kGroupTimer = 175;
constexpr uint32_t kTvTimer = 145;

std::vector<uint8_t> EditsWithATimerMacro() {
  std::vector<uint8_t> bytes = test::ReadFileBytes(test::Fixture("kvf/edits_60301.kvf"));
  EXPECT_EQ(ReadBE32(&bytes[40]), kEditsImageSize);
  EXPECT_EQ(ReadBE32(&bytes[60]), kGroupTimer);
  EXPECT_EQ(ReadBE32(&bytes[kGroupTimer]), kTvTimer);
  bytes.resize(kEditsImageSize);
  const uint8_t list[20] = {2, 2, 7, 0, 0, 0, 0, 0, 0, 0, kGroupTimer, 4, 0, 0, 0, 0, 0, 0, 0, 200};
  bytes.insert(bytes.end(), list, list + sizeof list);
  WriteBE32(&bytes[kMacroButton + 4], kEditsImageSize);
  WriteBE32(&bytes[16], kEditsImageSize + 20);
  WriteBE32(&bytes[40], kEditsImageSize + 20);
  bytes.resize(kEditsImageSize + 22);
  WriteBE16(&bytes[kEditsImageSize + 20], Crc16(bytes.data(), kEditsImageSize + 20));
  return bytes;
}

// ADD's copy cancelled while its picker's list is dropped under the device tab: the list rolls up
// and the top bar is as before, with no white strip left under the tab (x 143 to 239, y 59 to 76).
TEST_F(EmulatorWithSystem, ACancelledCopyLeavesTheTopBarAsItWas) {
  StoreSetup();
  const std::string file = home_.File("edits.kvf");
  test::WriteFileBytes(file, test::ReadFileBytes(test::Fixture("kvf/edits_60301.kvf")));
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Shows(*e, "cancelled_copy_first_view", ShowsEditsDevicePanel)) << e->Log();
  const std::vector<Rgb> before = TopBarBelowClock(Lcd(Settled("cancelled_copy_first_view_settled"), window_));
  e->Click(kLcdX + 112, kLcdY + 20);
  ASSERT_TRUE(Shows(*e, "cancelled_copy_mode_menu", [](const Lcd& l) { return l.ShowsModeMenu(); })) << e->Log();
  e->Click(kLcdX + 119, kLcdY + 140);  // ADD
  ASSERT_TRUE(Shows(*e, "cancelled_copy_choices", [](const Lcd& l) { return l.Coloured(10, 162, 230, 190) > 1000; }))
      << e->Log();
  e->Click(kLcdX + 120, kLcdY + 176);  // "Copy Existing Device"
  ASSERT_TRUE(Shows(*e, "cancelled_copy_picker", [](const Lcd& l) {
    return l.Coloured(143, 62, 239, 120) > 3000 && l.Coloured(16, 252, 110, 280) > 1000;
  })) << e->Log();
  e->Click(kLcdX + 63, kLcdY + 266);  // the prompt's Cancel
  const Screen after = WaitForScreen("cancelled_copy_after", [&](const Screen& s) {
    const Lcd l(s, window_);
    return ShowsEditsDevicePanel(l) && TopBarBelowClock(l) == before;
  });
  EXPECT_TRUE(ShowsEditsDevicePanel(Lcd(after, window_)));
  EXPECT_TRUE(TopBarBelowClock(Lcd(after, window_)) == before) << "the top bar below the clock as before";
  EXPECT_EQ(CloseByRequest(*e), 0);
}

// ADD in the macro section of a configuration without groups, its box cancelled: the mode tab is
// left bare as before, with no "USE" pill on it (no group's name is written on the top bar there).
TEST_F(EmulatorWithSystem, ACancelledAddInAnEmptyMacroSectionLeavesTheBareModeTab) {
  StoreSetup();
  const std::string file = home_.File("empty.kvf");
  test::WriteFileBytes(file, test::ReadFileBytes(test::Fixture("kvf/empty_60301.kvf")));
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  // The home section past the intro: its tabs and soft keys, nothing on the panel area.
  ASSERT_TRUE(Shows(*e, "empty_add_home", [](const Lcd& l) {
    return l.Coloured(0, 14, 240, 77) > 1000 && l.Coloured(0, 296, 240, 320) > 1000 && l.Marked(0, 80, 240, 290) == 0;
  })) << e->Log();
  const std::vector<Rgb> home = TopBarBelowClock(Lcd(Settled("empty_add_home_settled"), window_));
  // The macro tab of the home section ("MInH" at (0, 15)).
  e->Click(kLcdX + 30, kLcdY + 28);
  ASSERT_TRUE(Shows(*e, "empty_add_macro_section", [&](const Lcd& l) {
    return l.ShowsEmptyMacroSection() && TopBarBelowClock(l) != home;
  })) << e->Log();
  const Screen section = Settled("empty_add_macro_section_settled");
  const std::vector<Rgb> before = TopBarBelowClock(Lcd(section, window_));
  const std::vector<Rgb> tab = ModeTabPixels(Lcd(section, window_));
  e->Click(kLcdX + 112, kLcdY + 20);
  ASSERT_TRUE(Shows(*e, "empty_add_mode_menu", [](const Lcd& l) { return l.ShowsModeMenu(); })) << e->Log();
  e->Click(kLcdX + 119, kLcdY + ModeSlotY(3));  // ADD
  // ADD's choices over the panel area, their Cancel (105 x 38 at (68, 247)) coloured.
  ASSERT_TRUE(Shows(*e, "empty_add_choices", [](const Lcd& l) {
    return !l.ShowsModeMenu() && l.Coloured(72, 252, 170, 280) > 1000;
  })) << e->Log();
  Settled("empty_add_choices_settled");
  e->Click(kLcdX + 120, kLcdY + 266);  // Cancel
  const Screen after = WaitForScreen("empty_add_after", [&](const Screen& s) {
    const Lcd l(s, window_);
    return l.ShowsEmptyMacroSection() && TopBarBelowClock(l) == before;
  });
  const Lcd l(after, window_);
  EXPECT_TRUE(l.ShowsEmptyMacroSection());
  EXPECT_TRUE(ModeTabPixels(l) == tab) << "the bare mode tab as before";
  EXPECT_TRUE(TopBarBelowClock(l) == before) << "the top bar below the clock as before";
  EXPECT_EQ(CloseByRequest(*e), 0);
}

// EDIT on the remote with the mouse: the macro whose list starts with a timer gets a delay from the
// list editor's "Delay" and is saved through the save question; the saved file keeps its timer in
// the chain (a list that grew into a new record keeps its timer records).
TEST_F(EmulatorWithSystem, AMacroStartingWithATimerKeepsItInTheChainWhenItGrows) {
  StoreSetup();
  const std::string file = home_.File("timer macro.kvf");
  test::WriteFileBytes(file, EditsWithATimerMacro());
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Shows(*e, "timer_macro_first_view", ShowsEditsDevicePanel)) << e->Log();
  Settled("timer_macro_first_view_settled");
  // The macro tab of the device section ("MInD", 83 x 24 at (0, 7)): the macro group's panel with
  // its button T (40 x 20 at (10, 97)) under the macro tab ("MInM" at (142, 27)).
  auto macroPanel = [](const Lcd& l) {
    return l.Coloured(142, 27, 239, 60) > 1000 && l.Marked(10, 97, 50, 117) > 100 && !l.ShowsModeMenu();
  };
  e->Click(kLcdX + 40, kLcdY + 19);
  ASSERT_TRUE(Shows(*e, "timer_macro_section", macroPanel)) << e->Log();
  const std::vector<Rgb> bar = TopBarBelowClock(Lcd(Settled("timer_macro_section_settled"), window_));
  // MODE > EDIT (the macro section's second entry).
  e->Click(kLcdX + 112, kLcdY + 20);
  ASSERT_TRUE(Shows(*e, "timer_macro_mode_menu", [](const Lcd& l) { return l.ShowsModeMenu(); })) << e->Log();
  e->Click(kLcdX + 119, kLcdY + ModeSlotY(1));
  ASSERT_TRUE(Shows(*e, "timer_macro_edit", macroPanel)) << e->Log();
  Settled("timer_macro_edit_settled");
  // T opens its list in the editor; "Delay" (76 x 38 at (4, 252)) adds a delay of 500 ms.
  e->Click(kLcdX + 30, kLcdY + 107);
  ASSERT_TRUE(Shows(*e, "timer_macro_editor", [](const Lcd& l) { return l.ShowsListEditor(); })) << e->Log();
  const std::string rows = Lcd(Settled("timer_macro_editor_settled"), window_).Rows(77, 250);
  e->Click(kLcdX + 42, kLcdY + 271);
  // The new row, selected, covers the editor's bars: the title stays.
  ASSERT_TRUE(Shows(*e, "timer_macro_delay", [&](const Lcd& l) { return l.Marked(6, 85, 234, 123) > 1000 && l.Rows(77, 250) != rows; }))
      << e->Log();
  Settled("timer_macro_delay_settled");
  // MODE > USE asks whether to save: "Save Timer or Macro..." (228 x 38 at (6, 197)) above Cancel
  // (at (68, 247)).
  e->Click(kLcdX + 112, kLcdY + 20);
  ASSERT_TRUE(Shows(*e, "timer_macro_mode_menu_again", [](const Lcd& l) { return l.ShowsModeMenu(); })) << e->Log();
  e->Click(kLcdX + 119, kLcdY + ModeSlotY(0));
  auto saveBox = [](const Lcd& l) { return l.Coloured(10, 202, 230, 230) > 1000 && l.Coloured(72, 252, 170, 280) > 1000; };
  ASSERT_TRUE(Shows(*e, "timer_macro_save_question", saveBox)) << e->Log();
  Settled("timer_macro_save_question_settled");
  e->Click(kLcdX + 120, kLcdY + 216);
  ASSERT_TRUE(Shows(*e, "timer_macro_saved", [&](const Lcd& l) { return !saveBox(l) && macroPanel(l); })) << e->Log();
  // Back in USE the top bar is as before the edit: the pictures, and "1/1" in the counter's box.
  EXPECT_TRUE(TopBarBelowClock(Lcd(Settled("timer_macro_saved_settled"), window_)) == bar) << "the top bar as before the edit";

  // Closed as the editor does; "Save changes to ...?": yes.
  ASSERT_TRUE(Listening());
  EXPECT_EQ(platform::CloseIpcWindows("ZandorEmulator"), 1);
  ASSERT_TRUE(e->AnswerBox());
  EXPECT_EQ(e->Wait(), 0) << e->Log();
  const std::vector<uint8_t> saved = test::ReadFileBytes(file);
  ASSERT_TRUE(IsWrittenImage(saved));
  // T's list outgrew its record: a new one at the end of the image (1806), capacity 3 + 8, count 3:
  // the timer, the delay of 200 ms and the new one of 500 ms.
  const uint32_t list = kEditsImageSize + 20;
  ASSERT_EQ(ReadBE32(&saved[kMacroButton + 4]), list);
  ASSERT_GE(saved.size(), list + 2 + 27u);
  const std::vector<uint8_t> entries{11, 3, 7, 0, 0, 0, 0, 0, 0, 0, 0xAF, 4, 0, 0, 0, 0, 0, 0, 0, 0xC8,
                                     4, 0, 0, 0, 0, 0, 0, 0x01, 0xF4};
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + list, saved.begin() + list + entries.size()), entries);
  // The chain: header word 60 -> t_group -> t_tv -> end, as before.
  EXPECT_EQ(ReadBE32(&saved[60]), kGroupTimer) << "the macro's timer heads the chain";
  EXPECT_EQ(ReadBE32(&saved[kGroupTimer]), kTvTimer);
  EXPECT_EQ(ReadBE32(&saved[kTvTimer]), 0u);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// LABEL on the remote: vol- (the Delete key) plays TV's key 2 (a code), whose transmit animation
// ends with the tab's first intro frame; "LABEL" is shown on the indicator again, as before the play.
TEST_F(EmulatorWithSystem, AfterAPlayInLabelTheIndicatorShowsTheModeAgain) {
  StoreSetup();
  const std::string file = home_.File("edits.kvf");
  test::WriteFileBytes(file, test::ReadFileBytes(test::Fixture("kvf/edits_60301.kvf")));
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Shows(*e, "label_play_first_view", ShowsEditsDevicePanel)) << e->Log();
  Settled("label_play_first_view_settled");
  // MODE > LABEL (the device section's third entry).
  e->Click(kLcdX + 112, kLcdY + 20);
  ASSERT_TRUE(Shows(*e, "label_play_mode_menu", [](const Lcd& l) { return l.ShowsModeMenu(); })) << e->Log();
  e->Click(kLcdX + 119, kLcdY + ModeSlotY(2));
  ASSERT_TRUE(Shows(*e, "label_play_label", [](const Lcd& l) { return !l.ShowsModeMenu() && ShowsEditsDevicePanel(l); }))
      << e->Log();
  const std::vector<Rgb> before = ModeTabPixels(Lcd(Settled("label_play_label_settled"), window_));
  e->Keys({"Delete"});
  ASSERT_TRUE(e->WaitForLog("[On]\n")) << e->Log();
  const Screen after =
      WaitForScreen("label_play_after", [&](const Screen& screen) { return ModeTabPixels(Lcd(screen, window_)) == before; });
  EXPECT_TRUE(ModeTabPixels(Lcd(after, window_)) == before) << "the tab and \"LABEL\" as before the play";
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// A save that fails at the end of a run, through the program: the configuration's folder has turned
// into a regular file (a path under a regular file fails for root too). Closing through the pop-up
// menu asks "Save changes to ...?"; Yes fails, and the box that follows names the file and the
// reason (the program writes it to its log as well). Cancel keeps the window and the next close
// asks again; No ends the program (exit 0) with the old bytes; Yes once the folder is back writes
// the whole file.
TEST_F(EmulatorWithSystem, AFailedSaveAtTheEndIsToldAndAskedAgain) {
  StoreSetup();
  const std::string folder = home_.File("configs");
  const std::string away = home_.File("configs.away");
  const std::string file = folder + "/living room.kvf";
  const std::vector<uint8_t> changed = MarkedChanged(GoldenFile());
  const std::string told = "The changes could not be saved to " + file + ".\n";
  auto block = [&] {
    std::filesystem::rename(folder, away);
    test::WriteFileBytes(folder, {'x'});
  };
  auto unblock = [&] {
    std::filesystem::remove(folder);
    std::filesystem::rename(away, folder);
  };
  // The pop-up menu's Close, until a box of the program shows.
  auto closeByMenu = [](Emulator& e) {
    return e.PopupMenuCommand("c", [] {
      const auto ids = Emulator::Windows();
      return ids && ids->size() > 1;
    });
  };
  // Waits until the log tells the failed save `times` times, each with the reason on the next line
  // and the question again.
  const std::string asked = "Save changes to " + file + "?\n";
  auto toldTimes = [&](Emulator& e, size_t times) {
    for (const auto end = std::chrono::steady_clock::now() + kDeadline; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(50ms)) {
      const std::string log = e.Log();
      size_t n = 0;
      for (size_t at = log.find(told); at != std::string::npos; at = log.find(told, at + 1)) {
        const size_t reasonEnd = log.find('\n', at + told.size());
        if (reasonEnd == std::string::npos) break;
        const std::string reason = log.substr(at + told.size(), reasonEnd - at - told.size());
        if (reason.find("Not a directory") == std::string::npos) return false;
        if (log.compare(reasonEnd + 1, asked.size() + 1, "\n" + asked) != 0) break;
        ++n;
      }
      if (n >= times) return n == times;
    }
    return false;
  };

  for (bool yesAgain : {false, true}) {
    SCOPED_TRACE(yesAgain ? "Yes once the folder is back" : "Cancel, then No");
    std::filesystem::create_directories(folder);
    test::WriteFileBytes(file, changed);
    auto e = Start({file});
    ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
    ASSERT_TRUE(Lcd(WaitForLcd(*e, "failed_save_first_view", &Lcd::ShowsFirstView), window_).ShowsFirstView())
        << e->Log();
    block();
    ASSERT_TRUE(closeByMenu(*e)) << e->Log();
    ASSERT_TRUE(e->AnswerBox()) << e->Log();  // "Save changes to ...?": Yes
    ASSERT_TRUE(toldTimes(*e, 1)) << e->Log();
    if (!yesAgain) {
      ASSERT_TRUE(e->AnswerBoxWith("Escape")) << e->Log();  // Cancel
      EXPECT_EQ(Emulator::Windows().value_or(std::vector<std::string>{"(no answer)"}),
                std::vector<std::string>{e->MainWindow()})
          << "the window stays";
      // The next close asks again; the save fails again, and No lets the changes go.
      ASSERT_TRUE(closeByMenu(*e)) << e->Log();
      ASSERT_TRUE(e->AnswerBox()) << e->Log();
      ASSERT_TRUE(toldTimes(*e, 2)) << e->Log();
      ASSERT_TRUE(e->AnswerBoxWith("alt+n")) << e->Log();
      EXPECT_EQ(e->Wait(), 0) << e->Log();
      unblock();
      EXPECT_EQ(test::ReadFileBytes(file), changed) << "the old bytes";
    } else {
      // The folder back, holding a stand-in of three bytes: Yes writes the image whole over it.
      unblock();
      test::WriteFileBytes(file, {1, 2, 3});
      ASSERT_TRUE(e->AnswerBox()) << e->Log();
      EXPECT_EQ(e->Wait(), 0) << e->Log();
      const std::vector<uint8_t> saved = test::ReadFileBytes(file);
      EXPECT_TRUE(IsWrittenImage(saved));
      EXPECT_EQ(saved.size(), changed.size());
    }
    EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
    std::filesystem::remove_all(folder);
  }
}

// One close at a time: a close request that comes while the exit question, the reload question or
// the box of a failed save is up waits for its answer (the table: CheckACloseWaitsForTheOpenBox).
TEST_F(EmulatorWithSystem, ASecondCloseWaitsForTheAnswerOfTheOpenBox) {
  StoreSetup();
  CheckACloseWaitsForTheOpenBox(MarkedChanged(GoldenFile()), StartedToFirstView("second_close_first_view"));
}

// Once the exit question is answered the window takes no press and opens no menu before it goes
// (the table: CheckNoInputOnceTheCloseHasBegun).
TEST_F(EmulatorWithSystem, NoInputOnceTheCloseHasBegun) {
  StoreSetup();
  CheckNoInputOnceTheCloseHasBegun(MarkedChanged(GoldenFile()), StartedToFirstView("input_after_close_first_view"));
}

// A close while the pop-up menu is up takes the menu down and closes as any close: the exit question,
// and the file as its answer says (the table: CheckACloseTakesDownThePopupMenu).
TEST_F(EmulatorWithSystem, ACloseTakesDownThePopupMenu) {
  StoreSetup();
  CheckACloseTakesDownThePopupMenu(MarkedChanged(GoldenFile()), StartedToFirstView("popup_close_first_view"));
}

// Only Yes writes the user's file: Escape and the close box leave the exit and the reload question
// up (the table: CheckOnlyYesSaves).
TEST_F(EmulatorWithSystem, OnlyYesAnswersTheSaveQuestion) {
  StoreSetup();
  CheckOnlyYesSaves(MarkedChanged(GoldenFile()), StartedToFirstView("only_yes_first_view"));
}

// A configuration one byte pair larger than the configuration memory (64 KB here): the remote's
// screen calls it corrupted, and the output says why: the file, its size, the memory's size and the
// setting that sets it.
TEST_F(EmulatorWithSystem, AConfigurationLargerThanTheMemoryIsToldWithBothSizes) {
  StoreSetup();
  ASSERT_TRUE(store_.SetDword(key_, "universal_size", 64));
  const std::string file = home_.File("large.kvf");
  std::vector<uint8_t> bytes = GoldenFile();
  bytes.resize(64 * 1024 + 2);
  test::WriteFileBytes(file, bytes);
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  EXPECT_TRUE(e->WaitForLog("the configuration file " + file +
                            " holds 65538 bytes, more than the configuration memory of 65536 bytes (set by the "
                            "emulator's setting \"universal_size\" (KB))\n"))
      << e->Log();
  EXPECT_TRUE(Lcd(WaitForLcd(*e, "larger_than_the_memory", &Lcd::ShowsErrorScreen), window_).ShowsErrorScreen());
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(test::ReadFileBytes(file), bytes);
}

// Rows of dark text in the rectangle of a screenshot: runs of at least 4 pixel rows holding a dark
// pixel (a button's frame is thinner).
int TextRows(const Screen& s, const Geometry& r) {
  int rows = 0, run = 0;
  for (int y = r.y; y <= r.y + r.height; ++y) {
    bool dark = false;
    for (int x = r.x; x < r.x + r.width && !dark && y < r.y + r.height; ++x) {
      if (x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
      const size_t i = (static_cast<size_t>(y) * s.width + x) * 3;
      const int level = (static_cast<uint8_t>(s.rgb[i]) * 299 + static_cast<uint8_t>(s.rgb[i + 1]) * 587 +
                         static_cast<uint8_t>(s.rgb[i + 2]) * 114) / 1000;
      dark = level < 115;
    }
    if (dark) {
      ++run;
    } else {
      if (run >= 4) ++rows;
      run = 0;
    }
  }
  return rows;
}

std::string WithoutBlanks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
  return text;
}

// The exit question "Save changes to FILE?" of a changed file under a long path, on a 1024 x 768
// screen: paths of 250 characters of short folders, with a folder named by 200 characters, and with
// blanks every few words. The box lies within the screen and is narrower than it (one cut to the
// screen is as wide as it) and the text it shows (each line as the program gave it to the screen, read through
// libkestro-label-log) is the whole question with the path's last component; the rows of text on the
// screenshot are its lines and the row of its buttons. No ends the run and leaves the file as it was.
TEST_F(EmulatorWithSystem, TheExitQuestionShowsALongPathWhole) {
  const std::string library = std::string(KESTRO_BINARY_DIR) + "/tests/libkestro-label-log.so";
  if (!std::filesystem::exists(library)) GTEST_SKIP() << "no label log built";
  StoreSetup();
  const std::string labels = home_.File("labels.log");
  test::ScopedEnv preload("LD_PRELOAD", library);
  test::ScopedEnv labelLog("KESTRO_LABEL_LOG", labels);
  const char* const sanitizer = std::getenv("ASAN_OPTIONS");
  test::ScopedEnv sanitizerOrder("ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") +
                                                     (sanitizer && *sanitizer ? ":" : "") + "verify_asan_link_order=0");
  const std::string main = std::getenv("DISPLAY");
  XDisplay small("1024x768x24");
  small.SetUp();  // DISPLAY now names the 1024 x 768 screen
  ASSERT_FALSE(small.display().empty());

  std::string shortFolders = home_.File("p");
  while (shortFolders.size() < 236) shortFolders += "/ab";
  const std::string folders[] = {shortFolders, home_.File("p/" + std::string(200, 'Q')),
                                 home_.File("p/Second floor - bedroom and study/Living room at the back/Lights over "
                                            "the kitchen table/Garden and the garage door/Hall")};
  const std::vector<uint8_t> changed = MarkedChanged(GoldenFile());
  int n = 0;
  for (const std::string& folder : folders) {
    ++n;
    const std::string file = folder + "/target.kvf";
    SCOPED_TRACE("path of " + std::to_string(file.size()) + " characters: " + file);
    std::filesystem::create_directories(folder);
    test::WriteFileBytes(file, changed);
    std::unique_ptr<Emulator> e = StartedToFirstView("long_path_first_view")(file);
    ASSERT_TRUE(e && !e->MainWindow().empty()) << (e ? e->Log() : std::string());
    std::filesystem::remove(labels);
    ASSERT_NO_FATAL_FAILURE(AskToSave(*e, false, {}, nullptr));
    const std::string box = e->QuestionBox();
    ASSERT_FALSE(box.empty()) << "the question's window";
    std::this_thread::sleep_for(500ms);  // drawn
    const Geometry at = Emulator::GeometryOf(box);
    EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x + at.width <= 1024 && at.y + at.height <= 768 && at.width < 1024 &&
                at.height < 768)
        << "the box: " << at.width << "x" << at.height << " at " << at.x << "," << at.y;
    // The box's lines: the labels given last, up to the one that ends the question.
    const std::vector<uint8_t> logged = test::ReadFileBytes(labels);
    const std::string labelText(logged.begin(), logged.end());
    std::vector<std::string> lines;
    {
      std::istringstream in(labelText);
      for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
        if (line.size() >= 11 && line.compare(line.size() - 11, 11, "target.kvf?") == 0) break;
      }
    }
    const std::string want = WithoutBlanks("Save changes to " + file + "?");
    size_t rows = 0;
    for (size_t k = 1; k <= lines.size() && rows == 0; ++k) {
      std::string joined;
      for (size_t i = lines.size() - k; i < lines.size(); ++i) joined += lines[i];
      if (WithoutBlanks(joined) == want) rows = k;
    }
    ASSERT_GT(rows, 0u) << "the box does not show the whole question; its labels:\n" << labelText;
    EXPECT_NE(lines.back().find("target.kvf?"), std::string::npos) << "the last path component";
    const Screen s = TakeScreenshot("long_path_question_" + std::to_string(n));
    EXPECT_EQ(TextRows(s, Geometry{at.x + 70, at.y, at.width - 80, at.height}), static_cast<int>(rows) + 1)
        << "rows of text on the screenshot: the box's " << rows << " lines and its buttons";
    ASSERT_TRUE(e->AnswerBoxWith("alt+n")) << e->Log();
    EXPECT_EQ(e->Wait(), 0) << e->Log();
    EXPECT_EQ(test::ReadFileBytes(file), changed) << "No leaves the file as it was";
    e.reset();
  }
  ::setenv("DISPLAY", main.c_str(), 1);
  small.TearDown();
}

}  // namespace
}  // namespace kestro::emushell
