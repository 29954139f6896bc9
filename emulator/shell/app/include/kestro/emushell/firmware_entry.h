#pragma once
// The firmware's System object as the shell drives it. The shell installs its host services
// (SetEmuHost) first, then creates the System on the GUI thread after its window exists; every
// later call comes from a window event or timer. The exit goes through the host's exit callback
// (EmuServices::Exit), which the System registered.
//
// Until the System object of the firmware runtime joins the program, a stand-in implements these
// (src/standin): it shows the LCD and reports the input it gets.

namespace kestro::emushell {

// Builds the System: it registers its callbacks, makes its fonts and loads the configuration named by
// the host's configuration path.
void CreateFirmwareSystem();
// Before a reload replaces the user's own file: the System offers to save its configuration when it
// was changed, as it does at exit (the host's save question); the System itself stays.
void OfferToSaveConfiguration();
// The configuration path changed: the running System loads the configuration again and shows its
// first view.
void ReloadFirmwareConfiguration();

}  // namespace kestro::emushell
