// The action editor: rows, scrolling by the soft keys, selection, moving, deleting, delays and
// their repeat on the virtual clock, the timer view, each build's look (list frame, delay box, day
// buttons, button faces) on the frame buffer and the draw log, and a picture of the editor.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "firmware/support/png_writer.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/palette.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/actions.h"
#include "runtime/edit_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

class Editor : public EditFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Load(), 0);
    fw.root->Show(true);
    softKey7 = std::make_unique<CFrameWidget>(nullptr, 0, 0, 10, 10);
    softKey7->SetId(1);
    softKey8 = std::make_unique<CFrameWidget>(nullptr, 0, 0, 10, 10);
    softKey8->SetId(2);
  }
  void TearDown() override {
    CActionList::CloseEditor();
    list.reset();
  }
  void MakeList(std::initializer_list<uint32_t> delays, uint32_t jump = 0) {
    list = std::make_unique<CActionList>(0);
    for (uint32_t ms : delays) list->AddAction(new CDelayAction(ms), false);
    if (jump) list->SetJump(0, jump, &S());
    CTextString title("Macro");
    list->SetName(&title);
  }
  // Scrolling: soft keys 7 (up, id 1) and 8 (down, id 2) in colour; in grey the editor's own
  // scroll buttons, in the editor's parent at (4,0) and (4,296) while there is more to see.
  CWidget* Sender(int id) {
    if (id <= 2 && BuildTraits::kGrey) return CActionList::GetEditorButton(id);
    if (id == 1) return softKey7.get();
    if (id == 2) return softKey8.get();
    return CActionList::GetEditorButton(id);
  }
  bool ScrollOffered(int id) {
    if (BuildTraits::kGrey) {
      CWidget* button = CActionList::GetEditorButton(id);
      return button && button->GetParent() == fw.root && button->IsShown() && button->GetLeft() == 4 &&
             button->GetTop() == (id == 1 ? 0 : 296);
    }
    const FakeController::SoftKey& key = fw.controller.softKeys[id == 1 ? 7 : 8];
    return key.label == (id == 1 ? "up" : "down") && key.handler == list.get() &&
           key.value == static_cast<uint32_t>(id);
  }
  // A press (and release) of a control: the editor's own buttons tell the player, the soft keys
  // the edited list.
  void Press(int id, bool release = true) {
    CWidget* sender = Sender(id);
    CEventHandler* to = id <= 2 ? static_cast<CEventHandler*>(list.get()) : CActionList::GetPlayer();
    CFirmwareEvent::Send(new CButtonEvent(1, sender), to);
    if (release) CFirmwareEvent::Send(new CButtonEvent(0, sender), to);
  }
  void Release(int id) {
    CWidget* sender = Sender(id);
    CEventHandler* to = id <= 2 ? static_cast<CEventHandler*>(list.get()) : CActionList::GetPlayer();
    CFirmwareEvent::Send(new CButtonEvent(0, sender), to);
  }
  void TapRow(int row) {
    CFirmwareEvent::Send(new CWidgetPenEvent(5, 5, 1, CActionList::GetRowFrame(row)), CActionList::GetPlayer());
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int r = 0; r < CActionList::kEditorRows; ++r) {
      if (CActionList::IsRowShown(r)) rows.push_back(CActionList::GetRowText(r));
    }
    return rows;
  }
  bool Active(int id) { return CActionList::GetEditorButton(id)->GetState() == 1; }
  // The box that holds "-" and "+" (grey: around the white inner frame that holds them).
  CWidget* DelayBox() {
    CWidget* holder = CActionList::GetEditorButton(7)->GetParent();
    return BuildTraits::kGrey && holder ? holder->GetParent() : holder;
  }
  // The day button's picture as it is drawn now (grey), from the draw log of a repaint.
  std::string DayPicture(int day) {
    CStateButton* button = CActionList::GetEditorButton(9 + day);
    fw.host.ClearDrawLog();
    button->Invalidate();
    std::string drawn;
    for (const DrawRecord& r : fw.host.DrawLog()) {
      if (r.onScreen && r.image.rfind("Day", 0) == 0) drawn = r.image;
    }
    return drawn;
  }
  // Whether a day shows as set: colour by the button's selection, grey by its picture.
  bool DaySet(int day) {
    if (!BuildTraits::kGrey) return CActionList::GetEditorButton(9 + day)->IsSelected();
    return DayPicture(day) == "Day" + std::to_string(day) + "_1_2";
  }
  // The frame buffer at a point of the editor panel.
  uint32_t PanelPixel(int x, int y) {
    CWidget* panel = CActionList::GetEditorRoot();
    return fw.host.FrameBuffer()->Pixel(panel->GetLeft() + x, panel->GetTop() + y);
  }
  // Whether every pixel of the built-in image shows at a point of the editor panel.
  bool PanelShows(const char* image, int x, int y) {
    CBitmap bitmap(image);
    const EmuBitmap* pixels = bitmap.GetHandle();
    if (!pixels || pixels->Width() == 0) return false;
    for (int py = 0; py < pixels->Height(); ++py) {
      for (int px = 0; px < pixels->Width(); ++px) {
        if (PanelPixel(x + px, y + py) != pixels->Pixel(px, py)) return false;
      }
    }
    return true;
  }
  // The last image the draw log copied to the screen at a point of the editor panel.
  std::string DrawnAt(int x, int y) {
    CWidget* panel = CActionList::GetEditorRoot();
    std::string drawn;
    for (const DrawRecord& r : fw.host.DrawLog()) {
      if (r.onScreen && !r.fill && r.x == panel->GetLeft() + x && r.y == panel->GetTop() + y) drawn = r.image;
    }
    return drawn;
  }
  uint32_t SelectedDelay() {
    CAction* a = CActionList::GetSelectedAction();
    return a && a->GetKind() == kActionDelay ? static_cast<CDelayAction*>(a)->GetMilliseconds() : 0;
  }

  std::unique_ptr<CActionList> list;
  std::unique_ptr<CFrameWidget> softKey7, softKey8;
};

