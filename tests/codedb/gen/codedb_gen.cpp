/*
 * Encodes declared code sets and writes them, with their names and lists, into a complete database
 * image in the short or long layout. Timing sets pass through a bit stream of table symbols and
 * escaped commands, and a stream that could be misread is refused with std::invalid_argument.
 * BuildDatabase takes finished records, appends one table after another, and goes back to fill in
 * the per-type records and the header once the positions are known. It returns those positions
 * along with the bytes.
 */
#include "codedb_gen.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstdlib>

namespace kestro::codedb::gen {

namespace {

void PutLE16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutLE32(std::vector<uint8_t>& out, size_t at, uint64_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void AddLE16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void AddLE32(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Bits per table symbol. Sizes 5 and 6 are refused, like 0 and 16. A table of up to 15 entries has
// 14 as its highest index, so the 4-bit value 1111, which looks like an escape, is not an index.
unsigned WidthForTable(size_t n) {
  if (n == 1 || n == 2) return 1;
  if (n == 3 || n == 4) return 2;
  if (n >= 7 && n <= 15) return 4;
  throw std::invalid_argument("timing table size without a fixed symbol width");
}

}  // namespace

// --- Bits ------------------------------------------------------------------------------------

void BitWriter::Bits(uint32_t value, unsigned count) {
  // Lowest bit first: 0xB in four bits goes out as 1, 1, 0, 1.
  for (unsigned i = 0; i < count; ++i) bits_.push_back((value >> i) & 1);
}

std::vector<uint8_t> BitWriter::Bytes() const {
  // Ten bits take (10 + 7) / 8 = 2 bytes. The first bit of the stream is the lowest bit of the
  // first byte, and unused high bits at the end stay 0.
  std::vector<uint8_t> out((bits_.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits_.size(); ++i) {
    if (bits_[i]) out[i / 8] = static_cast<uint8_t>(out[i / 8] | (1u << (i % 8)));
  }
  return out;
}

// --- Presets ---------------------------------------------------------------------------------

std::vector<uint8_t> EncodePresetSet(const std::vector<PresetGroup>& groups) {
  // The leading 1 marks this form, where a timing set starts with 0; BuildDatabase keeps that byte
  // outside the compressed part. The counts of groups and entries are one byte, so neither may
  // pass 255.
  std::vector<uint8_t> out{1, static_cast<uint8_t>(groups.size())};
  for (const PresetGroup& g : groups) {
    out.push_back(static_cast<uint8_t>(g.entries.size()));
    out.push_back(0);
    AddLE16(out, g.format);
    AddLE16(out, g.frequency);
    AddLE16(out, g.once);
    AddLE16(out, g.repeat);
    for (const PresetEntry& e : g.entries) {
      out.push_back(e.key);
      out.insert(out.end(), e.params.begin(), e.params.end());
    }
  }
  return out;
}

// --- Timing sets -----------------------------------------------------------------------------

namespace {

struct SymbolAt {
  size_t bit;
  unsigned value;
  bool padding;
};

// Writes symbols and commands into one bit stream. A command is announced by four 1 bits, so the
// position of each symbol is kept and Check runs at the end, when the bits behind a symbol are
// known too, to prove that the data does not imitate a command.
class StreamBuilder {
 public:
  explicit StreamBuilder(unsigned width) : width_(width) {}

  void Items(const std::vector<Item>& items) {
    for (const Item& item : items) {
      switch (item.kind) {
        case Item::Mark: Symbol(item.value, false); break;
        case Item::Gap:
          Command(0xB);
          writer_.Bits(item.value, 8);
          break;
        case Item::Repeat: Command(0xA); break;
      }
    }
  }
  // Returns the position of the command's escape.
  size_t Command(unsigned command) {
    // A zero symbol right before an escape is held back and dropped by any command but 0xE;
    // a second zero in front of the escape keeps the real one.
    if (lastWasZero_) Symbol(0, true);
    // Taken after the padding, so the returned position is the escape itself; key offsets and the
    // toggle search depend on that.
    const size_t at = writer_.size();
    writer_.Command(command);
    lastWasZero_ = false;
    return at;
  }
  const BitWriter& writer() const { return writer_; }

  void Check() const {
    auto ones = [this](size_t at) {
      for (size_t i = 0; i < 4; ++i) {
        if (!writer_.At(at + i)) return false;
      }
      return true;
    };
    // In width 2 the symbols 2, 3, 1 give the bits 01 11 10, with four 1 bits from the second bit
    // on, and are refused. So is a 2 right before an escape, because its 1 bit joins the escape's
    // four. After a real zero the next symbol position is tested as well; after a padding zero an
    // escape is expected there.
    for (const SymbolAt& s : symbols_) {
      bool bad = ones(s.bit);
      if (s.value != 0) {
        for (unsigned j = 1; j < width_; ++j) bad = bad || ones(s.bit + j);
      } else if (!s.padding) {
        bad = bad || ones(s.bit + width_);
      }
      if (bad) throw std::invalid_argument("timing stream: four 1 bits inside data");
    }
  }

 private:
  void Symbol(unsigned value, bool padding) {
    if (value >= (1u << width_)) throw std::invalid_argument("timing stream: symbol too wide");
    symbols_.push_back({writer_.size(), value, padding});
    writer_.Bits(value, width_);
    lastWasZero_ = value == 0;
  }

  unsigned width_;
  BitWriter writer_;
  std::vector<SymbolAt> symbols_;
  bool lastWasZero_ = false;
};

}  // namespace

// The stream is encoded first, since the key table in front of it needs the start positions of the
// codes. The output is six header bytes, the timing table, an optional key table with its entry
// count, and the stream.
std::vector<uint8_t> EncodeTimingSet(const TimingSetDecl& set) {
  const unsigned width = WidthForTable(set.table.size());
  StreamBuilder stream(width);
  if (!set.common.empty()) {
    stream.Command(1);
    stream.Items(set.common);
    stream.Command(0);
  }
  struct Start {
    uint8_t key;
    size_t bit;
    size_t second;
    bool toggled;
  };
  std::vector<Start> starts;
  for (size_t i = 0; i < set.codes.size(); ++i) {
    const TimingCode& code = set.codes[i];
    if (set.keys == KeyTable::None && code.key != i + 1) {
      throw std::invalid_argument("without a key table code i carries key i + 1");
    }
    Start start{code.key, 0, 0, !code.second.empty()};
    start.bit = stream.Command(2);
    stream.Items(code.first);
    if (start.toggled) {
      start.second = stream.Command(2);
      stream.Items(code.second);
    }
    starts.push_back(start);
  }
  stream.Command(0xD);
  stream.Check();

  const BitWriter& bits = stream.writer();
  // The second variant is found by sliding to the next escape with command 2 or 3.
  for (const Start& s : starts) {
    if (!s.toggled) continue;
    // Steps bit by bit from just behind the first variant's own escape, without regard to symbol
    // borders. A window of 0x2F is four 1 bits and command 2, so a Gap(0x2F) in the first variant
    // would already match and is refused.
    for (size_t at = s.bit + 1; at < s.second; ++at) {
      unsigned w = 0;
      for (unsigned i = 0; i < 8; ++i) w |= unsigned{bits.At(at + i)} << i;
      if (w == 0x2F || w == 0x3F) throw std::invalid_argument("toggle variant found too early");
    }
  }

  std::vector<uint8_t> keyTable;
  uint8_t b2 = static_cast<uint8_t>(set.table.size());
  if (set.keys == KeyTable::OneByte) {
    b2 |= 0x40;
    for (const Start& s : starts) {
      keyTable.push_back(s.key);
      // The second variant is a start of its own in the stream, so a toggled code takes two
      // entries with the same key.
      if (s.toggled) keyTable.push_back(s.key);
    }
  } else if (set.keys == KeyTable::TwoByte) {
    b2 |= 0x60;
    size_t previous = 0;
    for (const Start& s : starts) {
      // Entries hold the jump in whole bytes from the start of the previous code, the first one
      // from the start of the stream: codes at bits 8 and 500 lie in bytes 1 and 62 and store 1
      // and 61. The bit within the byte is not stored.
      const size_t byte = s.bit / 8;
      if (byte < previous || byte - previous > 255) {
        throw std::invalid_argument("key jump does not fit its offset byte");
      }
      keyTable.push_back(s.key);
      keyTable.push_back(static_cast<uint8_t>(byte - previous));
      previous = byte;
    }
  }
  std::vector<uint8_t> out{0, 0, set.flags, b2, set.carrier, set.leadOut};
  out.insert(out.end(), set.table.begin(), set.table.end());
  if (set.keys != KeyTable::None) {
    const size_t entries = set.keys == KeyTable::TwoByte ? keyTable.size() / 2 : keyTable.size();
    if (entries > 255) throw std::invalid_argument("too many key entries");
    out.push_back(static_cast<uint8_t>(entries));
    out.insert(out.end(), keyTable.begin(), keyTable.end());
  }
  const std::vector<uint8_t> s = bits.Bytes();
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Both divisions drop their remainder, so their order counts: 106 gives 1000 * 106 / 965 = 109,
// then 109 * 965 / 4 = 26296 ns, while cancelling the 965 would give 26500. A carrier of 0 gives
// period 0, by which TableByte would divide.
uint32_t PeriodNs(uint8_t carrier) {
  const uint32_t word = 1000u * carrier / 965u;
  return word * 965u / 4u;
}

uint8_t TableByte(uint32_t micros, uint8_t carrier) {
  const uint64_t p = PeriodNs(carrier);
  const int64_t target = int64_t{micros} * 1000;
  uint8_t best = 1;
  int64_t bestError = INT64_MAX;
  // A candidate is cut to whole carrier periods before it is compared. For 560 us at carrier 106,
  // 36 x 15440 ns holds 21 periods of 26296 ns, or 552216 ns; 37 holds 21 as well, and the strict
  // comparison keeps the smaller byte.
  for (unsigned v = 1; v < 256; ++v) {
    const int64_t got = static_cast<int64_t>((uint64_t{v} * 15440 / p) * p);
    const int64_t error = std::llabs(got - target);
    if (error < bestError) {
      bestError = error;
      best = static_cast<uint8_t>(v);
    }
  }
  return best;
}

namespace {

constexpr uint8_t kNecCarrier = 106;    // frequency word 109: 26.296 us, 38.0 kHz
constexpr uint8_t kPulseCarrier = 101;  // frequency word 104: 25.090 us, 39.9 kHz
constexpr uint8_t kScaled = 0x10;       // table bytes are 15.44 us units

}  // namespace

std::vector<uint8_t> NecStyleSet(const std::vector<NecKey>& keys, KeyTable table, bool common) {
  TimingSetDecl set;
  set.flags = kScaled;  // gaps in 500 us / 4 ms units; the lead-out is the repeat frame length
  set.carrier = kNecCarrier;
  set.leadOut = 0x80 | 27;  // 27 x 4 ms = 108 ms
  set.table = {TableByte(560, kNecCarrier), TableByte(1690, kNecCarrier),
               TableByte(2250, kNecCarrier)};
  const std::vector<Item> leader{Gap(18), Gap(9)};  // 9000 us, 4500 us
  if (common) set.common = leader;
  set.keys = table;
  for (const NecKey& k : keys) {
    TimingCode code;
    code.key = k.key;
    if (!common) code.first = leader;
    const uint8_t bytes[4] = {k.address, static_cast<uint8_t>(~k.address), k.command,
                              static_cast<uint8_t>(~k.command)};
    // The bytes go lowest bit first, a bit being a short mark and a space whose length carries the
    // value. The complements follow their bytes: address 0x04 is followed by 0xFB.
    for (uint8_t byte : bytes) {
      for (int i = 0; i < 8; ++i) {
        code.first.push_back(Mark(0));
        code.first.push_back(Mark((byte >> i) & 1 ? 1 : 0));
      }
    }
    // The last space needs a closing mark. Ending on symbol 0 also suits the stream: the 2 further
    // down could not stand right before an escape, so a 0 follows it too.
    code.first.push_back(Mark(0));
    code.first.push_back(Gap(80));  // 40 ms
    code.first.push_back(RepeatStart());
    code.first.push_back(Gap(18));
    code.first.push_back(Mark(2));
    code.first.push_back(Mark(0));
    set.codes.push_back(code);
  }
  return EncodeTimingSet(set);
}

std::vector<uint8_t> PulseWidth12Set(const std::vector<PulseWidthKey>& keys, KeyTable table,
                                     bool toggle) {
  TimingSetDecl set;
  set.flags = toggle ? kScaled | 0x02 : kScaled;  // bit 1: the set toggles
  set.carrier = kPulseCarrier;
  set.leadOut = 90;  // 90 x 500 us = 45 ms, the frame length
  set.table = {TableByte(600, kPulseCarrier), TableByte(1200, kPulseCarrier),
               TableByte(2400, kPulseCarrier)};
  set.keys = table;
  auto frame = [](uint8_t address, uint8_t command) {
    std::vector<Item> items{Mark(2), Mark(0)};
    // Seven command bits lie below five address bits: address 1 and command 0x15 give 0x95.
    const unsigned bits = (command & 0x7Fu) | ((address & 0x1Fu) << 7);
    for (int i = 0; i < 12; ++i) {
      items.push_back(Mark((bits >> i) & 1 ? 1 : 0));
      if (i < 11) items.push_back(Mark(0));
    }
    return items;
  };
  for (const PulseWidthKey& k : keys) {
    TimingCode code;
    code.key = k.key;
    code.first = frame(k.address, k.command);
    // Bit 6 is the highest command bit the frame sends, so the second variant of 0x15 carries
    // 0x55.
    if (toggle) code.second = frame(k.address, k.command ^ 0x40);
    set.codes.push_back(code);
  }
  return EncodeTimingSet(set);
}

// --- Database files --------------------------------------------------------------------------

BuildOptions BuildOptions::Short(bool compressed) {
  BuildOptions o;
  o.compressed = compressed;
  return o;
}

BuildOptions BuildOptions::Long(bool compressed) {
  BuildOptions o;
  o.layout = Layout::Long;
  o.compressed = compressed;
  o.byte2 = 1;
  o.byte4 = 0;
  o.byte6 = 2;
  // Moves the tables past 65535, so that their positions need the 32-bit fields of this layout;
  // the short layout would refuse them.
  o.padding = 70000;
  return o;
}

std::vector<uint8_t> LzoCompress(const std::vector<uint8_t>& data) {
  static const int init = lzo_init();
  if (init != LZO_E_OK) throw std::runtime_error("lzo_init failed");
  // LZO is not told the size of the buffer, so it must hold the worst case of data that grows:
  // 1600 bytes get 1600 + 100 + 67 = 1767. length comes back as the true size.
  std::vector<uint8_t> out(data.size() + data.size() / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
  lzo_uint length = out.size();
  if (lzo1x_999_compress(data.data(), data.size(), out.data(), &length, work.data()) != LZO_E_OK) {
    throw std::runtime_error("lzo1x_999_compress failed");
  }
  out.resize(length);
  return out;
}

BuiltDatabase BuildDatabase(const DatabaseDecl& decl, const BuildOptions& options) {
  const bool longLayout = options.layout == BuildOptions::Layout::Long;
  BuiltDatabase db;
  std::vector<uint8_t>& out = db.bytes;
  // The header is written last, but its bytes are reserved now: the final fields end at 56 + 4 =
  // 60 and 40 + 2 = 42.
  out.assign(longLayout ? 60 : 42, 0);
  out.insert(out.end(), options.padding, 0xA5);

  auto nameOf = [](const std::vector<std::pair<uint16_t, std::string>>& table, uint16_t n) {
    for (const auto& e : table) {
      if (e.first == n) return e.second;
    }
    return std::string();
  };

  const size_t types = decl.types.size();
  db.typeTable = out.size();
  for (const TypeDecl& t : decl.types) {
    out.push_back(t.number);
    out.insert(out.end(), t.name.begin(), t.name.end());
    out.push_back(0);
  }
  const size_t typeTableSize = out.size() - db.typeTable;

  db.recordTable = out.size();
  // Sixteen bytes per type are set aside here and filled after the data, when the list offsets are
  // known.
  out.insert(out.end(), types * 16, 0);

  std::vector<size_t> keyListOffset(types), indexOffset(types), brandOffset(types);
  std::vector<std::vector<size_t>> brandListOffset(types);
  std::vector<std::vector<SetDecl>> sortedSets(types);
  std::vector<std::vector<size_t>> indexEntryAt(types);

  db.keyListBase = out.size();
  for (size_t t = 0; t < types; ++t) {
    // Kept relative to the table's base, so that it can fit a 16-bit field even when padding moves
    // the table far into the file.
    keyListOffset[t] = out.size() - db.keyListBase;
    for (const KeyDecl& k : decl.types[t].keys) {
      out.push_back(k.key);
      out.push_back(0);
      AddLE16(out, k.nameNumber);
    }
  }
  db.indexBase = out.size();
  for (size_t t = 0; t < types; ++t) {
    indexOffset[t] = out.size() - db.indexBase;
    sortedSets[t] = decl.types[t].sets;
    // The index is sorted by set number on a copy; a brand's own list further down keeps the
    // declared order.
    std::sort(sortedSets[t].begin(), sortedSets[t].end(),
              [](const SetDecl& a, const SetDecl& b) { return a.number < b.number; });
    for (const SetDecl& s : sortedSets[t]) {
      // An entry is the number, a 4-byte offset and a 2-byte size; the last two stay 0 until the
      // set is written, and this position leads back to them.
      indexEntryAt[t].push_back(out.size());
      AddLE16(out, s.number);
      AddLE32(out, 0);
      AddLE16(out, 0);
    }
  }
  db.brandSetListBase = out.size();
  for (size_t t = 0; t < types; ++t) {
    for (const BrandDecl& b : decl.types[t].brands) {
      brandListOffset[t].push_back(out.size() - db.brandSetListBase);
      for (uint16_t s : b.sets) AddLE16(out, s);
    }
  }
  db.brandEntryBase = out.size();
  for (size_t t = 0; t < types; ++t) {
    brandOffset[t] = out.size() - db.brandEntryBase;
    const auto& brands = decl.types[t].brands;
    for (size_t b = 0; b < brands.size(); ++b) {
      AddLE16(out, brands[b].brand);
      AddLE16(out, static_cast<uint32_t>(brands[b].sets.size()));
      AddLE32(out, brandListOffset[t][b]);
    }
  }
  db.brandNames = out.size();
  for (const auto& [number, name] : decl.brandNames) {
    AddLE16(out, number);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
  }
  db.keyNames = out.size();
  for (const auto& [number, name] : decl.keyNames) {
    AddLE16(out, number);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
  }
  db.dataBase = out.size();
  size_t largest = 0;
  for (size_t t = 0; t < types; ++t) {
    for (size_t i = 0; i < sortedSets[t].size(); ++i) {
      const std::vector<uint8_t>& record = sortedSets[t][i].record;
      if (record.empty()) throw std::invalid_argument("a code set needs its form byte");
      const std::vector<uint8_t> body(record.begin() + 1, record.end());
      largest = std::max(largest, body.size());
      // The form byte stays in front uncompressed, so it can be read without unpacking. It counts
      // towards the stored size but not towards largest.
      std::vector<uint8_t> stored{record[0]};
      const std::vector<uint8_t> data = options.compressed ? LzoCompress(body) : body;
      stored.insert(stored.end(), data.begin(), data.end());
      if (stored.size() > 0xFFFF) throw std::invalid_argument("code set too large");
      const size_t at = out.size();
      db.setData[{decl.types[t].number, sortedSets[t][i].number}] = {at, static_cast<uint16_t>(stored.size())};
      PutLE32(out, indexEntryAt[t][i] + 2, at - db.dataBase);
      PutLE16(out, indexEntryAt[t][i] + 6, static_cast<uint32_t>(stored.size()));
      out.insert(out.end(), stored.begin(), stored.end());
    }
  }

  for (size_t t = 0; t < types; ++t) {
    const TypeDecl& type = decl.types[t];
    size_t keyListSize = 0;
    // Size of the list with its names filled in: two number bytes and the closing zero make 3, so
    // Arvona takes 9 bytes in a brand list.
    for (const KeyDecl& k : type.keys) keyListSize += 3 + nameOf(decl.keyNames, k.nameNumber).size();
    size_t brandListSize = 0;
    for (const BrandDecl& b : type.brands) brandListSize += 3 + nameOf(decl.brandNames, b.brand).size();
    const size_t r = db.recordTable + t * 16;
    if (keyListOffset[t] > 0xFFFF || brandOffset[t] > 0xFFFF || indexOffset[t] > 0xFFFF) {
      throw std::invalid_argument("type lists too large");
    }
    PutLE16(out, r, static_cast<uint32_t>(keyListOffset[t]));
    out[r + 2] = static_cast<uint8_t>(type.keys.size());
    PutLE16(out, r + 4, static_cast<uint32_t>(keyListSize));
    PutLE16(out, r + 6, static_cast<uint32_t>(brandOffset[t]));
    PutLE16(out, r + 8, static_cast<uint32_t>(type.brands.size()));
    PutLE16(out, r + 10, static_cast<uint32_t>(brandListSize));
    PutLE16(out, r + 12, static_cast<uint32_t>(type.sets.size()));
    PutLE16(out, r + 14, static_cast<uint32_t>(indexOffset[t]));
  }

  out[0] = 0;
  // The flag is inverted: 0 stands for compressed, 1 for stored.
  out[1] = options.compressed ? 0 : 1;
  out[2] = options.byte2;
  out[4] = options.byte4;
  out[6] = options.byte6;
  size_t brandWord = 0;
  // Counts brand entries over the types, so a brand found in two types adds 2.
  for (const TypeDecl& t : decl.types) brandWord += t.brands.size();
  if (longLayout) {
    PutLE32(out, 14, db.typeTable);
    out[18] = static_cast<uint8_t>(types);
    PutLE16(out, 20, static_cast<uint32_t>(typeTableSize));
    PutLE32(out, 22, db.brandNames);
    PutLE16(out, 26, static_cast<uint32_t>(brandWord));
    PutLE32(out, 28, db.keyNames);
    PutLE16(out, 32, decl.keyLists ? 1 : 0);
    PutLE32(out, 34, db.recordTable);
    PutLE32(out, 38, db.keyListBase);
    PutLE32(out, 42, db.dataBase);
    PutLE16(out, 46, static_cast<uint32_t>(largest));
    PutLE32(out, 48, db.indexBase);
    PutLE32(out, 52, db.brandSetListBase);
    PutLE32(out, 56, db.brandEntryBase);
  } else {
    // dataBase is left out of this check because its field is 32 bits wide in the short layout
    // too.
    for (uint64_t v : {db.typeTable, db.brandNames, db.keyNames, db.recordTable, db.keyListBase,
                       db.indexBase, db.brandSetListBase, db.brandEntryBase}) {
      if (v > 0xFFFF) throw std::invalid_argument("short layout: a table lies beyond 64 KB");
    }
    PutLE16(out, 12, static_cast<uint32_t>(db.typeTable));
    out[14] = static_cast<uint8_t>(types);
    PutLE16(out, 16, static_cast<uint32_t>(typeTableSize));
    PutLE16(out, 18, static_cast<uint32_t>(db.brandNames));
    PutLE16(out, 20, static_cast<uint32_t>(brandWord));
    PutLE16(out, 22, static_cast<uint32_t>(db.keyNames));
    PutLE16(out, 24, decl.keyLists ? 1 : 0);
    PutLE16(out, 26, static_cast<uint32_t>(db.recordTable));
    PutLE16(out, 28, static_cast<uint32_t>(db.keyListBase));
    PutLE32(out, 30, db.dataBase);
    PutLE16(out, 34, static_cast<uint32_t>(largest));
    PutLE16(out, 36, static_cast<uint32_t>(db.indexBase));
    PutLE16(out, 38, static_cast<uint32_t>(db.brandSetListBase));
    PutLE16(out, 40, static_cast<uint32_t>(db.brandEntryBase));
  }
  return db;
}

}  // namespace kestro::codedb::gen
