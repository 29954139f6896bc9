#pragma once
// Text broken into lines no wider than a given width, for the boxes whose toolkit control does not
// break lines itself (or keeps a long word whole, which makes a box wider than the screen).

#include <functional>
#include <string>
#include <vector>

namespace kestro {

// The lines of `text` (UTF-8), each at most `width` wide as `width_of` measures a piece of text in the
// box's font. A line breaks at a blank (the blank goes); a word wider than the width alone breaks after
// the last '/' that leaves its first part within the width (a device path breaks between folders),
// else after as many characters as fit, at least one, never inside a character. The text's own line
// breaks stay.
std::vector<std::string> WrapText(const std::string& text, int width,
                                  const std::function<int(const std::string&)>& width_of);

// The same lines joined by '\n'.
std::string WrapTextLines(const std::string& text, int width, const std::function<int(const std::string&)>& width_of);

}  // namespace kestro
