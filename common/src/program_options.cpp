/*
 * Screens the command line before a program starts its work. CheckProgramOptions returns an exit
 * status when the program should stop, 0 after help or 2 after a usage error, and -1 when it
 * should go on.
 */
#include "kestro/common/program_options.h"

#include <cstdio>
#include <cstring>

namespace kestro {

namespace {

// The program's name: the last part of argv[0].
const char* ProgramName(int argc, char** argv) {
  const char* name = argc > 0 && argv[0] ? argv[0] : "program";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  return name;
}

}  // namespace

int ProgramUsageError(int argc, char** argv, const char* usage) {
  std::fprintf(stderr, "usage: %s %s\n", ProgramName(argc, argv), usage);
  return 2;
}

int CheckProgramOptions(int argc, char** argv, const char* usage, bool (*defined)(const std::string& arg)) {
  const char* name = ProgramName(argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("usage: %s %s\n", name, usage);
      return 0;
    }
  }
  // A separate pass, so that "--bad --help" still prints the help.
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || argv[i][0] != '-') continue;
    const std::string arg = argv[i];
    // Without a callback, an argument that starts with a dash is refused.
    if (defined && defined(arg)) continue;
    return ProgramUsageError(argc, argv, usage);
  }
  return -1;
}

}  // namespace kestro
