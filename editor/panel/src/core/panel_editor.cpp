/*
 * Runs the editing of one panel: selection, pointer and key input, snapping, grid editing, element
 * commands, status texts and the overlay. The selection is a frame, a slot and rcSel_, the
 * element's rectangle in panel pixels; code that changes the geometry must keep them in step. A
 * press fixes the zones and the start geometry and takes the capture, moves become steps for
 * MoveSelection or ResizeSelection, and the release ends the capture. In grid edit mode the same
 * input goes to grids_ instead. Moves, resizes, additions and removals are recorded through the
 * host for undo.
 */
#include "kestro/panel/panel_editor.h"

#include <algorithm>
#include <cstdlib>

#include "kestro/app/text_format.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/model_context.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }
bool IsButton(const CDovItem* e) { return e && e->GetKind() == kItemButton; }
bool IsFrame(const CDovItem* e) { return e && e->GetKind() == kItemFrame; }
// Integer division of a logical pixel by the zoom, so that a pixel maps onto the panel pixel it shows.
Point ToPanel(Point logical, int zoom) { return {logical.x / zoom, logical.y / zoom}; }

// Texts of the element pane 32779.
const char* const kStatusAbsolute = "%s: %d x %d at (%d, %d)";
// The third %s is empty for a child of the panel itself and "+" for one inside a frame.
const char* const kStatusRelative = "%s: %d x %d at %s(%d, %d)";
const char* const kLineStatus = "%s at %d";

// The cursor of each pair of zones: row the horizontal zone, column the vertical one.
constexpr Cursor kZoneCursors[4][4] = {
    {Cursor::Arrow, Cursor::Arrow, Cursor::Arrow, Cursor::Arrow},
    {Cursor::Arrow, Cursor::SizeNWSE, Cursor::SizeWE, Cursor::SizeNESW},
    {Cursor::Arrow, Cursor::SizeNS, Cursor::Move, Cursor::SizeNS},
    {Cursor::Arrow, Cursor::SizeNESW, Cursor::SizeWE, Cursor::SizeNWSE},
};

// Zone of a pointer coordinate against the span [z*pos, z*(pos+size)).
int ZoneOf(int p, int pos, int size, int zoom) {
  // Zone 0 is outside, 1 the near edge, 2 the middle, 3 the far edge. An edge reaches 8 pixels
  // outwards and `band` pixels inwards. Small elements get a narrower band so that a middle
  // remains to move them by: 20 zoomed pixels give a band of 6 and a middle of 8, and 8 or fewer
  // give no inner band at all.
  int band = 8;
  if (zoom * size < 25) band = std::max(0, (zoom * size - 8) / 2);
  if (p < zoom * pos - 8) return 0;
  if (p < zoom * pos + band) return 1;
  if (p < zoom * (pos + size) - band) return 2;
  if (p < zoom * (pos + size) + 8) return 3;
  return 0;
}

}  // namespace

// A snap mode outside 0 to 4 becomes 0, since the mode is later added to a text number in
// GridStatus.
PanelEditor::PanelEditor(IPanelEditorHost& host, CDovPanel* panel, const app::DefaultGrids& grids, bool showGrid,
                         bool snap, int snapMode)
    : host_(host), panel_(panel), grids_(grids, host.ScreenHeight()), showGrid_(showGrid), snap_(snap),
      snapMode_(snapMode >= 0 && snapMode <= 4 ? snapMode : 0) {}

void PanelEditor::SetZoom(int zoom) {
  // The zoom is a divisor in the pointer code, so it must never be 0.
  zoom_ = std::max(1, std::min(zoom, 4));
  host_.Redraw();
}

// ---- Selection ----

CDovItem* PanelEditor::Selected() const { return selFrame_ ? selFrame_->GetChild(selSlot_) : nullptr; }

// A slot identifies a child, while z is its place in the stacking order; the loop walks the order
// and translates. Returns -1 for a null frame or an element that is not a child of it.
int PanelEditor::SlotOf(const CDovFrame* frame, const CDovItem* element) {
  if (!frame) return -1;
  for (int z = 0; z < frame->GetChildCount(); ++z) {
    const int slot = frame->GetChildSlot(z);
    if (frame->GetChild(slot) == element) return slot;
  }
  return -1;
}

// Adds up the child positions on the way to the panel, which has no parent: a button at (5, 6) in
// a frame at (20, 30) gives (25, 36).
Point PanelEditor::PanelPosition(const CDovItem* element) {
  Point p;
  for (const CDovItem* e = element; e && e->GetParent(); e = e->GetParent()) {
    const int slot = SlotOf(e->GetParent(), e);
    if (slot < 0) break;
    p.x += e->GetParent()->GetChildX(slot);
    p.y += e->GetParent()->GetChildY(slot);
  }
  return p;
}

bool PanelEditor::HasBitmap(const CDovItem* element) {
  if (IsButton(element)) {
    auto* b = static_cast<const CDovButton*>(element);
    return b->GetBitmap(false, false) || b->GetBitmap(false, true) || b->GetBitmap(true, false) ||
           b->GetBitmap(true, true);
  }
  if (IsFrame(element)) return static_cast<const CDovFrame*>(element)->GetBackground() != nullptr;
  return false;
}

// For a button, the smallest width and the smallest height among its bitmaps, taken separately: 40
// x 20 and 30 x 25 give 30 x 20. A button without bitmaps returns false but leaves 99999 in both
// outputs, so the result must be checked before they are used.
bool PanelEditor::GetBitmapSize(const CDovItem* element, int* width, int* height) {
  if (IsButton(element)) {
    auto* b = static_cast<const CDovButton*>(element);
    int w = 99999, h = 99999;
    for (int a = 0; a < 2; ++a)
      for (int s = 0; s < 2; ++s)
        if (const CDovBitmap* bm = b->GetBitmap(a, s)) {
          w = std::min(w, bm->GetWidth());
          h = std::min(h, bm->GetHeight());
        }
    *width = w;
    *height = h;
    return w != 99999;
  }
  if (IsFrame(element)) {
    const CDovBitmap* bm = static_cast<const CDovFrame*>(element)->GetBackground();
    if (!bm) return false;
    *width = bm->GetWidth();
    *height = bm->GetHeight();
    return true;
  }
  return false;
}

