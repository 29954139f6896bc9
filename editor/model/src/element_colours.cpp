#include "element_colours.h"

#include "kestro/model/model_context.h"

namespace kestro::colours {
namespace {

// The fixed greys of grey models, as 0x00BBGGRR.
constexpr uint32_t kGreyRgb[4] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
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
  return static_cast<uint32_t>(ctx.ColorToIndex(kGreyRgb[entry % 4]));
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
