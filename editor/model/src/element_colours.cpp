#include "element_colours.h"

#include "kestro/model/model_context.h"

namespace kestro::colours {
namespace {

// The fixed greys of grey models as the application's palette holds them: palette-relative colours
// (0x02 in the high byte), which the colour mapping takes to the cube's greys 0, 86, 172 and 215. The
// plain colours 0x555555 and 0xAAAAAA are no entries of the cube and would map to black.
constexpr uint32_t kFixedGreys[4] = {0x02000000, 0x02555555, 0x02AAAAAA, 0x02FFFFFF};
// The cube indices of the same four greys.
constexpr uint32_t kGreyIndex[4] = {0, 86, 172, 215};

}  // namespace

uint32_t ConvertForStore(uint32_t value) {
  const IModelContext& ctx = ModelContext();
  const DeviceModelInfo* reading = ctx.KnownReadingModel();
  if (!ctx.IsColour()) {
    if (reading && reading->isColour) return static_cast<uint32_t>(ctx.PaletteIndexToGrey(static_cast<int>(value)));
    return value % 4;
  }
  if (reading && !reading->isColour) return static_cast<uint32_t>(ctx.GreyLevelColour(static_cast<int>(value % 4)));
  return value;
}

uint32_t ForColourFormat(uint32_t entry) {
  const IModelContext& ctx = ModelContext();
  if (ctx.IsColour()) return entry;
  return static_cast<uint32_t>(ctx.ColorToIndex(kFixedGreys[entry % 4]));
}

uint32_t ForGreyFormat(uint32_t entry) {
  const IModelContext& ctx = ModelContext();
  if (ctx.IsColour()) return static_cast<uint32_t>(ctx.PaletteIndexToGrey(static_cast<int>(entry)));
  return entry;
}

uint32_t Default(int level) {
  return ModelContext().IsColour() ? kGreyIndex[level & 3] : static_cast<uint32_t>(level & 3);
}

}  // namespace kestro::colours
