// The System's event dispatch: the pick-up and backlight keys, the LCD and key-light time-outs on
// the virtual clock, the idle reset, the hidden key sequence, calibration by hand, mouse mode, the
// alarm icon and the busy box, and what it passes on to the controller.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "firmware/support/recording_handler.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/splash_animation.h"
#include "system/system_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using Lines = std::vector<std::string>;

// These bytes are stored before each Start, so the 10 s, 4000 ms and key click expectations below
// depend on them. The cancelled calibration test also compares the stored "Setup" value with them
// byte for byte, so a change here has to be matched by those checks.
const char* const kSettingsHex =
    "3e000000 28000000 00000000 00000000 00000000 00000000 0a000400 02000200 01000101 01000000";

// The rich configuration loaded with valid settings (LCD 10 s, key light 4 s, key click 1), the
// animation over.
void StartRich(FirmwareRun& run) {
  // The configuration and the settings have to be in place before Start, because the tests expect
  // the run to come up with them.
  run.UseFixture("rich_60301.kvf");
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  // The screens are created once the animation is over, so the helper runs it to its end. Without
  // this step the tests would begin with no first view.
  run.FinishSplash();
}

// Time-outs and lights.

TEST(SystemLights, ThePickUpSensorLightsTheLcdAndTheKeysAndRestartsBothTimeOuts) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  ASSERT_TRUE(LcdTimesOutAfter(run, 10));
  // The key light's 4 s ran out during the 10 s that the LCD needed, so both lights are dark
  // before the sensor is pressed.
  EXPECT_FALSE(IsButtonBackLightOn());
  // The log keeps growing through a run. Remembering its size lets LogFrom compare just the
  // entries added from here on.
  size_t mark = run.screens.log.size();
  run.Press(BuildTraits::kPickUpSensorKey);
  EXPECT_TRUE(IsDisplayOn());
  EXPECT_TRUE(IsButtonBackLightOn());
  EXPECT_EQ(run.LogFrom(mark), Lines{"UpdateClock"});
  // The sensor takes no hold on either light and does not count as a held key, so both time-outs
  // run from the press without waiting for a release.
  EXPECT_EQ(system.GetLcdHolds(), 0);
  EXPECT_EQ(system.GetKeyLightHolds(), 0);
  EXPECT_FALSE(system.IsKeyHeld());
  EXPECT_TRUE(system.GetKeyLightTimer()->IsRunning());
  EXPECT_EQ(system.GetKeyLightTimer()->GetPeriod(), 4000u);
  // This checks the boundary to the millisecond: the key light is still on at 3999 ms and off at
  // 4000 ms.
  run.host.Advance(3999);
  EXPECT_TRUE(IsButtonBackLightOn());
  run.host.Advance(1);
  EXPECT_FALSE(IsButtonBackLightOn());
  EXPECT_TRUE(IsDisplayOn());
  // 4000 ms have passed since the press, so 6000 more reach the LCD's 10 s.
  run.host.Advance(6000);
  EXPECT_FALSE(IsDisplayOn());
}

// Unlike the pick-up sensor, key 9 stops both timers when pressed, and its release starts them
// again with the full periods.
TEST(SystemLights, TheBacklightKeyKeepsBothLightsOnWhileHeld) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  ASSERT_TRUE(LcdTimesOutAfter(run, 10));
  run.Press(9);
  EXPECT_TRUE(system.IsKeyHeld());
  EXPECT_TRUE(IsDisplayOn());
  EXPECT_TRUE(IsButtonBackLightOn());
  EXPECT_FALSE(system.GetLcdTimer()->IsRunning());
  EXPECT_FALSE(system.GetKeyLightTimer()->IsRunning());
  // A minute is far beyond both the 4 s and the 10 s time-out, so a timer left running would have
  // switched its light off by now.
  run.host.Advance(60000);
  EXPECT_TRUE(IsDisplayOn());
  EXPECT_TRUE(IsButtonBackLightOn());
  run.Release(9);
  EXPECT_FALSE(system.IsKeyHeld());
  EXPECT_EQ(system.GetKeyLightTimer()->GetPeriod(), 4000u);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
  // The LCD check above let 10 s pass, which also covers the 4 s of the key light restarted by the
  // release.
  EXPECT_FALSE(IsButtonBackLightOn());
}

