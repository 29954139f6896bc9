// kestro-random-input: starts a program and sends it a seeded stream of random clicks, drags, wheel
// turns and keys, only ever inside the program's own windows, until a fault shows or the inputs run
// out. A fault is:
//   - an assertion of the toolkit: its text in the program's output, or its alert window;
//   - a sanitizer's report in the program's output;
//   - the program ending by a signal or with a status other than 0 (an end by its own menu with
//     status 0 is not a fault: the program is started again and the inputs go on);
//   - a program that stops answering: the _NET_WM_PING a window manager sends (answered by the
//     toolkit's event loop, even under a modal dialog or a menu) gets no answer within a deadline.
// Its file dialogs are answered by the tool, never clicked at random: Escape, an existing file of
// the test's folder, or a new name in it. Keys that start other programs are left out.
//
//   kestro-random-input --seed N --inputs N --folder DIR --log FILE --output FILE [--shot FILE]
//                       [--seconds S] [--hang-seconds S] [--replay LOG] -- PROGRAM [ARG...]
// The program runs in DIR with its output (standard output and error) in FILE; each input is
// written to the log as it is sent, one a line, so that `--replay LOG` sends the same inputs again
// (windows found by their titles, points given within them). --seconds ends the stream early
// (the inputs sent so far still come from the seed, so a run is the first inputs of the same seed).
// Exit status: 0 no fault, 1 a fault (said on standard output with the seed and the way to replay
// it; the screen kept in --shot as a PPM picture), 2 bad arguments, 77 no display or no XTest.
#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  unsigned long seed = 1;
  int inputs = 2000;
  int seconds = 100;
  int hangSeconds = 90;
  std::string folder, log, output, shot, replay;
  std::vector<std::string> program;
};

// What the program's output must never hold.
const char* const kFaultTexts[] = {
    "assertion failed", "An assertion failed", "wxWidgets assertion", "assert \"", "Assertion `",
    "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "AddressSanitizer:DEADLYSIGNAL",
    "Gtk-CRITICAL", "GLib-CRITICAL", "GLib-GObject-CRITICAL",
};

// The critical lines GTK writes from its own code whatever a program does, which no program can
// avoid: a line that holds one of these texts is no fault (it is kept in the log).
const struct {
  const char* text;
  const char* why;
} kToolkitsOwnCriticals[] = {
    {"g_file_test: assertion 'filename != NULL' failed",
     "GTK's file chooser, when a location is typed into it"},
    {"gtk_tree_model_get_iter_first: assertion",
     "GTK's file chooser, when a location is typed into it"},
    {"gtk_box_gadget_distribute: assertion",
     "GTK's box layout, when a window is dragged down to a few pixels high"},
};

// A program that ends by itself before it has taken kFewInputs inputs more often than this is taken
// for one that cannot run: so many such ends within the time. An end after more inputs is the
// program doing as its menus were told (a right click and a click on Exit are two inputs), however
// often a quick program is told so.
constexpr int kMostRestarts = 10;
constexpr int kFewInputs = 2;
constexpr std::chrono::seconds kRestartWindow{60};

// Keys sent at random. Left out: F1 (help in a browser) and Ctrl+R (the emulator); Alt with the
// letters of the menus that start other programs (Tools, Help) is left out too.
const char* const kKeys[] = {
    "Return", "Escape", "Tab", "shift+Tab", "space", "Up", "Down", "Left", "Right", "Home", "End",
    "Prior", "Next", "Delete", "BackSpace", "Insert", "KP_Add", "KP_Subtract", "KP_Multiply", "KP_Divide",
    "asterisk", "minus", "plus", "KP_Enter", "KP_Home", "KP_End", "KP_Up", "KP_Down", "F2", "F3", "F4",
    "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "shift+F10", "Menu", "ctrl+a", "ctrl+c", "ctrl+v",
    "ctrl+x", "ctrl+z", "ctrl+y", "ctrl+s", "ctrl+o", "ctrl+n", "ctrl+g", "ctrl+d", "ctrl+u", "ctrl+Home",
    "ctrl+End", "shift+Down", "shift+Up", "ctrl+Tab", "alt+f", "alt+e", "alt+v", "alt+w", "alt+o",
    "alt+n", "alt+b", "alt+y", "alt+c", "alt+p", "alt+Down", "ctrl+o", "ctrl+s", "alt+s", "a", "b", "c", "d", "e", "f", "k", "n",
    "o", "p", "r", "s", "t", "x", "y", "z", "0", "1", "5", "9", "period", "slash", "underscore",
};

