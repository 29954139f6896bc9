// The grey build's System on the grey test host: the start-up pictures in place of the animation,
// the calibration screen's layout, the error screens, the three time-outs with the light sensor's
// threshold, the idle reset across midnight, the hidden sequence on the side keys, mouse mode and
// the game's restart. Built into the grey System tests only.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/settings_block.h"
#include "system/system_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using Lines = std::vector<std::string>;

// Stops the build when the traits are not the grey ones: the pixel positions, the six fonts and
// the 38-byte settings block checked below hold for that build alone.
static_assert(BuildTraits::kGrey, "the grey System's own cases");

constexpr int kLightKey = 7;
const std::string kRich = "rich_60001.kvf";
// What a load of kRich leaves at the end of the controller's log. SetLastShown stands without its
// argument because Calls cuts it off, so compare this list with the output of Calls and not with
// the raw log.
const Lines kRichDevices = {"AddDevice Home", "SetLastShown", "AddDevice TV", "AddDevice Macros"};

// A string shorter than the prefix is simply no match: compare clamps the length to what is there,
// and position 0 is valid even in an empty string.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The controller's calls without its construction, the settings and the battery reports.
Lines Calls(const Lines& log) {
  Lines out;
  for (const std::string& line : log) {
    // The constructor and destructor lines must match whole, while LoadSettings is matched by its
    // start because a result follows it ("LoadSettings valid"). SetBatteryLevel lines pass
    // through, and the first start-up test counts on that.
    if (line == "CUserInterface" || line == "~CUserInterface" || StartsWith(line, "LoadSettings")) continue;
    // The blank after the name is part of the match, so an entry is shortened only when an
    // argument follows it.
    out.push_back(StartsWith(line, "SetLastShown ") ? "SetLastShown" : line);
  }
  return out;
}

// The time-outs are in seconds: a light of 4 gives a timer period of 4000 ms, and it sets the LCD
// light and the key light alike. Both the image and the settings have to be in place before Start,
// since a start without a valid settings block goes to the calibration instead of the load.
void StartRich(FirmwareRun& run, int16_t lcd = 10, int16_t light = 4) {
  run.UseFixture(kRich);
  run.StoreSettings(SettingsBlock(lcd, light));
  run.Start();
}

// --- Start-up ---

TEST(GreyStartUp, ValidSettingsLoadBehindTheStartupPicturesAndShowTheFirstViewAtOnce) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  EXPECT_TRUE(run.Logged("LoadSettings valid"));
  EXPECT_FALSE(system.IsCalibrating());
  ASSERT_NE(system.GetStore(), nullptr);
  EXPECT_EQ(system.GetStore()->GetErrorCode(), 0);
  EXPECT_TRUE(system.IsStarted());
  // No animation: the first view follows the load, the battery level first, then the battery timer.
  Lines calls = Calls(run.screens.log);
  // Compared as a whole list, so an extra call or a changed order fails too, not only a missing
  // one.
  Lines expected = {"CreateScreens", "CreateSetupScreen", "SetBatteryLevel 100"};
  expected.insert(expected.end(), kRichDevices.begin(), kRichDevices.end());
  EXPECT_EQ(calls, expected);
  ASSERT_NE(system.GetBatteryTimer(), nullptr);
  EXPECT_EQ(system.GetBatteryTimer()->GetPeriod(), 1000u);
  EXPECT_EQ(system.GetStartupScreen(), nullptr);  // gone with the end of the load
  // Click 3 twice, 200 ms apart.
  EXPECT_EQ(run.Tones(), (Lines{"4000/20/40", "4000/20/40"}));
  EXPECT_EQ(run.host.Tones()[1].atMs - run.host.Tones()[0].atMs, 200u);
  // The three time-outs of the stored block; the timers of the grey build.
  EXPECT_EQ(system.GetLcdTimeout(), 10);
  EXPECT_EQ(system.GetLcdLightTimeout(), 4);
  EXPECT_EQ(system.GetKeyLightTimeout(), 4);
  EXPECT_EQ(system.GetLcdTimer()->GetId(), 0u);
  EXPECT_EQ(system.GetLcdLightTimer()->GetId(), 1u);
  EXPECT_EQ(system.GetKeyLightTimer()->GetId(), 2u);
  // Keys reach the controller straight away.
  size_t mark = run.screens.log.size();
  run.KeyTap(3);
  EXPECT_EQ(run.LogFrom(mark), (Lines{"Key 3 1", "Key 3 0"}));
  // Many tests end with this check: whatever they went through, the LCD must still go dark after
  // its stored time-out, which a hold left behind or a timer never restarted would prevent.
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(GreyStartUp, TheStartupPicturesAreCentredInTheThirdsOfTheScreen) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  // The load has already removed the start-up screen by now, so it is put up once more to be
  // measured.
  system.ShowStartupScreens(true);
  CFrameWidget* screen = system.GetStartupScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->GetParent(), system.GetRoot());
  EXPECT_EQ(screen->GetWidth(), 240);
  EXPECT_EQ(screen->GetHeight(), 320);
  // Left and top of each picture. Centring puts a width w at (240 - w) / 2, so a left of 60 fits a
  // picture about 120 wide. A third of the height is about 106 rows: 51 lies in the first, 133 in
  // the second and 259 in the third.
  const int expected[3][2] = {{118, 51}, {60, 133}, {90, 259}};
  int i = 0;
  for (const CWidget* child = screen->GetFirstChild(); child; child = child->GetNextSibling(), ++i) {
    // Ends the test before a fourth child would index past the table; the count after the loop
    // catches a child too few.
    ASSERT_LT(i, 3);
    EXPECT_EQ(child->GetLeft(), expected[i][0]) << i;
    EXPECT_EQ(child->GetTop(), expected[i][1]) << i;
    EXPECT_TRUE(child->IsVisible());
  }
  EXPECT_EQ(i, 3);
  // A second show keeps the one screen; hide removes it.
  system.ShowStartupScreens(true);
  EXPECT_EQ(system.GetStartupScreen(), screen);
  system.ShowStartupScreens(false);
  EXPECT_EQ(system.GetStartupScreen(), nullptr);
}

