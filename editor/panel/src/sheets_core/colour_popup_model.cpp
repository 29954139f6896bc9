/*
 * Holds the state of a colour popup: a grid of palette cells with an optional automatic box above
 * and a "more" box below. The constructor fixes the grid, and LayOut must run before CellRect or
 * HitTest, which read its rectangles and cell size. HitTest and KeyTarget turn mouse and keys into
 * a cell for Highlight, which sets the current colour and answers with a preview message; Finish
 * or OnEscape gives the closing one. Cells go by palette index, not grid position.
 */
#include "kestro/panel/sheets/colour_popup_model.h"

#include <algorithm>
#include <cstdio>

namespace kestro::panel {

ColourPopupModel::ColourPopupModel(std::vector<uint32_t> palette, bool colourModel, bool full,
                                   std::string autoText, std::string moreText, uint32_t initial)
    : palette_(std::move(palette)), autoText_(std::move(autoText)), moreText_(std::move(moreText)),
      initial_(initial), current_(initial) {
  if (palette_.size() > 216) palette_.resize(216);
  int count;
  if (!colourModel) {
    layout_ = Layout::Grey;
    columns_ = 4;
    count = 4;
  } else if (full) {
    layout_ = Layout::FullColour;
    columns_ = 16;
    count = 216;
  } else {
    layout_ = Layout::ReducedColour;
    columns_ = 12;
    count = 43;
  }
  // Rounds up so that a partly filled last row counts: 216 cells in 16 columns make 14 rows, 43 in
  // 12 make 4.
  rows_ = count / columns_ + (count % columns_ ? 1 : 0);
  chosen_ = FindChosen(initial);
}

// The reduced layout shows every fifth colour, so row 1, column 2 is n = 14 and index 70. The
// bound is tested on n, not on 5 * n: row 3, column 11 gives 235, past a palette of 216. KeyCell
// and HitTest deal with such results.
int ColourPopupModel::CellAt(int row, int column) const {
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return kCellNone;
  const int n = row * columns_ + column;
  if (n >= ColourCount()) return kCellNone;
  return layout_ == Layout::ReducedColour ? 5 * n : n;
}

void ColourPopupModel::RowColumnOf(int index, int* row, int* column) const {
  *row = *column = -1;
  if (index < 0 || index >= ColourCount()) return;
  const int n = CellNumber(index);
  *row = n / columns_;
  *column = n % columns_;
}

std::vector<int> ColourPopupModel::ShownIndices() const {
  std::vector<int> shown;
  const int step = layout_ == Layout::ReducedColour ? 5 : 1;
  for (int i = 0; i < ColourCount(); i += step) shown.push_back(i);
  return shown;
}

// The first of several equal colours wins. A colour outside the palette counts as chosen through
// the "more" box if there is one.
int ColourPopupModel::FindChosen(uint32_t colour) const {
  if (colour == CLR_DEFAULT && HasAuto()) return kCellAuto;
  for (int i = 0; i < ColourCount(); ++i)
    if (palette_[static_cast<size_t>(i)] == colour) return i;
  return HasMore() ? kCellMore : kCellNone;
}

std::string ColourPopupModel::Tooltip(int index) const {
  // Red sits in the lowest byte: 0x336699 gives red 153, green 102 and blue 51.
  const uint32_t c = Colour(index);
  char text[64];
  std::snprintf(text, sizeof text, "(Red=%d,Green=%d,Blue=%d", static_cast<int>(c & 0xFF),
                static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
  return text;
}

std::optional<ColourPopupModel::Message> ColourPopupModel::Highlight(int cell, std::vector<int>* repaint) {
  // An index past the palette, which KeyCell lets through when the "more" box exists, becomes that
  // box here.
  if (cell >= ColourCount()) cell = kCellMore;
  // The old cell goes into the repaint list before the new one; with nothing highlighted before,
  // only the new one is added.
  if ((highlighted_ >= 0 && highlighted_ < ColourCount()) || highlighted_ == kCellMore ||
      highlighted_ == kCellAuto) {
    if (repaint) repaint->push_back(highlighted_);
    highlighted_ = kCellNone;
  }
  highlighted_ = cell;
  if (repaint) repaint->push_back(cell);
  // The "more" box previews the initial colour but leaves current_ alone, unlike the automatic box
  // and the cells.
  if (cell == kCellMore) return Message{CPM_PREVIEW, initial_};
  if (cell == kCellAuto) {
    current_ = CLR_DEFAULT;
    return Message{CPM_PREVIEW, current_};
  }
  if (cell >= 0) {
    current_ = Colour(cell);
    return Message{CPM_PREVIEW, current_};
  }
  return std::nullopt;
}

// Turns an index past the palette into "none" only without a "more" box; otherwise it is passed on
// for Highlight to convert.
int ColourPopupModel::KeyCell(int row, int column) const {
  const int cell = CellAt(row, column);
  return cell >= ColourCount() && !HasMore() ? kCellNone : cell;
}

int ColourPopupModel::KeyTarget(Key key) const {
  const int h = highlighted_;
  // The boxes, tried in the order given, only when they exist.
  auto firstOf = [this](std::initializer_list<int> order, int fallback) {
    for (int box : order) {
      if (box == kCellAuto && HasAuto()) return kCellAuto;
      if (box == kCellMore && HasMore()) return kCellMore;
    }
    return fallback;
  };
  if (h == kCellAuto) {
    switch (key) {
      case Key::Down:
      case Key::Right: return FirstCell();
      case Key::Up:
      case Key::Left: return firstOf({kCellMore}, LastCell());
    }
  }
  if (h == kCellMore) {
    switch (key) {
      case Key::Down:
      case Key::Right: return firstOf({kCellAuto}, FirstCell());
      case Key::Up:
      case Key::Left: return LastCell();
    }
  }
  // With no cell highlighted, r and c are both -1, and all four keys fall through to a box or an
  // end cell.
  int r, c;
  RowColumnOf(h, &r, &c);
  switch (key) {
    case Key::Down: {
      const int cell = KeyCell(r + 1, c);
      return cell < 0 ? firstOf({kCellMore, kCellAuto}, FirstCell()) : cell;
    }
    case Key::Up:
      if (r > 0) return CellAt(r - 1, c);
      return firstOf({kCellAuto, kCellMore}, LastCell());
    case Key::Right: {
      // Past the last column the walk goes on at the start of the next row: in 16 columns, index
      // 15 leads to 16.
      int nr = r, nc = c + 1;
      if (nc >= columns_) {
        nc = 0;
        ++nr;
      }
      const int cell = KeyCell(nr, nc);
      return cell == kCellNone ? firstOf({kCellMore, kCellAuto}, FirstCell()) : cell;
    }
    case Key::Left:
      if (c > 0) return CellAt(r, c - 1);
      if (r > 0) return CellAt(r - 1, columns_ - 1);
      return firstOf({kCellAuto, kCellMore}, LastCell());
  }
  return kCellNone;
}

ColourPopupModel::Message ColourPopupModel::OnEscape() {
  current_ = initial_;
  return Finish(CPM_CANCELLED);
}

ColourPopupModel::Message ColourPopupModel::Finish(int message) {
  // Closing on the "more" box changes the message whatever the caller passed, except for a cancel,
  // which restores the initial colour.
  if (message != CPM_CANCELLED && highlighted_ == kCellMore) message = CPM_MORE;
  if (message == CPM_CANCELLED) current_ = initial_;
  return Message{message, current_};
}

void ColourPopupModel::LayOut(int x, int y, int margin, int textWidth, int textHeight,
                              int screenWidth, int screenHeight, int ownerHeight) {
  margin_ = margin;
  const int m = margin;
  // Keeps at least 5 units of a cell after both margins and 2 more: with margin 3, a cell below 13
  // becomes 13.
  if (cell_ - 2 * m - 2 < 5) cell_ = 2 * m + 7;
  int boxWidth = 0, boxHeight = 0;
  if (HasAuto() || HasMore()) {
    boxWidth = textWidth + 2 * m;
    boxHeight = textHeight + 4 * m + 2;
  }
  // window_ is in screen coordinates, while the two box rectangles are relative to its top left
  // corner.
  window_ = {x, y, x + columns_ * cell_ + 2 * m, y + rows_ * cell_ + 2 * m};
  autoRect_ = moreRect_ = PopupRect{};
  if (HasAuto()) {
    if (window_.Width() < boxWidth) window_.right = window_.left + boxWidth;
    autoRect_ = {m, m, window_.Width() - m, m + boxHeight + m};
    window_.bottom += autoRect_.Height() + 2 * m;
  }
  if (HasMore()) {
    if (window_.Width() < boxWidth) window_.right = window_.left + boxWidth;
    // The height reached so far is the top of this box, so the automatic box must already have
    // been added.
    const int top = window_.Height();
    moreRect_ = {m, top, window_.Width() - m, top + boxHeight + m};
    window_.bottom += moreRect_.Height() + 2 * m;
  }
  if (window_.right > screenWidth) {
    const int dx = window_.right - screenWidth;
    window_.left -= dx;
    window_.right -= dx;
  }
  // Runs after the right edge check, so a popup wider than the screen keeps its left edge visible.
  // The right edge must move first, while left still holds the offset.
  if (window_.left < 0) {
    window_.right -= window_.left;
    window_.left = 0;
  }
  if (window_.bottom > screenHeight) {
    // Flips the popup above its owner: with top 500, height 188 and owner height 20 it ends at
    // 480, the owner's top if it opened right below.
    const int dy = ownerHeight + window_.Height();
    window_.top -= dy;
    window_.bottom -= dy;
  }
}

PopupRect ColourPopupModel::CellRect(int index) const {
  int r, c;
  RowColumnOf(index, &r, &c);
  if (r < 0) return {};
  const int left = c * cell_ + margin_;
  int top = r * cell_ + margin_;
  if (HasAuto()) top += autoRect_.Height() + margin_;
  return {left, top, left + cell_, top + cell_};
}

int ColourPopupModel::HitTest(int x, int y) const {
  x -= margin_;
  y -= margin_;
  if (HasMore() && moreRect_.Contains(x, y)) return kCellMore;
  if (HasAuto() && autoRect_.Contains(x, y)) return kCellAuto;
  if (HasAuto()) y -= autoRect_.Height();
  // Must precede the division, which rounds towards zero: -3 / 13 is 0 and would hit the first row
  // or column.
  if (x < 0 || y < 0) return kCellNone;
  const int cell = CellAt(y / cell_, x / cell_);
  return cell >= ColourCount() ? kCellNone : cell;
}

}  // namespace kestro::panel
