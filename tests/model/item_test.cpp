// Frames and panels: sizes, children and z-order, hit testing, colours, drawing and copying.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "fakes/fake_model_context.h"
#include "fakes/recording_canvas.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/ref_counted.h"
#include "model_test_util.h"

namespace kestro {
namespace {

// Checks frames and panels as holders of child items: how sizes are limited, how slots and z-order
// relate, how a point finds a child, how colours are converted, and what drawing and cloning
// produce. The rows below choose the current model, which sets the screen height and whether
// colours are grey levels or colour numbers. Tests about reading or writing files also set a
// reading or target row, and do so before the call that converts. A child keeps its slot while its
// place in the drawing order changes, so many checks compare the two.
constexpr int kGrey219 = 1;    // Quorin
constexpr int kColour219 = 3;  // Zandor
constexpr int kColour270 = 7;  // Gantor
constexpr int kGrey270 = 8;    // Brisel

using test::FakeModelHost;
using test::MakeBitmap;
using test::RecordingCanvas;

// Lists slot numbers from the back to the front, in the order in which children are drawn.
std::vector<int> ZOrder(const CDovFrame& f) {
  std::vector<int> out;
  for (int z = 0; z < f.GetChildCount(); ++z) out.push_back(f.GetChildSlot(z));
  return out;
}

TEST(Item, SizeIsClampedToTheScreen) {
  struct Case {
    int row, w, h, expectW, expectH;
  };
  // Width is held to 1..240 and height to 1 up to the model's lines. 0x500 thus becomes 1x219 on a
  // 219-line model, while 250 lines fit unchanged on a 270-line one.
  const Case cases[] = {
      {kGrey219, 0, 500, 1, 219},   {kGrey219, 300, 10, 240, 10}, {kGrey219, -5, -7, 1, 1},
      {kGrey219, 240, 219, 240, 219}, {kColour270, 10, 300, 10, 270}, {kColour270, 10, 250, 10, 250},
  };
  for (const Case& c : cases) {
    FakeModelHost host(c.row);
    RefPtr<CDovFrame> frame(new CDovFrame(c.w, c.h));
    EXPECT_EQ(frame->GetWidth(), c.expectW) << c.row << " " << c.w << "x" << c.h;
    EXPECT_EQ(frame->GetHeight(), c.expectH) << c.row << " " << c.w << "x" << c.h;
    // SetSize must apply the same limits as the constructor.
    frame->SetSize(c.w, c.h);
    EXPECT_EQ(frame->GetWidth(), c.expectW);
    EXPECT_EQ(frame->GetHeight(), c.expectH);
  }
}

TEST(Frame, BackgroundLimitsTheSize) {
  FakeModelHost host(kColour219);
  RefPtr<CDovBitmap> bmp = MakeBitmap(100, 50);
  RefPtr<CDovFrame> frame(new CDovFrame(60, 80));
  // Each side becomes the smaller of the frame's and the bitmap's: 60x80 with a 100x50 bitmap
  // gives 60x50.
  frame->SetBackground(bmp.get());
  EXPECT_EQ(frame->GetWidth(), 60);
  EXPECT_EQ(frame->GetHeight(), 50);
  EXPECT_EQ(bmp->GetRefCount(), 2);
  frame->SetSize(200, 200);
  EXPECT_EQ(frame->GetWidth(), 100);
  EXPECT_EQ(frame->GetHeight(), 50);
  // Setting the bitmap already held must leave its count at 2: the RefPtr and the frame.
  frame->SetBackground(bmp.get());  // the same bitmap again
  EXPECT_EQ(bmp->GetRefCount(), 2);
  RefPtr<CDovBitmap> other = MakeBitmap(20, 200);
  // The new bitmap is 200 high, but the frame stays at 50: a background only shrinks a frame and
  // never restores an earlier size.
  frame->SetBackground(other.get());
  EXPECT_EQ(bmp->GetRefCount(), 1);
  EXPECT_EQ(frame->GetWidth(), 20);
  EXPECT_EQ(frame->GetHeight(), 50);
  // Without a background only the screen limits the size again, so 200 is accepted.
  frame->SetBackground(nullptr);
  EXPECT_EQ(other->GetRefCount(), 1);
  frame->SetSize(200, 200);
  EXPECT_EQ(frame->GetWidth(), 200);
}

TEST(Frame, HoldsAtMost255Children) {
  FakeModelHost host;
  RefPtr<CDovFrame> frame(new CDovFrame(240, 200));
  // AddChild returns the slot it used; a new frame fills slots 0 to 253 here in order.
  for (int i = 0; i < 254; ++i) ASSERT_EQ(frame->AddChild(new CDovButton(5, 5), i % 200, 0), i);
  EXPECT_EQ(frame->AddChild(new CDovButton(5, 5), 1, 2), 254);  // the 255th
  EXPECT_EQ(frame->GetFreeSlotCount(), 0);
  // Held by a RefPtr because the frame will refuse it: a refused child gains no reference and no
  // parent.
  RefPtr<CDovButton> extra(new CDovButton(5, 5));
  EXPECT_EQ(frame->AddChild(extra.get(), 0, 0), -1);  // the 256th
  EXPECT_EQ(frame->GetChildCount(), 255);
  EXPECT_EQ(extra->GetRefCount(), 1);
  EXPECT_EQ(extra->GetParent(), nullptr);
}

TEST(Frame, RemovedSlotIsReusedOnTop) {
  FakeModelHost host;
  RefPtr<CDovFrame> frame(new CDovFrame(240, 200));
  std::vector<RefPtr<CDovButton>> buttons;
  for (int i = 0; i < 6; ++i) {
    buttons.emplace_back(new CDovButton(5, 5));
    ASSERT_EQ(frame->AddChild(buttons.back().get(), i * 10, i), i);
    EXPECT_EQ(buttons.back()->GetParent(), frame.get());
    EXPECT_EQ(buttons.back()->GetRefCount(), 2);
  }
  // Removal frees slot 3 without renumbering the others. Only the z-order closes up, so slot 4
  // moves from z 4 to z 3.
  frame->RemoveChild(3);
  EXPECT_EQ(buttons[3]->GetRefCount(), 1);
  EXPECT_EQ(buttons[3]->GetParent(), nullptr);
  EXPECT_EQ(frame->GetChild(3), nullptr);
  EXPECT_EQ(ZOrder(*frame), (std::vector<int>{0, 1, 2, 4, 5}));
  EXPECT_EQ(frame->GetChildZ(4), 3);
  frame->RemoveChild(3);  // empty now: nothing
  EXPECT_EQ(frame->GetChildCount(), 5);

  RefPtr<CDovButton> fresh(new CDovButton(5, 5));
  // The first free slot is 3, so the new child gets a low slot number but the top place in the
  // drawing order. Code that treats slot numbers as z-order would go wrong here.
  EXPECT_EQ(frame->AddChild(fresh.get(), 7, 8), 3);
  EXPECT_EQ(ZOrder(*frame), (std::vector<int>{0, 1, 2, 4, 5, 3}));
  EXPECT_EQ(frame->GetChildX(3), 7);
  EXPECT_EQ(frame->GetChildY(3), 8);
  // The move is relative: 7 - 2 = 5 and 8 + 5 = 13.
  frame->MoveChild(3, -2, 5);
  EXPECT_EQ(frame->GetChildX(3), 5);
  EXPECT_EQ(frame->GetChildY(3), 13);
}

TEST(Frame, BringToFrontAndSendToBack) {
  FakeModelHost host;
  RefPtr<CDovFrame> frame(new CDovFrame(240, 200));
  const int a = frame->AddChild(new CDovButton(5, 5), 0, 0);
  const int b = frame->AddChild(new CDovButton(5, 5), 0, 0);
  const int c = frame->AddChild(new CDovButton(5, 5), 0, 0);
  // The slots are 0, 1 and 2. Bringing a to the front turns a, b, c into b, c, a; sending c to the
  // back then gives c, b, a.
  frame->BringToFront(a);
  EXPECT_EQ(ZOrder(*frame), (std::vector<int>{b, c, a}));
  frame->SendToBack(c);
  EXPECT_EQ(ZOrder(*frame), (std::vector<int>{c, b, a}));
  frame->BringToFront(a);  // already in front
  frame->SendToBack(c);    // already at the back
  EXPECT_EQ(ZOrder(*frame), (std::vector<int>{c, b, a}));
  // GetChildZ and GetChildSlot must stay inverse to each other after every reordering.
  for (int z = 0; z < 3; ++z) EXPECT_EQ(frame->GetChildZ(frame->GetChildSlot(z)), z);

  // Only the first three entries matter with three children. The rest stay 0, which repeats slot
  // a, and the order is still accepted further down.
  std::array<uint8_t, CDovFrame::kMaxChildren> order{};
  order[0] = static_cast<uint8_t>(a);
  order[1] = static_cast<uint8_t>(c);
  order[2] = static_cast<uint8_t>(a);  // twice: refused
  EXPECT_FALSE(frame->SetZOrder(order));
  order[2] = static_cast<uint8_t>(b);
  EXPECT_TRUE(frame->SetZOrder(order));
  EXPECT_EQ(ZOrder(*frame), (std::vector<int>{a, c, b}));
  EXPECT_EQ(frame->GetChildZ(b), 2);
}

TEST(Frame, RefusesChildrenThatWouldMakeACycle) {
  FakeModelHost host;
  RefPtr<CDovFrame> outer(new CDovFrame(200, 200)), middle(new CDovFrame(100, 100)), inner(new CDovFrame(50, 50));
  ASSERT_GE(outer->AddChild(middle.get(), 0, 0), 0);
  ASSERT_GE(middle->AddChild(inner.get(), 0, 0), 0);
  // A frame can hold neither itself nor a frame that contains it, at whatever depth: outer is two
  // levels above inner. With such a loop, walks through the children would not end.
  EXPECT_EQ(outer->AddChild(outer.get(), 0, 0), -1);
  EXPECT_EQ(inner->AddChild(outer.get(), 0, 0), -1);
  EXPECT_EQ(inner->AddChild(nullptr, 0, 0), -1);
  EXPECT_TRUE(outer->Contains(inner.get()));
  EXPECT_FALSE(inner->Contains(outer.get()));
  // The refused calls took no reference, so only the RefPtr's is left.
  EXPECT_EQ(outer->GetRefCount(), 1);
}

TEST(Frame, HitTestThroughNestedFrames) {
  FakeModelHost host;
  RefPtr<CDovPanel> panel(new CDovPanel(240, 200));
  auto* frame = new CDovFrame(100, 80);
  auto* inside = new CDovButton(10, 10);
  auto* back = new CDovButton(30, 30);
  auto* front = new CDovButton(30, 30);
  const int frameSlot = panel->AddChild(frame, 20, 30);
  // Takes slot 0 of the frame, so the button under test has slot 1 and a wrong slot number cannot
  // pass by chance.
  const int insideSlot = frame->AddChild(new CDovButton(5, 5), 60, 60);
  const int buttonSlot = frame->AddChild(inside, 5, 6);
  const int backSlot = panel->AddChild(back, 150, 150);
  const int frontSlot = panel->AddChild(front, 160, 160);
  (void)insideSlot;

  struct Case {
    int px, py;
    const CDovFrame* holder;
    int slot, x0, y0;
  };
  // HitTest returns the frame that holds the hit child, with the child's slot and its top-left
  // corner in the panel's coordinates. The button at 5,6 in a frame at 20,30 starts at 25,36 and
  // covers 25..34 by 36..45, so 35,46 falls through to the frame, which is reported as a child of
  // the panel. The frame ends at 119,109.
  const Case cases[] = {
      {27, 38, frame, buttonSlot, 25, 36},   // the button inside the frame
      {25, 36, frame, buttonSlot, 25, 36},   // its top-left pixel
      {35, 46, panel.get(), frameSlot, 20, 30},  // just past the button: the frame itself
      {119, 109, panel.get(), frameSlot, 20, 30},
      {120, 110, nullptr, -1, 0, 0},         // just past the frame
      {165, 165, panel.get(), frontSlot, 160, 160},  // the front one of two overlapping buttons
      {155, 155, panel.get(), backSlot, 150, 150},
  };
  for (const Case& c : cases) {
    int slot = -1;
    int32_t x0 = 0, y0 = 0;
    CDovFrame* hit = panel->HitTest(c.px, c.py, &slot, &x0, &y0);
    EXPECT_EQ(hit, c.holder) << c.px << "," << c.py;
    // On a miss only the null result counts; the output values are not checked.
    if (!c.holder) continue;
    EXPECT_EQ(slot, c.slot) << c.px << "," << c.py;
    EXPECT_EQ(x0, c.x0);
    EXPECT_EQ(y0, c.y0);
  }
  // The point 165,165 lies in both buttons, so the answer depends on z-order alone and changes to
  // the other one.
  panel->SendToBack(frontSlot);
  int slot = -1;
  int32_t x0 = 0, y0 = 0;
  EXPECT_EQ(panel->HitTest(165, 165, &slot, &x0, &y0), panel.get());
  EXPECT_EQ(slot, backSlot);
}

TEST(Panel, NamesCaptionsAndHiding) {
  FakeModelHost host;
  RefPtr<CDovPanel> panel(new CDovPanel(240, 200));
  panel->SetName("Main");
  EXPECT_EQ(panel->GetDisplayName(), "Main");
  EXPECT_TRUE(panel->HasName());
  // Without a group there is no caption, even though the panel has a name.
  EXPECT_EQ(panel->GetCaption(), "");
  panel->SetHidden(true);
  EXPECT_EQ(panel->GetDisplayName(), "[Main]");
  panel->SetHidden(false);
  EXPECT_EQ(panel->GetDisplayName(), "Main");

  CDovDevice tv;
  tv.SetName("TV");
  // This sets only the panel's link to the group; it does not enter the panel in the group's list.
  // The link is cleared below before tv, declared later than the panel, is destroyed first.
  panel->SetGroup(&tv);
  EXPECT_EQ(panel->GetCaption(), "TV - Main");
  panel->SetName("Numbers");
  EXPECT_EQ(panel->GetCaption(), "TV - Numbers");
  panel->SetGroup(nullptr);
  panel->SetName("");
  EXPECT_FALSE(panel->HasName());
}

TEST(Panel, ChildrenMoveDownWhenASmallerScreenIsRead) {
  struct Case {
    int current, reading, shift;
  };
  // The shift of 25 is half the difference in lines, (270 - 219) / 2, rounded down.
  const Case cases[] = {
      {kColour270, kGrey219, 25},  // 219-line file into a 270-line model
      {kGrey270, kColour219, 25},
      {kColour270, -1, 0},         // no read
      {kColour270, 0, 0},          // reading a file of no known model
      {kGrey219, kColour270, 0},   // a larger screen is not moved
      {kGrey219, kColour219, 0},
  };
  for (const Case& c : cases) {
    FakeModelHost host(c.current);
    // Must be set before the children are added, since AddChild applies the shift to the position
    // it stores.
    host.context.SetReadingModelRow(c.reading);
    RefPtr<CDovPanel> panel(new CDovPanel(240, 200));
    auto* frame = new CDovFrame(100, 100);
    const int frameSlot = panel->AddChild(frame, 3, 10);
    const int buttonSlot = frame->AddChild(new CDovButton(5, 5), 4, 20);
    EXPECT_EQ(panel->GetChildY(frameSlot), 10 + c.shift) << c.current << " " << c.reading;
    EXPECT_EQ(panel->GetChildX(frameSlot), 3);
    // This position is relative to the frame, which has already moved; shifting it as well would
    // move the button twice.
    EXPECT_EQ(frame->GetChildY(buttonSlot), 20);  // inside frames: unchanged
  }
}

TEST(Colours, DefaultsOfFramesAndPanels) {
  for (auto [row, frameColours, panelColour] :
       {std::tuple{kColour219, std::array<uint32_t, 4>{86, 172, 172, 0}, 215u},
        std::tuple{kGrey219, std::array<uint32_t, 4>{1, 2, 2, 0}, 3u}}) {
    FakeModelHost host(row);
    RefPtr<CDovFrame> frame(new CDovFrame(10, 10));
    RefPtr<CDovPanel> panel(new CDovPanel(10, 10));
    // A frame has four separate colours, while a panel starts with the same colour in all four
    // places.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(frame->GetColour(i), frameColours[i]);
      EXPECT_EQ(panel->GetColour(i), panelColour);
    }
  }
}

TEST(Colours, ConversionWhenStoring) {
  struct Case {
    int current, reading;
    uint32_t value, stored;
  };
  // Grey levels 0 to 3 pair with the colours 0, 86, 172 and 215, in both directions. An oversized
  // grey level is reduced first: 6 modulo 4 is 2, which becomes 172 in a colour model.
  const Case cases[] = {
      {kGrey219, -1, 6, 2},             // grey: modulo 4
      {kGrey219, kGrey270, 5, 1},
      {kGrey219, kColour219, 215, 3},   // colour file into a grey model: its grey level
      {kGrey219, kColour219, 86, 1},
      {kGrey219, kColour219, 0, 0},
      {kColour219, -1, 200, 200},       // colour: unchanged
      {kColour219, kColour270, 200, 200},
      {kColour219, kGrey219, 2, 172},   // grey file into a colour model: the level's colour
      {kColour219, kGrey219, 6, 172},
      {kColour219, kGrey219, 3, 215},
  };
  for (const Case& c : cases) {
    FakeModelHost host(c.current);
    // SetColour converts while storing, so the reading row has to be in place before it.
    host.context.SetReadingModelRow(c.reading);
    RefPtr<CDovFrame> frame(new CDovFrame(10, 10));
    frame->SetColour(1, c.value);
    EXPECT_EQ(frame->GetColour(1), c.stored) << c.current << " " << c.reading << " " << c.value;
  }
}

TEST(Colours, FormsForTheFileLayouts) {
  {
    FakeModelHost host(kColour219);
    RefPtr<CDovFrame> frame(new CDovFrame(10, 10));
    frame->SetColour(0, 215);
    EXPECT_EQ(frame->GetColourForColourFormat(0), 215u);
    EXPECT_EQ(frame->GetColourForGreyFormat(0), 3u);
  }
  // A grey model's levels: the grey layouts take the level; the colour layouts take the cube's greys
  // when a colour model is the one written for, else the level.
  struct Case {
    int target;
    std::array<uint32_t, 4> colourLayout;
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3}},                   // no target: the grey model itself
      {kGrey270, {0, 1, 2, 3}},            // a grey target
      {kColour219, {0, 86, 172, 215}},     // a colour target
      {kColour270, {0, 86, 172, 215}},
  };
  for (const Case& c : cases) {
    FakeModelHost host(kGrey219);
    // The stored level does not change with the target; only the form for the colour layouts does.
    host.context.SetTargetModelRow(c.target);
    RefPtr<CDovFrame> frame(new CDovFrame(10, 10));
    RefPtr<CDovButton> button(new CDovButton(10, 10));
    for (uint32_t level = 0; level < 4; ++level) {
      frame->SetColour(0, level);
      // The button must follow the same rule as the frame, and is read back with the same
      // selectors it was set with.
      button->SetColour(false, true, 3, level);
      EXPECT_EQ(frame->GetColourForGreyFormat(0), level);
      EXPECT_EQ(frame->GetColourForColourFormat(0), c.colourLayout[level]) << "target " << c.target;
      EXPECT_EQ(button->GetColourForColourFormat(false, true, 3), c.colourLayout[level])
          << "target " << c.target;
    }
  }
}

