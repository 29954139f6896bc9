// MLZO files come back from the remote.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "kestro/common/mlzo.h"

// Decompresses the input as if it were an MLZO file, with 8u << 20 = 8388608 as the limit, and
// traps when the result is outside the five listed codes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  const int r = kestro::MlzoDecompressFile(in, out, 8u << 20);
  if (r != kestro::kMlzoOk && r != kestro::kMlzoNoMemory && r != kestro::kMlzoTruncated &&
      r != kestro::kMlzoCorrupt && r != kestro::kMlzoTooLarge) {
    __builtin_trap();
  }
  return 0;
}
