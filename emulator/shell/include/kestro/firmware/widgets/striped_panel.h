#pragma once
// The background the user-interface controllers put behind the mode menu, the pickers and the
// boxes over the panel area: it paints every odd row white and leaves the even rows as they are.

#include <cstdint>

#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::firmware {

class CStripedPanel : public CFrameWidget {
 public:
  CStripedPanel(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height);
  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
};

}  // namespace kestro::firmware