TEST_F(Editor, ReadOnlyListScrollsByTheSoftKeysAndTakesNoTaps) {
  MakeList({100, 200, 300, 400, 500, 600, 700, 800}, kJumpScrollDown);
  CActionList::ShowEditor(list.get(), fw.root, false, false, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Delay - 0.1 sec", "Delay - 0.2 sec", "Delay - 0.3 sec",
                                              "Delay - 0.4 sec", "Delay - 0.5 sec", "Delay - 0.6 sec"}));
  EXPECT_TRUE(ScrollOffered(2));
  EXPECT_FALSE(ScrollOffered(1));
  for (CWidget* w : {CActionList::GetEditorButton(3), CActionList::GetEditorButton(5)}) EXPECT_FALSE(w->IsShown());

  TapRow(0);
  EXPECT_EQ(CActionList::GetSelectedRow(), -1) << "read-only";
  Press(2);
  Press(2);
  EXPECT_EQ(CActionList::GetTopRow(), 2);
  EXPECT_EQ(Rows().front(), "Delay - 0.3 sec");
  EXPECT_EQ(Rows().back(), "Delay - 0.8 sec");
  EXPECT_TRUE(ScrollOffered(1));
  Press(2);
  EXPECT_EQ(Rows().back(), "GO: Scroll Down");
  EXPECT_FALSE(ScrollOffered(2)) << "nothing more below";
  Press(2);
  EXPECT_EQ(CActionList::GetTopRow(), 3);
}

// Colour: every 100 ms; grey: every 200 ms.
TEST_F(Editor, HeldScrollKeyRepeats) {
  const uint64_t period = BuildTraits::kGrey ? 200 : 100;
  std::initializer_list<uint32_t> many = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  MakeList(many);
  CActionList::ShowEditor(list.get(), fw.root, true, false, 0);
  Press(2, false);
  EXPECT_EQ(CActionList::GetTopRow(), 1);
  fw.host.Advance(period - 1);
  EXPECT_EQ(CActionList::GetTopRow(), 1);
  fw.host.Advance(1);
  EXPECT_EQ(CActionList::GetTopRow(), 2);
  fw.host.Advance(2 * period);
  EXPECT_EQ(CActionList::GetTopRow(), 4);
  Release(2);
  fw.host.Advance(1000);
  EXPECT_EQ(CActionList::GetTopRow(), 4);
  CActionList::CloseEditor();
  EXPECT_FALSE(ScrollOffered(1) || ScrollOffered(2)) << "closing takes the scrolling away";
}

