// KestroEmulatorGrey itself under X, with the grey System and the grey controller: the first
// start on the rich grey configuration calibrates the touch screen and then shows the first view
// (the section tabs around the centre icon, the home group's first panel, the bottom bar); the
// next start goes straight there; a damaged file shows its error screen. The LCD is looked at in
// screenshots (kept in the build folder).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "codedb_gen.h"
#include "emulator_driver.h"
#include "remote_codes.h"
#include "sample_db.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/emugrey/grey_shell.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/profile_file.h"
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
  // panel area (mostly white: a window not yet painted is marked all over), and the grey bottom bar
  // with the mode button.
  bool ShowsFirstView() const {
    const int panel = Marked(0, 77, 240, 296);
    return Marked(100, 28, 139, 77) > 100 && Marked(0, 37, 100, 65) > 100 && panel > 20 && panel < 240 * 219 / 2 &&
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

// The LCD's pixels (rows `top` to `bottom`) of a screenshot, to tell two pictures apart.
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
  Screen WaitForLcd(Emulator& e, const std::string& name, bool (Lcd::*shown)() const,
                    int seconds = static_cast<int>(kDeadline.count())) {
    window_ = Emulator::GeometryOf(e.MainWindow());
    return WaitForScreen(name, [&](const Screen& s) { return (Lcd(s, window_).*shown)(); }, seconds);
  }

  using Shown = std::function<bool(const Lcd&)>;
  struct Wait {
    Shown shown;             // what the LCD must show (nothing: anything)
    bool mustChange = true;  // and differ from the picture before
    int top = 0, bottom = 320;  // the rows that count (not a blinking cursor's)
  };
  // Screenshots until the LCD differs from `before`, shows what `wait` expects and then stays the
  // same for half a second (an animation has ended), at most kDeadline; the last one, kept as `name`.
  // A picture that never settles fails the test.
  Screen Settled(const std::string& name, const Screen& before, const Wait& wait) {
    const std::string old = LcdPixels(before, window_, wait.top, wait.bottom);
    std::string last;
    auto since = std::chrono::steady_clock::now();
    bool settled = false;
    Screen picture = WaitForScreen(
        name,
        [&](const Screen& s) {
          std::string now = LcdPixels(s, window_, wait.top, wait.bottom);
          const auto t = std::chrono::steady_clock::now();
          if (now != last) {
            last = std::move(now);
            since = t;
            return false;
          }
          settled = (!wait.mustChange || last != old) && (!wait.shown || wait.shown(Lcd(s, window_))) &&
                    t - since >= 500ms;
          return settled;
        },
        static_cast<int>(kDeadline.count()));
    EXPECT_TRUE(settled) << "the LCD of " << name << " never settled";
    return picture;
  }
  Screen Settled(const std::string& name, const Screen& before, Shown shown = nullptr) {
    return Settled(name, before, Wait{std::move(shown)});
  }
  // A tap on the LCD, then the picture it brings.
  Screen Tap(Emulator& e, int x, int y, const std::string& name, const Screen& before, Shown shown = nullptr) {
    e.Click(kLcdX + x, kLcdY + y);
    return Settled(name, before, std::move(shown));
  }
  // The first start's calibration: the top left target, then (once it was taken and the prompt
  // changed) the bottom right one; the first view follows. The target blinks every half second, so
  // only the rows between the two targets' corners (16 to 304) have to settle.
  ::testing::AssertionResult Calibrate(Emulator& e, const std::string& prefix) {
    const Screen calibration = WaitForLcd(e, prefix + "_calibration", &Lcd::ShowsCalibration);
    if (!Lcd(calibration, window_).ShowsCalibration()) return ::testing::AssertionFailure() << "no calibration";
    e.Click(kLcdX + 8, kLcdY + 8);
    const Screen second = Settled(prefix + "_calibration_second", calibration, Wait{nullptr, true, 16, 304});
    if (LcdPixels(second, window_, 160, 198) == LcdPixels(calibration, window_, 160, 198)) {
      return ::testing::AssertionFailure() << "the prompt stayed the first target's";
    }
    e.Click(kLcdX + 232, kLcdY + 312);
    const Screen first = Settled(prefix + "_first_view", calibration, Wait{&Lcd::ShowsFirstView});
    if (!Lcd(first, window_).ShowsFirstView()) return ::testing::AssertionFailure() << "no first view";
    return ::testing::AssertionSuccess();
  }
  Geometry window_;
};

TEST_F(GreyWithSystem, TheFirstStartCalibratesThenShowsTheFirstViewAndTheNextStartGoesStraightThere) {
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, test::ReadFileBytes(test::Fixture("kvf/rich_60001.kvf")));
  // A first start has no settings stored: the LCD goes dark after the default time-out once the
  // calibration has ended, which a busy machine may reach before the first view is looked at. The
  // program's clock stands.
  HoldClock();
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Calibrate(*e, "grey_system")) << e->Log();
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

