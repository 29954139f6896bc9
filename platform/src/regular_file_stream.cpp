/*
 * Turns a path into a buffered read stream: OpenRegularFile opens and measures the file, fdopen
 * takes over its descriptor, and the descriptor is closed here when that step fails.
 */
#include "kestro/platform/regular_file_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestro::platform {

FileStream OpenRegularStream(const std::string& path, uint64_t* size, std::string* error, ReadRefusal* why) {
  uint64_t length = 0;
  const int fd = OpenRegularFile(path, &length, error, why);
  if (fd < 0) return nullptr;
  FileStream stream(::fdopen(fd, "rb"));
  if (!stream) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    if (why) *why = ReadRefusal::kCannotOpen;
    ::close(fd);
    return nullptr;
  }
  if (size) *size = length;
  return stream;
}

}  // namespace kestro::platform
