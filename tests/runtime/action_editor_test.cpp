// The action editor: rows, scrolling by the soft keys, selection, moving, deleting, delays and
// their repeat on the virtual clock, the timer view, and a picture of the editor.

#include <gtest/gtest.h>

#include <memory>

#include "firmware/support/png_writer.h"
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
  CActionList::ShowEditor(list.get(), fw.root, true, false, 0);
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
  ASSERT_NE(CActionList::GetEditorButton(7)->GetParent(), nullptr);
  EXPECT_EQ(CActionList::GetEditorButton(7)->GetParent()->GetTop(), CActionList::GetEditorRoot()->GetTop() + 58 - 12)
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
  EXPECT_TRUE(CActionList::GetEditorButton(9)->IsSelected()) << "MON set";
  EXPECT_FALSE(CActionList::GetEditorButton(10)->IsSelected()) << "TUE clear";
  EXPECT_FALSE(CActionList::GetEditorButton(5)->IsShown()) << "no \"Delay\" in the timer view";
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Delay - 0.1 sec"}));
  EXPECT_TRUE(list->TimerEntryHasActions());
  Press(10);  // TUE
  EXPECT_EQ(timer->GetSelectedDays(), 0x07);
  EXPECT_TRUE(CActionList::GetEditorButton(10)->IsSelected());
  CActionList::SwitchTimerEntry();
  EXPECT_EQ(list->GetTimerEntryMode(), 2);
  EXPECT_FALSE(timer->IsFirstSelected());
  EXPECT_TRUE(CActionList::GetEditorButton(15)->IsSelected()) << "SUN of STOP";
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
  EXPECT_EQ(fw.controller.labelCalls.back(), "all 0") << "the soft keys come back";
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
