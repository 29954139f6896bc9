#pragma once
// The rotary dial's geometry and the RF page's rules, without windows. Angles are degrees: a
// pointer angle runs counterclockwise from the right; a dial angle runs clockwise from the left.

#include <string>
#include <vector>

namespace kestro::panel {

struct DialPoint {
  int x = 0;
  int y = 0;
  bool operator==(const DialPoint& o) const { return x == o.x && y == o.y; }
};

// The angle of `p` seen from `centre` (screen coordinates, y down): 0 to below 360.
double PointToAngle(DialPoint centre, DialPoint p);
// The point at `angle` and `radius` from `centre`.
DialPoint PolarPoint(DialPoint centre, double angle, int radius);
// The dial angle of a pointer angle: (540 - p) mod 360 in whole degrees.
int DialAngle(double pointerAngle);
// The pointer angle that shows `position` of `count`: position 0 at the left, clockwise.
double PointerAngleForPosition(int position, int count);
// The position a pointer angle (of the mouse) chooses: the nearest one, wrapping to 0 past the last.
int PositionForAngle(double angle, int minimum, int count);
// The position after SetPos: clamped to minimum..count.
int ClampDialPosition(int position, int minimum, int count);

constexpr int kDialOuterRadius = 53;
constexpr int kDialInnerRadius = 23;
constexpr int kDialLabelRadius = kDialOuterRadius - (kDialOuterRadius - kDialInnerRadius) / 2;  // 38
constexpr int kDialPointerSize = 40;
constexpr int kDialPointerHead = 8;

// One scale label: its position index in upper-case hexadecimal and where its centre lies.
struct DialLabel {
  int index = 0;
  std::string text;
  int pointerAngle = 0;  // whole degrees, as drawn
  DialPoint at;
};
// The labels of a dial with `count` positions around `centre`.
std::vector<DialLabel> DialLabels(DialPoint centre, int count);

// The dial's centre in a client area: its middle, x less 1.
DialPoint DialCentre(int width, int height);

// ---- The RF page ----

// The page's values (`channel` 1..4, `id` 1..16; both 0 for IR) and what the controls show.
struct RfPageState {
  int channel = 0;
  int id = 0;
  bool irChecked = true;
  bool dialsActive = false;
  int channelPosition = 0;
  int idPosition = 0;
};
constexpr int kRfChannelCount = 4;
constexpr int kRfIdCount = 16;
// Opening: ID 0 means IR (dials inactive, ID dial at 0); otherwise RF with both dials on the values.
RfPageState OpenRfPage(int channel, int id);
// A click on "IR enabled" (`ir`) or "RF enabled": IR clears both values and stops the dials; RF gives
// ID 1, keeps the channel and starts the dials. The ID dial goes to 0 either way.
void ChangeRfMode(RfPageState& state, bool ir);
// A dial was turned: both values from both dials.
void TurnRfDial(RfPageState& state, int channelPosition, int idPosition);

}  // namespace kestro::panel