struct Win {
  Window id = 0;
  int x = 0, y = 0, w = 0, h = 0;
  bool overrideRedirect = false;
  bool ours = false;
  std::string title, role;
};

class Runner {
 public:
  explicit Runner(Options o) : o_(std::move(o)), rng_(o_.seed) {}
  int Run();

 private:
  // ---- the program ----
  bool Start();
  bool Alive();  // false once it has ended; the end is in status_
  std::string EndText() const;
  // ---- X ----
  std::vector<Win> Windows();  // every viewable top-level window, bottom first
  std::string Property(Window w, Atom name);
  long Cardinal(Window w, Atom name);
  bool TakesPing(Window w);
  bool Ping(const std::vector<Win>& windows);
  void Motion(int x, int y) { XTestFakeMotionEvent(d_, -1, x, y, CurrentTime); }
  void Button(unsigned b, bool down) { XTestFakeButtonEvent(d_, b, down, CurrentTime); }
  bool Keys(const std::string& combo);
  void TypeText(const std::string& text);
  void Focus(const Win& w);
  void Flush() { XSync(d_, False); }
  void Shot();
  // ---- faults ----
  bool Fault(std::string* why);
  void Fail(const std::string& why);
  // ---- inputs ----
  bool RandomInput(int n, const std::vector<Win>& all);
  bool ReplayInput(const std::string& line, const std::vector<Win>& all);
  bool AnswerFileDialog(const Win& dialog, const std::string& answer);
  std::string PickFileAnswer();
  const Win* Topmost(const std::vector<Win>& all, int x, int y);
  void Note(const std::string& line);
  bool Close();
  void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  Options o_;
  std::mt19937 rng_;
  Display* d_ = nullptr;
  Window root_ = 0;
  Atom pidAtom_ = 0, nameAtom_ = 0, utf8_ = 0, roleAtom_ = 0, protocols_ = 0, ping_ = 0, delete_ = 0;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  bool termSent_ = false;
  long outputSeen_ = 0;
  long pingCount_ = 0;
  int restarts_ = 0;
  std::vector<Clock::time_point> restartTimes_;  // the quick ends within the last kRestartWindow
  int sentAtStart_ = 0;                           // the inputs sent before the program's last start
  int sent_ = 0;
  std::ofstream logFile_;
  std::vector<std::string> tail_;  // the log's last lines, for the failure text
};

int NoErrors(Display*, XErrorEvent*) { return 0; }  // a window gone between two queries is no fault

