#pragma once
// Drawing shared by frames, panels and buttons.

#include <cstdint>
#include <string>

namespace kestro {

class CDovBitmap;
class ICanvas;

// The face of an element at x, y: the bitmap, or a fill in colour 0 with a one-pixel light edge
// (left, top; colour 1) and dark edge (right, bottom; colour 2); then the label centred in colour 3
// when the font number is not 0 and the label is not empty. The canvas must already be clipped.
void DrawElementFace(ICanvas& canvas, int x, int y, int width, int height, CDovBitmap* bitmap,
                     const uint32_t colours[4], int32_t font, const std::string& label);

}  // namespace kestro
