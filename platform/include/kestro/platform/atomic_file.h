#pragma once
// Whole-file writes that never leave a half-written target: the data goes to a temporary file in the
// target's folder, is flushed to disk and renamed over the target. A write, flush or sync that fails
// means no rename: the old file stays whole.
//
// Two rules for what is at the name. A file the user named is written through a symbolic link: the
// file it leads to is replaced and the link stays a link. A file under a name the program chose
// itself (a temporary copy beside the user's files) is made new: whatever is at the name (a link, a
// FIFO, another's file) is replaced by the rename and never written through; a folder there makes
// the write fail.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kestro::platform {

class RemoveFileOnSignal;

// The folder of a path: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);
// The path of `name` in the folder of `path` (a file beside it).
std::string BesideFile(const std::string& path, const std::string& name);

enum class NameRule {
  kUsersFile,  // a path the user named: written through links, the old file's mode kept
  kOwnName,    // a name the program chose: made new, a link there replaced (the mode of a regular
               // file there is kept, else 0666 & ~umask)
};

// Returns false (and sets *error, when given) when anything fails; the target is then untouched.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* error = nullptr);
inline bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& data,
                                std::string* error = nullptr) {
  return WriteFileAtomically(path, data.data(), data.size(), error);
}
inline bool WriteFileAtomically(const std::string& path, const std::string& data,
                                std::string* error = nullptr) {
  return WriteFileAtomically(path, data.data(), data.size(), error);
}

// Writes a file under a name the program chose (NameRule::kOwnName). A `guard`, when given, watches
// the new file from before it has any name, so that a signal that ends the program at any moment
// leaves nothing of it behind; it keeps watching the file at `path` afterwards.
bool WriteOwnFile(const std::string& path, const void* data, size_t size, std::string* error = nullptr,
                  RemoveFileOnSignal* guard = nullptr);
inline bool WriteOwnFile(const std::string& path, const std::vector<uint8_t>& data, std::string* error = nullptr,
                         RemoveFileOnSignal* guard = nullptr) {
  return WriteOwnFile(path, data.data(), data.size(), error, guard);
}
inline bool WriteOwnFile(const std::string& path, const std::string& data, std::string* error = nullptr,
                         RemoveFileOnSignal* guard = nullptr) {
  return WriteOwnFile(path, data.data(), data.size(), error, guard);
}

// The file a write of `path` replaces: `path` itself, or for a symbolic link (a chain of them, a
// dangling one included) the file it finally leads to. A loop of links gives `path`.
std::string ResolveWriteTarget(const std::string& path);

// For writers that stream: open a temporary file beside the target, write through Write() or
// stream(), then Commit() renames it over the target. Every failed write, flush or sync is kept and
// makes Commit() refuse. Destroying an uncommitted writer removes the temporary file. Where the file
// system allows, the temporary file has no name until Commit(), so that even a process killed while
// writing leaves nothing beside the target; temp_path() is then empty until Commit(). fd() is for
// descriptor calls such as fchmod, not for writing.
//
// The hidden temporary name is "." + the target's name + ".kestro-XXXXXX" (six letters and digits;
// a target's name too long for that is shortened in it), locked (flock) by its writer for as long as
// the writer lives. One left by a writer killed after the name was made goes with the next write of
// the same target: hidden files under that marked name that no writer holds are removed then, and
// nothing else. Where the file system gives no locks, the writer writes unlocked and removes nothing.
//
// A user's file (NameRule::kUsersFile) that this user may not write, or that carries no write
// permission at all, is refused ("cannot write PATH: the file is read-only") and stays as it is; so
// is anything there that is not a regular file, a FIFO or a device ("cannot write PATH: it is not a
// regular file").
//
// A user's file keeps who may use it: its owner, group, mode and ACL. Where this user cannot give the
// new file all of them (another user's file this user may write through its group or an ACL entry, a
// group this user is not in), Commit() writes the new bytes, whole and synced in the writer's own
// file first, into the old file in place, after a whole synced copy of its old bytes beside it
// ("." + name + ".kestro-copy-XXXXXX"); the copy goes once the new bytes are synced. A writer killed
// meanwhile leaves the old file whole, or the copy of its old bytes beside it, which no save removes.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path, NameRule rule = NameRule::kUsersFile,
                            RemoveFileOnSignal* guard = nullptr);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool ok() const;
  int fd() const { return fd_; }
  const std::string& target() const { return target_; }
  const std::string& temp_path() const { return temp_; }
  const std::string& error() const { return error_; }
  // Whether Commit() writes the old file in place (see above) rather than renaming over it.
  bool writes_in_place() const { return in_place_; }

  bool Write(const void* data, size_t size);
  // A buffered stream over the temporary file, owned by the writer (nullptr when it cannot be made);
  // Commit() flushes it and checks it for errors.
  std::FILE* stream();
  // Records a failure the caller found, so that Commit() refuses.
  void Fail(const std::string& why);
  bool Commit();
  void Abandon();

 private:
  bool CloseStream();
  bool CommitInPlace();

  std::string path_;
  std::string target_;
  std::string temp_;
  std::string error_;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  bool failed_ = false;
  bool in_place_ = false;
  unsigned old_mode_ = 0;
  NameRule rule_;
  RemoveFileOnSignal* guard_;
};

