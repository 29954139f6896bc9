// Buttons: default looks, activation by the action list, state bitmaps limiting the size, labels,
// IDs and copying.

#include <gtest/gtest.h>

#include <vector>

#include "fakes/fake_model_context.h"
#include "fakes/recording_canvas.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/ref_counted.h"
#include "model_test_util.h"

namespace kestro {
namespace {

constexpr int kGrey219 = 1;
constexpr int kColour219 = 3;

using test::FakeModelHost;
using test::MakeBitmap;
using test::RecordingCanvas;

TEST(Button, DefaultLooks) {
  // [active][selected] {fill, light, dark, text} as named greys: 0 black, 1 dark, 2 light, 3 white.
  const int looks[2][2][4] = {{{2, 2, 2, 1}, {1, 1, 1, 0}}, {{2, 3, 0, 0}, {2, 0, 3, 3}}};
  // The colour value of each named grey; the grey model uses the index itself.
  const uint32_t colourOf[4] = {0, 86, 172, 215};
  for (int row : {kGrey219, kColour219}) {
    FakeModelHost host(row);
    RefPtr<CDovButton> button(new CDovButton(40, 20));
    for (int a = 0; a < 2; ++a)
      for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 4; ++k) {
          // For an active, unselected button the light edge is looks[1][0][1] = 3, so 3 is
          // expected on the grey model and 215 on the colour one.
          const uint32_t expected = row == kColour219 ? colourOf[looks[a][s][k]] : looks[a][s][k];
          EXPECT_EQ(button->GetColour(a, s, k), expected) << row << " " << a << s << k;
        }
    EXPECT_FALSE(button->IsActive());
    EXPECT_FALSE(button->IsSelected());
    EXPECT_EQ(button->GetFont(), 0);
    EXPECT_FALSE(button->HasId());
  }
}

TEST(Button, DrawsTheLookOfItsState) {
  FakeModelHost host(kColour219);
  RefPtr<CDovButton> button(new CDovButton(40, 20));
  {
    RecordingCanvas canvas;
    // Drawn at (10, 10), 40 by 20 pixels reach from x 10 to 49 and y 10 to 29, so (49, 29) is the
    // last pixel inside and (50, 30) lies outside. Fill and edges share one grey while inactive,
    // so the button looks flat.
    button->Draw(canvas, 10, 10);
    EXPECT_EQ(canvas.At(20, 15), 172u);  // fill
    EXPECT_EQ(canvas.At(10, 10), 172u);  // light edges
    EXPECT_EQ(canvas.At(49, 29), 172u);  // dark edges
    EXPECT_EQ(canvas.At(50, 30), RecordingCanvas::kUnpainted);
  }
  RefPtr<CDovActionList> list(new CDovActionList);
  list->Insert(new CDovDelay(10));
  // A list with an action makes the button active, and the next Draw() uses the active look
  // without a further call.
  button->SetActionList(list.get());
  ASSERT_TRUE(button->IsActive());
  {
    RecordingCanvas canvas;
    button->Draw(canvas, 10, 10);
    EXPECT_EQ(canvas.At(20, 15), 172u);  // light grey fill
    EXPECT_EQ(canvas.At(10, 15), 215u);  // white left column
    EXPECT_EQ(canvas.At(20, 10), 215u);  // white top row
    EXPECT_EQ(canvas.At(49, 15), 0u);    // black right column
    EXPECT_EQ(canvas.At(20, 29), 0u);    // black bottom row
  }
  // Selecting swaps the edges: the left column turns black and the right one, at x = 39, white, as
  // if pressed in.
  button->SetSelected(true);
  {
    RecordingCanvas canvas;
    button->Draw(canvas, 0, 0);
    EXPECT_EQ(canvas.At(0, 5), 0u);
    EXPECT_EQ(canvas.At(39, 5), 215u);
  }
}

TEST(Button, ActionListDecidesActive) {
  FakeModelHost host;
  RefPtr<CDovButton> button(new CDovButton(40, 20));
  RefPtr<CDovActionList> empty(new CDovActionList), jumpOnly(new CDovActionList);
  jumpOnly->SetJumpTarget(JumpTarget::Special(JumpTarget::kScrollDown));

  button->SetSelected(true);
  // Even after SetSelected(true), a list without actions leaves the button neither active nor
  // selected. The button still holds the empty list, hence the count of 2.
  button->SetActionList(empty.get());
  EXPECT_FALSE(button->IsActive());
  EXPECT_FALSE(button->IsSelected());
  EXPECT_EQ(empty->GetRefCount(), 2);

  // A jump target is enough to make the button active. The list held before is released, so its
  // count falls back to 1.
  button->SetActionList(jumpOnly.get());
  EXPECT_TRUE(button->IsActive());
  EXPECT_EQ(empty->GetRefCount(), 1);
  // Setting the same list again must neither add a reference nor drop the one held.
  button->SetActionList(jumpOnly.get());  // the list it already holds
  EXPECT_EQ(jumpOnly->GetRefCount(), 2);

  button->SetActionList(nullptr);
  EXPECT_FALSE(button->IsActive());
  EXPECT_EQ(jumpOnly->GetRefCount(), 1);
}

TEST(Button, StateBitmapsBoundTheSize) {
  FakeModelHost host;
  RefPtr<CDovButton> button(new CDovButton(60, 40));
  RefPtr<CDovBitmap> first = MakeBitmap(50, 30), second = MakeBitmap(40, 35);
  button->SetBitmap(false, false, first.get());
  EXPECT_EQ(button->GetWidth(), 50);
  EXPECT_EQ(button->GetHeight(), 30);
  // Width and height are bounded separately, here by different bitmaps: the smaller of 50 and 40
  // is 40, the smaller of 30 and 35 is 30.
  button->SetBitmap(true, true, second.get());
  EXPECT_EQ(button->GetWidth(), 40);
  EXPECT_EQ(button->GetHeight(), 30);
  EXPECT_EQ(button->GetBitmap(true, true), second.get());
  EXPECT_EQ(second->GetRefCount(), 2);

  button->SetSize(100, 100);  // the smallest state bitmap in each direction
  EXPECT_EQ(button->GetWidth(), 40);
  EXPECT_EQ(button->GetHeight(), 30);
  // A size has a lower bound of 1, so width 0 becomes 1. Height 10 is below the bitmap bound of 30
  // and is kept.
  button->SetSize(0, 10);
  EXPECT_EQ(button->GetWidth(), 1);
  EXPECT_EQ(button->GetHeight(), 10);

  // The button gives up its reference, and second alone now bounds the size: 100 by 100 becomes 40
  // by 35.
  button->SetBitmap(false, false, nullptr);
  EXPECT_EQ(first->GetRefCount(), 1);
  button->SetSize(100, 100);
  EXPECT_EQ(button->GetWidth(), 40);
  EXPECT_EQ(button->GetHeight(), 35);

  RecordingCanvas canvas;
  // No action list is set here, so the state is set directly to reach the slot [true][true] that
  // holds second.
  button->SetActive(true);
  button->SetSelected(true);
  button->Draw(canvas, 3, 4);
  ASSERT_EQ(canvas.bitmaps.size(), 1u);
  EXPECT_EQ(canvas.bitmaps[0].bitmap, second.get());
  // The bitmap is drawn instead of the coloured fill, not on top of it.
  EXPECT_EQ(canvas.fills, 0);
}

TEST(Button, LabelNeedsAFontAndAText) {
  FakeModelHost host(kColour219);
  struct Case {
    int font;
    const char* label;
    bool drawn;
  };
  // Font 0 means no font. A label without a font and a font without a label both draw no text.
  for (const Case& c : {Case{0, "Play", false}, Case{1, "", false}, Case{1, "Play", true}}) {
    RefPtr<CDovButton> button(new CDovButton(41, 21));
    button->SetFont(c.font);
    button->SetLabel(c.label);
    RecordingCanvas canvas;
    button->Draw(canvas, 0, 0);
    ASSERT_EQ(canvas.texts.size(), c.drawn ? 1u : 0u) << c.font << " " << c.label;
    if (!c.drawn) continue;
    // The text is centred as a box of 24 by 8 pixels. Integer division rounds down: 17 / 2 gives x
    // = 8 and 13 / 2 gives y = 6.
    EXPECT_EQ(canvas.texts[0].x, (41 - 24) / 2);
    EXPECT_EQ(canvas.texts[0].y, (21 - 8) / 2);
    EXPECT_EQ(canvas.texts[0].colour, 86u);  // inactive text: dark grey
  }
}

TEST(Button, IdText) {
  FakeModelHost host;
  RefPtr<CDovButton> button(new CDovButton(10, 10));
  button->SetId("PLAY");
  EXPECT_TRUE(button->HasId());
  EXPECT_EQ(button->GetId(), "PLAY");
  // Empty text takes the ID away; GetId() then returns empty text.
  button->SetId("");
  EXPECT_FALSE(button->HasId());
  EXPECT_EQ(button->GetId(), "");
}

TEST(Button, CloneIsDeepButSharesBitmaps) {
  FakeModelHost host(kColour219);
  RefPtr<CDovBitmap> bmp = MakeBitmap(30, 30);
  RefPtr<CDovButton> button(new CDovButton(50, 40));
  // Values unlike the defaults, such as 99 in place of 172, so a freshly built button could not
  // pass for a copy.
  button->SetColour(true, false, 0, 99);
  button->SetBitmap(false, true, bmp.get());
  button->SetLabel("Vol+");
  button->SetFont(3);
  button->SetId("V");
  RefPtr<CDovActionList> list(new CDovActionList);
  list->Insert(new CDovDelay(7));
  button->SetActionList(list.get());
  button->SetSelected(true);

  RefPtr<CDovButton> copy(static_cast<CDovButton*>(button->Clone()));
  EXPECT_EQ(copy->GetRefCount(), 1);
  // The bitmap, 30 pixels wide, had narrowed the source from 50, and the copy has the narrowed
  // width.
  EXPECT_EQ(copy->GetWidth(), 30);
  EXPECT_EQ(copy->GetColour(true, false, 0), 99u);
  EXPECT_EQ(copy->GetBitmap(false, true), bmp.get());
  // One reference each for the local RefPtr, the button and the copy.
  EXPECT_EQ(bmp->GetRefCount(), 3);
  EXPECT_EQ(copy->GetLabel(), "Vol+");
  EXPECT_EQ(copy->GetFont(), 3);
  EXPECT_EQ(copy->GetId(), "V");
  ASSERT_NE(copy->GetActionList(), nullptr);
  // The action list is cloned, so later changes to one button's actions do not reach the other.
  // The copy is the sole holder of its list.
  EXPECT_NE(copy->GetActionList(), list.get());
  EXPECT_EQ(copy->GetActionList()->Count(), 1);
  EXPECT_EQ(copy->GetActionList()->GetRefCount(), 1);
  EXPECT_TRUE(copy->IsActive());
  // The selection is left behind although the source is selected, while the active state comes
  // along with the copied list.
  EXPECT_FALSE(copy->IsSelected());
  EXPECT_EQ(copy->GetParent(), nullptr);
}

}  // namespace
}  // namespace kestro
