// Writes what a window shows (the whole screen by default) to standard output, straight from the X
// server: a test's look at the screen costs one small process instead of an image tool's start.
// The picture is a binary PPM (P6, 8 bits a channel), or with --png a PNG file (quickly compressed,
// small enough to keep as a screenshot). A wait that only asks about a few pixels of the screen
// reads only those: --pixel prints one pixel's colour as "R,G,B", --count how many pixels of exactly
// one colour a rectangle of the screen holds (the part of it on the screen).
//   kestro-grab-screen [--png] [WINDOW]
//   kestro-grab-screen --pixel X Y
//   kestro-grab-screen --count '#RRGGBB' WxH+X+Y
// Exit status: 0 written, 1 the window has gone or cannot be read, 2 bad arguments or no display.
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

// The 8-bit value of a channel under `mask` in `pixel`.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / top);
}
}  // namespace

// The picture as a PNG file on standard output.
bool WritePng(std::vector<unsigned char>& rgb, int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width, height, width * 3,
                                               nullptr, nullptr);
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

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: kestro-grab-screen [--png] [WINDOW] | --pixel X Y | --count '#RRGGBB' WxH+X+Y\n");
  return 2;
}

// The colour of the pixel at (x, y) of `image`, as 8-bit channels.
void Rgb(XImage* image, int x, int y, unsigned char out[3]) {
  const unsigned long pixel = XGetPixel(image, x, y);
  out[0] = static_cast<unsigned char>(Channel(pixel, image->red_mask));
  out[1] = static_cast<unsigned char>(Channel(pixel, image->green_mask));
  out[2] = static_cast<unsigned char>(Channel(pixel, image->blue_mask));
}

// Answers --pixel or --count from the part of the root window they ask about.
int Look(Display* display, bool count, unsigned r, unsigned g, unsigned b, long x, long y, long w, long h) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, root, &attributes) || g_failed) return 1;
  const long left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
  const long right = x + w < attributes.width ? x + w : attributes.width;
  const long bottom = y + h < attributes.height ? y + h : attributes.height;
  if (right <= left || bottom <= top) {
    if (!count) {
      std::fprintf(stderr, "kestro-grab-screen: (%ld, %ld) is off the screen\n", x, y);
      return 1;
    }
    std::printf("0\n");
    return 0;
  }
  XImage* image = XGetImage(display, root, static_cast<int>(left), static_cast<int>(top),
                            static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top), AllPlanes,
                            ZPixmap);
  XSync(display, False);
  if (!image || g_failed) return 1;
  unsigned char rgb[3];
  if (!count) {
    Rgb(image, 0, 0, rgb);
    std::printf("%u,%u,%u\n", rgb[0], rgb[1], rgb[2]);
  } else {
    long found = 0;
    for (int row = 0; row < image->height; ++row)
      for (int column = 0; column < image->width; ++column) {
        Rgb(image, column, row, rgb);
        if (rgb[0] == r && rgb[1] == g && rgb[2] == b) ++found;
      }
    std::printf("%ld\n", found);
  }
  XDestroyImage(image);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  bool png = false, pixel = false, count = false;
  unsigned r = 0, g = 0, b = 0;
  long x = 0, y = 0, w = 1, h = 1;
  char extra = 0;
  if (argc > 1 && std::strcmp(argv[1], "--pixel") == 0) {
    if (argc != 4 || std::sscanf(argv[2], "%ld%c", &x, &extra) != 1 || std::sscanf(argv[3], "%ld%c", &y, &extra) != 1)
      return Usage();
    pixel = true;
  } else if (argc > 1 && std::strcmp(argv[1], "--count") == 0) {
    if (argc != 4 || std::strlen(argv[2]) != 7 || std::sscanf(argv[2], "#%2x%2x%2x%c", &r, &g, &b, &extra) != 3 ||
        std::sscanf(argv[3], "%ldx%ld+%ld+%ld%c", &w, &h, &x, &y, &extra) != 4 || w < 0 || h < 0)
      return Usage();
    count = true;
  } else if (argc > 1 && std::strcmp(argv[1], "--png") == 0) {
    png = true;
    --argc;
    ++argv;
  }
  char* end = nullptr;
  unsigned long window = 0;
  if (!pixel && !count &&
      (argc > 2 || (argc == 2 && ((window = std::strtoul(argv[1], &end, 0)) == 0 || *end != '\0'))))
    return Usage();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "kestro-grab-screen: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(NoteError);
  if (pixel || count) {
    const int status = Look(display, count, r, g, b, x, y, w, h);
    XCloseDisplay(display);
    return status;
  }
  if (window == 0) window = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || g_failed) return 1;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  XSync(display, False);
  if (!image || g_failed) return 1;
  const int width = image->width, height = image->height;
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  const bool bgrx = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                    image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  size_t i = 0;
  for (int line = 0; line < height; ++line) {
    const unsigned char* row = reinterpret_cast<const unsigned char*>(image->data) + static_cast<size_t>(line) * image->bytes_per_line;
    for (int column = 0; column < width; ++column, i += 3) {
      if (bgrx) {
        rgb[i] = row[4 * column + 2];
        rgb[i + 1] = row[4 * column + 1];
        rgb[i + 2] = row[4 * column];
      } else {
        Rgb(image, column, line, &rgb[i]);
      }
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  if (png) return WritePng(rgb, width, height) && std::fflush(stdout) == 0 ? 0 : 1;
  std::printf("P6\n%d %d\n255\n", width, height);
  const bool written = std::fwrite(rgb.data(), 1, rgb.size(), stdout) == rgb.size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}
