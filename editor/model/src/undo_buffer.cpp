/*
 * Keeps one reversible edit at a time and takes it back on request. RecordTreeEdit or
 * RecordPanelEdit drops the previous record, then notes what the reversal needs: tree items, held
 * elements, the old drawing order, a copy of the clipboard. Cuts, deletions, copies and moves must
 * be recorded before they happen, pastes and added elements afterwards, because the selection at
 * that moment tells what to put back or take out. Undo picks the reversal by the recorded kind,
 * marks the configuration modified if something changed, and releases what the record held.
 */
#include "kestro/model/undo_buffer.h"

#include <algorithm>

#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/model_context.h"
#include "kestro/resources/string_table.h"

namespace kestro {

namespace {

constexpr unsigned kStrFrameFull = 57396;
// Hints for UpdateViews, which also gets the panel or group concerned: a group in section 1 goes
// with kHintDeviceAdded, one in section 2 with kHintMacroAdded.
constexpr int kHintPanelAdded = 1;
constexpr int kHintDeviceAdded = 2;
constexpr int kHintMacroAdded = 3;

// Serves the edits that are not reported through the tree; without a configuration scope it does
// nothing.
void MarkConfigurationModified() {
  if (IConfigurationScope* scope = ConfigurationScope()) scope->MarkModified();
}

}  // namespace

// Defaulted here, where CDovDevice is a complete type, because destroying a unique_ptr to it needs
// the full definition.
CUndoBuffer::CUndoBuffer() = default;
CUndoBuffer::~CUndoBuffer() = default;

// ---- Saved copies ----

void CUndoBuffer::FreeClipboardCopies() {
  m_pSavedClipItem.Reset();
  m_pSavedClipGroup.reset();
}

// Dropping the last hold of a removed element or group destroys it: what still leads to it then
// leads nowhere.
void CUndoBuffer::FreeSaved() {
  m_pSaved.Reset();
  m_pSavedGroup.reset();
  m_pRemovingGroup = nullptr;
  m_nSavedTag = -1;
}

// An empty clipboard leaves both copies empty, which RestoreClipboard takes as the order to clear
// it. The copy must be made before a cut or copy replaces the contents.
void CUndoBuffer::SaveClipboard() {
  FreeClipboardCopies();
  if (!m_pClipboard) return;
  const int kind = m_pClipboard->GetClipboardKind();
  if (kind == kSavedGroup) {
    m_pSavedClipGroup.reset(m_pClipboard->CloneClipboardGroup());
  } else if (kind >= kSavedPanel && kind <= kSavedButton) {
    m_pSavedClipItem.Reset(m_pClipboard->CloneClipboardItem());
  }
}

void CUndoBuffer::RestoreClipboard() {
  if (!m_pClipboard) return;
  if (m_pSavedClipItem) m_pClipboard->SetClipboardItem(m_pSavedClipItem.get());
  else if (m_pSavedClipGroup) m_pClipboard->SetClipboardGroup(m_pSavedClipGroup.get());
  else m_pClipboard->ClearClipboard();
}

// Holds a reference to the item, so that it outlives its removal from the group or frame; a null
// item only empties the store.
void CUndoBuffer::KeepItem(CDovItem* item, int tag) {
  FreeSaved();
  if (!item) return;
  m_pSaved.Reset(item);
  m_nSavedTag = tag;
}

// Second half of a group's removal: RecordTreeEdit noted the address in m_pRemovingGroup, and here
// the group itself arrives with its ownership. Clearing the address afterwards ends the wait for
// it.
void CUndoBuffer::KeepRemovedGroup(std::unique_ptr<CDovDevice> group) {
  if (!group || group.get() != m_pRemovingGroup || m_pSavedGroup) return;  // not the recorded one: deleted
  m_pSavedGroup = std::move(group);
  m_pRemovingGroup = nullptr;
}

// The entries are slot numbers in drawing order, and only the first m_nSnapshotCount of them mean
// anything.
void CUndoBuffer::TakeZSnapshot(const CDovFrame* frame) {
  m_zSnapshot.fill(0);
  m_nSnapshotCount = 0;
  if (!frame) return;
  m_zSnapshot = frame->GetZOrder();
  m_nSnapshotCount = frame->GetChildCount();
}

// ---- Tree items ----

bool CUndoBuffer::IsGroupItem(UndoTreeItem item) const { return GroupItemSection(item) != 0; }

// Gives 1 or 2 for a direct child of that root and 0 for other items, so callers test for the
// roots themselves separately.
int CUndoBuffer::GroupItemSection(UndoTreeItem item) const {
  if (!m_pTree || !item) return 0;
  const UndoTreeItem parent = m_pTree->GetParent(item);
  if (!parent) return 0;
  if (parent == m_pTree->GetRoot(1)) return 1;
  if (parent == m_pTree->GetRoot(2)) return 2;
  return 0;
}

bool CUndoBuffer::IsPanelItem(UndoTreeItem item) const {
  if (!m_pTree || !item) return false;
  // Children of root 0 can pass as panels, because the home group's data sits on that root itself
  // and not on a child.
  const UndoTreeItem parent = m_pTree->GetParent(item);
  // A group's first child is its properties item, which has no data.
  return parent && parent != m_pTree->GetRoot(1) && parent != m_pTree->GetRoot(2) &&
         m_pTree->GetItemData(item) != nullptr;
}

// Returns 0 for an item without children. The tree must be set: unlike the item tests above, this
// does not check it.
UndoTreeItem CUndoBuffer::LastChild(UndoTreeItem item) const {
  UndoTreeItem last = 0;
  for (UndoTreeItem c = m_pTree->GetFirstChild(item); c; c = m_pTree->GetNextSibling(c)) last = c;
  return last;
}

// Compares the data pointers without following them, so the object looked for need not exist any
// more.
UndoTreeItem CUndoBuffer::FindChild(UndoTreeItem parent, const void* data) const {
  if (!parent || !data) return 0;
  for (UndoTreeItem c = m_pTree->GetFirstChild(parent); c; c = m_pTree->GetNextSibling(c))
    if (m_pTree->GetItemData(c) == data) return c;
  return 0;
}

// ---- Recording ----

void CUndoBuffer::RecordTreeEdit(int kind) {
  FreeClipboardCopies();
  FreeSaved();
  m_nKind = kUndoNone;
  m_pView = nullptr;
  m_pBeforePanel.Reset();
  m_hRefItem = 0;
  m_hMovedItem = 0;
  m_pParentFrame.Reset();
  m_nSlot = -1;
  if (!IsTreeKind(kind)) return;
  // Copying affects only the clipboard, so it can be recorded without a tree.
  if (!m_pTree && kind != kUndoCopy) return;

  const UndoTreeItem s = m_pTree ? m_pTree->GetSelection() : 0;
  // A removed or moved item cannot mark its own old place, so its next sibling does, or its parent
  // if it was last. In a group with panels A, B, C, removing B keeps C, and removing C keeps the
  // group's item.
  const auto nextOrParent = [this, s]() {
    const UndoTreeItem next = m_pTree->GetNextSibling(s);
    return next ? next : m_pTree->GetParent(s);
  };
  switch (kind) {
    case kUndoCutPanel:
    case kUndoDeletePanel: {
      if (kind == kUndoCutPanel) SaveClipboard();
      KeepItem(static_cast<CDovPanel*>(m_pTree->GetItemData(s)), kSavedPanel);
      const UndoTreeItem next = m_pTree->GetNextSibling(s);
      if (next) m_pBeforePanel.Reset(static_cast<CDovPanel*>(m_pTree->GetItemData(next)));
      m_hRefItem = nextOrParent();
      break;
    }
    case kUndoCopy:
      SaveClipboard();
      break;
    // Here m_hRefItem ends up as the pasted item itself, which UndoPaste takes out, and not as a
    // neighbour.
    case kUndoPastePanel:
      // The pasted panel went in front of the selected panel, or last into the current group.
      if (IsPanelItem(s)) m_hRefItem = m_pTree->GetPrevSibling(s);
      else m_hRefItem = LastChild(m_pTree->GetCurrentGroupItem());
      break;
    case kUndoRename:
      m_hRefItem = s;
      break;
    case kUndoMove:
    case kUndoMoveOther: {
      if (IsGroupItem(s)) {
        const auto* group = static_cast<const CDovDevice*>(m_pTree->GetItemData(s));
        if (group) {
          // Read before the move can change them; UndoMove writes all four back.
          m_bSavedTemplate = group->IsTemplate();
          m_bSavedReadOnly = group->IsReadOnly();
          m_bSavedNeedsProgramming = group->NeedsProgramming();
          m_bSavedTimerGroup = group->IsTimerGroup();
        }
      }
      const UndoTreeItem next = m_pTree->GetNextSibling(s);
      if (next && IsPanelItem(next)) m_pBeforePanel.Reset(static_cast<CDovPanel*>(m_pTree->GetItemData(next)));
      m_hRefItem = nextOrParent();
      break;
    }
    case kUndoCutGroup:
    case kUndoDeleteGroup:
      if (kind == kUndoCutGroup) SaveClipboard();
      // Only the address is noted, since the group still has its owner; KeepRemovedGroup
      // recognises it by this address later.
      m_pRemovingGroup = IsGroupItem(s) ? static_cast<CDovDevice*>(m_pTree->GetItemData(s)) : nullptr;
      m_nSavedTag = kSavedGroup;
      m_hRefItem = nextOrParent();
      break;
    case kUndoPasteGroup:
      // The pasted group went in front of the selected group, or last under the selected root.
      if (IsGroupItem(s)) m_hRefItem = m_pTree->GetPrevSibling(s);
      else m_hRefItem = LastChild(s);
      break;
    default:  // add panel, device, macro group: the added objects are set separately
      break;
  }
  m_nKind = kind;
}

void CUndoBuffer::RecordPanelEdit(IUndoPanelView* view, int kind) {
  FreeClipboardCopies();
  FreeSaved();
  m_nKind = kUndoNone;
  m_hRefItem = 0;
  m_hMovedItem = 0;
  m_pBeforePanel.Reset();
  if (!view || !IsPanelKind(kind)) return;
  m_pView = view;
  m_pParentFrame.Reset(view->GetSelectionFrame());
  // The child is named by its slot, not by its position in the drawing order; -1 stands for no
  // selected frame.
  m_nSlot = m_pParentFrame ? view->GetSelectionSlot() : -1;
  CDovItem* element = m_pParentFrame ? m_pParentFrame->GetChild(m_nSlot) : nullptr;
  m_childPlaces.clear();
  switch (kind) {
    case kUndoCutElement:
    case kUndoDeleteElement:
      if (kind == kUndoCutElement) SaveClipboard();
      if (element) {
        // Anything that is not a button is taken as a frame, which the cast relies on; a frame
        // that is itself a panel gets the panel's tag.
        const int tag = element->GetKind() == kItemButton ? kSavedButton
                        : static_cast<const CDovFrame*>(element)->IsPanel() ? kSavedPanel
                                                                             : kSavedFrame;
        KeepItem(element, tag);
        m_nSavedX = m_pParentFrame->GetChildX(m_nSlot);
        m_nSavedY = m_pParentFrame->GetChildY(m_nSlot);
      }
      TakeZSnapshot(m_pParentFrame.get());
      break;
    case kUndoCopyElement:
      SaveClipboard();
      break;
    case kUndoBringToFront:
    case kUndoSendToBack:
      TakeZSnapshot(m_pParentFrame.get());
      break;
    case kUndoMoveElement:
      // A frame resized from its left or top edge moves its children the other way: the run's
      // Undo puts them back too.
      if (element && element->GetKind() == kItemFrame) {
        const auto* frame = static_cast<const CDovFrame*>(element);
        // z walks the drawing order, but each place is stored under its slot, the key UndoGeometry
        // uses to find the child again.
        for (int z = 0; z < frame->GetChildCount(); ++z) {
          const int slot = frame->GetChildSlot(z);
          m_childPlaces.push_back({slot, frame->GetChildX(slot), frame->GetChildY(slot)});
        }
      }
      break;
    default:  // paste, add button, add frame: the selection is all
      break;
  }
  m_nKind = kind;
}

// Expects the values from before the move or resize, since UndoGeometry writes them back
// unchanged. The selection's position is kept apart from the element's position in its frame; both
// share one width and height.
void CUndoBuffer::SetGeometry(int32_t selX, int32_t selY, int32_t elementX, int32_t elementY, int32_t width,
                              int32_t height) {
  m_nSelX = selX;
  m_nSelY = selY;
  m_nElementX = elementX;
  m_nElementY = elementY;
  m_nWidth = width;
  m_nHeight = height;
}

void CUndoBuffer::Clear() {
  m_nKind = kUndoNone;
  m_pView = nullptr;
  m_pParentFrame.Reset();
  m_pBeforePanel.Reset();
  m_childPlaces.clear();
  FreeClipboardCopies();
  FreeSaved();
}

// Tree records mark places by items of the old tree, so they are dropped with it; panel records
// stay.
void CUndoBuffer::OnTreeRebuilt() {
  if (IsTreeKind(m_nKind)) Clear();
}

// The record calls back into the view it was made in, so it must not outlive that view; another
// view's closing leaves it alone.
void CUndoBuffer::OnPanelViewClosed(IUndoPanelView* view) {
  if (view && m_pView == view && IsPanelKind(m_nKind)) Clear();
}

// ---- Undo ----

void CUndoBuffer::Undo() {
  const int kind = m_nKind;
  if (kind == kUndoNone) return;
  // Cleared before the reversal starts, so a record is used once and an Undo called from within it
  // returns at once.
  m_nKind = kUndoNone;
  const bool needsTree = IsTreeKind(kind) && kind != kUndoCopy;
  bool changed = false;
  // Without the tree or view it needs, the reversal is skipped, yet the record is still released
  // below.
  if (!(needsTree && !m_pTree) && !(IsPanelKind(kind) && !m_pView)) {
    switch (kind) {
      // The clipboard goes back even when the reinsertion fails, and its return alone does not
      // count as a change to the configuration.
      case kUndoCutPanel:
      case kUndoCutGroup:
        RestoreClipboard();
        changed = UndoReinsert();
        break;
      case kUndoDeletePanel:
      case kUndoDeleteGroup: changed = UndoReinsert(); break;
      case kUndoCopy:
      case kUndoCopyElement: RestoreClipboard(); break;
      case kUndoPastePanel:
      case kUndoPasteGroup: changed = UndoPaste(); break;
      case kUndoAddPanel: changed = UndoAddPanel(); break;
      case kUndoAddDevice:
      case kUndoAddMacroGroup: changed = UndoAddGroup(); break;
      case kUndoRename: changed = UndoRename(); break;
      case kUndoMove:
      case kUndoMoveOther: changed = UndoMove(); break;
      case kUndoCutElement:
        RestoreClipboard();
        changed = UndoReinsertElement();
        break;
      case kUndoDeleteElement: changed = UndoReinsertElement(); break;
      case kUndoPasteElement:
      case kUndoAddButton:
      case kUndoAddFrame: changed = UndoAddElement(); break;
      case kUndoMoveElement: changed = UndoGeometry(); break;
      case kUndoBringToFront:
      case kUndoSendToBack: changed = UndoZOrder(); break;
      default: break;
    }
  }
  // Whatever the reversal changed differs from the file last saved: the configuration is modified
  // (the list calls it went through need not say so themselves).
  if (changed) {
    if (IsTreeKind(kind) && m_pTree) m_pTree->MarkModified();
    else MarkConfigurationModified();
  }
  m_pView = nullptr;
  m_pParentFrame.Reset();
  m_pBeforePanel.Reset();
  m_childPlaces.clear();
  FreeClipboardCopies();
  // What was put back belongs to the configuration again; what could not be put back goes.
  FreeSaved();
}

bool CUndoBuffer::UndoReinsert() {
  // Selecting the kept sibling or parent makes the tree's current group the one that the panel
  // came from.
  m_pTree->SelectItem(m_hRefItem);
  const UndoTreeItem groupItem = m_pTree->GetCurrentGroupItem();
  auto* current = groupItem ? static_cast<CDovDevice*>(m_pTree->GetItemData(groupItem)) : nullptr;
  if (current && m_pSaved && m_nSavedTag == kSavedPanel) {
    auto* panel = static_cast<CDovPanel*>(m_pSaved.get());
    current->AddPanel(panel, m_pBeforePanel.get(), false);
    m_pTree->UpdateViews(kHintPanelAdded, panel);
    return true;
  }
  if (!m_pSavedGroup) return false;
  const UndoTreeItem selected = m_pTree->GetSelection();
  int section = GroupItemSection(selected);
  // A group that was last has its root as the reference item, so the root is mapped to its section
  // here.
  if (!section) section = selected == m_pTree->GetRoot(1) ? 1 : selected == m_pTree->GetRoot(2) ? 2 : 0;
  if (!section) return false;
  // Ownership is given up only once the section is known; after an earlier return the group is
  // still held and FreeSaved destroys it.
  CDovDevice* group = m_pSavedGroup.release();
  m_pTree->AddGroup(section, group);
  // With a group selected, the returned one moves in front of it, its old next neighbour. With the
  // root selected it was last, and no move is needed.
  if (IsGroupItem(selected))
    m_pTree->MoveGroup(section, group, static_cast<CDovDevice*>(m_pTree->GetItemData(selected)), section);
  m_pTree->UpdateViews(section == 1 ? kHintDeviceAdded : kHintMacroAdded, group);
  return true;
}

bool CUndoBuffer::UndoPaste() {
  const UndoTreeItem item = m_hRefItem;
  if (!item) return false;
  const UndoTreeItem parent = m_pTree->GetParent(item);
  if (!parent) return false;
  // The item's type and data are read while it is still in the tree; DeleteItem comes last.
  if (IsPanelItem(item)) {
    auto* group = static_cast<CDovDevice*>(m_pTree->GetItemData(parent));
    auto* panel = static_cast<CDovPanel*>(m_pTree->GetItemData(item));
    if (group) group->RemovePanel(panel);
  } else if (const int section = GroupItemSection(item)) {
    m_pTree->RemoveGroup(section, static_cast<CDovDevice*>(m_pTree->GetItemData(item)));
  } else {
    return false;
  }
  m_pTree->DeleteItem(item);
  return true;
}

// Panel and group are looked up in the tree by address before either is used, so if the tree no
// longer shows them nothing changes. The home group is found on root 0 itself, the others among
// the children of roots 1 and 2.
bool CUndoBuffer::UndoAddPanel() {
  if (!m_pAddedPanel || !m_pAddedPanelGroup) return false;
  UndoTreeItem groupItem = 0;
  const UndoTreeItem home = m_pTree->GetRoot(0);
  if (home && m_pTree->GetItemData(home) == m_pAddedPanelGroup) groupItem = home;
  if (!groupItem) groupItem = FindChild(m_pTree->GetRoot(1), m_pAddedPanelGroup);
  if (!groupItem) groupItem = FindChild(m_pTree->GetRoot(2), m_pAddedPanelGroup);
  const UndoTreeItem panelItem = FindChild(groupItem, m_pAddedPanel);
  if (!panelItem) return false;
  m_pAddedPanelGroup->RemovePanel(m_pAddedPanel);
  m_pTree->DeleteItem(panelItem);
  return true;
}

bool CUndoBuffer::UndoAddGroup() {
  if (!m_pAddedGroup) return false;
  for (int section = 1; section <= 2; ++section) {
    const UndoTreeItem item = FindChild(m_pTree->GetRoot(section), m_pAddedGroup);
    if (!item) continue;
    m_pTree->RemoveGroup(section, m_pAddedGroup);
    m_pTree->DeleteItem(item);
    // The group has left the configuration, so its address is forgotten.
    m_pAddedGroup = nullptr;
    return true;
  }
  return false;
}

bool CUndoBuffer::UndoRename() {
  const UndoTreeItem item = m_hRefItem;
  if (!item) return false;
  if (IsPanelItem(item)) {
    auto* panel = static_cast<CDovPanel*>(m_pTree->GetItemData(item));
    panel->SetName(m_strOldName);
    m_pTree->RefreshItemText(item);
    if (panel->GetFrameWnd()) m_pTree->UpdatePanelTitle(panel);
  } else if (IsGroupItem(item) || item == m_pTree->GetRoot(0)) {
    auto* group = static_cast<CDovDevice*>(m_pTree->GetItemData(item));
    if (!group) return false;
    group->SetName(m_strOldName);
    m_pTree->RefreshItemText(item);
    // Renaming a group refreshes the window title of each of its open panels, where renaming a
    // panel refreshes only its own.
    for (CDovPanel* panel : group->Panels())
      if (panel->GetFrameWnd()) m_pTree->UpdatePanelTitle(panel);
  } else {
    return false;
  }
  return true;
}

bool CUndoBuffer::UndoMove() {
  const UndoTreeItem ref = m_hRefItem;
  // This item stands at the new place, so its present parent gives the group or section that it
  // has to leave.
  const UndoTreeItem moved = m_hMovedItem;
  m_pTree->SelectItem(ref);
  if (!moved || !ref || !m_pTree->GetParent(moved)) return false;
  m_pTree->Collapse(moved);
  if (IsPanelItem(moved)) {
    auto* panel = static_cast<CDovPanel*>(m_pTree->GetItemData(moved));
    auto* from = static_cast<CDovDevice*>(m_pTree->GetItemData(m_pTree->GetParent(moved)));
    CDovDevice* to = nullptr;
    CDovPanel* before = nullptr;
    // The reference item is the old next panel or, if the panel was last, its old group; in that
    // case before stays null.
    if (IsPanelItem(ref)) {
      to = static_cast<CDovDevice*>(m_pTree->GetItemData(m_pTree->GetParent(ref)));
      before = static_cast<CDovPanel*>(m_pTree->GetItemData(ref));
    } else {
      to = static_cast<CDovDevice*>(m_pTree->GetItemData(ref));
    }
    if (!from || !to) return false;
    // The panel object itself goes back, so a window in which it is open stays on it.
    RefPtr<CDovPanel> hold(panel);
    // From here until AddPanel the hold above may be the only reference that keeps the panel
    // alive.
    from->RemovePanel(panel);
    m_pTree->DeleteItem(moved);
    to->AddPanel(panel, before, false);
    m_pTree->UpdateViews(kHintPanelAdded, panel);
    if (panel->GetFrameWnd()) m_pTree->UpdatePanelTitle(panel);
    return true;
  }
  const int from = GroupItemSection(moved);
  if (!from) return false;
  auto* group = static_cast<CDovDevice*>(m_pTree->GetItemData(moved));
  if (!group) return false;
  group->SetTemplate(m_bSavedTemplate);
  group->SetReadOnly(m_bSavedReadOnly);
  group->SetNeedsProgramming(m_bSavedNeedsProgramming);
  group->SetTimerGroup(m_bSavedTimerGroup);
  int to = GroupItemSection(ref);
  CDovDevice* next = nullptr;
  // A last device moved to the macro groups has root 1 as its reference: from is 2, to becomes 1
  // and next stays null.
  if (to) next = static_cast<CDovDevice*>(m_pTree->GetItemData(ref));
  else to = ref == m_pTree->GetRoot(1) ? 1 : ref == m_pTree->GetRoot(2) ? 2 : 0;
  if (!to) return false;
  m_pTree->DeleteItem(moved);
  m_pTree->MoveGroup(from, group, next, to);
  m_pTree->UpdateViews(to == 1 ? kHintDeviceAdded : kHintMacroAdded, group);
  for (CDovPanel* panel : group->Panels())
    if (panel->GetFrameWnd()) m_pTree->UpdatePanelTitle(panel);
  return true;
}

bool CUndoBuffer::UndoReinsertElement() {
  CDovFrame* frame = m_pParentFrame ? m_pParentFrame.get() : m_pView->GetPanel();
  if (!frame || !m_pSaved) return false;
  // Tested before the element is touched. After this return Undo releases the saved element, so it
  // cannot be tried a second time.
  if (frame->GetFreeSlotCount() == 0) {
    if (IModelNotifier* notifier = ModelNotifier())
      notifier->ShowMessage(kStrFrameFull, StringText(kStrFrameFull), IModelNotifier::Icon::Warning);
    return false;
  }
  // The removed element's place in the drawing order: the first snapshot entry now empty.
  int z = m_nSnapshotCount;
  // With the snapshot {2, 0, 1} and the element of slot 0 removed, z becomes 1. If no entry is
  // empty, z keeps the count and the element goes behind the snapshot's entries.
  for (int i = 0; i < m_nSnapshotCount; ++i) {
    if (!frame->GetChild(m_zSnapshot[i])) {
      z = i;
      break;
    }
  }
  CDovItem* element = m_pSaved.get();
  if (element->GetKind() == kItemButton) {
    auto* button = static_cast<CDovButton*>(element);
    // The active state is worked out again from the action list: a button without actions comes
    // back inactive.
    button->SetActive(button->GetActionList() && button->GetActionList()->HasActions());
    button->SetSelected(false);
  }
  // The frame chooses the slot, which need not be the old one, so the order is rebuilt below.
  const int slot = frame->AddChild(element, m_nSavedX, m_nSavedY);
  if (slot < 0) return false;
  // The snapshot's order with the new slot at z; elements added since follow in their own order.
  std::array<uint8_t, CDovFrame::kMaxChildren> order{};
  std::array<bool, CDovFrame::kMaxChildren> used{};
  int n = 0;
  // Skips slots that are out of range, already placed or empty, so a child enters the order once
  // and n stays within the array.
  const auto put = [&](int s) {
    if (s < 0 || s >= CDovFrame::kMaxChildren || used[s] || !frame->GetChild(s)) return;
    used[s] = true;
    order[n++] = static_cast<uint8_t>(s);
  };
  // Continuing the example with the element now in slot 3: 2 is placed, then 3 at z, the old entry
  // 0 is empty and skipped, then 1, giving {2, 3, 1}. The loop runs one step past the snapshot to
  // serve a z equal to its count.
  for (int i = 0; i <= m_nSnapshotCount; ++i) {
    if (i == z) put(slot);
    if (i < m_nSnapshotCount) put(m_zSnapshot[i]);
  }
  for (int i = 0; i < frame->GetChildCount(); ++i) put(frame->GetChildSlot(i));
  frame->SetZOrder(order);
  m_pView->Redraw();
  return true;
}

bool CUndoBuffer::UndoAddElement() {
  // The slot was recorded with the new element selected, so it names the element to remove; an
  // empty slot means there is nothing to undo.
  if (!m_pParentFrame || !m_pParentFrame->GetChild(m_nSlot)) return false;
  m_pParentFrame->RemoveChild(m_nSlot);
  // The selection would otherwise still name the slot just emptied.
  m_pView->ClearSelection();
  m_pView->Redraw();
  return true;
}

bool CUndoBuffer::UndoGeometry() {
  if (!m_pParentFrame) return false;
  CDovItem* element = m_pParentFrame->GetChild(m_nSlot);
  if (!element) return false;
  // Position and size go back first, then the places of a frame's children, and the view's
  // selection last so that it matches the restored element.
  m_pParentFrame->SetChildPos(m_nSlot, m_nElementX, m_nElementY);
  element->SetSize(m_nWidth, m_nHeight);
  if (element->GetKind() == kItemFrame) {
    auto* frame = static_cast<CDovFrame*>(element);
    for (const ChildPlace& place : m_childPlaces)
      if (frame->GetChild(place.slot)) frame->SetChildPos(place.slot, place.x, place.y);
  }
  m_pView->RestoreSelection(m_pParentFrame.get(), m_nSlot, m_nSelX, m_nSelY, m_nWidth, m_nHeight);
  m_pView->Redraw();
  return true;
}

bool CUndoBuffer::UndoZOrder() {
  if (!m_pParentFrame) return false;
  // The order from before the edit replaces the present one as a whole.
  m_pParentFrame->SetZOrder(m_zSnapshot);
  m_pView->Redraw();
  return true;
}

}  // namespace kestro
