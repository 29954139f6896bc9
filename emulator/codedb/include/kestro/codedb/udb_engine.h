#pragma once
// The code-database engine: one packed, read-only code-database file held whole in memory, its
// device types, brands, keys and code sets, a five-slot cache of code sets as read, the key check
// and the expansion of a key's code into an IR code record.
//
// The file is untrusted input. Every offset, count and size it states is checked against the image
// before it is used, decompression is bounded, and every loop over its data ends; a damaged file
// gives a result code, never a read or write outside a buffer.
//
// One engine serves the colour firmware, the grey firmware and the editor; UdbVariant holds the few
// points where their engines differ. An engine is not safe for concurrent use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestro::codedb {

// One-byte result codes of the engine.
enum UdbResult : uint8_t {
  kUdbNoKeyLists = 0x00,         // the file has no key lists (key queries only)
  kUdbOk = 0x01,                 // success
  kUdbNoMemory = 0x02,           // no memory, or the caller's buffer is smaller than the data
  kUdbNameMissing = 0xEB,        // a key is not in its name table
  kUdbDecompressFailed = 0xF7,   // decompression failed or produced nothing
  kUdbWrongLayout = 0xF8,        // grey build: the layout byte is not 1
  kUdbNotDatabase = 0xF9,        // not a code database (byte 0 is not 0, no image, damaged tables)
  kUdbCannotOpen = 0xFA,         // the file cannot be opened
  kUdbNoKey = 0xFB,              // key not in the set, set unobtainable, or record not expandable
  kUdbNoCodeSet = 0xFC,          // the code-set number is not in the type's code-set index
  kUdbNoBrand = 0xFE,            // the brand is not listed for the device type
  kUdbNoBrands = 0xFF,           // the device type has no brands
};

// Words of the largest IR code record an expansion writes: 4 head words and 629 timing words.
inline constexpr size_t kUdbRecordWords = 4 + 629;
// How far a database file may run on past the furthest byte its header and tables lead to (room for
// padding a writer leaves); a longer file is refused before it is read.
inline constexpr uint64_t kUdbTrailingBytes = 0x10000;
// The longest database file that is read, whatever its tables claim: above the largest database made
// for the remotes, which runs to tens of MiB.
inline constexpr uint64_t kUdbMaxFileBytes = 64u * 1024 * 1024;
inline constexpr int kUdbCacheSlots = 5;

// Where the engines of the three programs differ.
struct UdbVariant {
  // Grey: only the short layout, read at fixed positions; the layout byte (offset 4) must be 1,
  // else every lookup answers 0xF8. Otherwise the layout is chosen by bytes 2, 4 and 6 at load.
  bool fixedShortLayout = false;
  // The key-list word of the header is tested: 0 makes key queries answer 0.
  bool keyListWord = true;
  // A device type without brands answers 0xFF (else 1 with count 0).
  bool noBrandsIsError = true;
  // The cache fill asks the brand info of the type before it takes a slot (else it takes a slot
  // first, which a failing request may empty).
  bool cacheChecksBrandsFirst = true;
  // Toggling timing sets use a key's two variants on alternate expansions.
  bool toggles = true;
  // A timing expansion stops when once and repeat words together reach this.
  uint16_t wordLimit = 620;
  // Preset groups of format 0x9000 (4 parameter bytes) and 0x9001 (2) are known.
  bool presetFormats9000 = true;
  // A preset record gets 2 x (once + repeat) parameter words (else exactly two).
  bool presetAllWords = true;
  // What a lookup answers while no image is loaded.
  uint8_t notLoadedCode = kUdbNotDatabase;

  static UdbVariant Colour();
  static UdbVariant Grey();
  // The editor's engine: the colour engine. Its key test knows every preset format, so a code set
  // with 0x9000 or 0x9001 groups is read correctly.
  static UdbVariant Editor();
};

