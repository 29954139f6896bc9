#pragma once
// The grey build's framed box: a frame widget that, when framed, draws a box outline in its light
// border value with a three-pixel band in its dark border value on its left and bottom sides and a
// cut bottom-right corner that shows what the System's menu background holds there. Unframed, it is
// a plain fill. The menu screens and the mode menu are framed boxes (fill 2, light 0, dark 1, text 3).

#include <cstdint>
#include <memory>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::firmware {

class CFramedBox : public CFrameWidget {
 public:
  CFramedBox(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height, bool framed);

  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;

  // Repaints the whole box when the flag changes.
  void SetFramed(bool framed);
  bool IsFramed() const { return framed_ != 0; }

  // The box's own image; the box deletes it (and an earlier one) when it goes.
  void AdoptImage(std::unique_ptr<CBitmap> image) { ownImage_ = std::move(image); }
  CBitmap* GetOwnImage() const { return ownImage_.get(); }

 private:
  uint8_t framed_;
  std::unique_ptr<CBitmap> ownImage_;
};

}  // namespace kestro::firmware
