#pragma once
// The IR code as text in the code view: the four header words and the burst words, each as four
// lower-case hexadecimal digits, separated by single blanks.

#include <cstdint>
#include <string>
#include <vector>

namespace kestro::ircodedb {

// The words of a record held big-endian (at least 8 bytes, and its burst words when it has
// them): "%04x %04x %04x %04x" and " %04x" for each of the (once + repeat) x 2 burst words, at
// most 512. `size` bounds what is read; missing bytes read as zero.
std::string FormatCodeText(const uint8_t* record, size_t size);

// Reads the text back into host-order words (header and burst words). Every word consumes four
// characters after the white space before it, whatever its digit count; at most 512 burst words
// are read. Fails unless (once + repeat) x 2, counted in full width, equals the burst words read.
bool ParseCodeText(const std::string& text, std::vector<uint16_t>& words);

}  // namespace kestro::ircodedb
