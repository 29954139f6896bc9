#include "emulator_app.h"

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/weakref.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

#include "emulator_frame.h"
#include "kestro/common/program_arguments.h"
#include "kestro/common/program_options.h"
#include "kestro/emushell/art.h"
#include "kestro/emushell/layout.h"
#include "kestro/emushell/session.h"
#include "kestro/emushell/skin_outline.h"
#include "kestro/gui/assertion_output.h"
#include "kestro/gui/file_names.h"
#include "messages.h"

namespace kestro::emushell {

namespace {

bool ToBitmap(const Image& picture, wxBitmap* out) {
  if (picture.empty()) return false;
  wxImage image(picture.width, picture.height, false);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb c = picture.GetPixel(x, y);
      image.SetRGB(x, y, RgbRed(c), RgbGreen(c), RgbBlue(c));
    }
  }
  *out = wxBitmap(image, 24);
  return out->IsOk();
}

// The program's arguments as the system gave them: paths are bytes, whatever the locale.
std::vector<std::string> g_rawArgs;

wxWeakRef<EmulatorFrame> g_signalTarget;

void OnEndSignal(int) {
  if (g_signalTarget) {
    g_signalTarget->RequestClose();
  } else if (wxTheApp) {
    wxTheApp->ExitMainLoop();
  }
}

}  // namespace

void EmulatorApp::FatalMessage(wxWindow* owner, const char* text) {
  std::fprintf(stderr, "%s\n", text);
  ShowEmulatorMessage(owner, text, wxOK | wxICON_ERROR);
}

bool EmulatorApp::ReadSettings(StartOptions* options) {
  options->settingsKey = EmulatorSettingsKey();
  options->store = store_.get();
  if (!ReadEmulatorSettings(*store_, options->settingsKey, &options->settings)) {
    const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    std::fputs(platform::MissingSettingsKeyText(gui::FileSystemPath(exe.GetName()), options->settingsKey,
                                                store_->root(), gui::FileSystemPath(exe.GetPath()))
                   .c_str(),
               stderr);
    FatalMessage(nullptr, kNoSettingsText);
    return false;
  }
  return true;
}

const char* EmulatorApp::NoFontsText() const { return kNoFontsText; }

std::string EmulatorApp::NoFontsRepair(const StartOptions& options) const {
  // The firmware counts the text values Font0, Font1, ...: none at all leaves Font0 missing or of
  // another type.
  const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  const std::string bin = gui::FileSystemPath(exe.GetPath());
  const std::optional<platform::SettingValues> values = store_->ReadKey(options.settingsKey);
  const auto font = values ? values->find("Font0") : platform::SettingValues::const_iterator();
  if (!values || font == values->end())
    return platform::MissingSettingValueText(options.program, options.settingsKey, "Font0", store_->root(), bin);
  const char* why = font->second.type == platform::SettingType::String ? "it is no font (a font is FACE,POINTS)"
                                                                       : "it is not text (sz)";
  return platform::UnusableSettingValueText(options.program, options.settingsKey, "Font0", why, store_->root(), bin);
}

bool EmulatorApp::OnInit() {
  ::kestro::gui::WriteAssertionsAndGoOn(g_rawArgs.empty() ? wxString("KestroEmulator")
                                                : wxString::FromUTF8(std::filesystem::path(g_rawArgs[0]).filename().string()));
  const ShellLayout& layout = Layout();
  SetMessageLayout(layout);
  SetAppName(layout.windowClass);

  if (wxDisplay(0u).GetGeometry().GetHeight() < kMinScreenHeight) {
    FatalMessage(nullptr, wxString::Format(kScreenTooSmallText, layout.windowClass).utf8_str());
    return false;
  }
  store_ = std::make_unique<platform::FileSettingsStore>();
  StartOptions options;
  options.layout = &layout;
  if (!ReadSettings(&options)) return false;

  // From the arguments as the system gave them: the toolkit's copy has lost every name that is not
  // text in the locale.
  options.commandLine = ParseCommandLine(ProgramFileArguments(g_rawArgs), options.settings.developer);
  // The name the program was started by (a family's link included), else the window's title.
  const std::string started = g_rawArgs.empty() ? std::string() : g_rawArgs[0];
  options.program = std::filesystem::path(started).filename().string();
  if (options.program.empty()) options.program = layout.windowClass;
  if (options.commandLine.pathTooLong) {
    FatalMessage(nullptr, kPathTooLongText);
    return false;
  }

  Image up, pressed;
  wxBitmap skinUp, skinPressed;
  const std::string art = layout.artPrefix;
  if (!LoadArtPicture(art + kSkinUpFile, &up) || !LoadArtPicture(art + kSkinPressedFile, &pressed) ||
      !ToBitmap(up, &skinUp) || !ToBitmap(pressed, &skinPressed)) {
    std::fputs("the device picture cannot be read\n", stderr);
    return false;
  }
  SkinPixels pixels{up.width, up.height, [&up](int x, int y) { return up.GetPixel(x, y); }};
  std::vector<wxPoint> outline;
  if (auto traced = TraceSkinOutline(pixels, 0, 0)) {
    for (const OutlinePoint& p : *traced) outline.emplace_back(p.x, p.y);
  } else {
    std::fputs(kOutlineFailedTrace, stderr);
  }

  frame_ = new EmulatorFrame(options, skinUp, skinPressed, std::move(outline));
  frame_->Show();
  frame_->Update();
  if (!frame_->StartFirmware()) {
    std::fputs(NoFontsRepair(options).c_str(), stderr);
    FatalMessage(frame_, NoFontsText());
    frame_->services().Exit();
    frame_->Destroy();
    frame_ = nullptr;
    return false;
  }
  // SIGTERM, SIGINT and SIGHUP end the run by the normal exit path, as a close request does (the
  // reload socket removed, the settings written). wxWidgets runs the handler on the GUI thread.
  g_signalTarget = frame_;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) SetSignalHandler(signal, OnEndSignal);
  frame_->StartServices();
  SetTopWindow(frame_);
  OnStarted(*frame_);
  return true;
}

int EmulatorApp::OnExit() { return wxApp::OnExit(); }

int RunEmulator(int argc, char** argv) {
  // The command line is a configuration file and a number: no option begins with "-".
  // Without a file the remote shows "Can't open configuration file" (the output says why).
  const int optionStatus = CheckProgramOptions(argc, argv, "CONFIGURATION.kvf [ZOOM]", nullptr);
  if (optionStatus >= 0) return optionStatus;
  // Shaped windows need X11: under a Wayland session run through XWayland when it is there.
  if (!std::getenv("GDK_BACKEND") && std::getenv("DISPLAY")) setenv("GDK_BACKEND", "x11", 1);
  for (int i = 0; i < argc; ++i) g_rawArgs.emplace_back(argv[i]);
  if (argc > 0) SetColourFamilyFromProgramPath(argv[0]);
  std::vector<char*> toolkitArgs = gui::ToolkitArguments(argc, argv);
  int toolkitArgc = static_cast<int>(toolkitArgs.size()) - 1;
  const int code = wxEntry(toolkitArgc, toolkitArgs.data());
  if (IrWorkerAbandoned()) {
    // The IR worker may still be inside the link library: end without running static destructors.
    std::fflush(nullptr);
    _exit(code);
  }
  return code;
}

}  // namespace kestro::emushell
