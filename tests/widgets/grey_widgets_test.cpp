// The grey build's own widget looks: colours kept as grey values, the base widgets' grey defaults,
// piece clipping and the framed box of the menus.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "firmware/support/png_writer.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/palette.h"
#include "kestro/firmware/widget.h"
#include "kestro/firmware/widgets/framed_box.h"
#include "kestro/firmware/widgets/framed_button.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/progress_bar.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/firmware/widgets/state_button.h"
#include "widgets/widget_fixture.h"

namespace kestro::firmware::wtest {
namespace {

uint32_t Grey(int value) { return kGreyLevelColours[static_cast<size_t>(value & 3)]; }

class GreyWidgetTest : public WidgetTest {
 protected:
  bool IsGrey(int x, int y, int value) const { return Pixel(x, y) == Grey(value); }
  // Every pixel of the inclusive rectangle that is not of the grey value, as "(x,y)" texts.
  std::string NotGrey(int l, int t, int r, int b, int value) const {
    std::string out;
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x)
        if (!IsGrey(x, y, value)) out += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return out;
  }
};

TEST(GreyClipRect, PiecesAreCutToTheRepaintRectangle) {
  struct Case {
    CScreenRect piece;
    bool overlaps;
    CScreenRect result;
  };
  const CScreenRect repaint{10, 20, 30, 40};
  const Case cases[] = {
      {{0, 0, 9, 100}, false, repaint},        // left of it
      {{31, 20, 40, 40}, false, repaint},      // right of it
      {{10, 41, 30, 50}, false, repaint},      // below it
      {{30, 40, 35, 45}, true, {30, 40, 30, 40}},  // its corner pixel only
      {{0, 25, 100, 25}, true, {10, 25, 30, 25}},  // a line across it
      {{12, 22, 14, 24}, true, {12, 22, 14, 24}},  // inside it
      {{5, 5, 4, 50}, false, repaint},         // an empty piece
  };
  for (const Case& c : cases) {
    CScreenRect r = repaint;
    EXPECT_EQ(ClipRect(c.piece.left, c.piece.top, c.piece.right, c.piece.bottom, &r), c.overlaps)
        << c.piece.left << "," << c.piece.top;
    EXPECT_EQ(r, c.result) << c.piece.left << "," << c.piece.top;
  }
}

TEST_F(GreyWidgetTest, SettersKeepTwoBitsAndTheBaseWidgetsStartInGrey) {
  CFrameWidget frame(Root(), 0, 0, 10, 10);
  const uint8_t frameDefaults[4] = {1, 2, 2, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frame.GetColor(i), frameDefaults[i]) << i;
  frame.SetColors(215, 129, 4, 7);
  EXPECT_EQ(frame.GetColor(0), 3);
  EXPECT_EQ(frame.GetColor(1), 1);
  EXPECT_EQ(frame.GetColor(2), 0);
  EXPECT_EQ(frame.GetColor(3), 3);

  CStateButton button(Root(), 0, 0, 10, 10, false);
  EXPECT_EQ(button.GetState(), 1);
  EXPECT_FALSE(button.IsSelected());
  EXPECT_TRUE(button.IsSelectionVisible());
  // [state][slot]: fill, light, dark, text.
  const uint8_t buttonDefaults[2][2][4] = {{{2, 2, 2, 1}, {1, 1, 1, 0}}, {{2, 3, 0, 0}, {2, 0, 3, 3}}};
  for (int state = 1; state >= 0; --state) {
    button.SelectState(state);
    for (int slot = 0; slot < 2; ++slot)
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(button.GetColor(slot, i), buttonDefaults[state][slot][i]) << state << slot << i;
  }
  button.SetColors(1, 215, 129, 4, 130);
  EXPECT_EQ(button.GetColor(1, 0), 3);
  EXPECT_EQ(button.GetColor(1, 1), 1);
  EXPECT_EQ(button.GetColor(1, 2), 0);
  EXPECT_EQ(button.GetColor(1, 3), 2);
  EXPECT_TRUE(button.IsButton());
  EXPECT_FALSE(frame.IsButton());

  // The other widgets' grey defaults: fill, light, dark, text.
  CProgressBar bar(Root(), 0, 0, 100, 20, 2);
  CSlider slider(Root(), 0, 40, 0, true);
  CPlainPanel panel(Root(), 0, 80, 10, 10);
  const struct {
    const CFrameWidget* widget;
    uint8_t colours[4];
  } widgets[] = {{&bar, {2, 0, 0, 2}}, {&slider, {1, 1, 1, 0}}, {&panel, {3, 3, 3, 3}}};
  for (const auto& w : widgets)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.widget->GetColor(i), w.colours[i]) << i;
}

