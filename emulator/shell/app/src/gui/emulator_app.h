#pragma once
// The emulator program: start-up (settings, command line, window, firmware, IR worker, "Hard Keys"
// dialog), the message loop and the end of the run.

#include <wx/wx.h>

#include <memory>

#include "kestro/platform/settings_store.h"

namespace kestro::emushell {

class EmulatorFrame;

class EmulatorApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

  EmulatorFrame* frame() const { return frame_; }

 protected:
  // Called once the window runs (for the program's tests).
  virtual void OnStarted(EmulatorFrame&) {}

 private:
  std::unique_ptr<platform::FileSettingsStore> store_;
  EmulatorFrame* frame_ = nullptr;
};

// The program's main: runs the application; returns the exit code. When the IR worker was left
// inside the link library at the end, the process ends at once without waiting for it.
int RunEmulator(int argc, char** argv);

}  // namespace kestro::emushell
