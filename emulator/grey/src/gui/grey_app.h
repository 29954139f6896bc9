#pragma once
// The grey KestroEmulator's application: the colour build's start-up with the grey window, its
// settings from kestro.ini and "Transparent", the settings block in kestro.css, the grey IR link,
// and "No valid kestro.ini found" when the firmware asked for no font.

#include "emulator_app.h"

namespace kestro::emugrey {

class GreyEmulatorApp : public emushell::EmulatorApp {
 protected:
  const emushell::ShellLayout& Layout() const override;
  bool ReadSettings(emushell::StartOptions* options) override;
  const char* NoFontsText() const override;
  std::string NoFontsRepair(const emushell::StartOptions& options) const override;
};

}  // namespace kestro::emugrey
