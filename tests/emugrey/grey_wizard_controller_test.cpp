// The grey setup wizard made by the real grey controller (CreateGreySetupWizard from the
// controller's parts): BRAND makes it with its code database, leaving retires it, and the System's
// idle reset leaves the wizard's modes alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codedb_gen.h"
#include "emugrey/grey_ui_support.h"
#include "kestro/emugrey/grey_setup_wizard.h"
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

}  // namespace
}  // namespace kestro::test
