// Loading, header fields, lists, searches and the code-set cache of the code-database engine.

#include "kestro/codedb/udb_engine.h"

#include <lzo/lzo1x.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <random>

#include "kestro/common/bytes.h"
#include "kestro/platform/atomic_file.h"

namespace kestro::codedb {

// Answers queries about device types, keys, brands and code sets from a database image held in
// memory. Loading limits a file's size to what its header and tables can reach, then keeps the raw
// bytes. Queries parse the header anew and follow its offsets through a type's record to the
// lists; a range outside the image comes back from At as null and turns into an error code. The
// info and size calls tell a caller how large a buffer the matching list or read call needs.
// UdbGetCodeSet keeps sets it has read in a small cache, which unloading empties along with the
// image.
UdbVariant UdbVariant::Colour() { return UdbVariant{}; }

UdbVariant UdbVariant::Grey() {
  UdbVariant v;
  // The header is then read in its 42-byte form whatever the version byte says, and byte 4 must be
  // 1 or UdbCheckDatabase answers kUdbWrongLayout.
  v.fixedShortLayout = true;
  v.keyListWord = false;
  // A type without brands is then an ordinary empty list with count 0, not kUdbNoBrands.
  v.noBrandsIsError = false;
  v.cacheChecksBrandsFirst = false;
  v.toggles = false;
  v.wordLimit = 512;
  v.presetFormats9000 = false;
  v.presetAllWords = false;
  v.notLoadedCode = kUdbCannotOpen;
  return v;
}

UdbVariant UdbVariant::Editor() { return Colour(); }

// Header fields, widened to 64 bits so that sums of offsets cannot wrap.
struct UdbEngine::Header {
  uint64_t size = 0;  // of the header itself
  uint64_t typeTable = 0;
  uint8_t typeCount = 0;
  uint16_t typeTableSize = 0;
  uint64_t brandNames = 0;
  uint64_t keyNames = 0;
  // Zero means the database has no key lists, but only for variants whose keyListWord flag is set.
  uint16_t keyListWord = 0;
  uint64_t recordTable = 0;
  uint64_t keyListBase = 0;
  uint64_t dataBase = 0;
  // Bounds the decompressed part of a set, without its form byte; also the answer of
  // UdbGetCodeSetSize for type 0, set 0.
  uint16_t maxSetSize = 0;
  uint64_t indexBase = 0;
  uint64_t brandSetListBase = 0;
  uint64_t brandEntryBase = 0;
  bool compressed = false;
};

// The 16-byte record of one device type. A type outside 1..count reads as a type with nothing.
struct UdbEngine::TypeRecord {
  // The offsets in this record are relative to the header's keyListBase, brandEntryBase and
  // indexBase, not to the start of the file.
  uint16_t keyListOffset = 0;
  uint8_t keyCount = 0;
  uint16_t keyListSize = 0;
  uint16_t brandOffset = 0;
  uint16_t brandCount = 0;
  uint16_t brandListSize = 0;
  uint16_t setCount = 0;
  uint16_t indexOffset = 0;
};

namespace {

constexpr size_t kShortHeaderSize = 42;
constexpr size_t kLongHeaderSize = 60;
constexpr size_t kTypeRecordSize = 16;
// Byte 0 is handed to the caller, bytes 2 and 3 are the number under which the key's name is
// looked up.
constexpr size_t kKeyEntrySize = 4;
// Brand number at 0, count of its code sets at 2, 32-bit offset of its set list at 4.
constexpr size_t kBrandEntrySize = 8;
// Set number at 0, 32-bit data offset at 2, stored length at 6.
constexpr size_t kIndexEntrySize = 8;

void InitLzo() {
  static std::once_flag once;
  std::call_once(once, [] { (void)lzo_init(); });
}

}  // namespace

UdbEngine::UdbEngine(UdbVariant variant) : variant_(variant) {
  InitLzo();
  // The generator is default-seeded, so each engine draws the same sequence until SetRandomSource
  // replaces it. The shared pointer keeps copies of the function drawing from one state.
  auto generator = std::make_shared<std::minstd_rand>();
  random_ = [generator] { return static_cast<uint32_t>((*generator)()); };
}

// --- Loading ---------------------------------------------------------------------------------

uint8_t UdbEngine::UdbLoad(const std::string& path) {
  // Loading over a loaded image keeps the old one and still reports success; call UdbUnload first
  // to change files.
  if (loaded_) return kUdbOk;
  // A regular file (a FIFO or a device is refused, not waited on), no longer than what its header
  // and tables describe: the bound is settled from the header and the tables before the file is
  // read whole.
  uint64_t size = 0;
  const int fd = platform::OpenRegularFile(path, &size);
  if (fd < 0) return kUdbCannotOpen;
  std::vector<uint8_t> bytes;
  uint8_t result = kUdbOk;
  // Both FileBound and the resizes can throw, and the exceptions are caught here so that the
  // descriptor is closed on those paths too.
  try {
    const std::optional<uint64_t> bound = FileBound(fd, size);
    if (!bound) {
      // No database: every query answers from the first bytes alone, so only they are read.
      bytes.resize(static_cast<size_t>(std::min<uint64_t>(size, kLongHeaderSize)));
    } else if (size > *bound || size > kUdbMaxFileBytes) {
      result = kUdbCannotOpen;
    } else {
      bytes.resize(static_cast<size_t>(size));
    }
    if (result == kUdbOk && !platform::ReadFileAt(fd, 0, bytes.data(), bytes.size())) result = kUdbCannotOpen;
  } catch (const std::bad_alloc&) {
    result = kUdbNoMemory;
  } catch (const std::length_error&) {
    result = kUdbNoMemory;
  }
  ::close(fd);
  if (result != kUdbOk) return result;
  return UdbLoadImage(std::move(bytes));
}

// Returns the largest size the file may have, or nothing when its first bytes do not make a
// database header. Reads only the header, the type records and the brand and index entries, never
// the sets themselves.
std::optional<uint64_t> UdbEngine::FileBound(int fd, uint64_t size) const {
  uint8_t head[kLongHeaderSize] = {};
  const size_t got = static_cast<size_t>(std::min<uint64_t>(size, sizeof head));
  if (!platform::ReadFileAt(fd, 0, head, got)) return std::nullopt;
  // The same version rule as in UdbLoadImage, since the long or short layout chosen here must
  // match the one the queries will use.
  const uint8_t version = (got > 4 && head[2] == 1 && head[4] == 1) ? 1 : (got > 6 ? head[6] : 0);
  Header h;
  // What UdbCheckDatabase refuses whatever follows the header.
  if (got == 0 || head[0] != 0 || (variant_.fixedShortLayout && (got <= 4 || head[4] != 1)) ||
      !ParseHeader(head, got, !variant_.fixedShortLayout && version >= 2, h))
    return std::nullopt;
  // The furthest byte that a table, list or code set the header leads to can reach. Parts that lie
  // outside the file are refused by the queries and reach nothing.
  uint64_t end = h.size;
  // The test subtracts instead of adding so that it cannot wrap. In a file of 1000 bytes, offset
  // 900 with length 50 raises the end to at least 950, while offset 990 with length 50 is ignored.
  auto reach = [&end, size](uint64_t offset, uint64_t length) {
    if (offset <= size && length <= size - offset) end = std::max(end, offset + length);
  };
  reach(h.typeTable, h.typeTableSize);
  reach(h.brandNames, 0);  // the name tables end at the next table's offset
  reach(h.keyNames, 0);
  reach(h.dataBase, 0);
  reach(h.recordTable, uint64_t{h.typeCount} * kTypeRecordSize);
  std::vector<uint8_t> entries;
  // The vector is reused between types. Counts are 16-bit and entries 8 bytes, so it stays below
  // 512 KiB however large the counts in the file are.
  auto readEntries = [&](uint64_t offset, size_t count, size_t entrySize) {
    entries.resize(count * entrySize);
    return offset <= size && entries.size() <= size - offset &&
           platform::ReadFileAt(fd, offset, entries.data(), entries.size());
  };
  // The counter is wider than typeCount: with 255 types an 8-bit counter would wrap to 0 and the
  // loop would not end.
  for (unsigned type = 1; type <= h.typeCount; ++type) {
    uint8_t p[kTypeRecordSize];
    const uint64_t at = h.recordTable + (type - 1) * kTypeRecordSize;
    if (at > size || kTypeRecordSize > size - at || !platform::ReadFileAt(fd, at, p, sizeof p)) continue;
    const uint64_t keyListOffset = ReadLE16(p), brandOffset = ReadLE16(p + 6), indexOffset = ReadLE16(p + 14);
    const uint16_t keyCount = p[2], brandCount = ReadLE16(p + 8), setCount = ReadLE16(p + 12);
    reach(h.keyListBase + keyListOffset, uint64_t{keyCount} * kKeyEntrySize);
    reach(h.brandEntryBase + brandOffset, uint64_t{brandCount} * kBrandEntrySize);
    reach(h.indexBase + indexOffset, uint64_t{setCount} * kIndexEntrySize);
    if (readEntries(h.brandEntryBase + brandOffset, brandCount, kBrandEntrySize)) {
      for (size_t i = 0; i < brandCount; ++i) {
        const uint8_t* e = entries.data() + i * kBrandEntrySize;
        // A brand's list holds 16-bit set numbers, hence two bytes for each.
        reach(h.brandSetListBase + ReadLE32(e + 4), uint64_t{ReadLE16(e + 2)} * 2);
      }
    }
    if (readEntries(h.indexBase + indexOffset, setCount, kIndexEntrySize)) {
      for (size_t i = 0; i < setCount; ++i) {
        const uint8_t* e = entries.data() + i * kIndexEntrySize;
        reach(h.dataBase + ReadLE32(e + 2), ReadLE16(e + 6));
      }
    }
  }
  return end + kUdbTrailingBytes;
}

// Takes ownership of the bytes without judging them, so any content loads with kUdbOk;
// UdbCheckDatabase refuses a bad image when a query is made.
uint8_t UdbEngine::UdbLoadImage(std::vector<uint8_t> image) {
  if (loaded_) return kUdbOk;
  image_ = std::move(image);
  loaded_ = true;
  auto byte = [this](size_t i) -> uint8_t { return i < image_.size() ? image_[i] : 0; };
  // Bytes beyond a short image count as 0, which gives version 0 and thereby the short layout.
  version_ = (byte(2) == 1 && byte(4) == 1) ? 1 : byte(6);
  return kUdbOk;
}

bool UdbEngine::UdbUnload() {
  image_.clear();
  image_.shrink_to_fit();
  loaded_ = false;
  version_ = 0;
  // Cached sets belong to the image they were read from; a later load may be another file.
  UdbFreeCache();
  return true;
}

// The order of the tests decides which code a caller sees. With the fixed short layout, an image
// of four bytes or fewer is kUdbWrongLayout even if its first byte is also wrong.
uint8_t UdbEngine::UdbCheckDatabase() const {
  if (!loaded_) return variant_.notLoadedCode;
  if (variant_.fixedShortLayout && (image_.size() <= 4 || image_[4] != 1)) return kUdbWrongLayout;
  if (image_.empty() || image_[0] != 0) return kUdbNotDatabase;
  Header h;
  if (!ReadHeader(h)) return kUdbNotDatabase;
  return kUdbOk;
}

bool UdbEngine::ReadHeader(Header& h) const {
  const bool longLayout = !variant_.fixedShortLayout && version_ >= 2;
  return ParseHeader(image_.data(), image_.size(), longLayout, h);
}

bool UdbEngine::ParseHeader(const uint8_t* p, size_t size, bool longLayout, Header& h) {
  h.size = longLayout ? kLongHeaderSize : kShortHeaderSize;
  // This one test covers the fixed offsets read below: the last short field ends at 40 + 2 = 42
  // and the last long one at 56 + 4 = 60. The offsets themselves are not checked here; that is
  // left to At.
  if (size < h.size) return false;
  h.compressed = p[1] == 0;
  if (longLayout) {
    h.typeTable = ReadLE32(p + 14);
    h.typeCount = p[18];
    h.typeTableSize = ReadLE16(p + 20);
    h.brandNames = ReadLE32(p + 22);
    h.keyNames = ReadLE32(p + 28);
    h.keyListWord = ReadLE16(p + 32);
    h.recordTable = ReadLE32(p + 34);
    h.keyListBase = ReadLE32(p + 38);
    h.dataBase = ReadLE32(p + 42);
    h.maxSetSize = ReadLE16(p + 46);
    h.indexBase = ReadLE32(p + 48);
    h.brandSetListBase = ReadLE32(p + 52);
    h.brandEntryBase = ReadLE32(p + 56);
  } else {
    h.typeTable = ReadLE16(p + 12);
    h.typeCount = p[14];
    h.typeTableSize = ReadLE16(p + 16);
    h.brandNames = ReadLE16(p + 18);
    h.keyNames = ReadLE16(p + 22);
    h.keyListWord = ReadLE16(p + 24);
    h.recordTable = ReadLE16(p + 26);
    h.keyListBase = ReadLE16(p + 28);
    // The one 32-bit offset of the short layout. The other offsets are 16-bit, so those tables and
    // bases start within the first 65536 bytes while the set data may start further on.
    h.dataBase = ReadLE32(p + 30);
    h.maxSetSize = ReadLE16(p + 34);
    h.indexBase = ReadLE16(p + 36);
    h.brandSetListBase = ReadLE16(p + 38);
    h.brandEntryBase = ReadLE16(p + 40);
  }
  return true;
}

uint8_t UdbEngine::LoadedHeader(Header& h) const {
  const uint8_t code = UdbCheckDatabase();
  if (code != kUdbOk) return code;
  return ReadHeader(h) ? kUdbOk : kUdbNotDatabase;
}

// Returns null unless the whole range lies in the image. With 100 bytes, offset 60 and length 40
// pass, length 41 does not. The pointer is into image_ and ends with UdbUnload.
const uint8_t* UdbEngine::At(uint64_t offset, uint64_t length) const {
  const uint64_t size = image_.size();
  if (offset > size || length > size - offset) return nullptr;
  // A zero-length range at the very end is valid; hand out a pointer that is never read.
  return image_.data() + offset;
}

uint8_t UdbEngine::ReadTypeRecord(const Header& h, uint8_t type, TypeRecord& r) const {
  // Cleared first, so an unknown type succeeds with zero counts and its callers see empty lists
  // instead of an error.
  r = TypeRecord{};
  if (type == 0 || type > h.typeCount) return kUdbOk;
  // Types count from 1: type 3 has its record 32 bytes into the table.
  const uint8_t* p = At(h.recordTable + (uint64_t{type} - 1) * kTypeRecordSize, kTypeRecordSize);
  if (!p) return kUdbNotDatabase;
  r.keyListOffset = ReadLE16(p);
  r.keyCount = p[2];
  r.keyListSize = ReadLE16(p + 4);
  r.brandOffset = ReadLE16(p + 6);
  r.brandCount = ReadLE16(p + 8);
  r.brandListSize = ReadLE16(p + 10);
  r.setCount = ReadLE16(p + 12);
  r.indexOffset = ReadLE16(p + 14);
  return kUdbOk;
}

// --- Lists -----------------------------------------------------------------------------------

uint8_t UdbEngine::UdbGetDeviceTypeInfo(uint8_t& count, uint16_t& size) const {
  Header h;
  const uint8_t code = LoadedHeader(h);
  if (code != kUdbOk) return code;
  // UdbGetDeviceTypes relies on this test when it copies from At without looking for null.
  if (!At(h.typeTable, h.typeTableSize)) return kUdbNotDatabase;
  count = h.typeCount;
  size = h.typeTableSize;
  return kUdbOk;
}

uint8_t UdbEngine::UdbGetDeviceTypes(uint16_t& size, uint8_t* buffer) const {
  uint8_t count = 0;
  uint16_t need = 0;
  const uint8_t code = UdbGetDeviceTypeInfo(count, need);
  if (code != kUdbOk) return code;
  // On entry size is the buffer's capacity, on success the bytes written. A buffer that is too
  // small leaves size unchanged.
  if (size < need) return kUdbNoMemory;
  Header h;
  ReadHeader(h);
  // With nothing to copy the buffer is not touched, so it may be null then.
  if (need) std::memcpy(buffer, At(h.typeTable, need), need);
  size = need;
  return kUdbOk;
}

uint8_t UdbEngine::UdbGetKeyInfo(uint8_t type, uint8_t& count, uint16_t& size) const {
  Header h;
  uint8_t code = LoadedHeader(h);
  if (code != kUdbOk) return code;
  if (variant_.keyListWord && h.keyListWord == 0) {
    count = 0;
    size = 0;
    return kUdbNoKeyLists;
  }
  TypeRecord r;
  code = ReadTypeRecord(h, type, r);
  if (code != kUdbOk) return code;
  count = r.keyCount;
  size = r.keyListSize;
  return kUdbOk;
}

// Writes for each key the type, the key's byte, and its name with the closing zero. A name of two
// letters thus takes 2 + 3 = 5 bytes.
uint8_t UdbEngine::UdbGetKeys(uint8_t type, uint16_t& size, uint8_t* buffer) const {
  uint8_t count = 0;
  uint16_t need = 0;
  uint8_t code = UdbGetKeyInfo(type, count, need);
  if (code == kUdbNoKeyLists) size = 0;
  if (code != kUdbOk) return code;
  if (size < need) return kUdbNoMemory;
  Header h;
  ReadHeader(h);
  TypeRecord r;
  ReadTypeRecord(h, type, r);
  const uint8_t* entries = At(h.keyListBase + r.keyListOffset, uint64_t{r.keyCount} * kKeyEntrySize);
  // Key names fill the space between keyNames and dataBase. Without this test the subtraction
  // below would wrap to a huge length.
  if (h.keyNames > h.dataBase) return kUdbNotDatabase;
  const uint8_t* names = At(h.keyNames, h.dataBase - h.keyNames);
  if (!entries || !names) return kUdbNotDatabase;
  const size_t namesLength = static_cast<size_t>(h.dataBase - h.keyNames);
  const size_t capacity = size;
  size_t used = 0;
  // Equal to the key length, so the first search starts at the table's first entry. Later searches
  // go on from the previous match, which makes a list in ascending order a single pass.
  size_t position = 2;
  for (size_t i = 0; i < r.keyCount; ++i) {
    const uint8_t* e = entries + i * kKeyEntrySize;
    size_t nameLength = 0;
    if (UdbFindName(e + 2, 2, names, namesLength, position, nameLength) != kUdbOk) {
      // The entries before the missing name stay in the buffer, and size tells how many bytes they
      // fill.
      size = static_cast<uint16_t>(used);
      return kUdbNameMissing;
    }
    // The record's list size was only the file's claim; the names found may add up to more, so
    // each entry is checked against the real capacity.
    if (used + 2 + nameLength > capacity) {
      size = static_cast<uint16_t>(used);
      return kUdbNoMemory;
    }
    buffer[used] = type;
    buffer[used + 1] = e[0];
    std::memcpy(buffer + used + 2, names + position, nameLength);
    used += 2 + nameLength;
  }
  size = static_cast<uint16_t>(used);
  return kUdbOk;
}

// Count and size are set even when the answer is kUdbNoBrands.
uint8_t UdbEngine::UdbGetBrandInfo(uint8_t type, uint16_t& count, uint16_t& size) const {
  Header h;
  uint8_t code = LoadedHeader(h);
  if (code != kUdbOk) return code;
  TypeRecord r;
  code = ReadTypeRecord(h, type, r);
  if (code != kUdbOk) return code;
  count = r.brandCount;
  size = r.brandListSize;
  if (count == 0 && variant_.noBrandsIsError) return kUdbNoBrands;
  return kUdbOk;
}

uint8_t UdbEngine::UdbGetBrands(uint8_t type, uint16_t& size, uint8_t* buffer) const {
  uint16_t count = 0;
  uint16_t need = 0;
  uint8_t code = UdbGetBrandInfo(type, count, need);
  if (code != kUdbOk) return code;
  if (size < need) return kUdbNoMemory;
  Header h;
  ReadHeader(h);
  TypeRecord r;
  ReadTypeRecord(h, type, r);
  const uint8_t* entries = At(h.brandEntryBase + r.brandOffset, uint64_t{count} * kBrandEntrySize);
  // Brand names end where the key names begin, so the two offsets must be in that order.
  if (h.brandNames > h.keyNames) return kUdbNotDatabase;
  const uint8_t* names = At(h.brandNames, h.keyNames - h.brandNames);
  if (!entries || !names) return kUdbNotDatabase;
  const size_t namesLength = static_cast<size_t>(h.keyNames - h.brandNames);
  const size_t capacity = size;
  size_t used = 0;
  size_t position = 2;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = entries + i * kBrandEntrySize;
    size_t nameLength = 0;
    if (UdbFindName(e, 2, names, namesLength, position, nameLength) != kUdbOk) {
      size = static_cast<uint16_t>(used);
      return kUdbNameMissing;
    }
    if (used + 2 + nameLength > capacity) {
      size = static_cast<uint16_t>(used);
      return kUdbNoMemory;
    }
    // The brand number goes out in its stored byte order, low byte first, where UdbGetKeys puts
    // the type and the key's byte.
    buffer[used] = e[0];
    buffer[used + 1] = e[1];
    std::memcpy(buffer + used + 2, names + position, nameLength);
    used += 2 + nameLength;
  }
  size = static_cast<uint16_t>(used);
  return kUdbOk;
}

