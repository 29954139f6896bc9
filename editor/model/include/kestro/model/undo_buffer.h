#pragma once
// The editor's one-step undo. The configuration tree and the panel views record each editing command
// in the application's one buffer before or after the change (as each kind requires); Undo reverses
// the recorded edit and forgets it. The buffer keeps what the reversal needs: the removed element,
// panel or group itself (Undo puts that same object back, so every alias and jump that led to it
// leads to it again), tree positions, an old name, a z-order snapshot, a geometry with the places of
// a frame's children and a copy of what the internal clipboard held before a cut or copy.
//
// The buffer reaches the tree, the document and the clipboard through IUndoTree and IUndoClipboard
// (the editor implements them over its tree view, document and clipboard), and a panel view through
// IUndoPanelView. Tree items are the tree's opaque handles. GUI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kestro/model/dov_item.h"
#include "kestro/model/ref_counted.h"

namespace kestro {

class CDovDevice;

enum UndoKind : int {
  kUndoNone = -1,
  // Recorded by the configuration tree.
  kUndoCutPanel = 0,        // before the cut
  kUndoCopy = 1,            // before the copy
  kUndoPastePanel = 2,      // after the paste
  kUndoDeletePanel = 3,     // before the deletion
  kUndoAddPanel = 4,        // after the panel was added, with SetAddedPanel before
  kUndoRename = 5,          // after SetOldName, before the new name is set
  kUndoMove = 6,            // before the move, with SetMovedTreeItem after it
  kUndoCutGroup = 7,        // before the cut
  kUndoPasteGroup = 8,      // after the paste
  kUndoDeleteGroup = 9,     // before the deletion
  kUndoMoveOther = 10,      // handled as kUndoMove
  kUndoAddDevice = 11,      // after it, with SetAddedGroup before
  kUndoAddMacroGroup = 12,  // after it, with SetAddedGroup before
  // Recorded by a panel view.
  kUndoCutElement = 13,     // before the cut, with the element selected
  kUndoCopyElement = 14,    // before the copy
  kUndoPasteElement = 15,   // after the paste, with the pasted element selected
  kUndoDeleteElement = 16,  // before the deletion, with the element selected
  kUndoAddButton = 17,      // after adding it, with it selected
  kUndoAddFrame = 18,       // after adding a frame or dropping an item, with it selected
  kUndoMoveElement = 19,    // at the first change of a selection, with SetGeometry before; a frame's
                            // children go back to their places of that time
  kUndoBringToFront = 20,   // before the change
  kUndoSendToBack = 21,     // before the change
};

// A tree item handle; 0 is no item.
using UndoTreeItem = uintptr_t;

// The configuration tree and its document as the buffer uses them. The tree has three roots: root 0
// the first home group's item (its data is that group), root 1 "DEVICES" and root 2 "MACRO GROUPS".
// A group item's parent is root 1 or 2 and its data is the group; a panel item's data is the panel.
class IUndoTree {
 public:
  virtual ~IUndoTree() = default;

  virtual UndoTreeItem GetRoot(int index) const = 0;
  virtual UndoTreeItem GetSelection() const = 0;
  // Selects the item; the view's selected group and panel follow.
  virtual void SelectItem(UndoTreeItem item) = 0;
  virtual UndoTreeItem GetParent(UndoTreeItem item) const = 0;
  virtual UndoTreeItem GetFirstChild(UndoTreeItem item) const = 0;
  virtual UndoTreeItem GetNextSibling(UndoTreeItem item) const = 0;
  virtual UndoTreeItem GetPrevSibling(UndoTreeItem item) const = 0;
  virtual void* GetItemData(UndoTreeItem item) const = 0;
  virtual void DeleteItem(UndoTreeItem item) = 0;
  virtual void Collapse(UndoTreeItem item) = 0;
  // The item shows its data's name again (a panel's display name, a group's decorated name).
  virtual void RefreshItemText(UndoTreeItem item) = 0;
  // The item of the view's current group (the group of its selection), 0 when none.
  virtual UndoTreeItem GetCurrentGroupItem() const = 0;

