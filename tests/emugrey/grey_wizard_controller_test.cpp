// The grey setup wizard made by the real grey controller (CreateGreySetupWizard from the
// controller's parts): BRAND makes it with its code database, leaving retires it, and the System's
// idle reset leaves the wizard's modes alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codedb_gen.h"
#include "emugrey/grey_ui_support.h"
#include "kestro/emugrey/grey_screen_parts.h"
#include "kestro/emugrey/grey_setup_wizard.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/system.h"
#include "sample_db.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// The recording parts with the real wizard.
class WizardParts : public GreyRecordingParts {
 public:
  WizardParts(Log& log, std::string folder) : GreyRecordingParts(log), m_folder(std::move(folder)) {}
  IGreyWizard* CreateWizard(CGreyUserInterface& ui, CWidget* root) override {
    return CreateGreySetupWizard(ui, root, *this, m_folder);
  }

 private:
  std::string m_folder;
};

class GreyWizardController : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir.File("wqx_int.hex"),
                   codedb::gen::BuildDatabase(codedb::gen::SampleDatabase(), codedb::gen::BuildOptions::Short(true)).bytes);
    SetFirmwareScreens(&screens);
    run.WriteConfig(run.FixtureBytes("empty_60001.kvf"));
    run.StoreSettings(SettingsBlock(240, 240));
    run.Start();
    run.FinishSplash();
  }
  CGreyUserInterface& Ui() { return *dynamic_cast<CGreyUserInterface*>(run.System().GetController()); }

  TempDir dir;
  Log log;
  WizardParts parts{log, dir.path()};
  GreyUiScreens screens{parts};
  FirmwareRun run;
};

TEST_F(GreyWizardController, BrandMakesTheWizardAndLeavingRetiresIt) {
  Ui().SetMode(BuildTraits::kModeBrand);
  ASSERT_EQ(Ui().GetMode(), BuildTraits::kModeBrand);
  ASSERT_NE(Ui().GetWizard(), nullptr);
  ASSERT_NE(Ui().GetCodeDatabase(), nullptr) << "the wizard's code database";
  auto* wizard = dynamic_cast<CGreySetupWizard*>(Ui().GetWizard());
  ASSERT_NE(wizard, nullptr);
  EXPECT_TRUE(wizard->Wizard().IsDeviceMenuShown());
  ASSERT_TRUE(Ui().IsBoxOpen());
  ASSERT_NE(Ui().GetBoxLine(0), nullptr);
  EXPECT_EQ(TextOf(Ui().GetBoxLine(0)->GetText()), "Select device");
  EXPECT_NE(Ui().GetBoxButton(0), nullptr) << "the controller's Cancel under the device menu";

  Ui().SetMode(BuildTraits::kModeUse);
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_EQ(Ui().GetWizard(), nullptr);
  EXPECT_EQ(Ui().GetCodeDatabase(), nullptr);
  EXPECT_FALSE(Ui().IsBoxOpen());

  // BRAND again: a new wizard (the retired one goes).
  Ui().SetMode(BuildTraits::kModeBrand);
  ASSERT_NE(Ui().GetWizard(), nullptr);
  EXPECT_NE(Ui().GetCodeDatabase(), nullptr);
}

// An event more than 300 s after the last one with the LCD off resets to USE mode, but not in
// BRAND (7) or TRY (9). (SETUP, 8, is no wizard mode either; while the setup screen is open the
// controller's own events keep the pause from being long, so LABEL stands for the other modes: its
// key 3 plays, where in LEARN the key would start a learn that keeps the LCD on.)
TEST(GreyWizardIdleReset, SkippedInTheWizardModesOnly) {
  struct Row {
    int mode;
    bool reset;
  };
  for (const Row row : {Row{BuildTraits::kModeBrand, false}, Row{BuildTraits::kModeTry, false},
                        Row{BuildTraits::kModeLabel, true}}) {
    SCOPED_TRACE(row.mode);
    TempDir dir;
    WriteFileBytes(dir.File("wqx_int.hex"),
                   codedb::gen::BuildDatabase(codedb::gen::SampleDatabase(), codedb::gen::BuildOptions::Short(true)).bytes);
    Log log;
    WizardParts parts(log, dir.path());
    GreyUiScreens screens(parts);
    FirmwareRun run;
    SetFirmwareScreens(&screens);
    run.WriteConfig(run.FixtureBytes("empty_60001.kvf"));
    run.StoreSettings(SettingsBlock(10, 10));
    run.Start();
    run.FinishSplash();
    auto& ui = *dynamic_cast<CGreyUserInterface*>(run.System().GetController());
    CSystem& system = run.System();
    system.GetBatteryTimer()->Start(0);  // its reports would count as events
    ASSERT_TRUE(LcdTimesOutAfter(run, 10));
    ui.SetMode(BuildTraits::kModeSetup);
    EXPECT_FALSE(ui.IsWizardMode()) << "SETUP";
    ui.SetMode(BuildTraits::kModeUse);
    if (row.mode == BuildTraits::kModeTry) ui.SetMode(BuildTraits::kModeBrand);
    ui.SetMode(row.mode);
    ASSERT_EQ(ui.GetMode(), row.mode);
    EXPECT_EQ(ui.IsWizardMode(), !row.reset);
    run.KeyTap(3);
    run.host.Advance(400000);
    run.KeyTap(3);
    EXPECT_EQ(ui.GetMode(), row.reset ? BuildTraits::kModeUse : row.mode);
  }
}


