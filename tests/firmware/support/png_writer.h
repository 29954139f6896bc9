#pragma once
// Writes a host bitmap as a PNG file (RGB, 8 bits a channel, stored without compression), so that a
// person can look at what the firmware drew. The file is written atomically.

#include <cstdint>
#include <string>
#include <vector>

#include "kestro/firmware/emu_bitmap.h"

namespace kestro::test {

// The PNG bytes of the bitmap, each pixel scale x scale.
std::vector<uint8_t> EncodePng(const firmware::EmuBitmap& bitmap, int scale = 1);
bool WritePng(const firmware::EmuBitmap& bitmap, const std::string& path, int scale = 1);

}  // namespace kestro::test
