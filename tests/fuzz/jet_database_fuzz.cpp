// Whole Jet (.mdb) files through the editor's Jet IR-code database: the opening over libmdb and,
// when it opens, every list and code it offers. A damaged file must give a failed opening or
// answers, never a crash or a hang of this process. The seed corpus is the test database written
// by the test Jet writer (jet_database_seed).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kestro/ircodedb/jet_database.h"
#include "walk_database.h"

using namespace kestro::ircodedb;

namespace {

class Quiet : public IIRCodeNotifier {
 public:
  void Warning(const std::string&) override {}
};

// One file per fuzzing process, rewritten for every input.
const std::string& InputPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/jet_fuzz_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { unlink(InputPath().c_str()); });
    return pattern;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
  } else {
    return 0;
  }
  Quiet quiet;
  CDaoIRCodeDatabase db(path, quiet);
  WalkDatabase(db);
  return 0;
}
