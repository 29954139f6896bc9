/*
 * Shows an on-screen keyboard under an edit field and turns pen, key and timer events into edits
 * of that field. Build measures and places the keys once, and Draw and the hit test then use the
 * same row indents and cell size. Typing by pen takes two touches: the first magnifies the keys,
 * the second picks one, and its release appends the text and returns to normal size. Soft keys
 * change the layout, delete or leave the magnified view, and their labels follow that state. Typed
 * PC characters enter through TypePcCharacter and share the key path.
 */
#include "kestro/firmware/widgets/keyboard.h"

#include <algorithm>
#include <optional>

#include "kestro/common/cp1252.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_format.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "widgets/clipped_drawing.h"

namespace kestro::firmware {

namespace {

using C = WidgetColours;
int16_t S16(int v) { return static_cast<int16_t>(v); }

// Device keys and typed characters share one range of codes, so 0 and 1 must never come from
// typing; TypePcCharacter filters them out.
constexpr uint8_t kKeyShift = 0;
constexpr uint8_t kKeyDelete = 1;
constexpr uint8_t kPcBackspace = 8;
constexpr uint8_t kPcEnter = 13;
constexpr uint8_t kPcEscape = 27;

// Fills the part of the rectangle that lies inside the clip rectangle.
void SetLabel(int key, const CTextString* text) {
  WidgetController().SetKeyLabel(key, text, nullptr, nullptr, 0);
}

}  // namespace

// One countdown serves all keyboards; it is set afresh whenever a delete press starts.
int16_t CKeyboard::s_countdown = 0;

CKeyboard::CKeyboard(CWidget* parent, int16_t x, int16_t y, const CTextString* initialText,
                     CDeviceFont* font, int32_t alignment, int16_t offset, int16_t boxWidth,
                     int16_t boxHeight, CBitmap* image, uint8_t fill, uint8_t light, uint8_t dark,
                     uint8_t textColour)
    : CFrameWidget(parent, x, S16(y + CEditField::kLineHeight), BuildTraits::kScreenWidth, kHeight) {
  colors_[0] = colors_[1] = colors_[2] = colors_[3] = C::kWhite;
  field_ = new CEditField(parent, x, y, boxWidth, boxHeight, font, alignment, offset, image, fill,
                          light, dark, textColour);
  Build(initialText);
}

CKeyboard::CKeyboard(bool build, CWidget* parent, int16_t x, int16_t y, const CTextString* initialText,
                     CDeviceFont* font, int32_t alignment, int16_t offset, int16_t boxWidth,
                     int16_t boxHeight, CBitmap* image)
    : CFrameWidget(parent, x, S16(y + CEditField::kLineHeight), BuildTraits::kScreenWidth, kHeight) {
  colors_[0] = colors_[1] = colors_[2] = colors_[3] = C::kWhite;
  // Without build no field or keys are made here, and HandleEvent refuses events as long as field_
  // is null.
  if (!build) return;
  field_ = new CEditField(true, parent, x, S16(y + CEditField::kLineHeight), boxWidth, boxHeight, font,
                          alignment, offset, image);
  Build(initialText);
}

// Needs field_ to exist already. The initial text goes in first because the delete label below
// depends on whether the field is empty.
void CKeyboard::Build(const CTextString* initialText) {
  field_->Append(initialText);
  keyFont_[0] = WidgetSystem().GetFont(kKeyboardFont);
  keyFont_[1] = WidgetSystem().GetFont(kLargeFont);
  for (int l = 0; l < kLayouts; ++l) {
    for (int r = 0; r < kRows; ++r) {
      int16_t keys = 0;
      for (int c = 0; c < kColumns; ++c) {
        const char* chars = KeyboardKeyText(l, r, c);
        if (!chars) continue;
        ++keys;
        CTextString* text = new CTextString(chars);
        keyText_[l][r][c] = text;
        // Offsets that centre the text are worked out for both sizes here, so Draw need not
        // measure. A text 6 wide in a cell of 16 would start at (16 - 6) / 2 = 5.
        for (int size = 0; size < 2; ++size) {
          const int cell = size ? kMagnifiedCell : kCell;
          int16_t tw = 0, th = 0;
          MeasureText(keyFont_[size], text, &tw, &th);
          textOffsetX_[l][size][r][c] = S16((cell - tw) / 2);
          textOffsetY_[l][size][r][c] = S16((cell - th) / 2);
        }
      }
      // Each layout overwrites the count, so the last one decides where the rows end. The grid
      // fits only if the layouts have equally long rows, filled from column 0 without gaps.
      keysInRow_[r] = keys;
    }
  }
  // Horizontal lines: above row 0, between the rows, below row 3 (in unmagnified pixels).
  auto rowEnd = [this](int r) { return S16(RowIndent(r) + keysInRow_[r] * kCell); };
  lineLeft_[0] = RowIndent(0);
  lineRight_[0] = rowEnd(0);
  // A line between two rows must span both, so it runs from the smaller indent to the larger end.
  for (int j = 1; j < kRows; ++j) {
    lineLeft_[j] = std::min(RowIndent(j - 1), RowIndent(j));
    lineRight_[j] = std::max(rowEnd(j - 1), rowEnd(j));
  }
  lineLeft_[4] = RowIndent(3);
  lineRight_[4] = rowEnd(3);

  shiftText_ = new CTextString("SHIFT");
  zoomText_ = new CTextString("ZOOM");
  delText_ = new CTextString("DEL");
  SetLabel(kSoftKeyLeft, shiftText_);
  SetLabel(kSoftKeyRight, field_->IsEmpty() ? nullptr : delText_);

  timer_ = new CTimer(this, kTimerPeriod, 0);
  Show(true);
  SetKeyReceiver(this);
}

CKeyboard::~CKeyboard() {
  Show(false);
  // Another widget may have become the key receiver since, and must keep that role.
  if (GetKeyReceiver() == this) SetKeyReceiver(nullptr);
  delete timer_;
  for (auto& layout : keyText_)
    for (auto& row : layout)
      for (CTextString*& text : row) {
        delete text;
        text = nullptr;
      }
  delete shiftText_;
  delete zoomText_;
  delete delText_;
}

void CKeyboard::SetMagnified(bool on, int16_t viewX, int16_t viewY) {
  magnified_ = on ? 1 : 0;
  viewX_ = on ? viewX : 0;
  viewY_ = on ? viewY : 0;
  // Leaving the magnified view also forgets the pressed key, so a later pen release cannot append
  // it again.
  if (!on) pressedColumn_ = pressedRow_ = -1;
  Invalidate();
}

// In the magnified view the right soft key offers ZOOM until a key is held, then nothing.
// Otherwise it offers DEL while there is text to delete.
void CKeyboard::UpdateDeleteLabel() {
  if (magnified_) {
    SetLabel(kSoftKeyRight, pressedColumn_ < 0 ? zoomText_ : nullptr);
  } else {
    SetLabel(kSoftKeyRight, field_ && !field_->IsEmpty() ? delText_ : nullptr);
  }
}

void CKeyboard::InvalidateKey(int16_t column, int16_t row) {
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return;
  // The same scale, origin and indent as in Draw, but relative to the widget; the two must change
  // together.
  const int s = magnified_ ? 3 : 1;
  const int cell = s * kCell;
  const int ox = magnified_ ? viewX_ : kOriginX;
  const int oy = magnified_ ? viewY_ : kOriginY;
  InvalidateArea(S16(ox + s * (RowIndent(row) + kCell * column)), S16(oy + row * cell), S16(cell),
                 S16(cell));
}

void CKeyboard::Draw(int16_t l, int16_t t, int16_t r, int16_t b) {
  LcdFillRect(l, t, r, b, C::kWhite);
  const int size = magnified_ ? 1 : 0;
  const int s = magnified_ ? 3 : 1;
  const int cell = s * kCell;
  const int ox = GetLeft() + (magnified_ ? viewX_ : kOriginX);
  const int oy = GetTop() + (magnified_ ? viewY_ : kOriginY);
  CDeviceFont* font = keyFont_[size];
  for (int i = 0; i < kRows; ++i) {
    const int y = oy + i * cell;
    for (int j = 0; j < kColumns; ++j) {
      CTextString* text = keyText_[layout_][i][j];
      if (!text) continue;
      const int x = ox + s * (RowIndent(i) + kCell * j);
      const bool pressed = magnified_ && i == pressedRow_ && j == pressedColumn_;
      uint8_t textColour = C::kBlack;
      if (pressed) {
        FillClipped(x, y, x + cell - 1, y + cell - 1, C::kBlack, l, t, r, b);
        textColour = C::kWhite;
      } else {
        // Each key draws just its own left edge, s pixels thick. The right edge of a row is drawn
        // by the last loop, after the horizontal lines.
        FillClipped(x, y, x + s - 1, y + cell - 1, C::kBlack, l, t, r, b);
      }
      // Text is drawn only for keys that touch the repaint area, which matters when magnified keys
      // lie outside it.
      if (font && x <= r && x + cell - 1 >= l && y <= b && y + cell - 1 >= t) {
        LcdDrawText(S16(x + textOffsetX_[layout_][size][i][j]), S16(y + textOffsetY_[layout_][size][i][j]),
                    font->GetHandle(), textColour, *text, l, t, r, b);
      }
    }
  }
  for (int j = 0; j <= kRows; ++j) {
    const int y = oy + j * cell;
    FillClipped(ox + s * lineLeft_[j], y, ox + s * lineRight_[j], y + s - 1, C::kBlack, l, t, r, b);
  }
  for (int i = 0; i < kRows; ++i) {
    const int x = ox + s * (RowIndent(i) + keysInRow_[i] * kCell);
    const int y = oy + i * cell;
    FillClipped(x, y, x + s - 1, y + cell - 1, C::kBlack, l, t, r, b);
  }
}

bool CKeyboard::HandleEvent(CFirmwareEvent* event) {
  if (!event || !field_) return false;
  const uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindPen) return HandlePen(*static_cast<CPenEvent*>(event));
  if (kind == BuildTraits::kKindKey) return HandleKey(*static_cast<CKeyEvent*>(event));
  if (kind == BuildTraits::kKindTimer) return HandleTimer(event);
  return false;
}