// Sets frame, slot and rectangle together; a null frame also resets the other two. It does not
// redraw, which is left to the caller.
void PanelEditor::SetSelectionRaw(CDovFrame* frame, int slot, const Rect& rc) {
  // A new selection ends the move run of the old one: its later moves are a step of their own.
  if (frame != selFrame_ || slot != selSlot_) moveRecorded_ = false;
  selFrame_ = frame;
  selSlot_ = frame ? slot : 0;
  rcSel_ = frame ? rc : Rect{};
}

// Works out the rectangle from the model, so it suits callers that know only frame and slot. An
// empty slot clears the selection.
void PanelEditor::Select(CDovFrame* frame, int slot) {
  const CDovItem* e = frame ? frame->GetChild(slot) : nullptr;
  if (!e) {
    SetSelectionRaw(nullptr, 0, {});
    return;
  }
  const Point base = PanelPosition(frame);
  SetSelectionRaw(frame, slot,
                  {base.x + frame->GetChildX(slot), base.y + frame->GetChildY(slot), e->GetWidth(), e->GetHeight()});
}

void PanelEditor::ClearSelection() {
  SetSelectionRaw(nullptr, 0, {});
  zoneX_ = zoneY_ = 0;
  host_.SetCursor(Cursor::Arrow);
  host_.Redraw();
}

// Leaves the cursor and the zones alone and does not redraw, unlike ClearSelection.
void PanelEditor::DropSelectionQuietly() { SetSelectionRaw(nullptr, 0, {}); }

// The rectangle is taken over only if the given element is still the selected one; the redraw
// happens either way.
void PanelEditor::UpdateSelection(CDovFrame* frame, int slot, int x, int y, int w, int h) {
  if (selFrame_ && frame == selFrame_ && slot == selSlot_) rcSel_ = {x, y, w, h};
  host_.Redraw();
}

// ---- Navigation ----

bool PanelEditor::CanSelectParent() const { return !editGrid_ && selFrame_ && selFrame_->GetParent(); }

bool PanelEditor::CanSelectFirstChild() const {
  if (editGrid_) return false;
  if (!selFrame_) return panel_ && panel_->GetChildCount() > 0;
  const CDovItem* e = Selected();
  return IsFrame(e) && static_cast<const CDovFrame*>(e)->GetChildCount() > 0;
}

bool PanelEditor::CanSelectSibling() const { return !editGrid_ && selFrame_ && selFrame_->GetChildCount() > 1; }

void PanelEditor::SelectParent() {
  if (!CanSelectParent()) return;
  CDovFrame* f = selFrame_;
  CDovFrame* g = f->GetParent();
  const int slot = SlotOf(g, f);
  if (slot < 0) return;
  // Subtracting the child's offset from its panel position gives the frame's corner: (25, 36) less
  // (5, 6) is (20, 30).
  const Rect rc{rcSel_.x - selFrame_->GetChildX(selSlot_), rcSel_.y - selFrame_->GetChildY(selSlot_), f->GetWidth(),
                f->GetHeight()};
  SetSelectionRaw(g, slot, rc);
  host_.Redraw();
}

void PanelEditor::SelectFirstChild() {
  if (!CanSelectFirstChild()) return;
  CDovFrame* f = selFrame_ ? static_cast<CDovFrame*>(Selected()) : panel_;
  const Point base = selFrame_ ? Point{rcSel_.x, rcSel_.y} : Point{};
  // Position 0 in the stacking order is the backmost child.
  const int slot = f->GetChildSlot(0);
  const CDovItem* c = f->GetChild(slot);
  SetSelectionRaw(f, slot, {base.x + f->GetChildX(slot), base.y + f->GetChildY(slot), c->GetWidth(), c->GetHeight()});
  host_.Redraw();
}

void PanelEditor::SelectSibling(bool next) {
  if (!CanSelectSibling()) return;
  CDovFrame* f = selFrame_;
  const int n = f->GetChildCount();
  // Wraps at both ends. Going back is done as n - 1 steps forward, which avoids a negative
  // remainder: with 3 children, z 0 goes to (0 + 2) % 3 = 2.
  const int z = (f->GetChildZ(selSlot_) + (next ? 1 : n - 1)) % n;
  const int slot = f->GetChildSlot(z);
  const CDovItem* c = f->GetChild(slot);
  const int bx = rcSel_.x - f->GetChildX(selSlot_), by = rcSel_.y - f->GetChildY(selSlot_);
  SetSelectionRaw(f, slot, {bx + f->GetChildX(slot), by + f->GetChildY(slot), c->GetWidth(), c->GetHeight()});
  host_.Redraw();
}

// ---- Pointer ----

