#pragma once
// Starting other programs: an argument vector handed to the program as it stands, never through a
// shell, so no argument can change what is run. The started program runs on its own (it is not a
// child that the caller must wait for) and keeps running when the caller ends.
//
// Opening a document or a web address with the user's chosen application is the programs' business
// (wxLaunchDefaultApplication, wxLaunchDefaultBrowser); this layer has no window system.

#include <string>
#include <vector>

namespace kestro::platform {

struct ProcessStart {
  // argv[0] is the program file (a path; no search of PATH).
  std::vector<std::string> argv;
  // Working folder of the program; "" keeps the caller's.
  std::string workingFolder;
};

// Starts the program detached. True once the program is running (its file was executed); false
// (and *error) when it cannot be started: a missing or non-executable file, an argument holding a
// zero byte, a working folder that cannot be entered; *systemError then receives the errno of the
// failure (0 when there was none, as for a zero byte). The program inherits no descriptors but
// standard input, output and error.
bool StartDetachedProcess(const ProcessStart& start, std::string* error = nullptr, int* systemError = nullptr);

// The service as the programs' logic sees it, so that tests can record the starts.
class IProcessLauncher {
 public:
  virtual ~IProcessLauncher() = default;
  virtual bool Start(const ProcessStart& start, std::string* error = nullptr) = 0;
};

// The real service.
class ProcessLauncher : public IProcessLauncher {
 public:
  bool Start(const ProcessStart& start, std::string* error = nullptr) override {
    return StartDetachedProcess(start, error);
  }
};

}  // namespace kestro::platform
