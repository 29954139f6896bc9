#pragma once
// Writes packed code-database files from a small declared description, for tests and fuzzing.
//
// The file: a little-endian header (short layout: 16-bit offsets; long layout: 32-bit offsets),
// the device-type table {type byte, name, 0}, 16-byte device-type records, key lists, code-set
// indexes, brand code-set lists, brand entries, the brand-name and key-name tables {16-bit number,
// name, 0}, and last the code-set data (form byte, then the body, LZO1X-compressed or stored).
//
// Code-set records come from the encoders below: preset groups, and timing sets built from a
// timing table and per-key sequences of marks, gaps and a repeat start.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestro::codedb::gen {

// --- Preset-form records ---------------------------------------------------------------------

struct PresetEntry {
  uint8_t key = 0;
  std::vector<uint8_t> params;
};
struct PresetGroup {
  uint16_t format = 0;
  uint16_t frequency = 0;
  uint16_t once = 0;
  uint16_t repeat = 0;
  std::vector<PresetEntry> entries;
};
// Form byte 1, group count, then per group {key count, 0, format, frequency, once, repeat} and
// its entries {key, parameter bytes}.
std::vector<uint8_t> EncodePresetSet(const std::vector<PresetGroup>& groups);

// --- Timing-form records ---------------------------------------------------------------------

// One element of a code: a timing-table entry, a gap byte (command 0xB) or the start of the
// repeat part (command 0xA).
struct Item {
  enum Kind : uint8_t { Mark, Gap, Repeat } kind;
  uint8_t value;
};
inline Item Mark(uint8_t index) { return {Item::Mark, index}; }
inline Item Gap(uint8_t byte) { return {Item::Gap, byte}; }
inline Item RepeatStart() { return {Item::Repeat, 0}; }

enum class KeyTable { None, OneByte, TwoByte };

struct TimingCode {
  uint8_t key = 0;
  std::vector<Item> first;
  std::vector<Item> second;  // the toggle variant; empty for none
};

struct TimingSetDecl {
  uint8_t flags = 0;
  uint8_t carrier = 0;
  uint8_t leadOut = 0;
  std::vector<uint8_t> table;  // 1 to 4 or 7 to 15 entries (1-, 2- or 4-bit symbols)
  std::vector<Item> common;    // a common part before the codes, when not empty
  KeyTable keys = KeyTable::None;
  std::vector<TimingCode> codes;  // without a key table, code i carries key i + 1
};

// Form byte 0 and the body. Throws std::invalid_argument when the codes cannot be written so that
// they read back unambiguously (four 1 bits inside data, a key jump of more than 255 bytes).
std::vector<uint8_t> EncodeTimingSet(const TimingSetDecl& set);

// Writes a bit stream least significant bit first, for hand-made records.
class BitWriter {
 public:
  void Bits(uint32_t value, unsigned count);
  void Command(unsigned command) { Bits(0xF, 4); Bits(command, 4); }
  size_t size() const { return bits_.size(); }
  bool At(size_t i) const { return i < bits_.size() && bits_[i]; }
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<bool> bits_;
};

// The carrier period in ns that a timing record's carrier byte gives with flag bit 5 clear.
uint32_t PeriodNs(uint8_t carrier);
// The table byte (15.44 us units) whose converted word comes closest to the duration.
uint8_t TableByte(uint32_t micros, uint8_t carrier);

// Sets of the two protocols the sample database uses.
//
// NEC-style pulse distance, 38 kHz: leader 9000 us mark, 4500 us space; 32 bits (address,
// inverted address, command, inverted command, least significant bit first), each a 560 us mark
// and a 560 us (0) or 1690 us (1) space; a 560 us stop mark; a 40000 us gap. While held: the
// repeat frame 9000 us mark, 2250 us space, 560 us mark, one every 108000 us.
struct NecKey {
  uint8_t key;
  uint8_t address;
  uint8_t command;
};
// With common=true the leader is the set's common part.
std::vector<uint8_t> NecStyleSet(const std::vector<NecKey>& keys, KeyTable table, bool common);

// 12-bit pulse width, 40 kHz: a 2400 us mark and a 600 us space, then 7 command and 5 address
// bits, least significant bit first, each a 1200 us (1) or 600 us (0) mark, separated by 600 us
// spaces; the frame repeats every 45000 us, also the first time. With toggle the second variant
// of a key flips command bit 6.
struct PulseWidthKey {
  uint8_t key;
  uint8_t address;
  uint8_t command;
};
std::vector<uint8_t> PulseWidth12Set(const std::vector<PulseWidthKey>& keys, KeyTable table,
                                     bool toggle);

// --- Database files ----------------------------------------------------------------------------

struct KeyDecl {
  uint8_t key;
  uint16_t nameNumber;
};
struct BrandDecl {
  uint16_t brand;
  std::vector<uint16_t> sets;  // in list order
};
struct SetDecl {
  uint16_t number;
  std::vector<uint8_t> record;  // as read: form byte and body
};
struct TypeDecl {
  uint8_t number;
  std::string name;
  std::vector<KeyDecl> keys;
  std::vector<BrandDecl> brands;  // in file order
  std::vector<SetDecl> sets;      // written in ascending set order
};
struct DatabaseDecl {
  std::vector<std::pair<uint16_t, std::string>> brandNames;  // ascending
  std::vector<std::pair<uint16_t, std::string>> keyNames;    // ascending
  std::vector<TypeDecl> types;                               // numbers 1, 2, ... in order
  bool keyLists = true;
};

struct BuildOptions {
  enum class Layout { Short, Long } layout = Layout::Short;
  bool compressed = false;
  // Layout markers at bytes 2, 4 and 6.
  uint8_t byte2 = 1;
  uint8_t byte4 = 1;
  uint8_t byte6 = 0;
  // Filler bytes between the header and the tables.
  size_t padding = 0;
  static BuildOptions Short(bool compressed);
  // Long layout with every table beyond 64 KB.
  static BuildOptions Long(bool compressed);
};

struct BuiltDatabase {
  std::vector<uint8_t> bytes;
  uint64_t typeTable = 0, recordTable = 0, keyListBase = 0, indexBase = 0, brandSetListBase = 0,
           brandEntryBase = 0, brandNames = 0, keyNames = 0, dataBase = 0;
  // File offset of each set's stored data and its stored size, by (type, set).
  std::map<std::pair<uint8_t, uint16_t>, std::pair<uint64_t, uint16_t>> setData;
  // File offset of each type's record.
  uint64_t RecordOf(uint8_t type) const { return recordTable + (uint64_t{type} - 1) * 16; }
};

BuiltDatabase BuildDatabase(const DatabaseDecl& decl, const BuildOptions& options);

// LZO1X-999 compression with liblzo2.
std::vector<uint8_t> LzoCompress(const std::vector<uint8_t>& data);

}  // namespace kestro::codedb::gen