bool PanelEditor::UpdateCursor(Point logical, bool shiftHeld) {
  // In grid mode the zones only tell whether a drag has something to hold: they are set when the
  // pointer is less than 16 pixels from the edited line, or when Shift is held and no line is
  // being edited.
  if (editGrid_) {
    Cursor c = Cursor::Arrow;
    zoneX_ = zoneY_ = 0;
    if (grids_.editV >= 0) {
      if (std::abs(logical.x - zoom_ * grids_.V()[grids_.editV]) < 16) {
        zoneX_ = 1, zoneY_ = 2;
        c = Cursor::SizeWE;
      }
    } else if (grids_.editH >= 0) {
      if (std::abs(logical.y - zoom_ * grids_.H()[grids_.editH]) < 16) {
        zoneX_ = 2, zoneY_ = 1;
        c = Cursor::SizeNS;
      }
    } else if (shiftHeld) {
      zoneX_ = zoneY_ = 2;
      c = Cursor::Move;
    }
    host_.SetCursor(c);
    return true;
  }
  if (!selFrame_) {
    zoneX_ = zoneY_ = 0;
    return false;
  }
  zoneX_ = ZoneOf(logical.x, rcSel_.x, rcSel_.w, zoom_);
  zoneY_ = ZoneOf(logical.y, rcSel_.y, rcSel_.h, zoom_);
  Cursor c = kZoneCursors[zoneX_][zoneY_];
  // An element with a bitmap is moved from its edges too, since OnMouseMove does not resize it.
  if (zoneX_ > 0 && zoneY_ > 0 && HasBitmap(Selected())) c = Cursor::Move;
  host_.SetCursor(c);
  return true;
}

void PanelEditor::OnLButtonDown(Point client, Point logical, Mods mods, bool escapeHeld) {
  ptDown_ = client;
  dragMoved_ = false;
  if (editGrid_) {
    const int H = host_.ScreenHeight();
    // Shift takes hold of the whole grid, so the single edited line is given up first.
    if (mods.shift) {
      if (grids_.ClearEditedLine()) host_.Redraw();
      UpdateCursor(logical, true);
      shiftingGrid_ = true;
      host_.CaptureMouse();
      return;
    }
    shiftingGrid_ = false;
    UpdateCursor(logical, false);
    // A press on the edited line keeps it for dragging. A press elsewhere, or with Escape held,
    // picks the line at the pointer, which is why the zones are worked out before this test and
    // again after it.
    if (!grids_.HasEditedLine() || zoneX_ == 0 || escapeHeld) {
      const Point p = ToPanel(logical, zoom_);
      grids_.PickLine(p.x, p.y, H);
    }
    if (grids_.HasEditedLine() && mods.ctrl) grids_.DuplicateEditedLine();
    UpdateCursor(logical, false);
    host_.Redraw();
    if (grids_.HasEditedLine()) host_.CaptureMouse();
    return;
  }

  if (snap_) ptMouse_ = ToPanel(logical, zoom_);
  // Ended before the selection can change, because the saved state is written back to whichever
  // button is selected.
  EndStatePreview();
  const Point pp = ToPanel(logical, zoom_);
  int slot = 0;
  int32_t x0 = 0, y0 = 0;
  CDovFrame* hit = panel_ ? panel_->HitTest(pp.x, pp.y, &slot, &x0, &y0) : nullptr;
  // With a modifier held the press goes to the host as a drag of the element under the pointer;
  // the selection stays as it is and no capture is taken here.
  if (mods.ctrl || mods.shift || mods.alt) {
    host_.StartDrag(hit, slot, {x0, y0}, pp, client, mods);
    return;
  }
  UpdateCursor(logical, false);
  // A press inside the zones keeps the selection even where another element lies there, so an edge
  // can be caught from just outside. Escape forces a new choice by hit test.
  if (!selFrame_ || zoneX_ == 0 || zoneY_ == 0 || escapeHeld) {
    if (hit) {
      const CDovItem* e = hit->GetChild(slot);
      SetSelectionRaw(hit, slot, {x0, y0, e->GetWidth(), e->GetHeight()});
    } else {
      SetSelectionRaw(nullptr, 0, {});
    }
    host_.Redraw();
  }
  if (selFrame_) {
    // The distance from pointer to corner in panel pixels. Added to a later pointer position it
    // gives the corner wanted without snapping, however far the element has been held back by a
    // line.
    if (snap_) ptGrab_ = {rcSel_.x - ptMouse_.x, rcSel_.y - ptMouse_.y};
    UpdateCursor(logical, false);
    // Each press begins a new move run, so this drag becomes an undo step of its own.
    moveRecorded_ = false;
    ptPressPos_ = {rcSel_.x, rcSel_.y};
    const CDovItem* e = Selected();
    rcStart_ = {selFrame_->GetChildX(selSlot_), selFrame_->GetChildY(selSlot_), e->GetWidth(), e->GetHeight()};
    host_.CaptureMouse();
  }
}

void PanelEditor::OnMouseMove(Point client, Point logical) {
  if (!host_.HasCapture()) return;
  int dx = (client.x - ptDown_.x) / zoom_;
  int dy = (client.y - ptDown_.y) / zoom_;
  if (!dragMoved_) {
    // Less than 6 pixels of travel on both axes still counts as a click, so a shaky press does not
    // move anything.
    if (std::abs(client.x - ptDown_.x) < 6 && std::abs(client.y - ptDown_.y) < 6) return;
    dragMoved_ = true;
  }
  if (snap_) ptMouse_ = ToPanel(logical, zoom_);
  if (editGrid_) {
    const int H = host_.ScreenHeight();
    const bool moved = shiftingGrid_ ? grids_.ShiftGrid(&dx, &dy, H) : grids_.MoveEditedLine(&dx, &dy, H);
    if (moved) host_.Redraw();
  } else {
    if (zoneX_ == 0 || zoneY_ == 0 || !selFrame_) return;
    // The middle zone moves the element, an edge or corner resizes it; with a bitmap all zones
    // move.
    if ((zoneX_ == 2 && zoneY_ == 2) || HasBitmap(Selected())) {
      MoveSelection(&dx, &dy, true);
    } else {
      // The middle zone on one axis means that an edge on the other axis was caught, so this axis
      // must not change.
      if (zoneX_ == 2) dx = 0;
      else if (zoneY_ == 2) dy = 0;
      ResizeSelection(zoneY_ == 1, zoneX_ == 1, &dx, &dy, true);
    }
  }
  // The anchor advances only by the steps really made, which the calls above write back. At zoom 3
  // a travel of 7 pixels is a step of 2, the anchor moves by 6, and the remaining pixel counts
  // towards the next step.
  ptDown_.x += zoom_ * dx;
  ptDown_.y += zoom_ * dy;
}

