// The line breaker of the message boxes, measured here as one pixel a byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/common/text_wrap.h"

namespace kestro {
namespace {

int Bytes(const std::string& s) { return static_cast<int>(s.size()); }

TEST(WrapText, BreaksAtBlanksThenAtSlashesThenAnywhere) {
  const struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"abc def ghi", 7, {"abc def", "ghi"}},
      {"abc def ghi", 11, {"abc def ghi"}},
      {"one\ntwo three", 5, {"one", "two", "three"}},
      {"a\n\nb", 5, {"a", "", "b"}},
      // A device path breaks between its folders, after the last '/' that fits.
      {"/dev/serial/by-id/usb-long", 12, {"/dev/serial/", "by-id/", "usb-long"}},
      {"port /dev/serial/by-id/x: no such device", 14,
       {"port", "/dev/serial/", "by-id/x: no", "such device"}},
      // A word without a '/' that fits breaks anywhere; a '/' at its start is no place to break.
      {"xxxxxxxxxx", 4, {"xxxx", "xxxx", "xx"}},
      {"/xxxxxx", 4, {"/xxx", "xxx"}},
      // Never inside a character: "é" is two bytes.
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"}},
      // Narrower than one character: one character a line.
      {"ab", 0, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrapText(c.text, c.width, Bytes), c.lines);
  }
  EXPECT_EQ(WrapTextLines("abc def ghi", 7, Bytes), "abc def\nghi");
}

}  // namespace
}  // namespace kestro
