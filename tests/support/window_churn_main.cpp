// kestro-window-churn TITLE: shows one window titled TITLE and, until it is ended (SIGTERM, SIGINT),
// keeps making, showing and destroying batches of other small windows titled "churn", as a program
// does that opens and closes menus, tooltips and dialogs. A window search that looks at the windows
// meanwhile often meets one that was just destroyed (BadWindow). Prints "kestro-window-churn: ready"
// once TITLE is shown, and the X id of TITLE's window on the line before it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void Stop(int) { g_stop = 1; }

// Windows may go while the server still has requests about them in flight: nothing to report.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

Window MakeWindow(Display* display, int x, int y, int size, const char* title, long events = 0) {
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, size, size, 0,
                                            BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, title);
  if (events) XSelectInput(display, window, events);
  XMapWindow(display, window);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestro-window-churn TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "kestro-window-churn: cannot open the display\n");
    return 2;
  }
  // The signal only marks the end: the X calls it meets go on.
  struct sigaction stop {};
  stop.sa_handler = Stop;
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &stop, nullptr);
  sigaction(SIGINT, &stop, nullptr);
  XSetErrorHandler(IgnoreErrors);

  const Window shown = MakeWindow(display, 10, 10, 100, argv[1], StructureNotifyMask);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.window == shown) break;
  }
  std::printf("%lu\nkestro-window-churn: ready\n", static_cast<unsigned long>(shown));
  std::fflush(stdout);

  std::vector<Window> batch;
  for (int round = 0; !g_stop; ++round) {
    for (int i = 0; i < 200; ++i) batch.push_back(MakeWindow(display, 200 + i % 20 * 5, 200 + round % 20 * 5, 8, "churn"));
    XSync(display, False);
    for (const Window window : batch) XDestroyWindow(display, window);
    XSync(display, False);
    batch.clear();
  }
  XDestroyWindow(display, shown);
  XCloseDisplay(display);
  return 0;
}