int Runner::Run() {
  d_ = XOpenDisplay(nullptr);
  if (!d_) {
    std::printf("kestro-random-input: no display\n");
    return 77;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d_, &event, &error, &major, &minor)) {
    std::printf("kestro-random-input: the X server has no XTest\n");
    return 77;
  }
  XSetErrorHandler(NoErrors);
  root_ = DefaultRootWindow(d_);
  pidAtom_ = XInternAtom(d_, "_NET_WM_PID", False);
  nameAtom_ = XInternAtom(d_, "_NET_WM_NAME", False);
  utf8_ = XInternAtom(d_, "UTF8_STRING", False);
  roleAtom_ = XInternAtom(d_, "WM_WINDOW_ROLE", False);
  protocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
  ping_ = XInternAtom(d_, "_NET_WM_PING", False);
  delete_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
  // The toolkit answers a ping by sending it on to the root window, to those who listen for its
  // children's changes.
  XSelectInput(d_, root_, SubstructureNotifyMask);
  // Read before the log is written: a replay may name the log of the run before.
  std::vector<std::string> replay;
  if (!o_.replay.empty()) {
    std::ifstream in(o_.replay);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line[0] != '#') replay.push_back(line);
    }
    o_.inputs = static_cast<int>(replay.size());
  }
  logFile_.open(o_.log, std::ios::trunc);
  if (!logFile_) {
    std::printf("kestro-random-input: cannot write %s\n", o_.log.c_str());
    return 2;
  }
  Note("# seed " + std::to_string(o_.seed));
  if (!Start()) return 1;
  const auto end = Clock::now() + std::chrono::seconds(o_.seconds);
  std::string why;
  for (int n = 0; n < o_.inputs; ++n) {
    if (o_.replay.empty() && Clock::now() > end) break;
    if (Fault(&why)) {
      Fail(why);
      return 1;
    }
    if (ended_) {
      // Ended by its own menu with status 0: again, unless it keeps ending before it has taken
      // any input to speak of (a long run may end it by its menus many times over; one that
      // cannot run ends at once each time).
      ++restarts_;
      if (sent_ - sentAtStart_ < kFewInputs) restartTimes_.push_back(Clock::now());
      while (!restartTimes_.empty() && restartTimes_.front() < Clock::now() - kRestartWindow)
        restartTimes_.erase(restartTimes_.begin());
      if (static_cast<int>(restartTimes_.size()) > kMostRestarts) {
        Fail("the program ended by itself " + std::to_string(restartTimes_.size()) + " times within " +
             std::to_string(kRestartWindow.count()) + " s, each time before it had taken " +
             std::to_string(kFewInputs) + " inputs");
        return 1;
      }
      if (!Start()) return 1;
    }
    // Waits for a window of the program: one may be on its way (a dialog closing, another opening).
    std::vector<Win> all = Windows();
    for (const auto until = Clock::now() + std::chrono::seconds(o_.hangSeconds);
         std::none_of(all.begin(), all.end(), [](const Win& w) { return w.ours; });) {
      if (!Alive() || Clock::now() > until) break;
      Pause(50);
      all = Windows();
    }
    if (!Alive()) {
      --n;
      continue;
    }
    if (std::none_of(all.begin(), all.end(), [](const Win& w) { return w.ours; })) {
      Fail("the program shows no window for " + std::to_string(o_.hangSeconds) + " s");
      return 1;
    }
    for (const Win& w : all) {
      if (w.ours && w.title.find("Debug Alert") != std::string::npos) {
        Fail("the toolkit's assertion alert is shown (\"" + w.title + "\")");
        return 1;
      }
    }
    const bool done = o_.replay.empty() ? RandomInput(n, all) : ReplayInput(replay[n], all);
    if (!done) {
      --n;  // no point of the program's could be reached this time: the same number again
      Pause(20);
      continue;
    }
    ++sent_;
    if (!Ping(Windows())) {
      if (!Alive()) continue;  // the end is looked at on the next round
      Fail("the program did not answer a ping within " + std::to_string(o_.hangSeconds) + " s");
      return 1;
    }
  }
  if (Fault(&why)) {
    Fail(why);
    return 1;
  }
  if (!Close()) return 1;
  std::printf("kestro-random-input: seed %lu, %d inputs sent, %d restarts after the program's own end: no fault\n",
              o_.seed, sent_, restarts_);
  return 0;
}

