#pragma once
// Drawing an off-screen image onto the display with a transition: the panel slides, the menus'
// scrolling and the setup screen use it.

#include <cstdint>

namespace kestro::firmware {

class CBitmap;

// Transition types: 0 the content moves up and the image comes in from the bottom, 1 down (from the
// top), 2 right (from the left), 3 left (from the right), each in steps of a fifth; 4 and 5 a
// growing square anchored at the top-left and the bottom-right corner, in steps of a twentieth with
// 30 ms pauses. Every type ends by copying the whole rectangle (left, top)-(right, bottom) of the
// image to (x, y).
enum TransitionType { kSlideUp = 0, kSlideDown = 1, kSlideRight = 2, kSlideLeft = 3, kGrowTopLeft = 4,
                      kGrowBottomRight = 5 };

void PlayTransition(int16_t x, int16_t y, const CBitmap* image, int16_t left, int16_t top, int16_t right,
                    int16_t bottom, int type);

}  // namespace kestro::firmware
