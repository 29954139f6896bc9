#include "kestro/firmware/widgets/spinner.h"

#include <algorithm>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_format.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/firmware/widgets/widget_services.h"

namespace kestro::firmware {

namespace {

using C = WidgetColours;
int16_t S16(int v) { return static_cast<int16_t>(v); }

constexpr uint8_t kMinusKey = 0;
constexpr uint8_t kPlusKey = 1;

// The grey build's soft-key texts keep a space towards the middle of the screen.
constexpr const char* kMinusLabel = BuildTraits::kGrey ? "- " : "-";
constexpr const char* kPlusLabel = BuildTraits::kGrey ? " +" : "+";
// The grey gauge stands at a fixed x; the colour one at a fixed distance from the right edge.
int16_t GaugeX(int16_t width) { return BuildTraits::kGrey ? 79 : S16(width - 103); }

}  // namespace

// --- CSpinner ---

CSpinner::CSpinner(CWidget* parent, int16_t x, int16_t y, int16_t width, CTextString* caption,
                   CTextString* unitText, CTextString* zeroText, int16_t minimum, int16_t maximum,
                   int16_t initialValue, bool sliderForm, bool timeForm, bool namedForm,
                   TextCallback textCallback)
    : CFrameWidget(parent, x, y, width, kHeight),
      timer_(std::make_unique<CTimer>(this, 0, 0)),
      minimum_(minimum),
      maximum_(maximum),
      value_(S16(minimum - 1)),
      caption_(caption),
      timeForm_(timeForm ? 1 : 0),
      namedForm_(namedForm ? 1 : 0),
      // The grey build names weekdays only.
      textCallback_(BuildTraits::kGrey ? nullptr : textCallback) {
  if (sliderForm) {
    slider_ = new CSlider(this, GaugeX(width), 8, initialValue, true);
    slider_->SetSpinner(this);
  } else {
    valueText_ = new CTextString(buffer_);
    unitText_ = unitText;
    zeroText_ = zeroText;
  }
  minusText_ = new CTextString(kMinusLabel);
  plusText_ = new CTextString(kPlusLabel);
  face_[0] = std::make_unique<CBitmap>("Button52");
  face_[1] = std::make_unique<CBitmap>("Button53");
  textFont_ = WidgetSystem().GetFont(kWidgetTextFont);
  // The value starts outside the range, so the initial value is always shown.
  SetValue(initialValue, true);
  Show(true);
}

CSpinner::~CSpinner() {
  Show(false);
  delete slider_;
  slider_ = nullptr;
  text_ = nullptr;
  delete valueText_;
  valueText_ = nullptr;
  if (selected_) {
    selected_ = 0;
    UpdateLabels();
  }
  delete minusText_;
  delete plusText_;
  minusText_ = plusText_ = nullptr;
  timer_.reset();
}

void CSpinner::SetValue(int v, bool force) {
  if (timeForm_ || namedForm_) {
    if (v > maximum_) {
      v = minimum_;
    } else if (v < minimum_) {
      v = maximum_;
    }
  } else {
    v = std::max<int>(v, minimum_);
    v = std::min<int>(v, maximum_);
  }
  if (v != value_ || force) {
    // A linked pair keeps lower <= upper: the spinner being changed pushes the other one (the
    // colour build only in the direction of the change). The new value is in place first, so the
    // pushed neighbour finds the pair in order and does not push back.
    const bool anyWay = BuildTraits::kGrey;
    const int16_t old = value_;
    value_ = S16(v);
    if (upper_ && (anyWay || v >= old) && upper_->value_ < v) upper_->SetValue(v, false);
    if (lower_ && (anyWay || v <= old) && v < lower_->value_) lower_->SetValue(v, false);
    if (slider_) {
      // A spinner whose range is one value shows it at the start of the gauge.
      const int range = maximum_ - minimum_;
      slider_->SetValue(range != 0 ? (v - minimum_) * 100 / range : 0);
    } else {
      if (timeForm_) {
        FormatClock(buffer_, value_, WidgetSystem().GetClockFormat());
      } else if (namedForm_) {
        if (textCallback_) {
          textCallback_(buffer_, value_);
        } else {
          FormatWeekday(buffer_, value_);
        }
      } else {
        FormatNumber(buffer_, value_, false);
      }
      buffer_[kBufferBytes - 1] = 0;
      valueText_->Recount();
      if constexpr (BuildTraits::kGrey) {
        // A plain number repaints only where the number (and the unit or zero text) stands.
        StoreText(valueText_, kAlignCentre, 0);
        if (timeForm_ || namedForm_) {
          Invalidate();
        } else {
          InvalidateArea(138, 1, (old == 0 || value_ == 0) ? 66 : 36, 33);
        }
      } else {
        SetText(valueText_, kAlignCentre, 0);
      }
    }
  }
  UpdateLabels();
}

void CSpinner::UpdateLabels() {
  const bool free = timeForm_ || namedForm_;
  const uint8_t wantMinus = selected_ && (free || minimum_ < value_) ? 1 : 0;
  const uint8_t wantPlus = selected_ && (free || value_ < maximum_) ? 1 : 0;
  CDeviceFont* font = WidgetSystem().GetFont(kLargeFont);
  if (wantMinus != minusShown_) {
    WidgetController().SetKeyLabel(kSoftKeyLeft, wantMinus ? minusText_ : nullptr, font, nullptr, 0);
    minusShown_ = wantMinus;
  }
  if (wantPlus != plusShown_) {
    WidgetController().SetKeyLabel(kSoftKeyRight, wantPlus ? plusText_ : nullptr, font, nullptr, 0);
    plusShown_ = wantPlus;
  }
}

void CSpinner::Draw(int16_t l, int16_t t, int16_t r, int16_t b) {
  const int L = GetLeft(), T = GetTop(), R = GetRight();
  const CBitmap* face = face_[selected_ ? 1 : 0].get();
  if (face && face->GetHandle() && BuildTraits::kGrey) {
    if (slider_ || timeForm_ || namedForm_) {
      // Cut to fit any width up to the face's: the left columns from the left, the last 17 columns
      // from the face's right end.
      const int iw = face->GetWidth();
      if (l < R - 16) {
        const int x1 = std::min<int>(r, R - 16);
        LcdBlit(l, t, face, S16(l - L), S16(t - T), S16(x1 - L), S16(b - T));
      }
      if (r > R - 17) {
        const int x0 = std::max<int>(l, R - 17);
        LcdBlit(S16(x0), t, face, S16(iw - 1 - (R - x0)), S16(t - T), S16(iw - 1 - (R - r)), S16(b - T));
      }
    } else {
      LcdBlit(l, t, face, S16(l - L), S16(t - T), S16(r - L), S16(b - T));
    }
  } else if (face && face->GetHandle()) {
    // The face cut to any width: its left part pixel for pixel from the left, its last 31 columns
    // always forming the right end.
    const int iw = face->GetWidth();
    if (l < R - 29) {
      const int x1 = std::min<int>(r, R - 16);
      LcdBlit(l, t, face, S16(l - L), S16(t - T), S16(x1 - L), S16(b - T));
    }
    if (r > R - 30) {
      const int x0 = std::max<int>(l, R - 30);
      LcdBlit(S16(x0), t, face, S16(iw - 1 - (R - x0)), S16(t - T), S16(iw - 1 - (R - r)), S16(b - T));
    }
  } else {
    LcdFillRect(l, t, r, b, colors_[0]);
  }
  if (!textFont_) return;
  const uint8_t colour = selected_ ? C::kCrimson : C::kBlack;
  const int16_t y = S16(T + 7);
  auto draw = [&](const CTextString* text, int x) {
    if (text) LcdDrawText(S16(x), y, textFont_->GetHandle(), colour, *text, l, t, r, b);
  };
  auto width = [&](const CTextString* text) {
    int16_t tw = 0, th = 0;
    MeasureText(textFont_, text, &tw, &th);
    return static_cast<int>(tw);
  };
  if (timeForm_ || namedForm_) {
    draw(valueText_, L + (R - L - width(valueText_)) / 2);
    return;
  }
  draw(caption_, L + 16);
  if (slider_) return;
  if (value_ != 0 || !zeroText_) {
    draw(valueText_, R - width(valueText_) - 58);
    draw(unitText_, R - 54);
  } else {
    draw(zeroText_, R - 64);
  }
}

void CSpinner::StopRepeat(bool notify) {
  timer_->Start(0);
  plusHeld_ = minusHeld_ = 0;
  if (notify && listener_) CFirmwareEvent::Send(new CValueEvent(this), listener_);
}

void CSpinner::StepHeld(bool fives) {
  if (plusHeld_) {
    SetValue(fives ? value_ / 5 * 5 + 5 : value_ + 1, false);
  } else if (minusHeld_) {
    SetValue(fives ? value_ / 5 * 5 - 5 : value_ - 1, false);
  }
}

bool CSpinner::HandleEvent(CFirmwareEvent* event) {
  if (!event) return false;
  const uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindKey) {
    auto* key = static_cast<CKeyEvent*>(event);
    const uint8_t code = key->GetCode();
    if constexpr (BuildTraits::kGrey) {
      // Key 0 steps down, every other key up; the repeat is armed with the display off too.
      if (key->IsPressed()) {
        interval_ = static_cast<int16_t>(kFirstInterval);
        timer_->Start(kFirstInterval);
        if (IsDisplayOn()) {
          WidgetSystem().PlayKeySound();
          SetValue(code != kMinusKey ? value_ + 1 : value_ - 1, false);
        }
        (code != kMinusKey ? plusHeld_ : minusHeld_) = 1;
      } else {
        StopRepeat(true);
      }
      return true;
    }
    if (code != kMinusKey && code != kPlusKey) return true;
    if (key->IsPressed()) {
      if (IsDisplayOn()) {
        interval_ = static_cast<int16_t>(kFirstInterval);
        timer_->Start(kFirstInterval);
        WidgetSystem().PlayKeySound();
        SetValue(code == kPlusKey ? value_ + 1 : value_ - 1, false);
        (code == kPlusKey ? plusHeld_ : minusHeld_) = 1;
      }
    } else {
      StopRepeat(true);
    }
    return true;
  }
  if (kind == BuildTraits::kKindTimer) {
    if (!IsDisplayOn()) return true;
    bool fullSpeed = false;
    if (interval_ >= 11) {
      interval_ = S16(std::max<int>(kFastestInterval, interval_ * 8 / 10));
      timer_->Start(static_cast<uint32_t>(interval_));
    } else {
      fullSpeed = true;
    }
    StepHeld(fullSpeed && timeForm_);
    return true;
  }
  if (kind == BuildTraits::kKindPen) {
    if (static_cast<CPenEvent*>(event)->IsDown()) {
      WidgetSystem().PlayTouchSound();
      if (listener_) CFirmwareEvent::Send(new CSelectEvent(this, selected_ ? 0 : 1), listener_);
    }
    return false;
  }
  if (kind == BuildTraits::kKindSelect) {
    const uint8_t selected = static_cast<CSelectEvent*>(event)->GetSelected() ? 1 : 0;
    if (selected != selected_) {
      selected_ = selected;
      Invalidate();
      UpdateLabels();
      if (!selected_ && (plusHeld_ || minusHeld_)) StopRepeat(true);
    }
    return false;
  }
  return false;
}

