// Panel "home" of a colour configuration as the remote's firmware shows it, run headless on its
// test host with the fonts the install step gives the emulator: 240 x 219 pixels, three bytes each
// (red, green, blue), row by row. The file is taken with its home panels not write-protected (the
// remote would show the devices' names on the home panel's buttons otherwise) and, where given,
// with new label font bytes; the bytes drawn are written beside the picture for the editor to open.
//
//   kestro-fw-panel-picture IN.kvf OUT.kvf OUT.rgb [OFFSET=FONT ...]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "panel/gui/shipped_fonts.h"
#include "screens/screens_support.h"

using namespace kestro;

namespace {

constexpr size_t kSystemFlags = 64;  // bit 2: home panels write-protected
constexpr int kWidth = 240, kHeight = 219;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: kestro-fw-panel-picture IN.kvf OUT.kvf OUT.rgb [OFFSET=FONT ...]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 68 || ReadBE32(&bytes[40]) + 2 > bytes.size()) {
    std::fprintf(stderr, "%s: not a configuration\n", argv[1]);
    return 1;
  }
  WriteBE32(&bytes[kSystemFlags], ReadBE32(&bytes[kSystemFlags]) & ~4u);
  for (int i = 4; i < argc; ++i) {
    const std::string change = argv[i];
    const size_t equals = change.find('=');
    const size_t at = std::strtoul(change.substr(0, equals).c_str(), nullptr, 10);
    if (equals == std::string::npos || at >= bytes.size()) return 2;
    bytes[at] = static_cast<uint8_t>(std::atoi(change.c_str() + equals + 1));
  }
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));

  test::TestHost::Options options;
  options.dpi = 96;
  options.fonts = test::ShippedFonts("emulator.defaults", "ZandorEmulator");
  test::ScreensRun s(64, options);
  s.Start(bytes);
  // The file starts in the device section: the home tab shows the home panel.
  test::Tap(s, s.Nav().GetButton(firmware::CNavigationScreen::kTopBar, firmware::CNavigationScreen::kGroupHome));
  s.run.host.Advance(1000);
  const firmware::CWidget* panel = s.Features().GetPanelWidget();
  if (s.Ui().GetSection() != 0 || !panel || panel->GetWidth() != kWidth || panel->GetHeight() != kHeight) {
    std::fprintf(stderr, "the home panel is not shown\n");
    return 1;
  }
  const firmware::EmuBitmap& lcd = *s.run.host.FrameBuffer();
  std::vector<char> rgb;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = lcd.Pixel(panel->GetLeft() + x, panel->GetTop() + y);
      rgb.push_back(static_cast<char>((p >> 16) & 0xFF));
      rgb.push_back(static_cast<char>((p >> 8) & 0xFF));
      rgb.push_back(static_cast<char>(p & 0xFF));
    }
  std::ofstream out(argv[3], std::ios::binary);
  out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
  return out ? 0 : 1;
}
