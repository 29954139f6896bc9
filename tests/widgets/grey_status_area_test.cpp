// The grey screen's clock, weekday and soft-key labels over the widget fixture.

#include <memory>
#include <string>
#include <vector>

#include "firmware/support/recording_handler.h"
#include "kestro/emugrey/grey_controller_parts.h"
#include "kestro/emugrey/grey_status_area.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/screens/standin_parts.h"
#include "widgets/widget_fixture.h"

namespace kestro::firmware::wtest {
namespace {

// A frame without a text, or with one that has no narrow form, reads as an empty string.
std::string Text(const CFrameWidget* frame) {
  const CTextString* text = frame->GetText();
  return text && text->GetNarrowText() ? std::string(text->GetNarrowText(), static_cast<size_t>(text->GetLength()))
                                       : std::string();
}

// Stands in for the setup screen and keeps every SetTime call as a pair of weekday and minute, so
// the tests can count the calls as well as read their values.
class RecordingSetup : public CStandInSetupScreen {
 public:
  void SetTime(int weekday, int minute) override { times.push_back({weekday, minute}); }
  std::vector<std::pair<int, int>> times;
};

class GreyStatusAreaTest : public WidgetTest {
 protected:
  // Reset on both sides of each test, because part of what the status area relies on is kept for
  // the whole program and not in the object. Without it, one test could change what the next one
  // sees as already drawn.
  GreyStatusAreaTest() { ResetGreyProgramState(); }
  ~GreyStatusAreaTest() override { ResetGreyProgramState(); }
  // Virtual time forward to the minute of the day (the next day when it has passed).
  void AdvanceTo(int minute) {
    const int now = static_cast<int>(GetTimeOfDay() / 60);
    // Adding 1440 before the remainder keeps the difference from going negative. From minute 1439
    // to 61 it is (61 - 1439 + 1440) % 1440 = 62 minutes; a minute already reached gives 0 and
    // time stands still.
    const int ahead = (minute - now + 1440) % 1440;
    host.Advance(static_cast<uint64_t>(ahead) * 60000u);
  }
};

TEST_F(GreyStatusAreaTest, ClockTextsByFormatAndTime) {
  struct Case {
    int minute;
    uint8_t format;
    const char* text;
  };
  // Only bit 1 changes the text: formats 0 and 1 both give the 12-hour form. That form pads the
  // hour with a zero, the 24-hour form with a space. The minutes mostly rise from case to case,
  // and the last one, 61, lies on the next day.
  const Case cases[] = {
      {5, 1, "12:05am"},   // hour 0 is written 12
      {5, 3, " 0:05"},     // bit 1: 24-hour form
      {725, 1, "12:05pm"}, {725, 3, "12:05"}, {1439, 1, "11:59pm"}, {61, 0, "01:01am"},
  };
  for (const Case& c : cases) {
    CGreyStatusArea status(Root(), nullptr);
    status.SetClockFormat(c.format);
    AdvanceTo(c.minute);
    // Null is allowed for the setup screen; then only the frames are updated.
    status.UpdateClock(nullptr);
    EXPECT_EQ(Text(status.GetClockFrame()), c.text) << c.minute << " format " << int(c.format);
  }
}

TEST_F(GreyStatusAreaTest, TheClockIsDrawnAgainOnlyWhenMinuteOrFormatChange) {
  RecordingSetup setup;
  CGreyStatusArea status(Root(), nullptr);
  status.SetClockFormat(1);
  AdvanceTo(600);
  status.UpdateClock(&setup);
  // The first update calls SetTime twice, once for the weekday and once for the time, and the time
  // comes last.
  ASSERT_EQ(setup.times.size(), 2u) << "weekday and time";
  EXPECT_EQ(setup.times.back(), std::make_pair(GetWeekday(), 600));
  // Goes to second 59 of the same minute, whatever second it is now: at second 0 that is 59000 ms,
  // at second 20 it is 39000. One second more would start a new minute and break the next check.
  host.Advance(59000 - (GetTimeOfDay() % 60) * 1000);
  status.UpdateClock(&setup);
  EXPECT_EQ(setup.times.size(), 2u) << "the same minute";
  status.SetClockFormat(3);
  status.UpdateClock(&setup);
  // One call more and not two, since the weekday has not changed for this object.
  EXPECT_EQ(setup.times.size(), 3u) << "the format changed";
  EXPECT_EQ(Text(status.GetClockFrame()), "10:00");

  // A reload's new controller writes the weekday at its first clock update although the day has
  // not changed since the last controller drew it.
  const char* const kDays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  // The weekday is used as an index into the seven names, with 0 for Monday, so both ends are
  // checked first and a bad value stops the test.
  ASSERT_GE(GetWeekday(), 0);
  ASSERT_LT(GetWeekday(), 7);
  EXPECT_EQ(Text(status.GetWeekdayFrame()), kDays[GetWeekday()]);
  RecordingSetup nextSetup;
  // A second area while the first still exists and the day is the same. It must compare with what
  // it has drawn itself; a weekday remembered for the whole program would leave its frame empty.
  CGreyStatusArea next(Root(), nullptr);
  next.UpdateClock(&nextSetup);
  EXPECT_EQ(Text(next.GetWeekdayFrame()), kDays[GetWeekday()]);
  ASSERT_FALSE(nextSetup.times.empty());
  EXPECT_EQ(nextSetup.times.front().first, GetWeekday()) << "the new setup screen learns the weekday";
}

TEST_F(GreyStatusAreaTest, ClockAndWeekdayPlacesBySectionAndModeMenu) {
  struct Case {
    int section;
    bool menuOpen;
    int clockX;
    bool weekday;
  };
  // An open mode menu moves the clock outward by 30 pixels: from 134 to 164 in the device section
  // and from 43 to 13 in the home section. At 13 it takes the weekday's place, so the weekday is
  // shown in the home section only while the menu is closed.
  const Case cases[] = {
      {kGreySectionDevice, false, 134, false}, {kGreySectionMacro, false, 43, false},
      {kGreySectionHome, false, 43, true},     {kGreySectionDevice, true, 164, false},
      {kGreySectionHome, true, 13, false},
  };
  for (const Case& c : cases) {
    CGreyStatusArea status(Root(), nullptr);
    // Bit 0 has to be set, or ShowClock leaves the clock off the screen, as the last part of this
    // test checks.
    status.SetClockFormat(1);
    status.UpdateClock(nullptr);
    status.ShowClock(true, c.section, c.menuOpen);
    EXPECT_EQ(status.GetClockFrame()->GetParent(), Root()) << c.section;
    EXPECT_EQ(status.GetClockFrame()->GetLeft(), c.clockX) << c.section << c.menuOpen;
    EXPECT_EQ(status.GetClockFrame()->GetTop(), 2);
    EXPECT_EQ(status.GetWeekdayFrame()->GetParent() != nullptr, c.weekday) << c.section << c.menuOpen;
    if (c.weekday) {
      EXPECT_EQ(status.GetWeekdayFrame()->GetLeft(), 13);
    }
    // Hiding takes the frames off their parent but does not delete them; they can still be asked
    // afterwards.
    status.ShowClock(false, c.section, c.menuOpen);
    EXPECT_EQ(status.GetClockFrame()->GetParent(), nullptr);
    EXPECT_EQ(status.GetWeekdayFrame()->GetParent(), nullptr);
  }
  // Bit 0 clear: the clock stays away.
  CGreyStatusArea hidden(Root(), nullptr);
  hidden.ShowClock(true, kGreySectionDevice, false);
  EXPECT_EQ(hidden.GetClockFrame()->GetParent(), nullptr);
  // This reports what was asked for, not what is on the screen: the request is kept although bit 0
  // holds the frame back.
  EXPECT_TRUE(hidden.IsClockShown());
}

TEST_F(GreyStatusAreaTest, SoftKeyLabelsTakeTheDefaultFontAndAreSavedAndRestored) {
  CGreyStatusArea status(Root(), nullptr);
  EXPECT_EQ(status.GetBottomBar()->GetRect(), (CScreenRect{0, 302, 239, 319}));
  EXPECT_EQ(status.GetLabelFrame(true)->GetLeft(), 47);
  EXPECT_EQ(status.GetLabelFrame(false)->GetLeft(), 143);
  CTextString open("OPEN");
  CTextString del("DEL");
  // A null font stands for font 1; a font that is given, as for the other label, is used as it is.
  status.SetKeyLabel(true, &open, nullptr);
  status.SetKeyLabel(false, &del, widgetSystem->GetFont(2));
  EXPECT_EQ(status.GetLabelFrame(true)->GetFont(), widgetSystem->GetFont(1));
  EXPECT_EQ(status.GetLabelFrame(false)->GetFont(), widgetSystem->GetFont(2));
  // Right-aligned on the left, left-aligned on the right.
  EXPECT_GT(status.GetLabelFrame(true)->GetTextX(), 5);
  EXPECT_LT(status.GetLabelFrame(false)->GetTextX(), 5);

  // The first argument chooses between saving and restoring, the other two select the left and the
  // right label. Saving also empties the selected label.
  status.SaveKeyLabels(true, true, false);
  EXPECT_EQ(Text(status.GetLabelFrame(true)), "");
  EXPECT_EQ(status.GetKeyLabel(true), nullptr);
  EXPECT_EQ(Text(status.GetLabelFrame(false)), "DEL") << "only the selected label";
  status.SaveKeyLabels(false, true, false);
  EXPECT_EQ(Text(status.GetLabelFrame(true)), "OPEN");
  // The restored label is the same string object and not a copy, so a caller's string has to live
  // as long as its label may be brought back.
  EXPECT_EQ(status.GetKeyLabel(true), &open);
}

TEST_F(GreyStatusAreaTest, AnEmptyBatteryBlinksEvery500MsUntilALevelAbove100) {
  test::RecordingHandler ticks;
  // Declared before the status area and so destroyed after it, since the area is given only its
  // address.
  CTimer blink(&ticks, 0, 2);
  CGreyStatusArea status(Root(), nullptr);
  status.SetBlinkTimer(&blink);
  status.InitBattery(100, false);
  EXPECT_FALSE(status.IsBatteryLow());
  EXPECT_EQ(status.GetBatteryIcon()->GetParent(), nullptr);

  int exhausted = 0;
  // A level of 50 does not make a good battery low, while 0 does. Once low, it stays so up to and
  // including 100, and only 101 ends it. This distance keeps the icon from flickering around one
  // value.
  status.SetBatteryLevel(50, false, nullptr, [&] { ++exhausted; });
  EXPECT_EQ(exhausted, 0);
  // The callback belongs to the change from good to low, so a second 0 further down does not run
  // it again.
  status.SetBatteryLevel(0, false, nullptr, [&] { ++exhausted; });
  EXPECT_EQ(exhausted, 1);
  EXPECT_TRUE(status.IsBatteryLow());
  EXPECT_EQ(status.GetBatteryIcon()->GetParent(), Root());
  EXPECT_EQ(status.GetBatteryIcon()->GetLeft(), 108);
  EXPECT_EQ(status.GetBatteryIcon()->GetTop(), 5);
  EXPECT_EQ(blink.GetPeriod(), 500u);
  EXPECT_TRUE(blink.IsRunning());
  const CBitmap* menuClosedImage = status.GetBatteryIcon()->GetImage();
  // The ticks are given by hand, without waiting for the timer. Each one turns the icon's
  // visibility over, while the icon stays attached to the root.
  status.BlinkTick();
  EXPECT_FALSE(status.GetBatteryIcon()->IsShown());
  status.BlinkTick();
  EXPECT_TRUE(status.GetBatteryIcon()->IsShown());
  status.SetBatteryLevel(0, false, nullptr, [&] { ++exhausted; });
  EXPECT_EQ(exhausted, 1) << "already low";
  status.SetBatteryLevel(100, false, nullptr, nullptr);
  EXPECT_TRUE(status.IsBatteryLow()) << "100 is not enough";

  status.SetBatteryLevel(101, false, nullptr, nullptr);
  EXPECT_FALSE(status.IsBatteryLow());
  EXPECT_EQ(status.GetBatteryIcon()->GetParent(), nullptr);
  EXPECT_FALSE(blink.IsRunning());

  // With low memory the blink timer keeps running for the mode button.
  status.SetLowMemory(true);
  status.SetBatteryLevel(0, true, nullptr, nullptr);
  EXPECT_NE(status.GetBatteryIcon()->GetImage(), menuClosedImage) << "the other picture over the mode menu";
  status.SetBatteryLevel(101, false, nullptr, nullptr);
  EXPECT_TRUE(blink.IsRunning());
}

TEST_F(GreyStatusAreaTest, ABatteryEmptyAtStartShowsItsIcon) {
  CGreyStatusArea status(Root(), nullptr);
  // No blink timer has been set here, so the icon has to appear without one.
  status.InitBattery(0, false);
  EXPECT_TRUE(status.IsBatteryLow());
  EXPECT_EQ(status.GetBatteryIcon()->GetParent(), Root());
  status.ShowBatteryIcon(false, false);
  EXPECT_EQ(status.GetBatteryIcon()->GetParent(), nullptr);
}

TEST_F(GreyStatusAreaTest, TheTransmitIconCyclesWhileHeldAndStopsWhenOff) {
  test::RecordingHandler ticks;
  CTimer shortTimer(&ticks, 0, 0);
  CGreyStatusArea status(Root(), nullptr);
  status.SetShortTimer(&shortTimer);
  EXPECT_EQ(status.GetTopFrame()->GetRect(), (CScreenRect{0, 0, 239, 76}));
  EXPECT_EQ(status.GetTransmitIcon()->GetRect(), (CScreenRect{110, 9, 129, 24}));
  EXPECT_FALSE(status.GetTransmitIcon()->IsShown());

  struct Step {
    bool on, held, step;
    int frameAfter;  // the index kept for the next step
    bool shown;
  };
  // The rows are one sequence on a single area, so their order matters: each step starts from the
  // index the row before left. From 2 the steps go to 3, wrap to 0 and reach 1. A key no longer
  // held puts the index back to 0, and switching off hides the icon too.
  const Step steps[] = {
      {true, true, false, 2, true},   // a held key: frame 3 shows, then 2 is the index
      {true, true, true, 3, true},    // the four frames cycle
      {true, true, true, 0, true},
      {true, true, true, 1, true},
      {true, false, false, 0, true},  // between codes frame 0
      {false, false, false, 0, false},
  };
  for (const Step& s : steps) {
    status.AnimateIRIcon(s.on, s.held, s.step);
    EXPECT_EQ(status.GetTransmitFrame(), s.frameAfter);
    EXPECT_EQ(status.GetTransmitIcon()->IsShown(), s.shown);
    // The timer runs exactly while the icon is on, with a period of 200 ms, and the last row must
    // stop it.
    EXPECT_EQ(shortTimer.IsRunning(), s.on);
    if (s.on) {
      EXPECT_EQ(shortTimer.GetPeriod(), 200u);
    }
  }
}

TEST_F(GreyStatusAreaTest, PageButtonsAndCounterSwapSidesInTheMacroSectionAndUpIsNeverInTry) {
  struct Case {
    int section;
    bool tryMode;
    int counterX, buttonX;
    bool upPlaced;
  };
  const Case cases[] = {
      {kGreySectionDevice, false, 4, 194, true},
      {kGreySectionHome, false, 4, 194, true},
      {kGreySectionMacro, false, 194, 4, true},
      {kGreySectionDevice, true, 4, 194, false},
  };
  for (const Case& c : cases) {
    CGreyStatusArea status(Root(), nullptr);
    // All three parts are asked for in every case, so a missing up button can only come from try
    // mode.
    status.PlacePageButtons(c.section, c.tryMode, true, true, true);
    CFrameWidget* counter = status.GetPageCounter();
    EXPECT_EQ(counter->GetParent(), status.GetBottomBar()) << c.section;
    EXPECT_EQ(counter->GetLeft(), c.counterX) << c.section;
    // The counter is a child of the bottom bar, whose own top is 302, so positions are screen
    // coordinates and not relative to the parent.
    EXPECT_EQ(counter->GetTop(), 302);
    CStateButton* down = status.GetPageButton(false);
    EXPECT_EQ(down->GetParent(), Root());
    EXPECT_EQ(down->GetLeft(), c.buttonX) << c.section;
    EXPECT_EQ(down->GetTop(), 296);
    CStateButton* up = status.GetPageButton(true);
    EXPECT_EQ(up->GetParent() != nullptr, c.upPlaced) << c.section << c.tryMode;
    if (c.upPlaced) {
      EXPECT_EQ(up->GetLeft(), c.buttonX);
      EXPECT_EQ(up->GetTop(), 0);
    }
    // Taken away again.
    status.PlacePageButtons(c.section, c.tryMode, false, false, false);
    EXPECT_EQ(counter->GetParent(), nullptr);
    EXPECT_EQ(down->GetParent(), nullptr);
    EXPECT_EQ(up->GetParent(), nullptr);
  }
}

TEST_F(GreyStatusAreaTest, PageCounterTextsAndTheModeButton) {
  CGreyStatusArea status(Root(), nullptr);
  status.SetPageCounter(2, 5, false);
  EXPECT_EQ(Text(status.GetPageCounter()), "2/5");
  // The third argument puts the text in brackets.
  status.SetPageCounter(1, 3, true);
  EXPECT_EQ(Text(status.GetPageCounter()), "[1/3]");
  CStateButton* mode = status.GetModeButton();
  EXPECT_EQ(mode->GetRect(), (CScreenRect{100, 300, 139, 319}));
  // The mode button has id 3, beside 1 for page up and 2 for page down; the three have to stay
  // distinct for a receiver to tell them apart by id.
  EXPECT_EQ(mode->GetId(), 3u);
  EXPECT_EQ(mode->GetState(), 1);
  EXPECT_EQ(status.GetPageButton(true)->GetId(), 1u);
  EXPECT_EQ(status.GetPageButton(false)->GetId(), 2u);
  status.ShowModeButton(true);
  EXPECT_TRUE(mode->IsShown());
  status.ShowModeButton(false);
  EXPECT_FALSE(mode->IsShown());
}

}  // namespace
}  // namespace kestro::firmware::wtest
