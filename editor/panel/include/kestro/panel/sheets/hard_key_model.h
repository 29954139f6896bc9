#pragma once
// The hard keys page's rules without windows: which key buttons show for a layout and group, where
// they sit over the remote's picture, the names of their images, and the key under a point.

#include <string>
#include <vector>

#include "kestro/model/device_model_table.h"

namespace kestro::panel {

// Every opening starts on this key.
constexpr int kFirstShownHardKey = 2;
constexpr int kHardKeySlots = 16;

struct HardKeyButtonPlan {
  int key = 0;
  bool shown = false;     // within the layout's keys and, in a macro group, usable there
  HardKeyRect rect{};     // in picture coordinates
  bool labelled = false;  // the key's label shows on the display and may be renamed
};
// The sixteen key buttons of `layout` for a group (`macroGroup`: keys not usable in macro groups hide).
std::vector<HardKeyButtonPlan> PlanHardKeyButtons(const HardKeyLayout& layout, bool macroGroup);
// The image of a key in a state: "%s%02d_U" normal and disabled, "_D" pushed, "_F" focused.
std::string HardKeyImageName(const std::string& prefix, int key, char state);
// The shown key whose rectangle holds the point (picture coordinates); -1 for none.
int HardKeyAt(const std::vector<HardKeyButtonPlan>& plan, int x, int y);
// The layout of a model id: the first whose model id matches, else 0 (`found` false).
int FindHardKeyLayout(const HardKeyLayout* layouts, int count, int modelId, bool* found = nullptr);

}  // namespace kestro::panel
