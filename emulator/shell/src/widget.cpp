/*
 * Keeps the widget tree and repaints the parts of it that become visible. Positions are stored as
 * absolute screen coordinates with inclusive edges, so moving a widget shifts its whole subtree.
 * Siblings form a ring ordered from bottom to top, starting at the parent's firstChild_. Changes
 * such as Show, MoveTo and BringToFront work out a dirty region and pass it to DrawInRegion, which
 * paints from the top down and removes what has been painted. The root is the first widget
 * constructed without a parent while no root exists.
 */
#include "kestro/firmware/widget.h"

#include <algorithm>

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/system_base.h"

namespace kestro::firmware {

namespace {
int16_t S16(int v) { return static_cast<int16_t>(v); }
}  // namespace

// --- Rectangles and regions ---

bool ClipRect(int16_t left, int16_t top, int16_t right, int16_t bottom, CScreenRect* rect) {
  const CScreenRect area{left, top, right, bottom};
  // On false the caller's rectangle is left as it was.
  if (area.IsEmpty() || rect->IsEmpty() || !area.Overlaps(*rect)) return false;
  *rect = rect->Intersect(area);
  return true;
}

CScreenRect CScreenRect::Intersect(const CScreenRect& o) const {
  return CScreenRect{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                     std::min(bottom, o.bottom)};
}

void CDirtyRegion::Add(const CScreenRect& r) {
  if (!r.IsEmpty()) rects_.push_back(r);
}

// The pointer refers into the region's own list, so it must not be used after the region is
// changed.
const CScreenRect* CDirtyRegion::Next() { return cursor_ < rects_.size() ? &rects_[cursor_++] : nullptr; }

// Cuts r out of each rectangle it overlaps, leaving up to four pieces that do not overlap: left
// and right strips of full height, then the top and bottom between them. Taking (3,3,5,5) from
// (0,0,9,9) leaves (0,0,2,9), (6,0,9,9), (3,0,5,2) and (3,6,5,9).
void CDirtyRegion::Subtract(const CScreenRect& r) {
  if (r.IsEmpty()) return;
  std::vector<CScreenRect> out;
  out.reserve(rects_.size() + 4);
  for (const CScreenRect& d : rects_) {
    if (!d.Overlaps(r)) {
      out.push_back(d);
      continue;
    }
    if (d.left < r.left) out.push_back(CScreenRect{d.left, d.top, S16(r.left - 1), d.bottom});
    if (d.right > r.right) out.push_back(CScreenRect{S16(r.right + 1), d.top, d.right, d.bottom});
    int16_t cl = std::max(d.left, r.left);
    int16_t cr = std::min(d.right, r.right);
    if (d.top < r.top) out.push_back(CScreenRect{cl, d.top, cr, S16(r.top - 1)});
    if (d.bottom > r.bottom) out.push_back(CScreenRect{cl, S16(r.bottom + 1), cr, d.bottom});
  }
  rects_.swap(out);
  // The list has been replaced, so Next() starts again from its beginning.
  cursor_ = 0;
}

void CDirtyRegion::Subtract(const CDirtyRegion& other) {
  std::vector<CScreenRect> cut = other.rects_;  // `other` may be this region
  for (const CScreenRect& r : cut) Subtract(r);
}

long CDirtyRegion::Area() const {
  long a = 0;
  // Both edges belong to the rectangle, hence the + 1. Rectangles that overlap one another are
  // each counted in full.
  for (const CScreenRect& r : rects_) a += static_cast<long>(r.right - r.left + 1) * (r.bottom - r.top + 1);
  return a;
}

// --- Widgets ---

CWidget* CWidget::s_root = nullptr;

CWidget::CWidget(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height)
    : owner_(GetSystem()) {
  // x and y are relative to the parent. At x 5 with width 10 in a parent at 20, left_ is 25 and
  // right_ is 34.
  int left = parent ? parent->left_ + x : x;
  int top = parent ? parent->top_ + y : y;
  left_ = S16(left);
  top_ = S16(top);
  right_ = S16(left + width - 1);
  bottom_ = S16(top + height - 1);
  if (parent) {
    // A new child goes on top of its existing siblings.
    Link(parent, true);
  } else if (!s_root) {
    s_root = this;
  }
}

CWidget::~CWidget() {
  // Done while the widget is still linked, so the parent can repaint the area it uncovers.
  Show(false);
  // Nothing of this subtree paints any more while it is taken apart.
  visible_ = 0;
  UpdateVisibility();
  if (parent_) {
    Unlink();
  } else if (s_root == this) {
    s_root = nullptr;
  }
  // The second child first, along the ring; the first child last.
  while (firstChild_) {
    CWidget* child = firstChild_->next_ != firstChild_ ? firstChild_->next_ : firstChild_;
    // The child's destructor unlinks it from the ring, which moves this loop on. Children must
    // therefore have been allocated with new.
    delete child;
  }
  ReleasePenTarget(this);
}

bool CWidget::HandleEvent(CFirmwareEvent*) { return false; }

void CWidget::Draw(int16_t, int16_t, int16_t, int16_t) {}

void CWidget::Link(CWidget* parent, bool onTop) {
  parent_ = parent;
  CWidget* first = parent->firstChild_;
  if (!first) {
    next_ = prev_ = this;
    parent->firstChild_ = this;
    return;
  }
  // In a ring the first child's prev_ is the last child, the top-most one.
  CWidget* last = first->prev_;
  last->next_ = this;
  prev_ = last;
  next_ = first;
  first->prev_ = this;
  // The place in the ring between last and first serves both cases; moving firstChild_ here is
  // what makes the widget the bottom-most.
  if (!onTop) parent->firstChild_ = this;
}

void CWidget::Unlink() {
  if (!parent_) return;
  if (next_ == this) {
    parent_->firstChild_ = nullptr;
  } else {
    prev_->next_ = next_;
    next_->prev_ = prev_;
    if (parent_->firstChild_ == this) parent_->firstChild_ = next_;
  }
  next_ = prev_ = this;
  parent_ = nullptr;
}

CWidget* CWidget::GetNextSibling() const {
  // The ring closes at the first child, so reaching it means this is the top-most sibling.
  if (!parent_ || next_ == parent_->firstChild_) return nullptr;
  return next_;
}

void CWidget::Offset(int dx, int dy) {
  left_ = S16(left_ + dx);
  right_ = S16(right_ + dx);
  top_ = S16(top_ + dy);
  bottom_ = S16(bottom_ + dy);
  if (!firstChild_) return;
  CWidget* c = firstChild_;
  do {
    c->Offset(dx, dy);
    c = c->next_;
  } while (c != firstChild_);
}

void CWidget::UpdateVisibility() {
  if (!firstChild_) return;
  CWidget* c = firstChild_;
  do {
    // A widget is visible if it is shown itself and its parent is visible. The caller must have
    // set this widget's own visible_ first, as the children derive theirs from it.
    c->visible_ = c->shown_ && visible_;
    c->UpdateVisibility();
    c = c->next_;
  } while (c != firstChild_);
}

bool CWidget::IsAncestorOf(const CWidget* w) const {
  for (const CWidget* p = w ? w->parent_ : nullptr; p; p = p->parent_) {
    if (p == this) return true;
  }
  return false;
}

void CWidget::SetParent(CWidget* parent, bool onTop) {
  if (parent == parent_) return;
  if (parent && (parent == this || IsAncestorOf(parent))) return;  // would make a cycle
  if (parent_) {
    Show(false);
    // Makes the position relative to the old parent, so the offset at the end places it equally
    // under the new one: 30 in a parent at 20 becomes 10, then 60 in a parent at 50.
    Offset(-parent_->left_, -parent_->top_);
    Unlink();
  } else if (s_root == this && parent) {
    s_root = nullptr;
  }
  // It is not shown again: the caller shows it under its new parent.
  shown_ = 0;
  visible_ = 0;
  UpdateVisibility();
  if (!parent) return;
  Link(parent, onTop);
  Offset(parent->left_, parent->top_);
}

int16_t CWidget::GetX() const { return parent_ ? S16(left_ - parent_->left_) : left_; }
int16_t CWidget::GetY() const { return parent_ ? S16(top_ - parent_->top_) : top_; }

void CWidget::MoveTo(int16_t x, int16_t y) {
  if (!parent_) return;
  bool wasVisible = visible_ != 0;
  CDirtyRegion old;
  // Must be taken before the offset, while the rectangle and the coverage are still those of the
  // old place.
  if (wasVisible) old = GetVisibleRegion(this, GetRect());
  Offset(parent_->left_ + x - left_, parent_->top_ + y - top_);
  if (!wasVisible) return;
  // What the widget covers at its new place is painted by PaintVisiblePart; the parent repaints
  // just the rest.
  old.Subtract(GetRect());
  if (old.HasRects()) DrawInRegion(parent_, old);
  PaintVisiblePart();
}

void CWidget::Show(bool show) {
  if (show) {
    if (shown_) return;
    shown_ = 1;
    // Under an invisible parent the widget is merely marked as shown; UpdateVisibility makes it
    // visible once the parent is.
    if ((parent_ && parent_->visible_) || this == s_root) {
      visible_ = 1;
      UpdateVisibility();
      PaintVisiblePart();
    }
    return;
  }
  if (parent_ && visible_) {
    CDirtyRegion uncovered = GetVisibleRegion(this, GetRect());
    // Cleared before the parent paints, since DrawInRegion skips invisible children and so fills
    // the area with what lies behind.
    visible_ = 0;
    shown_ = 0;
    UpdateVisibility();
    if (uncovered.HasRects()) DrawInRegion(parent_, uncovered);
    return;
  }
  shown_ = 0;
}

void CWidget::SetOwner(CEventHandler* handler) { owner_ = handler ? handler : GetSystem(); }

void CWidget::BringToFront() {
  if (!parent_ || next_ == parent_->firstChild_) return;
  CDirtyRegion area;
  if (visible_) {
    CScreenRect r = GetRect();
    if (ClipToAncestors(this, &r)) {
      // The part the later siblings covered ...
      CDirtyRegion uncovered(r);
      for (CWidget* s = next_; s != parent_->firstChild_; s = s->next_) {
        if (s->visible_) uncovered.Subtract(s->GetRect());
      }
      area.Add(r);
      // The whole rectangle less the uncovered part leaves what the later siblings hid, which is
      // the part that needs painting once this widget is on top.
      area.Subtract(uncovered);
      // ... less what widgets above the ancestors cover.
      for (const CWidget* w = parent_; w->parent_ && area.HasRects(); w = w->parent_) {
        for (CWidget* s = w->next_; s != w->parent_->firstChild_; s = s->next_) {
          if (s->visible_) area.Subtract(s->GetRect());
        }
      }
    }
  }
  CWidget* parent = parent_;
  Unlink();
  Link(parent, true);
  // Painted after relinking, with the widget already top-most among its siblings.
  if (area.HasRects()) DrawInRegion(this, area);
}

void CWidget::PaintVisiblePart() {
  CDirtyRegion region = GetVisibleRegion(this, GetRect());
  if (region.HasRects()) DrawInRegion(this, region);
}

void CWidget::Invalidate() {
  if (visible_ && (parent_ || this == s_root)) PaintVisiblePart();
}

void CWidget::InvalidateArea(int16_t x, int16_t y, int16_t width, int16_t height) {
  if (!visible_ || !(parent_ || this == s_root)) return;
  CScreenRect r{S16(left_ + x), S16(top_ + y), S16(left_ + x + width - 1), S16(top_ + y + height - 1)};
  // The area is given relative to the widget, and whatever reaches beyond its edges is dropped.
  r = r.Intersect(GetRect());
  if (r.IsEmpty()) return;
  CDirtyRegion region = GetVisibleRegion(this, r);
  if (region.HasRects()) DrawInRegion(this, region);
}

CWidget* CWidget::HitTest(int16_t x, int16_t y) {
  if (!s_root || !s_root->GetRect().Contains(x, y)) return nullptr;
  // Goes down one level per round, taking the top-most visible child under the point, and returns
  // the widget where no child matches. A point inside the root but outside its children gives the
  // root.
  CWidget* current = s_root;
  for (;;) {
    CWidget* found = nullptr;
    if (current->firstChild_) {
      CWidget* c = current->firstChild_->prev_;  // the top-most
      for (;;) {
        if (c->visible_ && c->GetRect().Contains(x, y)) {
          found = c;
          break;
        }
        if (c == current->firstChild_) break;
        c = c->prev_;
      }
    }
    if (!found) return current;
    current = found;
  }
}

bool CWidget::ClipToAncestors(const CWidget* widget, CScreenRect* rect) {
  if (rect->IsEmpty()) return false;
  for (const CWidget* p = widget->parent_; p; p = p->parent_) {
    *rect = rect->Intersect(p->GetRect());
    if (rect->IsEmpty()) return false;
  }
  return true;
}

// Clips the rectangle to the ancestors, then removes the visible siblings lying above the widget
// and above each of its ancestors. The widget's own children are not removed; DrawInRegion deals
// with them.
CDirtyRegion CWidget::GetVisibleRegion(const CWidget* widget, const CScreenRect& rect) {
  CScreenRect r = rect;
  if (!ClipToAncestors(widget, &r)) return CDirtyRegion();
  CDirtyRegion region(r);
  for (const CWidget* w = widget; w->parent_ && region.HasRects(); w = w->parent_) {
    for (CWidget* s = w->next_; s != w->parent_->firstChild_; s = s->next_) {
      if (s->visible_) region.Subtract(s->GetRect());
    }
  }
  return region;
}

// Children are painted before their parent, the top-most first, and each takes its rectangle out
// of the region. What lies beneath then paints just the remainder, so no area is drawn over twice.
// The caller's region is used up in the process.
void CWidget::DrawInRegion(CWidget* widget, CDirtyRegion& region) {
  if (widget->firstChild_) {
    CWidget* first = widget->firstChild_;
    CWidget* c = first->prev_;
    for (;;) {
      if (!region.HasRects()) return;
      if (c->visible_) DrawInRegion(c, region);
      if (c == first) break;
      c = c->prev_;
    }
  }
  CScreenRect own = widget->GetRect();
  if (!ClipToAncestors(widget, &own)) return;
  for (const CScreenRect& d : std::vector<CScreenRect>(region.Rects())) {
    CScreenRect part = d.Intersect(own);
    if (!part.IsEmpty()) widget->Draw(part.left, part.top, part.right, part.bottom);
  }
  // Tells the callers further up that this area is done, so lower siblings and the parent leave it
  // alone.
  region.Subtract(own);
}

}  // namespace kestro::firmware
