#pragma once
// The gallery without its window: the panels of a gallery configuration in the list's order, the
// element a press in the preview picks for a drag, and the keys of the gallery's list.

#include <optional>
#include <string>
#include <vector>

namespace kestro {
class CDovItem;
class CDovPanel;
}  // namespace kestro

namespace kestro::app {

class CurrentModel;

class GalleryPanels {
 public:
  GalleryPanels() = default;
  GalleryPanels(const GalleryPanels&) = delete;
  GalleryPanels& operator=(const GalleryPanels&) = delete;
  ~GalleryPanels() { Clear(); }

  // Lets go of the panels held and reads the panels of the first home group of a configuration file,
  // holding one reference on each; the rest of the file is let go. False, with no panels, when the
  // file cannot be read or holds no panel. With a current model, its conversion offer is off while
  // the file is read (no question is asked) and on again afterwards.
  bool Load(const std::string& path, CurrentModel* model = nullptr);
  void Clear();
  // The panels sorted by name as the list shows them (case-insensitive, stable).
  const std::vector<CDovPanel*>& Panels() const { return panels_; }
  int Count() const { return static_cast<int>(panels_.size()); }
  CDovPanel* At(int index) const;

 private:
  std::vector<CDovPanel*> panels_;
};

// What a press in the preview drags: the element, its top-left corner in panel pixels and the mode.
struct GalleryPick {
  CDovItem* element = nullptr;
  int x = 0, y = 0;
  int mode = 0;
};
// The front-most element at (px, py) of the panel. Without Shift and Alt, an element inside a frame
// gives the frame placed directly on the panel that holds it. Mode 1 with Alt, else 0. Nothing when
// no element is hit.
std::optional<GalleryPick> PickGalleryElement(CDovPanel* panel, int px, int py, bool shift, bool alt);

// What a key pressed in the gallery's list does.
enum class GalleryKey { Up, Down, Left, Right, G, Other };
struct GalleryKeyAction {
  enum Kind { Nothing, Hide, Select, Default } kind = Nothing;
  int index = -1;  // for Select
};
GalleryKeyAction GalleryListKey(GalleryKey key, bool ctrl, bool shift, int current, int count);

}  // namespace kestro::app