bool CKeyboard::HandlePen(const CPenEvent& pen) {
  if (pen.IsDown()) {
    const int x = pen.GetX() - GetLeft();
    const int y = pen.GetY() - GetTop();
    if (!magnified_) {
      // A full field cannot take another character, so the keyboard does not even magnify.
      if (field_->IsFull()) {
        WidgetSystem().PlayErrorBeep();
      } else {
        // Magnified three times around the touched point, which stays under the pen.
        SetMagnified(true, S16(kOriginX - 2 * (x - kOriginX)), S16(kOriginY - 2 * (y - kOriginY)));
      }
    } else {
      // Divisions truncate toward zero: a touch just above row 0 or left of a row's first key still
      // counts as that row or column.
      const int u = (x - viewX_) / 3;
      const int v = (y - viewY_) / 3;
      int row = v / kCell;
      int column = -1;
      if (row < 0 || row >= kRows) {
        row = -1;
      } else {
        column = (u - RowIndent(row)) / kCell;
        if (column < 0 || column >= kColumns || !keyText_[layout_][row][column]) column = -1;
      }
      // Row and column are valid together or both -1; other methods test only the column.
      if (column < 0) row = -1;
      pressedColumn_ = S16(column);
      pressedRow_ = S16(row);
      if (column >= 0) {
        WidgetSystem().PlayTouchSound();
        InvalidateKey(pressedColumn_, pressedRow_);
      }
    }
  } else if (magnified_ && pressedColumn_ >= 0) {
    field_->Append(keyText_[layout_][pressedRow_][pressedColumn_]);
    SetMagnified(false, 0, 0);
  }
  UpdateDeleteLabel();
  return true;
}

