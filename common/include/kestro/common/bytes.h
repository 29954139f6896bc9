#pragma once
// Byte-order access for file and wire formats. Configuration files, device images, IR code records
// and MLZO are big-endian; the packed code file and the self-downloader trailer are little-endian.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestro {

inline uint16_t ReadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t ReadBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void WriteBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
inline void WriteLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Appending forms for building buffers.
inline void AppendBE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
inline void AppendBE32(std::vector<uint8_t>& out, uint32_t v) {
  AppendBE16(out, static_cast<uint16_t>(v >> 16));
  AppendBE16(out, static_cast<uint16_t>(v));
}
inline void AppendLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A bounds-checked reader over an untrusted buffer. Every read past the end sets the failed flag and
// yields zero, so a parser can read a whole record and check ok() once.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const std::vector<uint8_t>& v) : data_(v.data()), size_(v.size()) {}

  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return pos_ <= size_ ? size_ - pos_ : 0; }
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }

  bool Seek(size_t pos) {
    if (pos > size_) { ok_ = false; return false; }
    pos_ = pos;
    return true;
  }
  bool Skip(size_t n) { return Take(n) != nullptr; }

  uint8_t U8() { const uint8_t* p = Take(1); return p ? p[0] : 0; }
  uint16_t BE16() { const uint8_t* p = Take(2); return p ? ReadBE16(p) : 0; }
  uint32_t BE32() { const uint8_t* p = Take(4); return p ? ReadBE32(p) : 0; }
  uint16_t LE16() { const uint8_t* p = Take(2); return p ? ReadLE16(p) : 0; }
  uint32_t LE32() { const uint8_t* p = Take(4); return p ? ReadLE32(p) : 0; }

  // Returns a pointer to the next n bytes and advances, or nullptr (and fails) when fewer remain.
  const uint8_t* Take(size_t n) {
    if (!ok_ || n > remaining()) { ok_ = false; return nullptr; }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace kestro