TEST(GreyStartUp, WithoutSettingsTheCalibrationHasNoCancelAndSavesBeforeTheLoad) {
  FirmwareRun run;
  run.UseFixture(kRich);
  // No settings are stored before this start, which is what brings up the calibration. The store
  // is still null afterwards because the image is loaded only once both corners have been touched.
  run.Start();
  CSystem& system = run.System();
  EXPECT_TRUE(system.IsCalibrating());
  EXPECT_EQ(system.GetStore(), nullptr);
  EXPECT_EQ(ShownTexts(system.GetRoot()),
            (Lines{"Refer to User Guide for", "directions on calibration.", "Touch TOP LEFT corner"}));
  CFrameWidget* target = system.GetCalibrationTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(system.GetCalibrationTimer()->GetId(), 3u);
  EXPECT_EQ(target->GetLeft(), 0);
  EXPECT_EQ(target->GetTop(), 0);
  // The target blinks at 500 ms.
  EXPECT_TRUE(target->IsShown());
  run.host.Advance(500);
  EXPECT_FALSE(target->IsShown());
  run.host.Advance(500);
  EXPECT_TRUE(target->IsShown());
  // Without valid settings the side keys do not cancel.
  run.KeyTap(1);
  EXPECT_TRUE(system.IsCalibrating());

  // The first corner moves the target to the opposite one: 224 and 304 leave 16 pixels to the
  // right and lower edges (240 - 224, 320 - 304). The second tap at 236,317 falls inside that
  // square.
  run.host.Tap(2, 3);
  EXPECT_TRUE(ShowsText(system.GetRoot(), "Touch BOTTOM RIGHT corner"));
  EXPECT_EQ(target->GetLeft(), 224);
  EXPECT_EQ(target->GetTop(), 304);
  run.host.Tap(236, 317);
  EXPECT_FALSE(system.IsCalibrating());
  // The settings block of the build's length, then the load with its first view.
  EXPECT_EQ(run.StoredSettings().size(), static_cast<size_t>(BuildTraits::kSetupBlockBytes));
  EXPECT_TRUE(system.IsStarted());
  EXPECT_TRUE(run.Logged("CreateSetupScreen"));
  // The first tone belongs to the calibration. The pair after it is the one an ordinary start
  // plays, so its place at the end shows that the load came second.
  EXPECT_EQ(run.Tones(), (Lines{"3200/500/50", "4000/20/40", "4000/20/40"}));
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(GreyStartUp, FiveFontsLeaveASystemThatAnswersFalse) {
  TestHost::Options options;
  // One font fewer than the six the program needs, the smallest shortage that can stop it.
  options.fonts.resize(5);
  FirmwareRun run(options);
  StartRich(run);
  CSystem& system = run.System();
  EXPECT_TRUE(run.host.HasTrace("5 font(s) found, app needs 6\n"));
  EXPECT_EQ(system.GetStore(), nullptr);
  // Even the light key is refused here, although the screen of a damaged file still accepts it.
  EXPECT_FALSE(CFirmwareEvent::Send(new CKeyEvent(kLightKey, 1), &system));
  EXPECT_FALSE(CFirmwareEvent::Send(new CTimerEvent(CSystem::kLcdTimerId), &system));
}

TEST(GreyStartUp, VersionsAlarmIconAndWaitBox) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The expected text is built from the same build date the program reads, so the test does not
  // depend on when it was compiled. The month comes first, and the seconds are fetched but not
  // shown.
  GetBuildDate(&y, &mo, &d, &h, &mi, &s);
  char app[80];
  std::snprintf(app, sizeof app, "App V5.0 [%02d/%02d/%04d %02d:%02d]", mo, d, y, h, mi);
  EXPECT_EQ(std::string(system.GetVersionString(0)->GetNarrowText()), app);
  EXPECT_EQ(std::string(system.GetVersionString(1)->GetNarrowText()), "Sys V0.0 [00/00/0000 00:00]");
  EXPECT_EQ(system.GetVersionString(2), nullptr);
  // The two work bitmaps of the menus.
  EXPECT_EQ(system.GetMenuBackground()->GetWidth(), 96);
  EXPECT_EQ(system.GetMenuBackground()->GetHeight(), 300);
  EXPECT_EQ(system.GetMenuScratch()->GetWidth(), 88);
  EXPECT_EQ(system.GetMenuScratch()->GetHeight(), 448);

  CFrameWidget* icon = system.GetAlarmIcon();
  // Worked out from the icon's own width, so another picture size would not break the check.
  EXPECT_EQ(icon->GetLeft(), (240 - icon->GetWidth()) / 2);
  EXPECT_EQ(icon->GetTop(), 2);
  CFrameWidget* wait = system.GetWaitBox();
  // The second argument chooses the height of the box, 200 when true and 140 when false. Hiding
  // takes the box out of its parent but does not delete it, which is why the pointer can still be
  // asked for its parent at the end.
  system.ShowPleaseWait(true, true);
  EXPECT_EQ(wait->GetLeft(), 30);
  EXPECT_EQ(wait->GetTop(), 200);
  system.ShowPleaseWait(true, false);
  EXPECT_EQ(wait->GetTop(), 140);
  system.ShowPleaseWait(false, false);
  EXPECT_EQ(wait->GetParent(), nullptr);
}

