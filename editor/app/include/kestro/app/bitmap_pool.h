#pragma once
// The distinct bitmaps of the open configuration with their use counts, and what the bitmap picker
// and the bitmap file dialog do without windows: the replacements made while the picker is open,
// applied on OK or dropped on Cancel, and the arithmetic of their previews.

#include <functional>
#include <string>
#include <vector>

#include "kestro/model/dov_bitmap.h"
#include "kestro/model/ref_counted.h"

namespace kestro {
class CDovItem;
class CDovPanel;
}  // namespace kestro

namespace kestro::app {

class KVFDocument;

// One distinct bitmap: its representative (borrowed) and how many uses share it.
struct BitmapPoolEntry {
  CDovBitmap* bitmap = nullptr;
  int count = 0;
};

class CBitmapPool {
 public:
  // The index of the first entry whose bitmap is this one or, for a bitmap, is equal to it; -1.
  int Find(const CDovBitmap* bitmap) const;
  // Appends (bitmap, 1); nothing for no bitmap.
  void Add(CDovBitmap* bitmap);
  // Raises the count of the entry Find gives.
  void AddRef(const CDovBitmap* bitmap);
  // A button's four state bitmaps; a frame's background and then its children in z-order.
  void CountItem(const CDovItem* element);
  // Every child of the panel in z-order (not the panel's own background).
  void CountPanel(const CDovPanel* panel);
  void RemoveAll() { entries_.clear(); }

  bool IsEmpty() const { return entries_.empty(); }
  int GetCount() const { return static_cast<int>(entries_.size()); }
  CDovBitmap* GetBitmap(int index) const;
  int GetUseCount(int index) const;
  // The entry at `index` becomes (bitmap, count); nothing for an index out of range.
  void ReplaceAt(int index, CDovBitmap* bitmap, int count);

 private:
  void Count(CDovBitmap* bitmap);
  std::vector<BitmapPoolEntry> entries_;
};

// Empties the pool and counts every panel of the configuration: home groups, devices, macro groups,
// each group's panels in order. Nothing more when no configuration is given.
void RebuildBitmapPool(CBitmapPool& pool, const KVFDocument* doc);

// The bitmap picker without its window.
class BitmapPicker {
 public:
  explicit BitmapPicker(CBitmapPool& pool) : pool_(pool) {}
  BitmapPicker(const BitmapPicker&) = delete;
  BitmapPicker& operator=(const BitmapPicker&) = delete;
  ~BitmapPicker();

  // Rebuilds the pool from the configuration; the picker lists its entries in pool order.
  void Open(const KVFDocument* doc);
  int ReplacementCount() const { return static_cast<int>(replacements_.size()); }

  // Loads the .bmp file for entry `index`: 0 when it now shows the new picture, else the load error
  // (CDovBitmap's BitmapError, or 1 for an entry out of range) and the entry stays as it was; then
  // *reason (when given) says why (CDovBitmap::GetLoadReason).
  int LoadReplacement(int index, const std::string& path, std::string* reason = nullptr);
  // Entry `index` takes `bitmap` (the picker holds it until OK or Cancel); false for no bitmap or an
  // index out of range.
  bool Replace(int index, CDovBitmap* bitmap);

  // OK: each replacement in order goes to `replace` (replaced bitmap, replacement); then the pool is
  // emptied when anything was replaced.
  void Ok(const std::function<void(const CDovBitmap*, CDovBitmap*)>& replace);
  // Cancel: the pool is emptied and the loaded pictures no configuration uses are freed.
  void Cancel();

 private:
  CBitmapPool& pool_;
  std::vector<CDovBitmap*> replaced_;              // borrowed: still used by the configuration
  std::vector<RefPtr<CDovBitmap>> replacements_;   // held until OK or Cancel
};

// A rectangle left, top, width, height.
struct DrawBox {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const DrawBox& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Where the file dialog draws a w x h bitmap in the preview area (left, top, right, bottom): scaled
// down to fit, keeping its proportions, when it is larger; centred on the area's centre.
DrawBox FitPreview(int w, int h, int left, int top, int right, int bottom);
// The size at which a list entry `entryWidth` wide shows a w x h bitmap: an entry narrower than the
// bitmap stretches it to its width and a height of h / (w / entryWidth); otherwise its own size.
DrawBox ListEntrySize(int w, int h, int entryWidth);
// The file dialog previews a path whose extension (after the last ".", or the whole path without
// one) is "bmp" in any case.
bool IsBitmapPath(const std::string& path);
// The preview's text when there is no picture to draw: string 112 for no bitmap, 57401 for a load
// that ran out of memory (error 3), 57382 for any other failed load; 0 when the bitmap can be drawn.
unsigned PreviewMessage(const CDovBitmap* bitmap);
// A failed load's message as the user reads it: the message's own text, then on a line of its own
// what the file holds that could not be loaded (CDovBitmap::GetLoadReason), when that is known.
std::string WithLoadReason(const std::string& message, const std::string& reason);

}  // namespace kestro::app

namespace kestro::app {
// The texts of the picker's messages: 112 "No bitmap", 57382 "Cannot load bitmap", 57401 "Cannot
// load bitmap: out of memory"; "" for other ids.
const char* BitmapMessageText(unsigned id);
}  // namespace kestro::app
