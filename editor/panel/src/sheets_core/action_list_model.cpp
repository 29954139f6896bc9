/*
 * Keeps what an action list box shows in step with the CDovActionList behind it. Open fills
 * entries_ with one text and action pair for each action it keeps, in list order, and the editing
 * methods change list and entries together, so index i means the same action in both. selection_
 * is -1 or a valid index. Append and Replace take over the action they are given, even when they
 * fail. The free functions build the jump choices and turn the text and day boxes of the beep and
 * timer dialogs into values.
 */
#include "kestro/panel/sheets/action_list_model.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>

#include "kestro/app/doc_dialogs.h"
#include "kestro/app/kvf_document.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/resources/string_table.h"

namespace kestro::panel {
namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Text longer than 1023 bytes is cut to fit, so a very long name shortens the entry.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string JumpTargetText(const JumpTarget& target) {
  if (target.IsPanel()) return target.GetPanel()->GetCaption();
  if (target.IsSpecial()) {
    if (const char* name = JumpTarget::SpecialName(target.GetSpecial())) return name;
  }
  // Reached for an empty target or a special one without a name; the entry then reads "[J] " with
  // nothing after it.
  return "";
}

}  // namespace

std::string FormatActionText(const CDovAction* action) {
  if (!action) return "";
  // The casts below rely on GetKind naming the real class. Where an alias has lost its panel,
  // group, button or device, that part prints as empty text, so the entry stays visible and can be
  // selected.
  switch (action->GetKind()) {
    case ActionKind::IRCode:
      return Format("[C] %s", static_cast<const CDovIRCode*>(action)->GetName(true).c_str());
    case ActionKind::ButtonAlias: {
      const auto* alias = static_cast<const CDovAlias*>(action);
      const CDovPanel* panel = alias->GetButtonPanel();
      const CDovDevice* group = panel ? panel->GetGroup() : nullptr;
      const CDovButton* button = alias->GetButton();
      return Format("[B] %s - %s - %s", group ? group->GetName().c_str() : "", panel ? panel->GetName().c_str() : "",
                    button ? button->GetLabel().c_str() : "");
    }
    case ActionKind::Delay: {
      const uint32_t ms = static_cast<const CDovDelay*>(action)->GetDelay();
      // Tenths are cut, not rounded: 1250 ms gives 1 and 12 % 10 = 2, so "1.2 sec".
      return Format("[D] %u.%u sec", ms / 1000u, (ms / 100u) % 10u);
    }
    case ActionKind::KeyAlias: {
      const auto* alias = static_cast<const CDovAlias*>(action);
      const CDovDevice* device = alias->GetDevice();
      return Format("[K] %s - %s", device ? device->GetName().c_str() : "",
                    device ? device->GetKeyLabel(alias->GetKey()).c_str() : "");
    }
    case ActionKind::DeviceAlias: {
      const CDovDevice* device = static_cast<const CDovAlias*>(action)->GetDevice();
      return Format("[A] %s", device ? device->GetName().c_str() : "");
    }
    case ActionKind::Timer: return "[T] TimerAction";
    case ActionKind::Beep: {
      const auto* beep = static_cast<const CDovBeep*>(action);
      return Format("[S] %u Hz %u %% %u ms", beep->GetFrequency(), beep->GetVolume(), beep->GetDuration());
    }
    case ActionKind::Jump: return "[J] " + JumpTargetText(static_cast<const CDovJump*>(action)->GetTarget());
    default: return "";
  }
}

uint32_t DelayMilliseconds(double seconds) {
  // Written as a negation so that NaN gives 0 as well, along with zero and negative input.
  if (!(seconds > 0)) return 0;
  const auto ms = static_cast<uint32_t>(seconds * 1000.0);
  // Rounds to the nearest tenth of a second: 0.25 s is 250, plus 50 is 300, so 300 ms; 0.04 s is
  // 40, plus 50 is 90, which divides to 0.
  return (ms + 50u) / 100u * 100u;
}

// ---- ActionListModel ----

