// The trailer of a self-downloading program is read from a file anyone may have changed.
#include <cstddef>
#include <cstdint>

#include "kestro/downloader/payload_trailer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestro::downloader;
  CPayloadInfo info;
  const int r = ParseTrailer(data, size, &info);
  if (r == kTrailerRead) {
    // What was read describes a payload inside the file, before the trailer, and a short name.
    if (uint64_t{info.offset} + info.length + 28 > size) __builtin_trap();
    if (info.file_name.size() >= kMaxTrailerNameSize) __builtin_trap();
    if (!info.present) __builtin_trap();
  } else if (info.present || !info.file_name.empty() || info.length != 0) {
    __builtin_trap();
  }
  return 0;
}
