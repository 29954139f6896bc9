#pragma once
// The emulator's conversion of device images (the remote's own image records) into host bitmaps.
// Colour images (colour byte not 0) go through the device palette; grey images (1 or 2 bits per
// pixel, or one grey level for the whole image) through the four grey levels.
//
// Records come from the configuration and from the built-in file store and are checked before
// anything is drawn (the device-image codec of common/ does the format): the record must lie within
// the bytes available, an uncompressed record must hold every row its width and height need, and no
// record may describe more pixels than the format can carry. A record that fails gives no bitmap.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kestro/firmware/emu_bitmap.h"

namespace kestro::firmware {

// The bitmap of a device image, or nothing when the record is damaged or empty (width or height 0).
std::unique_ptr<EmuBitmap> DeviceBitmapToDdb(const uint8_t* record, size_t available);
// The grey conversion: every image as a grey image (the colour byte is not looked at).
std::unique_ptr<EmuBitmap> DeviceBitmapToGreyDib(const uint8_t* record, size_t available);

}  // namespace kestro::firmware
