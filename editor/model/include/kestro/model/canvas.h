#pragma once
// What configuration elements draw on. The editor adapts it to its window's device context (palette
// entries become the application's palette brushes and colours, font numbers its fonts); tests use a
// recording canvas. Coordinates are pixels; rectangles include left/top and exclude right/bottom.

#include <cstdint>
#include <string>

namespace kestro {

class CDovBitmap;

class ICanvas {
 public:
  virtual ~ICanvas() = default;

  // Saves the clipping region (and whatever else the adapter keeps per state); RestoreState goes
  // back to the last saved state. Calls nest.
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  // Narrows the clipping region to its intersection with the rectangle.
  virtual void IntersectClip(int left, int top, int right, int bottom) = 0;

  // Fills the rectangle with a palette entry of the current model: a grey level 0-3 on grey models,
  // an index 0-215 of the colour cube on colour models.
  virtual void FillRect(int left, int top, int right, int bottom, uint32_t paletteEntry) = 0;

  // Draws a configuration bitmap at its own size with its top-left corner at x, y.
  virtual void DrawBitmap(CDovBitmap& bitmap, int x, int y) = 0;

  // Size of a text (Windows-1252 bytes) in font number `font` (1-based into the application's font
  // list); DrawText draws it with its top-left corner at x, y, in the palette entry, over a
  // transparent background.
  virtual void MeasureText(int font, const std::string& text, int* width, int* height) = 0;
  virtual void DrawText(int font, int x, int y, const std::string& text, uint32_t paletteEntry) = 0;
};

}  // namespace kestro
