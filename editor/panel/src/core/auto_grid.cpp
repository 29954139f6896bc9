/*
 * Checks the two spacings typed for an automatic grid and remembers the last accepted pair. The
 * limits follow from the screen height; Accept parses both texts, then either returns a message or
 * stores the pair in the static values that the two Last...Text methods hand out again.
 */
#include "kestro/panel/auto_grid.h"

#include <cctype>

#include "kestro/app/text_format.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {
namespace {

// The leading decimal number of a text, 0 when it starts with none.
int DecimalValue(const std::string& text) {
  // Skips leading spaces, takes one sign and stops at the first non-digit: " -12px" gives -12,
  // "abc" gives 0.
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 1000000) break;  // far outside any limit; keeps the sum small
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

int AutoGridChoice::s_nLastHorizontal = 10;
int AutoGridChoice::s_nLastVertical = 10;

AutoGridLimits AutoGridLimitsFor(int screenHeight) {
  AutoGridLimits l;
  // Division by 64 rounded up, so that 64 steps of the smallest spacing cover the height: 320
  // gives 5, 321 gives 6.
  l.min = (screenHeight + 63) / 64;
  l.max = 99;
  l.listFirst = l.min;
  // The end is exclusive: from 5 in steps of 2 the list offers 5, 7 and so on up to 31, while
  // typed values may go up to max.
  l.listEnd = 33;
  l.listStep = 2;
  return l;
}

std::vector<std::string> AutoGridChoice::ListValues(const AutoGridLimits& limits) {
  std::vector<std::string> out;
  // A step of zero or less would never reach the end of the loop below.
  if (limits.listStep <= 0) return out;
  for (int v = limits.listFirst; v < limits.listEnd; v += limits.listStep) out.push_back(std::to_string(v));
  return out;
}

std::string AutoGridChoice::LastHorizontalText() { return std::to_string(s_nLastHorizontal); }
std::string AutoGridChoice::LastVerticalText() { return std::to_string(s_nLastVertical); }

AutoGridChoice::Result AutoGridChoice::Accept(const std::string& horizontal, const std::string& vertical,
                                              const AutoGridLimits& limits) {
  Result r;
  r.horizontal = DecimalValue(horizontal);
  r.vertical = DecimalValue(vertical);
  // One value out of range rejects both, and the remembered pair stays as it was.
  if (r.horizontal < limits.min || r.horizontal > limits.max || r.vertical < limits.min || r.vertical > limits.max) {
    std::string text = app::ReplaceAll(StringText(32834), "%1", std::to_string(limits.min));
    r.message = app::ReplaceAll(text, "%2", std::to_string(limits.max));
    return r;
  }
  s_nLastHorizontal = r.horizontal;
  s_nLastVertical = r.vertical;
  r.accepted = true;
  return r;
}

void AutoGridChoice::ResetLastValues() {
  s_nLastHorizontal = 10;
  s_nLastVertical = 10;
}

}  // namespace kestro::panel
