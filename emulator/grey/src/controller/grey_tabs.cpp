/*
 * Maps a touch point to a tab, the centre or nothing. Each section has its own table of areas,
 * because the open tab is wider and the home tab changes place; a greyed tab gives no hit.
 */
#include "kestro/emugrey/grey_tabs.h"

#include <cstddef>

namespace kestro::firmware {
namespace {

struct TabArea {
  int tab;
  int16_t left, top, right, bottom;
};

// The closed and open tabs' pressable areas by current section (inclusive); the home section's
// own tab has no closed form.
constexpr TabArea kHomeAreas[] = {
    {kGreySectionDevice, 184, 37, 239, 67},
    {kGreySectionMacro, 0, 37, 52, 67},
};
// The open device tab starts at 150, right after the centre's last column.
constexpr TabArea kDeviceAreas[] = {
    {kGreySectionDevice, 150, 37, 239, 67},
    {kGreySectionMacro, 0, 37, 52, 67},
    {kGreySectionHome, 29, 0, 93, 30},
};
constexpr TabArea kMacroAreas[] = {
    {kGreySectionDevice, 184, 37, 239, 67},
    {kGreySectionMacro, 0, 37, 89, 67},
    {kGreySectionHome, 143, 0, 207, 30},
};

template <std::size_t N>
int Find(const TabArea (&areas)[N], const uint8_t states[3], int x, int y) {
  for (const TabArea& a : areas) {
    if (x < a.left || x > a.right || y < a.top || y > a.bottom) continue;
    return states[a.tab] == kGreyTabGreyed ? kGreyTabNone : a.tab;
  }
  return kGreyTabNone;
}

}  // namespace

int HitTestGreyTabs(int section, const uint8_t states[3], int x, int y) {
  // The centre is tested first and ignores the tab states. It overlaps the home tab: in the device
  // section, point (91, 29) lies in both and counts as the centre.
  if (x >= 90 && x <= 149 && y >= 28 && y <= 73) return kGreyTabCentre;
  switch (section) {
    case kGreySectionHome:
      return Find(kHomeAreas, states, x, y);
    case kGreySectionDevice:
      return Find(kDeviceAreas, states, x, y);
    case kGreySectionMacro:
      return Find(kMacroAreas, states, x, y);
    default:
      return kGreyTabNone;
  }
}

}  // namespace kestro::firmware
