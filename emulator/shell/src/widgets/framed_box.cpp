#include "kestro/firmware/widgets/framed_box.h"

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widget.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "widgets/clipped_drawing.h"

namespace kestro::firmware {

namespace {

int16_t S16(int v) { return static_cast<int16_t>(v); }

}  // namespace

CFramedBox::CFramedBox(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height, bool framed)
    : CFrameWidget(parent, x, y, width, height), framed_(framed ? 1 : 0) {}

void CFramedBox::SetFramed(bool framed) {
  const uint8_t flag = framed ? 1 : 0;
  if (flag == framed_) return;
  framed_ = flag;
  Invalidate();
}

void CFramedBox::Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  LcdFillRect(left, top, right, bottom, colors_[0]);
  if (!framed_) return;
  const CScreenRect repaint{left, top, right, bottom};
  const int l = GetLeft(), t = GetTop(), r = GetRight(), b = GetBottom();
  FillClipped(l + 3, t, l + 3, b - 3, colors_[1], left, top, right, bottom);      // inner left line
  FillClipped(l, t, l + 2, b, colors_[2], left, top, right, bottom);              // left band
  FillClipped(r, t, r, b - 3, colors_[1], left, top, right, bottom);              // right line
  FillClipped(l + 4, b - 3, r - 1, b - 3, colors_[1], left, top, right, bottom);  // inner bottom line
  FillClipped(l + 3, b - 2, r - 3, b, colors_[2], left, top, right, bottom);      // bottom band
  // The cut corner shows the screen as it was before the box covered it: the menu background's
  // columns count from the box's left edge, its rows are screen rows.
  CScreenRect corner = repaint;
  CBitmap* background = WidgetSystem().GetMenuBackground();
  if (background && ClipRect(S16(r - 2), S16(b - 2), S16(r), S16(b), &corner)) {
    LcdBlit(corner.left, corner.top, background, S16(corner.left - l), corner.top, S16(corner.right - l),
            corner.bottom);
  }
}

}  // namespace kestro::firmware
