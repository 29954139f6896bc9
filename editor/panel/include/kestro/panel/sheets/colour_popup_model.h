#pragma once
// The colour popup without a window: its cell layout, the cell under a point, the highlight and the
// chosen cell, the arrow keys and the rules by which it finishes. The popup window paints what this
// class lays out and sends the messages it returns.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestro::panel {

// Notifications of the popup, a swatch and a picker (wParam a colour; lParam 0 from a popup, the
// control id from a swatch or picker).
enum : int {
  CPM_PREVIEW = 2025,
  CPM_OPENED = 2026,
  CPM_CLOSED = 2027,
  CPM_CHOSEN = 2028,
  CPM_CANCELLED = 2029,
  CPM_MORE = 2030,
};

constexpr uint32_t CLR_DEFAULT = 0xFF000000;

// Cell values: 0 and above are palette indices.
constexpr int kCellNone = -1;
constexpr int kCellMore = -2;
constexpr int kCellAuto = -3;

constexpr int kPopupCellSize = 18;

struct PopupRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
};

class ColourPopupModel {
 public:
  enum class Layout { ReducedColour, FullColour, Grey };
  enum class Key { Up, Down, Left, Right };
  struct Message {
    int message;
    uint32_t colour;
  };

  // `palette`: the application palette's colours (its size is the colour count, at most 216);
  // `colourModel` and `full` choose the layout; the boxes exist when their texts are not empty.
  ColourPopupModel(std::vector<uint32_t> palette, bool colourModel, bool full, std::string autoText,
                   std::string moreText, uint32_t initial);

  Layout GetLayout() const { return layout_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int ColourCount() const { return static_cast<int>(palette_.size()); }
  bool HasAuto() const { return !autoText_.empty(); }
  bool HasMore() const { return !moreText_.empty(); }
  const std::string& AutoText() const { return autoText_; }
  const std::string& MoreText() const { return moreText_; }
  uint32_t Colour(int index) const { return palette_[static_cast<size_t>(index)]; }
  uint32_t Initial() const { return initial_; }
  uint32_t Current() const { return current_; }
  int Highlighted() const { return highlighted_; }
  int Chosen() const { return chosen_; }
  void SetChosen(int cell) { chosen_ = cell; }

  // The palette index shown at (row, column): may lie beyond the last colour for the empty cells at
  // the end of the reduced layout's last row; -1 outside the grid.
  int CellAt(int row, int column) const;
  // Row and column of a palette index; -1, -1 for anything else.
  void RowColumnOf(int index, int* row, int* column) const;
  // Palette indices the popup paints, in order.
  std::vector<int> ShownIndices() const;
  // The cell of a colour: -3 for CLR_DEFAULT with an automatic box, the first index of that colour,
  // else -2 with a "More..." box, else -1.
  int FindChosen(uint32_t colour) const;
  // The tooltip of a palette index: "(Red=%d,Green=%d,Blue=%d".
  std::string Tooltip(int index) const;

  // Moves the highlight; the returned preview goes to the owner. *repaint gets the cells to redraw.
  std::optional<Message> Highlight(int cell, std::vector<int>* repaint = nullptr);
  // The cell an arrow key leads to from the highlighted one.
  int KeyTarget(Key key) const;
  // An arrow key: KeyTarget, then Highlight.
  std::optional<Message> OnArrow(Key key, std::vector<int>* repaint = nullptr) {
    return Highlight(KeyTarget(key), repaint);
  }
  // Escape restores the initial colour before finishing.
  Message OnEscape();
  // The message the owner receives when the popup closes with `message`.
  Message Finish(int message);

  // ---- Geometry ----
  // Lays the popup out at screen point (x, y): `margin` the edge width, `textWidth` and
  // `textHeight` the larger extent of the two texts, `screen` the screen's size, `ownerHeight` the
  // height of the window that opened it.
  void LayOut(int x, int y, int margin, int textWidth, int textHeight, int screenWidth,
              int screenHeight, int ownerHeight);
  int CellSize() const { return cell_; }
  int Margin() const { return margin_; }
  const PopupRect& WindowRect() const { return window_; }  // screen co-ordinates
  const PopupRect& AutoRect() const { return autoRect_; }  // client co-ordinates
  const PopupRect& MoreRect() const { return moreRect_; }
  PopupRect CellRect(int index) const;
  // The cell under a client point for mouse moves: -2, -3, a palette index, or -1 (ignored).
  int HitTest(int x, int y) const;

 private:
  int CellNumber(int index) const { return layout_ == Layout::ReducedColour ? index / 5 : index; }
  // The cell the keys reach at (row, column): without a "More..." box a cell beyond the last colour
  // counts as empty.
  int KeyCell(int row, int column) const;
  int FirstCell() const { return 0; }
  int LastCell() const { return ColourCount() - 1; }

  std::vector<uint32_t> palette_;
  Layout layout_;
  int columns_ = 0, rows_ = 0;
  std::string autoText_, moreText_;
  uint32_t initial_, current_;
  int highlighted_ = kCellNone;
  int chosen_ = kCellNone;
  int cell_ = kPopupCellSize;
  int margin_ = 2;
  PopupRect window_, autoRect_, moreRect_;
};

}  // namespace kestro::panel
