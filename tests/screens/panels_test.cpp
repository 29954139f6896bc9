// Panels, paging and soft-key labels, presses, playing and jumps on the golden configuration.

#include <gtest/gtest.h>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/item_list.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "screens/screens_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// Records of the golden configuration.
constexpr uint32_t kHome = 862;
constexpr uint32_t kHomePanel = 777;
constexpr uint32_t kMorePanel = 805;  // hidden mark, no programmed button
constexpr uint32_t kTv = 948;
constexpr uint32_t kTvPanel = 824;
constexpr uint32_t kHomeKey0List = 342;
constexpr uint32_t kTvKey0List = 442;
constexpr uint32_t kTvKey9List = 453;

// The golden file with the home panels writable: it starts in the device section.
std::vector<uint8_t> Writable(ScreensRun& s) {
  const std::vector<uint8_t> bytes = s.run.FixtureBytes("rich_60301.kvf");
  return RichWithSystemFlags(s.run, ReadBE32(&bytes[64]) & ~4u);
}

// The golden file with the home group's key-0 list (a delay at 342) made a single IR code: the code
// of the "Power" button's list (its first entry at 355).
std::vector<uint8_t> HomeKeySendsOneCode(ScreensRun& s) {
  std::vector<uint8_t> bytes = s.run.FixtureBytes("rich_60301.kvf");
  EXPECT_EQ(bytes[344], 4);  // delay
  EXPECT_EQ(bytes[355], 1);  // IR code
  bytes[344] = 1;
  WriteBE32(&bytes[349], ReadBE32(&bytes[360]));
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

// The writable golden file with TV's key 7 given the list of its key 0 (TV's group record at 948:
// five words, then the key lists of keys 0 to 9).
std::vector<uint8_t> TvKey7HasAList(ScreensRun& s) {
  std::vector<uint8_t> bytes = Writable(s);
  EXPECT_EQ(ReadBE32(&bytes[kTv + 20]), kTvKey0List);
  EXPECT_EQ(ReadBE32(&bytes[kTv + 20 + 4 * 7]), 0u);
  WriteBE32(&bytes[kTv + 20 + 4 * 7], kTvKey0List);
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

// The golden file, or its writable form.
void StartGolden(ScreensRun& s, bool writable) {
  if (writable) {
    s.Start(Writable(s));
  } else {
    s.Start("rich_60301.kvf");
  }
}

CStateButton* FirstButton(CWidget* widget) {
  if (!widget) return nullptr;
  if (widget->IsButton() && static_cast<CStateButton*>(widget)->GetTag() != 0) {
    return static_cast<CStateButton*>(widget);
  }
  for (CWidget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (CStateButton* found = FirstButton(child)) return found;
    if (child->GetNextSibling() == widget->GetFirstChild()) break;
  }
  return nullptr;
}

std::string Label(ScreensRun& s, int key) { return TextOf(s.Nav().GetKeyLabel(key)); }
std::string Counter(ScreensRun& s) { return s.Ui().GetPageCounterChars(); }
bool CounterShown(ScreensRun& s) { return s.Ui().GetPageCounter()->GetParent() != nullptr; }

TEST(Panels, TheFirstViewShowsTheHomePanelWithItsLabelsAndCounter) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  EXPECT_EQ(s.Ui().GetSection(), 0);
  EXPECT_EQ(s.Features().GetShownPanel(), kHomePanel);
  // One visible panel: "1/1" and no paging labels; key 0 has the home group's label.
  EXPECT_EQ(Counter(s), "1/1");
  EXPECT_TRUE(CounterShown(s));
  EXPECT_EQ(s.Ui().GetPageCounter()->GetLeft(), 4);
  EXPECT_EQ(s.Ui().GetPageCounter()->GetTop(), 45);
  EXPECT_EQ(Label(s, 0), "Prev");
  EXPECT_EQ(Label(s, 7), "");
  EXPECT_EQ(Label(s, 8), "");
  s.Save("panel_home");
}

TEST(Panels, LearnModeShowsTheHiddenPanelWithItsCounterInBracketsAndPagesRound) {
  ScreensRun s;
  s.Start(Writable(s));
  ASSERT_EQ(s.Ui().GetSection(), 1);
  EXPECT_EQ(s.Features().GetShownPanel(), kTvPanel);
  // The device's label for key 0; the home group's label stands in for nothing here.
  EXPECT_EQ(Label(s, 0), "Menu");

  CUserInterface& ui = s.Ui();
  ui.SetSection(0);
  ui.SetMode(BuildTraits::kModeLearn);
  CRtDevice* home = s.Store().FindDevice(kHome);
  ASSERT_NE(home, nullptr);
  s.Features().ShowPanel(home, kMorePanel, false, false);
  EXPECT_EQ(s.Features().GetShownPanel(), kMorePanel);
  EXPECT_EQ(Counter(s), "[2/2]");
  EXPECT_TRUE(CounterShown(s));
  EXPECT_EQ(Label(s, 7), "up");
  EXPECT_EQ(Label(s, 8), "down");
  s.Save("panel_hidden_learn");

  // "down" on the last panel wraps to the first; "up" from the first to the last.
  s.Features().StepPanel(true, false);
  EXPECT_EQ(s.Features().GetShownPanel(), kHomePanel);
  EXPECT_EQ(Counter(s), "1/2");
  s.Features().StepPanel(false, false);
  EXPECT_EQ(s.Features().GetShownPanel(), kMorePanel);
  // The same through hard key 8 and its "down" label; holding it pages on every 100 ms.
  s.run.Press(8);
  EXPECT_EQ(s.Features().GetShownPanel(), kHomePanel);
  EXPECT_TRUE(ui.IsPageKeyHeld(1));
  s.run.host.Advance(100);
  EXPECT_EQ(s.Features().GetShownPanel(), kMorePanel);
  s.run.Release(8);
  EXPECT_FALSE(ui.IsPageKeyHeld(1));
  s.run.host.Advance(300);
  EXPECT_EQ(s.Features().GetShownPanel(), kMorePanel);

  // In USE the hidden panel shows no counter.
  ui.SetMode(BuildTraits::kModeUse);
  s.Features().ShowPanel(home, kMorePanel, true, false);
  EXPECT_EQ(s.Features().GetShownPanel(), kMorePanel);
  EXPECT_FALSE(CounterShown(s));
}

TEST(Panels, ADeviceKeyListOnKey7KeepsItsLabelAndPlaysThroughTheNavigationScreen) {
  ScreensRun s;
  s.Start(TvKey7HasAList(s));
  ASSERT_EQ(s.Ui().GetSection(), 1);
  EXPECT_EQ(Label(s, 7), "Left");
  EXPECT_EQ(s.Nav().GetButton(CNavigationScreen::kBottomBar, CNavigationScreen::kGroupUp)->GetOwner(), &s.Nav());
  // Paging labels leave it alone.
  s.Features().UpdatePagingLabels();
  EXPECT_EQ(Label(s, 7), "Left");
  s.run.Press(7);
  ASSERT_NE(s.Features().GetActionList(), nullptr);
  EXPECT_EQ(s.Features().GetActionList()->GetRecordOffset(), kTvKey0List);
  s.run.Release(7);
}

TEST(Panels, ShowingTheShownPanelAgainNeedsForce) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CRtDevice* home = s.Store().FindDevice(kHome);
  CWidget* shown = s.Features().GetPanelWidget();
  s.Features().ShowPanel(home, kHomePanel, false, false);
  EXPECT_EQ(s.Features().GetPanelWidget(), shown);
  s.Features().ShowPanel(home, kHomePanel, true, false);
  EXPECT_NE(s.Features().GetPanelWidget(), shown);
  EXPECT_EQ(s.Features().GetShownPanel(), kHomePanel);
  // Panel 0 leaves the area empty and parks the labels.
  s.Features().ShowPanel(nullptr, 0, false, false);
  EXPECT_EQ(s.Features().GetPanelWidget(), nullptr);
  EXPECT_EQ(TextOf(s.Features().GetSavedLabel(0)), "Prev");
}