// The grey program's parts: the grey screens with the setup wizard.
class ProgramParts : public CGreyScreenParts {
 public:
  explicit ProgramParts(std::string folder) : m_folder(std::move(folder)) {}
  IGreyWizard* CreateWizard(CGreyUserInterface& ui, CWidget* root) override {
    return CreateGreySetupWizard(ui, root, *this, m_folder);
  }

 private:
  std::string m_folder;
};

// Taps on the LCD, as a person makes them, reach the wizard's pages in BRAND mode: the mode
// button, BRAND in the mode menu, the device in the dropped device list, step 1's "Next".
// The rich configuration with the mode menu allowed (system flags 0), started and past its splash
// with `screens`; answers its grey controller.
CGreyUserInterface& StartForTaps(FirmwareRun& run, GreyUiScreens& screens, uint32_t systemFlags = 0) {
  SetFirmwareScreens(&screens);
  run.WriteConfig(GreyRichWithSystemFlags(run, systemFlags));
  run.StoreSettings(SettingsBlock(240, 240));
  run.Start();
  run.FinishSplash();
  return *dynamic_cast<CGreyUserInterface*>(run.System().GetController());
}

TEST(GreyWizardByTaps, ModeMenuBrandDeviceAndNextReachTheBrandPage) {
  TempDir dir;
  codedb::gen::DatabaseDecl decl = codedb::gen::SampleDatabase();
  // The rich configuration's TV refers to database type 6.
  codedb::gen::TypeDecl amp{6, "AMP", {{1, 0x10}}, {{1, {0x0601}}, {3, {0x0602}}}, {}};
  for (uint16_t set : {0x0601, 0x0602}) amp.sets.push_back({set, decl.types[0].sets[0].record});
  decl.types.push_back(amp);
  WriteFileBytes(dir.File("wqx_int.hex"), codedb::gen::BuildDatabase(decl, codedb::gen::BuildOptions::Short(true)).bytes);
  ProgramParts parts(dir.path());
  GreyUiScreens screens(parts);
  FirmwareRun run;
  CGreyUserInterface& ui = StartForTaps(run, screens);
  auto tap = [&](int16_t x, int16_t y) {
    run.host.Tap(x, y);
    run.host.Advance(2000);
  };
  ASSERT_EQ(ui.GetSection(), kGreySectionDevice);
  tap(120, 310);  // the mode button
  ASSERT_TRUE(ui.IsModeMenuOpen());
  tap(120, 267);  // BRAND, the seventh place of the device section
  ASSERT_EQ(ui.GetMode(), BuildTraits::kModeBrand);
  auto* wizard = dynamic_cast<CGreySetupWizard*>(ui.GetWizard());
  ASSERT_NE(wizard, nullptr);
  ASSERT_TRUE(wizard->Wizard().IsDeviceMenuShown());
  // The device prompt's box stays in front of the striped panel: every row of its button, odd rows
  // too, shows the button's dark pixels.
  {
    const EmuBitmap& lcd = *run.host.FrameBuffer();
    int buttons = 0;
    for (int b = 0; b < 4; ++b) {
      CStateButton* button = ui.GetBoxButton(b);
      if (!button || !button->IsShown() || button->GetTop() < 77 || button->GetTop() >= 296) continue;
      ++buttons;
      int blankRows = 0;
      for (int y = button->GetTop() + 3; y < button->GetTop() + button->GetHeight() - 3; ++y) {
        int dark = 0;
        for (int x = button->GetLeft(); x < button->GetLeft() + button->GetWidth(); ++x) dark += lcd.Pixel(x, y) != 0xFFFFFFu;
        blankRows += dark == 0;
      }
      EXPECT_EQ(blankRows, 0) << "button " << b << " at " << button->GetLeft() << "," << button->GetTop();
    }
    EXPECT_GT(buttons, 0) << "the prompt's Cancel";
  }
  tap(195, 90);  // the TV in the dropped list
  ASSERT_EQ(wizard->Wizard().GetOpenStep(), 1);
  tap(200, 269);  // Next
  ASSERT_TRUE(wizard->Wizard().IsBrandPageShown());
  tap(120, 45);  // the brand "Arvona" (one code set)
  tap(200, 145);  // the third button, now "Next": step 9
  ASSERT_EQ(wizard->Wizard().GetOpenStep(), 9);
  tap(200, 269);  // Next: the TRY page
  ASSERT_TRUE(wizard->Wizard().IsTryPageShown());
  EXPECT_EQ(ui.GetMode(), BuildTraits::kModeTry);
  // The page's top area stays as the page drew it: no clock, and the left black bar whole where
  // the macro tab would be (the tabs, the clock and the section's menu are not drawn over it; the
  // right bar carries the device's name).
  EXPECT_FALSE(ui.GetStatusArea().IsClockShown());
  const EmuBitmap& lcd = *run.host.FrameBuffer();
  const uint32_t black = lcd.Pixel(10, 40);
  int other = 0;
  for (int y = 40; y < 67; ++y) {
    for (int x = 10; x < 60; ++x) other += lcd.Pixel(x, y) != black;
  }
  EXPECT_EQ(other, 0);
  const size_t draws = run.host.DrawLog().size();
  run.host.Advance(65000);  // a minute on: the clock stays hidden
  for (size_t i = draws; i < run.host.DrawLog().size(); ++i) {
    const DrawRecord& r = run.host.DrawLog()[i];
    EXPECT_FALSE(r.onScreen && r.area.top < 77 && r.area.left < 240) << r.image << " over the TRY page";
  }
  // Back returns to BRAND and the brand page; the TRY picture's bars and underlines, (10,40)-(60,70)
  // and (180,40)-(230,70), leave the top area white (but for the brand list's line at y 50).
  tap(45, 19);
  EXPECT_EQ(ui.GetMode(), BuildTraits::kModeBrand);
  EXPECT_TRUE(wizard->Wizard().IsBrandPageShown());
  int left = 0, right = 0;
  for (int y = 40; y <= 70; ++y) {
    if (y == 50) continue;
    for (int x = 10; x <= 60; ++x) left += lcd.Pixel(x, y) != 0xFFFFFFu;
    for (int x = 180; x <= 230; ++x) right += lcd.Pixel(x, y) != 0xFFFFFFu;
  }
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
}


