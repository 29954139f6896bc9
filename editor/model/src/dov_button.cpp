/*
 * Gives a button four looks, one for each combination of active and selected, and each look has
 * four colour entries and an optional bitmap. The action list decides whether the button is
 * active, and Draw uses the look of the current state. Bitmaps and the list are reference counted:
 * the setters take a reference and the destructor returns it. Bitmaps also limit the size, both
 * when one is set and on later resizing.
 */
#include "kestro/model/dov_button.h"

#include <algorithm>

#include "element_colours.h"
#include "element_draw.h"
#include "kestro/model/canvas.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"

namespace kestro {
namespace {

// Default looks as named greys (0 black, 1 dark grey, 2 light grey, 3 white), [active][selected]
// {fill, light edge, dark edge, text}.
constexpr int kDefaultLooks[2][2][4] = {
    {{2, 2, 2, 1}, {1, 1, 1, 0}},
    {{2, 3, 0, 0}, {2, 0, 3, 3}},
};

}  // namespace

CDovButton::CDovButton(int32_t width, int32_t height) : CDovItem(kItemButton, width, height) {
  for (int a = 0; a < 2; ++a)
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < 4; ++k) colours_[a][s][k] = colours::Default(kDefaultLooks[a][s][k]);
}

CDovButton::~CDovButton() {
  for (auto& row : bitmaps_)
    for (CDovBitmap* b : row)
      if (b) b->Release();
  if (list_) list_->Release();
}

void CDovButton::SetColour(bool active, bool selected, int k, uint32_t value) {
  colours_[active][selected][k & 3] = colours::ConvertForStore(value);
}

uint32_t CDovButton::GetColourForColourFormat(bool active, bool selected, int k) const {
  return colours::ForColourFormat(colours_[active][selected][k & 3]);
}

uint32_t CDovButton::GetColourForGreyFormat(bool active, bool selected, int k) const {
  return colours::ForGreyFormat(colours_[active][selected][k & 3]);
}

// The new bitmap is referenced before the old one is released, so setting the one already held
// cannot free it. The size may shrink to fit but does not grow: 100x40 with a 60x50 bitmap asks
// for 60x40.
void CDovButton::SetBitmap(bool active, bool selected, CDovBitmap* bitmap) {
  if (bitmap) {
    bitmap->AddRef();
    SetSizeRaw(std::min<int32_t>(GetWidth(), bitmap->GetWidth()),
               std::min<int32_t>(GetHeight(), bitmap->GetHeight()));
  }
  CDovBitmap*& slot = bitmaps_[active][selected];
  if (slot) slot->Release();
  slot = bitmap;
}

void CDovButton::SetActionList(CDovActionList* list) {
  if (list) list->AddRef();
  if (list_) list_->Release();
  list_ = list;
  // A list without actions leaves the button inactive, just as no list does.
  active_ = list && list->HasActions();
  selected_ = false;
}

void CDovButton::SetId(const std::string& id) {
  id_ = id;
  hasId_ = !id.empty();
}

void CDovButton::Draw(ICanvas& canvas, int x, int y) {
  canvas.SaveState();
  canvas.IntersectClip(x, y, x + GetWidth(), y + GetHeight());
  DrawElementFace(canvas, x, y, GetWidth(), GetHeight(), bitmaps_[active_][selected_], colours_[active_][selected_],
                  font_, label_);
  canvas.RestoreState();
}

CDovItem* CDovButton::Clone() const {
  auto* copy = new CDovButton(GetWidth(), GetHeight());
  for (int a = 0; a < 2; ++a) {
    for (int s = 0; s < 2; ++s) {
      // SetColour would convert the entry again while a file for the other kind of display is
      // being read.
      for (int k = 0; k < 4; ++k) copy->colours_[a][s][k] = colours_[a][s][k];  // as held
      copy->SetBitmap(a, s, bitmaps_[a][s]);
    }
  }
  copy->SetLabel(label_);
  copy->SetFont(font_);
  if (list_) copy->SetActionList(list_->Clone());
  copy->SetId(id_);
  return copy;
}

void CDovButton::RemapJumps(const PanelMap& map) {
  if (list_) list_->RemapJumps(map);
}

void CDovButton::FreeGdiCache() {
  for (auto& row : bitmaps_)
    for (CDovBitmap* b : row)
      if (b) b->FreeGdiCache();
}

// The smallest bitmap of the four looks limits each dimension, before the base class applies its
// own limits.
void CDovButton::SetSize(int32_t width, int32_t height) {
  for (auto& row : bitmaps_) {
    for (const CDovBitmap* b : row) {
      if (!b) continue;
      width = std::min<int32_t>(width, b->GetWidth());
      height = std::min<int32_t>(height, b->GetHeight());
    }
  }
  CDovItem::SetSize(width, height);
}

}  // namespace kestro
