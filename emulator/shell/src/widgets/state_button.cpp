/*
 * Draws a two-slot button and turns pen events into selection changes. Images, colours, texts and
 * text positions are stored per state and slot, fonts per state; setters and getters work on the
 * current state, so SelectState comes before configuring another one. SetSelected records the
 * selection and, while it is visible, moves the shown slot that Draw paints from. Text is laid out
 * when a text or font is set, not while drawing.
 */
#include "kestro/firmware/widgets/state_button.h"

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/widget_colours.h"

namespace kestro::firmware {

namespace {
using C = WidgetColours;
}  // namespace

CStateButton::CStateButton(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height,
                           bool toggle)
    : CWidget(parent, x, y, width, height),
      // [state][slot]: fill, light edge, dark edge, text.
      colors_{{{C::kLightGrey, C::kLightGrey, C::kLightGrey, C::kDarkGrey},
               {C::kDarkGrey, C::kDarkGrey, C::kDarkGrey, C::kBlack}},
              {{C::kLightGrey, C::kWhite, C::kBlack, C::kBlack},
               {C::kLightGrey, C::kBlack, C::kWhite, C::kWhite}}},
      toggle_(toggle ? 1 : 0) {}

// Selection and shown slot carry over to the new state.
void CStateButton::SelectState(int state) {
  uint8_t s = static_cast<uint8_t>(Index(state));
  if (s == state_) return;
  state_ = s;
  Invalidate();
}

// Only the pointer is stored, so the bitmap must outlive its use in drawing.
void CStateButton::SetImage(int slot, CBitmap* image) {
  slot = Index(slot);
  image_[state_][slot] = image;
  if (slot == shownSlot_) Invalidate();
}

void CStateButton::SetColors(int slot, uint8_t fill, uint8_t light, uint8_t dark, uint8_t text) {
  slot = Index(slot);
  uint8_t* c = colors_[state_][slot];
  c[0] = C::Store(fill);
  c[1] = C::Store(light);
  c[2] = C::Store(dark);
  c[3] = C::Store(text);
  if (slot == shownSlot_) Invalidate();
}

void CStateButton::SetText(int line, CTextString* text, int32_t alignment, int16_t dx, int16_t dy) {
  line = Index(line);
  text_[state_][line] = text;
  alignment_[state_][line] = alignment;
  dx_[state_][line] = dx;
  dy_[state_][line] = dy;
  // Without a font nothing can be measured; SetFont calls back here later to place the text.
  if (text && font_[state_]) {
    int16_t tw = 0, th = 0;
    MeasureText(font_[state_], text, &tw, &th);
    textX_[state_][line] = AlignText(alignment, dx, GetWidth(), tw);
    // Relative to the button's top: height 30, text height 12 and dy 2 give 2 + 9 = 11.
    textY_[state_][line] = static_cast<int16_t>(dy + (GetHeight() - th) / 2);
  }
  if (line == shownSlot_) Invalidate();
}

void CStateButton::SetFont(CDeviceFont* font) {
  if (font == font_[state_]) return;
  // Must be stored before the loop, because SetText measures with the current state's font.
  font_[state_] = font;
  if (!font) {
    Invalidate();
    return;
  }
  for (int line = 0; line < 2; ++line) {
    if (text_[state_][line]) {
      SetText(line, text_[state_][line], alignment_[state_][line], dx_[state_][line],
              dy_[state_][line]);
    }
  }
}

// An unchanged value returns early, so repeated pen-down events send the owner nothing new.
void CStateButton::SetSelected(bool selected, bool notify) {
  uint8_t value = selected ? 1 : 0;
  if (value == selected_) return;
  selected_ = value;
  if (selectionVisible_) {
    shownSlot_ = value;
    Invalidate();
  }
  if (notify && IsEnabled()) CFirmwareEvent::Send(new CButtonEvent(value, this), GetOwner());
}

// Hiding freezes the shown slot while the selection may go on changing; showing again catches up
// with it.
void CStateButton::SetSelectionVisible(bool visible) {
  if (!visible) {
    selectionVisible_ = 0;
    return;
  }
  if (selectionVisible_) return;
  selectionVisible_ = 1;
  if (shownSlot_ != selected_) {
    shownSlot_ = selected_;
    Invalidate();
  }
}

CBitmap* CStateButton::GetImage(int slot) const { return image_[state_][Index(slot)]; }

uint8_t CStateButton::GetColor(int slot, int index) const {
  return index >= 0 && index < 4 ? colors_[state_][Index(slot)][index] : 0;
}

CTextString* CStateButton::GetText(int line) const { return text_[state_][Index(line)]; }
int16_t CStateButton::GetTextX(int line) const { return textX_[state_][Index(line)]; }
int16_t CStateButton::GetTextY(int line) const { return textY_[state_][Index(line)]; }

bool CStateButton::HandleEvent(CFirmwareEvent* event) {
  if (!event || event->GetKind() != BuildTraits::kKindPen) return false;
  auto* pen = static_cast<CPenEvent*>(event);
  // A plain button is selected only while the pen is down; a toggle flips on pen down and ignores
  // the release.
  if (!toggle_) {
    SetSelected(pen->IsDown(), true);
  } else if (pen->IsDown()) {
    SetSelected(!selected_, true);
  }
  return true;
}

void CStateButton::DrawStateFace(int16_t l, int16_t t, int16_t r, int16_t b) {
  CBitmap* image = image_[state_][shownSlot_];
  if (image) {
    // The source area is relative to the button: with its left at 40, repainting from 50 starts at
    // image column 10.
    LcdBlit(l, t, image, static_cast<int16_t>(l - GetLeft()), static_cast<int16_t>(t - GetTop()),
            static_cast<int16_t>(r - GetLeft()), static_cast<int16_t>(b - GetTop()));
    return;
  }
  const uint8_t* c = colors_[state_][shownSlot_];
  LcdFillRect(l, t, r, b, c[0]);
  if (c[1] != c[0]) {
    // An edge is painted only when the repainted area reaches it, otherwise partial repaints would
    // draw lines inside the button.
    if (l == GetLeft()) LcdFillRect(l, t, l, b, c[1]);
    if (t == GetTop()) LcdFillRect(l, t, r, t, c[1]);
  }
  // Painted after the light edges, so the dark colour wins in the corners they share.
  if (c[2] != c[0]) {
    if (r == GetRight()) LcdFillRect(r, t, r, b, c[2]);
    if (b == GetBottom()) LcdFillRect(l, b, r, b, c[2]);
  }
}

// The colour slot is separate from the shown slot, which picks text and position.
void CStateButton::DrawShownText(int colourSlot, int16_t l, int16_t t, int16_t r, int16_t b) {
  CDeviceFont* font = font_[state_];
  CTextString* text = text_[state_][shownSlot_];
  if (!font || !text) return;
  LcdDrawText(static_cast<int16_t>(GetLeft() + textX_[state_][shownSlot_]),
              static_cast<int16_t>(GetTop() + textY_[state_][shownSlot_]), font->GetHandle(),
              colors_[state_][Index(colourSlot)][3], *text, l, t, r, b);
}

void CStateButton::Draw(int16_t l, int16_t t, int16_t r, int16_t b) {
  DrawStateFace(l, t, r, b);
  DrawShownText(shownSlot_, l, t, r, b);
}

}  // namespace kestro::firmware
