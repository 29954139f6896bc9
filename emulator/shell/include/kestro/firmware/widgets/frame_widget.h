#pragma once
// A rectangle with a fill colour and light (left and top) and dark (right and bottom) border lines,
// or an image instead, and an optional text in a font; it reports touches to its owner as widget pen
// events. Configuration frames, the root screen, text fields, lists, keyboards and spinners are
// frame widgets. The image, font and text are not owned.

#include <cstdint>

#include "kestro/firmware/widget.h"

namespace kestro::firmware {

class CBitmap;
class CDeviceFont;
class CTextString;

// Text alignment inside a widget.
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignCentre = 1;
constexpr int32_t kAlignRight = 2;

class CFrameWidget : public CWidget {
 public:
  // Colours dark grey with light grey edges and black text; no image, font or text.
  CFrameWidget(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height);

  // A pen event goes to the owner as a widget pen event relative to the frame's top-left corner
  // while the frame is enabled; a pen event answers true either way.
  bool HandleEvent(CFirmwareEvent* event) override;
  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;

  // Each stores and repaints.
  void SetColors(uint8_t fill, uint8_t light, uint8_t dark, uint8_t text);
  void SetImage(CBitmap* image);
  // Stores the three and, with a text and a font, places the text: x by the alignment (plus the
  // offset), y centred.
  void SetText(CTextString* text, int32_t alignment, int16_t offset);
  // A different font lays the current text out again.
  void SetFont(CDeviceFont* font);

  // 0 fill, 1 light border, 2 dark border, 3 text.
  uint8_t GetColor(int index) const { return index >= 0 && index < 4 ? colors_[index] : 0; }
  CBitmap* GetImage() const { return image_; }
  CTextString* GetText() const { return text_; }
  CDeviceFont* GetFont() const { return font_; }
  int16_t GetTextX() const { return textX_; }
  int16_t GetTextY() const { return textY_; }
  int32_t GetAlignment() const { return alignment_; }
  int16_t GetTextOffset() const { return offset_; }

 protected:
  // SetText without the repaint: the owner repaints what changed.
  void StoreText(CTextString* text, int32_t alignment, int16_t offset);
  // The frame's look (image, or fill and edges) inside the absolute rectangle, without the text.
  void DrawFace(int16_t left, int16_t top, int16_t right, int16_t bottom);

  uint8_t colors_[4];
  CBitmap* image_ = nullptr;
  CDeviceFont* font_ = nullptr;
  CTextString* text_ = nullptr;
  int16_t textX_ = 0;
  int16_t textY_ = 0;
  int16_t offset_ = 0;
  int32_t alignment_ = kAlignLeft;
};

// Measures a text in a font (0 x 0 without either).
void MeasureText(const CDeviceFont* font, const CTextString* text, int16_t* width, int16_t* height);
// The x of a text of width `textWidth` in a span of `width` by alignment, plus the offset.
int16_t AlignText(int32_t alignment, int16_t offset, int16_t width, int16_t textWidth);

}  // namespace kestro::firmware
