// The controller's event routing: keys, buttons, tab touches, timers, menus and answers.

#include <gtest/gtest.h>

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "screens/controller_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// Drives the controller with synthetic events, simulated touches and key taps, and checks both the
// lines it logs and the state it ends up in. A test prepares the state through setters, takes a
// mark with Mark just before the action, and compares what LogFrom returns from that mark on.
// Tables of cases cover the rules of precedence: a row sets several competing conditions, or one
// that blocks, and names the line that must win. Where the controller logs nothing, the tests read
// its boxes, timers, section or devices instead. HasPrefix serves the checks where only the start
// of a log line matters.
bool HasPrefix(const Log& log, const std::string& prefix) {
  for (const std::string& line : log) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(ControllerRouting, AnAnswerGoesToTheFirstOpenBoxInOrderOfPrecedence) {
  // 0 low memory, 1 battery, 2 delete, 3 label, 4 ADD step, 5 MOVE, 6 save question, 7 wizard.
  const char* const expected[8] = {"", "", "DeleteConfirmed", "StoreLabel", "", "FinishMove 1", "SaveQuestion 1",
                                   "WizardAnswer 1"};
  // Round `first` opens the box of that rank and those ranked after it, so the answer has to pick
  // the right one among them. With first = 3 the label, ADD step, MOVE, save question and wizard
  // are all waiting, and only "StoreLabel" may be logged.
  for (int first = 0; first < 8; ++first) {
    ControllerRun c;
    c.Start("rich_60301.kvf");
    CUserInterface& ui = c.Ui();
    ui.SetSection(1);
    // The exhausted battery first: reaching level 0 closes every box.
    if (first <= 1) ui.SetBatteryLevel(0);
    // The low-memory event alone does not open the box. It is the request for LABEL mode that is
    // refused and opens it.
    if (first <= 0) {
      c.Send(new CLowMemoryEvent());
      c.Send(new CModeEvent(BuildTraits::kModeLabel));
      ASSERT_TRUE(ui.IsLowMemoryBoxOpen());
    }
    // In round 0 this opens the battery box while the low-memory box is still open, so both are
    // waiting for the answer.
    if (first <= 1) {
      ui.RefuseIfBatteryLow();
      ASSERT_TRUE(ui.IsBatteryBoxOpen());
    }
    if (first <= 2) ui.SetBoxMark(CUserInterface::kBoxDelete, true);
    if (first <= 3) ui.SetBoxMark(CUserInterface::kBoxLabel, true);
    if (first <= 4) ui.SetAddStep(1);
    if (first <= 5) ui.SetBoxMark(CUserInterface::kBoxMove, true);
    if (first <= 6) ui.SetBoxMark(CUserInterface::kBoxSave, true);
    // Set in every round without a condition: the wizard comes last, so it gets the answer only in
    // round 7, where nothing else is open.
    c.Features().wizardBoxOpen = true;
    size_t mark = c.Mark();
    EXPECT_TRUE(c.Send(new CAnswerEvent(1)));
    Log log = c.LogFrom(mark);
    // Ranks 0, 1 and 4 log nothing, so their effect is read from the state. Each also checks that
    // the box next in line is still open, which proves that one answer is used up by one box.
    switch (first) {
      case 0:
        EXPECT_FALSE(ui.IsLowMemoryBoxOpen());
        EXPECT_TRUE(ui.IsBatteryBoxOpen());
        EXPECT_TRUE(c.run.System().IsCleanUpRequested());
        break;
      case 1:
        EXPECT_FALSE(ui.IsBatteryBoxOpen());
        EXPECT_TRUE(ui.HasBoxMark(CUserInterface::kBoxDelete));
        break;
      case 4:
        EXPECT_EQ(ui.GetAddChoice(), 1);
        EXPECT_TRUE(ui.HasBoxMark(CUserInterface::kBoxMove));
        break;
      default:
        break;
    }
    if (expected[first][0]) {
      EXPECT_EQ(log, Log{expected[first]}) << first;
    } else {
      EXPECT_TRUE(log.empty()) << first;
    }
  }
}

TEST(ControllerRouting, TheRepeatTimerServesPagingThenPlayingThenLearningThenTheHeldModeTab) {
  struct Case {
    bool page, playing, learning, tab;
    const char* first;  // first line logged at the tick ("" the setup screen, "-" nothing)
  };
  // Each row drops the condition that won in the row before, so the next one in the order shows.
  // The first row has all four set and paging must win; the last has none.
  const Case cases[] = {
      {true, true, true, true, "StepPanel next held"},
      {false, true, true, true, "StopPlaying jump"},
      {false, false, true, true, "LearnBlinkTick"},
      {false, false, false, true, ""},
      {false, false, false, false, "Indicator -"},
  };
  for (const Case& k : cases) {
    ControllerRun c;
    c.Start("rich_60301.kvf");
    CUserInterface& ui = c.Ui();
    // Touching the tab starts the hold of 2000 ms by itself. Without the tab the timer is started
    // by hand with the same interval, so both kinds of row tick at the same Advance below.
    if (k.tab) {
      int16_t x = 0;
      int16_t y = 0;
      ControllerRun::Centre(c.Navigation().GetTab(kTabModeCode), &x, &y);
      c.run.host.Touch(x, y, true);
      ASSERT_TRUE(ui.IsModeTabHeld());
    } else {
      ui.GetRepeatTimer()->Start(2000);
    }
    // Set after the touch, so the touch itself is handled with no paging, playing or learning
    // going on.
    ui.SetPageKeyHeld(1, k.page);
    ui.SetPlaying(k.playing);
    ui.SetLearning(k.learning);
    size_t mark = c.Mark();
    c.run.host.Advance(2000);
    Log log = c.LogFrom(mark);
    // Only the first line is compared, because a tick may log more after it. The setup row has no
    // line to compare and is told by the check that follows.
    if (k.first[0]) {
      ASSERT_FALSE(log.empty()) << k.first;
      EXPECT_EQ(log.front(), k.first);
    }
    EXPECT_EQ(ui.IsSetupOpen(), !k.first[0]) << k.first;
    // With nothing left to serve, the tick stops the timer instead of letting it repeat.
    if (std::string(k.first) == "Indicator -") {
      EXPECT_FALSE(ui.GetRepeatTimer()->IsRunning());
    }
    ui.SetPageKeyHeld(1, false);
    ui.SetPlaying(false);
    ui.SetLearning(false);
  }
}

TEST(ControllerRouting, HardKeysReachOnPressUnlessSomethingHoldsThemBack) {
  struct Case {
    const char* name;
    int key;
    std::function<void(ControllerRun&)> setup;
    const char* expected;  // "" nothing
  };
  // The first two rows are the baseline: a plain key and a soft key both reach OnPress. The others
  // change the state through `setup`, and the menu list and playing rows show that a soft key can
  // be treated differently depending on mode and section.
  const Case cases[] = {
      {"plain key", 3, [](ControllerRun&) {}, "OnPress key 3 1"},
      {"soft key", 0, [](ControllerRun&) {}, "OnPress key 0 1"},
      {"configuration error", 3, [](ControllerRun& c) { c.Ui().SetErrorShown(); }, ""},
      {"battery box", 3,
       [](ControllerRun& c) {
         c.Ui().SetBatteryLevel(0);
         c.Ui().RefuseIfBatteryLow();
       },
       ""},
      {"menu list shown", 3, [](ControllerRun& c) { c.Menu(1).SetDropped(true); }, ""},
      {"menu list shown, soft key outside USE", 0,
       [](ControllerRun& c) {
         c.Ui().SetMode(BuildTraits::kModeLabel);
         c.Menu(1).SetDropped(true);
       },
       "Menu1 TakeKey 0"},
      {"menu list shown, soft key in USE", 1, [](ControllerRun& c) { c.Menu(1).SetDropped(true); }, ""},
      {"setup entry", 3, [](ControllerRun& c) { c.Ui().GetModeMenu()->SetMode(BuildTraits::kModeSetup); }, ""},
      {"learning", 3, [](ControllerRun& c) { c.Ui().SetLearning(true); }, ""},
      {"playing, soft key outside the macro section", 0, [](ControllerRun& c) { c.Ui().SetPlaying(true); }, ""},
      {"playing, soft key in the macro section", 0,
       [](ControllerRun& c) {
         c.Ui().SetSection(2);
         c.Ui().SetPlaying(true);
       },
       "OnPress key 0 1"},
  };
  for (const Case& k : cases) {
    ControllerRun c;
    c.Start("rich_60301.kvf");
    // Section 1 is the common starting point. A row that needs another one changes it in its
    // setup, as the last row does with section 2.
    c.Ui().SetSection(1);
    k.setup(c);
    size_t mark = c.Mark();
    // Tones and sleep are read after the setup, so whatever the setup itself causes is not counted
    // against the key.
    const size_t tones = c.run.host.Tones().size();
    const uint64_t slept = c.run.host.SleptMs();
    EXPECT_TRUE(c.Send(new CKeyEvent(static_cast<uint8_t>(k.key), 1))) << k.name;
    Log log = c.LogFrom(mark);
    if (k.expected[0]) {
      EXPECT_EQ(log, Log{k.expected}) << k.name;
    } else {
      // A key that is held back may still log other lines; the only thing ruled out is an OnPress.
      EXPECT_FALSE(HasPrefix(log, "OnPress")) << k.name;
    }
    if (std::string(k.name) == "menu list shown, soft key in USE") {
      // The soft keys have nothing to send: the no-IR animation plays instead.
      EXPECT_EQ(c.run.host.SleptMs() - slept, 150u);
    }
    // While learning the key is swallowed without a sound as well.
    if (std::string(k.name) == "learning") {
      EXPECT_EQ(c.run.host.Tones().size(), tones);
    }
  }
}

TEST(ControllerRouting, HardKeysFromTheSystemReachTheControllerAndSoftKeysGoThroughTheNavigationScreen) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  size_t mark = c.Mark();
  // KeyTap goes in through the simulated device and not through Send, and gives both halves of the
  // key: value 1 for the press, then 0 for the release.
  c.run.KeyTap(4);
  c.run.KeyTap(7);
  EXPECT_EQ(c.LogFrom(mark), (Log{"OnPress key 4 1", "OnPress key 4 0", "OnPress key 7 1", "OnPress key 7 0"}));
}

