// Key checks and the expansion of code-set records into IR code records.
//
// A timing record's body: byte 1 flags, byte 2 table size n (bits 0-4) and key-table bits, byte 3
// carrier, byte 4 lead-out, then the timing table T[0..n-1], the key table (or a skipped block) and
// the bit stream S, read least significant bit first. The stream mixes data symbols (1, 2 or 4 bits,
// indexing T) with commands, each an escape of four 1 bits and a command nibble.

#include <array>
#include <cstring>

#include "kestro/codedb/udb_engine.h"
#include "kestro/common/bytes.h"

namespace kestro::codedb {

namespace {

enum class State { Start, Common, AfterCommon, Other, Seeking, Wanted, Stop };
enum class Part { Once, Repeat };

// Symbol classes; 0 stands for a class that the table size leaves undefined.
constexpr uint8_t kClassUndefined = 0;

uint8_t SymbolClassFromSize(unsigned n) {
  if (n == 1 || n == 2) return 0x4F;
  if (n == 3 || n == 4) return 0x5F;
  if (n == 5 || n == 6) return 0x6F;
  if (n >= 7 && n <= 15) return 0x7F;
  return kClassUndefined;
}

unsigned SymbolWidth(uint8_t cls, unsigned w) {
  switch (cls) {
    case 0x4F: return 1;
    case 0x5F: return 2;
    case 0x6F: return (w & 3) == 3 ? 4 : 2;
    case 0x7F: return 4;
    default: return 0;
  }
}

unsigned SymbolIndex(uint8_t cls, unsigned s, unsigned w) {
  if (cls == 0x6F && (w & 3) == 3) return ((s >> 2) & 3) + 3;
  return s;
}

class TimingDecoder {
 public:
  TimingDecoder(const UdbVariant& variant, bool toggleFlag, const uint8_t* body, size_t length)
      : variant_(variant), toggleFlag_(toggleFlag), body_(body), length_(length) {}

  uint8_t Run(uint8_t key, std::vector<uint16_t>& record);

 private:
  // The window: the next 8 stream bits at the read position; bits past the body read as 0.
  unsigned W() const {
    unsigned w = 0;
    const size_t byte = pos_ / 8;
    const unsigned shift = pos_ % 8;
    if (byte < streamLength_) w = stream_[byte];
    if (byte + 1 < streamLength_) w |= unsigned{stream_[byte + 1]} << 8;
    return (w >> shift) & 0xFF;
  }
  bool PastEnd() const { return pos_ / 8 >= streamLength_; }
  void Consume(size_t bits) { pos_ += bits; }
  // Slides bit by bit until the condition holds or the stream ends.
  template <typename Pred>
  void SlideUntil(Pred pred) {
    while (!PastEnd() && !pred(W())) ++pos_;
  }

  bool AddsWords() const { return q_ == State::Common || q_ == State::Wanted; }
  void Fail() {
    r_ = kUdbNoKey;
    q_ = State::Stop;
  }
  bool Emit(uint32_t word);
  bool NeedPeriod() {
    if (period_ == 0) Fail();
    return period_ != 0;
  }
  uint16_t Pulse() const;
  bool MarkValue(unsigned index, uint16_t& word);
  bool GapValue(uint8_t g, uint16_t& word);
  void EmitMark(unsigned index);
  void EmitGap(uint8_t g);
  void EmitLeadOut();
  uint8_t KeyAtIndex(unsigned count) const;
  bool FindKeyOffset(uint8_t key, size_t& offset) const;

