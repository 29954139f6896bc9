#pragma once
// The grey controller's decisions that need no widget: which mode a press acts in, whether a learned
// code fits the learn buffer, and the soft-key words shown while a section's device list is dropped. The controller's input,
// edit and timer code (grey_user_interface.h) acts on what these answer.

#include <cstdint>

namespace kestro::firmware {

// The configuration's system flag that takes the mode menu away: no Mode Menu setting and no mode
// button.
constexpr uint32_t kGreyModeMenuLocked = 0x2;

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

}  // namespace kestro::firmware