TEST(Drawing, FrameFaceEdgesAndChildrenInOrder) {
  FakeModelHost host(kColour219);
  RefPtr<CDovPanel> panel(new CDovPanel(240, 200));
  auto* frame = new CDovFrame(50, 40);
  panel->AddChild(frame, 10, 20);
  auto* back = new CDovFrame(30, 30);
  // Fills of 1 and 2 occur nowhere else in the picture, so each pixel tells which child painted
  // it.
  back->SetColour(0, 1);
  auto* front = new CDovFrame(30, 30);
  front->SetColour(0, 2);
  frame->AddChild(back, 5, 5);
  // In panel coordinates the frame covers 10..59 by 20..59, the back child 15..44 by 25..54, and
  // the front child would cover 40..69 by 50..79.
  frame->AddChild(front, 30, 30);  // extends past the frame: clipped

  RecordingCanvas canvas;
  panel->Draw(canvas, 0, 0);
  // Each saved canvas state must be restored, or a child's clipping would still apply to what is
  // drawn after it.
  EXPECT_EQ(canvas.saves, canvas.restores);
  EXPECT_EQ(canvas.SavedDepth(), 0u);
  EXPECT_EQ(canvas.At(100, 100), 215u);  // the panel
  EXPECT_EQ(canvas.At(10, 20), 172u);    // the frame's light edge, top-left
  EXPECT_EQ(canvas.At(30, 20), 172u);    // top row
  EXPECT_EQ(canvas.At(59, 40), 172u);    // dark edge, right column
  EXPECT_EQ(canvas.At(30, 59), 172u);    // bottom row
  EXPECT_EQ(canvas.At(12, 22), 86u);     // fill
  EXPECT_EQ(canvas.At(21, 26), 1u);      // the back child's fill
  // The child starts at 15,25, so 21,26 lies just inside its one-pixel edge.
  EXPECT_EQ(canvas.At(42, 52), 2u);      // the front child covers the back one
  EXPECT_EQ(canvas.At(44, 54), 2u);
  // This is also the frame's own corner: children are drawn after the edges and may cover them.
  EXPECT_EQ(canvas.At(59, 59), 2u);      // the front child reaches the frame's edge ...
  EXPECT_EQ(canvas.At(60, 59), 215u);    // ... and is clipped there
  EXPECT_EQ(canvas.At(50, 60), 215u);
  EXPECT_EQ(canvas.At(0, 0), 215u);
  // The panel is 240 wide, so its last column is 239.
  EXPECT_EQ(canvas.At(240, 0), RecordingCanvas::kUnpainted);
}

