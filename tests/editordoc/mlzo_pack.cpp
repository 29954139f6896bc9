// mlzo_pack IN OUT: the file in the "MLZO" form in which a remote sends it. The file is first filled
// with zero bytes (as the serial transfer's padding) up to whole blocks, so that every block
// decompresses to exactly one block size.
#include <fstream>
#include <iostream>
#include <sstream>

#include "kestro/common/mlzo.h"
#include "kestro/platform/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mlzo_pack IN OUT\n";
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!kestro::platform::ReadWholeFile(argv[1], &bytes)) return 1;
  bytes.resize((bytes.size() + kestro::kMlzoBlockSize - 1) / kestro::kMlzoBlockSize * kestro::kMlzoBlockSize, 0);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::stringstream out;
  if (kestro::MlzoCompressFile(in, out, kestro::kMlzoBlockSize) >= 0) return 1;
  return kestro::platform::WriteFileAtomically(argv[2], out.str()) ? 0 : 1;
}
