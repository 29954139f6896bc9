/*
 * Passes to the LCD just the part of a fill or image that lies inside the repaint rectangle, and
 * draws nothing when the two do not meet.
 */
#include "widgets/clipped_drawing.h"

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widget.h"

namespace kestro::firmware {

namespace {
int16_t S16(int v) { return static_cast<int16_t>(v); }
}  // namespace

void FillClipped(int l, int t, int r, int b, uint8_t value, int cl, int ct, int cr, int cb) {
  CScreenRect part{S16(cl), S16(ct), S16(cr), S16(cb)};
  if (!ClipRect(S16(l), S16(t), S16(r), S16(b), &part)) return;
  LcdFillRect(part.left, part.top, part.right, part.bottom, value);
}

void BlitClipped(const CBitmap* image, int x, int y, int cl, int ct, int cr, int cb) {
  if (!image || !image->GetHandle()) return;
  CScreenRect part{S16(cl), S16(ct), S16(cr), S16(cb)};
  if (!ClipRect(S16(x), S16(y), S16(x + image->GetWidth() - 1), S16(y + image->GetHeight() - 1), &part)) return;
  // Subtracting the placement turns screen coordinates into image coordinates: for an image at x
  // 10 with the visible part starting at 14, copying begins at column 4.
  LcdBlit(part.left, part.top, image, S16(part.left - x), S16(part.top - y), S16(part.right - x),
          S16(part.bottom - y));
}

}  // namespace kestro::firmware
