// The System's start-up paths, its loads and reloads, the error screens, the revert, the memory
// clean-up screen, the save question at exit, and the LCD time-out after each of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/splash_animation.h"
#include "system/system_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using Lines = std::vector<std::string>;

// The settings block with the LCD at 10 s, the key light at 4 s, brightness 2, touch click 2, key
// click 1, clock shown, mode menu and pick-up sensor on: checksum 0x3E (the byte sum of 4 to 39).
const char* const kSettingsHex =
    "3e000000 28000000 00000000 00000000 00000000 00000000 0a000400 02000200 01000101 01000000";
// What the first calibration stores: every default (key click 0): checksum 0x3D.
const char* const kDefaultSettingsHex =
    "3d000000 28000000 00000000 00000000 00000000 00000000 0a000400 02000200 00000101 01000000";

const Lines kFirstView = {"CreateScreens", "CreateSetupScreen"};
// The rich configuration's sections in order: the home group, the device (the one to come back
// to), the macro group.
const Lines kRichDevices = {"AddDevice Home", "SetLastShown TV", "AddDevice TV", "AddDevice Macros"};

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The log entries without the battery reports and the controller's construction.
Lines Calls(const Lines& log) {
  Lines out;
  for (const std::string& line : log) {
    if (line == "CUserInterface" || line == "~CUserInterface" || StartsWith(line, "LoadSettings")) continue;
    if (StartsWith(line, "SetLastShown ")) {
      out.push_back(line.substr(0, line.find(' ', 13)));
      continue;
    }
    out.push_back(line);
  }
  return out;
}

Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A file that loads with another byte: the checksum no longer matches.
std::vector<uint8_t> Damaged(std::vector<uint8_t> bytes) {
  bytes.at(100) ^= 0x5A;
  return bytes;
}

