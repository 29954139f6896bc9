/*
 * Builds texts for display: replaces placeholders, composes the frame title and turns file filters
 * separated by bars into description and pattern pairs.
 */
#include "kestro/app/text_format.h"

#include "kestro/resources/string_table.h"

namespace kestro::app {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // An empty search text would be found at every position, and the loop would not end.
  if (from.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // The search goes on after the inserted text, so replacing "a" with "aa" ends too.
    pos += to.size();
  }
  return text;
}

std::string FormatPrintf(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    // Both %s and %d take the next argument as text, so "%s: %d%%" with A and 5 gives "A: 5%". A
    // placeholder without an argument adds nothing.
    const char d = format[i + 1];
    if (d == '%') {
      out += '%';
      ++i;
    } else if (d == 's' || d == 'd') {
      if (next < args.size()) out += args[next++];
      ++i;
    } else {
      // Only the percent sign is copied here; the next round copies the character after it.
      out += format[i];
    }
  }
  return out;
}

std::string BuildFrameTitle(const TitleParts& p) {
  const char* app = LoadString(106);
  std::string title = app ? app : "KestroEdit";
  if (!p.modelName.empty()) title += " [" + p.modelName + "]";
  if (p.developer) title += " [developer version]";
  if (p.configurationOpen) {
    title += " - " + p.documentTitle;
    if (p.modified) {
      const char* m = LoadString(57378);
      title += std::string(" [") + (m ? m : "modified") + "]";
    }
  }
  if (p.addToTitle && !p.configurationHasView && !p.activeChildIsTree && !p.activeChildText.empty())
    title += " - " + p.activeChildText;
  return title;
}

namespace {
// The description/pattern texts of a filter, up to the "||" that ends it.
std::vector<std::string> SplitBars(std::string filter) {
  const size_t end = filter.find("||");
  // One bar is kept because it closes the last pattern: "A|*.a||" becomes "A|*.a|" and splits into
  // "A" and "*.a".
  if (end != std::string::npos) filter.resize(end + 1);
  std::vector<std::string> parts;
  std::string cur;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}
}  // namespace

std::string ToDialogWildcard(const std::string& filter) {
  const std::vector<std::string> parts = SplitBars(filter);
  std::string out;
  // Parts are taken in pairs, and a description left without a pattern is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;  // "||" ends the filter
    if (!out.empty()) out += "|";
    out += parts[i] + "|" + parts[i + 1];
  }
  return out;
}

int CountFilterEntries(const std::string& filter) {
  const std::vector<std::string> parts = SplitBars(filter);
  int n = 0;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    // The stop rule is the same as in ToDialogWildcard, so the count agrees with the pairs it
    // writes.
    if (parts[i].empty() && parts[i + 1].empty()) break;
    ++n;
  }
  return n;
}

}  // namespace kestro::app