// The menus' box: 91 x 228 at (0, 68) in the colours its users set, over a menu background whose
// pixels tell where they came from.
class GreyFramedBoxTest : public GreyWidgetTest {
 protected:
  GreyFramedBoxTest() : background_(96, 300, nullptr) {
    EmuBitmap* pixels = background_.GetHandle();
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 96; ++x) pixels->SetPixel(x, y, Source(x, y));
    widgetSystem->menuBackground = &background_;
    box_ = new CFramedBox(Root(), 0, 68, 91, 228, true);
    box_->SetColors(2, 0, 1, 3);
    box_->Show(true);
  }
  ~GreyFramedBoxTest() override { delete box_; }

  static uint32_t Source(int x, int y) { return 0x100000u | static_cast<uint32_t>(x << 9 | y); }

  CBitmap background_;
  CFramedBox* box_ = nullptr;
};

TEST_F(GreyFramedBoxTest, FramedBoxPiecesLieWhereTheMenusExpectThem) {
  EXPECT_EQ(NotGrey(3, 68, 3, 292, 0), "");     // inner left line
  EXPECT_EQ(NotGrey(0, 68, 2, 295, 1), "");     // left band
  EXPECT_EQ(NotGrey(90, 68, 90, 292, 0), "");   // right line
  EXPECT_EQ(NotGrey(4, 292, 89, 292, 0), "");   // inner bottom line
  EXPECT_EQ(NotGrey(3, 293, 87, 295, 1), "");   // bottom band
  EXPECT_EQ(NotGrey(4, 68, 89, 291, 2), "");    // the fill inside
  for (int y = 293; y <= 295; ++y)
    for (int x = 88; x <= 90; ++x) EXPECT_EQ(Pixel(x, y), Source(x, y)) << x << "," << y;
  // Nothing outside the box.
  EXPECT_EQ(NotGrey(91, 68, 239, 295, 3), "");
  EXPECT_EQ(NotGrey(0, 296, 239, 319, 3), "");
  EXPECT_EQ(NotGrey(0, 0, 239, 67, 3), "");
  EXPECT_TRUE(test::WritePng(*host.FrameBuffer(), std::string(KESTRO_BINARY_DIR) + "/tests/widgets/grey_framed_box.png", 2));
}

TEST_F(GreyFramedBoxTest, RepaintsOnlyInsideTheRepaintRectangle) {
  Mark(0, 0, 239, 319, 3);
  box_->InvalidateArea(88, 225, 3, 3);  // the cut corner alone
  for (int y = 293; y <= 295; ++y)
    for (int x = 88; x <= 90; ++x) EXPECT_EQ(Pixel(x, y), Source(x, y)) << x << "," << y;
  EXPECT_EQ(NotGrey(0, 68, 87, 295, 3), "");
  EXPECT_EQ(NotGrey(88, 68, 90, 292, 3), "");

  // A strip across the bottom left: the band, the inner lines and the fill, each where it lies.
  Mark(0, 0, 239, 319, 3);
  box_->InvalidateArea(1, 220, 4, 7);  // x 1..4, y 288..294
  EXPECT_EQ(NotGrey(1, 288, 2, 294, 1), "");
  EXPECT_EQ(NotGrey(3, 288, 3, 292, 0), "");
  EXPECT_EQ(NotGrey(3, 293, 4, 294, 1), "");
  EXPECT_EQ(NotGrey(4, 292, 4, 292, 0), "");
  EXPECT_EQ(NotGrey(4, 288, 4, 291, 2), "");
  EXPECT_EQ(NotGrey(0, 68, 0, 295, 3), "");
  EXPECT_EQ(NotGrey(5, 68, 90, 295, 3), "");
  EXPECT_EQ(NotGrey(1, 295, 4, 295, 3), "");
}