void PanelEditor::OnLButtonUp(bool escapeHeld, bool shiftHeld, Point logical) {
  // A press that took no capture, such as one that started an element drag, has nothing to end
  // here.
  if (!host_.HasCapture()) return;
  host_.ReleaseMouse();
  if (editGrid_) {
    shiftingGrid_ = false;
    if (escapeHeld || shiftHeld) {
      if (grids_.ClearEditedLine()) host_.Redraw();
      UpdateCursor(logical, shiftHeld);
    }
    return;
  }
  if (escapeHeld) {
    SetSelectionRaw(nullptr, 0, {});
    host_.Redraw();
    UpdateCursor(logical, false);
  }
}

// ---- Snapping ----

Point PanelEditor::SnapOffsetFor(int w, int h) const {
  if (!snap_) return {};
  // The point of the element that is put on the grid, measured from its top left corner. Far edges
  // use the last pixel: for 48 x 36, mode 3 gives (47, 35) and mode 4, the centre, gives (24, 18).
  switch (snapMode_) {
    case 1: return {w - 1, 0};
    case 2: return {0, h - 1};
    case 3: return {w - 1, h - 1};
    case 4: return {w / 2, h / 2};
    default: return {};
  }
}

Point PanelEditor::SnapOffset() const { return SnapOffsetFor(rcSel_.w, rcSel_.h); }

// Looks for the nearest line to the snap point and converts back to the corner: x 10 with an
// offset of 47 searches at 57, and a line at 60 gives 13. An axis without a line keeps its
// coordinate.
Point PanelEditor::SnapDrop(int x, int y, int w, int h) const {
  const Point o = SnapOffsetFor(w, h);
  int d = 0;
  const int v = grids_.FindNearestVLine(x + o.x, &d, 0);
  const int hl = grids_.FindNearestHLine(y + o.y, &d, 0, host_.ScreenHeight());
  return {v >= 0 ? grids_.V()[v] - o.x : x, hl >= 0 ? grids_.H()[hl] - o.y : y};
}

// Replaces the wished step by the distance to a grid line: with the element at 20, no offset, a
// wish of 27 and the nearest line at 30, the step becomes 10. Without a line it becomes 0.
bool PanelEditor::SnapAxisMove(bool vertical, int* step, bool byMouse) const {
  // A key moves along its own axis only; the other axis stays where it is.
  if (!byMouse && *step == 0) return false;
  const Point o = SnapOffset();
  const int off = vertical ? o.y : o.x;
  const int sel = vertical ? rcSel_.y : rcSel_.x;
  // By mouse the wish is the unsnapped place under the pointer; by key it is the present place,
  // and the sign of the step gives the search direction.
  const int wish = byMouse ? (vertical ? ptMouse_.y + ptGrab_.y : ptMouse_.x + ptGrab_.x) : sel;
  const int dir = byMouse ? 0 : Sign(*step);
  int d = 0;
  const int idx = vertical ? grids_.FindNearestHLine(wish + off, &d, dir, host_.ScreenHeight())
                           : grids_.FindNearestVLine(wish + off, &d, dir);
  *step = idx >= 0 ? (vertical ? grids_.H()[idx] : grids_.V()[idx]) - (sel + off) : 0;
  return true;
}

// ---- Moving and resizing ----

void PanelEditor::RecordMoveStep() {
  // Another step recorded meanwhile (by the tree, say) ends the run too.
  if (moveRecorded_ && !host_.IsMoveRunPending()) moveRecorded_ = false;
  // Later changes of the same run add no step, so one undo takes back the whole drag or series of
  // key presses.
  if (moveRecorded_) return;
  moveRecorded_ = true;
  // The host is given the geometry from before the run, ahead of recording the step that uses it.
  host_.SetUndoGeometry({ptPressPos_.x, ptPressPos_.y, rcStart_.x, rcStart_.y, rcStart_.w, rcStart_.h});
  host_.RecordPanelEdit(kUndoMoveElement);
}

void PanelEditor::Record(int kind) {
  // Any other recorded step ends the move run: its later moves are a step of their own.
  moveRecorded_ = false;
  host_.RecordPanelEdit(kind);
}

// The steps go in as wishes and come out as what was done; OnMouseMove relies on that for its
// anchor.
void PanelEditor::MoveSelection(int* dx, int* dy, bool byMouse) {
  CDovItem* e = Selected();
  if (!e) {
    *dx = *dy = 0;
    return;
  }
  if (snap_) {
    SnapAxisMove(false, dx, byMouse);
    SnapAxisMove(true, dy, byMouse);
  }
  const int x = selFrame_->GetChildX(selSlot_), y = selFrame_->GetChildY(selSlot_);
  const int w = e->GetWidth(), h = e->GetHeight();
  const int W = selFrame_->GetWidth(), H = selFrame_->GetHeight();
  // One row and column of the element stay inside the parent. With x 10 and width 48 the furthest
  // step left is 1 - 10 - 48 = -57, which leaves the last column at 0; in a parent 100 wide the
  // furthest step right is 89, which leaves the first column at 99.
  if (*dx < 0) *dx = std::max(*dx, 1 - x - w);
  if (*dx > 0) *dx = std::min(*dx, W - 1 - x);
  if (*dy < 0) *dy = std::max(*dy, 1 - y - h);
  if (*dy > 0) *dy = std::min(*dy, H - 1 - y);
  // Returning before the step is recorded keeps blocked moves out of the undo list.
  if (*dx == 0 && *dy == 0) return;
  // The geometry of the run's first change is the one from before it.
  if (moveRecorded_ && !host_.IsMoveRunPending()) moveRecorded_ = false;
  if (!moveRecorded_) {
    ptPressPos_ = {rcSel_.x, rcSel_.y};
    rcStart_ = {x, y, w, h};
  }
  RecordMoveStep();
  selFrame_->MoveChild(selSlot_, *dx, *dy);
  rcSel_.x += *dx;
  rcSel_.y += *dy;
  host_.Redraw();
  host_.MarkModified();
}

