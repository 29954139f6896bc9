/*
 * Answers questions that depend on the device model or the open configuration, through host
 * objects kept in three file-level pointers. The setters store the pointers without taking
 * ownership, so a host must clear them before it goes away. Until a context is set, ModelContext
 * returns a built-in one with no reading model, while the notifier and scope getters return
 * nullptr, which callers have to test for.
 */
#include "kestro/model/model_context.h"

#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro {

// Levels outside 0 to 3 fall back to entry 0: level 3 gives 215, level 4 gives 0.
int GreyLevelCubeIndex(int level) {
  static const int kCubeGreys[4] = {0, 86, 172, 215};
  return level >= 0 && level < 4 ? kCubeGreys[level] : 0;
}

int GreyLevelEntry(int level, bool colour) { return colour ? GreyLevelCubeIndex(level) : level; }

const DeviceModelInfo* IModelContext::KnownReadingModel() const {
  const int row = ReadingModelRow();
  // The row is checked before the table is indexed, so -1 gives nullptr; a row whose modelId is 0
  // counts as unknown too.
  if (row < 0 || row >= ModelTable().GetModelCount()) return nullptr;
  const DeviceModelInfo& info = ModelTable().GetModels()[row];
  return info.modelId != 0 ? &info : nullptr;
}

const HardKeyLayout& IModelContext::CurrentHardKeyLayout() const {
  const HardKeyLayout* layouts = ModelTable().GetHardKeyLayouts();
  const int32_t id = CurrentModel().modelId;
  for (int i = 0; i < ModelTable().GetHardKeyLayoutCount(); ++i) {
    if (layouts[i].modelId == id) return layouts[i];
  }
  // A model without a layout of its own gets the first one, so the table must hold at least one
  // layout.
  return layouts[0];
}

std::string IModelContext::HardKeyName(int key) const {
  const HardKeyLayout& layout = CurrentHardKeyLayout();
  if (key < 0 || key >= layout.keyCount || key >= static_cast<int>(layout.keys.size()) || !layout.keys[key].name) {
    return std::string();
  }
  return layout.keys[key].name;
}

// Compares addresses only and does not follow the pointer it is asked about.
bool IConfigurationScope::ContainsGroup(const CDovDevice* group) const {
  if (!group) return false;
  for (const auto& section : {HomeGroups(), Devices(), MacroGroups()}) {
    for (const CDovDevice* g : section) {
      if (g == group) return true;
    }
  }
  return false;
}

bool IConfigurationScope::ContainsButton(const CDovButton* button) const {
  if (!button) return false;
  for (const auto& section : {HomeGroups(), Devices(), MacroGroups()}) {
    for (const CDovDevice* g : section) {
      for (const CDovPanel* panel : g->Panels()) {
        if (panel->Contains(button)) return true;
      }
    }
  }
  return false;
}

namespace {

// The answers of an editor that has no model chosen yet.
class NoModelContext : public IModelContext {
 public:
  const CDeviceModelTable& ModelTable() const override { return table_; }
  int CurrentModelRow() const override { return 0; }
  int ReadingModelRow() const override { return -1; }
  int ColorToIndex(uint32_t rgb) const override {
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    // The average of the channels, 0 to 255, is scaled to 0 to 3: white gives 255 * 4 / 256 = 3,
    // an average of 128 gives 2.
    return ((r + g + b) / 3) * 4 / 256;
  }
  int PaletteIndexToGrey(int index) const override { return index >= 0 && index < 4 ? index : 0; }
  int GreyLevelColour(int level) const override { return GreyLevelCubeIndex(level); }
  bool IsDeveloper() const override { return false; }
  uint32_t MemoryLimit() const override { return 0; }

 private:
  CDeviceModelTable table_;
};

IModelContext* g_context = nullptr;
IModelNotifier* g_notifier = nullptr;
IConfigurationScope* g_scope = nullptr;

}  // namespace

void SetModelHost(IModelContext* context, IModelNotifier* notifier) {
  g_context = context;
  g_notifier = notifier;
}

void SetConfigurationScope(IConfigurationScope* scope) { g_scope = scope; }

IModelContext& ModelContext() {
  static NoModelContext none;
  return g_context ? *g_context : none;
}

IModelNotifier* ModelNotifier() { return g_notifier; }

IConfigurationScope* ConfigurationScope() { return g_scope; }

}  // namespace kestro
