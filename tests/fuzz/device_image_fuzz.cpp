// Device images come from configuration files and from a remote: the header check, the three
// run-length decoders and the conversions must hold for any bytes.
#include <cstddef>
#include <cstdint>

#include "kestro/common/device_image.h"

using namespace kestro;

namespace {

bool SamePixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, DeviceImageRules rules) {
  DevicePixels pa, pb;
  return DecodeDeviceBitmap(a.data(), a.size(), &pa, rules) == kBitmapOk &&
         DecodeDeviceBitmap(b.data(), b.size(), &pb, rules) == kBitmapOk && pa.values == pb.values &&
         pa.colour == pb.colour;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (DeviceImageRules rules : {DeviceImageRules::Colour, DeviceImageRules::Grey}) {
    DeviceImageInfo info;
    const BitmapError checked = CheckDeviceBitmap(data, size, &info, rules);
    BitmapError error = kBitmapOk;
    const std::vector<uint8_t> expanded = ExpandDeviceBitmap(data, size, &error, rules);
    if (error != checked || expanded.empty() != (checked != kBitmapOk)) __builtin_trap();
    if (checked != kBitmapOk) continue;
    // Headers may claim millions of pixels; the full conversions run on the smaller ones only,
    // which keeps the fuzzer fast.
    if (info.pixelCount > (1u << 14)) continue;
    const Image image = DeviceBitmapToImage(data, size, GreyLevelColours(), rules, &error);
    if (error != kBitmapOk) __builtin_trap();
    if (image.pixels.size() != info.pixelCount) __builtin_trap();
    const size_t expected = info.oneLevel ? info.size : 8 + info.expandedDataSize;
    if (expanded.size() != expected) __builtin_trap();
    // The expanded copy (when it fits a record) shows the same pixels, and so does its
    // compressed form.
    if (expanded.size() > kMaxDeviceImageRecord) continue;
    if (!SamePixels(expanded, std::vector<uint8_t>(data, data + info.size), rules)) __builtin_trap();
    if (rules == DeviceImageRules::Colour) {
      const std::vector<uint8_t> packed = CompressDeviceBitmap(expanded.data(), expanded.size());
      if (!packed.empty() && !SamePixels(packed, expanded, rules)) __builtin_trap();
    }
    // Grey pictures go back to records with the same grey levels.
    if (!info.colour && info.pixelCount > 0 && info.pixelCount <= 65536) {
      BitmapError made = kBitmapOk;
      const std::vector<uint8_t> again = GdiToDeviceBitmap(image, kDepthAsCounted, false, &made);
      if (again.empty()) {
        if (made != kBitmapTooLarge) __builtin_trap();
        continue;
      }
      DevicePixels before, after;
      DecodeDeviceBitmap(expanded.data(), expanded.size(), &before, rules);
      if (DecodeDeviceBitmap(again.data(), again.size(), &after) != kBitmapOk ||
          before.values != after.values) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
