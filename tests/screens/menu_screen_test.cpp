// The section menus and pick lists: dropping and rolling up, scrolling with the soft keys, choices
// and the events their receiver gets.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/palette.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "screens/screens_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// Devices of the device section that exist only for the menu (record offsets 1000, 1100, ...).
struct Devices {
  explicit Devices(int count) {
    for (int i = 0; i < count; ++i) {
      auto device = std::make_unique<CRtDevice>(static_cast<uint32_t>(1000 + 100 * i), 1);
      const std::string name = "Dev " + std::to_string(i);
      const CTextString text(name.c_str());
      device->SetName(CopyTextString(&text));
      items.push_back(std::move(device));
    }
  }
  std::vector<std::unique_ptr<CRtDevice>> items;
};

struct MenuRig {
  MenuRig(ScreensRun& s, int count, bool pickList) : devices(count) {
    s.Ui().SetSection(1);
    menu = std::make_unique<CMenuScreen>(s.Ui(), s.Ui().GetRoot(), 1, !pickList, pickList, 7);
    menu->SetReceiver(&receiver);
    for (auto& d : devices.items) menu->AddDevice(d.get());
    menu->Open();
  }
  Devices devices;
  EventRecorder receiver;
  std::unique_ptr<CMenuScreen> menu;
};

TEST(MenuScreen, ThreeDevicesDropAsAListOfThreeRowsInSixSteps) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  MenuRig rig(s, 3, false);
  s.run.host.ClearDrawLog();
  const uint64_t slept = s.run.host.SleptMs();
  rig.menu->Show();
  EXPECT_TRUE(rig.menu->IsDropped());
  EXPECT_EQ(s.run.host.SleptMs() - slept, 300u);
  CMenuList* list = rig.menu->GetListFrame();
  EXPECT_EQ(list->GetLeft(), 143);
  EXPECT_EQ(list->GetTop(), 59);
  EXPECT_EQ(list->GetWidth(), 98);
  EXPECT_EQ(list->GetHeight(), 96);
  EXPECT_EQ(rig.receiver.events, (std::vector<std::string>{"menu 0", "menu 1"}));
  // The rows grow 5, 10, 16, 21, 26 and 32 lines tall: the bottom lines of "DMenu", row by row.
  std::vector<int> heights;
  for (const DrawRecord& r : s.run.host.DrawLog()) {
    if (r.onScreen && r.image == "DMenu" && r.x == 143 && r.y == 59) heights.push_back(r.area.bottom - r.area.top + 1);
  }
  // (then the shown buttons paint their faces).
  ASSERT_GE(heights.size(), 6u);
  heights.resize(6);
  EXPECT_EQ(heights, (std::vector<int>{5, 10, 16, 21, 26, 32}));
  // Item text right-aligned, 10 pixels in.
  EXPECT_EQ(rig.menu->GetItemButton(0)->GetParent(), list);
  s.Save("menu_three_dropped");
  // Few devices: no scrolling labels.
  EXPECT_EQ(s.Nav().GetKeyLabel(8), nullptr);
}

TEST(MenuScreen, ALongListShowsSevenRowsAndScrollsWhileDownIsHeld) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  MenuRig rig(s, 20, false);
  rig.menu->Show();
  EXPECT_EQ(rig.menu->GetRowsShown(), 7);
  EXPECT_EQ(rig.menu->GetListFrame()->GetHeight(), 7 * 32);
  ASSERT_NE(s.Nav().GetKeyLabel(8), nullptr);
  EXPECT_EQ(TextOf(s.Nav().GetKeyLabel(8)), "down");
  EXPECT_EQ(s.Nav().GetKeyLabel(7), nullptr);
  s.Save("menu_long_dropped");

  // Hold hard key 8: seven items at once, then the rest after 100 ms; "down" goes at the end and
  // key 8 returns to the receiver.
  s.run.Press(8);
  EXPECT_EQ(rig.menu->GetFirstVisible(), 7);
  EXPECT_EQ(TextOf(s.Nav().GetKeyLabel(7)), "up");
  s.run.host.Advance(100);
  EXPECT_EQ(rig.menu->GetFirstVisible(), 13);
  EXPECT_EQ(s.Nav().GetKeyLabel(8), nullptr);
  EXPECT_EQ(s.Nav().GetButton(CNavigationScreen::kBottomBar, CNavigationScreen::kGroupDown)->GetOwner(),
            &rig.receiver);
  s.run.host.Advance(300);
  EXPECT_EQ(rig.menu->GetFirstVisible(), 13);
  s.run.Release(8);
  EXPECT_FALSE(rig.menu->IsScrollingDown());
  // The visible buttons are the items 13 to 19.
  EXPECT_EQ(rig.menu->GetItemButton(13)->GetParent(), rig.menu->GetListFrame());
  EXPECT_EQ(rig.menu->GetItemButton(12)->GetParent(), nullptr);
  s.Save("menu_long_scrolled");
}

