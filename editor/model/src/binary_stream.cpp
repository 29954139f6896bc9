/*
 * Copies bytes in and out of memory at one shared position, pos_, which reads and writes both
 * advance. Read hands over whatever is left and returns 0 at the end; Write and Truncate throw
 * StreamError on a view.
 */
#include "kestro/model/binary_stream.h"

#include <algorithm>
#include <cstring>

namespace kestro {

size_t CMemoryStream::Read(void* data, size_t size) {
  const uint64_t length = Length();
  if (pos_ >= length || size == 0) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(size, length - pos_));
  std::memcpy(data, Data() + pos_, n);
  pos_ += n;
  return n;
}

void CMemoryStream::Write(const void* data, size_t size) {
  if (isView_) throw StreamError("the memory stream is read-only");
  if (size == 0) return;
  const uint64_t end = pos_ + size;
  if (end > owned_.max_size()) throw StreamError("the memory stream is too large");
  // Storage grows only when the write runs past its end, and any gap below pos_ is filled with
  // zeros.
  if (end > owned_.size()) owned_.resize(static_cast<size_t>(end));
  std::memcpy(owned_.data() + pos_, data, size);
  pos_ = end;
}

void CMemoryStream::Truncate() {
  if (isView_) throw StreamError("the memory stream is read-only");
  if (pos_ < owned_.size()) owned_.resize(static_cast<size_t>(pos_));
}

}  // namespace kestro
