#include <wx/wx.h>

#include "download_app.h"

wxIMPLEMENT_APP(kestro::downloader::CDownloadApp);
