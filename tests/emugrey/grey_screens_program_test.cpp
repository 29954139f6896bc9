// The grey screens behind the real grey controller, as the grey program runs them: the controller
// builds them through CGreyScreenParts; pictures of the dropped device list, the mode menu and the
// setup page; the settings survive a restart.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emugrey/grey_screens_support.h"
#include "emugrey/grey_ui_support.h"
#include "firmware/support/png_writer.h"
#include "kestro/emugrey/grey_menu_screen.h"
#include "kestro/emugrey/grey_mode_menu.h"
#include "kestro/emugrey/grey_screen_parts.h"
#include "kestro/emugrey/grey_setup_screen.h"
#include "kestro/emugrey/grey_user_interface.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/widgets/framed_box.h"
#include "kestro/firmware/widgets/framed_button.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/settings_block.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// The grey System with the grey controller over the grey screens.
struct GreyProgram {
  explicit GreyProgram(const std::vector<uint8_t>& settings, uint32_t systemFlags = 0) {
    SetFirmwareScreens(&screens);
    std::vector<uint8_t> config = run.FixtureBytes("rich_60001.kvf");
    if (systemFlags) config = GreyRichWithSystemFlags(run, systemFlags);
    run.WriteConfig(config);
    run.StoreSettings(settings);
    run.Start();
    run.FinishSplash();
    // The firmware's block is read again for this run.
    LoadGreySettings();
  }
  CGreyUserInterface& Ui() { return *dynamic_cast<CGreyUserInterface*>(run.System().GetController()); }
  CGreySetupScreen* Setup() { return dynamic_cast<CGreySetupScreen*>(Ui().GetSetupScreen()); }
  void Picture(const std::string& name) {
    const std::string folder = std::string(KESTRO_BINARY_DIR) + "/tests/emugrey/pictures";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(WritePng(*run.host.FrameBuffer(), folder + "/" + name, 2)) << name;
  }

  CGreyScreenParts parts;
  GreyUiScreens screens{parts};
  FirmwareRun run;
};

TEST(GreyScreensProgram, TheControllerBuildsTheGreyScreensAndDropsTheDeviceList) {
  GreyProgram program(SettingsBlock(240, 240));
  CGreyUserInterface& ui = program.Ui();
  for (int section = 0; section < 3; ++section) {
    auto* menu = dynamic_cast<CGreyMenuScreen*>(ui.GetMenuScreen(section));
    ASSERT_NE(menu, nullptr) << section;
    EXPECT_EQ(menu->GetType(), section);
    EXPECT_EQ(menu->GetListener(), &ui);
  }
  ASSERT_NE(dynamic_cast<CGreyModeMenu*>(ui.GetModeMenu()), nullptr);
  ASSERT_NE(program.Setup(), nullptr);

  auto* devices = dynamic_cast<CGreyMenuScreen*>(ui.GetMenuScreen(kGreySectionDevice));
  ASSERT_GT(devices->GetCount(), 0);
  devices->Open();
  devices->ShowList();
  EXPECT_TRUE(devices->IsDropped());
  EXPECT_EQ(devices->GetButton(0)->GetTop(), 77);
  EXPECT_EQ(devices->GetBox()->GetLeft(), 146);
  program.Picture("grey_device_menu.png");
  // A tap on the last device: the list goes up with that device current.
  const int last = devices->GetCount() - 1;
  SendButton(devices, devices->GetButton(last), true);
  EXPECT_FALSE(devices->IsDropped());
  EXPECT_EQ(devices->GetCurrent(), devices->GetDevice(last));
}

TEST(GreyScreensProgram, TheModeMenuChoosesLabelForTheController) {
  GreyProgram program(SettingsBlock(240, 240));
  CGreyUserInterface& ui = program.Ui();
  auto* modes = dynamic_cast<CGreyModeMenu*>(ui.GetModeMenu());
  ui.OpenModeMenu();
  ASSERT_TRUE(modes->IsOpen());
  EXPECT_EQ(modes->GetBox()->GetLeft(), 78);
  program.Picture("grey_mode_menu.png");
  SendButton(modes, modes->GetModeButton(BuildTraits::kModeLabel), true);
  SendButton(modes, modes->GetModeButton(BuildTraits::kModeLabel), false);
  // The mode event reached the controller, which closed the menu.
  EXPECT_EQ(ui.GetMode(), BuildTraits::kModeLabel);
  EXPECT_FALSE(modes->IsOpen());
  EXPECT_TRUE(modes->IsIndicatorOverCentre());
  program.Picture("grey_mode_indicator.png");
}

