/*
 * Keeps the tree view in step with a document and answers what may be done with each item. Rebuild
 * lays out three roots (home, devices, macro groups) with their groups and panels, and OnUpdate
 * inserts single additions beside the current selection. OnSelChanged turns an item into the
 * selected group, panel and section, which those insertions rely on. The Is... functions tell
 * items apart purely by their place in the tree, and the activation, paste and menu functions
 * build on them, so the order of siblings matters as much as the item data.
 */
#include "kestro/app/kvf_tree.h"

#include <algorithm>

#include "kestro/app/doc_dialogs.h"
#include "kestro/app/kvf_document.h"
#include "kestro/common/cp1252.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

namespace {

constexpr unsigned kStrHome = 32820;
constexpr unsigned kStrDevices = 32826;
constexpr unsigned kStrMacroGroups = 32829;
constexpr unsigned kStrSystemProperties = 57610;
constexpr unsigned kStrProperties = 57607;

MenuEntry Entry(int command, const char* label, bool checkable = false) {
  MenuEntry e;
  e.command = command;
  e.label = label;
  e.checkable = checkable;
  return e;
}
MenuEntry Separator() { return MenuEntry{}; }

// Can only disable: with gray false the entry keeps its state, so a later call never re-enables
// what an earlier one grayed.
void Gray(ContextMenu* menu, int command, bool gray) {
  for (MenuEntry& e : menu->entries)
    if (e.command == command && gray) e.enabled = false;
}

// Sets the tick either way, and does nothing when the menu lacks the command. ContextMenuFor
// relies on that to use one set of calls for device and macro group menus.
void Check(ContextMenu* menu, int command, bool check) {
  for (MenuEntry& e : menu->entries)
    if (e.command == command) e.checked = check;
}

void Remove(ContextMenu* menu, int command) {
  auto& v = menu->entries;
  v.erase(std::remove_if(v.begin(), v.end(), [command](const MenuEntry& e) { return e.command == command; }), v.end());
}

}  // namespace

// The pointer refers into entries, so it is good only until that vector is changed.
const MenuEntry* ContextMenu::Find(int command) const {
  for (const MenuEntry& e : entries)
    if (e.command == command) return &e;
  return nullptr;
}

// Builds the full menu for an id with nothing grayed or ticked; ContextMenuFor and MenuBarEntries
// adapt it. An unknown id gives a menu that carries the id but has no entries.
ContextMenu ContextMenuResource(int menuId) {
  ContextMenu m;
  m.menuId = menuId;
  auto& e = m.entries;
  const MenuEntry properties = Entry(kCmdProperties, "&Properties...");
  const MenuEntry systemProperties = Entry(kCmdProperties, "&System Properties...");
  switch (menuId) {
    case 197:  // nothing selected
      e = {systemProperties};
      break;
    case 203:  // DEVICES, developer set
    case 204:  // DEVICES
      e = {Entry(kCmdPaste, "&Paste Device"), Entry(kCmdAddDevice, "Add &Device"), Separator(), systemProperties};
      break;
    case 192:  // MACRO GROUPS
      e = {Entry(kCmdPaste, "&Paste Macro Group"), Entry(kCmdAddMacroGroup, "Add &Macro Group"), Separator(),
           systemProperties};
      break;
    case 189:  // the home root
      e = {Entry(kCmdAddPanelToGroup, "Add &Panel"), Entry(kCmdPastePanel, "Paste P&anel"), Separator(),
           Entry(kCmdRename, "&Rename..."), Separator(), systemProperties};
      break;
    case 201:  // a device, developer set
    case 202:  // a device
      e = {Entry(kCmdCut, "Cu&t"),
           Entry(kCmdCopy, "&Copy"),
           Entry(kCmdPaste, "&Paste Device"),
           Entry(kCmdPastePanel, "Paste P&anel"),
           Entry(kCmdDelete, "&Delete"),
           Separator(),
           Entry(kCmdMoveUp, "Move &Up List"),
           Entry(kCmdMoveDown, "Move Do&wn List"),
           Separator(),
           Entry(kCmdRename, "&Rename..."),
           Entry(kCmdAddPanelToGroup, "Add Pa&nel"),
           Separator(),
           Entry(kCmdIsTemplate, "Is T&emplate", true),
           Entry(kCmdDeviceHasSeparator, "Has &Separator", true),
           Entry(kCmdIsReadOnly, "Is Read &Only", true)};
      // Menus 201 and 202 differ only in this entry. It sits in the middle of the flags, which is
      // why the rest of the list is appended afterwards instead of being part of the initialiser.
      if (menuId == 201) e.push_back(Entry(kCmdNeedsProgramming, "Needs Pro&gramming", true));
      e.push_back(Entry(kCmdIsTimerGroupCommand, "Is &TimerGroup", true));
      e.push_back(Separator());
      e.push_back(properties);
      break;
    case 170:  // a macro group
      e = {Entry(kCmdCut, "Cu&t"),
           Entry(kCmdCopy, "&Copy"),
           Entry(kCmdPaste, "&Paste Macro Group"),
           Entry(kCmdPastePanel, "Paste P&anel"),
           Entry(kCmdDelete, "&Delete"),
           Separator(),
           Entry(kCmdMoveUp, "Move &Up List"),
           Entry(kCmdMoveDown, "Move Do&wn List"),
           Separator(),
           Entry(kCmdRename, "&Rename..."),
           Entry(kCmdAddPanelToGroup, "Add Pa&nel"),
           Separator(),
           Entry(kCmdGroupHasSeparator, "Has &Separator", true),
           Entry(kCmdIsTimerGroupCommand, "Is &TimerGroup", true),
           Separator(),
           properties};
      break;
    case 154:  // a panel
      e = {Entry(kCmdOpenPanelContext, "&Open Panel"),
           Separator(),
           Entry(kCmdCut, "Cu&t"),
           Entry(kCmdCopy, "&Copy"),
           Entry(kCmdPaste, "&Paste Panel"),
           Entry(kCmdDelete, "&Delete"),
           Separator(),
           Entry(kCmdMoveUp, "Move &Up List"),
           Entry(kCmdMoveDown, "Move Do&wn List"),
           Separator(),
           Entry(kCmdRename, "&Rename..."),
           Entry(kCmdIsHidden, "Is &Hidden", true)};
      break;
    default:
      break;
  }
  return m;
}

