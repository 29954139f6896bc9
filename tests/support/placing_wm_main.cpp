// A window manager reduced to placement, for tests of where a program's window ends up: it takes
// the display's substructure redirection, puts every top-level window at X,Y the first time it asks
// to be mapped (whatever position the window asked for), maps it, and carries out every later
// configure request as asked, so a program can still move and size its own windows. It draws no
// frames and reparents nothing.
//   kestro-placing-wm X,Y
// Prints "kestro-placing-wm: ready" once it manages the display, then runs until it is ended by a
// signal or the display closes. Exits 2 on a usage error, when no display opens or when another
// window manager holds the display.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

bool g_refused = false;

int NoteRefusal(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) g_refused = true;
  return 0;
}

// A window that goes while a request about it is under way is no error here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  int x = 0, y = 0;
  char rest = 0;
  if (argc != 2 || std::sscanf(argv[1], "%d,%d%c", &x, &y, &rest) != 2) {
    std::fprintf(stderr, "usage: kestro-placing-wm X,Y\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "kestro-placing-wm: cannot open the display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XSetErrorHandler(NoteRefusal);
  XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(display, False);
  if (g_refused) {
    std::fprintf(stderr, "kestro-placing-wm: another window manager holds the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  std::printf("kestro-placing-wm: ready\n");
  std::fflush(stdout);

  std::set<Window> placed;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case MapRequest: {
        const Window window = event.xmaprequest.window;
        if (placed.insert(window).second) XMoveWindow(display, window, x, y);
        XMapWindow(display, window);
        break;
      }
      case ConfigureRequest: {
        const XConfigureRequestEvent& request = event.xconfigurerequest;
        XWindowChanges changes{};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        changes.border_width = request.border_width;
        changes.sibling = request.above;
        changes.stack_mode = request.detail;
        XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
        break;
      }
      case CirculateRequest:
        if (event.xcirculaterequest.place == PlaceOnTop) {
          XRaiseWindow(display, event.xcirculaterequest.window);
        } else {
          XLowerWindow(display, event.xcirculaterequest.window);
        }
        break;
      case DestroyNotify:
        placed.erase(event.xdestroywindow.window);
        break;
      default:
        break;
    }
    XFlush(display);
  }
}
