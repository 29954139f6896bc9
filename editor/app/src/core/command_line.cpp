#include "kestro/app/command_line.h"

#include "kestro/common/program_options.h"

namespace kestro::app {

const char* const kUnsupportedOptionText = "This option is no longer supported!\nPlease use a newer Update!";

const char* const kEditorUsage = "[CONFIGURATION.kvf] | -d CONFIGURATION.kvf";

bool IsEditorFlag(const std::string& arg) { return arg.size() >= 2 && arg[0] == '-' && (arg[1] == 'd' || arg[1] == 'u'); }

void CEditorCommandLineInfo::Parse(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '-') ParseParam(arg.substr(1), true);
    else ParseParam(arg, false);
  }
}

void CEditorCommandLineInfo::ParseParam(const std::string& param, bool isFlag) {
  if (isFlag) {
    // Lower-case letters only: "-D" is an ordinary (ignored) flag.
    if (!param.empty() && param[0] == 'd') {
      downloadMode = true;
      return;
    }
    if (!param.empty() && param[0] == 'u') ++unsupportedFlags;
    // Flags without a meaning of their own are ignored.
    return;
  }
  if (fileName.empty()) fileName = param;
}

int CheckEditorArguments(int argc, char** argv) {
  const int status = CheckProgramOptions(argc, argv, kEditorUsage, IsEditorFlag);
  if (status >= 0) return status;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(argv[i] ? argv[i] : "");
  CEditorCommandLineInfo info;
  info.Parse(args);
  // Download mode sends the configuration named with it; without one there is nothing to send.
  if (info.downloadMode && info.fileName.empty()) return ProgramUsageError(argc, argv, kEditorUsage);
  return -1;
}

}  // namespace kestro::app
