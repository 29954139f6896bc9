/*
 * Turns a device bitmap record into a bitmap of 32-bit pixels. Both entry points share one
 * conversion, which decodes the record and looks each value up in a colour table; a null result
 * stands for a failure.
 */
#include "kestro/firmware/device_image.h"

#include <new>

#include "kestro/common/device_image.h"

namespace kestro::firmware {

namespace {

std::unique_ptr<EmuBitmap> Convert(const uint8_t* record, size_t available, DeviceImageRules rules) {
  if (!record) return nullptr;
  DevicePixels px;
  if (DecodeDeviceBitmap(record, available, &px, rules) != kBitmapOk) return nullptr;
  if (px.width <= 0 || px.height <= 0) return nullptr;
  const size_t count = static_cast<size_t>(px.width) * static_cast<size_t>(px.height);
  // The loop below reads width times height values unchecked, so a short decode has to stop here.
  if (px.values.size() < count) return nullptr;
  std::unique_ptr<EmuBitmap> bitmap(new (std::nothrow) EmuBitmap(px.width, px.height));
  if (!bitmap) return nullptr;
  const auto& palette = kestro::DevicePalette();
  const auto& greys = GreyLevelColours();
  for (int y = 0; y < px.height; ++y) {
    uint32_t* row = bitmap->Row(y);
    const uint8_t* values = px.values.data() + static_cast<size_t>(y) * px.width;
    for (int x = 0; x < px.width; ++x) {
      // The decoded image decides the table. Grey values keep only their two low bits, so 6 gives
      // level 2.
      row[x] = px.colour ? palette[values[x]] : greys[values[x] & 3];
    }
  }
  return bitmap;
}

}  // namespace

std::unique_ptr<EmuBitmap> DeviceBitmapToDdb(const uint8_t* record, size_t available) {
  return Convert(record, available, DeviceImageRules::Colour);
}

std::unique_ptr<EmuBitmap> DeviceBitmapToGreyDib(const uint8_t* record, size_t available) {
  return Convert(record, available, DeviceImageRules::Grey);
}

}  // namespace kestro::firmware