TEST_F(Editor, SelectionMovesDeletesAndAddsDelays) {
  MakeList({100, 200, 501});
  ASSERT_TRUE(CActionList::ShowEditor(list.get(), fw.root, true, false, 0));
  EXPECT_FALSE(CActionList::ShowEditor(list.get(), fw.root, false, false, 0)) << "open: refused without refresh";
  EXPECT_EQ(Rows()[2], "Delay - 0.6 sec") << "501 ms counts as 0.6 s";
  EXPECT_FALSE(Active(6)) << "Delete without a selection";
  TapRow(1);
  EXPECT_EQ(fw.system->touchSounds, 1);
  EXPECT_EQ(SelectedDelay(), 200u);
  EXPECT_TRUE(Active(3) && Active(4) && Active(6));
  Press(3);  // Up
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Delay - 0.2 sec", "Delay - 0.1 sec", "Delay - 0.6 sec"}));
  EXPECT_EQ(CActionList::GetSelectedRow(), 0);
  EXPECT_FALSE(Active(3)) << "the first cannot move up";
  Press(4);
  Press(4);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Delay - 0.1 sec", "Delay - 0.6 sec", "Delay - 0.2 sec"}));
  EXPECT_FALSE(Active(4));
  Press(6);  // Delete the last: the row above is selected
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(CActionList::GetSelectedRow(), 1);
  EXPECT_EQ(SelectedDelay(), 501u);
  TapRow(1);
  EXPECT_EQ(CActionList::GetSelectedRow(), -1) << "a second touch deselects";
  Press(5);  // "Delay"
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_EQ(SelectedDelay(), 500u) << "the new delay is selected";
  EXPECT_EQ(Rows().back(), "Delay - 0.5 sec");
  Press(6);
  Press(6);
  Press(6);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(fw.controller.labelCalls.back(), "keys 101") << "an empty list gives key 1 back";
}

