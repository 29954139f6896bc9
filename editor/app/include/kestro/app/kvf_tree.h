#pragma once
// The configuration tree without its control: which items the tree holds (three roots, groups with
// their properties item and panels), how update hints insert them, what a selection means, the kinds
// of items, what a double click or Enter does, and the context menu of each kind with the entries it
// grays and checks. The view (gui/kvf_doc.h) supplies the control through ITreeControl.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestro/model/undo_buffer.h"

namespace kestro {
class CDovBitmap;
class CDovDevice;
class CDovPanel;
}  // namespace kestro

namespace kestro::app {

class IPanelOpener;
class InternalClipboard;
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
  virtual bool IsExpanded(TreeItem item) const = 0;
  virtual void Expand(TreeItem item) = 0;
  virtual void Collapse(TreeItem item) = 0;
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
  kCmdOpenPanelMenu = 32854,
  kCmdEditUndo = 57643,
  kCmdIsTemplate = 32852,
  kCmdIsReadOnly = 32886,
  kCmdDeviceHasSeparator = 32853,
  kCmdGroupHasSeparator = 32906,
  kCmdIsTimerGroupCommand = 32969,
  kCmdNeedsProgramming = 32971,
  kCmdIsHidden = 32967,
  kCmdProperties = 32887,
  // The menu bar's Paste of a group: its Device and Macro Group menus each paste only what the
  // selected item's context menu pastes under the same name.
  kCmdPasteDevice = 33121,
  kCmdPasteMacroGroup = 33122,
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
// The entries of a context menu resource as the menu bar's object menu of its kind shows them:
// its Paste (the one command of every context menu's paste of the selection's own kind) becomes the
// menu's own Paste Device, Paste Macro Group or Paste Panel, each offered by the rule of that name
// in the context menus, whatever item is selected.
ContextMenu MenuBarEntries(int menuId);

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

// The state of a command for the selected item, as the menus show it.
struct CommandState {
  bool enabled = false;
  bool checked = false;
  bool unchanged = false;  // the rule leaves the command as it was
};

// Strings of the editing commands.
enum TreeEditString : unsigned {
  kStrRenameHome = 32790,
  kStrRenameDevice = 32791,
  kStrRenameMacroGroup = 32792,
  kStrRenamePanel = 32793,
  kStrNewDevice = 32815,
  kStrNewMacroGroup = 32816,
};

// The controller keeps the tree in step with the document and carries the editing commands; the
// undo buffer works on the tree through it (IUndoTree) while it is the buffer's tree.
class KVFTreeController : private IUndoTree {
 public:
  explicit KVFTreeController(ITreeControl& tree) : tree_(tree) {}
  ~KVFTreeController() override;
  KVFTreeController(const KVFTreeController&) = delete;
  KVFTreeController& operator=(const KVFTreeController&) = delete;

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
  // The item is (still) one of the tree's items.
  bool HasItem(TreeItem item) const;

  TreeActivation ActivationFor(TreeItem item) const;
  // The context menu for the selected item, grayed and checked; nothing when none is shown.
  std::optional<ContextMenu> ContextMenuFor(TreeItem selected, const ContextMenuState& state) const;
  // The one rule for the paste entries of every menu (context menus, the object menus, Edit): what
  // the clipboard can be pasted onto `item` as. A group goes onto the DEVICES or MACRO GROUPS root
  // or a group while the clipboard holds a group; a panel into a group (the home root, a group, a
  // panel's group; the roots of groups stand for the first home group) while it holds a panel.
  struct PasteOffers {
    bool group = false;
    bool panel = false;
  };
  PasteOffers PasteOffersFor(TreeItem item, bool holdsGroup, bool holdsPanel) const;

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

  // ---- Editing (tree_edit.cpp) ----
  // What the editing commands use (any may be null); the controller becomes the undo buffer's tree.
  void SetEditServices(CUndoBuffer* undo, InternalClipboard* clipboard, IPanelOpener* opener);
  // The update rule of a tree command for the selected item; `editingLabel`: a label is being
  // edited in place.
  CommandState UpdateCommand(int command, bool editingLabel) const;
  // Runs a tree command on the selected item; false for an id that is not one. Commands whose
  // preconditions do not hold do nothing. Rename and Properties are the view's (dialogs).
  bool Execute(int command);