TEST(GreyScreensProgram, AChangedClickSurvivesARestart) {
  std::vector<uint8_t> stored;
  {
    GreyProgram program(SettingsBlock(240, 240, 2, 1));
    program.Ui().OpenSetupScreen();
    CGreySetupScreen* setup = program.Setup();
    ASSERT_TRUE(setup->IsShown());
    program.Picture("grey_setup_screen.png");
    SendButton(setup, setup->GetButton(CGreySetupScreen::kTouchButton), true);
    SendButton(setup, setup->GetButton(CGreySetupScreen::kTouchButton), false);
    EXPECT_EQ(FirmwareSettings().Get(Setting::kTouchClick), 3);
    stored = program.run.StoredSettings();
  }
  GreyProgram again(stored);
  EXPECT_EQ(FirmwareSettings().Get(Setting::kTouchClick), 3);
  EXPECT_EQ(again.run.System().GetTouchClick(), 3);
}

// ADD in the device section: the picker drops its list with a header strip over the open tab; once
// the source is chosen the picker goes and the open tab is as it was before ADD.
TEST(GreyScreensProgram, TheAddPickerLeavesNoHeaderStripBehind) {
  GreyProgram program(SettingsBlock(240, 240));
  CGreyUserInterface& ui = program.Ui();
  ui.SetSection(kGreySectionDevice);
  // The open device tab's side of the top area, where the picker's header drops (the closed tabs
  // on the left are greyed in ADD).
  auto top = [&]() {
    std::vector<uint32_t> pixels;
    for (int y = 22; y < 77; ++y) {
      for (int x = 140; x < 240; ++x) pixels.push_back(program.run.host.FrameBuffer()->Pixel(x, y));
    }
    return pixels;
  };
  const std::vector<uint32_t> before = top();
  ui.SetMode(BuildTraits::kModeAdd);
  ASSERT_EQ(ui.GetAddStep(), 1);
  ui.CloseMessageBox(2);  // "Copy Existing Device": the picker drops its list
  ASSERT_EQ(ui.GetAddStep(), 2);
  ASSERT_NE(ui.GetPicker(), nullptr);
  program.Picture("grey_add_picker.png");
  EXPECT_NE(top(), before) << "the picker's header shows";
  CRtDevice* tv = ui.GetCurrentDevice(kGreySectionDevice);
  ASSERT_NE(tv, nullptr);
  CFirmwareEvent::Send(new CMenuEvent(tv->GetRecordOffset()), &ui);
  EXPECT_EQ(ui.GetAddStep(), 3);
  EXPECT_EQ(ui.GetPicker(), nullptr);
  program.Picture("grey_add_after_picker.png");
  const std::vector<uint32_t> after = top();
  int differing = 0;
  for (size_t i = 0; i < after.size(); ++i) differing += after[i] != before[i];
  EXPECT_EQ(differing, 0);
  ui.CloseMessageBox(0);
}

TEST(GreyScreensProgram, TheSystemFlagTakesTheModeMenuAway) {
  GreyProgram program(SettingsBlock(240, 240), 0x2);
  EXPECT_EQ(program.Setup()->GetButton(CGreySetupScreen::kModeMenuButton), nullptr);
  CStateButton* modeButton = program.Ui().GetStatusArea().GetModeButton();
  EXPECT_TRUE(!modeButton || !modeButton->IsShown());
}

TEST(GreyScreensProgram, RevertIsOfferedOnlyForAChangedConfiguration) {
  for (const bool changed : {false, true}) {
    GreyProgram program(SettingsBlock(240, 240), changed ? 0x80000000u : 0);
    program.Ui().OpenSetupScreen();
    CFramedButton* revert = program.Setup()->GetButton(CGreySetupScreen::kRevertButton);
    EXPECT_EQ(revert->GetState(), changed ? 1 : 0) << changed;
    EXPECT_EQ(revert->IsEnabled(), changed) << changed;
  }
}

}  // namespace
}  // namespace kestro::test
