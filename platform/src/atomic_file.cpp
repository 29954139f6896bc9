#include "kestro/platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kestro::platform {
namespace {

std::string DirOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Describe(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether writers may take an unnamed temporary file (see AllowUnnamedTemporaryFiles).
std::atomic<bool> g_unnamed_allowed{true};

// An unnamed file in `dir` that can be given a name later through /proc; -1 where the file system
// has no unnamed files or /proc is not there.
int OpenUnnamedFile(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::stat(ProcPathOf(fd).c_str(), &st) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Creates a hidden file ".<target's name>.XXXXXX" beside the target, the Xs made unique by the C
// library (close-on-exec, mode 0600); its descriptor and *name, or -1 with errno set.
int CreateHiddenFile(const std::string& target, std::string* name) {
  const auto slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string templ = DirOf(target) + "/." + base + ".XXXXXX";
  const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd >= 0) *name = templ;
  return fd;
}

// Gives the unnamed file open on `fd` a fresh hidden name beside the target; false with errno set.
// The name is one the C library found free (the empty file it made there goes again at once); a name
// another process takes in between makes the link fail with EEXIST and is tried again.
bool LinkUnnamedFile(int fd, const std::string& target, std::string* name) {
  const std::string proc = ProcPathOf(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string free_name;
    const int placeholder = CreateHiddenFile(target, &free_name);
    if (placeholder < 0) return false;
    ::close(placeholder);
    ::unlink(free_name.c_str());
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, free_name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      *name = free_name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

void AllowUnnamedTemporaryFiles(bool allowed) { g_unnamed_allowed = allowed; }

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
    current = link[0] == '/' ? link : DirOf(current) + "/" + link;
  }
  return path;
}

AtomicFileWriter::AtomicFileWriter(std::string path)
    : path_(std::move(path)), target_(ResolveWriteTarget(path_)) {
  // An unnamed file in the target's folder: a writer killed before Commit() leaves nothing behind.
  // It gets a name only in Commit(), through /proc, so without /proc it is a named file from the
  // start, as on a file system that has no unnamed files.
  if (g_unnamed_allowed.load()) fd_ = OpenUnnamedFile(DirOf(target_));
  if (fd_ < 0) {
    fd_ = CreateHiddenFile(target_, &temp_);
    if (fd_ < 0) {
      error_ = Describe("cannot create a temporary file beside", path_);
      return;
    }
  }
  // Keep the mode of an existing target; a new file gets the usual 0666 & ~umask.
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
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
  const int copy = ::dup(fd_);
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
  // The unnamed file gets its name only now that it is whole on disk.
  if (temp_.empty() && !LinkUnnamedFile(fd_, target_, &temp_)) {
    error_ = Describe("cannot create a temporary file beside", path_);
    Abandon();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    error_ = Describe("cannot write", temp_);
    Abandon();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = Describe("cannot replace", path_);
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(DirOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return true;
}

void AtomicFileWriter::Abandon() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string* error) {
  AtomicFileWriter w(path);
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
