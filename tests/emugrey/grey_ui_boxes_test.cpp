// The grey controller's boxes: message boxes by place and kind, the choice box, the text editor,
// the answer to the opener and the single open box.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "emugrey/grey_ui_support.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

void StartRich(GreyUiRun& c) { c.Start(GreyRichWithSystemFlags(c.run, 2)); }

struct BoxTexts {
  CTextString one{"Line one"};
  CTextString two{"Line two"};
  CTextString answer{"Go"};
  CTextString second{"Other"};
  CTextString* lines[2] = {&one, &two};
  int16_t positions[2] = {20, 45};
};

TEST(GreyUiBoxes, NarrowButtonsAndLineAlignmentFollowTheMoveMarkTheAddStepAndTheSection) {
  struct Case {
    int section;
    bool move;
    int addStep;
    int16_t x;
    int32_t alignment;
    int16_t offset;
  };
  const Case cases[] = {
      {kGreySectionDevice, false, 0, 68, kAlignCentre, 0}, {kGreySectionDevice, true, 0, 12, kAlignLeft, 12},
      {kGreySectionMacro, true, 0, 124, kAlignRight, -12}, {kGreySectionDevice, false, 2, 12, kAlignLeft, 12},
      {kGreySectionMacro, false, 2, 124, kAlignRight, -12}, {kGreySectionHome, true, 0, 12, kAlignRight, -12},
  };
  for (const Case& k : cases) {
    GreyUiRun c;
    StartRich(c);
    CGreyUserInterface& ui = c.Ui();
    ui.SetSection(k.section);
    ui.SetBoxMark(CGreyUserInterface::kBoxMove, k.move);
    ui.SetAddStep(k.addStep);
    BoxTexts t;
    AnswerRecorder spy;
    ui.OpenMessageBox(nullptr, 2, 18, t.lines, t.positions, &t.answer, nullptr, &spy, 0, 219, 120, 170);
    const std::string what = "section " + std::to_string(k.section) + " move " + std::to_string(k.move) +
                             " add " + std::to_string(k.addStep);
    ASSERT_TRUE(ui.IsBoxOpen()) << what;
    EXPECT_EQ(ui.GetBoxLine(1)->GetAlignment(), k.alignment) << what;
    EXPECT_EQ(ui.GetBoxLine(1)->GetTextOffset(), k.offset) << what;
    EXPECT_EQ(ui.GetBoxLine(1)->GetTop(), 77 + 45) << what;
    EXPECT_EQ(ui.GetBoxLine(1)->GetWidth(), 240) << what;
    EXPECT_EQ(ui.GetBoxButton(0)->GetLeft(), k.x) << what;
    EXPECT_EQ(ui.GetBoxButton(0)->GetTop(), 77 + 170) << what;
    EXPECT_EQ(TextOf(ui.GetBoxButton(0)->GetText(0)), "Cancel");
    // The answer is narrow beside Cancel only while moving, else wide from x 6.
    EXPECT_EQ(ui.GetBoxButton(1)->GetLeft(), k.move ? k.x : 6) << what;
    EXPECT_EQ(ui.GetBoxButton(1)->GetWidth(), k.move ? 105 : 228) << what;
    EXPECT_EQ(ui.GetBoxButton(1)->GetImage(0)->GetWidth(), k.move ? 105 : 228) << what;
    EXPECT_EQ(ui.GetBoxButton(2), nullptr);
  }
}

