#pragma once
// Values shared by the System object's source files.

#include <cstdint>

namespace kestro::firmware::system_parts {

constexpr uint8_t kWhite = 215;
constexpr uint8_t kGrey = 129;
constexpr uint8_t kBlack = 0;

// A time-out in seconds as a timer period (0 and below: stopped).
inline uint32_t Milliseconds(int16_t seconds) { return seconds > 0 ? static_cast<uint32_t>(seconds) * 1000u : 0u; }

}  // namespace kestro::firmware::system_parts
