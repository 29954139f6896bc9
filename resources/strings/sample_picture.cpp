#include "kestro/resources/sample_picture.h"

#include <cstddef>

namespace kestro {
namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Grey level (0 black .. 3 white) of the picture at (x, y), y from the top: a light body with a
// dark screen, a row of round keys in the middle grey and a black outline.
int Level(int x, int y) {
  const int w = kSamplePictureWidth, h = kSamplePictureHeight;
  const bool outline = x == 2 || x == w - 3 || y == 2 || y == h - 3;
  const bool inside = x > 2 && x < w - 3 && y > 2 && y < h - 3;
  if (outline && x >= 2 && x <= w - 3 && y >= 2 && y <= h - 3) return 0;
  if (!inside) return 3;
  if (x >= 8 && x < 44 && y >= 7 && y < 31) return (x + y) % 9 == 0 ? 2 : 0;  // the screen
  for (int k = 0; k < 4; ++k) {                                          // four keys
    const int cx = 54 + k * 13, cy = 19, dx = x - cx, dy = y - cy;
    if (dx * dx + dy * dy <= 25) return k % 2 ? 1 : 0;
    if (dx * dx + dy * dy <= 36) return 0;
  }
  return 2;
}

}  // namespace

std::vector<uint8_t> SamplePictureBmp() {
  const int w = kSamplePictureWidth, h = kSamplePictureHeight;
  const uint32_t rowSize = ((static_cast<uint32_t>(w) * 8 + 31) & ~31u) / 8;
  const uint32_t offset = 14 + 40 + 256 * 4;
  std::vector<uint8_t> b(offset + rowSize * static_cast<uint32_t>(h), 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(w));
  Put32(b, 22, static_cast<uint32_t>(h));
  Put16(b, 26, 1);
  Put16(b, 28, 8);
  Put32(b, 34, rowSize * static_cast<uint32_t>(h));
  Put32(b, 46, 256);
  const uint8_t greys[4] = {0x00, 0x55, 0xAA, 0xFF};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) b[54 + static_cast<size_t>(i) * 4 + static_cast<size_t>(k)] = greys[i];
  for (int y = 0; y < h; ++y) {
    const size_t row = offset + static_cast<size_t>(h - 1 - y) * rowSize;
    for (int x = 0; x < w; ++x) b[row + static_cast<size_t>(x)] = static_cast<uint8_t>(Level(x, y));
  }
  return b;
}

}  // namespace kestro
