#pragma once
// The configuration tree without its control: which items the tree holds (three roots, groups with
// their properties item and panels), how update hints insert them, what a selection means, the kinds
// of items, what a double click or Enter does, and the context menu of each kind with the entries it
// grays and checks. The view (gui/kvf_doc.h) supplies the control through ITreeControl.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestro {
class CDovDevice;
class CDovPanel;
}  // namespace kestro

namespace kestro::app {

class KVFDocument;

// An item of the control; 0 is no item.
using TreeItem = uintptr_t;
constexpr TreeItem kNoTreeItem = 0;

// Where an item is inserted among its siblings.
struct TreeInsert {
  enum Kind { First, Last, After } kind = Last;
  TreeItem after = kNoTreeItem;
  static TreeInsert AtFirst() { return {First, kNoTreeItem}; }
  static TreeInsert AtLast() { return {Last, kNoTreeItem}; }
  static TreeInsert AfterItem(TreeItem item) { return {After, item}; }
};

// The tree control as the controller uses it. Texts are UTF-8. Root items have parent 0.
class ITreeControl {
 public:
  virtual ~ITreeControl() = default;
  virtual void DeleteAllItems() = 0;
  virtual TreeItem InsertItem(TreeItem parent, TreeInsert where, const std::string& text, int image, void* data) = 0;
  virtual void DeleteItem(TreeItem item) = 0;
  virtual TreeItem GetParent(TreeItem item) const = 0;
  virtual TreeItem GetFirstChild(TreeItem item) const = 0;
  virtual TreeItem GetNextSibling(TreeItem item) const = 0;
  virtual TreeItem GetPrevSibling(TreeItem item) const = 0;
  virtual void* GetItemData(TreeItem item) const = 0;
  virtual std::string GetItemText(TreeItem item) const = 0;
  virtual void SetItemText(TreeItem item, const std::string& text) = 0;
  virtual TreeItem GetSelection() const = 0;
  virtual void SelectItem(TreeItem item) = 0;
  virtual void Redraw() = 0;
};

// Images of the tree's image list.
enum TreeImage : int {
  kImageHome = 0, kImageDevice = 1, kImageMacroGroup = 2, kImagePanel = 3, kImageProperties = 4,
  kImageDevices = 5, kImageMacroGroups = 6, kTreeImageCount = 7,
};

// Command ids of the tree's commands and context menus.
enum TreeCommand : int {
  kCmdCut = 57635,
  kCmdCopy = 57634,
  kCmdPaste = 57637,
  kCmdPastePanel = 32830,
  kCmdDelete = 32840,
  kCmdMoveUp = 32831,
  kCmdMoveDown = 32832,
  kCmdRename = 32804,
  kCmdAddPanelToGroup = 32797,
  kCmdAddDevice = 32818,
  kCmdAddMacroGroup = 32819,
  kCmdOpenPanelContext = 32799,
  kCmdIsTemplate = 32852,
  kCmdIsReadOnly = 32886,
  kCmdDeviceHasSeparator = 32853,
  kCmdGroupHasSeparator = 32906,
  kCmdIsTimerGroupCommand = 32969,
  kCmdNeedsProgramming = 32971,
  kCmdIsHidden = 32967,
  kCmdProperties = 32887,
};

// One entry of a context menu (command 0: a separator).
struct MenuEntry {
  int command = 0;
  std::string label;
  bool enabled = true;
  bool checked = false;
  bool checkable = false;
};

struct ContextMenu {
  int menuId = 0;  // the resource the menu comes from
  std::vector<MenuEntry> entries;
  const MenuEntry* Find(int command) const;
};

// The menu resources as they are stored (nothing grayed or checked yet).
ContextMenu ContextMenuResource(int menuId);

// What the context menu depends on besides the tree.
struct ContextMenuState {
  bool editingLabel = false;
  bool developer = false;
  bool clipboardHoldsGroup = false;
  bool clipboardHoldsPanel = false;
  bool usesUDBDatabase = false;  // the current model has the universal code database
};

// What a double click or Enter on an item does.
struct TreeActivation {
  enum Kind { None, Properties, OpenPanel } kind = None;
  int propertiesKind = 0;  // 0 system, 1 device, 2 macro group
};

class KVFTreeController {
 public:
  explicit KVFTreeController(ITreeControl& tree) : tree_(tree) {}

  void SetDocument(KVFDocument* document) { doc_ = document; }
  KVFDocument* GetDocument() const { return doc_; }

  // Update hints (kestro/app/kvf_document.h): 0 rebuild, 1 panel, 2 device, 3 macro group.
  void OnUpdate(int hint, void* object);
  void Rebuild();
  // Selection bookkeeping on every change of the selected item.
  void OnSelChanged(TreeItem item);

  // ---- Item kinds ----
  bool IsRoot(TreeItem item) const;
  bool IsGroupItem(TreeItem item) const;
  bool IsPropertiesItem(TreeItem item) const;
  bool IsPanelItem(TreeItem item) const;
  bool IsMovableItem(TreeItem item) const;

  TreeActivation ActivationFor(TreeItem item) const;
  // The context menu for the selected item, grayed and checked; nothing when none is shown.
  std::optional<ContextMenu> ContextMenuFor(TreeItem selected, const ContextMenuState& state) const;

  // ---- Selection ----
  TreeItem homeRoot() const { return m_hHomeRoot; }
  TreeItem devicesRoot() const { return m_hDevicesRoot; }
  TreeItem macroRoot() const { return m_hMacroRoot; }
  CDovDevice* selectedGroup() const { return m_pSelGroup; }
  TreeItem selectedGroupItem() const { return m_hSelGroup; }
  int selectedSection() const { return m_nSelSection; }
  CDovPanel* selectedPanel() const { return m_pSelPanel; }
  TreeItem selectedPanelItem() const { return m_hSelPanel; }

  // The texts the tree shows.
  static std::string GroupText(const CDovDevice* group);
  static std::string PanelText(const CDovPanel* panel);

 private:
  // Inserts a group's item with its properties item and panel items.
  TreeItem InsertGroup(TreeItem root, TreeInsert where, CDovDevice* group, int image);
  void InsertGroupChildren(TreeItem groupItem, CDovDevice* group, bool home);
  void InsertAddedGroup(int section, CDovDevice* group);
  void InsertAddedPanel(CDovPanel* panel);

  ITreeControl& tree_;
  KVFDocument* doc_ = nullptr;
  TreeItem m_hHomeRoot = kNoTreeItem, m_hDevicesRoot = kNoTreeItem, m_hMacroRoot = kNoTreeItem;
  CDovDevice* m_pSelGroup = nullptr;
  TreeItem m_hSelGroup = kNoTreeItem;
  int m_nSelSection = 0;
  CDovPanel* m_pSelPanel = nullptr;
  TreeItem m_hSelPanel = kNoTreeItem;
};

// The right edge of an item's text as the select-target tree paints it: device symbol characters
// (the bytes of the name-entry pages 2 and 3) count as the font's widest character, the others as
// its average one; the edge is never moved left.
int EstimateItemTextRight(const std::string& cp1252Text, int maxCharWidth, int averageCharWidth, int left, int right);

}  // namespace kestro::app
