#pragma once
// Panel "home" of a colour configuration as the remote's firmware shows it, run headless on its
// test host with the fonts the install step gives the emulator, for the comparisons with the
// editor's panel view; and the byte changes those comparisons make to a configuration.

#include <cstdint>
#include <string>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "panel/gui/shipped_fonts.h"
#include "screens/screens_support.h"

namespace kestro::test {

constexpr int kPanelWidth = 240, kPanelHeight = 219;  // the colour model's panel
constexpr int kDpi = 96;                              // both programs' default
// The system record's flags: write-protected (2), home panels write-protected (4). With
// write-protected home panels the remote binds the home panel's buttons to the devices and shows
// their names ("Power" would read "TV"), so the comparisons clear that flag.
constexpr size_t kSystemFlags = 64;

// Makes the checksum after the configuration's bytes (their count at byte 40) again.
inline void ResealConfiguration(std::vector<uint8_t>* bytes) {
  const uint32_t size = ReadBE32(&(*bytes)[40]);
  WriteBE16(&(*bytes)[size], Crc16(bytes->data(), size));
}

// The home panel's pixels as 0xRRGGBB, row by row: the file starts in the device section, and a
// touch on the home tab shows the home panel. Empty, with *why, when no 240 x 219 panel of the
// home section shows; *shownPanel (when given) is the record of the panel shown.
inline std::vector<uint32_t> FirmwareHomePanel(const std::vector<uint8_t>& bytes, std::string* why,
                                               uint32_t* shownPanel = nullptr) {
  TestHost::Options options;
  options.dpi = kDpi;
  options.fonts = ShippedFonts("emulator.defaults", "ZandorEmulator");
  ScreensRun s(64, options);
  s.Start(bytes);
  Tap(s, s.Nav().GetButton(firmware::CNavigationScreen::kTopBar, firmware::CNavigationScreen::kGroupHome));
  s.run.host.Advance(1000);
  if (shownPanel) *shownPanel = s.Features().GetShownPanel();
  const firmware::CWidget* panel = s.Features().GetPanelWidget();
  if (s.Ui().GetSection() != 0 || !panel || panel->GetWidth() != kPanelWidth || panel->GetHeight() != kPanelHeight) {
    *why = "the home panel is not shown";
    return {};
  }
  const firmware::EmuBitmap& lcd = *s.run.host.FrameBuffer();
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(kPanelWidth) * kPanelHeight);
  for (int y = 0; y < kPanelHeight; ++y)
    for (int x = 0; x < kPanelWidth; ++x) pixels.push_back(lcd.Pixel(panel->GetLeft() + x, panel->GetTop() + y) & 0xFFFFFF);
  return pixels;
}

}  // namespace kestro::test