uint8_t UdbEngine::BrandEntry(const Header& h, const TypeRecord& r, uint8_t type, uint16_t brand,
                              const uint8_t*& entry) const {
  // The type's brand list must read as a whole first.
  uint16_t brands = 0, listSize = 0;
  // Called for its code alone: where the variant treats an empty list as an error, the answer is
  // kUdbNoBrands and not the kUdbNoBrand of a failed search.
  const uint8_t code = UdbGetBrandInfo(type, brands, listSize);
  if (code != kUdbOk) return code;
  const uint8_t* entries =
      At(h.brandEntryBase + r.brandOffset, uint64_t{r.brandCount} * kBrandEntrySize);
  if (!entries) return kUdbNotDatabase;
  // A linear search, so the entries need no order; the first match wins.
  for (size_t i = 0; i < r.brandCount; ++i) {
    if (ReadLE16(entries + i * kBrandEntrySize) == brand) {
      entry = entries + i * kBrandEntrySize;
      return kUdbOk;
    }
  }
  return kUdbNoBrand;
}

uint8_t UdbEngine::UdbGetCodeSetCount(uint8_t type, uint16_t brand, uint16_t& count) const {
  Header h;
  uint8_t code = LoadedHeader(h);
  if (code != kUdbOk) return code;
  TypeRecord r;
  code = ReadTypeRecord(h, type, r);
  if (code != kUdbOk) return code;
  // Brand 0 stands for the type as a whole, with the sets of its index instead of a brand's list.
  if (brand == 0) {
    count = r.setCount;
    return kUdbOk;
  }
  const uint8_t* e = nullptr;
  code = BrandEntry(h, r, type, brand, e);
  if (code != kUdbOk) return code;
  count = ReadLE16(e + 2);
  return kUdbOk;
}

