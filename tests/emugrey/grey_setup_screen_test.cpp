// The grey setup page and its 38-byte settings block: loading with its checks and limits, the
// block each change writes (worked out by hand), paging with the held arrows, the revert and mode
// menu buttons, and the value events to the System.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "emugrey/grey_screens_support.h"
#include "kestro/emugrey/grey_setup_screen.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/framed_button.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/settings_block.h"
#include "kestro/runtime/system.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;
using Bytes = std::vector<uint8_t>;

// The defaults as stored: sum 0x6E of bytes 4..37, size 38, no device bytes, display 10, display
// light 4, key light 4, level 50, touch click 2, key click 0, clock format 1, mode menu on.
const Bytes kDefaults = {0x6E, 0, 0, 0, 0x26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0x0A, 0, 0x04, 0, 0x04, 0, 0x32, 0, 0x02, 0, 0x00, 0, 0x01, 0x01};

// The defaults with other fields: each change moves the sum by the same amount.
Bytes With(std::initializer_list<std::pair<int, uint8_t>> changes) {
  Bytes block = kDefaults;
  int sum = 0x6E;
  for (const auto& [offset, value] : changes) {
    sum += value - block[static_cast<size_t>(offset)];
    block[static_cast<size_t>(offset)] = value;
  }
  block[0] = static_cast<uint8_t>(sum);
  block[1] = static_cast<uint8_t>(sum >> 8);
  return block;
}

struct GreySetup : ::testing::Test {
  void SetUp() override {
    host.store = grey.run.System().GetStore();
    // The controller's two off-screen images of the panel area.
    images[0] = std::make_unique<CBitmap>(240, 219, nullptr);
    images[1] = std::make_unique<CBitmap>(240, 219, nullptr);
    host.pageImages[0] = images[0].get();
    host.pageImages[1] = images[1].get();
  }
  void StoreAndLoad(const Bytes& block) {
    grey.run.StoreSettings(block);
    LoadGreySettings();
  }
  void Build() { screen = std::make_unique<CGreySetupScreen>(grey.Root(), host); }
  int Setting(Setting s) const { return FirmwareSettings().Get(s); }
  void Press(uint32_t id) {
    SendButton(screen.get(), screen->GetButton(id), true);
    SendButton(screen.get(), screen->GetButton(id), false);
  }
  void Value(int spinner, int value) {
    screen->GetSpinner(spinner)->SetValue(value, false);
    CFirmwareEvent::Send(new CValueEvent(screen->GetSpinner(spinner)), screen.get());
  }

  GreyScreensRun grey;
  RecordingScreenHost host;
  std::unique_ptr<CBitmap> images[2];
  std::unique_ptr<CGreySetupScreen> screen;
};

TEST_F(GreySetup, StoredBlocksAreCheckedAndBroughtIntoRange) {
  struct Case {
    const char* what;
    Bytes stored;
    bool valid;
    int lcd, lcdLight, keyLight;
  };
  Bytes size40 = With({{4, 40}});  // a right sum, the wrong size
  Bytes badSum = kDefaults;
  badSum[0] = 0x6F;
  Bytes shortBlock(kDefaults.begin(), kDefaults.begin() + 37);
  const Case cases[] = {
      {"nothing stored", {}, false, 10, 4, 4},
      {"size 40", size40, false, 10, 4, 4},
      {"wrong sum", badSum, false, 10, 4, 4},
      {"short", shortBlock, false, 10, 4, 4},
      {"display 0", With({{24, 0}}), true, 1, 1, 4},
      {"light 200 over display 30", With({{24, 30}, {26, 200}}), true, 30, 30, 4},
      {"key light 250", With({{28, 250}}), true, 10, 4, 240},
  };
  for (const Case& c : cases) {
    grey.run.StoreSettings(c.stored);
    EXPECT_EQ(LoadGreySettings(), c.valid) << c.what;
    EXPECT_EQ(Setting(Setting::kLcdTimeout), c.lcd) << c.what;
    EXPECT_EQ(Setting(Setting::kLcdLightTimeout), c.lcdLight) << c.what;
    EXPECT_EQ(Setting(Setting::kKeyLightTimeout), c.keyLight) << c.what;
    // The System takes the three time-outs.
    EXPECT_EQ(grey.run.System().GetLcdTimeout(), c.lcd) << c.what;
    EXPECT_EQ(grey.run.System().GetLcdLightTimeout(), c.lcdLight) << c.what;
    EXPECT_EQ(grey.run.System().GetKeyLightTimeout(), c.keyLight) << c.what;
  }
  // An invalid block takes every default (the sum follows when it is stored).
  grey.run.StoreSettings(size40);
  LoadGreySettings();
  EXPECT_EQ(Bytes(FirmwareSettings().Bytes().begin() + 4, FirmwareSettings().Bytes().end()),
            Bytes(kDefaults.begin() + 4, kDefaults.end()));
  EXPECT_EQ(FirmwareSettings().Checksum(), 0x6Eu);
}

