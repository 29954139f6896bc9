#pragma once
// The host's bitmaps: the LCD frame buffer and every off-screen image the firmware draws into or
// copies from. Pixels are 0xRRGGBB, rows top to bottom.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestro::firmware {

// An inclusive rectangle in pixel coordinates (left, top, right, bottom).
struct EmuRect {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;

  bool IsEmpty() const { return right < left || bottom < top; }
  int Width() const { return IsEmpty() ? 0 : right - left + 1; }
  int Height() const { return IsEmpty() ? 0 : bottom - top + 1; }
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  EmuRect Intersect(const EmuRect& o) const;
  bool operator==(const EmuRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

class EmuBitmap {
 public:
  EmuBitmap(int width, int height, uint32_t fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  EmuRect Bounds() const { return EmuRect{0, 0, width_ - 1, height_ - 1}; }

  uint32_t Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void SetPixel(int x, int y, uint32_t rgb) { pixels_[static_cast<size_t>(y) * width_ + x] = rgb; }
  // Sets the pixel when it lies inside the bitmap.
  void PutPixel(int x, int y, uint32_t rgb) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) SetPixel(x, y, rgb);
  }
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

  // Fills the part of the rectangle that lies inside the bitmap.
  void Fill(const EmuRect& r, uint32_t rgb);
  // Copies the part of `src` (inclusive source rectangle) that exists to (x, y), clipped to this
  // bitmap. `src` may be this bitmap; overlapping copies behave as if copied through a buffer.
  void Blit(int x, int y, const EmuBitmap& src, const EmuRect& srcRect);

 private:
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
};

}  // namespace kestro::firmware
