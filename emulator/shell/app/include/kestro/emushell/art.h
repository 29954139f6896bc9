#pragma once
// The program's own art and sounds (resources/emulator, drawn by scripts/generate-emulator-art),
// built into the program: the device picture with keys up and pressed, the icon and the sounds.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "kestro/common/image.h"

namespace kestro::emushell {

struct ArtFile {
  const char* name;
  const unsigned char* data;
  size_t size;
};

// Every built-in file.
std::vector<ArtFile> ArtFiles();
// A built-in file by name; nothing when there is none.
const ArtFile* FindArt(const std::string& name);

// The files of the pictures and sounds by their numbers.
constexpr const char* kSkinUpFile = "skin_up.bmp";          // 122
constexpr const char* kSkinPressedFile = "skin_pressed.bmp";  // 123
constexpr const char* kIconLargeFile = "icon40.bmp";        // 141, 40 x 40
constexpr const char* kIconSmallFile = "icon20.bmp";        // 141, 20 x 20
// The WAVE file of a sound number (126, 128, 129, 131, 132, 133), or "" for another number.
std::string SoundFile(int sound);
constexpr int kStartupSound = 133;
constexpr int kScreenshotSound = 126;

// Decodes a built-in picture; false when it is missing or damaged.
bool LoadArtPicture(const std::string& name, Image* out);

}  // namespace kestro::emushell
