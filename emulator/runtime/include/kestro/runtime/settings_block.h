#pragma once
// The settings block: the remote's own settings (time-outs, brightness, clicks, clock display, mode
// menu, pick-up sensor and the hardware layer's device bytes) kept by the shell as one binary value.
// The block starts with a 32-bit byte sum of the bytes after it and a 32-bit length; numbers are
// little-endian. Where each field lies, its range on load and its default come from a layout table,
// so a build with a different block keeps the same logic with its own table.
//
// The firmware has one block (FirmwareSettings()). Load reads and checks it (length and checksum),
// brings each field into its range or takes every default, hands the device bytes to the hardware
// layer and applies the values; Store fills in the device bytes, the length and the checksum and
// writes it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestro::firmware {

enum class Setting : uint8_t {
  kLcdTimeout,       // seconds
  kKeyLightTimeout,  // seconds (colour: never above the LCD time-out)
  kLcdLightTimeout,  // grey: seconds of the LCD light, never above the LCD time-out
  kLightLevel,       // grey: light-sensor level in per cent
  kBrightness,       // 1 .. GetMaxBackLightIntensity
  kTouchClick,       // 0 silent, 1 to 3 a click
  kKeyClick,
  kClockOptions,     // bit 0 show the clock, bit 1 24-hour form
  kModeMenu,         // 0 or 1
  kPickUpSensor,     // 0 or 1
};

// How a field is brought into range on load.
enum class SettingRule : uint8_t {
  kAsStored,
  kRange,        // minimum .. maximum
  kUpToLcd,      // minimum .. the LCD time-out
  kBrightness,   // 0 becomes 1, above the hardware's maximum the maximum
  kModulo4,      // brought into 0..3
};

struct SettingField {
  Setting setting;
  uint8_t offset;
  uint8_t size;  // 1 unsigned byte, 2 signed 16-bit
  SettingRule rule;
  int16_t minimum;
  int16_t maximum;
  int16_t defaultValue;  // kBrightness: computed from the hardware's maximum
};

struct SettingsLayout {
  uint8_t size;          // bytes of the whole block (also its length field)
  uint8_t deviceOffset;  // the hardware layer's device bytes
  uint8_t deviceBytes;
  const SettingField* fields;
  size_t fieldCount;
};

// The colour build's 40-byte block.
const SettingsLayout& ColourSettingsLayout();
// The grey build's 38-byte block.
const SettingsLayout& GreySettingsLayout();

class CSettingsBlock {
 public:
  explicit CSettingsBlock(const SettingsLayout& layout);

  // Reads and checks the stored block; a valid one is clamped, an invalid one (missing, short, wrong
  // length field, wrong checksum) becomes the defaults and restores no device bytes. Marks the
  // block loaded and applies it. Answers whether the stored block was valid.
  bool Load();
  // Time-outs, clicks and (grey) the light level to the System, brightness and pick-up sensor (colour)
  // to the hardware.
  void Apply() const;
  // Writes the block (defaults first when it was never loaded); answers whether it was written.
  bool Store();

  // Whether the layout has the setting; Get answers 0 for one it has not.
  bool Has(Setting setting) const;
  int Get(Setting setting) const;
  void Set(Setting setting, int value);
  bool IsLoaded() const { return m_loaded; }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  // The byte sum of everything after the checksum.
  uint32_t Checksum() const;

 private:
  const SettingField* Field(Setting setting) const;
  int Read(const SettingField& field) const;
  void Write(const SettingField& field, int value);
  void SetDefaults();
  void Clamp();

  const SettingsLayout& m_layout;
  std::vector<uint8_t> m_bytes;
  bool m_loaded = false;
};

// The firmware's block (the build's layout).
CSettingsBlock& FirmwareSettings();

}  // namespace kestro::firmware