std::string KVFTreeController::GroupText(const CDovDevice* group) { return Cp1252ToUtf8(group->GetDisplayName()); }

std::string KVFTreeController::PanelText(const CDovPanel* panel) { return Cp1252ToUtf8(panel->GetDisplayName()); }

// ---- Building ----

void KVFTreeController::InsertGroupChildren(TreeItem groupItem, CDovDevice* group, bool home) {
  // Must be inserted before the panels: IsPropertiesItem recognises this item by being the first
  // child. Its data is null, which also keeps it from being taken for a panel object.
  tree_.InsertItem(groupItem, TreeInsert::AtLast(), StringText(home ? kStrSystemProperties : kStrProperties),
                   kImageProperties, nullptr);
  for (CDovPanel* panel : group->Panels())
    tree_.InsertItem(groupItem, TreeInsert::AtLast(), PanelText(panel), kImagePanel, panel);
}

TreeItem KVFTreeController::InsertGroup(TreeItem root, TreeInsert where, CDovDevice* group, int image) {
  const TreeItem item = tree_.InsertItem(root, where, GroupText(group), image, group);
  InsertGroupChildren(item, group, false);
  return item;
}

void KVFTreeController::Rebuild() {
  // Items of a pending tree record go with the old items.
  if (undo_) undo_->OnTreeRebuilt();
  tree_.DeleteAllItems();
  // These handles and pointers belong to the items just deleted. Left in place, a later
  // InsertAddedPanel or InsertAddedGroup would insert next to an item that is gone.
  m_pSelGroup = nullptr;
  m_hSelGroup = kNoTreeItem;
  m_pSelPanel = nullptr;
  m_hSelPanel = kNoTreeItem;
  m_nSelSection = 0;
  // May be null, with no document or no home group. The home root is still created then, with the
  // string table's title and null data.
  CDovDevice* home = doc_ ? doc_->FirstHomeGroup() : nullptr;
  m_hHomeRoot = tree_.InsertItem(kNoTreeItem, TreeInsert::AtLast(),
                                 home ? Cp1252ToUtf8(home->GetName()) : StringText(kStrHome), kImageHome, home);
  m_hDevicesRoot = tree_.InsertItem(kNoTreeItem, TreeInsert::AtLast(), StringText(kStrDevices), kImageDevices, nullptr);
  m_hMacroRoot = tree_.InsertItem(kNoTreeItem, TreeInsert::AtLast(), StringText(kStrMacroGroups), kImageMacroGroups, nullptr);
  // Without a document the three roots remain, empty.
  if (!doc_) return;
  // Only the first home group is shown: further home groups (the scroll groups) have no items.
  if (home) InsertGroupChildren(m_hHomeRoot, home, true);
  // Sections 1 and 2 are the same numbers that m_nSelSection and InsertAddedGroup use for devices
  // and macro groups.
  for (CDovDevice* group : doc_->Section(1)) InsertGroup(m_hDevicesRoot, TreeInsert::AtLast(), group, kImageDevice);
  for (CDovDevice* group : doc_->Section(2)) InsertGroup(m_hMacroRoot, TreeInsert::AtLast(), group, kImageMacroGroup);
}

