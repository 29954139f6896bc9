#pragma once
// A temporary file beside the user's files that must not outlive the program: while a
// RemoveFileOnSignal for it lives, a SIGTERM, SIGHUP or SIGINT that ends the program removes the file
// first; the program still ends by that signal. A signal the program ignores or handles itself is
// left as it is. Only the file that was there when the object was made goes: another file put under
// the same name meanwhile (by another program) stays.
//
// Make one right after the file was written and let it go (or call RemoveNow) before the file is
// removed or kept on purpose.

#include <string>

namespace kestro::platform {

class RemoveFileOnSignal {
 public:
  // Watches the file now at `path`; an empty path, or one that names nothing, watches nothing.
  explicit RemoveFileOnSignal(const std::string& path);
  // Stops watching; the file stays.
  ~RemoveFileOnSignal();
  RemoveFileOnSignal(const RemoveFileOnSignal&) = delete;
  RemoveFileOnSignal& operator=(const RemoveFileOnSignal&) = delete;

  // Stops watching and removes the file now, when the path still names the file watched; false when
  // it does not (it was replaced or removed by someone else) or cannot be removed.
  bool RemoveNow();
  // Whether a file is watched (false once RemoveNow ran, or when there was nothing to watch).
  bool watching() const { return slot_ >= 0; }

 private:
  void Release();
  int slot_ = -1;
};

}  // namespace kestro::platform
