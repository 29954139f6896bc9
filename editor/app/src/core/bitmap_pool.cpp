/*
 * Lists the distinct bitmaps a configuration uses, with a use count for each, and lets a picker
 * stage replacements before they reach the configuration. RebuildBitmapPool walks sections, groups
 * and panels down to buttons and frame backgrounds, counting what it meets. The picker changes
 * only its own pool and two parallel lists until Ok hands each old and new pair to the caller's
 * function; Cancel drops them. Open comes first, since it fills the pool that the indexes refer
 * to. The remaining functions work out preview sizes and message texts.
 */
#include "kestro/app/bitmap_pool.h"

#include <cctype>

#include "kestro/app/kvf_document.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"

namespace kestro::app {

// ---- CBitmapPool ----

int CBitmapPool::Find(const CDovBitmap* bitmap) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const CDovBitmap* b = entries_[i].bitmap;
    // Bitmaps that compare equal share one entry, which keeps the pointer of the one counted
    // first.
    if (b == bitmap || (bitmap && b && b->IsEqual(bitmap))) return static_cast<int>(i);
  }
  return -1;
}

// Does not look for a duplicate; Count makes that check before calling it.
void CBitmapPool::Add(CDovBitmap* bitmap) {
  if (bitmap) entries_.push_back({bitmap, 1});
}

void CBitmapPool::AddRef(const CDovBitmap* bitmap) {
  const int i = Find(bitmap);
  if (i >= 0) ++entries_[i].count;
}

void CBitmapPool::Count(CDovBitmap* bitmap) {
  if (!bitmap) return;
  if (Find(bitmap) >= 0) AddRef(bitmap);
  else Add(bitmap);
}

void CBitmapPool::CountItem(const CDovItem* element) {
  if (!element) return;
  if (element->GetKind() == kItemButton) {
    const auto* button = static_cast<const CDovButton*>(element);
    // Each of the four states is a use of its own: one bitmap shown in all four raises the count
    // by 4.
    for (bool active : {false, true})
      for (bool selected : {false, true}) Count(button->GetBitmap(active, selected));
    return;
  }
  if (element->GetKind() != kItemFrame) return;
  const auto* frame = static_cast<const CDovFrame*>(element);
  Count(frame->GetBackground());
  for (int z = 0; z < frame->GetChildCount(); ++z) CountItem(frame->GetChild(frame->GetChildSlot(z)));
}

void CBitmapPool::CountPanel(const CDovPanel* panel) {
  if (!panel) return;
  for (int z = 0; z < panel->GetChildCount(); ++z) CountItem(panel->GetChild(panel->GetChildSlot(z)));
}

CDovBitmap* CBitmapPool::GetBitmap(int index) const {
  return index >= 0 && index < GetCount() ? entries_[index].bitmap : nullptr;
}

int CBitmapPool::GetUseCount(int index) const {
  return index >= 0 && index < GetCount() ? entries_[index].count : 0;
}

void CBitmapPool::ReplaceAt(int index, CDovBitmap* bitmap, int count) {
  if (index >= 0 && index < GetCount()) entries_[index] = {bitmap, count};
}

void RebuildBitmapPool(CBitmapPool& pool, const KVFDocument* doc) {
  pool.RemoveAll();
  if (!doc) return;
  for (int section = 0; section < KVFDocument::kSections; ++section)
    for (const CDovDevice* group : doc->Section(section))
      for (const CDovPanel* panel : group->Panels()) pool.CountPanel(panel);
}

// ---- BitmapPicker ----

BitmapPicker::~BitmapPicker() {
  // A picker closed without OK or Cancel keeps the configuration as it was.
  if (!replacements_.empty()) Cancel();
}

void BitmapPicker::Open(const KVFDocument* doc) {
  RebuildBitmapPool(pool_, doc);
  replaced_.clear();
  replacements_.clear();
}

