#include "kestro/app/palette.h"

#include "kestro/common/device_image.h"
#include "kestro/common/font_name.h"
#include "kestro/model/model_context.h"

namespace kestro::app {

EditorPalette::EditorPalette() {
  greys_ = {0x02000000u, 0x02555555u, 0x02AAAAAAu, 0x02FFFFFFu};
  greyColours = greys_;
  // The cube is the first 216 entries of the device palette (0x00RRGGBB there, 0x00BBGGRR here).
  const auto& device = DevicePalette();
  for (int i = 0; i < kColourCount; ++i)
    colours_[i] = Rgb(RgbRed(device[i]), RgbGreen(device[i]), RgbBlue(device[i]));
}

namespace {
int Wrap(int index, int n) { return ((index % n) + n) % n; }
}  // namespace

uint32_t EditorPalette::GetPaletteColor(int index, bool colourModel) const {
  return colourModel ? colours_[Wrap(index, kColourCount)] : greys_[Wrap(index, kGreyCount)];
}

int EditorPalette::ColorToIndex(uint32_t colour, bool greyMapping) const {
  // The palette's own greys: the level, or in the colour mapping the cube's entry for that grey (the
  // plain colours 0x555555 and 0xAAAAAA are no cube entries).
  for (int i = 0; i < kGreyCount; ++i)
    if (greys_[i] == colour) return greyMapping ? i : GreyLevelCubeIndex(i);
  if (greyMapping) return 0;
  int found = 0;
  for (int i = 0; i < kColourCount; ++i)
    if (colours_[i] == colour) found = i;
  return found;
}

int EditorPalette::PaletteIndexToGrey(int index) const {
  // Luminance of the cube colour in four levels (limits 1/6, 1/2, 5/6), shared with device images.
  return PaletteIndexToGreyLevel(Wrap(index, kColourCount));
}

int EditorPalette::GreyLevelColour(int level) const {
  return ColorToIndex(greyColours[Wrap(level, kGreyCount)], false);
}

uint32_t GradientCaptionColumn(int x, int width, uint32_t start, uint32_t end) {
  const int f = width * 5 / 6;
  if (x >= f || f <= 0) return end;
  const int r = f - x;
  auto blend = [&](int s, int e) {
    // end + (start - end) * r / f, truncating toward zero in either direction.
    if (s < e) return e - (e - s) * r / f;
    return e + r * (s - e) / f;
  };
  return Rgb(blend(RedOf(start), RedOf(end)), blend(GreenOf(start), GreenOf(end)),
             blend(BlueOf(start), BlueOf(end)));
}

CCaptionRect::CCaptionRect(const Rect& window, bool sizable, const CaptionMetrics& m) {
  const int fx = sizable ? m.sizingFrameX : m.dialogFrameX;
  const int fy = sizable ? m.sizingFrameY : m.dialogFrameY;
  left = fx;
  right = window.Width() - fx;
  top = fy;
  bottom = top + m.captionHeight - m.borderHeight;
}

FontFace ResolveFontFace(const std::string& face, const std::vector<std::string>& families) {
  struct Style {
    const char* name;
    bool bold, italic;
  };
  static const Style kStyles[] = {{"bold", true, false},         {"italic", false, true},
                                  {"oblique", false, true},      {"bolditalic", true, true},
                                  {"boldoblique", true, true}};
  const std::string wanted = NormalisedFontName(face);
  FontFace best{face, false, false};
  size_t bestLength = 0;
  for (const std::string& family : families) {
    const std::string name = NormalisedFontName(family);
    if (name.empty() || wanted.compare(0, name.size(), name) != 0) continue;
    if (name.size() == wanted.size()) return FontFace{family, false, false};
    if (name.size() <= bestLength) continue;
    const std::string rest = wanted.substr(name.size());
    for (const Style& style : kStyles) {
      if (rest != style.name) continue;
      best = FontFace{family, style.bold, style.italic};
      bestLength = name.size();
    }
  }
  return best;
}

}  // namespace kestro::app