// Without a font in kestro.ini (the file missing, its entry "0" of [fonts] missing, or there and
// empty) the start ends with "No valid kestro.ini found", and the output names what could not be
// used and gives the line that repairs it: the install step's line for what is missing, the entry
// removed first for one that is there (the install step keeps entries that are set). That line,
// run as printed from an installed layout, brings the first font of the installed kestro.ini back,
// and the program then starts.
TEST_F(GreyWithSystem, WithoutAFontTheOutputGivesTheLineThatRepairsIt) {
  program_ = InstallProgramCopy(program_, home_.path(), KESTRO_SETTINGS_PROGRAM, KESTRO_SETTINGS_FILES);
  ASSERT_FALSE(program_.empty());
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, test::ReadFileBytes(test::Fixture("kvf/rich_60001.kvf")));
  const std::string ini = home_.File("config/kestro/kestro.ini");
  const std::string program = std::filesystem::path(program_).filename().string();
  const std::string tool = home_.File("install/bin/kestro-settings");
  const std::string install = tool + " install-profile " + home_.File("install/share/kestro/settings/") + "*.ini";
  const std::string entry = program + ": the entry 0 of [fonts] in the profile " + ini;
  // The fixture's file but for the entry "0": `zero` is its line.
  const auto iniWith = [](const std::string& zero) {
    std::string text = "[version]\ndeveloper=0\n[fonts]\ndpi=96\n" + zero;
    for (int i = 1; i < 6; ++i) text += std::to_string(i) + "=DejaVu Sans," + std::to_string(8 + 2 * i) + "\n";
    return text;
  };
  struct Row {
    const char* name;
    std::optional<std::string> text;  // nothing: no file
    std::string said, intro, line;
  };
  const Row rows[] = {
      {"kestro.ini missing", std::nullopt, program + ": no usable font in the profile " + ini + " (it does not exist)\n",
       "Settings are per user. Make this user's profile with", install},
      {"the entry missing", iniWith(""), entry + " is missing\n", "Put its default back with", install},
      {"the entry empty", iniWith("0=\n"), entry + " cannot be used: it is empty (a font is FACE,POINTS)\n",
       "Put its default back with", tool + " remove-profile kestro.ini fonts 0 && " + install},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.text) {
      ASSERT_TRUE(platform::WriteFileAtomically(ini, *row.text));
    } else {
      std::filesystem::remove(ini);
    }
    auto e = Start({file});
    ASSERT_TRUE(e->AnswerBox()) << e->Log();
    EXPECT_EQ(e->Wait(), 255) << e->Log();
    const std::string log = e->Log();
    EXPECT_NE(log.find(kNoValidIniText), std::string::npos) << log;
    EXPECT_NE(log.find(row.said), std::string::npos) << log;
    const std::string line = LineAfter(log, row.intro);
    ASSERT_EQ(line, row.line) << log;
    ASSERT_EQ(RunShellLine(line), 0);
    // The installed kestro.ini's first font.
    EXPECT_EQ(platform::GetProfileString(ini, "fonts", "0", ""), "DejaVu Sans,7");
    auto again = Start({file});
    ASSERT_TRUE(Listening()) << again->Log();
    EXPECT_EQ(CloseByRequest(*again), 0);
    EXPECT_EQ(again->Log().find(kNoValidIniText), std::string::npos) << again->Log();
  }
}