// The blinking alarm icon shows Alarm, AlarmLeft, Alarm, AlarmRight, one picture every 500 ms; the
// steady one shows Alarm only. Checked on the LCD's pixels under the icon.
TEST(GreyStartUp, TheBlinkingAlarmIconRocksAndTheSteadyOneStaysStill) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  CFrameWidget* icon = system.GetAlarmIcon();
  const int left = icon->GetLeft(), top = icon->GetTop();
  // Compares each pixel of the named picture with the LCD at the icon's place and fetches the
  // frame buffer anew on each call. A picture that cannot be loaded counts as not shown, so a
  // wrong name fails the positive checks instead of passing with nothing compared.
  auto shows = [&](const char* name) {
    CBitmap picture(name);
    const EmuBitmap* lcd = run.host.FrameBuffer();
    if (!picture.GetHandle() || !lcd) return false;
    for (int y = 0; y < picture.GetHeight(); ++y) {
      for (int x = 0; x < picture.GetWidth(); ++x) {
        if (lcd->Pixel(left + x, top + y) != picture.GetHandle()->Pixel(x, y)) return false;
      }
    }
    return true;
  };
  // The three pictures differ, so each step can be told apart.
  ASSERT_FALSE(CBitmap("AlarmLeft").GetHandle() == nullptr);
  system.BlinkAlarmIcon(true, false);
  EXPECT_TRUE(shows("Alarm"));
  EXPECT_FALSE(shows("AlarmLeft"));
  EXPECT_FALSE(shows("AlarmRight"));
  // Five steps for a cycle of four pictures: the last one proves that the sequence wraps round to
  // AlarmLeft instead of stopping.
  for (const char* next : {"AlarmLeft", "Alarm", "AlarmRight", "Alarm", "AlarmLeft"}) {
    SCOPED_TRACE(next);
    run.host.Advance(500);
    EXPECT_TRUE(shows(next));
  }
  system.BlinkAlarmIcon(false, false);
  EXPECT_FALSE(system.IsAlarmIconShown());
  // Shown again: the sequence starts over; the steady icon never moves.
  system.BlinkAlarmIcon(true, false);
  EXPECT_TRUE(shows("Alarm"));
  system.BlinkAlarmIcon(false, false);
  // The icon is not hidden between the calls and the clock does not move. If a call itself stepped
  // the sequence, the second round would already show another picture.
  for (int i = 0; i < 4; ++i) {
    system.BlinkAlarmIcon(true, true);
    EXPECT_TRUE(shows("Alarm")) << i;
  }
  system.BlinkAlarmIcon(false, true);
}

// --- Error screens ---

TEST(GreyErrorScreens, EachCodeHasTwoLinesAndTheRevertBoxWhenACopyExists) {
  struct Row {
    int code;
    Lines lines;
  };
  // Codes 5 and 6 share one text, so the screen alone does not tell them apart.
  const std::vector<Row> rows = {
      {1, {"Can't open", "configuration file"}},          {2, {"Configuration", "file error"}},
      {3, {"No configuration", "file found"}},            {4, {"Invalid configuration", "file version"}},
      {5, {"Configuration file", "corrupted"}},           {6, {"Configuration file", "corrupted"}},
  };
  const std::string kRevertBox =
      "ShowMessageBox [Revert will restart Kestro] [with the original configuration.] (Revert...) 40 179 80 -100";
  for (bool withCopy : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::to_string(row.code) + (withCopy ? " with a revert copy" : " without"));
      FirmwareRun run;
      // The fixture decides whether there is a copy to revert to; without it the box must stay
      // away. Each row gets a run of its own, so a box logged for an earlier code cannot satisfy a
      // later one.
      if (withCopy) run.UseFixture(kRich);
      run.StoreSettings(SettingsBlock(10, 4));
      run.Start();
      CSystem& system = run.System();
      // Called directly, so each code can be checked without an image that provokes it.
      system.ShowConfigurationError(row.code);
      for (int i = 0; i < CSystem::kErrorLines; ++i) {
        CFrameWidget* frame = system.GetErrorLineFrame(i);
        // Only the first two frames are used in this build; the remaining places up to kErrorLines
        // must be null.
        if (i >= 2) {
          EXPECT_EQ(frame, nullptr);
          continue;
        }
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(std::string(frame->GetText()->GetNarrowText()), row.lines[static_cast<size_t>(i)]);
        EXPECT_EQ(frame->GetTop(), i == 0 ? 30 : 70);
        EXPECT_EQ(frame->GetFont()->GetIndex(), 4);
      }
      EXPECT_EQ(run.Logged(kRevertBox), withCopy);
      EXPECT_EQ(system.IsRevertBoxOpen(), withCopy);
    }
  }
}

