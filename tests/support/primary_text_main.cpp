// Reads the PRIMARY selection of the display, as a middle-button paste would take it: the text a
// program's field holds once it is selected (Ctrl+A in a GTK entry makes the entry PRIMARY's owner).
// Lets a test see what a field took before it confirms it (a file chooser's completion may have
// added to a typed path).
//   kestro-primary-text          prints the selection's text (UTF-8, as it stands) and exits 0
//   kestro-primary-text --clear  makes PRIMARY ownerless, so that the next owner is a new selection
// Exit status: 1 no owner, or the owner gave no text within five seconds; 2 bad arguments or no
// display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const bool clear = argc == 2 && std::strcmp(argv[1], "--clear") == 0;
  if (argc > 2 || (argc == 2 && !clear)) {
    std::fprintf(stderr, "usage: kestro-primary-text [--clear]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "kestro-primary-text: cannot open the display\n");
    return 2;
  }
  if (clear) {
    XSetSelectionOwner(display, XA_PRIMARY, None, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
  }
  if (XGetSelectionOwner(display, XA_PRIMARY) == None) {
    XCloseDisplay(display);
    return 1;
  }
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom property = XInternAtom(display, "KESTRO_PRIMARY_TEXT", False);
  XConvertSelection(display, XA_PRIMARY, utf8, property, window, CurrentTime);
  XFlush(display);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 1;
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() < end) {
    if (!XPending(display)) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      ::poll(&fd, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != SelectionNotify || event.xselection.requestor != window) continue;
    answered = true;
    if (event.xselection.property == None) break;  // the owner has no text to give
    std::string text;
    for (long offset = 0;;) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, window, property, offset, 4096, False, AnyPropertyType, &type, &format, &items,
                             &after, &data) != Success) {
        break;
      }
      if (data && format == 8) text.append(reinterpret_cast<const char*>(data), items);
      if (data) XFree(data);
      offset += static_cast<long>(items / 4);
      if (after == 0 || format != 8 || items == 0) {
        status = format == 8 ? 0 : 1;
        break;
      }
    }
    if (status == 0) std::fwrite(text.data(), 1, text.size(), stdout);
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return status;
}
