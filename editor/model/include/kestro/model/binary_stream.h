#pragma once
// A small seekable byte stream for the configuration file codecs. Reads past the end are short, not
// errors; a failure of the medium throws StreamError, which the codecs turn into their failure
// result. Files are read whole into memory and written whole through an atomic replace (kvf_data.h),
// so the codecs themselves only ever see memory streams or a caller's own stream.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestro {

class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CBinaryStream {
 public:
  virtual ~CBinaryStream() = default;

  // Reads up to `size` bytes at the current position and advances past them; returns how many were
  // read (fewer at the end of the stream).
  virtual size_t Read(void* data, size_t size) = 0;
  // Writes all bytes at the current position (overwriting, then extending) and advances.
  virtual void Write(const void* data, size_t size) = 0;
  // Moves to an absolute position; a position past the end is allowed (reads there are empty).
  virtual void Seek(uint64_t pos) = 0;
  virtual uint64_t Tell() const = 0;
  virtual uint64_t Length() const = 0;
  // Cuts the stream at the current position.
  virtual void Truncate() = 0;
  virtual void Flush() {}

  // Reads exactly `size` bytes or reports false (the position is then unspecified).
  bool ReadExact(void* data, size_t size) { return Read(data, size) == size; }
};

// A stream over bytes in memory: either an owned, growable buffer or a read-only view of someone
// else's bytes (writing to a view throws).
class CMemoryStream : public CBinaryStream {
 public:
  CMemoryStream() = default;
  explicit CMemoryStream(std::vector<uint8_t> bytes) : owned_(std::move(bytes)) {}
  CMemoryStream(const uint8_t* data, size_t size) : view_(data), viewSize_(size), isView_(true) {}

  size_t Read(void* data, size_t size) override;
  void Write(const void* data, size_t size) override;
  void Seek(uint64_t pos) override { pos_ = pos; }
  uint64_t Tell() const override { return pos_; }
  uint64_t Length() const override { return isView_ ? viewSize_ : owned_.size(); }
  void Truncate() override;

  // The owned buffer (empty for a view).
  const std::vector<uint8_t>& Bytes() const { return owned_; }
  std::vector<uint8_t> TakeBytes() { pos_ = 0; return std::move(owned_); }

 private:
  const uint8_t* Data() const { return isView_ ? view_ : owned_.data(); }

  std::vector<uint8_t> owned_;
  const uint8_t* view_ = nullptr;
  size_t viewSize_ = 0;
  bool isView_ = false;
  uint64_t pos_ = 0;
};

}  // namespace kestro
