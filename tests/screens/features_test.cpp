// The settings block, the hidden games and the pen-stroke tracker, on the test host with the real
// System and the emulator's user-interface side (CFirmwareScreens).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/runtime/settings_block.h"
#include "kestro/screens/firmware_screens.h"
#include "kestro/firmware/widgets/framed_button.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/splash_animation.h"
#include "kestro/screens/channel_screen.h"
#include "kestro/screens/games.h"
#include "kestro/screens/menu_screen.h"
#include "kestro/screens/navigation_screen.h"
#include "kestro/screens/setup_screen.h"
#include "kestro/screens/stroke_tracker.h"
#include "screens/controller_support.h"

namespace kestro::test {
namespace {

using namespace firmware;

// The default block, worked out by hand: 40 + 10 + 4 + 2 + 2 + 3 = 61 = 3D.
const char* const kDefaultBlock =
    "3D000000 28000000 00000000 00000000 00000000 00000000 0A00 0400 02 00 0200 0000 01 01 01 000000";

// The firmware of one run with the emulator's user-interface side installed.
struct FeatureRun {
  FeatureRun() { SetFirmwareScreens(&screens); }
  CUserInterface& Ui() { return *static_cast<CUserInterface*>(run.System().GetController()); }
  void Start(const std::vector<uint8_t>& settings, const std::vector<uint8_t>& config = {}) {
    if (config.empty()) {
      run.UseFixture("rich_60301.kvf");
    } else {
      run.WriteConfig(config);
    }
    run.StoreSettings(settings.empty() ? Hex(kDefaultBlock) : settings);
    run.Start();
    run.FinishSplash();
  }
  std::vector<uint8_t> Stored() {
    return run.host.Settings().GetBinary(TestHost::kSettingsKey, "Setup").value_or(std::vector<uint8_t>());
  }
  // The run (and with it the System and the controller) goes before the parts it uses.
  CFeatureParts parts;
  CFirmwareScreens screens{&parts};
  FirmwareRun run;  // uninstalls the screens when it goes
};

// Blocks written out by hand: checksum (byte sum of offsets 4 to 39), length, sixteen device bytes,
// LCD, key light, brightness, reserved, touch click, key click, clock, mode menu, pick-up, reserved.
const char* const kDevice = "01020304 05060708 090A0B0C 0D0E0F10";  // sums to 136

TEST(SettingsBlock, StoredBlocksLoadClampedOrAsDefaults) {
  struct Row {
    const char* what;
    std::string hex;
    bool valid;
    int lcd, keyLight, brightness, touch, key, clock;
  };
  const std::string device = kDevice;
  const Row rows[] = {
      // 40 + 136 + 0 + 0 + 2 + 2 + 1 + 1 + 1 = 183 = B7
      {"LCD 0 becomes 1", "B7000000 28000000" + device + "0000 0000 02 00 0200 0000 01 01 01 000000", true, 1, 0, 2,
       2, 0, 1},
      // 40 + 136 + 20 + 30 + 2 + 2 + 3 = 233 = E9
      {"key light above the LCD", "E9000000 28000000" + device + "1400 1E00 02 00 0200 0000 01 01 01 000000", true,
       20, 20, 2, 2, 0, 1},
      // 40 + 136 + 10 + 4 + 9 + 5 + 255 + 255 + 6 + 2 = 722 = 2D2
      {"clicks and clock modulo 4, brightness to the maximum",
       "D2020000 28000000" + device + "0A00 0400 09 00 0500 FFFF 06 01 01 000000", true, 10, 4, 4, 1, 3, 2},
      // Length 38: the checksum matches (38 + 136 + 10 + 4 + 2 + 2 + 3 = 195 = C3) but the block is refused.
      {"length 38", "C3000000 26000000" + device + "0A00 0400 02 00 0200 0000 01 01 01 000000", false, 10, 4, 2, 2,
       0, 1},
      {"bad checksum", "EA000000 28000000" + device + "1400 1E00 02 00 0200 0000 01 01 01 000000", false, 10, 4, 2, 2,
       0, 1},
      {"short", "E9000000 28000000", false, 10, 4, 2, 2, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FeatureRun f;
    f.Start(Hex(row.hex));
    EXPECT_EQ(LoadSettings(), row.valid);
    const CSettingsBlock& block = FirmwareSettings();
    EXPECT_EQ(block.Get(Setting::kLcdTimeout), row.lcd);
    EXPECT_EQ(block.Get(Setting::kKeyLightTimeout), row.keyLight);
    EXPECT_EQ(block.Get(Setting::kBrightness), row.brightness);
    EXPECT_EQ(block.Get(Setting::kTouchClick), row.touch);
    EXPECT_EQ(block.Get(Setting::kKeyClick), row.key);
    EXPECT_EQ(block.Get(Setting::kClockOptions), row.clock);
    EXPECT_EQ(f.screens.GetClockFormat(), row.clock);
    // Applied to the System and the hardware.
    EXPECT_EQ(f.run.System().GetLcdTimeout(), row.lcd);
    EXPECT_EQ(f.run.System().GetKeyLightTimeout(), row.keyLight);
    EXPECT_EQ(f.run.System().GetTouchClick(), row.touch);
    EXPECT_EQ(f.run.System().GetKeyClick(), row.key);
  }
}

TEST(SettingsBlock, StoringWritesTheClampedBlockWithItsDeviceBytesAndChecksum) {
  FeatureRun f;
  f.Start(Hex("E9000000 28000000" + std::string(kDevice) + "1400 1E00 02 00 0200 0000 01 01 01 000000"));
  ASSERT_TRUE(SaveSettings());
  // The key light came down to 20: 233 - 10 = 223 = DF.
  EXPECT_EQ(f.Stored(), Hex("DF000000 28000000" + std::string(kDevice) + "1400 1400 02 00 0200 0000 01 01 01 000000"));
}

TEST(SettingsBlock, TheDefaultBlockIsStoredAsPinned) {
  FeatureRun f;
  f.Start(Hex("00"));
  EXPECT_FALSE(LoadSettings());
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(f.Stored(), Hex(kDefaultBlock));
}

TEST(SettingsBlock, NothingIsStoredWhileTheBatteryIsExhausted) {
  FeatureRun f;
  f.Start({});
  IUserInterface* ui = f.run.System().GetController();
  ASSERT_NE(ui, nullptr);
  std::vector<uint8_t> before = f.Stored();
  FirmwareSettings().Set(Setting::kLcdTimeout, 30);
  ui->SetBatteryLevel(0);
  ASSERT_TRUE(ui->IsBatteryLow());
  EXPECT_FALSE(SaveSettings());
  EXPECT_EQ(f.Stored(), before);
  ui->SetBatteryLevel(101);
  EXPECT_TRUE(SaveSettings());
  ASSERT_EQ(f.Stored().size(), 40u);
  EXPECT_EQ(f.Stored()[24], 30);
}

// --- Setup screen ---

CSetupScreen& OpenSetup(FeatureRun& f) {
  CUserInterface& ui = f.Ui();
  ui.OpenSetupScreen();
  auto* setup = dynamic_cast<CSetupScreen*>(ui.GetSetupScreen());
  EXPECT_NE(setup, nullptr);
  EXPECT_TRUE(setup->IsOpen());
  return *setup;
}

TEST(SetupScreen, OpensOnTheFirstPageAndTheSoftKeysPageAroundTheThree) {
  FeatureRun f;
  f.Start({});
  CSetupScreen& setup = OpenSetup(f);
  CUserInterface& ui = f.Ui();
  EXPECT_EQ(setup.GetPage(), 0);
  EXPECT_EQ(TextOf(ui.GetPageCounterText()), "1/3");
  EXPECT_EQ(TextOf(ui.GetNavigation()->GetKeyLabel(7)), "up");
  EXPECT_EQ(TextOf(ui.GetNavigation()->GetKeyLabel(8)), "down");
  EXPECT_TRUE(setup.GetPageFrame(0)->IsVisible());
  EXPECT_EQ(setup.GetSpinner(CSetupScreen::kLcdSpinner)->GetValue(), 10);
  EXPECT_EQ(setup.GetSpinner(CSetupScreen::kKeyLightSpinner)->GetValue(), 4);
  EXPECT_FALSE(SaveScreen(f.run.host, "setup_page1").empty());
  // "up" on the first page shows the third.
  f.run.KeyTap(7);
  EXPECT_EQ(setup.GetPage(), 2);
  EXPECT_EQ(TextOf(ui.GetPageCounterText()), "3/3");
  EXPECT_TRUE(setup.GetPageFrame(2)->IsVisible());
  EXPECT_FALSE(setup.GetPageFrame(0)->IsVisible());
  EXPECT_FALSE(SaveScreen(f.run.host, "setup_page3").empty());
  // Specs shows the version lines in place of the picture, and hides them again.
  CTextButton* specs = setup.GetButton(CSetupScreen::kSpecsButton);
  CButtonEvent specsDown(1, specs);
  setup.HandleEvent(&specsDown);
  EXPECT_TRUE(setup.IsVersionShown());
  EXPECT_TRUE(ShowsText(setup.GetPageFrame(2), TextOf(f.run.System().GetVersionString(0))));
  // The third line is the configuration's name and date.
  const std::string header = TextOf(&ui.GetStore()->GetHeaderText());
  EXPECT_NE(header.find(" ["), std::string::npos) << header;
  EXPECT_TRUE(ShowsText(setup.GetPageFrame(2), header)) << header;
  EXPECT_FALSE(SaveScreen(f.run.host, "setup_specs").empty());
  setup.HandleEvent(&specsDown);
  EXPECT_FALSE(setup.IsVersionShown());
  EXPECT_FALSE(ShowsText(setup.GetPageFrame(2), TextOf(f.run.System().GetVersionString(0))));
  // ShowIntro plays the intro animation over the screen; the page is drawn again at its end.
  CButtonEvent intro(1, setup.GetButton(CSetupScreen::kIntroButton));
  setup.HandleEvent(&intro);
  EXPECT_EQ(CSplashAnimation::LiveCount(), 1);
  f.run.FinishSplash();
  EXPECT_EQ(CSplashAnimation::LiveCount(), 0);
  EXPECT_TRUE(setup.IsOpen());
  EXPECT_EQ(setup.GetPage(), 2);
  // "down" on the third page shows the first, then the second.
  f.run.KeyTap(8);
  EXPECT_EQ(setup.GetPage(), 0);
  f.run.KeyTap(8);
  EXPECT_EQ(setup.GetPage(), 1);
  EXPECT_EQ(setup.GetFreeMemoryText(), std::string("Free Memory        ") +
                                           std::to_string(static_cast<uint64_t>(f.run.System().GetStore()->GetFreeMemory()) * 100 /
                                                          (f.run.System().GetStore()->GetUsedMemory() +
                                                           f.run.System().GetStore()->GetFreeMemory())) +
                                           "%");
  EXPECT_FALSE(SaveScreen(f.run.host, "setup_page2").empty());
  // Leaving the setup mode closes it and gives the soft keys back.
  ui.CloseSetupScreen();
  EXPECT_FALSE(setup.IsOpen());
  EXPECT_EQ(setup.GetPageFrame(0), nullptr);
  EXPECT_EQ(f.run.System().GetSoftKeyReceiver(), nullptr);
}

TEST(SetupScreen, ChangesAreAppliedAndStoredAtOnce) {
  FeatureRun f;
  f.Start({});
  CSetupScreen& setup = OpenSetup(f);
  // Select the key-light spinner with a touch and raise it above the LCD time-out: both move.
  CSpinner* lcd = setup.GetSpinner(CSetupScreen::kLcdSpinner);
  CSpinner* light = setup.GetSpinner(CSetupScreen::kKeyLightSpinner);
  lcd->SetValue(5, false);
  CValueEvent lcdChanged(lcd);
  setup.HandleEvent(&lcdChanged);
  EXPECT_EQ(f.run.System().GetLcdTimeout(), 5);
  int16_t x = 0, y = 0;
  ControllerRun::Centre(light, &x, &y);
  f.run.host.Tap(x, y);
  ASSERT_EQ(setup.GetSelected(), light);
  for (int i = 0; i < 2; ++i) f.run.KeyTap(1);
  EXPECT_EQ(light->GetValue(), 6);
  EXPECT_EQ(lcd->GetValue(), 6);
  EXPECT_EQ(f.run.System().GetLcdTimeout(), 6);
  EXPECT_EQ(f.run.System().GetKeyLightTimeout(), 6);
  std::vector<uint8_t> stored = f.Stored();
  ASSERT_EQ(stored.size(), 40u);
  EXPECT_EQ(stored[24], 6);
  EXPECT_EQ(stored[26], 6);
  // Lowering the LCD time-out below the key light takes the key light down with it.
  lcd->SetValue(3, false);
  EXPECT_EQ(light->GetValue(), 3);

  // The pick-up sensor on page 2 flips on release.
  f.run.KeyTap(8);
  CTextButton* pickUp = setup.GetButton(CSetupScreen::kPickUpButton);
  ASSERT_NE(pickUp, nullptr);
  CButtonEvent press(1, pickUp), release(0, pickUp);
  setup.HandleEvent(&press);
  setup.HandleEvent(&release);
  EXPECT_EQ(f.Stored()[36], 0);
  EXPECT_EQ(TextOf(pickUp->GetLabel(1)), "Off");

  // The clock button steps through its four options and the controller follows on release.
  CTextButton* clock = nullptr;
  f.run.KeyTap(7);
  clock = setup.GetButton(CSetupScreen::kClockButton);
  ASSERT_NE(clock, nullptr);
  for (int i = 0; i < 4; ++i) {
    CButtonEvent down(1, clock), up(0, clock);
    setup.HandleEvent(&down);
    setup.HandleEvent(&up);
    EXPECT_EQ(f.Ui().GetClockOptions(), (1 + i + 1) % 4) << i;
    // 12:00 in the form of the options: bit 1 the 24-hour form.
    EXPECT_STREQ(setup.GetSpinner(CSetupScreen::kTimeSpinner)->GetValueText(), (1 + i + 1) % 4 & 2 ? "12:00" : "12:00pm")
        << i;
  }
  EXPECT_EQ(f.Stored()[34], 1);
}

TEST(SetupScreen, ALockedModeMenuHasNoButtonAndStaysOff) {
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    FeatureRun f;
    uint32_t flags = ReadBE32(&f.run.FixtureBytes("rich_60301.kvf")[64]);
    f.Start({}, RichWithSystemFlags(f.run, locked ? flags | 2u : flags & ~2u));
    // The stored flag is on: only the lock keeps the mode menu off.
    EXPECT_EQ(f.Ui().IsModeMenuEnabled(), !locked);
    CSetupScreen& setup = OpenSetup(f);
    f.run.KeyTap(8);
    EXPECT_EQ(setup.GetButton(CSetupScreen::kModeMenuButton) != nullptr, !locked);
    // The revert button is unavailable without changes since the download.
    EXPECT_EQ(setup.GetButton(CSetupScreen::kRevertButton)->GetState(), 0);
  }
}

// The golden file marked as changed on the device (bit 31 of the system flags).
std::vector<uint8_t> RichChangedOnTheDevice(const FirmwareRun& run) {
  const uint32_t flags = ReadBE32(&run.FixtureBytes("rich_60301.kvf")[64]);
  return RichWithSystemFlags(run, flags | 0x80000000u);
}

TEST(SetupScreen, RevertAsksFirstAndYesHandsOverToTheSystem) {
  for (uint8_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    FeatureRun f;
    f.Start({}, RichChangedOnTheDevice(f.run));
    CSetupScreen& setup = OpenSetup(f);
    f.run.KeyTap(8);
    CTextButton* revert = setup.GetButton(CSetupScreen::kRevertButton);
    ASSERT_EQ(revert->GetState(), 1);
    CButtonEvent down(1, revert), up(0, revert);
    setup.HandleEvent(&down);
    setup.HandleEvent(&up);
    ASSERT_TRUE(f.Ui().IsBoxOpen());
    EXPECT_TRUE(ShowsText(f.Ui().GetBoxFrame(), "Revert will restart Kestro"));
    EXPECT_EQ(f.Ui().GetNavigation()->GetKeyLabel(8), nullptr);
    if (answer == 0) {
      EXPECT_FALSE(SaveScreen(f.run.host, "setup_revert").empty());
    }
    f.Ui().CloseMessageBox(answer);
    EXPECT_EQ(f.run.System().IsRevertRequested(), answer == 1);
    if (answer == 0) {
      EXPECT_TRUE(setup.IsOpen());
      EXPECT_EQ(TextOf(f.Ui().GetPageCounterText()), "2/3");
      EXPECT_EQ(TextOf(f.Ui().GetNavigation()->GetKeyLabel(8)), "down");
    }
  }
}

TEST(SetupScreen, AnExhaustedBatteryClosesTheScreenAndRefusesItUntilTheLevelRisesAbove100) {
  FeatureRun f;
  f.Start({});
  CSetupScreen& setup = OpenSetup(f);
  f.Ui().SetBatteryLevel(50);
  EXPECT_EQ(setup.GetBatteryGauge()->GetValue(), 50);
  f.Ui().SetBatteryLevel(0);
  EXPECT_FALSE(setup.IsOpen());
  EXPECT_FALSE(f.Ui().IsSetupOpen());
  f.Ui().OpenSetupScreen();
  EXPECT_FALSE(setup.IsOpen());
  EXPECT_TRUE(f.Ui().IsBatteryBoxOpen());
  f.Ui().CloseMessageBox(1);
  f.Ui().SetBatteryLevel(101);
  f.Ui().OpenSetupScreen();
  EXPECT_TRUE(setup.IsOpen());
}

// --- RF/IR settings screen ---

CChannelUserInterface* OpenChannelScreen(FeatureRun& f) {
  CUserInterface& ui = f.Ui();
  ui.SetSection(1);
  ui.SetMode(BuildTraits::kModeRfIr);
  return dynamic_cast<CChannelUserInterface*>(ui.GetChannelScreen());
}

void Press(CChannelUserInterface* screen, uint32_t id, bool release = true) {
  CButtonEvent down(1, screen->GetButton(id));
  screen->HandleEvent(&down);
  if (!release) return;
  CButtonEvent up(0, screen->GetButton(id));
  screen->HandleEvent(&up);
}

struct Stored {
  uint8_t channel = 0;
  uint8_t extender = 0;
};

Stored StoredChannel(FeatureRun& f, const CRtDevice* device) {
  Stored s;
  f.run.System().GetStore()->ReadChannelSettings(device ? device->GetRecordOffset() : 0, &s.channel, &s.extender);
  return s;
}

// The golden file with the system record's RF channel (byte 15 of the record at 64) and the TV's
// extender id (byte 81 of its record at 948) set, and the checksum made again.
std::vector<uint8_t> RichWithChannel(const FirmwareRun& run, uint8_t channel, uint8_t extender) {
  std::vector<uint8_t> bytes = run.FixtureBytes("rich_60301.kvf");
  EXPECT_EQ(bytes.at(64 + 15), 9);
  EXPECT_EQ(bytes.at(948 + 81), 3);
  bytes[64 + 15] = channel;
  bytes[948 + 81] = extender;
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

// Opens the RF/IR screen on the file and chooses the TV.
CChannelUserInterface* ChooseTv(FeatureRun& f, uint8_t channel, uint8_t extender) {
  f.Start({}, RichWithChannel(f.run, channel, extender));
  CChannelUserInterface* screen = OpenChannelScreen(f);
  if (!screen || screen->GetMenu()->GetItemCount() != 1) return nullptr;
  CMenuEvent choose(screen->GetMenu()->GetItem(0)->GetRecordOffset());
  screen->HandleEvent(&choose);
  return screen;
}

TEST(ChannelScreen, AnRfExtenderAcceptedIsWrittenWhenTheScreenIsLeft) {
  FeatureRun f;
  f.Start({}, RichWithChannel(f.run, 0, 0));
  CChannelUserInterface* screen = OpenChannelScreen(f);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->GetState(), CChannelUserInterface::kList);
  EXPECT_EQ(TextOf(&screen->GetPrompt(0)), "Select Device");
  EXPECT_EQ(TextOf(&screen->GetPrompt(1)), "to change");
  EXPECT_EQ(TextOf(&screen->GetPrompt(2)), "RF IR settings");
  ASSERT_EQ(screen->GetMenu()->GetItemCount(), 1);
  // A pick list that highlights its choice as the section menus do.
  EXPECT_TRUE(screen->GetMenu()->IsPickList());
  EXPECT_TRUE(screen->GetMenu()->IsHighlighting());
  EXPECT_FALSE(SaveScreen(f.run.host, "rfir_list").empty());
  CRtDevice* tv = screen->GetMenu()->GetItem(0);

  CMenuEvent choose(tv->GetRecordOffset());
  screen->HandleEvent(&choose);
  EXPECT_EQ(screen->GetState(), CChannelUserInterface::kIr);
  EXPECT_EQ(TextOf(&screen->GetPrompt(0)), "Settings for");
  EXPECT_EQ(TextOf(&screen->GetPrompt(1)), "TV");
  EXPECT_EQ(TextOf(&screen->GetPrompt(2)), "Select IR or RF");
  // The stored channel 0 shows as the first channel.
  EXPECT_EQ(screen->GetChannel(), 1);
  EXPECT_STREQ(screen->GetChannelSpinner()->GetValueText(), "Channel               0");
  // RF selects the extender spinner; hard key 1 raises it.
  Press(screen, CChannelUserInterface::kRfId);
  EXPECT_EQ(screen->GetState(), CChannelUserInterface::kRfExtender);
  EXPECT_TRUE(screen->GetExtenderSpinner()->IsSelected());
  EXPECT_EQ(TextOf(&screen->GetPrompt(2)), "Use + or - to change");
  f.run.KeyTap(1);
  EXPECT_STREQ(screen->GetExtenderSpinner()->GetValueText(), "Extender ID          1");
  EXPECT_FALSE(SaveScreen(f.run.host, "rfir_device").empty());
  Press(screen, CChannelUserInterface::kAcceptId);
  EXPECT_EQ(screen->GetState(), CChannelUserInterface::kList);
  EXPECT_EQ(screen->GetWorkingExtender(tv), 2);
  EXPECT_EQ(screen->GetLastExtender(), 2);
  EXPECT_EQ(TextOf(screen->GetButton(CChannelUserInterface::kCancelId)->GetText(0)), "Close");
  // Nothing reaches the image before the screen is left.
  EXPECT_EQ(StoredChannel(f, tv).extender, 0);
  EXPECT_FALSE(f.run.System().GetStore()->IsModified());

  // A touch on Close ends the screen: the button that reports the release goes with it.
  int16_t x = 0, y = 0;
  ControllerRun::Centre(screen->GetButton(CChannelUserInterface::kCancelId), &x, &y);
  f.run.host.Tap(x, y);
  EXPECT_EQ(f.Ui().GetChannelScreen(), nullptr);
  const Stored after = StoredChannel(f, tv);
  EXPECT_EQ(after.extender, 2);
  EXPECT_EQ(after.channel, 1);
  EXPECT_TRUE(f.run.System().GetStore()->IsModified());
  // Later sends carry the new channel and extender bytes in front of the code.
  const size_t sends = f.run.host.IrSends().size();
  f.Ui().Features().ShowPanel(tv, 0, true, true);
  for (int i = 0; i < 50 && f.Ui().IsPlaying(); ++i) f.run.host.Advance(100);
  ASSERT_GT(f.run.host.IrSends().size(), sends);
  EXPECT_EQ(f.run.host.IrSends()[sends].prefix1, 1);
  EXPECT_EQ(f.run.host.IrSends()[sends].prefix2, 2);
}

TEST(ChannelScreen, CancelKeepsTheStoredValueAndNothingChangedWritesNothing) {
  FeatureRun f;
  CChannelUserInterface* screen = ChooseTv(f, 2, 3);
  ASSERT_NE(screen, nullptr);
  CRtDevice* tv = screen->GetMenu()->GetItem(0);
  // TV is marked needs programming: back in USE its device setup would clear the mark in the store.
  tv->SetModified(false);
  EXPECT_EQ(screen->GetState(), CChannelUserInterface::kRfExtender);
  EXPECT_EQ(screen->GetExtenderSpinner()->GetValue(), 3);
  EXPECT_STREQ(screen->GetChannelSpinner()->GetValueText(), "Channel               1");
  f.run.KeyTap(1);
  EXPECT_EQ(screen->GetExtenderSpinner()->GetValue(), 4);
  Press(screen, CChannelUserInterface::kCancelId);
  EXPECT_EQ(screen->GetState(), CChannelUserInterface::kList);
  EXPECT_EQ(screen->GetWorkingExtender(tv), 3);
  EXPECT_EQ(screen->GetExtenderSpinner()->GetValue(), 1);
  EXPECT_FALSE(screen->Changed());
  Press(screen, CChannelUserInterface::kCancelId);
  EXPECT_EQ(f.Ui().GetChannelScreen(), nullptr);
  EXPECT_EQ(StoredChannel(f, tv).extender, 3);
  EXPECT_FALSE(f.run.System().GetStore()->IsModified());
}

TEST(ChannelScreen, SwitchingToIrStoresZeroAndKeepsTheChannel) {
  FeatureRun f;
  CChannelUserInterface* screen = ChooseTv(f, 2, 3);
  ASSERT_NE(screen, nullptr);
  CRtDevice* tv = screen->GetMenu()->GetItem(0);
  Press(screen, CChannelUserInterface::kIrId);
  EXPECT_EQ(screen->GetState(), CChannelUserInterface::kIr);
  EXPECT_FALSE(screen->GetChannelSpinner()->IsShown());
  Press(screen, CChannelUserInterface::kAcceptId);
  Press(screen, CChannelUserInterface::kCancelId);
  EXPECT_EQ(f.Ui().GetChannelScreen(), nullptr);
  const Stored after = StoredChannel(f, tv);
  EXPECT_EQ(after.extender, 0);
  EXPECT_EQ(after.channel, 2);
}

TEST(ChannelScreen, TheCentrePieceSavesEndsTheScreenAndReachesTheController) {
  FeatureRun f;
  CChannelUserInterface* screen = ChooseTv(f, 0, 0);
  ASSERT_NE(screen, nullptr);
  auto* nav = dynamic_cast<CNavigationScreen*>(f.Ui().GetNavigation());
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->GetEventTarget(), screen);
  // The mode tab: the screen saves (the channel 0 became 1) and is deleted while the touch is handled.
  int16_t x = 0, y = 0;
  ControllerRun::Centre(nav->GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupMode), &x, &y);
  f.run.host.Tap(x, y);
  EXPECT_EQ(f.Ui().GetChannelScreen(), nullptr);
  EXPECT_EQ(nav->GetEventTarget(), &f.Ui());
  EXPECT_EQ(StoredChannel(f, nullptr).channel, 1);
  EXPECT_TRUE(f.run.System().GetStore()->IsModified());
}