TEST_F(GreyWithSystem, ADamagedFileShowsItsErrorScreen) {
  // Calibrate first, so that the second start shows the load's outcome.
  const std::string good = home_.File("rich_60001.kvf");
  test::WriteFileBytes(good, test::ReadFileBytes(test::Fixture("kvf/rich_60001.kvf")));
  HoldClock();  // as in the first start above
  auto e = Start({good});
  ASSERT_TRUE(Calibrate(*e, "grey_system_error")) << e->Log();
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

// The settings block as a remote set up before keeps it, with the LCD time-out at 240 s (so that the
// LCD stays lit through a walk however slowly it runs), LCD light and key light 4 s, light level 50,
// touch click 2, key click 0, clock shown and mode menu on: checksum 0x154, the byte sum of 4 to 37.
const char* const kGreySetupHex =
    "54010000 26000000 00000000 00000000 00000000 00000000 f0000400 04003200 02000000 0101";

class GreyScreensWalk : public GreyWithSystem {
 protected:
  // Holds the centre icon until the setup page shows (two seconds held on the program's clock). A
  // program on a busy machine may take the press only after the clock has moved on, and its hold
  // then starts there: the clock moves on again, the button still held, until the page shows.
  void HoldCentreForTheSetupPage(Emulator& e) {
    const auto setupPage = [this](const Screen& s) { return Lcd(s, window_).Marked(6, 169, 234, 207) > 800; };
    e.Press(kLcdX + 120, kLcdY + 50);
    for (int tries = 0; tries < 4; ++tries) {
      EXPECT_TRUE(e.Advance(2500ms));
      if (setupPage(WaitForScreen("grey_setup_held", setupPage, 15))) break;
    }
    e.Release();
  }
  // A start with the settings stored (no calibration; the calibration has its own tests above);
  // the first view once its tabs have come in. Screenshots are named by `prefix`.
  std::unique_ptr<Emulator> StartSetUp(const std::string& file, const std::string& prefix, Screen* first) {
    EXPECT_TRUE(platform::WriteFileAtomically(home_.File("config/kestro/kestro.css"), test::Hex(kGreySetupHex)));
    auto e = Start({file});
    if (e->MainWindow().empty()) return e;
    *first = FirstViewSettled(prefix + "_first_view_settled");
    return e;
  }
  Screen FirstViewSettled(const std::string& name) {
    return Settled(name, Screen{}, Wait{&Lcd::ShowsFirstView, false});
  }
  // The editor's "UDB_Location" names a generated code database that lists the rich
  // configuration's TV (database type 6, "AMP": the brand "Arvona" with one set); false when the
  // location would be too long for the grey program (up to 49 characters).
  bool UseTvDatabase() {
    codedb::gen::DatabaseDecl decl = codedb::gen::SampleDatabase();
    codedb::gen::TypeDecl amp{6, "AMP", {{1, 0x10}}, {{1, {0x0601}}, {3, {0x0602}}}, {}};
    for (uint16_t set : {0x0601, 0x0602}) amp.sets.push_back({set, decl.types[0].sets[0].record});
    decl.types.push_back(amp);
    const std::string database = home_.File("c.udb");
    if (database.size() >= 50) return false;
    test::WriteFileBytes(database, codedb::gen::BuildDatabase(decl, codedb::gen::BuildOptions::Short(true)).bytes);
    const std::string editorKey = "Software\\Valdane Electronics N.V.\\KestroEdit\\Settings";
    EXPECT_TRUE(store_.CreateKey(editorKey));
    EXPECT_TRUE(store_.SetString(editorKey, "UDB_Location", database));
    return true;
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

// The rich grey configuration's timer START (07:30, the IR code "TV On") made to fire every day and
// vol+ given the TV's own list ("TV On", then the database code), on a local time set through TZ
// to 07:28:00 at the start: mute (no list anywhere) is pressed before the alarm; the timer's code
// reaches the simulated remote, and vol+ afterwards sends its first code too.
TEST_F(GreyScreensWalk, AKeyBeforeATimersAlarmLeavesTheRemoteTakingKeys) {
  RemoteCodes remote("irstart");
  ASSERT_TRUE(remote.ok());
  test::ScopedEnv zone("TZ", TimeZoneMakingItNow(7 * 3600 + 28 * 60));
  std::vector<uint8_t> bytes = RichWithSystemFlags(0);
  const uint32_t home = ReadBE32(&bytes[48]);
  const uint32_t tv = ReadBE32(&bytes[52]);
  WriteBE32(&bytes[home + 20 + 4 * 3], ReadBE32(&bytes[tv + 16]));  // vol+: the TV's own list
  FireTheTimerStartEveryDay(bytes);
  if (HasFatalFailure()) return;
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, bytes);
  HoldClock();
  Screen s;
  auto e = StartSetUp(file, "grey_alarm", &s);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Lcd(s, window_).ShowsFirstView()) << e->Log();
  PlayTheTimerAfterAKey(*e, remote, "KP_Multiply");
  if (HasFatalFailure()) return;
  // vol+ plays the TV's list; its first code reaches the remote.
  e->Keys({"Page_Down"});
  for (int step = 0; step < 100 && remote.Count() < 2; ++step) ASSERT_TRUE(e->Advance(10ms));
  EXPECT_EQ(remote.Count(), 2) << "a key after the alarm sends its code: " << e->Log();
  EXPECT_TRUE(HoldsTvOn(remote.LastCode()));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(e->Advance(1000ms));
  EXPECT_EQ(CloseByRequest(*e), 0);
}

// One close at a time, in the grey program: a close request that comes while the exit question, the
// reload question or the box of a failed save is up waits for its answer.
TEST_F(GreyScreensWalk, ASecondCloseWaitsForTheAnswerOfTheOpenBox) {
  CheckACloseWaitsForTheOpenBox(RichWithSystemFlags(0x80000006u), [this](const std::string& file) {
    Screen first;
    return StartSetUp(file, "grey_second_close", &first);
  });
}

// Once the exit question is answered the grey program's window takes no press and opens no menu
// before it goes (the table: CheckNoInputOnceTheCloseHasBegun).
TEST_F(GreyScreensWalk, NoInputOnceTheCloseHasBegun) {
  CheckNoInputOnceTheCloseHasBegun(RichWithSystemFlags(0x80000006u), [this](const std::string& file) {
    Screen first;
    return StartSetUp(file, "grey_input_after_close", &first);
  });
}

// A close while the grey program's pop-up menu is up takes the menu down and closes as any close
// (the table: CheckACloseTakesDownThePopupMenu).
TEST_F(GreyScreensWalk, ACloseTakesDownThePopupMenu) {
  CheckACloseTakesDownThePopupMenu(RichWithSystemFlags(0x80000006u), [this](const std::string& file) {
    Screen first;
    return StartSetUp(file, "grey_popup_close", &first);
  });
}

// Only Yes writes the user's file, in the grey program: Escape and the close box leave the exit and
// the reload question up (the table: CheckOnlyYesSaves).
TEST_F(GreyScreensWalk, OnlyYesAnswersTheSaveQuestion) {
  CheckOnlyYesSaves(RichWithSystemFlags(0x80000006u), [this](const std::string& file) {
    Screen first;
    return StartSetUp(file, "grey_only_yes", &first);
  });
}

// A configuration one byte pair larger than the configuration memory (640 KB without a setting):
// the remote calls it corrupted, and the output says why, with both sizes and the setting.
TEST_F(GreyScreensWalk, AConfigurationLargerThanTheMemoryIsToldWithBothSizes) {
  const std::string file = home_.File("large.kvf");
  std::vector<uint8_t> bytes = test::ReadFileBytes(test::Fixture("kvf/rich_60001.kvf"));
  bytes.resize(640 * 1024 + 2);
  test::WriteFileBytes(file, bytes);
  // The settings stored: the load comes at the start, not after a calibration.
  ASSERT_TRUE(platform::WriteFileAtomically(home_.File("config/kestro/kestro.css"), test::Hex(kGreySetupHex)));
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  EXPECT_TRUE(Lcd(WaitForLcd(*e, "grey_larger_than_the_memory", &Lcd::ShowsErrorScreen), window_).ShowsErrorScreen());
  EXPECT_TRUE(e->WaitForLog("the configuration file " + file +
                            " holds 655362 bytes, more than the configuration memory of 655360 bytes (set by "
                            "universal_size (KB) in the [kvf] section of kestro.ini)\n"))
      << e->Log();
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(test::ReadFileBytes(file), bytes);
}

// What the wizard's screens show, and the keys beside the LCD.
// The mode menu of the device section (BRAND its seventh place).
bool ShowsModeMenu(const Lcd& lcd) { return lcd.At(82, 150) != kWhite && lcd.Marked(92, 256, 148, 278) > 80; }
// The wizard's device prompt beside the dropped device list.
bool ShowsDevicePrompt(const Lcd& lcd) { return lcd.Marked(10, 95, 120, 180) > 150 && lcd.Marked(150, 77, 236, 110) > 1500; }
// A step of the wizard with its dark Next at the bottom right (steps 1 and 9).
bool ShowsDarkNext(const Lcd& lcd) { return lcd.Marked(165, 255, 235, 283) > 1200; }
// The offer for a changed device: its three lines and the Yes and No buttons.
bool ShowsOffer(const Lcd& lcd) {
  return lcd.Marked(20, 120, 220, 190) > 300 && lcd.Marked(40, 235, 110, 263) > 100 &&
         lcd.Marked(130, 235, 200, 263) > 100 && lcd.Marked(0, 272, 240, 296) == 0;
}
// The open device tab names the device: its name bar, (150,37)-(235,64), black with the name in
// white and nothing else (a step page once left the tab's plain dark-grey body there).
bool NamesTheDeviceOnItsTab(const Lcd& lcd) {
  const int all = 86 * 28, black = lcd.Black(150, 37, 236, 65), white = all - lcd.Marked(150, 37, 236, 65);
  return black > all / 2 && white > 20 && black + white == all;
}
// The brand page: its list at the top, the keyboard below.
bool ShowsBrandPage(const Lcd& lcd) { return lcd.Marked(4, 25, 236, 95) > 800 && lcd.Marked(10, 200, 230, 270) > 2000; }
// The TRY page's top area: Back, the dark Install, the centre icon, the two black bars whole
// (neither a tab nor the device's name drawn over them).
bool ShowsTryPage(const Lcd& lcd) {
  return lcd.Marked(168, 3, 240, 35) > 1500 && lcd.Black(10, 40, 60, 67) == 50 * 27 &&
         lcd.Black(190, 40, 231, 67) == 41 * 27 && lcd.Marked(100, 30, 138, 77) > 300;
}
// USE mode's first view without the mode button: the centre icon and tabs, the bottom bar, and
// white above it where the button's top rows would stand.
bool ShowsViewWithoutModeButton(const Lcd& lcd) {
  const int panel = lcd.Marked(0, 77, 240, 296);
  return lcd.Marked(100, 28, 139, 77) > 100 && lcd.Marked(0, 37, 100, 65) > 100 && panel > 20 &&
         panel < 240 * 219 / 2 && lcd.At(5, 310) != kWhite && lcd.Marked(100, 300, 140, 302) == 0;
}
// The grey device's hard keys "left" (SHIFT on a keyboard) and "right" (DEL), in the window.
constexpr int kLeftKeyX = 155, kRightKeyX = 223, kSoftKeysY = 469;

// Taps walk the controller's screens: a section change by its tab, the device list dropped by a
// second tap on the open tab, the mode menu from the mode button, DEL chosen there (its indicator
// over the centre icon) and a button's delete box.
TEST_F(GreyScreensWalk, TabsTheDeviceListTheModeMenuAndADeleteBox) {
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, RichWithSystemFlags(0));
  Screen s;
  auto e = StartSetUp(file, "grey_walk", &s);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Lcd(s, window_).ShowsFirstView()) << e->Log();

  // The first view is the device section (the home section's panels are not locked). The macro tab at the left, open in black; then the device tab at the right.
  const Shown macroOpen = [](const Lcd& lcd) { return lcd.Black(0, 37, 90, 67) > 1000; };
  s = Tap(*e, 20, 50, "grey_walk_macro_section", s, macroOpen);
  EXPECT_TRUE(macroOpen(Lcd(s, window_)));
  // The device tab open, the macro tab closed (only its name in black).
  const Shown deviceOpen = [](const Lcd& lcd) {
    return lcd.Black(150, 37, 239, 67) > 1000 && lcd.Black(0, 37, 90, 67) < 600;
  };
  s = Tap(*e, 215, 50, "grey_walk_device_section", s, deviceOpen);
  EXPECT_TRUE(deviceOpen(Lcd(s, window_)));
  // The list's box below the header, its row with the device.
  const Shown listDropped = [](const Lcd& lcd) { return lcd.Marked(150, 77, 236, 110) > 1500; };
  s = Tap(*e, 215, 50, "grey_walk_device_list", s, listDropped);
  EXPECT_TRUE(listDropped(Lcd(s, window_)));
  // The column of the mode menu with the device section's seven modes, USE to BRAND.
  const Shown modeMenu = [](const Lcd& lcd) {
    bool all = lcd.At(82, 150) != kWhite;
    for (int place = 0; place < 7; ++place) all = all && lcd.Marked(92, 40 + 36 * place, 148, 62 + 36 * place) > 80;
    return all;
  };
  s = Tap(*e, 120, 310, "grey_walk_mode_menu", s, modeMenu);
  EXPECT_TRUE(modeMenu(Lcd(s, window_)));
  // DEL, the fifth place: the menu rolls up, "DEL" stands over the centre icon.
  const Shown deleteMode = [](const Lcd& lcd) { return lcd.Black(90, 39, 149, 62) > 400 && lcd.At(82, 250) == kWhite; };
  s = Tap(*e, 120, 37 + 36 * 4 + 14, "grey_walk_delete_mode", s, deleteMode);
  EXPECT_TRUE(deleteMode(Lcd(s, window_)));
  // The panel's button: its delete box ("Delete Button Action", Cancel) in the lower half.
  const Shown deleteBox = [](const Lcd& lcd) { return lcd.Marked(10, 170, 230, 240) > 600; };
  s = Tap(*e, 80, 150, "grey_walk_delete_box", s, deleteBox);
  EXPECT_TRUE(deleteBox(Lcd(s, window_)));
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
  // The settings page's rows (LCD, LCD Light, Button Light), then the options page with Touch.
  const Shown settingsPage = [](const Lcd& lcd) { return lcd.Marked(6, 169, 234, 207) > 800; };
  const Shown optionsPage = [](const Lcd& lcd) {
    return lcd.Marked(kTouchLeft, kTouchTop, kTouchLeft + 120, kTouchTop + 38) > 500;
  };
  auto openOptionsPage = [&](Emulator& e, Screen s, const std::string& name) {
    // The centre icon, held two seconds and more on the program's clock (2.5 s); not a millisecond
    // before the two seconds.
    e.Press(kLcdX + 120, kLcdY + 50);
    EXPECT_TRUE(e.Advance(1999ms));
    const Screen notYet = TakeScreenshot(name + "_not_yet");
    EXPECT_TRUE(LcdPixels(notYet, window_, 77, 296) == LcdPixels(s, window_, 77, 296)) << "the panel area changed";
    EXPECT_TRUE(e.Advance(501ms));
    // A program on a busy machine may take the press after the clock has moved on; its hold then
    // starts there, and the clock moves on again, the button still held, until the page shows.
    const auto shown = [&](const Screen& now) { return settingsPage(Lcd(now, window_)); };
    for (int tries = 0; tries < 4 && !shown(WaitForScreen(name + "_held", shown, 15)); ++tries) {
      EXPECT_TRUE(e.Advance(2500ms));
    }
    e.Release();
    s = Settled(name + "_page", s, settingsPage);
    EXPECT_TRUE(settingsPage(Lcd(s, window_)));
    s = Tap(e, 212, 308, name + "_options", s, optionsPage);  // the Down arrow
    EXPECT_TRUE(optionsPage(Lcd(s, window_)));
    return s;
  };

  // The long press is measured on the program's clock, which stands while the machine is busy.
  HoldClock();
  Screen s;
  auto e = StartSetUp(file, "grey_setup", &s);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  const std::vector<uint8_t> stored = test::ReadFileBytes(block);
  ASSERT_EQ(stored.size(), 38u);
  ASSERT_EQ(stored[32], 2) << "the default touch click";
  const Screen before = openOptionsPage(*e, s, "grey_setup");
  const Screen changed = Tap(*e, kTouchLeft + 50, kTouchTop + 19, "grey_setup_touch_changed", before,
                             [&](const Lcd&) { return true; });
  EXPECT_NE(touchPixels(changed), touchPixels(before)) << "the click's picture changed";
  const auto end = std::chrono::steady_clock::now() + kDeadline;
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
  const Screen restarted = openOptionsPage(*again, FirstViewSettled("grey_setup_restarted_first_view"), "grey_setup_restarted");
  EXPECT_EQ(touchPixels(restarted), touchPixels(changed)) << "the changed click after the restart";
  EXPECT_EQ(CloseByRequest(*again), 0);
  EXPECT_EQ(test::ReadFileBytes(block), after);
}

