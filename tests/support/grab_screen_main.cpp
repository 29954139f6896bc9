// Writes what a window shows (the whole screen by default) to standard output, straight from the X
// server: a test's look at the screen costs one small process instead of an image tool's start.
// The picture is a binary PPM (P6, 8 bits a channel), or with --png a PNG file (quickly compressed,
// small enough to keep as a screenshot).
// A test that only asks about a few pixels reads only those: --pixel prints one pixel's colour as
// "R,G,B", --count how many pixels of exactly one colour a rectangle holds (the part of it inside
// the picture). They look at the screen, or with --from at a picture kept before (a screenshot).
//   kestro-grab-screen [--png] [WINDOW]
//   kestro-grab-screen [--from FILE] --pixel X Y
//   kestro-grab-screen [--from FILE] --count '#RRGGBB' WxH+X+Y
// Exit status: 0 written, 1 the window has gone, the picture cannot be read or the pixel is outside
// it, 2 bad arguments or no display.
//
// With --serve it answers one look a line on standard input, on one X connection, so that a script
// that looks many times a second starts no process for a look:
//   search PATTERN           the visible windows whose title (WM_NAME) matches the extended regular
//                            expression PATTERN, ignoring case (a window without one has the empty
//                            title), the root window first, then each window's children in
//                            stacking order before their own children: one id a line, as xdotool's
//                            "search --onlyvisible --name" prints them; status 1 when none matches,
//                            2 when a window that went away spoiled every one of 200 searches
//   name ID                  the title of window ID (_NET_WM_NAME, else WM_NAME), as xdotool's
//                            getwindowname; status 1 when the window has gone
//   size ID                  its size as WxH; status 1 when it has gone
//   png FILE                 the screen as the PNG file FILE
//   pixel X Y [FILE]         as --pixel, on the screen or on the picture FILE
//   count #RRGGBB WxH+X+Y [FILE]  as --count
// Each answer is a line "STATUS LINES" followed by that many lines; a status that is not 0 comes with
// the reason on standard error. It ends at the end of its input or when the display goes away.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <regex.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/x_pixels.h"

namespace {
using kestro::test::Capture;
using kestro::test::Clip;
using kestro::test::Connection;
using kestro::test::g_xError;
using kestro::test::Picture;
using kestro::test::WritePng;

int Usage() {
  std::fprintf(stderr,
               "usage: kestro-grab-screen [--png] [WINDOW] | [--from FILE] --pixel X Y |"
               " [--from FILE] --count '#RRGGBB' WxH+X+Y | --serve\n");
  return 2;
}

// The rectangle (x, y, w, h) of the picture file `path`, clipped to it; false, saying why, when the
// file cannot be read (an empty picture when the rectangle lies outside it).
bool Load(const char* path, long x, long y, long w, long h, Picture& out) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, &error);
  if (!pixbuf) {
    std::fprintf(stderr, "kestro-grab-screen: %s: %s\n", path, error ? error->message : "cannot read the picture");
    if (error) g_error_free(error);
    return false;
  }
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool readable = gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && channels >= 3;
  if (readable && Clip(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), x, y, w, h)) {
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.rgb.resize(static_cast<size_t>(w) * h * 3);
    unsigned char* to = out.rgb.data();
    for (long row = y; row < y + h; ++row)
      for (long column = x; column < x + w; ++column, to += 3)
        std::memcpy(to, pixels + row * stride + column * channels, 3);
  }
  g_object_unref(pixbuf);
  if (!readable) std::fprintf(stderr, "kestro-grab-screen: %s: not an 8-bit RGB picture\n", path);
  return readable;
}

// One look: at the screen (or `window`) or, with `from`, at a kept picture.
struct Look {
  enum class Ask { kPicture, kPng, kPixel, kCount } ask = Ask::kPicture;
  const char* from = nullptr;
  unsigned r = 0, g = 0, b = 0;
  long x = 0, y = 0, w = 1, h = 1;
  unsigned long window = 0;
};

// Parses "X Y" (a pixel) or "#RRGGBB WxH+X+Y" (a count) into `look`.
bool ParsePixel(const char* x, const char* y, Look& look) {
  char extra = 0;
  look.ask = Look::Ask::kPixel;
  return std::sscanf(x, "%ld%c", &look.x, &extra) == 1 && std::sscanf(y, "%ld%c", &look.y, &extra) == 1;
}
bool ParseCount(const char* colour, const char* rectangle, Look& look) {
  char extra = 0;
  look.ask = Look::Ask::kCount;
  return std::strlen(colour) == 7 &&
         std::sscanf(colour, "#%2x%2x%2x%c", &look.r, &look.g, &look.b, &extra) == 3 &&
         std::sscanf(rectangle, "%ldx%ld+%ld+%ld%c", &look.w, &look.h, &look.x, &look.y, &extra) == 4 &&
         look.w >= 0 && look.h >= 0;
}