uint8_t UdbEngine::UdbGetCodeSets(uint8_t type, uint16_t brand, uint16_t& count,
                                  uint16_t* buffer) const {
  Header h;
  uint8_t code = LoadedHeader(h);
  if (code != kUdbOk) return code;
  TypeRecord r;
  code = ReadTypeRecord(h, type, r);
  if (code != kUdbOk) return code;
  if (brand == 0) {
    const uint8_t* index = At(h.indexBase + r.indexOffset, uint64_t{r.setCount} * kIndexEntrySize);
    if (!index) return kUdbNotDatabase;
    // Count is a capacity in 16-bit entries, not bytes, and is left unchanged when too small.
    if (count < r.setCount) return kUdbNoMemory;
    for (size_t i = 0; i < r.setCount; ++i) buffer[i] = ReadLE16(index + i * kIndexEntrySize);
    count = r.setCount;
    return kUdbOk;
  }
  const uint8_t* e = nullptr;
  code = BrandEntry(h, r, type, brand, e);
  if (code != kUdbOk) return code;
  const uint16_t n = ReadLE16(e + 2);
  const uint8_t* list = At(h.brandSetListBase + ReadLE32(e + 4), uint64_t{n} * 2);
  if (!list) return kUdbNotDatabase;
  if (count < n) return kUdbNoMemory;
  for (size_t i = 0; i < n; ++i) buffer[i] = ReadLE16(list + 2 * i);
  count = n;
  return kUdbOk;
}

