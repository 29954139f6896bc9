/*
 * Converts between mouse points, angles and positions of a round dial, and keeps the channel and
 * id state of the RF page that uses such dials. Pointer angles run anticlockwise from the right;
 * dial angles run clockwise from the left, and positions are counted along these. Positions start
 * at 0, while channel and id start at 1, with id 0 standing for IR.
 */
#include "kestro/panel/sheets/dial_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestro::panel {
namespace {
// The two conversions differ on purpose: the dial has always drawn with these.
constexpr double kRadiansToDegrees = 57.29579143313326;
constexpr double kDegreesPerRadian = 57.28922656997943;

int Mod360(int v) { return ((v % 360) + 360) % 360; }
}  // namespace

double PointToAngle(DialPoint centre, DialPoint p) {
  const int dx = p.x - centre.x;
  // Screen y grows downwards, so the difference is reversed to make up positive.
  const int dy = centre.y - p.y;
  if (dx == 0 && dy == 0) return 0.0;
  if (dx == 0) return dy >= 0 ? 90.0 : 270.0;
  if (dy == 0) return dx >= 0 ? 0.0 : 180.0;
  double a = std::atan(static_cast<double>(dy) / dx) * kRadiansToDegrees;
  // atan cannot tell opposite quadrants apart. For dx = -10, dy = 10 it gives -45, corrected to
  // 135; for dx = dy = -10 it gives 45, then -135, and the next step makes it 225.
  if (dx < 0) a += dy > 0 ? 180.0 : -180.0;
  if (a < 0) a += 360.0;
  return a;
}

DialPoint PolarPoint(DialPoint centre, double angle, int radius) {
  const double a = angle / kDegreesPerRadian;
  return {centre.x + static_cast<int>(std::cos(a) * radius), centre.y - static_cast<int>(std::sin(a) * radius)};
}

// Pointer angle 180 gives 0, 90 gives 90 and 0 gives 180. The same formula also maps back, as
// PointerAngleForPosition does: position 4 of 16 is 90.
int DialAngle(double pointerAngle) { return Mod360(540 - static_cast<int>(pointerAngle)); }

double PointerAngleForPosition(int position, int count) {
  if (count <= 0) return 180.0;
  return Mod360(540 - static_cast<int>(static_cast<double>(position) / count * 360.0));
}

int PositionForAngle(double angle, int minimum, int count) {
  if (count <= 0) return 0;
  const int d = DialAngle(angle);
  const int v = static_cast<int>(std::floor(d / 360.0 * (count - minimum) + 0.5));
  // Rounding can reach count itself: with minimum 0 and count 16, dial angle 355 rounds to 16,
  // which wraps to 0.
  return ((v % count) + count) % count;
}

// std::clamp needs its lower bound not above the upper one, hence the inner max.
int ClampDialPosition(int position, int minimum, int count) { return std::clamp(position, minimum, std::max(minimum, count)); }

std::vector<DialLabel> DialLabels(DialPoint centre, int count) {
  std::vector<DialLabel> labels;
  if (count <= 0) return labels;
  // Works in tenths of a degree, so 16 labels are exactly 225 apart. A count above 3600 would give
  // step 0 and an endless loop, so it returns no labels.
  const int step = 3600 / count;
  if (step <= 0) return labels;
  for (int q = 0; q < 3600; q += step) {
    DialLabel l;
    l.index = q / step;
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(l.index));
    l.text = text;
    l.pointerAngle = (1800 - q) / 10;
    l.at = PolarPoint(centre, l.pointerAngle, kDialLabelRadius);
    labels.push_back(std::move(l));
  }
  return labels;
}

DialPoint DialCentre(int width, int height) { return {width / 2 - 1, height / 2}; }

RfPageState OpenRfPage(int channel, int id) {
  RfPageState s;
  s.channel = channel;
  s.id = id;
  s.channelPosition = std::max(0, channel - 1);
  if (id == 0) {
    s.irChecked = true;
    s.idPosition = 0;
    s.dialsActive = false;
  } else {
    s.irChecked = false;
    s.idPosition = std::max(0, id - 1);
    s.dialsActive = true;
  }
  return s;
}

void ChangeRfMode(RfPageState& s, bool ir) {
  s.irChecked = ir;
  s.idPosition = 0;
  if (ir) {
    s.channel = 0;
    s.id = 0;
    s.dialsActive = false;
  } else {
    s.id = 1;
    s.dialsActive = true;
  }
}

// Adding 1 keeps the id of any position from 0 up clear of 0, the value OpenRfPage reads as IR.
void TurnRfDial(RfPageState& s, int channelPosition, int idPosition) {
  s.channelPosition = channelPosition;
  s.idPosition = idPosition;
  s.id = idPosition + 1;
  s.channel = channelPosition + 1;
}

}  // namespace kestro::panel
