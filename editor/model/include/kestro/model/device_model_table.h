#pragma once
// The constant tables of supported remote models, device families and hard-key layouts, read only
// through CDeviceModelTable. Texts keep the remote's own spelling: program paths use backslashes and
// file filters end in a bar; callers translate them where they use them.

#include <array>
#include <cstdint>

namespace kestro {

struct DeviceModelInfo {
  int32_t modelId;
  const char* name;
  bool isColour;
  int32_t hardKeyCount;
  int32_t firstKeyNameId;
  uint32_t formatId;
  uint32_t capabilities;
  int32_t screenHeight;
  bool hasRF;
  bool hasHomeIcon;
  bool hasScrollArrows;
  const char* emulatorPath;
  const char* sizeValueName;
  const char* fileFilter;
  bool isExportTarget;
  bool hasJumpActions;
  bool hasTimers;
  const char* emulatorArguments;
  bool allowsAdvancedCodes;
  const char* irDatabaseValueName;
};

struct DeviceFamilyInfo {
  int32_t modelId;
  int32_t iconId;
  const char* name;
  int32_t templateSet;
  const char* templateFolder;
  const char* emulatorWindowClass;
  uint32_t emulatorFormat;  // the format id the family's emulator reads (its build: grey or colour)
};

struct HardKeyRect {
  int32_t left, top, right, bottom;
};

struct HardKeyInfo {
  uint8_t isLabelled;
  uint8_t inMacroGroups;
  uint8_t reserved[2];
  HardKeyRect rect;
  const char* name;  // nullptr past the layout's key count
};

struct HardKeyLayout {
  int32_t modelId;
  int32_t keyCount;
  int32_t pictureId;
  const char* bitmapPrefix;
  std::array<HardKeyInfo, 16> keys;
};

// Bit of the capability word that selects the 64-byte file header.
constexpr uint32_t kCapLongHeader = 0x20000;

class CDeviceModelTable {
 public:
  static constexpr int kModelCount = 14;
  static constexpr int kFamilyCount = 6;
  static constexpr int kTemplateSetCount = 4;
  static constexpr int kHardKeyLayoutCount = 12;

  const DeviceModelInfo* GetModels() const;
  int GetModelCount() const { return kModelCount; }
  const char* const* GetTemplateSetNames() const;
  int GetTemplateSetCount() const { return kTemplateSetCount; }
  const DeviceFamilyInfo* GetFamilies() const;
  int GetFamilyCount() const { return kFamilyCount; }
  // Position of family row f among the family rows of the same template set, counting from 0 in
  // table order; 0 when f is not a family row.
  int GetFamilyIndexInKind(int f) const;
  // The writable list of 14 model ids that the export filter builder fills.
  int32_t* GetExportModelIds() { return exportModelIds_.data(); }
  const HardKeyLayout* GetHardKeyLayouts() const;
  int GetHardKeyLayoutCount() const { return kHardKeyLayoutCount; }
  // The emulator window class of family row f (0 to 5); nullptr for any other row.
  const char* GetEmulatorWindowClass(int f) const;

  // Lookups used by several callers. Rows are searched from 1 in table order; -1 when none matches.
  int FindModelRowById(int32_t modelId) const;
  int FindModelRowByFormatId(uint32_t formatId) const;
  // The family row whose model id equals the given one; -1 for a partner model without a family.
  int FindFamilyRowByModelId(int32_t modelId) const;

 private:
  std::array<int32_t, kModelCount> exportModelIds_{};
};

}  // namespace kestro