// Declining the wizard's offer for a device that needs programming ("No") leaves the top area as it
// was (no mode bar over the centre icon in USE mode); the mode button shows again unless the
// configuration locks the mode menu (system flags bit 1).
TEST(GreyWizardByTaps, DecliningTheOfferLeavesNoModeBar) {
  for (const uint32_t flags : {0u, 2u}) {
    SCOPED_TRACE(flags);
    const bool locked = flags == 2u;
    TempDir dir;
    WriteFileBytes(dir.File("wqx_int.hex"),
                   codedb::gen::BuildDatabase(codedb::gen::SampleDatabase(), codedb::gen::BuildOptions::Short(true)).bytes);
    ProgramParts parts(dir.path());
    GreyUiScreens screens(parts);
    FirmwareRun run;
    CGreyUserInterface& ui = StartForTaps(run, screens, flags);
    auto tap = [&](int16_t x, int16_t y) {
      run.host.Tap(x, y);
      run.host.Advance(2000);
    };
    auto centre = [&] {
      const EmuBitmap& lcd = *run.host.FrameBuffer();
      std::vector<uint32_t> pixels;
      for (int y = 28; y < 77; ++y) {
        for (int x = 86; x < 154; ++x) pixels.push_back(lcd.Pixel(x, y));
      }
      return pixels;
    };
    CStateButton* modeButton = ui.GetStatusArea().GetModeButton();
    ASSERT_NE(modeButton, nullptr);
    EXPECT_EQ(modeButton->IsShown(), !locked) << "at start";
    ASSERT_EQ(ui.GetSection(), kGreySectionDevice);
    const std::vector<uint32_t> before = centre();
    tap(215, 50);  // the open device tab drops the list
    ASSERT_TRUE(ui.GetMenuScreen(kGreySectionDevice)->IsDropped());
    tap(195, 90);  // the TV, which needs programming: the offer
    ASSERT_TRUE(ui.IsBoxOpen());
    tap(163, 249);  // "No"
    EXPECT_FALSE(ui.IsBoxOpen());
    EXPECT_EQ(ui.GetMode(), BuildTraits::kModeUse);
    EXPECT_TRUE(centre() == before) << "the centre icon as before the offer";
    EXPECT_EQ(modeButton->IsShown(), !locked) << "after the declined offer";
    // Nothing of the button on the LCD where it would stand (100,300)-(139,319) when locked.
    if (locked) {
      const EmuBitmap& lcd = *run.host.FrameBuffer();
      int dark = 0;
      for (int y = 300; y < 302; ++y) {
        for (int x = 100; x < 140; ++x) dark += lcd.Pixel(x, y) != 0xFFFFFFu;
      }
      EXPECT_EQ(dark, 0) << "the button's top rows above the bottom bar stay white";
    }
    EXPECT_EQ(ui.GetWizard(), nullptr);
  }
}

}  // namespace
}  // namespace kestro::test
