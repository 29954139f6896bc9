#pragma once
// The Download program: it reads the trailer of its own program file before anything else and then
// runs the wizard; the program ends when the wizard closes.

#include <wx/app.h>

#include <memory>
#include <string>

#include "kestro/downloader/device_link.h"
#include "kestro/downloader/payload_trailer.h"

namespace kestro::downloader {

class CWizardApp;

class CDownloadApp : public wxApp {
 public:
  CDownloadApp();
  ~CDownloadApp() override;

  bool OnInit() override;
  int OnRun() override;

  const CPayloadInfo& payload() const { return payload_; }

 protected:
  // Called with the wizard before it runs (tests drive it from here).
  virtual void OnWizardCreated(CWizardApp* wizard);

 private:
  std::string program_path_;
  CPayloadInfo payload_;
  std::unique_ptr<DeviceLink> link_;
};

}  // namespace kestro::downloader