TEST_F(GreyFramedBoxTest, UnframedIsAPlainFillAndTheSameFlagPaintsNothing) {
  Mark(0, 0, 239, 319, 3);
  box_->SetFramed(true);
  EXPECT_EQ(NotGrey(0, 0, 239, 319, 3), "");
  box_->SetFramed(false);
  EXPECT_FALSE(box_->IsFramed());
  EXPECT_EQ(NotGrey(0, 68, 90, 295, 2), "");
  Mark(0, 0, 239, 319, 3);
  box_->SetFramed(false);
  EXPECT_EQ(NotGrey(0, 0, 239, 319, 3), "");
  box_->SetFramed(true);
  EXPECT_TRUE(IsGrey(3, 100, 0));
  EXPECT_EQ(Pixel(90, 295), Source(90, 295));
}

TEST_F(GreyFramedBoxTest, WithoutAMenuBackgroundTheCornerKeepsTheFill) {
  widgetSystem->menuBackground = nullptr;
  box_->Invalidate();
  EXPECT_EQ(NotGrey(88, 293, 90, 295, 2), "");
}

TEST(GreyFramedBox, OwnsItsImage) {
  test::TestHost host;
  auto* box = new CFramedBox(nullptr, 0, 0, 10, 10, false);
  box->AdoptImage(std::make_unique<CBitmap>(4, 4, nullptr));
  EXPECT_NE(box->GetOwnImage(), nullptr);
  delete box;  // the image goes with it (the sanitizer build sees a leak otherwise)
}


// Pictures over the grey framed button: the state button's face, the picture of the face shown on
// top, each clipped to the repaint rectangle.
TEST_F(GreyWidgetTest, FramedButtonShowsThePictureOfTheShownFaceOverTheStateFace) {
  const std::vector<uint8_t> released = GreyLevelImage(8, 8, 0), pressed = GreyLevelImage(8, 8, 1);
  CBitmap releasedPicture(released.data(), released.size()), pressedPicture(pressed.data(), pressed.size());
  auto button = std::make_unique<CFramedButton>(Root(), 10, 10, 60, 38, true);
  button->SetFrameImage(0, 4, 4, &releasedPicture);
  button->Show(true);
  // State 1, released: fill 2, light edges 3 (left, top), dark edges 0 (right, bottom); no cut
  // built-in face although the store holds one.
  EXPECT_EQ(NotGrey(11, 11, 68, 13, 2), "");
  EXPECT_EQ(NotGrey(10, 11, 10, 46, 3), "");
  EXPECT_EQ(NotGrey(69, 11, 69, 47, 0), "");
  EXPECT_EQ(NotGrey(14, 14, 21, 21, 0), "");
  EXPECT_EQ(NotGrey(22, 14, 40, 21, 2), "");

  Mark(0, 0, 239, 319, 3);
  button->InvalidateArea(0, 0, 8, 8);  // cuts the picture at x 17, y 17
  EXPECT_EQ(NotGrey(14, 14, 17, 17, 0), "");
  EXPECT_EQ(NotGrey(18, 14, 21, 21, 3), "");
  EXPECT_EQ(NotGrey(14, 18, 17, 21, 3), "");

  // The pressed face's picture is not showing: setting it paints nothing.
  Mark(0, 0, 239, 319, 3);
  button->SetFrameImage(1, 20, 20, &pressedPicture);
  EXPECT_EQ(NotGrey(0, 0, 239, 319, 3), "");
  button->SetSelected(true, false);
  EXPECT_EQ(NotGrey(30, 30, 37, 37, 1), "");
  EXPECT_EQ(NotGrey(14, 14, 21, 21, 2), "") << "the released picture is gone with its face";

  // Beside it a push button, released, and an inactive one, for the picture.
  CStateButton push(Root(), 80, 10, 60, 38, false);
  push.Show(true);
  CStateButton inactive(Root(), 150, 10, 60, 38, false);
  inactive.SelectState(0);
  inactive.Show(true);
  EXPECT_TRUE(test::WritePng(*host.FrameBuffer(), std::string(KESTRO_BINARY_DIR) + "/tests/widgets/grey_buttons.png", 2));
}

