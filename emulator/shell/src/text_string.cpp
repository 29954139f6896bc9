/*
 * A view of zero-terminated text in 8-bit or 16-bit units, with a cached length. The characters
 * stay in the caller's buffer, which must outlive the view. The constructor chosen fixes the unit
 * width and whether Append may write. Code that changes the buffer directly must call Recount to
 * bring the length up to date.
 */
#include "kestro/firmware/text_string.h"

#include <limits>

namespace kestro::firmware {

namespace {

template <typename T>
int16_t Count(const T* text) {
  // A null pointer counts as empty text. Counting stops at 32767, the largest length an int16_t
  // can hold.
  if (!text) return 0;
  int n = 0;
  while (text[n] != 0 && n < std::numeric_limits<int16_t>::max()) ++n;
  return static_cast<int16_t>(n);
}

}  // namespace

CTextString::CTextString(char* text) : wide_(0), length_(Count(text)), chars_(text), writable_(true) {}
CTextString::CTextString(const char* text) : wide_(0), length_(Count(text)), chars_(text), writable_(false) {}
CTextString::CTextString(uint16_t* text) : wide_(1), length_(Count(text)), chars_(text), writable_(true) {}
CTextString::CTextString(const uint16_t* text)
    : wide_(1), length_(Count(text)), chars_(text), writable_(false) {}

void CTextString::Recount() {
  length_ = wide_ ? Count(static_cast<const uint16_t*>(chars_)) : Count(static_cast<const char*>(chars_));
}

int16_t CTextString::Append(const CTextString& other, int capacity) {
  // Texts of different unit width are not converted; the append is refused and the current length
  // returned.
  if (wide_ != other.wide_ || !writable_ || !chars_ || capacity <= 0) return length_;
  int length = length_;
  if (length > capacity - 1) return length_;  // the buffer has no room for even the terminator
  if (wide_) {
    uint16_t* dst = static_cast<uint16_t*>(const_cast<void*>(chars_));
    const uint16_t* src = static_cast<const uint16_t*>(other.chars_);
    // One unit is kept back for the terminator: with capacity 8 and length 5, two more units fit
    // and the zero goes to index 7.
    for (int i = 0; length < capacity - 1 && src && i < other.length_; ++i) dst[length++] = src[i];
    dst[length] = 0;
  } else {
    char* dst = static_cast<char*>(const_cast<void*>(chars_));
    const char* src = static_cast<const char*>(other.chars_);
    for (int i = 0; length < capacity - 1 && src && i < other.length_; ++i) dst[length++] = src[i];
    dst[length] = 0;
  }
  // Updated after the copy, so appending a text to itself copies just its former contents.
  length_ = static_cast<int16_t>(length);
  return length_;
}

bool CTextString::IsEqual(const CTextString& other) const {
  if (wide_ != other.wide_ || length_ != other.length_) return false;
  // Two empty texts of the same width are equal even if one has a null pointer.
  if (length_ == 0) return true;
  if (!chars_ || !other.chars_) return chars_ == other.chars_;
  if (wide_) {
    const uint16_t* a = static_cast<const uint16_t*>(chars_);
    const uint16_t* b = static_cast<const uint16_t*>(other.chars_);
    for (int i = 0; i < length_; ++i)
      if (a[i] != b[i]) return false;
  } else {
    const char* a = static_cast<const char*>(chars_);
    const char* b = static_cast<const char*>(other.chars_);
    for (int i = 0; i < length_; ++i)
      if (a[i] != b[i]) return false;
  }
  return true;
}

void CTextString::RemoveLast() {
  // Shortens the view alone. The buffer keeps the character, so the caller has to write the new
  // terminator, as CEditField::Backspace does.
  if (length_ > 0) --length_;
}

}  // namespace kestro::firmware
