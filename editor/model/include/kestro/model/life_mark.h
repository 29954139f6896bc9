#pragma once
// Targets that know when their object is gone. A group, a panel or a button (what aliases and jumps
// lead to) carries a LifeMark for its life; a Watched<T> names such an object without keeping it
// alive and answers nullptr once the object has been destroyed, even when a later object has taken
// its address. Watching and asking are safe from a worker thread while the object lives.

#include <memory>

namespace kestro {

class LifeMark {
 public:
  LifeMark() : mark_(std::make_shared<char>(0)) {}
  LifeMark(const LifeMark&) = delete;
  LifeMark& operator=(const LifeMark&) = delete;

  std::weak_ptr<const void> Watch() const { return mark_; }

 private:
  std::shared_ptr<char> mark_;
};

// T has `const LifeMark& GetLifeMark() const`; T must be complete where a Watched is made from a
// pointer.
template <class T>
class Watched {
 public:
  Watched() = default;
  explicit Watched(T* object) : object_(object) {
    if (object) life_ = object->GetLifeMark().Watch();
  }

  T* get() const { return object_ && !life_.expired() ? object_ : nullptr; }

 private:
  T* object_ = nullptr;
  std::weak_ptr<const void> life_;
};

}  // namespace kestro