// BRAND mode with a code database (the editor's UDB location setting): the mode menu's BRAND, the
// device in the dropped list, step 1's Next, the brand page, a brand with one code set, step 9's
// Next, and the TRY page with its own top area; a play there from the TV panel's button shows the
// transmit icon in the top area and, once ended, leaves the whole LCD as before the play.
TEST_F(GreyScreensWalk, BrandModeReachesTheBrandPageAndTheTryPage) {
  if (!UseTvDatabase()) GTEST_SKIP() << "the temporary folder's path is too long: " << home_.path();
  // The plays are watched while they run: the program's clock moves only when the test moves it.
  HoldClock();
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, RichWithSystemFlags(0));
  Screen s;
  auto e = StartSetUp(file, "grey_wizard", &s);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Lcd(s, window_).ShowsFirstView()) << e->Log();

  // The mode menu of the device section (seven modes, BRAND the last), then BRAND: the prompt to
  // select a device beside the dropped device list.
  s = Tap(*e, 120, 310, "grey_wizard_mode_menu", s, ShowsModeMenu);
  s = Tap(*e, 120, 37 + 36 * 6 + 14, "grey_wizard_device_menu", s, ShowsDevicePrompt);
  ASSERT_TRUE(ShowsDevicePrompt(Lcd(s, window_))) << e->Log();
  // The TV: step 1 with its dark Next at the bottom right, the TV's name on the device tab.
  const Shown darkNext = ShowsDarkNext;
  s = Tap(*e, 195, 90, "grey_wizard_step1", s, darkNext);
  ASSERT_TRUE(darkNext(Lcd(s, window_)));
  EXPECT_TRUE(NamesTheDeviceOnItsTab(Lcd(s, window_))) << "step 1's device tab";
  // Next: the brand page, its list at the top and the keyboard below (the search field's cursor
  // blinks: only the rows above it count).
  e->Click(kLcdX + 200, kLcdY + 269);
  s = Settled("grey_wizard_brand_page", s, Wait{ShowsBrandPage, true, 0, 95});
  ASSERT_TRUE(ShowsBrandPage(Lcd(s, window_)));
  // "Arvona": its row inverted, the third button becomes Next.
  const Shown chosen = [](const Lcd& lcd) { return lcd.Black(10, 35, 230, 55) > 2500; };
  e->Click(kLcdX + 120, kLcdY + 45);
  s = Settled("grey_wizard_brand_chosen", s, Wait{chosen, true, 0, 95});
  ASSERT_TRUE(chosen(Lcd(s, window_)));
  // That Next: the brand has one code set, so step 9 follows, with its dark Next.
  s = Tap(*e, 200, 145, "grey_wizard_step9", s, darkNext);
  ASSERT_TRUE(darkNext(Lcd(s, window_)));
  EXPECT_TRUE(NamesTheDeviceOnItsTab(Lcd(s, window_))) << "step 9's device tab";
  // Next: the TRY page.
  const Shown tryPage = ShowsTryPage;
  s = Tap(*e, 200, 269, "grey_wizard_try_page", s, tryPage);
  ASSERT_TRUE(tryPage(Lcd(s, window_)));

  // A play held at the window, the TV panel's button: the transmit icon in the top area while it
  // runs, then, well past the list's end, the LCD exactly as before below the clock (rows 2 to 21,
  // which the five seconds moved on may turn to the next minute).
  const std::string top = LcdPixels(s, window_, 0, 77);
  const std::string before = LcdPixels(s, window_, 22, 320);
  const std::string topBelowClock = LcdPixels(s, window_, 22, 77);
  e->Press(kLcdX + 75, kLcdY + 150);
  const Screen playing =
      WaitForScreen("grey_wizard_try_playing", [&](const Screen& p) { return LcdPixels(p, window_, 0, 77) != top; });
  ASSERT_TRUE(LcdPixels(playing, window_, 0, 77) != top) << "the press starts no play";
  ASSERT_TRUE(e->Advance(100ms));
  e->Release();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(e->Advance(1000ms));
  const Screen after =
      WaitForScreen("grey_wizard_try_after_play", [&](const Screen& p) { return LcdPixels(p, window_, 22, 320) == before; });
  EXPECT_TRUE(LcdPixels(after, window_, 22, 77) == topBelowClock) << "the top area as before the play";
  EXPECT_TRUE(LcdPixels(after, window_, 22, 320) == before) << "the LCD as before the play";
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}


