/*
 * Answers questions about device types, brands and code sets by copying the engine's packed lists
 * into buffers and walking them, and builds the short record that refers to one key of the
 * selected set. The selection steers everything: the brand list is read for the selected type, the
 * code sets for the selected type and brand, and the record for the selected type and set, so they
 * are chosen in that order. The grey kind holds one list at a time and remembers which; the other
 * kind keeps three buffers side by side and reuses each while it still fits the selection.
 */
#include "kestro/codedb/code_database.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "kestro/common/bytes.h"

namespace kestro::codedb {

namespace {

// Rows of device types 1-2, 3-4 and 5-15.
constexpr std::array<uint8_t, CCodeDatabase::kTestKeysPerRow> kKeysTv{4, 1, 2};
// The columns are an order of preference that MakeTestCode works through; this row and the grey
// one differ in the first key only.
constexpr std::array<uint8_t, CCodeDatabase::kTestKeysPerRow> kKeysPlayer{13, 1, 2};
constexpr std::array<uint8_t, CCodeDatabase::kTestKeysPerRow> kKeysGreyPlayer{15, 1, 2};

// Reads one {number, name with zero} entry of a cached list at offset p; false at the end or when
// the entry is cut short.
bool ReadListEntry(const std::vector<uint8_t>& list, size_t size, size_t numberBytes, size_t& p,
                   uint16_t& number, std::string& name) {
  size = std::min(size, list.size());
  // Testing p first keeps size - p from wrapping below zero.
  if (p >= size || numberBytes > size - p) return false;
  number = numberBytes == 1 ? list[p] : ReadLE16(list.data() + p);
  const uint8_t* text = list.data() + p + numberBytes;
  const size_t room = size - p - numberBytes;
  // The search ends with the list, so a name without its zero byte ends the walk instead of
  // running past the buffer.
  const void* zero = std::memchr(text, 0, room);
  if (!zero) return false;
  const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - text);
  name.assign(reinterpret_cast<const char*>(text), length);
  // Entries vary in length: number 1 with the name "TV" takes 1 + 2 + 1 = 4 bytes, so the next
  // entry starts at 4.
  p += numberBytes + length + 1;
  return true;
}

}  // namespace

// Writes the four head words and then as many pairs as words 2 and 3 announce, high byte first.
// The count is cut to what the array holds. A record from MakeCodeReference has 2 + 0 pairs, hence
// 8 words or 16 bytes; a refused one has none and gives 8 bytes.
std::vector<uint8_t> DatabaseCodeReferenceBytes(const DatabaseCodeReference& record) {
  const size_t pairs = std::min<size_t>(size_t{record[2]} + record[3], (record.size() - 4) / 2);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < 4 + 2 * pairs; ++i) AppendBE16(out, record[i]);
  return out;
}

// An absent or empty setting, or one equal to the default location, selects the file in the data
// folder.
std::string UdbLocation(const std::optional<std::string>& setting, const std::string& dataFolder) {
  if (setting && !setting->empty() && *setting != kUdbDefaultLocation) return *setting;
  return dataFolder + "/wqx_int.hex";
}

CCodeDatabase::CCodeDatabase(UdbEngine& engine, const std::string& path, CodeDatabaseKind kind)
    : engine_(engine), kind_(kind) {
  // A failed load does not throw; the code stays in lastResult_. The engine is only borrowed and
  // must outlive this object, whose destructor calls it.
  lastResult_ = engine_.UdbLoad(path);
  if (kind_ == CodeDatabaseKind::Grey) greyCapacity_ = kGreyFirstListBytes;
}

CCodeDatabase::~CCodeDatabase() { engine_.UdbUnload(); }

// Replaces the buffer without keeping its contents. When memory runs out, the buffer is empty and
// the capacity 0, so no exception reaches the caller.
template <typename T>
void CCodeDatabase::ResizeList(std::vector<T>& buffer, size_t& capacity, size_t size) {
  // Swapping with an empty vector gives the old memory back before the new is requested, so both
  // never exist at once.
  std::vector<T>().swap(buffer);
  try {
    buffer.resize(size);
    capacity = size;
  } catch (const std::bad_alloc&) {
    capacity = 0;
  }
}

// --- Caches ----------------------------------------------------------------------------------