// Answers `look` on `to`: 0, or 1 saying why on standard error (the window has gone, the picture
// cannot be read or written, the pixel is outside it).
int Answer(Connection& screen, const Look& look, FILE* to) {
  Picture picture;
  long x = look.x, y = look.y, w = look.w, h = look.h;
  if (look.ask == Look::Ask::kPicture || look.ask == Look::Ask::kPng) x = y = w = h = 0;  // the whole window
  if (look.from) {
    if (!Load(look.from, x, y, w, h, picture)) return 1;
  } else {
    Display* display = screen.display;
    const bool captured =
        Capture(screen, look.window ? look.window : DefaultRootWindow(display), x, y, w, h, picture);
    // A window that has gone is a failure; a rectangle outside the screen holds no pixel.
    if (!captured && g_xError) {
      std::fprintf(stderr, "kestro-grab-screen: the window has gone\n");
      return 1;
    }
    if (!captured) picture = Picture();
  }

  switch (look.ask) {
    case Look::Ask::kPixel: {
      if (picture.width == 0) {
        std::fprintf(stderr, "kestro-grab-screen: (%ld, %ld) is outside the picture\n", look.x, look.y);
        return 1;
      }
      const unsigned char* p = picture.At(0, 0);
      std::fprintf(to, "%u,%u,%u\n", p[0], p[1], p[2]);
      break;
    }
    case Look::Ask::kCount: {
      long found = 0;
      for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column) {
          const unsigned char* p = picture.At(column, row);
          if (p[0] == look.r && p[1] == look.g && p[2] == look.b) ++found;
        }
      std::fprintf(to, "%ld\n", found);
      break;
    }
    case Look::Ask::kPng:
      if (!WritePng(picture, to)) return 1;
      break;
    case Look::Ask::kPicture: {
      std::fprintf(to, "P6\n%d %d\n255\n", picture.width, picture.height);
      if (std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), to) != picture.rgb.size()) return 1;
      break;
    }
  }
  return 0;
}

// The title of `window` as its WM_NAME gives it, in UTF-8; empty when it has none or has gone.
std::vector<std::string> WmNames(Display* display, Window window) {
  std::vector<std::string> names;
  XTextProperty property{};
  if (XGetWMName(display, window, &property) && property.nitems > 0) {
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success && list) {
      for (int i = 0; i < count; ++i) names.emplace_back(list[i]);
      XFreeStringList(list);
    }
  }
  if (property.value) XFree(property.value);
  return names;
}

// Whether `window` is shown and has a title matching `pattern`.
bool Matches(Display* display, Window window, const regex_t& pattern) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  const std::vector<std::string> names = WmNames(display, window);
  if (names.empty()) return regexec(&pattern, "", 0, nullptr, 0) == 0;
  for (const std::string& name : names)
    if (regexec(&pattern, name.c_str(), 0, nullptr, 0) == 0) return true;
  return false;
}

// The windows below `parent` that match, each level's before the levels below it.
void Search(Display* display, Window parent, const regex_t& pattern, std::vector<Window>& found) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i)
    if (Matches(display, children[i], pattern)) found.push_back(children[i]);
  for (unsigned i = 0; i < count; ++i) Search(display, children[i], pattern, found);
  if (children) XFree(children);
}

// A window property as text (empty when missing).
std::string Property(Display* display, Window window, Atom name) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, name, 0, 1 << 16, False, AnyPropertyType, &type, &format, &items, &after,
                         &data) == Success &&
      data) {
    if (format == 8) text.assign(reinterpret_cast<char*>(data), items);
    XFree(data);
  }
  return text;
}

// A window id as a request gives it (decimal or 0x hexadecimal); 0 when it is not one.
Window ParseWindow(const std::string& text) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(text.c_str(), &end, 0);
  return !text.empty() && *end == '\0' ? id : 0;
}