bool Runner::Start() {
  sentAtStart_ = sent_;
  std::fflush(nullptr);
  const int out = ::open(o_.output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) {
    std::printf("kestro-random-input: cannot write %s\n", o_.output.c_str());
    return false;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (::chdir(o_.folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (std::string& a : o_.program) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out);
  if (pid_ < 0) return false;
  ::setpgid(pid_, pid_);
  ended_ = false;
  termSent_ = false;
  Note("# start " + std::to_string(restarts_));
  // The first window may take long in a sanitizer build on a busy machine.
  for (const auto until = Clock::now() + std::chrono::seconds(240); Clock::now() < until;) {
    for (const Win& w : Windows()) {
      if (w.ours) return true;
    }
    if (!Alive()) {
      Fail("the program ended before it showed a window");
      return false;
    }
    Pause(100);
  }
  Fail("the program showed no window within 240 s");
  return false;
}

bool Runner::Alive() {
  if (ended_) return false;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

std::string Runner::EndText() const {
  if (WIFSIGNALED(status_)) return "ended by signal " + std::to_string(WTERMSIG(status_)) + " (" + strsignal(WTERMSIG(status_)) + ")";
  return "ended with status " + std::to_string(WEXITSTATUS(status_));
}

std::string Runner::Property(Window w, Atom name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(d_, w, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data) {
    if (format == 8) text.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return text;
}

long Runner::Cardinal(Window w, Atom name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long value = -1;
  if (XGetWindowProperty(d_, w, name, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32 && count == 1) value = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return value;
}

bool Runner::TakesPing(Window w) {
  Atom* list = nullptr;
  int count = 0;
  bool takes = false;
  if (XGetWMProtocols(d_, w, &list, &count)) {
    for (int i = 0; i < count; ++i) takes = takes || list[i] == ping_;
    XFree(list);
  }
  return takes;
}

std::vector<Win> Runner::Windows() {
  std::vector<Win> all;
  Window rootBack = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d_, root_, &rootBack, &parent, &children, &count)) return all;
  std::vector<Window> ids(children, children + count);
  if (children) XFree(children);
  // A window of the program's own connection has _NET_WM_PID, or shares the resource base of one
  // that does (the X server gives each client a range of ids).
  std::vector<unsigned long> bases;
  const int screenW = DisplayWidth(d_, DefaultScreen(d_)), screenH = DisplayHeight(d_, DefaultScreen(d_));
  for (Window id : ids) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d_, id, &a) || a.map_state != IsViewable || a.c_class != InputOutput) continue;
    if (a.width < 4 || a.height < 4 || a.x >= screenW || a.y >= screenH || a.x + a.width <= 0 || a.y + a.height <= 0) continue;
    Win w;
    w.id = id;
    w.x = a.x;
    w.y = a.y;
    w.w = a.width;
    w.h = a.height;
    w.overrideRedirect = a.override_redirect;
    if (!ended_ && Cardinal(id, pidAtom_) == pid_) {
      w.ours = true;
      bases.push_back(id & ~0x1fffffUL);
    }
    w.title = Property(id, nameAtom_);
    if (w.title.empty()) w.title = Property(id, XA_WM_NAME);
    w.role = Property(id, roleAtom_);
    all.push_back(w);
  }
  for (Win& w : all) {
    if (!w.ours && std::find(bases.begin(), bases.end(), w.id & ~0x1fffffUL) != bases.end()) w.ours = true;
  }
  return all;
}

const Win* Runner::Topmost(const std::vector<Win>& all, int x, int y) {
  for (auto w = all.rbegin(); w != all.rend(); ++w) {
    if (x >= w->x && y >= w->y && x < w->x + w->w && y < w->y + w->h) return &*w;
  }
  return nullptr;
}

bool Runner::Ping(const std::vector<Win>& windows) {
  Window target = 0;
  for (auto w = windows.rbegin(); w != windows.rend() && !target; ++w) {
    if (w->ours && !w->overrideRedirect && TakesPing(w->id)) target = w->id;
  }
  if (!target) {
    Flush();
    return true;  // nothing to ask (a menu alone); the next input asks again
  }
  const long id = ++pingCount_;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = protocols_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(ping_);
  e.xclient.data.l[1] = id;
  e.xclient.data.l[2] = static_cast<long>(target);
  XSendEvent(d_, target, False, NoEventMask, &e);
  XFlush(d_);
  const auto until = Clock::now() + std::chrono::seconds(o_.hangSeconds);
  auto resend = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < until) {
    while (XPending(d_)) {
      XEvent got;
      XNextEvent(d_, &got);
      if (got.type == ClientMessage && got.xclient.message_type == protocols_ &&
          static_cast<Atom>(got.xclient.data.l[0]) == ping_ && got.xclient.data.l[1] == id)
        return true;
    }
    if (!Alive()) return false;
    if (Clock::now() > resend) {
      // The window may have gone before it read the ping: ask the one that is there now.
      std::vector<Win> now = Windows();
      for (auto w = now.rbegin(); w != now.rend(); ++w) {
        if (w->ours && !w->overrideRedirect && TakesPing(w->id)) {
          e.xclient.window = w->id;
          e.xclient.data.l[2] = static_cast<long>(w->id);
          XSendEvent(d_, w->id, False, NoEventMask, &e);
          XFlush(d_);
          break;
        }
      }
      resend = Clock::now() + std::chrono::seconds(5);
    }
    pollfd p{ConnectionNumber(d_), POLLIN, 0};
    ::poll(&p, 1, 50);
  }
  return false;
}

