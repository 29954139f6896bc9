#pragma once
// Driving an emulator program under X as a person would: a virtual display of its own for each test
// program (so that tests running side by side and a person's desktop are never touched), mouse and
// keys through xdotool, screenshots through ImageMagick (kept in the build folder), and the
// editor's side of the reload handshake through the local IPC module.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestro/common/image.h"
#include "kestro/emushell/session.h"
#include "kestro/platform/settings_store.h"
#include "support/own_display.h"
#include "support/test_support.h"

namespace kestro::emushell::gui_test {

// How long a wait for the program may last before the test fails: as long as the machine may need
// when it is busy with other tests and builds (a wait that succeeds ends as soon as its condition
// holds), yet well below the 900 s that ctest gives a program test (KESTRO_PROGRAM_TEST_PROPERTIES),
// so that a wait that gives up still says what it waited for before ctest would stop the test.
constexpr std::chrono::seconds kDeadline{240};
// The editor's side of the reload handshake in tests: every window answers or declines at once, so
// this only bounds a program that hangs.
constexpr int kAnswerTimeoutMs = 60000;

// The virtual X display of a test program: register it with ::testing::AddGlobalTestEnvironment.
// SetUp starts it and points DISPLAY at it; a test may start a second one of another size (and set
// DISPLAY back itself).
class XDisplay : public ::testing::Environment {
 public:
  explicit XDisplay(std::string size = "1600x1400x24") : size_(std::move(size)) {}
  void SetUp() override;
  void TearDown() override;
  const std::string& display() const { return display_->name(); }

 private:
  std::string size_;
  std::unique_ptr<test::OwnDisplay> display_;
};

// The title of the emulator's windows and the class its reload handshake answers to
// ("ZandorEmulator" unless a test program of another build sets it).
void SetEmulatorWindowTitle(const std::string& title);
const std::string& EmulatorWindowTitle();

// Runs a tool; its standard output.
std::string Tool(const std::vector<std::string>& argv);
using test::VisibleWindows;

// The program copied into an installed layout under `home`, as the install step leaves it:
// home/install/bin/NAME with the settings tool `settingsTool` (linked) beside it, and the settings
// files of the folder `settingsFiles` (the sources' resources/settings) in
// home/install/share/kestro/settings. A start-up refusal names the tool and the files beside the
// program it runs from. The copy's path; empty, with a failure, when it cannot be made.
std::string InstallProgramCopy(const std::string& program, const std::string& home, const std::string& settingsTool,
                               const std::string& settingsFiles);
// The indented line that follows the line `intro` in a program's output (a repair line as the
// program prints it), without its indent; empty when there is none.
std::string LineAfter(const std::string& log, const std::string& intro);
// Runs a line with sh, as a user types it; its exit status (its output goes to the test's output).
int RunShellLine(const std::string& line);

// A screenshot of the whole screen, kept as a PNG and read back as RGB pixels.
struct Screen {
  int width = 0, height = 0;
  std::string rgb;
  Rgb At(int x, int y) const;
};

Screen TakeScreenshot(const std::string& name);
// Screenshots until the screen shows what is expected (a window may take a moment to paint), at most
// about `seconds`; the last one.
Screen WaitForScreen(const std::string& name, const std::function<bool(const Screen&)>& shown,
                     int seconds = static_cast<int>(kDeadline.count()));

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where the running program (the newest Emulator, while its process lives) stands, kept in the
// screenshots folder under the test's name: the screen, every shown window's id, geometry and title
// and, where gdb is present, its threads' stacks. The files' names; empty when no program runs.
// Every wait of the driver that gives up keeps them and names them; so does Emulator::Wait when it
// sees that the program will not end (stopped at an assertion's box, or running on long after its
// window went), which it says at once.
std::string KeepWhereItStood();

// One run of an emulator program; its standard output and error go to <home>/emulator.log.
class Emulator {
 public:
  Emulator(const std::string& program, const std::string& home, std::vector<std::string> args);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  std::string Log() const;
  // The log without the lines that begin with `prefix`.
  std::string LogWithout(const std::string& prefix) const;
  bool WaitForLog(const std::string& text, std::chrono::milliseconds timeout = kDeadline) const;