// BRAND by taps, past its two dead ends: the mode menu opened over the device prompt and closed by
// the mode button shows the prompt again; from the brand page "Search" (no brand chosen), step 4's
// Next and, a search period later, the search page's OK lead to step 9 and its Next to the TRY page.
TEST_F(GreyScreensWalk, TheModeMenuOverThePromptAndTheSearchsOkLeadOnToTry) {
  if (!UseTvDatabase()) GTEST_SKIP() << "the temporary folder's path is too long: " << home_.path();
  // The search runs on the program's clock: it moves only when the test moves it.
  HoldClock();
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, RichWithSystemFlags(0));
  Screen s;
  auto e = StartSetUp(file, "grey_search", &s);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Lcd(s, window_).ShowsFirstView()) << e->Log();

  s = Tap(*e, 120, 310, "grey_search_mode_menu", s, ShowsModeMenu);
  s = Tap(*e, 120, 37 + 36 * 6 + 14, "grey_search_device_prompt", s, ShowsDevicePrompt);
  ASSERT_TRUE(ShowsDevicePrompt(Lcd(s, window_))) << e->Log();
  const std::string prompt = LcdPixels(s, window_, 77, 296);
  s = Tap(*e, 120, 310, "grey_search_mode_menu_over_prompt", s, ShowsModeMenu);
  s = Tap(*e, 120, 310, "grey_search_device_prompt_again", s, ShowsDevicePrompt);
  ASSERT_TRUE(ShowsDevicePrompt(Lcd(s, window_))) << "the prompt after the mode menu";
  EXPECT_TRUE(LcdPixels(s, window_, 77, 296) == prompt) << "the prompt, its list and its Cancel as before";

  s = Tap(*e, 195, 90, "grey_search_step1", s, ShowsDarkNext);
  ASSERT_TRUE(ShowsDarkNext(Lcd(s, window_)));
  e->Click(kLcdX + 200, kLcdY + 269);
  s = Settled("grey_search_brand_page", s, Wait{ShowsBrandPage, true, 0, 95});
  ASSERT_TRUE(ShowsBrandPage(Lcd(s, window_)));
  // "Search" (the third button while no brand is chosen): step 4, "Please turn on your AMP...".
  s = Tap(*e, 200, 145, "grey_search_step4", s, ShowsDarkNext);
  ASSERT_TRUE(ShowsDarkNext(Lcd(s, window_)));
  // Its Next: the search page, the outline of its OK (105 x 24 at (65, 200)) above the grey
  // progress bar.
  const Shown searchPage = [](const Lcd& lcd) {
    return lcd.Marked(65, 200, 170, 224) > 150 && lcd.Marked(20, 270, 220, 290) > 2000 && !ShowsDarkNext(lcd);
  };
  s = Tap(*e, 200, 269, "grey_search_page", s, searchPage);
  ASSERT_TRUE(searchPage(Lcd(s, window_))) << e->Log();
  ASSERT_TRUE(e->Advance(1000ms));  // one search period
  // OK: step 9 with its dark Next, then the TRY page.
  s = Tap(*e, 117, 212, "grey_search_step9", s, ShowsDarkNext);
  ASSERT_TRUE(ShowsDarkNext(Lcd(s, window_))) << "step 9 after the search's OK";
  const Shown tryPage = ShowsTryPage;
  s = Tap(*e, 200, 269, "grey_search_try_page", s, tryPage);
  EXPECT_TRUE(tryPage(Lcd(s, window_)));
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// ---- Leaving BRAND, its dead ends and the mode button (the TV carries its modified mark) ----