// Answers looks a line at a time (see the top of this file).
int Serve(Connection& screen) {
  Display* display = screen.display;
  const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  std::string line;
  while (std::getline(std::cin, line)) {
    // The verb, then its words; a pattern or a file name is the rest of the line, spaces and all.
    const size_t space = line.find(' ');
    const std::string verb = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
    std::vector<std::string> words;
    std::string file;
    std::istringstream split(rest);
    for (std::string word; words.size() < 2 && split >> word;) words.push_back(word);
    if (words.size() == 2 && split.get() == ' ') std::getline(split, file);
    int status = 0;
    std::string answer;
    if (verb == "search") {
      regex_t pattern;
      if (regcomp(&pattern, rest.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
        std::fprintf(stderr, "kestro-grab-screen: not a pattern: %s\n", rest.c_str());
        status = 2;
      } else {
        // A window that goes while the search looks at it spoils that search: it is made again.
        std::vector<Window> found;
        status = 2;
        for (int tries = 0; tries < 200 && status == 2; ++tries) {
          found.clear();
          g_xError = 0;
          const Window root = DefaultRootWindow(display);
          if (Matches(display, root, pattern)) found.push_back(root);
          Search(display, root, pattern, found);
          XSync(display, False);
          if (!g_xError) status = found.empty() ? 1 : 0;
        }
        regfree(&pattern);
        if (status == 2) std::fprintf(stderr, "kestro-grab-screen: 200 searches for '%s' failed\n", rest.c_str());
        for (Window w : found) answer += std::to_string(w) + "\n";
      }
    } else if ((verb == "name" || verb == "size") && words.size() == 1 && file.empty() && ParseWindow(words[0])) {
      const Window window = ParseWindow(words[0]);
      g_xError = 0;
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, window, &attributes) || g_xError) {
        status = 1;
      } else if (verb == "size") {
        answer = std::to_string(attributes.width) + "x" + std::to_string(attributes.height) + "\n";
      } else {
        std::string name = Property(display, window, netWmName);
        if (name.empty()) name = Property(display, window, XA_WM_NAME);
        XSync(display, False);
        if (g_xError) status = 1;
        else answer = name + "\n";
      }
    } else if (verb == "png" && !rest.empty()) {
      FILE* to = std::fopen(rest.c_str(), "wb");
      Look look;
      look.ask = Look::Ask::kPng;
      status = to ? Answer(screen, look, to) : 1;
      if (!to) std::fprintf(stderr, "kestro-grab-screen: cannot write %s\n", rest.c_str());
      if (to && std::fclose(to) != 0) status = 1;
    } else if ((verb == "pixel" || verb == "count") && words.size() == 2) {
      Look look;
      if (!file.empty()) look.from = file.c_str();
      const bool parsed = verb == "pixel" ? ParsePixel(words[0].c_str(), words[1].c_str(), look)
                                          : ParseCount(words[0].c_str(), words[1].c_str(), look);
      if (!parsed) {
        status = Usage();
      } else {
        char* text = nullptr;
        size_t size = 0;
        FILE* memory = open_memstream(&text, &size);
        status = memory ? Answer(screen, look, memory) : 1;
        if (memory) std::fclose(memory);
        if (status == 0 && text) answer.assign(text, size);
        std::free(text);
      }
    } else {
      std::fprintf(stderr, "kestro-grab-screen: not a look: %s\n", line.c_str());
      status = 2;
    }
    if (status != 0) answer.clear();
    int lines = 0;
    for (char c : answer) lines += c == '\n';
    std::printf("%d %d\n%s", status, lines, answer.c_str());
    if (std::fflush(stdout) != 0) return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  Look look;
  const bool serve = argc == 2 && std::strcmp(argv[1], "--serve") == 0;
  if (!serve && argc > 2 && std::strcmp(argv[1], "--from") == 0) {
    look.from = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (serve) {
    // parsed below, once the display is open
  } else if (argc > 1 && std::strcmp(argv[1], "--pixel") == 0) {
    if (argc != 4 || !ParsePixel(argv[2], argv[3], look)) return Usage();
  } else if (argc > 1 && std::strcmp(argv[1], "--count") == 0) {
    if (argc != 4 || !ParseCount(argv[2], argv[3], look)) return Usage();
  } else {
    if (look.from) return Usage();
    if (argc > 1 && std::strcmp(argv[1], "--png") == 0) {
      look.ask = Look::Ask::kPng;
      --argc;
      ++argv;
    }
    char* end = nullptr;
    if (argc > 2 || (argc == 2 && ((look.window = std::strtoul(argv[1], &end, 0)) == 0 || *end != '\0')))
      return Usage();
  }

  Connection screen;
  if (serve || !look.from) {
    screen.display = XOpenDisplay(nullptr);
    if (!screen.display) {
      std::fprintf(stderr, "kestro-grab-screen: cannot open the display\n");
      return 2;
    }
    kestro::test::NoteXErrors();
  }
  if (serve) return Serve(screen);
  const int status = Answer(screen, look, stdout);
  if (status != 0) return status;
  return std::fflush(stdout) == 0 ? 0 : 1;
}
