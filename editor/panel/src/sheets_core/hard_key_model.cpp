/*
 * Plans the hard key buttons of a device from its layout: FindHardKeyLayout picks the layout by
 * model, PlanHardKeyButtons makes one entry per slot, and HardKeyAt maps a point back to a key.
 */
#include "kestro/panel/sheets/hard_key_model.h"

#include <cstdio>

namespace kestro::panel {

std::vector<HardKeyButtonPlan> PlanHardKeyButtons(const HardKeyLayout& layout, bool macroGroup) {
  std::vector<HardKeyButtonPlan> plan(kHardKeySlots);
  for (int k = 0; k < kHardKeySlots; ++k) {
    HardKeyButtonPlan& p = plan[static_cast<size_t>(k)];
    p.key = k;
    // Slots beyond the layout's keys keep their number but otherwise default values, so the plan's
    // size is fixed.
    if (k >= layout.keyCount) continue;
    const HardKeyInfo& info = layout.keys[static_cast<size_t>(k)];
    p.rect = info.rect;
    p.labelled = info.isLabelled != 0;
    p.shown = !macroGroup || info.inMacroGroups != 0;
  }
  return plan;
}

std::string HardKeyImageName(const std::string& prefix, int key, char state) {
  char name[128];
  std::snprintf(name, sizeof name, "%s%02d_%c", prefix.c_str(), key, state);
  return name;
}

int HardKeyAt(const std::vector<HardKeyButtonPlan>& plan, int x, int y) {
  // Right and bottom edges are outside, so touching buttons never both claim a point.
  for (const HardKeyButtonPlan& p : plan)
    if (p.shown && x >= p.rect.left && x < p.rect.right && y >= p.rect.top && y < p.rect.bottom) return p.key;
  return -1;
}

int FindHardKeyLayout(const HardKeyLayout* layouts, int count, int modelId, bool* found) {
  for (int i = 0; i < count; ++i)
    if (layouts[i].modelId == modelId) {
      if (found) *found = true;
      return i;
    }
  // An unknown model still yields index 0; only `found`, which may be null, tells it from a real
  // match.
  if (found) *found = false;
  return 0;
}

}  // namespace kestro::panel
