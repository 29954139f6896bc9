#pragma once
// The values of a selected button or frame kept while its properties sheet is open, so that Cancel
// puts the element back exactly: its position in its frame, size, colours, bitmaps, label, ID, font
// and action list. Bitmaps and the action list are kept with a reference of their own.

#include <array>
#include <cstdint>
#include <string>

#include "kestro/model/ref_counted.h"

namespace kestro {
class CDovActionList;
class CDovBitmap;
class CDovFrame;
class CDovItem;
}  // namespace kestro

namespace kestro::panel {

class ElementSnapshot {
 public:
  // Keeps the values of the element at `slot` of `frame`.
  ElementSnapshot(CDovFrame* frame, int slot);
  // Puts every kept value back.
  void Restore() const;
  int X() const { return x_; }
  int Y() const { return y_; }

 private:
  CDovFrame* frame_;
  int slot_;
  CDovItem* element_;
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  std::array<uint32_t, 16> colours_{};
  std::array<RefPtr<CDovBitmap>, 4> bitmaps_;
  std::string label_, id_;
  int32_t font_ = 0;
  RefPtr<CDovActionList> list_;
  bool active_ = false, selected_ = false;
};

}  // namespace kestro::panel