  const UdbVariant& variant_;
  const bool toggleFlag_;
  const uint8_t* body_;
  size_t length_;
  uint8_t flags_ = 0;
  uint8_t cls_ = 0;
  unsigned n_ = 0;
  bool toggles_ = false;
  uint32_t period_ = 0;     // ns
  uint64_t frequency4_ = 0; // the frequency term times 4
  const uint8_t* keyTable_ = nullptr;
  unsigned keyCount_ = 0;
  unsigned keyEntrySize_ = 0;
  const uint8_t* stream_ = nullptr;
  size_t streamLength_ = 0;
  size_t pos_ = 0;
  uint8_t k_ = kClassUndefined;
  State q_ = State::Start;
  uint8_t r_ = kUdbNoKey;
  Part part_ = Part::Once;
  uint32_t once_ = 0;
  uint32_t repeat_ = 0;
  size_t index_ = 4;
  bool z_ = false;
  std::array<uint16_t, kUdbRecordWords> words_{};
};

bool TimingDecoder::Emit(uint32_t word) {
  if (index_ >= words_.size()) {
    Fail();
    return false;
  }
  words_[index_++] = static_cast<uint16_t>(word);
  (part_ == Part::Once ? once_ : repeat_) += 1;
  return true;
}

uint16_t TimingDecoder::Pulse() const {
  // Rounded to the nearest period, halves up: (F / P + 1/2) with F kept as 4F.
  const uint64_t p4 = uint64_t{period_} * 4;
  return static_cast<uint16_t>((frequency4_ + p4 / 2) / p4);
}

bool TimingDecoder::MarkValue(unsigned index, uint16_t& word) {
  // An index past the timing table names no duration.
  if (index >= n_) {
    Fail();
    return false;
  }
  const unsigned v = body_[5 + index];
  if (!(flags_ & 0x10)) {
    word = static_cast<uint16_t>(v);
    return true;
  }
  if (!NeedPeriod()) return false;
  const uint64_t unit = cls_ == 0x80 ? 30880 : 15440;
  word = static_cast<uint16_t>(uint64_t{v} * unit / period_);
  return true;
}

bool TimingDecoder::GapValue(uint8_t g, uint16_t& word) {
  const uint64_t u = g & 0x7F;
  const bool longUnit = g & 0x80;
  if ((flags_ & 0x08) && cls_ == 0x40) {
    word = static_cast<uint16_t>(u * (longUnit ? 64 : 4));
    return true;
  }
  if (!NeedPeriod()) return false;
  uint64_t unit;
  if (flags_ & 0x08) {
    unit = longUnit ? 3952640 : 494080;
  } else {
    unit = longUnit ? 4000000 : 500000;
  }
  word = static_cast<uint16_t>(u * unit / period_);
  return true;
}

void TimingDecoder::EmitMark(unsigned index) {
  if (!AddsWords()) return;
  if (cls_ == 0x80) {
    if (!NeedPeriod() || !Emit(Pulse())) return;
  }
  if (!(flags_ & 0x01)) {
    uint16_t word = 0;
    if (MarkValue(index, word)) Emit(word);
  }
}

void TimingDecoder::EmitGap(uint8_t g) {
  if (cls_ == 0x80) {
    if (!NeedPeriod() || !Emit(Pulse())) return;
  }
  uint16_t word = 0;
  if (GapValue(g, word)) Emit(word);
}

void TimingDecoder::EmitLeadOut() {
  if (cls_ == 0x80) {
    if (!NeedPeriod() || !Emit(Pulse())) return;
  }
  uint16_t gap = 0;
  if (!GapValue(body_[4], gap)) return;
  if (part_ == Part::Once) {
    once_ += 1;
    repeat_ = once_;
    once_ = 0;
  } else {
    repeat_ += 1;
  }
  int64_t g = gap;
  if (!(flags_ & 0x04)) {
    // The value is the length of the whole repeat frame: the closing gap is what is left of it.
    for (size_t i = index_ - (repeat_ - 1); i < index_; ++i) g -= words_[i];
    // A frame shorter than its own words has no closing gap to give.
    if (g < 0) {
      Fail();
      return;
    }
  }
  if (index_ >= words_.size()) {
    Fail();
    return;
  }
  words_[index_] = static_cast<uint16_t>(g);
}

uint8_t TimingDecoder::KeyAtIndex(unsigned count) const {
  if (count == 0 || count > keyCount_) return 0;
  return keyTable_[(count - 1) * keyEntrySize_];
}

bool TimingDecoder::FindKeyOffset(uint8_t key, size_t& offset) const {
  size_t sum = 0;
  for (unsigned i = 0; i < keyCount_; ++i) {
    const uint8_t* e = keyTable_ + i * keyEntrySize_;
    sum += e[1];
    if (e[0] == key) {
      offset = sum;
      return true;
    }
  }
  return false;
}

uint8_t TimingDecoder::Run(uint8_t key, std::vector<uint16_t>& record) {
  if (length_ < 5) return kUdbNoKey;
  flags_ = body_[1];
  cls_ = flags_ & 0xC0;
  n_ = body_[2] & 0x1F;
  toggles_ = variant_.toggles && (flags_ & 0x02);
  const uint8_t c = body_[3];
  uint32_t frequencyWord;
  if (!(flags_ & 0x20)) {
    frequencyWord = 1000u * c / 965u;
    frequency4_ = uint64_t{c} * 1000;
  } else {
    frequencyWord = (cls_ == 0x40) ? c : (cls_ == 0x80) ? 13 : 1;
    frequency4_ = uint64_t{c} * 965;
  }
  period_ = frequencyWord * 965u / 4u;

  // Locate the key table (or the skipped block) and the stream.
  size_t at = 5 + size_t{n_};
  if (at > length_) return kUdbNoKey;
  const uint8_t b2 = body_[2];
  if (b2 & 0x40) {
    if (at >= length_) return kUdbNoKey;
    keyCount_ = body_[at];
    keyEntrySize_ = (b2 & 0x20) ? 2 : 1;
    keyTable_ = body_ + at + 1;
    at += 1 + size_t{keyCount_} * keyEntrySize_;
  } else if (b2 & 0x20) {
    if (at >= length_) return kUdbNoKey;
    at += 1 + size_t{body_[at]};
  }
  if (at > length_) return kUdbNoKey;
  stream_ = body_ + at;
  streamLength_ = length_ - at;

  words_.fill(0);
  words_[0] = cls_ == 0x80 ? 0x0100 : 0x0000;
  words_[1] = static_cast<uint16_t>(frequencyWord);
  k_ = SymbolClassFromSize(n_);
  const bool hasKeyTable = b2 & 0x40;
  const bool twoByteKeys = hasKeyTable && (b2 & 0x20);
  unsigned count = 0;

  while (q_ != State::Stop) {
    const unsigned w = W();
    if ((w & 0x0F) == 0x0F) {
      // An escape: a command follows.
      if (q_ == State::Seeking) {
        SlideUntil([](unsigned x) { return ((x >> 4) & 0xF) == 2 || ((x >> 4) & 0xF) == 3; });
        if (toggles_ && toggleFlag_) {
          Consume(1);
          SlideUntil([](unsigned x) { return x == 0x2F || x == 0x3F; });
        }
      }
      Consume(4);
      const unsigned command = W() & 0x0F;
      switch (command) {
        case 0x0:
          q_ = State::AfterCommon;
          Consume(4);
          break;
        case 0x1:
          q_ = State::Common;
          Consume(4);
          break;
        case 0x2:
        case 0x3:
          if (r_ == kUdbOk) {
            q_ = State::Stop;  // the wanted code has ended
            break;
          }
          ++count;
          if (!hasKeyTable) {
            if (count == key) {
              q_ = State::Wanted;
              r_ = kUdbOk;
            }
            Consume(4);
          } else if (!twoByteKeys) {
            if (KeyAtIndex(count) == key) {
              if (toggles_ && toggleFlag_) {
                Consume(1);
                SlideUntil([](unsigned x) { return x == 0x2F || x == 0x3F; });
                Consume(4);
              }
              q_ = State::Wanted;
              r_ = kUdbOk;
            } else {
              q_ = State::Other;
            }
            Consume(4);
          } else if (q_ == State::Seeking) {
            q_ = State::Wanted;
            r_ = kUdbOk;
            Consume(4);
          } else {
            size_t offset = 0;
            if (!FindKeyOffset(key, offset)) {
              r_ = kUdbNoKey;
              q_ = State::Stop;
            } else {
              pos_ = offset * 8;
              q_ = State::Seeking;
            }
          }
          break;
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7:
          k_ = static_cast<uint8_t>(0x4F + (command - 4) * 0x10);
          Consume(4);
          break;
        case 0xA:
          if (AddsWords()) part_ = Part::Repeat;
          Consume(4);
          break;
        case 0xB:
          if (AddsWords()) {
            Consume(4);
            EmitGap(static_cast<uint8_t>(W()));
            Consume(4);
          } else {
            Consume(8);
          }
          Consume(4);
          break;
        case 0xD:
          q_ = State::Stop;
          break;
        case 0xE: {
          // A data nibble of four 1 bits.
          if (z_) EmitMark(0);
          unsigned window = W() | 0x0F;
          const unsigned width = SymbolWidth(k_, window);
          if (width == 0) {
            Fail();
            break;
          }
          for (unsigned i = 0; i < 4 / width && q_ != State::Stop; ++i) {
            EmitMark(SymbolIndex(k_, window & ((1u << width) - 1), window));
            window >>= width;
            Consume(width);
          }
          break;
        }
        default:
          // 8, 9, 0xC, 0xF: the command nibble is read again in the next pass.
          break;
      }
      z_ = false;
    } else {
      // A data symbol.
      z_ = false;
      unsigned width = SymbolWidth(k_, w);
      // Without a symbol class nothing can be read: stop instead of making no progress.
      if (width == 0) {
        Fail();
        break;
      }
      const unsigned v = SymbolIndex(k_, w & ((1u << width) - 1), w);
      if (v == 0) {
        if (((w >> width) & 0xF) == 0xF) {
          z_ = true;  // held back: a command 0xE emits it, any other command drops it
        } else {
          EmitMark(0);
        }
        Consume(width);
      } else {
        EmitMark(v);
        unsigned j = 0;
        for (unsigned t = 1; t < width; ++t) {
          if (((w >> t) & 0xF) == 0xF) {
            j = t;
            break;
          }
        }
        if (j == 0) {
          Consume(width);
        } else if (q_ == State::Seeking) {
          Consume(j);
        } else {
          Consume(width + 4);
          width = SymbolWidth(k_, W());
          for (unsigned i = 0; i < (4 - j) / width && q_ != State::Stop; ++i) {
            const unsigned x = W();
            EmitMark(SymbolIndex(k_, x & ((1u << width) - 1), x));
            Consume(width);
          }
        }
      }
    }
    // After every pass: a stream read past the body's end, or a code grown to the limit, fails.
    if (PastEnd() || once_ + repeat_ >= variant_.wordLimit) Fail();
  }

  if (r_ != kUdbOk) return r_;
  if (body_[4] & 0x7F) {
    EmitLeadOut();
  } else if (index_ < words_.size()) {
    (part_ == Part::Once ? once_ : repeat_) += 1;
    words_[index_] = 0;
  } else {
    Fail();
  }
  if (r_ != kUdbOk) return r_;
  once_ /= 2;
  repeat_ /= 2;
  words_[2] = static_cast<uint16_t>(once_);
  words_[3] = static_cast<uint16_t>(repeat_);
  record.assign(words_.begin(), words_.begin() + 4 + 2 * (once_ + repeat_));
  return kUdbOk;
}

}  // namespace

uint8_t UdbEngine::UdbDecodeTimingRecord(uint8_t key, const uint8_t* body, size_t length,
                                         std::vector<uint16_t>& record) {
  if (!body || length < 2) return kUdbNoKey;
  TimingDecoder decoder(variant_, toggle_, body, length);
  const uint8_t result = decoder.Run(key, record);
  // The flag flips after every expansion of a toggling set, whatever its result.
  if (variant_.toggles && (body[1] & 0x02)) toggle_ = !toggle_;
  return result;
}

size_t UdbEngine::UdbPresetParamBytes(uint16_t format) const {
  switch (format) {
    case 0x5000:
    case 0x6000:
      return 2;
    case 0x9000:
      return variant_.presetFormats9000 ? 4 : 0;
    case 0x9001:
      return variant_.presetFormats9000 ? 2 : 0;
    default:
      return 0;
  }
}

namespace {

constexpr size_t kGroupHeadSize = 10;

// Walks the groups of a preset body to the first key entry of the key. Gives the group head and
// the entry's position; false when no group holds the key or the walk leaves the body.
template <typename ParamBytes>
bool FindPresetEntry(uint8_t key, const uint8_t* body, size_t length, ParamBytes paramBytes,
                     const uint8_t*& head, size_t& entry) {
  if (!body || length < 1) return false;
  const unsigned groups = body[0];
  size_t p = 1;
  for (unsigned g = 0; g < groups; ++g) {
    if (length - p < kGroupHeadSize) return false;
    const uint8_t* h = body + p;
    const unsigned keys = h[0];
    const size_t step = 1 + paramBytes(ReadLE16(h + 2));
    p += kGroupHeadSize;
    for (unsigned i = 0; i < keys; ++i) {
      if (p >= length) return false;
      if (body[p] == key) {
        head = h;
        entry = p;
        return true;
      }
      p += step;
    }
    if (p > length) return false;
  }
  return false;
}

}  // namespace

uint8_t UdbEngine::UdbHasPresetKey(uint8_t key, const uint8_t* body, size_t length) const {
  const uint8_t* head = nullptr;
  size_t entry = 0;
  auto params = [this](uint16_t f) { return UdbPresetParamBytes(f); };
  return FindPresetEntry(key, body, length, params, head, entry) ? kUdbOk : kUdbNoKey;
}

uint8_t UdbEngine::UdbExpandPresetRecord(uint8_t key, const uint8_t* body, size_t length,
                                         std::vector<uint16_t>& record) const {
  const uint8_t* head = nullptr;
  size_t entry = 0;
  auto params = [this](uint16_t f) { return UdbPresetParamBytes(f); };
  if (!FindPresetEntry(key, body, length, params, head, entry)) return kUdbNoKey;
  const uint16_t once = ReadLE16(head + 6);
  const uint16_t repeat = ReadLE16(head + 8);
  const size_t words = variant_.presetAllWords ? 2 * (size_t{once} + repeat) : 2;
  // The parameter words come from the body and must fit the record.
  if (words > kUdbRecordWords - 4 || words > length - entry - 1) return kUdbNoKey;
  record.assign(4 + words, 0);
  record[0] = ReadLE16(head + 2);
  record[1] = ReadLE16(head + 4);
  record[2] = once;
  record[3] = repeat;
  for (size_t i = 0; i < words; ++i) record[4 + i] = body[entry + 1 + i];
  return kUdbOk;
}

uint8_t UdbEngine::UdbHasTimingKey(uint8_t key, const uint8_t* body, size_t length) const {
  if (!body || length < 3) return kUdbNoKey;
  const uint8_t b2 = body[2];
  // A record without a key table names its codes only by their order: no key is listed.
  if (!(b2 & 0x40)) return kUdbNoKey;
  const size_t at = 5 + size_t{b2 & 0x1Fu};
  if (at >= length) return kUdbNoKey;
  const unsigned count = body[at];
  const size_t entrySize = (b2 & 0x20) ? 2 : 1;
  for (unsigned i = 0; i < count; ++i) {
    const size_t e = at + 1 + i * entrySize;
    if (e >= length) break;
    if (body[e] == key) return kUdbOk;
  }
  return kUdbNoKey;
}

uint8_t UdbEngine::UdbCheckCode(uint8_t type, uint16_t set, uint8_t key) {
  const uint8_t* data = nullptr;
  uint16_t size = 0;
  if (UdbGetCodeSet(type, set, data, size) != kUdbOk || size < 1) return kUdbNoKey;
  switch (data[0]) {
    case 0: return UdbHasTimingKey(key, data + 1, size - 1u);
    case 1: return UdbHasPresetKey(key, data + 1, size - 1u);
    default: return kUdbNoKey;
  }
}

uint8_t UdbEngine::UdbExpandCode(uint8_t type, uint16_t set, uint8_t key,
                                 std::vector<uint16_t>& record) {
  const uint8_t* data = nullptr;
  uint16_t size = 0;
  if (UdbGetCodeSet(type, set, data, size) != kUdbOk || size < 1) return kUdbNoKey;
  switch (data[0]) {
    case 0: return UdbDecodeTimingRecord(key, data + 1, size - 1u, record);
    case 1: return UdbExpandPresetRecord(key, data + 1, size - 1u, record);
    default: return kUdbNoKey;
  }
}

}  // namespace kestro::codedb