bool Runner::Keys(const std::string& combo) {
  std::vector<KeyCode> held;
  std::vector<std::string> parts;
  std::stringstream s(combo);
  for (std::string part; std::getline(s, part, '+');) parts.push_back(part.empty() ? "plus" : part);
  if (combo.size() > 1 && combo.back() == '+') parts.back() = "plus";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string name = parts[i];
    if (i + 1 < parts.size()) {
      if (name == "ctrl") name = "Control_L";
      else if (name == "alt") name = "Alt_L";
      else if (name == "shift") name = "Shift_L";
    }
    const KeySym sym = XStringToKeysym(name.c_str());
    if (sym == NoSymbol) return false;
    const KeyCode code = XKeysymToKeycode(d_, sym);
    if (!code) return false;
    // A symbol on the shifted level of its key (asterisk, plus, underscore) needs Shift.
    const bool shift = i + 1 == parts.size() && XkbKeycodeToKeysym(d_, code, 0, 0) != sym &&
                       XkbKeycodeToKeysym(d_, code, 0, 1) == sym;
    if (shift) {
      const KeyCode sc = XKeysymToKeycode(d_, XK_Shift_L);
      XTestFakeKeyEvent(d_, sc, True, CurrentTime);
      held.push_back(sc);
    }
    XTestFakeKeyEvent(d_, code, True, CurrentTime);
    held.push_back(code);
  }
  for (auto k = held.rbegin(); k != held.rend(); ++k) XTestFakeKeyEvent(d_, *k, False, CurrentTime);
  Flush();
  return true;
}

void Runner::TypeText(const std::string& text) {
  for (char c : text) {
    std::string name(1, c);
    if (c == '/') name = "slash";
    else if (c == '.') name = "period";
    else if (c == '-') name = "minus";
    else if (c == '_') name = "underscore";
    else if (c == ' ') name = "space";
    Keys(name);
    Pause(5);
  }
}

void Runner::Focus(const Win& w) {
  if (w.overrideRedirect) return;  // a menu holds the keyboard itself
  XSetInputFocus(d_, w.id, RevertToPointerRoot, CurrentTime);
  Flush();
}

void Runner::Note(const std::string& line) {
  logFile_ << line << '\n';
  logFile_.flush();
  tail_.push_back(line);
  if (tail_.size() > 60) tail_.erase(tail_.begin());
}

std::string Runner::PickFileAnswer() {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(o_.folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.') files.emplace_back(e->d_name);
    }
    ::closedir(dir);
  }
  std::sort(files.begin(), files.end());
  const int choice = static_cast<int>(rng_() % 4);
  if (choice == 0 || (choice == 1 && files.empty())) return "Escape";
  if (choice == 1) return files[rng_() % files.size()];
  if (choice == 2) return ".";  // the folder itself: the dialog stays in it
  return "new" + std::to_string(rng_() % 100) + ".kvf";
}

// `answer`: Escape, or a name in the test's folder ("." the folder itself); the log keeps the name,
// so that a replay answers inside its own folder.
bool Runner::AnswerFileDialog(const Win& dialog, const std::string& answer) {
  Note("file\t" + answer);
  Focus(dialog);
  Pause(100);
  if (answer != "Escape") {
    // The location entry (Ctrl+L) takes a whole path in every kind of dialog.
    Keys("ctrl+l");
    Pause(100);
    Keys("ctrl+a");
    TypeText(o_.folder + "/" + (answer == "." ? std::string() : answer));
    Pause(100);
    Keys("Return");
  }
  // A dialog that stays (a path it does not take) is cancelled; a question it asks first
  // ("Replace?") is left to the random inputs.
  for (int tries = 0; tries < 3; ++tries) {
    for (const auto until = Clock::now() + std::chrono::seconds(3); Clock::now() < until; Pause(50)) {
      bool shown = false, other = false;
      for (const Win& w : Windows()) {
        if (w.id == dialog.id) shown = true;
        else if (w.ours && w.role.empty() && w.overrideRedirect == false && w.title.empty()) other = true;
      }
      if (!shown || other || !Alive()) return true;
    }
    Focus(dialog);
    Keys("Escape");
  }
  return true;
}