uint8_t UdbEngine::FindIndexEntry(const Header& h, const TypeRecord& r, uint16_t set,
                                  const uint8_t*& entry) const {
  const uint8_t* index = At(h.indexBase + r.indexOffset, uint64_t{r.setCount} * kIndexEntrySize);
  if (!index) return kUdbNotDatabase;
  uint16_t i = 0;
  const uint8_t code = UdbFindCodeSet(set, i, index, r.setCount);
  if (code != kUdbOk) return code;
  entry = index + size_t{i} * kIndexEntrySize;
  return kUdbOk;
}

// Data points into the image at the set as stored, form byte first, and stored is its length
// there, before any decompression.
uint8_t UdbEngine::LocateCodeSet(const Header& h, uint8_t type, uint16_t set, const uint8_t*& data,
                                 uint16_t& stored) const {
  TypeRecord r;
  uint8_t code = ReadTypeRecord(h, type, r);
  if (code != kUdbOk) return code;
  const uint8_t* e = nullptr;
  code = FindIndexEntry(h, r, set, e);
  if (code != kUdbOk) return code;
  stored = ReadLE16(e + 6);
  data = At(h.dataBase + ReadLE32(e + 2), stored);
  // A set has at least its form byte.
  if (!data || stored == 0) return kUdbNotDatabase;
  return kUdbOk;
}

