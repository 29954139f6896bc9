#pragma once
// The firmware's object in front of the code-database engine: it loads the database file, holds
// the setup wizard's current query (device type, brand, code set and the code set's position among
// the brand's sets), caches the device-type, brand and code-set lists, hands out names, fills the
// rows of the wizard's code-set list, picks the test keys of the automatic search and builds the
// references to database codes that are sent in place of IR timings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestro/codedb/udb_engine.h"

namespace kestro::codedb {

// An IR code record that names a code of the database instead of holding timings: words
// 0x8000, 0, 2, 0, device type, code-set number, key number, 0 (two once pairs, 16 bytes).
// In memory the words are in host order; stored in a configuration they are big-endian.
using DatabaseCodeReference = std::array<uint16_t, 8>;
inline constexpr uint16_t kDatabaseReferenceFormat = 0x8000;

// The record as stored in a configuration: its header and its pairs, big-endian, 8 + 4 x pairs
// bytes (the pair counts are taken from words 2 and 3 and limited to the record's words).
std::vector<uint8_t> DatabaseCodeReferenceBytes(const DatabaseCodeReference& record);

// The path of the code-database file: the value of the setting "UDB_Location" when it is set,
// else the file that stands for the built-in default "C:\lindovar\wqx\wqx_int.hex" (also when the
// setting holds that default): "wqx_int.hex" in the installed data folder.
inline constexpr const char* kUdbDefaultLocation = "C:\\lindovar\\wqx\\wqx_int.hex";
std::string UdbLocation(const std::optional<std::string>& setting, const std::string& dataFolder);

// One row handed to a wizard list: a 16-bit value (a code-set number here) and its text.
class CListModelEntry {
 public:
  CListModelEntry() = default;
  void SetText(const std::string& text) { text_ = text; }
  void SetValue(uint16_t value) { value_ = value; }
  const std::string& GetText() const { return text_; }
  uint16_t GetValue() const { return value_; }

 private:
  uint16_t value_ = 0;
  std::string text_;
};

// The colour build's object keeps a cache per list; the grey build's keeps one list buffer (100
// bytes at first) and a list state that says which list it holds, and tries key 15 first for
// device types 3 and 4.
enum class CodeDatabaseKind { Colour, Grey };

class CCodeDatabase {
 public:
  // What the grey object's list buffer holds.
  enum ListState : uint32_t { kListEmpty = 0, kListDeviceTypes = 1, kListBrands = 2, kListCodeSets = 3 };
  static constexpr size_t kGreyFirstListBytes = 100;

  // Test keys of the automatic search, one row per device type 1 to 15, in the order tried.
  static constexpr int kTestKeyRows = 15;
  static constexpr int kTestKeysPerRow = 3;

  // Loads the database file at path through the engine; the load's result becomes the last result.
  CCodeDatabase(UdbEngine& engine, const std::string& path,
                CodeDatabaseKind kind = CodeDatabaseKind::Colour);
  // Unloads the engine's image.
  ~CCodeDatabase();
  CCodeDatabase(const CCodeDatabase&) = delete;
  CCodeDatabase& operator=(const CCodeDatabase&) = delete;

  UdbEngine& engine() { return engine_; }
  uint8_t GetLastResult() const { return lastResult_; }
  CodeDatabaseKind GetKind() const { return kind_; }
  // Grey: the list the buffer holds and the buffer's recorded capacity in bytes (0 after a failed
  // growth). The colour object answers kListEmpty and 0.
  ListState GetListState() const { return listState_; }
  size_t GetListCapacity() const { return greyCapacity_; }

  // The query.
  uint8_t GetDeviceType() const { return type_; }
  void SetDeviceType(uint8_t type) { type_ = type; }
  uint16_t GetBrand() const { return brand_; }
  void SetBrand(uint16_t brand) { brand_ = brand; }
  void ClearBrand() { brand_ = 0; }
  uint16_t GetCodeSetNumber() const { return codeSet_; }
  void SetCodeSet(uint16_t set) { codeSet_ = set; }
  uint16_t GetPosition() const { return position_; }
  // Counts as the last build of each list found them.
  uint16_t GetCodeSetCount() const { return codeSetCount_; }
  uint16_t GetBrandCount() const { return brandCount_; }
  uint8_t GetDeviceTypeCount() const { return typeCount_; }

  // Caches. A failed info or count call leaves its cache as it was. Colour: the device-type list
  // is built once, the brand list for each device type, the code-set list for each type and brand.
  // Grey: every call builds its list into the one buffer (the other lists are gone) and sets the
  // list state, also when the copy failed; reads stay within what the copy wrote.
  void BuildDeviceTypeList();
  void BuildBrandList();
  void BuildCodeSetList();

  // Names and lookups. Names are compared exactly (case matters).
  bool GetDeviceTypeName(uint8_t type, std::string& name);
  bool GetBrandName(uint16_t brand, std::string& name);
  std::optional<std::string> GetBrandNameAt(int position);       // from 1
  std::optional<std::string> GetDeviceTypeNameAt(int position);  // from 1
  bool FindDeviceType(const std::string& name, uint8_t& type);
  void SelectDeviceTypeByName(const std::string& name);  // the type found, or 0
  bool FindBrand(const std::string& name, uint16_t& brand);
  void SelectBrandByName(const std::string& name);  // the brand found, or 0 (all brands)
  bool HasDeviceType(uint8_t type);
  // The code-set number at a position (from 1) of the code-set list; 0 for a position of 0 or less
  // or beyond the count of the last build (compared before the list is brought up to date), and
  // for a position the list does not hold.
  uint16_t GetCodeSet(int position);