// Holding an ordinary key raises the LCD hold count to 1. The hold has to win over the LCD timer's
// event, and its release lets the 10 s run again.
TEST(SystemLights, AHeldKeyKeepsTheLcdOnEvenWhenTimerZeroFires) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  run.Press(3);
  EXPECT_EQ(system.GetLcdHolds(), 1);
  run.host.Advance(30000);
  EXPECT_TRUE(IsDisplayOn());
  // The timer event is sent by hand, so the handler is tested with a hold in place whether or not
  // the real timer is running.
  CFirmwareEvent::Send(new CTimerEvent(CSystem::kLcdTimerId), &system);
  EXPECT_TRUE(IsDisplayOn());
  run.Release(3);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(SystemLights, AVolumeKeyLeavesADarkLcdDarkButThePenWakesIt) {
  FirmwareRun run;
  StartRich(run);
  ASSERT_TRUE(LcdTimesOutAfter(run, 10));
  size_t mark = run.screens.log.size();
  run.KeyTap(3);
  EXPECT_FALSE(IsDisplayOn());
  // The key still does its work in the dark: the press and the release both reach the screens,
  // though the LCD stays off.
  EXPECT_EQ(run.LogFrom(mark), (Lines{"Key 3 1", "Key 3 0"}));
  run.host.Touch(100, 100, true);
  EXPECT_TRUE(IsDisplayOn());
  run.host.Touch(100, 100, false);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

// SetTimeouts takes seconds, so 30 becomes a period of 30000 ms on the timer that is already
// running. A key light time of zero turns the light off at once.
TEST(SystemLights, NewTimeOutsApplyToRunningTimersAndAZeroKeyLightSwitchesItOff) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  // The press turns the key light on and starts both timers, so the new values meet running timers
  // and a lit keypad.
  run.Press(BuildTraits::kPickUpSensorKey);
  system.SetTimeouts(30, 0);
  EXPECT_EQ(system.GetLcdTimer()->GetPeriod(), 30000u);
  EXPECT_FALSE(IsButtonBackLightOn());
  EXPECT_TRUE(LcdTimesOutAfter(run, 30));
}

// The idle reset.

