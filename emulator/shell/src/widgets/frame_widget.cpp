/*
 * A rectangular widget with a bitmap or a filled, two-tone bordered face and an optional line of
 * text on top. The setters store their values and invalidate the widget, and the base class then
 * calls Draw for the visible parts. The text position is computed when the text or font is set,
 * not while drawing, so a text changed in place must be passed to SetText again. Bitmap, font and
 * text are held as plain pointers and must stay alive while the widget can paint.
 */
#include "kestro/firmware/widgets/frame_widget.h"

#include <algorithm>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/widget_colours.h"

namespace kestro::firmware {

void MeasureText(const CDeviceFont* font, const CTextString* text, int16_t* width, int16_t* height) {
  *width = 0;
  *height = 0;
  // Without a font or text the size stays 0 by 0, so callers can go on calculating with it.
  if (!font || !text) return;
  LcdTextExtent(font->GetHandle(), *text, width, height);
}

// Returns the left edge of the text inside the widget. For width 100, text 40 and offset 0 it is
// 30 when centred and 60 when right-aligned; otherwise it is the offset itself.
int16_t AlignText(int32_t alignment, int16_t offset, int16_t width, int16_t textWidth) {
  switch (alignment) {
    case kAlignCentre:
      return static_cast<int16_t>(offset + (width - textWidth) / 2);
    case kAlignRight:
      return static_cast<int16_t>(offset + width - textWidth);
    default:
      return offset;
  }
}

CFrameWidget::CFrameWidget(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height)
    : CWidget(parent, x, y, width, height),
      colors_{WidgetColours::kDarkGrey, WidgetColours::kLightGrey, WidgetColours::kLightGrey,
              WidgetColours::kBlack} {}

bool CFrameWidget::HandleEvent(CFirmwareEvent* event) {
  if (!event || event->GetKind() != BuildTraits::kKindPen) return false;
  auto* pen = static_cast<CPenEvent*>(event);
  // A disabled widget sends nothing, yet still reports the pen event as handled.
  if (IsEnabled()) {
    // The owner receives the position relative to the widget: a pen at (110, 55) on a widget at
    // (100, 50) arrives as (10, 5).
    CFirmwareEvent::Send(new CWidgetPenEvent(static_cast<int16_t>(pen->GetX() - GetLeft()),
                                             static_cast<int16_t>(pen->GetY() - GetTop()),
                                             pen->GetState(), this, 0),
                         GetOwner());
  }
  return true;
}

void CFrameWidget::DrawFace(int16_t l, int16_t t, int16_t r, int16_t b) {
  // A picture replaces both fill and border. Its pixels are taken relative to the widget's corner,
  // so partial repaints line up.
  if (image_) {
    LcdBlit(l, t, image_, static_cast<int16_t>(l - GetLeft()), static_cast<int16_t>(t - GetTop()),
            static_cast<int16_t>(r - GetLeft()), static_cast<int16_t>(b - GetTop()));
    return;
  }
  LcdFillRect(l, t, r, b, colors_[0]);
  // An edge is drawn just when the repainted part touches that side of the widget; otherwise
  // border lines would appear in the middle of the face.
  if (colors_[1] != colors_[0]) {
    if (l == GetLeft()) LcdFillRect(l, t, l, b, colors_[1]);
    if (t == GetTop()) LcdFillRect(l, t, r, t, colors_[1]);
  }
  // Drawn after the left and top edges, so the top-right and bottom-left corners take this colour.
  if (colors_[2] != colors_[0]) {
    if (r == GetRight()) LcdFillRect(r, t, r, b, colors_[2]);
    if (b == GetBottom()) LcdFillRect(l, b, r, b, colors_[2]);
  }
}

void CFrameWidget::Draw(int16_t l, int16_t t, int16_t r, int16_t b) {
  DrawFace(l, t, r, b);
  if (text_ && font_) {
    // The text is placed from the widget's corner and the part's limits go along as the last four
    // arguments, so its position does not depend on which part is repainted.
    LcdDrawText(static_cast<int16_t>(GetLeft() + textX_), static_cast<int16_t>(GetTop() + textY_),
                font_->GetHandle(), colors_[3], *text_, l, t, r, b);
  }
}

void CFrameWidget::SetColors(uint8_t fill, uint8_t light, uint8_t dark, uint8_t text) {
  colors_[0] = WidgetColours::Store(fill);
  colors_[1] = WidgetColours::Store(light);
  colors_[2] = WidgetColours::Store(dark);
  colors_[3] = WidgetColours::Store(text);
  Invalidate();
}

void CFrameWidget::SetImage(CBitmap* image) {
  image_ = image;
  Invalidate();
}

void CFrameWidget::SetText(CTextString* text, int32_t alignment, int16_t offset) {
  StoreText(text, alignment, offset);
  Invalidate();
}

// Stores and places the text without repainting, which is left to the caller.
void CFrameWidget::StoreText(CTextString* text, int32_t alignment, int16_t offset) {
  text_ = text;
  alignment_ = alignment;
  offset_ = offset;
  // Without a font there is nothing to measure; SetFont passes the stored text through SetText
  // again to place it then.
  if (text_ && font_) {
    int16_t tw = 0, th = 0;
    MeasureText(font_, text_, &tw, &th);
    textX_ = AlignText(alignment, offset, GetWidth(), tw);
    textY_ = static_cast<int16_t>((GetHeight() - th) / 2);
  }
}

void CFrameWidget::SetFont(CDeviceFont* font) {
  if (font == font_) return;
  font_ = font;
  SetText(text_, alignment_, offset_);
}

}  // namespace kestro::firmware
