// The grey KestroEmulator under X, over the stand-in System: the device in skin mode and the LCD in
// window mode at zoom 2, screenshots, the editor's reload, and the start-ups that end at once.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "emulator_driver.h"
#include "kestro/common/image.h"
#include "kestro/emugrey/grey_shell.h"
#include "kestro/emushell/art.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/local_ipc.h"
#include "support/test_support.h"

#ifndef KESTRO_EMULATOR_PROGRAM
#error "KESTRO_EMULATOR_PROGRAM must name the grey emulator program"
#endif

namespace kestro::emugrey {
namespace {

using namespace std::chrono_literals;
using namespace emushell::gui_test;
using platform::SettingValue;

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new XDisplay);

constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kDarkGrey = 0x555555;  // the stand-in's title bar in the grey build
const std::string kFixtures = KESTRO_FIXTURES;

class GreyProgram : public EmulatorFixture {
 protected:
  GreyProgram() : EmulatorFixture(KESTRO_EMULATOR_PROGRAM) { SetEmulatorWindowTitle(kGreyWindowClass); }
  void SetUp() override {
    EmulatorFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WriteIni(false);
  }
  // kestro.ini as the install step writes it: six fonts at 96 dpi.
  void WriteIni(bool developer) {
    std::string ini = "[version]\ndeveloper=" + std::string(developer ? "1" : "0") + "\n[fonts]\ndpi=96\n";
    for (int i = 0; i < 6; ++i) ini += std::to_string(i) + "=DejaVu Sans," + std::to_string(8 + 2 * i) + "\n";
    ASSERT_TRUE(platform::WriteFileAtomically(home_.File("config/kestro/kestro.ini"), ini));
  }
  std::optional<SettingValue> Shape() { return store_.Get(kGreyShapeKey, "Transparent"); }

