/*
 * Holds at most one copied group or item as a clone of its own and hands out further clones
 * converted for the display in use at paste time. Both setters clear first, so the old content is
 * gone even when the new source is null or cannot be cloned. The colour flag is read when copying,
 * because the later conversion has to know how the source was held.
 */
#include "kestro/app/clipboard.h"

#include "kestro/model/display_conversion.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/model_context.h"

namespace kestro::app {

// The group is deleted outright, while the item is reference counted: this Release pairs with the
// AddRef in SetClipboardItem.
void InternalClipboard::Clear() {
  delete group_;
  group_ = nullptr;
  if (item_) item_->Release();
  item_ = nullptr;
  kind_ = -1;
}

void InternalClipboard::SetClipboardGroup(const CDovDevice* group) {
  Clear();
  if (!group) return;
  group_ = group->Clone();
  if (group_) kind_ = kGroup;
  colour_ = ModelContext().IsColour();
}

bool InternalClipboard::SetClipboardItem(const CDovItem* item) {
  Clear();
  if (!item) return false;
  item_ = item->Clone();
  if (!item_) return false;
  item_->AddRef();
  colour_ = ModelContext().IsColour();
  if (item_->GetKind() == kItemButton) {
    kind_ = kButton;
  } else {
    const auto* frame = static_cast<const CDovFrame*>(item_);
    kind_ = frame->IsPanel() ? kPanel : kFrame;
  }
  return true;
}

CDovDevice* InternalClipboard::CloneClipboardGroup() const {
  CDovDevice* copy = kind_ == kGroup && group_ ? group_->Clone() : nullptr;
  if (copy) ConvertForCurrentDisplay(*copy, colour_);
  return copy;
}

CDovItem* InternalClipboard::CloneClipboardItem() const {
  CDovItem* copy = kind_ >= kPanel && kind_ <= kButton && item_ ? item_->Clone() : nullptr;
  if (copy) ConvertForCurrentDisplay(*copy, colour_);
  return copy;
}

bool InternalClipboard::IsClipboardKind(int kind) const {
  return (group_ || item_) && kind_ == kind;
}

int UndoClipboardAdapter::GetClipboardKind() const {
  for (int kind = InternalClipboard::kGroup; kind <= InternalClipboard::kButton; ++kind)
    if (clipboard_.IsClipboardKind(kind)) return kind;
  return -1;
}

}  // namespace kestro::app
