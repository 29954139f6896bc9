/*
 * Walks around the first figure found in a picture and returns its border as a polygon, shifted by
 * the given offset. Pixels that differ in colour from the one at (0, 0) count as opaque. Run
 * alternates Next, which finds the following border pixel, with Add, which merges straight runs,
 * until the walk repeats its first step. Too few or too many corners give no outline.
 */
#include "kestro/emushell/skin_outline.h"

namespace kestro::emushell {

namespace {

// The eight steps, numbered counter-clockwise from "right" (y grows downwards).
constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

class Tracer {
 public:
  Tracer(const SkinPixels& picture, int offsetX, int offsetY)
      : picture_(picture), offsetX_(offsetX), offsetY_(offsetY) {}

  std::optional<std::vector<OutlinePoint>> Run() {
    if (picture_.width <= 0 || picture_.height <= 0 || !picture_.pixel) return std::nullopt;
    transparent_ = picture_.pixel(0, 0);
    OutlinePoint start;
    if (!FindStart(&start)) return std::nullopt;
    bool anyNeighbour = false;
    for (int d = 0; d < 8; ++d) anyNeighbour = anyNeighbour || Opaque(start.x + kStepX[d], start.y + kStepY[d]);
    // A lone pixel has no border to follow: Next would step onto a transparent one.
    if (!anyNeighbour) return std::nullopt;

    // The row scan guarantees nothing opaque above or directly left of the start, so searching
    // from down-left skips no neighbour.
    int direction = 0;
    const OutlinePoint first = Next(start, &direction);
    OutlinePoint current = first;
    // Every step moves to a neighbour; a closed contour cannot take more steps than this.
    long steps = 8L * picture_.width * picture_.height + 16;
    for (;;) {
      if (!Add(current)) return std::nullopt;
      const OutlinePoint previous = current;
      current = Next(previous, &direction);
      // Reaching the start is not enough: a figure one pixel wide there passes it more than once.
      if (previous == start && current == first) break;
      if (--steps <= 0) return std::nullopt;
    }
    if (points_.size() < 3) return std::nullopt;
    return std::move(points_);
  }

 private:
  bool Opaque(int x, int y) const {
    // Outside counts as transparent, so figures touching the edge can be traced.
    return x >= 0 && y >= 0 && x < picture_.width && y < picture_.height && picture_.pixel(x, y) != transparent_;
  }

  bool FindStart(OutlinePoint* start) const {
    for (int y = 0; y < picture_.height; ++y) {
      for (int x = 0; x < picture_.width; ++x) {
        if (Opaque(x, y)) {
          *start = {x, y};
          return true;
        }
      }
    }
    return false;
  }

  // The next contour point from p; the search starts three steps back from the running direction
  // and turns until it meets an opaque neighbour.
  OutlinePoint Next(const OutlinePoint& p, int* direction) const {
    // Adding 5 modulo 8 is three steps back: from 0 (right) the search begins at 5 (down-left).
    // The pixel just left is tried last, so a dead end turns back.
    int d = (*direction + 5) % 8;
    for (int turns = 0; turns < 8; ++turns) {
      if (Opaque(p.x + kStepX[d], p.y + kStepY[d])) break;
      d = (d + 1) % 8;
    }
    *direction = d;
    return {p.x + kStepX[d], p.y + kStepY[d]};
  }

  bool Add(OutlinePoint p) {
    p.x += offsetX_;
    p.y += offsetY_;
    if (points_.size() < 2) {
      points_.push_back(p);
      return true;
    }
    const OutlinePoint& last = points_[points_.size() - 1];
    const OutlinePoint& before = points_[points_.size() - 2];
    const long a = p.x - last.x, b = p.y - last.y;
    const long u = last.x - before.x, v = last.y - before.y;
    bool continues;
    if (a == 0) {
      continues = u == 0;
    } else if (b == 0) {
      continues = v == 0;
    } else {
      // Equal slopes, compared without division: after (0,0) and (1,1), the point (2,2) gives 1 *
      // 1 == 1 * 1 and replaces (1,1).
      continues = a * v == b * u;
    }
    if (continues) {
      points_.back() = p;
      return true;
    }
    if (points_.size() >= static_cast<size_t>(kOutlineCapacity)) return false;
    points_.push_back(p);
    return true;
  }

  const SkinPixels& picture_;
  int offsetX_;
  int offsetY_;
  uint32_t transparent_ = 0;
  std::vector<OutlinePoint> points_;
};

}  // namespace

std::optional<std::vector<OutlinePoint>> TraceSkinOutline(const SkinPixels& picture, int offsetX, int offsetY) {
  return Tracer(picture, offsetX, offsetY).Run();
}

}  // namespace kestro::emushell
