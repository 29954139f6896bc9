#pragma once
// The grey top area's section tabs: what lies under a pen position. The grey controller draws the
// three tabs (home, device, macro) around the centre icon itself; the open tab is the current
// section's, joined to the centre icon, the other two are closed and sit elsewhere.

#include <cstdint>

#include "kestro/emugrey/grey_controller_parts.h"

namespace kestro::firmware {

// Tab states: a greyed tab cannot be pressed.
constexpr uint8_t kGreyTabNormal = 0;
constexpr uint8_t kGreyTabGreyed = 1;

// The tab under (x, y) of the top area (LCD coordinates) while `section` is current and the three
// tabs (indexed by section) are in `states`: kGreyTabCentre for the centre icon whatever the
// section, a section, or kGreyTabNone (a greyed tab, the home tab's place in the home section,
// anything else).
int HitTestGreyTabs(int section, const uint8_t states[3], int x, int y);

}  // namespace kestro::firmware
