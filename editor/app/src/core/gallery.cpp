/*
 * Keeps a name-sorted list of panels read from a configuration file, and turns a point or a key
 * press into a plain result value. Load takes a reference on each panel it keeps and Clear
 * releases it, so a pointer from At is valid without its own reference only until the next Clear
 * or Load. The picking and key functions store nothing and leave acting on the result to the
 * caller.
 */
#include "kestro/app/gallery.h"

#include <algorithm>
#include <cctype>

#include "kestro/app/current_model.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_data.h"

namespace kestro::app {

namespace {

bool NameLess(const CDovPanel* a, const CDovPanel* b) {
  const std::string& x = a->GetName();
  const std::string& y = b->GetName();
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char c, char d) {
    // The casts matter because tolower is undefined for negative values, which a plain char may
    // hold.
    return std::tolower(static_cast<unsigned char>(c)) < std::tolower(static_cast<unsigned char>(d));
  });
}

}  // namespace

bool GalleryPanels::Load(const std::string& path, CurrentModel* model) {
  Clear();
  CKVFData data;
  if (model) model->setOfferConversion(false);
  const int result = data.ReadFile(path);
  if (model) model->setOfferConversion(true);
  if (result == kKVFOk) {
    data.ResetSection(0);
    // Only the first group of section 0 supplies panels.
    if (CDovDevice* home = data.GetNextGroup(0)) {
      for (CDovPanel* panel : home->Panels()) {
        panel->AddRef();
        panels_.push_back(panel);
      }
    }
  }
  // Every group goes; the gallery panels live on through their references.
  data.DeleteGroups();
  // Stable, so names differing only in case keep their order within the group.
  std::stable_sort(panels_.begin(), panels_.end(), NameLess);
  return !panels_.empty();
}

void GalleryPanels::Clear() {
  for (CDovPanel* panel : panels_) panel->Release();
  panels_.clear();
}

CDovPanel* GalleryPanels::At(int index) const {
  return index >= 0 && index < Count() ? panels_[index] : nullptr;
}

std::optional<GalleryPick> PickGalleryElement(CDovPanel* panel, int px, int py, bool shift, bool alt) {
  if (!panel) return std::nullopt;
  int slot = -1;
  int32_t x = 0, y = 0;
  CDovFrame* holder = panel->HitTest(px, py, &slot, &x, &y);
  if (!holder) return std::nullopt;
  CDovItem* element = holder->GetChild(slot);
  if (!element) return std::nullopt;
  // Without shift or alt, a hit inside nested frames climbs to the panel's direct child and takes
  // that child's position; either key keeps the inner element.
  if (!shift && !alt && holder != panel) {
    // The frame placed directly on the panel that holds the element.
    CDovItem* top = element;
    while (top->GetParent() && top->GetParent() != panel) top = top->GetParent();
    if (top->GetParent() != panel) return std::nullopt;
    for (int s = 0; s < CDovFrame::kMaxChildren; ++s) {
      if (panel->GetChild(s) == top) {
        element = top;
        x = panel->GetChildX(s);
        y = panel->GetChildY(s);
        break;
      }
    }
  }
  return GalleryPick{element, x, y, alt ? 1 : 0};
}

GalleryKeyAction GalleryListKey(GalleryKey key, bool ctrl, bool shift, int current, int count) {
  // Tested before shift, so Ctrl+Shift+G also hides.
  if (ctrl) return {key == GalleryKey::G ? GalleryKeyAction::Hide : GalleryKeyAction::Nothing, -1};
  if (shift) return {};
  switch (key) {
    case GalleryKey::Up:
      if (current > 0) return {GalleryKeyAction::Select, current - 1};
      return {};
    case GalleryKey::Down:
      // With count 3, Down from 1 selects 2, but from 2 it selects nothing further; a current of
      // -1 fails too.
      if (current >= 0 && current + 1 < count) return {GalleryKeyAction::Select, current + 1};
      return {};
    case GalleryKey::Left:
    case GalleryKey::Right: return {};
    default: return {GalleryKeyAction::Default, -1};
  }
}

}  // namespace kestro::app
