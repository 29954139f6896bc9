#pragma once
// The parts of the user-interface controllers' single box that both builds make alike: the dress
// of a box button (both faces of its current state), the freeing of the widgets a box was built
// with, and the closing of a box: its widgets held while its answer is sent, then released.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/keyboard.h"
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

// The widgets of a box that has closed. They stay on screen while its answer is handled, but they
// are no longer the box's: the handler may open the next box, which must not lose its widgets
// afterwards. Release deletes whatever is still held.
struct CClosedBox {
  CFrameWidget* frame = nullptr;
  CKeyboard* keyboard = nullptr;
  CTextString* cancelText = nullptr;  // the box's own first text
  CTextString* enterText = nullptr;
  CBitmap* images[5] = {};

  // Takes the frame, the box's own first text and the images, and empties every slot of the box.
  template <size_t L, size_t B, size_t I>
  void Take(CFrameWidget*& boxFrame, CFrameWidget* (&lines)[L], CStateButton* (&buttons)[B],
            CTextString* (&texts)[B], CBitmap* (&boxImages)[I]) {
    static_assert(I <= 5, "a box has at most five images");
    frame = boxFrame;
    boxFrame = nullptr;
    cancelText = texts[0];
    std::copy(std::begin(boxImages), std::end(boxImages), images);
    std::fill(std::begin(lines), std::end(lines), nullptr);
    std::fill(std::begin(buttons), std::end(buttons), nullptr);
    std::fill(std::begin(texts), std::end(texts), nullptr);
    std::fill(std::begin(boxImages), std::end(boxImages), nullptr);
  }

  void Release() {
    delete keyboard;
    keyboard = nullptr;
    delete frame;
    frame = nullptr;
    delete cancelText;
    cancelText = nullptr;
    delete enterText;
    enterText = nullptr;
    for (CBitmap*& image : images) {
      delete image;
      image = nullptr;
    }
  }
};

// How a box's answer went: handled, the controller gone with it, or the box taken over by the
// wizard (the last button pressed was one of its own).
enum class BoxAnswer { kHandled, kControllerGone, kTakenOver };

// Sends the answer to the box's handler (if any); the closed box's keyboard stays readable through
// `answeredKeyboard` while the answer is handled. `alive` and `lastButton` are the controller's,
// read only while it lives.
inline BoxAnswer SendBoxAnswer(uint8_t answer, CEventHandler* handler, CKeyboard* keyboard,
                               CKeyboard*& answeredKeyboard, const std::shared_ptr<bool>& alive,
                               const uint32_t& lastButton) {
  if (!handler) return BoxAnswer::kHandled;
  answeredKeyboard = keyboard;
  CFirmwareEvent::Send(new CAnswerEvent(answer), handler);
  if (!*alive) return BoxAnswer::kControllerGone;
  answeredKeyboard = nullptr;
  const uint32_t last = lastButton;
  if (last == 21 || last == 25 || last == 26 || last == 32 || last == 52) return BoxAnswer::kTakenOver;
  return BoxAnswer::kHandled;
}

}  // namespace kestro::firmware