TEST(SystemIdleReset, AnEventMoreThan300SecondsAfterTheLastOneWithTheLcdOffResets) {
  // Each row gives one pause: its length, whether the LCD stays on, the controller's mode, and
  // whether the next key press should reset.
  struct Row {
    const char* what;
    uint64_t gapMs;
    bool lcdOn;
    int mode;
    bool reset;
  };
  // The limit is strict: exactly 300 s does not reset, 301 s does. A lit LCD or mode 7 or 10
  // prevents the reset even after 400 s, while mode 1 does not.
  const Row rows[] = {
      {"300 s", 300000, false, 0, false},   {"301 s", 301000, false, 0, true},
      {"LCD on", 400000, true, 0, false},   {"brand wizard", 400000, false, 7, false},
      {"code-set trial", 400000, false, 10, false}, {"learn mode", 400000, false, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new run for each row starts with an empty log, so an earlier row's reset cannot satisfy or
    // spoil the checks.
    FirmwareRun run;
    StartRich(run);
    CSystem& system = run.System();
    // The battery report would count as an event every second.
    system.GetBatteryTimer()->Start(0);
    if (row.lcdOn) {
      // An LCD time of zero keeps the LCD on through the pause; the key light keeps its 4 s.
      system.SetTimeouts(0, 4);
    } else {
      ASSERT_TRUE(LcdTimesOutAfter(run, 10));
    }
    run.Controller()->SetMode(row.mode);
    run.KeyTap(3);  // the last event before the pause
    run.host.Advance(row.gapMs);
    run.Press(3);
    // The reset has to come with the press itself. The count after the release then shows that the
    // release does not trigger a second one.
    EXPECT_EQ(run.Logged("ResetToUseMode"), row.reset);
    run.Release(3);
    EXPECT_EQ(run.CountLogged("ResetToUseMode"), row.reset ? 1u : 0u);
  }
}

TEST(SystemIdleReset, TheSystemsOwnTimersAreNoSignOfUse) {
  FirmwareRun run;
  StartRich(run);
  // The battery report keeps running every second.
  ASSERT_TRUE(run.System().GetBatteryTimer()->IsRunning());
  ASSERT_TRUE(LcdTimesOutAfter(run, 10));
  run.KeyTap(3);
  // The pause is measured from the previous tap. After exactly 300 s nothing happens, and that tap
  // starts a new pause, which passes the limit at 301 s. If the battery ticks counted as use, the
  // second pause would never get that long.
  run.host.Advance(300 * 1000);
  run.KeyTap(3);
  EXPECT_FALSE(run.Logged("ResetToUseMode"));
  run.host.Advance(301 * 1000);
  run.KeyTap(3);
  EXPECT_EQ(run.CountLogged("ResetToUseMode"), 1u);
}

// The time of day falls from 86353 s to 73 s across midnight, although just 120 s pass. The
// difference has to be taken modulo one day: 73 - 86353 + 86400 = 120, which is below the limit.
TEST(SystemIdleReset, MidnightDoesNotCountAsALongPause) {
  TestHost::Options options;
  options.startSecondsOfDay = 24 * 3600 - 60;  // 23:59:00
  FirmwareRun run(options);
  StartRich(run);
  CSystem& system = run.System();
  system.GetBatteryTimer()->Start(0);
  ASSERT_TRUE(LcdTimesOutAfter(run, 10));
  run.KeyTap(3);                 // 23:59:13
  run.host.Advance(120 * 1000);  // 00:01:13
  // This makes sure that the clock really wrapped; otherwise the next check would pass without
  // testing midnight.
  ASSERT_LT(GetTimeOfDay(), 300u);
  run.KeyTap(3);
  EXPECT_FALSE(run.Logged("ResetToUseMode"));
  // A real pause after midnight still resets, so the wrap handling does not simply switch the
  // check off.
  run.host.Advance(301 * 1000);
  run.KeyTap(3);
  EXPECT_EQ(run.CountLogged("ResetToUseMode"), 1u);
}

// The hidden key sequence.

struct SequenceInput {
  int first = 0, second = 1;  // the held pair
  // With key 9 held as well, the sequence starts a game instead of a calibration.
  bool backlight = false;
};

// The pair goes down first and stays down while the keys are tapped, because the sequence does not
// count without it. Key 9 is not released here: a caller that sets backlight has to release it.
void EnterSequence(FirmwareRun& run, const SequenceInput& in, const std::vector<int>& keys = {4, 3, 4, 3, 6}) {
  if (in.backlight) run.Press(9);
  run.Press(in.first);
  run.Press(in.second);
  for (int k : keys) run.KeyTap(k);
  run.Release(in.first);
  run.Release(in.second);
}

// The held pair and key 9 together choose the result. Without key 9 both pairs calibrate; with it,
// 0+1 and 7+8 each start a different game.
TEST(SystemKeySequence, TheSequenceLeadsToACalibrationOrAGame) {
  struct Row {
    const char* what;
    SequenceInput input;
    bool lowBattery;
    const char* game;  // null: no game
    bool calibration;
    bool errorBeep;
  };
  // A low battery blocks the calibration with an error beep but does not block a game. The last
  // row also presses the pair as 1 then 0, so the order within the pair does not matter.
  const Row rows[] = {
      {"pair 0+1", {0, 1, false}, false, nullptr, true, false},
      {"pair 7+8", {7, 8, false}, false, nullptr, true, false},
      {"pair 0+1 with backlight", {0, 1, true}, false, "CreateGame Blocks", false, false},
      {"pair 7+8 with backlight", {7, 8, true}, false, "CreateGame Cascade", false, false},
      {"low battery", {0, 1, false}, true, nullptr, false, true},
      {"low battery with backlight", {1, 0, true}, true, "CreateGame Blocks", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FirmwareRun run;
    StartRich(run);
    CSystem& system = run.System();
    run.Controller()->SetBatteryLow(row.lowBattery);
    // Starting the run may already have produced tones, so their number is kept and just the later
    // ones are compared below.
    size_t tones = run.host.Tones().size();
    EnterSequence(run, row.input);
    EXPECT_EQ(system.IsCalibrating(), row.calibration);
    EXPECT_EQ(system.GetOverlay() != nullptr, row.game != nullptr);
    if (row.game) {
      EXPECT_TRUE(run.Logged(row.game));
      EXPECT_TRUE(run.Logged("SetBatteryLevel 101"));
    }
    Lines all = run.Tones();
    Lines newTones(all.begin() + static_cast<std::ptrdiff_t>(tones), all.end());
    EXPECT_EQ(newTones, row.errorBeep ? Lines{"100/500/50"} : Lines{});
    // EnterSequence left key 9 down. It is released before key 6 ends the game, so that no held
    // key keeps the LCD from timing out afterwards.
    if (row.input.backlight) run.Release(9);
    if (row.game) {
      // Key 6 ends the game; the configuration loads again and the time-out runs after it.
      run.KeyTap(6);
      EXPECT_EQ(system.GetOverlay(), nullptr);
      EXPECT_TRUE(ShowsText(system.GetRoot(), "TV"));
      EXPECT_TRUE(LcdTimesOutAfter(run, 10));
    }
  }
}

TEST(SystemKeySequence, AWrongKeyStartsOverAndOtherModesWaitForUseMode) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  // The 5 breaks the match after 4, 3. The keys after it begin again with 4, 3, but then comes 6
  // where another 4 is needed.
  EnterSequence(run, {}, {4, 3, 5, 4, 3, 6});
  EXPECT_FALSE(system.IsCalibrating());
  // This is the right sequence without its final 6, so four correct keys are not enough.
  EnterSequence(run, {}, {4, 3, 4, 3});
  EXPECT_FALSE(system.IsCalibrating());
  // Without a held pair nothing counts.
  for (int k : {4, 3, 4, 3, 6}) run.KeyTap(k);
  EXPECT_FALSE(system.IsCalibrating());

  // A sequence completed in mode 1 is remembered rather than dropped. Back in mode 0, the next key
  // event, here a tap on key 2, starts the calibration.
  run.Controller()->SetMode(1);
  EnterSequence(run, {});
  EXPECT_FALSE(system.IsCalibrating());
  run.Controller()->SetMode(0);
  run.KeyTap(2);
  EXPECT_TRUE(system.IsCalibrating());
}

TEST(SystemKeySequence, AForcedCalibrationIsCancelledByKeyZeroWithoutSaving) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  EnterSequence(run, {});
  ASSERT_TRUE(system.IsCalibrating());
  // Over the first view: the guide, the prompt and the two cancel labels.
  Lines texts = ShownTexts(system.GetRoot());
  ASSERT_GE(texts.size(), 5u);
  // The first view's texts are still in the list, so just the last five, which belong to the
  // calibration, are compared.
  EXPECT_EQ(Lines(texts.end() - 5, texts.end()),
            (Lines{"Refer to User Guide for", "directions on calibration.", "Touch TOP LEFT corner", "Cancel",
                   "Cancel"}));
  const CWidget* cancel = FindShownText(system.GetRoot(), "Cancel");
  EXPECT_EQ(cancel->GetLeft(), 65);
  EXPECT_EQ(cancel->GetTop(), 300);
  // Keys 2 and up are swallowed during the run.
  size_t mark = run.screens.log.size();
  run.KeyTap(3);
  EXPECT_EQ(run.LogFrom(mark), Lines{});
  size_t tones = run.host.Tones().size();
  // The press alone cancels; the checks below run before the release.
  run.Press(0);
  EXPECT_FALSE(system.IsCalibrating());
  EXPECT_FALSE(IsCalibrationMode());
  EXPECT_EQ(run.Tones().at(tones), "4000/20/4");  // key click 1
  // The mark was taken before key 3, so this single entry also confirms that key 3 left no trace.
  EXPECT_EQ(run.LogFrom(mark), Lines{"RedrawModeIndicator"});
  run.Release(0);
  // The stored value must equal the original bytes, which shows that cancelling wrote nothing
  // back.
  EXPECT_EQ(run.host.Settings().GetBinary(TestHost::kSettingsKey, "Setup"), Hex(kSettingsHex));
  EXPECT_FALSE(run.Logged("SaveSettings"));
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(SystemKeySequence, ACompletedRecalibrationSavesAndKeepsTheLoadedConfiguration) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  EnterSequence(run, {});
  ASSERT_TRUE(system.IsCalibrating());
  size_t mark = run.screens.log.size();
  // The two taps are 3 pixels in from opposite corners of the 240 by 320 screen: 239 - 3 = 236 and
  // 319 - 3 = 316.
  run.host.Tap(3, 3);
  run.host.Tap(236, 316);
  EXPECT_FALSE(system.IsCalibrating());
  // Saving comes before the redraw. The exact list also shows that the screens were not created
  // again, so the loaded configuration stays in place.
  EXPECT_EQ(run.LogFrom(mark), (Lines{"SaveSettings", "RedrawModeIndicator"}));
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

// Mouse mode.

TEST(SystemMouseMode, TheBoxEntersMouseModeAndTheBacklightKeyLeavesIt) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  size_t tones = run.host.Tones().size();
  // This call just opens the question; the mode changes once the box is answered, as the check
  // before the tap shows.
  system.SetMouseMode(true);
  EXPECT_TRUE(run.Logged(
      "ShowMessageBox [In Mouse mode, LCD is off.] [Use Backlight button] [to turn LCD on.] (Enter Mouse mode...) "
      "0 219 120 170"));
  EXPECT_EQ(run.Tones().at(tones), "3200/500/50");
  EXPECT_FALSE(system.IsMouseMode());
  run.host.Tap(120, 210);  // "Enter Mouse mode..."
  EXPECT_TRUE(system.IsMouseMode());
  EXPECT_FALSE(IsDisplayOn());
  // In mouse mode the stroke tracker receives both the pen and the soft keys. Leaving the mode has
  // to clear both, or touches would keep going to the tracker.
  EXPECT_EQ(GetPenCapture(), system.GetStrokeTracker());
  EXPECT_EQ(system.GetSoftKeyReceiver(), system.GetStrokeTracker());
  EXPECT_EQ(system.GetLcdHolds(), 0);

  // Touches go to the tracker; the LCD stays dark.
  run.host.Tap(50, 50);
  EXPECT_FALSE(IsDisplayOn());
  size_t mark = run.screens.log.size();
  // The press already leaves the mode, lights the LCD and refreshes the page buttons and the
  // clock, all before the key is released.
  run.Press(9);
  EXPECT_FALSE(system.IsMouseMode());
  EXPECT_EQ(GetPenCapture(), nullptr);
  EXPECT_EQ(system.GetSoftKeyReceiver(), nullptr);
  EXPECT_TRUE(IsDisplayOn());
  EXPECT_EQ(run.LogFrom(mark), (Lines{"UpdatePageButtons", "UpdateClock"}));
  run.Release(9);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(SystemMouseMode, CancelStaysOutOfMouseMode) {
  FirmwareRun run;
  StartRich(run);
  run.System().SetMouseMode(true);
  // Closing the box with 0 is the cancel answer. It must also clear the pending question, or the
  // second request below would open no box.
  run.Controller()->CloseMessageBox(0);
  EXPECT_FALSE(run.System().IsMouseMode());
  EXPECT_TRUE(IsDisplayOn());
  // The question can be asked again.
  run.System().SetMouseMode(true);
  EXPECT_TRUE(run.Controller()->IsBoxOpen());
}

// Soft keys, learn results, alarms and the battery.

TEST(SystemDispatch, ASoftKeyReceiverGetsKeysZeroAndOne) {
  FirmwareRun run;
  StartRich(run);
  RecordingHandler receiver;
  run.System().SetSoftKeyReceiver(&receiver);
  size_t mark = run.screens.log.size();
  run.KeyTap(0);
  // Key 7 does not go to the receiver: it stays at the two events of key 0, and the log shows key
  // 7 as a navigation key.
  run.KeyTap(7);
  ASSERT_EQ(receiver.events.size(), 2u);
  EXPECT_EQ(receiver.events[0].code, 0);
  EXPECT_EQ(receiver.events[0].state, 1);
  EXPECT_EQ(receiver.events[1].state, 0);
  EXPECT_EQ(run.LogFrom(mark), (Lines{"ShowSoftKeyPressed 0 1", "ShowSoftKeyPressed 0 0", "NavigationKey 7 1",
                                      "NavigationKey 7 0"}));
  // The receiver is destroyed before the run because it was declared later, so the System must not
  // keep a pointer to it.
  run.System().SetSoftKeyReceiver(nullptr);
}

TEST(SystemDispatch, LearnResultsAlarmsAndTheBatteryGoToTheController) {
  FirmwareRun run;
  StartRich(run);
  run.host.LearnResult(true);
  EXPECT_TRUE(run.Logged("LearnResult 1"));
  // The alarm is set two seconds ahead. The remainder keeps the time within one day: 86399 + 2
  // becomes 1.
  SetAlarm(static_cast<uint32_t>(GetWeekday()), (GetTimeOfDay() + 2) % 86400);
  run.host.Advance(2000);
  EXPECT_TRUE(run.Logged("Alarm"));
  EXPECT_TRUE(run.Logged("SetBatteryLevel 100"));
  // Kind 7 is taken and does nothing; other kinds are not the System's.
  EXPECT_TRUE(CFirmwareEvent::Send(new CByteEvent(1), &run.System()));
  EXPECT_FALSE(CFirmwareEvent::Send(new CMenuEvent(1), &run.System()));
}

TEST(SystemDispatch, ATapDuringTheSplashShowsTheFirstViewAtOnce) {
  FirmwareRun run;
  run.UseFixture("rich_60301.kvf");
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  // 400 ms is well inside the animation of about 2.8 s, so the screens created after the tap come
  // from the tap and not from the normal end.
  run.host.Advance(400);
  EXPECT_FALSE(run.Logged("CreateScreens"));
  run.host.Tap(120, 160);
  EXPECT_TRUE(run.Logged("CreateScreens"));
  EXPECT_EQ(CSplashAnimation::LiveCount(), 0);
  EXPECT_TRUE(run.System().IsForwardingKeys());
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(SystemDispatch, APartialAnimationLetsKeysThrough) {
  FirmwareRun run;
  StartRich(run);
  auto* splash = new CSplashAnimation();
  // This animation covers 219 rows from y = 77, not the whole screen. Keys are still forwarded
  // while it runs, but it holds the LCD on until it ends.
  splash->Start(run.System().GetRoot(), 0, 77, 240, 219, 215);
  EXPECT_TRUE(run.System().IsForwardingKeys());
  EXPECT_EQ(run.System().GetLcdHolds(), 1);
  run.FinishSplash();
  // The test never deletes the animation; it removes itself when it finishes, and the count
  // confirms that.
  EXPECT_EQ(CSplashAnimation::LiveCount(), 0);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

// Indicators.

TEST(SystemIndicators, TheAlarmIconAndTheBusyBox) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  CFrameWidget* icon = system.GetAlarmIcon();
  system.BlinkAlarmIcon(true, false);
  // Showing the icon attaches it to the root and hiding it detaches it, so its parent tells
  // whether it is in the widget tree.
  EXPECT_EQ(icon->GetParent(), system.GetRoot());
  EXPECT_TRUE(icon->IsVisible());
  EXPECT_EQ(icon->GetLeft(), 111);
  EXPECT_EQ(icon->GetTop(), 22);
  EXPECT_EQ(icon->GetWidth(), 24);
  EXPECT_EQ(system.GetBlinkTimer()->GetPeriod(), 500u);
  // Two blink periods of 500 ms have passed by now, and the icon must still be reported as shown.
  run.host.Advance(1200);
  EXPECT_TRUE(system.IsAlarmIconShown());
  system.BlinkAlarmIcon(false, false);
  EXPECT_EQ(icon->GetParent(), nullptr);
  EXPECT_FALSE(system.GetBlinkTimer()->IsRunning());
  // Without its timer.
  system.BlinkAlarmIcon(true, true);
  EXPECT_FALSE(system.GetBlinkTimer()->IsRunning());
  system.BlinkAlarmIcon(false, true);

  CFrameWidget* wait = system.GetWaitBox();
  // The second argument picks the height: true puts the box at 230, false at 140, which is the
  // middle of the screen: (320 - 40) / 2. Across, (240 - 180) / 2 gives 30.
  system.ShowPleaseWait(true, true);
  EXPECT_EQ(wait->GetLeft(), 30);
  EXPECT_EQ(wait->GetTop(), 230);
  EXPECT_EQ(wait->GetWidth(), 180);
  EXPECT_EQ(wait->GetHeight(), 40);
  EXPECT_TRUE(ShowsText(system.GetRoot(), "Please wait..."));
  // The box is already showing, so this call has to move it rather than leave it where it was.
  system.ShowPleaseWait(true, false);
  EXPECT_EQ(wait->GetTop(), 140);
  system.ShowPleaseWait(false, false);
  EXPECT_EQ(wait->GetParent(), nullptr);
  EXPECT_FALSE(ShowsText(system.GetRoot(), "Please wait..."));
}

TEST(SystemIndicators, VersionStringsCarryTheBuildDate) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  GetBuildDate(&y, &mo, &d, &h, &mi, &s);
  char expected[80];
  // The date is written month first, and the seconds are read but not shown.
  std::snprintf(expected, sizeof expected, "COLOR V1.4 [%02d/%02d/%04d %02d:%02d]", mo, d, y, h, mi);
  auto text = [&](int i) {
    const CTextString* t = system.GetVersionString(i);
    return std::string(t->GetNarrowText(), static_cast<size_t>(t->GetLength()));
  };
  EXPECT_EQ(text(0), expected);
  // This string's date is not compared with a known value, so just its form is checked.
  EXPECT_TRUE(std::regex_match(text(2), std::regex(R"(App V1\.4 \[\d\d/\d\d/\d{4} \d\d:\d\d\])")));
  EXPECT_EQ(text(1), "Sys V0.0 [00/00/0000 00:00]");
  EXPECT_EQ(text(3), "Sys V0.0 [00/00/0000 00:00]");
  EXPECT_EQ(system.GetVersionString(4), nullptr);
}

// Without its fonts.

TEST(SystemFonts, FewerThanSixFontsLeaveADeadWhiteScreen) {
  TestHost::Options options;
  // Three fonts remain where six are needed. Start then stops early, leaving no store and no
  // controller, so a valid configuration and settings do not help.
  options.fonts.resize(3);
  FirmwareRun run(options);
  run.UseFixture("rich_60301.kvf");
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  CSystem& system = run.System();
  EXPECT_TRUE(run.host.HasTrace("3 font(s) found, app needs 6\n"));
  EXPECT_EQ(system.GetStore(), nullptr);
  EXPECT_FALSE(system.IsStarted());
  // The key event is reported as not handled, since the System never started.
  EXPECT_FALSE(CFirmwareEvent::Send(new CKeyEvent(9, 1), &system));
  run.host.Tap(10, 10);
  // Ten seconds is longer than the whole animation, so a start that was merely delayed would have
  // created the controller by now.
  run.host.Advance(10000);
  EXPECT_EQ(run.screens.controller, nullptr);
  EXPECT_EQ(run.host.FrameBuffer()->Pixel(120, 160), 0xFFFFFFu);
}

}  // namespace
}  // namespace kestro::test
