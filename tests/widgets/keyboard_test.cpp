// The text field and the on-screen keyboard.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "firmware/support/png_writer.h"
#include "kestro/firmware/palette.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "widgets/widget_fixture.h"

namespace kestro::firmware::wtest {
namespace {

// The string is built from pointer and length, so a wrong GetLength fails a comparison too, and
// bytes such as 0xE9 pass through unchanged.
std::string TextOf(const CEditField* field) {
  const CTextString* t = field->GetFieldText();
  return std::string(t->GetNarrowText(), static_cast<size_t>(t->GetLength()));
}

// Make must run before Text() or any use of field_. The tests then drive the keyboard by pen, hard
// keys or PC characters and read the result from the field and the controller's records.
class WidgetKeyboard : public WidgetTest {
 protected:
  // A keyboard at (0, 136) under its field at (0, 98), the field's box 200 x 24.
  CKeyboard* Make(const char* initial = "ab", int16_t boxWidth = 200) {
    CTextString text(initial);
    // If keyboard_ still held a keyboard, the new one would be constructed before the assignment
    // destroyed the old one, so both would exist for a moment. Tests that build twice empty
    // keyboard_ first.
    keyboard_ = std::make_unique<CKeyboard>(Root(), 0, 98, &text, widgetSystem->GetFont(3), kAlignLeft,
                                            2, boxWidth, 24, nullptr, kWhite, kBlack, kBlack, kBlack);
    field_ = keyboard_->GetEditField();
    return keyboard_.get();
  }
  // Sends the event straight to the keyboard, which lets a test use positions off the screen such
  // as x -158 or 478.
  bool Pen(int x, int y, bool down) { return Send(new CPenEvent(static_cast<int16_t>(x), static_cast<int16_t>(y), down ? 1 : 0), keyboard_.get()); }
  std::string Text() const { return TextOf(field_); }
  // The sound list keeps growing during a test, so this is the total so far and not the number
  // since the last check.
  int Count(const std::string& sound) const {
    return static_cast<int>(std::count(widgetSystem->sounds.begin(), widgetSystem->sounds.end(), sound));
  }

