#pragma once
// Small builders shared by the model tests.

#include <cstdint>
#include <vector>

#include "kestro/model/dov_bitmap.h"
#include "kestro/model/model_context.h"
#include "kestro/model/ref_counted.h"

namespace kestro::test {

// A configuration bitmap of the given size: a one-level grey device image (8 bytes, no pixel data).
inline RefPtr<CDovBitmap> MakeBitmap(int width, int height, int level = 2) {
  const std::vector<uint8_t> record = {0x00, 0x08,
                                       static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width),
                                       static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                                       static_cast<uint8_t>(0x07 | (level << 3)), 0x00};
  return RefPtr<CDovBitmap>(new CDovBitmap(record.data(), record.size()));
}

}  // namespace kestro::test
