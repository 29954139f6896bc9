/*
 * Fills rectangles and copies images after cutting them to a clip rectangle with inclusive edges;
 * a piece wholly outside draws nothing.
 */
#include "widgets/piece_drawing.h"

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widget.h"

namespace kestro::firmware {

namespace {
int16_t S16(int v) { return static_cast<int16_t>(v); }
}  // namespace

void FillPiece(int l, int t, int r, int b, uint8_t value, int cl, int ct, int cr, int cb) {
  CScreenRect piece{S16(cl), S16(ct), S16(cr), S16(cb)};
  if (!ClipRect(S16(l), S16(t), S16(r), S16(b), &piece)) return;
  LcdFillRect(piece.left, piece.top, piece.right, piece.bottom, value);
}

// The source area moves with the cut: an image at x = 10 clipped from column 14 is read from its
// column 4. A missing image or one without a handle is skipped.
void BlitPiece(const CBitmap* image, int x, int y, int cl, int ct, int cr, int cb) {
  if (!image || !image->GetHandle()) return;
  CScreenRect piece{S16(cl), S16(ct), S16(cr), S16(cb)};
  if (!ClipRect(S16(x), S16(y), S16(x + image->GetWidth() - 1), S16(y + image->GetHeight() - 1), &piece)) return;
  LcdBlit(piece.left, piece.top, image, S16(piece.left - x), S16(piece.top - y), S16(piece.right - x),
          S16(piece.bottom - y));
}

}  // namespace kestro::firmware
