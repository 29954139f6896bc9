// The grey setup wizard made by the real grey controller (CreateGreySetupWizard from the
// controller's parts): BRAND makes it with its code database, leaving retires it, and the System's
// idle reset leaves the wizard's modes alone.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codedb_gen.h"
#include "emugrey/grey_ui_support.h"
#include "kestro/emugrey/grey_screen_parts.h"
#include "kestro/emugrey/grey_setup_wizard.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/edit_field.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/runtime/rt_device.h"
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

// A code database with the rich configuration's TV type (6, "AMP": brand "Arvona" with one set).
std::vector<uint8_t> DatabaseWithTvType() {
  codedb::gen::DatabaseDecl decl = codedb::gen::SampleDatabase();
  codedb::gen::TypeDecl amp{6, "AMP", {{1, 0x10}}, {{1, {0x0601}}, {3, {0x0602}}}, {}};
  for (uint16_t set : {0x0601, 0x0602}) amp.sets.push_back({set, decl.types[0].sets[0].record});
  decl.types.push_back(amp);
  return codedb::gen::BuildDatabase(decl, codedb::gen::BuildOptions::Short(true)).bytes;
}

// The rows inside a button's frame (three rows in from its top and bottom) that show none of its
// dark pixels: 0 for a button drawn whole in front of what lies under it.
int BlankRowsOf(const EmuBitmap& lcd, const CStateButton& button) {
  int blankRows = 0;
  for (int y = button.GetTop() + 3; y < button.GetTop() + button.GetHeight() - 3; ++y) {
    int dark = 0;
    for (int x = button.GetLeft(); x < button.GetLeft() + button.GetWidth(); ++x) dark += lcd.Pixel(x, y) != 0xFFFFFFu;
    blankRows += dark == 0;
  }
  return blankRows;
}

TEST(GreyWizardByTaps, ModeMenuBrandDeviceAndNextReachTheBrandPage) {
  TempDir dir;
  WriteFileBytes(dir.File("wqx_int.hex"), DatabaseWithTvType());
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
      EXPECT_EQ(BlankRowsOf(lcd, *button), 0) << "button " << b << " at " << button->GetLeft() << "," << button->GetTop();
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


// ---- Leaving BRAND by taps, over the grey program's screens and wizard ----

// The rich configuration (TV carries its modified mark) with `systemFlags`, the grey program's
// screens and wizard over a database that knows the TV; taps as a person makes them.
class ProgramWalk {
 public:
  explicit ProgramWalk(uint32_t systemFlags, bool modeMenuSetting = true,
                       const std::function<void(std::vector<uint8_t>&)>& editConfig = {},
                       const std::vector<uint8_t>& database = DatabaseWithTvType()) {
    WriteFileBytes(dir.File("wqx_int.hex"), database);
    SetFirmwareScreens(&screens);
    std::vector<uint8_t> config = GreyRichWithSystemFlags(run, systemFlags);
    if (editConfig) {
      editConfig(config);
      const uint32_t size = ReadBE32(&config[40]);
      WriteBE16(&config[size], Crc16(config.data(), size));
    }
    run.WriteConfig(config);
    run.StoreSettings(modeMenuSetting ? SettingsBlock(240, 240) : GreySettingsWithModeMenuOff());
    run.Start();
    run.FinishSplash();
    ui = dynamic_cast<CGreyUserInterface*>(run.System().GetController());
  }
  void Tap(int16_t x, int16_t y) {
    run.host.Tap(x, y);
    run.host.Advance(2000);
  }
  CSetupWizard* Wizard() const {
    auto* wizard = dynamic_cast<CGreySetupWizard*>(ui->GetWizard());
    return wizard ? &wizard->Wizard() : nullptr;
  }
  bool OfferShown() const { return Wizard() && Wizard()->GetOpenStep() == 8 && ui->IsBoxOpen(); }
  CRtDevice* Tv() const { return ui->GetCurrentDevice(kGreySectionDevice); }
  // The mode button's top rows, which stand above the bottom bar: white when it is hidden.
  int ModeButtonPixels() const {
    const EmuBitmap& lcd = *run.host.FrameBuffer();
    int dark = 0;
    for (int y = 300; y < 302; ++y) {
      for (int x = 100; x < 140; ++x) dark += lcd.Pixel(x, y) != 0xFFFFFFu;
    }
    return dark;
  }
  // The LCD's pixels of rows `top` to `bottom` (exclusive).
  std::vector<uint32_t> Rows(int top, int bottom) const {
    const EmuBitmap& lcd = *run.host.FrameBuffer();
    std::vector<uint32_t> pixels;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < 240; ++x) pixels.push_back(lcd.Pixel(x, y));
    }
    return pixels;
  }
  // The bottom bar's pixels (rows 296 to 319): the soft-key labels, the page counter, the mode
  // button.
  std::vector<uint32_t> BottomBar() const { return Rows(296, 320); }

  // The mode menu's BRAND (unlocked configurations), or else the offer's Yes for the TV (chosen in
  // the dropped device list): the wizard's device prompt, or its step 1 for the TV.
  void BrandByModeMenu() {
    Tap(120, 310);  // the mode button
    Tap(120, 267);  // BRAND, the seventh place of the device section
  }
  void BrandByOffer() {
    Tap(215, 50);   // the open device tab drops the list
    Tap(195, 90);   // the TV: the offer
    Tap(75, 249);   // "Yes"
  }

  TempDir dir;
  ProgramParts parts{dir.path()};
  GreyUiScreens screens{parts};
  FirmwareRun run;
  CGreyUserInterface* ui = nullptr;
};

