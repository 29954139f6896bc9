/*
 * Draws progress as black segments straight to the display, adding only the part that is new. Each
 * Step scales the running count to the bar's inner width and fills from nextX_ up to there.
 */
#include "kestro/firmware/widgets/progress_bar.h"

#include <algorithm>

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/widget_colours.h"

namespace kestro::firmware {

CProgressBar::CProgressBar(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height,
                           int16_t gap)
    : CFrameWidget(parent, x, y, width, height),
      startX_(static_cast<int16_t>(x + gap + 1)),
      width_(width),
      nextX_(startX_),
      fillTop_(static_cast<int16_t>(y + 2)),
      fillHeight_(static_cast<int16_t>(height - 5)),
      gap_(gap) {
  colors_[0] = WidgetColours::kLightGrey;
  colors_[1] = WidgetColours::kBlack;
  colors_[2] = WidgetColours::kBlack;
  colors_[3] = WidgetColours::kLightGrey;
  Show(true);
}

void CProgressBar::SetTotal(uint32_t total) {
  // Step divides by the total, so zero is ignored and the old value stays.
  if (total != 0) total_ = total;
}

void CProgressBar::SetStep(uint32_t step) {
  if (step != 0) step_ = step;
}

void CProgressBar::Step() {
  current_ += step_;
  // The span as the device computes it: an unsigned 16-bit width.
  const uint32_t span = static_cast<uint16_t>(width_ - 3 - 2 * gap_);
  // The product is formed in 64 bits so that large counts cannot overflow. With span 100, total 10
  // and step 1, the first step gives 10.
  uint64_t c = static_cast<uint64_t>(span) * current_ / total_;
  c = std::min<uint64_t>(c, span);
  const int end = static_cast<int>(c) + startX_;
  // Waits until a segment is at least three pixels wide; the next then starts gap_ pixels further
  // on.
  if (end > nextX_ + 1) {
    LcdFillRect(nextX_, fillTop_, static_cast<int16_t>(end), static_cast<int16_t>(fillTop_ + fillHeight_),
                WidgetColours::kBlack);
    nextX_ = static_cast<int16_t>(end + gap_ + 1);
  }
}

void CProgressBar::SetProgress(uint32_t n) {
  // nextX_ is kept, so repeated steps do not paint filled parts again.
  current_ = 0;
  for (uint32_t i = 0; i < n; ++i) Step();
}

}  // namespace kestro::firmware