TEST(GreyErrorScreens, ADamagedFileStaysOnItsScreenAndRefusesKeysButTheLightKey) {
  FirmwareRun run;
  run.WriteConfig([&] {
    std::vector<uint8_t> bytes = run.FixtureBytes(kRich);
    // XOR with a value other than zero changes the byte whatever it held, so the image is sure to
    // differ from the fixture in exactly one place.
    bytes.at(100) ^= 0x5A;
    return bytes;
  }());
  run.StoreSettings(SettingsBlock(10, 4));
  run.Start();
  CSystem& system = run.System();
  EXPECT_TRUE(system.IsErrorShown());
  EXPECT_EQ(ShownTexts(system.GetRoot()), (Lines{"Configuration file", "corrupted"}));
  EXPECT_EQ(system.GetStartupScreen(), nullptr);
  size_t mark = run.screens.log.size();
  // The result of Send tells who took the key: false for key 3, pressed or released, and true for
  // the light key. A learn result arriving now must not reach the controller either, hence the
  // empty log.
  EXPECT_FALSE(CFirmwareEvent::Send(new CKeyEvent(3, 1), &system));
  EXPECT_FALSE(CFirmwareEvent::Send(new CKeyEvent(3, 0), &system));
  EXPECT_TRUE(CFirmwareEvent::Send(new CKeyEvent(kLightKey, 1), &system));
  EXPECT_TRUE(CFirmwareEvent::Send(new CKeyEvent(kLightKey, 0), &system));
  run.host.LearnResult(true);
  EXPECT_EQ(run.LogFrom(mark), Lines{});
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(GreyRevert, AnyAnswerOfTheBoxThenTheNextPenReleaseRevertsAndTheRevertedImageLoads) {
  // Both answers lead to the same revert, so closing the box in either way must give the same
  // result.
  for (int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    FirmwareRun run;
    const std::vector<uint8_t> good = run.FixtureBytes(kRich);
    // The run starts on the good image and the damaged one arrives later as a new file, so there
    // is an image that loads to go back to.
    run.WriteConfig(good);
    run.StoreSettings(SettingsBlock(10, 4));
    run.Start();
    CSystem& system = run.System();
    std::vector<uint8_t> damaged = good;
    damaged.at(100) ^= 0x5A;
    run.NewFile(damaged);
    system.LoadConfiguration(true);
    ASSERT_TRUE(system.IsErrorShown());
    ASSERT_TRUE(system.IsRevertBoxOpen());
    // Closing the box clears the error text but only asks for the revert. The work is left to the
    // next pen release, so the request must still be pending here and gone after the tap.
    run.Controller()->CloseMessageBox(answer);
    EXPECT_FALSE(system.IsRevertBoxOpen());
    EXPECT_FALSE(ShowsText(system.GetRoot(), "corrupted"));
    EXPECT_TRUE(system.IsRevertRequested());

    size_t mark = run.screens.log.size();
    run.host.Tap(10, 300);
    EXPECT_FALSE(system.IsRevertRequested());
    EXPECT_FALSE(system.IsErrorShown());
    EXPECT_EQ(system.GetStore()->GetErrorCode(), 0);
    Lines calls = Calls(run.LogFrom(mark));
    ASSERT_GE(calls.size(), kRichDevices.size());
    // Only the end of the log is compared, because the reload first logs calls of its own. The
    // size check above keeps the iterator from being moved to before the beginning.
    EXPECT_EQ(Lines(calls.end() - static_cast<std::ptrdiff_t>(kRichDevices.size()), calls.end()), kRichDevices);
    EXPECT_TRUE(LcdTimesOutAfter(run, 10));
  }
}

TEST(GreyCleanUp, TheScreenShowsItsSliderAndTheCompactedImageLoads) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  CKVFStore* store = system.GetStore();
  CRtDevice* device =
      static_cast<CRtDevice*>(store->GetDeviceList(1)->GetAt(store->GetDeviceList(1)->GetHeadPosition()));
  store->BeginEdit(false);
  // Storing the name twice leaves space in the image that the clean-up can win back. The size is
  // taken after the edit, and the final comparison needs it to shrink.
  ASSERT_TRUE(store->SetDeviceName(device));
  ASSERT_TRUE(store->SetDeviceName(device));
  store->EndEdit(true, false);
  const uint32_t size = store->GetUsedMemory();

  // Static because the routine below captures nothing and can reach only such variables. The flag
  // is cleared by hand since a static keeps its value when the test is repeated in one process.
  static bool sawScreen;
  static int sliderX, sliderY;
  sawScreen = false;
  SetStoreCleanUpRoutine([](CKVFStore& s, CSlider* progress, CFrameWidget* marker) {
    sawScreen = ShowsText(CSystem::Get()->GetRoot(), "Memory clean-up in progress...");
    sliderX = progress->GetLeft();
    sliderY = progress->GetTop();
    s.CleanUp(progress, marker);
  });
  system.RequestCleanUp();
  // The request is carried out when this tap is handled. The routine is reset straight afterwards
  // so that later tests do not run this one.
  run.host.Tap(100, 100);
  SetStoreCleanUpRoutine(nullptr);
  EXPECT_TRUE(sawScreen);
  EXPECT_EQ(sliderX, 81);
  EXPECT_EQ(sliderY, 220);
  EXPECT_FALSE(system.IsCleanUpRequested());
  // Fetched again from the System instead of using the earlier pointer, since the compacted image
  // has been loaded anew in between.
  ASSERT_NE(system.GetStore(), nullptr);
  EXPECT_EQ(system.GetStore()->GetErrorCode(), 0) << "the compacted image loads";
  EXPECT_LT(system.GetStore()->GetUsedMemory(), size);
  EXPECT_NE(system.GetController(), nullptr);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(GreyExit, AnEditOnTheRemoteIsOfferedAtTheEndAndTheSavedFileLoadsAgain) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    std::vector<uint8_t> saved;
    std::vector<uint8_t> original;
    {
      // The first run lives in a block of its own, so it has ended before the second one starts on
      // the saved bytes.
      FirmwareRun run;
      StartRich(run);
      original = run.FixtureBytes(kRich);
      CKVFStore* store = run.System().GetStore();
      ASSERT_FALSE(store->IsModified());
      CRtDevice* device =
          static_cast<CRtDevice*>(store->GetDeviceList(1)->GetAt(store->GetDeviceList(1)->GetHeadPosition()));
      CTextString name("Telly");
      // The old string is freed by hand before it is replaced, and the device is given a copy
      // because the local one ends with this block.
      DeleteTextString(device->GetName());
      device->SetName(CopyTextString(&name));
      store->BeginEdit(true);
      ASSERT_TRUE(store->SetDeviceName(device));
      store->EndEdit(false, true);
      EXPECT_TRUE(store->IsModified());
      // The answer has to be set beforehand, as the question is asked while Exit runs. Once Exit
      // returns the System is gone, and the store and device pointers must not be used again.
      run.host.SetAnswer(yes);
      run.host.Exit();
      EXPECT_EQ(GetSystem(), nullptr);
      ASSERT_EQ(run.host.Questions().size(), 1u);
      EXPECT_EQ(run.host.Questions()[0], "Save changes to " + run.ConfigPath() + "?\n");
      saved = ReadFileBytes(run.ConfigPath());
    }
    if (!yes) {
      // A refusal leaves the file byte for byte as the fixture was.
      EXPECT_EQ(saved, original);
      continue;
    }
    FirmwareRun again;
    again.WriteConfig(saved);
    again.StoreSettings(SettingsBlock(10, 4));
    again.Start();
    CKVFStore* store = again.System().GetStore();
    ASSERT_EQ(store->GetErrorCode(), 0) << "the saved file loads";
    CRtDevice* device =
        static_cast<CRtDevice*>(store->GetDeviceList(1)->GetAt(store->GetDeviceList(1)->GetHeadPosition()));
    ASSERT_NE(device->GetName(), nullptr);
    // Built from the stored length and not up to an ending zero, so bytes that follow the name do
    // not get into the comparison.
    EXPECT_EQ(std::string(device->GetName()->GetNarrowText(), static_cast<size_t>(device->GetName()->GetLength())),
              "Telly");
  }
}