// Taps of the wizard's pages (LCD coordinates).
struct Step {
  const char* what;
  int16_t x, y;
};
const Step kPromptTv{"the TV in the device prompt's list", 195, 90};
const Step kPromptCancel{"the device prompt's Cancel", 60, 276};
const Step kStepCancel{"step 1 Cancel", 40, 269};
const Step kStepBack{"step 1 Back", 120, 269};
const Step kStepNext{"step 1 or 9 Next", 200, 269};
const Step kBrandCancel{"the brand page's Cancel", 40, 146};
const Step kBrand{"the brand Arvona", 120, 45};
const Step kBrandNext{"the brand page's Next", 200, 145};
const Step kTryBack{"TRY Back", 45, 19};
const Step kTryInstall{"TRY Install", 200, 19};

// Leaving BRAND from step 1, the brand page and TRY (Back, then the brand page's Cancel; Install)
// for the TV that carries its modified mark: the wizard that is left is not deleted while it still
// runs (the sanitizer build reports a use after free otherwise), the mode is USE, and the offer
// for the TV comes at most once (not after Install, which clears the mark); declined, nothing more
// comes; the whole LCD is then as before BRAND (the top area's tabs and the bottom bar's page
// counter included).
TEST(GreyWizardByTaps, LeavingBrandFromEveryPageEndsInUseModeWithAtMostOneOffer) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    bool offer;
  };
  const Row rows[] = {
      {"step 1 Cancel", {kPromptTv, kStepCancel}, true},
      {"brand page Cancel", {kPromptTv, kStepNext, kBrandCancel}, true},
      {"TRY Back, brand page Cancel",
       {kPromptTv, kStepNext, kBrand, kBrandNext, kStepNext, kTryBack, kBrandCancel},
       true},
      {"TRY Install", {kPromptTv, kStepNext, kBrand, kBrandNext, kStepNext, kTryInstall}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramWalk walk(0);
    ASSERT_TRUE(walk.Tv() && walk.Tv()->NeedsProgramming()) << "the TV's modified mark";
    const std::vector<uint32_t> plain = walk.Rows(0, 320);
    walk.BrandByModeMenu();
    ASSERT_EQ(walk.ui->GetMode(), BuildTraits::kModeBrand);
    for (const Step& step : row.steps) {
      SCOPED_TRACE(step.what);
      ASSERT_TRUE(walk.ui->IsWizardMode());
      walk.Tap(step.x, step.y);
    }
    EXPECT_EQ(walk.ui->GetMode(), BuildTraits::kModeUse);
    EXPECT_EQ(walk.OfferShown(), row.offer);
    if (walk.OfferShown()) {
      EXPECT_FALSE(walk.Tv()->NeedsProgramming()) << "the offer clears the mark";
      walk.Tap(163, 249);  // "No"
    }
    EXPECT_EQ(walk.ui->GetMode(), BuildTraits::kModeUse);
    EXPECT_FALSE(walk.ui->IsBoxOpen()) << "no second offer";
    EXPECT_EQ(walk.ui->GetWizard(), nullptr);
    EXPECT_TRUE(walk.Rows(0, 320) == plain) << "the LCD as before BRAND";
    walk.run.host.Advance(5000);
    EXPECT_FALSE(walk.ui->IsBoxOpen());
  }
}

