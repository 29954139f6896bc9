#pragma once
// The size of a configuration file as its header gives it, for every program that checks or cuts one:
// the big-endian word at offset 40 is the size without the 2-byte checksum that follows it. The word
// at offset 16 holds the same value in a file the editor wrote and 0 in one the firmware saved (it
// clears that word when it takes a configuration in); any other value there is damage.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"

namespace kestro {

// The smallest size a header can give: the size word itself lies inside it.
constexpr uint32_t kMinConfigurationSize = 44;

// The size the first `length` bytes of a configuration give, in *size; false when they are too few to
// hold both words or the word at 16 is neither the size nor 0.
inline bool ConfigurationSize(const uint8_t* data, size_t length, uint32_t* size) {
  if (length < kMinConfigurationSize) return false;
  const uint32_t stated = ReadBE32(data + 40);
  const uint32_t copy = ReadBE32(data + 16);
  if (copy != stated && copy != 0) return false;
  *size = stated;
  return true;
}

// Whether the bytes are one whole configuration: a size as above of at least the header's words, the
// bytes that size plus two, and the big-endian CRC-16 after that size the CRC-16 of everything before it.
inline bool IsWholeConfiguration(const uint8_t* data, size_t length) {
  uint32_t size = 0;
  if (!ConfigurationSize(data, length, &size) || size < kMinConfigurationSize || uint64_t{size} + 2 != length)
    return false;
  return Crc16(data, size) == ReadBE16(data + size);
}
inline bool IsWholeConfiguration(const std::vector<uint8_t>& bytes) {
  return IsWholeConfiguration(bytes.data(), bytes.size());
}

}  // namespace kestro