// --- Tile game ---

// A board with no two neighbours alike (colours 0 and 1 in a checkerboard), all columns in play.
void Checkerboard(CCascadeGame& game) {
  for (int r = 0; r < CCascadeGame::kRows; ++r) {
    for (int c = 0; c < CCascadeGame::kColumns; ++c) game.SetCell(r, c, static_cast<int16_t>((r + c) % 2));
  }
  game.SetColumnCount(CCascadeGame::kColumns);
}

void TouchCell(CCascadeGame& game, int row, int column) {
  game.Touch(static_cast<int16_t>(16 * column + 5), static_cast<int16_t>(48 + 16 * row + 5));
}

TEST(CascadeGame, GroupsScoreByTheirSizeAndLoneTilesNothing) {
  FeatureRun f;
  f.Start({});
  CCascadeGame game(f.run.System().GetRoot());
  struct Row {
    const char* what;
    std::vector<std::pair<int, int>> group;  // cells given colour 2
    uint32_t score;
  };
  const Row rows[] = {
      {"a lone tile", {{16, 0}}, 0},
      {"a group of 2", {{16, 0}, {16, 1}}, 3},
      {"a group of 10", {{16, 0}, {16, 1}, {16, 2}, {16, 3}, {16, 4}, {16, 5}, {16, 6}, {16, 7}, {16, 8}, {16, 9}}, 55},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    game.NewGame();
    Checkerboard(game);
    for (auto [r, c] : row.group) game.SetCell(r, c, 2);
    TouchCell(game, 16, 0);
    EXPECT_EQ(game.GetScore(), row.score);
    EXPECT_EQ(game.GetHighScore() >= row.score, true);
    // The tiles above a removed tile have fallen by one.
    EXPECT_EQ(game.GetCell(16, 0), row.score ? 1 : 2);
    EXPECT_EQ(game.GetCell(0, 0), row.score ? CCascadeGame::kEmpty : 0);
  }
  // Touches in the header or on an empty cell do nothing.
  uint32_t score = game.GetScore();
  game.Touch(20, 20);
  TouchCell(game, 0, 0);
  EXPECT_EQ(game.GetScore(), score);
}

