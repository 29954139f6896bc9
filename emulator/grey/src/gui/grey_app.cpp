#include "grey_app.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <string>

#include "emulator_frame.h"
#include "kestro/emugrey/grey_link.h"
#include "kestro/emugrey/grey_shell.h"
#include "kestro/firmware/grey_settings.h"
#include "kestro/platform/profile_file.h"
#include "kestro/platform/settings_store.h"
#include "kestro/gui/file_names.h"

namespace kestro::emugrey {

const emushell::ShellLayout& GreyEmulatorApp::Layout() const { return GreyLayout(); }

bool GreyEmulatorApp::ReadSettings(emushell::StartOptions* options) {
  const std::string ini = platform::ProfileFilePath(firmware::kGreyProfileFile);
  std::string text;
  platform::ReadProfileFile(ini, &text);  // a missing or refused file leaves every default
  const GreyShellSettings s = ReadGreyShellSettings(text, *store_);
  options->settings.developer = s.developer;
  options->settings.dpi = s.dpi;
  options->settings.outline = s.outline;
  options->store = store_.get();
  options->irForm = emushell::IrForm::Grey;
  options->makeLink = MakeGreyDeviceLink;
  options->profilePath = ini;
  options->setupPath = platform::ProfileFilePath(firmware::kGreySetupFile);
  platform::ISettingsStore* store = store_.get();
  options->writeShape = [store](bool outline) { WriteGreyTransparent(*store, outline); };
  return true;
}

const char* GreyEmulatorApp::NoFontsText() const { return kNoValidIniText; }

std::string GreyEmulatorApp::NoFontsRepair(const emushell::StartOptions& options) const {
  const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  return platform::MissingProfileText(options.program, options.profilePath, gui::FileSystemPath(exe.GetPath()));
}

}  // namespace kestro::emugrey
