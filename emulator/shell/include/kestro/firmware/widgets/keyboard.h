#pragma once
// The on-screen keyboard: four rows of twelve 17-pixel keys in four layouts under a text field.
// Touching it magnifies it three times around the touched point; the key is chosen on the magnified
// keyboard and typed when the pen is lifted. Hard key 0 ("SHIFT") steps through the layouts, hard key
// 1 ("DEL", or "ZOOM" while magnified) deletes, with repetition while held. Typed PC characters
// arrive as key events too (the keyboard is the receiver of PC keys while it exists).
//
// The text field is a sibling in the same parent (it goes with the parent, not with the keyboard).

#include <cstdint>

#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/edit_field.h"
#include "kestro/firmware/widgets/frame_widget.h"

namespace kestro::firmware {

class CKeyboard : public CFrameWidget {
 public:
  static constexpr int kLayouts = 4;
  static constexpr int kRows = 4;
  static constexpr int kColumns = 12;
  static constexpr int kCell = 17;
  static constexpr int kMagnifiedCell = 51;
  static constexpr int kOriginX = 14;
  static constexpr int kOriginY = 34;
  static constexpr int kHeight = 136;
  static constexpr uint32_t kTimerPeriod = 200;
  // Timer ticks between the first deletion of a held DEL key and the repetition.
  static constexpr int16_t kRepeatDelay = 4;

  // A plain text field at (x, y) and the keyboard at (x, y + 38).
  CKeyboard(CWidget* parent, int16_t x, int16_t y, const CTextString* initialText, CDeviceFont* font,
            int32_t alignment, int16_t offset, int16_t boxWidth, int16_t boxHeight, CBitmap* image,
            uint8_t fill, uint8_t light, uint8_t dark, uint8_t textColour);
  // A framed text field over the keyboard's empty top band, both at y + 38. With `build` false only
  // the keyboard frame is made.
  CKeyboard(bool build, CWidget* parent, int16_t x, int16_t y, const CTextString* initialText,
            CDeviceFont* font, int32_t alignment, int16_t offset, int16_t boxWidth, int16_t boxHeight,
            CBitmap* image);
  ~CKeyboard() override;

  // The text line and the keyboard together.
  static int16_t GetTotalHeight() { return 174; }

  bool HandleEvent(CFirmwareEvent* event) override;
  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
  // Repaints the cell of one key in the current view.
  void InvalidateKey(int16_t column, int16_t row);

  CEditField* GetEditField() const { return field_; }
  bool IsMagnified() const { return magnified_ != 0; }
  int16_t GetViewOffsetX() const { return viewX_; }
  int16_t GetViewOffsetY() const { return viewY_; }
  int16_t GetPressedColumn() const { return pressedColumn_; }
  int16_t GetPressedRow() const { return pressedRow_; }
  int16_t GetLayout() const { return layout_; }
  bool IsRepeating() const { return repeating_ != 0; }
  static int16_t GetRepeatCountdown() { return s_countdown; }
  static int16_t RowIndent(int row) { return row == 1 || row == 3 ? 8 : 0; }

 private:
  void Build(const CTextString* initialText);
  bool HandlePen(const CPenEvent& pen);
  bool HandleKey(const CKeyEvent& key);
  bool HandleTimer(CFirmwareEvent* event);
  // Soft key 1: "ZOOM" / none while magnified, else "DEL" / none by the field's text.
  void UpdateDeleteLabel();
  void SetMagnified(bool on, int16_t viewX, int16_t viewY);

  CTextString* keyText_[kLayouts][kRows][kColumns] = {};
  CTextString* shiftText_ = nullptr;
  CTextString* zoomText_ = nullptr;
  CTextString* delText_ = nullptr;
  CDeviceFont* keyFont_[2] = {};
  int16_t lineLeft_[5] = {};
  int16_t lineRight_[5] = {};
  int16_t keysInRow_[kRows] = {};
  int16_t textOffsetX_[kLayouts][2][kRows][kColumns] = {};
  int16_t textOffsetY_[kLayouts][2][kRows][kColumns] = {};
  int16_t viewX_ = 0;
  int16_t viewY_ = 0;
  int16_t pressedColumn_ = -1;
  int16_t pressedRow_ = -1;
  uint8_t magnified_ = 0;
  uint8_t repeating_ = 0;
  int16_t layout_ = 0;
  CEditField* field_ = nullptr;
  CTimer* timer_ = nullptr;

  // Shared by all keyboards: ticks before a held DEL key repeats.
  static int16_t s_countdown;
};

// A character typed on the PC, as Unicode: mapped to its Windows-1252 byte and handed to the PC-key
// callback (the keyboard). Characters that Windows-1252 cannot show, and control characters other
// than Backspace (8), Enter (13) and Escape (27), are dropped. Answers whether it was handed on.
bool TypePcCharacter(char32_t character);

}  // namespace kestro::firmware
