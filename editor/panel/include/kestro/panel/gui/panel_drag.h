#pragma once
// The panel view's side of the element drag (kestro/app/gui/drag_button.h): a press with Ctrl, Shift
// or Alt drags the element under it out of the view, and the view's canvas takes drops (the rules
// are PanelDrop's, kestro/panel/panel_drop.h).

#include <memory>

#include "kestro/app/gui/drag_button.h"
#include "kestro/panel/panel_drop.h"

namespace kestro::panel {

class CTGXView;

class PanelDropTarget : public app::IDragDropTarget, public IPanelDropView {
 public:
  // Registers the view's canvas as a drop target; the destructor revokes it.
  explicit PanelDropTarget(CTGXView* view);
  ~PanelDropTarget() override;
  PanelDropTarget(const PanelDropTarget&) = delete;
  PanelDropTarget& operator=(const PanelDropTarget&) = delete;

  // Runs a drag of the element in `frame`'s `slot` (nothing hit: frame nullptr) out of the view, from
  // the press at `down` (the canvas's client co-ordinates); returns when the drag is over.
  void StartDrag(CDovFrame* frame, int slot, Point down, Mods mods);

  // ---- app::IDragDropTarget ----
  bool OnDragEnter(const wxPoint& client) override;
  bool OnDragOver(const wxPoint& client) override;
  void OnDragLeave() override;
  bool OnDrop(const wxPoint& client) override;

  // ---- IPanelDropView ----
  Point ClientToLogical(Point client) const override;
  void ActivateFrame() override;

 private:
  CTGXView* view_;
  wxWindow* canvas_;
  PanelDrop drop_;
};

}  // namespace kestro::panel
