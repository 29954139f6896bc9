/*
 * Rewrites an item tree or a whole group in place when its colour kind differs from that of the
 * current model. A recursive walk converts the colours of each button and frame and swaps each
 * bitmap for a converted copy. One converter serves one call and remembers its copies, so places
 * that shared a bitmap before still share one afterwards, though not across separate calls.
 */
#include "kestro/model/display_conversion.h"

#include <map>
#include <utility>
#include <vector>

#include "element_colours.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/model_context.h"
#include "kestro/model/ref_counted.h"

namespace kestro {
namespace {

class DisplayConverter {
 public:
  explicit DisplayConverter(bool sourceColour) : sourceColour_(sourceColour) {}

  void Item(CDovItem& item) {
    if (item.GetKind() == kItemButton) {
      auto& button = static_cast<CDovButton&>(item);
      // A button has four states, active or not by selected or not, and each has four colours and
      // a bitmap of its own.
      for (bool active : {false, true}) {
        for (bool selected : {false, true}) {
          for (int k = 0; k < 4; ++k)
            button.SetColour(active, selected, k,
                             colours::FromDisplay(button.GetColour(active, selected, k), sourceColour_));
          if (CDovBitmap* bitmap = button.GetBitmap(active, selected))
            button.SetBitmap(active, selected, Bitmap(bitmap));
        }
      }
      return;
    }
    // Whatever is not a button is taken to be a frame; panels come through here as well.
    auto& frame = static_cast<CDovFrame&>(item);
    for (int i = 0; i < 4; ++i) frame.SetColour(i, colours::FromDisplay(frame.GetColour(i), sourceColour_));
    if (CDovBitmap* background = frame.GetBackground()) frame.SetBackground(Bitmap(background));
    for (int slot = 0; slot < CDovFrame::kMaxChildren; ++slot)
      if (CDovItem* child = frame.GetChild(slot)) Item(*child);
  }

  void Group(CDovDevice& group) {
    for (int i = 0; i < 2; ++i)
      if (CDovBitmap* icon = group.GetIcon(i)) group.SetIcon(i, Bitmap(icon));
    for (CDovPanel* panel : group.Panels()) Item(*panel);
  }

 private:
  // The converted copy of a bitmap, made once however many places share it; nullptr when it
  // cannot be converted.
  CDovBitmap* Bitmap(CDovBitmap* source) {
    auto found = converted_.find(source);
    // A remembered failure is returned as null too, so a bitmap that can't be converted is tried
    // only once.
    if (found != converted_.end()) return found->second.second.get();
    const std::vector<uint8_t>& record = source->GetData();
    RefPtr<CDovBitmap> copy;
    // The constructor does the conversion, from sourceColour_ to the form of the current model.
    if (!record.empty()) copy.Reset(new CDovBitmap(record.data(), record.size(), sourceColour_));
    if (copy && copy->GetLoadError() != 0) copy.Reset();
    auto& entry = converted_[source];
    entry = {RefPtr<CDovBitmap>(source), copy};
    return copy.get();
  }

  bool sourceColour_;
  // Each source bitmap with its copy; the sources are held so that no address is reused while the
  // conversion runs.
  std::map<const CDovBitmap*, std::pair<RefPtr<CDovBitmap>, RefPtr<CDovBitmap>>> converted_;
};

}  // namespace

void ConvertForCurrentDisplay(CDovItem& item, bool sourceColour) {
  if (ModelContext().IsColour() == sourceColour) return;
  DisplayConverter(sourceColour).Item(item);
}

void ConvertForCurrentDisplay(CDovDevice& group, bool sourceColour) {
  if (ModelContext().IsColour() == sourceColour) return;
  DisplayConverter(sourceColour).Group(group);
}

}  // namespace kestro
