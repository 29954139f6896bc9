#pragma once
// The select-target dialog's tree without windows: every group (home groups, devices, macro groups;
// no templates) with its hard keys and its panels' buttons, each marked selectable or not so that
// no alias can close a cycle back to the list being edited; and the alias a selection makes.

#include <string>
#include <vector>

#include "kestro/model/device_model_table.h"

namespace kestro {
class CDovAction;
class CDovActionList;
class CDovAlias;
class CDovButton;
class CDovDevice;
class CDovPanel;
namespace app {
class KVFDocument;
}
}  // namespace kestro

namespace kestro::panel {

// The owner of the list being edited: kind 2 a button's list, 5 a hard key's list, 6 a device's or
// macro group's own list.
struct TargetSource {
  int kind = 0;
  CDovDevice* device = nullptr;
  int key = 0;
  CDovButton* button = nullptr;
};
constexpr int kSourceButton = 2;
constexpr int kSourceHardKey = 5;
constexpr int kSourceDevice = 6;

// `candidate` (a list that may be null) holds, directly or through its aliases, an alias of the source.
bool LeadsBackToSource(const CDovActionList* candidate, const TargetSource& source);

struct TargetNode {
  enum class Type { Group, Key, Panel, Button };
  Type type = Type::Group;
  std::string text;  // Windows-1252
  bool selectable = false;
  bool expanded = false;
  CDovDevice* group = nullptr;
  int key = -1;
  CDovPanel* panel = nullptr;
  CDovButton* button = nullptr;
  std::vector<TargetNode> children;
};

struct TargetTreeInput {
  const app::KVFDocument* document = nullptr;
  TargetSource source;
  int hardKeyCount = 0;
  // The model's first hard key may stand in macro groups (else keys 0 and 1 are left out there).
  bool firstKeyInMacroGroups = true;
  bool autoDeviceAliases = false;
  // The last chosen button and device: their items open expanded.
  const CDovButton* lastButton = nullptr;
  const CDovDevice* lastDevice = nullptr;
};
std::vector<TargetNode> BuildTargetTree(const TargetTreeInput& input);

// The alias a selectable node makes (button, hard key or device); nullptr for others. The caller
// owns it.
CDovAlias* MakeTargetAlias(const TargetNode& node);

}  // namespace kestro::panel
