#pragma once
// Add Panel without windows: a new panel in the group selected in the tree, right after the selected
// panel (at the end without one), blank or a copy of its section's template panel, named "panel",
// announced to the configuration's views and recorded for Undo.

#include <functional>
#include <vector>

namespace kestro {
class CDovDevice;
class CDovPanel;
class CUndoBuffer;
}  // namespace kestro

namespace kestro::panel {

struct NewPanelRequest {
  // The configuration's three group lists: home groups, devices, macro groups.
  std::vector<CDovDevice*> sections[3];
  CDovDevice* group = nullptr;     // selected in the tree
  CDovPanel* selected = nullptr;   // the panel selected in the tree, if any
  bool blank = false;              // Shift held: a blank panel even with a template
  int screenHeight = 0;
  // The template panel of a section (0 to 2), nullptr when there is none.
  std::function<const CDovPanel*(int section)> templatePanel;
  // Tells the configuration's views about the new panel (update hint 1).
  std::function<void(CDovPanel*)> announce;
};

// The new panel, or nullptr (nothing changed, nothing recorded) without a group.
CDovPanel* AddNewPanel(const NewPanelRequest& request, CUndoBuffer& undo);

}  // namespace kestro::panel