TEST_F(Editor, DeletingTheJumpRowRemovesTheJumpTarget) {
  MakeList({100, 200}, kJumpMouseMode);
  CActionList::ShowEditor(list.get(), fw.root, true, false, 0);
  EXPECT_EQ(Rows().back(), "GO: Mouse mode");
  TapRow(2);
  EXPECT_EQ(CActionList::GetSelectedAction(), CActionList::GetEndMarker());
  EXPECT_FALSE(Active(3)) << "the jump row does not move";
  Press(6);
  EXPECT_EQ(list->GetJumpPanel(), 0u);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(Editor, FullListCannotTakeAnotherDelay) {
  MakeList({});
  for (int i = 0; i < 255; ++i) list->AddAction(new CDelayAction(100), false);
  CActionList::ShowEditor(list.get(), fw.root, true, false, -1);
  EXPECT_EQ(CActionList::GetTopRow(), 250) << "-1 shows the last page";
  EXPECT_FALSE(Active(5));
  Press(5);
  EXPECT_EQ(list->GetCount(), 255);
}

TEST_F(Editor, HeldPlusStepsFasterAndStopsAtTheTop) {
  MakeList({99700, 100});
  CActionList::ShowEditor(list.get(), fw.root, true, false, 0);
  TapRow(0);
  ASSERT_NE(DelayBox(), nullptr);
  EXPECT_EQ(DelayBox()->GetParent(), CActionList::GetEditorRoot());
  EXPECT_EQ(DelayBox()->GetTop(), CActionList::GetEditorRoot()->GetTop() + 58 - 12)
      << "the delay box sits over the selected row";
  Press(7, false);
  EXPECT_EQ(SelectedDelay(), 99800u);
  fw.host.Advance(500);
  EXPECT_EQ(SelectedDelay(), 99900u);
  EXPECT_FALSE(Active(7)) << "\"+\" inactive at the top";
  fw.host.Advance(2000);
  EXPECT_EQ(SelectedDelay(), 99900u);
  Release(7);

  // The repeat: 500, 400, 320, 256 ms ... on the virtual clock.
  TapRow(1);
  Press(7, false);
  EXPECT_EQ(SelectedDelay(), 200u);
  for (auto [wait, expected] : {std::pair<uint32_t, uint32_t>{499, 200}, {1, 300}, {399, 300}, {1, 400}, {320, 500}, {256, 600}, {204, 700}}) {
    fw.host.Advance(wait);
    EXPECT_EQ(SelectedDelay(), expected) << wait;
  }
  Release(7);
  fw.host.Advance(1000);
  EXPECT_EQ(SelectedDelay(), 700u);
  Press(8);
  EXPECT_EQ(SelectedDelay(), 600u);
}

TEST_F(Editor, TimerListOpensInTimerEntryMode) {
  list = std::make_unique<CActionList>(0);
  auto* timer = new CTimerAction(0);
  timer->SetSelectedDays(0x05);  // Monday and Wednesday
  timer->SetSelectedMinutes(480);
  timer->SetSelectedAction(new CDelayAction(100));
  timer->SelectEntry(false);
  timer->SetSelectedDays(0x40);
  timer->SetSelectedMinutes(1200);
  timer->SetSelectedAction(nullptr);
  timer->SelectEntry(true);
  list->AddAction(timer, false);
  CActionList::ShowEditor(list.get(), fw.root, true, false, 0);
  EXPECT_EQ(list->GetTimerEntryMode(), 1);
  EXPECT_TRUE(CActionList::GetEditorButton(9)->IsShown());
  EXPECT_TRUE(DaySet(0)) << "MON set";
  EXPECT_FALSE(DaySet(1)) << "TUE clear";
  EXPECT_FALSE(CActionList::GetEditorButton(5)->IsShown()) << "no \"Delay\" in the timer view";
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Delay - 0.1 sec"}));
  EXPECT_TRUE(list->TimerEntryHasActions());
  Press(10);  // TUE
  EXPECT_EQ(timer->GetSelectedDays(), 0x07);
  EXPECT_TRUE(DaySet(1));
  CActionList::SwitchTimerEntry();
  EXPECT_EQ(list->GetTimerEntryMode(), 2);
  EXPECT_FALSE(timer->IsFirstSelected());
  EXPECT_TRUE(DaySet(6)) << "SUN of STOP";
  EXPECT_FALSE(DaySet(0)) << "MON of START is not shown";
  EXPECT_TRUE(Rows().empty()) << "STOP has no action";
  EXPECT_FALSE(list->TimerEntryHasActions());
  CActionList::SwitchTimerEntry();
  EXPECT_TRUE(list->ClearTimerEntryActions());
  EXPECT_EQ(timer->GetSelectedAction(), nullptr);

  // The minute spinner: selected through a select event, its value becomes the entry's minute.
  CSpinner* spinner = nullptr;
  for (CWidget* w = CActionList::GetEditorRoot()->GetFirstChild(); w; w = w->GetNextSibling()) {
    if (auto* s = dynamic_cast<CSpinner*>(w)) spinner = s;
  }
  ASSERT_NE(spinner, nullptr);
  EXPECT_EQ(spinner->GetValue(), 480);
  CFirmwareEvent::Send(new CSelectEvent(spinner, 1), CActionList::GetPlayer());
  EXPECT_TRUE(CActionList::HasSelectedWidget());
  EXPECT_TRUE(spinner->IsSelected());
  spinner->SetValue(495, false);
  CFirmwareEvent::Send(new CValueEvent(spinner), CActionList::GetPlayer());
  EXPECT_EQ(timer->GetSelectedMinutes(), 495);
  CFirmwareEvent::Send(new CSelectEvent(spinner, 0), CActionList::GetPlayer());
  EXPECT_FALSE(CActionList::HasSelectedWidget());
  EXPECT_FALSE(spinner->IsSelected());
  // Colour: every soft key's label back; grey: the two labels of keys 0 and 1.
  EXPECT_EQ(fw.controller.labelCalls.back(), BuildTraits::kGrey ? "keys 011" : "all 0") << "the soft keys come back";
}

TEST_F(Editor, PlayingMarksTheStepAndRestsOnTheJumpRow) {
  MakeList({100, 100}, kJumpScrollUp);
  CActionList::ShowEditor(list.get(), fw.root, false, false, 0);
  ASSERT_TRUE(list->Play(false));
  fw.host.Advance(5000);
  EXPECT_FALSE(CActionList::IsPlaying());
  EXPECT_EQ(Rows().back(), "GO: Scroll Up");
  // The marked row: palette colour 243 in colour; black with white text in grey.
  auto* marked = static_cast<CFrameWidget*>(CActionList::GetRowFrame(2));
  EXPECT_EQ(marked->GetColor(0), BuildTraits::kGrey ? 0 : 243) << "the mark rests on the jump row";
  EXPECT_EQ(marked->GetColor(3), BuildTraits::kGrey ? 3 : 0);
}

// Where the play mark is left: at the end of a list on its jump row, or nowhere without one; the
// controller's stop afterwards clears a mark on a scrolling jump row in the grey build only.
TEST_F(Editor, PlayMarkAfterTheEndAndAfterTheControllersStop) {
  struct Case {
    uint32_t jump;
    int markedAtEnd;     // row, or -1
    int markedAfterStop;
  };
  const int scrollRow = BuildTraits::kGrey ? -1 : 2;
  const Case cases[] = {{0, -1, -1}, {kJumpScrollDown, 2, scrollRow}, {kJumpScrollUp, 2, scrollRow}, {kJumpMouseMode, 2, 2}};
  auto marked = [] {
    for (int r = 0; r < CActionList::kEditorRows; ++r) {
      auto* row = static_cast<CFrameWidget*>(CActionList::GetRowFrame(r));
      if (CActionList::IsRowShown(r) && row->GetColor(0) == (BuildTraits::kGrey ? 0 : 243)) return r;
    }
    return -1;
  };
  for (const Case& c : cases) {
    MakeList({100, 100}, c.jump);
    CActionList::ShowEditor(list.get(), fw.root, false, false, 0);
    ASSERT_TRUE(list->Play(false));
    fw.host.Advance(150);
    EXPECT_EQ(marked(), 1) << "the second step " << std::hex << c.jump;
    fw.host.Advance(5000);
    ASSERT_FALSE(CActionList::IsPlaying());
    EXPECT_EQ(marked(), c.markedAtEnd) << std::hex << c.jump;
    CActionList::Stop(false);
    EXPECT_EQ(marked(), c.markedAfterStop) << std::hex << c.jump;
    CActionList::CloseEditor();
  }
}

#if KESTRO_FIRMWARE_GREY

uint32_t Grey(int value) { return kGreyLevelColours[static_cast<size_t>(value & 3)]; }

struct PanelPoint {
  int x, y, value;  // a point of the editor panel and its grey value
  const char* what;
};

// The list frame: four corner pictures and four black edges two pixels wide. On a read-only list
// of two actions the edit bar and the rows leave the bottom corners and edge bare.
TEST_F(Editor, GreyListFrameHasCornerPicturesAndBlackEdges) {
  MakeList({100, 200});
  CActionList::ShowEditor(list.get(), fw.root, false, false, 0);
  EXPECT_TRUE(PanelShows("FrameBotLeft", 24, 192));
  EXPECT_TRUE(PanelShows("FrameBotRight", 212, 192));
  const PanelPoint points[] = {
      {214, 120, 0, "right edge"},      {215, 120, 0, "right edge"},     {216, 120, 3, "right of it"},
      {213, 120, 3, "left of it"},      {24, 50, 0, "left edge"},        {25, 50, 0, "left edge"},
      {26, 50, 3, "right of it"},       {26, 120, 3, "no colour bar"},   {100, 194, 0, "bottom edge"},
      {100, 195, 0, "bottom edge"},     {100, 196, 3, "below it"},       {100, 193, 3, "above it"},
      {214, 191, 0, "right edge's end"}, {214, 46, 0, "right edge below the title"},
  };
  for (const PanelPoint& p : points) EXPECT_EQ(PanelPixel(p.x, p.y), Grey(p.value)) << p.what << " " << p.x << "," << p.y;
}

// The delay box: light grey at x 148 around a white inner frame with "-" and "+"; the edit-bar and
// delay buttons show their first image while inactive (pressing changes nothing) and the second and
// third while active.
TEST_F(Editor, GreyDelayBoxAndButtonFaces) {
  MakeList({100, 200});
  fw.host.ClearDrawLog();
  CActionList::ShowEditor(list.get(), fw.root, true, false, 0);
  EXPECT_EQ(DrawnAt(4, 175), "Button2b2") << "Delay active";
  EXPECT_EQ(DrawnAt(80, 175), "Down00");
  EXPECT_EQ(DrawnAt(118, 175), "Up00");
  EXPECT_EQ(DrawnAt(156, 175), "Button2b0") << "Delete without a selection";

  fw.host.ClearDrawLog();
  TapRow(1);  // 200 ms, the last action: its row's top is 79
  EXPECT_EQ(DrawnAt(118, 175), "Up02");
  EXPECT_EQ(DrawnAt(156, 175), "Button2b2");
  EXPECT_EQ(DrawnAt(152, 70), "Button02") << "\"-\" active";
  EXPECT_EQ(DrawnAt(190, 70), "Button02") << "\"+\" active";
  const PanelPoint points[] = {
      {148, 67, 2, "box corner"},  {231, 110, 2, "box corner"}, {149, 90, 2, "box border"},
      {150, 69, 3, "inner frame"}, {229, 108, 3, "inner frame"}, {151, 90, 3, "inner frame"},
      {147, 85, 0, "the selected row beside the box"}, {232, 85, 3, "right of the box"},
  };
  for (const PanelPoint& p : points) EXPECT_EQ(PanelPixel(p.x, p.y), Grey(p.value)) << p.what << " " << p.x << "," << p.y;

  fw.host.ClearDrawLog();
  TapRow(0);  // 100 ms: "-" inactive, the box over row 0 (top 58)
  EXPECT_EQ(DrawnAt(152, 49), "Button00");
  EXPECT_EQ(DrawnAt(190, 49), "Button02");
  CStateButton* minus = CActionList::GetEditorButton(8);
  CStateButton* plus = CActionList::GetEditorButton(7);
  ASSERT_EQ(minus->GetState(), 0);
  EXPECT_EQ(minus->GetColor(1, 0), 0);
  EXPECT_EQ(minus->GetColor(1, 3), minus->GetColor(0, 3)) << "the pressed slot keeps the released text";
  fw.host.ClearDrawLog();
  minus->SetSelected(true, false);
  plus->SetSelected(true, false);
  EXPECT_EQ(DrawnAt(152, 49), "Button00") << "an inactive button does not change when pressed";
  EXPECT_EQ(DrawnAt(190, 49), "Button03");
  minus->SetSelected(false, false);
  plus->SetSelected(false, false);
}

// Day buttons: a plain face ("Button12", "Button13" pressed) with the day's picture at (15,7),
// "Day<i>_<set>_2"; after a toggle the released picture is the new state's, the pressed the old one's.
TEST_F(Editor, GreyDayButtonsShowTheDayAsAPicture) {
  list = std::make_unique<CActionList>(0);
  auto* timer = new CTimerAction(0);
  timer->SetSelectedDays(0x85);  // Monday, Wednesday and the weekly flag
  list->AddAction(timer, false);
  fw.host.ClearDrawLog();
  CActionList::ShowEditor(list.get(), fw.root, true, false, 0);
  for (int i = 0; i < 8; ++i) {
    int x = 4 + 59 * (i % 4), y = i < 4 ? 133 : 175;
    bool set = (0x85 >> i) & 1;
    EXPECT_EQ(DrawnAt(x, y), "Button12") << i;
    EXPECT_EQ(DrawnAt(x + 15, y + 7), "Day" + std::to_string(i) + (set ? "_1_2" : "_0_2")) << i;
  }
  CStateButton* tuesday = CActionList::GetEditorButton(10);
  auto pressedPicture = [&]() {
    tuesday->SetSelected(true, false);
    std::string picture = DayPicture(1);
    std::string face = DrawnAt(63, 133);
    tuesday->SetSelected(false, false);
    return face + " " + picture;
  };
  Press(10);
  EXPECT_EQ(timer->GetSelectedDays(), 0x87);
  EXPECT_EQ(DayPicture(1), "Day1_1_2");
  EXPECT_EQ(pressedPicture(), "Button13 Day1_0_3");
  EXPECT_TRUE(WritePng(*fw.host.FrameBuffer(), std::string(KESTRO_BINARY_DIR) + "/tests/runtime/action_editor_timer_grey.png", 2));
  Press(10);
  EXPECT_EQ(timer->GetSelectedDays(), 0x85);
  EXPECT_EQ(DayPicture(1), "Day1_0_2");
  EXPECT_EQ(pressedPicture(), "Button13 Day1_1_3");

  CActionList::CloseEditor();
  CActionList::ShowEditor(list.get(), fw.root, false, false, 0);
  EXPECT_EQ(DayPicture(1), "Day1_0_2");
  EXPECT_FALSE(tuesday->IsEnabled()) << "read-only: the days take no pen";
}

#else

// The colour look: two bars of colour 243, the delay box picture at the right edge, labelled days,
// and the inactive face drawn from the third image.
TEST_F(Editor, ColourListBarsDelayPictureAndDayLabels) {
  MakeList({100, 200});
  fw.host.ClearDrawLog();
  CActionList::ShowEditor(list.get(), fw.root, true, false, 0);
  for (auto [x, colour] : {std::pair<int, uint8_t>{25, 243}, {27, 243}, {28, 215}, {212, 243}, {214, 243}, {215, 215}}) {
    EXPECT_EQ(PanelPixel(x, 50), DevicePaletteColour(colour)) << x;
  }
  EXPECT_EQ(DrawnAt(156, 175), "Button2b3") << "Delete without a selection";
  EXPECT_EQ(DrawnAt(4, 175), "Button2b0");
  fw.host.ClearDrawLog();
  TapRow(1);
  CBitmap box("DelayButtonBox");
  ASSERT_GT(box.GetWidth(), 0);
  EXPECT_EQ(DrawnAt(239 - box.GetWidth(), 79 - 12), "DelayButtonBox");
  EXPECT_EQ(DrawnAt(156, 175), "Button2b0");
  const char* const days[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN", "WKL"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Narrow(CActionList::GetEditorButton(9 + i)->GetText(0)), days[i]);
}

#endif  // KESTRO_FIRMWARE_GREY

TEST_F(Editor, Picture) {
  MakeList({100, 501, 2000});
  CTextString name("POWER");
  std::vector<uint8_t> code = {0, 0, 0, 0x6D, 0, 1, 0, 0, 0, 0x10, 0, 0x20};
  list->AddAction(new CIRCodeAction(code, CopyTextString(&name), 0, 0, 0, 0, 0), false);
  list->AddAction(new CBeepAction(0x32000064), false);
  CActionList::ShowEditor(list.get(), fw.root, true, false, 0);
  TapRow(1);
  std::vector<std::string> rows = Rows();
  EXPECT_EQ(rows[3], "IR: POWER");
  EXPECT_EQ(rows[4], "Beep");
  // Each build's program writes a picture of its own (the two run side by side).
  std::string path = std::string(KESTRO_BINARY_DIR) + "/tests/runtime/action_editor" +
                     (BuildTraits::kGrey ? "_grey" : "") + ".png";
  EXPECT_TRUE(WritePng(*fw.host.FrameBuffer(), path, 2));
}

}  // namespace
}  // namespace kestro::test