// A state button owned by the controller with a tag, on the screen.
CStateButton* OwnButton(ControllerRun& c, uint32_t tag) {
  // SetOwner only decides who receives the button's events. The tests delete the button themselves
  // when they are done with it.
  auto* button = new CStateButton(c.run.System().GetRoot(), 200, 300, 30, 16, false);
  button->SetOwner(&c.Ui());
  button->SetTag(tag);
  button->SetEnabled(true);
  button->Show(true);
  return button;
}

TEST(ControllerRouting, ButtonsAreRoutedByTheirTag) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  struct Case {
    uint32_t tag;
    uint8_t value;
    const char* expected;
  };
  const Case cases[] = {
      {0, 1, "OnPress button 1"},       // a configuration button whose list offset is 0
      {64, 1, "OnPress button 1"},      // a configuration button
      {64, 0, "OnPress button 0"},
      {2, 1, "StepPanel next held"},
      {1, 1, "StepPanel previous held"},
      {2, 0, ""},                       // own buttons 1 to 7 do nothing when released
      {24, 1, "WizardButton 24"},
      {28, 1, "WizardButton 28"},
      {51, 1, "WizardButton 51"},
  };
  // The rows share one controller, so state left by one row is still there for the next; only the
  // button is new each time.
  for (const Case& k : cases) {
    CStateButton* button = OwnButton(c, k.tag);
    size_t mark = c.Mark();
    EXPECT_TRUE(c.Send(new CButtonEvent(k.value, button)));
    Log expected = k.expected[0] ? Log{k.expected} : Log{};
    EXPECT_EQ(c.LogFrom(mark), expected) << k.tag << " " << int(k.value);
    // The tag is remembered even when the event logs nothing, as with the release of button 2.
    EXPECT_EQ(ui.GetLastOwnButton(), k.tag);
    delete button;
  }
}

