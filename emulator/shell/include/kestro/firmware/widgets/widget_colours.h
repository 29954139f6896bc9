#pragma once
// The drawing values the widgets use by default, per build. The colour build draws with indices of
// the 256-entry device palette; the grey build with the four grey levels, where every colour a
// widget is given keeps only its two low bits. Colours that only the colour build shows (red,
// crimson) fall back to the nearest grey value.

#include <cstdint>

#include "kestro/firmware/build_traits.h"

namespace kestro::firmware {

struct ColourWidgetColours {
  static constexpr uint8_t kBlack = 0;
  static constexpr uint8_t kRed = 5;
  static constexpr uint8_t kCrimson = 40;     // red 204, green 0, blue 51
  static constexpr uint8_t kDarkGrey = 86;    // 102 each
  static constexpr uint8_t kLightGrey = 129;  // 153 each
  static constexpr uint8_t kWhite = 215;
  static constexpr uint8_t Store(uint8_t value) { return value; }
};

struct GreyWidgetColours {
  static constexpr uint8_t kBlack = 0;
  static constexpr uint8_t kRed = 0;
  static constexpr uint8_t kCrimson = 3;
  static constexpr uint8_t kDarkGrey = 1;
  static constexpr uint8_t kLightGrey = 2;
  static constexpr uint8_t kWhite = 3;
  static constexpr uint8_t Store(uint8_t value) { return static_cast<uint8_t>(value & 3); }
};

#if defined(KESTRO_FIRMWARE_GREY) && KESTRO_FIRMWARE_GREY
using WidgetColours = GreyWidgetColours;
#else
using WidgetColours = ColourWidgetColours;
#endif

}  // namespace kestro::firmware
