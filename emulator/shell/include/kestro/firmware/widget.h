#pragma once
// The base of everything shown on the LCD. A widget keeps its place in the widget tree (parent,
// children in a ring from the bottom-most to the top-most), its absolute rectangle (inclusive edges,
// 16-bit LCD coordinates), its shown and visible state, its owner (the handler of the events it
// produces) and its enabled flag.
//
// Redraw: every change that uncovers or changes pixels paints exactly the affected area before it
// returns, by asking the top-most visible widget at each pixel to draw itself there. Covered parts
// are subtracted before Draw is called, so a Draw paints every pixel of the rectangle it is given and
// never has to leave out its children.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestro/firmware/events.h"

namespace kestro::firmware {

struct CScreenRect {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = -1;
  int16_t bottom = -1;

  bool Overlaps(const CScreenRect& o) const {
    return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
  }
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool IsEmpty() const { return right < left || bottom < top; }
  // The common part; empty when they do not overlap.
  CScreenRect Intersect(const CScreenRect& o) const;
  bool operator==(const CScreenRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// Piece-by-piece drawing: false when the rectangle (left, top, right, bottom) and *rect do not
// overlap; otherwise *rect becomes their common part.
bool ClipRect(int16_t left, int16_t top, int16_t right, int16_t bottom, CScreenRect* rect);

// A list of rectangles that together describe an area, with an iteration cursor. A region that
// starts as one rectangle and is only reduced by subtraction holds rectangles that do not overlap.
class CDirtyRegion {
 public:
  CDirtyRegion() = default;
  explicit CDirtyRegion(const CScreenRect& r) { Add(r); }

  void Add(const CScreenRect& r);
  void Rewind() { cursor_ = 0; }
  // The next rectangle, or null after the last.
  const CScreenRect* Next();
  bool HasRects() const { return !rects_.empty(); }
  // Replaces every rectangle that overlaps a rectangle of `other` by its parts outside it (left
  // and right parts at full height, then above and below within the shared columns).
  void Subtract(const CDirtyRegion& other);
  void Subtract(const CScreenRect& r);
  const std::vector<CScreenRect>& Rects() const { return rects_; }
  long Area() const;

 private:
  std::vector<CScreenRect> rects_;
  size_t cursor_ = 0;
};

class CWidget : public CEventHandler {
 public:
  // With a parent, x and y are relative to the parent's top-left corner and the widget becomes its
  // top-most child; without one they are absolute and the first such widget becomes the root. The
  // widget starts hidden and disabled, with id 0 and the System as owner.
  CWidget(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height);
  // Hides the widget (painting what it uncovers), leaves the tree, deletes the children, and makes
  // the hardware layer forget it as the pressed widget.
  ~CWidget() override;
  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;

  bool HandleEvent(CFirmwareEvent* event) override;
  // Paints the widget inside the absolute rectangle; the base paints nothing.
  virtual void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom);
  virtual bool IsButton() const { return false; }

  // Tree.
  // Moves the widget under another parent (null: out of the tree, with relative coordinates), as the
  // top-most child (onTop) or the bottom-most one, keeping its position relative to the parent. A
  // widget that had a parent is hidden first and is not shown again.
  void SetParent(CWidget* parent, bool onTop);
  CWidget* GetParent() const { return parent_; }
  CWidget* GetFirstChild() const { return firstChild_; }
  // The next child towards the top; null after the top-most.
  CWidget* GetNextSibling() const;
  static CWidget* GetRoot() { return s_root; }

  // Geometry (absolute, inclusive).
  int16_t GetLeft() const { return left_; }
  int16_t GetTop() const { return top_; }
  int16_t GetRight() const { return right_; }
  int16_t GetBottom() const { return bottom_; }
  int16_t GetWidth() const { return static_cast<int16_t>(right_ - left_ + 1); }
  int16_t GetHeight() const { return static_cast<int16_t>(bottom_ - top_ + 1); }
  int16_t GetX() const;
  int16_t GetY() const;
  CScreenRect GetRect() const { return CScreenRect{left_, top_, right_, bottom_}; }
  // New position relative to the parent; nothing for a widget without a parent.
  void MoveTo(int16_t x, int16_t y);

  // State.
  void Show(bool show);
  bool IsShown() const { return shown_ != 0; }
  bool IsVisible() const { return visible_ != 0; }
  void SetEnabled(bool flag) { enabled_ = flag ? 1 : 0; }
  bool IsEnabled() const { return enabled_ != 0; }
  // Null means the System.
  void SetOwner(CEventHandler* handler);
  CEventHandler* GetOwner() const { return owner_; }
  void SetId(uint32_t value) { id_ = value; }
  uint32_t GetId() const { return id_; }
  void BringToFront();

  // Painting.
  void Invalidate();
  // x and y relative to the widget's top-left corner.
  void InvalidateArea(int16_t x, int16_t y, int16_t width, int16_t height);
  // The deepest visible widget under the absolute point, or null outside the root.
  static CWidget* HitTest(int16_t x, int16_t y);

  // Region helpers of the redraw.
  // The rectangle clipped to the widget's ancestors; false when nothing is left.
  static bool ClipToAncestors(const CWidget* widget, CScreenRect* rect);
  // The part of the rectangle that is inside the ancestors and not covered by a visible widget
  // above the widget; empty when nothing is left.
  static CDirtyRegion GetVisibleRegion(const CWidget* widget, const CScreenRect& rect);
  // Paints the widget and its visible descendants into the region (top-most first) and subtracts
  // what they covered from it.
  static void DrawInRegion(CWidget* widget, CDirtyRegion& region);

 private:
  void Link(CWidget* parent, bool onTop);
  void Unlink();
  void Offset(int dx, int dy);
  void UpdateVisibility();
  void PaintVisiblePart();
  bool IsAncestorOf(const CWidget* w) const;

  static CWidget* s_root;

  uint8_t visible_ = 0;
  uint32_t id_ = 0;
  CEventHandler* owner_ = nullptr;
  uint8_t enabled_ = 0;
  uint8_t shown_ = 0;
  int16_t left_ = 0;
  int16_t top_ = 0;
  int16_t right_ = -1;
  int16_t bottom_ = -1;
  CWidget* parent_ = nullptr;
  CWidget* firstChild_ = nullptr;
  CWidget* next_ = this;
  CWidget* prev_ = this;
};

}  // namespace kestro::firmware