// Grey spinners over grey faces: "Button52" light grey, "Button53" dark grey.
class GreySpinnerTest : public GreyWidgetTest {
 protected:
  GreySpinnerTest() {
    ImageRecords images = DefaultImages();
    images[0].second = GreyLevelImage(228, 38, 2);
    images[1].second = GreyLevelImage(228, 38, 1);
    for (auto& [name, bytes] : images) {
      if (name == "Pointer.cib") bytes = GreyLevelImage(11, 18, 0);
      if (name == "Bar.cib") bytes = GreyLevelImage(73, 18, 0);
      if (name == "BarBack.cib") bytes = GreyLevelImage(73, 18, 3);
    }
    UseImages(images);
  }
  std::unique_ptr<CSpinner> Number(int16_t y, int16_t min, int16_t max, int16_t value, CTextString* zero) {
    return std::make_unique<CSpinner>(Root(), 6, y, 228, &label_, &unit_, zero, min, max, value, false, false,
                                      false, nullptr);
  }
  // The smallest rectangle holding every pixel of the area that is not of the grey value
  // (left, top, right, bottom; right < left when there is none).
  std::vector<int> Bounds(int l, int t, int r, int b, int value) const {
    std::vector<int> box{9999, 9999, -1, -1};
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x)
        if (!IsGrey(x, y, value)) {
          box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
          box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
        }
    return box;
  }

  CTextString label_{"Delay"};
  CTextString unit_{"ms"};
};

TEST_F(GreySpinnerTest, ZeroTextNumberAndUnitStandWhereTheyShouldAndOnlyTheirAreaIsRepainted) {
  CTextString off("Off");
  auto spinner = Number(100, 0, 240, 0, &off);
  const int L = spinner->GetLeft(), T = spinner->GetTop(), R = spinner->GetRight();
  CDeviceFont* font = widgetSystem->GetFont(3);
  int16_t offWidth = 0, h = 0, unitWidth = 0, oneWidth = 0;
  MeasureText(font, &off, &offWidth, &h);
  MeasureText(font, &unit_, &unitWidth, &h);
  CTextString one("1");
  MeasureText(font, &one, &oneWidth, &h);
  // Black ink right of the label: the zero text alone.
  auto ink = [&]() { return Bounds(L + 100, T, R, T + 37, 2); };
  std::vector<int> zero = ink();
  EXPECT_GE(zero[0], R - 64);
  EXPECT_LE(zero[2], R - 64 + offWidth);
  EXPECT_GE(zero[1], T + 7);

  Mark(0, 0, 239, 319, 3);
  spinner->SetValue(1, false);
  EXPECT_EQ(Bounds(0, 0, 239, 319, 3), (std::vector<int>{L + 138, T + 1, L + 138 + 65, T + 33}))
      << "from 0 the zero text goes: 66 pixels";
  spinner->Invalidate();
  std::vector<int> number = Bounds(L + 100, T + 2, R - 56, T + 32, 2);
  EXPECT_LE(number[2], R - 58);
  EXPECT_GE(number[0], R - 58 - oneWidth);
  std::vector<int> unit = Bounds(R - 55, T + 2, R - 1, T + 32, 2);
  EXPECT_GE(unit[0], R - 54);
  EXPECT_LE(unit[2], R - 54 + unitWidth);

  Mark(0, 0, 239, 319, 3);
  spinner->SetValue(2, false);
  EXPECT_EQ(Bounds(0, 0, 239, 319, 3), (std::vector<int>{L + 138, T + 1, L + 138 + 35, T + 33}));
  Mark(0, 0, 239, 319, 3);
  spinner->SetValue(0, false);
  EXPECT_EQ(Bounds(0, 0, 239, 319, 3), (std::vector<int>{L + 138, T + 1, L + 138 + 65, T + 33}));
}

