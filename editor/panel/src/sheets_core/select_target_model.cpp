/*
 * Builds the tree of groups, keys, panels and buttons from which the target of an alias is chosen,
 * and makes the alias for the chosen node. Targets that are the source itself, or whose actions
 * already contain an alias of it, stay in the tree but cannot be selected, which prevents loops.
 * Nodes hold plain pointers into the document, so the tree must not outlive the objects it names.
 */
#include "kestro/panel/sheets/select_target_model.h"

#include "kestro/app/kvf_document.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro::panel {

bool LeadsBackToSource(const CDovActionList* candidate, const TargetSource& source) {
  // A target without an action list cannot lead back.
  if (!candidate) return false;
  switch (source.kind) {
    case kSourceButton: return candidate->ContainsAliasOf(source.button);
    case kSourceDevice: return candidate->ContainsDeviceAliasOf(source.device);
    default: return candidate->ContainsKeyAliasOf(source.device, source.key);
  }
}

namespace {

// The buttons of `frame` back to front, child frames visited in place.
void AddButtons(const CDovFrame* frame, const TargetTreeInput& in, bool homeGroup, TargetNode& panelNode,
                bool& expand) {
  for (int z = 0; z < frame->GetChildCount(); ++z) {
    // z is the stacking position; GetChildSlot turns it into the slot that GetChild expects.
    CDovItem* child = frame->GetChild(frame->GetChildSlot(z));
    if (auto* button = dynamic_cast<CDovButton*>(child)) {
      TargetNode node;
      node.type = TargetNode::Type::Button;
      node.text = button->GetLabel();
      node.button = button;
      // Buttons of the home group are also barred while device aliases are automatic.
      node.selectable = button != in.source.button && !LeadsBackToSource(button->GetActionList(), in.source) &&
                        !(homeGroup && in.autoDeviceAliases);
      // `expand` is shared through the whole recursion, so a last-used button inside nested frames
      // still opens its panel.
      if (button == in.lastButton) expand = true;
      panelNode.children.push_back(std::move(node));
    } else if (auto* inner = dynamic_cast<CDovFrame*>(child)) {
      AddButtons(inner, in, homeGroup, panelNode, expand);
    }
  }
}

}  // namespace

std::vector<TargetNode> BuildTargetTree(const TargetTreeInput& in) {
  std::vector<TargetNode> roots;
  if (!in.document) return roots;
  for (int section = 0; section < 3; ++section) {
    // In section 2, keys 0 and 1 are left out unless the input flag admits them; the remaining
    // keys keep their own numbers.
    const bool skipTwo = section == 2 && !in.firstKeyInMacroGroups;
    for (CDovDevice* group : in.document->Section(section)) {
      if (group->IsTemplate()) continue;
      TargetNode root;
      root.type = TargetNode::Type::Group;
      root.text = group->GetName();
      root.group = group;
      // Groups of section 0 are never targets themselves, though their keys and buttons can be.
      root.selectable =
          section != 0 && group != in.source.device && !LeadsBackToSource(group->GetActionList(), in.source);
      root.expanded = group == in.lastDevice;
      for (int key = skipTwo ? 2 : 0; key < in.hardKeyCount; ++key) {
        TargetNode k;
        k.type = TargetNode::Type::Key;
        k.text = group->GetKeyLabel(key);
        k.group = group;
        k.key = key;
        // The kind is tested as well, so a device or button source does not bar a key merely
        // because the key number matches.
        const bool self = group == in.source.device && key == in.source.key && in.source.kind == kSourceHardKey;
        k.selectable = !self && !LeadsBackToSource(group->GetKeyActionList(key), in.source);
        root.children.push_back(std::move(k));
      }
      for (CDovPanel* panel : group->Panels()) {
        TargetNode p;
        p.type = TargetNode::Type::Panel;
        p.text = panel->GetName();
        p.group = group;
        p.panel = panel;
        bool expand = false;
        AddButtons(panel, in, section == 0, p, expand);
        if (p.children.empty()) continue;  // a panel without buttons gets no item
        // Opening the panel alone would not show the button, so its group is opened too.
        if (expand) {
          p.expanded = true;
          root.expanded = true;
        }
        root.children.push_back(std::move(p));
      }
      roots.push_back(std::move(root));
    }
  }
  return roots;
}

// The caller takes over the new alias. Nodes that cannot be selected, and panel nodes, give null.
CDovAlias* MakeTargetAlias(const TargetNode& node) {
  if (!node.selectable) return nullptr;
  switch (node.type) {
    case TargetNode::Type::Button: return new CDovAlias(node.button);
    case TargetNode::Type::Key: return new CDovAlias(node.group, node.key);
    case TargetNode::Type::Group: return new CDovAlias(node.group);
    default: return nullptr;
  }
}

}  // namespace kestro::panel
