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

// The largest configuration a remote takes: the most its header's size word may give (its file is the
// 2-byte checksum longer).
constexpr uint32_t kMaxConfigurationSize = 0x800000;

// What keeps bytes from being one configuration a remote takes.
enum class ConfigurationFault {
  kNone,
  kTooLarge,       // more bytes than the largest configuration and its checksum
  kNoSize,         // no size in a header as above, or one smaller than the header's words
  kLengthDiffers,  // the size plus the checksum is not the number of bytes
  kBadChecksum,    // the big-endian CRC-16 after the size is not that of everything before it
};

// The first fault of `length` bytes offered as one configuration, in the order above; the size the
// header gives in *size when it gives one.
inline ConfigurationFault FindConfigurationFault(const uint8_t* data, size_t length, uint32_t* size = nullptr) {
  if (length > uint64_t{kMaxConfigurationSize} + 2) return ConfigurationFault::kTooLarge;
  uint32_t stated = 0;
  if (!ConfigurationSize(data, length, &stated) || stated < kMinConfigurationSize) return ConfigurationFault::kNoSize;
  if (size) *size = stated;
  if (uint64_t{stated} + 2 != length) return ConfigurationFault::kLengthDiffers;
  if (Crc16(data, stated) != ReadBE16(data + stated)) return ConfigurationFault::kBadChecksum;
  return ConfigurationFault::kNone;
}

// Whether the bytes are one whole configuration a remote takes: no fault above.
inline bool IsWholeConfiguration(const uint8_t* data, size_t length) {
  return FindConfigurationFault(data, length) == ConfigurationFault::kNone;
}
inline bool IsWholeConfiguration(const std::vector<uint8_t>& bytes) {
  return IsWholeConfiguration(bytes.data(), bytes.size());
}

}  // namespace kestro
