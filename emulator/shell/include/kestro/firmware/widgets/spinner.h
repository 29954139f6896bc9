#pragma once
// CSpinner: the firmware's value field, a row 38 pixels high with a caption and a value that hard
// keys 0 ("-") and 1 ("+") change while the spinner is selected, repeating faster while a key is
// held. The value shows as a number with a unit (or a special text for 0), as a time of day, as a
// named value (weekday or a caller's text), or as a CSlider gauge. A touch asks the listener (the
// screen holding the spinner) to select or deselect it; the listener answers with a select event.
//
// CSlider: a 77 x 22 gauge whose pointer (or bar) stands at one of 13 positions for a value 0..100.

#include <cstdint>
#include <memory>

#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::firmware {

class CBitmap;
class CSlider;
class CTimer;

class CSpinner : public CFrameWidget {
 public:
  static constexpr int kHeight = 38;
  static constexpr int kBufferBytes = 24;
  static constexpr uint32_t kFirstInterval = 500;
  static constexpr uint32_t kFastestInterval = 10;
  // Writes the text of a value of the named form into a buffer of kBufferBytes.
  using TextCallback = void (*)(char* buffer, int16_t value);

  CSpinner(CWidget* parent, int16_t x, int16_t y, int16_t width, CTextString* caption,
           CTextString* unitText, CTextString* zeroText, int16_t minimum, int16_t maximum,
           int16_t initialValue, bool sliderForm, bool timeForm, bool namedForm,
           TextCallback textCallback);
  ~CSpinner() override;

  // Brings the value into range (wrapping in the time and named forms, clamping otherwise), pushes
  // a linked neighbour so that lower <= upper, shows the value and updates the soft-key labels. An
  // unchanged value only updates the labels unless `force` is set.
  void SetValue(int value, bool force);
  int16_t GetValue() const { return value_; }

  void SetListener(CEventHandler* handler) { listener_ = handler; }
  void SetLowerNeighbour(CSpinner* spinner) { lower_ = spinner; }
  void SetUpperNeighbour(CSpinner* spinner) { upper_ = spinner; }

  bool HandleEvent(CFirmwareEvent* event) override;
  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;

  bool IsSelected() const { return selected_ != 0; }
  CSlider* GetSlider() const { return slider_; }
  const char* GetValueText() const { return buffer_; }
  uint32_t GetRepeatInterval() const { return static_cast<uint32_t>(interval_); }
  bool IsMinusLabelShown() const { return minusShown_ != 0; }
  bool IsPlusLabelShown() const { return plusShown_ != 0; }

 private:
  void UpdateLabels();
  void StopRepeat(bool notify);
  void StepHeld(bool fullSpeed);

  std::unique_ptr<CTimer> timer_;
  int16_t minimum_;
  int16_t maximum_;
  int16_t value_;
  int16_t interval_ = static_cast<int16_t>(kFirstInterval);
  CEventHandler* listener_ = nullptr;
  CTextString* caption_;
  CTextString* valueText_ = nullptr;
  CTextString* unitText_ = nullptr;
  CTextString* zeroText_ = nullptr;
  CTextString* minusText_ = nullptr;
  CTextString* plusText_ = nullptr;
  std::unique_ptr<CBitmap> face_[2];
  char buffer_[kBufferBytes] = {};
  CDeviceFont* textFont_ = nullptr;
  uint8_t plusHeld_ = 0;
  uint8_t minusHeld_ = 0;
  uint8_t selected_ = 0;
  uint8_t minusShown_ = 0;
  uint8_t plusShown_ = 0;
  uint8_t timeForm_;
  uint8_t namedForm_;
  TextCallback textCallback_;
  CSlider* slider_ = nullptr;
  CSpinner* lower_ = nullptr;
  CSpinner* upper_ = nullptr;
};

class CSlider : public CFrameWidget {
 public:
  static constexpr int16_t kWidth = 77;
  static constexpr int16_t kHeight = 22;

  // A dark grey frame holding the "BarBack" strip and, on it, the "Pointer" (pointer style) or the
  // "Bar" (bar style), shown.
  CSlider(CWidget* parent, int16_t x, int16_t y, int16_t value, bool pointerStyle);
  ~CSlider() override;

  void SetSpinner(CSpinner* spinner) { spinner_ = spinner; }
  // Clamps to 0..100 and moves the pointer (or bar) to its place.
  void SetValue(int value);
  int16_t GetValue() const { return value_; }
  // A touch on the strip or pointer reaches the spinner as a pen press; other events go to the
  // spinner as they are. Without a spinner nothing is used.
  bool HandleEvent(CFirmwareEvent* event) override;

  CFrameWidget* GetMover() const { return mover_; }
  CFrameWidget* GetBackground() const { return background_; }
  // The mover's x inside the strip for a value 0..100.
  static int16_t MoverX(int value, bool pointerStyle);

 private:
  CFrameWidget* background_ = nullptr;
  CFrameWidget* mover_ = nullptr;
  std::unique_ptr<CBitmap> moverImage_;
  std::unique_ptr<CBitmap> backImage_;
  CSpinner* spinner_ = nullptr;
  int16_t value_ = 0;
  uint8_t pointerStyle_;
};

}  // namespace kestro::firmware
