#pragma once
// What the store's edit sources share: the scope that takes a failed step back, and the 9-byte
// entries of actions.

#include <cstdint>
#include <cstring>

#include "kestro/runtime/kvf_store.h"

namespace kestro::firmware {

class CAction;
class CActionList;

// The most burst pairs (once and repeat together) an IR code may have.
inline constexpr uint32_t kMaxIRCodePairs = 256;

// The entry WriteAction writes for the action (null: an empty entry).
void EntryOf(const CAction* action, uint8_t entry[9]);
// The entry of the list's jump target.
void JumpEntryOf(const CActionList* list, uint8_t entry[9]);

// A step of an edit that either completes or leaves the image, S and the running sum as they were:
// while a scope is open every write keeps the bytes it replaces; a scope that ends without Commit
// puts them back (newest first) and restores S and the sum. Scopes nest; an inner scope that
// commits leaves its writes to the outer one.
class CKVFStore::EditScope {
 public:
  explicit EditScope(CKVFStore& store)
      : store_(store), mark_(store.m_journal.size()), size_(store.m_editSize), sum_(store.m_editSum) {
    ++store_.m_journalDepth;
  }
  ~EditScope() {
    if (!committed_) {
      for (size_t i = store_.m_journal.size(); i > mark_; --i) {
        const UndoRecord& undo = store_.m_journal[i - 1];
        std::memcpy(store_.m_image + undo.offset, undo.bytes.data(), undo.bytes.size());
      }
      store_.m_journal.resize(mark_);
      store_.m_editSize = size_;
      store_.m_editSum = sum_;
    }
    if (--store_.m_journalDepth == 0) store_.m_journal.clear();
  }
  EditScope(const EditScope&) = delete;
  EditScope& operator=(const EditScope&) = delete;

  void Commit() { committed_ = true; }

 private:
  CKVFStore& store_;
  size_t mark_;
  uint32_t size_;
  uint32_t sum_;
  bool committed_ = false;
};

// The outermost of the edit walks (copies, jump fixes, timer links, code sets) starts a new count
// of the records visited, so that a damaged tree that shares its subtrees ends.
class CKVFStore::WorkScope {
 public:
  explicit WorkScope(CKVFStore& store) : store_(store) {
    if (store_.m_editWorkDepth++ == 0) store_.m_editWork = 0;
  }
  ~WorkScope() { --store_.m_editWorkDepth; }
  WorkScope(const WorkScope&) = delete;
  WorkScope& operator=(const WorkScope&) = delete;

 private:
  CKVFStore& store_;
};

}  // namespace kestro::firmware