void ActionListModel::Open(CDovActionList* list, const app::KVFDocument* document) {
  list_ = list;
  entries_.clear();
  selection_ = -1;
  modified = false;
  if (!list_) return;
  std::vector<CDovAction*> vanished;
  for (CDovAction* a : list_->Actions()) {
    if (a->GetKind() == ActionKind::Jump) {
      const JumpTarget t = static_cast<CDovJump*>(a)->GetTarget();
      // A jump to a panel outside the document is removed from the list itself, not just hidden,
      // and modified stays false. With a null document every jump to a panel goes.
      if (t.IsPanel() && !(document && document->ContainsPanel(t.GetPanel()))) {
        vanished.push_back(a);
        continue;
      }
    }
    entries_.push_back({FormatActionText(a), a});
  }
  // Removal waits until the walk above is over, so the list is not changed while the loop runs
  // over it.
  for (CDovAction* a : vanished) list_->Remove(a);
  // Selects the last entry; an empty list gives -1, which means no selection.
  selection_ = Count() - 1;
}

// An index out of range clears the selection instead of being clamped.
void ActionListModel::Select(int index) { selection_ = index >= 0 && index < Count() ? index : -1; }

CDovAction* ActionListModel::SelectedAction() const {
  return selection_ >= 0 ? entries_[static_cast<size_t>(selection_)].action : nullptr;
}

int ActionListModel::IndexOf(const CDovAction* action) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].action == action) return static_cast<int>(i);
  return -1;
}

bool ActionListModel::CanAdd() const { return list_ && list_->CanAdd(); }

ActionButtonStates ActionListModel::Buttons(bool modelHasTimers) const {
  ActionButtonStates s;
  s.deleteEnabled = selection_ >= 0;
  s.addEnabled = CanAdd();
  s.timerBeepShown = modelHasTimers;
  return s;
}

namespace {
void Discard(CDovAction* action) {
  if (!action) return;
  // IR codes are let go through Release and must not be deleted directly, unlike the other kinds.
  if (action->GetKind() == ActionKind::IRCode)
    static_cast<CDovIRCode*>(action)->Release();
  else
    delete action;
}
}  // namespace

bool ActionListModel::Append(CDovAction* action) {
  if (!action) return false;
  // CanAdd is false for a null list_, so Insert is reached only with a list. The null second
  // argument means the end, which matches the push_back below. A refused action is disposed of
  // here, and the caller must not use it again.
  if (!CanAdd() || !list_->Insert(action, nullptr)) {
    Discard(action);
    return false;
  }
  entries_.push_back({FormatActionText(action), action});
  selection_ = Count() - 1;
  modified = true;
  return true;
}

bool ActionListModel::Replace(int index, CDovAction* action) {
  if (!action) return false;
  if (!list_ || index < 0 || index >= Count()) {
    Discard(action);
    return false;
  }
  Entry& e = entries_[static_cast<size_t>(index)];
  CDovAction* old = e.action;
  // The same pointer means that the action was edited in place: the list is left alone and only
  // the text is made anew.
  if (old != action) {
    // The old action leaves first so that the list has room in a full list.
    CDovAction* next = nullptr;
    if (index + 1 < Count()) next = entries_[static_cast<size_t>(index) + 1].action;
    list_->Remove(old);
    // The old action has already left the list by now, so a failure also erases its entry, selects
    // the last one and sets modified, although the result is false.
    if (!list_->Insert(action, next)) {
      Discard(action);
      entries_.erase(entries_.begin() + index);
      selection_ = Count() - 1;
      modified = true;
      return false;
    }
    e.action = action;
  }
  e.text = FormatActionText(action);
  selection_ = index;
  modified = true;
  return true;
}

// For an action that was changed in place: its text is rebuilt, it becomes the selection and the
// model counts as modified.
void ActionListModel::Refresh(int index) {
  if (index < 0 || index >= Count()) return;
  Entry& e = entries_[static_cast<size_t>(index)];
  e.text = FormatActionText(e.action);
  selection_ = index;
  modified = true;
}

bool ActionListModel::DeleteSelected() {
  if (selection_ < 0 || !list_) return false;
  const int index = selection_;
  // Copied out before the erase, because the entry that holds the pointer is gone when the list
  // needs it.
  CDovAction* action = entries_[static_cast<size_t>(index)].action;
  entries_.erase(entries_.begin() + index);
  list_->Remove(action);
  modified = true;
  // The entry that moved up into the gap is selected, or else the new last one. Of three entries,
  // deleting index 1 selects index 1 again, deleting index 2 selects index 1, and deleting a sole
  // entry gives -1.
  selection_ = index < Count() ? index : Count() - 1;
  return true;
}

