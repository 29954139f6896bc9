/*
 * Reads, writes and builds images held either as 8-bit palette indices or as three bytes per
 * pixel, with bitsPerPixel choosing the path. Both Create functions fill a local image and move it
 * into *out only when it is complete, so a negative size or a failed allocation returns false and
 * leaves *out as it was. ToRgb joins the two formats: GetPixel resolves the palette and SetPixel
 * stores the colour in a new 24-bit image.
 */
#include "kestro/common/image.h"

#include <new>

namespace kestro {

Rgb Image::GetPixel(int x, int y) const {
  const uint8_t* p = Row(y);
  if (bitsPerPixel == 8) {
    const uint8_t index = p[x];
    // An index beyond the palette reads as 0. The mask drops whatever an entry holds above its low
    // 24 bits.
    return index < palette.size() ? (palette[index] & 0xFFFFFF) : 0;
  }
  p += 3 * static_cast<size_t>(x);
  return MakeRgb(p[0], p[1], p[2]);
}

void Image::SetPixel(int x, int y, Rgb value) {
  uint8_t* p = Row(y);
  if (bitsPerPixel == 8) {
    // Here the value is a palette index, not a colour, and only its low byte is kept: 0x102 stores
    // 2.
    p[x] = static_cast<uint8_t>(value);
    return;
  }
  p += 3 * static_cast<size_t>(x);
  p[0] = static_cast<uint8_t>(RgbRed(value));
  p[1] = static_cast<uint8_t>(RgbGreen(value));
  p[2] = static_cast<uint8_t>(RgbBlue(value));
}

Image Image::ToRgb() const {
  Image out;
  if (!CreateRgb(width, height, 0, &out)) return Image();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.SetPixel(x, y, GetPixel(x, y));
  }
  return out;
}

bool Image::CreateRgb(int w, int h, Rgb fill, Image* out) {
  if (w < 0 || h < 0) return false;
  try {
    Image img;
    img.width = w;
    img.height = h;
    img.bitsPerPixel = 24;
    img.pixels.resize(img.RowBytes() * static_cast<size_t>(h));
    for (size_t i = 0; i + 2 < img.pixels.size(); i += 3) {
      img.pixels[i] = static_cast<uint8_t>(RgbRed(fill));
      img.pixels[i + 1] = static_cast<uint8_t>(RgbGreen(fill));
      img.pixels[i + 2] = static_cast<uint8_t>(RgbBlue(fill));
    }
    *out = std::move(img);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Image::CreateIndexed(int w, int h, std::vector<Rgb> pal, uint8_t fill, Image* out) {
  if (w < 0 || h < 0) return false;
  try {
    Image img;
    img.width = w;
    img.height = h;
    img.bitsPerPixel = 8;
    img.palette = std::move(pal);
    img.pixels.assign(img.RowBytes() * static_cast<size_t>(h), fill);
    *out = std::move(img);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool operator==(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
         a.palette == b.palette && a.pixels == b.pixels;
}

}  // namespace kestro
