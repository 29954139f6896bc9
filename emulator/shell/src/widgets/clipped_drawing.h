#pragma once
// Drawing of the widgets part by part: each rectangle (absolute, inclusive) is cut to the rectangle
// being repainted with ClipRect and drawn only where it lies inside it.

#include <cstdint>

namespace kestro::firmware {

class CBitmap;

// Fills the rectangle (l, t, r, b) inside the repaint rectangle (cl, ct, cr, cb).
void FillClipped(int l, int t, int r, int b, uint8_t value, int cl, int ct, int cr, int cb);
// Copies the part of the image placed with its top-left corner at (x, y) that lies inside the
// repaint rectangle; the source is shifted by the placement, so the image stays aligned.
void BlitClipped(const CBitmap* image, int x, int y, int cl, int ct, int cr, int cb);

}  // namespace kestro::firmware