TEST(Drawing, LabelsAndBackgrounds) {
  FakeModelHost host(kColour219);
  // Odd sizes show the rounding when the label is centred: with a label of 30x8, x is 100 + 31 / 2
  // = 115 and y is 10 + 33 / 2 = 26.
  RefPtr<CDovFrame> frame(new CDovFrame(61, 41));
  frame->SetLabel("Hello");
  frame->SetColour(3, 30);
  {
    RecordingCanvas canvas;
    frame->Draw(canvas, 0, 0);  // font 0: no label
    EXPECT_TRUE(canvas.texts.empty());
  }
  frame->SetFont(2);
  {
    RecordingCanvas canvas;
    frame->Draw(canvas, 100, 10);
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].text, "Hello");
    EXPECT_EQ(canvas.texts[0].font, 2);
    EXPECT_EQ(canvas.texts[0].x, 100 + (61 - 30) / 2);
    EXPECT_EQ(canvas.texts[0].y, 10 + (41 - 8) / 2);
    EXPECT_EQ(canvas.texts[0].colour, 30u);
  }
  // The font stays at 2, so the empty label alone must keep the text from being drawn.
  frame->SetLabel("");
  RefPtr<CDovBitmap> bmp = MakeBitmap(20, 10);
  frame->SetBackground(bmp.get());
  {
    RecordingCanvas canvas;
    frame->Draw(canvas, 5, 6);
    EXPECT_TRUE(canvas.texts.empty());
    ASSERT_EQ(canvas.bitmaps.size(), 1u);
    EXPECT_EQ(canvas.bitmaps[0].bitmap, bmp.get());
    EXPECT_EQ(canvas.bitmaps[0].x, 5);
    EXPECT_EQ(canvas.bitmaps[0].y, 6);
    // The bitmap takes the place of the fill; the frame was shrunk to its size, so nothing is left
    // uncovered.
    EXPECT_EQ(canvas.fills, 0);
  }
}

