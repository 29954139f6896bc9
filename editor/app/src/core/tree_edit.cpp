// The configuration tree's editing commands: clipboard, delete, move, rename, add, flag toggles,
// undo, bitmap replacement and dragging. Each command changes the model through the document,
// keeps the tree in step without a rebuild and records its undo step.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "kestro/app/clipboard.h"
#include "kestro/app/kvf_document.h"
#include "kestro/app/kvf_tree.h"
#include "kestro/app/panel_opener.h"
#include "kestro/common/cp1252.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/undo_buffer.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

namespace {

// Turns menu commands and finished drags into changes of the document model and matching changes
// of the tree items, whose item data point at the model objects. UpdateCommand works out what is
// enabled, Execute dispatches, and the handlers work on the selected item and the cached
// m_pSelGroup, m_pSelPanel and m_nSelSection. Sections are numbered 1 for the devices root and 2
// for the macro root, with 0 for anything else. Cut, delete, move and rename record their undo
// step before the change, paste and add after it. Moving an item gives it a new handle, which has
// to reach the selection and the undo buffer.
IPanelOpener* g_opener = nullptr;

// A missing bitmap matches nothing. The pointer comparison comes first, so IsEqual runs only for
// two different objects, and a separate copy with equal content counts as the same bitmap.
bool SameBitmap(const CDovBitmap* bitmap, const CDovBitmap* wanted) {
  return bitmap && (bitmap == wanted || bitmap->IsEqual(wanted));
}

// Replaces the bitmap in a button, which takes the picture's size.
bool ReplaceInButton(CDovButton* button, const CDovBitmap* oldBitmap, CDovBitmap* newBitmap) {
  bool replaced = false;
  // Visits the four pictures of a button, one for each mix of active and selected. Only the
  // matching ones change, so a button that uses the old bitmap for two states keeps its other two
  // pictures.
  for (bool active : {false, true}) {
    for (bool selected : {false, true}) {
      if (!SameBitmap(button->GetBitmap(active, selected), oldBitmap)) continue;
      button->SetBitmap(active, selected, newBitmap);
      button->SetSize(newBitmap->GetWidth(), newBitmap->GetHeight());
      replaced = true;
    }
  }
  return replaced;
}

// Replaces the bitmap in an element of a panel (`top`) or of a frame of a panel. A frame that holds
// nothing takes the new background and the picture's size, as far as `roomWidth` x `roomHeight`
// (what its frame has right of and below it) reach. A frame that holds elements keeps its background
// and size, so that what it holds stays inside it; of a panel's frame the buttons and frames it holds
// are visited, of a frame inside a frame nothing more.
bool ReplaceInElement(CDovItem* element, const CDovBitmap* oldBitmap, CDovBitmap* newBitmap, bool top,
                      int32_t roomWidth, int32_t roomHeight) {
  if (element->GetKind() == kItemButton)
    return ReplaceInButton(static_cast<CDovButton*>(element), oldBitmap, newBitmap);
  auto* frame = static_cast<CDovFrame*>(element);
  if (frame->GetChildCount() == 0) {
    if (!SameBitmap(frame->GetBackground(), oldBitmap)) return false;
    frame->SetBackground(newBitmap);
    // Cuts the size down to the room left in the surrounding frame. With a picture 200 wide and a
    // frame at x = 250 inside one 400 wide, the room is 400 - 250 = 150, so the frame becomes 150
    // wide. For elements directly on a panel the room is INT32_MAX and the picture's size is taken
    // whole.
    frame->SetSize(std::min(newBitmap->GetWidth(), roomWidth), std::min(newBitmap->GetHeight(), roomHeight));
    return true;
  }
  if (!top) return false;
  bool replaced = false;
  for (int z = 0; z < frame->GetChildCount(); ++z) {
    const int slot = frame->GetChildSlot(z);
    if (CDovItem* child = frame->GetChild(slot)) {
      // The call stands left of the || on purpose: with `replaced` first, the short circuit would
      // skip the remaining children after the first hit.
      replaced = ReplaceInElement(child, oldBitmap, newBitmap, false, frame->GetWidth() - frame->GetChildX(slot),
                                  frame->GetHeight() - frame->GetChildY(slot)) ||
                 replaced;
    }
  }
  return replaced;
}

}  // namespace

// This opener is separate from opener_, which SetEditServices supplies and which the commands
// below use.
void SetPanelOpener(IPanelOpener* opener) { g_opener = opener; }
IPanelOpener* PanelOpener() { return g_opener; }

