/*
 * Makes a new panel for a group, as a copy of the section's template or as an empty panel, puts it
 * in place behind the selected one, names it and records the step for undo.
 */
#include "kestro/panel/add_panel.h"

#include <algorithm>
#include <iterator>

#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/undo_buffer.h"
#include "kestro/panel/panel_grids.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {

CDovPanel* AddNewPanel(const NewPanelRequest& r, CUndoBuffer& undo) {
  if (!r.group) return nullptr;
  int section = -1;
  for (int s = 0; s < 3 && section < 0; ++s)
    if (std::find(r.sections[s].begin(), r.sections[s].end(), r.group) != r.sections[s].end()) section = s;
  CDovPanel* panel = nullptr;
  const CDovPanel* model = section >= 0 && r.templatePanel ? r.templatePanel(section) : nullptr;
  if (!r.blank && model) panel = static_cast<CDovPanel*>(model->Clone());
  if (!panel) panel = new CDovPanel(kPanelWidth, r.screenHeight);
  CDovPanel* before = nullptr;
  if (r.selected) {
    const auto& panels = r.group->Panels();
    auto it = std::find(panels.begin(), panels.end(), r.selected);
    // The insertion point is given as the panel to insert before, so the selected panel's
    // successor is looked up; it stays null when the selected panel is the last or belongs to
    // another group.
    if (it != panels.end() && std::next(it) != panels.end()) before = *std::next(it);
  }
  r.group->AddPanel(panel, before, true);
  panel->SetName(StringText(32812));
  if (r.announce) r.announce(panel);
  undo.SetAddedPanel(panel, r.group);
  undo.RecordTreeEdit(kUndoAddPanel);
  return panel;
}

}  // namespace kestro::panel
