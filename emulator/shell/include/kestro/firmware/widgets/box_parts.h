#pragma once
// The parts of the user-interface controllers' single box that both builds make alike: the dress
// of a box button (both faces of its current state) and the freeing of the widgets a box was built
// with.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/state_button.h"

namespace kestro::firmware {

// Both faces of the button's current state: the images released and pressed, the fill and edges,
// the text colours released and pressed, the font and the text centred in both lines.
inline void DressBoxButton(CStateButton* button, CBitmap* released, CBitmap* pressed, uint8_t fill,
                           uint8_t releasedText, uint8_t pressedText, CDeviceFont* font, CTextString* text) {
  button->SetImage(0, released);
  button->SetImage(1, pressed);
  button->SetColors(0, fill, fill, fill, releasedText);
  button->SetColors(1, fill, fill, fill, pressedText);
  button->SetFont(font);
  button->SetText(0, text, kAlignCentre, 0, 0);
  button->SetText(1, text, kAlignCentre, 0, 0);
}

// Deletes the texts of the first `lineCount` lines with the lines, the first `buttonCount` buttons
// with their texts, every image and the frame (with whatever else it holds); every slot is emptied.
template <size_t L, size_t B, size_t I>
void FreeBoxParts(CFrameWidget*& frame, CFrameWidget* (&lines)[L], CStateButton* (&buttons)[B],
                  CTextString* (&texts)[B], CBitmap* (&images)[I], int lineCount, int buttonCount) {
  for (int i = 0; i < lineCount && i < static_cast<int>(L); ++i) {
    if (lines[i]) delete lines[i]->GetText();
    delete lines[i];
    lines[i] = nullptr;
  }
  for (int i = 0; i < buttonCount && i < static_cast<int>(B); ++i) {
    delete buttons[i];
    buttons[i] = nullptr;
    delete texts[i];
    texts[i] = nullptr;
  }
  for (CBitmap*& image : images) {
    delete image;
    image = nullptr;
  }
  delete frame;
  frame = nullptr;
  std::fill(std::begin(lines), std::end(lines), nullptr);
  std::fill(std::begin(buttons), std::end(buttons), nullptr);
}

// Deletes the frame (with whatever it holds), the box's own first text ("Cancel") and every image;
// every slot is emptied (the other texts are the caller's).
template <size_t L, size_t B, size_t I>
void DeleteBoxParts(CFrameWidget*& frame, CFrameWidget* (&lines)[L], CStateButton* (&buttons)[B],
                    CTextString* (&texts)[B], CBitmap* (&images)[I]) {
  delete frame;
  frame = nullptr;
  std::fill(std::begin(lines), std::end(lines), nullptr);
  std::fill(std::begin(buttons), std::end(buttons), nullptr);
  delete texts[0];
  std::fill(std::begin(texts), std::end(texts), nullptr);
  for (CBitmap*& image : images) {
    delete image;
    image = nullptr;
  }
}

}  // namespace kestro::firmware
