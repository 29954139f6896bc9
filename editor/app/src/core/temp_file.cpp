/*
 * Chooses the folder for temporary files and creates a uniquely named empty file there.
 */
#include "kestro/app/temp_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestro::app {

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  struct stat st {};
  // A relative, missing or non-directory TMPDIR falls back to /tmp.
  if (dir && *dir == '/' && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
  return "/tmp";
}

std::string MakeTempFileName(const std::string& folder, std::string* reason) {
  std::string pattern = folder;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "DOVXXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkstemp needs a writable, terminated buffer, since it puts the final name in place of the X
  // characters.
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());  // mode 0600
  if (fd < 0) {
    if (reason) *reason = std::strerror(errno);
    return "";
  }
  ::close(fd);
  return buf.data();
}

}  // namespace kestro::app
