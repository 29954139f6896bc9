#pragma once
// The action list pages' rules without windows: the display text of an action, the list being
// edited with its entries and selection (add, replace, delete, reorder, drop), the state of the
// adding buttons, the delay rounding and the trailing jump target's choices.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestro/model/dov_action.h"

namespace kestro {
class CDovActionList;
class CDovDevice;
class CDovPanel;
namespace app {
class KVFDocument;
}
}  // namespace kestro

namespace kestro::panel {

// The entry text of an action (Windows-1252): "[C] name", "[B] group - panel - label", "[D] 1.2 sec",
// "[K] device - key", "[A] device", "[T] TimerAction", "[S] 500 Hz 50 % 1000 ms", "[J] target".
std::string FormatActionText(const CDovAction* action);

// Seconds typed into the delay entry as whole milliseconds on a multiple of 100.
uint32_t DelayMilliseconds(double seconds);

// The most actions one list holds.
constexpr int kMaxListActions = 255;

// The page's buttons: Delete with a selection; the adding buttons while the list takes another
// action; Timer and Beep only on models with timers.
struct ActionButtonStates {
  bool deleteEnabled = false;
  bool addEnabled = false;
  bool timerBeepShown = false;
};

// One list under edit: its entries in list order, each with its text and its action, and the
// selected entry (-1 for none). All changes go to the list at once; `modified` says one was made.
class ActionListModel {
 public:
  struct Entry {
    std::string text;
    CDovAction* action = nullptr;
  };

  ActionListModel() = default;
  // Takes `list` (not owned; may be null for an empty page). Jump actions to a panel that
  // `document` no longer holds are removed from the list; the last entry is selected.
  void Open(CDovActionList* list, const app::KVFDocument* document);

  CDovActionList* List() const { return list_; }
  const std::vector<Entry>& Entries() const { return entries_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  int Selection() const { return selection_; }
  void Select(int index);
  CDovAction* SelectedAction() const;
  // The index of `action`'s entry, -1 when none shows it.
  int IndexOf(const CDovAction* action) const;

  bool CanAdd() const;
  ActionButtonStates Buttons(bool modelHasTimers) const;

  // Appends `action` (ownership moves to the list) and selects it; false (the action deleted)
  // when the list is full or refuses it.
  bool Append(CDovAction* action);
  // Puts `action` in place of the entry at `index` (the old action is released); works in a full
  // list. False (the action deleted) when the index is out of range.
  bool Replace(int index, CDovAction* action);
  // The entry's text after its action changed.
  void Refresh(int index);
  // Deletes the selected action; the entry at its index, or the new last one, is selected.
  bool DeleteSelected();
  // Ctrl+Up and Ctrl+Down: the selected action one place up or down; false when it cannot move.
  bool MoveSelectedUp();
  bool MoveSelectedDown();
  // A drag moved the entry at `from` to `to` (the index it has after the drop); false and nothing
  // changes when it stayed in place.
  bool Drop(int from, int to);

  bool modified = false;

 private:
  void MoveEntry(int from, int to);
  CDovActionList* list_ = nullptr;
  std::vector<Entry> entries_;
  int selection_ = -1;
};

// ---- The trailing jump target (models without jump actions) ----

struct JumpComboEntry {
  std::string text;  // Windows-1252
  JumpTarget target;
};
// "<none>", BACKWARD and FORWARD (models with jump actions only), MOUSE MODE, SCROLL UP, SCROLL
// DOWN, then each panel of `document` in its order except `ownPanel` and the panels of template
// groups other than the own group (the group of `ownPanel`, else `ownDevice`).
std::vector<JumpComboEntry> BuildJumpCombo(const app::KVFDocument* document, bool hasJumpActions,
                                           const CDovPanel* ownPanel, const CDovDevice* ownDevice);
// The entry carrying `target`; "<none>" (0) when none does.
int JumpComboSelection(const std::vector<JumpComboEntry>& entries, const JumpTarget& target);

// ---- The beep and timer dialogs ----

constexpr int kBeepMinFrequency = 200;
constexpr int kBeepMaxFrequency = 10000;
constexpr int kBeepMaxDuration = 2550;
// The frequency slider stands at 10200 - frequency (high tones at the top).
constexpr int BeepSliderPosition(int frequency) { return kBeepMinFrequency + kBeepMaxFrequency - frequency; }
// The frequency field's text as a frequency: within 200..10000, else nothing (the slider stays).
std::optional<int> BeepFrequencyFromText(const std::string& text);
// The duration field's text: the duration, and "2550" to show when it was above.
struct BeepDurationEdit {
  int duration = 0;
  std::optional<std::string> replaceText;
};
BeepDurationEdit BeepDurationFromText(const std::string& text);

// A timer slot's time in minutes since midnight, and back.
constexpr int TimerMinutes(int hours, int minutes) { return hours * 60 + minutes; }
// Day flags (Mon..Sun, weekly) to the slot's mask (bits 0..7), and back.
uint8_t TimerDayMask(const std::array<bool, 8>& days);
std::array<bool, 8> TimerDays(uint8_t mask);

}  // namespace kestro::panel