// `top` and `left` name the edges that move; the opposite ones stay. The steps are edge travel, so
// a positive dx makes the element narrower when the left edge moves and wider when the right one
// does.
void PanelEditor::ResizeSelection(bool top, bool left, int* dx, int* dy, bool byMouse) {
  CDovItem* e = Selected();
  if (!e) {
    *dx = *dy = 0;
    return;
  }
  const int x = selFrame_->GetChildX(selSlot_), y = selFrame_->GetChildY(selSlot_);
  const int w = e->GetWidth(), h = e->GetHeight();
  const int W = selFrame_->GetWidth(), H = selFrame_->GetHeight();
  if (snap_) {
    // By mouse the edges the zones move; by key the axes that have a step.
    const bool axisX = byMouse ? zoneX_ != 2 : *dx != 0;
    const bool axisY = byMouse ? zoneY_ != 2 : *dy != 0;
    int d = 0;
    if (axisX) {
      // The right edge is the last pixel, x + w - 1, and that pixel is what lands on the line.
      const int cur = left ? rcSel_.x : rcSel_.x + w - 1;
      // The grab offset was taken from the corner at the press, so the wished right edge adds the
      // width from the start of the run, not the current one.
      const int wish = byMouse ? ptMouse_.x + ptGrab_.x + (left ? 0 : rcStart_.w - 1) : cur;
      const int idx = grids_.FindNearestVLine(wish, &d, byMouse ? 0 : Sign(*dx));
      *dx = idx >= 0 ? grids_.V()[idx] - cur : 0;
    }
    if (axisY) {
      const int cur = top ? rcSel_.y : rcSel_.y + h - 1;
      const int wish = byMouse ? ptMouse_.y + ptGrab_.y + (top ? 0 : rcStart_.h - 1) : cur;
      const int idx = grids_.FindNearestHLine(wish, &d, byMouse ? 0 : Sign(*dy), host_.ScreenHeight());
      *dy = idx >= 0 ? grids_.H()[idx] - cur : 0;
    }
  }
  // As in MoveSelection, a shrinking element keeps at least one pixel inside its parent.
  if (left && *dx > 0) *dx = std::min(*dx, W - x - 1);
  if (!left && *dx < 0) *dx = std::max(*dx, 1 - x - w);
  if (top && *dy > 0) *dy = std::min(*dy, H - y - 1);
  if (!top && *dy < 0) *dy = std::max(*dy, 1 - y - h);
  CDovFrame* asFrame = IsFrame(e) ? static_cast<CDovFrame*>(e) : nullptr;
  if (asFrame) {
    // A shrinking frame must also keep a pixel of each child in view. For a child at 30 in a frame
    // 100 wide, the right edge may go back by 30 + 1 - 100 = -69, which leaves a width of 31 and
    // shows the child's first column.
    for (int z = 0; z < asFrame->GetChildCount(); ++z) {
      const int s = asFrame->GetChildSlot(z);
      const CDovItem* c = asFrame->GetChild(s);
      const int cx = asFrame->GetChildX(s), cy = asFrame->GetChildY(s);
      if (left && *dx > 0) *dx = std::min(*dx, cx + c->GetWidth() - 1);
      if (!left && *dx < 0) *dx = std::max(*dx, cx + 1 - w);
      if (top && *dy > 0) *dy = std::min(*dy, cy + c->GetHeight() - 1);
      if (!top && *dy < 0) *dy = std::max(*dy, cy + 1 - h);
    }
  }
  if (*dx == 0 && *dy == 0) return;
  const Rect before{x, y, w, h};
  const Point beforeSel{rcSel_.x, rcSel_.y};
  // The element may not take the size asked for, for instance because of a limit of its own, so
  // the steps are worked out again from the size it has now. The edge and the drag anchor then
  // follow the real change.
  e->SetSize(left ? w - *dx : w + *dx, top ? h - *dy : h + *dy);
  *dx = left ? w - e->GetWidth() : e->GetWidth() - w;
  *dy = top ? h - e->GetHeight() : e->GetHeight() - h;
  if (*dx == 0 && *dy == 0) return;
  if (moveRecorded_ && !host_.IsMoveRunPending()) moveRecorded_ = false;
  if (!moveRecorded_) {
    ptPressPos_ = beforeSel;
    rcStart_ = before;
  }
  // The element already has its new size here; what undo gets is the geometry saved in rcStart_
  // and ptPressPos_.
  RecordMoveStep();
  // Moving the left or top edge shifts the origin that children are placed from, so they are moved
  // the opposite way and stay where they were on the panel.
  const int mx = left ? *dx : 0, my = top ? *dy : 0;
  if (mx || my) {
    selFrame_->MoveChild(selSlot_, mx, my);
    rcSel_.x += mx;
    rcSel_.y += my;
    if (asFrame)
      for (int z = 0; z < asFrame->GetChildCount(); ++z) asFrame->MoveChild(asFrame->GetChildSlot(z), -mx, -my);
  }
  rcSel_.w = e->GetWidth();
  rcSel_.h = e->GetHeight();
  host_.Redraw();
  host_.MarkModified();
}

// ---- Keys ----

