#include "kestro/common/text_wrap.h"

namespace kestro {
namespace {

// Whether `at` begins a character of the UTF-8 text (it is no continuation byte).
bool StartsCharacter(const std::string& text, size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The length of the first line of a word wider than `width`: after its last '/' that leaves the
// part within the width, else as many whole characters as fit (at least one).
size_t OverlongBreak(const std::string& word, int width, const std::function<int(const std::string&)>& width_of) {
  size_t fit = 0;
  for (size_t end = 1; end <= word.size(); ++end) {
    if (!StartsCharacter(word, end)) continue;
    if (width_of(word.substr(0, end)) > width) break;
    fit = end;
  }
  for (size_t end = fit; end > 1; --end)
    if (word[end - 1] == '/') return end;
  if (fit > 0) return fit;
  size_t one = 1;
  while (!StartsCharacter(word, one)) ++one;
  return one;
}

}  // namespace

std::vector<std::string> WrapText(const std::string& text, int width,
                                  const std::function<int(const std::string&)>& width_of) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string line;
    bool begun = false;  // the line holds a word (an empty one too, where blanks follow each other)
    size_t from = 0;
    for (;;) {
      const size_t blank = paragraph.find(' ', from);
      std::string word = paragraph.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
      const std::string joined = begun ? line + " " + word : word;
      if (!begun || width_of(joined) <= width) {
        if (begun || width_of(word) <= width) {
          line = joined;
          begun = true;
        } else {
          // A word too wide for a line of its own.
          while (width_of(word) > width) {
            const size_t cut = OverlongBreak(word, width, width_of);
            if (cut >= word.size()) break;  // one character wider than a line
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
          }
          line = word;
          begun = true;
        }
      } else {
        lines.push_back(line);
        line.clear();
        begun = false;
        continue;  // the same word again, on a line of its own
      }
      if (blank == std::string::npos) break;
      from = blank + 1;
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string WrapTextLines(const std::string& text, int width, const std::function<int(const std::string&)>& width_of) {
  const std::vector<std::string> lines = WrapText(text, width, width_of);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? "" : "\n") + lines[i];
  return out;
}

}  // namespace kestro
