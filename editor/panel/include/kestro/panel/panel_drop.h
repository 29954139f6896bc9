#pragma once
// A panel view as the target of the in-process element drag (kestro/app/drag_state.h): the drag
// record says what is dragged and how; a drop copies the element onto the panel (mode 0), a button's
// look (mode 1) or its actions (mode 2) onto the button under the pointer. Without windows: the view
// passes client points and converts them.

#include "kestro/panel/panel_editor.h"

namespace kestro::panel {

// What the drop needs of its view beyond the editor's host.
class IPanelDropView {
 public:
  virtual ~IPanelDropView() = default;
  // A client point in the view's logical (scrolled, zoomed) pixels.
  virtual Point ClientToLogical(Point client) const = 0;
  // Hands the view's frame to the application to be activated once the drag is over.
  virtual void ActivateFrame() = 0;
};

// A drag that starts at `down` (client) on an element shown at `elementClient` (its zoomed corner in
// client pixels): the client point of the 1:1 drag window's element corner, so that the pointer holds
// the picture at the same relative point.
Point DragWindowClientPoint(Point down, Point elementClient, int zoom);
// The drag mode of a press: Ctrl copies the element, else Shift the actions, else (Alt) the look.
int DragModeOf(Mods mods);

class PanelDrop {
 public:
  PanelDrop(PanelEditor& editor, IPanelEditorHost& host, IPanelDropView& view)
      : editor_(editor), host_(host), view_(view) {}

  // Around a drag this view starts (the press at `down`, client pixels).
  void BeginSourceDrag(Point down) {
    dragSource_ = true;
    down_ = down;
    dragMoved_ = false;
  }
  void EndSourceDrag() { dragSource_ = false; }
  bool IsDragSource() const { return dragSource_; }

  // Each answers whether the drop would copy.
  bool OnDragEnter(Point client);
  bool OnDragOver(Point client);
  void OnDragLeave();
  // `windowOrigin`: the dragged element's corner on the drag window, in client pixels. True when the
  // drop was handled.
  bool OnDrop(Point client, Point windowOrigin);

 private:
  // The drop is away from its start: the drag began elsewhere, or the pointer has been 21 pixels or
  // more from the press in either direction.
  bool UpdateAway(Point client);
  bool Allowed(Point client);
  Point PanelPoint(Point client) const;
  bool DropElement(Point windowOrigin);
  bool DropLook();
  bool DropActions();

  PanelEditor& editor_;
  IPanelEditorHost& host_;
  IPanelDropView& view_;
  bool dragSource_ = false;
  bool dragMoved_ = false;
  Point down_;
};

}  // namespace kestro::panel