// The size is that of the set as UdbReadCodeSet delivers it. A compressed set does not record
// this, so it is decompressed into a scratch buffer just to be measured.
uint8_t UdbEngine::UdbGetCodeSetSize(uint8_t type, uint16_t set, uint16_t& size) const {
  Header h;
  uint8_t code = LoadedHeader(h);
  if (code != kUdbOk) return code;
  if (type == 0 && set == 0) {
    size = h.maxSetSize;
    return kUdbOk;
  }
  const uint8_t* data = nullptr;
  uint16_t stored = 0;
  code = LocateCodeSet(h, type, set, data, stored);
  if (code != kUdbOk) return code;
  if (!h.compressed) {
    size = stored;
    return kUdbOk;
  }
  std::vector<uint8_t> scratch;
  try {
    scratch.resize(h.maxSetSize);
  } catch (const std::bad_alloc&) {
    return kUdbNoMemory;
  }
  uint16_t length = 0;
  // The form byte is stored uncompressed and is skipped here, then counted again below. A stored
  // length of 50 gives 49 compressed bytes; if they expand to 200, the size is 201.
  code = UdbDecompress(data + 1, stored - 1u, scratch.data(), scratch.size(), length);
  if (code != kUdbOk) return code;
  // The size as read is a 16-bit number.
  if (length == 0xFFFF) return kUdbDecompressFailed;
  size = static_cast<uint16_t>(length + 1);
  return kUdbOk;
}