// The same configuration with bit 31 of the system flags set (changed on the device).
std::vector<uint8_t> MarkedModified(std::vector<uint8_t> bytes) {
  uint32_t size = ReadBE32(&bytes[40]);
  uint32_t system = ReadBE32(&bytes[44]);
  WriteBE32(&bytes[system], ReadBE32(&bytes[system]) | 0x80000000u);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

// --- The three start-up paths ---

TEST(SystemStartUp, ValidSettingsShowTheSplashAndThenTheFirstView) {
  FirmwareRun run;
  run.UseFixture("rich_60301.kvf");
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  CSystem& system = run.System();
  EXPECT_TRUE(run.Logged("LoadSettings valid"));
  EXPECT_FALSE(system.IsCalibrating());
  ASSERT_NE(system.GetStore(), nullptr);
  EXPECT_EQ(system.GetStore()->GetErrorCode(), 0);
  EXPECT_TRUE(system.IsStarted());
  EXPECT_FALSE(system.IsErrorShown());
  EXPECT_EQ(system.GetLcdTimeout(), 10);
  EXPECT_EQ(system.GetKeyLightTimeout(), 4);
  // Click 3 twice, 200 ms apart, at the end of the load.
  EXPECT_EQ(run.Tones(), (Lines{"4000/20/40", "4000/20/40"}));
  EXPECT_EQ(run.host.Tones()[1].atMs - run.host.Tones()[0].atMs, 200u);

  // The animation covers the screen: no first view yet, and no keys reach the controller.
  EXPECT_EQ(CSplashAnimation::LiveCount(), 1);
  EXPECT_FALSE(system.IsForwardingKeys());
  EXPECT_EQ(system.GetLcdHolds(), 1);
  size_t mark = run.screens.log.size();
  run.KeyTap(3);
  run.KeyTap(7);
  EXPECT_EQ(run.LogFrom(mark), Lines{});
  run.host.Advance(2805);
  EXPECT_FALSE(run.Logged("CreateScreens"));
  run.host.Advance(1);
  EXPECT_EQ(Calls(run.LogFrom(mark)), Concat(kFirstView, kRichDevices));
  EXPECT_TRUE(system.IsForwardingKeys());
  EXPECT_TRUE(ShowsText(system.GetRoot(), "TV"));
  ASSERT_NE(system.GetBatteryTimer(), nullptr);
  EXPECT_EQ(system.GetBatteryTimer()->GetPeriod(), 1000u);

  mark = run.screens.log.size();
  run.KeyTap(3);
  run.KeyTap(7);
  EXPECT_EQ(run.LogFrom(mark), (Lines{"Key 3 1", "Key 3 0", "NavigationKey 7 1", "NavigationKey 7 0"}));
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(SystemStartUp, WithoutSettingsTheCalibrationComesBeforeTheLoad) {
  FirmwareRun run;
  run.UseFixture("rich_60301.kvf");
  run.Start();
  CSystem& system = run.System();
  EXPECT_TRUE(run.Logged("LoadSettings invalid"));
  EXPECT_TRUE(system.IsCalibrating());
  EXPECT_EQ(system.GetCalibrationStep(), 1);
  EXPECT_EQ(system.GetStore(), nullptr);
  EXPECT_FALSE(system.IsStarted());
  EXPECT_TRUE(IsCalibrationMode());
  EXPECT_EQ(ShownTexts(system.GetRoot()),
            (Lines{"Refer to User Guide for", "directions on calibration.", "Touch TOP LEFT corner"}));

  // The target blinks every 500 ms; the LCD stays lit until the first load.
  CFrameWidget* target = system.GetCalibrationTarget();
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->IsShown());
  run.host.Advance(500);
  EXPECT_FALSE(target->IsShown());
  run.host.Advance(500);
  EXPECT_TRUE(target->IsShown());
  run.host.Advance(60000);
  EXPECT_TRUE(IsDisplayOn());

  // Hard keys 0 and 1 do nothing yet: the System has not loaded.
  run.KeyTap(0);
  run.KeyTap(1);
  EXPECT_TRUE(system.IsCalibrating());

  run.host.Tap(2, 3);
  EXPECT_EQ(system.GetCalibrationStep(), 2);
  EXPECT_TRUE(ShowsText(system.GetRoot(), "Touch BOTTOM RIGHT corner"));
  EXPECT_EQ(target->GetLeft(), 224);
  EXPECT_EQ(target->GetTop(), 304);
  size_t mark = run.screens.log.size();
  run.host.Tap(236, 317);
  EXPECT_FALSE(system.IsCalibrating());
  EXPECT_FALSE(IsCalibrationMode());
  EXPECT_FALSE(ShowsText(system.GetRoot(), "Touch BOTTOM RIGHT corner"));
  // Saved, then loaded with the first view at once (no animation), the battery level first.
  EXPECT_EQ(run.host.Settings().GetBinary(TestHost::kSettingsKey, "Setup"), Hex(kDefaultSettingsHex));
  EXPECT_EQ(Calls(run.LogFrom(mark)),
            Concat({"SaveSettings", "CreateScreens", "CreateSetupScreen", "SetBatteryLevel 100"}, kRichDevices));
  EXPECT_EQ(CSplashAnimation::LiveCount(), 0);
  EXPECT_EQ(run.Tones(), (Lines{"3200/500/50", "4000/20/40", "4000/20/40"}));
  EXPECT_TRUE(system.IsStarted());
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(SystemStartUp, ALoadErrorStaysOnItsScreen) {
  FirmwareRun run;  // no configuration file
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  CSystem& system = run.System();
  EXPECT_TRUE(system.IsErrorShown());
  EXPECT_TRUE(system.IsStarted());
  EXPECT_EQ(ShownTexts(system.GetRoot()), (Lines{"Can't open", "configuration file"}));
  EXPECT_FALSE(system.IsRevertBoxOpen());
  EXPECT_EQ(CSplashAnimation::LiveCount(), 0);
  // Hard keys and learn results are not passed on; the time-out runs.
  size_t mark = run.screens.log.size();
  run.KeyTap(3);
  run.KeyTap(0);
  run.host.LearnResult(true);
  EXPECT_EQ(run.LogFrom(mark), Lines{});
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
  run.host.Touch(50, 50, true);
  EXPECT_TRUE(IsDisplayOn());
  run.host.Touch(50, 50, false);
}

TEST(SystemStartUp, TheStoreDecidesTheErrorScreen) {
  struct Row {
    const char* name;
    int code;
    Lines lines;
  };
  const std::vector<Row> rows = {
      {"missing", 1, {"Can't open", "configuration file"}},
      {"no marker", 3, {"No configuration", "file found"}},
      {"grey format", 4, {"Invalid configuration", "file version"}},
      {"checksum", 6, {"Configuration file", "corrupted"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FirmwareRun run;
    std::vector<uint8_t> bytes = run.FixtureBytes("rich_60301.kvf");
    if (row.code == 3) bytes[33] = 'X';
    if (row.code == 4) WriteBE32(&bytes[36], 0x60001);
    if (row.code == 6) bytes = Damaged(bytes);
    if (row.code != 1) run.WriteConfig(bytes);
    run.StoreSettings(Hex(kSettingsHex));
    run.Start();
    EXPECT_EQ(run.System().GetStore()->GetErrorCode(), row.code);
    EXPECT_EQ(ShownTexts(run.System().GetRoot()), row.lines);
  }
}

// --- Error screens ---

TEST(SystemErrorScreens, EachCodeHasItsLinesAndTheRevertBoxWhenACopyExists) {
  struct Row {
    int code;
    Lines lines;
  };
  const std::vector<Row> rows = {
      {1, {"Can't open", "configuration file"}},
      {2, {"Configuration", "file error"}},
      {3, {"No configuration", "file found"}},
      {4, {"Invalid configuration", "file version"}},
      {5, {"Invalid", "Software version", "Please download the", "correct software."}},
      {6, {"Configuration file", "corrupted"}},
      {9, {"Configuration file", "corrupted"}},
  };
  const int16_t kY[] = {30, 70, 140, 170};
  const int kFont[] = {4, 4, 1, 1};
  const std::string kRevertBox =
      "ShowMessageBox [Revert will restart Kestro] [with the original configuration.] (Revert...) 40 179 80 -100";
  for (bool withCopy : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::to_string(row.code) + (withCopy ? " with a revert copy" : " without"));
      FirmwareRun run;
      // A good first load keeps a revert copy; a failed one has none.
      if (withCopy) run.UseFixture("rich_60301.kvf");
      run.StoreSettings(Hex(kSettingsHex));
      run.Start();
      run.FinishSplash();
      CSystem& system = run.System();
      system.ShowConfigurationError(row.code);
      for (size_t i = 0; i < CSystem::kErrorLines; ++i) {
        CFrameWidget* frame = system.GetErrorLineFrame(static_cast<int>(i));
        if (i >= row.lines.size()) {
          EXPECT_EQ(frame, nullptr);
          continue;
        }
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(std::string(frame->GetText()->GetNarrowText()), row.lines[i]);
        EXPECT_EQ(frame->GetTop(), kY[i]);
        EXPECT_EQ(frame->GetLeft(), 0);
        EXPECT_EQ(frame->GetWidth(), 240);
        EXPECT_EQ(frame->GetHeight(), 40);
        EXPECT_EQ(frame->GetFont()->GetIndex(), kFont[i]);
        EXPECT_TRUE(frame->IsVisible());
      }
      bool box = withCopy && row.code != 5;
      EXPECT_EQ(run.Logged(kRevertBox), box);
      EXPECT_EQ(system.IsRevertBoxOpen(), box);
      EXPECT_EQ(ShowsText(system.GetRoot(), "Revert..."), box);
    }
  }
}

// --- Revert ---

TEST(SystemRevert, TheRevertBoxLeadsToPleaseWaitAndTheNextTapRevertsAndReloads) {
  FirmwareRun run;
  std::vector<uint8_t> good = run.FixtureBytes("rich_60301.kvf");
  run.WriteConfig(good);
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  run.FinishSplash();
  CSystem& system = run.System();

  run.NewFile(Damaged(good));
  system.LoadConfiguration(true);
  EXPECT_TRUE(system.IsErrorShown());
  EXPECT_TRUE(ShowsText(system.GetRoot(), "corrupted"));
  ASSERT_TRUE(system.IsRevertBoxOpen());
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));

  // The tap wakes the LCD and presses "Revert...".
  run.host.Tap(120, 210);
  EXPECT_TRUE(run.Logged("CloseMessageBox 1"));
  EXPECT_FALSE(system.IsRevertBoxOpen());
  EXPECT_FALSE(ShowsText(system.GetRoot(), "corrupted"));
  EXPECT_TRUE(system.IsRevertRequested());
  ASSERT_EQ(system.GetWaitBox()->GetParent(), system.GetRoot());
  EXPECT_EQ(system.GetWaitBox()->GetLeft(), 30);
  EXPECT_EQ(system.GetWaitBox()->GetTop(), 140);
  EXPECT_TRUE(ShowsText(system.GetRoot(), "Please wait..."));

  size_t mark = run.screens.log.size();
  run.host.Tap(10, 300);
  EXPECT_FALSE(system.IsRevertRequested());
  EXPECT_FALSE(system.IsErrorShown());
  EXPECT_EQ(system.GetStore()->GetErrorCode(), 0);
  EXPECT_EQ(system.GetWaitBox()->GetParent(), nullptr);
  Lines calls = Calls(run.LogFrom(mark));
  ASSERT_GE(calls.size(), kRichDevices.size());
  EXPECT_EQ(Lines(calls.end() - static_cast<std::ptrdiff_t>(kRichDevices.size()), calls.end()), kRichDevices);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(SystemRevert, AnyAnswerOfTheBoxRequestsTheRevert) {
  FirmwareRun run;
  std::vector<uint8_t> good = run.FixtureBytes("rich_60301.kvf");
  run.WriteConfig(good);
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  run.FinishSplash();
  run.NewFile(Damaged(good));
  run.System().LoadConfiguration(true);
  run.Controller()->CloseMessageBox(0);
  EXPECT_TRUE(run.System().IsRevertRequested());
  EXPECT_FALSE(run.System().IsRevertBoxOpen());
  // A hard key does not run it while the error is shown; the pen does.
  run.KeyTap(3);
  EXPECT_TRUE(run.System().IsRevertRequested());
  run.host.Tap(5, 5);
  EXPECT_FALSE(run.System().IsErrorShown());
}

TEST(SystemRevert, APendingRevertRunsWhenAKeyReleaseFindsAGameOpen) {
  FirmwareRun run;
  run.UseFixture("rich_60301.kvf");
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  run.FinishSplash();
  CSystem& system = run.System();
  // The revert copy is the first configuration; the one in memory now has no devices.
  run.NewFile(run.FixtureBytes("empty_60301.kvf"));
  system.LoadConfiguration(true);
  system.CloseOverlay();
  ASSERT_TRUE(system.IsRevertRequested());
  run.Press(9);
  run.Press(0);
  run.Press(1);
  for (int k : {4, 3, 4, 3, 6}) run.KeyTap(k);
  run.Release(0);
  run.Release(1);
  run.Release(9);
  ASSERT_NE(system.GetOverlay(), nullptr);
  size_t mark = run.screens.log.size();
  run.KeyTap(2);
  EXPECT_EQ(system.GetOverlay(), nullptr);
  EXPECT_FALSE(system.IsRevertRequested());
  Lines calls = Calls(run.LogFrom(mark));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "AddDevice TV"), calls.end());
  EXPECT_EQ(system.GetWaitBox()->GetParent(), nullptr);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

