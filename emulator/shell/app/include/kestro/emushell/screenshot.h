#pragma once
// Screenshots of the emulated LCD: 8-bit Windows bitmaps with the device palette, named "kestro"
// and a counter 0 to 99 (then from 0 again; the counter starts at 0 in every run), in the folder
// "KestroScreens" under the user's pictures folder (or, without one, the suite's data folder).

#include <string>

#include "kestro/firmware/emu_bitmap.h"

namespace kestro::emushell {

// $XDG_PICTURES_DIR, else the pictures folder of ~/.config/user-dirs.dirs when it exists, else
// $XDG_DATA_HOME/kestro (default ~/.local/share/kestro); then "/KestroScreens".
std::string ScreenshotFolder();

class ScreenshotNamer {
 public:
  // The path of the next screenshot in the folder; advances the counter.
  std::string Next(const std::string& folder);
  int counter() const { return counter_; }

 private:
  int counter_ = 0;
};

// Writes the picture (the firmware's 240 x 320 screen) as an 8-bit bitmap, creating the folder when
// needed; a failed write leaves no file behind. False (and *error) on failure.
bool WriteScreenshot(const firmware::EmuBitmap& screen, const std::string& path, std::string* error = nullptr);

}  // namespace kestro::emushell