// The undo buffer can outlive the tree, so it must not keep a pointer to it. The check against
// `this` leaves a buffer alone that has meanwhile been given another tree.
KVFTreeController::~KVFTreeController() {
  if (undo_ && undo_->GetTree() == this) {
    undo_->OnTreeRebuilt();
    undo_->SetTree(nullptr);
  }
}

void KVFTreeController::SetEditServices(CUndoBuffer* undo, InternalClipboard* clipboard, IPanelOpener* opener) {
  // Detaches the buffer used so far, but only when it is really being exchanged and still points
  // here. Passing the same buffer again just sets the tree once more.
  if (undo_ && undo_ != undo && undo_->GetTree() == this) undo_->SetTree(nullptr);
  undo_ = undo;
  clipboard_ = clipboard;
  opener_ = opener;
  if (undo_) undo_->SetTree(this);
}

// ---- IUndoTree ----

UndoTreeItem KVFTreeController::GetRoot(int index) const {
  // The index follows the section numbers RootSection gives: 0 home, 1 devices, 2 macro groups.
  switch (index) {
    case 0: return m_hHomeRoot;
    case 1: return m_hDevicesRoot;
    case 2: return m_hMacroRoot;
    default: return kNoTreeItem;
  }
}

void KVFTreeController::DeleteItem(UndoTreeItem item) {
  if (item == kNoTreeItem) return;
  tree_.DeleteItem(item);
  // Deleting an item can change the selection, so the new one is passed on at once; otherwise the
  // cached group and panel could still refer to what has just been removed.
  OnSelChanged(tree_.GetSelection());
}

void KVFTreeController::RefreshItemText(UndoTreeItem item) {
  if (item != kNoTreeItem) tree_.SetItemText(item, ItemText(item));
}

// Takes ownership of the group: the document receives it, and without a document it is deleted
// here, so the caller must not use it afterwards in that case.
void KVFTreeController::AddGroup(int section, CDovDevice* group) {
  if (doc_) doc_->AddItem(section, group);
  else delete group;
}

void KVFTreeController::RemoveGroup(int section, CDovDevice* group) {
  if (doc_) doc_->RemoveItem(section, group);
}

void KVFTreeController::MoveGroup(int section, CDovDevice* group, CDovDevice* next, int targetSection) {
  if (doc_) doc_->MoveItem(section, group, next, targetSection);
}

void KVFTreeController::UpdateViews(int hint, void* object) {
  if (doc_) doc_->UpdateViews(hint, object);
}

void KVFTreeController::MarkModified() {
  if (doc_) doc_->MarkModified(true);
}

void KVFTreeController::UpdatePanelTitle(CDovPanel* panel) {
  // Only a panel with an open window has a title to refresh, so callers may pass closed panels or
  // null.
  if (opener_ && panel && panel->GetFrameWnd()) opener_->UpdatePanelTitle(panel);
}

// ---- Helpers ----

void KVFTreeController::Select(TreeItem item) {
  tree_.SelectItem(item);
  OnSelChanged(tree_.GetSelection());
}

// Builds the text from the model object behind the item, so it reflects the present name and
// flags. The home root is tested first because it shows its plain name, converted from code page
// 1252 to UTF-8. Items without data, and those that are neither home, group nor panel, keep the
// text they have.
std::string KVFTreeController::ItemText(TreeItem item) const {
  void* data = tree_.GetItemData(item);
  if (!data) return tree_.GetItemText(item);
  if (item == m_hHomeRoot) return Cp1252ToUtf8(static_cast<CDovDevice*>(data)->GetName());
  if (IsGroupItem(item)) return GroupText(static_cast<CDovDevice*>(data));
  if (IsPanelItem(item)) return PanelText(static_cast<CDovPanel*>(data));
  return tree_.GetItemText(item);
}

bool KVFTreeController::HasItem(TreeItem item) const {
  if (item == kNoTreeItem) return false;
  // Depth first from the roots: the tree is small and its handles may not be asked once gone.
  std::vector<TreeItem> pending;
  for (TreeItem r = tree_.GetFirstChild(kNoTreeItem); r != kNoTreeItem; r = tree_.GetNextSibling(r)) pending.push_back(r);
  while (!pending.empty()) {
    const TreeItem i = pending.back();
    pending.pop_back();
    if (i == item) return true;
    for (TreeItem c = tree_.GetFirstChild(i); c != kNoTreeItem; c = tree_.GetNextSibling(c)) pending.push_back(c);
  }
  return false;
}

