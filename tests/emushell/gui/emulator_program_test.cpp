// The KestroEmulator program under X (a virtual display of its own for each test program, so that
// tests running side by side and a person's desktop are never touched), driven as a person would:
// mouse and keys through xdotool, screenshots through ImageMagick (kept in the build folder), the
// editor's side of the reload handshake through the local IPC module. The stand-in System reports
// every input it gets on standard error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "kestro/common/image.h"
#include "kestro/emushell/art.h"
#include "kestro/emushell/session.h"
#include "kestro/platform/local_ipc.h"
#include "kestro/platform/settings_store.h"
#include "support/test_support.h"

#ifndef KESTRO_EMULATOR_PROGRAM
#error "KESTRO_EMULATOR_PROGRAM must name the KestroEmulator binary"
#endif

namespace kestro::emushell {
namespace {

using namespace std::chrono_literals;
using platform::SettingValue;

const std::string kScreenshots = std::string(KESTRO_BINARY_DIR) + "/tests/emushell/screenshots";

// ---- The display ----

// The virtual X display of the tests.
class XDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the tests
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1400x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) ::setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new XDisplay);

std::string Tool(const std::vector<std::string>& argv) {
  std::string out;
  test::RunProgram(argv, "", &out);
  return out;
}

// A screenshot of the whole screen, kept as a PNG and read back as RGB pixels.
struct Screen {
  int width = 0, height = 0;
  std::string rgb;
  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return MakeRgb(static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]), static_cast<uint8_t>(rgb[i + 2]));
  }
};

Screen TakeScreenshot(const std::string& name) {
  std::filesystem::create_directories(kScreenshots);
  const std::string png = kScreenshots + "/" + name + ".png";
  Tool({"import", "-window", "root", png});
  Screen s;
  std::istringstream size(Tool({"identify", "-format", "%w %h", png}));
  size >> s.width >> s.height;
  s.rgb = Tool({"convert", png, "-depth", "8", "rgb:-"});
  return s;
}

// Screenshots until the screen shows what is expected (a window may take a moment to paint), at most
// five seconds; the last one.
Screen WaitForScreen(const std::string& name, const std::function<bool(const Screen&)>& shown) {
  Screen s;
  for (int i = 0; i < 25; ++i) {
    s = TakeScreenshot(name);
    if (s.width > 0 && shown(s)) break;
    std::this_thread::sleep_for(200ms);
  }
  return s;
}