  // The visible windows titled as the emulator's, oldest first; nullopt when the search gives no
  // answer.
  static std::optional<std::vector<std::string>> Windows();
  std::string MainWindow();
  // Waits until a window of the program is shown (its main window or a message box).
  static bool WaitForAWindow();
  static Geometry GeometryOf(const std::string& window);
  // Presses the left button at a point of the main window, holds it, lets it go.
  void Click(int x, int y);
  // Presses the left button at a point of the main window and keeps it down; Release lets it go
  // there. A hold between the two lasts as long as the test moves the held clock (Advance), once
  // it has seen that the program took the press.
  void Press(int x, int y);
  void Release();
  void Keys(const std::vector<std::string>& keys);
  // Opens the window's pop-up menu with the right button and presses `key` in it, until `done` holds
  // (a busy machine may open the menu after the key went): three tries, the first two of ten seconds,
  // the last one of kDeadline.
  bool PopupMenuCommand(const std::string& key, const std::function<bool()>& done);
  // Waits for the one box the program shows beside its main window (a question, a message): the
  // box's window id once exactly two windows are titled as the emulator's; empty, with a failure that
  // says what it waited for (or how the program ended), when none comes within the deadline.
  std::string QuestionBox();
  // Answers the open message box with Return (its default button: Yes or OK).
  bool AnswerBox(std::chrono::milliseconds timeout = kDeadline) { return AnswerBoxWith("Return", timeout); }
  // Answers the open message box with these keys (xdotool's names: "Escape" for Cancel, "alt+n" for No).
  bool AnswerBoxWith(const std::string& keys, std::chrono::milliseconds timeout = kDeadline);
  pid_t pid() const { return pid_; }
  // Waits for the program to end; its exit status, or -1. It fails at once, keeping where the
  // program stood, when the program cannot end by itself: a box of a failed assertion shows, or
  // its main window (once seen) has been gone for half a minute while the process runs.
  int Wait(std::chrono::milliseconds timeout = kDeadline);
  // True once the program has ended (it is then reaped: Wait gives its status at once). The waits
  // for what only a running program can do (a line in its log, its window, a box, a clock step)
  // end at once when it has ended, saying how it ended, rather than waiting out their deadline.
  bool Ended() const;

  // The program's clock, when the fixture holds it (EmulatorFixture::HoldClock): its timers fall
  // due only as the test moves it on. Advance moves it by `step` and waits until the program has
  // taken the step (the timers due by then have run); false, with a failure that says so, when
  // it does not within the deadline.
  bool Advance(std::chrono::milliseconds step);
  // The time the test has moved the held clock to, from the program's start.
  std::chrono::milliseconds ClockTime() const { return clock_; }

 private:
  std::string log_;
  // How the program ended, for a wait that it ended under ("exit status N", "killed by signal N").
  std::string HowItEnded() const;
  // Says that the program ended while a wait looked for `what`; false.
  bool EndedBefore(const std::string& what) const;

  pid_t pid_ = -1;
  mutable bool exited_ = false;
  mutable int status_ = 0;  // waitpid's status, once exited_
  std::string main_;
  std::string clockFile_;  // empty: the program runs on the wall clock
  std::chrono::milliseconds clock_{0};
};

// A home folder, settings, runtime folder and pictures folder of the test's own, the emulator's
// settings key as the install step makes it (with six fonts), no sound device and no serial port.
class EmulatorFixture : public ::testing::Test {
 protected:
  explicit EmulatorFixture(std::string program) : program_(std::move(program)) {}
  void SetUp() override;