void CCodeDatabase::GreyTakeBuffer(ListState keep, size_t bytes) {
  // The other two lists are freed before the wanted one is sized, so at most one of them takes
  // memory. Their sizes go to 0 too, which makes later walks over them end at once.
  if (keep != kListDeviceTypes) {
    std::vector<uint8_t>().swap(typeList_);
    typeListExists_ = false;
    typeListCapacity_ = typeListSize_ = 0;
  }
  if (keep != kListBrands) {
    std::vector<uint8_t>().swap(brandList_);
    brandListExists_ = false;
    brandListCapacity_ = brandListSize_ = 0;
  }
  if (keep != kListCodeSets) {
    std::vector<uint16_t>().swap(codeSetList_);
    codeSetListExists_ = false;
    codeSetListCapacity_ = codeSetListEntries_ = 0;
  }
  // The size carried over from the previous list is a lower limit: with 700 carried over, a list
  // of 120 bytes still gets 700.
  const size_t want = std::max(greyCapacity_, bytes);
  switch (keep) {
    case kListDeviceTypes:
      if (typeList_.size() != want) ResizeList(typeList_, typeListCapacity_, want);
      greyCapacity_ = typeListCapacity_;
      typeListSize_ = 0;
      break;
    case kListBrands:
      if (brandList_.size() != want) ResizeList(brandList_, brandListCapacity_, want);
      greyCapacity_ = brandListCapacity_;
      brandListSize_ = 0;
      break;
    case kListCodeSets:
      // Entries are two bytes wide. An odd size loses its last byte: 301 bytes become 150 entries,
      // and 300 are carried on.
      if (codeSetList_.size() != want / 2) ResizeList(codeSetList_, codeSetListCapacity_, want / 2);
      greyCapacity_ = codeSetListCapacity_ * 2;
      codeSetListEntries_ = 0;
      break;
    case kListEmpty:
      break;
  }
}

void CCodeDatabase::NeedList(ListState state) {
  // The grey builders read from the engine at every call, so the check for a list already held
  // sits here. The other kind's builders do their own check.
  if (kind_ == CodeDatabaseKind::Grey && listState_ == state) return;
  switch (state) {
    case kListDeviceTypes: BuildDeviceTypeList(); break;
    case kListBrands: BuildBrandList(); break;
    case kListCodeSets: BuildCodeSetList(); break;
    case kListEmpty: break;
  }
}

void CCodeDatabase::BuildDeviceTypeList() {
  if (kind_ == CodeDatabaseKind::Grey) {
    uint8_t count = 0;
    uint16_t size = 0;
    lastResult_ = engine_.UdbGetDeviceTypeInfo(count, size);
    // Leaving before the buffer is taken keeps the list held so far, and listState_ still names
    // it.
    if (lastResult_ != kUdbOk) return;
    typeCount_ = count;
    GreyTakeBuffer(kListDeviceTypes, size);
    // The engine takes the capacity in a 16-bit word, so a larger buffer is reported as 0xFFFF
    // rather than cut to its low bits.
    uint16_t used = static_cast<uint16_t>(std::min<size_t>(typeList_.size(), 0xFFFF));
    lastResult_ = engine_.UdbGetDeviceTypes(used, typeList_.data());
    typeListSize_ = lastResult_ == kUdbOk ? std::min<size_t>(used, typeList_.size()) : 0;
    typeListExists_ = true;
    listState_ = kListDeviceTypes;
    return;
  }
  // This list depends on no selection, so one that exists is never out of date here.
  if (typeListExists_) return;
  uint8_t count = 0;
  uint16_t size = 0;
  lastResult_ = engine_.UdbGetDeviceTypeInfo(count, size);
  if (lastResult_ != kUdbOk) return;
  typeCount_ = count;
  if (typeListCapacity_ < size || !typeListExists_) ResizeList(typeList_, typeListCapacity_, size);
  typeListExists_ = true;
  uint16_t used = static_cast<uint16_t>(typeListCapacity_);
  lastResult_ = engine_.UdbGetDeviceTypes(used, typeList_.data());
  typeListSize_ = lastResult_ == kUdbOk ? used : 0;
}