// Gives 1 for an index outside the pool, else the bitmap's load error or 0; *reason is written
// only on a load error.
int BitmapPicker::LoadReplacement(int index, const std::string& path, std::string* reason) {
  if (index < 0 || index >= pool_.GetCount()) return 1;
  RefPtr<CDovBitmap> bitmap(new CDovBitmap(path));
  if (const int error = bitmap->GetLoadError()) {
    if (reason) *reason = bitmap->GetLoadReason();
    return error;
  }
  // Replace stores its own reference, so the bitmap outlives the local one.
  Replace(index, bitmap.get());
  return 0;
}

bool BitmapPicker::Replace(int index, CDovBitmap* bitmap) {
  if (!bitmap || index < 0 || index >= pool_.GetCount()) return false;
  // Must be read before ReplaceAt overwrites the entry.
  replaced_.push_back(pool_.GetBitmap(index));
  replacements_.emplace_back(bitmap);
  pool_.ReplaceAt(index, bitmap, pool_.GetUseCount(index));
  return true;
}

// Pairs run in the order they were staged. If one entry went from A to B and then to C, the calls
// are (A, B) and (B, C), so the uses end at C; the reverse order would leave them at B.
void BitmapPicker::Ok(const std::function<void(const CDovBitmap*, CDovBitmap*)>& replace) {
  for (size_t i = 0; i < replaced_.size() && i < replacements_.size(); ++i) {
    // The replaced bitmap is held while its last use may go.
    RefPtr<CDovBitmap> hold(replaced_[i]);
    if (replace) replace(replaced_[i], replacements_[i].get());
  }
  // The entries name staged bitmaps, so they go before the references do; indexes are then invalid
  // until the next Open.
  if (!replacements_.empty()) pool_.RemoveAll();
  replaced_.clear();
  // The replacements now belong to the elements that use them.
  replacements_.clear();
}

void BitmapPicker::Cancel() {
  if (!replacements_.empty()) pool_.RemoveAll();
  replaced_.clear();
  replacements_.clear();
}

// ---- Preview arithmetic ----

DrawBox FitPreview(int w, int h, int left, int top, int right, int bottom) {
  const int rw = right - left, rh = bottom - top;
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;
  int dw = w, dh = h;
  // Only shrinks: a bitmap that fits keeps its size and is centred. 200 by 100 in a 100 by 100 box
  // becomes 100 by 50 at (0, 25).
  if ((w > rw || h > rh) && w > 0 && h > 0 && rw > 0 && rh > 0) {
    // h / rh > w / rw, compared without division.
    if (static_cast<long long>(h) * rw > static_cast<long long>(w) * rh) {
      dh = rh;
      dw = static_cast<int>(static_cast<long long>(w) * rh / h);
    } else {
      dw = rw;
      dh = static_cast<int>(static_cast<long long>(h) * rw / w);
    }
  }
  return {cx - dw / 2, cy - dh / 2, dw, dh};
}

DrawBox ListEntrySize(int w, int h, int entryWidth) {
  if (entryWidth > 0 && entryWidth < w) {
    // The ratio is a whole number, at least 1 here: 100 by 50 at width 40 gives s = 2 and 40 by
    // 25.
    const int s = w / entryWidth;
    return {0, 0, entryWidth, h / s};
  }
  return {0, 0, w, h};
}

bool IsBitmapPath(const std::string& path) {
  const size_t dot = path.rfind('.');
  // Without a dot the whole path is compared, so plain "bmp" passes.
  const std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
  if (ext.size() != 3) return false;
  const char want[] = "BMP";
  for (size_t i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(ext[i])) != want[i]) return false;
  return true;
}

unsigned PreviewMessage(const CDovBitmap* bitmap) {
  if (!bitmap) return 112;
  // Tested before the general case, which would otherwise take error 3 too.
  if (bitmap->GetLoadError() == 3) return 57401;
  if (bitmap->GetLoadError() != 0) return 57382;
  return 0;
}

std::string WithLoadReason(const std::string& message, const std::string& reason) {
  return reason.empty() ? message : message + "\n" + reason;
}

}  // namespace kestro::app

namespace kestro::app {
const char* BitmapMessageText(unsigned id) {
  switch (id) {
    case 112: return "No bitmap";
    case 57382: return "Cannot load bitmap";
    case 57401: return "Cannot load bitmap: out of memory";
    default: return "";
  }
}
}  // namespace kestro::app