TEST(Copy, FrameCloneKeepsTheDrawingOrder) {
  FakeModelHost host(kColour219);
  RefPtr<CDovBitmap> bmp = MakeBitmap(200, 150);
  RefPtr<CDovFrame> frame(new CDovFrame(180, 120));
  frame->SetName("Box");
  frame->SetLabel("L");
  frame->SetFont(1);
  frame->SetColour(2, 44);
  frame->SetBackground(bmp.get());
  auto* a = new CDovButton(10, 10);
  auto* b = new CDovFrame(20, 20);
  auto* c = new CDovButton(30, 30);
  frame->AddChild(a, 1, 2);
  frame->AddChild(b, 3, 4);
  frame->AddChild(c, 5, 6);
  frame->RemoveChild(0);
  frame->AddChild(a = new CDovButton(11, 11), 7, 8);  // slot 0, in front
  // Step by step, the slots from back to front are 0,1,2, then 1,2 after the removal, 1,2,0 with
  // the new button, and now 2,1,0.
  frame->SendToBack(2);                                 // z-order: c (2), b (1), a (0)

  RefPtr<CDovFrame> copy(static_cast<CDovFrame*>(frame->Clone()));
  EXPECT_EQ(copy->GetRefCount(), 1);
  EXPECT_EQ(copy->GetParent(), nullptr);
  EXPECT_EQ(copy->GetName(), "Box");
  EXPECT_EQ(copy->GetLabel(), "L");
  EXPECT_EQ(copy->GetFont(), 1);
  EXPECT_EQ(copy->GetColour(2), 44u);
  EXPECT_EQ(copy->GetBackground(), bmp.get());
  // The bitmap is shared: one reference each for the RefPtr, the frame and the copy.
  EXPECT_EQ(bmp->GetRefCount(), 3);
  EXPECT_EQ(copy->GetWidth(), 180);
  // The copy numbers its slots afresh in drawing order, so slot numbers of the source must not be
  // used on it. Source slot 2, the 30-wide button, becomes slot 0.
  ASSERT_EQ(ZOrder(*copy), (std::vector<int>{0, 1, 2}));
  const int expectW[] = {30, 20, 11};
  const int expectX[] = {5, 3, 7};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(copy->GetChild(s)->GetWidth(), expectW[s]);
    EXPECT_EQ(copy->GetChildX(s), expectX[s]);
    EXPECT_EQ(copy->GetChild(s)->GetParent(), copy.get());
    EXPECT_EQ(copy->GetChild(s)->GetRefCount(), 1);
    // Slot s of the copy matches z-position s of the source, and the child there must be a new
    // object.
    EXPECT_NE(copy->GetChild(s), frame->GetChild(frame->GetChildSlot(s)));
  }
}