// A play on the TRY page, from the TV panel's button and from the left key (the TV's list for it),
// released at once or after the list has ended: the transmit icon shows in the top area while the
// list plays, and after the play the whole LCD (the page's top area with Back, Install, the centre
// icon and the black bars, the panel and the bottom bar) is as before it, still in TRY mode.
TEST(GreyWizardByTaps, APlayOnTheTryPageLeavesTheLcdAsItWas) {
  ProgramWalk walk(0);
  walk.BrandByModeMenu();
  for (const Step& step : {kPromptTv, kStepNext, kBrand, kBrandNext, kStepNext}) walk.Tap(step.x, step.y);
  ASSERT_TRUE(walk.Wizard() && walk.Wizard()->IsTryPageShown());
  const std::vector<uint32_t> page = walk.Rows(0, 320);
  const std::vector<uint32_t> top = walk.Rows(0, 77);
  struct Row {
    const char* name;
    bool key;     // the left key, else the panel's button
    int heldMs;   // 3000: the list ends while held
  };
  for (const Row row : {Row{"button", false, 100}, Row{"button held", false, 3000}, Row{"left key", true, 100},
                        Row{"left key held", true, 3000}}) {
    SCOPED_TRACE(row.name);
    auto hold = [&](bool down) {
      if (row.key) {
        walk.run.host.Key(0, down);
      } else {
        walk.run.host.Touch(75, 150, down);
      }
    };
    hold(true);
    ASSERT_TRUE(walk.ui->IsPlaying());
    walk.run.host.Advance(100);
    EXPECT_TRUE(walk.Rows(0, 77) != top) << "the transmit icon";
    walk.run.host.Advance(static_cast<uint64_t>(row.heldMs - 100));
    hold(false);
    walk.run.host.Advance(5000);
    EXPECT_FALSE(walk.ui->IsPlaying());
    EXPECT_EQ(walk.ui->GetMode(), BuildTraits::kModeTry);
    EXPECT_TRUE(walk.Rows(0, 77) == top) << "the top area as before the play";
    EXPECT_TRUE(walk.Rows(0, 320) == page) << "the LCD as before the play";
  }
}

// The automatic search from the brand page ("Search" with no brand chosen, then step 4's "Next"),
// stopped with its "OK" after one search period: step 9 follows with its lines and its three
// buttons drawn, and its "Next" opens the TRY page.
TEST(GreyWizardByTaps, TheSearchsOkLeadsToStepNineAndTheTryPage) {
  ProgramWalk walk(0);
  walk.BrandByModeMenu();
  for (const Step& step : {kPromptTv, kStepNext}) walk.Tap(step.x, step.y);
  ASSERT_NE(walk.Wizard(), nullptr);
  ASSERT_TRUE(walk.Wizard()->IsBrandPageShown());
  walk.Tap(kBrandNext.x, kBrandNext.y);  // "Search": no brand chosen
  ASSERT_EQ(walk.Wizard()->GetOpenStep(), 4) << "\"Please turn on your AMP...\"";
  walk.Tap(kStepNext.x, kStepNext.y);
  ASSERT_EQ(walk.Wizard()->GetOpenStep(), 5);
  ASSERT_TRUE(walk.Wizard()->IsSearchRunning()) << "one period after the start";
  walk.Tap(117, 212);  // "OK" (105 x 24 at (65, 200))
  ASSERT_NE(walk.Wizard(), nullptr);
  EXPECT_FALSE(walk.Wizard()->IsSearchRunning());
  ASSERT_EQ(walk.Wizard()->GetOpenStep(), 9);
  EXPECT_EQ(walk.ui->GetMode(), BuildTraits::kModeBrand);
  const EmuBitmap& lcd = *walk.run.host.FrameBuffer();
  // The step's six lines (in the box below the top area, from y 77 + 19, 25 apart): ink on each
  // line's rows.
  for (int line = 0; line < 6; ++line) {
    if (line == 2) continue;  // "for BRAND - n": empty when no brand was found
    int dark = 0;
    for (int y = 96 + 25 * line; y < 96 + 25 * line + 17; ++y) {
      for (int x = 0; x < 240; ++x) dark += lcd.Pixel(x, y) != 0xFFFFFFu;
    }
    EXPECT_GT(dark, 20) << "line " << line;
  }
  for (int b = 0; b < 3; ++b) {
    CStateButton* button = walk.Wizard()->GetPageButton(b);
    ASSERT_NE(button, nullptr) << b;
    EXPECT_TRUE(button->IsShown()) << b;
    EXPECT_EQ(BlankRowsOf(lcd, *button), 0) << "button " << b;
  }
  walk.Tap(kStepNext.x, kStepNext.y);
  ASSERT_NE(walk.Wizard(), nullptr);
  EXPECT_TRUE(walk.Wizard()->IsTryPageShown());
  EXPECT_EQ(walk.ui->GetMode(), BuildTraits::kModeTry);
}

