/*
 * Handles a drag over the panel and the drop that ends it. While the pointer moves, OnDragOver
 * selects the button below it as the target; OnDrop then acts by drag mode, adding a copy of the
 * element to the panel or giving the selected button the dragged button's look or actions. The
 * look and action drops read their target from the selection, so they depend on the last
 * OnDragOver. All of it is refused while the grid is being edited.
 */
#include "kestro/panel/panel_drop.h"

#include <cstdlib>

#include "kestro/app/drag_state.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/undo_buffer.h"

namespace kestro::panel {

namespace {

constexpr int kAwayDistance = 21;

bool IsButtonElement(const CDovItem* e) { return e && e->GetKind() == kItemButton; }

}  // namespace

// Shrinks the grip offset by the zoom, so that an unzoomed drag picture is held at the same spot
// of the element. With the press at x 100, the element at 60 and zoom 2, the result is 100 - 40 /
// 2 = 80.
Point DragWindowClientPoint(Point down, Point elementClient, int zoom) {
  const int z = zoom > 0 ? zoom : 1;
  return {down.x - (down.x - elementClient.x) / z, down.y - (down.y - elementClient.y) / z};
}

// Ctrl wins over Shift; with neither held the drag copies the look.
int DragModeOf(Mods mods) {
  if (mods.ctrl) return app::kDragCopyElement;
  if (mods.shift) return app::kDragCopyActions;
  return app::kDragCopyLook;
}

// With dragSource_ set, the drag counts only once the pointer has been 21 pixels from the press on
// either axis, and from then on it keeps counting even if the pointer comes back. Without it, the
// drag counts at once.
bool PanelDrop::UpdateAway(Point client) {
  if (!dragSource_) return true;
  if (!dragMoved_ && (std::abs(client.x - down_.x) >= kAwayDistance || std::abs(client.y - down_.y) >= kAwayDistance))
    dragMoved_ = true;
  return dragMoved_;
}

bool PanelDrop::Allowed(Point client) { return UpdateAway(client) && app::IsDragRunning(); }

Point PanelDrop::PanelPoint(Point client) const {
  const Point l = view_.ClientToLogical(client);
  // A zoom below 1 counts as 1, which keeps the division defined.
  const int z = editor_.Zoom() > 0 ? editor_.Zoom() : 1;
  return {l.x / z, l.y / z};
}

bool PanelDrop::OnDragEnter(Point client) {
  if (editor_.EditGrid()) return false;
  editor_.dropHighlight = true;
  editor_.dropCopiesBitmaps = app::GetDragMode() == app::kDragCopyLook;
  return Allowed(client);
}

bool PanelDrop::OnDragOver(Point client) {
  if (editor_.EditGrid()) return false;
  const bool away = UpdateAway(client);
  const int mode = app::GetDragMode();
  if (away && (mode == app::kDragCopyLook || mode == app::kDragCopyActions)) {
    const Point p = PanelPoint(client);
    int slot = 0;
    int32_t x0 = 0, y0 = 0;
    CDovPanel* panel = editor_.Panel();
    CDovFrame* hit = panel ? panel->HitTest(p.x, p.y, &slot, &x0, &y0) : nullptr;
    // Only a button is a target.
    if (hit && !IsButtonElement(hit->GetChild(slot))) hit = nullptr;
    // Compared first, so that a pointer resting on one button does not redraw at each event.
    // Without a hit the target is unchanged when nothing is selected.
    const bool same = hit ? (hit == editor_.GetSelectedParent() && slot == editor_.GetSelectedIndex())
                          : !editor_.HasSelection();
    if (!same) {
      editor_.Select(hit, slot);
      host_.Redraw();
    }
  } else if (editor_.HasSelection()) {
    editor_.ClearSelection();
  }
  // The result says whether a drop would be accepted here, not whether a button was found.
  return away && app::IsDragRunning();
}

void PanelDrop::OnDragLeave() {
  if (editor_.EditGrid()) return;
  editor_.dropHighlight = false;
  if (editor_.HasSelection()) editor_.ClearSelection();
}

bool PanelDrop::OnDrop(Point client, Point windowOrigin) {
  if (editor_.EditGrid()) return false;
  if (!UpdateAway(client) || !app::IsDragRunning() || !app::GetDragItem()) return false;
  switch (app::GetDragMode()) {
    case app::kDragCopyElement: return DropElement(windowOrigin);
    case app::kDragCopyLook: return DropLook();
    case app::kDragCopyActions: return DropActions();
    default: return false;
  }
}

bool PanelDrop::DropElement(Point windowOrigin) {
  CDovPanel* panel = editor_.Panel();
  if (!panel) return false;
  // A full panel still returns true: the drop has been dealt with by telling the user.
  if (panel->GetFreeSlotCount() == 0) {
    host_.ReportContainerFull();
    return true;
  }
  RefPtr<CDovItem> clone(app::GetDragItem()->Clone());
  // The copy lands where the corner of the drag window is, not where the pointer is.
  Point at = PanelPoint(windowOrigin);
  if (editor_.Snap()) at = editor_.SnapDrop(at.x, at.y, clone->GetWidth(), clone->GetHeight());
  // The panel itself takes the copy, whatever lies under the point.
  const int slot = panel->AddChild(clone.get(), at.x, at.y);
  if (slot < 0) {
    host_.ReportContainerFull();
    return true;
  }
  editor_.Select(panel, slot);
  host_.Redraw();
  host_.RecordPanelEdit(kUndoAddFrame);
  host_.MarkModified();
  view_.ActivateFrame();
  return true;
}

bool PanelDrop::DropLook() {
  auto* target = IsButtonElement(editor_.Selected()) ? static_cast<CDovButton*>(editor_.Selected()) : nullptr;
  auto* source = IsButtonElement(app::GetDragItem()) ? static_cast<CDovButton*>(app::GetDragItem()) : nullptr;
  if (!target || !source) return false;
  for (bool active : {false, true})
    for (bool selected : {false, true}) target->SetBitmap(active, selected, source->GetBitmap(active, selected));
  // The size follows the bitmaps because they limit it. The selection below then takes the size
  // the target really has, and UpdateSelection redraws as well.
  target->SetSize(source->GetWidth(), source->GetHeight());
  const Rect& r = editor_.SelectionRect();
  editor_.UpdateSelection(editor_.GetSelectedParent(), editor_.GetSelectedIndex(), r.x, r.y, target->GetWidth(),
                          target->GetHeight());
  host_.MarkModified();
  view_.ActivateFrame();
  return true;
}

bool PanelDrop::DropActions() {
  auto* target = IsButtonElement(editor_.Selected()) ? static_cast<CDovButton*>(editor_.Selected()) : nullptr;
  auto* source = IsButtonElement(app::GetDragItem()) ? static_cast<CDovButton*>(app::GetDragItem()) : nullptr;
  if (!target || !source) return false;
  // The target gets a clone, so later edits of one button's list do not reach the other. A source
  // without a list clears the target's.
  if (CDovActionList* list = source->GetActionList()) {
    RefPtr<CDovActionList> copy(list->Clone());
    // Aliases that would lead back to the target go; the model tells the user how many.
    copy->RemoveCircularAliases(target);
    target->SetActionList(copy.get());
  } else {
    target->SetActionList(nullptr);
  }
  host_.Redraw();
  host_.MarkModified();
  view_.ActivateFrame();
  return true;
}

}  // namespace kestro::panel
