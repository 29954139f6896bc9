// The emulator program's shell under X, built over the stand-in System, which reports every input
// it gets on standard error: skin and window mode, zoom, mouse and keys, the popup menu and the
// "Hard Keys" dialog, screenshots, the reload handshake, the save question and the end of the run,
// and the start-ups that end at once. The program with the firmware's own System is driven by
// emulator_system_test.cpp.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "emulator_driver.h"
#include "kestro/common/image.h"
#include "kestro/emushell/art.h"
#include "kestro/emushell/session.h"
#include "kestro/platform/local_ipc.h"
#include "kestro/platform/settings_store.h"
#include "support/refused_inputs.h"
#include "support/test_support.h"

#ifndef KESTRO_EMULATOR_PROGRAM
#error "KESTRO_EMULATOR_PROGRAM must name the emulator program built over the stand-in System"
#endif

namespace kestro::emushell {
namespace {

using namespace std::chrono_literals;
using namespace gui_test;
using platform::SettingValue;

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new XDisplay);

class EmulatorProgram : public EmulatorFixture {
 protected:
  EmulatorProgram() : EmulatorFixture(KESTRO_EMULATOR_PROGRAM) {}
  void SetUp() override {
    EmulatorFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    userFile_ = home_.File("living room.kvf");
    test::WriteFileBytes(userFile_, {'K', 'V', 'F'});
  }

  std::string userFile_;
};

constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kTitleBlue = 0x3366CC;

// Ended by a signal, the emulator takes its normal way out: exit status 0 and its reload socket gone.
TEST_F(EmulatorProgram, EndSignalsTakeTheNormalExitPath) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    auto e = Start({userFile_});
    ASSERT_TRUE(Listening()) << e->Log();
    const std::string socket = runtime_.path() + "/kestro/ZandorEmulator." + std::to_string(e->pid());
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(socket))) << socket;
    ASSERT_EQ(::kill(e->pid(), signal), 0);
    EXPECT_EQ(e->Wait(), 0) << e->Log();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
    EXPECT_TRUE(platform::FindIpcWindows("ZandorEmulator").empty());
  }
}

// A program that ended (here killed) can no longer write a line, show a window or a box, or take
// a clock step: each wait for one ends at once and says how the program ended, instead of waiting
// out its whole deadline and then keeping "where the program stood" of a process that is gone.
TEST_F(EmulatorProgram, AWaitOnAProgramThatEndedSaysItEnded) {
  struct Row {
    const char* wait;
    std::function<bool(Emulator&)> call;
  };
  const Row rows[] = {
      {"a line in its log", [](Emulator& e) { return e.WaitForLog("standin: never written"); }},
      {"its window", [](Emulator& e) { return !e.MainWindow().empty(); }},
      {"a message box", [](Emulator& e) { return e.AnswerBox(); }},
      {"a pop-up menu's command", [](Emulator& e) { return e.PopupMenuCommand("c", [] { return false; }); }},
  };
  HoldClock();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.wait);
    auto e = Start({userFile_});
    ASSERT_TRUE(e->WaitForLog("standin: start")) << e->Log();
    ASSERT_EQ(::kill(e->pid(), SIGKILL), 0);
    // The X server lets the windows of a client go once it has seen the client's connection close.
    const auto shut = std::chrono::steady_clock::now() + kDeadline;
    for (auto ids = Emulator::Windows(); !ids || !ids->empty(); ids = Emulator::Windows()) {
      ASSERT_LT(std::chrono::steady_clock::now(), shut) << "the killed program's windows stayed";
      std::this_thread::sleep_for(50ms);
    }
    const auto begun = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    const bool got = row.call(*e);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(got);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, kDeadline / 4);
    EXPECT_NE(said.find("the program ended (killed by signal 9) while the test waited for"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("where the program stood"), std::string::npos) << said;
    EXPECT_EQ(e->Wait(), -1);
  }
  // The clock step, with the failure it reports.
  auto e = Start({userFile_});
  ASSERT_TRUE(e->WaitForLog("standin: start")) << e->Log();
  ASSERT_EQ(::kill(e->pid(), SIGKILL), 0);
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE(e->Advance(1s), "the program ended (killed by signal 9) before it took its clock to 1000 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - begun, kDeadline / 4);
}

