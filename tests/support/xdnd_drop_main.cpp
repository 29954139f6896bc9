// Drops a file on an X window as a file manager does, through the X drag-and-drop protocol
// (XDND, version 5 or the target's lower one): a hidden source window owns the drag selection,
// announces the file as "text/uri-list", moves the drag to a point of the target window, drops
// it there once the target accepts, hands the target the file's URI when it asks, and waits until
// the target says it has finished with the drop.
//   kestro-xdnd-drop WINDOW X Y FILE
// WINDOW is the X id of the top-level window (as xdotool prints it), X and Y a point inside it.
// Exits 0 once the target finished the drop, 1 when it refused it or gave no answer within
// two minutes after each step, 2 on a usage error or when no X display opens.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr long kProtocolVersion = 5;
constexpr int kStepSeconds = 120;

struct Atoms {
  Atom aware, selection, enter, position, status, drop, finished, leave, actionCopy, uriList, targets;
};

Atoms InternAtoms(Display* d) {
  auto a = [d](const char* name) { return XInternAtom(d, name, False); };
  return {a("XdndAware"), a("XdndSelection"), a("XdndEnter"),      a("XdndPosition"),  a("XdndStatus"), a("XdndDrop"),
          a("XdndFinished"), a("XdndLeave"), a("XdndActionCopy"), a("text/uri-list"), a("TARGETS")};
}

// The URI of a path: "file://" and the absolute path with every byte outside the unreserved
// characters and "/" percent-encoded.
std::string FileUri(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    absolute = std::string(cwd ? cwd : "") + "/" + path;
    std::free(cwd);
  }
  std::string uri = "file://";
  for (unsigned char c : absolute) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("-._~/", c)) {
      uri += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The next event, waiting at most until `deadline`; false when none came.
bool NextEvent(Display* d, XEvent* event, double deadline) {
  while (!XPending(d)) {
    const double left = deadline - Now();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left * 1000) + 1);
  }
  XNextEvent(d, event);
  return true;
}

void SendMessage(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

// Answers a request for the drag selection's contents: the URI list, or the list of targets.
void AnswerSelectionRequest(Display* d, const Atoms& atoms, const XSelectionRequestEvent& request, const std::string& uris) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  const Atom property = request.property != None ? request.property : request.target;
  if (request.selection == atoms.selection && request.target == atoms.uriList) {
    XChangeProperty(d, request.requestor, property, atoms.uriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
    reply.xselection.property = property;
  } else if (request.selection == atoms.selection && request.target == atoms.targets) {
    const Atom list[] = {atoms.targets, atoms.uriList};
    XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list), 2);
    reply.xselection.property = property;
  }
  XSendEvent(d, request.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

// The server time now: the time stamp of a property change on `window`.
Time ServerTime(Display* d, Window window) {
  const Atom stamp = XInternAtom(d, "KESTRO_XDND_TIME", False);
  const unsigned char none = 0;
  XChangeProperty(d, window, stamp, XA_STRING, 8, PropModeAppend, &none, 0);
  XEvent event;
  XWindowEvent(d, window, PropertyChangeMask, &event);
  return event.xproperty.time;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: kestro-xdnd-drop WINDOW X Y FILE\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "kestro-xdnd-drop: no X display\n");
    return 2;
  }
  const Window target = std::strtoul(argv[1], nullptr, 0);
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
  const std::string uris = FileUri(argv[4]) + "\r\n";
  const Atoms atoms = InternAtoms(d);
  const Window root = DefaultRootWindow(d);

  // The protocol version the target speaks.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long version = 0;
  if (XGetWindowProperty(d, target, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32) {
    version = *reinterpret_cast<long*>(data);
  }
  if (data) XFree(data);
  if (version < 3) {
    std::fprintf(stderr, "kestro-xdnd-drop: window %s takes no drops (XdndAware %ld)\n", argv[1], version);
    return 1;
  }
  if (version > kProtocolVersion) version = kProtocolVersion;

  int rootX = 0, rootY = 0;
  Window child = None;
  XTranslateCoordinates(d, target, root, x, y, &rootX, &rootY, &child);

  const Window source = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(d, source, PropertyChangeMask);
  const Time now = ServerTime(d, source);
  XSetSelectionOwner(d, atoms.selection, source, now);
  if (XGetSelectionOwner(d, atoms.selection) != source) {
    std::fprintf(stderr, "kestro-xdnd-drop: cannot own the drag selection\n");
    return 1;
  }

  SendMessage(d, target, atoms.enter, static_cast<long>(source), version << 24, static_cast<long>(atoms.uriList), 0, 0);
  SendMessage(d, target, atoms.position, static_cast<long>(source), 0, (static_cast<long>(rootX) << 16) | rootY,
              static_cast<long>(now), static_cast<long>(atoms.actionCopy));

  enum class Step { Position, Drop } step = Step::Position;
  double deadline = Now() + kStepSeconds;
  XEvent event;
  while (NextEvent(d, &event, deadline)) {
    if (event.type == SelectionRequest) {
      AnswerSelectionRequest(d, atoms, event.xselectionrequest, uris);
      deadline = Now() + kStepSeconds;
      continue;
    }
    if (event.type != ClientMessage || event.xclient.window != source) continue;
    const long* l = event.xclient.data.l;
    if (event.xclient.message_type == atoms.status && step == Step::Position &&
        static_cast<Window>(l[0]) == target) {
      if ((l[1] & 1) == 0) {
        SendMessage(d, target, atoms.leave, static_cast<long>(source), 0, 0, 0, 0);
        std::fprintf(stderr, "kestro-xdnd-drop: the window refused the file at %d,%d\n", x, y);
        return 1;
      }
      SendMessage(d, target, atoms.drop, static_cast<long>(source), 0, static_cast<long>(now), 0, 0);
      step = Step::Drop;
      deadline = Now() + kStepSeconds;
    } else if (event.xclient.message_type == atoms.finished && static_cast<Window>(l[0]) == target) {
      XDestroyWindow(d, source);
      XCloseDisplay(d);
      return 0;
    }
  }
  std::fprintf(stderr, "kestro-xdnd-drop: gave up after %d s waiting for the window to %s\n", kStepSeconds,
               step == Step::Position ? "answer the drag" : "finish the drop");
  return 1;
}