// ---- The program ----

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class Emulator {
 public:
  Emulator(const std::string& home, std::vector<std::string> args) : log_(home + "/emulator.log") {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      std::vector<std::string> argv{KESTRO_EMULATOR_PROGRAM};
      argv.insert(argv.end(), args.begin(), args.end());
      std::vector<char*> p;
      for (auto& a : argv) p.push_back(a.data());
      p.push_back(nullptr);
      ::execv(p[0], p.data());
      ::_exit(127);
    }
  }
  ~Emulator() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  std::string Log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The log without the stand-in's clock ticks, which may come between any two lines.
  std::string InputLog() const {
    std::istringstream in(Log());
    std::string out;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("standin: tick", 0) != 0) out += line + "\n";
    }
    return out;
  }
  bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout = 15s) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // The visible windows titled "ZandorEmulator", oldest first.
  static std::vector<std::string> Windows() {
    std::istringstream in(Tool({"xdotool", "search", "--onlyvisible", "--name", "^ZandorEmulator$"}));
    std::vector<std::string> ids;
    for (std::string id; in >> id;) ids.push_back(id);
    std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
    return ids;
  }
  std::string MainWindow() {
    for (int i = 0; i < 300 && main_.empty(); ++i) {
      auto ids = Windows();
      if (!ids.empty()) main_ = ids.front();
      else std::this_thread::sleep_for(50ms);
    }
    return main_;
  }
  static Geometry GeometryOf(const std::string& window) {
    std::istringstream in(Tool({"xdotool", "getwindowgeometry", "--shell", window}));
    Geometry g;
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int v = std::atoi(line.c_str() + eq + 1);
      if (key == "X") g.x = v;
      if (key == "Y") g.y = v;
      if (key == "WIDTH") g.width = v;
      if (key == "HEIGHT") g.height = v;
    }
    return g;
  }
  // Presses the left button at a point of the main window, holds it, lets it go.
  void Click(int x, int y) {
    Tool({"xdotool", "mousemove", "--window", MainWindow(), std::to_string(x), std::to_string(y),
         "mousedown", "1", "sleep", "0.15", "mouseup", "1"});
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"xdotool", "windowfocus", "--sync", MainWindow(), "key", "--delay", "60"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Tool(argv);
  }
  // Answers the open message box with Return (its default button: Yes or OK).
  bool AnswerBox(std::chrono::milliseconds timeout = 15s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      std::vector<std::string> ids = Windows();
      // The newest window that is not the main window.
      for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        const std::string& id = *it;
        if (id == main_ || (main_.empty() && ids.size() > 1 && it + 1 == ids.rend())) continue;
        Tool({"xdotool", "windowfocus", "--sync", id, "key", "Return"});
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Waits for the program to end; its exit status, or -1.
  int Wait(std::chrono::milliseconds timeout = 15s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string main_;
};

class EmulatorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import", "convert", "identify"}) {
      if (!test::HaveProgram(tool)) GTEST_SKIP() << tool << " is missing";
    }
    ASSERT_TRUE(std::getenv("DISPLAY")) << "the virtual display did not start";
    // The install step's settings key with its fonts.
    platform::SettingValues defaults;
    for (int i = 0; i < 6; ++i) {
      defaults["Font" + std::to_string(i)] = SettingValue::String("DejaVu Sans," + std::to_string(8 + 2 * i));
    }
    store_.Install(key_, defaults);
    userFile_ = home_.File("living room.kvf");
    test::WriteFileBytes(userFile_, {'K', 'V', 'F'});
  }

  std::unique_ptr<Emulator> Start(std::vector<std::string> args) {
    auto e = std::make_unique<Emulator>(home_.path(), std::move(args));
    return e;
  }

  // Waits until the emulator listens for the editor (its last step of the start-up).
  static bool Listening() {
    for (int i = 0; i < 300; ++i) {
      if (!platform::FindIpcWindows("ZandorEmulator").empty()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Asks the running emulator to close, as the editor does; its exit status.
  int CloseByRequest(Emulator& e) {
    EXPECT_TRUE(Listening());
    EXPECT_EQ(platform::CloseIpcWindows("ZandorEmulator"), 1);
    return e.Wait();
  }

  std::optional<SettingValue> Setting(const std::string& name) { return store_.Get(key_, name); }

  test::TempDir home_;
  test::TempDir runtime_;
  test::ScopedEnv homeEnv_{"HOME", home_.path()};
  test::ScopedEnv config_{"XDG_CONFIG_HOME", home_.File("config")};
  test::ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
  test::ScopedEnv pictures_{"XDG_PICTURES_DIR", home_.File("Pictures")};
  test::ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
  test::ScopedEnv ports_{"KESTRO_PORTS", home_.File("no-port")};
  platform::FileSettingsStore store_{home_.File("config") + "/kestro"};
  const std::string key_ = EmulatorSettingsKey();
  std::string userFile_;
};

constexpr Rgb kWhite = 0xFFFFFF;
constexpr Rgb kTitleBlue = 0x3366CC;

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
  const std::string log = e->InputLog();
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
    const Geometry g = Emulator::GeometryOf(e->MainWindow());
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
      EXPECT_FALSE(Tool({"xdotool", "search", "--onlyvisible", "--name", "^Hard Keys$"}).empty());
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
  Tool({"xdotool", "mousemove", "--window", e->MainWindow(), "200", "500", "click", "3", "sleep", "0.5",
        "key", "t"});
  Screen s = WaitForScreen("rectangle", [&](const Screen& sc) { return sc.At(g.x + 2, g.y + 2) == transparent; });
  EXPECT_EQ(s.At(g.x + 2, g.y + 2), transparent);
  // "&Window": the LCD alone with the menu bar, and the "Hard Keys" dialog.
  Tool({"xdotool", "mousemove", "--window", e->MainWindow(), "200", "500", "click", "3", "sleep", "0.5",
        "key", "w"});
  std::string dialog;
  for (int i = 0; i < 100 && dialog.empty(); ++i) {
    dialog = Tool({"xdotool", "search", "--onlyvisible", "--name", "^Hard Keys$"});
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(dialog.empty());
  dialog = dialog.substr(0, dialog.find('\n'));
  EXPECT_EQ(Emulator::GeometryOf(e->MainWindow()).width, 240);
  // Its "light" button (top left) presses key 9 while it is held.
  Tool({"xdotool", "mousemove", "--window", dialog, "20", "15", "mousedown", "1", "sleep", "0.2", "mouseup",
        "1"});
  ASSERT_TRUE(e->WaitForLog("standin: key 9 0")) << e->Log();
  EXPECT_NE(e->InputLog().find("standin: key 9 1\nstandin: key 9 0\n"), std::string::npos) << e->Log();
  // The shape chosen is kept in the settings at the end.
  EXPECT_EQ(CloseByRequest(*e), 0);
  EXPECT_EQ(Setting("Transparent"), SettingValue::Dword(0));
}

TEST_F(EmulatorProgram, CloseRequestWaitsForAnOpenBox) {
  auto e = Start({userFile_});
  ASSERT_TRUE(e->WaitForLog("standin: tick 1")) << e->Log();
  ASSERT_TRUE(Listening());
  Tool({"xdotool", "mousemove", "--window", e->MainWindow(), "200", "500", "click", "3", "sleep", "0.5", "key", "a"});
  std::string about;
  for (int i = 0; i < 100 && about.empty(); ++i) {
    about = Tool({"xdotool", "search", "--onlyvisible", "--name", "^About KestroEmulator$"});
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(about.empty());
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
  std::vector<platform::IpcBroadcastAnswer> answers = platform::BroadcastInitiate("ZandorEmulator", "RELOAD", 2000);
  ASSERT_EQ(answers.size(), 1u);
  const std::string second = platform::MakeHandoverFile();
  ASSERT_TRUE(answers[0].connection->SendPath(second));
  ASSERT_TRUE(e->WaitForLog("standin: reload " + second)) << e->Log();
  EXPECT_FALSE(std::filesystem::exists(first));  // the old temporary file is gone

  // A path outside the hand-over folder is refused, and the user's file is never deleted.
  answers = platform::BroadcastInitiate("ZandorEmulator", "RELOAD", 2000);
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
  auto answers = platform::BroadcastInitiate("ZandorEmulator", "reload", 2000);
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
  for (int i = 0; i < 100 && !std::filesystem::exists(shot); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(std::filesystem::exists(shot));
  EXPECT_EQ(Tool({"identify", "-format", "%w %h %z", shot}), "240 320 8");
  EXPECT_EQ(Tool({"convert", shot, "-format", "%[hex:p{200,4}] %[hex:p{120,150}]", "info:"}), "3366CC FFFFFF");
  EXPECT_EQ(CloseByRequest(*e), 0);
}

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
    ASSERT_TRUE(e->AnswerBox()) << e->Log();
    EXPECT_EQ(e->Wait(), 255) << e->Log();
    EXPECT_NE(e->Log().find(c.what), std::string::npos) << e->Log();
    EXPECT_EQ(e->Log().find("standin: tick"), std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::exists(userFile_));
}

}  // namespace
}  // namespace kestro::emushell