void KVFTreeController::InsertAddedPanel(CDovPanel* panel) {
  // The panel goes under the selected group, so without one there is no place to show it.
  if (!panel || m_hSelGroup == kNoTreeItem) return;
  // The sender put the panel in front of the selected panel, or last when no panel is selected.
  TreeInsert where = TreeInsert::AtLast();
  if (m_pSelPanel && m_hSelPanel != kNoTreeItem) {
    // The tree inserts after an item, so "in front of" means after the previous sibling. With
    // Properties, A, B and B selected, the new panel follows A; with A selected it follows
    // Properties, which therefore stays first.
    const TreeItem previous = tree_.GetPrevSibling(m_hSelPanel);
    where = previous ? TreeInsert::AfterItem(previous) : TreeInsert::AtFirst();
  }
  tree_.InsertItem(m_hSelGroup, where, PanelText(panel), kImagePanel, panel);
}

void KVFTreeController::InsertAddedGroup(int section, CDovDevice* group) {
  if (!group) return;
  const TreeItem root = section == 1 ? m_hDevicesRoot : m_hMacroRoot;
  // In front of the selected group when it is of the same section, else last.
  TreeInsert where = TreeInsert::AtLast();
  // The section test matters because a selected macro group is no valid neighbour for a new
  // device, and the other way round. The first group has no previous sibling, so the new one then
  // goes to the front of the root.
  if (m_pSelGroup && m_hSelGroup != kNoTreeItem && IsGroupItem(m_hSelGroup) && m_nSelSection == section) {
    const TreeItem previous = tree_.GetPrevSibling(m_hSelGroup);
    where = previous ? TreeInsert::AfterItem(previous) : TreeInsert::AtFirst();
  }
  InsertGroup(root, where, group, section == 1 ? kImageDevice : kImageMacroGroup);
}

// The hint decides what object points to, and the casts are unchecked: a panel for
// kHintPanelAdded, a group for the two group hints. Rebuild ignores it.
void KVFTreeController::OnUpdate(int hint, void* object) {
  switch (hint) {
    case kHintRebuild: Rebuild(); return;
    case kHintPanelAdded: InsertAddedPanel(static_cast<CDovPanel*>(object)); break;
    case kHintDeviceAdded: InsertAddedGroup(1, static_cast<CDovDevice*>(object)); break;
    case kHintMacroAdded: InsertAddedGroup(2, static_cast<CDovDevice*>(object)); break;
    default: return;
  }
  tree_.Redraw();
}

// ---- Kinds ----

bool KVFTreeController::IsRoot(TreeItem item) const {
  // The first test keeps "no item" from matching a root handle that holds kNoTreeItem itself.
  return item != kNoTreeItem && (item == m_hHomeRoot || item == m_hDevicesRoot || item == m_hMacroRoot);
}

// True for devices and macro groups only. The home root also stands for a group but has no parent,
// so callers that mean it too must test for it separately.
bool KVFTreeController::IsGroupItem(TreeItem item) const {
  if (item == kNoTreeItem) return false;
  const TreeItem parent = tree_.GetParent(item);
  return parent != kNoTreeItem && (parent == m_hDevicesRoot || parent == m_hMacroRoot);
}

bool KVFTreeController::IsPropertiesItem(TreeItem item) const {
  if (item == kNoTreeItem) return false;
  const TreeItem parent = tree_.GetParent(item);
  if (parent == kNoTreeItem) return false;
  if (parent != m_hHomeRoot && !IsGroupItem(parent)) return false;
  // Position is the only mark of this item, so nothing may ever be inserted in front of it.
  return tree_.GetFirstChild(parent) == item;
}

