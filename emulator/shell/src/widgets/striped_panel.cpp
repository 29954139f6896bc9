/*
 * Paints white lines on odd rows, leaving even rows untouched.
 */
#include "kestro/firmware/widgets/striped_panel.h"

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/widget_colours.h"

namespace kestro::firmware {

CStripedPanel::CStripedPanel(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height)
    : CFrameWidget(parent, x, y, width, height) {}

void CStripedPanel::Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  for (int16_t y = top; y <= bottom; ++y) {
    // Parity comes from y itself, not the panel's top, so partial repaints keep stripes aligned.
    if (y & 1) LcdFillRect(left, y, right, y, WidgetColours::kWhite);
  }
}

}  // namespace kestro::firmware