// Holds, for as long as it lives, an exclusive lock (flock) on the lock file beside the file `path`
// leads to ("." + its name + ".lock", made when missing and never removed), for writers that read a
// file, change it and write it back: a second one waits until the first has written. Where the lock
// file cannot be made or the file system gives no locks, nothing is held and the caller goes on.
class LockFileBeside {
 public:
  explicit LockFileBeside(const std::string& path);
  ~LockFileBeside();
  LockFileBeside(const LockFileBeside&) = delete;
  LockFileBeside& operator=(const LockFileBeside&) = delete;
  bool held() const { return fd_ >= 0; }
  // The lock file's name for `path`.
  static std::string NameFor(const std::string& path);

 private:
  int fd_ = -1;
};

// For tests: called (with the hidden name) right after a writer's temporary file got its hidden name,
// in the process that writes. nullptr (the default) calls nothing.
void SetHiddenNameHookForTests(void (*hook)(const char* hidden_name));

// For tests: called (with the name of the copy of the old bytes) in the process that writes, once the
// first part of the new bytes is in a file written in place. nullptr (the default) calls nothing.
void SetInPlaceHookForTests(void (*hook)(const char* copy_name));

// For tests: the call writers lock their files with (flock by default; 0 or -1 with errno), so that a
// file system that gives no locks (ENOLCK) or fails them can be met anywhere. nullptr: flock again.
using LockCall = int (*)(int fd, int operation);
void SetLockCallForTests(LockCall call);

// Writers made after AllowUnnamedTemporaryFiles(false) name their temporary file from the start, as on
// a system without unnamed files or without /proc; true (the default) lets them take an unnamed file
// where the system has one. For tests of the named way on any machine.
void AllowUnnamedTemporaryFiles(bool allowed);

// Reads a whole regular file (of any size) as ReadRegularFile does: a FIFO or a device is refused,
// not waited on; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* error = nullptr);

// Reads a whole regular file of at most `limit` bytes, for input that comes from outside: the open
// never blocks (a FIFO or a device is refused, not waited on), anything but a regular file is
// refused, and so is a file larger than the limit, before any byte is read. A file that grows
// while it is read is cut at the limit and refused. False (and *error, *why) on every refusal.
enum class ReadRefusal { kNone, kCannotOpen, kNotRegular, kTooLarge, kReadFailed };
bool ReadRegularFile(const std::string& path, uint64_t limit, std::vector<uint8_t>* out,
                     std::string* error = nullptr, ReadRefusal* why = nullptr);
// Opens outside input as ReadRegularFile does (never blocking, regular files only) and reads
// nothing: the descriptor (close-on-exec, reads block again) and the file's size in *size, or -1
// with *error and *why. The caller closes the descriptor.
int OpenRegularFile(const std::string& path, uint64_t* size, std::string* error = nullptr,
                    ReadRefusal* why = nullptr);

// Reads `length` bytes at `offset` of an open file; false when fewer are there or a read fails.
bool ReadFileAt(int fd, uint64_t offset, void* data, size_t length);

}  // namespace kestro::platform