// --- Reload, clean-up and the LCD time-out ---

TEST(SystemReload, AReloadShowsTheNewFileAndTheTimeOutRunsAfterIt) {
  FirmwareRun run;
  run.UseFixture("rich_60301.kvf");
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  run.FinishSplash();
  CSystem& system = run.System();
  // Several reloads in a row: the count of holds never drifts.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    bool empty = i == 1;
    run.NewFile(run.FixtureBytes(empty ? "empty_60301.kvf" : "rich_60301.kvf"));
    size_t mark = run.screens.log.size();
    system.LoadConfiguration(true);
    Lines calls = Calls(run.LogFrom(mark));
    EXPECT_EQ(calls, empty ? kFirstView : Concat(kFirstView, kRichDevices));
    EXPECT_EQ(system.GetStore()->GetErrorCode(), 0);
    EXPECT_TRUE(LcdTimesOutAfter(run, 10));
    run.host.Tap(100, 100);  // wakes it again
  }
}

TEST(SystemReload, TheMemoryCleanUpScreenRunsAtTheNextTapAndReloads) {
  FirmwareRun run;
  run.UseFixture("rich_60301.kvf");
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  run.FinishSplash();
  CSystem& system = run.System();

  static int calls;
  static bool sawScreen;
  static bool controllerGone;
  static int progressValue;
  static int markerX, markerY;
  calls = 0;
  SetStoreCleanUpRoutine([](CKVFStore&, CSlider* progress, CFrameWidget* marker) {
    CSystem* s = CSystem::Get();
    ++calls;
    sawScreen = ShowsText(s->GetRoot(), "Memory clean-up in progress...");
    controllerGone = s->GetController() == nullptr;
    progressValue = progress->GetValue();
    markerX = marker->GetLeft();
    markerY = marker->GetTop();
  });
  system.RequestCleanUp();
  run.host.Tap(100, 100);
  SetStoreCleanUpRoutine(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(sawScreen);
  EXPECT_TRUE(controllerGone);
  EXPECT_EQ(progressValue, 0);
  EXPECT_EQ(markerX, 60);
  EXPECT_EQ(markerY, 226);
  EXPECT_FALSE(system.IsCleanUpRequested());
  EXPECT_FALSE(ShowsText(system.GetRoot(), "Memory clean-up in progress..."));
  EXPECT_EQ(system.GetStore()->GetErrorCode(), 0);
  EXPECT_NE(system.GetController(), nullptr);
  EXPECT_TRUE(LcdTimesOutAfter(run, 10));
}

TEST(SystemReload, TheMemoryCleanUpScreenCompactsTheImageThenLoadsIt) {
  FirmwareRun run;
  run.UseFixture("rich_60301.kvf");
  run.StoreSettings(Hex(kSettingsHex));
  run.Start();
  run.FinishSplash();
  CSystem& system = run.System();
  // Garbage: the first device's name written anew, twice.
  CKVFStore* store = system.GetStore();
  CRtDevice* device = static_cast<CRtDevice*>(store->GetDeviceList(1)->GetAt(store->GetDeviceList(1)->GetHeadPosition()));
  store->BeginEdit(false);
  ASSERT_TRUE(store->SetDeviceName(device));
  ASSERT_TRUE(store->SetDeviceName(device));
  store->EndEdit(true, false);
  uint32_t size = store->GetUsedMemory();
  uint32_t nameBytes = 1 + static_cast<uint32_t>(device->GetName()->GetLength());

  system.RequestCleanUp();
  run.host.Tap(100, 100);
  EXPECT_FALSE(system.IsCleanUpRequested());
  ASSERT_NE(system.GetStore(), nullptr);
  EXPECT_EQ(system.GetStore()->GetErrorCode(), 0) << "the compacted image loads";
  EXPECT_LE(system.GetStore()->GetUsedMemory(), size - 2 * nameBytes) << "two name texts went";
  EXPECT_TRUE(system.GetStore()->IsModified());
  EXPECT_NE(system.GetController(), nullptr);
}

// --- Exit ---

// The configuration file after the exit: the file as it was, or, saved, the image written back as a
// fresh image that loads again (size at 40, CRC-16 behind; the load accepted the image, so offset
// 16 is 0 now and the bytes differ).
void ExpectSavedOrKept(const std::string& path, const std::vector<uint8_t>& file, bool saved) {
  std::vector<uint8_t> after = ReadFileBytes(path);
  if (!saved) {
    EXPECT_EQ(after, file);
    return;
  }
  ASSERT_GE(after.size(), 64u);
  uint32_t size = ReadBE32(&after[40]);
  ASSERT_EQ(after.size(), size + 2u);
  EXPECT_EQ(ReadBE16(&after[size]), Crc16(after.data(), size));
  EXPECT_NE(after, file);
}

TEST(SystemExit, AnEditOnTheRemoteMarksTheImageAndIsSavedAtYes) {
  std::string path;
  std::vector<uint8_t> saved;
  {
    FirmwareRun run;
    run.UseFixture("rich_60301.kvf");
    run.StoreSettings(Hex(kSettingsHex));
    run.Start();
    run.FinishSplash();
    CKVFStore* store = run.System().GetStore();
    ASSERT_FALSE(store->IsModified());
    // A renamed device, as the controller's label mode writes it.
    CRtDevice* device = static_cast<CRtDevice*>(store->GetDeviceList(1)->GetAt(store->GetDeviceList(1)->GetHeadPosition()));
    CTextString name("Telly");
    DeleteTextString(device->GetName());
    device->SetName(CopyTextString(&name));
    store->BeginEdit(true);
    ASSERT_TRUE(store->SetDeviceName(device));
    store->EndEdit(false, true);
    EXPECT_TRUE(store->IsModified());
    run.host.SetAnswer(true);
    run.host.Exit();
    ASSERT_EQ(run.host.Questions().size(), 1u);
    EXPECT_EQ(run.host.Questions()[0], "Save changes to " + run.ConfigPath() + "?\n");
    saved = ReadFileBytes(run.ConfigPath());
  }
  FirmwareRun again;
  again.WriteConfig(saved);
  again.StoreSettings(Hex(kSettingsHex));
  again.Start();
  again.FinishSplash();
  CKVFStore* store = again.System().GetStore();
  ASSERT_EQ(store->GetErrorCode(), 0) << "the saved file loads";
  EXPECT_TRUE(store->IsModified());
  CRtDevice* device = static_cast<CRtDevice*>(store->GetDeviceList(1)->GetAt(store->GetDeviceList(1)->GetHeadPosition()));
  ASSERT_NE(device->GetName(), nullptr);
  EXPECT_EQ(std::string(device->GetName()->GetNarrowText(), static_cast<size_t>(device->GetName()->GetLength())), "Telly");
}

TEST(SystemExit, AChangedConfigurationIsSavedOnlyWhenTheUserSaysYes) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    FirmwareRun run;
    std::vector<uint8_t> file = MarkedModified(run.FixtureBytes("rich_60301.kvf"));
    run.WriteConfig(file);
    run.StoreSettings(Hex(kSettingsHex));
    run.Start();
    run.FinishSplash();
    EXPECT_TRUE(run.System().GetStore()->IsModified());
    run.host.SetAnswer(yes);
    run.host.Exit();
    EXPECT_EQ(GetSystem(), nullptr);
    ASSERT_EQ(run.host.Questions().size(), 1u);
    EXPECT_EQ(run.host.Questions()[0], "Save changes to " + run.ConfigPath() + "?\n");
    ExpectSavedOrKept(run.ConfigPath(), file, yes);
  }
}

