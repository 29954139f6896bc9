#pragma once
// A temporary file beside the user's files that must not outlive the program: while a
// RemoveFileOnSignal for it lives, a SIGTERM, SIGHUP or SIGINT that ends the program removes the file
// first; the program still ends by that signal. A signal the program ignores or handles itself is
// left as it is. Only the file watched goes: another file put under the same name meanwhile (by
// another program) stays. The watch keeps the file open, so that the file system cannot hand its
// identity (device and inode number) to another file while it is watched.
//
// Either make one right after the file was written, or make an empty one before the file is written
// and hand it to the writer (WriteOwnFile), which has it watch the new file from before the file has
// a name. Let it go (or call RemoveNow) before the file is removed or kept on purpose.

#include <string>

namespace kestro::platform {

class RemoveFileOnSignal {
 public:
  // Watches nothing yet; the handlers are in place from here on.
  RemoveFileOnSignal();
  // Watches the file now at `path`; an empty path, or one that names nothing, watches nothing.
  explicit RemoveFileOnSignal(const std::string& path);
  // Stops watching; the file stays.
  ~RemoveFileOnSignal();
  RemoveFileOnSignal(const RemoveFileOnSignal&) = delete;
  RemoveFileOnSignal& operator=(const RemoveFileOnSignal&) = delete;

  // Watches the file open on `fd` (a copy of the descriptor is kept) under `path` and, while it
  // holds it, under a second name `hidden` (a writer's temporary name; may be empty). Called again,
  // it watches the new names instead. False when nothing can be watched (no free slot, a name too
  // long, no descriptor).
  bool Watch(int fd, const std::string& path, const std::string& hidden = std::string());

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
