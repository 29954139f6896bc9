/*
 * Reads emulator settings out of profile text, with defaults for numbers that are missing or out
 * of range, and loads and saves a setup file as raw bytes. The readers keep no state: each call
 * looks its value up again in the text it is given.
 */
#include "kestro/firmware/grey_settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kestro/platform/atomic_file.h"
#include "kestro/platform/profile_file.h"

namespace kestro::firmware {

namespace {

// The usual decimal reading: leading blanks, an optional sign, digits up to the first non-digit.
long DecimalValue(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

std::string FontValue(const std::string& text, int index) {
  return platform::GetProfileValue(text, "fonts", std::to_string(index), "", kGreyFontValueChars);
}

}  // namespace

bool GreyDeveloper(const std::string& profileText) {
  return DecimalValue(platform::GetProfileValue(profileText, "version", "developer", "0", 79)) == 1;
}

int GreyDpi(const std::string& profileText) {
  const long dpi = DecimalValue(platform::GetProfileValue(profileText, "fonts", "dpi", "96", 79));
  return dpi > 0 && dpi < 10000 ? static_cast<int>(dpi) : 96;
}

// The first empty entry ends the count, so with fonts 0, 1 and 3 the result is 2. An entry that
// GreyFontFromProfile refuses still counts.
int GreyCountFonts(const std::string& profileText) {
  int count = 0;
  while (count < 1000 && !FontValue(profileText, count).empty()) ++count;
  return count;
}

bool GreyFontFromProfile(const std::string& profileText, int index, GreyFontEntry* out) {
  const std::string value = FontValue(profileText, index);
  const size_t comma = value.find(',');
  if (comma == std::string::npos || comma == 0) return false;
  // Text after a second comma is ignored: "Face,10,x" gives 10 points.
  std::string size = value.substr(comma + 1);
  size = size.substr(0, size.find(','));
  long points = DecimalValue(size);
  if (points <= 0 || points > 1000) points = 12;
  out->face = value.substr(0, comma);
  out->points = static_cast<int>(points);
  return true;
}

// Integer division drops the fraction: 10 points at 96 dpi give 960 / 72 = 13, returned as -13.
int GreyFontHeight(int points, int dpi) { return -(dpi * points / 72); }

uint32_t GreyMemorySize(const std::string& profileText) {
  const std::string value = platform::GetProfileValue(profileText, "kvf", "universal_size", "", kGreyMemoryValueChars);
  uint32_t kb = kGreyDefaultMemoryKb;
  if (!value.empty()) {
    const auto v = static_cast<uint32_t>(DecimalValue(value));
    if (v >= kGreyMinMemoryKb && v <= kGreyMaxMemoryKb) kb = v;
  }
  return kb * 1024;
}

bool SaveSetupFile(const std::string& path, const uint8_t* data, size_t size) {
  if (!data && size) return false;
  return platform::WriteFileAtomically(path, data, size);
}

bool LoadSetupFile(const std::string& path, uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes;
  // A file longer than size is accepted up to this limit and only its first size bytes are used; a
  // shorter one fails before data is touched.
  const uint64_t limit = std::max<uint64_t>(size, kGreyMaxSetupFileBytes);
  if (!platform::ReadRegularFile(path, limit, &bytes) || bytes.size() < size) return false;
  if (size) std::memcpy(data, bytes.data(), size);
  return true;
}

}  // namespace kestro::firmware
