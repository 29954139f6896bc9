// Grid definition files come from anywhere a user picks; font definitions and grid texts of the
// settings may be edited by hand.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kestro/app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestro::app;
  const std::string text(reinterpret_cast<const char*>(data), size);
  DefaultGrids grids = BuiltInGrids();
  if (ParseGridFile(text, 270, &grids)) {
    for (const auto& l : grids.h)
      for (int32_t p : l)
        if (p < -1 || p >= 270) __builtin_trap();
    // What an accepted file holds is written and read back unchanged (duplicates aside).
    RemoveDuplicatePositions(&grids);
    DefaultGrids back;
    bool anyEmpty = false;
    for (const auto& l : grids.h) anyEmpty |= FormatGridText(l).empty();
    for (const auto& l : grids.v) anyEmpty |= FormatGridText(l).empty();
    if (!anyEmpty && ParseGridFile(FormatGridFile(grids), 270, &back)) {
      // Positions keep their order but slots close up over empty ones.
      for (int i = 0; i < kGridCount; ++i)
        if (FormatGridText(back.h[i]) != FormatGridText(grids.h[i])) __builtin_trap();
    }
  }
  GridList list = EmptyGridList();
  (void)ParseGridText(text, 219, GridTextMode::Registry, &list);
  FontEntry font;
  (void)ParseFontDefinition(text, &font);
  return 0;
}