bool PanelEditor::OnKeyDown(Key key, Mods mods, bool spaceHeld, bool escapeHeld, bool repeat, Point pointer) {
  // In grid mode F5 to F8 and unknown keys are reported as not handled; the others count as
  // handled even if they change nothing.
  if (editGrid_) {
    if (key == Key::Other || key == Key::F5 || key == Key::F6 || key == Key::F7 || key == Key::F8) return false;
    GridKeyDown(key, mods, spaceHeld, escapeHeld, pointer);
    return true;
  }
  if (!selFrame_) return false;
  int dx = 0, dy = 0;
  switch (key) {
    case Key::Escape:
      // During a drag Escape is left to the release, where OnLButtonUp drops the selection.
      if (host_.HasCapture()) return false;
      SetSelectionRaw(nullptr, 0, {});
      host_.Redraw();
      return true;
    case Key::Left: dx = -1; break;
    case Key::Right: dx = 1; break;
    case Key::Up: dy = -1; break;
    case Key::Down: dy = 1; break;
    case Key::F5:
    case Key::F6:
    case Key::F7:
    case Key::F8:
      // Key repeat is ignored but still handled. F5 shows the plain state, F6 selected, F7 active
      // and F8 both.
      if (!repeat) {
        BeginStatePreview();
        PreviewButtonState(key == Key::F7 || key == Key::F8, key == Key::F6 || key == Key::F8);
      }
      return true;
    default:
      return false;
  }
  // With snapping only the sign of the step matters, so the factor of ten is applied without it
  // alone.
  if (spaceHeld && !snap_) {
    dx *= 10;
    dy *= 10;
  }
  host_.SetCursor(Cursor::Arrow);
  const bool bitmap = HasBitmap(Selected());
  // Shift moves the top and left edges, Ctrl the bottom and right ones. An element with a bitmap
  // is not resized, yet the key still counts as handled.
  if (mods.shift) {
    if (!bitmap) ResizeSelection(true, true, &dx, &dy, false);
  } else if (mods.ctrl) {
    if (!bitmap) ResizeSelection(false, false, &dx, &dy, false);
  } else {
    MoveSelection(&dx, &dy, false);
  }
  return true;
}

void PanelEditor::GridKeyDown(Key key, Mods mods, bool spaceHeld, bool escapeHeld, Point pointer) {
  const bool captured = host_.HasCapture();
  (void)escapeHeld;
  if (key == Key::Shift || key == Key::Escape) {
    // While the mouse holds a line or the grid, these keys wait for the release, which looks at
    // them itself.
    if (!captured) {
      if (grids_.ClearEditedLine()) host_.Redraw();
      UpdateCursor(pointer, key == Key::Shift);
    }
    return;
  }
  int dx = 0, dy = 0;
  switch (key) {
    case Key::Left: dx = -1; break;
    case Key::Right: dx = 1; break;
    case Key::Up: dy = -1; break;
    case Key::Down: dy = 1; break;
    default: return;
  }
  if (spaceHeld) {
    dx *= 10;
    dy *= 10;
  }
  const int H = host_.ScreenHeight();
  if (mods.shift && !captured) {
    if (grids_.ShiftGrid(&dx, &dy, H)) host_.Redraw();
    return;
  }
  // An arrow moves the edited line; with Ctrl and an edited line it adds another line at the
  // grid's spacing instead.
  if (!mods.ctrl || !grids_.HasEditedLine()) grids_.MoveEditedLine(&dx, &dy, H);
  else grids_.AddLineAtSpacing(dx, dy, H);
  host_.Redraw();
}

void PanelEditor::OnKeyUp(Key key, bool shiftHeld, Point pointer) {
  if (key == Key::F5 || key == Key::F6 || key == Key::F7 || key == Key::F8) EndStatePreview();
  if (key == Key::Shift && editGrid_) UpdateCursor(pointer, shiftHeld);
}

bool PanelEditor::CanMoveList() const { return editGrid_ ? grids_.editH >= 0 : selFrame_ != nullptr; }

// Sends Ctrl with Up or Down through OnKeyDown, so the command does what the keys do: it moves the
// bottom edge of a selected element without a bitmap, or adds a grid line in grid mode.
void PanelEditor::MoveList(bool down, bool spaceHeld, Point pointer) {
  if (!CanMoveList()) return;
  Mods mods;
  mods.ctrl = true;
  OnKeyDown(down ? Key::Down : Key::Up, mods, spaceHeld, false, false, pointer);
}

// ---- Preview ----

void PanelEditor::BeginStatePreview() {
  // A second function key pressed during a preview must not save the previewed state as the
  // original one.
  if (previewing_ || !IsButton(Selected())) return;
  auto* b = static_cast<CDovButton*>(Selected());
  previewing_ = true;
  savedActive_ = b->IsActive();
  savedSelected_ = b->IsSelected();
}

// Writes to the button in the model itself, so each preview has to be ended by EndStatePreview to
// bring back the saved state.
void PanelEditor::PreviewButtonState(bool active, bool selected) {
  if (!IsButton(Selected())) return;
  auto* b = static_cast<CDovButton*>(Selected());
  b->SetSelected(selected);
  b->SetActive(active);
  host_.Redraw();
}

void PanelEditor::EndStatePreview() {
  if (!selFrame_ || !previewing_) return;
  PreviewButtonState(savedActive_, savedSelected_);
  previewing_ = false;
}

// ---- Focus ----

void PanelEditor::SetFocus(bool focus, bool ownDragFocus) {
  if (focus) {
    hasFocus_ = true;
    if (selFrame_) host_.Redraw();
    return;
  }
  // The key-up that would end the preview may go to another window once the focus is lost.
  EndStatePreview();
  hasFocus_ = false;
  dropHighlight = ownDragFocus;
  if (selFrame_) host_.Redraw();
  else if (grids_.ClearEditedLine()) host_.Redraw();
}

// ---- Grid commands ----

void PanelEditor::ToggleDisplayGrid() {
  showGrid_ = !showGrid_;
  if (!showGrid_ && editGrid_) {
    editGrid_ = false;
    // The zones referred to the line just given up.
    if (grids_.ClearEditedLine()) zoneX_ = zoneY_ = 0;
  }
  host_.Redraw();
}

void PanelEditor::ToggleSnap() {
  if (!editGrid_) snap_ = !snap_;
}

