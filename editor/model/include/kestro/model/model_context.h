#pragma once
// What the configuration model asks of its host. The editor application implements these over its
// application object and document; the library form of the model implements them over its own
// document; tests use the fakes in tests/fakes. The model never reaches the host another way.

#include <cstdint>
#include <string>
#include <vector>

#include "kestro/model/device_model_table.h"

namespace kestro {

class CDovDevice;

// The current device model and the application-wide answers that depend on it.
class IModelContext {
 public:
  virtual ~IModelContext() = default;

  virtual const CDeviceModelTable& ModelTable() const = 0;
  // Row of the current model in the model table (0: none chosen).
  virtual int CurrentModelRow() const = 0;
  // Row of the model whose file is being read, or -1 outside a read.
  virtual int ReadingModelRow() const = 0;

  const DeviceModelInfo& CurrentModel() const { return ModelTable().GetModels()[CurrentModelRow()]; }
  int GetScreenHeight() const { return CurrentModel().screenHeight; }
  bool IsColour() const { return CurrentModel().isColour; }
  bool SupportsJumpActions() const { return CurrentModel().hasJumpActions; }

  // Palette mapping of the current model: an RGB colour (0x00BBGGRR) to a palette index or grey
  // level, and a palette index to one of the four grey levels.
  virtual int ColorToIndex(uint32_t rgb) const = 0;
  virtual int PaletteIndexToGrey(int index) const = 0;
  // The palette index a grey level becomes when a grey configuration is read into a colour model.
  virtual int GreyLevelColour(int level) const = 0;

  virtual bool IsDeveloper() const = 0;
  // The current model's memory size in bytes (from its memory-size setting).
  virtual uint32_t MemoryLimit() const = 0;
};

// What the open configuration contains: the document's three section lists.
class IConfigurationScope {
 public:
  virtual ~IConfigurationScope() = default;
  virtual std::vector<CDovDevice*> HomeGroups() const = 0;
  virtual std::vector<CDovDevice*> Devices() const = 0;
  virtual std::vector<CDovDevice*> MacroGroups() const = 0;
};

// How the model reports to the user. Texts come from the string table (id) already formatted.
class IModelNotifier {
 public:
  enum class Icon { Information, Warning, Error, Question };
  virtual ~IModelNotifier() = default;
  virtual void ShowMessage(unsigned stringId, const std::string& text, Icon icon) = 0;
};

}  // namespace kestro
