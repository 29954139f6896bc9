#pragma once
// Values shared by the System object's source files.

#include <cstdint>

#include "kestro/firmware/widgets/widget_colours.h"

namespace kestro::firmware::system_parts {

constexpr uint8_t kWhite = WidgetColours::kWhite;
constexpr uint8_t kGrey = WidgetColours::kLightGrey;
constexpr uint8_t kBlack = WidgetColours::kBlack;

// A time-out in seconds as a timer period (0 and below: stopped).
inline uint32_t Milliseconds(int16_t seconds) { return seconds > 0 ? static_cast<uint32_t>(seconds) * 1000u : 0u; }

}  // namespace kestro::firmware::system_parts
