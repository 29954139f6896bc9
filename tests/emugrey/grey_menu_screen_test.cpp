// The grey device and macro menus: placement by type, the drop-down, scrolling by the arrows with
// the slide, the events to the listener, removal, the separator line and MOVE mode.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "emugrey/grey_screens_support.h"
#include "kestro/emugrey/grey_menu_screen.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/framed_box.h"
#include "kestro/firmware/widgets/state_button.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

struct GreyMenu : ::testing::Test {
  void SetUp() override {
    listener.hook = [this](CFirmwareEvent* event) {
      if (event->GetKind() == BuildTraits::kKindMenu) values.push_back(static_cast<CMenuEvent*>(event)->GetValue());
    };
  }
  std::unique_ptr<CGreyMenuScreen> Make(int type, int count, bool persistent = false) {
    auto menu = std::make_unique<CGreyMenuScreen>(grey.Root(), type, !persistent, persistent);
    menu->SetListener(&listener);
    for (int i = 0; i < count; ++i) menu->AddDevice(grey.MakeDevice("Dev" + std::to_string(i)));
    return menu;
  }
  static void Drop(CGreyMenuScreen& menu) {
    menu.Open();
    menu.Show();
  }
  // The screen y of each shown device button, in list order, and -1 for one not attached.
  static std::vector<int> ShownTops(const CGreyMenuScreen& menu) {
    std::vector<int> tops;
    for (int i = 0; i < menu.GetCount(); ++i) {
      const CStateButton* button = menu.GetButton(i);
      tops.push_back(button->GetParent() ? button->GetTop() : -1);
    }
    return tops;
  }
  uint32_t Handle(int index) const { return grey.devices[static_cast<size_t>(index)]->GetRecordOffset(); }

  GreyScreensRun grey;
  RecordingHandler listener;
  std::vector<uint32_t> values;
};

TEST_F(GreyMenu, PlacementFollowsTheType) {
  struct Case {
    int type, x;
  };
  for (const Case c : {Case{1, 146}, Case{2, 0}, Case{0, 73}}) {
    auto menu = Make(c.type, 3);
    Drop(*menu);
    EXPECT_EQ(menu->GetHeader()->GetLeft(), c.x) << c.type;
    EXPECT_EQ(menu->GetBox()->GetLeft(), c.x) << c.type;
    EXPECT_EQ(menu->GetButton(0)->GetLeft(), c.x + 4) << c.type;
    menu->Close();
  }
}

TEST_F(GreyMenu, ThreeDevicesDropDownUnderTheHeaderWithoutArrows) {
  auto menu = Make(1, 3);
  Drop(*menu);
  EXPECT_TRUE(menu->IsDropped());
  EXPECT_EQ(values, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(menu->GetHeader()->GetTop(), 0);
  EXPECT_EQ(menu->GetBox()->GetTop(), -40);
  EXPECT_EQ(menu->GetBox()->GetBottom(), 187);
  EXPECT_EQ(ShownTops(*menu), (std::vector<int>{77, 113, 149}));
  EXPECT_EQ(menu->GetButton(0)->GetLeft(), 150);
  EXPECT_EQ(menu->GetUpArrow()->GetParent(), nullptr);
  EXPECT_EQ(menu->GetDownArrow()->GetParent(), nullptr);
  // The box's framed bottom and the screen below it.
  EXPECT_EQ(GreyAt(147, 187), 1);
  EXPECT_EQ(GreyAt(200, 190), 3);
  // The name bar is black with the current device's name in white.
  EXPECT_EQ(GreyAt(150, 37), 0);
  EXPECT_EQ(GreyAt(235, 64), 0);
}

TEST_F(GreyMenu, EightDevicesShowSixAndOnePressScrollsTheRestWithTheSlide) {
  auto menu = Make(1, 8);
  Drop(*menu);
  EXPECT_EQ(ShownTops(*menu), (std::vector<int>{77, 113, 149, 185, 221, 257, -1, -1}));
  EXPECT_EQ(menu->GetUpArrow()->GetParent(), nullptr);
  ASSERT_EQ(menu->GetDownArrow()->GetParent(), grey.Root());
  EXPECT_EQ(menu->GetDownArrow()->GetLeft(), 194);
  EXPECT_EQ(menu->GetDownArrow()->GetTop(), 296);

  grey.run.host.ClearDrawLog();
  SendButton(menu.get(), menu->GetDownArrow(), true);
  EXPECT_EQ(menu->GetFirstShown(), 2);
  EXPECT_EQ(ShownTops(*menu), (std::vector<int>{-1, -1, 77, 113, 149, 185, 221, 257}));
  // Two rows (72 pixels) slide in ten rows a step, then the last window.
  EXPECT_EQ(CopiesTo(grey.run.host, 150, 68), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 72}));
  // The down arrow went (and with it the repeat), the up arrow came.
  EXPECT_EQ(menu->GetDownArrow()->GetParent(), nullptr);
  EXPECT_FALSE(menu->IsDownRepeating());
  EXPECT_EQ(menu->GetRepeatTimer()->GetPeriod(), 0u);
  ASSERT_EQ(menu->GetUpArrow()->GetParent(), grey.Root());
  EXPECT_EQ(menu->GetUpArrow()->GetLeft(), 194);
  EXPECT_EQ(menu->GetUpArrow()->GetTop(), 0);
  // Back up by the up arrow.
  SendButton(menu.get(), menu->GetUpArrow(), true);
  SendButton(menu.get(), menu->GetUpArrow(), false);
  EXPECT_EQ(menu->GetFirstShown(), 0);
  EXPECT_EQ(ShownTops(*menu), (std::vector<int>{77, 113, 149, 185, 221, 257, -1, -1}));
}