// What remains once the roots (no parent), the groups (parent is the devices or macro root) and
// the properties items are ruled out: the later children of a group or of the home root.
bool KVFTreeController::IsPanelItem(TreeItem item) const {
  if (item == kNoTreeItem || IsPropertiesItem(item)) return false;
  const TreeItem parent = tree_.GetParent(item);
  return parent != kNoTreeItem && parent != m_hDevicesRoot && parent != m_hMacroRoot;
}

bool KVFTreeController::IsMovableItem(TreeItem item) const {
  return item != kNoTreeItem && tree_.GetParent(item) != kNoTreeItem && !IsPropertiesItem(item);
}

// ---- Selection ----

void KVFTreeController::OnSelChanged(TreeItem item) {
  // Cleared first, so a path that sets only part of the selection leaves the rest empty.
  // m_nSelSection is not cleared and means something only while m_pSelGroup is set.
  m_pSelGroup = nullptr;
  m_hSelGroup = kNoTreeItem;
  m_pSelPanel = nullptr;
  m_hSelPanel = kNoTreeItem;
  if (item == kNoTreeItem) return;
  if (IsGroupItem(item) || item == m_hHomeRoot) {
    m_hSelGroup = item;
    m_pSelGroup = static_cast<CDovDevice*>(tree_.GetItemData(item));
  } else if (item == m_hDevicesRoot || item == m_hMacroRoot) {
    // The devices and macro roots have no group of their own, so the home group stands in: a panel
    // added while one of them is selected lands under the home root.
    m_hSelGroup = m_hHomeRoot;
    m_pSelGroup = doc_ ? doc_->FirstHomeGroup() : nullptr;
  } else {
    const TreeItem parent = tree_.GetParent(item);
    if (parent != kNoTreeItem && (IsGroupItem(parent) || parent == m_hHomeRoot)) {
      m_hSelGroup = parent;
      m_pSelGroup = static_cast<CDovDevice*>(tree_.GetItemData(parent));
      // For the properties item this leaves a valid handle with a null m_pSelPanel.
      // InsertAddedPanel tests both and so appends the panel at the end.
      m_hSelPanel = item;
      m_pSelPanel = static_cast<CDovPanel*>(tree_.GetItemData(item));
    }
  }
  if (m_pSelGroup) {
    const TreeItem root = tree_.GetParent(m_hSelGroup);
    // The home root has no parent and matches neither root, which gives section 0.
    m_nSelSection = root == m_hDevicesRoot ? 1 : root == m_hMacroRoot ? 2 : 0;
  }
}

TreeActivation KVFTreeController::ActivationFor(TreeItem item) const {
  TreeActivation a;
  if (item == kNoTreeItem) return a;
  if (IsPropertiesItem(item)) {
    // The item's parent is its group and the grandparent the section root. For the home root's
    // properties item there is no grandparent, so the kind is 0.
    const TreeItem root = tree_.GetParent(tree_.GetParent(item));
    a.kind = TreeActivation::Properties;
    a.propertiesKind = root == m_hDevicesRoot && root != kNoTreeItem ? 1 : root == m_hMacroRoot && root != kNoTreeItem ? 2 : 0;
    return a;
  }
  if (IsPanelItem(item) && tree_.GetItemData(item)) a.kind = TreeActivation::OpenPanel;
  return a;
}

KVFTreeController::PasteOffers KVFTreeController::PasteOffersFor(TreeItem item, bool holdsGroup,
                                                                bool holdsPanel) const {
  PasteOffers offers;
  if (item == kNoTreeItem) return offers;
  const bool groupsRoot = item == m_hDevicesRoot || item == m_hMacroRoot;
  offers.group = holdsGroup && (groupsRoot || IsGroupItem(item));
  // An item under a group (a panel, the properties item) stands for its group.
  const TreeItem parent = tree_.GetParent(item);
  const bool underGroup = parent != kNoTreeItem && (IsGroupItem(parent) || parent == m_hHomeRoot);
  // The devices and macro roots accept a panel only when a home group exists, because selecting
  // them selects that group.
  const bool intoGroup = item == m_hHomeRoot || IsGroupItem(item) || underGroup ||
                         (groupsRoot && doc_ && doc_->FirstHomeGroup());
  offers.panel = holdsPanel && intoGroup;
  return offers;
}

