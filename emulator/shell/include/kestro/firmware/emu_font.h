#pragma once
// Fonts of the emulated LCD: FreeType faces rendered in monochrome (no anti-aliasing), at a pixel
// height worked out from the "FontN" settings ("face,points") and the screen's dots per inch.
// Texts are Windows-1252 bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kestro/firmware/emu_bitmap.h"

namespace kestro::firmware {

// Finds the font file of a face name. A name that contains a slash is taken as a path. Otherwise the
// name is compared, without blanks, hyphens, underscores and case, with the file names (without
// extension) of the .ttf and .otf files under the font folders: "DejaVu Sans Bold" finds
// DejaVuSans-Bold.ttf. The folders are those of $KESTRO_FONT_DIRS (colon-separated) when it is
// set, else /usr/share/fonts, /usr/local/share/fonts and ~/.local/share/fonts.
class FontLocator {
 public:
  FontLocator();
  explicit FontLocator(std::vector<std::string> folders) : folders_(std::move(folders)) {}
  // The file of the face, or "" when none matches.
  std::string Find(const std::string& face) const;
  const std::vector<std::string>& Folders() const { return folders_; }

 private:
  std::vector<std::string> folders_;
};

// A face at one pixel size. Glyphs are rendered once and kept.
class EmuFont {
 public:
  // Loads the font file at the given em height in pixels; nothing when the file cannot be used.
  static std::unique_ptr<EmuFont> Load(const std::string& file, int pixelHeight);
  ~EmuFont();
  EmuFont(const EmuFont&) = delete;
  EmuFont& operator=(const EmuFont&) = delete;

  int PixelHeight() const { return pixelHeight_; }
  int Ascent() const { return ascent_; }
  // Height of a line of text: ascent plus descent.
  int LineHeight() const { return ascent_ + descent_; }
  const std::string& File() const { return file_; }

  // Width and height of the bytes in this font.
  void Measure(const uint8_t* text, int length, int* width, int* height) const;
  // Draws the bytes with their cell's top-left corner at (x, y) in one colour, transparent
  // background, clipped to `clip` (inclusive) and the bitmap.
  void Draw(EmuBitmap& target, int x, int y, const uint8_t* text, int length, uint32_t rgb,
            const EmuRect& clip) const;

 private:
  struct Glyph {
    bool loaded = false;
    int left = 0;      // from the pen position to the bitmap's left edge
    int top = 0;       // from the baseline up to the bitmap's top row
    int width = 0;
    int height = 0;
    int advance = 0;
    std::vector<uint8_t> bits;  // one byte a pixel, 1 = ink
  };
  struct Face;

  EmuFont() = default;
  const Glyph& GlyphOf(uint8_t byte) const;

  std::unique_ptr<Face> face_;
  std::string file_;
  int pixelHeight_ = 0;
  int ascent_ = 0;
  int descent_ = 0;
  mutable std::array<Glyph, 256> glyphs_;
};

// The em height in pixels of a font of the given points: points x dpi / 72, truncated (a 12-point
// font at 96 dpi is 16 pixels high).
int FontPixelHeight(int points, int dpi);

}  // namespace kestro::firmware