// --- Time-outs and lights ---

TEST(GreyLights, AVolumeKeyLeavesADarkLcdDarkAndThePenWakesIt) {
  FirmwareRun run;
  StartRich(run);
  ASSERT_TRUE(LcdTimesOutAfter(run, 10));
  EXPECT_FALSE(IsBackLightOn());
  run.KeyTap(3);
  EXPECT_FALSE(IsDisplayOn());
  // The press alone must wake the LCD; the release comes only after the check.
  run.host.Touch(100, 100, true);
  EXPECT_TRUE(IsDisplayOn());
  run.host.Touch(100, 100, false);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(GreyLights, AHeldKeyKeepsTheLcdOnAndItGoesOffTenSecondsAfterTheRelease) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  run.Press(4);
  // Three times the stored time-out passes with the key down. The timer is not merely restarted
  // but stopped, and its full ten seconds begin at the release.
  run.host.Advance(30000);
  EXPECT_TRUE(IsDisplayOn());
  EXPECT_FALSE(system.GetLcdTimer()->IsRunning());
  run.Release(4);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(GreyLights, TheThresholdDecidesWhetherTheLcdLightTimesOut) {
  // The emulator's light sensor reads 0: a threshold above it is a dark room.
  for (int16_t threshold : {int16_t{50}, int16_t{0}}) {
    SCOPED_TRACE(threshold);
    FirmwareRun run;
    // The LCD gets 30 seconds so that the light's 4 seconds run out well before it and the two can
    // be seen apart.
    StartRich(run, 30, 4);
    CSystem& system = run.System();
    system.SetLightThreshold(threshold);
    run.host.Touch(60, 60, true);
    EXPECT_EQ(IsBackLightOn(), threshold > 0);  // a touch lights it only in the dark
    run.host.Touch(60, 60, false);
    if (threshold == 0) {
      // The light key lights it whatever the sensor says.
      run.KeyTap(kLightKey);
      EXPECT_TRUE(IsBackLightOn());
      EXPECT_TRUE(IsButtonBackLightOn());
    }
    // The light timer runs in both rooms, but its end has a different effect. With a threshold of
    // 50 the light stays on as long as the LCD; with 0 it goes out after 4 seconds while the LCD
    // stays on.
    ASSERT_TRUE(system.GetLcdLightTimer()->IsRunning());
    EXPECT_EQ(system.GetLcdLightTimer()->GetPeriod(), 4000u);
    run.host.Advance(4000);
    EXPECT_EQ(IsBackLightOn(), threshold > 0);
    EXPECT_TRUE(IsDisplayOn());
    // The LCD's own time-out switches both off.
    run.host.Advance(26000);
    EXPECT_FALSE(IsDisplayOn());
    EXPECT_FALSE(IsBackLightOn());
  }
}

TEST(GreyLights, AZeroLightTimeOutSwitchesItsLightOffAtOnce) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  // Both lights are lit first, or finding them dark after the change would prove nothing.
  run.Press(kLightKey);
  EXPECT_TRUE(IsBackLightOn());
  EXPECT_TRUE(IsButtonBackLightOn());
  run.Release(kLightKey);
  // Takes the LCD, LCD light and key light time-outs in that order. Zero for the lights does not
  // touch the LCD, which keeps its own 20 seconds.
  system.SetTimeouts(20, 0, 0);
  EXPECT_FALSE(IsBackLightOn());
  EXPECT_FALSE(IsButtonBackLightOn());
  EXPECT_TRUE(LcdTimesOutAfter(run, 20));
}

