// kvf_elements FILE: what a colour remote finds in a configuration it received, one line each:
//   format 0x60301
//   button NAME B0 B1 ... B15    the look bytes of the button record in file order (four looks of
//                                four entries each, every look from colour entry 3 down to 0)
//   frame NAME B0 B1 B2 B3       the frame's colour bytes in file order (entry 3 down to 0)
//   bitmap WHERE HEX             a bitmap record (header and pixels) in hexadecimal
// A file in the "MLZO" form (as a compressed transfer leaves it) is unpacked first. The file is read
// with the configuration reader for a colour model, which keeps the entries of a colour layout as
// they are stored.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "../kvf/kvf_test_util.h"
#include "kestro/common/mlzo.h"
#include "kestro/platform/atomic_file.h"

namespace {

using namespace kestro;

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

void PrintBitmap(const std::string& where, CDovBitmap* bitmap) {
  if (bitmap) std::cout << "bitmap " << where << " " << Hex(bitmap->GetData()) << "\n";
}

void PrintItem(CDovItem* item) {
  if (item->GetKind() == 2) {
    auto* button = static_cast<CDovButton*>(item);
    std::cout << "button " << button->GetLabel();
    for (int state = 0; state < 4; ++state) {
      for (int k = 0; k < 4; ++k) std::cout << " " << button->GetColour(state >= 2, (state & 1) != 0, 3 - k);
    }
    std::cout << "\n";
    for (int state = 0; state < 4; ++state) {
      PrintBitmap("look" + std::to_string(state) + ":" + button->GetLabel(),
                  button->GetBitmap(state >= 2, (state & 1) != 0));
    }
    return;
  }
  auto* frame = static_cast<CDovFrame*>(item);
  if (!frame->IsPanel()) {
    std::cout << "frame " << frame->GetLabel();
    for (int k = 0; k < 4; ++k) std::cout << " " << frame->GetColour(3 - k);
    std::cout << "\n";
  }
  PrintBitmap("background:" + frame->GetLabel(), frame->GetBackground());
  for (int z = 0; z < frame->GetChildCount(); ++z) PrintItem(frame->GetChild(frame->GetChildSlot(z)));
}

// The "MLZO" form as a transfer writes it: a 12-byte header (block size, total length, "MLZO"), then
// blocks of a length word and the compressed data filled to four bytes, up to a length word of 0. The
// last block is filled up to the block size before it is compressed, so the blocks may expand past
// the total length: the configuration is the first total-length bytes.
bool Unpack(std::vector<uint8_t>* bytes) {
  const std::vector<uint8_t>& in = *bytes;
  const uint32_t blockSize = test::BE32At(in, 0), total = test::BE32At(in, 4);
  std::vector<uint8_t> plain, block(blockSize);
  size_t at = kMlzoHeaderSize;
  for (;;) {
    if (at + 4 > in.size()) return false;
    const uint32_t n = test::BE32At(in, at);
    at += 4;
    if (n == 0) break;
    size_t len = 0;
    if (n > blockSize || at + n > in.size() || MlzoDecompressBlock(&in[at], n, block.data(), block.size(), &len))
      return false;
    plain.insert(plain.end(), block.begin(), block.begin() + static_cast<long>(len));
    at += (n + 3) / 4 * 4;
  }
  if (plain.size() < total) return false;
  plain.resize(total);
  *bytes = std::move(plain);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kvf_elements FILE\n";
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(argv[1], &bytes)) return 1;
  if (bytes.size() >= kMlzoHeaderSize && std::string(bytes.begin() + 8, bytes.begin() + 12) == "MLZO") {
    if (!Unpack(&bytes)) {
      std::cerr << "kvf_elements: cannot unpack " << argv[1] << "\n";
      return 1;
    }
  }
  if (bytes.size() < 40) return 1;
  char format[16];
  std::snprintf(format, sizeof format, "0x%x", test::BE32At(bytes, 36));
  std::cout << "format " << format << "\n";

  test::KvfHost host(test::kRowZandor);
  test::ReadResult read = test::ReadConfig(bytes);
  if (read.result != 0) {
    std::cerr << "kvf_elements: the reader answered " << read.result << "\n";
    return 1;
  }
  for (const auto& section : read.groups.section) {
    for (CDovDevice* group : section) {
      for (int i = 0; i < 2; ++i) PrintBitmap("icon" + std::to_string(i) + ":" + group->GetName(), group->GetIcon(i));
      for (CDovPanel* panel : group->Panels()) PrintItem(panel);
    }
  }
  return 0;
}
