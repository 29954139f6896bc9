// The settings block (see settings_block.h).

#include "kestro/runtime/settings_block.h"

#include <algorithm>
#include <cstring>

#include "kestro/common/bytes.h"
#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/hardware.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

namespace {

// Keeps the settings as one byte block in its stored form and moves them between the setup storage
// and the running system. A layout table gives each field its place, limit rule and default, so
// the same code serves the colour and the grey block. Load reads and checks the block, clamps it
// or falls back to defaults, then restores the device part and applies the values. Store completes
// the block and writes it, with the checksum computed last.
constexpr uint8_t kChecksumOffset = 0;
constexpr uint8_t kLengthOffset = 4;

// A row holds offset, byte size, rule, minimum, maximum and default: the LCD time-out is two bytes
// at 24, held to 1..240, default 10. Clamp uses the limits only for kRange and, for the minimum,
// kUpToLcd; brightness takes its default and upper limit from the hardware.
const SettingField kColourFields[] = {
    {Setting::kLcdTimeout, 24, 2, SettingRule::kRange, 1, 240, 10},
    {Setting::kKeyLightTimeout, 26, 2, SettingRule::kUpToLcd, 0, 240, 4},
    {Setting::kBrightness, 28, 1, SettingRule::kBrightness, 1, 255, 0},
    {Setting::kTouchClick, 30, 2, SettingRule::kModulo4, 0, 3, 2},
    {Setting::kKeyClick, 32, 2, SettingRule::kModulo4, 0, 3, 0},
    {Setting::kClockOptions, 34, 1, SettingRule::kModulo4, 0, 3, 1},
    {Setting::kModeMenu, 35, 1, SettingRule::kAsStored, 0, 1, 1},
    {Setting::kPickUpSensor, 36, 1, SettingRule::kAsStored, 0, 1, 1},
};

// 40 bytes in all: checksum and length in 0..7, 16 bytes of device settings from 8, and the fields
// from 24 on.
const SettingsLayout kColourLayout = {40, 8, 16, kColourFields, sizeof(kColourFields) / sizeof(kColourFields[0])};

// The grey build's 38-byte block: three time-outs, the light-sensor level, no brightness and no
// pick-up sensor. A click outside 0..3 is kept as stored (the System plays nothing for it).
const SettingField kGreyFields[] = {
    {Setting::kLcdTimeout, 24, 2, SettingRule::kRange, 1, 240, 10},
    {Setting::kLcdLightTimeout, 26, 2, SettingRule::kUpToLcd, 0, 240, 4},
    {Setting::kKeyLightTimeout, 28, 2, SettingRule::kRange, 0, 240, 4},
    {Setting::kLightLevel, 30, 2, SettingRule::kAsStored, 0, 100, 50},
    {Setting::kTouchClick, 32, 2, SettingRule::kAsStored, 0, 3, 2},
    {Setting::kKeyClick, 34, 2, SettingRule::kAsStored, 0, 3, 0},
    {Setting::kClockOptions, 36, 1, SettingRule::kAsStored, 0, 3, 1},
    {Setting::kModeMenu, 37, 1, SettingRule::kAsStored, 0, 1, 1},
};

const SettingsLayout kGreyLayout = {38, 8, 16, kGreyFields, sizeof(kGreyFields) / sizeof(kGreyFields[0])};
static_assert(!BuildTraits::kGrey || BuildTraits::kSetupBlockBytes == 38, "the grey block is 38 bytes");

// About half of the maximum and never 0: 255 gives 254 / 2 + 1 = 128, while 0 or 1 gives 1.
int DefaultBrightness() {
  int maximum = GetMaxBackLightIntensity();
  return maximum > 1 ? (maximum - 1) / 2 + 1 : 1;
}

}  // namespace

const SettingsLayout& ColourSettingsLayout() { return kColourLayout; }
const SettingsLayout& GreySettingsLayout() { return kGreyLayout; }

CSettingsBlock::CSettingsBlock(const SettingsLayout& layout) : m_layout(layout), m_bytes(layout.size, 0) {}

const SettingField* CSettingsBlock::Field(Setting setting) const {
  for (size_t i = 0; i < m_layout.fieldCount; ++i) {
    if (m_layout.fields[i].setting == setting) return &m_layout.fields[i];
  }
  return nullptr;
}

bool CSettingsBlock::Has(Setting setting) const { return Field(setting) != nullptr; }

// Two-byte fields are signed, so a stored 0xFFFF reads as -1; one-byte fields read as 0..255.
int CSettingsBlock::Read(const SettingField& field) const {
  if (field.size == 2) return static_cast<int16_t>(ReadLE16(&m_bytes[field.offset]));
  return m_bytes[field.offset];
}

void CSettingsBlock::Write(const SettingField& field, int value) {
  if (field.size == 2) {
    WriteLE16(&m_bytes[field.offset], static_cast<uint16_t>(value));
  } else {
    m_bytes[field.offset] = static_cast<uint8_t>(value);
  }
}

// A setting the layout lacks reads as 0, just like a stored 0; Has tells the two apart.
int CSettingsBlock::Get(Setting setting) const {
  const SettingField* field = Field(setting);
  return field ? Read(*field) : 0;
}