TEST(ControllerRouting, AReleasedPageKeyOnlyStopsTheRepeat) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  CStateButton* button = OwnButton(c, CUserInterface::kIdPageDown);
  // Only flag 1 is set, yet both flags must be clear afterwards: the release does not depend on
  // which direction was held. No time passes in this test, so the empty log concerns the release
  // alone.
  ui.SetPageKeyHeld(1, true);
  ui.GetRepeatTimer()->Start(100);
  size_t mark = c.Mark();
  c.Send(new CButtonEvent(0, button));
  EXPECT_TRUE(c.LogFrom(mark).empty());
  EXPECT_FALSE(ui.IsPageKeyHeld(0));
  EXPECT_FALSE(ui.IsPageKeyHeld(1));
  EXPECT_FALSE(ui.GetRepeatTimer()->IsRunning());
  delete button;
}

TEST(ControllerRouting, ButtonsAreHeldBackWhileLearningPlayingOrAListIsOpen) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ui.SetSection(1);
  CStateButton* button = OwnButton(c, 64);
  size_t mark = c.Mark();
  ui.SetLearning(true);
  c.Send(new CButtonEvent(1, button));
  // Learning is lifted before the list is dropped, so each condition has to hold back the button
  // without help from the other. The one mark covers both presses.
  ui.SetLearning(false);
  c.Menu(1).SetDropped(true);
  c.Send(new CButtonEvent(1, button));
  c.Menu(1).SetDropped(false);
  EXPECT_TRUE(c.LogFrom(mark).empty());
  delete button;
}

