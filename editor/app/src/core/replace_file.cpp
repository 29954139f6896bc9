#include "kestro/app/replace_file.h"

#include <sys/stat.h>

namespace kestro::app {

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.find('.') != std::string::npos) return path;
  return path + "." + extension;
}

bool WouldReplaceFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ReplaceQuestion(const std::string& path) { return path + " already exists.\nDo you want to replace it?"; }

bool CompletedNameReplacesFile(const std::string& chosen, const std::string& completed) {
  return completed != chosen && WouldReplaceFile(completed);
}

}  // namespace kestro::app