void CSettingsBlock::Set(Setting setting, int value) {
  if (const SettingField* field = Field(setting)) Write(*field, value);
}

// Starts behind the checksum's own four bytes, so the length and the device settings are covered
// too.
uint32_t CSettingsBlock::Checksum() const {
  uint32_t sum = 0;
  for (size_t i = kLengthOffset; i < m_bytes.size(); ++i) sum += m_bytes[i];
  return sum;
}

// Clears the device settings as well and leaves the checksum 0; Store fills that in.
void CSettingsBlock::SetDefaults() {
  std::fill(m_bytes.begin(), m_bytes.end(), 0);
  WriteLE32(&m_bytes[kLengthOffset], m_layout.size);
  for (size_t i = 0; i < m_layout.fieldCount; ++i) {
    const SettingField& field = m_layout.fields[i];
    Write(field, field.rule == SettingRule::kBrightness ? DefaultBrightness() : field.defaultValue);
  }
}

void CSettingsBlock::Clamp() {
  // The LCD time-out comes first in the table: the key-light limit reads the clamped value.
  for (size_t i = 0; i < m_layout.fieldCount; ++i) {
    const SettingField& field = m_layout.fields[i];
    int value = Read(field);
    switch (field.rule) {
      case SettingRule::kAsStored:
        break;
      case SettingRule::kRange:
        value = std::clamp(value, static_cast<int>(field.minimum), static_cast<int>(field.maximum));
        break;
      case SettingRule::kUpToLcd:
        // With the LCD time-out at 10, a stored 30 becomes 10. The LCD limit is at least 1 by now,
        // so the range given to clamp is never reversed.
        value = std::clamp(value, static_cast<int>(field.minimum), Get(Setting::kLcdTimeout));
        break;
      case SettingRule::kBrightness: {
        int maximum = GetMaxBackLightIntensity();
        if (value == 0) value = 1;
        if (value > maximum) value = maximum;
        break;
      }
      case SettingRule::kModulo4:
        // The second step brings negative remainders into 0..3: -1 becomes 3, and 5 becomes 1.
        value = ((value % 4) + 4) % 4;
        break;
    }
    Write(field, value);
  }
}

bool CSettingsBlock::Load() {
  // A short stored value leaves the rest zero (and fails the length check).
  std::fill(m_bytes.begin(), m_bytes.end(), 0);
  bool valid = ReadSetupBlock(m_bytes.data(), m_bytes.size()) &&
               ReadLE32(&m_bytes[kLengthOffset]) == m_layout.size &&
               ReadLE32(&m_bytes[kChecksumOffset]) == Checksum();
  if (valid) {
    // Runs after the checksum test, since changing a field first would make a good block fail it.
    Clamp();
  } else {
    SetDefaults();
  }
  m_loaded = true;
  // After a failed check the device bytes are only zeros from SetDefaults, so null is passed
  // instead of them.
  RestoreDeviceSettings(valid ? &m_bytes[m_layout.deviceOffset] : nullptr);
  Apply();
  // False still leaves usable defaults in the block, already applied.
  return valid;
}

void CSettingsBlock::Apply() const {
  if (CSystem* system = CSystem::Get()) {
    const auto lcd = static_cast<int16_t>(Get(Setting::kLcdTimeout));
    const auto keyLight = static_cast<int16_t>(Get(Setting::kKeyLightTimeout));
    // Only a layout with a separate LCD light time-out uses the three-value call.
    if (Has(Setting::kLcdLightTimeout)) {
      system->SetTimeouts(lcd, static_cast<int16_t>(Get(Setting::kLcdLightTimeout)), keyLight);
    } else {
      system->SetTimeouts(lcd, keyLight);
    }
    if (Has(Setting::kLightLevel)) system->SetLightThreshold(static_cast<int16_t>(Get(Setting::kLightLevel)));
    system->SetClicks(static_cast<int16_t>(Get(Setting::kTouchClick)), static_cast<int16_t>(Get(Setting::kKeyClick)));
  }
  if (Has(Setting::kBrightness)) SetBackLightIntensity(Get(Setting::kBrightness));
  if (Has(Setting::kPickUpSensor)) SetPickUpSensor(Get(Setting::kPickUpSensor) != 0);
}

bool CSettingsBlock::Store() {
  // Keeps an all-zero block from being written when Load has not run.
  if (!m_loaded) SetDefaults();
  WriteLE32(&m_bytes[kLengthOffset], m_layout.size);
  uint8_t* device = &m_bytes[m_layout.deviceOffset];
  const uint8_t* collected = CollectDeviceSettings(device);
  // The collector may fill the given buffer or return another one; null leaves the device bytes as
  // they were.
  if (collected && collected != device) std::memcpy(device, collected, m_layout.deviceBytes);
  // Must follow the length and device bytes, because the sum covers both.
  WriteLE32(&m_bytes[kChecksumOffset], Checksum());
  return WriteSetupBlock(m_bytes.data(), m_bytes.size());
}

// One block shared by all callers, built on the first call with the layout of this build.
CSettingsBlock& FirmwareSettings() {
  static CSettingsBlock block(BuildTraits::kGrey ? GreySettingsLayout() : ColourSettingsLayout());
  return block;
}

}  // namespace kestro::firmware
