#include "kestro/common/program_options.h"

#include <cstdio>
#include <cstring>

namespace kestro {

int CheckProgramOptions(int argc, char** argv, const char* usage, bool (*defined)(const std::string& arg)) {
  const char* name = argc > 0 && argv[0] ? argv[0] : "program";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("usage: %s %s\n", name, usage);
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (!argv[i] || argv[i][0] != '-') continue;
    const std::string arg = argv[i];
    if (defined && defined(arg)) continue;
    std::fprintf(stderr, "usage: %s %s\n", name, usage);
    return 2;
  }
  return -1;
}

}  // namespace kestro