// Leaving BRAND from step 1 (Cancel) for the TV, which still carries its modified mark: the
// left wizard runs on until its own call returns (the sanitizer build reported a use after free
// here, the release build could crash), USE mode brings the TV's offer once, and declined, the
// first view comes back with its centre icon as it was; so it does after the setup page and when
// step 1 is left again, without an offer.
TEST_F(GreyScreensWalk, LeavingBrandFromStepOneOffersTheTvOnceAndEndsInTheFirstView) {
  if (!UseTvDatabase()) GTEST_SKIP() << "the temporary folder's path is too long: " << home_.path();
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, RichWithSystemFlags(0));
  // The long press that opens the setup page is measured on the program's clock.
  HoldClock();
  Screen s;
  auto e = StartSetUp(file, "grey_leave", &s);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Lcd(s, window_).ShowsFirstView()) << e->Log();
  // The centre icon with the indicator's place over it.
  auto centre = [&](const Screen& screen) {
    const Lcd lcd(screen, window_);
    std::vector<Rgb> pixels;
    for (int y = 28; y < 77; ++y) {
      for (int x = 90; x < 150; ++x) pixels.push_back(lcd.At(x, y));
    }
    return pixels;
  };
  const std::vector<Rgb> icon = centre(s);

  s = Tap(*e, 120, 310, "grey_leave_mode_menu", s, ShowsModeMenu);
  s = Tap(*e, 120, 37 + 36 * 6 + 14, "grey_leave_device_prompt", s, ShowsDevicePrompt);
  ASSERT_TRUE(ShowsDevicePrompt(Lcd(s, window_))) << e->Log();
  s = Tap(*e, 195, 90, "grey_leave_step1", s, ShowsDarkNext);
  ASSERT_TRUE(ShowsDarkNext(Lcd(s, window_)));
  s = Tap(*e, 40, 269, "grey_leave_offer", s, ShowsOffer);  // Cancel
  ASSERT_TRUE(ShowsOffer(Lcd(s, window_))) << e->Log();
  s = Tap(*e, 163, 249, "grey_leave_declined", s, &Lcd::ShowsFirstView);  // No
  EXPECT_TRUE(Lcd(s, window_).ShowsFirstView());
  EXPECT_TRUE(centre(s) == icon) << "the centre icon as at the start";
  // The setup page (the centre icon held two seconds on the program's clock) and closed by a tap
  // on the centre icon: the icon comes back whole where the empty indicator stood.
  HoldCentreForTheSetupPage(*e);
  s = Settled("grey_leave_setup_page", s, [](const Lcd& lcd) { return lcd.Marked(6, 169, 234, 207) > 800; });
  s = Tap(*e, 120, 50, "grey_leave_setup_closed", s, &Lcd::ShowsFirstView);
  EXPECT_TRUE(centre(s) == icon) << "the centre icon after the setup page";
  // Again, the TV's mark gone with the offer: step 1's Cancel leads straight to the first view, the
  // centre icon whole where the wizard's mode bar stood.
  s = Tap(*e, 120, 310, "grey_leave_mode_menu2", s, ShowsModeMenu);
  s = Tap(*e, 120, 37 + 36 * 6 + 14, "grey_leave_device_prompt2", s, ShowsDevicePrompt);
  s = Tap(*e, 195, 90, "grey_leave_step1_again", s, ShowsDarkNext);
  ASSERT_TRUE(ShowsDarkNext(Lcd(s, window_)));
  s = Tap(*e, 40, 269, "grey_leave_cancelled", s, &Lcd::ShowsFirstView);
  EXPECT_TRUE(Lcd(s, window_).ShowsFirstView());
  EXPECT_TRUE(centre(s) == icon) << "the centre icon as at the start";
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("AddressSanitizer"), std::string::npos) << e->Log();
}