TEST_F(GreySetup, ATouchPressWritesTheBlockAndFourComeBackToTheStart) {
  StoreAndLoad(kDefaults);
  Build();
  const Bytes expected[4] = {With({{32, 3}}), With({{32, 0}}), With({{32, 1}}), kDefaults};
  for (int press = 0; press < 4; ++press) {
    Press(CGreySetupScreen::kTouchButton);
    EXPECT_EQ(grey.run.StoredSettings(), expected[press]) << press;
    EXPECT_EQ(grey.run.System().GetTouchClick(), expected[press][32]) << press;
  }
}

TEST_F(GreySetup, AStoredClickOutsideTheThreeIsKeptButPlaysNothing) {
  StoreAndLoad(With({{34, 7}}));
  EXPECT_EQ(Setting(Setting::kKeyClick), 7);
  const size_t tones = grey.run.host.Tones().size();
  grey.run.System().PlayKeySound();
  EXPECT_EQ(grey.run.host.Tones().size(), tones);
  Build();
  // The next press goes on from it, to 0.
  Press(CGreySetupScreen::kKeyButton);
  EXPECT_EQ(grey.run.StoredSettings(), kDefaults);
}

TEST_F(GreySetup, NothingIsWrittenWhileTheBatteryIsLow) {
  StoreAndLoad(kDefaults);
  Build();
  host.batteryLow = true;
  Press(CGreySetupScreen::kClockButton);
  EXPECT_EQ(grey.run.StoredSettings(), kDefaults);
  EXPECT_EQ(Setting(Setting::kClockOptions), 2);
  EXPECT_EQ(host.clockFormats.back(), 2);
  host.batteryLow = false;
  Press(CGreySetupScreen::kClockButton);
  EXPECT_EQ(grey.run.StoredSettings(), With({{36, 3}}));
}

TEST_F(GreySetup, AHeldDownArrowPagesRoundWithASlideEach200Ms) {
  StoreAndLoad(kDefaults);
  Build();
  screen->Show(true, false);
  EXPECT_EQ(host.pageNumbers, (std::vector<std::string>{"1/3 left"}));
  ASSERT_EQ(screen->GetArrow(false)->GetParent(), grey.Root());
  EXPECT_EQ(screen->GetArrow(false)->GetLeft(), 194);
  EXPECT_EQ(screen->GetArrow(false)->GetTop(), 296);
  EXPECT_EQ(screen->GetArrow(true)->GetTop(), 0);
  EXPECT_EQ(host.clearedLabels, (std::vector<int>{1, 0}));
  EXPECT_EQ(grey.run.System().GetSoftKeyReceiver(), screen.get());

  grey.run.host.ClearDrawLog();
  SendButton(screen.get(), screen->GetArrow(false), true);
  EXPECT_EQ(screen->GetPage(), 1);
  EXPECT_EQ(screen->GetTimer(CGreySetupScreen::kPageTimer)->GetPeriod(), 200u);
  // The light gauge follows the sensor while the options page shows.
  EXPECT_EQ(screen->GetTimer(CGreySetupScreen::kGaugeTimer)->GetPeriod(), 200u);
  // 22 steps of ten rows from row 1, then the whole page.
  size_t slides = 0;
  for (const DrawRecord& r : grey.run.host.DrawLog()) slides += r.onScreen && !r.fill && r.image.empty() && r.y >= 77;
  EXPECT_EQ(slides, 22u * 2 + 1);
  // Each 200 ms while held, the next slide.
  grey.run.host.Advance(199);
  EXPECT_EQ(screen->GetPage(), 1);
  grey.run.host.Advance(1);
  EXPECT_EQ(screen->GetPage(), 2);
  grey.run.host.Advance(200);
  EXPECT_EQ(host.pageNumbers, (std::vector<std::string>{"1/3 left", "2/3 left", "3/3 left", "1/3 left"}));
  EXPECT_EQ(screen->GetPageFrame(0)->GetParent(), grey.Root());
  EXPECT_EQ(screen->GetPageFrame(2)->GetParent(), nullptr);
  EXPECT_EQ(screen->GetTimer(CGreySetupScreen::kGaugeTimer)->GetPeriod(), 0u);
  // The release stops the repeat.
  SendButton(screen.get(), screen->GetArrow(false), false);
  EXPECT_FALSE(screen->IsHeld(false));
  EXPECT_EQ(screen->GetTimer(CGreySetupScreen::kPageTimer)->GetPeriod(), 0u);
  SendTimerTo(screen.get(), CGreySetupScreen::kPageTimer);
  EXPECT_EQ(screen->GetPage(), 0);

  screen->Hide();
  EXPECT_EQ(host.pageNumbers.back(), "-");
  EXPECT_EQ(screen->GetArrow(false)->GetParent(), nullptr);
  EXPECT_EQ(grey.run.System().GetSoftKeyReceiver(), nullptr);
  EXPECT_EQ(host.reschedules, (std::vector<bool>{true}));
}