TEST(CascadeGame, EmptiedColumnsCloseAndTheFreedColumnsAreEmpty) {
  FeatureRun f;
  f.Start({});
  CCascadeGame game(f.run.System().GetRoot());
  Checkerboard(game);
  // Column 0 holds only two tiles of colour 2.
  for (int r = 0; r < 15; ++r) game.SetCell(r, 0, CCascadeGame::kEmpty);
  game.SetCell(15, 0, 2);
  game.SetCell(16, 0, 2);
  TouchCell(game, 16, 0);
  EXPECT_EQ(game.GetScore(), 3u);
  EXPECT_EQ(game.GetColumnCount(), 14);
  // Column 1 moved into column 0; the last column is empty, not a stale copy.
  EXPECT_EQ(game.GetCell(16, 0), 1);
  for (int r = 0; r < CCascadeGame::kRows; ++r) EXPECT_EQ(game.GetCell(r, 14), CCascadeGame::kEmpty) << r;
  EXPECT_FALSE(game.HasMove());
}

TEST(CascadeGame, AnEmptyBoardEndsTheGameWithAThousandPoints) {
  FeatureRun f;
  f.Start({});
  CCascadeGame game(f.run.System().GetRoot());
  for (int r = 0; r < CCascadeGame::kRows; ++r) {
    for (int c = 0; c < CCascadeGame::kColumns; ++c) game.SetCell(r, c, CCascadeGame::kEmpty);
  }
  // The last two tiles, stacked in the rightmost column in play, still make a move.
  game.SetColumnCount(1);
  game.SetCell(15, 0, 1);
  game.SetCell(16, 0, 1);
  EXPECT_TRUE(game.HasMove());
  // (The game-over tone, 1000 Hz, is not one the emulator's beeper plays.)
  TouchCell(game, 15, 0);
  EXPECT_EQ(game.GetScore(), 1003u);
  EXPECT_EQ(game.GetHighScore(), 1003u);
  EXPECT_EQ(game.GetColumnCount(), 0);
}