// The setup page's "SETUP" stands over the centre icon each time the page opens: on a fresh start
// and again after the page was closed once (its closing draws the centre icon over the emptied
// indicator, which must not leave the next opening a white hole).
TEST_F(GreyScreensWalk, TheSetupPageShowsSetupOverTheCentreIconEachTime) {
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, RichWithSystemFlags(0));
  // The long press that opens the setup page is measured on the program's clock.
  HoldClock();
  Screen s;
  auto e = StartSetUp(file, "grey_setup_again", &s);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Lcd(s, window_).ShowsFirstView()) << e->Log();
  // The top area below the clock (rows 2 to 21), which turns with the minute whatever the page does.
  const std::string top = LcdPixels(s, window_, 22, 77);
  // "SETUP" in white on the dark 60 x 24 indicator at (90,39): mostly dark there, where the centre
  // icon alone (39 columns wide) marks at most 39 x 24 pixels.
  const Shown setupPage = [](const Lcd& lcd) { return lcd.Marked(6, 169, 234, 207) > 800; };
  for (const char* time : {"first", "second"}) {
    SCOPED_TRACE(time);
    const std::string name = std::string("grey_setup_again_") + time;
    HoldCentreForTheSetupPage(*e);
    s = Settled(name + "_page", s, setupPage);
    ASSERT_TRUE(setupPage(Lcd(s, window_))) << e->Log();
    EXPECT_GT(Lcd(s, window_).Marked(90, 39, 150, 63), 60 * 24 * 3 / 4) << "SETUP over the centre icon";
    // Closed by a tap on the centre icon: the top area as at the start.
    s = Tap(*e, 120, 50, name + "_closed", s, &Lcd::ShowsFirstView);
    EXPECT_TRUE(LcdPixels(s, window_, 22, 77) == top) << "the top area after the page";
  }
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
}

