/*
 * Completes file names with a default extension and words the question asked before an existing
 * file is replaced. Completion can turn a free name into a taken one, which
 * CompletedNameReplacesFile detects.
 */
#include "kestro/app/replace_file.h"

#include <sys/stat.h>

namespace kestro::app {

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last path component is searched, so with "kvf" the path "/a.b/plan" becomes
  // "/a.b/plan.kvf", while "/a/plan.x" stays.
  if (name.find('.') != std::string::npos) return path;
  return path + "." + extension;
}

bool WouldReplaceFile(const std::string& path) {
  struct stat st {};
  // A directory does not count as a file to replace, and neither does a path that stat cannot
  // reach.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

std::string Question(const std::string& path, const std::string& note) {
  return path + " already exists.\n" + note + "Do you want to replace it?";
}

}  // namespace

std::string ReplaceQuestion(const std::string& path) { return Question(path, ""); }

std::string ConvertQuestion(const std::string& path, const std::string& model, bool leavesOut) {
  std::string note = "It will be written in the " + model + " format";
  note += leavesOut ? "; what that format cannot hold will be left out.\n" : ".\n";
  return Question(path, note);
}

bool CompletedNameReplacesFile(const std::string& chosen, const std::string& completed) {
  return completed != chosen && WouldReplaceFile(completed);
}

}  // namespace kestro::app