// A save answered Yes that fails (the file's folder is a regular file: every user, root included,
// meets that) is told with the file and the reason, and the question comes back: Yes tries again,
// No lets the changes go, Cancel stays with them (and the exit asks again).
TEST(SystemExit, AFailedSaveIsToldAndAskedAgain) {
  using Answer = IHostPlatform::Answer;
  for (Answer again : {Answer::kYes, Answer::kNo, Answer::kCancel}) {
    SCOPED_TRACE(static_cast<int>(again));
    FirmwareRun run;
    std::vector<uint8_t> file = MarkedModified(run.FixtureBytes("rich_60301.kvf"));
    run.WriteConfig(file);
    run.StoreSettings(Hex(kSettingsHex));
    run.Start();
    run.FinishSplash();
    ASSERT_NE(run.System().GetStore(), nullptr);
    ASSERT_TRUE(run.System().GetStore()->IsModified());
    const std::string blocked = run.dir.File("config.kvf/changed.kvf");
    run.host.Services().SetConfigPath(blocked, false);
    run.host.SetAnswer(true);
    run.host.SetThreeWayAnswer([&](const std::string&) {
      // Yes again: the folder is back by then.
      if (again == Answer::kYes) run.host.Services().SetConfigPath(run.ConfigPath(), false);
      return again;
    });
    if (again == Answer::kCancel) {
      EXPECT_FALSE(run.System().OfferToSave());
      EXPECT_NE(GetSystem(), nullptr);
      run.host.Services().SetConfigPath(run.ConfigPath(), false);
    }
    run.host.Exit();
    EXPECT_EQ(GetSystem(), nullptr);

    const std::vector<std::string>& asked = run.host.Questions();
    ASSERT_EQ(asked.size(), again == Answer::kCancel ? 3u : 2u);
    EXPECT_EQ(asked[0], "Save changes to " + blocked + "?\n");
    EXPECT_EQ(asked[1].rfind("The changes could not be saved to " + blocked + ".\n", 0), 0u) << asked[1];
    EXPECT_NE(asked[1].find("Not a directory"), std::string::npos) << asked[1];
    const std::string question = "\n\nSave changes to " + blocked + "?\n";
    ASSERT_GT(asked[1].size(), question.size());
    EXPECT_EQ(asked[1].substr(asked[1].size() - question.size()), question);
    if (again == Answer::kCancel) {
      EXPECT_EQ(asked[2], "Save changes to " + run.ConfigPath() + "?\n");
    }

    ExpectSavedOrKept(run.ConfigPath(), file, again != Answer::kNo);
  }
}

TEST(SystemExit, AnUnchangedOrTemporaryConfigurationIsNotOffered) {
  for (bool temporary : {false, true}) {
    FirmwareRun run;
    std::vector<uint8_t> file = temporary ? MarkedModified(run.FixtureBytes("rich_60301.kvf"))
                                          : run.FixtureBytes("rich_60301.kvf");
    run.WriteConfig(file);
    run.host.Services().SetConfigPath(run.ConfigPath(), temporary);
    run.StoreSettings(Hex(kSettingsHex));
    run.Start();
    run.host.SetAnswer(true);
    run.host.Exit();
    EXPECT_TRUE(run.host.Questions().empty());
    EXPECT_EQ(ReadFileBytes(run.ConfigPath()), file);
  }
}

}  // namespace
}  // namespace kestro::test
