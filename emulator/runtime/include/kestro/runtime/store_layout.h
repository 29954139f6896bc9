#pragma once
// Where the configuration store finds its fields: one table per firmware build. The colour build
// reads format 0x60301, the grey build the older format 0x60001; the record kinds are the same, but
// device, button and frame records differ in size, in the number of hard-key lists and labels, and
// in how colours are packed. The store's readers take every offset and size from `kStoreLayout`,
// so the grey build compiles the same readers and adds only what it does differently.

#include <cstdint>

#include "kestro/firmware/build_traits.h"

namespace kestro::firmware {

// How a look's four colours (fill, light border, dark border, text) are stored.
enum class LookEncoding : uint8_t {
  kFourBytes,   // four palette indices in the order text, dark border, light border, fill
  kPackedGrey,  // one byte: fill in bits 7-6, light 5-4, dark 3-2, text 1-0 (grey levels)
};

struct StoreLayout {
  uint32_t formatId;

  // Header.
  uint32_t markerAt;        // "KVF" and a zero byte
  uint32_t formatIdAt;
  uint32_t sizeWordAt;      // the image size; 0xFFFFFFFF once accepted
  uint32_t clearedWordAt;   // written with 0 when an image is accepted
  uint32_t systemRecordAt;  // the word holding the system record's offset
  uint32_t sectionHeadsAt;  // first device of sections 0, 1, 2 (three words)
  uint32_t timerChainAt;

  // System record.
  uint32_t systemRecordBytes;  // bytes read at validation
  uint32_t systemFlagsAt;
  uint32_t templateChainAt;
  int systemWordAt;     // a word the store keeps; -1 none
  int systemByteAt;     // a byte the store keeps; -1 none
  int rfChannelAt;      // the remote's RF channel; -1 none

  // Device record.
  uint32_t deviceRecordBytes;
  uint32_t deviceNextAt;
  uint32_t deviceNameAt;
  uint32_t deviceIconsAt;        // two words
  uint32_t deviceActionsAt;
  uint32_t keyListsAt;           // keyListCount words
  int keyListCount;
  uint32_t keyLabelsAt;          // labelCount words, for the keys of labelKeys
  int labelCount;
  int labelKeys[4];
  uint32_t firstPanelAt;
  uint32_t deviceFlagsAt;
  int extenderAt;                // RF extender id; -1 none
  int deviceWordAt;              // four bytes carried unchanged; -1 none

  // Button record.
  uint32_t buttonRecordBytes;
  uint32_t buttonListAt;
  uint32_t buttonLabelAt;
  uint32_t buttonFontAt;
  uint32_t buttonImagesAt;       // four words: state 0 unselected, selected, state 1 the same
  uint32_t buttonLooksAt;        // four looks in the same order
  LookEncoding lookEncoding;
  uint32_t lookBytes;

  // Frame record (head, then child items).
  uint32_t frameHeadBytes;
  uint32_t frameTextAt;
  uint32_t frameImageAt;
  uint32_t frameFontAt;
  uint32_t frameLookAt;
  uint32_t frameChildCountAt;

  // Panel record (head, then child items).
  uint32_t panelHeadBytes;
  uint32_t panelNextAt;
  uint32_t panelNameAt;          // bit 31: hidden
  uint32_t panelNameMask;        // the bits of the name word that hold the text reference
  uint32_t panelChildCountAt;

  uint32_t childItemBytes;       // x, y, reference, kind
  uint32_t actionEntryBytes;     // kind, p1, p2
  uint32_t timerRecordBytes;
  uint32_t timerHeadBytes;       // next timer, START word, STOP word
  uint32_t irHeadBytes;

  // Names of the hard keys that have no label of their own.
  int defaultKeyNameCount;
  const char* defaultKeyNames[10];
};

inline constexpr StoreLayout kColourStoreLayout = {
    0x60301,
    32, 36, 40, 16, 44, 48, 60,
    20, 0, 4, 10, 14, 15,
    86, 0, 4, 8, 16, 20, 10, 60, 4, {0, 1, 7, 8}, 76, 80, 81, 82,
    50, 4, 8, 16, 18, 34, LookEncoding::kFourBytes, 4,
    23, 4, 8, 16, 17, 22,
    10, 0, 4, 0x00FFFFFF, 9,
    9, 9, 30, 12, 12,
    10, {"left", "right", "vol-", "vol+", "chan-", "chan+", "mute", "up", "down", ""},
};

inline constexpr StoreLayout kGreyStoreLayout = {
    0x60001,
    32, 36, 40, 16, 44, 48, 60,
    10, 0, 4, -1, -1, -1,
    65, 0, 4, 8, 16, 20, 8, 52, 2, {0, 1, -1, -1}, 60, 64, -1, -1,
    38, 4, 8, 16, 18, 34, LookEncoding::kPackedGrey, 1,
    20, 4, 8, 16, 17, 19,
    10, 0, 4, 0x00FFFFFF, 9,
    9, 9, 30, 12, 12,
    7, {"left", "right", "vol-", "vol+", "chan-", "chan+", "mute", nullptr, nullptr, nullptr},
};

inline constexpr const StoreLayout& kStoreLayout = BuildTraits::kGrey ? kGreyStoreLayout : kColourStoreLayout;

// The most hard-key lists and labels a device record of any build holds.
inline constexpr int kMaxKeyLists = 10;
inline constexpr int kMaxKeyLabels = 4;

// The four colours of a look at `look` as fill, light border, dark border and text.
inline void DecodeLook(const StoreLayout& layout, const uint8_t* look, uint8_t out[4]) {
  if (layout.lookEncoding == LookEncoding::kPackedGrey) {
    out[0] = static_cast<uint8_t>((look[0] >> 6) & 3);
    out[1] = static_cast<uint8_t>((look[0] >> 4) & 3);
    out[2] = static_cast<uint8_t>((look[0] >> 2) & 3);
    out[3] = static_cast<uint8_t>(look[0] & 3);
  } else {
    out[0] = look[3];
    out[1] = look[2];
    out[2] = look[1];
    out[3] = look[0];
  }
}

}  // namespace kestro::firmware

namespace kestro::firmware {
// The tables above are positional; these catch a field that slipped.
static_assert(kColourStoreLayout.rfChannelAt == 15 && kColourStoreLayout.deviceRecordBytes == 86);
static_assert(kColourStoreLayout.firstPanelAt == 76 && kColourStoreLayout.extenderAt == 81);
static_assert(kColourStoreLayout.buttonRecordBytes == 50 && kColourStoreLayout.lookBytes == 4);
static_assert(kColourStoreLayout.frameHeadBytes == 23 && kColourStoreLayout.frameChildCountAt == 22);
static_assert(kColourStoreLayout.timerRecordBytes == 30 && kColourStoreLayout.irHeadBytes == 12);
static_assert(kColourStoreLayout.panelChildCountAt == 9 && kColourStoreLayout.childItemBytes == 9);
static_assert(kGreyStoreLayout.deviceRecordBytes == 65 && kGreyStoreLayout.deviceFlagsAt == 64);
static_assert(kGreyStoreLayout.buttonRecordBytes == 38 && kGreyStoreLayout.frameChildCountAt == 19);
}  // namespace kestro::firmware