// Returns 0 not only for the home root but for every item that is not one of the other two roots.
// Callers use that 0 to mean "no section", so pass a root here, or the parent of a group.
int KVFTreeController::RootSection(TreeItem root) const {
  if (root == kNoTreeItem) return 0;
  return root == m_hDevicesRoot ? 1 : root == m_hMacroRoot ? 2 : 0;
}

// Copies the whole subtree below `from`, in order. Only the item data pointer is copied, so until
// the old items are deleted two tree items refer to the same model object.
void KVFTreeController::CopyChildItems(TreeItem from, TreeItem to) {
  for (TreeItem c = tree_.GetFirstChild(from); c != kNoTreeItem; c = tree_.GetNextSibling(c)) {
    const int image = IsPropertiesItem(c) ? kImageProperties : kImagePanel;
    const TreeItem copy = tree_.InsertItem(to, TreeInsert::AtLast(), tree_.GetItemText(c), image, tree_.GetItemData(c));
    CopyChildItems(c, copy);
  }
}

// Moves an item by inserting a copy with its subtree and then deleting the original. The old
// handles of the item and its children are dead afterwards, so callers must go on with the
// returned one. The copy has to come first: its text, data and children are read from the
// original, and `where` may name the original itself. The image follows from the parent: device or
// macro group below those roots, panel elsewhere.
TreeItem KVFTreeController::ReinsertItem(TreeItem item, TreeItem parent, TreeInsert where) {
  int image = kImagePanel;
  if (const int section = RootSection(parent)) image = section == 1 ? kImageDevice : kImageMacroGroup;
  const TreeItem copy = tree_.InsertItem(parent, where, tree_.GetItemText(item), image, tree_.GetItemData(item));
  CopyChildItems(item, copy);
  tree_.DeleteItem(item);
  return copy;
}

// Returns null when the clipboard holds no panel. Otherwise the caller gets a reference of its own
// and has to release it.
CDovPanel* KVFTreeController::ClonePanelFromClipboard() const {
  if (!clipboard_ || !clipboard_->IsClipboardKind(InternalClipboard::kPanel)) return nullptr;
  auto* panel = static_cast<CDovPanel*>(clipboard_->CloneClipboardItem());
  if (panel) panel->AddRef();
  return panel;
}

void KVFTreeController::CopySelection() {
  if (!clipboard_) return;
  const TreeItem s = tree_.GetSelection();
  if (IsGroupItem(s)) clipboard_->SetClipboardGroup(static_cast<CDovDevice*>(tree_.GetItemData(s)));
  else if (IsPanelItem(s)) clipboard_->SetClipboardItem(static_cast<CDovPanel*>(tree_.GetItemData(s)));
}

// The removed panel or group lives on in the undo record (when one holds it): its windows close now.
void KVFTreeController::RemoveSelection() {
  const TreeItem s = tree_.GetSelection();
  if (IsPanelItem(s)) {
    if (m_pSelGroup && m_pSelPanel) {
      // The window is closed while the panel is still in its group; after RemovePanel the panel
      // may have lost its last reference.
      if (opener_ && m_pSelPanel->GetFrameWnd()) opener_->ClosePanel(m_pSelPanel);
      m_pSelGroup->RemovePanel(m_pSelPanel);
    }
  } else if (IsGroupItem(s)) {
    if (doc_ && m_pSelGroup) {
      if (opener_)
        for (CDovPanel* panel : m_pSelGroup->Panels())
          if (panel->GetFrameWnd()) opener_->ClosePanel(panel);
      // DetachItem hands the group over to this function. The undo buffer takes it from here;
      // without a buffer the group is destroyed at the end of this block.
      std::unique_ptr<CDovDevice> removed = doc_->DetachItem(m_nSelSection, m_pSelGroup);
      if (undo_) undo_->KeepRemovedGroup(std::move(removed));
    }
  } else {
    return;
  }
  // The tree item goes last, since everything above still relies on the selection it stands for.
  DeleteItem(s);
}

// ---- Commands ----

