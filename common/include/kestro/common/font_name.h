#pragma once
// Font names as the remote's fonts are named: a face name stands for the font file whose name
// (without extension) is the same once blanks, hyphens and underscores are left out and letter
// case is ignored ("DejaVu Sans Bold" is DejaVuSans-Bold.ttf). The firmware finds its font files
// this way, and the editor its installed fonts, so that both draw a label with the same file.

#include <cctype>
#include <string>

namespace kestro {

// The name without blanks, hyphens and underscores, in lower case.
inline std::string NormalisedFontName(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace kestro
