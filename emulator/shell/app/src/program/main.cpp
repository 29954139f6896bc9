// KestroEmulator: the remote control's firmware in a window that shows the device.

#include "emulator_app.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::emushell::EmulatorApp);

int main(int argc, char** argv) { return kestro::emushell::RunEmulator(argc, argv); }
