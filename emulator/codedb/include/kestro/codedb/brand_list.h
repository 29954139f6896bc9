#pragma once
// The item source of the setup wizard's brand and code-set lists: an ordered list of named entries
// with a case-insensitive prefix search, rows drawn white with black text, and a selection mark
// made by inverting a row's colours.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestro::codedb {

// Compares upper-case forms of both texts over the length of the shorter one: negative, 0 or
// positive. A text and any text it is a prefix of (ignoring case) compare equal.
int CompareNoCase(const std::string& a, const std::string& b);

// The row a list model hands to the scrolling list: a frame at (0, 0) of the given size with the
// entry's name centred (alignment 1, offset 0) in font 1, and its palette colours.
struct ListRow {
  int width = 0;
  int height = 0;
  std::string text;
  int font = 1;
  int alignment = 1;
  int offset = 0;
  uint8_t fill = 0;
  uint8_t lightBorder = 0;
  uint8_t darkBorder = 0;
  uint8_t textColour = 0;
};

// The abstract item source of a scrolling list.
class CListModel {
 public:
  virtual ~CListModel() = default;
  // A new row for the item, or none.
  virtual std::unique_ptr<ListRow> CreateItemWidget(int width, int height, int index) = 0;
  // Takes back a row that the list no longer shows.
  virtual void ReleaseItemWidget(std::unique_ptr<ListRow> widget) = 0;
};

class CBrandList : public CListModel {
 public:
  // The palette index of white: 215 in the colour build, 3 in the grey build; black is 0.
  static constexpr uint8_t kColourWhite = 215;
  static constexpr uint8_t kGreyWhite = 3;

  // An empty list, sorted, without wrap-around, no selected row.
  explicit CBrandList(uint8_t white = kColourWhite);

  // Adds an entry. In a sorted, non-empty list it goes before the first entry that compares
  // greater, or at the end; an entry that compares equal keeps it out (false). Unsorted: appended.
  bool AddEntry(const std::string& name, uint32_t value);
  const std::string* GetEntry(int index) const;
  uint32_t GetValue(int index) const;      // 0 beyond the end
  int IndexOfValue(uint32_t value) const;  // 0 when no entry has it
  // The index an entered text leads to; flag 0 for a match, 1 when the walk stopped at a greater
  // entry, 0xFF when every entry is smaller (the answer is then the last index, -1 when empty).
  int FindPrefix(const std::string& text, uint8_t& flag) const;
  void RemoveByName(const std::string& name);
  void RemoveByValue(uint32_t value);
  void RemoveAll();
  void SetSorted(bool sorted) { sorted_ = sorted; }
  void SetWrap(bool wrap) { wrap_ = wrap; }
  int GetCount() const { return static_cast<int>(entries_.size()); }

  std::unique_ptr<ListRow> CreateItemWidget(int width, int height, int index) override;
  // Releasing the selected row forgets the selection and calls the selection-released handler
  // (the wizard turns its third button back into "Search").
  void ReleaseItemWidget(std::unique_ptr<ListRow> widget) override;
  // The selection mark: a row whose fill is not black becomes black with white text, any other
  // row white with black text; the borders stay.
  void InvertColors(ListRow* row) const;
  const std::string* GetRowText(const ListRow* row) const;

  ListRow* GetSelectedRow() const { return selected_; }
  void SetSelectedRow(ListRow* row) { selected_ = row; }
  void SetSelectionReleasedHandler(std::function<void()> handler) { onSelectionReleased_ = std::move(handler); }

 private:
  struct Entry {
    std::string name;
    uint32_t value = 0;
  };
  std::vector<Entry> entries_;
  bool sorted_ = true;
  bool wrap_ = false;
  uint8_t white_;
  ListRow* selected_ = nullptr;
  std::function<void()> onSelectionReleased_;
};

}  // namespace kestro::codedb
