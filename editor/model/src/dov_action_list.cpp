/*
 * Keeps an ordered list of actions along with a read position for GetNext and a jump target of its
 * own. Insert takes hold of an action through TakeAction, and Remove and the destructor let go
 * through GiveUpAction. Alias queries follow aliases from list to list but stay within the open
 * configuration. Clone copies what still makes sense outside the original place and leaves out
 * aliases whose targets would not.
 */
#include "kestro/model/dov_action_list.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_set>

#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/model_context.h"
#include "kestro/resources/string_table.h"

namespace kestro {
namespace {

constexpr unsigned kCircularAliasesRemovedId = 61451;

bool IsAlias(const CDovAction* a) {
  const ActionKind k = a->GetKind();
  return k == ActionKind::ButtonAlias || k == ActionKind::KeyAlias || k == ActionKind::DeviceAlias;
}

bool InConfiguration(const CDovButton* button) {
  const IConfigurationScope* scope = ConfigurationScope();
  // With no configuration open there is no scope, and then no target counts as present.
  return button && scope && scope->ContainsButton(button);
}

bool InConfiguration(const CDovDevice* device) {
  const IConfigurationScope* scope = ConfigurationScope();
  return device && scope && scope->ContainsGroup(device);
}

// Walks the lists that running `start` can reach through aliases whose targets are in the open
// configuration, each list once, and answers whether some alias on the way matches.
bool WalkAliases(const CDovActionList* start, const std::function<bool(const CDovAlias&)>& matches) {
  // The starting list counts as seen from the outset, so an alias leading back to it doesn't
  // search it again.
  std::unordered_set<const CDovActionList*> seen{start};
  std::vector<const CDovActionList*> pending{start};
  while (!pending.empty()) {
    const CDovActionList* list = pending.back();
    pending.pop_back();
    for (const CDovAction* a : list->Actions()) {
      if (!IsAlias(a)) continue;
      const auto& alias = *static_cast<const CDovAlias*>(a);
      const bool present = alias.GetKind() == ActionKind::ButtonAlias ? InConfiguration(alias.GetButton())
                                                                       : InConfiguration(alias.GetDevice());
      if (!present) continue;
      // The alias is tested before its list is followed, so a match counts even when the target
      // has no list.
      if (matches(alias)) return true;
      const CDovActionList* next = alias.GetTargetList();
      if (next && seen.insert(next).second) pending.push_back(next);
    }
  }
  return false;
}

}  // namespace

CDovActionList::~CDovActionList() {
  for (CDovAction* a : actions_) GiveUpAction(a);
}

CDovAction* CDovActionList::GetNext() {
  if (position_ >= actions_.size()) return nullptr;
  return actions_[position_++];
}

// Adds the action in front of `before`, or at the end when `before` is null or not in the list. On
// false nothing was taken, and the caller still has to dispose of the action.
bool CDovActionList::Insert(CDovAction* action, CDovAction* before) {
  if (!action || !CanAdd()) return false;
  // An IR code may stand in a list more than once (each entry holds a reference); any other action
  // is owned by one entry only.
  if (action->GetKind() != ActionKind::IRCode && Contains(action)) return false;
  auto at = before ? std::find(actions_.begin(), actions_.end(), before) : actions_.end();
  actions_.insert(at, action);
  TakeAction(action);
  return true;
}

void CDovActionList::Move(CDovAction* action, CDovAction* before) {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  // Moving an action before itself has to stop here: once erased it could no longer be found, and
  // it would land at the end.
  if (!action || it == actions_.end() || action == before) return;
  actions_.erase(it);
  // The search comes after the erase because erasing invalidates iterators. Moving A before C in
  // A, B, C gives B, A, C. Ownership does not change, so no reference is taken or dropped.
  auto at = before ? std::find(actions_.begin(), actions_.end(), before) : actions_.end();
  actions_.insert(at, action);
}

void CDovActionList::Remove(CDovAction* action) {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  if (!action || it == actions_.end()) return;
  const size_t index = static_cast<size_t>(it - actions_.begin());
  actions_.erase(it);
  // Keeps GetNext on the same upcoming action. With A, B, C and position 2, C is next; removing A
  // shifts C to index 1, and without this step C would be skipped.
  if (index < position_) --position_;
  // This may delete the action, so callers must not use the pointer after Remove.
  GiveUpAction(action);
}

bool CDovActionList::IsLast(const CDovAction* action) const {
  return action && !actions_.empty() && actions_.back() == action;
}

bool CDovActionList::Contains(const CDovAction* action) const {
  return action && std::find(actions_.begin(), actions_.end(), action) != actions_.end();
}

void CDovActionList::RemapJumps(const PanelMap& map) {
  auto remap = [&map](JumpTarget t) {
    // Special targets are not panels and pass through unchanged, as do panels missing from the
    // map.
    if (!t.IsPanel()) return t;
    auto it = map.find(t.GetPanel());
    return it == map.end() ? t : JumpTarget(it->second);
  };
  const int remapped = ModelContext().RemappedJumps();
  // Bit 1 selects the jump actions in the list and bit 2 the list's own target; with 3 both are
  // remapped, with 0 neither.
  if (remapped & 1) {
    for (CDovAction* a : actions_) {
      if (a->GetKind() == ActionKind::Jump) {
        auto* jump = static_cast<CDovJump*>(a);
        jump->SetTarget(remap(jump->GetTarget()));
      }
    }
  }
  if (remapped & 2) jumpTarget_ = remap(jumpTarget_);
}

bool CDovActionList::ContainsAliasOf(const CDovButton* button) const {
  if (!button) return false;
  return WalkAliases(this, [button](const CDovAlias& a) {
    return a.GetKind() == ActionKind::ButtonAlias && a.GetButton() == button;
  });
}

// Both the device and the key have to agree: an alias of another key on the same device is no
// match, though the walk still goes on through its list.
bool CDovActionList::ContainsKeyAliasOf(const CDovDevice* device, int32_t key) const {
  if (!device) return false;
  return WalkAliases(this, [device, key](const CDovAlias& a) {
    return a.GetKind() == ActionKind::KeyAlias && a.GetDevice() == device && a.GetKey() == key;
  });
}

bool CDovActionList::ContainsDeviceAliasOf(const CDovDevice* device) const {
  if (!device) return false;
  return WalkAliases(this, [device](const CDovAlias& a) {
    return a.GetKind() == ActionKind::DeviceAlias && a.GetDevice() == device;
  });
}

// Drops the aliases in this list that lead to the element, directly or through other lists, and
// returns how many. Aliases further along the chain stay, as they belong to other lists. The
// search goes through References, which, unlike the Contains queries, doesn't ask whether targets
// are in the open configuration.
int CDovActionList::RemoveCircularAliases(const void* element) {
  std::vector<CDovAction*> doomed;
  for (CDovAction* a : actions_) {
    if (IsAlias(a) && a->References(element)) doomed.push_back(a);
  }
  // Removal waits until the scan is over, because Remove erases from the vector the first loop
  // iterates.
  for (CDovAction* a : doomed) Remove(a);
  const int removed = static_cast<int>(doomed.size());
  if (removed > 0) {
    if (IModelNotifier* notifier = ModelNotifier()) {
      const char* format = LoadString(kCircularAliasesRemovedId);
      char text[256];
      // If the text resource can't be loaded, the bare number is shown. Longer texts are cut to
      // fit the buffer.
      std::snprintf(text, sizeof text, format ? format : "%d", removed);
      notifier->ShowMessage(kCircularAliasesRemovedId, text, IModelNotifier::Icon::Information);
    }
  }
  return removed;
}

namespace {

// Whether a copy keeps the alias: its target must be in the open configuration and not in a template
// group; a button alias also not in the first home group when device aliases are automatic there.
bool KeepAliasInCopy(const CDovAlias& alias) {
  const IConfigurationScope* scope = ConfigurationScope();
  if (alias.GetKind() == ActionKind::ButtonAlias) {
    if (!InConfiguration(alias.GetButton())) return false;
    const CDovPanel* panel = alias.GetButtonPanel();
    const CDovDevice* group = panel ? panel->GetGroup() : nullptr;
    // A button that sits in no group can't be in a template or home group, so its alias is kept.
    if (!group) return true;
    if (group->IsTemplate()) return false;
    // The scope can't be null here, since InConfiguration has already answered true.
    if (scope->UsesAutoDeviceAliases()) {
      const auto home = scope->HomeGroups();
      if (!home.empty() && home.front() == group) return false;
    }
    return true;
  }
  const CDovDevice* device = alias.GetDevice();
  return InConfiguration(device) && !device->IsTemplate();
}

}  // namespace

CDovActionList* CDovActionList::Clone() const {
  auto* copy = new CDovActionList();
  for (const CDovAction* a : actions_) {
    const int kind = static_cast<int>(a->GetKind());
    // Kinds outside 1 to 9 and jump target entries are left out of copies.
    if (kind < 1 || kind > 9 || kind == static_cast<int>(ActionKind::JumpTargetEntry)) continue;
    if (IsAlias(a) && !KeepAliasInCopy(*static_cast<const CDovAlias*>(a))) continue;
    CDovAction* c = a->Clone();
    if (!copy->Insert(c)) GiveUpAction(c);
  }
  // Models with jump actions carry a list's jump target as a final jump action. A full copy keeps it
  // as its own target instead of losing it.
  const IModelContext& context = ModelContext();
  if (context.SupportsJumpActions() && context.CopiesCarryJumpTargetAsAction() && !jumpTarget_.IsNone() &&
      copy->CanAdd()) {
    copy->Insert(new CDovJump(jumpTarget_));
  } else {
    copy->jumpTarget_ = jumpTarget_;
  }
  return copy;
}

}  // namespace kestro
