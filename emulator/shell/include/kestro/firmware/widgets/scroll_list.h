#pragma once
// A window of rows onto a list of items that a model supplies, with two arrow buttons that scroll it
// one item at a time and repeat, faster and faster, while held. The list never holds the items: for
// every row that comes into view it asks the model for a widget showing the item, and gives the
// widget back to the model when the item leaves the view. Touches on an item become list events
// (press kind 50, release kind 51) for two handlers.
//
// Rows are white frames with a black border that overlap their neighbours by one pixel; an item
// widget sits at (1, 1) inside its row. Item indices and counts are unsigned 32-bit.
//
// The grey build's list makes a row frame when a row receives an item and deletes it when the row
// is emptied, fills every row afresh at each scroll and scrolls without a click.

#include <cstdint>
#include <memory>
#include <vector>

#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::firmware {

class CBitmap;
class CStateButton;
class CTimer;

// The item source of a scrolling list.
class CListModel {
 public:
  virtual ~CListModel() = default;
  // A new widget showing the item, `width` x `height`, without a parent; null for none.
  virtual CWidget* CreateItemWidget(int16_t width, int16_t height, uint32_t index) = 0;
  // Takes back a widget the list no longer shows (it is still in the list's tree).
  virtual void ReleaseItemWidget(CWidget* widget) = 0;
};

class CScrollList : public CFrameWidget {
 public:
  // Where the arrows go.
  enum Placement : int32_t { kNoArrows = 0, kArrowsTop = 1, kArrowsBottom = 2, kArrowsLeft = 3, kArrowsRight = 4 };
  enum Direction : int { kUp = 1, kDown = 2 };
  static constexpr uint32_t kRepeatTimerId = 100;
  static constexpr uint32_t kRepeatPeriod = 300;

  // Hidden until the caller shows it; rows = min(wanted, (height - 2) / 10).
  CScrollList(CWidget* parent, CListModel* model, int16_t x, int16_t y, int16_t width, int16_t height,
              uint32_t wantedRows, uint32_t itemCount);
  // Deletes the rows with the item widgets they show (these are not given back to the model).
  ~CScrollList() override;

  bool HandleEvent(CFirmwareEvent* event) override;

  void SetItemCount(uint32_t count) { itemCount_ = count; }
  uint32_t GetItemCount() const { return itemCount_; }
  void SetHandlers(CEventHandler* pressHandler, CEventHandler* releaseHandler);
  void SetWrap(bool wrap) { wrap_ = wrap ? 1 : 0; }
  void SetFreeScrolling(bool on) { freeScrolling_ = on ? 1 : 0; }

  // Builds the rows again and places the arrows (only when there are more items than rows).
  void Rebuild(int32_t placement);
  // Shows the items from n in the first row; nothing when n is not below the item count.
  void ScrollTo(uint32_t n);
  void ScrollToTop() { ScrollTo(0); }
  void ScrollToEnd();
  // One step of the arrows: direction 1 up, 2 down.
  void Scroll(int direction, uint32_t step);

  uint32_t GetFirstIndex() const { return firstIndex_; }
  uint32_t GetRowCount() const { return rows_; }
  // Leading rows that are shown.
  uint32_t GetShownRows() const;
  // The item widget of a shown row; null at or past the rows shown.
  CWidget* GetItemWidget(uint32_t row) const;
  CFrameWidget* GetRowFrame(uint32_t row) const { return row < rows_ ? rowFrames_[row] : nullptr; }
  CStateButton* GetUpArrow() const { return up_; }
  CStateButton* GetDownArrow() const { return down_; }
  int32_t GetPlacement() const { return placement_; }
  CTimer* GetRepeatTimer() const { return repeatTimer_.get(); }

 private:
  struct RowRect {
    int16_t x = 0, y = 0, width = 0, height = 0;
  };
  void ComputeRowRect();
  CFrameWidget* NewRowFrame();
  void FillRows(uint32_t n);
  // The grey build's fill: every row from item n; with `limit` the rows past the last item are
  // emptied, without it the items start again from the first.
  void FillRowsAfresh(uint32_t n, bool limit);
  // Gives the row's item back and deletes its frame.
  void RemoveRow(uint32_t row);
  void Attach(uint32_t row, CWidget* item);
  void GiveBack(uint32_t row);
  void UpdateArrows();
  void StopRepeat();
  bool AtTop() const;
  bool AtEnd() const;
  int16_t ArrowWidth() const;
  int16_t ArrowHeight() const;

  uint32_t firstIndex_ = 0;
  uint32_t rows_ = 0;
  uint32_t itemCount_ = 0;
  uint8_t wrap_ = 0;
  int32_t placement_ = kNoArrows;
  uint8_t freeScrolling_ = 1;
  std::vector<CFrameWidget*> rowFrames_;
  std::vector<CWidget*> items_;
  std::unique_ptr<CBitmap> upImage_[2];
  std::unique_ptr<CBitmap> downImage_[2];
  CStateButton* up_ = nullptr;
  CStateButton* down_ = nullptr;
  std::unique_ptr<CBitmap> upDisabled_;
  std::unique_ptr<CBitmap> downDisabled_;
  int16_t width_;
  int16_t height_;
  RowRect rowRect_;
  CListModel* model_;
  std::unique_ptr<CTimer> repeatTimer_;
  int16_t repeatCount_ = 0;
  CEventHandler* pressHandler_ = nullptr;
  CEventHandler* releaseHandler_ = nullptr;
  bool imagesLoaded_ = false;
};

}  // namespace kestro::firmware