bool CKeyboard::HandleKey(const CKeyEvent& key) {
  const uint8_t code = key.GetCode();
  if (code == kKeyShift) {
    if (key.IsPressed()) {
      layout_ = S16((layout_ + 1) % kLayouts);
      Invalidate();
    }
  } else if (code == kKeyDelete) {
    if (key.IsPressed()) {
      if (magnified_) {
        // While a key is held the delete key does nothing, in line with its blank label.
        if (pressedColumn_ < 0) SetMagnified(false, 0, 0);
      } else if (!field_->IsEmpty() && IsDisplayOn()) {
        field_->Backspace();
        // Holding the key deletes on from HandleTimer; an emptied field ends that at once.
        repeating_ = field_->IsEmpty() ? 0 : 1;
        s_countdown = kRepeatDelay;
      }
    } else {
      repeating_ = 0;
    }
  } else if (!key.IsPressed()) {
    // Typed characters arrive as presses only.
    return true;
  } else if (code == kPcBackspace) {
    field_->Backspace();
  } else if (code == kPcEnter || code == kPcEscape) {
    // Closing the box deletes this keyboard: nothing of it may be touched afterwards.
    IWidgetController& controller = WidgetController();
    if (!controller.IsBrandSearchOpen()) controller.CloseMessageBox(code == kPcEnter ? 1 : 0);
    return true;
  } else if (field_->IsFull()) {
    WidgetSystem().PlayErrorBeep();
  } else {
    const char chars[2] = {static_cast<char>(code), 0};
    CTextString text(chars);
    field_->Append(&text);
  }
  if (!magnified_) UpdateDeleteLabel();
  return true;
}

bool CKeyboard::HandleTimer(CFirmwareEvent* event) {
  // While no delete is repeating, the timer events belong to the field.
  if (!repeating_) return CFirmwareEvent::Forward(event, field_);
  // The first ticks only count down, then each tick deletes once. A countdown of 3 lets three
  // ticks pass and deletes on the fourth, fifth and so on.
  if (s_countdown > 0) {
    --s_countdown;
    return true;
  }
  field_->Backspace();
  UpdateDeleteLabel();
  repeating_ = field_->IsEmpty() ? 0 : 1;
  return true;
}

// Returns false for characters without a CP1252 byte and for control codes other than backspace,
// enter and escape, so the caller can tell that nothing was typed.
bool TypePcCharacter(char32_t character) {
  std::optional<uint8_t> byte = UnicodeToCp1252(character);
  if (!byte) return false;
  if (*byte < 0x20 && *byte != kPcBackspace && *byte != kPcEnter && *byte != kPcEscape) return false;
  OnPcKey(*byte);
  return true;
}

}  // namespace kestro::firmware
