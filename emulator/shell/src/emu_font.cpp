/*
 * Finds TrueType and OpenType files by face name and draws one-byte text with them through
 * FreeType. FontLocator turns a face into a file path, EmuFont::Load opens that file at a pixel
 * height, and Measure and Draw then share a cache of one-bit glyphs filled on demand. The FreeType
 * library lives until the program ends, so fonts have to be deleted before that.
 */
#include "kestro/firmware/emu_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "kestro/common/cp1252.h"
#include "kestro/common/font_name.h"

namespace kestro::firmware {

namespace {

// One FreeType library for the program, made on first use.
class FreeTypeLibrary {
 public:
  static FT_Library Get() {
    static FreeTypeLibrary instance;
    return instance.lib_;
  }
  ~FreeTypeLibrary() {
    if (lib_) FT_Done_FreeType(lib_);
  }

 private:
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
  }
  FT_Library lib_ = nullptr;
};

// Accepts ttf and otf in whatever form the name normalisation maps to them; the stem is written
// only for an accepted file.
bool IsFontFile(const std::string& name, std::string* stem) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = NormalisedFontName(name.substr(dot + 1));
  if (ext != "ttf" && ext != "otf") return false;
  *stem = name.substr(0, dot);
  return true;
}

// Depth-first search for the file; folders are read in name order so the answer does not depend
// on the order the file system lists them in.
std::string Search(const std::string& folder, const std::string& wanted, int depth) {
  // The starting folder is depth 0, so nine levels are read. The limit also ends the search when
  // links lead back to a parent folder, since stat follows links.
  if (depth > 8) return "";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return "";
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    names.push_back(n);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  std::vector<std::string> subfolders;
  for (const std::string& n : names) {
    std::string path = folder + "/" + n;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      subfolders.push_back(path);
      continue;
    }
    std::string stem;
    if (S_ISREG(st.st_mode) && IsFontFile(n, &stem) && NormalisedFontName(stem) == wanted) return path;
  }
  // Subfolders wait until all files of this folder were compared, so a match higher up wins over a
  // deeper one.
  for (const std::string& sub : subfolders) {
    std::string found = Search(sub, wanted, depth + 1);
    if (!found.empty()) return found;
  }
  return "";
}

}  // namespace

FontLocator::FontLocator() {
  const char* env = std::getenv("KESTRO_FONT_DIRS");
  if (env && *env) {
    std::string list = env;
    size_t start = 0;
    // The bound includes the end of the list so that the last part is taken too. Empty parts are
    // skipped: "/a::/b" gives /a and /b.
    while (start <= list.size()) {
      size_t colon = list.find(':', start);
      if (colon == std::string::npos) colon = list.size();
      if (colon > start) folders_.push_back(list.substr(start, colon - start));
      start = colon + 1;
    }
    // A non-empty variable replaces the standard folders instead of adding to them.
    return;
  }
  folders_ = {"/usr/share/fonts", "/usr/local/share/fonts"};
  if (const char* home = std::getenv("HOME")) folders_.push_back(std::string(home) + "/.local/share/fonts");
}

