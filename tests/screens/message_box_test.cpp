// The controller's boxes: message boxes with their geometry, choice boxes, the label keyboard box,
// answers, and pictures of each kind.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/system.h"
#include "screens/controller_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// Texts for a box, kept alive by the test.
struct Lines {
  // Builds the array in two passes: the first collects the strings and placeholder texts, the
  // second makes the final views once storage has stopped growing.
  explicit Lines(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
      owned.push_back(std::make_unique<CTextString>(t.c_str()));
      storage.push_back(t);
    }
    // Growing storage can move its strings, and a short string carries its characters inside
    // itself, so a c_str() taken during the first loop could dangle. That is why the views are
    // made again here.
    for (size_t i = 0; i < owned.size(); ++i) {
      // The views point at the strings kept here.
      *owned[i] = CTextString(storage[i].c_str());
      pointers.push_back(owned[i].get());
    }
  }
  // Must not grow or change after construction, because the texts in owned point into these
  // strings.
  std::vector<std::string> storage;
  std::vector<std::unique_ptr<CTextString>> owned;
  // In the order of the given texts; data() of this vector is the array the box calls take. The
  // texts belong to owned, so the Lines object has to outlive the box.
  std::vector<CTextString*> pointers;
};

// Turns a position and size into a rectangle whose right and bottom edges are inclusive: Rect(0,
// 77, 240, 219) ends at x 239 and y 295.
CScreenRect Rect(int x, int y, int w, int h) {
  return CScreenRect{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w - 1),
                     static_cast<int16_t>(y + h - 1)};
}

// Opens a box per table row and compares its frame and buttons with absolute screen rectangles,
// then cancels it. The whole run is started anew for each row, so no mark or open box carries
// over.
TEST(MessageBox, ButtonsArePlacedByTheBoxKind) {
  struct Case {
    const char* name;
    CUserInterface::BoxMark mark;  // kBoxMarks: none
    // Offsets, not screen positions: the box starts at 77 + top, and the button offsets count from
    // the top of the box. For "delete" that gives 77 + 141 = 218 for the box and 218 + 40 = 258
    // for Cancel.
    int16_t top, height, secondY, cancelY;
    // Whether a third text is passed, not whether a third button appears: "move" passes one and
    // still expects none, which its empty thirdRect says.
    bool third;
    CScreenRect box, cancel, second, thirdRect;
  };
  const Case cases[] = {
      {"low memory", CUserInterface::kBoxMarks, 0, 219, 120, 170, false, Rect(0, 77, 240, 219), Rect(68, 247, 105, 38),
       Rect(6, 197, 228, 38), {}},
      {"move", CUserInterface::kBoxMove, 0, 219, 120, 170, true, Rect(0, 77, 240, 219), Rect(12, 247, 105, 38),
       Rect(12, 197, 105, 38), {}},
      {"new group", CUserInterface::kBoxMarks, 0, 219, 135, 175, true, Rect(0, 77, 240, 219), Rect(68, 252, 105, 38),
       Rect(6, 212, 228, 38), Rect(6, 172, 228, 38)},
      {"delete", CUserInterface::kBoxDelete, 141, 78, 0, 40, false, Rect(0, 218, 240, 78), Rect(68, 258, 105, 38),
       Rect(6, 218, 228, 38), {}},
  };
  for (const Case& k : cases) {
    ControllerRun c;
    c.Start("rich_60301.kvf");
    CUserInterface& ui = c.Ui();
    // The mark has to be set before the box opens, since the MOVE layout depends on it. kBoxMarks
    // stands for no mark here and is not passed on.
    if (k.mark != CUserInterface::kBoxMarks) ui.SetBoxMark(k.mark, true);
    Lines lines({"one", "two", "three"});
    const int16_t positions[3] = {20, 50, 80};
    CTextString second("Second");
    CTextString third("Third");
    AnswerRecorder handler;
    ui.OpenMessageBox(WidgetSystem().GetFont(1), 3, 18, lines.pointers.data(), positions, &second,
                      k.third ? &third : nullptr, &handler, k.top, k.height, k.secondY, k.cancelY);
    ASSERT_TRUE(ui.IsBoxOpen()) << k.name;
    EXPECT_EQ(ui.GetBoxFrame()->GetRect(), k.box) << k.name;
    EXPECT_EQ(ui.GetBoxButton(0)->GetRect(), k.cancel) << k.name;
    EXPECT_EQ(ui.GetBoxButton(1)->GetRect(), k.second) << k.name;
    if (k.thirdRect.IsEmpty()) {
      EXPECT_EQ(ui.GetBoxButton(2), nullptr) << k.name;
    } else {
      ASSERT_NE(ui.GetBoxButton(2), nullptr) << k.name;
      EXPECT_EQ(ui.GetBoxButton(2)->GetRect(), k.thirdRect) << k.name;
      EXPECT_EQ(ui.GetBoxButton(2)->GetTag(), 6u);
    }
    // A tag is 4 plus the button's index, and the answer is that index: Cancel has tag 4 and
    // answers 0.
    EXPECT_EQ(ui.GetBoxButton(0)->GetTag(), 4u);
    EXPECT_EQ(ui.GetBoxButton(1)->GetTag(), 5u);
    EXPECT_EQ(TextOf(ui.GetBoxButton(0)->GetText(0)), "Cancel");
    // The lines: left-aligned 12 pixels in from the edge in the MOVE box, centred otherwise.
    CFrameWidget* line = ui.GetBoxLine(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetTop(), k.box.top + 20);
    if (k.mark == CUserInterface::kBoxMove) {
      EXPECT_EQ(line->GetTextX(), 12);
    } else {
      EXPECT_GT(line->GetTextX(), 12);
    }
    // The striped panel lies behind boxes that do not cover the panel area.
    EXPECT_EQ(ui.GetStripedPanel()->IsShown(), k.top > 0) << k.name;
    // The first letter of the case name picks the picture's name. A new case with another initial
    // would fall through to "delete" and share its picture.
    SaveScreen(c.run.host, std::string("box_") + (k.name[0] == 'l' ? "low_memory" : k.name[0] == 'm' ? "move"
                                                                              : k.name[0] == 'n' ? "new_group"
                                                                                                 : "delete"));
    // Cancel answers 0 to the handler.
    if (k.mark != CUserInterface::kBoxMarks) ui.SetBoxMark(k.mark, false);
    c.TapWidget(ui.GetBoxButton(0));
    EXPECT_FALSE(ui.IsBoxOpen());
    EXPECT_EQ(handler.answers, std::vector<int>{0}) << k.name;
    EXPECT_EQ(ui.GetBoxFrame(), nullptr);
  }
}

