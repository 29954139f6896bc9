#include <gtest/gtest.h>

#include "kestro/app/editor_core.h"
#include "kestro/app/palette.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/model_context.h"
#include "kestro/model/ref_counted.h"

namespace kestro::app {
namespace {

TEST(Palette, Tables) {
  EditorPalette p;
  EXPECT_EQ(p.colours()[0], 0x000000u);
  EXPECT_EQ(p.colours()[1], Rgb(51, 0, 0));
  EXPECT_EQ(p.colours()[1], 0x000033u);  // COLORREF: red in the low byte
  EXPECT_EQ(p.colours()[6], Rgb(0, 51, 0));
  EXPECT_EQ(p.colours()[36], Rgb(0, 0, 51));
  EXPECT_EQ(p.colours()[86], 0x666666u);
  EXPECT_EQ(p.colours()[172], 0xCCCCCCu);
  EXPECT_EQ(p.colours()[215], 0xFFFFFFu);
  EXPECT_EQ(p.greys()[2], 0x02AAAAAAu);
  EXPECT_EQ(p.greyColours, p.greys());
  EXPECT_EQ(p.GetPaletteColor(217, true), p.colours()[1]);
  EXPECT_EQ(p.GetPaletteColor(6, false), 0x02AAAAAAu);
  EXPECT_EQ(p.GetPaletteColor(-1, true), 0xFFFFFFu);
  EXPECT_EQ(EditorPalette::GetPaletteSize(true), 216);
  EXPECT_EQ(EditorPalette::GetPaletteSize(false), 4);
}

TEST(Palette, ColorToIndex) {
  struct Case {
    uint32_t colour;
    int grey, colour216;
  };
  const Case cases[] = {
      {0x02000000, 0, 0},   {0x02555555, 1, 86},   {0x02AAAAAA, 2, 172}, {0x02FFFFFF, 3, 215},
      {Rgb(51, 0, 0), 0, 1}, {Rgb(255, 255, 255), 0, 215}, {Rgb(102, 153, 204), 0, 2 + 6 * 3 + 36 * 4},
      {Rgb(50, 0, 0), 0, 0},  // only exact matches count
      {0x02A0A0A0, 0, 0},
  };
  EditorPalette p;
  for (const Case& c : cases) {
    EXPECT_EQ(p.ColorToIndex(c.colour, true), c.grey) << std::hex << c.colour;
    EXPECT_EQ(p.ColorToIndex(c.colour, false), c.colour216) << std::hex << c.colour;
  }
}

TEST(Palette, MappingFollowsTheModelAndTheTarget) {
  platform::MemorySettingsStore store;
  EditorCore core(CurrentModel::Services{&store, "k", nullptr, nullptr, nullptr, ""});
  core.model().SelectModel(0);
  core.model().SelectModel(1);  // Quorin, grey
  EXPECT_EQ(core.ColorToIndex(0x02AAAAAA), 2);
  EXPECT_EQ(core.ColorToIndex(Rgb(51, 0, 0)), 0);
  EXPECT_EQ(core.GetPaletteSize(), 4);
  core.model().SetConversionTarget(3);  // a colour target
  EXPECT_EQ(core.ColorToIndex(0x02AAAAAA), 172);
  core.model().SetConversionTarget(2);  // a grey target
  EXPECT_EQ(core.ColorToIndex(0x02AAAAAA), 2);
  core.model().SetConversionTarget(0);
  core.model().SelectModel(3);  // Zandor, colour
  EXPECT_EQ(core.ColorToIndex(0x02AAAAAA), 172);
  EXPECT_EQ(core.ColorToIndex(Rgb(51, 0, 0)), 1);
  EXPECT_EQ(core.GetPaletteColor(217), Rgb(51, 0, 0));
}

// The entries of a grey model's elements as a colour file layout takes them (a download to a colour
// remote, an export or a Pack-and-Go for a colour model): with a colour target the four levels are
// the cube's greys black, 0x666666, 0xCCCCCC and white; with no target or a grey one, the levels.
TEST(Palette, GreyElementsForAColourLayout) {
  struct Case {
    int target;
    uint32_t expected[4];
  };
  const Case cases[] = {
      {3, {0, 86, 172, 215}},  // Zandor
      {6, {0, 86, 172, 215}},  // Ombrin
      {0, {0, 1, 2, 3}},       // none
      {1, {0, 1, 2, 3}},       // Quorin, grey
  };
  platform::MemorySettingsStore store;
  EditorCore core(CurrentModel::Services{&store, "k", nullptr, nullptr, nullptr, ""});
  core.model().SelectModel(0);
  core.model().SelectModel(2);  // Velmar, grey
  SetModelHost(&core, nullptr);
  for (const Case& c : cases) {
    core.model().SetConversionTarget(c.target);
    for (uint32_t level = 0; level < 4; ++level) {
      RefPtr<CDovFrame> frame(new CDovFrame(10, 10));
      RefPtr<CDovButton> button(new CDovButton(10, 10));
      frame->SetColour(1, level);
      button->SetColour(true, false, 2, level);
      EXPECT_EQ(frame->GetColourForColourFormat(1), c.expected[level]) << "target " << c.target << " level " << level;
      EXPECT_EQ(button->GetColourForColourFormat(true, false, 2), c.expected[level])
          << "target " << c.target << " level " << level;
      EXPECT_EQ(frame->GetColourForGreyFormat(1), level);
    }
  }
  core.model().SetConversionTarget(0);
  SetModelHost(nullptr, nullptr);
}

TEST(Palette, GreyLevels) {
  EditorPalette p;
  const std::pair<int, int> cases[] = {{0, 0}, {215, 3}, {86, 1}, {172, 2}, {1, 0}, {5, 1}, {30, 2}, {216, 0}};
  for (const auto& [index, level] : cases) EXPECT_EQ(p.PaletteIndexToGrey(index), level) << index;
  // Grey levels read into a colour model: the cube entries of the four greys until changed.
  EXPECT_EQ(p.GreyLevelColour(0), 0);
  EXPECT_EQ(p.GreyLevelColour(1), 86);
  EXPECT_EQ(p.GreyLevelColour(2), 172);
  EXPECT_EQ(p.GreyLevelColour(3), 215);
  p.greyColours[1] = Rgb(0, 0, 255);
  EXPECT_EQ(p.GreyLevelColour(1), 5 * 36);
}

TEST(Palette, FontHeights) {
  EXPECT_EQ(FontPixelHeight(8, 96), 10);
  EXPECT_EQ(FontPixelHeight(12, 96), 16);
  EXPECT_EQ(FontPixelHeight(8, 120), 13);
}

// Face names of font definitions name the remote's font files ("DejaVu Sans Bold" is
// DejaVuSans-Bold.ttf, compared without blanks, hyphens, underscores and case): the editor takes
// the installed family and style they stand for.
TEST(Palette, FontFacesNameAFamilyAndItsStyle) {
  const std::vector<std::string> families = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"};
  struct Row {
    const char* face;
    FontFace expected;
  };
  const Row rows[] = {
      {"DejaVu Sans", {"DejaVu Sans", false, false}},
      {"DejaVu Sans Bold", {"DejaVu Sans", true, false}},
      {"DejaVuSansBold", {"DejaVu Sans", true, false}},
      {"dejavu_sans-bold", {"DejaVu Sans", true, false}},
      {"DejaVuSans", {"DejaVu Sans", false, false}},
      {"DejaVu Sans Oblique", {"DejaVu Sans", false, true}},
      {"DejaVu Sans Mono", {"DejaVu Sans Mono", false, false}},       // a family, not Sans + "Mono"
      {"DejaVu Sans Mono Bold", {"DejaVu Sans Mono", true, false}},  // the longest family
      {"DejaVu Serif Bold Italic", {"DejaVu Serif", true, true}},
      {"DejaVu Sans BoldOblique", {"DejaVu Sans", true, true}},
      {"DejaVu Sans Light", {"DejaVu Sans Light", false, false}},  // no such style: kept as given
      {"Unknown Bold", {"Unknown Bold", false, false}},
      {"", {"", false, false}},
  };
  for (const Row& r : rows) {
    const FontFace got = ResolveFontFace(r.face, families);
    EXPECT_EQ(got.family, r.expected.family) << r.face;
    EXPECT_EQ(got.bold, r.expected.bold) << r.face;
    EXPECT_EQ(got.italic, r.expected.italic) << r.face;
  }
}

TEST(CaptionPainting, GradientColumns) {
  const uint32_t start = Rgb(10, 200, 100), end = Rgb(250, 20, 100);
  // 600 pixels: the blend reaches the end colour at 500.
  for (int x : {500, 550, 599}) EXPECT_EQ(GradientCaptionColumn(x, 600, start, end), end) << x;
  EXPECT_EQ(GradientCaptionColumn(0, 600, start, end), start);
  // Column 250: r = 250 of f = 500. Red rises: 250 - 240 * 250 / 500 = 130. Green falls:
  // 20 + 250 * 180 / 500 = 110. Blue equal.
  EXPECT_EQ(GradientCaptionColumn(250, 600, start, end), Rgb(130, 110, 100));
  // Column 499: r = 1. Red: 250 - 240 / 500 = 250 (truncated); green: 20 + 180 / 500 = 20.
  EXPECT_EQ(GradientCaptionColumn(499, 600, start, end), Rgb(250, 20, 100));
  // Column 1: r = 499. Red: 250 - 240 * 499 / 500 = 250 - 239 = 11; green: 20 + 499 * 180 / 500 = 199.
  EXPECT_EQ(GradientCaptionColumn(1, 600, start, end), Rgb(11, 199, 100));
  EXPECT_EQ(GradientCaptionColumn(0, 1, start, end), end);  // too narrow to blend
}

TEST(CaptionPainting, CaptionRect) {
  CaptionMetrics m;
  m.sizingFrameX = 4;
  m.sizingFrameY = 5;
  m.dialogFrameX = 3;
  m.dialogFrameY = 2;
  m.captionHeight = 19;
  m.borderHeight = 1;
  const Rect window{100, 50, 400, 250};
  EXPECT_EQ(CCaptionRect(window, true, m), (Rect{4, 5, 296, 23}));
  EXPECT_EQ(CCaptionRect(window, false, m), (Rect{3, 2, 297, 20}));
}

}  // namespace
}  // namespace kestro::app