// The parameter to is the final index, counted after the entry was taken out. Moving 0 to 2 in A,
// B, C gives B, C, A with no follower; moving 2 to 0 gives C, A, B with A as follower. Callers
// check the range and list_ first.
void ActionListModel::MoveEntry(int from, int to) {
  Entry e = entries_[static_cast<size_t>(from)];
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, e);
  // The action goes before the action of the entry that now follows it, or to the end.
  CDovAction* next = to + 1 < Count() ? entries_[static_cast<size_t>(to) + 1].action : nullptr;
  list_->Move(e.action, next);
  selection_ = to;
  modified = true;
}

bool ActionListModel::MoveSelectedUp() {
  if (!list_ || selection_ <= 0) return false;
  MoveEntry(selection_, selection_ - 1);
  return true;
}

bool ActionListModel::MoveSelectedDown() {
  if (!list_ || selection_ < 0 || selection_ + 1 >= Count()) return false;
  MoveEntry(selection_, selection_ + 1);
  return true;
}

bool ActionListModel::Drop(int from, int to) {
  if (!list_ || from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) {
    // A refused drop still selects the dragged entry if its index is valid, for example when it is
    // dropped on itself.
    if (from >= 0 && from < Count()) selection_ = from;
    return false;
  }
  MoveEntry(from, to);
  return true;
}

// ---- The trailing jump target ----

std::vector<JumpComboEntry> BuildJumpCombo(const app::KVFDocument* document, bool hasJumpActions,
                                           const CDovPanel* ownPanel, const CDovDevice* ownDevice) {
  // The empty target always comes first, and JumpComboSelection relies on that when it falls back
  // to index 0.
  std::vector<JumpComboEntry> out = {{StringText(57377), JumpTarget()}};
  // ownDevice counts only when there is no own panel.
  const CDovDevice* ownGroup = ownPanel ? ownPanel->GetGroup() : ownDevice;
  for (const app::JumpEntry& e : app::BuildJumpEntries(document)) {
    if (e.target.IsSpecial()) {
      const uint32_t s = e.target.GetSpecial();
      if (!hasJumpActions && (s == JumpTarget::kBackward || s == JumpTarget::kForward)) continue;
    } else if (e.target.IsPanel()) {
      const CDovPanel* panel = e.target.GetPanel();
      // A panel is not offered as a jump target to itself.
      if (panel == ownPanel) continue;
      const CDovDevice* group = panel->GetGroup();
      // Panels of a template group are offered only to a panel or device of that same group.
      if (group && group->IsTemplate() && group != ownGroup) continue;
    }
    out.push_back({e.text, e.target});
  }
  return out;
}

int JumpComboSelection(const std::vector<JumpComboEntry>& entries, const JumpTarget& target) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].target == target) return static_cast<int>(i);
  // A target that is not among the entries shows as the first one, the empty target.
  return 0;
}

// ---- The beep and timer dialogs ----

namespace {
std::optional<long> WholeNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // At least one digit must follow the blanks and the sign. Whatever comes after the digits is
  // ignored, so " 12ms" gives 12, while "ms" and "-" give no value.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > 1000000000L) v = 1000000000L;
  }
  return negative ? -v : v;
}
}  // namespace

std::optional<int> BeepFrequencyFromText(const std::string& text) {
  const std::optional<long> v = WholeNumber(text);
  // A frequency out of range is refused, not clamped as a duration is.
  if (!v || *v < kBeepMinFrequency || *v > kBeepMaxFrequency) return std::nullopt;
  return static_cast<int>(*v);
}

BeepDurationEdit BeepDurationFromText(const std::string& text) {
  BeepDurationEdit e;
  // Text without a number counts as 0, and a negative value becomes 0 below. Only a value above
  // the maximum sets replaceText, with the limit as the text to show instead.
  const long v = WholeNumber(text).value_or(0);
  if (v > kBeepMaxDuration) {
    e.duration = kBeepMaxDuration;
    e.replaceText = std::to_string(kBeepMaxDuration);
  } else {
    e.duration = static_cast<int>(std::max(0L, v));
  }
  return e;
}

// Day i becomes bit i: days 0 and 2 give 1 + 4 = 5. TimerDays is the exact inverse, so the two
// must keep the same bit order.
uint8_t TimerDayMask(const std::array<bool, 8>& days) {
  uint8_t mask = 0;
  for (size_t i = 0; i < 8; ++i)
    if (days[i]) mask = static_cast<uint8_t>(mask | (1u << i));
  return mask;
}

std::array<bool, 8> TimerDays(uint8_t mask) {
  std::array<bool, 8> days{};
  for (size_t i = 0; i < 8; ++i) days[i] = (mask >> i) & 1u;
  return days;
}

}  // namespace kestro::panel
