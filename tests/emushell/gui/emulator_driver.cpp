/*
 * Runs an emulator program as a child process and operates it from GUI tests on an X display of
 * its own, through its log file, its windows, signals and the editor's IPC. An Emulator object
 * owns one run: its constructor forks, its waits poll against a steady-clock deadline, and its
 * destructor kills what still runs and searches the log for sanitizer reports. A wait that times
 * out goes through GaveUp or KeepWhereItStood, which save the program's state first. The fixture's
 * checks follow one path: start on a file, wait for window and IPC, raise a box or press, close,
 * then compare exit status, log and file bytes. The window title and the newest process id are
 * shared by the whole file, so one program at a time is expected.
 */
#include "emulator_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/platform/held_clock.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/platform/local_ipc.h"
#include "support/x_pixels.h"

namespace kestro::emushell::gui_test {

using namespace std::chrono_literals;
using platform::SettingValue;

namespace {

const std::string kScreenshots = std::string(KESTRO_BINARY_DIR) + "/tests/emushell/screenshots";
// Serves both as the window title to search for and as the name under which the program is looked
// up over IPC, so the two have to agree. Windows() puts it into a search pattern as it stands, so
// characters with a meaning in patterns would act as such.
std::string g_title = "ZandorEmulator";
// The program that runs now (the newest Emulator), whose state a wait that gives up keeps.
pid_t g_running = -1;

// How long the program may still run once its window has gone: it ends its threads and frees what
// it holds, which takes a moment, longer on a busy machine, never this long.
constexpr std::chrono::seconds kEndAfterWindow{30};

}  // namespace

// Keeps where the running program stands in the screenshots folder, named after the test and the
// test program's process (copies of a test that run side by side share the folder): the screen
// (gave-up-TEST-PID-N.png), every shown window's id, geometry and title (.windows) and, where gdb is
// present, its threads' stacks (.stacks). The files' names; empty when no program runs.
std::string KeepWhereItStood() {
  // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended but
  // has not been reaped still counts as existing.
  if (g_running <= 0 || ::kill(g_running, 0) != 0) return {};
  // Counts across the whole test process, so that a second wait giving up in the same test does
  // not overwrite the files of the first.
  static int n = 0;
  std::string name = "gave-up";
  if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
    name += std::string("-") + test->test_suite_name() + "." + test->name();
  }
  // Names of parameterised tests contain slashes, which would be taken as folders in the path:
  // "gave-up-All/Suite.Opens/0" becomes "gave-up-All_Suite.Opens_0".
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  name += "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
  TakeScreenshot(name);
  std::string files = kScreenshots + "/" + name + ".png";
  std::string windows;
  // The empty pattern takes in windows of any title, not just the program's. A search without an
  // answer becomes an empty list, and the .windows file is then written empty.
  std::istringstream ids(VisibleWindows("").value_or(""));
  for (std::string id; ids >> id;) {
    std::string title = Tool({"xdotool", "getwindowname", id});
    while (!title.empty() && title.back() == '\n') title.pop_back();
    const Geometry g = Emulator::GeometryOf(id);
    windows += id + " " + std::to_string(g.width) + "x" + std::to_string(g.height) + "+" + std::to_string(g.x) +
               "+" + std::to_string(g.y) + " '" + title + "'\n";
  }
  test::WriteFileBytes(kScreenshots + "/" + name + ".windows", std::vector<uint8_t>(windows.begin(), windows.end()));
  files += " " + kScreenshots + "/" + name + ".windows";
  if (test::HaveProgram("gdb")) {
    std::string stacks;
    // gdb attaches to the live process, prints and detaches. The limit of 120 seconds keeps a
    // debugger that hangs from holding up the test run in its turn.
    test::RunProgram({"timeout", "120", "gdb", "-batch", "-p", std::to_string(g_running), "-ex", "thread apply all bt"},
                     "", &stacks);
    test::WriteFileBytes(kScreenshots + "/" + name + ".stacks", std::vector<uint8_t>(stacks.begin(), stacks.end()));
    files += " " + kScreenshots + "/" + name + ".stacks";
  }
  return files;
}

// Every wait that gives up says what it waited for and how long, beside the test's own failure,
// and, while the program runs, where it stood (KeepWhereItStood).
void GaveUp(const std::string& what, std::chrono::milliseconds waited) {
  // Printing is all that happens here, no test failure is recorded: the caller returns false, an
  // empty string or -1, and the test's own assertion turns that into a failure.
  const std::string where = KeepWhereItStood();
  std::cerr << "gave up after " << std::chrono::duration_cast<std::chrono::seconds>(waited).count()
            << " s waiting for " << what << (where.empty() ? "" : "; where the program stood: " + where) << std::endl;
}

void SetEmulatorWindowTitle(const std::string& title) { g_title = title; }
const std::string& EmulatorWindowTitle() { return g_title; }

// ---- The display ----

void XDisplay::SetUp() {
  ::unsetenv("DISPLAY");  // never a person's desktop
  // Has to happen before any program is started or any screen is grabbed, since both find the
  // display through the environment.
  display_ = std::make_unique<test::OwnDisplay>(size_);
  display_->Export();
}

void XDisplay::TearDown() { display_.reset(); }

// Runs a command and returns what it printed. The exit status is dropped, so a command that failed
// shows only through its output, often an empty string, and callers have to cope with that.
std::string Tool(const std::vector<std::string>& argv) {
  std::string out;
  test::RunProgram(argv, "", &out);
  return out;
}

// Lays out install/bin and install/share under the home, with a copy of the program, a link to the
// settings tool and copies of the settings files. The copies may replace older ones but creating
// the link fails where one exists, so a home takes this once. The result is the path of the copy,
// or empty after a failure.
std::string InstallProgramCopy(const std::string& program, const std::string& home, const std::string& settingsTool,
                               const std::string& settingsFiles) {
  namespace fs = std::filesystem;
  const fs::path bin = fs::path(home) / "install/bin", share = fs::path(home) / "install/share/kestro/settings";
  std::error_code error;
  fs::create_directories(bin, error);
  fs::create_directories(share, error);
  const fs::path copy = bin / fs::path(program).filename();
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error);
  // From here on a step runs only while no error is set. Each filesystem call clears the error
  // code when it succeeds, so without the condition a later success would wipe out an earlier
  // failure.
  if (!error) fs::create_symlink(settingsTool, bin / "kestro-settings", error);
  for (const char* name : {"editor.defaults", "emulator.defaults", "grey_emulator.defaults", "link.defaults", "kestro.ini"}) {
    if (!error) fs::copy_file(fs::path(settingsFiles) / name, share / name, fs::copy_options::overwrite_existing, error);
  }
  EXPECT_FALSE(error) << "the installed layout under " << home << ": " << error.message();
  return error ? std::string() : copy.string();
}