void CCodeDatabase::BuildBrandList() {
  if (kind_ == CodeDatabaseKind::Grey) {
    uint16_t count = 0;
    uint16_t size = 0;
    lastResult_ = engine_.UdbGetBrandInfo(type_, count, size);
    if (lastResult_ != kUdbOk) return;
    brandCount_ = count;
    GreyTakeBuffer(kListBrands, size);
    uint16_t used = static_cast<uint16_t>(std::min<size_t>(brandList_.size(), 0xFFFF));
    lastResult_ = engine_.UdbGetBrands(type_, used, brandList_.data());
    // The capacity word is the copy's in/out size: afterwards it records the list's size.
    brandListSize_ = lastResult_ == kUdbOk || lastResult_ == kUdbNameMissing ||
                             lastResult_ == kUdbNoMemory
                         ? std::min<size_t>(used, brandList_.size())
                         : 0;
    // The next grey list starts from this size: of a 2000-byte buffer with 700 bytes used, only
    // 700 are carried over.
    greyCapacity_ = std::min<size_t>(used, brandList_.size());
    brandListExists_ = true;
    brandListType_ = type_;
    listState_ = kListBrands;
    return;
  }
  if (BrandCacheIsCurrent()) return;
  uint16_t count = 0;
  uint16_t size = 0;
  lastResult_ = engine_.UdbGetBrandInfo(type_, count, size);
  // Stored before the result is tested, unlike on the grey path, so a failed query does not leave
  // the previous type's count behind.
  brandCount_ = count;
  if (lastResult_ != kUdbOk) return;
  // The buffer only grows; a shorter list reuses it, and brandListSize_ marks where the valid
  // bytes end.
  if (brandListCapacity_ < size || !brandListExists_) {
    ResizeList(brandList_, brandListCapacity_, size);
  }
  brandListExists_ = true;
  uint16_t used = static_cast<uint16_t>(std::min<size_t>(brandListCapacity_, 0xFFFF));
  lastResult_ = engine_.UdbGetBrands(type_, used, brandList_.data());
  // What the engine wrote, also when it stopped early; never more than the buffer holds.
  brandListSize_ = lastResult_ == kUdbOk || lastResult_ == kUdbNameMissing ||
                           lastResult_ == kUdbNoMemory
                       ? std::min<size_t>(used, brandListCapacity_)
                       : 0;
  brandListType_ = type_;
}

void CCodeDatabase::BuildCodeSetList() {
  if (kind_ == CodeDatabaseKind::Grey) {
    uint16_t count = 0;
    lastResult_ = engine_.UdbGetCodeSetCount(type_, brand_, count);
    if (lastResult_ != kUdbOk) return;
    codeSetCount_ = count;
    GreyTakeBuffer(kListCodeSets, size_t{count} * 2);
    uint16_t entries = static_cast<uint16_t>(std::min<size_t>(codeSetList_.size(), 0xFFFF));
    lastResult_ = engine_.UdbGetCodeSets(type_, brand_, entries, codeSetList_.data());
    codeSetListEntries_ = lastResult_ == kUdbOk ? std::min<size_t>(entries, codeSetList_.size()) : 0;
    codeSetListExists_ = true;
    codeSetListType_ = type_;
    codeSetListBrand_ = brand_;
    listState_ = kListCodeSets;
    return;
  }
  // Both type and brand must match, since the same brand number under another type is a different
  // list.
  if (codeSetListExists_ && codeSetListType_ == type_ && codeSetListBrand_ == brand_) return;
  uint16_t count = 0;
  lastResult_ = engine_.UdbGetCodeSetCount(type_, brand_, count);
  if (lastResult_ != kUdbOk) return;
  codeSetCount_ = count;
  if (codeSetListCapacity_ < count || !codeSetListExists_) {
    ResizeList(codeSetList_, codeSetListCapacity_, count);
  }
  codeSetListExists_ = true;
  uint16_t entries = static_cast<uint16_t>(std::min<size_t>(codeSetListCapacity_, 0xFFFF));
  lastResult_ = engine_.UdbGetCodeSets(type_, brand_, entries, codeSetList_.data());
  codeSetListEntries_ = lastResult_ == kUdbOk ? std::min<size_t>(entries, codeSetListCapacity_) : 0;
  codeSetListType_ = type_;
  codeSetListBrand_ = brand_;
}

// --- Names and lookups -----------------------------------------------------------------------