TEST(Panels, TransitionsSlideThePanelAreaFromTheBuffer) {
  struct Case {
    int transition;
    EmuRect firstPiece;  // the first piece of the new panel that comes in
  };
  // 218 rows in steps of 43: type 0 brings rows in at the bottom, type 1 at the top.
  const Case cases[] = {{1, EmuRect{0, 252, 239, 295}}, {-1, EmuRect{0, 77, 239, 120}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transition);
    ScreensRun s;
    s.Start("rich_60301.kvf");
    CRtDevice* home = s.Store().FindDevice(kHome);
    s.run.host.ClearLcdChanges();
    s.run.host.ClearDrawLog();
    s.Features().ShowPanel(home, kHomePanel, true, false, c.transition);
    // The slide ends with the whole buffer rectangle (0, 0)-(239, 218) copied to (0, 77).
    const DrawRecord* last = nullptr;
    for (const DrawRecord& r : s.run.host.DrawLog()) {
      if (r.onScreen && !r.fill && r.image.empty() && r.x == 0 && r.y == 77) last = &r;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->area.left, 0);
    EXPECT_EQ(last->area.top, 0);
    EXPECT_EQ(last->area.right, 239);
    EXPECT_EQ(last->area.bottom, 218);
    bool piece = false;
    bool whole = false;
    for (const EmuRect& r : s.run.host.LcdChanges()) {
      piece = piece || (r.left == c.firstPiece.left && r.top == c.firstPiece.top && r.right == c.firstPiece.right &&
                        r.bottom == c.firstPiece.bottom);
      whole = whole || (r.left == 0 && r.top == 77 && r.right == 239 && r.bottom == 295);
    }
    EXPECT_TRUE(piece);
    EXPECT_TRUE(whole);
  }
}