TEST(CascadeGame, AFixedSeedGivesTheSameBoardAndTheScreenIsDrawn) {
  FeatureRun f;
  f.Start({});
  CCascadeGame game(f.run.System().GetRoot());
  game.Random().Seed(1);
  game.NewGame();
  // seed 1: 1 * 1103515245 + 12345 = 1103527590, >> 16 = 16838, mod 3 = 2.
  EXPECT_EQ(game.GetCell(0, 0), 2);
  EXPECT_EQ(game.GetColumnCount(), 15);
  EXPECT_EQ(game.GetScore(), 0u);
  EXPECT_FALSE(SaveScreen(f.run.host, "cascade_game").empty());
}

// --- Falling blocks ---

struct BlocksFixture : ::testing::Test {
  void SetUp() override {
    f.Start({});
    CBlocksGame::SetPaused(false);
    game = new CBlocksGame(f.run.System().GetRoot());
    // The first event is ignored.
    CTimerEvent first(99);
    game->HandleEvent(&first);
  }
  void TearDown() override {
    delete game;
    CBlocksGame::SetPaused(false);
  }
  void Fall() { SendTimerTo(game, CBlocksGame::kFallTimer); }
  void Key(uint8_t code, bool pressed = true) { SendKeyTo(game, code, pressed); }
  FeatureRun f;
  CBlocksGame* game = nullptr;
};

