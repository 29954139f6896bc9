/*
 * Holds the rules behind the property pages as plain functions without shared state: colour
 * swatches, number fields, font rows, bitmap messages, and image and button geometry. The checks
 * return an empty optional when the input is acceptable, otherwise the text to show, in most cases
 * with its string number.
 */
#include "kestro/panel/sheets/page_rules.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kestro/app/text_format.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {

uint32_t SwatchIndexToColour(const SwatchPalette& palette, int index) {
  if (palette.colourModel && palette.loadingGrey && index >= 0 && index < 4)
    return palette.greyColours[static_cast<size_t>(index)];
  if (palette.colours.empty()) return 0;
  const int size = static_cast<int>(palette.colours.size());
  // The size is a signed int so that negative indices wrap: with 216 colours, -1 becomes 215.
  return palette.colours[static_cast<size_t>(((index % size) + size) % size)];
}

// The last of several equal colours wins, and 0 can mean either the first entry or no match.
int SwatchColourToIndex(const SwatchPalette& palette, uint32_t colour) {
  int found = 0;
  for (size_t i = 0; i < palette.colours.size(); ++i)
    if (palette.colours[i] == colour) found = static_cast<int>(i);
  return found;
}

// Two limits follow h: with h = 320 the first entry allows 1 to 320 and the last -319 to 319.
// SizePageRanges repeats the same limits, so a change here probably belongs there too.
std::array<FieldRange, 4> GeneralPageRanges(int h) {
  return {{{1220, 1, h}, {1219, 1, 240}, {1217, -239, 239}, {1218, 1 - h, h - 1}}};
}

std::array<FieldRange, 4> SizePageRanges(int h) {
  return {{{1044, 1, h}, {1043, 1, 240}, {1041, -239, 239}, {1042, 1 - h, h - 1}}};
}

std::optional<std::string> CheckIntegerField(const std::string& text, int min, int max, int* value) {
  // Leading blanks are skipped here, not left to strtol. For a blank text strtol leaves end at
  // begin, and the trailing loop must not move it on, or the text would pass as 0.
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  const long v = std::strtol(begin, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end == begin || !end || *end != 0 || errno == ERANGE) return std::string("Please enter an integer.");
  // Compared as long, before the cast to int could cut the number. `value` is written only on
  // success.
  if (v < min || v > max) {
    std::string msg = "Please enter an integer between %1 and %2.";
    msg = app::ReplaceAll(msg, "%1", std::to_string(min));
    return app::ReplaceAll(msg, "%2", std::to_string(max));
  }
  *value = static_cast<int>(v);
  return std::nullopt;
}

FontMaps BuildFontMaps(const std::vector<app::FontEntry>& fonts) {
  FontMaps maps;
  // Row 0 is a fixed text without a font, so real fonts start at row 1.
  maps.rows.push_back(StringText(57377));
  for (size_t i = 0; i < fonts.size() && i < 64; ++i) {
    if (!fonts[i].selectable) continue;
    const int row = static_cast<int>(maps.rows.size());
    maps.rows.push_back(fonts[i].faceName + " " + std::to_string(fonts[i].points));
    // Fonts are numbered from 1 in both maps. If the first font is not selectable and the second
    // is, row 1 holds font 2 and font 2 holds row 1.
    maps.rowToFont[static_cast<size_t>(row)] = static_cast<int>(i) + 1;
    maps.fontToRow[i + 1] = row;
  }
  return maps;
}

std::optional<PageMessage> BitmapLoadMessage(int loadError, int screenHeight) {
  switch (loadError) {
    case 0: return std::nullopt;
    case 2: return PageMessage{57389, StringText(57389)};
    case 3: return PageMessage{57401, StringText(57401)};
    case 4: {
      std::string text = app::ReplaceAll(StringText(57372), "%1", "240");
      return PageMessage{57372, app::ReplaceAll(text, "%2", std::to_string(screenHeight))};
    }
    case 5: return PageMessage{57358, app::ReplaceAll(StringText(57358), "%1", "1")};
    // Code 1 and any code not listed above end here.
    default: return PageMessage{57382, StringText(57382)};
  }
}

std::optional<PageMessage> RequiredSizeMessage(int width, int height, int requiredWidth,
                                               int requiredHeight) {
  // A required size of 0 or less means that any size will do.
  if (requiredWidth <= 0 || requiredHeight <= 0) return std::nullopt;
  if (width == requiredWidth && height == requiredHeight) return std::nullopt;
  std::string text = app::ReplaceAll(StringText(57383), "%1", std::to_string(requiredWidth));
  return PageMessage{57383, app::ReplaceAll(text, "%2", std::to_string(requiredHeight))};
}

// Scales to the largest size that fits sw by sh in the same proportions; the side with the greater
// ratio decides. 480 x 320 into 240 x 240 has ratios 2 and 1.33, giving 240 x 160. Smaller images
// are enlarged, and all sizes must be positive.
void ReducedSize(int w, int h, int sw, int sh, int* dw, int* dh) {
  const double rh = static_cast<double>(h) / sh, rw = static_cast<double>(w) / sw;
  if (rh > rw) {
    *dh = sh;
    *dw = static_cast<int>(static_cast<double>(w) * sh / h);
  } else {
    *dw = sw;
    *dh = static_cast<int>(static_cast<double>(h) * sw / w);
  }
}

std::array<std::string, 4> IconSlotTitles(int mode) {
  if (mode == 0 || mode == 1) return {StringText(57352), "", "", ""};
  if (mode == 2) return {StringText(32893), StringText(32894), StringText(32895), StringText(32896)};
  return {};
}

// A pressed button moves its image and text by one pixel right and down. In automatic mode an
// image and text stand side by side: margin 4, image width 16 and gap 3 put the text at 23. In
// fixed mode a negative coordinate centres that axis alone.
StateButtonLayout LayOutStateButton(const StateButtonLayoutInput& in) {
  StateButtonLayout out;
  const int push = in.pressed ? 1 : 0;
  auto centre = [](int client, int size) { return (client - size) / 2; };
  if (in.hasImage) {
    int x, y;
    if (in.automatic) {
      x = in.hasText ? in.margin : centre(in.width, in.imageWidth);
      y = centre(in.height, in.imageHeight);
    } else {
      x = in.fixedImage.x < 0 ? centre(in.width, in.imageWidth) : in.fixedImage.x;
      y = in.fixedImage.y < 0 ? centre(in.height, in.imageHeight) : in.fixedImage.y;
    }
    out.image = {x + push, y + push};
  }
  if (in.hasText) {
    int x, y;
    bool yCentred;
    if (in.automatic) {
      x = in.hasImage ? in.margin + in.imageWidth + in.gap : centre(in.width, in.textWidth);
      y = centre(in.height, in.textHeight);
      yCentred = true;
    } else {
      x = in.fixedText.x < 0 ? centre(in.width, in.textWidth) : in.fixedText.x;
      yCentred = in.fixedText.y < 0;
      y = yCentred ? centre(in.height, in.textHeight) : in.fixedText.y;
    }
    // Vertically centred text sits one pixel higher; a fixed y is taken as given.
    out.text = {x + push, y + push - (yCentred ? 1 : 0)};
  }
  return out;
}

}  // namespace kestro::panel