// One slot of the code-set cache. An empty slot has no data, size 0, set 0xFFFF and type 0.
struct UdbCacheSlot {
  std::vector<uint8_t> data;
  bool filled = false;
  uint16_t size = 0;
  uint16_t set = 0xFFFF;
  uint8_t type = 0;
};

class UdbEngine {
 public:
  explicit UdbEngine(UdbVariant variant = UdbVariant::Colour());
  UdbEngine(const UdbEngine&) = delete;
  UdbEngine& operator=(const UdbEngine&) = delete;

  const UdbVariant& variant() const { return variant_; }

  // --- Loading -------------------------------------------------------------------------------
  // Loads the file whole as the image. 1 when loaded, and also when an image is loaded already
  // (the path is then not looked at); 2 when the memory cannot be had; 0xFA when the file cannot
  // be opened or read, is no regular file, is longer than kUdbMaxFileBytes, or is longer than its
  // header and tables describe (kUdbTrailingBytes past the furthest byte inside the file that they
  // reach; a part that runs past the end reaches nothing), which is settled from the header and
  // the tables before the file is read. The contents are not checked otherwise; of a file that is
  // no database (byte 0 not 0, no room for its header, the grey layout byte not 1), which answers
  // every query from its first bytes, only those are read.
  uint8_t UdbLoad(const std::string& path);
  // The same from bytes in memory (the last step of UdbLoad). 1, also when an image is loaded.
  uint8_t UdbLoadImage(std::vector<uint8_t> image);
  // Frees the image and forgets it, with the sets cached from it; a later UdbLoad loads again.
  bool UdbUnload();
  bool IsLoaded() const { return loaded_; }
  // 0 or 1: the short layout; 2 and above: the long layout. Decided at load.
  uint8_t LayoutVersion() const { return version_; }
  // 1, or the code that every query answers: 0xF9 for a byte 0 other than 0, no image or a header
  // cut short; the grey engine first answers 0xF8 for a layout byte other than 1.
  uint8_t UdbCheckDatabase() const;

  // --- Lists (buffer sizes are in-out: capacity on entry, size used on success) ---------------
  uint8_t UdbGetDeviceTypeInfo(uint8_t& count, uint16_t& size) const;
  // The device-type table as it is in the file: per type its number byte and its name with zero.
  uint8_t UdbGetDeviceTypes(uint16_t& size, uint8_t* buffer) const;
  uint8_t UdbGetKeyInfo(uint8_t type, uint8_t& count, uint16_t& size) const;
  // Per key: device-type byte, key-number byte, name with zero.
  uint8_t UdbGetKeys(uint8_t type, uint16_t& size, uint8_t* buffer) const;
  uint8_t UdbGetBrandInfo(uint8_t type, uint16_t& count, uint16_t& size) const;
  // Per brand: 16-bit brand number (little-endian), name with zero.
  uint8_t UdbGetBrands(uint8_t type, uint16_t& size, uint8_t* buffer) const;
  // Brand 0: all sets of the type.
  uint8_t UdbGetCodeSetCount(uint8_t type, uint16_t brand, uint16_t& count) const;
  // count is in-out in entries.
  uint8_t UdbGetCodeSets(uint8_t type, uint16_t brand, uint16_t& count, uint16_t* buffer) const;
  // Size of the set as read (form byte and body); type 0 with set 0: the largest decompressed size.
  uint8_t UdbGetCodeSetSize(uint8_t type, uint16_t set, uint16_t& size) const;
  uint8_t UdbReadCodeSet(uint8_t type, uint16_t set, uint16_t& size, uint8_t* buffer) const;

