// Answers a test's questions about a picture (a screenshot) in one small process, where an image
// tool's start would cost many times more: the colour of a pixel, or how many pixels of a colour a
// rectangle holds.
//   kestro-look FILE pixel X Y              prints "R,G,B" (0 to 255 each)
//   kestro-look FILE count '#RRGGBB' WxH+X+Y  prints how many pixels of exactly that colour the
//                                           rectangle holds (the part of it inside the picture)
// Exit status: 0 answered, 1 the picture cannot be read or the pixel is outside it, 2 bad arguments.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int Usage() {
  std::fprintf(stderr, "usage: kestro-look FILE pixel X Y | kestro-look FILE count '#RRGGBB' WxH+X+Y\n");
  return 2;
}

// A whole decimal number, nothing else.
bool Number(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0';
}

struct Picture {
  GdkPixbuf* pixbuf = nullptr;
  int width = 0, height = 0, stride = 0, channels = 0;
  const guchar* pixels = nullptr;
  ~Picture() {
    if (pixbuf) g_object_unref(pixbuf);
  }
  bool Load(const char* path) {
    GError* error = nullptr;
    pixbuf = gdk_pixbuf_new_from_file(path, &error);
    if (!pixbuf) {
      std::fprintf(stderr, "kestro-look: %s: %s\n", path, error ? error->message : "cannot read the picture");
      if (error) g_error_free(error);
      return false;
    }
    width = gdk_pixbuf_get_width(pixbuf);
    height = gdk_pixbuf_get_height(pixbuf);
    stride = gdk_pixbuf_get_rowstride(pixbuf);
    channels = gdk_pixbuf_get_n_channels(pixbuf);
    pixels = gdk_pixbuf_read_pixels(pixbuf);
    return gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && channels >= 3;
  }
  const guchar* At(long x, long y) const { return pixels + y * stride + x * channels; }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string question = argv[2];
  long x = 0, y = 0;
  if (question == "pixel") {
    if (argc != 5 || !Number(argv[3], x) || !Number(argv[4], y)) return Usage();
    Picture picture;
    if (!picture.Load(argv[1])) return 1;
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
      std::fprintf(stderr, "kestro-look: (%ld, %ld) is outside the %dx%d picture\n", x, y, picture.width,
                   picture.height);
      return 1;
    }
    const guchar* p = picture.At(x, y);
    std::printf("%u,%u,%u\n", p[0], p[1], p[2]);
    return 0;
  }
  if (question == "count") {
    unsigned r = 0, g = 0, b = 0;
    long w = 0, h = 0;
    char extra = 0;
    if (argc != 5 || std::strlen(argv[3]) != 7 || std::sscanf(argv[3], "#%2x%2x%2x%c", &r, &g, &b, &extra) != 3 ||
        std::sscanf(argv[4], "%ldx%ld+%ld+%ld%c", &w, &h, &x, &y, &extra) != 4 || w < 0 || h < 0)
      return Usage();
    Picture picture;
    if (!picture.Load(argv[1])) return 1;
    long found = 0;
    for (long row = y < 0 ? 0 : y; row < y + h && row < picture.height; ++row)
      for (long column = x < 0 ? 0 : x; column < x + w && column < picture.width; ++column) {
        const guchar* p = picture.At(column, row);
        if (p[0] == r && p[1] == g && p[2] == b) ++found;
      }
    std::printf("%ld\n", found);
    return 0;
  }
  return Usage();
}
