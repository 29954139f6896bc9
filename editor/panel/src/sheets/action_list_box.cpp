/*
 * Draws a list of actions, icon and text, from a model it does not own, and lets the user drag a
 * row to another place. Pressing the button notes the row, the first motion starts the drag, and
 * the release works out the target row. The list never reorders anything itself: it reports both
 * rows through onDropped.
 */
#include "kestro/panel/sheets/action_list_box.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include "kestro/app/gui/art.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/common/cp1252.h"
#include "kestro/gui/control_keys.h"
#include "kestro/panel/sheets/action_art.h"

namespace kestro::panel {

CActionListBox::CActionListBox(wxWindow* parent, int id)
    : wxVListBox(parent, id, wxDefaultPosition, wxSize(200, 150), wxBORDER_SUNKEN | wxWANTS_CHARS),
      hold_(*this, [this] {
        // Ends a drag without calling Drag, so no drop is reported.
        dragging_ = false;
        dragFrom_ = -1;
        SetCursor(wxNullCursor);
      }) {
  gui::TakeNoMoveKeysWhileEmpty(*this);
  // One image for each kind, even where icons repeat, so the kind itself is the image index.
  for (int kind = 0; kind < 10; ++kind) images_.Add(ActionIconBitmap(ActionKindIconId(kind)));
  Bind(wxEVT_LEFT_DOWN, &CActionListBox::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CActionListBox::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CActionListBox::OnLeftUp, this);
}

// Count and selection are copied from the model, so call this again after it changes. Null empties
// the list.
void CActionListBox::Show(const ActionListModel* model) {
  model_ = model;
  SetItemCount(model_ ? static_cast<size_t>(model_->Count()) : 0);
  SetSelection(model_ && model_->Selection() >= 0 ? model_->Selection() : wxNOT_FOUND);
  if (GetSelection() != wxNOT_FOUND) ScrollToRow(static_cast<size_t>(GetSelection()));
  Refresh();
}

wxCoord CActionListBox::OnMeasureItem(size_t) const {
  // At least 18, to leave a pixel above and below the 16 pixel icon.
  return std::max(18, GetCharHeight() + 2);
}

void CActionListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  // The model may have shrunk since the last Show.
  if (!model_ || n >= static_cast<size_t>(model_->Count())) return;
  const ActionListModel::Entry& e = model_->Entries()[n];
  const int kind = e.action ? static_cast<int>(e.action->GetKind()) : 0;
  const_cast<wxImageList&>(images_).Draw(kind >= 0 && kind < 10 ? kind : 0, dc, rect.x + 2, rect.y + (rect.height - 16) / 2,
               wxIMAGELIST_DRAW_TRANSPARENT);
  const bool selected = IsSelected(n);
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_LISTBOXTEXT));
  const wxString text = app::WxText(Cp1252ToUtf8(e.text));
  dc.DrawText(text, rect.x + GetTextX(), rect.y + (rect.height - dc.GetCharHeight()) / 2);
}

void CActionListBox::OnLeftDown(wxMouseEvent& event) {
  const int hit = VirtualHitTest(event.GetPosition().y);
  dragFrom_ = hit;
  dragging_ = false;
  event.Skip();
}

void CActionListBox::OnMotion(wxMouseEvent& event) {
  // Any motion starts a drag, so onDropped may get the same row twice.
  if (event.LeftIsDown() && dragFrom_ >= 0 && !dragging_) {
    dragging_ = true;
    SetCursor(app::DragActionsCursor());
    hold_.Take();
  }
  event.Skip();
}

void CActionListBox::OnLeftUp(wxMouseEvent& event) {
  if (dragging_) {
    hold_.Release();
    SetCursor(wxNullCursor);
    int to = VirtualHitTest(event.GetPosition().y);
    // Above the list means row 0, below the last item the last row: 4 with five items.
    if (to == wxNOT_FOUND) to = event.GetPosition().y < 0 ? 0 : static_cast<int>(GetItemCount()) - 1;
    Drag(dragFrom_, to);
  }
  dragging_ = false;
  dragFrom_ = -1;
  event.Skip();
}

void CActionListBox::Drag(int from, int to) {
  if (onDropped) onDropped(from, to);
}

}  // namespace kestro::panel
