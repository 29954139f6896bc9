#pragma once
// Whole-file writes that never leave a half-written target: the data goes to a temporary file in the
// target's folder, is flushed to disk and renamed over the target.

#include <cstdint>
#include <string>
#include <vector>

namespace kestro::platform {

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

// For writers that stream: open a temporary file beside `path`, write through fd(), then Commit()
// renames it over the target. Destroying an uncommitted writer removes the temporary file.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool ok() const { return fd_ >= 0 && !failed_; }
  int fd() const { return fd_; }
  const std::string& temp_path() const { return temp_; }
  const std::string& error() const { return error_; }

  bool Write(const void* data, size_t size);
  bool Commit();
  void Abandon();

 private:
  std::string path_;
  std::string temp_;
  std::string error_;
  int fd_ = -1;
  bool failed_ = false;
};

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* error = nullptr);

}  // namespace kestro::platform
