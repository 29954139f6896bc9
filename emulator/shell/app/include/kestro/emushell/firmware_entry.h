#pragma once
// The firmware's System object as the shell drives it. The shell installs its host services
// (SetEmuHost) first, then creates the System on the GUI thread after its window exists; every
// later call comes from a window event or timer. The exit goes through the host's exit callback
// (EmuServices::Exit), which the System registered.
//
// The program runs the firmware's System object (src/system); the shell's own tests run a stand-in
// (src/standin) that shows the LCD and reports the input it gets.

namespace kestro::emushell {

// Builds the System: it registers its callbacks, makes its fonts and loads the configuration named by
// the host's configuration path.
void CreateFirmwareSystem();
// Before a reload replaces the user's own file, and before the window closes: the System offers to
// save its configuration when it was changed (the host's save question); the System itself stays.
// False when a save failed and the user chose to stay with the configuration (Cancel).
bool OfferToSaveConfiguration();
// The configuration path changed: the running System loads the configuration again and shows its
// first view.
void ReloadFirmwareConfiguration();
// Whether a reload has to wait: while the System's start-up screens are up (the intro animation,
// whose end shows the first view of the configuration it started with, or a touch calibration run)
// a load would be drawn over by them.
bool FirmwareReloadMustWait();

}  // namespace kestro::emushell
