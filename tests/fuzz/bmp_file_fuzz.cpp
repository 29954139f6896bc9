// .bmp files are picked by the user: every header field and the run-length data are untrusted.
#include <cstddef>
#include <cstdint>

#include "kestro/common/bmp_file.h"
#include "kestro/common/device_image.h"

using namespace kestro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const BmpLimits limits{1, 1, 240, 320};
  Image image;
  const BitmapError error = DecodeBmp(data, size, limits, &image);
  if (error != kBitmapOk) return 0;
  if (image.width < 1 || image.height < 1 || image.width > 240 || image.height > 320 ||
      image.pixels.size() != image.RowBytes() * static_cast<size_t>(image.height)) {
    __builtin_trap();
  }
  BitmapLoadOptions options;
  options.limits = limits;
  Image grey;
  (void)LoadBitmapData(data, size, options, &grey);
  // What we write we read back.
  const std::vector<uint8_t> file = EncodeBitmapFile4(image);
  Image back;
  if (DecodeBmp(file.data(), file.size(), limits, &back) != kBitmapOk || back.width != image.width ||
      back.height != image.height) {
    __builtin_trap();
  }
  return 0;
}