TEST_F(BlocksFixture, ANewGameRunsAt500MsAndSpeedsUpPastEachThreshold) {
  EXPECT_EQ(game->GetFallPeriod(), 500u);
  EXPECT_EQ(game->GetFallTimer()->GetPeriod(), 500u);
  ASSERT_NE(game->GetPiece(), nullptr);
  EXPECT_LT(game->GetPiece()->GetRow(), 0);
  game->AddScore(100);
  EXPECT_EQ(game->GetFallPeriod(), 500u);
  game->AddScore(1);
  EXPECT_EQ(game->GetFallPeriod(), 400u);
  EXPECT_EQ(game->GetFallTimer()->GetPeriod(), 400u);
  game->AddScore(99999999 - 101);
  EXPECT_EQ(game->GetScore(), 99999999u);
  game->AddScore(1);
  EXPECT_EQ(game->GetScore(), 0u);
  EXPECT_FALSE(SaveScreen(f.run.host, "blocks_game").empty());
}

TEST_F(BlocksFixture, ClearingTwoRowsWithOnePieceAdds21) {
  for (int c = 1; c < CBlocksGame::kColumns; ++c) {
    game->SetCell(c, 18, 3);
    game->SetCell(c, 19, 3);
  }
  game->SetCell(5, 17, 1);
  // An upright bar in column 0 from row 16 to 19.
  game->SetPiece(new CBlockPiece(game, 6, 0, 16));
  Fall();
  EXPECT_EQ(game->GetScore(), 21u);
  // The two rows went; the bar's upper half and the cell above moved down by two.
  EXPECT_EQ(game->GetCell(0, 19), 2);
  EXPECT_EQ(game->GetCell(0, 18), 2);
  EXPECT_EQ(game->GetCell(5, 19), 1);
  EXPECT_EQ(game->GetCell(1, 19), 0);
  EXPECT_NE(game->GetPiece(), nullptr);
}