TEST(ControllerRouting, TouchingTheCurrentTabWithTheSetupScreenOpenOnlyClosesIt) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(c.Navigation().GetTab(kTabModeCode), &x, &y);
  c.run.host.Touch(x, y, true);
  // A real hold of the mode tab opens the setup screen here, so the tap that follows meets the
  // state a user would leave.
  c.run.host.Advance(2000);
  c.run.host.Touch(x, y, false);
  ASSERT_TRUE(ui.IsSetupOpen());
  size_t mark = c.Mark();
  c.TapWidget(c.Navigation().GetTab(0));
  EXPECT_FALSE(ui.IsSetupOpen());
  Log log = c.LogFrom(mark);
  // The tap is spent on closing the setup screen and must not reach the menu of section 0.
  EXPECT_FALSE(HasPrefix(log, "Menu0 ShowList"));
  EXPECT_FALSE(HasPrefix(log, "Menu0 Touch"));
  // Touching it again goes to its open menu, or shows the list of a closed one; another tab
  // switches the section.
  mark = c.Mark();
  c.TapWidget(c.Navigation().GetTab(0));
  EXPECT_EQ(c.LogFrom(mark), Log{"Menu0 Touch"});
  // Closed by hand so that the same tap now meets a closed menu and shows the list.
  c.Menu(0).Close();
  c.TapWidget(c.Navigation().GetTab(0));
  EXPECT_TRUE(c.Logged("Menu0 ShowList"));
  mark = c.Mark();
  c.TapWidget(c.Navigation().GetTab(2));
  EXPECT_EQ(ui.GetSection(), 2);
  log = c.LogFrom(mark);
  EXPECT_TRUE(HasPrefix(log, "Menu0 Close"));
  EXPECT_TRUE(HasPrefix(log, "ShowPanel Macros"));
  // The new section's menu opens last, after the old menu has closed and the panel is shown.
  EXPECT_EQ(log.back(), "Menu2 Open");
  EXPECT_EQ(ui.GetReturnDevice(), ui.GetCurrentDevice(2)->GetRecordOffset());
}

