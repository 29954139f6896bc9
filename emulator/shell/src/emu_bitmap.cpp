/*
 * Implements the pixel bitmap with its clipped fill and copy. Rectangles include their right and
 * bottom edges, which is why loops run up to and including bottom and copies add one to right.
 */
#include "kestro/firmware/emu_bitmap.h"

#include <algorithm>

namespace kestro::firmware {

EmuRect EmuRect::Intersect(const EmuRect& o) const {
  return EmuRect{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                 std::min(bottom, o.bottom)};
}

EmuBitmap::EmuBitmap(int width, int height, uint32_t fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

void EmuBitmap::Fill(const EmuRect& r, uint32_t rgb) {
  EmuRect c = r.Intersect(Bounds());
  if (c.IsEmpty()) return;
  for (int y = c.top; y <= c.bottom; ++y) {
    std::fill(Row(y) + c.left, Row(y) + c.right + 1, rgb);
  }
}

void EmuBitmap::Blit(int x, int y, const EmuBitmap& src, const EmuRect& srcRect) {
  // Clip the source rectangle to the source, moving the destination with it.
  EmuRect s = srcRect.Intersect(src.Bounds());
  if (s.IsEmpty()) return;
  // Cutting the source's left edge shifts the destination equally: a source starting at -3 is cut
  // to 0, so x grows by 3.
  x += s.left - srcRect.left;
  y += s.top - srcRect.top;
  // Clip the destination to this bitmap.
  EmuRect d{x, y, x + s.Width() - 1, y + s.Height() - 1};
  EmuRect dc = d.Intersect(Bounds());
  if (dc.IsEmpty()) return;
  // The reverse step: what the destination loses at its left or top is skipped in the source too.
  int sx = s.left + (dc.left - d.left);
  int sy = s.top + (dc.top - d.top);
  int w = dc.Width();
  int h = dc.Height();
  // Within one bitmap the two areas may overlap, so the pixels go through a copy; direct writes
  // could change rows still to be read.
  if (&src == this) {
    std::vector<uint32_t> copy(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
      std::copy(src.Row(sy + row) + sx, src.Row(sy + row) + sx + w, copy.begin() + static_cast<size_t>(row) * w);
    }
    for (int row = 0; row < h; ++row) {
      std::copy(copy.begin() + static_cast<size_t>(row) * w, copy.begin() + static_cast<size_t>(row + 1) * w,
                Row(dc.top + row) + dc.left);
    }
    return;
  }
  for (int row = 0; row < h; ++row) {
    std::copy(src.Row(sy + row) + sx, src.Row(sy + row) + sx + w, Row(dc.top + row) + dc.left);
  }
}

}  // namespace kestro::firmware
