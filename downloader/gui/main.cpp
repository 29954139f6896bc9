#include <wx/wx.h>

#include "download_app.h"
#include "kestro/common/program_options.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::downloader::CDownloadApp);

int main(int argc, char** argv) {
  // The program carries its configuration in its own file and takes no arguments.
  const int optionStatus = kestro::CheckProgramOptions(
      argc, argv, "   (takes no options; the configuration it sends is stored inside the program file)", nullptr);
  if (optionStatus >= 0) return optionStatus;
  return wxEntry(argc, argv);
}
