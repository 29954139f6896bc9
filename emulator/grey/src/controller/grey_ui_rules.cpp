// The grey controller's decisions that need no widget (see grey_ui_rules.h).

#include "kestro/emugrey/grey_ui_rules.h"

#include <limits>

#include "kestro/common/bytes.h"
#include "kestro/firmware/build_traits.h"

namespace kestro::firmware {

namespace {
using Traits = GreyBuildTraits;
constexpr int kDevice = 1;
constexpr int kMacro = 2;
constexpr uint32_t kMaxLearnPairs = 256;
}  // namespace

int GreyEffectiveMode(int mode, int key, bool buttonOrFrame, bool softKeyHeld) {
  const bool sideMode = mode == Traits::kModeLabel || mode == Traits::kModeAdd || mode == Traits::kModeMove;
  if (sideMode && !buttonOrFrame && key >= 2 && key <= 6 && !softKeyHeld) return Traits::kModeUse;
  return mode;
}

bool GreyLearnedCodeFits(const uint8_t* code) {
  if (!code) return false;
  const uint32_t pairs = static_cast<uint32_t>(ReadBE16(code + 4)) + ReadBE16(code + 6);
  return pairs <= kMaxLearnPairs && 8 + 4 * pairs <= static_cast<uint32_t>(Traits::kLearnBufferBytes);
}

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

GreyCountdownStep StepGreyCountdown(int32_t& countdown, bool brandMode) {
  // Due timers wait while the setup wizard is open.
  if (countdown != 0 && brandMode) countdown = 12;
  switch (countdown) {
    case 0:
      return GreyCountdownStep::kRecomputeIfStale;
    case -100:
      countdown = 0;
      return GreyCountdownStep::kMarkStale;
    case -50:
      countdown = 0;
      return GreyCountdownStep::kSetStaleFlag;
    case 1:
      countdown = -1;
      return GreyCountdownStep::kRunDueTimers;
    default:
      --countdown;
      return countdown < 0 ? GreyCountdownStep::kRunDueTimers : GreyCountdownStep::kNothing;
  }
}

int32_t GreyCountdownAfterTake(int32_t countdown) { return countdown >= -49 ? countdown - 50 : countdown; }

bool GreySelectStartEntry(int32_t startMinutes, int32_t stopMinutes) {
  const int64_t never = std::numeric_limits<int64_t>::max();
  const int64_t start = startMinutes < 0 ? never : startMinutes;
  const int64_t stop = stopMinutes < 0 ? never : stopMinutes;
  return start <= stop;
}

int GreyScheduleMinute(uint32_t secondsOfDay) { return static_cast<int>((secondsOfDay + 6) / 60); }

}  // namespace kestro::firmware