TEST(Panels, ChoosingADeviceOfAnotherSectionSwitchesTheSectionFirst) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CRtDevice* tv = s.Store().FindDevice(kTv);
  s.Features().ShowPanel(tv, 0, false, false);
  EXPECT_EQ(s.Ui().GetSection(), 1);
  EXPECT_TRUE(s.Menu(1).IsOpen());
  EXPECT_FALSE(s.Menu(0).IsOpen());
  EXPECT_EQ(s.Menu(1).GetSelected(), tv);
  EXPECT_EQ(s.Features().GetShownPanel(), kTvPanel);
  s.Save("panel_tv");
}

// --- Presses ---

struct PressCase {
  const char* name;
  int mode;
  int section;
  int key;
  bool softKeyHeld;
  bool setupOpen;
  uint32_t played;  // the list played, 0 none
};

TEST(Presses, TheListOfAKeyPressByModeSectionAndHeldSoftKey) {
  const PressCase cases[] = {
      {"device's own key", BuildTraits::kModeUse, 1, 0, false, false, kTvKey0List},
      {"home group's key", BuildTraits::kModeUse, 0, 0, false, false, kHomeKey0List},
      {"setup open takes the home group's", BuildTraits::kModeUse, 1, 0, false, true, kHomeKey0List},
      {"device key with a soft key held", BuildTraits::kModeUse, 1, 9, true, false, kTvKey9List},
      {"a key nobody defines", BuildTraits::kModeUse, 1, 3, false, false, 0},
      {"LABEL leaves key 0 to labelling", BuildTraits::kModeLabel, 1, 0, false, false, 0},
      {"macro section keys 0 and 1 edit", BuildTraits::kModeUse, 2, 1, false, false, 0},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScreensRun s;
    s.Start(Writable(s));
    CUserInterface& ui = s.Ui();
    ui.SetSection(c.section);
    if (c.mode != BuildTraits::kModeUse) ui.SetMode(c.mode);
    if (c.setupOpen) ui.OpenSetupScreen();
    if (c.softKeyHeld) CFirmwareEvent::Send(new CKeyEvent(1, 1), &ui);
    s.Features().OnPress(nullptr, c.key, true, nullptr);
    CActionList* list = s.Features().GetActionList();
    EXPECT_EQ(list ? list->GetRecordOffset() : 0u, c.played);
    EXPECT_EQ(ui.IsPlaying(), c.played != 0);
  }
}

TEST(Presses, AKeyListPlaysOnAfterTheReleaseUntilItsEnd) {
  ScreensRun s;
  s.Start(Writable(s));
  ASSERT_EQ(s.Ui().GetSection(), 1);
  // TV's key 0: a delay of 500 ms.
  s.run.Press(0);
  EXPECT_TRUE(s.Ui().IsPlaying());
  s.run.Release(0);
  EXPECT_TRUE(s.Ui().IsPlaying());
  for (int i = 0; i < 20 && s.Ui().IsPlaying(); ++i) s.run.host.Advance(100);
  EXPECT_FALSE(s.Ui().IsPlaying());
  EXPECT_FALSE(s.Ui().HasActionList());
  EXPECT_EQ(s.Features().GetActionList(), nullptr);
  // Playing is over: the key works again.
  s.run.Press(0);
  EXPECT_TRUE(s.Ui().IsPlaying());
}

