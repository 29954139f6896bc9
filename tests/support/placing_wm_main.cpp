// A window manager reduced to placement, for tests of where a program's window ends up: it takes
// the display's substructure redirection, puts every top-level window at X,Y the first time it asks
// to be mapped (whatever position the window asked for), maps it, and carries out every later
// configure request as asked, so a program can still move and size its own windows. It draws no
// frames and reparents nothing. With --close-key it also closes the window that has the keyboard focus
// on Alt+F4, as window managers do: the WM_DELETE_WINDOW message of the window's WM_PROTOCOLS (the key
// is taken from the X server's input, as xdotool's key without --window sends it).
//   kestro-placing-wm X,Y [--close-key]
// Prints "kestro-placing-wm: ready" once it manages the display, then runs until it is ended by a
// signal or the display closes. Exits 2 on a usage error, when no display opens or when another
// window manager holds the display.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

bool g_refused = false;

int NoteRefusal(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) g_refused = true;
  return 0;
}

// A window that goes while a request about it is under way is no error here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// The top-level window (a child of the root) that holds `window`, or None.
Window TopLevelOf(Display* display, Window root, Window window) {
  while (window != None && window != PointerRoot && window != root) {
    Window parent = None, found_root = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &found_root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    if (parent == root) return window;
    window = parent;
  }
  return None;
}

// Sends WM_DELETE_WINDOW to the top-level window that has the keyboard focus, when it takes it.
void CloseFocusedWindow(Display* display, Window root) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  const Window window = TopLevelOf(display, root, focus);
  if (window == None) return;
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom* list = nullptr;
  int count = 0;
  bool takesDelete = false;
  if (XGetWMProtocols(display, window, &list, &count)) {
    for (int i = 0; i < count; ++i) takesDelete = takesDelete || list[i] == deleteWindow;
    XFree(list);
  }
  if (!takesDelete) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  std::printf("kestro-placing-wm: closed 0x%lx\n", window);
  std::fflush(stdout);
}

int main(int argc, char** argv) {
  int x = 0, y = 0;
  char rest = 0;
  const bool closeKey = argc == 3 && std::string(argv[2]) == "--close-key";
  if ((argc != 2 && !closeKey) || std::sscanf(argv[1], "%d,%d%c", &x, &y, &rest) != 2) {
    std::fprintf(stderr, "usage: kestro-placing-wm X,Y [--close-key]\n");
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
  const KeyCode f4 = XKeysymToKeycode(display, XK_F4);
  if (closeKey && f4 != 0) {
    // Whatever the state of Caps Lock and Num Lock.
    for (unsigned locks : {0u, static_cast<unsigned>(LockMask), static_cast<unsigned>(Mod2Mask),
                           static_cast<unsigned>(LockMask | Mod2Mask)})
      XGrabKey(display, f4, Mod1Mask | locks, root, True, GrabModeAsync, GrabModeAsync);
  }
  XSync(display, False);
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
      case KeyPress:
        if (closeKey && event.xkey.keycode == f4 && (event.xkey.state & Mod1Mask)) CloseFocusedWindow(display, root);
        break;
      default:
        break;
    }
    XFlush(display);
  }
}
