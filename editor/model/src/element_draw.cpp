/*
 * Paints the background first and the label last, so later drawing covers earlier pixels where
 * they overlap.
 */
#include "element_draw.h"

#include "kestro/model/canvas.h"

namespace kestro {

void DrawElementFace(ICanvas& canvas, int x, int y, int width, int height, CDovBitmap* bitmap,
                     const uint32_t colours[4], int32_t font, const std::string& label) {
  const int right = x + width, bottom = y + height;
  if (bitmap) {
    canvas.DrawBitmap(*bitmap, x, y);
  } else {
    canvas.FillRect(x, y, right, bottom, colours[0]);
    canvas.FillRect(x, y, x + 1, bottom, colours[1]);
    canvas.FillRect(x, y, right, y + 1, colours[1]);
    // The dark edges come after the light ones and so own the top-right and bottom-left corner
    // pixels.
    canvas.FillRect(right - 1, y, right, bottom, colours[2]);
    canvas.FillRect(x, bottom - 1, right, bottom, colours[2]);
  }
  if (font != 0 && !label.empty()) {
    int textWidth = 0, textHeight = 0;
    canvas.MeasureText(font, label, &textWidth, &textHeight);
    // Width 100 with text 40 wide starts at x + 30; wider text starts left of x.
    canvas.DrawText(font, x + (width - textWidth) / 2, y + (height - textHeight) / 2, label, colours[3]);
  }
}

}  // namespace kestro