  std::unique_ptr<Emulator> Start(std::vector<std::string> args);
  // The programs started from now on run on a clock the test holds (Emulator::Advance), each
  // from 0 at its start: a state that lasts a set time stays until the test moves the clock past it.
  void HoldClock();
  // Waits until the emulator listens for the editor (its last step of the start-up).
  static bool Listening();
  // Asks the running emulator to close, as the editor does; its exit status.
  int CloseByRequest(Emulator& e);
  // Runs the program once each with a FIFO without a writer (whose plain open would hold the
  // start-up for good), a folder and no file on the command line: the output names what could not
  // be opened at once (the example names the running program), the window comes up all the same,
  // and a close request ends the run.
  void CheckUnopenableConfigurationsAreNamed();
  std::optional<platform::SettingValue> Setting(const std::string& name);
  // Opens the question "Save changes to ...?" of the user's changed file: the exit question (the
  // pop-up menu's Close), or the reload question of a file handed over as the editor does (holding
  // `handedOverBytes`; its name in `handedOver`).
  void AskToSave(Emulator& e, bool reload, const std::vector<uint8_t>& handedOverBytes, std::string* handedOver);
  // One close at a time. The user's configuration `changed` (changed on the remote, so that the
  // end asks to save it), started by `start` up to its first view; then a box of the program: the
  // exit question (the pop-up menu's Close), the reload question (a file handed over as the editor
  // does) or the box of a save that failed; while it is up, a second close request (SIGTERM, or
  // the editor's close through the reload socket). The request waits for the answer: the output
  // says so and no second box opens; No or Yes ends the run with 0 (after the reload has run), No
  // leaves the file as it was, Yes writes it whole.
  using StartToFirstView = std::function<std::unique_ptr<Emulator>(const std::string& file)>;
  void CheckACloseWaitsForTheOpenBox(const std::vector<uint8_t>& changed, const StartToFirstView& start);
  // Only Yes saves. The user's configuration `changed`, started as above; the exit question or the
  // reload question "Save changes to FILE?" (Yes and No); Escape, or the close of the box's window as
  // a window manager's close box sends it (WM_DELETE_WINDOW): the box stays and the file keeps its
  // bytes; No then ends the run (or lets the reload go on, and the editor's close ends it) with the
  // file as it was.
  void CheckOnlyYesSaves(const std::vector<uint8_t>& changed, const StartToFirstView& start);
  // A press held on the main window at (x, y) (the LCD; the program reports it with `held`) while
  // the window is closed, each way: Alt+F4, SIGTERM, the editor's close. The firmware hears the
  // press end (`released`) before the end, no window but the main one shows, the program ends with
  // 0 and its output tells no failed assertion.
  void CheckAHeldPressEndsWithTheWindow(int x, int y, const std::string& held, const std::string& released);
  // No input once the close has begun. The user's configuration `changed`, started as above; the
  // exit question, answered No or Yes, and in the same queue of X events behind the answer a left
  // press on the skin (held until the end), or a right click there and then a click where its menu
  // would be: the window takes none of it (no capture, no menu) and the run ends with 0 within the
  // deadline, its output telling no failed assertion.
  // A failed assertion of the toolkit (KESTRO_TEST_ASSERT: the width of an image that holds none)
  // in a run of the program on `args`: one line "PROGRAM: wxWidgets assertion failed:" in
  // its output naming the toolkit's file and the function, no titled window but the main one, and the
  // program runs on: a click at (x, y) of the main window reaches the firmware (`clicked` in the
  // output) and the editor's close ends the run with 0.
  void CheckAnAssertionIsWrittenAndTheProgramGoesOn(const std::vector<std::string>& args, int x, int y,
                                                    const std::string& clicked);
  // `bytes` written to `file` (its folder made), then started as `start` does: the emulator once
  // its window shows and its reload socket listens, or null (with a failure said).
  std::unique_ptr<Emulator> StartOnFile(const std::string& file, const std::vector<uint8_t>& bytes,
                                        const StartToFirstView& start);
  void CheckNoInputOnceTheCloseHasBegun(const std::vector<uint8_t>& changed, const StartToFirstView& start);
  // A close while the pop-up menu is up. The user's configuration `changed`, started as above; the
  // menu opened with the right button on the skin; while it is up a close each way: SIGTERM, the
  // window manager's close (WM_DELETE_WINDOW), the editor's close through the reload socket. The
  // menu goes, the exit question follows, and its answer (No or Yes) ends the run with 0 within the
  // deadline: No leaves the file as it was, Yes writes it whole.
  void CheckACloseTakesDownThePopupMenu(const std::vector<uint8_t>& changed, const StartToFirstView& start);

  std::string program_;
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
  std::unique_ptr<test::ScopedEnv> clockEnv_;
};

}  // namespace kestro::emushell::gui_test
