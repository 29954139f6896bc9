// KestroEmulatorGrey: the grey remote control's firmware in a window that shows the device.

#include "grey_app.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::emugrey::GreyEmulatorApp);

int main(int argc, char** argv) { return kestro::emushell::RunEmulator(argc, argv); }
