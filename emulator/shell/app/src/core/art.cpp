/*
 * Looks up the program's built-in files by exact name, decodes the pictures among them, and maps a
 * sound number to the name of its file.
 */
#include "kestro/emushell/art.h"

#include "kestro/common/bmp_file.h"

namespace kestro::emushell {

const ArtFile* FindArt(const std::string& name) {
  // Built once, on the first call, and never changed, so pointers into it stay valid.
  static const std::vector<ArtFile> files = ArtFiles();
  for (const ArtFile& f : files) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

std::string SoundFile(int sound) {
  switch (sound) {
    case 126:
    case 128:
    case 129:
    case 131:
    case 132:
    case 133:
      return "sound" + std::to_string(sound) + ".wav";
    default:
      return "";
  }
}

bool LoadArtPicture(const std::string& name, Image* out) {
  const ArtFile* f = FindArt(name);
  if (!f) return false;
  BmpLimits limits;
  limits.maxWidth = 4096;
  limits.maxHeight = 4096;
  return DecodeBmp(f->data, f->size, limits, out) == kBitmapOk;
}

}  // namespace kestro::emushell