// Returns the line that follows the intro, without its indent of two spaces, or an empty string
// when there is none. With the log "Kept in:\n  /tmp/a\nend" and the intro "Kept in:", the match
// is at 0, the text begins at 0 + 8 + 3 = 11 and the result is "/tmp/a".
std::string LineAfter(const std::string& log, const std::string& intro) {
  const size_t at = log.find(intro + "\n  ");
  if (at == std::string::npos) return std::string();
  const size_t begin = at + intro.size() + 3;
  // For a last line without a newline the search gives npos; the length is then far too large and
  // substr cuts it at the end of the log.
  return log.substr(begin, log.find('\n', begin) - begin);
}

int RunShellLine(const std::string& line) {
  std::string output;
  // The exec without a command redirects the shell itself, so errors of every command in the line
  // land in the captured output, in order with the rest.
  const int status = test::RunProgram({"/bin/sh", "-c", "exec 2>&1; " + line}, "", &output);
  std::cout << "$ " << line << "\n" << output;
  return status;
}

// ---- Screenshots ----

Rgb Screen::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;  // no colour of the screen
  // Pixels lie row by row, three bytes each: on a screen 100 wide, the point (5, 2) begins at byte
  // (2 * 100 + 5) * 3 = 615. The cast comes first so that the product is formed in size_t.
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  // Guards against a buffer shorter than the width and height promise, for example an incomplete
  // picture.
  if (i + 2 >= rgb.size()) return 0xFFFFFFFF;
  return MakeRgb(static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]), static_cast<uint8_t>(rgb[i + 2]));
}

namespace {

// The whole screen's pixels, straight from the X server (through shared memory where it offers it,
// no file, no process): a wait may look many times a second without keeping a processor busy. A
// connection of its own each time, to whichever display DISPLAY names now.
Screen GrabScreen() {
  Screen s;
  test::Connection connection(XOpenDisplay(nullptr));
  // Without a connection the Screen goes back as it was made. Users of a grab take a width of 0 or
  // less as "no picture" and neither judge nor store it.
  if (!connection.display) return s;
  test::NoteXErrors();
  test::Picture picture;
  if (!test::Capture(connection, DefaultRootWindow(connection.display), 0, 0, 0, 0, picture)) return s;
  s.width = picture.width;
  s.height = picture.height;
  s.rgb.assign(picture.rgb.begin(), picture.rgb.end());
  return s;
}

void KeepScreenshot(const Screen& s, const std::string& name) {
  // An empty grab leaves an earlier file of the same name untouched.
  if (s.width <= 0) return;
  std::filesystem::create_directories(kScreenshots);
  test::Picture picture;
  picture.width = s.width;
  picture.height = s.height;
  picture.rgb.assign(s.rgb.begin(), s.rgb.end());
  const std::string path = kScreenshots + "/" + name + ".png";
  FILE* file = std::fopen(path.c_str(), "wb");
  const bool written = file && test::WritePng(picture, file);
  // fclose is part of the check because buffered bytes may reach the disk only then, so a full
  // disk can show up this late. It stands first in the condition so that the file is closed even
  // when writing the picture failed.
  if ((file && std::fclose(file) != 0) || !written) std::cerr << "cannot keep the screenshot " << path << std::endl;
}

}  // namespace

// The picture is returned even when it could not be stored; a failure to store is only printed.
Screen TakeScreenshot(const std::string& name) {
  const Screen s = GrabScreen();
  KeepScreenshot(s, name);
  return s;
}

// Polls the screen without writing files (a busy machine still looks often enough to see short
// states such as the splash); the last look is kept as the screenshot.
Screen WaitForScreen(const std::string& name, const std::function<bool(const Screen&)>& shown, int seconds) {
  // Returns the last look whether or not it satisfied the condition, so the caller has to check
  // the result again. The loop looks at least once, even with a time of 0 seconds.
  Screen s;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool seen = false;
  do {
    s = GrabScreen();
    // A failed grab is never handed to the condition, which may therefore count on a picture with
    // pixels.
    if (s.width > 0 && shown(s)) {
      seen = true;
      break;
    }
    std::this_thread::sleep_for(100ms);
  } while (std::chrono::steady_clock::now() < end);
  // Comes before the last look is stored, and takes a fresh picture of its own. The two files can
  // differ when the screen changed in between.
  if (!seen) GaveUp("the screen of " + name + " (kept as its screenshot)", std::chrono::seconds(seconds));
  KeepScreenshot(s, name);
  return s;
}

// ---- The program ----

Emulator::Emulator(const std::string& program, const std::string& home, std::vector<std::string> args)
    : log_(home + "/emulator.log") {
  // The clock is held only when the variable is set and not empty. Otherwise the file name stays
  // empty, which Advance reports as a failure.
  if (const char* clock = std::getenv(platform::kTestClockVariable); clock && *clock) {
    clockFile_ = clock;
    // Each run's clock starts at 0; the program reports the time it reached beside the file.
    std::filesystem::remove(clockFile_ + ".now");
    // Written before the fork, so the program finds a time as soon as it looks. The report of an
    // earlier run is removed first: if that run had reached 5000 ms, the old report would satisfy
    // an Advance to 5000 at once.
    EXPECT_TRUE(platform::WriteFileAtomically(clockFile_, std::string("0\n")));
  }
  // A failed fork leaves -1 here, and the guards on a positive pid then keep kill and waitpid from
  // being called with it, where -1 would mean more than one process.
  pid_ = ::fork();
  g_running = pid_;
  // The child asks the kernel to kill it when its parent dies, so a crashed test leaves no program
  // behind. If the program cannot be executed, _exit leaves with 127, as a shell does, without
  // running the exit handlers inherited from the test.
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Each run truncates the log. Output and errors share this one open file and its position, so
    // they stand in the order in which they were written and do not overwrite each other.
    const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    // The pointers collected below point into these strings, so the vector must not grow or change
    // between filling the pointer list and execv.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> p;
    for (auto& a : argv) p.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    p.push_back(nullptr);
    ::execv(p[0], p.data());
    ::_exit(127);
  }
}