bool Runner::RandomInput(int n, const std::vector<Win>& all) {
  std::vector<const Win*> ours;
  for (const Win& w : all) {
    if (w.ours) ours.push_back(&w);
  }
  // A file dialog is answered by the tool, inside the test's folder.
  for (const Win* w : ours) {
    if (w->role == "GtkFileChooserDialog") return AnswerFileDialog(*w, PickFileAnswer());
  }
  // Mostly the window on top (a modal dialog takes what its parent would not).
  const Win* target = ours.back();
  if (rng_() % 10 < 3) target = ours[rng_() % ours.size()];
  const unsigned kind = rng_() % 100;
  // A point of the target that no other window covers.
  int x = 0, y = 0, x2 = 0, y2 = 0;
  bool found = false;
  for (int tries = 0; tries < 20 && !found; ++tries) {
    x = static_cast<int>(rng_() % target->w);
    y = static_cast<int>(rng_() % target->h);
    x2 = static_cast<int>(rng_() % target->w);
    y2 = static_cast<int>(rng_() % target->h);
    const Win* a = Topmost(all, target->x + x, target->y + y);
    const Win* b = Topmost(all, target->x + x2, target->y + y2);
    found = a && a->id == target->id && b && b->id == target->id;
  }
  if (!found) return false;
  std::string line = std::to_string(n) + "\t";
  if (kind < 40) {
    const std::string key = kKeys[rng_() % (sizeof kKeys / sizeof *kKeys)];
    line += "key\t" + key;
  } else if (kind < 68) {
    line += "click\t1";
  } else if (kind < 73) {
    line += "double\t1";
  } else if (kind < 80) {
    line += "click\t3";
  } else if (kind < 92) {
    line += "drag\t1";
  } else if (kind < 96) {
    line += std::string("click\t") + (rng_() % 2 ? "4" : "5");
  } else {
    line += "ctrldrag\t1";
  }
  line += "\t" + target->title + "\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t" + std::to_string(x2) + "\t" +
          std::to_string(y2);
  return ReplayInput(line, all);
}

bool Runner::ReplayInput(const std::string& line, const std::vector<Win>& all) {
  std::vector<std::string> f;
  std::stringstream s(line);
  for (std::string part; std::getline(s, part, '\t');) f.push_back(part);
  if (f.size() >= 2 && f[0] == "file") {
    for (const auto until = Clock::now() + std::chrono::seconds(o_.hangSeconds); Clock::now() < until; Pause(50)) {
      for (const Win& w : Windows()) {
        if (w.ours && w.role == "GtkFileChooserDialog") return AnswerFileDialog(w, f[1]);
      }
      if (!Alive()) return true;
    }
    Note("# no file dialog came for: " + line);
    return true;
  }
  if (f.size() < 8) return true;  // not an input
  // The window titled as it was (the topmost of that title), else the topmost of the program's. A
  // replay waits a while for the title: the program may be slower than in the run it replays.
  const Win* target = nullptr;
  std::vector<Win> later;
  for (const Win& w : all) {
    if (w.ours && w.title == f[3]) target = &w;
  }
  for (const auto until = Clock::now() + std::chrono::seconds(10); !target && !o_.replay.empty() && Clock::now() < until;) {
    Pause(100);
    later = Windows();
    for (const Win& w : later) {
      if (w.ours && w.title == f[3]) target = &w;
    }
  }
  const std::vector<Win>& windows = later.empty() ? all : later;
  if (!target) {
    for (const Win& w : windows) {
      if (w.ours) target = &w;
    }
  }
  if (!target) return false;
  const int x = target->x + std::min(std::atoi(f[4].c_str()), target->w - 1);
  const int y = target->y + std::min(std::atoi(f[5].c_str()), target->h - 1);
  const int x2 = target->x + std::min(std::atoi(f[6].c_str()), target->w - 1);
  const int y2 = target->y + std::min(std::atoi(f[7].c_str()), target->h - 1);
  if (!o_.replay.empty()) {
    const Win* top = Topmost(windows, x, y);
    if (!top || !top->ours) return true;  // another window lies there now: never clicked
  }
  Note(line);
  const std::string& kind = f[1];
  const unsigned button = static_cast<unsigned>(std::atoi(f[2].c_str()));
  if (kind == "key") {
    Motion(x, y);
    Focus(*target);
    Keys(f[2]);
  } else if (kind == "click" || kind == "double") {
    Motion(x, y);
    Flush();
    Button(button, true);
    Button(button, false);
    if (kind == "double") {
      Button(button, true);
      Button(button, false);
    }
    Flush();
  } else if (kind == "drag" || kind == "ctrldrag") {
    const KeyCode ctrl = XKeysymToKeycode(d_, XK_Control_L);
    Motion(x, y);
    Flush();
    Pause(30);
    Button(button, true);
    if (kind == "ctrldrag") {
      XTestFakeKeyEvent(d_, ctrl, True, CurrentTime);
    }
    Flush();
    for (int step = 1; step <= 8; ++step) {
      Pause(15);
      Motion(x + (x2 - x) * step / 8, y + (y2 - y) * step / 8);
      Flush();
    }
    Pause(30);
    Button(button, false);
    if (kind == "ctrldrag") XTestFakeKeyEvent(d_, ctrl, False, CurrentTime);
    Flush();
  }
  // A press then a press is a double click only within the double-click time: inputs that are not
  // meant as one keep apart.
  if (kind == "click" || kind == "double") Pause(kind == "click" && button == 1 ? 30 : 10);
  return true;
}

