#pragma once
// The outline of the device picture: the polygon that the window takes as its shape in skin mode.
// Contour following on the picture's pixels; the background is the colour of pixel (0, 0).

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kestro::emushell {

struct OutlinePoint {
  int x = 0;
  int y = 0;
  bool operator==(const OutlinePoint& o) const { return x == o.x && y == o.y; }
};

// The picture as the tracing reads it, one pixel at a time.
struct SkinPixels {
  int width = 0;
  int height = 0;
  std::function<uint32_t(int x, int y)> pixel;
};

// Points a polygon may have; a contour with more corners is not traced.
constexpr int kOutlineCapacity = 5000;

// The outer contour of the picture, each point moved by the offset; straight runs are merged, so a
// straight edge gives two points. Nothing when the tracing fails: no opaque pixel, a first opaque
// pixel without opaque neighbours, more corners than kOutlineCapacity, or a contour of fewer than
// three corners (which would leave an empty shape). The caller then uses the picture's rectangle.
std::optional<std::vector<OutlinePoint>> TraceSkinOutline(const SkinPixels& picture, int offsetX, int offsetY);

// The trace text that goes with a failed tracing.
constexpr const char* kOutlineFailedTrace = "Problem occurs during the outline procces of the kestro picture\n";

}  // namespace kestro::emushell
