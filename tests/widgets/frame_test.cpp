// Frames, state buttons, framed and text buttons, panels and the progress bar.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/framed_button.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/progress_bar.h"
#include "kestro/firmware/widgets/state_button.h"
#include "widgets/widget_fixture.h"

namespace kestro::firmware::wtest {
namespace {

using WidgetFrames = WidgetTest;

// Painted over an area before a widget draws. A pixel that still holds this value afterwards was
// not touched by the widget, so it must differ from each colour the widget draws there.
constexpr uint8_t kMarker = 30;

// --- Frame drawing ---

TEST_F(WidgetFrames, EdgesAreDrawnOnlyInsideTheRepaintRectangle) {
  CFrameWidget frame(Root(), 50, 60, 20, 10);  // x 50..69, y 60..69
  // The order is fill, top and left edge, bottom and right edge, then a fourth colour that plays
  // no part in this test.
  frame.SetColors(kDarkGrey, kWhite, kBlack, kBlack);
  frame.Show(true);
  EXPECT_TRUE(PixelIs(50, 65, kWhite));
  EXPECT_TRUE(PixelIs(60, 60, kWhite));
  EXPECT_TRUE(PixelIs(69, 65, kBlack));
  EXPECT_TRUE(PixelIs(60, 69, kBlack));
  EXPECT_TRUE(PixelIs(60, 65, kDarkGrey));

  // The middle alone: fill only, no edge.
  Mark(50, 60, 69, 69, kMarker);
  // The arguments are left, top, width and height relative to the frame. With the frame at (50,
  // 60), the area 5, 3, 10, 4 is x 55..64 and y 63..66 on the screen, which is the test for
  // `inside` below.
  frame.InvalidateArea(5, 3, 10, 4);
  for (int y = 60; y <= 69; ++y)
    for (int x = 50; x <= 69; ++x) {
      bool inside = x >= 55 && x <= 64 && y >= 63 && y <= 66;
      ASSERT_TRUE(PixelIs(x, y, inside ? kDarkGrey : kMarker)) << x << "," << y;
    }

  // A strip along the right side: the right edge and the parts of the top and bottom edges in it.
  Mark(50, 60, 69, 69, kMarker);
  // Left 17 and width 3 are screen columns 67..69 over the full height. Column 66 is the first one
  // outside and must keep the marker, although the top and bottom edges run through it in a full
  // repaint.
  frame.InvalidateArea(17, 0, 3, 10);
  EXPECT_TRUE(PixelIs(49 + 20, 64, kBlack));
  EXPECT_TRUE(PixelIs(67, 60, kWhite));
  EXPECT_TRUE(PixelIs(69, 60, kBlack));  // the dark edge is drawn after the light one
  EXPECT_TRUE(PixelIs(67, 69, kBlack));
  EXPECT_TRUE(PixelIs(68, 64, kDarkGrey));
  EXPECT_TRUE(PixelIs(66, 64, kMarker));
  EXPECT_TRUE(PixelIs(50, 64, kMarker));
}

TEST_F(WidgetFrames, EdgesOfTheFillColourAreNotDrawn) {
  CFrameWidget frame(Root(), 10, 10, 8, 8);
  frame.SetColors(kLightGrey, kLightGrey, kLightGrey, kBlack);
  frame.Show(true);
  for (int y = 10; y < 18; ++y)
    for (int x = 10; x < 18; ++x) ASSERT_TRUE(PixelIs(x, y, kLightGrey));
}

TEST_F(WidgetFrames, PenEventsGoToTheOwnerRelativeToTheFrameWhileEnabled) {
  test::RecordingHandler owner;
  CFrameWidget frame(Root(), 30, 40, 50, 20);
  frame.SetOwner(&owner);
  frame.Show(true);
  host.Tap(35, 45);
  EXPECT_TRUE(owner.events.empty()) << "a frame starts disabled";

  frame.SetEnabled(true);
  host.Tap(35, 45);
  // One tap gives two events, the press with state 1 and the release with state 0. The press at
  // (35, 45) less the frame's corner (30, 40) is (5, 5).
  ASSERT_EQ(owner.events.size(), 2u);
  EXPECT_EQ(owner.events[0].kind, BuildTraits::kKindWidgetPen);
  EXPECT_EQ(owner.events[0].x, 5);
  EXPECT_EQ(owner.events[0].y, 5);
  EXPECT_EQ(owner.events[0].state, 1);
  EXPECT_EQ(owner.events[0].sender, &frame);
  // The release reaches the pressed widget at (0, 0).
  EXPECT_EQ(owner.events[1].x, -30);
  EXPECT_EQ(owner.events[1].y, -40);
  EXPECT_EQ(owner.events[1].state, 0);
}

TEST_F(WidgetFrames, TextIsPlacedByAlignmentAndLaidOutAgainForANewFont) {
  CTextString text("Hello");
  CFrameWidget frame(Root(), 0, 0, 200, 30);
  CDeviceFont* font = widgetSystem->GetFont(3);
  frame.SetFont(font);
  int16_t tw = 0, th = 0;
  MeasureText(font, &text, &tw, &th);
  ASSERT_GT(tw, 0);
  struct Case {
    int32_t alignment;
    int16_t offset;
    int expectedX;
  };
  // The offset is added after the alignment: left gives x = offset, centre gives offset + (200 -
  // tw) / 2, and right gives offset + 200 - tw. A right-aligned text therefore needs a negative
  // offset to stand clear of the right side.
  for (const Case& c : {Case{kAlignLeft, 4, 4}, Case{kAlignCentre, 4, 4 + (200 - tw) / 2},
                        Case{kAlignRight, -4, -4 + 200 - tw}}) {
    frame.SetText(&text, c.alignment, c.offset);
    EXPECT_EQ(frame.GetTextX(), c.expectedX) << c.alignment;
    EXPECT_EQ(frame.GetTextY(), (30 - th) / 2);
  }
  // No SetText follows, so SetFont itself must place the text again. It has to reuse the last
  // alignment and offset, right and -4, with the width measured in the new font.
  frame.SetFont(widgetSystem->GetFont(0));
  int16_t tw0 = 0, th0 = 0;
  MeasureText(widgetSystem->GetFont(0), &text, &tw0, &th0);
  EXPECT_EQ(frame.GetTextX(), -4 + 200 - tw0);
}

// --- State buttons ---

// The buttons at (20, 20), 40 x 20; `Press` and `Release` touch them.
struct ButtonCase {
  const char* name;
  bool toggle;
  bool enabled;
  std::vector<bool> presses;  // true: press and release; false: press only, released later
  std::vector<int> events;    // values of the button events
  std::vector<int> slots;     // face shown after each touch
};

// A push button sends 1 on the press and 0 on the release, so two taps give 1, 0, 1, 0 and end on
// face 0. A toggle changes on each tap and sends one event for it, so three taps give 1, 0, 1.
// Disabled buttons still change their face but send nothing.
TEST_F(WidgetFrames, StateButtonEventsFollowItsKind) {
  const std::vector<ButtonCase> cases = {
      {"push", false, true, {true, true}, {1, 0, 1, 0}, {0, 0}},
      {"toggle", true, true, {true, true, true}, {1, 0, 1}, {1, 0, 1}},
      {"disabled push", false, false, {true}, {}, {0}},
      {"disabled toggle", true, false, {true}, {}, {1}},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingHandler owner;
    CStateButton button(Root(), 20, 20, 40, 20, c.toggle);
    button.SetOwner(&owner);
    button.SetEnabled(c.enabled);
    button.Show(true);
    std::vector<int> slots;
    for (bool tap : c.presses) {
      host.Touch(30, 30, true);
      // Looked at between press and release, the only time a push button stays on face 1. A
      // toggle's face here depends on how many taps came before, so it is compared through `slots`
      // instead.
      if (!c.toggle) {
        EXPECT_EQ(button.GetShownSlot(), 1) << "a push button shows its pressed face";
      }
      if (tap) host.Touch(30, 30, false);
      slots.push_back(button.GetShownSlot());
    }
    std::vector<int> values;
    for (const auto& e : owner.events) {
      EXPECT_EQ(e.kind, BuildTraits::kKindButton);
      EXPECT_EQ(e.sender, &button);
      values.push_back(e.state);
    }
    EXPECT_EQ(values, c.events);
    EXPECT_EQ(slots, c.slots);
  }
}

TEST_F(WidgetFrames, SelectionVisibilityFreezesTheFace) {
  test::RecordingHandler owner;
  CStateButton button(Root(), 20, 20, 40, 20, false);
  button.SetOwner(&owner);
  button.SetEnabled(true);
  button.Show(true);
  EXPECT_TRUE(PixelIs(40, 30, kLightGrey));

  // The button starts unselected, so false is no change and no event may follow even though the
  // second argument is true.
  button.SetSelected(false, true);
  EXPECT_TRUE(owner.events.empty()) << "the same value does nothing";

  button.SetSelectionVisible(false);
  // Cleared after the visibility call, so that the check below sees only what SetSelected paints.
  host.ClearLcdChanges();
  // The selected value changes and the owner hears of it, but the shown face stays 0 and the
  // screen is left alone. Value and shown face are thus two separate things while visibility is
  // off.
  button.SetSelected(true, true);
  ASSERT_EQ(owner.events.size(), 1u);
  EXPECT_EQ(owner.events[0].state, 1);
  EXPECT_EQ(button.GetShownSlot(), 0);
  EXPECT_TRUE(host.LcdChanges().empty());

  // Turning visibility on again brings the face up to date with the value that changed in the
  // meantime. The fill is the same on both faces, so only the edge colours at columns 20 and 59
  // tell them apart.
  button.SetSelectionVisible(true);
  EXPECT_EQ(button.GetShownSlot(), 1);
  EXPECT_TRUE(PixelIs(40, 30, kLightGrey));
  EXPECT_TRUE(PixelIs(20, 30, kBlack)) << "selected face: black top-left edge";
  EXPECT_TRUE(PixelIs(59, 30, kWhite));
}

TEST_F(WidgetFrames, SettersRepaintOnlyWhatTheShownFaceShows) {
  CTextString text("OK");
  CStateButton button(Root(), 20, 20, 60, 24, false);
  button.SetFont(widgetSystem->GetFont(3));
  button.Show(true);
  // The first painting by Show must be forgotten, or the check for an empty change list would fail
  // at once.
  host.ClearLcdChanges();
  // The unselected button shows slot 0. Whatever is set for slot 1 is kept for later and must not
  // paint.
  button.SetText(1, &text, kAlignCentre, 0, 0);
  button.SetColors(1, kBlack, kBlack, kBlack, kWhite);
  button.SetImage(1, nullptr);
  EXPECT_TRUE(host.LcdChanges().empty()) << "line and slot 1 are not shown";
  // The last two arguments are the x and y offsets; the 2 comes back in the expected text top
  // below.
  button.SetText(0, &text, kAlignCentre, 0, 2);
  EXPECT_FALSE(host.LcdChanges().empty());

  int16_t tw = 0, th = 0;
  MeasureText(widgetSystem->GetFont(3), &text, &tw, &th);
  EXPECT_EQ(button.GetTextX(0), (60 - tw) / 2);
  EXPECT_EQ(button.GetTextY(0), 2 + (24 - th) / 2);

  // Another state keeps its own faces; the setters act on the current state.
  button.SelectState(0);
  EXPECT_TRUE(PixelIs(21, 21, kLightGrey));
  EXPECT_EQ(button.GetText(0), nullptr);
  EXPECT_EQ(button.GetColor(0, 3), kDarkGrey);
  button.SelectState(1);
  EXPECT_EQ(button.GetText(0), &text);
}

// --- Framed buttons ---

TEST_F(WidgetFrames, FramedButtonFaceIsCutFromTheBuiltInImage) {
  // "Button52" is 60 pixels wide; its pixel x has palette index 1 + x ("Button53": 101 + x).
  struct Case {
    int width;
    bool selected;
    std::vector<std::pair<int, int>> columns;  // button column -> image column (-1 undrawn)
  };
  // The button is split in the middle: the left half takes image columns from the left end, the
  // right half takes those that finish at the right end. At width 100, column 50 maps to 50 + 60 -
  // 100 = 10; at width 30, column 15 maps to 15 + 60 - 30 = 45. At width 200 a half is wider than
  // the image, so the image stands twice side by side, in columns 0..59 and 60..119, and the rest
  // stays undrawn.
  const std::vector<Case> cases = {
      {100, false, {{0, 0}, {49, 49}, {50, 10}, {99, 59}}},
      {200, false, {{0, 0}, {59, 59}, {60, 0}, {119, 59}, {120, -1}, {199, -1}}},
      {100, true, {{0, 0}, {50, 10}}},
      {30, false, {{0, 0}, {14, 14}, {15, 45}, {29, 59}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Mark(0, 100, 239, 140, kMarker);
    CFramedButton button(Root(), 10, 101, static_cast<int16_t>(c.width), 38, false);
    button.SetSelected(c.selected, false);
    button.Show(true);
    for (auto [bx, ix] : c.columns) {
      // The first row, one in the middle and the last row of a button at y 101 that is 38 high.
      for (int y : {101, 120, 138}) {
        // The palette index names both the image and its column. Column 50 of the selected button
        // 100 wide must read 101 + 10 = 111, the unselected one 1 + 10 = 11.
        uint8_t want = ix < 0 ? kMarker : static_cast<uint8_t>((c.selected ? 101 : 1) + ix);
        ASSERT_TRUE(PixelIs(10 + bx, y, want)) << "column " << bx << " row " << y;
      }
    }
  }
}

TEST_F(WidgetFrames, FramedButtonFaceIsCentredVertically) {
  // Each pixel holds 1 plus its image row, so a colour tells which row was drawn. For the tall
  // button the image starts at (20 - 10) / 2 = 5, giving rows 5..14. For the flat one (10 - 6) / 2
  // = 2 rows are cut, so its first row reads 3 and its last reads 8.
  UseImages({{"Button52.cib", ColourImage(20, 10, [](int, int y) { return static_cast<uint8_t>(1 + y); })}});
  Mark(0, 0, 239, 80, kMarker);
  CFramedButton tall(Root(), 0, 0, 40, 20, false);  // a smaller image stands in the middle
  tall.Show(true);
  EXPECT_TRUE(PixelIs(5, 4, kMarker));
  EXPECT_TRUE(PixelIs(5, 5, 1));
  EXPECT_TRUE(PixelIs(5, 14, 10));
  EXPECT_TRUE(PixelIs(5, 15, kMarker));
  CFramedButton flat(Root(), 0, 50, 40, 6, false);  // a taller image loses 2 rows at each end
  flat.Show(true);
  EXPECT_TRUE(PixelIs(5, 50, 3));
  EXPECT_TRUE(PixelIs(5, 55, 8));
}

TEST_F(WidgetFrames, FramedButtonWithoutItsImageDrawsTheStateFaceAndSaysSo) {
  // With no images to be found, the button has to fall back on the plain face of a state button:
  // light grey fill and a white left edge.
  UseImages({});
  CFramedButton button(Root(), 10, 10, 50, 20, false);
  button.Show(true);
  // The trace is matched letter for letter, so this string has to change together with the text
  // the bitmap code writes.
  EXPECT_TRUE(host.HasTrace("\nEXEPTION : cannot create new CBitmap"));
  EXPECT_TRUE(PixelIs(30, 20, kLightGrey));
  EXPECT_TRUE(PixelIs(10, 20, kWhite));
}

TEST_F(WidgetFrames, FramedButtonDrawsItsOwnImageAndFrameImage) {
  UseImages({{"Face.cib", SolidImage(40, 20, 40)}, {"Frame.cib", SolidImage(10, 6, 50)}});
  // Both bitmaps are declared before the button and so are destroyed after it; the button is given
  // only their addresses.
  CBitmap face("Face");
  CBitmap frameImage("Frame");
  CFramedButton button(Root(), 10, 10, 40, 20, false);
  button.SetImage(0, &face);
  // The frame image lies at (5, 4) inside the button and is 10 x 6, so it covers x 15..24 and y
  // 14..19 on the screen. Column 25 shows the face image again.
  button.SetFrameImage(0, 5, 4, &frameImage);
  button.Show(true);
  EXPECT_TRUE(PixelIs(10, 10, 40));
  EXPECT_TRUE(PixelIs(15, 14, 50));
  EXPECT_TRUE(PixelIs(24, 19, 50));
  EXPECT_TRUE(PixelIs(25, 19, 40));
  EXPECT_FALSE(button.HasCrossMark());
  button.SetCrossMark(0, true);
  // The answer is for the face being shown. The mark was set on face 0, so selecting the button,
  // which shows face 1, makes it false without the mark being removed.
  EXPECT_TRUE(button.HasCrossMark());
  button.SetSelected(true, false);
  EXPECT_FALSE(button.HasCrossMark()) << "face 1 has none";
}

class WidgetCross : public WidgetTest {
 protected:
  // Draws one cross for the rectangle x, y, w, h, clipped to l, t, r, b with both ends included,
  // and returns its red pixels. The white ground wipes out the cross of an earlier call, so each
  // result stands alone. Only rows 0 to 100 are cleared and searched, so a cross has to lie within
  // them.
  std::set<std::pair<int, int>> Draw(int x, int y, int w, int h, int l, int t, int r, int b) {
    Mark(0, 0, 239, 100, kWhite);
    CFramedButton::DrawCross(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                             static_cast<int16_t>(h), static_cast<int16_t>(l), static_cast<int16_t>(t),
                             static_cast<int16_t>(r), static_cast<int16_t>(b));
    return PixelsOf(0, 0, 239, 100, kRed);
  }
};

TEST_F(WidgetCross, AFiveByFiveCrossIsTwoThickenedDiagonals) {
  std::set<std::pair<int, int>> want;
  for (int i = 0; i < 5; ++i) {
    // Each point of a diagonal is three pixels: itself, the one below and the one to the right. At
    // i = 0 these are (10, 20), (10, 21), (11, 20) on one diagonal and (14, 20), (14, 21), (15,
    // 20) on the other. The cross thus reaches column 15 and row 25, one beyond the 5 x 5 box.
    for (auto [sx, sy] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}}) {
      want.insert({10 + i + sx, 20 + i + sy});
      want.insert({10 + 4 - i + sx, 20 + i + sy});
    }
  }
  EXPECT_EQ(Draw(10, 20, 5, 5, 0, 0, 239, 319), want);
}

TEST_F(WidgetCross, TheBoxFollowsTheRectangleShape) {
  // (w, h) -> the box's left, top, width d and height c; the thickening adds a pixel right and below.
  struct Case {
    int w, h, left, top, d, c;
  };
  // The box is centred: left is (w - d) / 2 and top is (h - c) / 2, cut towards zero. For 30 x 10
  // the width is 31 / 2 - 1 = 14 and the left is 16 / 2 = 8. For 10 x 10 the box of 11 is larger
  // than the rectangle, and (10 - 11) / 2 gives 0, not -1.
  const std::vector<Case> cases = {
      {7, 10, 0, 1, 7, 7},    // narrower than high, odd
      {6, 10, 0, 1, 7, 7},    // narrower than high, even: one more
      {10, 10, 0, 0, 11, 11}, // square, even height: one more
      {19, 9, 5, 0, 9, 9},    // below 2h + 2: square on the height
      {21, 9, 5, 0, 10, 9},   // wide: d = (w + 1) / 2 - 1
      {30, 10, 8, 0, 14, 9},  // wide with an even height: one less
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    auto red = Draw(20, 30, c.w, c.h, 0, 0, 239, 319);
    ASSERT_FALSE(red.empty());
    // The starting bounds lie outside the screen, so the first red pixel replaces all four.
    int minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (auto [x, y] : red) {
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    EXPECT_EQ(minX, 20 + c.left);
    EXPECT_EQ(maxX, 20 + c.left + c.d);
    EXPECT_EQ(minY, 30 + c.top);
    EXPECT_EQ(maxY, 30 + c.top + c.c);
    // Both diagonals must run into the corners of the box even when it is not square. For 21 x 9
    // these are (25, 30), (34, 30) and (34, 38), with the box's last column at left + d - 1.
    EXPECT_TRUE(red.count({20 + c.left, 30 + c.top}));
    EXPECT_TRUE(red.count({20 + c.left + c.d - 1, 30 + c.top}));
    EXPECT_TRUE(red.count({20 + c.left + c.d - 1, 30 + c.top + c.c - 1}));
  }
}

TEST_F(WidgetCross, ClippedPiecesAddUpToTheWholeCross) {
  // The 30 x 14 rectangle gives a box 14 wide and 13 high at (18, 10). The cuts between columns 24
  // and 25 and between rows 14 and 15 both go through it, so every piece holds part of the cross.
  auto whole = Draw(10, 10, 30, 14, 0, 0, 239, 319);
  auto left = Draw(10, 10, 30, 14, 0, 0, 24, 319);
  auto right = Draw(10, 10, 30, 14, 25, 15, 239, 319);
  auto rightTop = Draw(10, 10, 30, 14, 25, 0, 239, 14);
  for (auto [x, y] : left) EXPECT_LE(x, 24);
  for (auto [x, y] : right) EXPECT_TRUE(x >= 25 && y >= 15);
  std::set<std::pair<int, int>> joined = left;
  joined.insert(right.begin(), right.end());
  joined.insert(rightTop.begin(), rightTop.end());
  // Equality holds only if the shape is worked out from the full rectangle and the clip merely
  // leaves pixels out. A shape fitted to the clip would move the diagonals.
  EXPECT_EQ(joined, whole);
}

TEST_F(WidgetFrames, CrossMarkCoversTheTextOrTheMiddleOfTheImage) {
  UseImages({{"Face.cib", SolidImage(40, 20, 40)}});
  CBitmap face("Face");
  CFramedButton button(Root(), 100, 100, 60, 30, false);
  button.SetImage(0, &face);
  button.SetCrossMark(0, true);
  button.Show(true);
  // The rectangle is a quarter of the image in from the corner, half its size: (110, 105), 20 x 10,
  // which holds an 11 x 11 box at (114, 105); the thickening adds a column and a row.
  auto red = PixelsOf(100, 100, 159, 129, kRed);
  ASSERT_FALSE(red.empty());
  int minX = 999, maxX = -1, minY = 999, maxY = -1;
  for (auto [x, y] : red) {
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  EXPECT_EQ(minX, 114);
  EXPECT_EQ(maxX, 125);
  EXPECT_EQ(minY, 105);
  EXPECT_EQ(maxY, 116);

  CTextString text("Wide label");
  // Without an image of its own, the button puts the cross over the text.
  CFramedButton labelled(Root(), 0, 200, 200, 38, false);
  labelled.SetFont(widgetSystem->GetFont(3));
  labelled.SetText(0, &text, kAlignCentre, 0, 0);
  labelled.SetCrossMark(0, true);
  labelled.Show(true);
  int16_t tw = 0, th = 0;
  MeasureText(widgetSystem->GetFont(3), &text, &tw, &th);
  auto textRed = PixelsOf(0, 200, 199, 237, kRed);
  ASSERT_FALSE(textRed.empty());
  for (auto [x, y] : textRed) {
    EXPECT_GE(x, labelled.GetTextX(0));
    // The bound is the text's left plus tw, not tw - 1, because the thickening adds one column to
    // the right of the box.
    EXPECT_LE(x, labelled.GetTextX(0) + tw);
  }
}

// --- Text buttons ---

TEST_F(WidgetFrames, TextButtonLabelsGrowOnDemand) {
  CTextString a("A"), b("B");
  CTextButton button(Root(), 0, 0, 100, 38, false);
  EXPECT_EQ(button.GetLabelCount(), 0);
  // Setting label 3 on an empty button makes four places, with 0 to 2 null. A later lower index
  // neither shortens the row nor disturbs the others, and a negative index is ignored.
  button.SetLabel(3, &a, kAlignLeft, 2);
  EXPECT_EQ(button.GetLabelCount(), 4);
  EXPECT_EQ(button.GetLabel(0), nullptr);
  EXPECT_EQ(button.GetLabel(2), nullptr);
  EXPECT_EQ(button.GetLabel(3), &a);
  button.SetLabel(1, &b, kAlignRight, 0);
  EXPECT_EQ(button.GetLabelCount(), 4);
  EXPECT_EQ(button.GetLabel(1), &b);
  EXPECT_EQ(button.GetLabel(3), &a);
  button.SetLabel(-1, &b, kAlignRight, 0);
  EXPECT_EQ(button.GetLabelCount(), 4);
}

TEST_F(WidgetFrames, TextButtonDrawsItsLabelsInFontThree) {
  CTextString left("L"), right("R");
  CTextButton button(Root(), 0, 0, 120, 38, false);
  // The test never calls SetFont on this button; the bounds below are measured in font 3, which
  // the button must choose by itself.
  button.SetLabel(0, &left, kAlignLeft, 4);
  button.SetLabel(1, &right, kAlignRight, -4);
  button.Show(true);
  CDeviceFont* font = widgetSystem->GetFont(3);
  int16_t lw = 0, lh = 0, rw = 0, rh = 0;
  MeasureText(font, &left, &lw, &lh);
  MeasureText(font, &right, &rw, &rh);
  auto black = PixelsOf(0, 0, 119, 37, kBlack);
  ASSERT_FALSE(black.empty());
  int minX = 999, maxX = -1;
  for (auto [x, y] : black) minX = std::min(minX, x), maxX = std::max(maxX, x);
  // The ends are checked as ranges, since a letter need not touch the sides of its measured box.
  // The left label must begin within columns 4 to 3 + lw, and the right one must end between 116 -
  // rw and 115.
  EXPECT_GE(minX, 4);
  EXPECT_LE(maxX, 120 - 4 - 1);
  EXPECT_LT(minX, 4 + lw);
  EXPECT_GE(maxX, 120 - 4 - rw);
}

// --- Panels ---

int g_namesFreed = 0;
// Receives each panel handed to the tree release routine together with its delete flag. The
// routines below capture nothing, so they record in globals.
std::vector<std::pair<CWidget*, bool>> g_trees;

TEST_F(WidgetFrames, PlainPanelIsWhiteAndHandsItsPartsToTheReleaseRoutines) {
  {
    // This panel lives and dies before the routines are installed, so it exercises the release
    // without them and adds nothing to the counts.
    CPlainPanel panel(Root(), 0, 0, 240, 219);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(panel.GetColor(i), kWhite);
    EXPECT_EQ(panel.GetRecordOffset(), 0u);
    panel.SetName(new CTextString("Page"));
    new CFrameWidget(&panel, 0, 0, 10, 10);  // goes with the panel
  }
  g_namesFreed = 0;
  g_trees.clear();
  CPlainPanel::SetReleaseRoutines(
      [](CTextString* text) {
        ++g_namesFreed;
        delete text;
      },
      [](CWidget* frame, bool deleteFrame) { g_trees.push_back({frame, deleteFrame}); });
  CPlainPanel* panel = new CPlainPanel(Root(), 0, 0, 240, 219);
  panel->SetName(new CTextString("One"));
  // A second name releases the first through the routine, which makes the count 1; deleting the
  // panel releases "Two" and makes it 2.
  panel->SetName(new CTextString("Two"));
  EXPECT_EQ(g_namesFreed, 1);
  delete panel;
  EXPECT_EQ(g_namesFreed, 2);
  ASSERT_EQ(g_trees.size(), 1u);
  EXPECT_EQ(g_trees[0].first, panel);
  EXPECT_FALSE(g_trees[0].second) << "the panel object itself is kept for the widget base";
  // The routines are static and would otherwise still be called for panels in later tests.
  CPlainPanel::SetReleaseRoutines(nullptr, nullptr);
}

// --- Progress bar ---

TEST_F(WidgetFrames, ProgressBarFillsBlocks) {
  struct Case {
    int x, width, gap;
    uint32_t total;
    std::vector<std::pair<int, int>> blocks;  // first and last column of each step's block
  };
  // With a gap of 2 the first block starts at x + 3 and the span is the width less 7. For x 20 and
  // width 200 the ends are 23 + 193 k / 10, cut to whole numbers: 42, 61, 80. The next block
  // starts 3 after the last end, at 45 and 64, which leaves two empty columns between blocks.
  const std::vector<Case> cases = {
      {20, 200, 2, 10, {{23, 42}, {45, 61}, {64, 80}}},
      // span 93: the ends are the start + 93 k / 10
      {0, 100, 2, 10, {{3, 12}, {15, 21}, {24, 30}, {33, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Mark(0, 0, 239, 319, kWhite);
    CProgressBar bar(Root(), static_cast<int16_t>(c.x), 100, static_cast<int16_t>(c.width), 20,
                     static_cast<int16_t>(c.gap));
    // The constructor already shows the bar; there is no call of Show.
    EXPECT_TRUE(bar.IsShown());
    bar.SetTotal(c.total);
    for (auto [first, last] : c.blocks) {
      bar.Step();
      // The first and last filled rows: the bar covers rows 100..119, and rows 101 and 118 must
      // stay clear.
      for (int y : {102, 117}) {
        EXPECT_FALSE(PixelIs(first - 1, y, kBlack)) << first - 1;
        EXPECT_TRUE(PixelIs(first, y, kBlack)) << first;
        EXPECT_TRUE(PixelIs(last, y, kBlack)) << last;
        EXPECT_FALSE(PixelIs(last + 1, y, kBlack)) << last + 1;
      }
      EXPECT_FALSE(PixelIs(first, 101, kBlack));
      EXPECT_FALSE(PixelIs(last, 118, kBlack));
    }
  }
}

TEST_F(WidgetFrames, ProgressBarStepsThatDoNotReachBeyondTheNextBlockDrawNothing) {
  CProgressBar bar(Root(), 20, 100, 200, 20, 2);
  bar.SetTotal(1000);
  // A zero total is refused and 1000 stays, which keeps the division by the total valid.
  bar.SetTotal(0);  // ignored
  // The step size stays 1, which is why the second step below arrives at 1 + 20 = 21.
  bar.SetStep(0);   // ignored
  host.ClearLcdChanges();
  bar.Step();  // 193 / 1000 = 0
  EXPECT_TRUE(host.LcdChanges().empty());
  EXPECT_EQ(bar.GetNextX(), 23);
  bar.SetStep(20);
  bar.Step();  // 21 x 193 / 1000 = 4 -> end 27
  EXPECT_TRUE(PixelIs(27, 110, kBlack));
  // The end 27 plus 3 gives the next start. The step that drew nothing left the start at 23, so
  // small steps add up until they fill a visible block.
  EXPECT_EQ(bar.GetNextX(), 30);
  // Steps past the total stop at the end of the span (216).
  bar.SetProgress(1000);
  EXPECT_EQ(bar.GetCurrent(), 20000u);
  EXPECT_TRUE(PixelIs(212, 110, kBlack));
  EXPECT_FALSE(PixelIs(217, 110, kBlack));
  EXPECT_LE(bar.GetNextX(), 219);
}

}  // namespace
}  // namespace kestro::firmware::wtest