CommandState KVFTreeController::UpdateCommand(int command, bool editingLabel) const {
  CommandState st;
  const TreeItem s = tree_.GetSelection();
  const bool movable = IsMovableItem(s);
  const bool device = IsGroupItem(s) && tree_.GetParent(s) == m_hDevicesRoot;
  const bool macro = IsGroupItem(s) && tree_.GetParent(s) == m_hMacroRoot;
  const CDovDevice* group = m_pSelGroup;
  switch (command) {
    case kCmdCut:
    case kCmdCopy:
    case kCmdDelete: st.enabled = movable; break;
    case kCmdPaste:
    case kCmdPastePanel: {
      // Both paste commands share one rule. With a group on the clipboard, Paste can be enabled
      // while Paste Panel stays disabled; with a panel, both follow offers.panel.
      const PasteOffers offers =
          PasteOffersFor(s, clipboard_ && clipboard_->IsClipboardKind(InternalClipboard::kGroup),
                         clipboard_ && clipboard_->IsClipboardKind(InternalClipboard::kPanel));
      // Paste takes whatever the clipboard holds; Paste Panel only a panel.
      st.enabled = offers.panel || (command == kCmdPaste && offers.group);
      break;
    }
    case kCmdPasteDevice:
    case kCmdPasteMacroGroup: {
      // A copied group, onto the DEVICES (MACRO GROUPS) root or one of its groups: where the context
      // menu says Paste Device (Paste Macro Group).
      const TreeItem root = command == kCmdPasteDevice ? m_hDevicesRoot : m_hMacroRoot;
      // The comparison with kNoTreeItem matters for a root that does not exist: without it, a
      // selected top-level item, whose parent is also kNoTreeItem, would pass as lying in the
      // section.
      const bool inSection = s != kNoTreeItem && root != kNoTreeItem && (s == root || tree_.GetParent(s) == root);
      st.enabled = inSection && PasteOffersFor(s, clipboard_ && clipboard_->IsClipboardKind(InternalClipboard::kGroup),
                                               false)
                                    .group;
      break;
    }
    case kCmdMoveUp: {
      if (editingLabel || s == kNoTreeItem || IsRoot(s)) break;
      const TreeItem previous = tree_.GetPrevSibling(s);
      // A Properties item keeps its place at the front, so the item right behind it cannot move up
      // any further.
      st.enabled = previous != kNoTreeItem && !IsPropertiesItem(previous);
      break;
    }
    case kCmdMoveDown:
      st.enabled = !editingLabel && s != kNoTreeItem && !IsRoot(s) && !IsPropertiesItem(s) &&
                   tree_.GetNextSibling(s) != kNoTreeItem;
      break;
    case kCmdRename:
      // The home root may be renamed, unlike the other two roots, whose captions are fixed.
      st.enabled = !editingLabel && s != kNoTreeItem && s != m_hDevicesRoot && s != m_hMacroRoot && !IsPropertiesItem(s);
      break;
    case kCmdEditUndo: st.enabled = !editingLabel && undo_ && undo_->CanUndo(); break;
    case kCmdAddPanelToGroup:
      // `unchanged` tells the caller to leave the command's present state as it is, which differs
      // from disabling it.
      if (s == kNoTreeItem) st.unchanged = true;
      else st.enabled = s == m_hSelGroup && m_pSelGroup && !IsPropertiesItem(s);
      break;
    case kCmdOpenPanelContext: st.enabled = IsPanelItem(s); break;
    case kCmdOpenPanelMenu:
      if (s == kNoTreeItem) st.unchanged = true;
      else st.enabled = IsPanelItem(s);
      break;
    case kCmdAddDevice:
    case kCmdAddMacroGroup: st.enabled = doc_ != nullptr; break;
    case kCmdIsTemplate:
      st.enabled = device;
      // The check mark is worked out independently of `enabled`, so a disabled command can still
      // show the flag of the selected group.
      st.checked = group && group->IsTemplate();
      break;
    case kCmdIsReadOnly:
      st.enabled = device;
      st.checked = group && group->IsReadOnly();
      break;
    case kCmdDeviceHasSeparator:
      st.enabled = device;
      st.checked = group && group->HasSeparator();
      break;
    case kCmdGroupHasSeparator:
      st.enabled = macro;
      st.checked = group && group->HasSeparator();
      break;
    case kCmdIsTimerGroupCommand:
      st.enabled = macro;
      st.checked = group && group->IsTimerGroup();
      break;
    case kCmdNeedsProgramming:
      st.enabled = device;
      st.checked = group && group->NeedsProgramming();
      break;
    case kCmdIsHidden:
      st.enabled = s != kNoTreeItem && m_pSelPanel;
      st.checked = m_pSelPanel && m_pSelPanel->IsHidden();
      break;
    default: st.unchanged = true; break;
  }
  return st;
}