TEST_F(BlocksFixture, MovesAndTurnsStopAtTheWallsAndTheFilledCells) {
  game->SetPiece(new CBlockPiece(game, 6, 9, 0));
  EXPECT_FALSE(game->GetPiece()->Move(1, 0));
  // Turning the upright bar at column 9 would push cells past column 9.
  Key(1);
  EXPECT_EQ(game->GetPiece()->GetWidth(), 1);
  game->GetPiece()->Move(-3, 0);
  EXPECT_TRUE(game->GetPiece()->Rotate(true));
  EXPECT_EQ(game->GetPiece()->GetWidth(), 4);
  // Key 0 drops the piece to the bottom; it lands at the next tick.
  Key(0);
  EXPECT_EQ(game->GetPiece()->GetRow(), 19);
  Fall();
  for (int c = 6; c < 10; ++c) EXPECT_EQ(game->GetCell(c, 19), 2) << c;
  EXPECT_EQ(game->GetScore(), 1u);
  // Holding key 7 moves left and repeats every 200 ms until it is released.
  Key(7);
  EXPECT_EQ(game->GetRepeatTimer()->GetPeriod(), 200u);
  Key(7, false);
  CTimerEvent repeat(CBlocksGame::kRepeatTimer);
  EXPECT_FALSE(game->HandleEvent(&repeat));
  EXPECT_EQ(game->GetRepeatTimer()->GetPeriod(), 0u);
}