// In a context menu kCmdPaste takes its meaning from the clicked item; here each one becomes a
// command that names its target. Menu 201 gets kCmdPasteDevice, 170 kCmdPasteMacroGroup and 154
// kCmdPastePanel, while the labels stay as they are.
ContextMenu MenuBarEntries(int menuId) {
  ContextMenu m = ContextMenuResource(menuId);
  const bool device = menuId == 201 || menuId == 202;
  const bool macro = menuId == 170;
  for (MenuEntry& e : m.entries) {
    if (e.command != kCmdPaste) continue;
    e.command = device ? kCmdPasteDevice : macro ? kCmdPasteMacroGroup : kCmdPastePanel;
  }
  return m;
}

// No value means that no menu opens: during label editing and on a properties item. The tests run
// from special items to general ones, so whatever reaches the end is treated as a panel.
std::optional<ContextMenu> KVFTreeController::ContextMenuFor(TreeItem selected, const ContextMenuState& state) const {
  if (state.editingLabel) return std::nullopt;
  if (selected == kNoTreeItem) return ContextMenuResource(197);
  if (IsPropertiesItem(selected)) return std::nullopt;

  const PasteOffers offers = PasteOffersFor(selected, state.clipboardHoldsGroup, state.clipboardHoldsPanel);
  if (selected == m_hDevicesRoot) {
    ContextMenu m = ContextMenuResource(state.developer ? 203 : 204);
    Gray(&m, kCmdPaste, !offers.group);
    return m;
  }
  if (selected == m_hMacroRoot) {
    ContextMenu m = ContextMenuResource(192);
    Gray(&m, kCmdPaste, !offers.group);
    return m;
  }
  if (selected == m_hHomeRoot) {
    ContextMenu m = ContextMenuResource(189);
    Gray(&m, kCmdPastePanel, !offers.panel);
    return m;
  }
  if (IsGroupItem(selected)) {
    const bool device = tree_.GetParent(selected) == m_hDevicesRoot;
    ContextMenu m = ContextMenuResource(device ? (state.developer ? 201 : 202) : 170);
    const auto* group = static_cast<const CDovDevice*>(tree_.GetItemData(selected));
    Gray(&m, kCmdPaste, !offers.group);
    Gray(&m, kCmdPastePanel, !offers.panel);
    // Siblings of a group are all groups, so having no neighbour is enough to rule out a move.
    Gray(&m, kCmdMoveUp, tree_.GetPrevSibling(selected) == kNoTreeItem);
    Gray(&m, kCmdMoveDown, tree_.GetNextSibling(selected) == kNoTreeItem);
    if (group) {
      Check(&m, kCmdIsTemplate, group->IsTemplate());
      // Only menu 201 has this entry; for the others the call finds nothing to tick.
      Check(&m, kCmdNeedsProgramming, state.usesUDBDatabase && group->NeedsProgramming());
      Check(&m, device ? kCmdDeviceHasSeparator : kCmdGroupHasSeparator, group->HasSeparator());
      Check(&m, kCmdIsReadOnly, group->IsReadOnly());
    }
    Remove(&m, kCmdIsTimerGroupCommand);
    return m;
  }
  // A panel.
  ContextMenu m = ContextMenuResource(154);
  const auto* panel = static_cast<const CDovPanel*>(tree_.GetItemData(selected));
  Check(&m, kCmdIsHidden, panel && panel->IsHidden());
  // In the panel menu kCmdPaste pastes a panel, so it follows offers.panel, not offers.group as in
  // the group menus.
  Gray(&m, kCmdPaste, !offers.panel);
  const TreeItem previous = tree_.GetPrevSibling(selected);
  // The first panel has the properties item above it, not nothing, and must not move past it.
  Gray(&m, kCmdMoveUp, previous == kNoTreeItem || IsPropertiesItem(previous));
  Gray(&m, kCmdMoveDown, tree_.GetNextSibling(selected) == kNoTreeItem);
  return m;
}

// Expects single-byte text, as it counts bytes as characters. Symbols count at the maximum width
// and the rest at the average, and the result never falls below right. With 2 symbols, 5 others,
// widths 20 and 8 and left 10, the estimate is 40 + 40 + 10 + 3 = 93; a right of 80 gives 93, one
// of 100 stays 100.
int EstimateItemTextRight(const std::string& cp1252Text, int maxCharWidth, int averageCharWidth, int left, int right) {
  int symbols = 0, others = 0;
  for (unsigned char c : cp1252Text) {
    if (IsDeviceSymbolCharacter(c)) ++symbols;
    else ++others;
  }
  const int estimate = symbols * maxCharWidth + others * averageCharWidth + left + 3;
  return std::max(right, estimate);
}

}  // namespace kestro::app
