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
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
int g_failed = 0;
int NoteError(Display*, XErrorEvent* error) {
  g_failed = error->error_code;
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: kestro-grab-screen [--png] [WINDOW] | [--from FILE] --pixel X Y |"
               " [--from FILE] --count '#RRGGBB' WxH+X+Y\n");
  return 2;
}

// A rectangle of pixels, 8-bit RGB, rows one after the other.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// What part of a width x height picture the rectangle (x, y, w, h) covers; false when none.
bool Clip(int width, int height, long& x, long& y, long& w, long& h) {
  const long right = x + w < width ? x + w : width, bottom = y + h < height ? y + h : height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  w = right - x;
  h = bottom - y;
  return w > 0 && h > 0;
}

// The 8-bit value of a channel under `mask` in `pixel`.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / top);
}

// The rectangle (x, y, w, h) of `window`, clipped to it (the whole window when w is 0); false when
// the window has gone (g_failed) or the rectangle lies outside it (an empty picture).
bool Capture(Display* display, Window window, long x, long y, long w, long h, Picture& out) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || g_failed) return false;
  if (w == 0) {
    w = attributes.width;
    h = attributes.height;
  }
  if (!Clip(attributes.width, attributes.height, x, y, w, h)) return false;
  XImage* image = XGetImage(display, window, static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  XSync(display, False);
  if (!image || g_failed) return false;
  out.width = image->width;
  out.height = image->height;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  const bool bgrx = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                    image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  unsigned char* to = out.rgb.data();
  for (int line = 0; line < out.height; ++line) {
    const unsigned char* row =
        reinterpret_cast<const unsigned char*>(image->data) + static_cast<size_t>(line) * image->bytes_per_line;
    for (int column = 0; column < out.width; ++column, to += 3) {
      if (bgrx) {
        to[0] = row[4 * column + 2];
        to[1] = row[4 * column + 1];
        to[2] = row[4 * column];
      } else {
        const unsigned long pixel = XGetPixel(image, column, line);
        to[0] = static_cast<unsigned char>(Channel(pixel, image->red_mask));
        to[1] = static_cast<unsigned char>(Channel(pixel, image->green_mask));
        to[2] = static_cast<unsigned char>(Channel(pixel, image->blue_mask));
      }
    }
  }
  XDestroyImage(image);
  return true;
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

// The picture as a PNG file on standard output.
bool WritePng(Picture& picture) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(picture.rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, picture.width,
                                               picture.height, picture.width * 3, nullptr, nullptr);
  if (!pixbuf) return false;
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool encoded =
      gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, "compression", "1", nullptr) != FALSE;
  g_object_unref(pixbuf);
  if (!encoded) {
    std::fprintf(stderr, "kestro-grab-screen: %s\n", error ? error->message : "cannot encode the picture");
    if (error) g_error_free(error);
    return false;
  }
  const bool written = std::fwrite(buffer, 1, size, stdout) == size;
  g_free(buffer);
  return written;
}
}  // namespace

int main(int argc, char** argv) {
  const char* from = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "--from") == 0) {
    from = argv[2];
    argc -= 2;
    argv += 2;
  }
  enum class Ask { kPicture, kPng, kPixel, kCount } ask = Ask::kPicture;
  unsigned r = 0, g = 0, b = 0;
  long x = 0, y = 0, w = 1, h = 1;
  unsigned long window = 0;
  char extra = 0;
  if (argc > 1 && std::strcmp(argv[1], "--pixel") == 0) {
    if (argc != 4 || std::sscanf(argv[2], "%ld%c", &x, &extra) != 1 || std::sscanf(argv[3], "%ld%c", &y, &extra) != 1)
      return Usage();
    ask = Ask::kPixel;
  } else if (argc > 1 && std::strcmp(argv[1], "--count") == 0) {
    if (argc != 4 || std::strlen(argv[2]) != 7 || std::sscanf(argv[2], "#%2x%2x%2x%c", &r, &g, &b, &extra) != 3 ||
        std::sscanf(argv[3], "%ldx%ld+%ld+%ld%c", &w, &h, &x, &y, &extra) != 4 || w < 0 || h < 0)
      return Usage();
    ask = Ask::kCount;
  } else {
    if (from) return Usage();
    if (argc > 1 && std::strcmp(argv[1], "--png") == 0) {
      ask = Ask::kPng;
      --argc;
      ++argv;
    }
    char* end = nullptr;
    if (argc > 2 || (argc == 2 && ((window = std::strtoul(argv[1], &end, 0)) == 0 || *end != '\0'))) return Usage();
    w = 0;  // the whole window
  }

  Picture picture;
  if (from) {
    if (!Load(from, x, y, w, h, picture)) return 1;
  } else {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
      std::fprintf(stderr, "kestro-grab-screen: cannot open the display\n");
      return 2;
    }
    XSetErrorHandler(NoteError);
    const bool captured = Capture(display, window ? window : DefaultRootWindow(display), x, y, w, h, picture);
    XCloseDisplay(display);
    // A window that has gone is a failure; a rectangle outside the screen holds no pixel.
    if (!captured && g_failed) return 1;
  }

  switch (ask) {
    case Ask::kPixel: {
      if (picture.width == 0) {
        std::fprintf(stderr, "kestro-grab-screen: (%ld, %ld) is outside the picture\n", x, y);
        return 1;
      }
      const unsigned char* p = picture.At(0, 0);
      std::printf("%u,%u,%u\n", p[0], p[1], p[2]);
      break;
    }
    case Ask::kCount: {
      long found = 0;
      for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column) {
          const unsigned char* p = picture.At(column, row);
          if (p[0] == r && p[1] == g && p[2] == b) ++found;
        }
      std::printf("%ld\n", found);
      break;
    }
    case Ask::kPng:
      if (!WritePng(picture)) return 1;
      break;
    case Ask::kPicture: {
      std::printf("P6\n%d %d\n255\n", picture.width, picture.height);
      if (std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), stdout) != picture.rgb.size()) return 1;
      break;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