// The result says whether the command belongs to the tree, not whether it changed anything: a
// handler that finds nothing to do still yields true. Rename is not dispatched here and yields
// false; it goes through RenameRequestFor and ApplyRename.
bool KVFTreeController::Execute(int command) {
  switch (command) {
    case kCmdCut: OnEditCut(); return true;
    case kCmdCopy: OnEditCopy(); return true;
    case kCmdPaste:
    case kCmdPastePanel: OnEditPaste(); return true;
    case kCmdPasteDevice:
    case kCmdPasteMacroGroup:
      // Only the group its rule offers, never a panel the clipboard holds instead.
      if (UpdateCommand(command, false).enabled) OnEditPaste();
      return true;
    case kCmdDelete: OnDelete(); return true;
    case kCmdMoveUp: OnMoveUp(); return true;
    case kCmdMoveDown: OnMoveDown(); return true;
    case kCmdEditUndo: OnEditUndo(); return true;
    case kCmdAddPanelToGroup: OnAddPanel(); return true;
    case kCmdAddDevice: OnAddDevice(); return true;
    case kCmdAddMacroGroup: OnAddMacroGroup(); return true;
    case kCmdOpenPanelContext:
    case kCmdOpenPanelMenu: OnOpenPanel(); return true;
    case kCmdIsTemplate:
    case kCmdIsReadOnly:
    case kCmdDeviceHasSeparator:
    case kCmdGroupHasSeparator:
    case kCmdIsTimerGroupCommand:
    case kCmdNeedsProgramming:
    case kCmdIsHidden: ToggleFlag(command); return true;
    default: return false;
  }
}

void KVFTreeController::OnEditCut() {
  const TreeItem s = tree_.GetSelection();
  if (!IsMovableItem(s)) return;
  // The step is recorded while the item is still selected and in the model, because
  // RemoveSelection takes both away. The copy to the clipboard must likewise come before the
  // removal.
  if (undo_) undo_->RecordTreeEdit(IsGroupItem(s) ? kUndoCutGroup : kUndoCutPanel);
  CopySelection();
  RemoveSelection();
}

void KVFTreeController::OnEditCopy() {
  if (!IsMovableItem(tree_.GetSelection())) return;
  if (undo_) undo_->RecordTreeEdit(kUndoCopy);
  CopySelection();
}

void KVFTreeController::OnDelete() {
  const TreeItem s = tree_.GetSelection();
  if (!IsMovableItem(s)) return;
  if (undo_) undo_->RecordTreeEdit(IsGroupItem(s) ? kUndoDeleteGroup : kUndoDeletePanel);
  RemoveSelection();
}

void KVFTreeController::OnEditPaste() {
  if (!doc_ || !clipboard_) return;
  const TreeItem s = tree_.GetSelection();
  // A panel on the clipboard goes into the selected group, at the selected panel if there is one.
  // Without a selected group the function falls through and ends at the next check, as the
  // clipboard then holds no group.
  if (m_pSelGroup && clipboard_->IsClipboardKind(InternalClipboard::kPanel)) {
    CDovPanel* clone = ClonePanelFromClipboard();
    if (!clone) return;
    m_pSelGroup->AddPanel(clone, m_pSelPanel, true);
    // Gives back the reference ClonePanelFromClipboard took. From here on the clone lives by the
    // group's hold on it, so this must not move above AddPanel.
    clone->Release();
    doc_->UpdateViews(kHintPanelAdded, clone);
    if (undo_) undo_->RecordTreeEdit(kUndoPastePanel);
    return;
  }
  if (!clipboard_->IsClipboardKind(InternalClipboard::kGroup) || s == kNoTreeItem) return;
  int section = 0;
  if (s == m_hDevicesRoot || s == m_hMacroRoot) section = RootSection(s);
  else if (IsGroupItem(s)) section = RootSection(tree_.GetParent(s));
  // A group can only land in section 1 or 2. With the home root or a panel selected the section
  // stays 0 and nothing is pasted.
  if (!section) return;
  CDovDevice* copy = clipboard_->CloneClipboardGroup();
  if (!copy) return;
  doc_->AddItem(section, copy);
  // With a group selected, the copy is moved in front of it; with a root selected, it stays where
  // AddItem put it.
  if (IsGroupItem(s)) doc_->MoveItem(section, copy, static_cast<CDovDevice*>(tree_.GetItemData(s)));
  // Clears flags that belong to the other section: a template device pasted among the macro groups
  // loses its template and read-only flags, and a timer group pasted among the devices loses its
  // timer flag.
  if (section == 2) {
    copy->SetTemplate(false);
    copy->SetReadOnly(false);
  } else {
    copy->SetTimerGroup(false);
  }
  doc_->MarkModified(true);
  doc_->UpdateViews(section == 1 ? kHintDeviceAdded : kHintMacroAdded, copy);
  if (undo_) undo_->RecordTreeEdit(kUndoPasteGroup);
}

