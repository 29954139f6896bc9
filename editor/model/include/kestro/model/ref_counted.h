#pragma once
// Intrusive reference count of shared configuration objects (IR codes, action lists, bitmaps, frames,
// panels and buttons). The count is 0 after construction; each owner adds one; the object deletes
// itself when a release brings the count below 1.

#include <cstdint>

namespace kestro {

class CRefCounted {
 public:
  CRefCounted(const CRefCounted&) = delete;
  CRefCounted& operator=(const CRefCounted&) = delete;

  void AddRef() { ++m_nRefs; }
  // Out of line: inlined deletes through a base pointer trip a false GCC warning at -O2.
  void Release();
  int32_t GetRefCount() const { return m_nRefs; }

 protected:
  CRefCounted() = default;
  // Out of line, so that the class's virtual table has one home: the library forms export it.
  virtual ~CRefCounted();

 private:
  int32_t m_nRefs = 0;
};

// Holds one reference for the life of a scope or a container slot.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  explicit RefPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
  RefPtr(const RefPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~RefPtr() { if (p_) p_->Release(); }
  RefPtr& operator=(RefPtr o) noexcept { T* t = p_; p_ = o.p_; o.p_ = t; return *this; }
  void Reset(T* p = nullptr) { *this = RefPtr(p); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace kestro