TEST_F(GreySetup, TheMacroSideSwapsTheArrowsAndTheNumber) {
  StoreAndLoad(kDefaults);
  Build();
  screen->Show(true);
  EXPECT_EQ(host.pageNumbers, (std::vector<std::string>{"1/3 right"}));
  EXPECT_EQ(screen->GetArrow(true)->GetLeft(), 4);
  EXPECT_EQ(screen->GetArrow(false)->GetLeft(), 4);
}

TEST_F(GreySetup, RevertIsInertWithoutChangesAndAsksBeforeARestart) {
  StoreAndLoad(kDefaults);
  Build();
  screen->Show(true, false);
  CFramedButton* revert = screen->GetButton(CGreySetupScreen::kRevertButton);
  ASSERT_FALSE(host.store->IsModified());
  EXPECT_EQ(revert->GetState(), 0);
  EXPECT_FALSE(revert->IsEnabled());
  // Its released face is "Panel3" in that state.
  const CBitmap* face = revert->GetImage(0);
  ASSERT_NE(face, nullptr);
  CBitmap panel3("Panel3");
  EXPECT_EQ(face->GetWidth(), panel3.GetWidth());
  EXPECT_EQ(face->GetHeight(), panel3.GetHeight());

  // The question and its answers (the button's release when it is active).
  SendButton(screen.get(), revert, false);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0],
            "Revert will restart Kestro|with the original configuration.|All changes made to the original|"
            "configuration will be lost. @ 20 40 70 90 [Revert...]");
  EXPECT_EQ(host.answerHandler, screen.get());
  EXPECT_EQ(host.pageNumbers.back(), "-");
  CFirmwareEvent::Send(new CAnswerEvent(0), screen.get());
  EXPECT_EQ(host.pageNumbers.back(), "1/3 left");
  EXPECT_FALSE(grey.run.System().IsRevertRequested());
  CFirmwareEvent::Send(new CAnswerEvent(1), screen.get());
  EXPECT_TRUE(grey.run.System().IsRevertRequested());
}

TEST_F(GreySetup, TheModeMenuButtonFollowsTheSettingAndTheSystemFlag) {
  StoreAndLoad(kDefaults);
  Build();
  ASSERT_NE(screen->GetButton(CGreySetupScreen::kModeMenuButton), nullptr);
  EXPECT_EQ(host.modeButton, (std::vector<bool>{true}));
  EXPECT_EQ(host.clockFormats, (std::vector<int>{1}));
  Press(CGreySetupScreen::kModeMenuButton);
  EXPECT_EQ(host.modeButton, (std::vector<bool>{true, false}));
  EXPECT_EQ(grey.run.StoredSettings(), With({{37, 0}}));
  Press(CGreySetupScreen::kModeMenuButton);
  EXPECT_EQ(grey.run.StoredSettings(), kDefaults);

  // Bit 1 of the system flags: no button, and the controller's mode button stays hidden.
  screen.reset();
  host.modeButton.clear();
  host.systemFlags = 0x2;
  Build();
  EXPECT_EQ(screen->GetButton(CGreySetupScreen::kModeMenuButton), nullptr);
  EXPECT_EQ(host.modeButton, (std::vector<bool>{false}));
}