  // Document lists (section 1 devices, 2 macro groups): append (taking ownership), remove and delete,
  // and move in front of `next` (appended when null) into `targetSection`.
  virtual void AddGroup(int section, CDovDevice* group) = 0;
  virtual void RemoveGroup(int section, CDovDevice* group) = 0;
  virtual void MoveGroup(int section, CDovDevice* group, CDovDevice* next, int targetSection) = 0;
  // Update hints to the views: 1 a panel added to the current group, 2 a device, 3 a macro group.
  virtual void UpdateViews(int hint, void* object) = 0;
  virtual void MarkModified() = 0;
  // A panel open in a window: the window and its document take the panel's caption as title.
  virtual void UpdatePanelTitle(CDovPanel* panel) = 0;
};

// The application's internal clipboard (kinds: 0 group, 1 panel, 2 frame, 3 button; -1 empty).
class IUndoClipboard {
 public:
  virtual ~IUndoClipboard() = default;
  virtual int GetClipboardKind() const = 0;
  // New copies, owned by the caller; nullptr when the clipboard holds no such thing.
  virtual CDovDevice* CloneClipboardGroup() const = 0;
  virtual CDovItem* CloneClipboardItem() const = 0;
  // The clipboard keeps its own copy of the object.
  virtual void SetClipboardGroup(const CDovDevice* group) = 0;
  virtual void SetClipboardItem(const CDovItem* item) = 0;
  virtual void ClearClipboard() = 0;
};

// A panel view as the buffer uses it.
class IUndoPanelView {
 public:
  virtual ~IUndoPanelView() = default;
  // The selected element: the frame that holds it and its slot there (nullptr, -1: none).
  virtual CDovFrame* GetSelectionFrame() const = 0;
  virtual int GetSelectionSlot() const = 0;
  // The panel of the view's document.
  virtual CDovPanel* GetPanel() const = 0;
  virtual void ClearSelection() = 0;
  virtual void Redraw() = 0;
  // After a move or resize was undone: when the element in (frame, slot) is still selected, the
  // selection rectangle goes to x, y with the given size.
  virtual void RestoreSelection(CDovFrame* frame, int slot, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};

class CUndoBuffer {
 public:
  // Tags of the saved copy.
  enum SavedTag : int { kSavedGroup = 0, kSavedPanel = 1, kSavedFrame = 2, kSavedButton = 3 };

  CUndoBuffer();
  ~CUndoBuffer();
  CUndoBuffer(const CUndoBuffer&) = delete;
  CUndoBuffer& operator=(const CUndoBuffer&) = delete;

  // The tree (nullptr while no configuration tree exists) and the clipboard the buffer works on.
  void SetTree(IUndoTree* tree) { m_pTree = tree; }
  IUndoTree* GetTree() const { return m_pTree; }
  void SetClipboard(IUndoClipboard* clipboard) { m_pClipboard = clipboard; }

  bool CanUndo() const { return m_nKind != kUndoNone; }
  int GetKind() const { return m_nKind; }
  // The panel view of a pending panel record, else nullptr.
  IUndoPanelView* GetPanelView() const { return IsPanelKind(m_nKind) ? m_pView : nullptr; }
  static bool IsTreeKind(int kind) { return kind >= kUndoCutPanel && kind <= kUndoAddMacroGroup; }
  static bool IsPanelKind(int kind) { return kind >= kUndoCutElement && kind <= kUndoSendToBack; }

