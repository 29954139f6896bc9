#include "grey_app.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <string>

#include <sys/stat.h>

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
  const std::string bin = gui::FileSystemPath(exe.GetPath());
  // The firmware counts the fonts from the entry "0" of [fonts]: that entry is missing or empty.
  std::string text;
  // A missing file reads as an empty profile: it is told apart first.
  struct stat st {};
  if (::stat(options.profilePath.c_str(), &st) != 0 || !platform::ReadProfileFile(options.profilePath, &text))
    return platform::MissingProfileText(options.program, options.profilePath, bin);
  const std::string missing(1, '\0');  // no value of a file holds a NUL
  const bool present = platform::GetProfileValue(text, "fonts", "0", missing) != missing;
  return platform::ProfileEntryText(options.program, options.profilePath, "fonts", "0",
                                    present ? "it is empty (a font is FACE,POINTS)" : "", bin);
}

}  // namespace kestro::emugrey
