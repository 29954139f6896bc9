#pragma once
// An action list: at most 255 actions in order, then the list's own jump target. Lists are shared by
// reference count among their owners (buttons, hard keys, devices); copies are made with Clone.

#include <cstdint>
#include <map>
#include <vector>

#include "kestro/model/dov_action.h"
#include "kestro/model/ref_counted.h"

namespace kestro {

class CDovButton;
class CDovDevice;
class CDovPanel;

// Old panel -> its copy; used to make jumps of copied groups lead to the copied panels.
using PanelMap = std::map<const CDovPanel*, CDovPanel*>;

class CDovActionList : public CRefCounted {
 public:
  static constexpr int kMaxActions = 255;

  CDovActionList() = default;
  ~CDovActionList() override;

  bool CanAdd() const { return Count() < kMaxActions; }
  // At least one action, or a jump target.
  bool HasActions() const { return !actions_.empty() || !jumpTarget_.IsNone(); }
  int32_t Count() const { return static_cast<int32_t>(actions_.size()); }

  JumpTarget GetJumpTarget() const { return jumpTarget_; }
  void SetJumpTarget(JumpTarget target) { jumpTarget_ = target; }

  // The list's one iteration position: callers restart it and never nest two iterations.
  void ResetIterator() { position_ = 0; }
  CDovAction* GetNext();
  // The actions in order, for walks that must not disturb the iteration position.
  const std::vector<CDovAction*>& Actions() const { return actions_; }

  // Puts the action in front of `before` (at the end when `before` is not in the list); the list
  // then owns it. False, changing nothing, for no action or a full list.
  bool Insert(CDovAction* action, CDovAction* before = nullptr);
  void Move(CDovAction* action, CDovAction* before);
  // Takes the action out and gives it up (an IR code is released, any other action deleted).
  void Remove(CDovAction* action);
  bool IsLast(const CDovAction* action) const;
  bool Contains(const CDovAction* action) const;

  // Jump actions and the own jump target that lead to a key of the map lead to its copy instead.
  void RemapJumps(const PanelMap& map);

  // Whether running this list can reach an alias of the button / of the device's hard key / of the
  // device. Aliases whose target is not in the open configuration are not followed.
  bool ContainsAliasOf(const CDovButton* button) const;
  bool ContainsKeyAliasOf(const CDovDevice* device, int32_t key) const;
  bool ContainsDeviceAliasOf(const CDovDevice* device) const;
  // Removes every alias that can lead to the element (a button or a device) and tells the user how
  // many were removed (message 61451). Returns that number.
  int RemoveCircularAliases(const void* element);

  // A copy with reference count 0 (see the source for the rules on aliases and jump targets).
  CDovActionList* Clone() const;

 private:
  std::vector<CDovAction*> actions_;
  size_t position_ = 0;
  JumpTarget jumpTarget_;
};

}  // namespace kestro
