#pragma once
// CFramedButton: a state button that, without an image of its own for the face shown, draws the
// built-in face "Button52" (up) or "Button53" (down) cut to its width: the left part from the image's
// left edge, the right part from its right edge. It can carry a frame image per face and a red cross
// mark. The grey build's framed button is the state button's face with the picture of the face
// shown over it (no built-in face, no cross). CTextButton: a framed button with any number of text labels.

#include <cstdint>
#include <memory>

#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/state_button.h"

namespace kestro::firmware {

class CFramedButton : public CStateButton {
 public:
  CFramedButton(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height, bool toggle);

  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;

  // Face 0 up (not selected), 1 down (selected); x and y from the button's top-left corner.
  void SetFrameImage(int face, int16_t x, int16_t y, CBitmap* image);
  void SetCrossMark(int face, bool flag);
  // The cross mark of the face the selection shows.
  bool HasCrossMark() const { return crossMark_[Index(selected_)] != 0; }

  // Draws a red cross centred in the rectangle (absolute x, y, width, height), clipped.
  static void DrawCross(int16_t x, int16_t y, int16_t width, int16_t height, int16_t clipLeft,
                        int16_t clipTop, int16_t clipRight, int16_t clipBottom);

 protected:
  // The face: the state's image for the slot of the selection, else the built-in face cut to the
  // width, else (no built-in image) the state button's face. `withText` adds the shown line's text.
  void DrawFramedFace(int16_t left, int16_t top, int16_t right, int16_t bottom, bool withText);

 private:
  CBitmap* frameImage_[2] = {};
  int16_t frameX_[2] = {};
  int16_t frameY_[2] = {};
  uint8_t crossMark_[2] = {};
};

class CTextButton : public CFramedButton {
 public:
  CTextButton(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height, bool toggle);
  ~CTextButton() override = default;

  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;

  // Sets label `index`; the arrays grow to index + 1 entries when the index is not below their
  // capacity (the new texts empty). When they cannot grow, the trace says so and nothing changes.
  void SetLabel(int16_t index, CTextString* text, int32_t alignment, int16_t offset);
  int16_t GetLabelCount() const { return count_; }
  CTextString* GetLabel(int16_t index) const;

 private:
  std::unique_ptr<CTextString*[]> labels_;
  std::unique_ptr<int32_t[]> alignments_;
  std::unique_ptr<int16_t[]> offsets_;
  int16_t capacity_ = 0;
  int16_t count_ = 0;
};

}  // namespace kestro::firmware