  // Codes.
  bool CanSendKey(uint8_t key, uint8_t type, uint16_t set);
  // True with the full reference when the current code set holds the key; otherwise false with
  // words 0 to 3 set to 0x8000, 0, 0, 0 and words 4 to 7 left as they were.
  bool MakeCodeReference(uint8_t key, DatabaseCodeReference& record);
  // The reference for the test key that the step (0, 1, 2; above 2 counts as 0) selects.
  bool MakeTestCode(int step, DatabaseCodeReference& record);
  static const std::array<uint8_t, kTestKeysPerRow>& TestKeys(
      uint8_t type, CodeDatabaseKind kind = CodeDatabaseKind::Colour);
  // Fills code-set rows "brand - position" starting at the position moved by step (direction 2
  // forwards, else backwards, wrapping); rows beyond the brand's sets get the value 0. The current
  // code set becomes the first row's value.
  bool FormatCodeSet(int rowsWanted, int step, int direction, std::vector<CListModelEntry>& entries);

  // The engine's list operations.
  uint8_t GetDeviceTypeInfo(uint8_t& count, uint16_t& size) { return engine_.UdbGetDeviceTypeInfo(count, size); }
  uint8_t GetDeviceTypes(uint16_t& size, uint8_t* buffer) { return engine_.UdbGetDeviceTypes(size, buffer); }
  uint8_t GetKeyInfo(uint8_t type, uint8_t& count, uint16_t& size) { return engine_.UdbGetKeyInfo(type, count, size); }
  uint8_t GetKeys(uint8_t type, uint16_t& size, uint8_t* buffer) { return engine_.UdbGetKeys(type, size, buffer); }
  uint8_t GetBrandInfo(uint8_t type, uint16_t& count, uint16_t& size) { return engine_.UdbGetBrandInfo(type, count, size); }
  uint8_t GetBrands(uint8_t type, uint16_t& size, uint8_t* buffer) { return engine_.UdbGetBrands(type, size, buffer); }
  uint8_t GetCodeSetCount(uint8_t type, uint16_t brand, uint16_t& count) { return engine_.UdbGetCodeSetCount(type, brand, count); }
  uint8_t GetCodeSets(uint8_t type, uint16_t brand, uint16_t& count, uint16_t* buffer) { return engine_.UdbGetCodeSets(type, brand, count, buffer); }
  uint8_t GetCodeSetSize(uint8_t type, uint16_t set, uint16_t& size) { return engine_.UdbGetCodeSetSize(type, set, size); }
  uint8_t ReadCodeSet(uint8_t type, uint16_t set, uint16_t& size, uint8_t* buffer) { return engine_.UdbReadCodeSet(type, set, size, buffer); }

 private:
  // Frees the buffer and allocates one of the new size; the capacity is 0 when that fails.
  template <typename T>
  static void ResizeList(std::vector<T>& buffer, size_t& capacity, size_t size);
  // The n-th entry (from 1) of a cached list, or the entry with a number.
  bool TypeEntryAt(int position, uint8_t& type, std::string& name) const;
  bool BrandEntryAt(int position, uint16_t& brand, std::string& name) const;
  bool BrandCacheIsCurrent() const {
    return kind_ == CodeDatabaseKind::Grey ? listState_ == kListBrands
                                           : brandListExists_ && brandListType_ == type_;
  }
  // Before a lookup: the colour object brings its cache up to date, the grey one builds the list
  // only when the buffer holds another.
  void NeedList(ListState state);
  // Grey: frees the lists other than keep, and gives keep's buffer the recorded capacity, grown to
  // at least `bytes` (0 when the allocation fails).
  void GreyTakeBuffer(ListState keep, size_t bytes);

  UdbEngine& engine_;
  const CodeDatabaseKind kind_;
  ListState listState_ = kListEmpty;
  size_t greyCapacity_ = 0;
  uint8_t type_ = 0;
  uint16_t brand_ = 0;
  uint16_t codeSet_ = 0;
  uint16_t position_ = 0;

  bool codeSetListExists_ = false;
  uint8_t codeSetListType_ = 0;
  uint16_t codeSetListBrand_ = 0;
  std::vector<uint16_t> codeSetList_;
  size_t codeSetListCapacity_ = 0;  // in entries
  size_t codeSetListEntries_ = 0;   // entries the last copy wrote

  bool brandListExists_ = false;
  uint8_t brandListType_ = 0;
  std::vector<uint8_t> brandList_;
  size_t brandListCapacity_ = 0;
  size_t brandListSize_ = 0;

  bool typeListExists_ = false;
  std::vector<uint8_t> typeList_;
  size_t typeListCapacity_ = 0;
  size_t typeListSize_ = 0;

  uint16_t brandCount_ = 0;
  uint8_t typeCount_ = 0;
  uint16_t codeSetCount_ = 0;
  uint8_t lastResult_ = 0;
};

}  // namespace kestro::codedb