TEST(Presses, ASingleCodeIsSentWhileTheKeyIsHeldAndStopsOnRelease) {
  ScreensRun s;
  s.Start(HomeKeySendsOneCode(s));
  ASSERT_EQ(s.Ui().GetSection(), 0);
  s.run.Press(0);
  EXPECT_TRUE(s.Ui().IsPlaying());
  ASSERT_EQ(s.run.host.IrSends().size(), 1u);
  // Held: it goes on sending until the release.
  s.run.host.Advance(2000);
  EXPECT_TRUE(s.Ui().IsPlaying());
  const int stops = s.run.host.IrStops();
  s.run.Release(0);
  EXPECT_FALSE(s.Ui().IsPlaying());
  EXPECT_GT(s.run.host.IrStops(), stops);
  EXPECT_EQ(s.Features().GetActionList(), nullptr);
}

TEST(Presses, ADevicesOwnListSendsWithTheChannelBytesInFront) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CRtDevice* tv = s.Store().FindDevice(kTv);
  uint8_t channel = 0;
  uint8_t extender = 0;
  ASSERT_TRUE(s.Store().ReadChannelSettings(tv->GetRecordOffset(), &channel, &extender));
  s.Features().ShowPanel(tv, 0, false, true);
  EXPECT_TRUE(s.Ui().IsPlaying());
  for (int i = 0; i < 50 && s.Ui().IsPlaying(); ++i) s.run.host.Advance(100);
  ASSERT_FALSE(s.run.host.IrSends().empty());
  EXPECT_EQ(s.run.host.IrSends().front().prefix1, channel);
  EXPECT_EQ(s.run.host.IrSends().front().prefix2, extender);
  EXPECT_FALSE(s.Ui().IsPlaying());
}

TEST(Presses, AButtonPressPlaysItsListToTheEnd) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CStateButton* power = FirstButton(s.Features().GetPanelWidget());
  ASSERT_NE(power, nullptr);
  const size_t before = s.run.host.IrSends().size();
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(power, &x, &y);
  s.run.host.Tap(x, y);
  // The list holds more than the code (a delay): it plays on after the release.
  EXPECT_TRUE(s.Ui().IsPlaying());
  for (int i = 0; i < 100 && s.Ui().IsPlaying(); ++i) s.run.host.Advance(100);
  EXPECT_FALSE(s.Ui().IsPlaying());
  EXPECT_GT(s.run.host.IrSends().size(), before);
  // The load bound the home page's first button to the first visible device (an alias of its
  // actions and a jump to its first panel): the press ends on the TV's panel.
  EXPECT_EQ(s.Features().GetShownPanel(), kTvPanel);
}

// A press held until its list has played to the end, then released: the release ends playing with
// the list's jump, and the remote takes touches again.
TEST(Presses, AListHeldPastItsEndEndsOnTheReleaseWithItsJump) {
  struct Case {
    const char* name;
    bool writable;     // the golden file with writable home panels (it starts in the device section)
    int key;           // the hard key held, -1 for a button
    int16_t x, y;      // the button held
    uint32_t holdMs;
    int section;       // after the release
    uint32_t panel;    // shown after the release
  };
  const Case cases[] = {
      // The home page's first button: an alias of TV's actions and a jump to TV's first panel.
      {"device alias", false, -1, 30, 107, 3000, 1, kTvPanel},
      // TV's key 0 ("Menu"): a delay of 500 ms, no jump.
      {"key list", true, 0, 0, 0, 2000, 1, kTvPanel},
      // TV's "Timer" button: a list of two actions, no jump.
      {"button list", true, -1, 79, 151, 3000, 1, kTvPanel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreensRun s;
    StartGolden(s, c.writable);
    CUserInterface& ui = s.Ui();
    if (c.key >= 0) {
      s.run.Press(c.key);
    } else {
      s.run.host.Touch(c.x, c.y, true);
    }
    ASSERT_TRUE(ui.IsPlaying());
    s.run.host.Advance(c.holdMs);
    if (c.key >= 0) {
      s.run.Release(c.key);
    } else {
      s.run.host.Touch(c.x, c.y, false);
    }
    EXPECT_FALSE(ui.IsPlaying());
    EXPECT_FALSE(ui.HasActionList());
    EXPECT_EQ(ui.GetSection(), c.section);
    EXPECT_EQ(s.Features().GetShownPanel(), c.panel);
    // A touch on the macro tab changes the section.
    Tap(s, s.Nav().GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupMacro));
    EXPECT_EQ(ui.GetSection(), 2);
  }
}

