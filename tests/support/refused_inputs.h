#pragma once
// Paths that a reader of outside input must refuse without reading them: a FIFO that holds bytes
// with a writer kept open (a reader that opened and read it would take the bytes and then wait for
// more), /dev/zero (endless), a folder, and a regular file one byte past the reader's bound whose
// first bytes are good input (sparse: the rest reads as zeros); and a FIFO without a writer, whose
// plain open waits. Header-only, for the tests of each such reader.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace kestro::test {

class RefusedInputs {
 public:
  struct Input {
    const char* what;
    std::string path;
  };

  // Makes "<prefix>fifo", "<prefix>folder" and "<prefix>large" (`head`, then zeros up to limit + 1
  // bytes) in `dir`.
  RefusedInputs(const TempDir& dir, const std::string& prefix, const std::vector<uint8_t>& head, uint64_t limit)
      : fifo_(dir.File(prefix + "fifo")), folder_(dir.File(prefix + "folder")), large_(dir.File(prefix + "large")),
        head_(head), size_(limit + 1) {
    ok_ = ::mkfifo(fifo_.c_str(), 0600) == 0;
    fd_ = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ok_ = ok_ && fd_ >= 0 && ::write(fd_, kFifoBytes, sizeof kFifoBytes) == static_cast<ssize_t>(sizeof kFifoBytes);
    ok_ = ok_ && ::mkdir(folder_.c_str(), 0700) == 0;
    WriteFileBytes(large_, head_);
    ok_ = ok_ && ::truncate(large_.c_str(), static_cast<off_t>(size_)) == 0;
  }
  ~RefusedInputs() {
    if (fd_ >= 0) ::close(fd_);
  }
  RefusedInputs(const RefusedInputs&) = delete;
  RefusedInputs& operator=(const RefusedInputs&) = delete;

  // Everything was made.
  bool ok() const { return ok_; }
  std::vector<Input> Inputs() const {
    return {{"a file past the bound", large_}, {"a folder", folder_}, {"a FIFO", fifo_}, {"/dev/zero", "/dev/zero"}};
  }
  const std::string& large() const { return large_; }

  // Nothing was taken from the FIFO, the folder is still a folder, and the large file is as
  // it was made. Call once, after the readers ran: it empties the FIFO.
  bool Untouched() {
    uint8_t buffer[sizeof kFifoBytes + 1] = {};
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    const bool fifo = n == static_cast<ssize_t>(sizeof kFifoBytes) &&
                      std::string(buffer, buffer + n) == std::string(kFifoBytes, kFifoBytes + sizeof kFifoBytes);
    struct stat st {};
    const bool folder = ::stat(folder_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const bool large = ::stat(large_.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) == size_ &&
                       HeadOf(large_) == head_;
    return fifo && folder && large;
  }

 private:
  static constexpr char kFifoBytes[] = {'K', 'V', 'F', '\0', 'f', 'i', 'f', 'o'};

  std::vector<uint8_t> HeadOf(const std::string& path) const {
    std::vector<uint8_t> bytes(head_.size());
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return bytes;
  }

  std::string fifo_, folder_, large_;
  std::vector<uint8_t> head_;
  uint64_t size_;
  int fd_ = -1;
  bool ok_ = false;
};

// A FIFO that no one writes to: a plain open of it for reading waits for a writer for good.
// Returns() runs a reader of it on a thread of its own and answers whether the reader returned
// within `limit`; a reader that waits is let go (a writer opens and closes the FIFO, as often as
// the reader opens it again) so that the test ends all the same.
class WriterlessFifo {
 public:
  explicit WriterlessFifo(std::string path) : path_(std::move(path)) { ok_ = ::mkfifo(path_.c_str(), 0600) == 0; }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

  bool Returns(const std::function<void()>& reader, std::chrono::seconds limit = std::chrono::seconds(30)) const {
    auto run = std::async(std::launch::async, reader);
    if (run.wait_for(limit) == std::future_status::ready) return true;
    do {
      const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    } while (run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
    return false;
  }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace kestro::test