  // --- Searches ------------------------------------------------------------------------------
  // Name search over a run of {key of keyLength bytes, name with zero} in ascending key order.
  // position is in-out: the position of the previous hit's name (keyLength to start at the
  // beginning); on success the found name's position and its length with the zero byte.
  static uint8_t UdbFindName(const uint8_t* key, size_t keyLength, const uint8_t* table,
                             size_t tableLength, size_t& position, size_t& nameLength);
  // Binary search over count index entries of 8 bytes keyed by their first 16-bit word.
  static uint8_t UdbFindCodeSet(uint16_t set, uint16_t& index, const uint8_t* codeSetIndex,
                                size_t count);
  // LZO1X decompression into at most capacity bytes; 0xF7 when it fails or yields nothing.
  static uint8_t UdbDecompress(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                               size_t capacity, uint16_t& length);

  // --- Code-set cache ------------------------------------------------------------------------
  // The set as read, from the cache or read into it. data stays valid until its slot is emptied,
  // which any later miss may do.
  uint8_t UdbGetCodeSet(uint8_t type, uint16_t set, const uint8_t*& data, uint16_t& size);
  // The slot to fill (the first empty one, else a pseudo-random one, emptied).
  int UdbAllocCacheSlot();
  bool UdbFreeCache();
  const UdbCacheSlot& CacheSlot(int index) const { return cache_.at(static_cast<size_t>(index)); }
  // The source of the uniform pseudo-random numbers that choose the slot to evict.
  void SetRandomSource(std::function<uint32_t()> source);

  // --- Keys and expansion --------------------------------------------------------------------
  // 1 when the code set holds the key, else 0xFB (every failure folds into 0xFB).
  uint8_t UdbCheckCode(uint8_t type, uint16_t set, uint8_t key);
  // The key's code as an IR code record: format, frequency, once pairs, repeat pairs, then the
  // timing (or parameter) words, in host order. On success record holds exactly the record.
  uint8_t UdbExpandCode(uint8_t type, uint16_t set, uint8_t key, std::vector<uint16_t>& record);
  // The parts of the above over one record body (the bytes after the form byte).
  uint8_t UdbHasTimingKey(uint8_t key, const uint8_t* body, size_t length) const;
  uint8_t UdbHasPresetKey(uint8_t key, const uint8_t* body, size_t length) const;
  uint8_t UdbDecodeTimingRecord(uint8_t key, const uint8_t* body, size_t length,
                                std::vector<uint16_t>& record);
  uint8_t UdbExpandPresetRecord(uint8_t key, const uint8_t* body, size_t length,
                                std::vector<uint16_t>& record) const;
  size_t UdbPresetParamBytes(uint16_t format) const;
  // The decoder's toggle flag: flipped after every expansion of a toggling timing set.
  bool ToggleFlag() const { return toggle_; }

 private:
  struct Header;
  struct TypeRecord;
  bool ReadHeader(Header& h) const;
  static bool ParseHeader(const uint8_t* bytes, size_t size, bool longLayout, Header& h);
  // The longest an open database file of `size` bytes may be, from its header and tables; nothing
  // when it is no database.
  std::optional<uint64_t> FileBound(int fd, uint64_t size) const;
  uint8_t LoadedHeader(Header& h) const;
  uint8_t ReadTypeRecord(const Header& h, uint8_t type, TypeRecord& r) const;
  const uint8_t* At(uint64_t offset, uint64_t length) const;
  uint8_t FindIndexEntry(const Header& h, const TypeRecord& r, uint16_t set,
                         const uint8_t*& entry) const;
  // The stored bytes of one code set (form byte first) and their count, checked against the file.
  uint8_t LocateCodeSet(const Header& h, uint8_t type, uint16_t set, const uint8_t*& data,
                        uint16_t& stored) const;
  uint8_t BrandEntry(const Header& h, const TypeRecord& r, uint8_t type, uint16_t brand,
                     const uint8_t*& entry) const;

  UdbVariant variant_;
  std::vector<uint8_t> image_;
  bool loaded_ = false;
  uint8_t version_ = 0;
  std::array<UdbCacheSlot, kUdbCacheSlots> cache_;
  std::function<uint32_t()> random_;
  bool toggle_ = false;
};

}  // namespace kestro::codedb
