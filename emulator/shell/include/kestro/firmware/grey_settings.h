#pragma once
// Where the grey build keeps its settings: the profile file "kestro.ini" (the fonts, their dots per
// inch, the configuration memory size and the developer switch) and the settings block in the file
// "kestro.css" beside it, which holds exactly the bytes of one block. The readers take the profile
// file's text, so they are the same for the program and its tests.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestro::firmware {

constexpr const char* kGreyProfileFile = "kestro.ini";
constexpr const char* kGreySetupFile = "kestro.css";
// Values are read into fixed buffers: 80 characters for a font, 10 for the memory size (each with
// its terminating zero).
constexpr size_t kGreyFontValueChars = 79;
constexpr size_t kGreyMemoryValueChars = 9;
constexpr uint32_t kGreyDefaultMemoryKb = 640;
constexpr uint32_t kGreyMinMemoryKb = 64;
constexpr uint32_t kGreyMaxMemoryKb = 2048;

// [version] developer is 1.
bool GreyDeveloper(const std::string& profileText);
// [fonts] dpi; 96 when missing or not a positive number.
int GreyDpi(const std::string& profileText);
// The number of keys "0", "1", ... of [fonts] before the first one that is missing or empty.
int GreyCountFonts(const std::string& profileText);

struct GreyFontEntry {
  std::string face;
  int points = 12;
};
// Font `index` of [fonts]: "face,points" (further pieces ignored); a size of 0 or not a number is
// 12 points. False (no font) when the key is missing or the value has no face or no second piece.
bool GreyFontFromProfile(const std::string& profileText, int index, GreyFontEntry* out);
// The character height of a font, negative: -(dpi x points / 72), the division truncating.
int GreyFontHeight(int points, int dpi);

// [kvf] universal_size in KB, read as a decimal number (leading blanks, an optional sign, digits)
// and compared unsigned, times 1024; 640 KB when missing or outside 64 to 2048.
uint32_t GreyMemorySize(const std::string& profileText);

// The settings block file: written whole and atomically (a failed write leaves the old file); read
// back only when it holds at least `size` bytes. The file holds one block of 38 or 40 bytes; one
// that a later build wrote with a longer block still gives its first bytes. Anything but a regular
// file, or a file past kGreyMaxSetupFileBytes (and past `size`), is refused unread.
constexpr uint64_t kGreyMaxSetupFileBytes = 64 * 1024;
bool SaveSetupFile(const std::string& path, const uint8_t* data, size_t size);
bool LoadSetupFile(const std::string& path, uint8_t* data, size_t size);

}  // namespace kestro::firmware
