// Tries to grab the pointer of the X display as a second program would, and lets go at once.
// Exit status: 0 the grab succeeded (no other client holds the pointer), 1 another client holds
// it (AlreadyGrabbed), 2 the grab failed otherwise or the display cannot be opened.
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "kestro-pointer-grab: cannot open the display\n");
    return 2;
  }
  const int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                                  GrabModeAsync, None, None, CurrentTime);
  if (result == GrabSuccess) XUngrabPointer(display, CurrentTime);
  XCloseDisplay(display);
  if (result == GrabSuccess) return 0;
  std::printf("%s\n", result == AlreadyGrabbed ? "AlreadyGrabbed" : "the grab failed");
  return result == AlreadyGrabbed ? 1 : 2;
}
