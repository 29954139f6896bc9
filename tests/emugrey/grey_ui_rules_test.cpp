// The grey controller's decisions that need no widget: the mode a press acts in, the learned-code
// size check, the soft-key words of a dropped device list and the due-timer countdown.

#include <gtest/gtest.h>

#include <cstdint>

#include "kestro/emugrey/grey_ui_rules.h"
#include "kestro/firmware/build_traits.h"

namespace kestro::firmware {
namespace {

using T = GreyBuildTraits;

// Keys 2, 4 and 6 fall back to USE in LABEL, ADD and MOVE, while keys 0 and 7 lie outside that
// range and keep the mode. Key 2 in LABEL appears twice, differing only in the button flag: false
// gives USE, true gives LABEL.
TEST(GreyUiRules, VolumeChannelAndMuteKeysPlayInLabelAddAndMove) {
  struct Case {
    int mode;
    int key;
    bool button;
    bool softHeld;
    int expected;
  };
  const Case cases[] = {
      {T::kModeLabel, 2, false, false, T::kModeUse}, {T::kModeAdd, 6, false, false, T::kModeUse},
      {T::kModeMove, 4, false, false, T::kModeUse},
      // A soft key held keeps the mode; so does a button or a soft key itself.
      {T::kModeLabel, 3, false, true, T::kModeLabel}, {T::kModeMove, 0, false, false, T::kModeMove},
      {T::kModeAdd, 7, false, false, T::kModeAdd}, {T::kModeLabel, 2, true, false, T::kModeLabel},
      // Other modes are their own.
      {T::kModeLearn, 2, false, false, T::kModeLearn}, {T::kModeDelete, 5, false, false, T::kModeDelete},
      {T::kModeEdit, 3, false, false, T::kModeEdit}, {T::kModeUse, 3, false, true, T::kModeUse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GreyEffectiveMode(c.mode, c.key, c.button, c.softHeld), c.expected)
        << "mode " << c.mode << " key " << c.key << " button " << c.button << " held " << c.softHeld;
}

// The pair limit applies to the sum of both counts, not to each alone. 200 + 56 gives 8 + 4 x 256
// = 1032 bytes and fits; 200 + 57 gives 1036 and does not. The last row gives 8 + 4 x 131070 =
// 524288 bytes, whose low 16 bits are 0, so a size kept in 16 bits would seem to fit.
TEST(GreyUiRules, ALearnedCodeOfMoreThan256PairsDoesNotFit) {
  struct Case {
    uint16_t once;
    uint16_t repeat;
    bool fits;
  };
  // 8 + 4 x pairs bytes: 256 pairs are exactly the 1032-byte buffer.
  const Case cases[] = {{1, 1, true}, {0, 0, true}, {256, 0, true}, {200, 56, true},
                        {257, 0, false}, {0, 257, false}, {200, 57, false}, {0xFFFF, 0xFFFF, false}};
  for (const Case& c : cases) {
    // The counts go in high byte first, once in bytes 4 and 5 and repeat in bytes 6 and 7, so 257
    // becomes 1, 1 on any host.
    const uint8_t header[8] = {0, 0, 0, 0x6D, static_cast<uint8_t>(c.once >> 8), static_cast<uint8_t>(c.once),
                               static_cast<uint8_t>(c.repeat >> 8), static_cast<uint8_t>(c.repeat)};
    EXPECT_EQ(GreyLearnedCodeFits(header), c.fits) << c.once << "+" << c.repeat;
  }
  // A null header counts as not fitting, so a caller needs no null check of its own.
  EXPECT_FALSE(GreyLearnedCodeFits(nullptr));
}

// The two sides differ only in section 1 of DELETE and of EDIT while editing: device on the left,
// action on the right. EDIT gives no words until something is being edited.
TEST(GreyUiRules, SoftKeyWordsWhileADeviceListIsDropped) {
  constexpr int N = kGreyWordNone;
  struct Case {
    int mode;
    int section;
    bool editing;
    bool timer;
    int left;
    int right;
  };
  const Case cases[] = {
      {T::kModeUse, 0, false, false, kGreyWordNoIr, kGreyWordNoIr},
      {T::kModeUse, 1, false, false, kGreyWordNoIr, kGreyWordNoIr},
      {T::kModeUse, 2, false, false, N, N},
      {T::kModeLearn, 1, false, false, kGreyWordDevice, kGreyWordDevice},
      {T::kModeLearn, 0, false, false, N, N},
      {T::kModeLearn, 2, false, false, N, N},
      {T::kModeLabel, 0, false, false, N, N},
      {T::kModeLabel, 1, false, false, kGreyWordDevice, kGreyWordDevice},
      {T::kModeLabel, 2, false, false, kGreyWordGroup, kGreyWordGroup},
      {T::kModeDelete, 0, false, false, N, N},
      {T::kModeDelete, 1, false, false, kGreyWordDevice, kGreyWordAction},
      {T::kModeDelete, 2, false, false, kGreyWordGroup, kGreyWordGroup},
      {T::kModeEdit, 1, false, false, N, N},
      {T::kModeEdit, 1, true, false, kGreyWordDevice, kGreyWordAction},
      {T::kModeEdit, 2, true, true, kGreyWordAction, kGreyWordAction},
      {T::kModeAdd, 1, false, false, N, N},
      {T::kModeMove, 2, false, false, N, N},
  };
  // The messages leave out the timer flag, yet mode, section and editing together still name one
  // row. A new row that differs only in the timer would need it added.
  for (const Case& c : cases) {
    const GreyDroppedLabels words = GreyLabelsForDroppedList(c.mode, c.section, c.editing, c.timer);
    EXPECT_EQ(words.left, c.left) << "mode " << c.mode << " section " << c.section << " editing " << c.editing;
    EXPECT_EQ(words.right, c.right) << "mode " << c.mode << " section " << c.section << " editing " << c.editing;
  }
}

}  // namespace
}  // namespace kestro::firmware
