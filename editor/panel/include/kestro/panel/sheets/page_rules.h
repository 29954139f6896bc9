#pragma once
// The rules of the property pages that need no window: palette index <-> colour of the swatches,
// the range checks of the size fields, the font list of the label pages, the bitmap checks of the
// icons page, the configuration page's layout outside developer mode and the icon button's layout.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestro/app/settings.h"

namespace kestro::panel {

// ---- Swatch colours ----

// What the swatches need to know of the palette.
struct SwatchPalette {
  std::vector<uint32_t> colours;          // GetPaletteColor(i) for i below the palette size
  bool colourModel = false;               // the current model shows colour
  bool loadingGrey = false;               // a grey model's configuration is being read
  std::array<uint32_t, 4> greyColours{};  // what the grey levels become (the conversion colours)
};
// Palette index to colour: while a grey configuration is read into a colour model, indices 0 to 3
// give the conversion colours; otherwise the palette colour.
uint32_t SwatchIndexToColour(const SwatchPalette& palette, int index);
// Colour to palette index: the last index whose colour equals it; 0 when none does.
int SwatchColourToIndex(const SwatchPalette& palette, uint32_t colour);

// ---- Size fields ----

struct FieldRange {
  int id;
  int min;
  int max;
};
// The general page's fields in their order of exchange: height 1220 (1..H), width 1219 (1..240),
// x 1217 (-239..239), y 1218 (1-H..H-1), H the model's usable panel height.
std::array<FieldRange, 4> GeneralPageRanges(int screenHeight);
// The same for the size page's fields 1044, 1043, 1041, 1042.
std::array<FieldRange, 4> SizePageRanges(int screenHeight);
constexpr size_t kMaxButtonIdLength = 128;
constexpr size_t kMaxVersionLength = 32;

// The check of one integer field: nullopt when `text` is an integer within the range, else the
// message shown (the focus then goes to the field).
std::optional<std::string> CheckIntegerField(const std::string& text, int min, int max, int* value);

// ---- Fonts of the label ----

// "<none>" in row 0, then every available font in table order as "%s %d"; rows and font numbers
// (1-based positions in the table, 0 none) map both ways. At most 64 fonts are handled.
struct FontMaps {
  std::vector<std::string> rows;
  std::array<int, 65> rowToFont{};
  std::array<int, 65> fontToRow{};
};
FontMaps BuildFontMaps(const std::vector<app::FontEntry>& fonts);
// The font number a page starts with: beyond the table it becomes 0.
inline int ClampFontNumber(int font, int fontCount) { return font > fontCount ? 0 : font; }
inline int FontRow(const FontMaps& maps, int font) {
  return font >= 0 && font < 65 ? maps.fontToRow[static_cast<size_t>(font)] : 0;
}

// ---- Icons page ----

struct PageMessage {
  unsigned id;
  std::string text;
};
// The message of a bitmap load result (-1: the object was not created), nullopt for 0.
std::optional<PageMessage> BitmapLoadMessage(int loadError, int screenHeight);
// The message when a loaded bitmap has not the required size (both above 0 to apply).
std::optional<PageMessage> RequiredSizeMessage(int width, int height, int requiredWidth,
                                               int requiredHeight);
// Slots shown by an icons page mode (0 and 1: one, 2 and 3: four).
inline int IconSlotCount(int mode) { return mode >= 2 ? 4 : 1; }
// A bitmap of w x h drawn reduced into a slot of sw x sh: its drawn size, keeping proportions.
void ReducedSize(int w, int h, int sw, int sh, int* dw, int* dh);
// Group box titles of an icons page mode for slots 0 to 3 (empty: the template's own).
std::array<std::string, 4> IconSlotTitles(int mode);

// ---- Configuration page ----

// Outside developer mode these controls move up by 12, 10, 8 and 6 pixels.
struct ControlMove {
  int id;
  int dy;
};
constexpr std::array<ControlMove, 4> kSysPropMoves{{{1065, -12}, {1066, -10}, {1132, -8}, {1099, -6}}};

// ---- Icon button ----

struct ButtonPoint {
  int x = -1, y = -1;
  bool operator==(const ButtonPoint& o) const { return x == o.x && y == o.y; }
};
struct StateButtonLayoutInput {
  int width = 0, height = 0;          // client size
  int imageWidth = 0, imageHeight = 0;
  bool hasImage = false;
  int textWidth = 0, textHeight = 0;
  bool hasText = false;
  bool automatic = true;
  ButtonPoint fixedImage, fixedText;  // -1: centred
  int margin = 4, gap = 8;
  bool pressed = false;
};
struct StateButtonLayout {
  ButtonPoint image, text;
};
StateButtonLayout LayOutStateButton(const StateButtonLayoutInput& in);
// The focus rectangle's inset: 3, or a quarter of the smaller side when it is below 16.
inline int FocusInset(int width, int height) {
  const int side = width < height ? width : height;
  return side < 16 ? side / 4 : 3;
}

}  // namespace kestro::panel