void KVFTreeController::OnMoveUp() { Move(false); }
void KVFTreeController::OnMoveDown() { Move(true); }

void KVFTreeController::Move(bool down) {
  const TreeItem s = tree_.GetSelection();
  if (!IsMovableItem(s) || !doc_) return;
  const TreeItem neighbour = down ? tree_.GetNextSibling(s) : tree_.GetPrevSibling(s);
  if (neighbour == kNoTreeItem || IsPropertiesItem(neighbour)) return;
  if (undo_) undo_->RecordTreeEdit(kUndoMove);
  // Remembered because the item is about to be replaced by a copy, which does not inherit the
  // expanded state.
  const bool expanded = tree_.IsExpanded(s);
  tree_.Collapse(s);

  // In front of the previous sibling, or of the one after the next sibling (the end without one).
  const TreeItem before = down ? tree_.GetNextSibling(neighbour) : neighbour;
  // The model moves an object in front of another, with null meaning the end. For siblings A, B,
  // C, moving A down passes C, moving B down passes null, and moving C up passes B.
  void* beforeData = before != kNoTreeItem ? tree_.GetItemData(before) : nullptr;
  if (IsPanelItem(s)) {
    if (!m_pSelGroup || !m_pSelPanel) return;
    m_pSelGroup->MovePanel(m_pSelPanel, static_cast<CDovPanel*>(beforeData));
  } else {
    doc_->MoveItem(m_nSelSection, m_pSelGroup, static_cast<CDovDevice*>(beforeData));
  }

  // The tree can only insert after an item, so moving up needs the item two places back. With
  // Properties, P1, P2, moving P2 up finds P1 as neighbour and Properties behind it, and P2 goes
  // in after Properties. Without such an item it becomes the first child.
  TreeInsert where = TreeInsert::AfterItem(neighbour);
  if (!down) {
    const TreeItem twoBack = tree_.GetPrevSibling(neighbour);
    where = twoBack != kNoTreeItem ? TreeInsert::AfterItem(twoBack) : TreeInsert::AtFirst();
  }
  const TreeItem moved = ReinsertItem(s, tree_.GetParent(s), where);
  Select(moved);
  if (expanded) tree_.Expand(moved);
  else tree_.Collapse(moved);
  // The step was recorded with the old item selected, and that handle has just been deleted, so
  // the buffer is told the new one.
  if (undo_) undo_->SetMovedTreeItem(moved);
}

void KVFTreeController::OnEditUndo() {
  if (undo_) undo_->Undo();
}

void KVFTreeController::OnAddPanel() {
  if (m_pSelGroup && opener_) opener_->AddPanel(m_pSelGroup);
}

void KVFTreeController::OnOpenPanel() {
  const TreeItem s = tree_.GetSelection();
  if (!IsPanelItem(s) || !opener_) return;
  if (auto* panel = static_cast<CDovPanel*>(tree_.GetItemData(s))) opener_->OpenPanel(panel);
}

void KVFTreeController::OnAddDevice() { AddGroupCommand(1); }
void KVFTreeController::OnAddMacroGroup() { AddGroupCommand(2); }

void KVFTreeController::AddGroupCommand(int section) {
  if (!doc_) return;
  CDovDevice* group = section == 1 ? doc_->NewDevice(1) : doc_->NewMacroGroup(2);
  if (!group) return;
  group->SetName(StringText(section == 1 ? kStrNewDevice : kStrNewMacroGroup));
  // In front of the selected group of the same section, else last.
  if (m_pSelGroup) doc_->MoveItem(section, group, m_nSelSection == section ? m_pSelGroup : nullptr);
  doc_->MarkModified(true);
  doc_->UpdateViews(section == 1 ? kHintDeviceAdded : kHintMacroAdded, group);
  if (undo_) {
    undo_->SetAddedGroup(group);
    undo_->RecordTreeEdit(section == 1 ? kUndoAddDevice : kUndoAddMacroGroup);
  }
}

// Flips one flag of the selected panel or group, refreshes the item's text, which can depend on
// the flag, and marks the document modified. No undo step is recorded for a toggle.
void KVFTreeController::ToggleFlag(int command) {
  if (command == kCmdIsHidden) {
    if (!m_pSelPanel) return;
    m_pSelPanel->SetHidden(!m_pSelPanel->IsHidden());
    tree_.SetItemText(m_hSelPanel, PanelText(m_pSelPanel));
    MarkModified();
    return;
  }
  CDovDevice* g = m_pSelGroup;
  if (!g) return;
  switch (command) {
    case kCmdIsTemplate: g->SetTemplate(!g->IsTemplate()); break;
    case kCmdIsReadOnly: g->SetReadOnly(!g->IsReadOnly()); break;
    case kCmdDeviceHasSeparator:
    case kCmdGroupHasSeparator: g->SetSeparator(!g->HasSeparator()); break;
    case kCmdIsTimerGroupCommand: g->SetTimerGroup(!g->IsTimerGroup()); break;
    case kCmdNeedsProgramming: g->SetNeedsProgramming(!g->NeedsProgramming()); break;
    default: return;
  }
  RefreshItemText(m_hSelGroup);
  MarkModified();
}