TEST(GreyUiBoxes, ASecondAnswerSitsBelowAndMinusHundredHidesAButton) {
  GreyUiRun c;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  BoxTexts t;
  AnswerRecorder spy;
  // A box lower down over the striped panel, the third button at 2 x 135 - 175 = 95.
  ui.OpenMessageBox(nullptr, 2, 18, t.lines, t.positions, &t.answer, &t.second, &spy, 10, 200, 135, 175);
  EXPECT_EQ(ui.GetBoxFrame()->GetTop(), 87);
  EXPECT_EQ(ui.GetBoxFrame()->GetHeight(), 200);
  EXPECT_TRUE(ui.GetStripedPanel()->IsShown());
  EXPECT_EQ(ui.GetBoxButton(2)->GetLeft(), 6);
  EXPECT_EQ(ui.GetBoxButton(2)->GetTop(), 87 + 95);
  EXPECT_EQ(ui.GetBoxButton(2)->GetTag(), 6u);
  ui.CloseMessageBox(2);
  EXPECT_EQ(spy.answers, std::vector<int>{2});
  EXPECT_FALSE(ui.GetStripedPanel()->IsShown());

  // "Not enough memory": no visible button.
  CTextString* lines[2] = {&t.one, &t.two};
  ui.ShowMessageBox(nullptr, 2, 18, lines, t.positions, nullptr, &spy, 0, 219, -100, -100);
  ASSERT_NE(ui.GetBoxButton(0), nullptr);
  CScreenRect rect = ui.GetBoxButton(0)->GetRect();
  EXPECT_FALSE(CWidget::ClipToAncestors(ui.GetBoxButton(0), &rect));
  EXPECT_EQ(ui.GetBoxButton(1), nullptr);
  EXPECT_FALSE(ui.GetStripedPanel()->IsShown());
}

TEST(GreyUiBoxes, TheAnswerReachesTheOpenerAsKindFifteenAndASecondBoxWaitsForTheClose) {
  GreyUiRun c;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  BoxTexts t;
  AnswerRecorder first;
  AnswerRecorder second;
  ui.ShowMessageBox(nullptr, 2, 18, t.lines, t.positions, &t.answer, &first, 0, 219, 120, 170);
  CFrameWidget* frame = ui.GetBoxFrame();
  // Opened while one is open: nothing, and its answer never comes.
  ui.ShowMessageBox(nullptr, 1, 18, t.lines, t.positions, &t.second, &second, 0, 219, 120, 170);
  EXPECT_EQ(ui.GetBoxFrame(), frame);
  EXPECT_EQ(TextOf(ui.GetBoxButton(1)->GetText(0)), "Go");
  // The page buttons are off while a box is open.
  EXPECT_EQ(ui.GetStatusArea().GetPageCounter()->GetParent(), nullptr);

  // The opener may open the next box from its answer: that box stays.
  first.hook = [&]() { ui.ShowMessageBox(nullptr, 1, 18, t.lines, t.positions, &t.second, &second, 0, 219, 120, 170); };
  ui.CloseMessageBox(1);
  EXPECT_EQ(first.answers, std::vector<int>{1});
  ASSERT_TRUE(ui.IsBoxOpen());
  ASSERT_NE(ui.GetBoxButton(1), nullptr);
  EXPECT_EQ(TextOf(ui.GetBoxButton(1)->GetText(0)), "Other");
  EXPECT_TRUE(ui.GetBoxFrame()->IsShown());
  ui.CloseMessageBox(0);
  EXPECT_EQ(second.answers, std::vector<int>{0});
  EXPECT_FALSE(ui.IsBoxOpen());
  EXPECT_EQ(ui.GetBoxFrame(), nullptr);
  // With no box open a close does nothing.
  ui.CloseMessageBox(1);
  EXPECT_EQ(second.answers, std::vector<int>{0});
  // The page counter is back.
  EXPECT_NE(ui.GetStatusArea().GetPageCounter()->GetParent(), nullptr);
}

