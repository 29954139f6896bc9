/*
 * Holds an infrared code as a fixed buffer of big-endian 16-bit words: a header with format,
 * carrier and two burst-pair counts, then the data. Construction copies the bytes in, and Init
 * brings them to big-endian order, settles the two names and may expand an RC6A preset into raw
 * burst pairs. The checksum is taken last and later serves IsEqual as a quick test. Code that
 * walks the buffer by GetSize must clamp it, since the counts come from the record itself.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/model_context.h"

namespace kestro {
namespace {

constexpr size_t kMaxPairWords = 512;  // 256 burst pairs
constexpr uint32_t kRC6AFramePeriods = 3840;
constexpr uint16_t kRC6AUnitPeriods = 16;

std::string Format(const char* format, int a, int b = 0, int c = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

CDovIRCode::CDovIRCode(const uint8_t* code, const std::string& name, bool bigEndian, uint16_t brandId,
                       uint16_t deviceId, uint8_t functionId, uint8_t deviceTypeId)
    : CDovIRCode(code, kCodeBytes, name, bigEndian, brandId, deviceId, functionId, deviceTypeId) {}

CDovIRCode::CDovIRCode(const uint8_t* code, size_t size, const std::string& name, bool bigEndian,
                       uint16_t brandId, uint16_t deviceId, uint8_t functionId, uint8_t deviceTypeId)
    : CDovAction(ActionKind::IRCode),
      brandId_(brandId),
      deviceId_(deviceId),
      functionId_(functionId),
      deviceTypeId_(deviceTypeId) {
  if (code) std::memcpy(code_.data(), code, std::min(size, kCodeBytes));
  Init(name, bigEndian);
}

uint16_t CDovIRCode::Word(size_t i) const { return ReadBE16(code_.data() + 2 * i); }

uint16_t CDovIRCode::GetFormat() const { return Word(0); }

// A burst pair is two words, so four bytes: counts of 1 and 34 give 140 bytes plus the header. The
// result can exceed the buffer.
uint32_t CDovIRCode::GetSize() const {
  return (static_cast<uint32_t>(Word(2)) + Word(3)) * 4 + kHeaderBytes;
}

void CDovIRCode::Init(const std::string& name, bool bigEndian) {
  if (!bigEndian) {
    // Words in this machine's order: the header, then as many pair words as the counts give (taken
    // before conversion), never more than the buffer holds.
    auto native = [this](size_t i) {
      uint16_t w;
      std::memcpy(&w, code_.data() + 2 * i, 2);
      return w;
    };
    // Counts of 0 and 34 give 68 pair words, so with the four header words 72 words are converted.
    const size_t pairWords = std::min<size_t>((size_t{native(2)} + native(3)) * 2, kMaxPairWords);
    for (size_t i = 0; i < 4 + pairWords; ++i) WriteBE16(code_.data() + 2 * i, native(i));
  }

  names_[0] = names_[1] = name;
  // For a known preset the generated names replace the given one: RC5 with data words 5 and 12
  // gives "RC5" and "RC5 5 12". Other formats keep the given name, even an empty one.
  if (name.empty() || ModelContext().IRNamesFollowFormat()) {
    const int d0 = Word(4), d1 = Word(5), d2 = Word(6);
    switch (GetFormat()) {
      case kFormatRC5:
        names_[0] = "RC5";
        names_[1] = Format("RC5 %d %d", d0, d1);
        break;
      case kFormatRC5x:
        names_[0] = "RC5x";
        names_[1] = Format("RC5x %d %d %d", d0, d1, d2);
        break;
      case kFormatRC6:
        names_[0] = "RC6";
        names_[1] = Format("RC6 %d %d", d0, d1);
        break;
      case kFormatRC6A:
        names_[0] = names_[1] = Format("RC6A %d %d %d", d0, d1, d2);
        ConvertRC6A();
        break;
      case kFormatRCA:
        names_[0] = "RCA";
        names_[1] = Format("RCA %d", d1);
        break;
      default:
        break;
    }
  }
  // Must follow the byte swap and the RC6A conversion, as both change the bytes it sums.
  checksum_ = ComputeChecksum();
}

// Replaces an RC6A preset (customer, system, command in data words 0-2) by the burst pairs of its
// frame: half-bit units of 16 carrier periods, joined into runs of equal level.
void CDovIRCode::ConvertRC6A() {
  // Read before the buffer is cleared and refilled below.
  const uint16_t customer = Word(4), system = Word(5), command = Word(6);
  std::vector<bool> units;  // true: carrier on
  auto add = [&units](bool mark, int n) { units.insert(units.end(), n, mark); };
  // A one is carrier on then off, a zero off then on, one unit each.
  auto bit = [&](bool one) {
    add(one, 1);
    add(!one, 1);
  };
  auto bits = [&](uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
  };
  add(true, 6);  // leader
  add(false, 2);
  bit(true);  // start bit
  bits(0b110, 3);  // mode
  add(false, 2);  // trailer bit 0, double length
  add(true, 2);
  // Customer codes up to 127 are sent in 8 bits and larger ones in 16.
  bits(customer, customer <= 127 ? 8 : 16);
  bits(system, 8);
  bits(command, 8);

  std::vector<uint16_t> durations;
  // Equal levels join across bit borders. In mode 110 the off half of the second one meets the off
  // half of the zero, giving a single 32-period entry.
  for (size_t i = 0; i < units.size();) {
    size_t j = i;
    while (j < units.size() && units[j] == units[i]) ++j;
    durations.push_back(static_cast<uint16_t>((j - i) * kRC6AUnitPeriods));
    i = j;
  }
  // An odd count means the frame ends with carrier on, so an empty off time completes the last
  // pair.
  if (durations.size() % 2) durations.push_back(0);
  uint32_t total = 0;
  for (uint16_t d : durations) total += d;
  // The final off time fills the frame to its fixed length. An 8-bit customer gives 68 units or
  // 1088 periods, leaving 2752 to add; a 16-bit one gives 1344, leaving 2496.
  durations.back() = static_cast<uint16_t>(durations.back() + (kRC6AFramePeriods - total));

  code_.fill(0);
  WriteBE16(&code_[0], kFormatRaw);
  WriteBE16(&code_[2], kGeneratedCarrier);
  // The first count stays zero, and all pairs go under the second.
  WriteBE16(&code_[4], 0);
  WriteBE16(&code_[6], static_cast<uint16_t>(durations.size() / 2));
  for (size_t i = 0; i < durations.size(); ++i) WriteBE16(&code_[kHeaderBytes + 2 * i], durations[i]);
}

// Wrap-around sum of the record's 32-bit words. A damaged record's counts can name more bytes than
// the buffer holds, so the sum stops at the buffer's end.
uint32_t CDovIRCode::ComputeChecksum() const {
  const size_t n = std::min<size_t>(GetSize(), kCodeBytes);
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= n; i += 4) sum += ReadBE32(code_.data() + i);
  return sum;
}

// Selector 0 sets the first name, 1 the second and 2 both; other values change nothing.
void CDovIRCode::SetName(const std::string& name, int selector) {
  if (selector == 0 || selector == 2) names_[0] = name;
  if (selector == 1 || selector == 2) names_[1] = name;
}

bool CDovIRCode::IsEqual(const CDovIRCode& other) const {
  if (this == &other) return true;
  // Size and checksum rule out most differences cheaply, and the byte comparison below settles the
  // rest. Names and ids play no part.
  if (GetSize() != other.GetSize() || checksum_ != other.checksum_) return false;
  const size_t n = std::min<size_t>(GetSize(), kCodeBytes);
  return std::memcmp(code_.data(), other.code_.data(), n) == 0;
}

CDovAction* CDovIRCode::Clone() const { return CloneCode(); }

CDovIRCode* CDovIRCode::CloneCode() const {
  // The buffer is already big-endian, so `true` keeps Init from swapping it again.
  return new CDovIRCode(code_.data(), names_[1], true, brandId_, deviceId_, functionId_, deviceTypeId_);
}

}  // namespace kestro
