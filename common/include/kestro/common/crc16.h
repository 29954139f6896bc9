#pragma once
// CRC-16 with polynomial 0x1021 and initial value 0, MSB first, no final xor (the XMODEM form).
// Configuration files store it big-endian after their last byte; XMODEM-1K blocks carry it too.

#include <cstddef>
#include <cstdint>

namespace kestro {

uint16_t Crc16Update(uint16_t crc, const uint8_t* data, size_t size);
inline uint16_t Crc16(const uint8_t* data, size_t size) { return Crc16Update(0, data, size); }

}  // namespace kestro