// ---- Rename ----

std::optional<KVFTreeController::RenameRequest> KVFTreeController::RenameRequestFor(TreeItem item) const {
  if (item == kNoTreeItem) return std::nullopt;
  if (IsPanelItem(item)) {
    const auto* panel = static_cast<const CDovPanel*>(tree_.GetItemData(item));
    if (!panel) return std::nullopt;
    return RenameRequest{kStrRenamePanel, panel->GetName()};
  }
  unsigned caption = 0;
  if (item == m_hHomeRoot) caption = kStrRenameHome;
  else if (IsGroupItem(item)) caption = tree_.GetParent(item) == m_hDevicesRoot ? kStrRenameDevice : kStrRenameMacroGroup;
  const auto* group = static_cast<const CDovDevice*>(tree_.GetItemData(item));
  if (!caption || !group) return std::nullopt;
  return RenameRequest{caption, group->GetName()};
}

void KVFTreeController::ApplyRename(TreeItem item, const std::string& name) {
  // Names are never empty (the dialog refuses one).
  if (name.empty() || !RenameRequestFor(item)) return;
  // The undo step refers to the selected item.
  if (tree_.GetSelection() != item) Select(item);
  if (IsPanelItem(item)) {
    auto* panel = static_cast<CDovPanel*>(tree_.GetItemData(item));
    if (undo_) {
      // The old name has to be handed over before SetName overwrites it.
      undo_->SetOldName(panel->GetName());
      undo_->RecordTreeEdit(kUndoRename);
    }
    panel->SetName(name);
    RefreshItemText(item);
    UpdatePanelTitle(panel);
  } else {
    auto* group = static_cast<CDovDevice*>(tree_.GetItemData(item));
    if (undo_) {
      undo_->SetOldName(group->GetName());
      undo_->RecordTreeEdit(kUndoRename);
    }
    group->SetName(name);
    RefreshItemText(item);
    // Renaming a group also refreshes the titles of its panels that have an open window.
    for (CDovPanel* panel : group->Panels()) UpdatePanelTitle(panel);
  }
  MarkModified();
}

// ---- Replace bitmap ----

bool KVFTreeController::ReplaceBitmap(const CDovBitmap* oldBitmap, CDovBitmap* newBitmap) {
  if (!doc_ || !oldBitmap || !newBitmap) return false;
  // The new bitmap is held while the old one may lose its last user.
  RefPtr<CDovBitmap> holdNew(newBitmap);
  RefPtr<CDovBitmap> holdOld(const_cast<CDovBitmap*>(oldBitmap));
  bool replaced = false;
  for (CDovPanel* panel : doc_->AllPanels()) {
    for (int z = 0; z < panel->GetChildCount(); ++z) {
      if (CDovItem* child = panel->GetChild(panel->GetChildSlot(z)))
        replaced = ReplaceInElement(child, oldBitmap, newBitmap, true, INT32_MAX, INT32_MAX) || replaced;
    }
    // Open panel windows are closed whether or not they showed the old bitmap.
    if (panel->GetFrameWnd() && opener_) opener_->ClosePanel(panel);
  }
  if (replaced) doc_->MarkModified(true);
  return replaced;
}

// ---- Dragging ----

bool KVFTreeController::BeginDrag(TreeItem item) {
  m_hDragItem = item;
  Select(item);
  if (!IsMovableItem(item)) {
    m_hDragItem = kNoTreeItem;
    return false;
  }
  if (undo_) undo_->RecordTreeEdit(kUndoMove);
  return true;
}

// A panel may be dropped on a panel, a group or the home root, which holds panels like a group. A
// group may be dropped on another group or on the devices or macro root.
bool KVFTreeController::ValidDropTarget(TreeItem target) const {
  const TreeItem d = m_hDragItem;
  if (d == kNoTreeItem || target == kNoTreeItem || target == d || IsPropertiesItem(target)) return false;
  if (IsPanelItem(d)) return target != m_hDevicesRoot && target != m_hMacroRoot;
  if (IsGroupItem(d)) return !IsPanelItem(target) && target != m_hHomeRoot;
  return false;
}