bool CCodeDatabase::TypeEntryAt(int position, uint8_t& type, std::string& name) const {
  // Positions count from 1. Each call walks from the start, as an entry's place follows only from
  // the lengths before it.
  if (position < 1) return false;
  size_t p = 0;
  uint16_t number = 0;
  for (int i = 1; ReadListEntry(typeList_, typeListSize_, 1, p, number, name); ++i) {
    if (i == position) {
      type = static_cast<uint8_t>(number);
      return true;
    }
  }
  return false;
}

bool CCodeDatabase::BrandEntryAt(int position, uint16_t& brand, std::string& name) const {
  if (position < 1 || !BrandCacheIsCurrent()) return false;
  size_t p = 0;
  // brand and name are written at each step, so they are changed even when the position is not
  // found. Callers pass locals and copy them on a hit.
  for (int i = 1; ReadListEntry(brandList_, brandListSize_, 2, p, brand, name); ++i) {
    if (i == position) return true;
  }
  return false;
}

bool CCodeDatabase::GetDeviceTypeName(uint8_t type, std::string& name) {
  NeedList(kListDeviceTypes);
  uint8_t number = 0;
  std::string text;
  for (int i = 1; TypeEntryAt(i, number, text); ++i) {
    if (number == type) {
      name = text;
      return true;
    }
  }
  return false;
}

bool CCodeDatabase::GetBrandName(uint16_t brand, std::string& name) {
  NeedList(kListBrands);
  uint16_t number = 0;
  std::string text;
  for (int i = 1; BrandEntryAt(i, number, text); ++i) {
    if (number == brand) {
      name = text;
      return true;
    }
  }
  return false;
}

std::optional<std::string> CCodeDatabase::GetBrandNameAt(int position) {
  NeedList(kListBrands);
  // Tested after NeedList, because a rebuild may change the count.
  if (position < 1 || position > brandCount_) return std::nullopt;
  uint16_t number = 0;
  std::string name;
  if (!BrandEntryAt(position, number, name)) return std::nullopt;
  return name;
}

std::optional<std::string> CCodeDatabase::GetDeviceTypeNameAt(int position) {
  NeedList(kListDeviceTypes);
  if (position < 1 || position > typeCount_) return std::nullopt;
  uint8_t number = 0;
  std::string name;
  if (!TypeEntryAt(position, number, name)) return std::nullopt;
  return name;
}

bool CCodeDatabase::FindDeviceType(const std::string& name, uint8_t& type) {
  NeedList(kListDeviceTypes);
  uint8_t number = 0;
  std::string text;
  for (int i = 1; TypeEntryAt(i, number, text); ++i) {
    // The match is exact, including case, unlike the comparison in the brand list.
    if (text == name) {
      type = number;
      return true;
    }
  }
  return false;
}

void CCodeDatabase::SelectDeviceTypeByName(const std::string& name) {
  uint8_t type = 0;
  type_ = FindDeviceType(name, type) ? type : 0;
}

bool CCodeDatabase::FindBrand(const std::string& name, uint16_t& brand) {
  NeedList(kListBrands);
  uint16_t number = 0;
  std::string text;
  for (int i = 1; BrandEntryAt(i, number, text); ++i) {
    if (text == name) {
      brand = number;
      return true;
    }
  }
  return false;
}

void CCodeDatabase::SelectBrandByName(const std::string& name) {
  uint16_t brand = 0;
  // An unknown name selects brand 0, which the engine takes as all sets of the type.
  brand_ = FindBrand(name, brand) ? brand : 0;
}

bool CCodeDatabase::HasDeviceType(uint8_t type) {
  std::string name;
  return GetDeviceTypeName(type, name);
}

// Positions count from 1; one outside the list gives 0.
uint16_t CCodeDatabase::GetCodeSet(int position) {
  if (position <= 0 || position > codeSetCount_) return 0;
  NeedList(kListCodeSets);
  // The list may have been rebuilt shorter than the count compared above.
  if (static_cast<size_t>(position) > codeSetListEntries_) return 0;
  return codeSetList_[static_cast<size_t>(position) - 1];
}

// --- Codes -----------------------------------------------------------------------------------

bool CCodeDatabase::CanSendKey(uint8_t key, uint8_t type, uint16_t set) {
  return engine_.UdbCheckCode(type, set, key) == kUdbOk;
}

