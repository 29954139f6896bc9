/*
 * Starts drags of panel elements and passes drops on the panel canvas to the editor. The canvas
 * stays registered as a drop target for the lifetime of this object. Enter, over, leave and drop
 * arrive in client coordinates and go on to drop_; ClientToLogical adds the scroll offset.
 */
#include "kestro/panel/gui/panel_drag.h"

#include <wx/scrolwin.h>
#include <wx/utils.h>

#include "kestro/app/drag_state.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/panel/gui/panel_doc.h"

namespace kestro::panel {

namespace {
Point P(const wxPoint& p) { return {p.x, p.y}; }
}  // namespace

PanelDropTarget::PanelDropTarget(CTGXView* view)
    : view_(view), canvas_(view->GetCanvas()), drop_(*view->Editor(), *view, *this) {
  app::RegisterDropTarget(canvas_, this);
}

PanelDropTarget::~PanelDropTarget() { app::RevokeDropTarget(canvas_); }

void PanelDropTarget::StartDrag(CDovFrame* frame, int slot, Point down, Mods mods) {
  PanelEditor* editor = view_->Editor();
  auto* canvas = dynamic_cast<wxScrolledWindow*>(canvas_);
  if (!editor || !canvas) return;
  editor->ClearSelection();
  CDovItem* element = frame ? frame->GetChild(slot) : nullptr;
  wxPoint screen;
  if (element) {
    // Element positions are unzoomed panel pixels: x 10 at zoom 2 with the canvas scrolled by 8
    // shows at client x 20 - 8 = 12.
    const int zoom = editor->Zoom();
    const Point pos = PanelEditor::PanelPosition(element);
    const Point shown = P(canvas->CalcScrolledPosition(wxPoint(pos.x * zoom, pos.y * zoom)));
    const Point at = DragWindowClientPoint(down, shown, zoom);
    screen = canvas->ClientToScreen(wxPoint(at.x, at.y));
  }
  ActivateFrame();
  // This call and EndSourceDrag bracket the run, so drop_ can tell a drag that began on this
  // panel.
  drop_.BeginSourceDrag(down);
  app::CDragButton::Run(canvas_, element, screen, canvas->ClientToScreen(wxPoint(down.x, down.y)), DragModeOf(mods));
  drop_.EndSourceDrag();
}

bool PanelDropTarget::OnDragEnter(const wxPoint& client) { return drop_.OnDragEnter(P(client)); }
bool PanelDropTarget::OnDragOver(const wxPoint& client) { return drop_.OnDragOver(P(client)); }
void PanelDropTarget::OnDragLeave() { drop_.OnDragLeave(); }

bool PanelDropTarget::OnDrop(const wxPoint& client) {
  // The drag window's origin is a screen point; converting it puts it in the same client system as
  // the pointer.
  const wxPoint origin = canvas_->ScreenToClient(app::CDragButton::GetDragWindowOrigin());
  return drop_.OnDrop(P(client), P(origin));
}

Point PanelDropTarget::ClientToLogical(Point client) const {
  auto* canvas = dynamic_cast<wxScrolledWindow*>(canvas_);
  if (!canvas) return client;
  return P(canvas->CalcUnscrolledPosition(wxPoint(client.x, client.y)));
}

void PanelDropTarget::ActivateFrame() { wxGetApp().SetFrameToActivate(view_->GetChildFrame()); }

}  // namespace kestro::panel
