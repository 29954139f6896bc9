#include <wx/wx.h>

#include "download_app.h"

#include "kestro/gui/assertion_output.h"
#include "wizard.h"

namespace kestro::downloader {

CDownloadApp::CDownloadApp() : program_path_(GetModulePath()) {
  // Nothing is reported here: without a trailer the first page stays empty and the third refuses.
  payload_.ReadTrailer(program_path_);
}

CDownloadApp::~CDownloadApp() = default;

bool CDownloadApp::OnInit() {
  ::kestro::gui::WriteAssertionsAndGoOn("Download");
  link_ = MakeSerialDeviceLink();
  return true;
}

void CDownloadApp::OnWizardCreated(CWizardApp*) {}

int CDownloadApp::OnRun() {
  auto* wizard = new CWizardApp(nullptr, payload_, program_path_, *link_);
  OnWizardCreated(wizard);
  wizard->Run();
  // However the wizard ended (Finish, or its window closed during a search), its threads end with
  // it, here and now: the link they use goes next. A deferred Destroy would let them outlive it.
  delete wizard;
  // The port the search or the download left open is closed with the link.
  link_.reset();
  return 0;
}

}  // namespace kestro::downloader
