/*
 * Implements the actions a button or key can run, and the ownership rules their holders follow. IR
 * codes are reference counted and may be shared; other kinds have one owner, which deletes them,
 * so holders go through TakeAction and GiveUpAction instead of using delete. Aliases point at a
 * button, a device or a device's key and lead to that element's action list, whose own aliases can
 * lead further.
 */
#include "kestro/model/dov_action.h"

#include <unordered_set>
#include <vector>

#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro {

JumpTarget::JumpTarget(CDovPanel* panel) : panel_(panel) {}

JumpTarget JumpTarget::Special(uint32_t value) {
  JumpTarget t;
  // An unknown value leaves the target as default-constructed, so special_ only ever receives
  // values that have a name.
  if (SpecialName(value)) t.special_ = value;
  return t;
}

const char* JumpTarget::SpecialName(uint32_t value) {
  switch (value) {
    case kMouseMode: return "MOUSE MODE";
    case kScrollUp: return "SCROLL UP";
    case kScrollDown: return "SCROLL DOWN";
    case kBackward: return "BACKWARD";
    case kForward: return "FORWARD";
    default: return nullptr;
  }
}

bool CDovAction::References(const void*) const { return false; }

// Only IR codes need work here; for the other kinds, storing the pointer is itself the transfer of
// ownership.
void TakeAction(CDovAction* action) {
  if (action && action->GetKind() == ActionKind::IRCode) static_cast<CDovIRCode*>(action)->AddRef();
}

void GiveUpAction(CDovAction* action) {
  if (!action) return;
  if (action->GetKind() == ActionKind::IRCode) {
    static_cast<CDovIRCode*>(action)->Release();
  } else {
    delete action;
  }
}

// ---- Aliases ----

CDovAlias::CDovAlias(CDovButton* button) : CDovAction(ActionKind::ButtonAlias), button_(button) {}

void CDovAlias::SetButton(CDovButton* button) {
  // The two device kinds of alias ignore the call, so an alias can't end up with a button its kind
  // doesn't use.
  if (GetKind() == ActionKind::ButtonAlias) button_ = Watched<CDovButton>(button);
}

CDovAlias::CDovAlias(CDovDevice* device, int32_t key)
    : CDovAction(ActionKind::KeyAlias), device_(device), key_(key) {}

CDovAlias::CDovAlias(CDovDevice* device) : CDovAction(ActionKind::DeviceAlias), device_(device) {}

CDovPanel* CDovAlias::GetButtonPanel() const {
  const CDovButton* button = GetButton();
  if (!button) return nullptr;
  // Frames can be nested, so the climb goes on until a frame that is a panel; a button outside any
  // panel gives null.
  for (CDovFrame* f = button->GetParent(); f; f = f->GetParent()) {
    if (f->IsPanel()) return static_cast<CDovPanel*>(f);
  }
  return nullptr;
}

CDovActionList* CDovAlias::GetTargetList() const {
  switch (GetKind()) {
    case ActionKind::ButtonAlias: return GetButton() ? GetButton()->GetActionList() : nullptr;
    case ActionKind::KeyAlias: return GetDevice() ? GetDevice()->GetKeyActionList(key_) : nullptr;
    case ActionKind::DeviceAlias: return GetDevice() ? GetDevice()->GetActionList() : nullptr;
    default: return nullptr;
  }
}

namespace {

bool IsAlias(const CDovAction* a) {
  const ActionKind k = a->GetKind();
  return k == ActionKind::ButtonAlias || k == ActionKind::KeyAlias || k == ActionKind::DeviceAlias;
}

}  // namespace

// Whether some chain of aliases starting here ends at an alias whose target is the element. Each list
// is searched once, so alias cycles (which a file may hold) end; the walk keeps its own stack, so a
// long chain cannot exhaust the call stack.
bool CDovAlias::References(const void* element) const {
  // Without this check, an alias with no target would count as a match for a null element.
  if (!element) return false;
  std::unordered_set<const CDovActionList*> seen;
  std::vector<const CDovActionList*> pending;
  auto visit = [&](const CDovAlias& alias) {
    const void* target = alias.GetKind() == ActionKind::ButtonAlias ? static_cast<const void*>(alias.GetButton())
                                                                    : static_cast<const void*>(alias.GetDevice());
    if (target == element) return true;
    const CDovActionList* list = alias.GetTargetList();
    // A list is queued only the first time it is met. If A's list aliases B and B's aliases A,
    // each is searched once and the loop ends.
    if (list && seen.insert(list).second) pending.push_back(list);
    return false;
  };
  if (visit(*this)) return true;
  while (!pending.empty()) {
    const CDovActionList* list = pending.back();
    pending.pop_back();
    for (const CDovAction* a : list->Actions()) {
      if (IsAlias(a) && visit(*static_cast<const CDovAlias*>(a))) return true;
    }
  }
  return false;
}

CDovAction* CDovAlias::Clone() const {
  switch (GetKind()) {
    case ActionKind::ButtonAlias: return new CDovAlias(GetButton());
    case ActionKind::KeyAlias: return new CDovAlias(GetDevice(), key_);
    default: return new CDovAlias(GetDevice());
  }
}

// ---- Beep ----

CDovBeep::CDovBeep(uint32_t frequency, uint32_t duration, uint32_t volume) : CDovAction(ActionKind::Beep) {
  Set(frequency, duration, volume);
}

CDovBeep::CDovBeep(uint32_t packed) : CDovAction(ActionKind::Beep) {
  // The low byte is the volume, the middle 16 bits the frequency, and the top byte the duration in
  // tens. 0x0A03E832 gives volume 50, frequency 1000 and duration 100.
  Set((packed >> 8) & 0xFFFF, (packed >> 24) * 10, packed & 0xFF);
}

void CDovBeep::Set(uint32_t frequency, uint32_t duration, uint32_t volume) {
  frequency_ = frequency;
  duration_ = duration;
  volume_ = volume;
}

uint32_t CDovBeep::GetPacked() const {
  // Packing loses detail: a duration of 105 is stored as 10 and reads back as 100. Each field is
  // masked to its width, so a duration of 2560 wraps to 0.
  return (volume_ & 0xFF) | ((frequency_ & 0xFFFF) << 8) | (((duration_ / 10) & 0xFF) << 24);
}

// ---- Timer ----

CDovTimerAction::~CDovTimerAction() {
  for (Slot& s : slots_) GiveUpAction(s.action);
}

void CDovTimerAction::SetAction(CDovAction* action, bool start) {
  Slot& s = slots_[Index(start)];
  // Setting the action already held must do nothing, since giving it up first could delete the
  // object about to be stored.
  if (action == s.action) return;
  GiveUpAction(s.action);
  s.action = action;
  TakeAction(action);
}

CDovAction* CDovTimerAction::Clone() const {
  auto* copy = new CDovTimerAction();
  for (bool start : {true, false}) {
    const Slot& s = slots_[Index(start)];
    copy->SetTime(s.time, start);
    copy->SetDay(s.day, start);
    // The copy gets a clone, because two timers holding the same action could both delete it.
    if (s.action) copy->SetAction(s.action->Clone(), start);
  }
  return copy;
}

}  // namespace kestro
