#pragma once
// The editor's command line. Only arguments that begin with "-" are flags (a path on this system
// begins with "/" or a name): "-d..." selects download mode, "-u..." is an option of older versions
// that only earns a message; the first plain argument names the configuration to open.

#include <string>
#include <vector>

namespace kestro::app {

class CEditorCommandLineInfo {
 public:
  // Parses the arguments after the program name.
  void Parse(const std::vector<std::string>& args);

  bool downloadMode = false;
  // The configuration file to open; empty when none was named.
  std::string fileName;
  // How many "-u" flags were given; the start-up shows the unsupported-option message once for each.
  int unsupportedFlags = 0;

 private:
  void ParseParam(const std::string& param, bool isFlag);
};

// The one-line usage, after "usage: KestroEdit ".
extern const char* const kEditorUsage;
// The editor's first look at its arguments, before any window or port opens: the check every
// program makes (kestro/common/program_options.h), then "-d" without a configuration to download,
// which is a usage error too. The exit status the program ends with, or -1 when it goes on.
int CheckEditorArguments(int argc, char** argv);
// Whether an argument that begins with "-" is one of the editor's flags ("-d...", "-u...").
bool IsEditorFlag(const std::string& arg);

// The text shown for a "-u" flag.
extern const char* const kUnsupportedOptionText;

}  // namespace kestro::app