  void OnEditCut();
  void OnEditCopy();
  void OnEditPaste();
  void OnDelete();
  void OnMoveUp();
  void OnMoveDown();
  void OnEditUndo();
  void OnAddPanel();
  void OnAddDevice();
  void OnAddMacroGroup();
  void OnOpenPanel();
  // Is Template, Is Read Only, the two Has Separator commands, Is TimerGroup, Needs Programming and
  // Is Hidden.
  void ToggleFlag(int command);

  // Rename through the name-entry dialog: what the dialog shows for an item (nothing: the item is not
  // renamed), and the new name (Windows-1252) on OK.
  struct RenameRequest {
    unsigned captionId = 0;
    std::string name;
  };
  std::optional<RenameRequest> RenameRequestFor(TreeItem item) const;
  void ApplyRename(TreeItem item, const std::string& name);

  // Every use of `oldBitmap` (or of a bitmap equal to it) in the configuration's panels becomes
  // `newBitmap`; every open panel window is closed. True when something was replaced.
  bool ReplaceBitmap(const CDovBitmap* oldBitmap, CDovBitmap* newBitmap);

  // Dragging panels and groups: BeginDrag selects the item and, for a movable one, records the move
  // and returns true. EndDrag drops on a valid target (the new item) or, without one, forgets the
  // record and changes nothing (0).
  bool BeginDrag(TreeItem item);
  bool ValidDropTarget(TreeItem target) const;
  TreeItem EndDrag(TreeItem target);
  TreeItem draggedItem() const { return m_hDragItem; }

 private:
  // ---- IUndoTree ----
  UndoTreeItem GetRoot(int index) const override;
  UndoTreeItem GetSelection() const override { return tree_.GetSelection(); }
  void SelectItem(UndoTreeItem item) override { Select(item); }
  UndoTreeItem GetParent(UndoTreeItem item) const override { return tree_.GetParent(item); }
  UndoTreeItem GetFirstChild(UndoTreeItem item) const override { return tree_.GetFirstChild(item); }
  UndoTreeItem GetNextSibling(UndoTreeItem item) const override { return tree_.GetNextSibling(item); }
  UndoTreeItem GetPrevSibling(UndoTreeItem item) const override { return tree_.GetPrevSibling(item); }
  void* GetItemData(UndoTreeItem item) const override { return tree_.GetItemData(item); }
  void DeleteItem(UndoTreeItem item) override;
  void Collapse(UndoTreeItem item) override { tree_.Collapse(item); }
  void RefreshItemText(UndoTreeItem item) override;
  UndoTreeItem GetCurrentGroupItem() const override { return m_hSelGroup; }
  void AddGroup(int section, CDovDevice* group) override;
  void RemoveGroup(int section, CDovDevice* group) override;
  void MoveGroup(int section, CDovDevice* group, CDovDevice* next, int targetSection) override;
  void UpdateViews(int hint, void* object) override;
  void MarkModified() override;
  void UpdatePanelTitle(CDovPanel* panel) override;

  // Selects the item and takes the selection over.
  void Select(TreeItem item);
  // The text an item shows for its data (the home root its group's name).
  std::string ItemText(TreeItem item) const;
  int RootSection(TreeItem root) const;
  // Moves an item with its children to a new place (`parent`, `where`); the new item.
  TreeItem ReinsertItem(TreeItem item, TreeItem parent, TreeInsert where);
  void CopyChildItems(TreeItem from, TreeItem to);
  void CopySelection();
  void RemoveSelection();
  void Move(bool down);
  void AddGroupCommand(int section);
  CDovPanel* ClonePanelFromClipboard() const;

  CUndoBuffer* undo_ = nullptr;
  InternalClipboard* clipboard_ = nullptr;
  IPanelOpener* opener_ = nullptr;
  TreeItem m_hDragItem = kNoTreeItem;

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
