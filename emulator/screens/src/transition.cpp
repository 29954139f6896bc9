// Transitions of an off-screen image onto the display (see transition.h).

#include "kestro/screens/transition.h"

#include <algorithm>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"

namespace kestro::firmware {

namespace {
// Puts an image on the display in steps. PlayTransition picks the step size for the type, then
// either has SlideStep push the image in from one edge or grows it out of a corner with a pause
// after each step. One plain blit of the whole image ends the transition, so the steps need not
// divide evenly and an unknown type still shows the image.
constexpr uint32_t kGrowPauseMs = 30;

int16_t S(int v) { return static_cast<int16_t>(v); }

// One step of a slide: `shown` rows (or columns) of the image are in.
void SlideStep(int16_t x, int16_t y, const CBitmap* image, int16_t left, int16_t top, int16_t right,
               int16_t bottom, int type, int shown) {
  const CBitmap* screen = GetScreenBitmap();
  const int h = bottom - top;
  const int w = right - left;
  switch (type) {
    case kSlideUp:
      // The old content moves up by `shown`, the image's top rows come in at the bottom.
      if (screen && h - shown >= 0) LcdBlit(x, y, screen, x, S(y + shown), S(x + w), S(y + h));
      LcdBlit(x, S(y + h - shown), image, left, top, right, S(top + shown));
      break;
    case kSlideDown:
      if (screen && h - shown >= 0) LcdBlit(x, S(y + shown), screen, x, y, S(x + w), S(y + h - shown));
      LcdBlit(x, y, image, left, S(bottom - shown), right, bottom);
      break;
    case kSlideRight:
      if (screen && w - shown >= 0) LcdBlit(S(x + shown), y, screen, x, y, S(x + w - shown), S(y + h));
      LcdBlit(x, y, image, S(right - shown), top, right, bottom);
      break;
    default:
      if (screen && w - shown >= 0) LcdBlit(x, y, screen, S(x + shown), y, S(x + w), S(y + h));
      LcdBlit(S(x + w - shown), y, image, left, top, S(left + shown), bottom);
      break;
  }
}
}  // namespace

void PlayTransition(int16_t x, int16_t y, const CBitmap* image, int16_t left, int16_t top, int16_t right,
                    int16_t bottom, int type) {
  if (!image) return;
  const int h = bottom - top;
  const int w = right - left;
  if (type >= kSlideUp && type <= kSlideLeft) {
    // Vertical slides count rows and horizontal ones columns; the test relies on the vertical
    // types having the lower values, up to kSlideDown.
    const int span = type <= kSlideDown ? h : w;
    const int step = span / 5;
    // A span below 5 gives step 0, with which the loop would never end. A span of 100 gives 20:
    // the loop draws 20, 40, 60 and 80, and the last blit the rest.
    if (step > 0) {
      for (int shown = step; shown < span; shown += step) SlideStep(x, y, image, left, top, right, bottom, type, shown);
    }
  } else if (type == kGrowTopLeft || type == kGrowBottomRight) {
    const int step = h / 20;
    const int limit = std::min(w, h);
    if (step > 0) {
      for (int size = step; size < limit; size += step) {
        if (type == kGrowTopLeft) {
          LcdBlit(x, y, image, left, top, S(left + size), S(top + size));
        } else {
          // Target and source both start `size` before the far edge, so the bottom right corner
          // stays put while the image grows towards the top left.
          LcdBlit(S(x + w - size), S(y + h - size), image, S(right - size), S(bottom - size), right, bottom);
        }
        SleepMs(kGrowPauseMs);
      }
    }
  }
  LcdBlit(x, y, image, left, top, right, bottom);
}

}  // namespace kestro::firmware
