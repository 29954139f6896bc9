#include "element_colours.h"

#include "kestro/model/model_context.h"

namespace kestro::colours {

uint32_t FromDisplay(uint32_t value, bool sourceColour) {
  const IModelContext& ctx = ModelContext();
  if (!ctx.IsColour())
    return sourceColour ? static_cast<uint32_t>(ctx.PaletteIndexToGrey(static_cast<int>(value))) : value % 4;
  return sourceColour ? value : static_cast<uint32_t>(ctx.GreyLevelColour(static_cast<int>(value % 4)));
}

uint32_t ConvertForStore(uint32_t value) {
  const IModelContext& ctx = ModelContext();
  const DeviceModelInfo* reading = ctx.KnownReadingModel();
  return FromDisplay(value, reading ? reading->isColour : ctx.IsColour());
}

uint32_t ForColourFormat(uint32_t entry) {
  const IModelContext& ctx = ModelContext();
  if (ctx.IsColour()) return entry;
  // A grey model's levels become palette indices only for a colour model a file is written for,
  // and then always the cube's fixed greys (whatever conversion colours the session shows): a
  // remote reads the same colours from the same configuration. Else the colour layout carries the
  // levels as they are.
  const DeviceModelInfo& target = ctx.TargetOrCurrentModel();
  if (target.modelId == 0 || !target.isColour) return entry % 4;
  return static_cast<uint32_t>(GreyLevelCubeIndex(static_cast<int>(entry % 4)));
}

uint32_t ForGreyFormat(uint32_t entry) {
  const IModelContext& ctx = ModelContext();
  if (ctx.IsColour()) return static_cast<uint32_t>(ctx.PaletteIndexToGrey(static_cast<int>(entry)));
  return entry;
}

uint32_t Default(int level) {
  return static_cast<uint32_t>(GreyLevelEntry(level & 3, ModelContext().IsColour()));
}

}  // namespace kestro::colours