TEST(GreyIdleReset, TheFirstEventAfterMidnightCountsAsALongPause) {
  TestHost::Options options;
  options.startSecondsOfDay = 24 * 3600 - 60;  // 23:59:00
  FirmwareRun run(options);
  StartRich(run);
  CSystem& system = run.System();
  // Period 0 stops the battery timer, so its 1000 ms ticks do not come between the two key taps.
  system.GetBatteryTimer()->Start(0);
  ASSERT_TRUE(LcdTimesOutAfter(run, 10));
  run.KeyTap(3);
  // The day's seconds go from 86340 past 86400 and start again: 86340 + 10 + 120 - 86400 leaves
  // about 70. The later tap therefore carries a smaller time than the earlier one, and although
  // only about two minutes have passed the reset must come, and come once.
  run.host.Advance(120 * 1000);  // past midnight
  ASSERT_LT(GetTimeOfDay(), 300u);
  run.KeyTap(3);
  EXPECT_EQ(run.CountLogged("ResetToUseMode"), 1u);
}

// --- The hidden sequence ---

void EnterSequence(FirmwareRun& run, bool lightKey) {
  // The light key is pressed first and stays down on return; a caller that passes true has to
  // release it.
  if (lightKey) run.Press(kLightKey);
  run.Press(0);
  run.Press(1);
  // Keys 0 and 1 are held down during all five taps and let go only after the last.
  for (int k : {4, 3, 4, 3, 6}) run.KeyTap(k);
  run.Release(0);
  run.Release(1);
}

TEST(GreyKeySequence, TheSideKeysLeadToACalibrationTheGameOrTheErrorTone) {
  struct Row {
    const char* what;
    bool lightKey;
    bool lowBattery;
    bool calibration;
    bool game;
    bool errorTone;
  };
  const Row rows[] = {
      {"plain", false, false, true, false, false},
      {"with the light key", true, false, false, true, false},
      {"low battery", false, true, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FirmwareRun run;
    StartRich(run);
    CSystem& system = run.System();
    // Set after the start, so the low battery affects the sequence and not the load.
    run.Controller()->SetBatteryLow(row.lowBattery);
    size_t tones = run.host.Tones().size();
    EnterSequence(run, row.lightKey);
    EXPECT_EQ(system.GetOverlay() != nullptr, row.game);
    if (row.game) {
      EXPECT_TRUE(run.Logged("CreateGame Blocks"));
      EXPECT_TRUE(run.Logged("SetBatteryLevel 101"));
      // The game holds off a calibration.
      EXPECT_FALSE(system.CheckCalibration(true));
    } else {
      EXPECT_EQ(system.IsCalibrating(), row.calibration);
    }
    Lines all = run.Tones();
    // Only tones played since the count was taken are compared, which leaves out the two of the
    // start-up.
    EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(tones), all.end()),
              row.errorTone ? Lines{"100/500/50"} : Lines{});
    if (row.lightKey) run.Release(kLightKey);
  }
}

TEST(GreyKeySequence, InLearnModeNothingHappensUntilUseMode) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  run.Controller()->SetMode(BuildTraits::kModeLearn);
  EnterSequence(run, false);
  EXPECT_FALSE(system.IsCalibrating());
  run.Controller()->SetMode(BuildTraits::kModeUse);
  // Key 2 is not part of the sequence, so the calibration that starts here is the one asked for in
  // learn mode. It was kept waiting, not dropped.
  run.KeyTap(2);
  EXPECT_TRUE(system.IsCalibrating());
}

TEST(GreyKeySequence, ARecalibrationShowsCancelOverTheSideKeysAndKeyOneCancelsWithoutSaving) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  // Kept to show at the end that a cancelled calibration leaves the stored block unchanged, byte
  // for byte.
  const std::vector<uint8_t> stored = run.StoredSettings();
  EnterSequence(run, false);
  ASSERT_TRUE(system.IsCalibrating());
  const int16_t kCancelX[2] = {47, 143};
  int found = 0;
  for (const CWidget* child = system.GetCalibrationTarget()->GetParent()->GetFirstChild(); child;
       child = child->GetNextSibling()) {
    // The target's siblings may be other kinds of widget or frames without text; those are passed
    // over. The check on the count comes before the index into kCancelX.
    auto* frame = dynamic_cast<const CFrameWidget*>(child);
    if (!frame || !frame->GetText() || std::string(frame->GetText()->GetNarrowText()) != "Cancel") continue;
    ASSERT_LT(found, 2);
    EXPECT_EQ(frame->GetLeft(), kCancelX[found]);
    EXPECT_EQ(frame->GetTop(), 302);
    EXPECT_EQ(frame->GetWidth(), 50);
    EXPECT_EQ(frame->GetHeight(), 18);
    ++found;
  }
  EXPECT_EQ(found, 2);
  // Right-aligned over the left key, left-aligned over the right one: the outer ends stay blank.
  auto marked = [&](int left, int right) {
    // Counts the pixels that are not white in the label's rows 302 to 319, from column left up to
    // but not including right. The labels cover columns 47 to 96 and 143 to 192, so the four
    // ranges below are their outer and inner ends.
    int n = 0;
    for (int y = 302; y < 320; ++y) {
      for (int x = left; x < right; ++x) n += run.host.FrameBuffer()->Pixel(x, y) != 0xFFFFFFu;
    }
    return n;
  };
  EXPECT_EQ(marked(47, 52), 0);
  EXPECT_GT(marked(90, 97), 0);
  EXPECT_GT(marked(143, 150), 0);
  EXPECT_EQ(marked(188, 193), 0);
  size_t tones = run.host.Tones().size();
  // The press cancels, not the release. With no valid settings the same key does nothing, as the
  // start-up test shows.
  run.Press(1);
  EXPECT_FALSE(system.IsCalibrating());
  EXPECT_EQ(run.Tones().at(tones), "4000/20/4");  // key click 1
  run.Release(1);
  EXPECT_FALSE(run.Logged("SaveSettings"));
  EXPECT_EQ(run.StoredSettings(), stored);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

