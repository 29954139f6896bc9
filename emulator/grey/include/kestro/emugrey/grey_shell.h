#pragma once
// The grey build's window: its geometry and hard keys, its identity texts and menu numbers, and the
// settings it starts from ("developer" and "dpi" of kestro.ini, "Transparent" under the editor's
// settings key). Everything else of the shell is the colour build's (emulator/shell/app).

#include <string>

#include "kestro/emushell/layout.h"

namespace kestro::platform {
class ISettingsStore;
}

namespace kestro::emugrey {

constexpr const char* kGreyWindowClass = "KestroEmulator";
constexpr const char* kGreyVersionText = "KestroEmulator Version 5.0";
// The shell's own build date and time, shown by "About".
constexpr const char* kGreyShellBuildDate = "Aug 21 2000";
constexpr const char* kGreyShellBuildTime = "14:28:38";
constexpr int kGreyCmdWindowMode = 1010;
// The popup menu with "&Window" (developer) and the one without it.
constexpr int kGreyDeveloperPopup = 138;
constexpr int kGreyPopup = 139;
constexpr const char* kNoValidIniText = "No valid kestro.ini found";

// Skin 378 x 566, the LCD at (70, 94), eight hard keys.
const emushell::ShellLayout& GreyLayout();

// The configuration editor's settings key, without a version level; it holds "Transparent".
constexpr const char* kGreyShapeKey = "Software\\Valdane Electronics N.V.\\KestroEdit\\Settings";

struct GreyShellSettings {
  bool developer = false;  // [version] developer is 1
  int dpi = 96;            // [fonts] dpi
  bool outline = true;     // the skin-mode window takes the device's outline (else its rectangle)
};

// Reads kestro.ini's text and "Transparent": stored as the number 0 the window is the full
// rectangle; any other number, another type or a missing key or value leaves the outline. Writes
// nothing.
GreyShellSettings ReadGreyShellSettings(const std::string& profileText, platform::ISettingsStore& store);
// At exit: "Transparent" becomes 1 for the outline, 0 for the rectangle; the key is created when
// missing. False when it cannot be written.
bool WriteGreyTransparent(platform::ISettingsStore& store, bool outline);

}  // namespace kestro::emugrey