TEST(MessageBox, TheBatteryBoxShowsOnlyOkWhichAnswersOne) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  // The level must be down before the next call, which both opens the box and reports the refusal.
  ui.SetBatteryLevel(0);
  ASSERT_TRUE(ui.RefuseIfBatteryLow());
  EXPECT_EQ(ShownTexts(ui.GetBoxFrame()),
            (std::vector<std::string>{"The battery is very low.", "You cannot change modes", "until you have replaced",
                                      "or recharged the battery."}));
  EXPECT_EQ(TextOf(ui.GetBoxButton(1)->GetText(0)), "OK");
  // 140 rows below the box top at 77.
  EXPECT_EQ(ui.GetBoxButton(1)->GetRect(), Rect(6, 217, 228, 38));
  // Cancel sits above the box: not seen, not touched.
  EXPECT_FALSE(ui.GetBoxButton(0)->GetRect().Overlaps(ui.GetBoxFrame()->GetRect()));
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(ui.GetBoxButton(0), &x, &y);
  // 77 is the first row of the box, so a centre above it lies outside the box.
  EXPECT_LT(y, 77);
  SaveScreen(c.run.host, "box_battery");
  c.TapWidget(ui.GetBoxButton(1));
  EXPECT_FALSE(ui.IsBoxOpen());
  EXPECT_FALSE(ui.IsBatteryBoxOpen());
}