TEST_F(GreyMenu, AHeldArrowRepeatsEvery200MsUntilItsArrowGoes) {
  auto menu = Make(2, 20);
  Drop(*menu);
  SendButton(menu.get(), menu->GetDownArrow(), true);
  EXPECT_EQ(menu->GetFirstShown(), 6);
  EXPECT_TRUE(menu->IsDownRepeating());
  EXPECT_EQ(menu->GetRepeatTimer()->GetPeriod(), 200u);
  EXPECT_EQ(menu->GetDownArrow()->GetLeft(), 4);
  grey.run.host.Advance(199);
  EXPECT_EQ(menu->GetFirstShown(), 6);
  grey.run.host.Advance(1);
  EXPECT_EQ(menu->GetFirstShown(), 12);
  grey.run.host.Advance(200);
  EXPECT_EQ(menu->GetFirstShown(), 14);
  // The down arrow went: the repeat ends with it.
  EXPECT_EQ(menu->GetDownArrow()->GetParent(), nullptr);
  EXPECT_FALSE(menu->IsDownRepeating());
  grey.run.host.Advance(400);
  EXPECT_EQ(menu->GetFirstShown(), 14);
  EXPECT_EQ(menu->GetRepeatTimer()->GetPeriod(), 0u);
}

TEST_F(GreyMenu, AScrollBySixComposesPastTheScratchBitmapSafely) {
  // Six rows: the fill of the new rows reaches row 655 of the 88 x 448 scratch bitmap.
  auto menu = Make(1, 12);
  Drop(*menu);
  menu->ScrollDown(6);
  EXPECT_EQ(menu->GetFirstShown(), 6);
  EXPECT_EQ(ShownTops(*menu)[6], 77);
  EXPECT_EQ(ShownTops(*menu)[11], 257);
  EXPECT_EQ(CopiesTo(grey.run.host, 150, 68).back(), 216);
  menu->ScrollUp(6);
  EXPECT_EQ(menu->GetFirstShown(), 0);
  EXPECT_EQ(ShownTops(*menu)[0], 77);
}

TEST_F(GreyMenu, ATapInAPlainMenuPullsTheListUpThenReportsTheDevice) {
  auto menu = Make(1, 3);
  Drop(*menu);
  values.clear();
  SendButton(menu.get(), menu->GetButton(2), true);
  EXPECT_EQ(values, (std::vector<uint32_t>{2, Handle(2)}));
  EXPECT_FALSE(menu->IsDropped());
  EXPECT_EQ(menu->GetCurrent(), grey.devices[2].get());
  EXPECT_EQ(menu->GetButton(2)->GetState(), 1);
  EXPECT_EQ(menu->GetButton(0)->GetState(), 0);
  // The handle is a device's 32-bit record offset, never one of the reserved values.
  EXPECT_GT(Handle(2), 2u);
}