void PanelEditor::SetSnapMode(int mode) {
  if (mode >= 0 && mode <= 4) snapMode_ = mode;
}

void PanelEditor::SelectGrid(int n) {
  if (grids_.Select(n)) host_.Redraw();
}

void PanelEditor::ToggleEditGrid() {
  // Editing can start only while the grid is shown; leaving the mode is always possible.
  if (!editGrid_ && !showGrid_) return;
  EndStatePreview();
  editGrid_ = !editGrid_;
  grids_.ClearEditedLine();
  zoneX_ = zoneY_ = 0;
  host_.Redraw();
}

void PanelEditor::ApplyAutoGrid(int horizontalSpacing, int verticalSpacing) {
  grids_.AutoGrid(horizontalSpacing, verticalSpacing, host_.ScreenHeight());
  host_.Redraw();
}

// ---- Editing commands ----

CDovFrame* PanelEditor::Container(Point* position) const {
  // Finds where a new element goes: into the panel when nothing is selected, into a selected
  // frame, or beside a selected button in its parent. `position` receives the container's corner
  // in panel pixels, from which AddElement builds the new selection rectangle.
  CDovItem* e = Selected();
  if (!e) {
    *position = {};
    return panel_;
  }
  if (IsFrame(e)) {
    *position = {rcSel_.x, rcSel_.y};
    return static_cast<CDovFrame*>(e);
  }
  *position = {rcSel_.x - selFrame_->GetChildX(selSlot_), rcSel_.y - selFrame_->GetChildY(selSlot_)};
  return selFrame_;
}

bool PanelEditor::AddElement(CDovItem* element, int kind) {
  // Holds a reference for the whole call, the early returns included.
  RefPtr<CDovItem> hold(element);
  Point pos;
  CDovFrame* c = Container(&pos);
  if (!c) return false;
  const int slot = c->GetFreeSlotCount() > 0 ? c->AddChild(element, 0, 0) : -1;
  if (slot < 0) {
    host_.ReportContainerFull();
    return false;
  }
  SetSelectionRaw(c, slot,
                  {pos.x + c->GetChildX(slot), pos.y + c->GetChildY(slot), element->GetWidth(), element->GetHeight()});
  host_.Redraw();
  // An added element is recorded once it is in place and selected, whereas a removal is recorded
  // before it happens.
  Record(kind);
  host_.MarkModified();
  return true;
}

bool PanelEditor::AddFrame() {
  if (editGrid_ || !panel_) return false;
  const auto fill = static_cast<uint32_t>(GreyLevelEntry(1, host_.IsColourModel()));
  auto* frame = new CDovFrame(100, 80);
  for (int i = 0; i < 3; ++i) frame->SetColour(i, fill);
  frame->SetColour(kColourText, 0);
  return AddElement(frame, kUndoAddFrame);
}

bool PanelEditor::AddButton() {
  if (editGrid_ || !panel_) return false;
  // Grey levels 2 (fill), 1 (dark) and 3 (text), as the model's palette holds them.
  const bool colour = host_.IsColourModel();
  const auto grey = [colour](int level) { return static_cast<uint32_t>(GreyLevelEntry(level, colour)); };
  const uint32_t c = grey(2), d = grey(1), t = grey(3);
  auto* b = new CDovButton(48, 36);
  // (active, selected): fill, light and dark edge, then text.
  const uint32_t looks[2][2][2] = {{{c, d}, {d, 0}}, {{c, 0}, {c, t}}};
  for (int a = 0; a < 2; ++a)
    for (int s = 0; s < 2; ++s) {
      // Fill and both edges get the same colour, so a new button looks flat: the selected,
      // inactive look has grey level 1 three times and text colour 0.
      for (int k = 0; k < 3; ++k) b->SetColour(a, s, k, looks[a][s][0]);
      b->SetColour(a, s, kColourText, looks[a][s][1]);
    }
  return AddElement(b, kUndoAddButton);
}

bool PanelEditor::CanPaste() const {
  app::InternalClipboard& clip = host_.Clipboard();
  // A copied group does not count, since only frames and buttons can be placed in a panel.
  return !editGrid_ && (clip.IsClipboardKind(app::InternalClipboard::kFrame) ||
                        clip.IsClipboardKind(app::InternalClipboard::kButton));
}

bool PanelEditor::Paste() {
  if (!CanPaste()) return false;
  CDovItem* item = host_.Clipboard().CloneClipboardItem();
  if (!item) return false;
  return AddElement(item, kUndoPasteElement);
}

bool PanelEditor::Copy() {
  if (!CanEditSelection()) return false;
  // Copying is an undo step because it replaces the clipboard's content, so it is recorded while
  // the old content is still there.
  Record(kUndoCopyElement);
  return host_.Clipboard().SetClipboardItem(Selected());
}

void PanelEditor::RemoveSelected(int kind, bool toClipboard) {
  // The order matters: record while element and clipboard are unchanged, copy while the element is
  // still selected, then remove it and clear the selection that pointed to it. Callers make sure
  // that something is selected.
  Record(kind);
  if (toClipboard) host_.Clipboard().SetClipboardItem(Selected());
  selFrame_->RemoveChild(selSlot_);
  ClearSelection();
  host_.MarkModified();
}

bool PanelEditor::Cut() {
  if (!CanEditSelection()) return false;
  RemoveSelected(kUndoCutElement, true);
  return true;
}

bool PanelEditor::CanDelete() const { return editGrid_ ? grids_.CanDeleteEditedLine() : selFrame_ != nullptr; }

bool PanelEditor::Delete() {
  if (editGrid_) {
    if (!grids_.DeleteEditedLine()) return false;
    zoneX_ = zoneY_ = 0;
    host_.SetCursor(Cursor::Arrow);
    host_.Redraw();
    return true;
  }
  if (!selFrame_) return false;
  RemoveSelected(kUndoDeleteElement, false);
  return true;
}