// The mode menu opened over the device prompt and closed on BRAND again (the mode button tapped
// twice, or BRAND chosen in it) shows the prompt again: its lines, the dropped device list and its
// Cancel drawn as before, and its Cancel still leaves BRAND.
TEST(GreyWizardByTaps, TheDevicePromptComesBackWhenTheModeMenuClosesOnBrand) {
  struct Row {
    const char* name;
    Step second;  // after the mode button
  };
  const Row rows[] = {
      {"the mode button twice", {"the mode button", 120, 310}},
      {"BRAND in the menu", {"BRAND", 120, 267}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramWalk walk(0);
    walk.BrandByModeMenu();
    ASSERT_NE(walk.Wizard(), nullptr);
    ASSERT_TRUE(walk.Wizard()->IsDeviceMenuShown());
    const std::vector<uint32_t> prompt = walk.Rows(77, 296);
    walk.Tap(120, 310);  // the mode button
    ASSERT_TRUE(walk.ui->IsModeMenuOpen());
    walk.Tap(row.second.x, row.second.y);
    EXPECT_FALSE(walk.ui->IsModeMenuOpen());
    EXPECT_EQ(walk.ui->GetMode(), BuildTraits::kModeBrand);
    ASSERT_NE(walk.Wizard(), nullptr);
    EXPECT_TRUE(walk.Wizard()->IsDeviceMenuShown());
    ASSERT_TRUE(walk.ui->IsBoxOpen());
    ASSERT_NE(walk.ui->GetBoxLine(0), nullptr);
    EXPECT_EQ(TextOf(walk.ui->GetBoxLine(0)->GetText()), "Select device");
    EXPECT_TRUE(walk.ui->GetMenuScreen(kGreySectionDevice)->IsDropped()) << "the prompt's list";
    EXPECT_TRUE(walk.Rows(77, 296) == prompt) << "the prompt, its list and its Cancel as before";
    walk.Tap(kPromptCancel.x, kPromptCancel.y);
    EXPECT_EQ(walk.ui->GetMode(), BuildTraits::kModeUse);
    if (walk.OfferShown()) walk.Tap(163, 249);  // the TV's offer: "No"
    EXPECT_EQ(walk.ui->GetWizard(), nullptr);
  }
}

// The device prompt's Cancel leaves BRAND with one tap, also while the prompt's device list is
// dropped beside it; with a locked mode menu (no mode button) the prompt comes from the offer's
// Yes and step 1's Back. Back in USE mode the bottom bar reads as the plain device view's did
// before (the TV's soft-key label, the page counter, the mode button unless locked), whether the
// TV's offer follows, was declined before, or the file is locked.
TEST(GreyWizardByTaps, OneTapOnTheDevicePromptsCancelLeavesBrand) {
  struct Row {
    const char* name;
    uint32_t flags;
    bool declinedBefore;
  };
  const Row rows[] = {
      {"unlocked, the TV's offer follows", 0u, false},
      {"unlocked, the TV's offer declined before", 0u, true},
      {"locked", 2u, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramWalk walk(row.flags);
    CRtDevice* const tv = walk.Tv();
    const std::vector<uint32_t> plain = walk.BottomBar();
    if (row.declinedBefore) {
      walk.Tap(215, 50);  // the open device tab drops the list
      walk.Tap(195, 90);  // the TV: the offer
      ASSERT_TRUE(walk.OfferShown());
      walk.Tap(163, 249);  // "No"
      ASSERT_FALSE(walk.ui->IsBoxOpen());
      EXPECT_TRUE(walk.BottomBar() == plain) << "the bottom bar after the declined offer";
    }
    if (row.flags == 0) {
      walk.BrandByModeMenu();
    } else {
      walk.BrandByOffer();
      ASSERT_NE(walk.Wizard(), nullptr);
      ASSERT_EQ(walk.Wizard()->GetOpenStep(), 1);
      walk.Tap(kStepBack.x, kStepBack.y);
    }
    ASSERT_EQ(walk.ui->GetMode(), BuildTraits::kModeBrand);
    ASSERT_NE(walk.Wizard(), nullptr);
    ASSERT_TRUE(walk.Wizard()->IsDeviceMenuShown());
    ASSERT_TRUE(walk.ui->GetMenuScreen(kGreySectionDevice)->IsDropped()) << "the prompt's list";
    walk.Tap(kPromptCancel.x, kPromptCancel.y);
    EXPECT_EQ(walk.ui->GetMode(), BuildTraits::kModeUse);
    EXPECT_FALSE(walk.ui->GetMenuScreen(kGreySectionDevice)->IsDropped());
    // Unlocked, the TV still carries its mark unless its offer came before: its offer follows
    // (once).
    const bool offer = row.flags == 0 && !row.declinedBefore;
    EXPECT_EQ(walk.OfferShown(), offer);
    if (walk.OfferShown()) walk.Tap(163, 249);
    EXPECT_FALSE(walk.ui->IsBoxOpen());
    EXPECT_EQ(walk.ui->GetWizard(), nullptr);
    EXPECT_EQ(walk.Tv(), tv);
    EXPECT_TRUE(walk.BottomBar() == plain) << "the bottom bar as the plain device view's";
  }
}

// On the brand page the hard keys reach its search keyboard: SHIFT (key 0) changes the keys'
// texts, DEL (key 1) removes a typed letter; its Cancel leaves BRAND.
TEST(GreyWizardByTaps, TheBrandPagesKeysShiftAndDeleteAndItsCancelLeaves) {
  ProgramWalk walk(0);
  walk.BrandByModeMenu();
  walk.Tap(kPromptTv.x, kPromptTv.y);
  walk.Tap(kStepNext.x, kStepNext.y);
  ASSERT_NE(walk.Wizard(), nullptr);
  ASSERT_TRUE(walk.Wizard()->IsBrandPageShown());
  CKeyboard* keyboard = walk.Wizard()->GetSearchKeyboard();
  ASSERT_NE(keyboard, nullptr);
  auto keys = [&] {
    const EmuBitmap& lcd = *walk.run.host.FrameBuffer();
    std::vector<uint32_t> pixels;
    for (int y = keyboard->GetTop(); y < keyboard->GetTop() + keyboard->GetHeight(); ++y) {
      for (int x = keyboard->GetLeft(); x < keyboard->GetLeft() + keyboard->GetWidth(); ++x) {
        pixels.push_back(lcd.Pixel(x, y));
      }
    }
    return pixels;
  };
  const std::vector<uint32_t> before = keys();
  const int16_t layout = keyboard->GetLayout();
  walk.run.KeyTap(0);  // SHIFT
  walk.run.host.Advance(500);
  EXPECT_NE(keyboard->GetLayout(), layout);
  EXPECT_TRUE(keys() != before) << "the keys show the next layout's texts";

  auto typed = [&] {
    const CTextString* text = keyboard->GetEditField()->GetFieldText();
    return TextOf(text);
  };
  walk.run.host.PcKey('a');
  walk.run.host.PcKey('r');
  ASSERT_EQ(typed(), "ar");
  walk.run.KeyTap(1);  // DEL
  walk.run.host.Advance(500);
  EXPECT_EQ(typed(), "a");

  walk.Tap(kBrandCancel.x, kBrandCancel.y);
  EXPECT_EQ(walk.ui->GetMode(), BuildTraits::kModeUse);
  EXPECT_FALSE(walk.Wizard() && walk.Wizard()->IsBrandPageShown());
}

// The mode button stays hidden while the configuration locks the mode menu (system flags bit 1)
// or the user turned the "Mode Menu" setting off, whatever ends: a declined offer, Install, the
// brand page's Cancel. (The saved macro's row is in the controller's edit tests.)
TEST(GreyWizardByTaps, TheModeButtonStaysHiddenByLockOrSettingAfterEveryWizardEnd) {
  struct Cause {
    const char* name;
    uint32_t flags;
    bool setting;
  };
  struct End {
    const char* name;
    std::vector<Step> steps;  // after the offer's Yes
  };
  const Cause causes[] = {{"locked", 2u, true}, {"setting off", 0u, false}};
  const End ends[] = {
      {"offer declined", {}},
      {"Install", {kStepNext, kBrand, kBrandNext, kStepNext, kTryInstall}},
      {"brand page Cancel", {kStepNext, kBrandCancel}},
  };
  for (const Cause& cause : causes) {
    for (const End& end : ends) {
      SCOPED_TRACE(std::string(cause.name) + ", " + end.name);
      ProgramWalk walk(cause.flags, cause.setting);
      CStateButton* modeButton = walk.ui->GetStatusArea().GetModeButton();
      ASSERT_NE(modeButton, nullptr);
      EXPECT_FALSE(modeButton->IsShown()) << "at start";
      if (end.steps.empty()) {
        walk.Tap(215, 50);
        walk.Tap(195, 90);
        ASSERT_TRUE(walk.OfferShown());
        walk.Tap(163, 249);  // "No"
      } else {
        walk.BrandByOffer();
        for (const Step& step : end.steps) {
          SCOPED_TRACE(step.what);
          ASSERT_TRUE(walk.ui->IsWizardMode());
          walk.Tap(step.x, step.y);
        }
      }
      EXPECT_EQ(walk.ui->GetMode(), BuildTraits::kModeUse);
      EXPECT_FALSE(walk.ui->IsBoxOpen());
      EXPECT_FALSE(modeButton->IsShown());
      EXPECT_EQ(walk.ModeButtonPixels(), 0) << "the button's top rows above the bottom bar stay white";
    }
  }
}

// The centre icon comes back whole where a mode bar or an empty indicator stood: after step 1's
// Cancel (the TV without its mark: no offer), after the setup page was closed, and after an offer
// declined that followed the setup page.
TEST(GreyWizardByTaps, TheCentreIconComesBackAfterTheWizardAndTheSetupPage) {
  ProgramWalk walk(0);
  auto centre = [&] {
    const EmuBitmap& lcd = *walk.run.host.FrameBuffer();
    std::vector<uint32_t> pixels;
    for (int y = 28; y < 77; ++y) {
      for (int x = 90; x < 150; ++x) pixels.push_back(lcd.Pixel(x, y));
    }
    return pixels;
  };
  const std::vector<uint32_t> before = centre();
  auto setupPage = [&] {
    walk.run.host.Touch(120, 50, true);  // the centre icon held two seconds: the setup page
    walk.run.host.Advance(2500);
    walk.run.host.Touch(120, 50, false);
    walk.run.host.Advance(500);
    ASSERT_TRUE(walk.ui->IsSetupOpen());
    walk.Tap(120, 50);  // the centre icon again closes it
    ASSERT_FALSE(walk.ui->IsSetupOpen());
  };
  {
    SCOPED_TRACE("setup page closed");
    setupPage();
    EXPECT_TRUE(centre() == before);
  }
  {
    SCOPED_TRACE("offer declined after the setup page");
    walk.Tap(215, 50);
    walk.Tap(195, 90);
    ASSERT_TRUE(walk.OfferShown());
    walk.Tap(163, 249);  // "No"
    EXPECT_TRUE(centre() == before);
  }
  {
    SCOPED_TRACE("step 1 Cancel");
    ASSERT_FALSE(walk.Tv()->NeedsProgramming());
    walk.BrandByModeMenu();
    walk.Tap(kPromptTv.x, kPromptTv.y);
    ASSERT_EQ(walk.Wizard()->GetOpenStep(), 1);
    walk.Tap(kStepCancel.x, kStepCancel.y);
    ASSERT_EQ(walk.ui->GetMode(), BuildTraits::kModeUse);
    EXPECT_FALSE(walk.ui->IsBoxOpen());
    EXPECT_TRUE(centre() == before);
  }
}

// The setup page's "SETUP" indicator stands over the centre icon every time the page opens, as it
// does on a first view after the TV's declined offer: on a fresh start, after the page was open
// once (the centre icon drawn again over the emptied indicator), and after a mode chosen in the
// mode menu; each time the page closes the centre icon comes back whole.
TEST(GreyWizardByTaps, TheSetupPageShowsItsIndicatorEveryTime) {
  auto centre = [](const ProgramWalk& walk) {
    const EmuBitmap& lcd = *walk.run.host.FrameBuffer();
    std::vector<uint32_t> pixels;
    for (int y = 28; y < 77; ++y) {
      for (int x = 86; x < 154; ++x) pixels.push_back(lcd.Pixel(x, y));
    }
    return pixels;
  };
  // The page by the centre icon held two seconds: the top area while it is open; then closed by a
  // tap on the centre icon.
  auto setupPage = [&](ProgramWalk& walk, std::vector<uint32_t>* open) {
    walk.run.host.Touch(120, 50, true);
    walk.run.host.Advance(2500);
    walk.run.host.Touch(120, 50, false);
    walk.run.host.Advance(500);
    ASSERT_TRUE(walk.ui->IsSetupOpen());
    *open = centre(walk);
    walk.Tap(120, 50);
    ASSERT_FALSE(walk.ui->IsSetupOpen());
  };
  auto declineOffer = [](ProgramWalk& walk) {
    walk.Tap(215, 50);  // the open device tab drops the list
    walk.Tap(195, 90);  // the TV: its offer
    ASSERT_TRUE(walk.OfferShown());
    walk.Tap(163, 249);  // "No"
  };
  std::vector<uint32_t> icon, plain;
  {
    ProgramWalk walk(0);
    icon = centre(walk);
    declineOffer(walk);
    setupPage(walk, &plain);
    EXPECT_TRUE(centre(walk) == icon);
  }
  // "SETUP" in white on the dark indicator at (90,39)-(149,62): mostly dark there.
  {
    int dark = 0;
    for (int y = 39; y < 63; ++y) {
      for (int x = 90; x < 150; ++x) dark += plain[static_cast<size_t>((y - 28) * 68 + x - 86)] != 0xFFFFFFu;
    }
    EXPECT_GT(dark, 60 * 24 * 3 / 4) << "the indicator of the plain setup page";
  }
  struct Row {
    const char* name;
    std::function<void(ProgramWalk&)> before;
  };
  const Row rows[] = {
      {"fresh start", [](ProgramWalk&) {}},
      {"second time",
       [&](ProgramWalk& walk) {
         std::vector<uint32_t> first;
         setupPage(walk, &first);
       }},
      {"after LABEL and USE from the mode menu",
       [&](ProgramWalk& walk) {
         declineOffer(walk);
         for (int place : {2, 0}) {  // LABEL, then USE
           walk.Tap(120, 310);
           ASSERT_TRUE(walk.ui->IsModeMenuOpen());
           walk.Tap(120, static_cast<int16_t>(37 + 36 * place + 14));
         }
         ASSERT_EQ(walk.ui->GetMode(), BuildTraits::kModeUse);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramWalk walk(0);
    row.before(walk);
    EXPECT_TRUE(centre(walk) == icon) << "before";
    std::vector<uint32_t> open;
    setupPage(walk, &open);
    EXPECT_TRUE(open == plain) << "the page's indicator";
    EXPECT_TRUE(centre(walk) == icon) << "after";
  }
}

// The rich configuration whose TV also sends an IR code of device type 1 ("TV" in the sample
// database): with the TV type (6, "AMP") the TV refers to two types and BRAND offers the component
// menu. The power code's head (device id 0xFFFF, type 0, function 0, then the raw code's 0x0000
// 0x0073) is found and its type byte set.
void TvWithTwoTypes(std::vector<uint8_t>& config) {
  const uint8_t head[] = {0xFF, 0xFF, 0, 0, 0x00, 0x00, 0x00, 0x73};
  std::vector<size_t> found;
  for (size_t i = 0; i + sizeof head <= config.size(); ++i) {
    if (std::equal(std::begin(head), std::end(head), config.begin() + static_cast<std::ptrdiff_t>(i))) found.push_back(i);
  }
  ASSERT_EQ(found.size(), 1u);
  config[found[0] + 2] = 1;
}

// The device section's name bar on the open device tab, (150,37)-(235,64) for the device
// section's menu at x 146: black with the current device's name, "TV", in white.
void ExpectTheNameBarNamesTheTv(const EmuBitmap& lcd) {
  int black = 0, white = 0, other = 0;
  for (int y = 37; y <= 64; ++y) {
    for (int x = 150; x <= 235; ++x) {
      const uint32_t pixel = lcd.Pixel(x, y) & 0xFFFFFFu;
      if (pixel == 0u) {
        ++black;
      } else if (pixel == 0xFFFFFFu) {
        ++white;
      } else {
        ++other;
      }
    }
  }
  EXPECT_EQ(other, 0) << "only the bar's black and the name's white";
  EXPECT_GT(black, 86 * 28 / 2) << "the black bar";
  EXPECT_GT(white, 20) << "\"TV\" in white";
}

// The device prompt's tab in the grey top area: the device menu's name bar, (150,37)-(235,64) for
// the device section's menu at x 146, is black with the current device's name in white, however
// the prompt is reached: BRAND from the mode menu, step 2's Yes, step 1's Back, the component
// menu's Back. (A step page draws the tab's body dark grey over the bar.)
TEST(GreyWizardByTaps, TheDevicePromptsTabNamesTheDeviceEveryWayItOpens) {
  const std::vector<uint8_t> sampleOnly =
      codedb::gen::BuildDatabase(codedb::gen::SampleDatabase(), codedb::gen::BuildOptions::Short(true)).bytes;
  struct Row {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> config;
    std::vector<uint8_t> database;
    std::vector<Step> steps;  // after BRAND from the mode menu
  };
  const Step stepTwoYes{"step 2's Yes", 75, 249};
  const Step componentBack{"the component menu's Back", 60, 209};
  const Row rows[] = {
      {"BRAND from the mode menu", {}, DatabaseWithTvType(), {}},
      {"step 2's Yes", {}, sampleOnly, {kPromptTv, stepTwoYes}},
      {"step 1's Back", {}, DatabaseWithTvType(), {kPromptTv, kStepBack}},
      {"the component menu's Back", TvWithTwoTypes, DatabaseWithTvType(), {kPromptTv, componentBack}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramWalk walk(0, true, row.config, row.database);
    walk.BrandByModeMenu();
    for (const Step& step : row.steps) {
      SCOPED_TRACE(step.what);
      ASSERT_TRUE(walk.Wizard());
      walk.Tap(step.x, step.y);
    }
    ASSERT_TRUE(walk.Wizard() && walk.Wizard()->IsDeviceMenuShown());
    ExpectTheNameBarNamesTheTv(*walk.run.host.FrameBuffer());
  }
}

// A step page, however reached, keeps the device's name on the device tab as the colour build's
// step pages keep it on theirs: the step's tab drawing leaves the body dark grey, and the device
// section's name bar with "TV" is drawn on it again.
TEST(GreyWizardByTaps, AStepPagesTabNamesTheDevice) {
  const std::vector<uint8_t> sampleOnly =
      codedb::gen::BuildDatabase(codedb::gen::SampleDatabase(), codedb::gen::BuildOptions::Short(true)).bytes;
  const Step componentTv{"the component TV", 195, 90};
  struct Row {
    const char* name;
    int step;
    std::function<void(std::vector<uint8_t>&)> config;
    std::vector<uint8_t> database;
    bool byModeMenu;
    std::vector<Step> steps;
  };
  const Row rows[] = {
      {"step 1", 1, {}, DatabaseWithTvType(), true, {kPromptTv}},
      {"step 1 after the component menu", 1, TvWithTwoTypes, DatabaseWithTvType(), true, {kPromptTv, componentTv}},
      {"step 2", 2, {}, sampleOnly, true, {kPromptTv}},
      {"step 9", 9, {}, DatabaseWithTvType(), true, {kPromptTv, kStepNext, kBrand, kBrandNext}},
      {"step 8, the offer", 8, {}, DatabaseWithTvType(), false, {{"the open device tab", 215, 50}, {"the TV", 195, 90}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramWalk walk(0, true, row.config, row.database);
    if (row.byModeMenu) walk.BrandByModeMenu();
    for (const Step& step : row.steps) {
      SCOPED_TRACE(step.what);
      walk.Tap(step.x, step.y);
    }
    ASSERT_TRUE(walk.Wizard() && walk.Wizard()->GetOpenStep() == row.step);
    ExpectTheNameBarNamesTheTv(*walk.run.host.FrameBuffer());
  }
}

// The clock, "12:00pm" centred in its frame at (134,2)-(193,21) of the device section, stands in
// front of the component menu's dropped list, whose header begins at x 146, and stays whole on the
// step 1 that follows and when step 1's Back brings the menu again: its pixels are those of the
// plain device view, and its columns right of the list's left edge show the text.
TEST(GreyWizardByTaps, TheClockStaysWholeOverTheComponentMenusList) {
  ProgramWalk walk(0, true, TvWithTwoTypes);
  auto clock = [&] {
    const EmuBitmap& lcd = *walk.run.host.FrameBuffer();
    std::vector<uint32_t> pixels;
    for (int y = 2; y <= 21; ++y) {
      for (int x = 134; x <= 193; ++x) pixels.push_back(lcd.Pixel(x, y));
    }
    return pixels;
  };
  auto textRightOfTheList = [&] {
    const EmuBitmap& lcd = *walk.run.host.FrameBuffer();
    int dark = 0;
    for (int y = 2; y <= 21; ++y) {
      for (int x = 150; x <= 193; ++x) dark += (lcd.Pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
    }
    return dark;
  };
  const std::vector<uint32_t> plain = clock();
  ASSERT_GT(textRightOfTheList(), 0) << "the plain view's clock";
  walk.BrandByModeMenu();
  const Step componentTv{"the component TV", 195, 90};
  struct Row {
    Step step;
    std::function<bool()> shown;
  };
  const Row rows[] = {
      {kPromptTv, [&] { return walk.Wizard()->IsComponentMenuShown(); }},
      {componentTv, [&] { return walk.Wizard()->GetOpenStep() == 1; }},
      {kStepBack, [&] { return walk.Wizard()->IsComponentMenuShown(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step.what);
    walk.Tap(row.step.x, row.step.y);
    ASSERT_TRUE(walk.Wizard() && row.shown());
    EXPECT_GT(textRightOfTheList(), 0);
    EXPECT_TRUE(clock() == plain);
  }
}

}  // namespace
}  // namespace kestro::test
