/*
 * Keeps untyped pointers in a doubly linked ring around a sentinel node, so that inserting and
 * removing need no special case for the ends or an empty list. A position is a node pointer, with
 * null for past either end. The list owns its nodes but not the data, which removal leaves alone.
 */
#include "kestro/firmware/item_list.h"

namespace kestro::firmware {

struct ItemListNode {
  ItemListNode* next;
  ItemListNode* prev;
  void* data;
};

namespace {

// Pointing at itself both ways is what an empty list looks like; the tests for empty, head and
// tail rest on it.
ItemListNode* NewSentinel() {
  ItemListNode* s = new ItemListNode{nullptr, nullptr, nullptr};
  s->next = s->prev = s;
  return s;
}

void InsertBetween(ItemListNode* prev, ItemListNode* next, void* data) {
  ItemListNode* n = new ItemListNode{next, prev, data};
  prev->next = n;
  next->prev = n;
}

}  // namespace

CItemList::CItemList() : sentinel_(NewSentinel()) {}

CItemList::~CItemList() {
  RemoveAll();
  delete sentinel_;
}

ListPosition CItemList::GetHeadPosition() const {
  return sentinel_->next == sentinel_ ? nullptr : sentinel_->next;
}

ListPosition CItemList::GetTailPosition() const {
  return sentinel_->prev == sentinel_ ? nullptr : sentinel_->prev;
}

// The position moves on before the caller sees the item, so that item's node may be removed inside
// the loop.
void* CItemList::GetNext(ListPosition& position) const {
  if (!position) return nullptr;
  void* data = position->data;
  position = position->next == sentinel_ ? nullptr : position->next;
  return data;
}

void* CItemList::GetPrev(ListPosition& position) const {
  if (!position) return nullptr;
  void* data = position->data;
  position = position->prev == sentinel_ ? nullptr : position->prev;
  return data;
}

void* CItemList::GetAt(ListPosition position) const { return position ? position->data : nullptr; }

void CItemList::AddTail(void* data) { InsertBetween(sentinel_->prev, sentinel_, data); }
void CItemList::AddHead(void* data) { InsertBetween(sentinel_, sentinel_->next, data); }

void CItemList::InsertBefore(ListPosition position, void* data) {
  if (!position) {
    AddTail(data);  // before "past the end"
    return;
  }
  InsertBetween(position->prev, position, data);
}

void CItemList::InsertAfter(ListPosition position, void* data) {
  if (!position) {
    AddHead(data);  // after "before the start"
    return;
  }
  InsertBetween(position, position->next, data);
}

// The given position is dead afterwards; positions of other nodes stay valid.
void CItemList::RemoveAt(ListPosition position) {
  if (!position || position == sentinel_) return;
  position->prev->next = position->next;
  position->next->prev = position->prev;
  delete position;
}

void CItemList::RemoveAll() {
  ItemListNode* n = sentinel_->next;
  while (n != sentinel_) {
    ItemListNode* next = n->next;
    delete n;
    n = next;
  }
  sentinel_->next = sentinel_->prev = sentinel_;
}

bool CItemList::IsEmpty() const { return sentinel_->next == sentinel_; }

// Walks the whole list on each call; IsEmpty is the cheap test.
int CItemList::GetCount() const {
  int n = 0;
  for (ItemListNode* p = sentinel_->next; p != sentinel_; p = p->next) ++n;
  return n;
}

}  // namespace kestro::firmware