// The transmit animation over the mode tab ends on its first frame: the tab looks as before the play,
// and outside USE the indicator shows the mode again.
TEST(Presses, APlayedListLeavesTheModeTabAsItWas) {
  struct Case {
    const char* name;
    const char* fixture;  // empty: the golden file with the home panels writable (the device section)
    int mode;
    int key;              // the key whose list plays
  };
  const Case cases[] = {
      {"home", "rich_60301.kvf", BuildTraits::kModeUse, 0},  // starts at home: the home group's key 0, a delay
      {"device", "", BuildTraits::kModeUse, 0},              // TV's key 0, a delay
      {"label", "edits_60301.kvf", BuildTraits::kModeLabel, 2},  // TV's key 2, a code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreensRun s;
    if (*c.fixture) {
      s.Start(c.fixture);
    } else {
      s.Start(Writable(s));
    }
    if (c.mode != BuildTraits::kModeUse) {
      Tap(s, s.Nav().GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupMode));
      Tap(s, s.ModeMenu().GetModeButton(c.mode));
      ASSERT_EQ(s.Ui().GetMode(), c.mode);
    }
    // The top bar as a section change leaves it: its background image under the tabs.
    ReturnToSection(s);
    const EmuBitmap& lcd = *s.run.host.FrameBuffer();
    // The tab (48 x 48 at (96, 6)) with the mode indicator over it (60 x 25 at (89, 28)).
    auto tab = [&] {
      std::vector<uint32_t> pixels;
      for (int y = 6; y < 6 + 48; ++y) {
        for (int x = 89; x < 89 + 60; ++x) pixels.push_back(lcd.Pixel(x, y));
      }
      return pixels;
    };
    const std::vector<uint32_t> before = tab();
    // Held for 100 ms (a single code plays only while its key is held).
    s.run.Press(c.key);
    ASSERT_TRUE(s.Ui().IsPlaying());
    s.run.host.Advance(100);
    EXPECT_NE(tab(), before) << "the animation runs over the tab";
    s.run.Release(c.key);
    for (int i = 0; i < 30 && s.Ui().IsPlaying(); ++i) s.run.host.Advance(100);
    ASSERT_FALSE(s.Ui().IsPlaying());
    s.run.host.Advance(1000);
    EXPECT_TRUE(tab() == before);
    EXPECT_EQ(s.Ui().GetMode(), c.mode);
    s.Save(std::string("mode_tab_after_play_") + c.name);
  }
}

// A button whose list plays on after the release shows itself pressed until the list ends.
TEST(Presses, AButtonStaysDownWhileItsListPlays) {
  ScreensRun s;
  s.Start(Writable(s));
  // TV's "Timer" button: a list of two actions.
  CStateButton* timer = FindButton(s.Features().GetPanelWidget(), [](CStateButton* b) { return TextOf(b->GetText(0)) == "Timer"; });
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->GetShownSlot(), 0);
  Tap(s, timer);
  ASSERT_TRUE(s.Ui().IsPlaying());
  EXPECT_FALSE(timer->IsSelected());
  EXPECT_EQ(timer->GetShownSlot(), 1) << "still shown pressed";
  for (int i = 0; i < 50 && s.Ui().IsPlaying(); ++i) s.run.host.Advance(100);
  ASSERT_FALSE(s.Ui().IsPlaying());
  EXPECT_EQ(timer->GetShownSlot(), 0);
  EXPECT_TRUE(timer->IsSelectionVisible());
}

