#pragma once
// Preset codes defined by their protocol parameters: RC5, RC6 mode 0, RC5x and RC6 mode 6A (eight
// preset words), and basic-mode RC-MM (twenty learned-form words).

#include <array>
#include <cstdint>

namespace kestro::ircodedb {

struct RcCodeValues {
  enum Mode { kNone = -1, kRC5 = 0, kRC6 = 1, kRC5x = 2, kRC6A = 3 };
  int command = 0;
  int system = 0;
  int mode = kRC5;
  int data = 0;
  int customer = 0;
};

// The first failing range check of the values: the message's string id (0 when all pass) and
// the field to give the focus to (RC5 and RC5x only).
struct RcCheck {
  enum Field { kNoField, kSystem, kCommand, kData, kCustomer };
  unsigned message = 0;
  Field focus = kNoField;
};
RcCheck CheckRcCode(const RcCodeValues& values);

// Whether Data and Customer Code are editable in a mode.
inline bool RcDataEnabled(int mode) { return mode == RcCodeValues::kRC5x; }
inline bool RcCustomerEnabled(int mode) { return mode == RcCodeValues::kRC6A; }

// Format, frequency, once, repeat and the four parameter words, in host order.
std::array<uint16_t, 8> BuildRcWords(const RcCodeValues& values);

// A symbol value v is a pair (mark 6, space 10 + 6 v) in carrier cycles: header (15, 10), the
// mode, the address, four two-bit symbols of data (highest first), trailer (6, 122).
std::array<uint16_t, 20> BuildRcmmCode(uint8_t mode, uint8_t address, uint8_t data);

// Range limits of the RC-MM page.
inline constexpr unsigned kRcmmMaxAddress = 3, kRcmmMaxData = 255, kRcmmMaxMode = 3;

}  // namespace kestro::ircodedb