uint8_t UdbEngine::UdbReadCodeSet(uint8_t type, uint16_t set, uint16_t& size,
                                  uint8_t* buffer) const {
  uint16_t need = 0;
  uint8_t code = UdbGetCodeSetSize(type, set, need);
  if (code != kUdbOk) return code;
  if (size < need) return kUdbNoMemory;
  Header h;
  ReadHeader(h);
  const uint8_t* data = nullptr;
  uint16_t stored = 0;
  code = LocateCodeSet(h, type, set, data, stored);
  if (code != kUdbOk) return code;
  if (!h.compressed) {
    std::memcpy(buffer, data, stored);
    size = stored;
    return kUdbOk;
  }
  buffer[0] = data[0];
  uint16_t length = 0;
  // Leaves room for the form byte. The subtraction cannot wrap, because an empty decompression has
  // already failed in the size call, so size is at least 2 here. The maxSetSize limit matches the
  // one used for measuring.
  const size_t capacity = std::min<size_t>(size_t{size} - 1, h.maxSetSize);
  code = UdbDecompress(data + 1, stored - 1u, buffer + 1, capacity, length);
  if (code != kUdbOk) return code;
  if (length == 0xFFFF) return kUdbDecompressFailed;
  size = static_cast<uint16_t>(length + 1);
  return kUdbOk;
}

