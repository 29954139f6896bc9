#pragma once
// Per-build constants of the firmware. One firmware source serves the colour build and the grey
// build; every number that differs between them lives here. A translation unit sees the traits of
// the build it is compiled for through `BuildTraits` (KESTRO_FIRMWARE_GREY selects the grey build).

#include <cstdint>

namespace kestro::firmware {

enum class ColourModel { Palette256, Grey4 };

// An event kind that a build does not have.
constexpr uint8_t kNoEventKind = 0xFF;

struct ColourBuildTraits {
  static constexpr bool kGrey = false;

  // Colour model of the LCD: drawing values are indices into the 256-entry device palette.
  static constexpr ColourModel kColourModel = ColourModel::Palette256;
  static constexpr int kColourCount = 256;
  static constexpr uint8_t kBlack = 0;
  static constexpr uint8_t kWhite = 215;

  // Event kinds.
  static constexpr uint8_t kKindKey = 0;
  static constexpr uint8_t kKindPen = 1;
  static constexpr uint8_t kKindButton = 2;
  static constexpr uint8_t kKindWidgetPen = 3;
  static constexpr uint8_t kKindTimer = 5;
  static constexpr uint8_t kKindLearnResult = 6;
  static constexpr uint8_t kKindByte = 7;
  static constexpr uint8_t kKindAlarm = 8;
  static constexpr uint8_t kKindAlarmWake = 9;
  static constexpr uint8_t kKindMode = 10;
  static constexpr uint8_t kKindNavigation = 11;
  static constexpr uint8_t kKindChannel = 13;
  static constexpr uint8_t kKindValue = 14;
  static constexpr uint8_t kKindSelect = 15;
  static constexpr uint8_t kKindMenu = 16;
  static constexpr uint8_t kKindSplashDone = 17;
  static constexpr uint8_t kKindLowMemory = 22;
  static constexpr uint8_t kKindAnswer = 23;
  static constexpr uint8_t kKindListPressed = 50;
  static constexpr uint8_t kKindListReleased = 51;

  // Controller modes.
  static constexpr int kModeUse = 0;
  static constexpr int kModeLearn = 1;
  static constexpr int kModeEdit = 2;
  static constexpr int kModeLabel = 3;
  static constexpr int kModeAdd = 4;
  static constexpr int kModeDelete = 5;
  static constexpr int kModeMove = 6;
  static constexpr int kModeBrand = 7;
  static constexpr int kModeRfIr = 8;
  static constexpr int kModeSetup = 9;
  static constexpr int kModeTry = 10;
  static constexpr int kModeCount = 11;

  // Hard keys: 0 left, 1 right, 2 vol-, 3 vol+, 4 chan-, 5 chan+, 6 mute, 7 up, 8 down, 9 light.
  static constexpr int kHardKeyCount = 10;
  static constexpr int kBacklightKey = 9;
  // The controller's device key: a device chosen in a section menu while soft key 0 or 1 is held.
  static constexpr int kDeviceKey = 9;
  static constexpr int kPickUpSensorKey = 100;

  // Screen and host.
  static constexpr int kScreenWidth = 240;
  static constexpr int kScreenHeight = 320;
  static constexpr int kHostTimerSlots = 32;
  static constexpr uint32_t kAlarmTimerId = 999;
  static constexpr int kMaxBackLightIntensity = 4;

  // Buffers.
  static constexpr int kIrSendBufferBytes = 1250;
  static constexpr int kLearnBufferBytes = 1248;
  static constexpr int kSetupBlockBytes = 40;
  static constexpr int kTraceBufferBytes = 1024;

  // Configuration memory ("universal_size", KB).
  static constexpr uint32_t kDefaultMemoryKb = 6268;
  static constexpr uint32_t kMinMemoryKb = 64;
  static constexpr uint32_t kMaxMemoryKb = 8192;
  // Where the user sets it, for the message that refuses a file too large for it.
  static constexpr const char* kMemorySizeSetting = "the emulator's setting \"universal_size\" (KB)";