TEST(MessageBox, ASecondRequestIsDroppedAndTwentyLinesAtMostAreShown) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  std::vector<std::string> texts;
  std::vector<int16_t> positions;
  for (int i = 0; i < 25; ++i) {
    texts.push_back("line " + std::to_string(i));
    positions.push_back(static_cast<int16_t>(i * 9));
  }
  Lines lines(texts);
  AnswerRecorder first;
  // Offsets of -100 put the buttons at 77 - 100 = -23, above the screen, and the null second text
  // leaves out button 1.
  ui.ShowMessageBox(WidgetSystem().GetFont(0), 25, 9, lines.pointers.data(), positions.data(), nullptr, &first, 0,
                    219, -100, -100);
  CFrameWidget* box = ui.GetBoxFrame();
  ASSERT_NE(box, nullptr);
  EXPECT_NE(ui.GetBoxLine(19), nullptr);
  int lineCount = 0;
  // Buttons are children of the frame too, so they are left out of the count.
  for (CWidget* child = box->GetFirstChild(); child; child = child->GetNextSibling()) lineCount += !child->IsButton();
  EXPECT_EQ(lineCount, 20);
  EXPECT_FALSE(ShowsText(box, "line 20"));
  // A notice without answers: no button can be seen.
  EXPECT_EQ(ui.GetBoxButton(1), nullptr);
  EXPECT_FALSE(ui.GetBoxButton(0)->IsVisible() && ui.GetBoxButton(0)->GetTop() >= 77);

  Lines other({"other"});
  AnswerRecorder second;
  ui.ShowMessageBox(WidgetSystem().GetFont(0), 1, 18, other.pointers.data(), positions.data(), nullptr, &second, 0,
                    219, 120, 170);
  // The same frame with its old text shows that the second request neither replaced the box nor
  // changed it.
  EXPECT_EQ(ui.GetBoxFrame(), box);
  EXPECT_FALSE(ShowsText(box, "other"));
  // Closing by call reports its argument to the first handler; the refused handler hears nothing,
  // not even a cancel.
  ui.CloseMessageBox(0);
  EXPECT_EQ(first.answers, std::vector<int>{0});
  EXPECT_TRUE(second.answers.empty());
}

// The box has to be finished with before its handler is called, or the box opened inside the
// answer would be refused as a second request or closed along with the first.
TEST(MessageBox, AHandlerMayOpenTheNextBoxInsideItsAnswer) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  Lines lines({"first"});
  Lines next({"next"});
  const int16_t positions[1] = {20};
  CTextString ok("OK");
  AnswerRecorder handler;
  handler.hook = [&]() {
    // Opens the next box for the first answer alone. Without this test the Cancel below would open
    // yet another box and the final check would fail.
    if (handler.answers.size() == 1) {
      ui.ShowMessageBox(WidgetSystem().GetFont(1), 1, 18, next.pointers.data(), positions, &ok, &handler, 0, 219, 120,
                        170);
    }
  };
  ui.ShowMessageBox(WidgetSystem().GetFont(1), 1, 18, lines.pointers.data(), positions, &ok, &handler, 0, 219, 120,
                    170);
  c.TapWidget(ui.GetBoxButton(1));
  EXPECT_EQ(handler.answers, std::vector<int>{1});
  ASSERT_TRUE(ui.IsBoxOpen());
  // Searches from the root, so remains of the first box anywhere in the widget tree would be
  // found.
  EXPECT_TRUE(ShowsText(c.run.System().GetRoot(), "next"));
  EXPECT_FALSE(ShowsText(c.run.System().GetRoot(), "first"));
  c.TapWidget(ui.GetBoxButton(0));
  EXPECT_EQ(handler.answers, (std::vector<int>{1, 0}));
  EXPECT_FALSE(ui.IsBoxOpen());
}

TEST(MessageBox, TheSystemsRevertBoxOnADamagedReloadRevertsThroughTheController) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  std::vector<uint8_t> damaged = c.run.FixtureBytes("rich_60301.kvf");
  // XOR with a nonzero value is sure to change the byte, whatever the fixture holds there.
  damaged.at(100) ^= 0x5A;
  c.run.NewFile(damaged);
  c.run.System().LoadConfiguration(true);
  ASSERT_TRUE(c.run.System().IsErrorShown());
  ASSERT_TRUE(c.run.System().IsRevertBoxOpen());
  CUserInterface& ui = c.Ui();
  // The box was opened before the screens exist: 40 rows below the top bar, "Revert..." 80 further.
  EXPECT_EQ(ui.GetBoxFrame()->GetTop(), 77 + 40);
  CStateButton* revert = ui.GetBoxButton(1);
  ASSERT_NE(revert, nullptr);
  EXPECT_EQ(TextOf(revert->GetText(0)), "Revert...");
  EXPECT_EQ(revert->GetTop(), 77 + 40 + 80);
  SaveScreen(c.run.host, "box_revert");
  // The button answers, and the revert follows when the pen is lifted.
  c.TapWidget(revert);
  EXPECT_FALSE(c.run.System().IsErrorShown());
  // Asks the system for its controller instead of using ui, so the check holds whether or not the
  // revert keeps the same object.
  EXPECT_NE(dynamic_cast<CUserInterface*>(c.run.System().GetController()), nullptr);
  EXPECT_EQ(c.run.System().GetStore()->GetErrorCode(), 0);
}

