/*
 * Turns an IR code record into text of four-digit hex words and back. Both directions share one
 * layout: four header words, then burst words numbering twice the sum of the third and fourth
 * header words, at most 512. Formatting reads the record high byte first, and parsing checks the
 * burst count against the header.
 */
#include "kestro/ircodedb/code_text.h"

#include <cctype>
#include <cstdio>

namespace kestro::ircodedb {

namespace {

constexpr size_t kMaxBurstWords = 512;

bool ReadHexWord(std::string& text, uint16_t& word) {
  size_t b = 0;
  while (b < text.size() && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  text.erase(0, b);
  unsigned value = 0;
  if (std::sscanf(text.c_str(), "%4x", &value) != 1) return false;
  word = static_cast<uint16_t>(value);
  text.erase(0, text.size() < 4 ? text.size() : 4);
  return true;
}

}  // namespace

std::string FormatCodeText(const uint8_t* record, size_t size) {
  auto word = [&](size_t i) -> unsigned {
    const size_t at = i * 2;
    // A word past the record's end reads as 0, so a short record never overruns.
    return at + 1 < size ? (record[at] << 8 | record[at + 1]) : 0u;
  };
  char buf[8];
  std::string out;
  for (size_t i = 0; i < 4; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %04x" : "%04x", word(i));
    out += buf;
  }
  size_t n = (static_cast<size_t>(word(2)) + word(3)) * 2;
  if (n > kMaxBurstWords) n = kMaxBurstWords;
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, " %04x", word(4 + i));
    out += buf;
  }
  return out;
}

bool ParseCodeText(const std::string& input, std::vector<uint16_t>& words) {
  // Trailing blanks would otherwise keep the loop below going into a failed read.
  std::string text = input;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  words.assign(4, 0);
  for (size_t i = 0; i < 4; ++i)
    if (!ReadHexWord(text, words[i])) return false;
  size_t read = 0;
  while (!text.empty() && read < kMaxBurstWords) {
    uint16_t w = 0;
    if (!ReadHexWord(text, w)) return false;
    words.push_back(w);
    ++read;
  }
  const size_t pairs = static_cast<size_t>(words[2]) + words[3];
  // Header counts 1 and 2 need exactly 6 burst words.
  return pairs * 2 == read;
}

}  // namespace kestro::ircodedb