TEST(GreyUiBoxes, TheChoiceBoxGreysDisabledChoicesAndLeavesThemInert) {
  GreyUiRun c;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  CTextString a("First"), b("Second"), d("Third");
  ui.OpenChoiceBox(&a, true, &b, false, &d, true);
  ASSERT_TRUE(ui.IsBoxOpen());
  EXPECT_EQ(ui.GetAnswerHandler(), &ui);
  EXPECT_EQ(ui.GetBoxFrame()->GetTop(), 77);
  EXPECT_EQ(ui.GetBoxFrame()->GetHeight(), 219);
  CStateButton* cancel = ui.GetBoxButton(0);
  EXPECT_EQ(cancel->GetLeft(), 68);
  EXPECT_EQ(cancel->GetTop(), 77 + 170);
  EXPECT_EQ(cancel->GetTag(), 4u);
  CStateButton* off = ui.GetBoxButton(2);
  EXPECT_EQ(off->GetState(), 0);
  EXPECT_FALSE(off->IsEnabled());
  EXPECT_EQ(off->GetColor(0, 3), 1);
  CBitmap panel5("Panel5");
  EXPECT_EQ(off->GetImage(0)->GetWidth(), panel5.GetWidth());
  EXPECT_EQ(off->GetTag(), 6u);
  // Tapping the greyed choice sends nothing and leaves the box open.
  c.run.host.Tap(120, 77 + 80 + 19);
  EXPECT_TRUE(ui.IsBoxOpen());
  EXPECT_FALSE(off->IsSelected());
  CStateButton* on = ui.GetBoxButton(3);
  EXPECT_EQ(on->GetState(), 1);
  EXPECT_TRUE(on->IsEnabled());
  EXPECT_EQ(on->GetTop(), 77 + 120);
  EXPECT_EQ(on->GetColor(0, 3), 0);
  EXPECT_EQ(on->GetColor(1, 3), 3);
}

TEST(GreyUiBoxes, TheTextEditorKeepsItsKeyboardForTheAnswerAndRestoresTheLabels) {
  GreyUiRun c;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  CTextString left("Menu");
  ui.SetKeyLabel(true, &left, nullptr);
  CTextString name("TV");
  AnswerRecorder spy;
  std::string typed;
  spy.hook = [&]() {
    ASSERT_NE(ui.GetAnsweredKeyboard(), nullptr);
    typed = TextOf(ui.GetAnsweredKeyboard()->GetEditField()->GetFieldText());
  };
  ui.OpenTextEditor(&spy, &name, nullptr, kAlignLeft, 5, 86, 28, nullptr);
  ASSERT_TRUE(ui.IsTextEditorOpen());
  // The keyboard labels the soft keys itself ("SHIFT").
  EXPECT_NE(ui.GetKeyLabel(true), &left);
  ASSERT_NE(ui.GetKeyboard(), nullptr);
  EXPECT_EQ(ui.GetKeyboard()->GetTop(), 77 + 181 - CKeyboard::GetTotalHeight() + 38);
  EXPECT_EQ(ui.GetBoxButton(0)->GetLeft(), 10);
  EXPECT_EQ(ui.GetBoxButton(0)->GetTop(), 77 + 181);
  EXPECT_EQ(ui.GetBoxButton(1)->GetLeft(), 125);
  EXPECT_EQ(TextOf(ui.GetBoxButton(1)->GetText(0)), "Enter");
  EXPECT_EQ(ui.GetBoxButton(1)->GetTag(), 5u);
  ui.CloseMessageBox(1);
  EXPECT_EQ(spy.answers, std::vector<int>{1});
  EXPECT_EQ(typed, "TV");
  EXPECT_FALSE(ui.IsTextEditorOpen());
  EXPECT_EQ(ui.GetKeyboard(), nullptr);
  EXPECT_EQ(ui.GetAnsweredKeyboard(), nullptr);
  EXPECT_EQ(ui.GetKeyLabel(true), &left);
}

