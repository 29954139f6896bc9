/*
 * Builds the element tree of a screen: items with a limited size, frames that hold positioned
 * children, and panels, which are frames with a caption and a group. A frame keeps each child in a
 * slot whose number stays the same until removal, and keeps the stacking order apart in zOrder_
 * (position to slot) and zPos_ (slot to position). These two arrays must remain inverses of each
 * other for the first count_ positions. Drawing runs from back to front and hit testing from front
 * to back. Children are reference counted, while their parent pointers own nothing.
 */
#include "kestro/model/dov_item.h"

#include <algorithm>
#include <cstdio>

#include "element_colours.h"
#include "element_draw.h"
#include "kestro/model/canvas.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/model_context.h"

namespace kestro {
namespace {

constexpr int32_t kPanelWidth = 240;

}  // namespace

// ---- CDovItem ----

CDovItem::CDovItem(int32_t kind, int32_t width, int32_t height) : kind_(kind) {
  CDovItem::SetSize(width, height);
}

void CDovItem::RemapJumps(const PanelMap&) {}

// Forces the size into 1 to the panel width and 1 to the current screen height, so a request for
// 300x0 gives 240x1.
void CDovItem::SetSize(int32_t width, int32_t height) {
  if (width <= 0) width = 1;
  if (width > kPanelWidth) width = kPanelWidth;
  const int32_t screen = ModelContext().GetScreenHeight();
  if (height <= 0) height = 1;
  if (height > screen) height = screen;
  width_ = width;
  height_ = height;
}

// ---- CDovFrame ----

CDovFrame::CDovFrame(int32_t width, int32_t height) : CDovItem(kItemFrame, width, height) {
  SetDefaultColours(colours::Default(1), colours::Default(2), colours::Default(2), colours::Default(0));
}

CDovFrame::~CDovFrame() {
  if (frameWnd_) frameWnd_->ClosePanelDocument();
  if (background_) background_->Release();
  for (int z = 0; z < count_; ++z) {
    CDovItem* child = children_[zOrder_[z]];
    // The child may have been given to another frame since, whose parent pointer must stay.
    if (child->GetParent() == this) child->SetParent(nullptr);
    child->Release();
  }
}

// Stores entries as given, without ConvertForStore: colours::Default already returns them in the
// current model's form, and a second conversion could change them.
void CDovFrame::SetDefaultColours(uint32_t fill, uint32_t light, uint32_t dark, uint32_t text) {
  colours_ = {fill, light, dark, text};
}

void CDovFrame::SetName(const std::string& name) {
  name_ = name;
  hasName_ = !name.empty();
}

void CDovFrame::SetColour(int i, uint32_t value) { colours_[i & 3] = colours::ConvertForStore(value); }

uint32_t CDovFrame::GetColourForColourFormat(int i) const { return colours::ForColourFormat(colours_[i & 3]); }

uint32_t CDovFrame::GetColourForGreyFormat(int i) const { return colours::ForGreyFormat(colours_[i & 3]); }

// Takes the new reference before dropping the old, so setting the same bitmap again is harmless.
// The frame may shrink to the bitmap but is not enlarged.
void CDovFrame::SetBackground(CDovBitmap* bitmap) {
  if (bitmap) {
    bitmap->AddRef();
    SetSizeRaw(std::min<int32_t>(GetWidth(), bitmap->GetWidth()),
               std::min<int32_t>(GetHeight(), bitmap->GetHeight()));
  }
  if (background_) background_->Release();
  background_ = bitmap;
}

int CDovFrame::AddChild(CDovItem* element, int32_t x, int32_t y) {
  if (!element || count_ >= kMaxChildren) return -1;
  // A frame that holds this frame (or is it) would make the element tree a cycle.
  if (element == this) return -1;
  if (element->GetKind() == kItemFrame && static_cast<const CDovFrame*>(element)->Contains(this)) return -1;
  // The count check above guarantees a free slot, so this search ends. Removed children leave
  // gaps, which are reused here, and the new child goes on top whatever its slot.
  int slot = 0;
  while (children_[slot]) ++slot;
  element->AddRef();
  children_[slot] = element;
  x_[slot] = x;
  y_[slot] = y;
  zOrder_[count_] = static_cast<uint8_t>(slot);
  zPos_[slot] = static_cast<uint8_t>(count_);
  ++count_;
  element->SetParent(this);
  return slot;
}

// Closes the gap in the stacking order without renumbering slots. With order 4 2 7, removing slot
// 2 leaves 4 7, and slot 7 moves from position 2 to 1.
void CDovFrame::RemoveChild(int slot) {
  if (!ValidSlot(slot)) return;
  CDovItem* child = children_[slot];
  for (int z = zPos_[slot]; z + 1 < count_; ++z) {
    zOrder_[z] = zOrder_[z + 1];
    zPos_[zOrder_[z]] = static_cast<uint8_t>(z);
  }
  --count_;
  children_[slot] = nullptr;
  x_[slot] = y_[slot] = 0;
  zPos_[slot] = 0;
  // Must come before Release, which may destroy the child.
  if (child->GetParent() == this) child->SetParent(nullptr);
  child->Release();
}

int CDovFrame::GetChildSlot(int z) const { return z >= 0 && z < count_ ? zOrder_[z] : -1; }

int CDovFrame::GetChildZ(int slot) const { return ValidSlot(slot) ? zPos_[slot] : -1; }

CDovItem* CDovFrame::GetChild(int slot) const {
  return slot >= 0 && slot < kMaxChildren ? children_[slot] : nullptr;
}

int32_t CDovFrame::GetChildX(int slot) const { return ValidSlot(slot) ? x_[slot] : 0; }

int32_t CDovFrame::GetChildY(int slot) const { return ValidSlot(slot) ? y_[slot] : 0; }

void CDovFrame::SetChildPos(int slot, int32_t x, int32_t y) {
  if (!ValidSlot(slot)) return;
  x_[slot] = x;
  y_[slot] = y;
}

void CDovFrame::MoveChild(int slot, int32_t dx, int32_t dy) {
  if (!ValidSlot(slot)) return;
  x_[slot] += dx;
  y_[slot] += dy;
}

// Shifts the slots above down by one, then puts this one last: in order 4 2 7, raising slot 4
// gives 2 7 4.
void CDovFrame::BringToFront(int slot) {
  if (!ValidSlot(slot)) return;
  for (int z = zPos_[slot]; z + 1 < count_; ++z) {
    zOrder_[z] = zOrder_[z + 1];
    zPos_[zOrder_[z]] = static_cast<uint8_t>(z);
  }
  zOrder_[count_ - 1] = static_cast<uint8_t>(slot);
  zPos_[slot] = static_cast<uint8_t>(count_ - 1);
}

// The mirror of BringToFront: in order 4 2 7, lowering slot 7 gives 7 4 2.
void CDovFrame::SendToBack(int slot) {
  if (!ValidSlot(slot)) return;
  for (int z = zPos_[slot]; z > 0; --z) {
    zOrder_[z] = zOrder_[z - 1];
    zPos_[zOrder_[z]] = static_cast<uint8_t>(z);
  }
  zOrder_[0] = static_cast<uint8_t>(slot);
  zPos_[slot] = 0;
}

// Checks the whole order before writing, so a refusal changes nothing. As count_ different
// occupied slots are required, the accepted entries name each child once; entries beyond count_
// are ignored.
bool CDovFrame::SetZOrder(const std::array<uint8_t, kMaxChildren>& order) {
  std::array<bool, kMaxChildren> used{};
  for (int z = 0; z < count_; ++z) {
    const int slot = order[z];
    if (slot >= kMaxChildren || !children_[slot] || used[slot]) return false;
    used[slot] = true;
  }
  for (int z = 0; z < count_; ++z) {
    zOrder_[z] = order[z];
    zPos_[order[z]] = static_cast<uint8_t>(z);
  }
  return true;
}

// Searches nested frames too, but does not count the frame itself. The recursion ends because
// AddChild refuses cycles.
bool CDovFrame::Contains(const CDovItem* element) const {
  if (!element) return false;
  for (int z = 0; z < count_; ++z) {
    const CDovItem* child = children_[zOrder_[z]];
    if (child == element) return true;
    if (child->GetKind() == kItemFrame && static_cast<const CDovFrame*>(child)->Contains(element)) return true;
  }
  return false;
}

// On entry x0 and y0 hold this frame's origin in the coordinates of the point; on a hit they hold
// the origin of the found child. Returns the frame that directly holds that child, with its slot,
// or null with the outputs untouched.
CDovFrame* CDovFrame::HitTest(int32_t px, int32_t py, int* slot, int32_t* x0, int32_t* y0) {
  for (int z = count_ - 1; z >= 0; --z) {
    const int s = zOrder_[z];
    CDovItem* child = children_[s];
    const int32_t left = *x0 + x_[s], top = *y0 + y_[s];
    // Right and bottom edges are exclusive: origin 10, child at 20 and width 30 covers 30 to 59.
    if (px < left || px >= left + child->GetWidth() || py < top || py >= top + child->GetHeight()) continue;
    *x0 = left;
    *y0 = top;
    if (child->GetKind() == kItemFrame) {
      // A miss inside leaves the origin alone, so the nested frame itself becomes the hit.
      if (CDovFrame* inner = static_cast<CDovFrame*>(child)->HitTest(px, py, slot, x0, y0)) return inner;
    }
    *slot = s;
    return this;
  }
  return nullptr;
}

void CDovFrame::Draw(ICanvas& canvas, int x, int y) {
  canvas.SaveState();
  // Clips narrow with each level, so a child is cut by all the frames around it.
  canvas.IntersectClip(x, y, x + GetWidth(), y + GetHeight());
  DrawElementFace(canvas, x, y, GetWidth(), GetHeight(), background_, colours_.data(), font_, label_);
  for (int z = 0; z < count_; ++z) {
    const int s = zOrder_[z];
    children_[s]->Draw(canvas, x + x_[s], y + y_[s]);
  }
  canvas.RestoreState();
}

void CDovFrame::CopyInto(CDovFrame* copy) const {
  copy->SetName(name_);
  copy->colours_ = colours_;  // as held: a copy stores nothing anew
  copy->SetBackground(background_);
  copy->SetLabel(label_);
  copy->SetFont(font_);
  // Adding in stacking order keeps the order, but slots are handed out afresh, so a child's slot
  // number may differ in the copy.
  for (int z = 0; z < count_; ++z) {
    const int s = zOrder_[z];
    CDovItem* child = children_[s]->Clone();
    // Holds the clone during AddChild, so that if it is refused the Release below lets it go.
    child->AddRef();
    copy->AddChild(child, x_[s], y_[s]);
    child->Release();
  }
}

CDovItem* CDovFrame::Clone() const {
  auto* copy = new CDovFrame(GetWidth(), GetHeight());
  CopyInto(copy);
  return copy;
}

void CDovFrame::RemapJumps(const PanelMap& map) {
  for (int z = 0; z < count_; ++z) children_[zOrder_[z]]->RemapJumps(map);
}

void CDovFrame::FreeGdiCache() {
  if (background_) background_->FreeGdiCache();
  for (int z = 0; z < count_; ++z) children_[zOrder_[z]]->FreeGdiCache();
}

// A dimension counts if it gets smaller. Narrowing a 240-wide frame to 200 lists a child at 180
// with width 30, as it ends at 210; children already hanging over an unchanged edge are not listed
// for it.
std::vector<int> CDovFrame::ChildrenCutBy(int32_t width, int32_t height) const {
  std::vector<int> cut;
  for (int z = 0; z < count_; ++z) {
    const int s = zOrder_[z];
    const CDovItem* child = children_[s];
    if (!child) continue;
    // Summed in 64 bits so that a large position cannot overflow.
    const int64_t right = int64_t{x_[s]} + child->GetWidth(), bottom = int64_t{y_[s]} + child->GetHeight();
    if ((width < GetWidth() && right > width) || (height < GetHeight() && bottom > height)) cut.push_back(s);
  }
  return cut;
}

// Gives the furthest right and bottom child edges, capped at the current size; a frame without
// children gives 0x0.
void CDovFrame::SmallestSizeHoldingChildren(int32_t* width, int32_t* height) const {
  int64_t w = 0, h = 0;
  for (int z = 0; z < count_; ++z) {
    const int s = zOrder_[z];
    if (const CDovItem* child = children_[s]) {
      w = std::max<int64_t>(w, int64_t{x_[s]} + child->GetWidth());
      h = std::max<int64_t>(h, int64_t{y_[s]} + child->GetHeight());
    }
  }
  *width = static_cast<int32_t>(std::min<int64_t>(w, GetWidth()));
  *height = static_cast<int32_t>(std::min<int64_t>(h, GetHeight()));
}

void CDovFrame::SetSize(int32_t width, int32_t height) {
  if (background_) {
    width = std::min<int32_t>(width, background_->GetWidth());
    height = std::min<int32_t>(height, background_->GetHeight());
  }
  CDovItem::SetSize(width, height);
}

// ---- CDovPanel ----

CDovPanel::CDovPanel(int32_t width, int32_t height) : CDovFrame(width, height) {
  const uint32_t white = colours::Default(3);
  SetDefaultColours(white, white, white, white);
}

void CDovPanel::SetName(const std::string& name) {
  CDovFrame::SetName(name);
  // The brackets go into the display name alone, so GetName and the caption keep the plain name.
  displayName_ = hidden_ ? "[" + name + "]" : name;
  RebuildCaption();
}

void CDovPanel::RebuildCaption() {
  // Without a group the caption is left as it was.
  if (group_) caption_ = group_->GetName() + " - " + GetName();
}

void CDovPanel::SetGroup(CDovDevice* group) {
  group_ = group;
  RebuildCaption();
}

void CDovPanel::SetHidden(bool hidden) {
  hidden_ = hidden;
  // Runs SetName again to add or drop the brackets.
  SetName(GetName());
}

int CDovPanel::AddChild(CDovItem* element, int32_t x, int32_t y) {
  const IModelContext& ctx = ModelContext();
  if (const DeviceModelInfo* reading = ctx.KnownReadingModel()) {
    const int32_t current = ctx.GetScreenHeight();
    // Centres content read from a model with a shorter screen: heights of 220 and 320 move each
    // child added to the panel down by 50.
    if (reading->screenHeight < current) y += (current - reading->screenHeight) / 2;
  }
  return CDovFrame::AddChild(element, x, y);
}

// The group is not copied; AddPanel sets it when the copy joins a device.
CDovItem* CDovPanel::Clone() const {
  auto* copy = new CDovPanel(GetWidth(), GetHeight());
  copy->SetName(GetName());
  copy->SetHidden(hidden_);
  CopyInto(copy);
  return copy;
}

}  // namespace kestro
