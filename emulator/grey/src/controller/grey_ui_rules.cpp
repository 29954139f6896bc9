// The grey controller's decisions that need no widget (see grey_ui_rules.h).

#include "kestro/emugrey/grey_ui_rules.h"

#include "kestro/common/bytes.h"
#include "kestro/firmware/build_traits.h"

namespace kestro::firmware {

namespace {
using Traits = GreyBuildTraits;
constexpr int kDevice = 1;
constexpr int kMacro = 2;
constexpr uint32_t kMaxLearnPairs = 256;
}  // namespace

// In the label, add and move modes, keys 2 to 6 pressed away from a button or frame, with no soft
// key held, work as in use mode. Key 4 alone yields use mode; key 1, or key 4 with a soft key
// held, keeps the mode passed in.
int GreyEffectiveMode(int mode, int key, bool buttonOrFrame, bool softKeyHeld) {
  const bool sideMode = mode == Traits::kModeLabel || mode == Traits::kModeAdd || mode == Traits::kModeMove;
  if (sideMode && !buttonOrFrame && key >= 2 && key <= 6 && !softKeyHeld) return Traits::kModeUse;
  return mode;
}

// Two big-endian 16-bit counts, at bytes 4 and 6, are added in 32 bits so the sum cannot wrap.
// Counts of 200 and 56 make 256 pairs, the most accepted, needing 8 + 4 * 256 = 1032 bytes, which
// must also fit the learn buffer.
bool GreyLearnedCodeFits(const uint8_t* code) {
  if (!code) return false;
  const uint32_t pairs = static_cast<uint32_t>(ReadBE16(code + 4)) + ReadBE16(code + 6);
  return pairs <= kMaxLearnPairs && 8 + 4 * pairs <= static_cast<uint32_t>(Traits::kLearnBufferBytes);
}

// Combinations without a branch return the words as default-constructed, such as a macro section
// in use mode.
GreyDroppedLabels GreyLabelsForDroppedList(int mode, int section, bool macroEditing, bool timerEntry) {
  GreyDroppedLabels words;
  auto both = [&words](int word) { words.left = words.right = word; };
  if (mode == Traits::kModeUse) {
    if (section != kMacro) both(kGreyWordNoIr);
  } else if (mode == Traits::kModeLearn) {
    if (section == kDevice) both(kGreyWordDevice);
  } else if (mode == Traits::kModeLabel) {
    if (section == kDevice) both(kGreyWordDevice);
    if (section == kMacro) both(kGreyWordGroup);
  } else if (mode == Traits::kModeDelete) {
    if (section == kDevice) {
      words.left = kGreyWordDevice;
      words.right = kGreyWordAction;
    } else if (section == kMacro) {
      both(kGreyWordGroup);
    }
  } else if (mode == Traits::kModeEdit && macroEditing) {
    words.left = timerEntry ? kGreyWordAction : kGreyWordDevice;
    words.right = kGreyWordAction;
  }
  return words;
}

}  // namespace kestro::firmware