  // Built-in file store.
  static constexpr int kBuiltinImageCount = 195;
  // Fonts the System needs before it starts.
  static constexpr int kFontsNeeded = 6;
};

struct GreyBuildTraits {
  static constexpr bool kGrey = true;

  // Drawing values are grey levels 0 black, 1 dark grey, 2 light grey, 3 white.
  static constexpr ColourModel kColourModel = ColourModel::Grey4;
  static constexpr int kColourCount = 4;
  static constexpr uint8_t kBlack = 0;
  static constexpr uint8_t kWhite = 3;

  static constexpr uint8_t kKindKey = 0;
  static constexpr uint8_t kKindPen = 1;
  static constexpr uint8_t kKindButton = 2;
  static constexpr uint8_t kKindWidgetPen = 3;
  static constexpr uint8_t kKindTimer = 5;
  static constexpr uint8_t kKindLearnResult = 6;
  static constexpr uint8_t kKindByte = 7;
  static constexpr uint8_t kKindAlarm = 8;
  static constexpr uint8_t kKindAlarmWake = 9;
  static constexpr uint8_t kKindMenu = 10;
  static constexpr uint8_t kKindMode = 11;
  static constexpr uint8_t kKindValue = 12;
  static constexpr uint8_t kKindSelect = 13;
  static constexpr uint8_t kKindLowMemory = 14;
  static constexpr uint8_t kKindAnswer = 15;
  static constexpr uint8_t kKindListPressed = 50;
  static constexpr uint8_t kKindListReleased = 51;
  static constexpr uint8_t kKindNavigation = kNoEventKind;
  static constexpr uint8_t kKindChannel = kNoEventKind;
  static constexpr uint8_t kKindSplashDone = kNoEventKind;

  static constexpr int kModeUse = 0;
  static constexpr int kModeLearn = 1;
  static constexpr int kModeEdit = 2;
  static constexpr int kModeLabel = 3;
  static constexpr int kModeAdd = 4;
  static constexpr int kModeDelete = 5;
  static constexpr int kModeMove = 6;
  static constexpr int kModeBrand = 7;
  static constexpr int kModeRfIr = -1;
  static constexpr int kModeSetup = 8;
  static constexpr int kModeTry = 9;
  static constexpr int kModeCount = 10;

  // Hard keys: 0 left, 1 right, 2 vol-, 3 vol+, 4 chan-, 5 chan+, 6 mute, 7 light.
  static constexpr int kHardKeyCount = 8;
  static constexpr int kBacklightKey = 7;
  static constexpr int kDeviceKey = 7;
  static constexpr int kPickUpSensorKey = 100;

  static constexpr int kScreenWidth = 240;
  static constexpr int kScreenHeight = 320;
  static constexpr int kHostTimerSlots = 32;
  static constexpr uint32_t kAlarmTimerId = 999;
  static constexpr int kMaxBackLightIntensity = 4;

  static constexpr int kIrSendBufferBytes = 1032;
  static constexpr int kLearnBufferBytes = 1032;
  static constexpr int kSetupBlockBytes = 38;
  static constexpr int kTraceBufferBytes = 1024;

  static constexpr uint32_t kDefaultMemoryKb = 640;
  static constexpr uint32_t kMinMemoryKb = 64;
  static constexpr uint32_t kMaxMemoryKb = 2048;
  static constexpr const char* kMemorySizeSetting = "universal_size (KB) in the [kvf] section of kestro.ini";

  static constexpr int kBuiltinImageCount = 133;
  static constexpr int kFontsNeeded = 6;
};

#if defined(KESTRO_FIRMWARE_GREY) && KESTRO_FIRMWARE_GREY
using BuildTraits = GreyBuildTraits;
#else
using BuildTraits = ColourBuildTraits;
#endif

}  // namespace kestro::firmware