TEST_F(EmulatorProgram, SkinModeShowsTheDeviceWithTheFirmwaresLcd) {
  auto e = Start({userFile_});
  ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
  const Geometry g = Emulator::GeometryOf(e->MainWindow());
  EXPECT_EQ(g.width, 411);
  EXPECT_EQ(g.height, 611);
  // The settings the emulator writes back when they are missing.
  EXPECT_EQ(Setting("developer"), SettingValue::Dword(0));
  EXPECT_EQ(Setting("dpi"), SettingValue::Dword(96));
  EXPECT_EQ(Setting("Transparent"), SettingValue::Dword(1));

  const Screen s = WaitForScreen("skin_mode", [&](const Screen& sc) { return sc.At(g.x + 84 + 200, g.y + 88 + 4) == kTitleBlue; });
  ASSERT_GT(s.width, g.x + 411);
  Image skin;
  ASSERT_TRUE(LoadArtPicture(kSkinUpFile, &skin));
  const Rgb transparent = skin.GetPixel(0, 0);
  // The device picture, cut to its outline: the corners show what lies behind the window.
  int matching = 0, total = 0;
  for (int y = 0; y < 611; y += 7) {
    for (int x = 0; x < 411; x += 7) {
      const bool lcd = x >= 84 && x < 324 && y >= 88 && y < 408;
      if (lcd || skin.GetPixel(x, y) == transparent) continue;
      ++total;
      matching += s.At(g.x + x, g.y + y) == skin.GetPixel(x, y);
    }
  }
  EXPECT_GT(matching, total * 95 / 100) << matching << " of " << total;
  EXPECT_NE(s.At(g.x + 1, g.y + 1), transparent);
  // The LCD as the firmware drew it: its title bar and white page.
  EXPECT_EQ(s.At(g.x + 84 + 200, g.y + 88 + 4), kTitleBlue);
  EXPECT_EQ(s.At(g.x + 84 + 120, g.y + 88 + 150), kWhite);

  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_TRUE(e->WaitForLog("standin: exit"));
  // The user's own file stays.
  EXPECT_TRUE(std::filesystem::exists(userFile_));
}