// --- CSlider ---

int16_t CSlider::MoverX(int value, bool pointerStyle) {
  value = std::clamp(value, 0, 100);
  const int x = (value * 12 + 99) / 100 * 6 - 5;
  return S16(pointerStyle ? x : x - 67);
}

CSlider::CSlider(CWidget* parent, int16_t x, int16_t y, int16_t value, bool pointerStyle)
    : CFrameWidget(parent, x, y, kWidth, kHeight), pointerStyle_(pointerStyle ? 1 : 0) {
  colors_[0] = colors_[1] = colors_[2] = C::kDarkGrey;
  colors_[3] = C::kBlack;
  backImage_ = std::make_unique<CBitmap>("BarBack");
  moverImage_ = std::make_unique<CBitmap>(pointerStyle ? "Pointer" : "Bar");
  background_ = new CFrameWidget(this, 2, 2, 73, 18);
  background_->SetImage(backImage_.get());
  background_->SetOwner(this);
  background_->SetEnabled(true);
  background_->Show(true);
  mover_ = new CFrameWidget(background_, 0, 0, moverImage_->GetWidth(), moverImage_->GetHeight());
  mover_->SetImage(moverImage_.get());
  mover_->SetOwner(this);
  mover_->SetEnabled(true);
  mover_->Show(true);
  SetValue(value);
  Show(true);
}

CSlider::~CSlider() {
  // The strip and the pointer show the images: they go first.
  Show(false);
  delete background_;
  background_ = mover_ = nullptr;
}

void CSlider::SetValue(int value) {
  value_ = S16(std::clamp(value, 0, 100));
  if (mover_) mover_->MoveTo(MoverX(value_, pointerStyle_ != 0), 0);
}

bool CSlider::HandleEvent(CFirmwareEvent* event) {
  if (!spinner_ || !event) return false;
  if (event->GetKind() == BuildTraits::kKindWidgetPen) {
    auto* pen = static_cast<CWidgetPenEvent*>(event);
    if (pen->GetSender() == background_ || pen->GetSender() == mover_) {
      // The spinner then behaves as if it were touched.
      if (pen->IsDown()) CFirmwareEvent::Send(new CPenEvent(0, 0, 1), spinner_);
      return false;
    }
  }
  return CFirmwareEvent::Forward(event, spinner_);
}

}  // namespace kestro::firmware
