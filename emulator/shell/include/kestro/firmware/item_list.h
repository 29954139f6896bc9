#pragma once
// The firmware's list of untyped data pointers: a circular doubly linked list with a sentinel node.
// A position is a node; the null position is past the end (or before the start). The list owns its
// nodes, never the data.

namespace kestro::firmware {

struct ItemListNode;
using ListPosition = ItemListNode*;

class CItemList {
 public:
  CItemList();
  ~CItemList();
  CItemList(const CItemList&) = delete;
  CItemList& operator=(const CItemList&) = delete;

  // First or last node; null when empty.
  ListPosition GetHeadPosition() const;
  ListPosition GetTailPosition() const;
  // The data at the position; the position moves to the next (previous) node, or null past the end.
  void* GetNext(ListPosition& position) const;
  void* GetPrev(ListPosition& position) const;
  void* GetAt(ListPosition position) const;

  void AddTail(void* data);
  void AddHead(void* data);
  // A new node next to the given one (which must be a node of this list).
  void InsertBefore(ListPosition position, void* data);
  void InsertAfter(ListPosition position, void* data);
  // Unlinks and frees the node (not the data); the position must be a node of this list.
  void RemoveAt(ListPosition position);
  // Frees every node; the list stays usable.
  void RemoveAll();

  bool IsEmpty() const;
  int GetCount() const;

 private:
  ItemListNode* sentinel_;
};

}  // namespace kestro::firmware