TEST_F(BlocksFixture, ALandingInTheTopRowEndsTheGame) {
  for (int r = 1; r < CBlocksGame::kRows; ++r) game->SetCell(0, r, 3);
  game->SetPiece(new CBlockPiece(game, 6, 0, -3));
  size_t tones = f.run.host.Tones().size();
  Fall();
  EXPECT_EQ(game->GetPiece(), nullptr);
  EXPECT_EQ(game->GetFallTimer()->GetPeriod(), 0u);
  EXPECT_EQ(f.run.Tones().size(), tones + 1);
  // Key 5 starts again.
  Key(5);
  EXPECT_NE(game->GetPiece(), nullptr);
  EXPECT_EQ(game->GetCell(0, 19), 0);
}

TEST_F(BlocksFixture, ThePauseOutlivesTheGame) {
  Key(4);
  EXPECT_TRUE(CBlocksGame::IsPaused());
  int row = game->GetPiece()->GetRow();
  Fall();
  EXPECT_EQ(game->GetPiece()->GetRow(), row);
  delete game;
  game = new CBlocksGame(f.run.System().GetRoot());
  CTimerEvent first(99);
  game->HandleEvent(&first);
  EXPECT_TRUE(CBlocksGame::IsPaused());
  row = game->GetPiece()->GetRow();
  Fall();
  EXPECT_EQ(game->GetPiece()->GetRow(), row);
  Key(4);
  Fall();
  EXPECT_EQ(game->GetPiece()->GetRow(), row + 1);
}