// BRAND's dead ends: one tap on the device prompt's Cancel leaves BRAND (the TV's offer follows,
// declined; the second time no offer comes), and back in the first view its bottom bar (the page
// counter, the TV's soft-key label, the mode button) is as at the start; on the brand page a typed letter shows in the search field, SHIFT changes the keys'
// texts, DEL removes the letter, and Cancel leaves.
TEST_F(GreyScreensWalk, ThePromptsCancelTheBrandPagesShiftDeleteAndCancel) {
  if (!UseTvDatabase()) GTEST_SKIP() << "the temporary folder's path is too long: " << home_.path();
  // The search field's cursor blinks on the program's clock: held, it stands still.
  HoldClock();
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, RichWithSystemFlags(0));
  Screen s;
  auto e = StartSetUp(file, "grey_dead_ends", &s);
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  ASSERT_TRUE(Lcd(s, window_).ShowsFirstView()) << e->Log();
  const std::string bottomBar = LcdPixels(s, window_, 296, 320);

  s = Tap(*e, 120, 310, "grey_dead_ends_mode_menu", s, ShowsModeMenu);
  s = Tap(*e, 120, 37 + 36 * 6 + 14, "grey_dead_ends_device_prompt", s, ShowsDevicePrompt);
  ASSERT_TRUE(ShowsDevicePrompt(Lcd(s, window_))) << e->Log();
  s = Tap(*e, 60, 276, "grey_dead_ends_prompt_cancelled", s, ShowsOffer);  // the prompt's Cancel
  ASSERT_TRUE(ShowsOffer(Lcd(s, window_))) << "USE mode and the TV's offer";
  s = Tap(*e, 163, 249, "grey_dead_ends_declined", s, &Lcd::ShowsFirstView);
  EXPECT_TRUE(LcdPixels(s, window_, 296, 320) == bottomBar) << "the bottom bar after the declined offer";
  // The prompt's Cancel again: no offer, the first view straight away.
  s = Tap(*e, 120, 310, "grey_dead_ends_mode_menu2", s, ShowsModeMenu);
  s = Tap(*e, 120, 37 + 36 * 6 + 14, "grey_dead_ends_device_prompt2", s, ShowsDevicePrompt);
  ASSERT_TRUE(ShowsDevicePrompt(Lcd(s, window_))) << e->Log();
  s = Tap(*e, 60, 276, "grey_dead_ends_prompt_cancelled2", s, &Lcd::ShowsFirstView);
  EXPECT_TRUE(Lcd(s, window_).ShowsFirstView());
  EXPECT_TRUE(LcdPixels(s, window_, 296, 320) == bottomBar) << "the bottom bar after the prompt's second Cancel";

  s = Tap(*e, 120, 310, "grey_dead_ends_mode_menu3", s, ShowsModeMenu);
  s = Tap(*e, 120, 37 + 36 * 6 + 14, "grey_dead_ends_device_prompt3", s, ShowsDevicePrompt);
  s = Tap(*e, 195, 90, "grey_dead_ends_step1", s, ShowsDarkNext);
  ASSERT_TRUE(ShowsDarkNext(Lcd(s, window_)));
  s = Tap(*e, 200, 269, "grey_dead_ends_brand_page", s, ShowsBrandPage);
  ASSERT_TRUE(ShowsBrandPage(Lcd(s, window_)));
  // The search field (rows 172 to 195), the keys (rows 205 to 280).
  const std::string field = LcdPixels(s, window_, 172, 196);
  const std::string keys = LcdPixels(s, window_, 205, 281);
  e->Keys({"a"});
  s = Settled("grey_dead_ends_typed", s, Wait{nullptr, true, 172, 196});
  EXPECT_TRUE(LcdPixels(s, window_, 172, 196) != field) << "the letter in the field";
  e->Click(kLeftKeyX, kSoftKeysY);  // SHIFT
  s = Settled("grey_dead_ends_shifted", s, Wait{nullptr, true, 205, 281});
  EXPECT_TRUE(LcdPixels(s, window_, 205, 281) != keys) << "the keys' texts";
  e->Click(kRightKeyX, kSoftKeysY);  // DEL
  s = Settled("grey_dead_ends_deleted", s, Wait{nullptr, true, 172, 196});
  EXPECT_TRUE(LcdPixels(s, window_, 172, 196) == field) << "the letter removed";
  s = Tap(*e, 40, 146, "grey_dead_ends_brand_cancelled", s, &Lcd::ShowsFirstView);
  EXPECT_TRUE(Lcd(s, window_).ShowsFirstView());
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(e->Log().find("AddressSanitizer"), std::string::npos) << e->Log();
}

// The user's "Mode Menu" setting off (the stored block's byte 37, checksum one less) keeps the mode
// button hidden also after the TV's offer was declined.
TEST_F(GreyScreensWalk, TheModeMenuSettingOffKeepsTheButtonHiddenAfterADeclinedOffer) {
  const std::string file = home_.File("rich_60001.kvf");
  test::WriteFileBytes(file, RichWithSystemFlags(0));
  std::vector<uint8_t> block = test::Hex(kGreySetupHex);
  block.at(37) = 0;
  WriteLE32(&block[0], ReadLE32(&block[0]) - 1);
  ASSERT_TRUE(platform::WriteFileAtomically(home_.File("config/kestro/kestro.css"), block));
  auto e = Start({file});
  ASSERT_FALSE(e->MainWindow().empty()) << e->Log();
  Screen s = Settled("grey_mode_setting_first_view", Screen{}, Wait{ShowsViewWithoutModeButton, false});
  ASSERT_TRUE(ShowsViewWithoutModeButton(Lcd(s, window_))) << e->Log();
  const Shown listDropped = [](const Lcd& lcd) { return lcd.Marked(150, 77, 236, 110) > 1500; };
  s = Tap(*e, 215, 50, "grey_mode_setting_list", s, listDropped);
  s = Tap(*e, 195, 90, "grey_mode_setting_offer", s, ShowsOffer);
  ASSERT_TRUE(ShowsOffer(Lcd(s, window_)));
  s = Tap(*e, 163, 249, "grey_mode_setting_declined", s, ShowsViewWithoutModeButton);
  EXPECT_TRUE(ShowsViewWithoutModeButton(Lcd(s, window_))) << "no mode button after the declined offer";
  EXPECT_EQ(CloseByRequest(*e), 0);
}

}  // namespace
}  // namespace kestro::emugrey
