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
#include <X11/Xlib.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
               " [--from FILE] --count '#RRGGBB' WxH+X+Y\n");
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

// Answers `look` on standard output: 0, or 1 saying why on standard error (the window has gone, the
// picture cannot be read or written, the pixel is outside it).
int Answer(Connection& screen, const Look& look) {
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
      std::printf("%u,%u,%u\n", p[0], p[1], p[2]);
      break;
    }
    case Look::Ask::kCount: {
      long found = 0;
      for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column) {
          const unsigned char* p = picture.At(column, row);
          if (p[0] == look.r && p[1] == look.g && p[2] == look.b) ++found;
        }
      std::printf("%ld\n", found);
      break;
    }
    case Look::Ask::kPng:
      if (!WritePng(picture, stdout)) return 1;
      break;
    case Look::Ask::kPicture: {
      std::printf("P6\n%d %d\n255\n", picture.width, picture.height);
      if (std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), stdout) != picture.rgb.size()) return 1;
      break;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Look look;
  if (argc > 2 && std::strcmp(argv[1], "--from") == 0) {
    look.from = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc > 1 && std::strcmp(argv[1], "--pixel") == 0) {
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
  if (!look.from) {
    screen.display = XOpenDisplay(nullptr);
    if (!screen.display) {
      std::fprintf(stderr, "kestro-grab-screen: cannot open the display\n");
      return 2;
    }
    kestro::test::NoteXErrors();
  }
  const int status = Answer(screen, look);
  if (status != 0) return status;
  return std::fflush(stdout) == 0 ? 0 : 1;
}