  const std::string empty_ = kFixtures + "/kvf/empty_60001.kvf";
  const std::string rich_ = kFixtures + "/kvf/rich_60001.kvf";
};

TEST_F(GreyProgram, SkinModeShowsTheGreyDeviceAndWritesItsShapeAtTheEnd) {
  auto e = Start({empty_});
  ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
  const Geometry g = Emulator::GeometryOf(e->MainWindow());
  EXPECT_EQ(g.width, 378);
  EXPECT_EQ(g.height, 566);
  const Screen s = WaitForScreen("grey_skin_mode", [&](const Screen& sc) {
    return sc.At(g.x + 70 + 200, g.y + 94 + 4) == kDarkGrey;
  });
  ASSERT_GT(s.width, g.x + 378);
  Image skin;
  ASSERT_TRUE(emushell::LoadArtPicture(std::string("grey_") + emushell::kSkinUpFile, &skin));
  const Rgb transparent = skin.GetPixel(0, 0);
  int matching = 0, total = 0;
  for (int y = 0; y < 566; y += 7) {
    for (int x = 0; x < 378; x += 7) {
      const bool lcd = x >= 70 && x < 310 && y >= 94 && y < 414;
      if (lcd || skin.GetPixel(x, y) == transparent) continue;
      ++total;
      matching += s.At(g.x + x, g.y + y) == skin.GetPixel(x, y);
    }
  }
  EXPECT_GT(matching, total * 95 / 100) << matching << " of " << total;
  EXPECT_NE(s.At(g.x + 1, g.y + 1), transparent);  // cut to the outline
  // The LCD at (70, 94) in four greys: the stand-in's title bar and its white page.
  EXPECT_EQ(s.At(g.x + 70 + 200, g.y + 94 + 4), kDarkGrey);
  EXPECT_EQ(s.At(g.x + 70 + 120, g.y + 94 + 150), kWhite);
  // A click on "light" (0..19, 151..185) is hard key 7; a touch arrives at (x - 70, y - 94).
  e->Click(10, 170);
  EXPECT_TRUE(e->WaitForLog("standin: key 7 0")) << e->Log();
  e->Click(70 + 30, 94 + 200);
  EXPECT_TRUE(e->WaitForLog("standin: pen 30 200 0")) << e->Log();

  // No key was there: "Transparent" is written as 1 (the outline) at the end.
  EXPECT_FALSE(Shape());
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(Shape(), SettingValue::Dword(1));
  EXPECT_TRUE(std::filesystem::exists(empty_));
}

TEST_F(GreyProgram, TransparentZeroShowsTheWholePicture) {
  ASSERT_TRUE(store_.CreateKey(kGreyShapeKey));
  store_.SetDword(kGreyShapeKey, "Transparent", 0);
  auto e = Start({empty_});
  ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
  const Geometry g = Emulator::GeometryOf(e->MainWindow());
  Image skin;
  ASSERT_TRUE(emushell::LoadArtPicture(std::string("grey_") + emushell::kSkinUpFile, &skin));
  const Rgb transparent = skin.GetPixel(0, 0);
  // The corner outside the device's outline shows the picture's own background.
  const Screen s = WaitForScreen("grey_rectangle", [&](const Screen& sc) {
    return sc.At(g.x + 70 + 200, g.y + 94 + 4) == kDarkGrey && sc.At(g.x + 1, g.y + 1) == transparent;
  });
  EXPECT_EQ(s.At(g.x + 1, g.y + 1), transparent);
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(Shape(), SettingValue::Dword(0));
}

TEST_F(GreyProgram, WindowModeAtZoomTwoForTheDeveloper) {
  WriteIni(true);
  auto e = Start({rich_, "2"});
  ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
  const Geometry g = Emulator::GeometryOf(e->MainWindow());
  const int menu = g.height - 640;
  EXPECT_EQ(g.width, 480);
  EXPECT_GE(menu, 0);
  EXPECT_LT(menu, 60);
  const Screen s = WaitForScreen("grey_window_zoom2", [&](const Screen& sc) {
    return sc.At(g.x + 400, g.y + menu + 8) == kDarkGrey;
  });
  EXPECT_EQ(s.At(g.x + 400, g.y + menu + 8), kDarkGrey);
  EXPECT_EQ(s.At(g.x + 240, g.y + menu + 300), kWhite);
  EXPECT_FALSE(VisibleWindows("^Hard Keys$").value_or("").empty());
  e->Click(240, menu + 320);
  EXPECT_TRUE(e->WaitForLog("standin: pen 120 160 0")) << e->Log();
  EXPECT_EQ(CloseByRequest(*e), 0);

  // Without the developer switch the same command line starts in skin mode.
  WriteIni(false);
  auto plain = Start({rich_, "2"});
  ASSERT_TRUE(plain->WaitForLog("standin: start")) << plain->Log();
  EXPECT_EQ(Emulator::GeometryOf(plain->MainWindow()).width, 378);
  EXPECT_EQ(CloseByRequest(*plain), 0);
}

TEST_F(GreyProgram, ReleasingPrintSavesTheLcd) {
  auto e = Start({empty_});
  ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
  e->Keys({"Print"});
  ASSERT_TRUE(e->AnswerBox());
  const std::string shot = home_.File("Pictures/KestroScreens/kestro0.bmp");
  for (auto end = std::chrono::steady_clock::now() + kDeadline; !std::filesystem::exists(shot) && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_EQ(Tool({"identify", "-format", "%w %h", shot}), "240 320");
  EXPECT_EQ(CloseByRequest(*e), 0);
}

TEST_F(GreyProgram, RunEmulatorOfTheEditorReloads) {
  const std::string first = platform::MakeHandoverFile();
  ASSERT_FALSE(first.empty());
  auto e = Start({first, "0"});
  ASSERT_TRUE(e->WaitForLog("standin: start " + first)) << e->Log();
  ASSERT_TRUE(Listening());
  // The editor names the grey emulator in capitals.
  auto answers = platform::BroadcastInitiate("KESTROEMULATOR", "RELOAD", kAnswerTimeoutMs);
  ASSERT_EQ(answers.size(), 1u);
  const std::string second = platform::MakeHandoverFile();
  ASSERT_TRUE(answers[0].connection->SendPath(second));
  ASSERT_TRUE(e->WaitForLog("standin: reload " + second)) << e->Log();
  EXPECT_FALSE(std::filesystem::exists(first));
  // One character more is not this emulator.
  EXPECT_TRUE(platform::BroadcastInitiate("KESTROEMULATORS", "RELOAD", kAnswerTimeoutMs).empty());
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_FALSE(std::filesystem::exists(second));
}

// The configuration named on the command line: what cannot be opened is named
// at once and the window comes up all the same.
// A close while the left button is held on the LCD: the touch ends, the capture goes with it, and
// the program ends as after any close (CheckAHeldPressEndsWithTheWindow).
TEST_F(GreyProgram, AHeldPressEndsWithTheWindow) {
  CheckAHeldPressEndsWithTheWindow(70 + 30, 94 + 200, "standin: pen 30 200 1\n", "standin: pen 30 200 0\n");
}

// A failed assertion of the toolkit is written to the output; no box, the program goes on.
TEST_F(GreyProgram, AnAssertionIsWrittenAndTheProgramGoesOn) {
  CheckAnAssertionIsWrittenAndTheProgramGoesOn({empty_}, 70 + 30, 94 + 200, "standin: pen 30 200 0\n");
}

TEST_F(GreyProgram, AConfigurationThatCannotBeOpenedIsNamed) { CheckUnopenableConfigurationsAreNamed(); }

// Without kestro.ini (removed, or a settings folder that is empty, as for a user who never made
// settings) the box keeps its text and the output names the profile file and the command that makes it.
TEST_F(GreyProgram, WithoutKestroIniTheProgramEnds) {
  const std::string ini = home_.File("config/kestro/kestro.ini");
  for (const bool emptyFolder : {false, true}) {
    SCOPED_TRACE(emptyFolder ? "an empty settings folder" : "kestro.ini removed");
    if (emptyFolder) {
      std::filesystem::remove_all(home_.File("config"));
      std::filesystem::create_directories(home_.File("config"));
    } else {
      std::filesystem::remove(ini);
    }
    auto e = Start({empty_});
    // The message stays open longer than the stand-in's first tick: nothing of the firmware runs
    // behind it.
    ASSERT_TRUE(Emulator::WaitForAWindow()) << e->Log();
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(e->AnswerBox()) << e->Log();
    EXPECT_EQ(e->Wait(), 255) << e->Log();
    const std::string log = e->Log();
    EXPECT_NE(log.find("No valid kestro.ini found"), std::string::npos) << log;
    EXPECT_NE(log.find(": no usable font in the profile " + ini + " (it does not exist)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Settings are per user. Make this user's profile with\n  "), std::string::npos) << log;
    const size_t command = log.find("/kestro-settings install-profile ");
    EXPECT_NE(command, std::string::npos) << log;
    if (command != std::string::npos) {
      const std::string line = log.substr(command, log.find('\n', command) - command);
      const std::string folder = "/share/kestro/settings/*.ini";
      EXPECT_TRUE(line.size() > folder.size() && line.compare(line.size() - folder.size(), folder.size(), folder) == 0)
          << line;
    }
    EXPECT_EQ(log.find("standin: tick"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(empty_));
  }
}

TEST_F(GreyProgram, ATooSmallScreenEndsWithMinusOne) {
  const std::string main = std::getenv("DISPLAY");
  XDisplay small("640x400x24");
  small.SetUp();  // DISPLAY now names the small screen
  ASSERT_FALSE(small.display().empty());
  {
    auto e = Start({empty_});
    EXPECT_TRUE(e->AnswerBox()) << e->Log();
    EXPECT_EQ(e->Wait(), 255) << e->Log();
    EXPECT_NE(e->Log().find("KestroEmulator requires at least 640x480"), std::string::npos) << e->Log();
  }
  ::setenv("DISPLAY", main.c_str(), 1);
  small.TearDown();
}

}  // namespace
}  // namespace kestro::emugrey