// Fills four head words and two pairs: type, set, key and 0. If the set lacks the key, the pair
// count is 0 and words 4 to 7 keep their old contents.
bool CCodeDatabase::MakeCodeReference(uint8_t key, DatabaseCodeReference& record) {
  record[0] = kDatabaseReferenceFormat;
  record[1] = 0;
  record[3] = 0;
  if (!CanSendKey(key, type_, codeSet_)) {
    record[2] = 0;
    return false;
  }
  record[2] = 2;
  record[4] = type_;
  record[5] = codeSet_;
  record[6] = key;
  record[7] = 0;
  return true;
}

const std::array<uint8_t, CCodeDatabase::kTestKeysPerRow>& CCodeDatabase::TestKeys(uint8_t type,
                                                                                   CodeDatabaseKind kind) {
  if (type != 3 && type != 4) return kKeysTv;
  return kind == CodeDatabaseKind::Grey ? kKeysGreyPlayer : kKeysPlayer;
}

// Picks the key for one of three test steps, passing over a first key the set lacks. With the row
// 4, 1, 2, a set holding all three gives 4, 1, 2 for steps 0 to 2; without key 4 it gives 1, 2, 2.
// The chosen key is checked again in MakeCodeReference, so the call can still fail.
bool CCodeDatabase::MakeTestCode(int step, DatabaseCodeReference& record) {
  if (step < 0 || step > 2) step = 0;
  // Leaves the record untouched.
  if (type_ < 1 || type_ > kTestKeyRows) return false;
  const auto& row = TestKeys(type_, kind_);
  uint8_t key = row[2];
  if (step == 0) {
    if (CanSendKey(row[0], type_, codeSet_)) {
      key = row[0];
    } else if (CanSendKey(row[1], type_, codeSet_)) {
      key = row[1];
    }
  } else if (step == 1) {
    key = CanSendKey(row[0], type_, codeSet_) ? row[1] : row[2];
  }
  return MakeCodeReference(key, record);
}

bool CCodeDatabase::FormatCodeSet(int rowsWanted, int step, int direction,
                                  std::vector<CListModelEntry>& entries) {
  rowsWanted = std::max(0, std::min(rowsWanted, static_cast<int>(entries.size())));
  std::string brandName;
  // The name is copied out before the code sets are built, because the grey kind frees the brand
  // list to make room for them.
  GetBrandName(brand_, brandName);
  BuildCodeSetList();
  uint16_t count = 0;
  lastResult_ = engine_.UdbGetCodeSetCount(type_, brand_, count);
  const int n = lastResult_ == kUdbOk ? count : 0;
  if (n > 0) {
    if (step == 0) {
      position_ = 1;
    } else {
      // Direction 2 moves forward, any other value back. The wide type holds the sum or difference
      // before it is wrapped.
      const long long moved =
          direction == 2 ? static_cast<long long>(position_) + step : static_cast<long long>(position_) - step;
      // Wraps into 1 to n. With n = 5, 3 forward from 4 is 7 and gives 2; 3 back from 2 is -1 and
      // gives 4; 2 back from 2 is 0 and gives 5.
      long long rest = moved % n;
      if (rest < 0) rest += n;
      position_ = static_cast<uint16_t>(rest == 0 ? n : rest);
    }
  }
  // No more rows than sets, so none appears twice when the numbering wraps.
  const int rows = std::min(rowsWanted, n);
  int p = position_;
  for (int i = 0; i < rows; ++i) {
    CListModelEntry& row = entries[static_cast<size_t>(i)];
    const size_t at = static_cast<size_t>(p) - 1;
    // A list shorter than the count still gives a labelled row, with value 0.
    row.SetValue(at < codeSetListEntries_ ? codeSetList_[at] : 0);
    char number[16];
    std::snprintf(number, sizeof number, "%d", p);
    row.SetText(brandName + " - " + number);
    p = p >= n ? 1 : p + 1;
  }
  // Rows left over lose their value but keep their text.
  for (int i = rows; i < rowsWanted; ++i) entries[static_cast<size_t>(i)].SetValue(0);
  // The top row becomes the selected set, or 0 when there are none. With no rows wanted the
  // selection stays, though position_ may have moved.
  if (rowsWanted > 0) codeSet_ = entries[0].GetValue();
  return true;
}

}  // namespace kestro::codedb