  void RecordTreeEdit(int kind);
  void RecordPanelEdit(IUndoPanelView* view, int kind);
  void SetOldName(const std::string& name) { m_strOldName = name; }
  void SetMovedTreeItem(UndoTreeItem item) { m_hMovedItem = item; }
  void SetAddedGroup(CDovDevice* group) { m_pAddedGroup = group; }
  void SetAddedPanel(CDovPanel* panel, CDovDevice* group) {
    m_pAddedPanel = panel;
    m_pAddedPanelGroup = group;
  }
  void SetGeometry(int32_t selX, int32_t selY, int32_t elementX, int32_t elementY, int32_t width, int32_t height);
  // A recorded Cut or Delete of a group has taken that group out of the document: the record keeps
  // it until it is undone or forgotten. Any other group is deleted here.
  void KeepRemovedGroup(std::unique_ptr<CDovDevice> group);

  // Reverses the recorded edit; then nothing is recorded and the saved clipboard copies are freed.
  // A reversal that changed the configuration marks it modified (through the tree for a tree record).
  void Undo();
  // Forgets the record, the saved copy and the saved clipboard copies.
  void Clear();
  // The tree rebuilt all its items: a pending tree record names items that are gone.
  void OnTreeRebuilt();
  // The panel view is closing: its pending record can no longer be undone.
  void OnPanelViewClosed(IUndoPanelView* view);

 private:
  void FreeClipboardCopies();
  void FreeSaved();
  void SaveClipboard();
  void RestoreClipboard();
  void KeepItem(CDovItem* item, int tag);
  void TakeZSnapshot(const CDovFrame* frame);

  bool IsGroupItem(UndoTreeItem item) const;
  bool IsPanelItem(UndoTreeItem item) const;
  // 1 or 2 for a group item (by its root), else 0.
  int GroupItemSection(UndoTreeItem item) const;
  UndoTreeItem LastChild(UndoTreeItem item) const;
  UndoTreeItem FindChild(UndoTreeItem parent, const void* data) const;

  bool UndoReinsert();
  bool UndoPaste();
  bool UndoAddPanel();
  bool UndoAddGroup();
  bool UndoRename();
  bool UndoMove();
  bool UndoReinsertElement();
  bool UndoAddElement();
  bool UndoGeometry();
  bool UndoZOrder();

  IUndoTree* m_pTree = nullptr;
  IUndoClipboard* m_pClipboard = nullptr;

  int m_nKind = kUndoNone;
  IUndoPanelView* m_pView = nullptr;
  RefPtr<CDovItem> m_pSaved;                  // the removed element or panel
  std::unique_ptr<CDovDevice> m_pSavedGroup;  // the removed group, once out of the document
  CDovDevice* m_pRemovingGroup = nullptr;     // the group a Cut or Delete is about to remove
  int m_nSavedTag = -1;
  RefPtr<CDovPanel> m_pBeforePanel;
  UndoTreeItem m_hRefItem = 0;
  UndoTreeItem m_hMovedItem = 0;
  std::string m_strOldName;
  bool m_bSavedTemplate = false;
  bool m_bSavedReadOnly = false;
  bool m_bSavedNeedsProgramming = false;
  bool m_bSavedTimerGroup = false;
  CDovDevice* m_pAddedGroup = nullptr;
  CDovPanel* m_pAddedPanel = nullptr;
  CDovDevice* m_pAddedPanelGroup = nullptr;
  RefPtr<CDovFrame> m_pParentFrame;
  int m_nSlot = -1;
  int32_t m_nSelX = 0, m_nSelY = 0, m_nElementX = 0, m_nElementY = 0, m_nWidth = 0, m_nHeight = 0;
  // The places of a moved or resized frame's children when its run began.
  struct ChildPlace {
    int slot;
    int32_t x, y;
  };
  std::vector<ChildPlace> m_childPlaces;
  std::array<uint8_t, CDovFrame::kMaxChildren> m_zSnapshot{};
  int m_nSnapshotCount = 0;
  // Position of the saved element in its frame (re-insertion).
  int32_t m_nSavedX = 0, m_nSavedY = 0;
  RefPtr<CDovItem> m_pSavedClipItem;
  std::unique_ptr<CDovDevice> m_pSavedClipGroup;
};

}  // namespace kestro
