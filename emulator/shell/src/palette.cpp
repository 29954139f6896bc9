/*
 * Supplies the colour table for the build: the grey level colours when the colour model is Grey4,
 * otherwise the 256 entries of the device palette.
 */
#include "kestro/firmware/palette.h"

#include "kestro/common/device_image.h"
#include "kestro/firmware/build_traits.h"

namespace kestro::firmware {

const std::array<uint32_t, 256>& DevicePalette() { return kestro::DevicePalette(); }

std::vector<uint32_t> BuildColourTable() {
  if (BuildTraits::kColourModel == ColourModel::Grey4) {
    return std::vector<uint32_t>(kGreyLevelColours.begin(), kGreyLevelColours.end());
  }
  return std::vector<uint32_t>(DevicePalette().begin(), DevicePalette().end());
}

}  // namespace kestro::firmware
