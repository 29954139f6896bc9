#pragma once
// The colour-conversion dialog's sample picture (bitmap 381): a small remote control drawn in the
// four grey levels, 105 x 38 pixels, as the bytes of an 8-bit .bmp file.

#include <cstdint>
#include <vector>

namespace kestro {

constexpr int kSamplePictureWidth = 105;
constexpr int kSamplePictureHeight = 38;

std::vector<uint8_t> SamplePictureBmp();

}  // namespace kestro
