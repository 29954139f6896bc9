#include "support/x_pixels.h"

#include <X11/Xutil.h>
#include <png.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <csetjmp>
#include <cstdio>

namespace kestro::test {

int g_xError = 0;

namespace {
int NoteError(Display*, XErrorEvent* error) {
  g_xError = error->error_code;
  return 0;
}
}  // namespace

void NoteXErrors() { XSetErrorHandler(NoteError); }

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
static unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / top);
}

Connection::~Connection() {
  if (shared) {
    XShmDetach(display, &shm);
    XDestroyImage(shared);
    ::shmdt(shm.shmaddr);
  }
  if (display) XCloseDisplay(display);
}

XImage* Connection::SharedImage(const XWindowAttributes& root) {
  if (shared || !XShmQueryExtension(display)) return shared;
  XImage* image = XShmCreateImage(display, root.visual, static_cast<unsigned>(root.depth), ZPixmap, nullptr, &shm,
                                  static_cast<unsigned>(root.width), static_cast<unsigned>(root.height));
  if (!image) return nullptr;
  shm.shmid = ::shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
  if (shm.shmid < 0) {
    XDestroyImage(image);
    return nullptr;
  }
  shm.shmaddr = image->data = static_cast<char*>(::shmat(shm.shmid, nullptr, 0));
  shm.readOnly = False;
  g_xError = 0;
  const bool attached = shm.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &shm);
  XSync(display, False);
  ::shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both sides have let go
  if (!attached || g_xError) {
    if (shm.shmaddr != reinterpret_cast<char*>(-1)) ::shmdt(shm.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    g_xError = 0;
    return nullptr;
  }
  shared = image;
  return shared;
}

// Copies `image` into `out` (whose size is set) as 8-bit RGB.
static void ToRgb(XImage* image, Picture& out) {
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
}

// The rectangle (x, y, w, h) of `window`, clipped to it (the whole window when w is 0); false when
// the window has gone (g_xError) or the rectangle lies outside it (an empty picture).
bool Capture(Connection& screen, Window window, long x, long y, long w, long h, Picture& out) {
  Display* display = screen.display;
  g_xError = 0;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || g_xError) return false;
  const bool whole = w == 0;
  if (whole) {
    w = attributes.width;
    h = attributes.height;
  }
  if (!Clip(attributes.width, attributes.height, x, y, w, h)) return false;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  // A whole screen through shared memory; a window or a few pixels through the socket.
  XImage* shared = whole && window == DefaultRootWindow(display) ? screen.SharedImage(attributes) : nullptr;
  if (shared && XShmGetImage(display, window, shared, 0, 0, AllPlanes)) {
    XSync(display, False);
    if (!g_xError) {
      ToRgb(shared, out);
      return true;
    }
    g_xError = 0;
  }
  XImage* image = XGetImage(display, window, static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  XSync(display, False);
  if (!image || g_xError) {
    if (image) XDestroyImage(image);
    return false;
  }
  ToRgb(image, out);
  XDestroyImage(image);
  return true;
}

// Rows unfiltered and the quickest compression keep a screen of flat colours small at a fraction of
// the work of the usual settings.
bool WritePng(const Picture& picture, FILE* to) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fprintf(stderr, "cannot write the PNG picture\n");
    return false;
  }
  png_init_io(png, to);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int row = 0; row < picture.height; ++row)
    png_write_row(png, picture.rgb.data() + static_cast<size_t>(row) * picture.width * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fflush(to) == 0;
}

}  // namespace kestro::test
