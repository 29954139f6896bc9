/*
 * Shows a window of rows onto a longer list, with item widgets borrowed from a model and returned
 * to it once they leave view. firstIndex_ is the item in row 0, and ScrollTo is the central step
 * that refills the rows, stores the index and updates the arrows. Rebuild lays out rows and arrows
 * again and must run before arrows appear. Arrow presses scroll and start a repeat timer, while
 * pen events on an item are passed to the handlers as list events. The grey build creates and
 * deletes row frames as needed, the other build keeps them and hides the unused ones.
 */
#include "kestro/firmware/widgets/scroll_list.h"

#include <algorithm>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/firmware/widgets/widget_services.h"

namespace kestro::firmware {

namespace {
using C = WidgetColours;
int16_t S16(int v) { return static_cast<int16_t>(v); }
}  // namespace

CScrollList::CScrollList(CWidget* parent, CListModel* model, int16_t x, int16_t y, int16_t width,
                         int16_t height, uint32_t wantedRows, uint32_t itemCount)
    : CFrameWidget(parent, x, y, width, height),
      itemCount_(itemCount),
      width_(width),
      height_(height),
      model_(model) {
  colors_[0] = colors_[1] = colors_[2] = colors_[3] = C::kWhite;
  // At most one row for every 10 pixels of height, so the list may get fewer rows than wanted, or
  // none.
  const uint32_t fit = height > 2 ? static_cast<uint32_t>(height - 2) / 10 : 0;
  rows_ = std::min(wantedRows, fit);
  rowFrames_.assign(rows_, nullptr);
  items_.assign(rows_, nullptr);
  ComputeRowRect();
  // The grey list makes its row frames as the rows receive their items.
  if constexpr (!BuildTraits::kGrey) {
    for (uint32_t i = 0; i < rows_; ++i) rowFrames_[i] = NewRowFrame();
  }
  ScrollToTop();
}

CScrollList::~CScrollList() {
  Show(false);
  repeatTimer_.reset();
  delete up_;
  delete down_;
  up_ = down_ = nullptr;
  for (CFrameWidget*& row : rowFrames_) {
    // Frames that still hold an item take it with them, so here the widgets do not go back to the
    // model.
    delete row;  // with the item widget it shows
    row = nullptr;
  }
}

void CScrollList::SetHandlers(CEventHandler* pressHandler, CEventHandler* releaseHandler) {
  pressHandler_ = pressHandler;
  releaseHandler_ = releaseHandler;
}

// Zero until Rebuild has loaded the images, so the first layout leaves no room for arrows.
int16_t CScrollList::ArrowWidth() const { return upImage_[0] ? upImage_[0]->GetWidth() : 0; }
int16_t CScrollList::ArrowHeight() const { return upImage_[0] ? upImage_[0]->GetHeight() : 0; }

void CScrollList::ComputeRowRect() {
  const int W = width_, H = height_, R = static_cast<int>(rows_);
  const int iw = ArrowWidth(), ih = ArrowHeight();
  int h = R > 0 ? H / R : H;
  // Neighbouring rows share a border line, so R rows take h + (R - 1) * (h - 1) pixels, and the
  // rest is split above and below. With H = 62 and R = 3, h is 20, the rows take 58 and y is 2.
  int y = R > 0 ? (H - h - (R - 1) * (h - 1)) / 2 : 0;
  int x = 2, w = W - 4;
  switch (placement_) {
    case kArrowsTop:
      h = R > 0 ? (H - ih) / R : H;
      y = ih;
      break;
    case kArrowsBottom:
      h = R > 0 ? (H - ih) / R : H;
      y = 0;
      break;
    case kArrowsLeft:
      x = iw + 4;
      w = W - iw - 4;
      break;
    case kArrowsRight:
      x = 0;
      w = W - iw - 4;
      break;
    default:
      break;
  }
  rowRect_ = RowRect{S16(x), S16(y), S16(w), S16(h)};
}

// rowRect_ serves as a cursor: each new frame moves it down by one row less the shared line.
// Frames must therefore be made from top to bottom, after ComputeRowRect has put the cursor back
// at the first row.
CFrameWidget* CScrollList::NewRowFrame() {
  auto* row = new CFrameWidget(this, rowRect_.x, rowRect_.y, rowRect_.width, rowRect_.height);
  row->SetColors(C::kWhite, C::kBlack, C::kBlack, C::kWhite);
  rowRect_.y = S16(rowRect_.y + rowRect_.height - 1);
  return row;
}

// Puts the item inside the frame's one-pixel border and makes the list its owner, so that its pen
// events reach HandleEvent. A null item only empties the slot; hiding the frame is left to the
// caller.
void CScrollList::Attach(uint32_t row, CWidget* item) {
  items_[row] = item;
  if (!item) return;
  CFrameWidget* frame = rowFrames_[row];
  item->SetParent(frame, true);
  item->MoveTo(1, 1);
  frame->Show(true);
  item->Show(true);
  item->SetOwner(this);
  item->SetEnabled(true);
}

void CScrollList::GiveBack(uint32_t row) {
  CWidget* item = items_[row];
  if (!item) return;
  items_[row] = nullptr;
  // The item leaves its frame before the model gets it, so deleting the frame later cannot delete
  // the widget too.
  item->SetParent(nullptr, true);
  model_->ReleaseItemWidget(item);
}

// Counts from the top and stops at the first row that is missing or hidden.
uint32_t CScrollList::GetShownRows() const {
  uint32_t n = 0;
  while (n < rows_ && rowFrames_[n] && rowFrames_[n]->IsShown()) ++n;
  return n;
}

CWidget* CScrollList::GetItemWidget(uint32_t row) const {
  return row < GetShownRows() ? items_[row] : nullptr;
}

void CScrollList::RemoveRow(uint32_t row) {
  // The item goes back first, since deleting the frame would take it along.
  GiveBack(row);
  delete rowFrames_[row];
  rowFrames_[row] = nullptr;
}

// Used by the grey build. With limit set, rows past the last item are removed; otherwise the index
// starts again at 0. With 5 items, 4 rows and n = 3, limit leaves items 3 and 4, and without it
// the rows show 3, 4, 0, 1.
void CScrollList::FillRowsAfresh(uint32_t n, bool limit) {
  if (rows_ == 0 || itemCount_ == 0 || !model_) return;
  uint32_t a = n;
  for (uint32_t i = 0; i < rows_; ++i) {
    if ((limit && a >= itemCount_) || i >= itemCount_) {
      if (rowFrames_[i]) {
        RemoveRow(i);
        // Moves the cursor back by one row, so that a frame made later lands in the freed place.
        rowRect_.y = S16(rowRect_.y - (rowRect_.height - 1));
      }
      continue;
    }
    // A model that gives no widget leaves the row as it was.
    if (CWidget* item = model_->CreateItemWidget(S16(rowRect_.width - 2), S16(rowRect_.height - 2), a)) {
      if (rowFrames_[i]) {
        GiveBack(i);
      } else {
        rowFrames_[i] = NewRowFrame();
      }
      Attach(i, item);
    }
    ++a;
    if (!limit) a %= itemCount_;
  }
}

// Expects n to be below itemCount_, which ScrollTo checks; the subtraction below relies on it.
// firstIndex_ must still hold the old position, because the distance to it decides how many
// widgets can be kept.
void CScrollList::FillRows(uint32_t n) {
  if (rows_ == 0 || itemCount_ == 0 || !model_) return;
  const uint32_t c = firstIndex_;
  const bool hidePastEnd = !wrap_ && itemCount_ - n < rows_;
  const int16_t itemWidth = S16(rowFrames_[0]->GetWidth() - 2);
  const int16_t itemHeight = S16(rowFrames_[0]->GetHeight() - 2);
  const uint32_t distance = n > c ? n - c : c - n;
  // Sliding needs some rows in common and items for every row without wrapping. From here on, the
  // indexes made below cannot pass the end of the list.
  if (distance >= rows_ || static_cast<uint64_t>(n) + rows_ >= itemCount_ || n == 0) {
    // Every row afresh.
    uint32_t a = n;
    for (uint32_t i = 0; i < rows_; ++i) {
      if (i >= itemCount_ || (hidePastEnd && a >= itemCount_)) {
        GiveBack(i);
        rowFrames_[i]->Show(false);
        continue;
      }
      if (CWidget* item = model_->CreateItemWidget(itemWidth, itemHeight, a)) {
        GiveBack(i);
        Attach(i, item);
      }
      ++a;
      if (!hidePastEnd) a %= itemCount_;
    }
    return;
  }
  // The widgets that stay in view move; only the items that enter it are made.
  if (n > c) {
    // With 4 rows going from 5 to 7, the first pass returns item 5, moves 6 to 8 up and makes 5 +
    // 4 + 0 = 9; the second makes 10.
    for (uint32_t step = 0; step < n - c; ++step) {
      GiveBack(0);
      for (uint32_t i = 0;; ++i) {
        if (i + 1 == rows_ || !items_[i + 1]) {
          Attach(i, model_->CreateItemWidget(itemWidth, itemHeight, c + rows_ + step));
          if (!items_[i]) rowFrames_[i]->Show(false);
          break;
        }
        CWidget* moved = items_[i + 1];
        // The old slot is cleared before the widget moves on, so no two rows ever claim the same
        // one.
        items_[i + 1] = nullptr;
        Attach(i, moved);
      }
    }
  } else {
    // Mirror image of the case above, working from the last row so that no widget is overwritten.
    // Going from 7 to 5 makes item 6, then item 5.
    for (uint32_t step = 0; step < c - n; ++step) {
      GiveBack(rows_ - 1);
      for (uint32_t i = rows_ - 1; i > 0; --i) {
        CWidget* moved = items_[i - 1];
        items_[i - 1] = nullptr;
        Attach(i, moved);
        if (!moved) rowFrames_[i]->Show(false);
      }
      Attach(0, model_->CreateItemWidget(itemWidth, itemHeight, c - 1 - step));
      if (!items_[0]) rowFrames_[0]->Show(false);
    }
  }
}

void CScrollList::ScrollTo(uint32_t n) {
  // Also covers the empty list, where no index is valid.
  if (n >= itemCount_) return;
  if constexpr (BuildTraits::kGrey) {
    FillRowsAfresh(n, !wrap_ && itemCount_ - n < rows_);
  } else {
    FillRows(n);
  }
  // Set only after the rows are filled, as FillRows compares with the old value, but before
  // UpdateArrows, which reads the new one.
  firstIndex_ = n;
  UpdateArrows();
}

void CScrollList::ScrollToEnd() {
  const uint32_t shown = GetShownRows();
  // Puts the last item in the last shown row: 20 items with 4 rows shown start at 16.
  if (itemCount_ >= shown) ScrollTo(itemCount_ - shown);
}

void CScrollList::Scroll(int direction, uint32_t step) {
  if (itemCount_ == 0) return;
  const int64_t count = itemCount_;
  if (direction == kUp) {
    // Signed: going up past the first item must not wrap around through the unsigned range.
    const int64_t m = static_cast<int64_t>(firstIndex_) - static_cast<int64_t>(step);
    if (m < 0 && !wrap_) {
      ScrollToTop();
      return;
    }
    // The remainder of a negative number is negative in C++, hence the added count. From item 0 of
    // 10, one step up gives -1, then 9.
    ScrollTo(static_cast<uint32_t>(((m % count) + count) % count));
  } else if (direction == kDown) {
    const uint64_t m = static_cast<uint64_t>(firstIndex_) + step;
    if (m >= itemCount_ && !wrap_) {
      ScrollToEnd();
      return;
    }
    // Unless scrolling is free, the list stops once its last item is in the last shown row, even
    // when it wraps.
    if (!freeScrolling_ && static_cast<uint64_t>(firstIndex_) + GetShownRows() == itemCount_) {
      UpdateArrows();
      return;
    }
    ScrollTo(static_cast<uint32_t>(m % itemCount_));
  }
}

bool CScrollList::AtTop() const { return firstIndex_ == 0 && !wrap_; }

// With free scrolling the end is reached only when the last item stands in row 0; a wrapping list
// that scrolls freely has no end.
bool CScrollList::AtEnd() const {
  return (!wrap_ && static_cast<uint64_t>(firstIndex_) + 1 == itemCount_) ||
         (!freeScrolling_ && static_cast<uint64_t>(firstIndex_) + GetShownRows() == itemCount_);
}

void CScrollList::StopRepeat() { repeatTimer_.reset(); }

// The disabled bitmap doubles as the flag for the disabled state: it exists exactly while that
// arrow is greyed.
void CScrollList::UpdateArrows() {
  if (!up_ || !down_) return;
  if (AtTop()) {
    if (!upDisabled_) upDisabled_ = std::make_unique<CBitmap>("Up00");
    up_->SetImage(0, upDisabled_.get());
    up_->SetImage(1, upDisabled_.get());
    up_->SetEnabled(false);
    // Disabling an arrow also ends a repeat in progress, as there is nothing further to scroll to.
    StopRepeat();
  } else if (upDisabled_) {
    // The normal images go back in before the disabled bitmap is freed, so the button does not
    // keep a pointer to it.
    up_->SetImage(0, upImage_[0].get());
    up_->SetImage(1, upImage_[1].get());
    up_->SetEnabled(true);
    upDisabled_.reset();
  }
  if (AtEnd()) {
    if (!downDisabled_) downDisabled_ = std::make_unique<CBitmap>("Down00");
    down_->SetImage(0, downDisabled_.get());
    down_->SetImage(1, downDisabled_.get());
    down_->SetEnabled(false);
    StopRepeat();
  } else if (downDisabled_) {
    down_->SetImage(0, downImage_[0].get());
    down_->SetImage(1, downImage_[1].get());
    down_->SetEnabled(true);
    downDisabled_.reset();
  }
}

void CScrollList::Rebuild(int32_t placement) {
  // Arrows are dropped when all items fit in the rows, whatever placement was asked for.
  placement_ = rows_ < itemCount_ ? placement : kNoArrows;
  if (!imagesLoaded_) {
    upImage_[0] = std::make_unique<CBitmap>("Up02");
    upImage_[1] = std::make_unique<CBitmap>("Up03");
    downImage_[0] = std::make_unique<CBitmap>("Down02");
    downImage_[1] = std::make_unique<CBitmap>("Down03");
    imagesLoaded_ = true;
  }
  // Must follow the image loading, since the arrow size enters the layout, and precede the new
  // frames, since it resets the row cursor.
  ComputeRowRect();
  if constexpr (BuildTraits::kGrey) {
    for (uint32_t i = 0; i < rows_; ++i) {
      if (rowFrames_[i]) RemoveRow(i);
    }
  }
  for (uint32_t i = 0; i < rows_ && !BuildTraits::kGrey; ++i) {
    // Only rows that had an item get one here. The later ScrollTo to the same index may find
    // nothing to move, so it cannot be relied on to fill them.
    const bool hadItem = items_[i] != nullptr;
    GiveBack(i);
    delete rowFrames_[i];
    rowFrames_[i] = NewRowFrame();
    rowFrames_[i]->Show(true);
    if (!hadItem || itemCount_ == 0) continue;
    uint64_t index = static_cast<uint64_t>(firstIndex_) + i;
    if (wrap_) index %= itemCount_;
    if (index < itemCount_) {
      Attach(i, model_->CreateItemWidget(S16(rowRect_.width - 2), S16(rowRect_.height - 2),
                                         static_cast<uint32_t>(index)));
    }
  }
  if (placement_ == kNoArrows) {
    StopRepeat();
    delete up_;
    delete down_;
    // With both pointers null, UpdateArrows does nothing during the scroll below.
    up_ = down_ = nullptr;
    upDisabled_.reset();
    downDisabled_.reset();
    if constexpr (BuildTraits::kGrey) {
      FillRowsAfresh(firstIndex_, false);
    } else {
      ScrollTo(firstIndex_);
    }
    return;
  }
  const int W = width_, H = height_, iw = ArrowWidth(), ih = ArrowHeight();
  int ux = 0, uy = 0, dx = 0, dy = 0;
  switch (placement_) {
    case kArrowsTop:
      // The two arrows meet at the middle of the edge: with W = 100 and iw = 16 they start at 34
      // and 50. At the sides they are stacked around H / 2 in the same way.
      ux = W / 2 - iw, uy = 0, dx = W / 2, dy = 0;
      break;
    case kArrowsBottom:
      ux = W / 2 - iw, uy = H - ih, dx = W / 2, dy = H - ih;
      break;
    case kArrowsLeft:
      ux = 0, uy = H / 2 - ih, dx = 0, dy = H / 2;
      break;
    default:
      ux = W - iw, uy = H / 2 - ih, dx = W - iw, dy = H / 2;
      break;
  }
  if (up_) {
    up_->MoveTo(S16(ux), S16(uy));
    down_->MoveTo(S16(dx), S16(dy));
  } else {
    up_ = new CStateButton(this, S16(ux), S16(uy), S16(iw), S16(ih), false);
    // The tag holds the scroll direction, which HandleEvent reads back from the sender.
    up_->SetTag(kUp);
    up_->SetImage(0, upImage_[0].get());
    up_->SetImage(1, upImage_[1].get());
    down_ = new CStateButton(this, S16(dx), S16(dy), S16(iw), S16(ih), false);
    down_->SetTag(kDown);
    down_->SetImage(0, downImage_[0].get());
    down_->SetImage(1, downImage_[1].get());
  }
  if constexpr (BuildTraits::kGrey) {
    // Rows past the last item show the first items again.
    FillRowsAfresh(firstIndex_, false);
    UpdateArrows();
  } else {
    ScrollTo(firstIndex_);
  }
  for (CStateButton* arrow : {up_, down_}) {
    arrow->SetColors(0, C::kBlack, C::kBlack, C::kBlack, C::kBlack);
    arrow->SetColors(1, C::kBlack, C::kBlack, C::kBlack, C::kWhite);
    arrow->SetOwner(this);
    arrow->Show(true);
  }
  // Enabled unless the list stands at that end.
  up_->SetEnabled(!upDisabled_);
  down_->SetEnabled(!downDisabled_);
}

bool CScrollList::HandleEvent(CFirmwareEvent* event) {
  if (!event) return false;
  const uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindButton) {
    auto* button = static_cast<CButtonEvent*>(event);
    CWidget* sender = button->GetSender();
    if (!sender || (sender != up_ && sender != down_)) return false;
    const int direction = static_cast<int>(static_cast<CStateButton*>(sender)->GetTag());
    if (button->GetValue()) {
      if constexpr (!BuildTraits::kGrey) WidgetSystem().PlayTouchSound();
      repeatTimer_.reset();
      // Started before the scroll, so that reaching an end in UpdateArrows can stop it again.
      repeatTimer_ = std::make_unique<CTimer>(this, kRepeatPeriod, kRepeatTimerId);
      repeatCount_ = 0;
      Scroll(direction, 1);
    } else {
      StopRepeat();
    }
    return false;
  }
  if (kind == BuildTraits::kKindTimer) {
    if (static_cast<CTimerEvent*>(event)->GetTimerId() != kRepeatTimerId) return false;
    // A tick may still arrive after the repeat was stopped; it is swallowed.
    if (!repeatTimer_) return true;
    ++repeatCount_;
    // Holding an arrow speeds up the scrolling: the period halves at ticks 6, 12, 18 and 24, down
    // to a sixteenth. This comes before the scrolling, which may destroy the timer.
    if (repeatCount_ == 6 || repeatCount_ == 12 || repeatCount_ == 18 || repeatCount_ == 24) {
      repeatTimer_->Start(repeatTimer_->GetPeriod() / 2);
    }
    if (up_ && up_->IsSelected()) Scroll(kUp, 1);
    if (down_ && down_->IsSelected()) Scroll(kDown, 1);
    return true;
  }
  if (kind == BuildTraits::kKindWidgetPen) {
    auto* pen = static_cast<CWidgetPenEvent*>(event);
    CWidget* item = pen->GetSender();
    if (!item) return false;
    for (uint32_t row = 0; row < rows_; ++row) {
      // The sender is matched against the rows on view. The event carries the row number, not the
      // item index, which is offset by firstIndex_.
      if (items_[row] != item) continue;
      if (pen->IsDown()) {
        CFirmwareEvent::Send(new CListEvent(this, static_cast<int32_t>(row), item,
                                            BuildTraits::kKindListPressed),
                             pressHandler_);
      } else {
        CFirmwareEvent::Send(new CListEvent(this, static_cast<int32_t>(row), item,
                                            BuildTraits::kKindListReleased),
                             releaseHandler_);
      }
      return false;
    }
    return false;
  }
  return false;
}

}  // namespace kestro::firmware
