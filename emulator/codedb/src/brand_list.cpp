/*
 * Keeps names with a 32-bit value each, in the order added or sorted, and finds them by index,
 * value or leading text. Insertion, removal by name and prefix search share one comparison, so
 * they agree on which names count as equal.
 */
#include "kestro/codedb/brand_list.h"

#include <algorithm>

namespace kestro::codedb {

namespace {

unsigned char Upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

}  // namespace

int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int d = int{Upper(a[i])} - int{Upper(b[i])};
    if (d != 0) return d;
  }
  // Only the shared length counts: "Son" equals "SONY", and an empty string equals any name.
  // FindPrefix depends on this.
  return 0;
}


bool CBrandList::AddEntry(const std::string& name, uint32_t value) {
  if (!sorted_ || entries_.empty()) {
    entries_.push_back({name, value});
    return true;
  }
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const int c = CompareNoCase(it->name, name);
    if (c == 0) return false;
    if (c > 0) {
      entries_.insert(it, {name, value});
      return true;
    }
  }
  entries_.push_back({name, value});
  return true;
}

const std::string* CBrandList::GetEntry(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &entries_[static_cast<size_t>(index)].name;
}

uint32_t CBrandList::GetValue(int index) const {
  if (index < 0 || index >= GetCount()) return 0;
  return entries_[static_cast<size_t>(index)].value;
}

int CBrandList::IndexOfValue(uint32_t value) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].value == value) return static_cast<int>(i);
  }
  // An unknown value also gives 0, the same answer as a hit on the first entry.
  return 0;
}

// Needs ascending order, because the walk stops at the first name beyond the text. flag becomes 0
// for a match, 1 when the text falls before some entry (the result is then the entry before it),
// and 0xFF when it lies after the last.
int CBrandList::FindPrefix(const std::string& text, uint8_t& flag) const {
  int index = 0;
  for (const Entry& e : entries_) {
    const int c = CompareNoCase(e.name, text);
    if (c == 0) {
      flag = 0;
      return index;
    }
    if (c > 0) {
      flag = 1;
      if (index == 0) return wrap_ ? GetCount() - 1 : 0;
      return index - 1;
    }
    ++index;
  }
  flag = 0xFF;
  // For an empty list this is -1.
  return GetCount() - 1;
}

void CBrandList::RemoveByName(const std::string& name) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return CompareNoCase(e.name, name) == 0; });
  if (it != entries_.end()) entries_.erase(it);
}

void CBrandList::RemoveByValue(uint32_t value) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.value == value; });
  if (it != entries_.end()) entries_.erase(it);
}

void CBrandList::RemoveAll() { entries_.clear(); }

}  // namespace kestro::codedb