TEST(MenuScreen, AChoiceRollsTheListUpThenNamesTheDeviceByItsRecord) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  MenuRig rig(s, 3, false);
  rig.menu->Show();
  rig.receiver.events.clear();
  s.run.host.ClearDrawLog();
  const uint64_t slept = s.run.host.SleptMs();
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(rig.menu->GetItemButton(1), &x, &y);
  s.run.host.Tap(x, y);
  EXPECT_EQ(rig.receiver.events, (std::vector<std::string>{"menu 2", "menu 1100"}));
  EXPECT_FALSE(rig.menu->IsDropped());
  EXPECT_EQ(rig.menu->GetSelected(), rig.devices.items[1].get());
  EXPECT_EQ(rig.menu->GetItemButton(1)->GetState(), 1);
  EXPECT_EQ(rig.menu->GetItemButton(0)->GetState(), 0);
  EXPECT_EQ(s.run.host.SleptMs() - slept, 250u);
  // The roll-up ends with the list's area filled in colour 215.
  const DrawRecord* lastFill = nullptr;
  for (const DrawRecord& r : s.run.host.DrawLog()) {
    if (r.onScreen && r.fill && r.area.left == 143 && r.area.top == 59) lastFill = &r;
  }
  ASSERT_NE(lastFill, nullptr);
  EXPECT_EQ(lastFill->colour, 215);
  // The list's area ends filled with the white of the bar.
  const EmuBitmap& lcd = *s.run.host.FrameBuffer();
  EXPECT_EQ(lcd.Pixel(150, 70), lcd.Pixel(239, 150));
  EXPECT_EQ(lcd.Pixel(150, 70), firmware::DevicePaletteColour(215));
  s.Save("menu_chosen");
}

TEST(MenuScreen, APickListStaysDownAndResendsItsSelectionOnScroll) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  MenuRig rig(s, 10, true);
  rig.menu->Show();
  rig.receiver.events.clear();
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(rig.menu->GetItemButton(2), &x, &y);
  s.run.host.Tap(x, y);
  EXPECT_TRUE(rig.menu->IsDropped());
  EXPECT_EQ(rig.receiver.events, (std::vector<std::string>{"menu 1200"}));
  EXPECT_TRUE(rig.menu->CanMoveUp());
  EXPECT_TRUE(rig.menu->CanMoveDown());
  rig.receiver.events.clear();
  rig.menu->ScrollDown(7);
  EXPECT_EQ(rig.menu->GetFirstVisible(), 3);
  EXPECT_EQ(rig.receiver.events, (std::vector<std::string>{"menu 1200"}));
  // Nothing more to scroll: nothing is sent.
  rig.receiver.events.clear();
  rig.menu->ScrollDown(7);
  EXPECT_TRUE(rig.receiver.events.empty());
}

TEST(MenuScreen, MovingAnItemScrollsToKeepItInView) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  MenuRig rig(s, 10, true);
  rig.menu->Show();
  // The item in row 5 (counted from 0) of 7 moving down scrolls down by one first; in row 4 not.
  rig.menu->SelectDevice(rig.devices.items[4].get());
  rig.menu->MoveDown();
  EXPECT_EQ(rig.menu->GetFirstVisible(), 0);
  EXPECT_EQ(rig.menu->GetItem(5), rig.devices.items[4].get());
  rig.menu->MoveDown();
  EXPECT_EQ(rig.menu->GetFirstVisible(), 1);
  EXPECT_EQ(rig.menu->GetItem(6), rig.devices.items[4].get());
  EXPECT_EQ(rig.menu->GetItem(5), rig.devices.items[6].get());
  // The two exchanged their rows: the moved one is in row 5 of the scrolled window.
  EXPECT_EQ(rig.menu->GetItemButton(6)->GetTop() - rig.menu->GetListFrame()->GetTop(), 5 * 32);
  // The topmost visible item moving up scrolls up by one first.
  rig.menu->SelectDevice(rig.devices.items[1].get());
  ASSERT_EQ(rig.menu->GetSelected(), rig.menu->GetItem(1));
  rig.menu->MoveUp();
  EXPECT_EQ(rig.menu->GetFirstVisible(), 0);
  EXPECT_EQ(rig.menu->GetItem(0), rig.devices.items[1].get());
  // The first item cannot move up.
  EXPECT_FALSE(rig.menu->CanMoveUp());
}