TEST(ControllerRouting, TabsAreRefusedInModesThatHoldTheSection) {
  struct Case {
    int mode;
    int tab;
  };
  const Case cases[] = {{BuildTraits::kModeMove, 2}, {BuildTraits::kModeAdd, 2}, {BuildTraits::kModeLearn, 2}};
  for (const Case& k : cases) {
    ControllerRun c;
    c.Start("rich_60301.kvf");
    CUserInterface& ui = c.Ui();
    // Starting from section 1 makes the tap on tab 2 a real change of section, so staying at 1
    // proves the refusal.
    ui.SetSection(1);
    ui.SetMode(k.mode);
    c.TapWidget(c.Navigation().GetTab(k.tab));
    EXPECT_EQ(ui.GetSection(), 1) << k.mode;
  }
}

TEST(ControllerRouting, AlarmsLearnResultsAndTimersOfTheirOwn) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  size_t mark = c.Mark();
  // Send returns false here although the timers are rescheduled, so a false result does not mean
  // that the event had no effect.
  EXPECT_FALSE(c.Send(new CAlarmWakeEvent()));
  EXPECT_EQ(c.LogFrom(mark), Log{"RescheduleTimers 1"});
  const int activity = GetActivityCount();
  EXPECT_TRUE(c.Send(new CAlarmEvent()));
  // The alarm starts a countdown at 2 and counts as one activity.
  EXPECT_EQ(ui.GetAlarmCountdown(), 2);
  EXPECT_EQ(GetActivityCount(), activity + 1);
  KeepAwake(true);
  c.Features().logClockTicks = true;
  mark = c.Mark();
  EXPECT_TRUE(c.Send(new CLearnResultEvent(1)));
  EXPECT_TRUE(c.Send(new CTimerEvent(CUserInterface::kClockTimer)));
  EXPECT_EQ(c.LogFrom(mark), (Log{"Learn 1", "ClockTick"}));
  EXPECT_FALSE(c.Send(new CByteEvent(1)));
}

TEST(ControllerRouting, MenuEventsLabelTheSoftKeysAndShowTheChosenDevice) {
  ControllerRun c;
  c.Start(RichWithSystemFlags(c.run, 2));
  CUserInterface& ui = c.Ui();
  // With these system flags the controller starts in section 1, which the steps below rely on for
  // GetCurrentDevice(1).
  ASSERT_EQ(ui.GetSection(), 1);
  c.Send(new CMenuEvent(0));
  EXPECT_EQ(TextOf(c.Navigation().GetKeyLabel(0)), "NO IR");
  EXPECT_EQ(TextOf(c.Navigation().GetKeyLabel(1)), "NO IR");
  EXPECT_TRUE(ui.GetStripedPanel()->IsShown());
  c.Send(new CMenuEvent(2));
  EXPECT_FALSE(ui.GetStripedPanel()->IsShown());

  // The device that needs programming starts its setup instead of being shown.
  CRtDevice* tv = ui.GetCurrentDevice(1);
  ASSERT_TRUE(tv->NeedsProgramming());
  size_t mark = c.Mark();
  // A device is named in the event by its record offset. Values 0 and 2 above are handled as
  // signals of their own: 0 labels the soft keys and shows the striped panel, 2 hides it.
  c.Send(new CMenuEvent(tv->GetRecordOffset()));
  EXPECT_EQ(c.LogFrom(mark), Log{"StartDeviceSetup TV"});
  EXPECT_EQ(ui.GetLastOwnButton(), CUserInterface::kIdChosenDevice);
  // Another section's group is shown; its own actions run when it was not the current one.
  ui.SetSection(2);
  CRtDevice* macros = ui.GetCurrentDevice(2);
  // The pointer is kept in `macros` before the section's current device is cleared. Being no
  // longer current is what makes the panel show with "actions", and the event must make the group
  // current again.
  ui.SetCurrentDevice(2, nullptr);
  mark = c.Mark();
  c.Send(new CMenuEvent(macros->GetRecordOffset()));
  EXPECT_EQ(c.LogFrom(mark), Log{"ShowPanel Macros actions"});
  EXPECT_EQ(ui.GetCurrentDevice(2), macros);
  // A value that names no device is ignored.
  mark = c.Mark();
  c.Send(new CMenuEvent(12345));
  EXPECT_TRUE(c.LogFrom(mark).empty());
}

}  // namespace
}  // namespace kestro::test
