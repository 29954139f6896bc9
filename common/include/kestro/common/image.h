#pragma once
// A picture in memory, free of any GUI type: what the editor draws from, what .bmp files load into
// and what device images convert to and from. Rows run top to bottom. Programs turn an Image into
// their toolkit's bitmap at draw time, on their GUI thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestro {

// A colour as 0x00RRGGBB.
using Rgb = uint32_t;

constexpr Rgb MakeRgb(int r, int g, int b) {
  return (static_cast<Rgb>(r & 0xFF) << 16) | (static_cast<Rgb>(g & 0xFF) << 8) |
         static_cast<Rgb>(b & 0xFF);
}
constexpr int RgbRed(Rgb c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr int RgbGreen(Rgb c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int RgbBlue(Rgb c) { return static_cast<int>(c & 0xFF); }

// Result codes of bitmap loads and device-image reads. The numbers are what the bitmap pages
// show messages for; keep them.
enum BitmapError : int {
  kBitmapOk = 0,
  kBitmapCannotRead = 1,   // unreadable or damaged file or record
  kBitmapWrongDepth = 2,   // not 1, 4 or 8 bits per pixel
  kBitmapNoMemory = 3,
  kBitmapTooLarge = 4,
  kBitmapTooSmall = 5,
};

struct Image {
  int width = 0;
  int height = 0;
  // 8: each pixel is one byte indexing `palette`; 24: each pixel is three bytes red, green, blue.
  int bitsPerPixel = 24;
  std::vector<Rgb> palette;
  std::vector<uint8_t> pixels;  // height rows of RowBytes() bytes, no padding

  bool empty() const { return width <= 0 || height <= 0; }
  size_t RowBytes() const {
    return static_cast<size_t>(width < 0 ? 0 : width) * (bitsPerPixel == 8 ? 1 : 3);
  }
  uint8_t* Row(int y) { return pixels.data() + RowBytes() * static_cast<size_t>(y); }
  const uint8_t* Row(int y) const { return pixels.data() + RowBytes() * static_cast<size_t>(y); }

  // The colour of a pixel; an index past the palette shows black.
  Rgb GetPixel(int x, int y) const;
  // 24-bit images: sets the colour. 8-bit images: sets the index (the low byte of `value`).
  void SetPixel(int x, int y, Rgb value);

  // The same picture with 24 bits per pixel.
  Image ToRgb() const;

  // Blank images; false when the size is negative or the memory cannot be had.
  static bool CreateRgb(int width, int height, Rgb fill, Image* out);
  static bool CreateIndexed(int width, int height, std::vector<Rgb> palette, uint8_t fill,
                            Image* out);
};

bool operator==(const Image& a, const Image& b);
inline bool operator!=(const Image& a, const Image& b) { return !(a == b); }

}  // namespace kestro
