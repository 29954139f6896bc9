/*
 * Computes a 16-bit CRC, highest bit first with polynomial 0x1021, using one table lookup per
 * byte.
 */
#include "kestro/common/crc16.h"

#include <array>

namespace kestro {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : (c << 1));
    t[i] = c;
  }
  return t;
}

constexpr auto kTable = MakeTable();

}  // namespace

// The caller supplies the starting value, so data can be processed in pieces by passing each
// result on.
uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}

}  // namespace kestro
