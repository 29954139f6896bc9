#pragma once
// The editor's internal clipboard: one group (a deep copy) or one panel, frame or button (a clone
// holding one reference). The tree view's and the panel view's copy and cut commands fill it, their
// paste commands take clones of it.

#include <cstdint>

#include "kestro/model/undo_buffer.h"

namespace kestro::app {

class InternalClipboard {
 public:
  enum Kind { kGroup = 0, kPanel = 1, kFrame = 2, kButton = 3 };

  InternalClipboard() = default;
  ~InternalClipboard() { Clear(); }
  InternalClipboard(const InternalClipboard&) = delete;
  InternalClipboard& operator=(const InternalClipboard&) = delete;

  // Empties the clipboard, then keeps a deep copy of the group (nothing for nullptr).
  void SetClipboardGroup(const CDovDevice* group);
  // Empties the clipboard, then keeps a clone of the item; true when one was stored.
  bool SetClipboardItem(const CDovItem* item);
  // New copies of what is kept, owned by the caller; nullptr when the clipboard holds no such thing.
  // What was copied on a model of the other kind of display (grey or colour) comes out converted
  // to the current model's form.
  CDovDevice* CloneClipboardGroup() const;
  CDovItem* CloneClipboardItem() const;
  bool IsClipboardKind(int kind) const;
  // A group held is deleted, an item released once.
  void Clear();

 private:
  CDovDevice* group_ = nullptr;
  CDovItem* item_ = nullptr;
  int kind_ = -1;
  bool colour_ = false;  // made for a colour model
};

// The clipboard as the undo buffer saves and restores it.
class UndoClipboardAdapter : public IUndoClipboard {
 public:
  explicit UndoClipboardAdapter(InternalClipboard& clipboard) : clipboard_(clipboard) {}
  int GetClipboardKind() const override;
  CDovDevice* CloneClipboardGroup() const override { return clipboard_.CloneClipboardGroup(); }
  CDovItem* CloneClipboardItem() const override { return clipboard_.CloneClipboardItem(); }
  void SetClipboardGroup(const CDovDevice* group) override { clipboard_.SetClipboardGroup(group); }
  void SetClipboardItem(const CDovItem* item) override { clipboard_.SetClipboardItem(item); }
  void ClearClipboard() override { clipboard_.Clear(); }

 private:
  InternalClipboard& clipboard_;
};

}  // namespace kestro::app
