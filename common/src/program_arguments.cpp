#include "kestro/common/program_arguments.h"

#include <cstring>

namespace kestro {

namespace {

// The options that GTK 3's start-up takes off the command line: those with a value, then the one
// without.
const char* const kToolkitOptionsWithValue[] = {"--display",   "--class",        "--name",      "--gtk-module",
                                                "--gdk-debug", "--gdk-no-debug", "--gtk-debug", "--gtk-no-debug"};
const char* const kToolkitFlags[] = {"--g-fatal-warnings"};

// 0: not the toolkit's; 1: the toolkit's, alone or with its value after "="; 2: the toolkit's, its
// value the next argument.
int ToolkitOptionLength(const std::string& arg) {
  for (const char* flag : kToolkitFlags)
    if (arg == flag) return 1;
  for (const char* option : kToolkitOptionsWithValue) {
    const size_t n = std::strlen(option);
    if (arg.compare(0, n, option) != 0) continue;
    if (arg.size() == n) return 2;
    if (arg[n] == '=') return 1;
  }
  return 0;
}

}  // namespace

std::vector<std::string> ProgramFileArguments(const std::vector<std::string>& argv) {
  std::vector<std::string> args;
  for (size_t i = 1; i < argv.size(); ++i) {
    const int length = ToolkitOptionLength(argv[i]);
    if (length == 0) args.push_back(argv[i]);
    else if (length == 2) ++i;  // its value goes with it
  }
  return args;
}

std::vector<std::string> ProgramFileArguments(int argc, char** argv) {
  std::vector<std::string> all;
  for (int i = 0; i < argc; ++i) all.emplace_back(argv[i] ? argv[i] : "");
  return ProgramFileArguments(all);
}

}  // namespace kestro