// --- Mouse mode ---

TEST(GreyMouseMode, TheMainButtonDarkensTheLcdAndTheLightKeyLeavesWithTheTimeOutIntact) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  // This only opens the message box. The mode begins with the tap on its button below, and the LCD
  // goes dark then.
  system.SetMouseMode(true);
  EXPECT_TRUE(run.Logged(
      "ShowMessageBox [In Mouse mode, LCD is off.] [Use Backlight button] [to turn LCD on.] (Enter Mouse mode...) "
      "0 219 120 170"));
  run.host.Tap(120, 210);  // "Enter Mouse mode..."
  EXPECT_TRUE(system.IsMouseMode());
  EXPECT_FALSE(IsDisplayOn());
  EXPECT_FALSE(IsBackLightOn());
  // The stroke tracker holds the pen, so the next tap goes to it and does not wake the LCD. The
  // hold count must be back at 0, because a hold left over would keep the LCD from timing out
  // later.
  EXPECT_EQ(GetPenCapture(), system.GetStrokeTracker());
  EXPECT_EQ(system.GetLcdHolds(), 0);
  run.host.Tap(50, 50);
  EXPECT_FALSE(IsDisplayOn());
  run.Press(kLightKey);
  EXPECT_FALSE(system.IsMouseMode());
  EXPECT_EQ(GetPenCapture(), nullptr);
  EXPECT_TRUE(IsDisplayOn());
  EXPECT_TRUE(IsBackLightOn());
  run.Release(kLightKey);
  // The LCD still times out after mouse mode was used.
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

// --- The game's restart ---

