#include "kestro/app/command_line.h"

namespace kestro::app {

const char* const kUnsupportedOptionText = "This option is no longer supported!\nPlease use a newer Update!";

const char* const kEditorUsage = "[-d] [CONFIGURATION.kvf]   (-d: download the configuration to the remote and end)";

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

}  // namespace kestro::app