  std::unique_ptr<CKeyboard> keyboard_;
  // Borrowed from the keyboard and set again by each Make; null until the first one.
  CEditField* field_ = nullptr;
};

TEST_F(WidgetKeyboard, BuildsFieldKeysLabelsAndTakesThePcKeys) {
  Make("ab");
  EXPECT_EQ(CKeyboard::GetTotalHeight(), 174);
  EXPECT_EQ(keyboard_->GetTop(), 136);
  EXPECT_EQ(keyboard_->GetHeight(), 136);
  EXPECT_EQ(field_->GetTop(), 98);
  EXPECT_EQ(field_->GetParent(), Root()) << "the field is the keyboard's sibling";
  EXPECT_EQ(Text(), "ab");
  // Construction already reports the initial text to the controller once, so later entries in
  // typed come after this one.
  EXPECT_EQ(controller.typed, std::vector<std::string>{"ab"});
  EXPECT_EQ(controller.Label(0), "SHIFT");
  EXPECT_EQ(controller.Label(1), "DEL");
  EXPECT_EQ(GetKeyReceiver(), keyboard_.get());
  // Destroying the keyboard must also give up the PC keys, or the receiver would be left pointing
  // at a deleted widget.
  keyboard_.reset();
  EXPECT_EQ(GetKeyReceiver(), nullptr);

  Make("");
  EXPECT_EQ(controller.Label(1), "") << "no DEL label over an empty field";
  // The grid: the line above row 0 from x 14 to 218 at y 136 + 34, a key's left line, the row end.
  EXPECT_TRUE(PixelIs(14, 170, kBlack));
  // Twelve keys of 17 pixels make a row 204 wide: 14 + 204 = 218 is the last pixel of the line and
  // 219 is already outside.
  EXPECT_TRUE(PixelIs(218, 170, kBlack));
  EXPECT_FALSE(PixelIs(219, 170, kBlack));
  EXPECT_TRUE(PixelIs(14 + 17, 175, kBlack));
  // Row 1 is indented by 8, so its end line stands at 14 + 8 + 204 = 226; y 190 lies in that row,
  // which starts at 170 + 17 = 187.
  EXPECT_TRUE(PixelIs(14 + 8 + 17 * 12, 190, kBlack));
  EXPECT_TRUE(PixelIs(5, 190, kWhite));
}

TEST_F(WidgetKeyboard, ATouchMagnifiesAndTheReleaseAfterChoosingAKeyTypesIt) {
  Make("ab");
  host.Touch(100, 200, true);
  EXPECT_TRUE(keyboard_->IsMagnified());
  // The touched point stays under the pen. In the normal grid it is 100 - 14 = 86 across and 200 -
  // 170 = 30 down; three times as large, that needs offsets of 100 - 3 x 86 = -158 and 200 - 136 -
  // 3 x 30 = -26.
  EXPECT_EQ(keyboard_->GetViewOffsetX(), -158);
  EXPECT_EQ(keyboard_->GetViewOffsetY(), -26);
  EXPECT_EQ(controller.Label(1), "ZOOM");
  host.Touch(100, 200, false);
  EXPECT_EQ(Text(), "ab") << "a touch in normal size never types";
  EXPECT_TRUE(keyboard_->IsMagnified());

  host.Touch(100, 200, true);
  // Grid point (86, 30) gives row 30 / 17 = 1 and, after that row's indent of 8, column 78 / 17 =
  // 4.
  EXPECT_EQ(keyboard_->GetPressedColumn(), 4);
  EXPECT_EQ(keyboard_->GetPressedRow(), 1);
  EXPECT_EQ(Count("touch"), 1);
  EXPECT_EQ(controller.Label(1), "");
  // The pressed key's 51 x 51 cell is black: x = -158 + 3 (8 + 4 x 17), y = 136 - 26 + 51.
  EXPECT_TRUE(PixelIs(71, 162, kBlack));
  // The cell covers x 70 to 120 and y 161 to 211, so the two probes sit just inside opposite
  // corners.
  EXPECT_TRUE(PixelIs(119, 210, kBlack));
  host.Touch(100, 200, false);
  EXPECT_EQ(Text(), "abt");
  EXPECT_EQ(controller.typed.back(), "abt");
  EXPECT_FALSE(keyboard_->IsMagnified());
  EXPECT_EQ(keyboard_->GetViewOffsetX(), 0);
  EXPECT_EQ(controller.Label(1), "DEL");
}

TEST_F(WidgetKeyboard, MagnifiedHitTestingTruncatesTowardZero) {
  Make("");
  ASSERT_TRUE(Pen(100, 200, true));
  // A press and release in normal size just switches to the magnified view, which the cases below
  // need; the offsets stay those of a touch at (100, 200).
  Pen(0, 0, false);
  ASSERT_TRUE(keyboard_->IsMagnified());
  // u = (x + 158) / 3, v = (y - 110) / 3; row = v / 17, column = (u - indent) / 17.
  struct Case {
    int x, y, column, row;
  };
  // Integer division drops the fraction toward zero: y 100 gives -10 / 3 = -3 and then row 0,
  // while y 59 gives -51 / 3 = -17 and row -1. On the right, x 478 gives (212 - 8) / 17 = 12, one
  // past the last column 11. A miss in either direction sets both column and row to -1.
  const Case cases[] = {
      {100, 200, 4, 1},    // u 86, v 30
      {100, 100, 5, 0},    // v -3: just above row 0 still counts as row 0
      {-158, 200, 0, 1},   // u 0: left of row 1's first key (indent 8) still column 0
      {478, 200, -1, -1},  // u 212: right of the twelfth key of row 1
      {442, 160, 11, 0},   // u 200, row 0 has no indent
      {100, 314, -1, -1},  // v 68: below row 3
      {100, 59, -1, -1},   // v -17: above the grid
  };
  // The presses follow each other without a release, so each must replace the previous choice. The
  // last case misses the grid, which is why the release after the loop has nothing to type.
  for (const Case& c : cases) {
    Pen(c.x, c.y, true);
    EXPECT_EQ(keyboard_->GetPressedColumn(), c.column) << c.x << "," << c.y;
    EXPECT_EQ(keyboard_->GetPressedRow(), c.row) << c.x << "," << c.y;
  }
  // A release with nothing chosen types nothing and leaves the view magnified.
  Pen(0, 0, false);
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(keyboard_->IsMagnified());
  EXPECT_EQ(controller.Label(1), "ZOOM");
  // Hard key 1 leaves the magnified view without typing.
  Key(keyboard_.get(), 1, true);
  EXPECT_FALSE(keyboard_->IsMagnified());
  EXPECT_EQ(Text(), "");
}

TEST_F(WidgetKeyboard, AFullFieldBeepsAndAddsNothing) {
  Make("", 40);
  int typed = 0;
  // The bound of 126, the field's character limit, ends the loop even if the field never reports
  // itself full.
  while (!field_->IsFull() && typed < 126) {
    host.PcKey('W');
    ++typed;
  }
  ASSERT_TRUE(field_->IsFull());
  ASSERT_LT(typed, 10) << "a 40-pixel box is full after a few letters";
  const std::string full = Text();
  EXPECT_FALSE(field_->GetCursor()->IsShown());
  host.PcKey('x');
  EXPECT_EQ(Text(), full);
  EXPECT_EQ(Count("error"), 1);
  host.Touch(100, 200, true);
  host.Touch(100, 200, false);
  EXPECT_FALSE(keyboard_->IsMagnified()) << "a full field does not magnify";
  // The press and release together add one error sound to the one from the refused 'x'.
  EXPECT_EQ(Count("error"), 2);
  // Deleting still works and makes room again.
  host.PcKey(8);
  EXPECT_FALSE(field_->IsFull());
}

TEST_F(WidgetKeyboard, AppendingStopsAt126Characters) {
  CEditField field(Root(), 0, 0, 240, 20, nullptr, kAlignLeft, 0, nullptr, kWhite, kBlack, kBlack, kBlack);
  CTextString ten("0123456789");
  for (int i = 0; i < 20; ++i) field.Append(&ten);
  // Twelve appends give 120 characters, so reaching 126 means the thirteenth was taken in part:
  // six of its ten characters.
  EXPECT_EQ(field.GetFieldText()->GetLength(), 126);
  EXPECT_FALSE(field.IsFull()) << "without a font nothing is measured, so the cursor fits";
}

TEST_F(WidgetKeyboard, ShiftStepsThroughTheFourLayouts) {
  Make("");
  for (int i = 1; i <= 4; ++i) {
    Key(keyboard_.get(), 0, true);
    Key(keyboard_.get(), 0, false);
    // The remainder expects layouts 1, 2, 3 and then 0 again, so the loop ends where it began and
    // the next press gives layout 1.
    EXPECT_EQ(keyboard_->GetLayout(), i % 4);
  }
  Key(keyboard_.get(), 0, true);
  // Layout 1 is the shifted keyboard: the key under (100, 200) is "T".
  Pen(100, 200, true);
  Pen(0, 0, false);
  // The first press and release magnified the view; this press chooses the key. The release at (0,
  // 0) still types it, because the choice was made at the press.
  Pen(100, 200, true);
  Pen(0, 0, false);
  EXPECT_EQ(Text(), "T");
}

TEST_F(WidgetKeyboard, HeldDeleteRepeatsOnTheKeyboardTimer) {
  Make("abcdefgh");  // the keyboard timer ticks every 200 ms from now
  Key(keyboard_.get(), 1, true);
  EXPECT_EQ(Text(), "abcdefg") << "one character at the press";
  EXPECT_TRUE(keyboard_->IsRepeating());
  // The ticks at 200, 400, 600 and 800 ms use up the countdown, and the one at 1000 ms deletes.
  // From then on each tick removes one character, so 400 ms takes two.
  EXPECT_EQ(CKeyboard::GetRepeatCountdown(), 4);
  host.Advance(999);
  EXPECT_EQ(Text(), "abcdefg") << "four ticks of delay";
  host.Advance(1);
  EXPECT_EQ(Text(), "abcdef");
  host.Advance(200);
  EXPECT_EQ(Text(), "abcde");
  host.Advance(400);
  EXPECT_EQ(Text(), "abc");
  Key(keyboard_.get(), 1, false);
  host.Advance(1000);
  EXPECT_EQ(Text(), "abc");

  // Held to the end: the repetition stops with the field empty and the label goes.
  Key(keyboard_.get(), 1, true);
  // The press leaves "ab"; the ticks after 1000 and 1200 ms remove the rest, well inside the 2000
  // ms.
  host.Advance(2000);
  EXPECT_EQ(Text(), "");
  EXPECT_FALSE(keyboard_->IsRepeating());
  EXPECT_EQ(controller.Label(1), "");
}

TEST_F(WidgetKeyboard, TheCursorBlinksButNotWhileDeleting) {
  Make("abc");
  CFrameWidget* cursor = field_->GetCursor();
  ASSERT_TRUE(cursor->IsShown());
  // Each keyboard tick switches the cursor over, so a full blink takes 400 ms.
  host.Advance(200);
  EXPECT_FALSE(cursor->IsShown());
  host.Advance(200);
  EXPECT_TRUE(cursor->IsShown());
  Key(keyboard_.get(), 1, true);
  host.Advance(800);
  EXPECT_TRUE(cursor->IsShown());
}

TEST_F(WidgetKeyboard, DeleteNeedsTheDisplayOn) {
  Make("abc");
  Display(false);
  Key(keyboard_.get(), 1, true);
  EXPECT_EQ(Text(), "abc");
  Display(true);
}

TEST_F(WidgetKeyboard, BackspaceDoesNotNotifyTheController) {
  Make("ab");
  host.PcKey('c');
  EXPECT_EQ(controller.typed, (std::vector<std::string>{"ab", "abc"}));
  host.PcKey(8);
  Key(keyboard_.get(), 1, true);
  Key(keyboard_.get(), 1, false);
  EXPECT_EQ(Text(), "a");
  // The text went from "abc" to "a" by a PC backspace and a hard key press, yet typed still holds
  // just the initial text and the one after 'c'. The DEL label does follow the deletions and goes
  // with the last character.
  EXPECT_EQ(controller.typed.size(), 2u);
  EXPECT_EQ(controller.Label(1), "DEL");
  host.PcKey(8);
  EXPECT_EQ(controller.Label(1), "");
}

TEST_F(WidgetKeyboard, EnterAndEscapeCloseTheMessageBoxUnlessTheBrandSearchIsOpen) {
  Make("ab");
  // Closing the box deletes the keyboard, as the controller does.
  controller.onClose = [this](uint8_t) { keyboard_.reset(); };
  // The close handler empties keyboard_ while the event is still being handled, so the target is
  // taken beforehand. Afterwards kb points at a deleted object and must not be used.
  CKeyboard* kb = keyboard_.get();
  // The keyboard is gone before Send returns, so its key handling must not touch its own members
  // once it has asked for the close.
  EXPECT_TRUE(Send(new CKeyEvent(13, 1), kb));
  EXPECT_EQ(controller.closed, std::vector<int>{1});
  EXPECT_EQ(keyboard_, nullptr);

  // Without the handler the second keyboard outlives the Escape and is still there for the brand
  // search check.
  controller.onClose = nullptr;
  Make("ab");
  host.PcKey(27);
  EXPECT_EQ(controller.closed, (std::vector<int>{1, 0}));
  controller.brandSearch = true;
  host.PcKey(13);
  EXPECT_EQ(controller.closed.size(), 2u);
  EXPECT_EQ(Text(), "ab");
}

TEST_F(WidgetKeyboard, PcCharactersAreMappedToWindows1252) {
  Make("");
  struct Case {
    char32_t in;
    bool sent;
  };
  const Case cases[] = {
      {U'a', true}, {U'\u00e9', true}, {U'\u20ac', true}, {U'\u2713', false},
      {U'\u0001', false}, {U'\t', false}, {U'\u0100', false},
  };
  for (const Case& c : cases) EXPECT_EQ(TypePcCharacter(c.in), c.sent) << static_cast<uint32_t>(c.in);
  // One byte per accepted character: 0xE9 for the accented e and 0x80 for the euro sign. The
  // refused ones leave no substitute behind, and one backspace therefore removes the whole euro
  // sign.
  EXPECT_EQ(Text(), "a\xE9\x80");
  EXPECT_TRUE(TypePcCharacter(U'\b'));
  EXPECT_EQ(Text(), "a\xE9");
}

TEST_F(WidgetKeyboard, PlainFieldSizesItsBox) {
  UseImages({{"Tall.cib", SolidImage(100, 40, 50)}, {"Short.cib", SolidImage(120, 20, 50)}});
  CBitmap tall("Tall"), shortImage("Short");
  struct Case {
    CBitmap* image;
    int16_t width, height;
    uint8_t fill, light, dark, text;
    int boxWidth, boxHeight;
    uint8_t wantFill, wantLight, wantText;
    bool image_used;
  };
  // The 40 pixel high picture exceeds the limit of 28: the box keeps its width of 100, is cut to
  // 28 and goes without the image. The 120 x 20 picture fits and sets both sizes. Without a
  // picture, 300 x 40 is limited to 240 x 28, and black text on black gets a white fill.
  const Case cases[] = {
      {&tall, 200, 24, kWhite, kBlack, kBlack, kBlack, 100, 28, kWhite, kBlack, kBlack, false},
      {&shortImage, 200, 24, kBlack, kBlack, kBlack, kBlack, 120, 20, kBlack, kBlack, kBlack, true},
      {nullptr, 300, 40, kBlack, kWhite, kWhite, kBlack, 240, 28, kWhite, kLightGrey, kBlack, false},
      {nullptr, 150, 20, kDarkGrey, kBlack, kWhite, kBlack, 150, 20, kDarkGrey, kBlack, kBlack, false},
  };
  for (const Case& c : cases) {
    CEditField field(Root(), 0, 50, c.width, c.height, nullptr, kAlignLeft, 0, c.image, c.fill,
                     c.light, c.dark, c.text);
    CFrameWidget* box = field.GetTextBox();
    EXPECT_EQ(field.GetWidth(), 240);
    EXPECT_EQ(field.GetHeight(), 38);
    EXPECT_EQ(box->GetWidth(), c.boxWidth);
    EXPECT_EQ(box->GetHeight(), c.boxHeight);
    // The box is centred in the 240 x 38 field: a 100 x 28 box stands at x 70, y 5.
    EXPECT_EQ(box->GetX(), (240 - c.boxWidth) / 2);
    EXPECT_EQ(box->GetY(), (38 - c.boxHeight) / 2);
    EXPECT_EQ(box->GetColor(0), c.wantFill);
    EXPECT_EQ(box->GetColor(1), c.wantLight);
    EXPECT_EQ(box->GetColor(3), c.wantText);
    EXPECT_EQ(box->GetImage() != nullptr, c.image_used);
  }
}

TEST_F(WidgetKeyboard, CursorFollowsTheTextByAlignment) {
  CDeviceFont* font = widgetSystem->GetFont(3);
  CTextString text("Abc");
  int16_t tw = 0, th = 0;
  MeasureText(font, &text, &tw, &th);
  struct Case {
    int32_t alignment;
    int16_t offset;
    int x;  // relative to the box
  };
  // The cursor stands right behind the text. With a text 20 wide that would be 3 + 20 = 23 on the
  // left, 40 + 1 + 20 = 61 centred, and the box's right edge at 100.
  const Case cases[] = {
      {kAlignLeft, 3, 3 + tw},
      {kAlignCentre, 1, (100 - tw) / 2 + 1 + tw},
      {kAlignRight, 0, 100},
  };
  for (const Case& c : cases) {
    CEditField field(Root(), 0, 50, 100, 20, font, c.alignment, c.offset, nullptr, kWhite, kBlack,
                     kBlack, kBlack);
    field.Append(&text);
    EXPECT_EQ(field.GetCursor()->GetX(), field.GetTextBox()->GetX() + c.x) << c.alignment;
    EXPECT_EQ(field.GetCursor()->GetY(), field.GetTextBox()->GetY());
    EXPECT_EQ(field.GetCursor()->GetWidth(), 3);
    EXPECT_TRUE(field.GetCursor()->IsShown());
  }
}

TEST_F(WidgetKeyboard, FramedFieldLiesOverTheKeyboardTopBand) {
  CTextString text("x");
  CKeyboard kb(true, Root(), 0, 100, &text, widgetSystem->GetFont(3), kAlignCentre, 0, 216, 18, nullptr);
  CEditField* field = kb.GetEditField();
  EXPECT_EQ(kb.GetTop(), 138);
  EXPECT_EQ(field->GetLeft(), 10);
  EXPECT_EQ(field->GetTop(), 138);
  // The 216 x 18 box has a line of one pixel on every side, hence 218 x 20 and the box at x 1.
  EXPECT_EQ(field->GetWidth(), 218);
  EXPECT_EQ(field->GetHeight(), 20);
  EXPECT_EQ(field->GetColor(0), kBlack);
  EXPECT_EQ(field->GetTextBox()->GetX(), 1);
  EXPECT_EQ(field->GetCursor()->GetWidth(), 2);
  EXPECT_EQ(field->GetCursor()->GetHeight(), 19);
  EXPECT_EQ(field->GetCursor()->GetY(), 0);  // (38 - 18) / 2 - 10
  EXPECT_EQ(TextOf(field), "x");
}

// The grey field keeps black text on white whatever it is given, in a dark grey line without a
// picture and a white one with it; the zoomed keyboard draws in black and white.
TEST_F(WidgetKeyboard, GreyFieldColoursAndZoomedKeyboard) {
  // GTEST_SKIP returns from the test body, so a colour build runs none of the checks below.
  if (!BuildTraits::kGrey) GTEST_SKIP() << "the colour field takes its colours from its caller";
  // GetColor gives a grey level from 0 to 3 but Pixel gives a frame buffer colour, so levels are
  // converted before pixels are compared.
  auto grey = [](int v) { return kGreyLevelColours[static_cast<size_t>(v)]; };
  UseImages({{"Short.cib", GreyLevelImage(120, 20, 2)}});
  CBitmap picture("Short");
  {
    CEditField withPicture(Root(), 0, 50, 200, 24, nullptr, kAlignLeft, 0, &picture, 1, 2, 2, 1);
    EXPECT_EQ(withPicture.GetColor(0), 3);
    EXPECT_EQ(withPicture.GetTextBox()->GetColor(0), 3);
    EXPECT_EQ(withPicture.GetTextBox()->GetColor(3), 0);
    // The 120 wide picture box starts at x 60, so this pixel belongs to the field around it.
    EXPECT_EQ(Pixel(5, 55), grey(3));
  }
  Make("ab");
  EXPECT_EQ(field_->GetColor(0), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(field_->GetTextBox()->GetColor(i), 3) << i;
  EXPECT_EQ(field_->GetTextBox()->GetColor(3), 0);
  EXPECT_EQ(Pixel(5, 100), grey(1)) << "the line left of the box";
  // The box starts at x 20, and 150 pixels further in is well past the two letters, so the fill
  // shows.
  EXPECT_EQ(Pixel(20 + 150, 98 + 19), grey(3)) << "inside the box";

  // Zoom at (100, 200), then press "t" (row 1, column 4): black cell, white text.
  Pen(100, 200, true);
  Pen(100, 200, false);
  Pen(100, 200, true);
  // Zoomed, the grid starts at the origin: x = -158 + 3 x (8 + 17 x 4), y = 136 - 26 + 3 x 17.
  const int cellX = -158 + 3 * (8 + 17 * 4), cellY = 136 - 26 + 3 * 17;
  EXPECT_EQ(Pixel(cellX + 2, cellY + 2), grey(0));
  EXPECT_EQ(Pixel(cellX + 50, cellY + 50), grey(0));
  // Cells are 51 wide, so 60 lands nine pixels into the neighbour, beyond its left edge line.
  EXPECT_EQ(Pixel(cellX + 60, cellY + 10), grey(3)) << "the next key is white with a black left edge";
  // The picture must be written while the key is held, since the release types the letter and
  // leaves the zoomed view.
  EXPECT_TRUE(test::WritePng(*host.FrameBuffer(), std::string(KESTRO_BINARY_DIR) + "/tests/widgets/grey_keyboard_zoomed.png", 2));
  Pen(100, 200, false);
  EXPECT_EQ(Text(), "abt");
}

}  // namespace
}  // namespace kestro::firmware::wtest