// --- Searches --------------------------------------------------------------------------------

uint8_t UdbEngine::UdbFindName(const uint8_t* key, size_t keyLength, const uint8_t* table,
                               size_t tableLength, size_t& position, size_t& nameLength) {
  // The table is a run of entries, each a key, a name and a closing zero. Position is both a hint
  // and a result: it holds the offset of the name last found, and nameLength includes the zero.
  if (keyLength == 0 || !table) return kUdbNameMissing;
  size_t start = 0;
  bool restart = position < keyLength;
  if (!restart) {
    // Steps back from the name to its key. With two-byte keys, position 7 means the entry that
    // starts at 5.
    start = position - keyLength;
    if (start >= tableLength || keyLength > tableLength - start) {
      restart = true;
    } else if (keyLength == 1) {
      restart = table[start] > key[0];
    } else if (keyLength == 2) {
      // Keys are taken to ascend, so the search goes on from the hint unless the entry there is
      // already past the wanted key.
      restart = ReadLE16(table + start) > ReadLE16(key);
    } else {
      restart = true;
    }
  }
  if (restart) start = 0;
  // Strictly less, so that at least one byte is left for the name after the key.
  while (start < tableLength && keyLength < tableLength - start) {
    const uint8_t* name = table + start + keyLength;
    const size_t room = tableLength - start - keyLength;
    const void* zero = std::memchr(name, 0, room);
    if (!zero) break;  // a name that runs past the table's end is no entry
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - name) + 1;
    if (std::memcmp(table + start, key, keyLength) == 0) {
      position = start + keyLength;
      nameLength = length;
      return kUdbOk;
    }
    start += keyLength + length;
  }
  return kUdbNameMissing;
}

