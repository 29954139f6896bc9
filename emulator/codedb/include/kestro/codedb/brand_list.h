#pragma once
// The entries of the setup wizard's brand and code-set lists: an ordered list of named entries with
// a case-insensitive prefix search. The scrolling list shows them through CBrandListRows
// (brand_list_rows.h: the rows as widgets and the selection mark).

#include <cstdint>
#include <string>
#include <vector>

namespace kestro::codedb {

// Compares upper-case forms of both texts over the length of the shorter one: negative, 0 or
// positive. A text and any text it is a prefix of (ignoring case) compare equal.
int CompareNoCase(const std::string& a, const std::string& b);

class CBrandList {
 public:
  // The palette index of white: 215 in the colour build, 3 in the grey build; black is 0.
  static constexpr uint8_t kColourWhite = 215;
  static constexpr uint8_t kGreyWhite = 3;

  // An empty list, sorted, without wrap-around.
  CBrandList() = default;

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

 private:
  struct Entry {
    std::string name;
    uint32_t value = 0;
  };
  std::vector<Entry> entries_;
  bool sorted_ = true;
  bool wrap_ = false;
};

}  // namespace kestro::codedb
