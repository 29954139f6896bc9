#pragma once
// The emulator program: start-up (settings, command line, window, firmware, IR worker, "Hard Keys"
// dialog), the message loop and the end of the run.

#include <wx/wx.h>

#include <memory>
#include <string>

#include "kestro/emushell/layout.h"
#include "kestro/platform/settings_store.h"

namespace kestro::emushell {

class EmulatorFrame;
struct StartOptions;

class EmulatorApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

  EmulatorFrame* frame() const { return frame_; }

 protected:
  // The build's window (the colour build's unless a build's program says otherwise).
  virtual const ShellLayout& Layout() const { return ColourLayout(); }
  // Reads the build's settings into the options (store_ is open): false when the program must end
  // (the message is shown here).
  virtual bool ReadSettings(StartOptions* options);
  // The message when the firmware asked for no font.
  virtual const char* NoFontsText() const;
  // What goes on standard error before that message: what could not be used where the fonts were
  // looked for, and the line that repairs it (the colour build: the value Font0 of its key).
  virtual std::string NoFontsRepair(const StartOptions& options) const;
  // Called once the window runs (for the program's tests).
  virtual void OnStarted(EmulatorFrame&) {}
  // Shows the message on standard error and in a box.
  static void FatalMessage(wxWindow* owner, const char* text);

  std::unique_ptr<platform::FileSettingsStore> store_;

 private:
  EmulatorFrame* frame_ = nullptr;
};

// The program's main: runs the application; returns the exit code. When the IR worker was left
// inside the link library at the end, the process ends at once without waiting for it.
int RunEmulator(int argc, char** argv);

}  // namespace kestro::emushell
