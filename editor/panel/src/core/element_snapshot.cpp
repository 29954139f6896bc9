/*
 * Keeps the state of one child of a frame and puts it back later. The constructor reads position,
 * size and the properties that its kind has, and Restore writes them to the same element. The
 * position goes back through the slot number, so the element must still be in that slot.
 */
#include "kestro/panel/element_snapshot.h"

#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_item.h"

namespace kestro::panel {

// The slot must hold a child: the element is used without a null check.
ElementSnapshot::ElementSnapshot(CDovFrame* frame, int slot)
    : frame_(frame), slot_(slot), element_(frame->GetChild(slot)) {
  x_ = frame->GetChildX(slot);
  y_ = frame->GetChildY(slot);
  w_ = element_->GetWidth();
  h_ = element_->GetHeight();
  if (element_->GetKind() == kItemButton) {
    auto* b = static_cast<CDovButton*>(element_);
    // The index packs the look: 8 is active, 4 is selected, the low two bits are the colour. Index
    // 13 = 8 + 4 + 1 is colour 1 of the active, selected look.
    for (int i = 0; i < 16; ++i) colours_[i] = b->GetColour(i & 8, i & 4, i & 3);
    // Here 2 is active and 1 is selected. The references keep the old bitmaps alive while the
    // element shows others.
    for (int i = 0; i < 4; ++i) bitmaps_[i] = RefPtr<CDovBitmap>(b->GetBitmap(i & 2, i & 1));
    label_ = b->GetLabel();
    id_ = b->GetId();
    font_ = b->GetFont();
    list_ = RefPtr<CDovActionList>(b->GetActionList());
    active_ = b->IsActive();
    selected_ = b->IsSelected();
  } else {
    auto* f = static_cast<CDovFrame*>(element_);
    for (int i = 0; i < 4; ++i) colours_[i] = f->GetColour(i);
    bitmaps_[0] = RefPtr<CDovBitmap>(f->GetBackground());
    label_ = f->GetLabel();
    font_ = f->GetFont();
  }
}

void ElementSnapshot::Restore() const {
  frame_->SetChildPos(slot_, x_, y_);
  if (element_->GetKind() == kItemButton) {
    auto* b = static_cast<CDovButton*>(element_);
    // A bitmap that has not changed is not set again.
    for (int i = 0; i < 4; ++i)
      if (b->GetBitmap(i & 2, i & 1) != bitmaps_[i].get()) b->SetBitmap(i & 2, i & 1, bitmaps_[i].get());
    for (int i = 0; i < 16; ++i) b->SetColour(i & 8, i & 4, i & 3, colours_[i]);
    b->SetLabel(label_);
    b->SetId(id_);
    b->SetFont(font_);
    if (b->GetActionList() != list_.get()) b->SetActionList(list_.get());
    b->SetActive(active_);
    b->SetSelected(selected_);
  } else {
    auto* f = static_cast<CDovFrame*>(element_);
    if (f->GetBackground() != bitmaps_[0].get()) f->SetBackground(bitmaps_[0].get());
    for (int i = 0; i < 4; ++i) f->SetColour(i, colours_[i]);
    f->SetLabel(label_);
    f->SetFont(font_);
  }
  // Bitmaps limit the size, so the size goes back last.
  element_->SetSize(w_, h_);
}

}  // namespace kestro::panel
