#pragma once
// Guards of the store's readers: every reader leaves the position as it found it, and every reader
// counts as one level of nesting. The outermost reader starts a new count of the records visited.

#include "kestro/runtime/kvf_store.h"

namespace kestro::firmware {

class CKVFStore::PositionGuard {
 public:
  explicit PositionGuard(CKVFStore& store) : store_(store), saved_(store.m_position) {}
  ~PositionGuard() { store_.m_position = saved_; }
  PositionGuard(const PositionGuard&) = delete;
  PositionGuard& operator=(const PositionGuard&) = delete;

 private:
  CKVFStore& store_;
  uint32_t saved_;
};

class CKVFStore::NestingGuard {
 public:
  explicit NestingGuard(CKVFStore& store) : store_(store) {
    if (store_.m_nesting == 0 && !store_.m_validating) store_.m_work = 0;
    ok_ = ++store_.m_nesting <= kMaxNesting;
    if (!ok_) store_.SetError(kErrorCorrupted);
  }
  ~NestingGuard() { --store_.m_nesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

  // False beyond the nesting limit or once the store has an error.
  bool ok() const { return ok_ && store_.m_error == kErrorNone; }

 private:
  CKVFStore& store_;
  bool ok_;
};

}  // namespace kestro::firmware