// Kills and reaps a program that still runs, and only then reads the log, which is complete by
// that time. A program that Ended() has already reaped is left alone, because the kernel may have
// given its number to another process.
Emulator::~Emulator() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // A newer Emulator may have been made before this one goes, as when a pointer is reassigned; its
  // process id must then stay.
  if (g_running == pid_) g_running = -1;
  // In a sanitizer build the program reports its faults in its log.
  const std::string log = Log();
  // Checked in the destructor so that every run is covered, also one whose test returned early at
  // a failed assertion.
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  EXPECT_EQ(log.find("runtime error:"), std::string::npos) << log;
}

// Reads the file from its start on each call, so the result grows while the program runs. A log
// that cannot be opened reads as empty.
std::string Emulator::Log() const {
  std::ifstream in(log_);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Emulator::LogWithout(const std::string& prefix) const {
  std::istringstream in(Log());
  std::string out;
  for (std::string line; std::getline(in, line);) {
    // Searching backwards from position 0 can match only at the line's start, so a line that has
    // the prefix further on is kept. A last line without a newline gains one.
    if (line.rfind(prefix, 0) != 0) out += line + "\n";
  }
  return out;
}

// Asks without blocking whether the child has ended. A child's status can be collected just once,
// so the first success stores it, and later calls answer from the stored values. After that the
// process id must not be signalled any more.
bool Emulator::Ended() const {
  int status = 0;
  if (!exited_ && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
    exited_ = true;
    status_ = status;
    if (g_running == pid_) g_running = -1;
  }
  return exited_;
}

// Means something only once Ended() has returned true, since that is what fills in the status.
std::string Emulator::HowItEnded() const {
  if (WIFEXITED(status_)) return "exit status " + std::to_string(WEXITSTATUS(status_));
  if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
  return "status " + std::to_string(status_);
}

// The result is always false, so that a wait can report the early end and fail in a single return
// statement.
bool Emulator::EndedBefore(const std::string& what) const {
  std::cerr << "the program ended (" << HowItEnded() << ") while the test waited for " << what << std::endl;
  return false;
}

// Searches the whole log each time, so a text written before the call counts as well. To wait for
// a second occurrence of the same line, a caller would need a text that differs.
bool Emulator::WaitForLog(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    // Whether it ended is asked first: a line written before the end is still found.
    const bool ended = Ended();
    if (Log().find(text) != std::string::npos) return true;
    if (ended) return EndedBefore("\"" + text + "\" in the program's log");
    std::this_thread::sleep_for(50ms);
  }
  GaveUp("\"" + text + "\" in the program's log", timeout);
  return false;
}

// Keeps two answers apart: nullopt means that the search itself gave no answer, an empty list that
// no window with the title is shown. Waits rely on this, so that a failed search is not taken for
// a closed window.
std::optional<std::vector<std::string>> Emulator::Windows() {
  const std::optional<std::string> found = VisibleWindows("^" + g_title + "$");
  if (!found) return std::nullopt;
  std::istringstream in(*found);
  std::vector<std::string> ids;
  for (std::string id; in >> id;) ids.push_back(id);
  // Sorted as numbers, because as text "12582913" would come before "4194305". The callers take
  // the lowest id as the main window and the highest as the newest box.
  std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
  return ids;
}

// Finds the main window once and remembers its id, which stays the answer even after the window
// has gone. It is empty when the program ended or the deadline passed without a window; a later
// call then searches again.
std::string Emulator::MainWindow() {
  for (const auto end = std::chrono::steady_clock::now() + kDeadline; main_.empty() && std::chrono::steady_clock::now() < end;) {
    const bool ended = Ended();
    const auto ids = Windows();
    // The lowest id is taken as the main window, so a box already open beside it does not get
    // mistaken for it. A box shown alone, before the main window, would be.
    if (ids && !ids->empty()) main_ = ids->front();
    else if (ended) {
      EndedBefore("a window titled " + g_title);
      return main_;
    } else {
      std::this_thread::sleep_for(50ms);
    }
  }
  if (main_.empty()) GaveUp("a window titled " + g_title, kDeadline);
  return main_;
}

// Goes by the title alone: it neither remembers an id nor notices that a program has ended, and
// then waits for the full deadline.
bool Emulator::WaitForAWindow() {
  for (const auto end = std::chrono::steady_clock::now() + kDeadline; std::chrono::steady_clock::now() < end;) {
    if (const auto ids = Windows(); ids && !ids->empty()) return true;
    std::this_thread::sleep_for(50ms);
  }
  GaveUp("a window titled " + g_title, kDeadline);
  return false;
}

