#pragma once
// The colours a configuration may use and their conversions. Colours are 0x00BBGGRR values; the four
// greys carry the 0x02 palette flag in the high byte (0x02000000 black to 0x02FFFFFF white), the 216
// colours of the 6 x 6 x 6 cube (red varying fastest) are plain RGB.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestro::app {

constexpr uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
         (static_cast<uint32_t>(b & 0xFF) << 16);
}
constexpr int RedOf(uint32_t c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr int kGreyCount = 4;
constexpr int kColourCount = 216;

class EditorPalette {
 public:
  EditorPalette();

  static int GetPaletteSize(bool colourModel) { return colourModel ? kColourCount : kGreyCount; }
  // A colour model gives colours[index mod 216], a grey model greys[index mod 4].
  uint32_t GetPaletteColor(int index, bool colourModel) const;
  // greyMapping: the current model is grey and there is no colour conversion target. The greys of
  // greys() give their level, or in the colour mapping the cube's greys 0, 86, 172 and 215.
  int ColorToIndex(uint32_t colour, bool greyMapping) const;
  // Luminance of colours[index] in four levels (limits 1/6, 1/2, 5/6), whatever the current model.
  int PaletteIndexToGrey(int index) const;
  // Palette index (colour mapping) of the colour that grey level `level` becomes in a colour model.
  int GreyLevelColour(int level) const;

  const std::array<uint32_t, kGreyCount>& greys() const { return greys_; }
  const std::array<uint32_t, kColourCount>& colours() const { return colours_; }

  // The four colours grey levels 0 to 3 of grey images become in a colour model (initially the
  // greys); the colour-conversion dialog sets them while a grey configuration is read.
  std::array<uint32_t, kGreyCount> greyColours;
  // The conversion dialog shows its sample.
  bool greyPreview = false;

 private:
  std::array<uint32_t, kGreyCount> greys_;
  std::array<uint32_t, kColourCount> colours_;
};

// Character height in pixels of a font of `points` at `dpi` (integer arithmetic).
inline int FontPixelHeight(int points, int dpi) { return points * dpi / 72; }

// The installed font a definition's face name stands for. The remote's fonts are named as their
// font files are ("DejaVu Sans Bold" is DejaVuSans-Bold.ttf): a face name is compared with the
// installed family names without blanks, hyphens, underscores and letter case; a face that is no
// family is a family followed by its style ("Bold", "Italic", "Oblique", "Bold Italic", "Bold
// Oblique"), the longest family that leaves such a style winning. A face that names neither is
// kept as given (the toolkit substitutes a font).
struct FontFace {
  std::string family;
  bool bold = false;
  bool italic = false;
  bool operator==(const FontFace& o) const { return family == o.family && bold == o.bold && italic == o.italic; }
};
FontFace ResolveFontFace(const std::string& face, const std::vector<std::string>& families);

// ---- Caption painting ----

// Colour of column x of a gradient caption `width` pixels wide that blends from `start` at the left
// to `end` at five sixths of the width and keeps `end` from there to the right edge.
uint32_t GradientCaptionColumn(int x, int width, uint32_t start, uint32_t end);

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

struct CaptionMetrics {
  int sizingFrameX = 4, sizingFrameY = 4;  // frame thickness of a sizable window
  int dialogFrameX = 3, dialogFrameY = 3;  // of any other window
  int captionHeight = 19;
  int borderHeight = 1;
};

// The caption bar of a window whose outer rectangle is `window`, in window co-ordinates.
class CCaptionRect : public Rect {
 public:
  CCaptionRect(const Rect& window, bool sizable, const CaptionMetrics& m = CaptionMetrics());
};

}  // namespace kestro::app