TEST(Presses, TryModeRefusesAnotherDevicesList) {
  ScreensRun s;
  s.Start(Writable(s));
  CUserInterface& ui = s.Ui();
  CRtDevice* home = s.Store().FindDevice(kHome);
  ui.SetWizardDevice(home);
  ui.SetMode(BuildTraits::kModeTry);
  s.Features().OnPress(nullptr, 0, true, nullptr);
  EXPECT_FALSE(ui.IsPlaying());
  EXPECT_EQ(s.Features().GetActionList(), nullptr);
  // The wizard's own device plays.
  ui.SetWizardDevice(ui.GetCurrentDevice(1));
  s.Features().OnPress(nullptr, 0, true, nullptr);
  EXPECT_TRUE(ui.IsPlaying());
  ASSERT_NE(s.Features().GetActionList(), nullptr);
  EXPECT_TRUE(s.Features().GetActionList()->IsTryMode());
}

TEST(Presses, JumpsStepPanelsEnterMouseModeOrShowAPanel) {
  ScreensRun s;
  s.Start(Writable(s));
  CUserInterface& ui = s.Ui();
  CRtDevice* home = s.Store().FindDevice(kHome);
  ui.SetSection(0);
  ui.SetMode(BuildTraits::kModeLearn);
  s.Features().ShowPanel(home, kHomePanel, true, false);
  // Scroll up from the first panel wraps to the last; scroll down comes back.
  s.Features().PerformJump(0, CScreenFeatures::kJumpPrevious);
  EXPECT_EQ(s.Features().GetShownPanel(), kMorePanel);
  s.Features().PerformJump(0, CScreenFeatures::kJumpNext);
  EXPECT_EQ(s.Features().GetShownPanel(), kHomePanel);
  // A panel of another device: its section comes first.
  s.Features().PerformJump(kTv, kTvPanel);
  EXPECT_EQ(ui.GetSection(), 1);
  EXPECT_EQ(s.Features().GetShownPanel(), kTvPanel);
  // Mouse mode: the System asks first.
  EXPECT_FALSE(ui.IsBoxOpen());
  s.Features().PerformJump(0, CScreenFeatures::kJumpMouseMode);
  EXPECT_TRUE(ui.IsBoxOpen());
}

}  // namespace
}  // namespace kestro::test

namespace kestro::test {
namespace {

using namespace kestro::firmware;

TEST(DeviceWalks, SurveyAndFillAMenuByKindInListOrder) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CUserInterface& ui = s.Ui();
  CItemList* list = s.Store().GetDeviceList(1);
  // A template (flag 0x40) and a deleted device (0x80) after TV, for the walk only.
  CRtDevice templ(5000, 1);
  templ.SetFlags(0x40);
  CRtDevice deleted(5100, 1);
  deleted.SetFlags(0x80);
  CRtDevice later(5200, 1);
  list->AddTail(&templ);
  list->AddTail(&deleted);
  list->AddTail(&later);

  bool hasTemplate = false, hasOrdinary = false, hasDeleted = false;
  ui.SurveyDevices(1, &hasTemplate, &hasOrdinary, &hasDeleted);
  EXPECT_TRUE(hasTemplate && hasOrdinary && hasDeleted);
  ui.SurveyDevices(2, &hasTemplate, &hasOrdinary, &hasDeleted);
  EXPECT_FALSE(hasTemplate || hasDeleted);
  EXPECT_TRUE(hasOrdinary);

  CMenuScreen picker(ui, ui.GetRoot(), 1, false, true, 7);
  ui.FindFirstDevice(&picker, 1, true, false, true);
  ASSERT_EQ(picker.GetItemCount(), 2);
  EXPECT_EQ(picker.GetItem(0), &templ);
  EXPECT_EQ(picker.GetItem(1), &deleted);

  // The next visible, non-template device after TV skips the template and the deleted one.
  EXPECT_EQ(ui.FindNextVisibleDevice(s.Store().FindDevice(kTv)), &later);
  EXPECT_EQ(ui.FindNextVisibleDevice(&later), nullptr);

  for (int i = 0; i < 3; ++i) list->RemoveAt(list->GetTailPosition());
}

TEST(DeviceWalks, RebuildingThePanelsMakesTheFirstVisibleOneCurrent) {
  ScreensRun s;
  s.Start("rich_60301.kvf");
  CRtDevice* home = s.Store().FindDevice(kHome);
  home->SetCurrentPanel(kMorePanel);
  s.Ui().RebuildDevicePanels(home);
  EXPECT_EQ(home->GetCurrentPanel(), kHomePanel);
  EXPECT_TRUE(home->IsPanelVisible(kHomePanel));
}

}  // namespace
}  // namespace kestro::test
