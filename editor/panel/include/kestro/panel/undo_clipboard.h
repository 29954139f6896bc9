/*
 * Adapts the application's internal clipboard to the interface the undo buffer works through, so
 * that a clipboard change made by undo acts on the same clipboard that was passed in.
 */
#pragma once
// The editor's internal clipboard as the undo buffer uses it.

#include "kestro/app/clipboard.h"
#include "kestro/model/undo_buffer.h"

namespace kestro::panel {

class ClipboardForUndo : public IUndoClipboard {
 public:
  explicit ClipboardForUndo(app::InternalClipboard& clipboard) : clip_(clipboard) {}
  int GetClipboardKind() const override {
    // Asks about the kinds in ascending order and returns the first that matches; -1 means none of
    // them is held.
    for (int k = app::InternalClipboard::kGroup; k <= app::InternalClipboard::kButton; ++k)
      if (clip_.IsClipboardKind(k)) return k;
    return -1;
  }
  CDovDevice* CloneClipboardGroup() const override { return clip_.CloneClipboardGroup(); }
  CDovItem* CloneClipboardItem() const override { return clip_.CloneClipboardItem(); }
  void SetClipboardGroup(const CDovDevice* group) override { clip_.SetClipboardGroup(group); }
  void SetClipboardItem(const CDovItem* item) override { clip_.SetClipboardItem(item); }
  void ClearClipboard() override { clip_.Clear(); }

 private:
  // Kept by reference, so the clipboard must outlive this adapter.
  app::InternalClipboard& clip_;
};

}  // namespace kestro::panel