TEST_F(EmulatorProgram, MouseAndKeysReachTheFirmware) {
  auto e = Start({userFile_});
  ASSERT_TRUE(e->WaitForLog("standin: start")) << e->Log();
  ASSERT_FALSE(e->MainWindow().empty());
  e->Click(382, 103);  // "mute" on the right side
  ASSERT_TRUE(e->WaitForLog("standin: key 6 0")) << e->Log();
  EXPECT_NE(e->Log().find("standin: key 6 1\n"), std::string::npos);
  e->Click(84 + 120, 88 + 160);  // the middle of the LCD
  ASSERT_TRUE(e->WaitForLog("standin: pen 120 160 0")) << e->Log();
  EXPECT_NE(e->Log().find("standin: pen 120 160 1\n"), std::string::npos);

  // Holding a key shows it pressed on the device picture.
  Tool({"xdotool", "mousemove", "--window", e->MainWindow(), "170", "445", "mousedown", "1"});
  ASSERT_TRUE(e->WaitForLog("standin: key 0 1"));
  Image pressed;
  ASSERT_TRUE(LoadArtPicture(kSkinPressedFile, &pressed));
  const Geometry g = Emulator::GeometryOf(e->MainWindow());
  const Screen held = WaitForScreen("key_held", [&](const Screen& sc) {
    return sc.At(g.x + 150, g.y + 436) == pressed.GetPixel(150, 436);
  });
  Tool({"xdotool", "mouseup", "1"});
  ASSERT_TRUE(e->WaitForLog("standin: key 0 0"));
  EXPECT_EQ(held.At(g.x + 150, g.y + 436), pressed.GetPixel(150, 436));

  // The num pad and the arrows; the Up arrow is "most left" (7). Typed characters go to the
  // firmware as PC keys.
  e->Keys({"KP_Multiply", "Up", "x"});
  ASSERT_TRUE(e->WaitForLog("standin: char 120")) << e->Log();
  const std::string log = e->LogWithout("standin: tick");
  EXPECT_NE(log.find("standin: key 6 1\nstandin: char 42\nstandin: key 6 0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("standin: key 7 1\nstandin: key 7 0\n"), std::string::npos) << log;

  // The character made the stand-in's configuration "changed": the exit asks to save it.
  ASSERT_TRUE(Listening());
  EXPECT_EQ(platform::CloseIpcWindows("ZandorEmulator"), 1);
  ASSERT_TRUE(e->AnswerBox());
  EXPECT_EQ(e->Wait(), 0);
  EXPECT_TRUE(e->WaitForLog("standin: save " + userFile_)) << e->Log();
}

TEST_F(EmulatorProgram, WindowModeAtEachZoom) {
  store_.SetDword(key_, "developer", 1);
  for (int zoom = 1; zoom <= 4; ++zoom) {
    SCOPED_TRACE(zoom);
    auto e = Start({userFile_, std::to_string(zoom)});
    ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
    // The window takes its size for the zoom once it runs: wait for it (a busy machine is slow).
    const int width = zoom == 1 ? 411 : 240 * zoom;
    Geometry g = Emulator::GeometryOf(e->MainWindow());
    for (auto end = std::chrono::steady_clock::now() + kDeadline; g.width != width && std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(100ms);
      g = Emulator::GeometryOf(e->MainWindow());
    }
    const int menu = g.height - 320 * zoom;  // window mode: the menu bar above the LCD
    const Screen s = WaitForScreen("zoom" + std::to_string(zoom), [&](const Screen& sc) {
      return zoom == 1 ? sc.At(g.x + 84 + 200, g.y + 88 + 4) == kTitleBlue
                       : sc.At(g.x + 200 * zoom, g.y + menu + 4 * zoom) == kTitleBlue;
    });
    if (zoom == 1) {
      // Zoom 1 is skin mode.
      EXPECT_EQ(g.width, 411);
      EXPECT_EQ(g.height, 611);
    } else {
      EXPECT_EQ(g.width, 240 * zoom);
      EXPECT_GE(menu, 0);
      EXPECT_LT(menu, 60);
      // The LCD fills the window: its title bar, zoomed, and its white page.
      EXPECT_EQ(s.At(g.x + 200 * zoom, g.y + menu + 4 * zoom), kTitleBlue) << e->Log() << Tool({"xdotool", "search", "--name", "."}) << g.x << " " << g.y << " " << g.width << " " << g.height;
      EXPECT_EQ(s.At(g.x + 120 * zoom, g.y + menu + 150 * zoom), kWhite);
      // The "Hard Keys" dialog is shown in window mode.
      EXPECT_FALSE(VisibleWindows("^Hard Keys$").value_or("").empty());
      // A touch arrives in LCD pixels.
      e->Click(120 * zoom, menu + 160 * zoom);
      EXPECT_TRUE(e->WaitForLog("standin: pen 120 160 0")) << e->Log();
    }
    EXPECT_EQ(CloseByRequest(*e), 0);
  }
  // Without developer mode the zoom stays 1.
  store_.SetDword(key_, "developer", 0);
  auto e = Start({userFile_, "3"});
  ASSERT_TRUE(e->WaitForLog("standin: start")) << e->Log();
  EXPECT_EQ(Emulator::GeometryOf(e->MainWindow()).width, 411);
  EXPECT_EQ(CloseByRequest(*e), 0);
}

TEST_F(EmulatorProgram, PopupMenuSwitchesShapeAndMode) {
  store_.SetDword(key_, "developer", 1);
  auto e = Start({userFile_});
  ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
  const Geometry g = Emulator::GeometryOf(e->MainWindow());
  Image skin;
  ASSERT_TRUE(LoadArtPicture(kSkinUpFile, &skin));
  const Rgb transparent = skin.GetPixel(0, 0);
  WaitForScreen("outline", [&](const Screen& sc) { return sc.At(g.x + 84 + 200, g.y + 88 + 4) == kTitleBlue; });
  // "&Transparent": the window takes the picture's rectangle, background colour and all.
  EXPECT_TRUE(e->PopupMenuCommand("t", [&] {
    return TakeScreenshot("rectangle").At(g.x + 2, g.y + 2) == transparent;
  }));
  // "&Window": the LCD alone with the menu bar, and the "Hard Keys" dialog.
  std::string dialog;
  ASSERT_TRUE(e->PopupMenuCommand("w", [&] {
    dialog = VisibleWindows("^Hard Keys$").value_or("");
    return !dialog.empty();
  }));
  dialog = dialog.substr(0, dialog.find('\n'));
  // The window takes its new size once it runs: wait for it (a busy machine is slow).
  int width = Emulator::GeometryOf(e->MainWindow()).width;
  for (auto end = std::chrono::steady_clock::now() + kDeadline; width != 240 && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(100ms);
    width = Emulator::GeometryOf(e->MainWindow()).width;
  }
  EXPECT_EQ(width, 240);
  // Its "light" button (top left) presses key 9 while it is held.
  Tool({"xdotool", "mousemove", "--window", dialog, "20", "15", "mousedown", "1", "sleep", "0.2", "mouseup",
        "1"});
  ASSERT_TRUE(e->WaitForLog("standin: key 9 0")) << e->Log();
  EXPECT_NE(e->LogWithout("standin: tick").find("standin: key 9 1\nstandin: key 9 0\n"), std::string::npos) << e->Log();
  // The shape chosen is kept in the settings at the end.
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(Setting("Transparent"), SettingValue::Dword(0));
}

// A window manager that puts each new window at one point of the display
// (tests/support/placing_wm_main.cpp), managing the display while it lives.
class PlacingWindowManager {
 public:
  explicit PlacingWindowManager(const std::string& at) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    const std::string program = KESTRO_BINARY_DIR "/tests/kestro-placing-wm";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::execl(program.c_str(), program.c_str(), at.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    output_ = out[0];
  }
  ~PlacingWindowManager() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  PlacingWindowManager(const PlacingWindowManager&) = delete;
  PlacingWindowManager& operator=(const PlacingWindowManager&) = delete;

  // Waits until it manages the display.
  bool Ready() {
    std::string said;
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (pid_ > 0 && said.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n <= 0) return false;
      said.append(buffer, static_cast<size_t>(n));
    }
    return said.find("ready\n") != std::string::npos;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// A window manager that puts every new window where most of it lies off the screen: the emulator's
// window (skin mode and window mode) and window mode's "Hard Keys" dialog come to lie wholly on
// the screen and are drawn there; a window the user then drags partly off the screen stays there.
TEST_F(EmulatorProgram, WindowsPlacedOffTheScreenAtTheStartAreMovedOntoIt) {
  PlacingWindowManager manager("1400,1300");
  ASSERT_TRUE(manager.Ready());
  store_.SetDword(key_, "developer", 1);
  Image skin;
  ASSERT_TRUE(LoadArtPicture(kSkinUpFile, &skin));
  const Screen before = TakeScreenshot("placed_before");
  const Rgb background = before.At(0, 0);  // no window lies there
  auto inside = [&](const Geometry& g) {
    return g.width > 0 && g.x >= 0 && g.y >= 0 && g.x + g.width <= before.width && g.y + g.height <= before.height;
  };
  for (const std::string zoom : {"1", "2"}) {
    SCOPED_TRACE(zoom);
    auto e = Start({userFile_, zoom});
    ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
    Geometry g, d;
    std::string wrong;  // what the last screenshot did not show; empty once it shows everything
    auto where = [](const char* what, const Geometry& w) {
      return std::string(what) + " at " + std::to_string(w.x) + "," + std::to_string(w.y) + " " +
             std::to_string(w.width) + "x" + std::to_string(w.height);
    };
    const Screen s = WaitForScreen("placed_zoom" + zoom, [&](const Screen& sc) {
      g = Emulator::GeometryOf(e->MainWindow());
      wrong = inside(g) ? "" : where("the window is not wholly on the screen:", g);
      if (!wrong.empty()) return false;
      if (zoom == "1") {
        // The device's soft keys, the strip of keys under the LCD, as the picture has them.
        for (int y = 433; y < 457; ++y) {
          for (int x = 83; x < 318; ++x) {
            if (sc.At(g.x + x, g.y + y) != skin.GetPixel(x, y)) wrong = "the soft keys are not drawn";
          }
        }
        if (sc.At(g.x + 84 + 200, g.y + 88 + 4) != kTitleBlue) wrong += " the LCD is not drawn";
        return wrong.empty();
      }
      // Window mode: the LCD's title bar and the bottom of its page (left of where the dialog may
      // lie) under the menu bar; the dialog.
      const int menu = g.height - 640;
      if (g.width != 480 || sc.At(g.x + 400, g.y + menu + 8) != kTitleBlue ||
          sc.At(g.x + 20, g.y + menu + 638) != kWhite) {
        wrong = where("the LCD is not drawn whole in the window", g);
      }
      const std::string dialog = VisibleWindows("^Hard Keys$").value_or("");
      d = Emulator::GeometryOf(dialog.substr(0, dialog.find('\n')));
      if (!inside(d)) wrong += where(" the Hard Keys dialog is not wholly on the screen:", d);
      if (sc.At(d.x + d.width - 3, d.y + d.height - 3) == background) wrong += " the dialog is not drawn";
      return wrong.empty();
    });
    EXPECT_EQ(wrong, "");
    if (zoom == "1" && wrong.empty()) {
      // Dragged by its top edge until a part lies off the screen, the window stays where it is put.
      const int right = s.width - 1;
      Tool({"xdotool", "mousemove", "--window", e->MainWindow(), "205", "20", "mousedown", "1"});
      Tool({"xdotool", "mousemove", std::to_string(right), std::to_string(g.y + 20)});
      Geometry dragged;
      for (auto end = std::chrono::steady_clock::now() + kDeadline;
           dragged.x != right - 205 && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(50ms);
        dragged = Emulator::GeometryOf(e->MainWindow());
      }
      Tool({"xdotool", "mouseup", "1"});
      EXPECT_EQ(dragged.x, right - 205);
      e->Click(84 + 120, 88 + 160);
      ASSERT_TRUE(e->WaitForLog("standin: pen 120 160 0")) << e->Log();
      const Geometry after = Emulator::GeometryOf(e->MainWindow());
      EXPECT_EQ(after.x, right - 205);
      EXPECT_EQ(after.y, g.y);
    }
    EXPECT_EQ(CloseByRequest(*e), 0);
  }
}

// A close while the left button is held on the LCD: the touch ends, the capture goes with it, and
// the program ends as after any close (CheckAHeldPressEndsWithTheWindow).
TEST_F(EmulatorProgram, AHeldPressEndsWithTheWindow) {
  CheckAHeldPressEndsWithTheWindow(84 + 120, 88 + 160, "standin: pen 120 160 1\n", "standin: pen 120 160 0\n");
}

// A failed assertion of the toolkit is written to the output; no box, the program goes on.
TEST_F(EmulatorProgram, AnAssertionIsWrittenAndTheProgramGoesOn) {
  CheckAnAssertionIsWrittenAndTheProgramGoesOn({userFile_}, 84 + 120, 88 + 160, "standin: pen 120 160 0\n");
}

TEST_F(EmulatorProgram, CloseRequestWaitsForAnOpenBox) {
  auto e = Start({userFile_});
  ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
  ASSERT_TRUE(Listening());
  std::string about;
  ASSERT_TRUE(e->PopupMenuCommand("a", [&] {
    about = VisibleWindows("^About KestroEmulator$").value_or("");
    return !about.empty();
  }));
  about = about.substr(0, about.find('\n'));
  EXPECT_EQ(platform::CloseIpcWindows("ZandorEmulator"), 1);
  EXPECT_EQ(e->Wait(700ms), -1);  // still running while its box is open
  Tool({"xdotool", "windowfocus", "--sync", about, "key", "Return"});
  EXPECT_EQ(e->Wait(), 0);
  EXPECT_TRUE(e->WaitForLog("standin: exit"));
}

TEST_F(EmulatorProgram, ReloadFromTheEditorAndTheEndOfTheRun) {
  const std::string first = platform::MakeHandoverFile();
  ASSERT_FALSE(first.empty());
  auto e = Start({first, "0"});
  ASSERT_TRUE(e->WaitForLog("standin: start " + first)) << e->Log();
  ASSERT_FALSE(e->MainWindow().empty());

  // The editor's side: find the emulator, then hand it the next file.
  ASSERT_TRUE(Listening());
  std::vector<platform::IpcBroadcastAnswer> answers = platform::BroadcastInitiate("ZandorEmulator", "RELOAD", kAnswerTimeoutMs);
  ASSERT_EQ(answers.size(), 1u);
  const std::string second = platform::MakeHandoverFile();
  ASSERT_TRUE(answers[0].connection->SendPath(second));
  ASSERT_TRUE(e->WaitForLog("standin: reload " + second)) << e->Log();
  EXPECT_FALSE(std::filesystem::exists(first));  // the old temporary file is gone

  // A path outside the hand-over folder is refused, and the user's file is never deleted.
  answers = platform::BroadcastInitiate("ZandorEmulator", "RELOAD", kAnswerTimeoutMs);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0].connection->SendPath(userFile_));
  ASSERT_TRUE(e->WaitForLog("refused to load " + userFile_)) << e->Log();
  EXPECT_TRUE(std::filesystem::exists(userFile_));
  EXPECT_TRUE(std::filesystem::exists(second));

  // "Transparent" is written at the end, whatever it was set to meanwhile.
  store_.SetDword(key_, "Transparent", 7);
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(Setting("Transparent"), SettingValue::Dword(1));
  EXPECT_FALSE(std::filesystem::exists(second));  // deleted at the end
}

TEST_F(EmulatorProgram, ReloadOverTheUsersChangedFileAsksFirst) {
  auto e = Start({userFile_});
  ASSERT_TRUE(e->WaitForLog("standin: start")) << e->Log();
  e->Keys({"a"});
  ASSERT_TRUE(e->WaitForLog("standin: char 97")) << e->Log();
  ASSERT_TRUE(Listening());
  auto answers = platform::BroadcastInitiate("ZandorEmulator", "reload", kAnswerTimeoutMs);
  ASSERT_EQ(answers.size(), 1u);
  const std::string handed = platform::MakeHandoverFile();
  ASSERT_TRUE(answers[0].connection->SendPath(handed));
  ASSERT_TRUE(e->AnswerBox());
  ASSERT_TRUE(e->WaitForLog("standin: reload " + handed)) << e->Log();
  const std::string log = e->Log();
  EXPECT_LT(log.find("standin: save " + userFile_), log.find("standin: reload " + handed)) << log;
  EXPECT_TRUE(std::filesystem::exists(userFile_));
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_FALSE(std::filesystem::exists(handed));
  EXPECT_TRUE(std::filesystem::exists(userFile_));
}

TEST_F(EmulatorProgram, PrintScreenSavesTheLcd) {
  auto e = Start({userFile_});
  ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
  e->Keys({"Print"});
  ASSERT_TRUE(e->AnswerBox());
  const std::string shot = home_.File("Pictures/KestroScreens/kestro0.bmp");
  for (auto end = std::chrono::steady_clock::now() + kDeadline; !std::filesystem::exists(shot) && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_EQ(Tool({"identify", "-format", "%w %h %z", shot}), "240 320 8");
  EXPECT_EQ(Tool({"convert", shot, "-format", "%[hex:p{200,4}] %[hex:p{120,150}]", "info:"}), "3366CC FFFFFF");
  EXPECT_EQ(CloseByRequest(*e), 0);

  // Without a pictures folder in the environment the user-dirs file would name one: a FIFO there
  // without a writer is not waited on, and the shot goes to the data folder.
  test::ScopedEnv noPictures("XDG_PICTURES_DIR", "");
  test::ScopedEnv data("XDG_DATA_HOME", home_.File("data"));
  std::filesystem::create_directories(home_.File("config"));
  const test::WriterlessFifo fifo(home_.File("config/user-dirs.dirs"));
  ASSERT_TRUE(fifo.ok());
  auto again = Start({userFile_});
  ASSERT_TRUE(again->WaitForLog("standin: tick 1")) << again->Log();
  again->Keys({"Print"});
  ASSERT_TRUE(again->AnswerBox()) << "the screenshot waited on the FIFO";
  const std::string inData = home_.File("data/kestro/KestroScreens/kestro0.bmp");
  for (auto end = std::chrono::steady_clock::now() + kDeadline; !std::filesystem::exists(inData) && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(std::filesystem::exists(inData));
  EXPECT_EQ(CloseByRequest(*again), 0);
}

// The configuration named on the command line: what cannot be opened is named
// at once and the window comes up all the same.
TEST_F(EmulatorProgram, AConfigurationThatCannotBeOpenedIsNamed) { CheckUnopenableConfigurationsAreNamed(); }

TEST_F(EmulatorProgram, FatalStartUps) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"The configuration path is too long", [] {}, {"/" + std::string(1023, 'p'), "0"}},
      {"No valid Fonts found", [this] { store_.WriteKey(key_, platform::SettingValues{}); }, {userFile_}},
      {"ZandorEmulator Needs Registry Values", [this] { std::filesystem::remove_all(home_.File("config")); },
       {userFile_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    auto e = Start(c.args);
    // The message stays open longer than the stand-in's first tick: nothing of the firmware runs
    // behind it.
    ASSERT_TRUE(Emulator::WaitForAWindow()) << e->Log();
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(e->AnswerBox()) << e->Log();
    EXPECT_EQ(e->Wait(), 255) << e->Log();
    EXPECT_NE(e->Log().find(c.what), std::string::npos) << e->Log();
    EXPECT_EQ(e->Log().find("standin: tick"), std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::exists(userFile_));
}

}  // namespace
}  // namespace kestro::emushell