// Reads the KEY=VALUE lines that xdotool prints: in "WIDTH=480" the sign is at 5 and the number
// begins at 6. Other keys are passed over, and for a window that no longer exists the result keeps
// its initial values.
Geometry Emulator::GeometryOf(const std::string& window) {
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

// The coordinates count from the main window's corner. Move, press, pause and release go out as
// one xdotool command, so the button is held for about 0.15 seconds however long starting a
// process takes.
void Emulator::Click(int x, int y) {
  Tool({"xdotool", "mousemove", "--window", MainWindow(), std::to_string(x), std::to_string(y), "mousedown", "1",
        "sleep", "0.15", "mouseup", "1"});
}

// Leaves the button down on the display until Release. The pressed state belongs to the X server
// and outlives the program, so each Press needs a Release, even after the program has ended.
void Emulator::Press(int x, int y) {
  Tool({"xdotool", "mousemove", "--window", MainWindow(), std::to_string(x), std::to_string(y), "mousedown", "1"});
}

void Emulator::Release() { Tool({"xdotool", "mouseup", "1"}); }

// Key events go to the window that has the focus, so the command first waits until the main window
// has it. The delay leaves 60 ms between keys.
void Emulator::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> argv{"xdotool", "windowfocus", "--sync", MainWindow(), "key", "--delay", "60"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  Tool(argv);
}

// Opens the menu with a right click and sends the command's key, in up to three tries with a
// longer pause each time for the menu to appear. The condition has to be one that only the command
// makes true, and one that stays true, as it is looked at every 100 ms.
bool Emulator::PopupMenuCommand(const std::string& key, const std::function<bool()>& done) {
  for (const char* pause : {"0.5", "1.5", "3"}) {
    Tool({"xdotool", "mousemove", "--window", MainWindow(), "200", "500", "click", "3", "sleep", pause, "key", key});
    // The last try waits as long as any wait.
    const auto end = std::chrono::steady_clock::now() + (std::string(pause) == "3" ? kDeadline : 10s);
    while (std::chrono::steady_clock::now() < end) {
      const bool ended = Ended();
      // Looked at after asking whether the program ended, so a command whose effect is that end
      // still counts as done.
      if (done()) return true;
      if (ended) return EndedBefore("the pop-up menu's command " + key + " to take effect");
      std::this_thread::sleep_for(100ms);
    }
    Tool({"xdotool", "key", "Escape"});  // a menu that opened too late
  }
  GaveUp("the pop-up menu's command " + key + " to take effect", kDeadline);
  return false;
}

// Returns the box shown beside the main window. Both carry the same title, so the box is
// recognised as the one of exactly two windows that is not the main one; with three windows the
// wait goes on.
std::string Emulator::QuestionBox() {
  const std::string main = MainWindow();
  if (main.empty()) return main;
  for (const auto end = std::chrono::steady_clock::now() + kDeadline; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(50ms)) {
    const bool ended = Ended();
    const auto ids = Windows();
    if (ids && ids->size() == 2) return (*ids)[0] == main ? (*ids)[1] : (*ids)[0];
    if (ended) {
      EndedBefore("a box beside the main window");
      return {};
    }
  }
  GaveUp("a box beside the main window", kDeadline);
  return {};
}

// Sends the keys to the newest box and returns true once that box has closed, so success says that
// the keys were taken and not merely sent.
bool Emulator::AnswerBoxWith(const std::string& keys, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    const bool ended = Ended();
    // No answer from the search: look again.
    const std::vector<std::string> ids = Windows().value_or(std::vector<std::string>{});
    // Windows still listed are tried even when the program has just ended; only an empty list
    // together with the end gives up early.
    if (ids.empty() && ended) return EndedBefore("a message box to answer with " + keys);
    // The newest window that is not the main window.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
      const std::string id = *it;
      // Passes over the main window. When its id was never asked for, the lowest of several ids
      // stands for it: of 10 and 20, 20 is answered and 10 skipped. A single window is then taken
      // for a box, which covers a message shown before the main window.
      if (id == main_ || (main_.empty() && ids.size() > 1 && it + 1 == ids.rend())) continue;
      // A box shown but not yet taking keys lets the first key pass: the key again while that same
      // box stays, after giving it a while to close.
      for (;;) {
        Tool({"xdotool", "windowfocus", "--sync", id, "key", keys});
        for (const auto again = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < again;) {
          const auto now = Windows();
          // Only a search that gave an answer without this id proves that the box closed. A search
          // without an answer says nothing, and the loop looks again.
          if (now && std::find(now->begin(), now->end(), id) == now->end()) return true;
          std::this_thread::sleep_for(50ms);
        }
        // Looked at only after a full round of five seconds, so the key goes out at least once and
        // the wait may run over its timeout by about that much.
        if (std::chrono::steady_clock::now() >= end) {
          GaveUp("the message box " + id + " to close after " + keys, timeout);
          return false;
        }
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  GaveUp("a message box of the program", timeout);
  return false;
}

// Returns the program's exit status, or -1 when a signal killed it, it is stuck or the time ran
// out. Exit statuses lie between 0 and 255, so -1 cannot be confused with one.
int Emulator::Wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  bool gone = false;  // the main window was not shown at the last look, since `goneSince`
  std::chrono::steady_clock::time_point goneSince{};
  // Fails at once, with where the program stood, when it cannot end by itself any more.
  auto stuck = [&](const std::string& why) {
    const std::string where = KeepWhereItStood();
    // Records a test failure itself, unlike the timeout at the end, which only prints and leaves
    // the judgement of -1 to the caller.
    ADD_FAILURE() << "the program runs on, " << why << (where.empty() ? "" : "; where it stood: " + where);
    return -1;
  };
  for (int look = 0; std::chrono::steady_clock::now() < end; ++look) {
    if (Ended()) return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    // Every half second: a box of a failed assertion holds the program; a window gone long ago
    // while the process runs says it will not end.
    if (look % 10 == 0) {
      if (const auto all = VisibleWindows("")) {
        std::istringstream ids(*all);
        for (std::string id; ids >> id;) {
          std::string title = Tool({"xdotool", "getwindowname", id});
          while (!title.empty() && title.back() == '\n') title.pop_back();
          std::string lower = title;
          // The title is compared in lower case, on a copy, so that the failure can quote it as
          // shown. The lambda takes unsigned char because tolower is undefined for negative
          // values, which bytes above 127 may have as plain char.
          std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
          if (lower.find("assert") != std::string::npos || lower.find("debug alert") != std::string::npos) {
            return stuck("stopped at an assertion box titled '" + title + "'");
          }
        }
      }
      // Possible only when the test has asked for the main window before; without its id, a
      // vanished window cannot be noticed and the timeout alone decides.
      if (!main_.empty()) {
        const auto ids = Windows();
        // A search without an answer neither starts the count nor stops it; the last known state
        // stands until the next look.
        if (ids && std::find(ids->begin(), ids->end(), main_) == ids->end()) {
          // The time is set only at the first look that misses the window, so the 30 seconds run
          // from there and not from the latest look. A window that shows again ends the count.
          if (!gone) goneSince = std::chrono::steady_clock::now();
          gone = true;
          if (std::chrono::steady_clock::now() - goneSince > kEndAfterWindow) {
            return stuck("its window " + main_ + " gone for " + std::to_string(kEndAfterWindow.count()) + " s");
          }
        } else if (ids) {
          gone = false;
        }
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  GaveUp("the program to end (its log follows the failure)", timeout);
  return -1;
}

// Moves the held clock on and returns once the program reports that it has arrived, so what the
// program does at that time can be checked right after. Needs a program started with the clock
// held.
bool Emulator::Advance(std::chrono::milliseconds step) {
  if (clockFile_.empty()) {
    ADD_FAILURE() << "Advance: the program's clock is not held (EmulatorFixture::HoldClock)";
    return false;
  }
  // The file holds the total since the start, not the step: after steps of 500 and 250 it says
  // 750. The total moves on even when the wait below fails.
  clock_ += step;
  const std::string time = std::to_string(clock_.count());
  EXPECT_TRUE(platform::WriteFileAtomically(clockFile_, time + "\n"));
  std::string reached;
  for (const auto end = std::chrono::steady_clock::now() + kDeadline; std::chrono::steady_clock::now() < end;) {
    const bool ended = Ended();
    // Opened anew at each look, because a stream that has met the end or a missing file would not
    // see what is written later.
    std::ifstream in(clockFile_ + ".now");
    // The report must be exactly the time asked for; an earlier time means that the program is
    // still on its way.
    if (std::getline(in, reached) && reached == time) return true;
    if (ended) {
      ADD_FAILURE() << "the program ended (" << HowItEnded() << ") before it took its clock to " << time << " ms";
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  const std::string where = KeepWhereItStood();
  ADD_FAILURE() << "the program did not take its clock to " << time << " ms within " << kDeadline.count()
                << " s (it reported " << (reached.empty() ? std::string("nothing") : reached + " ms") << ")"
                << (where.empty() ? "" : "; where it stood: " + where);
  return false;
}

// ---- The fixture ----

void EmulatorFixture::SetUp() {
  // A machine without these programs skips the tests instead of failing them. The skip returns
  // from SetUp at once, so nothing is installed in the store.
  for (const char* tool : {"Xvfb", "xdotool", "import", "convert", "identify"}) {
    if (!test::HaveProgram(tool)) GTEST_SKIP() << tool << " is missing";
  }
  ASSERT_TRUE(std::getenv("DISPLAY")) << "the virtual display did not start";
  // The install step's settings key with its fonts.
  platform::SettingValues defaults;
  // Six fonts with sizes in steps of two: index 0 gives "DejaVu Sans,8", index 3 gives "DejaVu
  // Sans,14" and index 5 gives "DejaVu Sans,18".
  for (int i = 0; i < 6; ++i) {
    defaults["Font" + std::to_string(i)] = SettingValue::String("DejaVu Sans," + std::to_string(8 + 2 * i));
  }
  store_.Install(key_, defaults);
}

// Has to be called before Start, because the Emulator's constructor reads the variable and the
// child inherits it. A second call changes nothing.
void EmulatorFixture::HoldClock() {
  if (!clockEnv_) clockEnv_ = std::make_unique<test::ScopedEnv>(platform::kTestClockVariable, home_.File("clock"));
}

// Every run in a fixture writes to the same log in the home folder, so a second Start empties the
// log that an earlier Emulator still reads.
std::unique_ptr<Emulator> EmulatorFixture::Start(std::vector<std::string> args) {
  return std::make_unique<Emulator>(program_, home_.path(), std::move(args));
}

// Waits until the program can be found over IPC. This is a separate step from its window being
// shown, and a request sent before it would reach nobody.
bool EmulatorFixture::Listening() {
  for (const auto end = std::chrono::steady_clock::now() + kDeadline; std::chrono::steady_clock::now() < end;) {
    if (!platform::FindIpcWindows(g_title).empty()) return true;
    std::this_thread::sleep_for(50ms);
  }
  GaveUp("the program to listen for the editor as " + g_title, kDeadline);
  return false;
}

// Starts the program on a pipe, on a folder and on nothing. Each time it has to log its message,
// come up with a window all the same and close with status 0.
void EmulatorFixture::CheckUnopenableConfigurationsAreNamed() {
  const std::string fifo = home_.File("pipe.kvf"), folder = home_.File("folder.kvf");
  // Opening a pipe for reading normally blocks until somebody writes. Nobody does here, so a
  // program that simply opened the file would hang and the wait for its message would fail.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string program = std::filesystem::path(program_).filename().string();
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{fifo}, "the configuration is not loaded: " + fifo + ": not a regular file\n"},
      {{folder}, "the configuration is not loaded: " + folder + ": not a regular file\n"},
      {{}, "on the command line, for example " + program + " my.kvf\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    auto e = Start(c.args);
    ASSERT_TRUE(e->WaitForLog(c.said)) << e->Log();
    ASSERT_TRUE(e->WaitForLog("standin: start")) << e->Log();
    EXPECT_FALSE(e->MainWindow().empty());
    EXPECT_EQ(CloseByRequest(*e), 0);
  }
}

// Ends the run the way the editor does and returns the exit status. Exactly one program must
// answer to the title; a count of 2 would mean that another one was listening as well.
int EmulatorFixture::CloseByRequest(Emulator& e) {
  EXPECT_TRUE(Listening());
  EXPECT_EQ(platform::CloseIpcWindows(g_title), 1);
  return e.Wait();
}

// Brings up the question whether to save, either by handing over a file for reload or by the
// pop-up menu's command. It returns nothing because fatal assertions need a void function; callers
// wrap it in ASSERT_NO_FATAL_FAILURE, or they would run on after a failure.
void EmulatorFixture::AskToSave(Emulator& e, bool reload, const std::vector<uint8_t>& handedOverBytes,
                                std::string* handedOver) {
  if (reload) {
    *handedOver = platform::MakeHandoverFile();
    ASSERT_FALSE(handedOver->empty());
    test::WriteFileBytes(*handedOver, handedOverBytes);
    // One answer is required, so that the path goes to the program under test and to no second
    // listener.
    std::vector<platform::IpcBroadcastAnswer> answers =
        platform::BroadcastInitiate(g_title, platform::kReloadTopic, kAnswerTimeoutMs);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].connection->SendPath(*handedOver));
  } else {
    // The command has taken effect when a second window with the program's title appears, which is
    // the question.
    ASSERT_TRUE(e.PopupMenuCommand("c", [] {
      const auto ids = Emulator::Windows();
      return ids && ids->size() > 1;
    })) << e.Log();
  }
}

// Writes the file, starts the program on it and hands it over only when its window is shown and it
// listens. Otherwise the result is null, and the program is killed as the local pointer goes.
std::unique_ptr<Emulator> EmulatorFixture::StartOnFile(const std::string& file, const std::vector<uint8_t>& bytes,
                                                        const StartToFirstView& start) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  test::WriteFileBytes(file, bytes);
  std::unique_ptr<Emulator> e = start(file);
  const bool shown = e && !e->MainWindow().empty();
  EXPECT_TRUE(shown) << (e ? e->Log() : std::string());
  // Without a window the wait for IPC is left out, which saves a second deadline; the expectation
  // below then adds no second failure for the same cause.
  const bool listening = shown && Listening();
  EXPECT_TRUE(!shown || listening) << "the reload socket";
  return listening ? std::move(e) : nullptr;
}

// Checks that Escape and the box's close button neither save nor answer the question, for the exit
// and the reload question. The bytes on disk are compared before and after the real answer.
void EmulatorFixture::CheckOnlyYesSaves(const std::vector<uint8_t>& changed, const StartToFirstView& start) {
  const struct {
    const char* name;
    bool reload;
    bool escape;  // else the box's close (WM_DELETE_WINDOW)
  } cases[] = {
      {"exit question, Escape", false, true},
      {"exit question, close box", false, false},
      {"reload question, Escape", true, true},
      {"reload question, close box", true, false},
  };
  const std::string file = home_.File("configs/living room.kvf");
  const std::string closeTool = std::string(KESTRO_BINARY_DIR) + "/tests/kestro-close-window";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Emulator> e = StartOnFile(file, changed, start);
    ASSERT_TRUE(e);
    std::string handedOver;
    ASSERT_NO_FATAL_FAILURE(AskToSave(*e, c.reload, changed, &handedOver));
    const std::string box = e->QuestionBox();
    ASSERT_FALSE(box.empty()) << "the question's window";
    // Escape, or the close box; then No, through the same queue of X events: the box that takes No
    // has stayed up after what came before.
    if (c.escape) {
      Tool({"xdotool", "windowfocus", "--sync", box, "key", "Escape"});
    } else {
      ASSERT_EQ(test::RunProgram({closeTool, box}, "", nullptr), 0);
    }
    EXPECT_EQ(test::ReadFileBytes(file), changed) << "the file as it was";
    // Succeeds only if a box is still there to close, which is what shows that Escape or the close
    // before it did not dismiss the question.
    ASSERT_TRUE(e->AnswerBoxWith("alt+n")) << "the question stays after it: " << e->Log();
    // The exit question's No ends the run; after the reload question's the file handed over is
    // loaded, and the editor's close ends the run.
    EXPECT_EQ(c.reload ? CloseByRequest(*e) : e->Wait(), 0) << e->Log();
    EXPECT_EQ(test::ReadFileBytes(file), changed) << "the file as it was";
    if (!handedOver.empty()) {
      EXPECT_FALSE(std::filesystem::exists(handedOver)) << "the handed-over file goes at the end";
    }
    // The program goes before its folder does, so nothing of this case still runs when the next
    // one writes the file again.
    e.reset();
    std::filesystem::remove_all(home_.File("configs"));
  }
}

// Presses the button at a point, leaves it down and closes the program in three ways. Each time
// the log must contain the release text although no button came up, which shows that the program
// ended the press itself.
void EmulatorFixture::CheckAHeldPressEndsWithTheWindow(int x, int y, const std::string& held,
                                                       const std::string& released) {
  enum class Close { kAltF4, kSignal, kEditor };
  const struct {
    const char* name;
    Close close;
  } cases[] = {{"Alt+F4", Close::kAltF4}, {"SIGTERM", Close::kSignal}, {"the editor's close", Close::kEditor}};
  const std::string file = home_.File("held.kvf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes(file, {'K', 'V', 'F'});
    std::unique_ptr<Emulator> e = Start({file});
    ASSERT_TRUE(Listening()) << e->Log();
    const std::string main = e->MainWindow();
    ASSERT_FALSE(main.empty()) << e->Log();
    e->Press(x, y);
    // The close is sent only after the log shows the press as held; sent sooner, it could overtake
    // the press and the case would test nothing.
    ASSERT_TRUE(e->WaitForLog(held)) << e->Log();
    switch (c.close) {
      case Close::kAltF4:
        e->Keys({"alt+F4"});
        break;
      case Close::kSignal:
        ASSERT_EQ(::kill(e->pid(), SIGTERM), 0);
        break;
      case Close::kEditor:
        ASSERT_EQ(platform::CloseIpcWindows(g_title), 1);
        break;
    }
    const int status = e->Wait();
    // What shows when the program did not end (an assertion's box): the titles of the windows.
    std::string shown;
    // Collected before the release and the expectations, while a box that holds the program is
    // still on the screen.
    if (status != 0) {
      std::istringstream ids(VisibleWindows("").value_or(""));
      for (std::string id; ids >> id;) shown += Tool({"xdotool", "getwindowname", id});
    }
    // Comes only after the end of the program, so that the release cannot be what ended the press.
    // It is still needed, because the button would otherwise be down on the display for the next
    // case.
    e->Release();
    EXPECT_EQ(status, 0) << "windows shown:\n" << shown << e->Log();
    const std::string log = e->Log();
    EXPECT_NE(log.find(released), std::string::npos) << log;
    // Without its first letter the word matches both "Assert" and "assert".
    EXPECT_EQ(log.find("ssert"), std::string::npos) << log;
    EXPECT_EQ(test::ReadFileBytes(file), (std::vector<uint8_t>{'K', 'V', 'F'}));
  }
}

// Sends a close request while a box is open. The program has to log that the request waits, show
// no second box, and end with status 0 once the open box is answered, without a further request.
void EmulatorFixture::CheckACloseWaitsForTheOpenBox(const std::vector<uint8_t>& changed, const StartToFirstView& start) {
  enum class Box { kExitQuestion, kReloadQuestion, kFailedSave };
  enum class Request { kSignal, kEditor };
  const struct {
    const char* name;
    Box box;
    Request request;
    bool yes;
  } cases[] = {
      {"exit question, SIGTERM, No", Box::kExitQuestion, Request::kSignal, false},
      {"exit question, SIGTERM, Yes", Box::kExitQuestion, Request::kSignal, true},
      {"exit question, the editor's close, No", Box::kExitQuestion, Request::kEditor, false},
      {"exit question, the editor's close, Yes", Box::kExitQuestion, Request::kEditor, true},
      // The reload question is asked while the program takes the editor's message: a close the
      // editor sends then is read after the answer, so the signal is what comes in between.
      {"reload question, SIGTERM, No", Box::kReloadQuestion, Request::kSignal, false},
      {"reload question, SIGTERM, Yes", Box::kReloadQuestion, Request::kSignal, true},
      {"failed save, SIGTERM, No", Box::kFailedSave, Request::kSignal, false},
      {"failed save, the editor's close, No", Box::kFailedSave, Request::kEditor, false},
  };
  const std::string waits = "close requested: it waits for the answer of the open box\n";
  const std::string folder = home_.File("configs"), away = home_.File("configs.away");
  const std::string file = folder + "/living room.kvf";
  // The boxes over the main window; -1 when the search gives no answer or no window is shown.
  auto boxes = [] {
    const auto ids = Emulator::Windows();
    // One window of the title is the main one, so two windows give 1 box and none gives -1.
    // Conditions of the form boxes() > 0 are therefore false while nothing is known.
    return ids ? static_cast<long>(ids->size()) - 1 : -1L;
  };
  auto waitFor = [](const std::function<bool()>& holds, const std::string& what) {
    for (const auto end = std::chrono::steady_clock::now() + kDeadline; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(50ms)) {
      if (holds()) return true;
    }
    GaveUp(what, kDeadline);
    return false;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Emulator> e = StartOnFile(file, changed, start);
    ASSERT_TRUE(e);
    std::string handedOver;
    if (c.box == Box::kFailedSave) {
      // The folder turns into a regular file: the save fails, for root too.
      std::filesystem::rename(folder, away);
      test::WriteFileBytes(folder, {'x'});
    }
    ASSERT_NO_FATAL_FAILURE(AskToSave(*e, c.box == Box::kReloadQuestion, changed, &handedOver));
    if (c.box == Box::kFailedSave) {
      ASSERT_TRUE(e->AnswerBox()) << e->Log();  // Yes: the save fails, and its box follows
      // The number of boxes alone would not do, since the question just answered may still be
      // counted; the log line tells that the save has been tried and has failed.
      ASSERT_TRUE(waitFor([&] { return boxes() > 0 && e->Log().find("could not be saved") != std::string::npos; },
                          "the box of the failed save"))
          << e->Log();
    } else {
      ASSERT_TRUE(waitFor([&] { return boxes() > 0; }, "the question")) << e->Log();
    }

    if (c.request == Request::kSignal) {
      ASSERT_EQ(::kill(e->pid(), SIGTERM), 0);
    } else {
      ASSERT_EQ(platform::CloseIpcWindows(g_title), 1);
    }
    // A second box ends the wait too, so that a program which wrongly opens one is reported at
    // once by the two checks below instead of after the whole deadline.
    ASSERT_TRUE(waitFor([&] { return e->Log().find(waits) != std::string::npos || boxes() > 1; },
                        "the close request to be taken"))
        << e->Log();
    EXPECT_EQ(boxes(), 1L) << "one box at a time";
    ASSERT_NE(e->Log().find(waits), std::string::npos) << e->Log();

    ASSERT_TRUE(c.yes ? e->AnswerBox() : e->AnswerBoxWith("alt+n")) << e->Log();
    EXPECT_EQ(e->Wait(), 0) << e->Log();
    // The real folder is put back before the file is read; until then its path leads nowhere.
    if (c.box == Box::kFailedSave) {
      std::filesystem::remove(folder);
      std::filesystem::rename(away, folder);
    }
    const std::vector<uint8_t> saved = test::ReadFileBytes(file);
    if (c.yes) {
      // The size at 40 and the CRC-16 of the image behind it, all of the file.
      ASSERT_GE(saved.size(), 64u);
      // The four bytes at 40 hold the size in big-endian order, without the checksum: a file of
      // 1026 bytes says 1024 there and has its CRC in bytes 1024 and 1025. The check for 64 bytes
      // above keeps this read inside the buffer.
      const uint32_t size = ReadBE32(&saved[40]);
      EXPECT_EQ(saved.size(), size + 2u);
      EXPECT_EQ(saved.size(), changed.size());
      // The size comes from the file itself, so the CRC is computed only when it fits; a wrong
      // size would read past the buffer.
      if (saved.size() == size + 2u) {
        EXPECT_EQ(ReadBE16(&saved[size]), Crc16(saved.data(), size));
      }
    } else {
      EXPECT_EQ(saved, changed) << "the file as it was";
    }
    if (!handedOver.empty()) {
      EXPECT_FALSE(std::filesystem::exists(handedOver)) << "the handed-over file goes at the end";
    }
    EXPECT_EQ(e->Log().find("EXCEPTION"), std::string::npos) << e->Log();
    e.reset();
    std::filesystem::remove_all(folder);
  }
}

// Has the program meet a failed toolkit assertion at its start. It must log it once, in a line
// that begins with the program's name, show no box for it, and still react to a click and close
// normally.
void EmulatorFixture::CheckAnAssertionIsWrittenAndTheProgramGoesOn(const std::vector<std::string>& args, int x, int y,
                                                                   const std::string& clicked) {
  std::unique_ptr<Emulator> e;
  {
    // The variable needs to be set only while the child is forked, which copies the environment.
    // The inner scope removes it again, so later programs of this test process start without it.
    test::ScopedEnv assertion("KESTRO_TEST_ASSERT", "1");
    e = Start(args);
  }
  const std::string said = "wxWidgets assertion failed: ";
  ASSERT_TRUE(e->WaitForLog(said)) << e->Log();
  ASSERT_TRUE(Listening()) << e->Log();
  // The log is copied only after the program listens, so that a second assertion during the start
  // would be in it as well.
  const std::string log = e->Log();
  const size_t at = log.find(said);
  const std::string program = std::filesystem::path(program_).filename().string();
  // Cuts out the whole line around the match: it begins after the newline before it, or at 0 when
  // the match is in the log's first line.
  const size_t begins = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
  const std::string line = log.substr(begins, log.find('\n', at) - begins);
  EXPECT_EQ(line.rfind(program + ": " + said, 0), 0u) << line;
  EXPECT_NE(line.find("image.cpp("), std::string::npos) << line;
  EXPECT_NE(line.find("GetWidth(): \"IsOk()\": invalid image"), std::string::npos) << line;
  EXPECT_EQ(log.find(said, at + 1), std::string::npos) << "one assertion: " << log;
  // No window of a title but the main one: the toolkit's box would have come before the line.
  const std::string main = e->MainWindow();
  std::istringstream ids(VisibleWindows("").value_or(""));
  for (std::string id; ids >> id;) {
    std::string title = Tool({"xdotool", "getwindowname", id});
    while (!title.empty() && title.back() == '\n') title.pop_back();
    // Untitled windows are let through; a box of the toolkit would carry a title.
    if (id != main && !title.empty()) ADD_FAILURE() << "a window titled \"" << title << "\" is shown";
  }
  e->Click(x, y);
  EXPECT_TRUE(e->WaitForLog(clicked)) << e->Log();
  EXPECT_EQ(CloseByRequest(*e), 0) << e->Log();
}

// Sends a mouse press or a menu click directly behind the answer to the exit question. The
// program, already closing, must not act on it: it ends with status 0, logs no assertion and
// leaves a file of the same size.
void EmulatorFixture::CheckNoInputOnceTheCloseHasBegun(const std::vector<uint8_t>& changed,
                                                        const StartToFirstView& start) {
  enum class Input { kLeftPress, kRightClickAndMenuClick };
  const struct {
    const char* name;
    bool yes;
    Input input;
  } cases[] = {
      {"No, then a left press", false, Input::kLeftPress},
      {"No, then a right click and a click in its menu", false, Input::kRightClickAndMenuClick},
      {"Yes, then a left press", true, Input::kLeftPress},
      {"Yes, then a right click and a click in its menu", true, Input::kRightClickAndMenuClick},
  };
  const std::string file = home_.File("configs/living room.kvf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Emulator> e = StartOnFile(file, changed, start);
    ASSERT_TRUE(e);
    std::string unused;
    ASSERT_NO_FATAL_FAILURE(AskToSave(*e, false, changed, &unused));
    const std::string box = e->QuestionBox();
    ASSERT_FALSE(box.empty()) << "the question's window";
    // The box moves right of the main window, so that the skin's point lies under no box.
    const Geometry main = Emulator::GeometryOf(e->MainWindow());
    // Screen coordinates, unlike those of Click: a main window at (100, 50) gives the point (300,
    // 550).
    const int x = main.x + 200, y = main.y + 500;
    Tool({"xdotool", "windowmove", "--sync", box, std::to_string(main.x + main.width + 20), std::to_string(main.y)});
    const Geometry moved = Emulator::GeometryOf(box);
    // The position is read back because a window may end up elsewhere than asked. A box over the
    // point would catch the click meant for the main window.
    ASSERT_FALSE(x >= moved.x && x < moved.x + moved.width && y >= moved.y && y < moved.y + moved.height)
        << "the box lies over the skin's point";
    // The program stopped while the answer and the input go out: it meets them in this order, the
    // input right behind the answer.
    Tool({"xdotool", "windowfocus", "--sync", box});
    ASSERT_EQ(::kill(e->pid(), SIGSTOP), 0);
    Tool({"xdotool", "key", c.yes ? "Return" : "alt+n"});
    if (c.input == Input::kLeftPress) {
      Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
    } else {
      Tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "3"});
    }
    // While the program is stopped, the X server goes on queueing its events; from here it reads
    // the answer and the input in one go.
    ASSERT_EQ(::kill(e->pid(), SIGCONT), 0);
    if (c.input == Input::kRightClickAndMenuClick) {
      // Where the menu opens (its corner at the pointer), once it would be up.
      std::this_thread::sleep_for(1s);
      Tool({"xdotool", "mousemove", std::to_string(x + 20), std::to_string(y + 12), "click", "1"});
    }
    const int status = e->Wait();
    // After the end, for the display's sake: a button left down would carry over into the next
    // case.
    if (c.input == Input::kLeftPress) e->Release();
    EXPECT_EQ(status, 0) << e->Log();
    EXPECT_EQ(e->Log().find("ssert"), std::string::npos) << e->Log();
    EXPECT_EQ(test::ReadFileBytes(file).size(), changed.size());
    if (!c.yes) {
      EXPECT_EQ(test::ReadFileBytes(file), changed) << "the file as it was";
    }
    e.reset();
    std::filesystem::remove_all(home_.File("configs"));
  }
}

