#include "kestro/platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "kestro/platform/removal_on_signal.h"

namespace kestro::platform {
namespace {

std::string Describe(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether writers may take an unnamed temporary file (see AllowUnnamedTemporaryFiles).
std::atomic<bool> g_unnamed_allowed{true};
std::atomic<void (*)(const char*)> g_hidden_name_hook{nullptr};

void HiddenNameMade(const std::string& name) {
  if (auto* hook = g_hidden_name_hook.load()) hook(name.c_str());
}

// The temporary names: "." + the target's name + ".kestro-" + six letters and digits. The mark is
// this writer's own: no other program's file, nor a user's own hidden copy, has it, so that what the
// clean-up removes is only what a writer of the suite made. A target's name too long to leave room
// for the rest under the file system's limit is shortened (at a character's start); the mark and the
// random part keep the names apart.
constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kNameLetterCount = sizeof kNameLetters - 1;
constexpr size_t kRandomLetters = 6;
constexpr char kMark[] = ".kestro-";
constexpr size_t kMarkSize = sizeof kMark - 1;
constexpr size_t kNameLimit = 255;  // NAME_MAX of the usual file systems
// The copy of the old bytes an in-place write keeps beside the target until the new bytes are on
// disk: the mark, then this word, then the six letters. The clean-up of hidden files never matches
// it (the length differs), so that a copy left by a killed writer stays for the user.
constexpr char kCopyWord[] = "copy-";
constexpr size_t kCopyWordSize = sizeof kCopyWord - 1;

// "." + the target's name (shortened so that `room` more bytes fit the limit) + the mark.
std::string HiddenBase(const std::string& target, size_t room = kRandomLetters) {
  const size_t longest = kNameLimit - 1 - kMarkSize - room;
  std::string base = NameOf(target);
  if (base.size() > longest) {
    size_t cut = longest;
    // Not inside a UTF-8 sequence: back to the start of the character cut.
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return "." + base + kMark;
}

std::string RandomLetters() {
  unsigned char random[kRandomLetters] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // No random source: the clock and the process still make a name that is tried.
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t mix = static_cast<uint64_t>(now.tv_nsec) * 6364136223846793005ull + static_cast<uint64_t>(::getpid());
    for (unsigned char& r : random) r = static_cast<unsigned char>(mix >>= 7);
  }
  std::string letters;
  for (unsigned char r : random) letters += kNameLetters[r % kNameLetterCount];
  return letters;
}

std::string FreshHiddenName(const std::string& target) {
  return BesideFile(target, HiddenBase(target) + RandomLetters());
}

std::string FreshCopyName(const std::string& target) {
  return BesideFile(target, HiddenBase(target, kCopyWordSize + kRandomLetters) + kCopyWord + RandomLetters());
}

bool IsHiddenNameOf(const std::string& entry, const std::string& base) {
  if (entry.size() != base.size() + kRandomLetters || entry.compare(0, base.size(), base) != 0) return false;
  return std::all_of(entry.end() - kRandomLetters, entry.end(), [](char c) {
    return std::memchr(kNameLetters, c, kNameLetterCount) != nullptr;
  });
}

bool SameFile(int fd, const std::string& name) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

int SystemLock(int fd, int operation) { return ::flock(fd, operation); }
std::atomic<LockCall> g_lock{SystemLock};

// A lock the file system cannot give (NFS without its lock service, a file system without locks):
// the write goes on unlocked. Any other failure is a failure.
bool LockUnavailable(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

// Locks a writer's own new file: true when it is locked, or when the file system gives no locks.
bool LockOwnFile(int fd) {
  for (;;) {
    if (g_lock.load()(fd, LOCK_EX) == 0) return true;
    if (errno == EINTR) continue;
    return LockUnavailable(errno);
  }
}

// Removes the hidden temporary files of `target` that no writer holds: those a writer killed after
// the name was made left behind. Only regular files of this user under the writers' own marked name
// go, and only while this process holds their lock, so that a running writer's file stays. Where
// the file system gives no locks nothing is proven unheld, and nothing goes.
void RemoveUnheldHiddenFiles(const std::string& target) {
  const std::string base = HiddenBase(target);
  DIR* dir = ::opendir(FolderOf(target).c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsHiddenNameOf(entry->d_name, base)) continue;
    const std::string name = BesideFile(target, entry->d_name);
    struct stat named {};
    if (::lstat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid()) continue;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    if (g_lock.load()(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, name)) {
      ::unlink(name.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// An unnamed file in `dir`, locked where the file system gives locks, that can be given a name later
// through /proc; -1 where the file system has no unnamed files or /proc is not there, or with errno
// set when the lock failed.
int OpenUnnamedFile(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::stat(ProcPathOf(fd).c_str(), &st) != 0 || !LockOwnFile(fd)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Creates a fresh hidden file beside the target (close-on-exec, mode 0600), locked where the file
// system gives locks, and watched by `guard` when one is given; its descriptor and *name, or -1 with
// errno set. The name is checked once the lock is held: a file another process's cleanup removed in
// between is made again. Every failure removes the name this call made.
int CreateHiddenFile(const std::string& target, RemoveFileOnSignal* guard, std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string fresh = FreshHiddenName(target);
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (guard) guard->Watch(fd, target, fresh);
    if (!LockOwnFile(fd)) {
      const int error = errno;
      if (SameFile(fd, fresh)) ::unlink(fresh.c_str());
      ::close(fd);
      errno = error;
      return -1;
    }
    if (SameFile(fd, fresh)) {
      *name = fresh;
      HiddenNameMade(fresh);
      return fd;
    }
    // Another writer's clean-up took the name before the lock was held: the file is gone.
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file open on `fd` a fresh hidden name beside the target, straight (a name
// another process took meanwhile fails with EEXIST and another is tried); false with errno set. The
// guard, when given, watches the name before the file has it.
bool LinkUnnamedFile(int fd, const std::string& target, RemoveFileOnSignal* guard, std::string* name) {
  const std::string proc = ProcPathOf(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string fresh = FreshHiddenName(target);
    if (guard) guard->Watch(fd, target, fresh);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, fresh.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      *name = fresh;
      HiddenNameMade(fresh);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Why no temporary file can be made beside `path`, errno telling: a folder this user may not write
// is named, since a safe save needs a new file there.
std::string CannotCreateText(const std::string& path, const std::string& target) {
  if (errno == EACCES || errno == EPERM) {
    return "cannot save " + path + ": the folder " + FolderOf(target) +
           " must be writable for a safe save (" + std::strerror(errno) + ")";
  }
  return Describe("cannot create a temporary file beside", path);
}

// Whether this user may not write the existing regular file `path`: the system says so, or the file
// carries no write permission at all (marked read-only by its owner, even for a user who could).
bool IsReadOnly(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// The access ACL of a file, as the file system keeps it.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// The access ACL of `path` in *acl (empty: it has none, or the file system keeps no ACLs); false
// when it cannot be read.
bool ReadAccessAcl(const std::string& path, std::vector<char>* acl) {
  acl->clear();
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = ::getxattr(path.c_str(), kAccessAcl, nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == EOPNOTSUPP;
    acl->resize(static_cast<size_t>(size));
    const ssize_t got = ::getxattr(path.c_str(), kAccessAcl, acl->data(), acl->size());
    if (got >= 0) {
      acl->resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
  return false;
}

// Gives the new file open on `fd` who may use the old file `old` at `target`: its owner, group, mode
// and ACL. False where this user cannot give them all (another's file, a group this user is not in):
// a rename would then hand the file to this user, so it is written in place.
bool TakeOldFilesAccess(int fd, const struct stat& old, const std::string& target) {
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  std::vector<char> acl;
  if (!ReadAccessAcl(target, &acl)) return false;
  if (!acl.empty()) return ::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) == 0;
  // The old file has no ACL: nor has the new one, whatever a default ACL of the folder gave it.
  return ::fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA || errno == EOPNOTSUPP;
}

std::atomic<void (*)(const char*)> g_in_place_hook{nullptr};

// Copies `size` bytes from the start of `from` to the start of `to`; false (errno set) when a read or
// write fails or `from` is shorter. `hook`, when given, is called once the first part is written.
bool CopyBytes(int from, int to, uint64_t size, void (*hook)(const char*) = nullptr, const char* hook_arg = nullptr) {
  std::vector<uint8_t> buf(65536);
  uint64_t at = 0;
  while (at < size) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - at));
    errno = 0;
    if (!ReadFileAt(from, at, buf.data(), want)) {
      if (errno == 0) errno = EIO;
      return false;
    }
    size_t done = 0;
    while (done < want) {
      const ssize_t n = ::pwrite(to, buf.data() + done, want - done, static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    at += want;
    if (hook) {
      hook(hook_arg);
      hook = nullptr;
    }
  }
  return true;
}

// Makes the file to the new bytes: `size` bytes of `from`, cut there, synced; false with errno set.
bool RewriteFile(int from, int to, uint64_t size, void (*hook)(const char*) = nullptr, const char* hook_arg = nullptr) {
  return CopyBytes(from, to, size, hook, hook_arg) && ::ftruncate(to, static_cast<off_t>(size)) == 0 &&
         ::fsync(to) == 0;
}

void SyncFolder(const std::string& path) {
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

// A whole copy of the file open on `from` (`old` its status) beside `target`, synced with its name:
// its descriptor and *name, or -1 with errno set and nothing left beside the target. It has the old
// file's permission bits (without set-id bits) and, where this user may give it, its group.
int MakeCopyBeside(int from, const struct stat& old, const std::string& target, std::string* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string fresh = FreshCopyName(target);
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (!RewriteFile(from, fd, static_cast<uint64_t>(old.st_size))) {
      const int error = errno;
      ::unlink(fresh.c_str());
      ::close(fd);
      errno = error;
      return -1;
    }
    (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 0666);
    SyncFolder(fresh);
    *name = fresh;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BesideFile(const std::string& path, const std::string& name) {
  const std::string folder = FolderOf(path);
  return folder == "/" ? "/" + name : folder + "/" + name;
}

void AllowUnnamedTemporaryFiles(bool allowed) { g_unnamed_allowed = allowed; }

void SetHiddenNameHookForTests(void (*hook)(const char* hidden_name)) { g_hidden_name_hook = hook; }

void SetLockCallForTests(LockCall call) { g_lock = call ? call : SystemLock; }

void SetInPlaceHookForTests(void (*hook)(const char* copy_name)) { g_in_place_hook = hook; }

std::string LockFileBeside::NameFor(const std::string& path) {
  const std::string target = ResolveWriteTarget(path);
  return BesideFile(target, "." + NameOf(target) + ".lock");
}

LockFileBeside::LockFileBeside(const std::string& path) {
  // Read-only is enough for the lock, so a lock file of another user's serves too.
  const std::string name = NameFor(path);
  int fd = ::open(name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) return;
  for (;;) {
    if (g_lock.load()(fd, LOCK_EX) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EINTR) break;
  }
  ::close(fd);
}

LockFileBeside::~LockFileBeside() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ResolveWriteTarget(const std::string& path) {
  std::string current = path;
  // As the kernel does, give up after 40 links: a loop has no target.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size());
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) return path;
    const std::string link(buf.data(), static_cast<size_t>(n));
    if (link.empty()) return path;
    current = link[0] == '/' ? link : BesideFile(current, link);
  }
  return path;
}

AtomicFileWriter::AtomicFileWriter(std::string path, NameRule rule, RemoveFileOnSignal* guard)
    : path_(std::move(path)), rule_(rule), guard_(guard) {
  // A name the program chose is replaced as it is; a link the user named is written through.
  target_ = rule_ == NameRule::kUsersFile ? ResolveWriteTarget(path_) : path_;
  if (rule_ == NameRule::kUsersFile) {
    // A FIFO, a device or a folder under the user's name stays what it is: never replaced by a file,
    // never written to.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      error_ = "cannot write " + path_ + ": it is not a regular file";
      return;
    }
    // The user's file is written only where this user may write it: the rename would replace a file
    // of another user's in a folder anyone may write, or one its owner marked read-only.
    if (IsReadOnly(target_)) {
      error_ = "cannot write " + path_ + ": the file is read-only";
      return;
    }
  }
  RemoveUnheldHiddenFiles(target_);
  // An unnamed file in the target's folder: a writer killed before Commit() leaves nothing behind.
  // It gets a name only in Commit(), through /proc, so without /proc it is a named file from the
  // start, as on a file system that has no unnamed files.
  if (g_unnamed_allowed.load()) fd_ = OpenUnnamedFile(FolderOf(target_));
  if (fd_ < 0) {
    fd_ = CreateHiddenFile(target_, guard_, &temp_);
    if (fd_ < 0) {
      error_ = CannotCreateText(path_, target_);
      return;
    }
  }
  // The user's file keeps who may use it: the new file gets its owner, group, mode and ACL, or, where
  // this user cannot give them, the new bytes go into the old file in place at the commit. The
  // regular file under the program's own name (such as one made private with mkstemp) keeps its
  // mode; a new file, and one replacing anything else, gets the usual 0666 & ~umask.
  struct stat st {};
  if (rule_ == NameRule::kUsersFile && ::stat(target_.c_str(), &st) == 0) {
    in_place_ = !TakeOldFilesAccess(fd_, st, target_);
    if (in_place_) (void)::fchmod(fd_, st.st_mode & 07777);
    old_mode_ = st.st_mode & 07777;
  } else if (rule_ == NameRule::kOwnName && ::lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    (void)::fchmod(fd_, st.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd_, 0666 & ~mask);
  }
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::ok() const {
  return fd_ >= 0 && !failed_ && !(stream_ && std::ferror(stream_));
}

void AtomicFileWriter::Fail(const std::string& why) {
  if (!failed_ && error_.empty()) error_ = why;
  failed_ = true;
}

std::FILE* AtomicFileWriter::stream() {
  if (stream_ || !ok()) return stream_;
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    Fail(Describe("cannot open a stream on", path_));
    return nullptr;
  }
  stream_ = ::fdopen(copy, "wb");
  if (!stream_) {
    ::close(copy);
    Fail(Describe("cannot open a stream on", path_));
  }
  return stream_;
}

bool AtomicFileWriter::CloseStream() {
  if (!stream_) return true;
  errno = 0;
  const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
  const int saved = errno;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!flushed || !closed) {
    if (!flushed) errno = saved ? saved : EIO;
    Fail(Describe("cannot write", path_));
    return false;
  }
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (!ok()) return false;
  if (stream_) {
    if (std::fwrite(data, 1, size, stream_) != size) {
      Fail(Describe("cannot write", path_));
      return false;
    }
    return true;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(Describe("cannot write", path_));
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (!CloseStream() || !ok()) {
    if (error_.empty()) error_ = "cannot write " + path_;
    Abandon();
    return false;
  }
  if (::fsync(fd_) != 0) {
    error_ = Describe("cannot flush", path_);
    Abandon();
    return false;
  }
  if (in_place_) return CommitInPlace();
  // The unnamed file gets its name only now that it is whole on disk.
  if (temp_.empty() && !LinkUnnamedFile(fd_, target_, guard_, &temp_)) {
    error_ = CannotCreateText(path_, target_);
    Abandon();
    return false;
  }
  // The descriptor, and with it the lock on the hidden file, is held until the rename is through.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = Describe("cannot replace", path_);
    Abandon();
    return false;
  }
  temp_.clear();
  ::close(fd_);
  fd_ = -1;
  // The rename itself reaches the disk with the folder.
  SyncFolder(target_);
  return true;
}

// The new bytes, whole and synced in the writer's own file, go into the old file itself, after a
// whole copy of its old bytes beside it is on disk; the copy goes once the new bytes are synced. A
// writer killed meanwhile leaves the old file whole, or the copy beside it. A write that fails puts
// the old bytes back from the copy; where even that fails, the copy stays and the message names it.
bool AtomicFileWriter::CommitInPlace() {
  auto fail = [this](const std::string& why, int target) {
    error_ = why;
    if (target >= 0) ::close(target);
    Abandon();
    return false;
  };
  const int target = ::open(target_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat old {};
  if (target < 0 || ::fstat(target, &old) != 0) return fail(Describe("cannot write", path_), target);
  if (!S_ISREG(old.st_mode)) return fail("cannot write " + path_ + ": it is not a regular file", target);
  struct stat mine {};
  if (::fstat(fd_, &mine) != 0) return fail(Describe("cannot write", path_), target);
  std::string copy;
  const int copy_fd = MakeCopyBeside(target, old, target_, &copy);
  if (copy_fd < 0) {
    const std::string why = errno == EACCES || errno == EPERM ? CannotCreateText(path_, target_)
                                                               : Describe("cannot keep a copy of the old bytes of", path_);
    return fail(why, target);
  }
  if (!RewriteFile(fd_, target, static_cast<uint64_t>(mine.st_size), g_in_place_hook.load(), copy.c_str())) {
    std::string why = Describe("cannot write", path_);
    if (RewriteFile(copy_fd, target, static_cast<uint64_t>(old.st_size))) {
      ::unlink(copy.c_str());
    } else {
      why += "; its old bytes are in " + copy;
    }
    ::close(copy_fd);
    return fail(why, target);
  }
  // A mode the caller gave the new file (such as a program made executable), where this user may.
  if ((mine.st_mode & 07777) != old_mode_) (void)::fchmod(target, mine.st_mode & 07777);
  ::close(target);
  ::unlink(copy.c_str());
  ::close(copy_fd);
  SyncFolder(target_);
  Abandon();
  return true;
}

void AtomicFileWriter::Abandon() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  // The name goes while the lock is still held.
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string* error) {
  AtomicFileWriter w(path);
  const bool ok = w.Write(data, size) && w.Commit();
  if (!ok && error) *error = w.error();
  return ok;
}

bool WriteOwnFile(const std::string& path, const void* data, size_t size, std::string* error,
                  RemoveFileOnSignal* guard) {
  AtomicFileWriter w(path, NameRule::kOwnName, guard);
  const bool ok = w.Write(data, size) && w.Commit();
  if (!ok && error) *error = w.error();
  return ok;
}

int OpenRegularFile(const std::string& path, uint64_t* size, std::string* error, ReadRefusal* why) {
  ReadRefusal refusal = ReadRefusal::kNone;
  std::string reason;
  // O_NONBLOCK: opening a FIFO without a writer would wait for good.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat st {};
  if (fd < 0) {
    refusal = ReadRefusal::kCannotOpen;
    reason = Describe("cannot open", path);
  } else if (::fstat(fd, &st) != 0) {
    refusal = ReadRefusal::kReadFailed;
    reason = Describe("cannot read", path);
  } else if (!S_ISREG(st.st_mode)) {
    refusal = ReadRefusal::kNotRegular;
    reason = path + ": not a regular file";
  } else {
    // Reads of a regular file block whatever the flag; it is cleared all the same.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *size = static_cast<uint64_t>(st.st_size);
  }
  if (why) *why = refusal;
  if (refusal == ReadRefusal::kNone) return fd;
  if (fd >= 0) ::close(fd);
  if (error) *error = reason;
  return -1;
}

bool ReadFileAt(int fd, uint64_t offset, void* data, size_t length) {
  auto* p = static_cast<uint8_t*>(data);
  while (length > 0) {
    const ssize_t n = ::pread(fd, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadRegularFile(const std::string& path, uint64_t limit, std::vector<uint8_t>* out, std::string* error,
                     ReadRefusal* why) {
  out->clear();
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, &size, error, why);
  if (fd < 0) return false;
  ReadRefusal refusal = ReadRefusal::kNone;
  std::string reason;
  if (size > limit) {
    refusal = ReadRefusal::kTooLarge;
  } else {
    out->reserve(static_cast<size_t>(size));
    uint8_t buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        refusal = ReadRefusal::kReadFailed;
        reason = Describe("cannot read", path);
        break;
      }
      if (n == 0) break;
      if (out->size() + static_cast<uint64_t>(n) > limit) {
        refusal = ReadRefusal::kTooLarge;
        break;
      }
      out->insert(out->end(), buf, buf + n);
    }
  }
  if (refusal == ReadRefusal::kTooLarge) reason = path + ": larger than " + std::to_string(limit) + " bytes";
  ::close(fd);
  if (why) *why = refusal;
  if (refusal == ReadRefusal::kNone) return true;
  out->clear();
  if (error) *error = reason;
  return false;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  return ReadRegularFile(path, std::numeric_limits<uint64_t>::max(), out, error);
}

}  // namespace kestro::platform
