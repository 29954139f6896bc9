/*
 * A one-line text field made of a text box and a blinking cursor, both child widgets. The
 * characters live in buffer_, and fieldText_ is a view of it that the text box displays. Append
 * and Backspace change the buffer through that view, hand it to the text box again so the text is
 * measured and repainted, and then move the cursor behind the text. Timer events make the cursor
 * blink.
 */
#include "kestro/firmware/widgets/edit_field.h"

#include <algorithm>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/firmware/widgets/widget_services.h"

namespace kestro::firmware {

namespace {
using C = WidgetColours;
constexpr int kScreenWidth = BuildTraits::kScreenWidth;
int16_t S16(int v) { return static_cast<int16_t>(v); }
}  // namespace

// Fits the box to its picture, or limits the requested height when there is none. A picture taller
// than kLineHeight is dropped by clearing the caller's pointer, yet its width still sets the width
// of the box.
void CEditField::SizeBox(CBitmap** image, int16_t* boxWidth, int16_t* boxHeight) {
  if (*image) {
    *boxWidth = (*image)->GetWidth();
    if ((*image)->GetHeight() <= kLineHeight) {
      *boxHeight = (*image)->GetHeight();
    } else {
      *boxHeight = kMaxBoxHeight;
      *image = nullptr;
    }
  } else {
    *boxHeight = std::min<int16_t>(*boxHeight, kMaxBoxHeight);
  }
  boxWidth_ = std::min<int16_t>(S16(kScreenWidth), *boxWidth);
}

CEditField::CEditField(CWidget* parent, int16_t x, int16_t y, int16_t boxWidth, int16_t boxHeight,
                       CDeviceFont* font, int32_t alignment, int16_t offset, CBitmap* image,
                       uint8_t fill, uint8_t light, uint8_t dark, uint8_t textColour)
    : CFrameWidget(parent, x, y, S16(kScreenWidth), kLineHeight),
      fieldFont_(font),
      fieldAlignment_(alignment),
      fieldOffset_(offset) {
  colors_[0] = colors_[1] = colors_[2] = colors_[3] = C::kWhite;
  // Remembered here because SizeBox may clear the pointer.
  const bool hadImage = image != nullptr;
  SizeBox(&image, &boxWidth, &boxHeight);
  if constexpr (BuildTraits::kGrey) {
    // The grey field has fixed colours: black text on white, in a white line when it shows a
    // picture and a dark grey one otherwise.
    fill = light = dark = C::kWhite;
    textColour = C::kBlack;
    const uint8_t line = image ? C::kWhite : C::kDarkGrey;
    colors_[0] = colors_[1] = colors_[2] = colors_[3] = line;
  } else if (!hadImage) {
    // Compared as stored values, because different arguments may end up as the same colour and the
    // text would then vanish into the fill.
    if (C::Store(fill) == C::Store(textColour)) {
      fill = C::kWhite;
      textColour = C::kBlack;
    }
    // With both edges white the box would have no outline, so they become light grey.
    if (C::Store(light) == C::kWhite && C::Store(dark) == C::kWhite) light = dark = C::kLightGrey;
  }
  fieldText_ = new CTextString(buffer_);
  // Centres the box in the field. The cursor starts from the same corner, and UpdateCursor adds
  // the text position to it.
  cursorBaseX_ = S16((kScreenWidth - boxWidth_) / 2);
  cursorBaseY_ = S16((kLineHeight - boxHeight) / 2);
  textBox_ = new CFrameWidget(this, cursorBaseX_, cursorBaseY_, boxWidth_, boxHeight);
  textBox_->SetColors(fill, light, dark, textColour);
  textBox_->SetImage(image);
  textBox_->SetFont(font);
  textBox_->SetText(fieldText_, alignment, offset);
  textBox_->Show(true);
  // Created after the text box, so it is linked above it and paints over it.
  cursor_ = new CFrameWidget(this, cursorBaseX_, cursorBaseY_, 3, boxHeight);
  cursor_->SetColors(C::kBlack, C::kBlack, C::kBlack, C::kBlack);
  cursor_->Show(true);
  UpdateCursor();
  Show(true);
}

// Makes a black frame at a fixed x of 10, ignoring the x passed in; the two extra pixels each way
// leave a one-pixel line around a box of the requested size. With build false the text box and
// cursor are not created.
CEditField::CEditField(bool build, CWidget* parent, int16_t, int16_t y, int16_t boxWidth,
                       int16_t boxHeight, CDeviceFont* font, int32_t alignment, int16_t offset,
                       CBitmap* image)
    : CFrameWidget(parent, 10, y, S16(boxWidth + 2), S16(boxHeight + 2)),
      fieldFont_(font),
      fieldAlignment_(alignment),
      fieldOffset_(offset) {
  colors_[0] = colors_[1] = colors_[2] = colors_[3] = C::kBlack;
  if (build) {
    SizeBox(&image, &boxWidth, &boxHeight);
    fieldText_ = new CTextString(buffer_);
    textBox_ = new CFrameWidget(this, 1, 1, boxWidth_, boxHeight);
    textBox_->SetColors(C::kWhite, C::kWhite, C::kWhite, C::kBlack);
    textBox_->SetImage(image);
    textBox_->SetFont(font);
    textBox_->SetText(fieldText_, alignment, offset);
    textBox_->Show(true);
    cursorBaseX_ = S16((kScreenWidth - boxWidth_ - 20) / 2);
    cursorBaseY_ = S16((kLineHeight - boxHeight) / 2 - 10);
    cursor_ = new CFrameWidget(this, cursorBaseX_, cursorBaseY_, 2, S16(boxHeight + 1));
    cursor_->SetColors(C::kBlack, C::kBlack, C::kBlack, C::kBlack);
    cursor_->Show(true);
    UpdateCursor();
  }
  Show(true);
}

CEditField::~CEditField() {
  // The text box shows the text view: nothing may paint once it is gone.
  Show(false);
  // The text box and cursor are children and are deleted by ~CWidget; the text view is not a
  // widget, so it is deleted here.
  delete fieldText_;
  fieldText_ = nullptr;
}

void CEditField::Append(const CTextString* text) {
  if (text && fieldText_) {
    fieldText_->Append(*text, kAppendCapacity);
    // The pointer is unchanged, but the text is now wider, and SetText is what computes its
    // position anew.
    textBox_->SetText(fieldText_, fieldAlignment_, fieldOffset_);
    // The controller receives the whole text of the field, not just the part added.
    WidgetController().OnKeyboardText(*fieldText_);
  }
  UpdateCursor();
}

void CEditField::Backspace() {
  if (IsEmpty()) return;
  fieldText_->RemoveLast();
  // RemoveLast shortens just the view; the terminator has to be written at the new length to keep
  // the buffer in step.
  buffer_[fieldText_->GetLength()] = 0;
  textBox_->SetText(fieldText_, fieldAlignment_, fieldOffset_);
  UpdateCursor();
}

// Places the cursor at the right end of the text, following the same alignment rules as AlignText,
// and hides it when the box has no room for it.
void CEditField::UpdateCursor() {
  if (!cursor_) return;
  int16_t tw = 0, th = 0;
  MeasureText(fieldFont_, fieldText_, &tw, &th);
  int x;
  bool fits;
  switch (fieldAlignment_) {
    case kAlignCentre:
      // With a box of 100, text of 40 and no offset, the text starts at 30 and the cursor stands
      // at 70; 43 pixels are needed.
      x = (boxWidth_ - tw) / 2 + fieldOffset_ + tw;
      fits = boxWidth_ >= tw + 3;
      break;
    case kAlignRight:
      // Right-aligned text ends at a fixed place, so the cursor does not move as the text grows.
      // With an offset of -4 in a box of 100 it stands at 96, and text up to 93 wide fits.
      x = boxWidth_ + fieldOffset_;
      fits = boxWidth_ >= tw - fieldOffset_ + 3;
      break;
    default:
      x = fieldOffset_ + tw;
      fits = boxWidth_ >= tw + fieldOffset_ + 3;
      break;
  }
  cursorFits_ = fits ? 1 : 0;
  // Hidden before the move, so that MoveTo does not paint it at a place where it does not fit.
  if (!fits) cursor_->Show(false);
  cursor_->MoveTo(S16(cursorBaseX_ + x), cursorBaseY_);
  // Also brings the cursor back if the blink had just hidden it, so it is visible right after a
  // change.
  if (fits) cursor_->Show(true);
}

bool CEditField::HandleEvent(CFirmwareEvent* event) {
  if (!event || event->GetKind() != BuildTraits::kKindTimer) return false;
  // A cursor that does not fit stays hidden; the timer event still counts as handled.
  if (cursorFits_ && cursor_) cursor_->Show(!cursor_->IsShown());
  return true;
}

}  // namespace kestro::firmware
