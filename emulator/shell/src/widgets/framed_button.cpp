/*
 * Paints buttons whose face is an image of their own or a stock bitmap fitted to the button's
 * width, with a picture, a red cross or several text labels over it. DrawFramedFace paints the
 * face for both classes, except that the grey build's CFramedButton::Draw uses the state button's
 * drawing instead. Later layers cover earlier ones, so the face comes first and the cross last.
 * The setters keep plain pointers which the drawing code follows later, so bitmaps and texts must
 * live as long as the button can paint them.
 */
#include "kestro/firmware/widgets/framed_button.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/emu_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "widgets/clipped_drawing.h"

namespace kestro::firmware {

namespace {

int16_t S16(int v) { return static_cast<int16_t>(v); }

// num / den rounded to the nearest integer (halves upwards), den > 0.
int RoundDiv(int num, int den) {
  // Takes the floor of (2 * num + den) / (2 * den) by hand, because C++ division truncates toward
  // zero. RoundDiv(3, 2) gives 8 / 4 = 2 and RoundDiv(-3, 2) gives -((4 + 3) / 4) = -1.
  int n = 2 * num + den;
  int d = 2 * den;
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// A one-pixel line between two pixels (both included), only where it lies inside the clip
// rectangle; pixels that follow each other in a row are filled as one run.
void ClippedLine(int x0, int y0, int x1, int y1, uint8_t colour, int l, int t, int r, int b) {
  const int dx = x1 - x0, dy = y1 - y0;
  // The longer axis sets the step count, so successive pixels are at most one apart in x and in y
  // and the line has no holes. A single point gives 0 steps, which the loop handles apart to avoid
  // a division by zero.
  const int steps = std::max(std::abs(dx), std::abs(dy));
  // A runEnd below runStart means that no run is open; flush restores that state after filling.
  int runStart = 0, runEnd = -1, runY = 0;
  auto flush = [&]() {
    if (runEnd >= runStart) LcdFillRect(S16(runStart), S16(runY), S16(runEnd), S16(runY), colour);
    runEnd = runStart - 1;
  };
  for (int i = 0; i <= steps; ++i) {
    int x = steps ? x0 + RoundDiv(i * dx, steps) : x0;
    int y = steps ? y0 + RoundDiv(i * dy, steps) : y0;
    if (x < l || x > r || y < t || y > b) {
      flush();
      continue;
    }
    // A run may grow at either end, because DrawCross draws its second diagonal from right to
    // left.
    if (runEnd >= runStart && y == runY && (x == runEnd + 1 || x == runStart - 1)) {
      runStart = std::min(runStart, x);
      runEnd = std::max(runEnd, x);
      continue;
    }
    flush();
    runStart = runEnd = x;
    runY = y;
  }
  // The last run is still open when the loop ends.
  flush();
}

}  // namespace

// --- CFramedButton ---

CFramedButton::CFramedButton(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height,
                             bool toggle)
    : CStateButton(parent, x, y, width, height, toggle) {}

// Only the face now selected needs a repaint; a picture set for the other one appears when the
// selection changes.
void CFramedButton::SetFrameImage(int face, int16_t x, int16_t y, CBitmap* image) {
  face = Index(face);
  frameImage_[face] = image;
  frameX_[face] = x;
  frameY_[face] = y;
  if (face == selected_) Invalidate();
}

void CFramedButton::SetCrossMark(int face, bool flag) {
  face = Index(face);
  crossMark_[face] = flag ? 1 : 0;
  if (face == selected_) Invalidate();
}

// A state image of the button's own takes precedence over the stock bitmap. Without text the
// caller paints its own labels, as CTextButton does.
void CFramedButton::DrawFramedFace(int16_t l, int16_t t, int16_t r, int16_t b, bool withText) {
  if (image_[state_][selected_]) {
    DrawStateFace(l, t, r, b);
    if (withText) DrawShownText(shownSlot_, l, t, r, b);
    return;
  }
  CBitmap face(selected_ ? "Button53" : "Button52");
  // A bitmap that could not be loaded has no handle; the plain state face stands in, so the button
  // still appears.
  if (!face.GetHandle()) {
    EmuTrace("\nEXEPTION : cannot create new CBitmap");
    DrawStateFace(l, t, r, b);
    if (withText) DrawShownText(shownSlot_, l, t, r, b);
    return;
  }
  const int iw = face.GetWidth(), ih = face.GetHeight();
  const int w = GetWidth(), h = GetHeight();
  const int left = GetLeft(), top = GetTop();
  // The bitmap's left and right ends are kept and its middle columns are dropped. With w = 100 and
  // iw = 150 both parts are 50 wide and show columns 0 to 49 and 100 to 149. For an odd w the
  // right part gets the extra column.
  const int leftPart = std::min(w / 2, iw);
  const int rightPart = std::min(iw, w - leftPart);
  // Centred vertically: a taller image loses rows at top and bottom alike.
  const int imageTop = top + (h - ih) / 2;
  const int y0 = std::max<int>(t, imageTop), y1 = std::min<int>(b, imageTop + ih - 1);
  if (y0 <= y1) {
    int x0 = std::max<int>(l, left), x1 = std::min<int>(r, left + leftPart - 1);
    if (x0 <= x1) {
      LcdBlit(S16(x0), S16(y0), &face, S16(x0 - left), S16(y0 - imageTop), S16(x1 - left),
              S16(y1 - imageTop));
    }
    // The right part: the image's last `rightPart` columns, straight after the left part.
    const int rightX = left + leftPart;
    // Added to a screen column this gives the image column. With left = 10 in the same example,
    // rightX is 60 and the shift is 150 - 50 - 60 = 40, so screen columns 60 to 109 read 100 to
    // 149.
    const int srcShift = iw - rightPart - rightX;
    x0 = std::max<int>(l, rightX);
    x1 = std::min<int>(r, rightX + rightPart - 1);
    if (x0 <= x1) {
      LcdBlit(S16(x0), S16(y0), &face, S16(x0 + srcShift), S16(y0 - imageTop), S16(x1 + srcShift),
              S16(y1 - imageTop));
    }
  }
  if (withText) DrawShownText(selected_, l, t, r, b);
}

void CFramedButton::Draw(int16_t l, int16_t t, int16_t r, int16_t b) {
  if constexpr (BuildTraits::kGrey) {
    // The grey face is the state button's own, with the picture of the selection over it.
    CStateButton::Draw(l, t, r, b);
    if (CBitmap* picture = frameImage_[selected_]) {
      BlitClipped(picture, GetLeft() + frameX_[selected_], GetTop() + frameY_[selected_], l, t, r, b);
    }
    return;
  }
  DrawFramedFace(l, t, r, b, true);
  const int face = selected_;
  if (CBitmap* frame = frameImage_[face]) {
    const int fx = GetLeft() + frameX_[face], fy = GetTop() + frameY_[face];
    BlitClipped(frame, fx, fy, l, t, r, b);
    if (crossMark_[face]) DrawCross(S16(fx), S16(fy), frame->GetWidth(), frame->GetHeight(), l, t, r, b);
    return;
  }
  // Without a frame picture the cross is fitted to the shown text, or failing that to the middle
  // half of the state image. With neither there is nothing to centre it on and none is drawn.
  if (!crossMark_[face]) return;
  CTextString* text = text_[state_][shownSlot_];
  CDeviceFont* font = font_[state_];
  if (text && font) {
    int16_t tw = 0, th = 0;
    MeasureText(font, text, &tw, &th);
    DrawCross(S16(GetLeft() + textX_[state_][shownSlot_]), S16(GetTop() + textY_[state_][shownSlot_]),
              tw, th, l, t, r, b);
  } else if (CBitmap* image = image_[state_][face]) {
    const int iw = image->GetWidth(), ih = image->GetHeight();
    DrawCross(S16(GetLeft() + iw / 4), S16(GetTop() + ih / 4), S16(iw / 2), S16(ih / 2), l, t, r, b);
  }
}

void CFramedButton::DrawCross(int16_t x, int16_t y, int16_t w, int16_t h, int16_t l, int16_t t,
                              int16_t r, int16_t b) {
  if (w <= 0 || h <= 0) return;
  // The box of the cross: d wide, c high, centred in the rectangle.
  int c, d;
  // The height c is made odd in each case. A 12 x 12 rectangle gives a 13 x 13 box, one pixel
  // larger than the rectangle, while a wide 20 x 6 one gives c = 5 and d = 21 / 2 - 1 = 9, about
  // half the width.
  if (w < h) {
    c = d = w + (w % 2 == 0 ? 1 : 0);
  } else if (w < 2 * h + 2) {
    c = d = h + (h % 2 == 0 ? 1 : 0);
  } else {
    c = h - (h % 2 == 0 ? 1 : 0);
    d = (w + 1) / 2 - 1;
  }
  const int bx = x + (w - d) / 2, by = y + (h - c) / 2;
  const int x2 = bx + d - 1, y2 = by + c - 1;
  const uint8_t red = WidgetColours::kRed;
  // Each diagonal three pixels thick: itself, one pixel lower and one pixel to the right.
  for (int shift = 0; shift < 3; ++shift) {
    const int sx = shift == 2 ? 1 : 0, sy = shift == 1 ? 1 : 0;
    ClippedLine(bx + sx, by + sy, x2 + sx, y2 + sy, red, l, t, r, b);
    ClippedLine(x2 + sx, by + sy, bx + sx, y2 + sy, red, l, t, r, b);
  }
}

// --- CTextButton ---

CTextButton::CTextButton(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height,
                         bool toggle)
    : CFramedButton(parent, x, y, width, height, toggle) {}

void CTextButton::SetLabel(int16_t index, CTextString* text, int32_t alignment, int16_t offset) {
  // INT16_MAX is refused because the new count, index + 1, would not fit in 16 bits.
  if (index < 0 || index == INT16_MAX) return;
  if (index >= capacity_) {
    const int n = index + 1;
    std::unique_ptr<CTextString*[]> labels(new (std::nothrow) CTextString*[n]);
    std::unique_ptr<int32_t[]> alignments(new (std::nothrow) int32_t[n]);
    std::unique_ptr<int16_t[]> offsets(new (std::nothrow) int16_t[n]);
    // The members are replaced only once all three arrays exist, so a failed allocation leaves the
    // old labels intact and drops just the new one.
    if (!labels || !alignments || !offsets) {
      EmuTrace("\nEXEPTION : new operator failed");
      return;
    }
    // Indexes skipped by the growth get a null label, which Draw passes over. Setting index 3 on
    // an empty button makes four entries with 0 to 2 empty.
    for (int i = 0; i < n; ++i) {
      labels[i] = i < capacity_ ? labels_[i] : nullptr;
      alignments[i] = i < capacity_ ? alignments_[i] : kAlignLeft;
      offsets[i] = i < capacity_ ? offsets_[i] : 0;
    }
    labels_ = std::move(labels);
    alignments_ = std::move(alignments);
    offsets_ = std::move(offsets);
    capacity_ = count_ = S16(n);
  }
  labels_[index] = text;
  alignments_[index] = alignment;
  offsets_[index] = offset;
}

CTextString* CTextButton::GetLabel(int16_t index) const {
  return index >= 0 && index < count_ ? labels_[index] : nullptr;
}

void CTextButton::Draw(int16_t l, int16_t t, int16_t r, int16_t b) {
  if (count_ == 0) {
    CFramedButton::Draw(l, t, r, b);
    return;
  }
  // Once labels exist they replace the base button's text, and this path paints no frame picture
  // or cross. The labels share one font, one colour and the vertical centre; only their horizontal
  // place differs.
  DrawFramedFace(l, t, r, b, false);
  CDeviceFont* font = WidgetSystem().GetFont(kWidgetTextFont);
  if (!font) return;
  const uint8_t colour = colors_[state_][shownSlot_][3];
  for (int i = 0; i < count_; ++i) {
    if (!labels_[i]) continue;
    int16_t tw = 0, th = 0;
    MeasureText(font, labels_[i], &tw, &th);
    LcdDrawText(S16(GetLeft() + AlignText(alignments_[i], offsets_[i], GetWidth(), tw)),
                S16(GetTop() + (GetHeight() - th) / 2), font->GetHandle(), colour, *labels_[i], l, t, r,
                b);
  }
}

}  // namespace kestro::firmware
