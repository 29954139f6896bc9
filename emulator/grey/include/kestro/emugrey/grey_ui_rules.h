#pragma once
// The grey controller's decisions that need no widget: which mode a press acts in, whether a learned
// code fits the learn buffer, the step of the due-timer countdown, which entry of a due timer runs,
// and the soft-key words shown while a section's device list is dropped. The controller's input,
// edit and timer code (grey_user_interface.h) acts on what these answer.

#include <cstdint>

namespace kestro::firmware {

// --- Input ---

// The mode a press acts in: in LABEL, ADD and MOVE the keys 2 to 6 (no button, no frame) act as in
// USE unless a soft key is held.
int GreyEffectiveMode(int mode, int key, bool buttonOrFrame, bool softKeyHeld);

// Whether a learned IR code record (its header at `code`) fits the grey learn buffer: at most 256
// pairs, 8 + 4 x pairs <= 1032 bytes. A larger header is a failed learn.
bool GreyLearnedCodeFits(const uint8_t* code);

// The words of the soft-key labels while a section's device list drops down (value 0 of the menu
// event): kGreyWordNone leaves a label empty.
enum GreyLabelWord : int {
  kGreyWordNone = -1,
  kGreyWordNoIr,
  kGreyWordDevice,
  kGreyWordGroup,
  kGreyWordAction,
};
struct GreyDroppedLabels {
  int left = kGreyWordNone;
  int right = kGreyWordNone;
};
// `macroEditing` with `timerEntry` when the edited list is a timer entry.
GreyDroppedLabels GreyLabelsForDroppedList(int mode, int section, bool macroEditing, bool timerEntry);

// --- Due timers ---

// What one tick of the clock timer does with the countdown of the due timers (after the clock
// update). The countdown is changed as the tick leaves it.
enum class GreyCountdownStep {
  kNothing,
  // Countdown 0: recompute the schedule when it is stale and nothing plays.
  kRecomputeIfStale,
  // Countdown -100: the due timers of this alarm are given up; the schedule is marked stale.
  kMarkStale,
  // Countdown -50: no due timer was taken for 49 ticks; the stale flag is set without a hold.
  kSetStaleFlag,
  // Take (or wait for) the next due timer.
  kRunDueTimers,
};
GreyCountdownStep StepGreyCountdown(int32_t& countdown, bool brandMode);

// The countdown after a due timer was taken: the first taken timer moves it from -1..-49 to -51..-99
// (timers are then taken until -100 at the latest).
int32_t GreyCountdownAfterTake(int32_t countdown);

// Whether the START entry of a due timer runs rather than the STOP entry, from the minutes to each
// (-1: never, the largest value).
bool GreySelectStartEntry(int32_t startMinutes, int32_t stopMinutes);

// The minute of the day the schedule is built for: (seconds since midnight + 6) / 60.
int GreyScheduleMinute(uint32_t secondsOfDay);

}  // namespace kestro::firmware
