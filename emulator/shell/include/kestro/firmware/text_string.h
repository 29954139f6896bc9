#pragma once
// A view of 8-bit or 16-bit text: width flag, length and a pointer to characters that belong to
// whoever made them (and must outlive the view). Copying a view copies the header only. Texts are
// Windows-1252 bytes; 16-bit texts are carried and compared but not drawn.

#include <cstdint>

namespace kestro::firmware {

class CTextString {
 public:
  // An empty 8-bit view without characters.
  CTextString() = default;
  // Views over zero-terminated text; the length is counted up to the terminator.
  explicit CTextString(char* text);
  explicit CTextString(const char* text);
  explicit CTextString(uint16_t* text);
  explicit CTextString(const uint16_t* text);
  virtual ~CTextString() = default;
  CTextString(const CTextString&) = default;
  CTextString& operator=(const CTextString&) = default;

  // Counts the length again up to the terminator (after the characters were rewritten).
  void Recount();
  // Appends the other text's characters while the length stays below capacity - 1, then writes a
  // terminator; nothing changes when the widths differ or the view's characters are read-only. The
  // buffer must hold `capacity` units. Answers the new length.
  int16_t Append(const CTextString& other, int capacity);
  // Same width, same length and the same characters within that length.
  bool IsEqual(const CTextString& other) const;
  // One character shorter, not below 0; the characters are not touched.
  void RemoveLast();
  // Copies width, length and character pointer.
  void CopyFrom(const CTextString& other) { *this = other; }

  bool IsWide() const { return wide_ != 0; }
  int16_t GetLength() const { return length_; }
  // The characters, or null for a view of the other width.
  const char* GetNarrowText() const { return wide_ ? nullptr : static_cast<const char*>(chars_); }
  const uint16_t* GetWideText() const {
    return wide_ ? static_cast<const uint16_t*>(chars_) : nullptr;
  }
  char* GetWritableNarrowText() const {
    return wide_ || !writable_ ? nullptr : static_cast<char*>(const_cast<void*>(chars_));
  }

 private:
  uint8_t wide_ = 0;
  int16_t length_ = 0;
  const void* chars_ = nullptr;
  bool writable_ = false;
};

}  // namespace kestro::firmware
