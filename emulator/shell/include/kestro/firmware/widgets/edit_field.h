#pragma once
// A one-line text field with a blinking cursor: the line the on-screen keyboard types into. The text
// lives in the field (at most 126 characters); a text box child shows it and a black cursor child
// stands after it while it fits inside the box. A field whose cursor no longer fits is full.

#include <cstdint>

#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::firmware {

class CEditField : public CFrameWidget {
 public:
  static constexpr int kBufferBytes = 129;
  // Appending keeps the length below kAppendCapacity - 1.
  static constexpr int kAppendCapacity = 127;
  static constexpr int kLineHeight = 38;
  static constexpr int kMaxBoxHeight = 28;

  // The plain field: a white line across the screen, 38 pixels high, at (x, y), with the text box
  // centred in it. With an image the box takes its size (an image higher than the line is not used
  // and the box is 28 high); without one the box is at most 28 high, text colour equal to the fill
  // becomes black on white, and light and dark edges both white become light grey. The grey build's
  // box is always black on white (the colours given are not used), in a white line when it shows an
  // image and a dark grey one otherwise.
  CEditField(CWidget* parent, int16_t x, int16_t y, int16_t boxWidth, int16_t boxHeight,
             CDeviceFont* font, int32_t alignment, int16_t offset, CBitmap* image, uint8_t fill,
             uint8_t light, uint8_t dark, uint8_t textColour);
  // The framed field: a white box with a one-pixel black border at (10, y). With `build` false only
  // the border frame is made.
  CEditField(bool build, CWidget* parent, int16_t x, int16_t y, int16_t boxWidth, int16_t boxHeight,
             CDeviceFont* font, int32_t alignment, int16_t offset, CBitmap* image);
  ~CEditField() override;

  // Appends the text, shows it, hands the field's text to the controller, places the cursor. A null
  // text only places the cursor.
  void Append(const CTextString* text);
  // Removes the last character (the controller is not told).
  void Backspace();
  bool IsEmpty() const { return !fieldText_ || fieldText_->GetLength() == 0; }
  bool IsFull() const { return !cursorFits_; }
  // A timer event blinks the cursor while it fits.
  bool HandleEvent(CFirmwareEvent* event) override;
  void UpdateCursor();

  const CTextString* GetFieldText() const { return fieldText_; }
  CFrameWidget* GetCursor() const { return cursor_; }
  CFrameWidget* GetTextBox() const { return textBox_; }
  int16_t GetBoxWidth() const { return boxWidth_; }

 private:
  // Box height and image from the requested values (see the constructors).
  void SizeBox(CBitmap** image, int16_t* boxWidth, int16_t* boxHeight);

  int16_t boxWidth_ = 0;
  uint8_t cursorFits_ = 1;
  char buffer_[kBufferBytes] = {};
  CFrameWidget* cursor_ = nullptr;
  CFrameWidget* textBox_ = nullptr;
  CTextString* fieldText_ = nullptr;
  CDeviceFont* fieldFont_ = nullptr;
  int32_t fieldAlignment_ = kAlignLeft;
  int16_t fieldOffset_ = 0;
  int16_t cursorBaseX_ = 0;
  int16_t cursorBaseY_ = 0;
};

}  // namespace kestro::firmware
