// The grey build's own widget looks: colours kept as grey values, the base widgets' grey defaults,
// piece clipping and the framed box of the menus.

#include <memory>
#include <string>

#include "firmware/support/png_writer.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/palette.h"
#include "kestro/firmware/widget.h"
#include "kestro/firmware/widgets/framed_box.h"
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

}  // namespace
}  // namespace kestro::firmware::wtest