TEST_F(GreyMenu, RemovingTheCurrentDeviceMakesTheFirstCurrentAtTheTop) {
  auto menu = Make(1, 8);
  menu->SelectDevice(grey.devices[3].get());
  Drop(*menu);
  menu->ScrollDown(2);
  menu->Close();
  menu->RemoveDevice(grey.devices[3].get());
  EXPECT_EQ(menu->GetCount(), 7);
  EXPECT_EQ(menu->GetCurrent(), grey.devices[0].get());
  EXPECT_EQ(menu->GetButton(0)->GetState(), 1);
  EXPECT_EQ(menu->GetFirstShown(), 0);
}

TEST_F(GreyMenu, ASeparatorIsATwoPixelBlackLineAtTheTopOfItsButton) {
  auto menu = std::make_unique<CGreyMenuScreen>(grey.Root(), 1, true, false);
  menu->AddDevice(grey.MakeDevice("TV"));
  menu->AddDevice(grey.MakeDevice("VCR", 0x20));
  Drop(*menu);
  for (int x : {150, 200, 235}) {
    EXPECT_EQ(GreyAt(x, 113), 0) << x;
    EXPECT_EQ(GreyAt(x, 114), 0) << x;
    EXPECT_NE(GreyAt(x, 115), 0) << x;
    EXPECT_NE(GreyAt(x, 77), 0) << x;  // the first device has none
  }
}

TEST_F(GreyMenu, MoveModeScrollsFirstAtTheEdgesOfTheShownRows) {
  auto menu = Make(1, 8, true);
  Drop(*menu);
  // Nothing is current yet: nothing can move.
  EXPECT_FALSE(menu->CanMoveUp());
  EXPECT_FALSE(menu->CanMoveDown());
  SendButton(menu.get(), menu->GetButton(5), true);
  EXPECT_TRUE(menu->IsDropped());
  ASSERT_EQ(menu->GetCurrent(), grey.devices[5].get());
  // The sixth shown: the list scrolls down by one, then the two exchange places.
  values.clear();
  menu->MoveDown();
  EXPECT_EQ(menu->GetFirstShown(), 1);
  EXPECT_EQ(menu->GetDevice(6), grey.devices[5].get());
  EXPECT_EQ(menu->GetDevice(5), grey.devices[6].get());
  EXPECT_EQ(ShownTops(*menu), (std::vector<int>{-1, 77, 113, 149, 185, 221, 257, -1}));
  // The scroll of a persistent menu reports the current device.
  EXPECT_EQ(values, (std::vector<uint32_t>{Handle(5)}));
  // At the first shown, MoveUp scrolls up first.
  SendButton(menu.get(), menu->GetButton(1), true);
  ASSERT_EQ(menu->GetCurrent(), grey.devices[1].get());
  menu->MoveUp();
  EXPECT_EQ(menu->GetFirstShown(), 0);
  EXPECT_EQ(menu->GetDevice(0), grey.devices[1].get());
  EXPECT_EQ(menu->GetDevice(1), grey.devices[0].get());
  EXPECT_EQ(menu->GetButton(0)->GetTop(), 77);
  EXPECT_EQ(menu->GetButton(1)->GetTop(), 113);
  EXPECT_FALSE(menu->CanMoveUp());
  EXPECT_TRUE(menu->CanMoveDown());
}

TEST_F(GreyMenu, PullingUpRestoresTheScreenUnderTheBox) {
  auto menu = Make(1, 3);
  const int before = GreyAt(200, 150);
  menu->Open();
  menu->Show();
  EXPECT_NE(GreyAt(200, 150), before);
  values.clear();
  menu->Touch();
  EXPECT_FALSE(menu->IsDropped());
  EXPECT_EQ(values, (std::vector<uint32_t>{2}));
  EXPECT_EQ(GreyAt(200, 150), before);
  EXPECT_EQ(menu->GetBox()->GetParent(), nullptr);
  EXPECT_EQ(menu->GetHeader()->GetParent(), nullptr);
}

}  // namespace
}  // namespace kestro::test
