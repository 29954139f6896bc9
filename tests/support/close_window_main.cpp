// Closes a window as a window manager's close box does: the WM_DELETE_WINDOW message of the
// window's WM_PROTOCOLS (the window decides what a close means; xdotool's windowkill and
// windowclose end the client or destroy the window instead).
//   kestro-close-window WINDOW
// Exit status: 0 the message was sent, 1 the window takes no WM_DELETE_WINDOW (or has gone), 2 bad
// arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

namespace {
int g_badWindow = 0;
int NoteError(Display*, XErrorEvent* error) {
  g_badWindow = error->error_code;
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const unsigned long window = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
  if (argc != 2 || !end || *end != '\0' || window == 0) {
    std::fprintf(stderr, "usage: kestro-close-window WINDOW\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "kestro-close-window: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(NoteError);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom* list = nullptr;
  int count = 0;
  bool takesDelete = false;
  if (XGetWMProtocols(display, window, &list, &count)) {
    for (int i = 0; i < count; ++i) takesDelete = takesDelete || list[i] == deleteWindow;
    XFree(list);
  }
  if (!takesDelete || g_badWindow) {
    std::fprintf(stderr, "kestro-close-window: window %s takes no WM_DELETE_WINDOW\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  const int failed = g_badWindow;
  XCloseDisplay(display);
  if (failed) {
    std::fprintf(stderr, "kestro-close-window: window %s has gone\n", argv[1]);
    return 1;
  }
  return 0;
}
