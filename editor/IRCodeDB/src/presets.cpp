/*
 * Checks RC5, RC5x, RC6 and RC6A field values, packs them into eight-word codes, and builds a
 * twenty-word RCMM code from explicit word pairs. Packing tests no ranges and keeps only the low
 * 16 bits, so values should pass the check first.
 */
#include "kestro/ircodedb/presets.h"

#include "kestro/ircodedb/ir_strings.h"

namespace kestro::ircodedb {

RcCheck CheckRcCode(const RcCodeValues& v) {
  auto in = [](int x, int lo, int hi) { return x >= lo && x <= hi; };
  switch (v.mode) {
    case RcCodeValues::kRC5:
    case RcCodeValues::kRC5x:
      if (!in(v.system, 0, 31)) return {kStrRc5System, RcCheck::kSystem};
      if (!in(v.command, 0, 127)) return {kStrRc5Command, RcCheck::kCommand};
      if (v.mode == RcCodeValues::kRC5x && !in(v.data, 0, 63)) return {kStrRc5xData, RcCheck::kData};
      return {};
    case RcCodeValues::kRC6:
      if (!in(v.system, 0, 255)) return {kStrRc6System, RcCheck::kNoField};
      if (!in(v.command, 0, 255)) return {kStrRc6Command, RcCheck::kNoField};
      return {};
    case RcCodeValues::kRC6A:
      // Two separate ranges are valid: 127 and 32768 pass, 128 and 32767 are refused.
      if (!in(v.customer, 0, 127) && !in(v.customer, 32768, 65535))
        return {kStrRc6Customer, RcCheck::kNoField};
      if (!in(v.system, 0, 255)) return {kStrRc6System, RcCheck::kNoField};
      if (!in(v.command, 0, 255)) return {kStrRc6Command, RcCheck::kNoField};
      return {};
    default:
      return {};
  }
}

std::array<uint16_t, 8> BuildRcWords(const RcCodeValues& v) {
  auto w = [](int x) { return static_cast<uint16_t>(x); };
  switch (v.mode) {
    // The fourth word counts the value pairs after it, so a third value raises it to 2 and needs a
    // zero filler.
    case RcCodeValues::kRC6: return {0x6000, 0, 0, 1, w(v.system), w(v.command), 0, 0};
    case RcCodeValues::kRC5x: return {0x5001, 0, 0, 2, w(v.system), w(v.command), w(v.data), 0};
    case RcCodeValues::kRC6A:
      return {0x6001, 0, 0, 2, w(v.customer), w(v.system), w(v.command), 0};
    default: return {0x5000, 0, 0, 1, w(v.system), w(v.command), 0, 0};
  }
}

std::array<uint16_t, 20> BuildRcmmCode(uint8_t mode, uint8_t address, uint8_t data) {
  std::array<uint16_t, 20> w{0, 115, 8, 0, 15, 10};
  auto symbol = [&](size_t at, unsigned v) {
    w[at] = 6;
    w[at + 1] = static_cast<uint16_t>(10 + 6 * (v & 3));
  };
  symbol(6, mode);
  symbol(8, address);
  // Top bits go first: 0xB4 splits into 2, 3, 1, 0, giving second words 22, 28, 16, 10.
  for (unsigned i = 0; i < 4; ++i) symbol(10 + 2 * i, data >> (6 - 2 * i));
  w[18] = 6;
  w[19] = 122;
  return w;
}

}  // namespace kestro::ircodedb
