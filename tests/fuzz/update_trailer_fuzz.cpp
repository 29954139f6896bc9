// Files in the editor's "Update" folder are read at every start: the trailer, the length, the CRC
// and the name offset are untrusted.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "kestro/app/update_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = ::memfd_create("update", 0);
  if (fd < 0) return 0;
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::string name;
  const bool marked = kestro::app::CUpdateFileFinder::IsUpdateFile(path);
  if (kestro::app::CUpdateFileFinder::ReadUpdateName(name, path)) {
    // A name is read only from a whole trailer, and it is never empty.
    if (!marked || name.empty() || size < 18 || name.size() >= size) __builtin_trap();
  }
  return 0;
}