// Closes the program in three ways while its pop-up menu is open. That the menu gave way is seen
// from what follows: the exit question appears, takes its key, and the program ends with status 0.
void EmulatorFixture::CheckACloseTakesDownThePopupMenu(const std::vector<uint8_t>& changed,
                                                        const StartToFirstView& start) {
  enum class Close { kSignal, kWindowManager, kEditor };
  const struct {
    const char* name;
    Close close;
    bool yes;
  } cases[] = {
      {"SIGTERM, No", Close::kSignal, false},
      {"SIGTERM, Yes", Close::kSignal, true},
      {"the window manager's close, No", Close::kWindowManager, false},
      {"the window manager's close, Yes", Close::kWindowManager, true},
      {"the editor's close, No", Close::kEditor, false},
      {"the editor's close, Yes", Close::kEditor, true},
  };
  const std::string file = home_.File("configs/living room.kvf");
  const std::string closeTool = std::string(KESTRO_BINARY_DIR) + "/tests/kestro-close-window";
  // The shown windows, one id a line; empty when the search gives no answer.
  auto shown = [] {
    std::set<std::string> ids;
    std::istringstream list(VisibleWindows("").value_or(""));
    for (std::string id; list >> id;) ids.insert(id);
    return ids;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Emulator> e = StartOnFile(file, changed, start);
    ASSERT_TRUE(e);
    const std::string main = e->MainWindow();
    // The menu: a window that was not shown before the right click (a click the program met before
    // its window took input is made again).
    const std::set<std::string> before = shown();
    bool up = false;
    // Up to three right clicks, with 10 seconds for each of the first two and the full deadline
    // for the last. The loops stop at the first new window, so an open menu is not clicked again.
    for (int attempt = 0; !up && attempt < 3; ++attempt) {
      Tool({"xdotool", "mousemove", "--window", main, "200", "500", "click", "3"});
      for (const auto end = std::chrono::steady_clock::now() + (attempt == 2 ? kDeadline : 10s);
           !up && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms)) {
        for (const std::string& id : shown()) up = up || before.count(id) == 0;
      }
    }
    ASSERT_TRUE(up) << "the pop-up menu did not show: " << e->Log();
    switch (c.close) {
      case Close::kSignal:
        ASSERT_EQ(::kill(e->pid(), SIGTERM), 0);
        break;
      case Close::kWindowManager:
        ASSERT_EQ(test::RunProgram({closeTool, main}, "", nullptr), 0);
        break;
      case Close::kEditor:
        ASSERT_EQ(platform::CloseIpcWindows(g_title), 1);
        break;
    }
    ASSERT_TRUE(c.yes ? e->AnswerBox() : e->AnswerBoxWith("alt+n")) << "the exit question: " << e->Log();
    EXPECT_EQ(e->Wait(), 0) << e->Log();
    const std::vector<uint8_t> saved = test::ReadFileBytes(file);
    if (c.yes) {
      // Written whole: the size at 40 and the CRC-16 of the image behind it.
      ASSERT_GE(saved.size(), 64u);
      const uint32_t size = ReadBE32(&saved[40]);
      // A fatal check here, because the line with the CRC reads at the size that the file itself
      // states and would leave the buffer if it were wrong.
      ASSERT_EQ(saved.size(), size + 2u);
      EXPECT_EQ(saved.size(), changed.size());
      EXPECT_EQ(ReadBE16(&saved[size]), Crc16(saved.data(), size));
    } else {
      EXPECT_EQ(saved, changed) << "the file as it was";
    }
    EXPECT_EQ(e->Log().find("ssert"), std::string::npos) << e->Log();
    e.reset();
    std::filesystem::remove_all(home_.File("configs"));
  }
}

std::optional<SettingValue> EmulatorFixture::Setting(const std::string& name) { return store_.Get(key_, name); }

}  // namespace kestro::emushell::gui_test