TreeItem KVFTreeController::EndDrag(TreeItem target) {
  const TreeItem d = m_hDragItem;
  const bool valid = ValidDropTarget(target) && doc_;
  m_hDragItem = kNoTreeItem;
  if (!valid) {
    if (undo_) undo_->Clear();
    return kNoTreeItem;
  }
  const bool targetExpanded = tree_.IsExpanded(target);
  const bool draggedExpanded = tree_.IsExpanded(d);
  // The parents and the expanded states are read now, because ReinsertItem deletes the dragged
  // item further down.
  const TreeItem dParent = tree_.GetParent(d);
  const TreeItem tParent = tree_.GetParent(target);
  bool toEnd = false;  // D goes last into T (its group or root)

  if (IsPanelItem(d)) {
    auto* panel = static_cast<CDovPanel*>(tree_.GetItemData(d));
    auto* from = static_cast<CDovDevice*>(tree_.GetItemData(dParent));
    // Three cases: onto a panel of the same group puts it in front of that panel, onto its own
    // group puts it last, and anything else takes it out of one group and into another.
    if (IsPanelItem(target) && tParent == dParent) {
      from->MovePanel(panel, static_cast<CDovPanel*>(tree_.GetItemData(target)));
    } else if (target == dParent) {
      from->MovePanel(panel, nullptr);
      toEnd = true;
    } else {
      const bool onPanel = IsPanelItem(target);
      auto* to = static_cast<CDovDevice*>(tree_.GetItemData(onPanel ? tParent : target));
      if (!to || !from) {
        if (undo_) undo_->Clear();
        return kNoTreeItem;
      }
      // Keeps the panel alive between RemovePanel and AddPanel, when no group holds it.
      RefPtr<CDovPanel> hold(panel);
      from->RemovePanel(panel);
      to->AddPanel(panel, onPanel ? static_cast<CDovPanel*>(tree_.GetItemData(target)) : nullptr, true);
      UpdatePanelTitle(panel);
      toEnd = !onPanel;
    }
  } else {
    auto* group = static_cast<CDovDevice*>(tree_.GetItemData(d));
    const int s = RootSection(dParent);
    int arrived = s;
    if (IsGroupItem(target) && tParent == dParent) {
      doc_->MoveItem(s, group, static_cast<CDovDevice*>(tree_.GetItemData(target)));
    } else if (target == dParent) {
      doc_->MoveItem(s, group, nullptr);
      toEnd = true;
    } else if (IsGroupItem(target)) {
      // The sections are 1 and 2, so 3 - s gives the other one: 3 - 1 = 2 and 3 - 2 = 1.
      arrived = 3 - s;
      doc_->MoveItem(s, group, static_cast<CDovDevice*>(tree_.GetItemData(target)), arrived);
    } else {
      arrived = 3 - s;
      doc_->MoveItem(s, group, nullptr, arrived);
      toEnd = true;
    }
    // A group that changed sections drops the flags that apply only where it came from; a move
    // within its section leaves them alone.
    if (arrived != s && arrived == 2) {
      group->SetTemplate(false);
      group->SetReadOnly(false);
      group->SetNeedsProgramming(false);
    } else if (arrived != s) {
      group->SetTimerGroup(false);
    }
  }

  TreeItem moved;
  if (toEnd) {
    moved = ReinsertItem(d, target, TreeInsert::AtLast());
  } else {
    const TreeItem previous = tree_.GetPrevSibling(target);
    // Dropping in front of the target means inserting after the item before it. With siblings A,
    // B, C and B dragged onto C, that item is B itself; this works because ReinsertItem inserts
    // the copy before it deletes the original, leaving A, B, C.
    moved = ReinsertItem(d, tParent, previous != kNoTreeItem ? TreeInsert::AfterItem(previous) : TreeInsert::AtFirst());
  }
  // The copy took over the old text, which may no longer fit once flags were cleared above.
  RefreshItemText(moved);
  Select(moved);
  if (draggedExpanded) tree_.Expand(moved);
  else tree_.Collapse(moved);
  if (targetExpanded) tree_.Expand(target);
  else tree_.Collapse(target);
  if (undo_) undo_->SetMovedTreeItem(moved);
  // If the tree did not accept the moved item as its selection, the selection is cleared, so that
  // no later command acts on some other item.
  if (tree_.GetSelection() != moved) Select(kNoTreeItem);
  return moved;
}

}  // namespace kestro::app