TEST(ChoiceBox, ChoicesNotOfferedAreGreyAndDoNotReact) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ui.SetSection(1);
  ui.SetAddStep(1);
  CTextString create("Create New Device");
  CTextString copy("Copy Existing Device");
  CTextString restore("Restore Deleted Device");
  // Each text is followed by whether it is offered; the second is not.
  ui.OpenChoiceBox(&create, true, &copy, false, &restore, true);
  EXPECT_EQ(ui.GetBoxFrame()->GetRect(), Rect(0, 77, 240, 219));
  EXPECT_EQ(ui.GetBoxButton(0)->GetRect(), Rect(68, 247, 105, 38));
  CBitmap panel("Panel5");
  for (int i = 1; i <= 3; ++i) {
    CStateButton* button = ui.GetBoxButton(i);
    ASSERT_NE(button, nullptr);
    // Rows 40 apart, starting 40 below the box top: 117, 157 and 197.
    EXPECT_EQ(button->GetRect(), Rect(6, 77 + 40 + 40 * (i - 1), 228, 38));
    EXPECT_EQ(button->GetTag(), static_cast<uint32_t>(4 + i));
    const bool offered = i != 2;
    // An offered choice rests in state 1 and a refused one in state 0, so the colours checked
    // below are looked up by state first.
    EXPECT_EQ(button->GetState(), offered ? 1 : 0);
    EXPECT_EQ(button->IsEnabled(), offered);
    if (!offered) {
      EXPECT_EQ(button->GetImage(0)->GetWidth(), panel.GetWidth());
      EXPECT_EQ(button->GetColor(0, 3), WidgetColours::kDarkGrey);
    } else {
      EXPECT_EQ(button->GetColor(0, 3), WidgetColours::kBlack);
      EXPECT_EQ(button->GetColor(1, 3), WidgetColours::kWhite);
    }
  }
  SaveScreen(c.run.host, "box_choice");
  // The box staying open proves that the tap on the disabled button gave no answer.
  c.TapWidget(ui.GetBoxButton(2));
  EXPECT_TRUE(ui.IsBoxOpen());
  // The answer goes to the controller, which remembers it for the ADD steps.
  c.TapWidget(ui.GetBoxButton(3));
  EXPECT_FALSE(ui.IsBoxOpen());
  EXPECT_EQ(ui.GetAddChoice(), 3);
  EXPECT_TRUE(c.Logged("RunAddStep"));
}

TEST(LabelBox, TheKeyboardBoxHasCancelAndEnterAndTakesTheSoftKeys) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ui.SetSection(1);
  CTextString name("Power");
  AnswerRecorder handler;
  ui.OpenLabelEditor(&handler, &name, WidgetSystem().GetFont(2), kAlignCentre, 0, 200, 30, nullptr,
                     WidgetColours::kWhite, WidgetColours::kLightGrey, WidgetColours::kDarkGrey, WidgetColours::kBlack);
  ASSERT_TRUE(ui.IsKeyboardBoxOpen());
  ASSERT_NE(ui.GetKeyboard(), nullptr);
  // The two buttons leave 10 pixels at both sides and between them: 10 to 114 and 125 to 229.
  EXPECT_EQ(ui.GetBoxButton(0)->GetRect(), Rect(10, 258, 105, 38));
  EXPECT_EQ(ui.GetBoxButton(1)->GetRect(), Rect(125, 258, 105, 38));
  EXPECT_EQ(TextOf(ui.GetBoxButton(1)->GetText(0)), "Enter");
  // Row 257, directly above the buttons that start at 258.
  EXPECT_EQ(ui.GetKeyboard()->GetBottom(), 77 + 181 - 1);
  SaveScreen(c.run.host, "box_label");
  // Soft key 0 steps the keyboard's layouts instead of reaching the panel.
  size_t mark = c.Mark();
  const int16_t layout = ui.GetKeyboard()->GetLayout();
  c.Send(new CKeyEvent(0, 1));
  c.Send(new CKeyEvent(0, 0));
  EXPECT_NE(ui.GetKeyboard()->GetLayout(), layout);
  // rfind with position 0 returns 0 just when the entry begins with "OnPress", so this fails if
  // the key reached the panel.
  for (const std::string& line : c.LogFrom(mark)) EXPECT_NE(line.rfind("OnPress", 0), 0u) << line;
  c.TapWidget(ui.GetBoxButton(1));
  EXPECT_EQ(handler.answers, std::vector<int>{1});
  EXPECT_FALSE(ui.IsKeyboardBoxOpen());
  EXPECT_EQ(ui.GetKeyboard(), nullptr);
  EXPECT_FALSE(ui.IsBoxOpen());
}

}  // namespace
}  // namespace kestro::test