uint8_t UdbEngine::UdbFindCodeSet(uint16_t set, uint16_t& index, const uint8_t* codeSetIndex,
                                  size_t count) {
  // The index must ascend by set number for the search below. The count limit keeps the result
  // within 16 bits.
  if (count == 0 || count > 0x10000 || !codeSetIndex) return kUdbNoCodeSet;
  auto entry = [codeSetIndex](size_t i) { return ReadLE16(codeSetIndex + i * kIndexEntrySize); };
  size_t lo = 0;
  size_t hi = count - 1;
  if (set < entry(lo) || set > entry(hi)) return kUdbNoCodeSet;
  if (entry(lo) == set) {
    index = static_cast<uint16_t>(lo);
    return kUdbOk;
  }
  if (entry(hi) == set) {
    index = static_cast<uint16_t>(hi);
    return kUdbOk;
  }
  // Throughout, entry(lo) is below the wanted set and entry(hi) is not. For sets 3, 7, 9, 20 and
  // wanted 9, mid 1 moves lo to 1, mid 2 moves hi to 2, and the loop ends with the match at hi.
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (set <= entry(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  // Written even when the set is absent, so index means something only with kUdbOk.
  index = static_cast<uint16_t>(hi);
  return entry(hi) == set ? kUdbOk : kUdbNoCodeSet;
}

uint8_t UdbEngine::UdbDecompress(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                                 size_t capacity, uint16_t& length) {
  // Needed here as well as in the constructor, since this function can be called without an
  // engine.
  InitLzo();
  if (sourceLength == 0 || capacity == 0) return kUdbDecompressFailed;
  // Carries the capacity in and the length written out; the cap makes the result fit the 16-bit
  // length.
  lzo_uint out = std::min<size_t>(capacity, 0xFFFF);
  const int r = lzo1x_decompress_safe(source, sourceLength, destination, &out, nullptr);
  // Bytes after the end marker are ignored; the output is complete.
  if ((r != LZO_E_OK && r != LZO_E_INPUT_NOT_CONSUMED) || out == 0) return kUdbDecompressFailed;
  length = static_cast<uint16_t>(out);
  return kUdbOk;
}

// --- Code-set cache --------------------------------------------------------------------------

void UdbEngine::SetRandomSource(std::function<uint32_t()> source) { random_ = std::move(source); }

// Takes the first empty slot, or clears a random one when all are filled. Clearing ends the life
// of a data pointer handed out earlier for that slot.
int UdbEngine::UdbAllocCacheSlot() {
  for (int i = 0; i < kUdbCacheSlots; ++i) {
    if (!cache_[static_cast<size_t>(i)].filled) return i;
  }
  const int i = static_cast<int>(random_() % kUdbCacheSlots);
  cache_[static_cast<size_t>(i)] = UdbCacheSlot{};
  return i;
}

bool UdbEngine::UdbFreeCache() {
  for (auto& slot : cache_) slot = UdbCacheSlot{};
  return true;
}

// The returned pointer belongs to the cache. It holds until its slot is reused or the cache is
// freed, so a caller that needs the bytes after another UdbGetCodeSet must copy them.
uint8_t UdbEngine::UdbGetCodeSet(uint8_t type, uint16_t set, const uint8_t*& data,
                                 uint16_t& size) {
  // Only filled slots answer: an empty slot's marks (type 0, set 0xFFFF) name no set.
  for (auto& slot : cache_) {
    if (slot.filled && slot.type == type && slot.set == set) {
      data = slot.data.data();
      size = slot.size;
      return kUdbOk;
    }
  }
  uint8_t code;
  // Done before a slot is taken, so a type refused here costs no cached set.
  if (variant_.cacheChecksBrandsFirst) {
    uint16_t count = 0, listSize = 0;
    code = UdbGetBrandInfo(type, count, listSize);
    if (code != kUdbOk) return code;
  }
  UdbCacheSlot& slot = cache_[static_cast<size_t>(UdbAllocCacheSlot())];
  uint16_t need = 0;
  code = UdbGetCodeSetSize(type, set, need);
  if (code != kUdbOk) return code;
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(need);
  } catch (const std::bad_alloc&) {
    return kUdbNoMemory;
  }
  uint16_t got = need;
  // Type 0 with set 0 gets the maximum size from the size call, but is refused here because type 0
  // has no sets.
  code = UdbReadCodeSet(type, set, got, buffer.data());
  if (code != kUdbOk) return code;
  buffer.resize(got);
  slot.data = std::move(buffer);
  slot.size = got;
  slot.set = set;
  slot.type = type;
  // Set only once the data is in place; a return with an error before this leaves the slot empty
  // and free for the next call.
  slot.filled = true;
  data = slot.data.data();
  size = slot.size;
  return kUdbOk;
}

}  // namespace kestro::codedb