TEST(GreyRestart, TheGamesRestartReloadsAtTheNextKeyRelease) {
  FirmwareRun run;
  StartRich(run);
  CSystem& system = run.System();
  EnterSequence(run, true);
  // Released before the restart is requested, so the tap of key 2 further down is what carries it
  // out.
  run.Release(kLightKey);
  ASSERT_NE(system.GetOverlay(), nullptr);
  // An edit made before the game is kept: the restart reloads the image as it is, not the file.
  CKVFStore* store = system.GetStore();
  CRtDevice* device =
      static_cast<CRtDevice*>(store->GetDeviceList(1)->GetAt(store->GetDeviceList(1)->GetHeadPosition()));
  store->BeginEdit(false);
  ASSERT_TRUE(store->SetDeviceName(device));
  store->EndEdit(true, false);
  // The edit is in the image in memory but not in the file. Finding the same size after the
  // restart shows that the image was kept.
  const uint32_t used = store->GetUsedMemory();
  size_t loads = run.CountLogged("CreateSetupScreen");
  system.RequestRestart();  // what the game does on its key 6
  // The request alone changes nothing on the screen; the game stays until a key is released.
  EXPECT_NE(system.GetOverlay(), nullptr);
  run.KeyTap(2);
  EXPECT_EQ(system.GetOverlay(), nullptr);
  EXPECT_EQ(system.GetCalibrationStep(), -1);
  EXPECT_FALSE(system.IsRevertRequested());
  // Exactly one more setup screen means one reload, not two.
  EXPECT_EQ(run.CountLogged("CreateSetupScreen"), loads + 1);
  ASSERT_NE(system.GetStore(), nullptr);
  EXPECT_EQ(system.GetStore()->GetErrorCode(), 0);
  EXPECT_EQ(system.GetStore()->GetUsedMemory(), used);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

// --- The 38-byte settings block ---

// Written out by hand: checksum (byte sum of offsets 4 to 37), length, sixteen device bytes, then
// LCD, LCD light, key light, light level, touch click, key click (16-bit), clock format, mode menu.
const std::string kGreyDevice = "01020304 05060708 090A0B0C 0D0E0F10 ";  // sums to 136
// 38 + 10 + 4 + 4 + 50 + 2 + 1 + 1 = 110 = 6E
const std::string kGreyDefaults =
    "6E000000 26000000 00000000 00000000 00000000 00000000 0A00 0400 0400 3200 0200 0000 01 01";
// 38 + 136 + 30 + 200 + 250 + 75 + 7 + 3 + 2 = 741 = 2E5
const std::string kGreyOutOfRange = "E5020000 26000000 " + kGreyDevice + "1E00 C800 FA00 4B00 0700 0300 02 00";

TEST(GreySettingsBlock, StoredBlocksLoadClampedOrAsDefaults) {
  struct Row {
    const char* what;
    std::string hex;
    bool valid;
    int lcd, lcdLight, keyLight, level, touch, key, clock, modeMenu;
  };
  // Numbers are stored low byte first, so E5020000 is 2E5 = 741. "Size 40" has a correct sum and
  // is refused for its length alone: its LCD time of 14 hex = 20 must not show up, the default 10
  // must. "Wrong sum" is the out-of-range block with a sum one too high (742), and "short" lacks
  // the last byte while its length still says 38.
  const Row rows[] = {
      // 38 + 136 + 50 + 2 + 1 + 1 = 228 = E4
      {"display 0 reads as 1", "E4000000 26000000 " + kGreyDevice + "0000 0000 0000 3200 0200 0000 01 01", true, 1, 0,
       0, 50, 2, 0, 1, 1},
      {"light above the display, key light above 240, clicks and flags as stored", kGreyOutOfRange, true, 30, 30, 240,
       75, 7, 3, 2, 0},
      // Size 40 with its right sum: 40 + 136 + 20 + 4 + 4 + 50 + 2 + 1 + 1 = 258 = 102
      {"size 40", "02010000 28000000 " + kGreyDevice + "1400 0400 0400 3200 0200 0000 01 01", false, 10, 4, 4, 50, 2, 0,
       1, 1},
      {"wrong sum", "E6020000 26000000 " + kGreyDevice + "1E00 C800 FA00 4B00 0700 0300 02 00", false, 10, 4, 4, 50, 2,
       0, 1, 1},
      {"short", "E4000000 26000000 " + kGreyDevice + "0000 0000 0000 3200 0200 0000 01", false, 10, 4, 4, 50, 2, 0, 1,
       1},
      {"nothing stored", "", false, 10, 4, 4, 50, 2, 0, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FirmwareRun run;
    run.UseFixture(kRich);
    // An empty string means that no block is stored at all, not that one of no bytes is.
    if (!row.hex.empty()) run.StoreSettings(Hex(row.hex));
    run.Start();
    EXPECT_EQ(run.Logged("LoadSettings valid"), row.valid);
    // The values are checked twice, in the block and in the System, because a clamped or default
    // value must also have been applied. This holds for refused blocks too, where the calibration
    // is waiting and the defaults are already in force.
    const CSettingsBlock& block = FirmwareSettings();
    EXPECT_EQ(block.Get(Setting::kLcdTimeout), row.lcd);
    EXPECT_EQ(block.Get(Setting::kLcdLightTimeout), row.lcdLight);
    EXPECT_EQ(block.Get(Setting::kKeyLightTimeout), row.keyLight);
    EXPECT_EQ(block.Get(Setting::kLightLevel), row.level);
    EXPECT_EQ(block.Get(Setting::kTouchClick), row.touch);
    EXPECT_EQ(block.Get(Setting::kKeyClick), row.key);
    EXPECT_EQ(block.Get(Setting::kClockOptions), row.clock);
    EXPECT_EQ(block.Get(Setting::kModeMenu), row.modeMenu);
    EXPECT_FALSE(block.Has(Setting::kBrightness));
    // Applied to the System.
    CSystem& system = run.System();
    EXPECT_EQ(system.GetLcdTimeout(), row.lcd);
    EXPECT_EQ(system.GetLcdLightTimeout(), row.lcdLight);
    EXPECT_EQ(system.GetKeyLightTimeout(), row.keyLight);
    EXPECT_EQ(system.GetLightThreshold(), row.level);
    EXPECT_EQ(system.GetTouchClick(), row.touch);
    EXPECT_EQ(system.GetKeyClick(), row.key);
  }
}

TEST(GreySettingsBlock, StoringWritesTheClampedBlockAndNothingWhileTheBatteryIsLow) {
  FirmwareRun run;
  run.UseFixture(kRich);
  run.StoreSettings(Hex(kGreyOutOfRange));
  run.Start();
  ASSERT_TRUE(run.Logged("LoadSettings valid"));
  // A touch click of 7 is kept but plays nothing.
  const size_t tones = run.host.Tones().size();
  run.System().PlayTouchSound();
  EXPECT_EQ(run.host.Tones().size(), tones);

  // The values were clamped when they were loaded, so saving without any change still writes a
  // block that differs from the stored one, with a sum to match.
  ASSERT_TRUE(run.screens.SaveSettings());
  // Light 200 -> 30, key light 250 -> 240: 741 - 170 - 10 = 561 = 231.
  const std::vector<uint8_t> clamped =
      Hex("31020000 26000000 " + kGreyDevice + "1E00 1E00 F000 4B00 0700 0300 02 00");
  EXPECT_EQ(run.StoredSettings(), clamped);

  FirmwareSettings().Set(Setting::kTouchClick, 1);
  run.Controller()->SetBatteryLow(true);
  // The refused save leaves the stored block alone, yet the new touch click stays in memory: the
  // next save, with the battery good again, writes it without being set a second time.
  EXPECT_FALSE(run.screens.SaveSettings());
  EXPECT_EQ(run.StoredSettings(), clamped);
  run.Controller()->SetBatteryLow(false);
  ASSERT_TRUE(run.screens.SaveSettings());
  // 561 - 7 + 1 = 555 = 22B
  EXPECT_EQ(run.StoredSettings(), Hex("2B020000 26000000 " + kGreyDevice + "1E00 1E00 F000 4B00 0100 0300 02 00"));
}

TEST(GreySettingsBlock, TheDefaultsAreStoredAsPinned) {
  FirmwareRun run;
  run.UseFixture(kRich);
  run.Start();
  ASSERT_TRUE(run.screens.SaveSettings());
  // With nothing stored before, the sixteen device bytes are zero and add nothing, so the sum
  // comes from the length and the default values alone.
  EXPECT_EQ(run.StoredSettings(), Hex(kGreyDefaults));
}

}  // namespace
}  // namespace kestro::test
