#pragma once
// The action list of the action pages: one line per action with its kind's icon, in device font 1,
// reordered by dragging. The entries are a view of the page's ActionListModel.

#include <wx/imaglist.h>
#include <wx/vlbox.h>

#include <functional>
#include <vector>

#include "kestro/gui/mouse_hold.h"
#include "kestro/panel/sheets/action_list_model.h"

namespace kestro::panel {

class CActionListBox : public wxVListBox {
 public:
  CActionListBox(wxWindow* parent, int id);

  // Shows `model`'s entries and selection (the model outlives the list box).
  void Show(const ActionListModel* model);
  const ActionListModel* Model() const { return model_; }
  // A drag dropped the entry at `from` on index `to`; the owner moves the action.
  std::function<void(int from, int to)> onDropped;
  // A drag from `from` ending on `to`, as the mouse does it.
  void Drag(int from, int to);
  int GetTextX() const { return 2 + 16 + 4; }

 private:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);

  const ActionListModel* model_ = nullptr;
  wxImageList images_{16, 16, true, 10};
  int dragFrom_ = -1;
  bool dragging_ = false;
  // Taken while a row is dragged.
  gui::MouseHold hold_;
};

}  // namespace kestro::panel