bool Runner::Fault(std::string* why) {
  std::ifstream in(o_.output, std::ios::binary);
  in.seekg(0, std::ios::end);
  const long size = static_cast<long>(in.tellg());
  if (size > outputSeen_) {
    // The lines from the last one looked at (a line cut at the end is read again next time).
    const long from = std::max(0L, outputSeen_ - 512);
    in.seekg(from);
    std::string text(static_cast<std::size_t>(size - from), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    for (std::size_t start = 0; start < text.size();) {
      std::size_t stop = text.find('\n', start);
      if (stop == std::string::npos) stop = text.size();
      const std::string line = text.substr(start, stop - start);
      const bool seenBefore = from + static_cast<long>(stop) <= outputSeen_;
      start = stop + 1;
      if (std::none_of(std::begin(kFaultTexts), std::end(kFaultTexts),
                       [&](const char* fault) { return line.find(fault) != std::string::npos; })) {
        continue;
      }
      const auto own = std::find_if(std::begin(kToolkitsOwnCriticals), std::end(kToolkitsOwnCriticals),
                                    [&](const auto& known) { return line.find(known.text) != std::string::npos; });
      if (own == std::end(kToolkitsOwnCriticals)) {
        *why = "the program's output: " + line;
        return true;
      }
      if (!seenBefore) Note(std::string("# the toolkit's own (") + own->why + "): " + line);
    }
    outputSeen_ = size;
  }
  if (!Alive()) {
    // An end of its own with 0; after the tool's SIGTERM, an end by it (or 143, its status).
    const bool byTerm = termSent_ && ((WIFSIGNALED(status_) && WTERMSIG(status_) == SIGTERM) ||
                                      (WIFEXITED(status_) && WEXITSTATUS(status_) == 128 + SIGTERM));
    if (byTerm || (WIFEXITED(status_) && WEXITSTATUS(status_) == 0)) {
      Note("# the program " + EndText());
      return false;
    }
    *why = "the program " + EndText();
    return true;
  }
  return false;
}

void Runner::Shot() {
  if (o_.shot.empty()) return;
  const int screen = DefaultScreen(d_);
  const int w = DisplayWidth(d_, screen), h = DisplayHeight(d_, screen);
  XImage* image = XGetImage(d_, root_, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return;
  std::ofstream out(o_.shot, std::ios::binary | std::ios::trunc);
  out << "P6\n" << w << ' ' << h << "\n255\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const char rgb[3] = {static_cast<char>((p >> 16) & 0xff), static_cast<char>((p >> 8) & 0xff),
                           static_cast<char>(p & 0xff)};
      out.write(rgb, 3);
    }
  }
  XDestroyImage(image);
}