std::string FontLocator::Find(const std::string& face) const {
  // A face with a slash is a path to a font file and skips the folder search; it must name an
  // existing regular file.
  if (face.find('/') != std::string::npos) {
    struct stat st {};
    return stat(face.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? face : "";
  }
  std::string wanted = NormalisedFontName(face);
  if (wanted.empty()) return "";
  for (const std::string& folder : folders_) {
    std::string found = Search(folder, wanted, 0);
    if (!found.empty()) return found;
  }
  return "";
}

// A point is 1/72 inch. The division drops the remainder: 12 points at 96 dpi give 16 pixels, 10
// points give 13.
int FontPixelHeight(int points, int dpi) { return points * dpi / 72; }

// Frees the FreeType face on every early return of Load as well as with the font.
struct EmuFont::Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

std::unique_ptr<EmuFont> EmuFont::Load(const std::string& file, int pixelHeight) {
  if (pixelHeight <= 0 || pixelHeight > 1000) return nullptr;
  FT_Library lib = FreeTypeLibrary::Get();
  if (!lib) return nullptr;
  auto face = std::make_unique<Face>();
  if (FT_New_Face(lib, file.c_str(), 0, &face->face) != 0) {
    // After a failed open there is no face to free, so the destructor must see null.
    face->face = nullptr;
    return nullptr;
  }
  if (!FT_IS_SCALABLE(face->face) ||
      FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    return nullptr;
  }
  std::unique_ptr<EmuFont> font(new EmuFont());
  const FT_Size_Metrics& m = face->face->size->metrics;
  // FreeType gives these in 1/64 pixel, and adding 63 rounds up: 832 gives 13, 833 gives 14. The
  // descender is negative below the baseline, hence the sign change: -200 gives 4.
  font->ascent_ = static_cast<int>((m.ascender + 63) >> 6);
  font->descent_ = static_cast<int>((-m.descender + 63) >> 6);
  font->pixelHeight_ = pixelHeight;
  font->file_ = file;
  font->face_ = std::move(face);
  return font;
}

EmuFont::~EmuFont() = default;

// Renders a character on its first use and answers from the cache afterwards. The byte is a
// Windows-1252 code, converted to Unicode for the font's character map; a character the font lacks
// has index 0, the font's missing-glyph shape.
const EmuFont::Glyph& EmuFont::GlyphOf(uint8_t byte) const {
  Glyph& g = glyphs_[byte];
  if (g.loaded) return g;
  // Set before anything can fail, so a glyph that cannot be rendered keeps its default values and
  // is not tried again.
  g.loaded = true;
  FT_Face face = face_->face;
  FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(Cp1252ToUnicode(byte)));
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return g;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
    return g;
  }
  // Rounded to the nearest whole pixel: 480/64, which is 7.5, gives 8.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.bits.assign(static_cast<size_t>(g.width) * g.height, 0);
  for (int y = 0; y < g.height; ++y) {
    // Pitch is the byte distance between rows, which may include padding or be negative, so it
    // cannot be replaced by the width.
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < g.width; ++x) {
      // One-bit bitmaps pack eight pixels to a byte, leftmost in the high bit: column 10 is byte
      // 1, mask 0x20. Other modes count as ink from 128 up.
      bool ink = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] & (0x80 >> (x & 7))) != 0
                                                     : row[x] >= 128;
      g.bits[static_cast<size_t>(y) * g.width + x] = ink ? 1 : 0;
    }
  }
  return g;
}

void EmuFont::Measure(const uint8_t* text, int length, int* width, int* height) const {
  int w = 0;
  for (int i = 0; i < length; ++i) w += GlyphOf(text[i]).advance;
  *width = w;
  *height = LineHeight();
}

// The y given is the top of the text line, not its baseline. Only inked pixels are written, so the
// background stays, and glyphs are placed by their advances alone, as Measure adds them up.
void EmuFont::Draw(EmuBitmap& target, int x, int y, const uint8_t* text, int length, uint32_t rgb,
                   const EmuRect& clip) const {
  EmuRect c = clip.Intersect(target.Bounds());
  if (c.IsEmpty()) return;
  int pen = x;
  int baseline = y + ascent_;
  for (int i = 0; i < length; ++i) {
    const Glyph& g = GlyphOf(text[i]);
    int gx = pen + g.left;
    // Top counts upwards from the baseline: with y 10, ascent 13 and top 9 the first row lands on
    // 14.
    int gy = baseline - g.top;
    for (int row = 0; row < g.height; ++row) {
      int py = gy + row;
      if (py < c.top || py > c.bottom) continue;
      const uint8_t* bits = g.bits.data() + static_cast<size_t>(row) * g.width;
      for (int col = 0; col < g.width; ++col) {
        int px = gx + col;
        if (bits[col] && px >= c.left && px <= c.right) target.SetPixel(px, py, rgb);
      }
    }
    pen += g.advance;
    if (pen > c.right + 2 * pixelHeight_) break;  // nothing further can reach the clip rectangle
  }
}

}  // namespace kestro::firmware