TEST_F(GreySetup, ValueEventsReachTheSystemAndAreStored) {
  StoreAndLoad(kDefaults);
  Build();
  CSystem& system = grey.run.System();
  Value(CGreySetupScreen::kLcdSpinner, 30);
  Value(CGreySetupScreen::kLcdLightSpinner, 20);
  Value(CGreySetupScreen::kKeyLightSpinner, 0);
  EXPECT_EQ(system.GetLcdTimeout(), 30);
  EXPECT_EQ(system.GetLcdLightTimeout(), 20);
  EXPECT_EQ(system.GetKeyLightTimeout(), 0);
  EXPECT_EQ(grey.run.StoredSettings(), With({{24, 30}, {26, 20}, {28, 0}}));
  // Lowering the display below the display light takes the light with it.
  Value(CGreySetupScreen::kLcdSpinner, 12);
  EXPECT_EQ(system.GetLcdLightTimeout(), 12);
  // The level in twelfths of the sensor's range.
  Value(CGreySetupScreen::kLevelSpinner, 6);
  EXPECT_EQ(system.GetLightThreshold(), 50);
  Value(CGreySetupScreen::kLevelSpinner, 3);
  EXPECT_EQ(system.GetLightThreshold(), 25);
  EXPECT_EQ(grey.run.StoredSettings(), With({{24, 12}, {26, 12}, {28, 0}, {30, 25}}));
  // The clock: minutes of the day and the weekday to the hardware's clock, and the controller's clock.
  Value(CGreySetupScreen::kTimeSpinner, 615);
  EXPECT_EQ(GetTimeOfDay() / 60, 615u);
  Value(CGreySetupScreen::kWeekdaySpinner, 4);
  EXPECT_EQ(GetWeekday(), 4);
  EXPECT_EQ(host.clockUpdates, 2);
}

TEST_F(GreySetup, TheSelectedSpinnerTakesTheHardKeysUntilAButtonIsPressed) {
  StoreAndLoad(kDefaults);
  Build();
  screen->Show(true, false);
  CSpinner* lcd = screen->GetSpinner(CGreySetupScreen::kLcdSpinner);
  CSpinner* keyLight = screen->GetSpinner(CGreySetupScreen::kKeyLightSpinner);
  // Without a selection the keys are not used.
  EXPECT_FALSE(SendKeyTo(screen.get(), 1));
  CFirmwareEvent::Send(new CSelectEvent(lcd, 1), screen.get());
  EXPECT_EQ(screen->GetSelected(), lcd);
  EXPECT_TRUE(lcd->IsSelected());
  SendKeyTo(screen.get(), 1);
  SendKeyTo(screen.get(), 1, false);
  EXPECT_EQ(lcd->GetValue(), 11);
  // Selecting another deselects the first.
  CFirmwareEvent::Send(new CSelectEvent(keyLight, 1), screen.get());
  EXPECT_FALSE(lcd->IsSelected());
  EXPECT_TRUE(keyLight->IsSelected());
  // Any press ends the selection.
  SendButton(screen.get(), screen->GetButton(CGreySetupScreen::kCalibrateButton), true);
  EXPECT_FALSE(keyLight->IsSelected());
  EXPECT_EQ(screen->GetSelected(), nullptr);
}

TEST_F(GreySetup, TheAboutPageShowsVersionsNameAndFreeMemory) {
  StoreAndLoad(kDefaults);
  Build();
  screen->Show(true, false);
  const std::string text = screen->GetFreeMemoryText();
  std::smatch match;
  ASSERT_TRUE(std::regex_match(text, match, std::regex("free memory: (\\d+)%"))) << text;
  const uint64_t used = host.store->GetUsedMemory();
  const uint64_t free = host.store->GetFreeMemory();
  EXPECT_EQ(std::stoul(match[1]), free * 100 / (used + free));
  // System version, application version, the configuration's name and date.
  EXPECT_EQ(screen->GetVersionRow(0)->GetText(), grey.run.System().GetVersionString(1));
  EXPECT_EQ(screen->GetVersionRow(1)->GetText(), grey.run.System().GetVersionString(0));
  EXPECT_EQ(screen->GetVersionRow(2)->GetText(), &host.store->GetHeaderText());
  SendButton(screen.get(), screen->GetArrow(true), true);
  EXPECT_EQ(screen->GetPage(), 2);
  EXPECT_TRUE(ShowsText(screen->GetPageFrame(2), text));
}

}  // namespace
}  // namespace kestro::test