// A receiver that deletes the menu while it takes the choice, as the ADD steps do with their
// picker: neither the menu nor its item button may touch itself afterwards.
class DeletingReceiver : public CEventHandler {
 public:
  bool HandleEvent(CFirmwareEvent* event) override {
    if (event->GetKind() != BuildTraits::kKindMenu) return false;
    const uint32_t value = static_cast<CMenuEvent*>(event)->GetValue();
    if (value > 2) {
      chosen = value;
      menu.reset();
    }
    return true;
  }
  std::unique_ptr<CMenuScreen> menu;
  uint32_t chosen = 0;
};

TEST(MenuScreen, TheReceiverMayDeleteTheMenuWhileItTakesTheChoice) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  s.Ui().SetSection(1);
  Devices devices(4);
  for (bool pickList : {false, true}) {
    DeletingReceiver receiver;
    receiver.menu = std::make_unique<CMenuScreen>(s.Ui(), s.Ui().GetRoot(), 1, false, pickList, 7);
    for (auto& d : devices.items) receiver.menu->AddDevice(d.get());
    receiver.menu->SetReceiver(&receiver);
    receiver.menu->Open();
    receiver.menu->Show();
    int16_t x = 0;
    int16_t y = 0;
    ControllerRun::Centre(receiver.menu->GetItemButton(3), &x, &y);
    s.run.host.Touch(x, y, true);
    EXPECT_EQ(receiver.chosen, 1300u);
    EXPECT_EQ(receiver.menu, nullptr);
    s.run.host.Touch(x, y, false);
  }
}

TEST(MenuScreen, AddingAndRemovingKeepTheSelection) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  Devices devices(3);
  CMenuScreen menu(s.Ui(), s.Ui().GetRoot(), 2, true, false, 7);
  menu.AddDevice(devices.items[1].get());
  EXPECT_EQ(menu.GetSelected(), devices.items[1].get());
  // Before an item that is in the menu, and before one that is not (appended).
  menu.AddDevice(devices.items[0].get(), devices.items[1].get());
  CRtDevice stranger(5000, 2);
  menu.AddDevice(devices.items[2].get(), &stranger);
  ASSERT_EQ(menu.GetItemCount(), 3);
  EXPECT_EQ(menu.GetItem(0), devices.items[0].get());
  EXPECT_EQ(menu.GetItem(2), devices.items[2].get());
  EXPECT_EQ(menu.GetSelected(), devices.items[1].get());
  menu.RemoveDevice(devices.items[1].get());
  EXPECT_EQ(menu.GetSelected(), devices.items[0].get());
  menu.RemoveDevice(&stranger);
  EXPECT_EQ(menu.GetItemCount(), 2);
}

TEST(MenuScreen, TheDeviceMenuOfTheControllerDropsFromItsTab) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CUserInterface& ui = s.Ui();
  // To the device section by its tab, then a touch of the tab drops the list.
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(s.Nav().GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupDevice), &x, &y);
  s.run.host.Tap(x, y);
  ASSERT_EQ(ui.GetSection(), 1);
  CMenuScreen& menu = s.Menu(1);
  EXPECT_TRUE(menu.IsOpen());
  ControllerRun::Centre(s.Nav().GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupDevice), &x, &y);
  s.run.host.Tap(x, y);
  EXPECT_TRUE(menu.IsDropped());
  EXPECT_TRUE(ui.GetStripedPanel()->IsShown());
  s.Save("menu_device_section");
  // Choosing the device rolls the list up; the device stays the current one.
  CRtDevice* tv = ui.GetCurrentDevice(1);
  ASSERT_NE(tv, nullptr);
  ControllerRun::Centre(menu.GetItemButton(0), &x, &y);
  s.run.host.Tap(x, y);
  EXPECT_FALSE(menu.IsDropped());
  EXPECT_EQ(ui.GetCurrentDevice(1), tv);
  EXPECT_FALSE(ui.GetStripedPanel()->IsShown());
}

}  // namespace
}  // namespace kestro::test
