#pragma once
// The device's colours. Colour values are 0xRRGGBB.
//
// Device palette: indices 0 to 215 are a 6 x 6 x 6 cube of the levels 0, 51, 102, 153, 204 and 255
// with red changing fastest (index = r + 6g + 36b); 216 to 255 are forty fixed colours ending in a
// grey ramp. Grey devices know four levels: black, 0x555555, 0xAAAAAA and white.

#include <array>
#include <cstdint>
#include <vector>

namespace kestro::firmware {

const std::array<uint32_t, 256>& DevicePalette();
inline uint32_t DevicePaletteColour(uint8_t index) { return DevicePalette()[index]; }

constexpr std::array<uint32_t, 4> kGreyLevelColours = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};

// The shell's colour table for the build: the device palette (colour) or the four grey levels (grey).
// Drawing values index it; a value past its end wraps around.
std::vector<uint32_t> BuildColourTable();

}  // namespace kestro::firmware