TEST_F(GreySpinnerTest, KeyZeroStepsDownAndEveryOtherKeyUp) {
  auto spinner = Number(100, 0, 100, 50, nullptr);
  const struct {
    int code;
    int value;
  } steps[] = {{1, 51}, {0, 50}, {2, 51}, {7, 52}, {0, 51}, {255, 52}};
  for (const auto& step : steps) {
    Key(spinner.get(), step.code, true);
    Key(spinner.get(), step.code, false);
    EXPECT_EQ(spinner->GetValue(), step.value) << step.code;
  }
}

TEST_F(GreySpinnerTest, NeighboursArePushedWhicheverWayTheValueMoves) {
  auto lower = Number(100, 0, 100, 50, nullptr);
  auto upper = Number(150, 0, 100, 40, nullptr);
  lower->SetUpperNeighbour(upper.get());
  upper->SetLowerNeighbour(lower.get());
  lower->SetValue(45, false);  // lowered, still above its upper neighbour
  EXPECT_EQ(upper->GetValue(), 45);
  lower->SetValue(80, false);
  upper->SetLowerNeighbour(nullptr);
  upper->SetValue(30, false);
  upper->SetLowerNeighbour(lower.get());
  upper->SetValue(35, false);  // raised, still below its lower neighbour
  EXPECT_EQ(lower->GetValue(), 35);
}

TEST_F(GreySpinnerTest, WeekdaysAreTheOnlyNamedFormAndTheSoftKeysSayMinusAndPlus) {
  auto named = std::make_unique<CSpinner>(Root(), 6, 100, 114, nullptr, nullptr, nullptr, 0, 6, 1, false,
                                          false, true, [](char* buffer, int16_t) {
                                            buffer[0] = 'X';
                                            buffer[1] = 0;
                                          });
  EXPECT_STREQ(named->GetValueText(), "Tue");
  Send(new CSelectEvent(named.get(), 1), named.get());
  EXPECT_EQ(controller.Label(kSoftKeyLeft), "- ");
  EXPECT_EQ(controller.Label(kSoftKeyRight), " +");
}

TEST_F(GreySpinnerTest, SpinnerPagePicture) {
  CTextString off("Off");
  auto number = Number(10, 0, 240, 0, &off);
  auto selected = Number(50, 0, 240, 120, &off);
  Send(new CSelectEvent(selected.get(), 1), selected.get());
  auto clock = std::make_unique<CSpinner>(Root(), 6, 90, 114, nullptr, nullptr, nullptr, 0, 1439, 605, false,
                                          true, false, nullptr);
  auto weekday = std::make_unique<CSpinner>(Root(), 120, 90, 114, nullptr, nullptr, nullptr, 0, 6, 4, false,
                                            false, true, nullptr);
  CTextString volume("Volume");
  auto gauge = std::make_unique<CSpinner>(Root(), 6, 130, 228, &volume, nullptr, nullptr, 0, 12, 6, true,
                                          false, false, nullptr);
  EXPECT_EQ(gauge->GetSlider()->GetX(), 79);
  EXPECT_EQ(gauge->GetSlider()->GetMover()->GetX(), 31);
  // The clock face is cut to its width: its last 17 columns are the face's last ones.
  EXPECT_EQ(NotGrey(clock->GetRight() - 16, 92, clock->GetRight(), 96, 2), "");
  EXPECT_TRUE(test::WritePng(*host.FrameBuffer(), std::string(KESTRO_BINARY_DIR) + "/tests/widgets/grey_spinners.png", 2));
}

}  // namespace
}  // namespace kestro::firmware::wtest