TEST(HiddenGames, TheSystemOpensTheRealGamesAndKeySixClosesThem) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    FeatureRun f;
    f.Start({});
    f.run.Press(9);
    f.run.Press(which == 0 ? 0 : 7);
    f.run.Press(which == 0 ? 1 : 8);
    for (int k : {4, 3, 4, 3, 6}) f.run.KeyTap(k);
    f.run.Release(which == 0 ? 0 : 7);
    f.run.Release(which == 0 ? 1 : 8);
    f.run.Release(9);
    CWidget* overlay = f.run.System().GetOverlay();
    ASSERT_NE(overlay, nullptr);
    if (which == 0) {
      EXPECT_NE(dynamic_cast<CBlocksGame*>(overlay), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<CCascadeGame*>(overlay), nullptr);
    }
    // The blocks game ignores the first event it gets.
    if (which == 0) f.run.KeyTap(3);
    f.run.KeyTap(6);
    EXPECT_EQ(f.run.System().GetOverlay(), nullptr);
  }
}

// --- Stroke tracker ---

TEST(StrokeTracker, MouseModeRunsOneTimerAndTheRegistrationTakesNoEvent) {
  FeatureRun f;
  f.Start({});
  CStrokeTracker tracker;
  EXPECT_FALSE(tracker.IsOn());
  tracker.Enable(true);
  EXPECT_TRUE(tracker.IsOn());
  EXPECT_EQ(f.run.System().GetSoftKeyReceiver(), &tracker);
  EXPECT_EQ(tracker.GetTimer(1)->GetPeriod(), 25u);
  EXPECT_FALSE(tracker.GetTimer(0)->IsRunning());
  EXPECT_FALSE(tracker.GetTimer(2)->IsRunning());
  CPenEvent pen(100, 100, 1);
  EXPECT_FALSE(tracker.HandleEvent(&pen));
  tracker.Enable(false);
  EXPECT_FALSE(tracker.IsOn());
  EXPECT_TRUE(tracker.IsIdle());
  EXPECT_EQ(f.run.System().GetSoftKeyReceiver(), nullptr);
  for (uint32_t id = 0; id < CStrokeTracker::kTimers; ++id) EXPECT_FALSE(tracker.GetTimer(id)->IsRunning()) << id;
}

TEST(StrokeTracker, TheSystemsMouseModeSwitchesItAndTouchesChangeNothing) {
  FeatureRun f;
  f.Start({});
  auto* tracker = dynamic_cast<CStrokeTracker*>(f.run.System().GetStrokeTracker());
  ASSERT_NE(tracker, nullptr);
  f.run.System().SetMouseMode(true);
  f.Ui().CloseMessageBox(1);
  ASSERT_TRUE(f.run.System().IsMouseMode());
  EXPECT_TRUE(tracker->IsOn());
  EXPECT_EQ(tracker->GetTimer(1)->GetPeriod(), 25u);
  const size_t draws = f.run.host.DrawLog().size();
  f.run.host.Tap(120, 200);
  f.run.host.Advance(100);
  EXPECT_EQ(f.run.host.DrawLog().size(), draws);
  EXPECT_TRUE(f.run.System().IsMouseMode());
  f.run.System().SetMouseMode(false);
  EXPECT_FALSE(tracker->IsOn());
  EXPECT_FALSE(tracker->GetTimer(1)->IsRunning());
}

}  // namespace
}  // namespace kestro::test