void Runner::Fail(const std::string& why) {
  Shot();
  Note("# fault: " + why);
  std::printf("FAIL: %s\n", why.c_str());
  std::printf("seed %lu, after %d inputs (%d restarts); the inputs are in %s, the screen in %s,\n"
              "the program's output in %s. The last inputs:\n",
              o_.seed, sent_, restarts_, o_.log.c_str(), o_.shot.c_str(), o_.output.c_str());
  for (const std::string& line : tail_) std::printf("  %s\n", line.c_str());
  std::printf("Replay: KESTRO_RANDOM_REPLAY=%s (or KESTRO_RANDOM_SEED=%lu) with the same test.\n", o_.log.c_str(),
              o_.seed);
  std::printf("The program's output:\n");
  std::ifstream in(o_.output);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() > 20000) text = "...\n" + text.substr(text.size() - 20000);
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  if (Alive()) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
}

// The end: the program is asked to close as a user would (menus dismissed, WM_DELETE_WINDOW to each
// window, No to a question), then by SIGTERM. Its output is looked at once more after it has gone
// (a leak report comes at the end).
bool Runner::Close() {
  Note("# close");
  std::string why;
  const auto until = Clock::now() + std::chrono::seconds(60);
  int round = 0;
  while (Alive() && Clock::now() < until) {
    if (Fault(&why)) {
      Fail(why);
      return false;
    }
    std::vector<Win> all = Windows();
    if (!all.empty()) {
      for (const Win& w : all) {
        if (!w.ours) continue;
        if (w.role == "GtkFileChooserDialog") {
          Focus(w);
          Keys("Escape");
        } else if (w.overrideRedirect) {
          Keys("Escape");
        } else if (round % 3 == 2) {
          Focus(w);
          Keys("alt+n");  // No on a question (save changes?)
        } else {
          XEvent e{};
          e.xclient.type = ClientMessage;
          e.xclient.window = w.id;
          e.xclient.message_type = protocols_;
          e.xclient.format = 32;
          e.xclient.data.l[0] = static_cast<long>(delete_);
          e.xclient.data.l[1] = CurrentTime;
          XSendEvent(d_, w.id, False, NoEventMask, &e);
          Flush();
        }
      }
    }
    if (round == 20) {
      ::kill(pid_, SIGTERM);
      termSent_ = true;
      Note("# SIGTERM");
    }
    ++round;
    for (int i = 0; i < 20 && Alive(); ++i) Pause(50);
  }
  if (Alive()) {
    Fail("the program did not end within 60 s of its windows closed, No answered and SIGTERM");
    return false;
  }
  if (Fault(&why)) {
    Fail(why);
    return false;
  }
  // What the program started itself (the same group) goes with it.
  ::kill(-pid_, SIGKILL);
  return true;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: kestro-random-input --seed N --inputs N --folder DIR --log FILE --output FILE [--shot FILE]\n"
               "                           [--seconds S] [--hang-seconds S] [--replay LOG] -- PROGRAM [ARG...]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) Usage();
    const std::string v = argv[++i];
    if (a == "--seed") o.seed = std::strtoul(v.c_str(), nullptr, 0);
    else if (a == "--inputs") o.inputs = std::atoi(v.c_str());
    else if (a == "--seconds") o.seconds = std::atoi(v.c_str());
    else if (a == "--hang-seconds") o.hangSeconds = std::atoi(v.c_str());
    else if (a == "--folder") o.folder = v;
    else if (a == "--log") o.log = v;
    else if (a == "--output") o.output = v;
    else if (a == "--shot") o.shot = v;
    else if (a == "--replay") o.replay = v;
    else Usage();
  }
  for (; i < argc; ++i) o.program.emplace_back(argv[i]);
  if (o.program.empty() || o.folder.empty() || o.log.empty() || o.output.empty()) Usage();
  ::signal(SIGPIPE, SIG_IGN);
  return Runner(std::move(o)).Run();
}
