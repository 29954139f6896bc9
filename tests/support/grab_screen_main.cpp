// Writes what a window shows (the whole screen by default) to standard output, straight from the X
// server: a test's look at the screen costs one small process instead of an image tool's start.
// The picture is a binary PPM (P6, 8 bits a channel), or with --png a PNG file (quickly compressed,
// small enough to keep as a screenshot).
//   kestro-grab-screen [--png] [WINDOW]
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

int main(int argc, char** argv) {
  bool png = false;
  if (argc > 1 && std::strcmp(argv[1], "--png") == 0) {
    png = true;
    --argc;
    ++argv;
  }
  char* end = nullptr;
  unsigned long window = 0;
  if (argc > 2 || (argc == 2 && ((window = std::strtoul(argv[1], &end, 0)) == 0 || *end != '\0'))) {
    std::fprintf(stderr, "usage: kestro-grab-screen [--png] [WINDOW]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "kestro-grab-screen: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(NoteError);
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
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = reinterpret_cast<const unsigned char*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line;
    for (int x = 0; x < width; ++x, i += 3) {
      if (bgrx) {
        rgb[i] = row[4 * x + 2];
        rgb[i + 1] = row[4 * x + 1];
        rgb[i + 2] = row[4 * x];
      } else {
        const unsigned long pixel = XGetPixel(image, x, y);
        rgb[i] = static_cast<unsigned char>(Channel(pixel, image->red_mask));
        rgb[i + 1] = static_cast<unsigned char>(Channel(pixel, image->green_mask));
        rgb[i + 2] = static_cast<unsigned char>(Channel(pixel, image->blue_mask));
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
