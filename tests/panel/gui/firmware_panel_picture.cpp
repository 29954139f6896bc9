// Panel "home" of a colour configuration as the remote's firmware shows it, run headless on its
// test host with the fonts the install step gives the emulator: 240 x 219 pixels, three bytes each
// (red, green, blue), row by row. The file is taken with its home panels not write-protected (the
// remote would show the devices' names on the home panel's buttons otherwise) and, where given,
// with new label font bytes; the bytes drawn are written beside the picture for the editor to open.
//
//   kestro-fw-panel-picture IN.kvf OUT.kvf OUT.rgb [OFFSET=FONT ...]

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "panel/gui/firmware_panel.h"
#include "support/test_support.h"

using namespace kestro;

namespace {

int Run(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kestro-fw-panel-picture IN.kvf OUT.kvf OUT.rgb [OFFSET=FONT ...]\n");
    return 2;
  }
  std::vector<uint8_t> bytes = test::ReadFileBytes(argv[1]);
  if (bytes.size() < 68 || ReadBE32(&bytes[40]) + 2 > bytes.size()) {
    std::fprintf(stderr, "%s: not a configuration\n", argv[1]);
    return 1;
  }
  WriteBE32(&bytes[test::kSystemFlags], ReadBE32(&bytes[test::kSystemFlags]) & ~4u);
  for (int i = 4; i < argc; ++i) {
    const std::string change = argv[i];
    const size_t equals = change.find('=');
    const size_t at = std::strtoul(change.substr(0, equals).c_str(), nullptr, 10);
    if (equals == std::string::npos || at >= bytes.size()) return 2;
    bytes[at] = static_cast<uint8_t>(std::atoi(change.c_str() + equals + 1));
  }
  test::ResealConfiguration(&bytes);
  test::WriteFileBytes(argv[2], bytes);

  std::string why;
  const std::vector<uint32_t> pixels = test::FirmwareHomePanel(bytes, &why);
  if (pixels.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  std::vector<uint8_t> rgb;
  for (uint32_t p : pixels) {
    rgb.push_back(static_cast<uint8_t>((p >> 16) & 0xFF));
    rgb.push_back(static_cast<uint8_t>((p >> 8) & 0xFF));
    rgb.push_back(static_cast<uint8_t>(p & 0xFF));
  }
  test::WriteFileBytes(argv[3], rgb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {  // a file that cannot be read or written
    std::fprintf(stderr, "kestro-fw-panel-picture: %s\n", e.what());
    return 1;
  }
}
