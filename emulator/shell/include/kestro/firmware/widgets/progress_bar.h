#pragma once
// A bar that fills in black blocks, one block per step that moves its end on by more than a pixel.
// The blocks are drawn straight onto the LCD at the position given to the constructor, which is
// taken as an LCD position (the bar is placed on the root screen); a repaint of the bar by the
// widget layer shows the empty frame again.

#include <cstdint>

#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::firmware {

class CProgressBar : public CFrameWidget {
 public:
  // Grey with black edges, shown at once; `gap` pixels between blocks and at both ends.
  CProgressBar(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height, int16_t gap);

  // 0 is ignored by both.
  void SetTotal(uint32_t total);
  void SetStep(uint32_t step);
  // current += step; fills the block from the next free x to the new end when that lies beyond it.
  void Step();
  // current = 0, then `n` steps.
  void SetProgress(uint32_t n);

  uint32_t GetCurrent() const { return current_; }
  int16_t GetNextX() const { return nextX_; }

 private:
  uint32_t total_ = 1;
  uint32_t step_ = 1;
  uint32_t current_ = 0;
  int16_t startX_;
  int16_t width_;
  int16_t nextX_;
  int16_t fillTop_;
  int16_t fillHeight_;
  int16_t gap_;
};

}  // namespace kestro::firmware