bool PanelEditor::CanMoveToFront() const {
  // The last position in the stacking order is the front, so an element already there has nowhere
  // to go.
  return CanEditSelection() && selFrame_->GetChildZ(selSlot_) != selFrame_->GetChildCount() - 1;
}

bool PanelEditor::CanMoveToBack() const { return CanEditSelection() && selFrame_->GetChildZ(selSlot_) != 0; }

bool PanelEditor::MoveToFront() {
  if (!CanMoveToFront()) return false;
  Record(kUndoBringToFront);
  selFrame_->BringToFront(selSlot_);
  host_.Redraw();
  host_.MarkModified();
  return true;
}

bool PanelEditor::MoveToBack() {
  if (!CanMoveToBack()) return false;
  Record(kUndoSendToBack);
  selFrame_->SendToBack(selSlot_);
  host_.Redraw();
  host_.MarkModified();
  return true;
}

std::string PanelEditor::SelectedLabel() const {
  const CDovItem* e = Selected();
  if (IsButton(e)) return static_cast<const CDovButton*>(e)->GetLabel();
  if (IsFrame(e)) return static_cast<const CDovFrame*>(e)->GetLabel();
  return {};
}

void PanelEditor::RenameSelected(const std::string& text) {
  CDovItem* e = Selected();
  if (IsButton(e)) static_cast<CDovButton*>(e)->SetLabel(text);
  else if (IsFrame(e)) static_cast<CDovFrame*>(e)->SetLabel(text);
  host_.Redraw();
}

// ---- Texts ----

std::optional<std::string> PanelEditor::ElementStatus() const {
  using app::FormatPrintf;
  if (editGrid_) {
    if (grids_.editH >= 0)
      return FormatPrintf(kLineStatus, {StringText(57380), std::to_string(grids_.H()[grids_.editH])});
    if (grids_.editV >= 0)
      return FormatPrintf(kLineStatus, {StringText(57399), std::to_string(grids_.V()[grids_.editV])});
    return std::nullopt;
  }
  const CDovItem* e = Selected();
  if (!e) return std::nullopt;
  const std::string kind = StringText(IsButton(e) ? 32780 : 32877);
  const std::string w = std::to_string(rcSel_.w), h = std::to_string(rcSel_.h);
  // Absolute positions count from the panel's corner, relative ones from the parent. A button at
  // (5, 6) in a frame at (20, 30) reads "at (25, 36)" or "at +(5, 6)".
  if (host_.IsAbsLoc())
    return FormatPrintf(kStatusAbsolute, {kind, w, h, std::to_string(rcSel_.x), std::to_string(rcSel_.y)});
  return FormatPrintf(kStatusRelative, {kind, w, h, selFrame_->IsPanel() ? "" : "+",
                                          std::to_string(selFrame_->GetChildX(selSlot_)),
                                          std::to_string(selFrame_->GetChildY(selSlot_))});
}

std::optional<std::string> PanelEditor::GridStatus() const {
  if (!showGrid_ && !snap_) return std::nullopt;
  const std::string grid = std::to_string(grids_.Current());
  if (editGrid_) return app::ReplaceAll(StringText(57416), "%1", grid);
  if (snap_) {
    // The names of the five snap modes have consecutive text numbers, so mode 2 uses 59145.
    std::string text = app::ReplaceAll(StringText(59142), "%1", StringText(59143 + snapMode_));
    return app::ReplaceAll(text, "%2", grid);
  }
  return app::ReplaceAll(StringText(57414), "%1", grid);
}

// ---- Drawing ----

std::vector<PanelEditor::OverlayRect> PanelEditor::Overlay() const {
  // Rectangles are left, top, right, bottom in panel pixels, with right and bottom exclusive. The
  // selection frame is added after the grid lines, so drawing in list order puts it on top.
  std::vector<OverlayRect> out;
  const int H = host_.ScreenHeight();
  if (showGrid_) {
    const uint32_t colour = editGrid_ ? kGridGreen : kGridBlue;
    for (int i = 0; i < app::kGridSlots; ++i) {
      // A value of -1 marks a slot that holds no line.
      if (const int y = grids_.H()[i]; y != -1) out.push_back({0, y, kPanelWidth, y + 1, i == grids_.editH ? kEditRed : colour});
      if (const int x = grids_.V()[i]; x != -1) out.push_back({x, 0, x + 1, H, i == grids_.editV ? kEditRed : colour});
    }
  }
  if (selFrame_) {
    // Black is the frame without focus, red with it, and green marks the target of a drop that
    // copies the look.
    uint32_t colour = kFrameBlack;
    if (!editGrid_ && hasFocus_) colour = kEditRed;
    else if (dropHighlight && dropCopiesBitmaps) colour = kGridGreen;
    const Rect& r = rcSel_;
    // The frame lies one pixel outside the element. The top and bottom strips include the corners
    // and the side strips fit between them: at (10, 20) with 48 x 36 the top strip runs from x 9
    // to 59 at y 19.
    out.push_back({r.x - 1, r.y - 1, r.x + r.w + 1, r.y, colour});
    out.push_back({r.x - 1, r.y + r.h, r.x + r.w + 1, r.y + r.h + 1, colour});
    out.push_back({r.x - 1, r.y, r.x, r.y + r.h, colour});
    out.push_back({r.x + r.w, r.y, r.x + r.w + 1, r.y + r.h, colour});
  }
  return out;
}

// The zoomed panel plus both borders, the caption and 4 spare pixels: zoom 2, height 320, border 8
// and caption 30 give a height of 640 + 16 + 30 + 4 = 690.
Point PanelEditor::MaxFrameSize(int zoom, int screenHeight, int border, int caption) {
  return {kPanelWidth * zoom + 2 * border + 4, screenHeight * zoom + 2 * border + caption + 4};
}

}  // namespace kestro::panel