// The label editor's field is the full-width line: 240 x 38 at y 7 of the box (LCD y 84..121), dark
// grey around a white 86 x 28 text area centred in it at (77,89), with a 3 x 28 black cursor that
// blinks with the keyboard's 200 ms timer. Checked on the LCD's pixels.
TEST(GreyUiBoxes, TheTextEditorIsTheFullWidthLineWithABlinkingCursor) {
  GreyUiRun c;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  CTextString name("TV");
  AnswerRecorder spy;
  ui.OpenTextEditor(&spy, &name, c.run.System().GetFont(1), kAlignLeft, 5, 86, 28, nullptr);
  ASSERT_TRUE(ui.IsTextEditorOpen());
  const EmuBitmap& lcd = *c.run.host.FrameBuffer();
  const uint32_t kDarkGrey = 0x555555u, kWhitePixel = 0xFFFFFFu;
  // The line's dark-grey band around the text area, edge to edge.
  for (const auto& p : std::vector<std::pair<int, int>>{{0, 84}, {239, 84}, {0, 121}, {239, 121}, {76, 100}, {163, 100},
                                                        {120, 88}, {120, 117}}) {
    EXPECT_EQ(lcd.Pixel(p.first, p.second), kDarkGrey) << p.first << "," << p.second;
  }
  EXPECT_EQ(lcd.Pixel(77, 89), kWhitePixel);
  EXPECT_EQ(lcd.Pixel(162, 116), kWhitePixel);
  EXPECT_EQ(lcd.Pixel(120, 83), kWhitePixel) << "the box's white above the line";
  // Two phases of the blink differ in one 3 x 28 black block inside the text area.
  auto area = [&]() {
    std::vector<uint32_t> pixels;
    for (int y = 89; y <= 116; ++y) {
      for (int x = 77; x <= 162; ++x) pixels.push_back(lcd.Pixel(x, y));
    }
    return pixels;
  };
  std::vector<std::vector<uint32_t>> phases{area()};
  for (int tick = 0; tick < 2; ++tick) {
    c.run.host.Advance(200);
    phases.push_back(area());
  }
  EXPECT_EQ(phases[0], phases[2]) << "the cursor comes back";
  int left = 1000, right = -1, top = 1000, bottom = -1, changed = 0;
  for (size_t i = 0; i < phases[0].size(); ++i) {
    if (phases[0][i] == phases[1][i]) continue;
    ++changed;
    const int x = 77 + static_cast<int>(i % 86), y = 89 + static_cast<int>(i / 86);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    const uint32_t shown = phases[0][i] == kWhitePixel ? phases[1][i] : phases[0][i];
    EXPECT_EQ(shown, 0u) << "the cursor is black at " << x << "," << y;
  }
  EXPECT_EQ(changed, 3 * 28);
  EXPECT_EQ(right - left, 2);
  EXPECT_EQ(top, 89);
  EXPECT_EQ(bottom, 116);
  EXPECT_GT(left, 77 + 5) << "after the text";
  ui.CloseMessageBox(0);
}

TEST(GreyUiBoxes, AWizardBoxKeepsItsWidgetsUntilTheWizardFreesThem) {
  GreyUiRun c;
  c.parts.withWizard = true;
  StartRich(c);
  CGreyUserInterface& ui = c.Ui();
  ui.SetMode(BuildTraits::kModeBrand);
  ASSERT_NE(c.parts.wizard, nullptr);
  c.parts.wizard->boxOpen = true;
  auto* line = new CTextString("Choose");
  CTextString* lines[1] = {line};
  const int16_t positions[1] = {10};
  AnswerRecorder spy;
  ui.ShowMessageBox(nullptr, 1, 18, lines, positions, nullptr, &spy, 0, 219, 120, 170);
  // The wizard's pages build their own buttons.
  EXPECT_EQ(ui.GetBoxButton(0), nullptr);
  ui.CloseMessageBox(0);
  EXPECT_EQ(spy.answers, std::vector<int>{0});
  ASSERT_NE(ui.GetBoxFrame(), nullptr);
  ASSERT_NE(ui.GetBoxLine(0), nullptr);
  ui.FreeBoxWidgets(1, 0);
  EXPECT_EQ(ui.GetBoxFrame(), nullptr);
  EXPECT_EQ(ui.GetBoxLine(0), nullptr);
}

}  // namespace
}  // namespace kestro::test
