#include "fakes/fake_model_context.h"

namespace kestro::test {

KVFDateTime FixedTime() {
  KVFDateTime t;
  t.year = 2024;
  t.month = 5;
  t.day = 6;
  t.hour = 7;
  t.minute = 8;
  t.second = 9;
  return t;
}


// Grey models: the brightness quartered into levels 0 (black) to 3 (white). Colour models: the
// nearest entry of the 6 x 6 x 6 cube (red fastest). Good enough for tests of the model's logic; the
// editor's real palette answers are tested where they are built.
int FakeModelContext::ColorToIndex(uint32_t rgb) const {
  const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  if (!IsColour()) return ((r + g + b) / 3) * 4 / 256;
  auto q = [](int c) { return (c + 25) / 51; };
  return q(r) + 6 * q(g) + 36 * q(b);
}

int FakeModelContext::PaletteIndexToGrey(int index) const {
  if (index < 0 || index >= 216) return 0;
  const int r = index % 6, g = (index / 6) % 6, b = index / 36;
  return ((r + g + b) * 51 / 3) * 4 / 256;
}

int FakeModelContext::GreyLevelColour(int level) const { return GreyLevelCubeIndex(level); }

}  // namespace kestro::test