TEST(Copy, PanelCloneKeepsHiddenNotGroup) {
  FakeModelHost host;
  CDovDevice tv;
  tv.SetName("TV");
  auto* panel = new CDovPanel(240, 200);
  panel->SetName("Main");
  panel->SetHidden(true);
  tv.AddPanel(panel, nullptr, false);
  // The copy belongs to no group until it is added to one, so its caption is empty, while the name
  // and the hidden state come along.
  RefPtr<CDovPanel> copy(static_cast<CDovPanel*>(panel->Clone()));
  EXPECT_TRUE(copy->IsPanel());
  EXPECT_TRUE(copy->IsHidden());
  EXPECT_EQ(copy->GetDisplayName(), "[Main]");
  EXPECT_EQ(copy->GetGroup(), nullptr);
  EXPECT_EQ(copy->GetCaption(), "");
  EXPECT_EQ(copy->GetColour(0), 215u);
}

// Takes the place of an open editor window and counts how often it is told to close.
struct CountingWindow : IPanelWindow {
  int closes = 0;
  void ClosePanelDocument() override { ++closes; }
};

TEST(Lifecycle, DestroyingAnOpenPanelClosesItsDocument) {
  FakeModelHost host;
  CountingWindow window;
  // Its own reference lets the button outlive the panel, so that its state can be checked
  // afterwards.
  RefPtr<CDovButton> survivor(new CDovButton(5, 5));
  {
    RefPtr<CDovPanel> panel(new CDovPanel(240, 200));
    panel->SetFrameWnd(&window);
    EXPECT_EQ(panel->GetFrameWnd(), &window);
    panel->AddChild(survivor.get(), 0, 0);
  }
  // Exactly one close: the panel's destruction is what triggers it, and the window, declared
  // outside the block, still exists then.
  EXPECT_EQ(window.closes, 1);
  EXPECT_EQ(survivor->GetRefCount(), 1);
  // A dying panel must clear its children's parent, or a child that lives on would point to a
  // destroyed frame.
  EXPECT_EQ(survivor->GetParent(), nullptr);
}

}  // namespace
}  // namespace kestro
