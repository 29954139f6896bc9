// The controller's construction, start, section switch and status bar.

#include <gtest/gtest.h>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "screens/controller_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// Holds a simulated battery level for one scope. The level is set through a free function and not
// on a run, so the destructor puts 100 back; without that, a test that runs later would start with
// the level this one left.
class BatteryLevel {
 public:
  explicit BatteryLevel(int percent) { SetSimulatedBatteryLevel(percent); }
  ~BatteryLevel() { SetSimulatedBatteryLevel(100); }
};

TEST(ControllerStart, TheFirstHomeGroupsIconReplacesTheBuiltInHomeIcon) {
  {
    // Each run has a block of its own, so the first firmware and its controller are gone before
    // the second run registers its screens with SetFirmwareScreens.
    ControllerRun c;
    c.Start("rich_60301.kvf");
    CBitmap* icon = c.Ui().GetHomeIcon();
    ASSERT_NE(icon, nullptr);
    // The group's icon is the 8 x 2 picture of the file.
    EXPECT_EQ(icon->GetWidth(), 8);
    EXPECT_EQ(icon->GetHeight(), 2);
  }
  {
    ControllerRun c;
    c.Start("empty_60301.kvf");
    CBitmap builtIn("HomeIcon");
    // A built-in width of 40 differs from the 8 of the group's icon, so equal widths below can
    // only mean that the built-in picture is in use.
    ASSERT_EQ(builtIn.GetWidth(), 40);
    EXPECT_EQ(c.Ui().GetHomeIcon()->GetWidth(), builtIn.GetWidth());
    EXPECT_EQ(c.Ui().GetHomeIcon()->GetHeight(), builtIn.GetHeight());
  }
}

TEST(ControllerStart, StartsInHomeWhenHomePanelsAreWriteProtectedElseInTheDeviceSection) {
  struct Case {
    uint32_t flags;
    int section;
    const char* shown;
  };
  // The two values differ only in bit 2: 6 is 4 + 2, which write-protects the home panels, and 2
  // leaves that bit clear.
  const Case cases[] = {{6, 0, "ShowPanel Home force"}, {2, 1, "ShowPanel TV force"}};
  for (const Case& k : cases) {
    ControllerRun c;
    c.Start(RichWithSystemFlags(c.run, k.flags));
    CUserInterface& ui = c.Ui();
    EXPECT_EQ(ui.GetSection(), k.section) << k.flags;
    // The whole log line is compared, so this also proves that the panel was shown without device
    // actions; those would have added " actions" at the end.
    EXPECT_TRUE(c.Logged(k.shown)) << k.flags;
    EXPECT_EQ(ui.IsHomeWriteProtected(), k.flags == 6);
    EXPECT_EQ(ui.GetMode(), BuildTraits::kModeUse);
    EXPECT_TRUE(ui.GetClockTimer()->IsRunning());
    EXPECT_EQ(ui.GetClockTimer()->GetPeriod(), 1000u);
    ASSERT_NE(ui.GetCurrentDevice(0), nullptr);
    EXPECT_EQ(TextOf(ui.GetCurrentDevice(0)->GetName()), "Home");
    EXPECT_EQ(TextOf(ui.GetCurrentDevice(1)->GetName()), "TV");
    EXPECT_EQ(TextOf(ui.GetCurrentDevice(2)->GetName()), "Macros");
    // The clock frames sit in the top bar.
    EXPECT_TRUE(ui.IsClockShown());
    EXPECT_EQ(ui.GetClockFrame()->GetLeft(), 195);
    EXPECT_EQ(ui.GetClockFrame()->GetWidth(), 35);
    EXPECT_EQ(ui.GetWeekdayFrame()->GetLeft(), 3);
    EXPECT_EQ(ui.GetAmPmFrame()->GetLeft(), 230);
    EXPECT_TRUE(c.Logged("RescheduleTimers 1"));
  }
}

TEST(ControllerBattery, AnExhaustedBatteryAtConstructionBlinksTheIconEvery500MsExceptWhileAListIsLoaded) {
  // Declared before the run, so the level is already 0 when the controller is constructed, and it
  // is put back only after the run is destroyed.
  BatteryLevel empty(0);
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  EXPECT_TRUE(ui.IsBatteryLow());
  CFrameWidget* battery = ui.GetBatteryFrame();
  ASSERT_NE(battery->GetParent(), nullptr);
  EXPECT_EQ(battery->GetLeft(), 110);
  EXPECT_EQ(battery->GetTop(), 12);
  EXPECT_EQ(ui.GetBlinkTimer()->GetPeriod(), 500u);
  // The phase the icon starts in is recorded instead of assumed; the checks below count flips
  // against it.
  const bool first = battery->IsShown();
  c.run.host.Advance(500);
  EXPECT_NE(battery->IsShown(), first);
  c.run.host.Advance(500);
  EXPECT_EQ(battery->IsShown(), first);
  ui.SetActionListLoaded(true);
  // 1500 ms holds three periods of 500 ms. An odd number of flips would leave the icon in the
  // other phase, so finding the first phase again shows that the blinking paused.
  c.run.host.Advance(1500);
  EXPECT_EQ(battery->IsShown(), first);
  ui.SetActionListLoaded(false);
  c.run.host.Advance(500);
  EXPECT_NE(battery->IsShown(), first);
  SaveScreen(c.run.host, "status_bar_battery");
}

TEST(ControllerBattery, LowMemoryAtStartKeepsTheBlinkTimerWithTheIconHidden) {
  // The full configuration fills the whole configuration memory.
  ControllerRun c(1404);
  c.Start("full_60301.kvf");
  ASSERT_EQ(c.run.System().GetStore()->GetErrorCode(), 0);
  CUserInterface& ui = c.Ui();
  EXPECT_TRUE(ui.IsLowMemory());
  EXPECT_FALSE(ui.IsBatteryLow());
  EXPECT_TRUE(ui.GetBlinkTimer()->IsRunning());
  // A null parent means that the icon is out of the widget tree, which is stricter than being
  // hidden in one blink phase.
  EXPECT_EQ(ui.GetBatteryFrame()->GetParent(), nullptr);
  // A section switch hides and shows the icon, and the timer keeps running.
  ui.SetSection(1);
  EXPECT_TRUE(ui.GetBlinkTimer()->IsRunning());
  c.run.host.Advance(1000);
  EXPECT_EQ(ui.GetBatteryFrame()->GetParent(), nullptr);
}

TEST(ControllerSections, SwitchingToTheCurrentSectionDrawsNothing) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  // Start-up draws and logs too, so the changes are cleared and the log marked here to leave only
  // what the switch causes.
  c.run.host.ClearLcdChanges();
  size_t mark = c.Mark();
  ui.SetSection(ui.GetSection());
  EXPECT_TRUE(c.run.host.LcdChanges().empty());
  EXPECT_TRUE(c.LogFrom(mark).empty());
  ui.SetSection(2);
  EXPECT_EQ(ui.GetSection(), 2);
  // The mark is still the one taken before both switches. Equality with a single entry shows that
  // the second switch cleared the indicator (a null text is logged as "-") and asked the recorded
  // features for nothing.
  EXPECT_EQ(c.LogFrom(mark), (Log{"Indicator -"}));
  EXPECT_TRUE(ui.IsClockShown());
}

TEST(ControllerTransmit, TheIntroRunsThreeFramesThenTheIconCyclesAndTheStopPlaysTheIntroBackwards) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ASSERT_EQ(ui.GetSection(), 0);
  // The intro begins at frame 02 because 01 is the picture at rest, which the stop brings back at
  // the end.
  const char* const intro[3] = {"IRInH02", "IRInH03", "IRInH04"};
  for (const char* frame : intro) {
    ui.AnimateIRIcon(1);
    EXPECT_TRUE(ScreenShowsImage(frame, 96, 6)) << frame;
    EXPECT_FALSE(ui.GetTransmitIcon()->IsShown());
  }
  EXPECT_TRUE(CUserInterface::IsIntroDone());
  EXPECT_EQ(ui.GetRepeatTimer()->GetPeriod(), 100u);
  // The fourth call is the first one after the intro: it shows the separate icon widget at (108,
  // 0), while the intro frames were drawn at (96, 6).
  ui.AnimateIRIcon(1);
  CFrameWidget* icon = ui.GetTransmitIcon();
  EXPECT_TRUE(icon->IsVisible());
  EXPECT_EQ(icon->GetLeft(), 108);
  EXPECT_EQ(icon->GetTop(), 0);
  EXPECT_TRUE(ScreenShowsImage("IR01", 108, 0));
  ui.AnimateIRIcon(1);
  EXPECT_TRUE(ScreenShowsImage("IR02", 108, 0));
  SaveScreen(c.run.host, "status_bar_transmit");

  // SleptMs keeps adding up over the run, so the stop is measured as a difference.
  const uint64_t slept = c.run.host.SleptMs();
  ui.AnimateIRIcon(0);
  EXPECT_FALSE(icon->IsShown());
  EXPECT_FALSE(ui.GetRepeatTimer()->IsRunning());
  EXPECT_EQ(c.run.host.SleptMs() - slept, 100u);  // 03, 02, 01: two gaps of 50 ms
  EXPECT_TRUE(ScreenShowsImage("IRInH01", 96, 6));
  // The flag is static in CUserInterface and not tied to this controller, so the stop has to clear
  // it or the next intro would count as already played.
  EXPECT_FALSE(CUserInterface::IsIntroDone());
  EXPECT_EQ(ui.GetAnimationStep(), 0);
}

TEST(ControllerTransmit, EachSectionHasItsIntroSetAndTryModeUsesTheHomeSetInTheDeviceSection) {
  struct Case {
    int section;
    int mode;
    const char* frame;
  };
  // The first and third cases differ only in the mode, which isolates its effect on the choice of
  // the set. One step is enough, because each set is recognised by its 02 frame.
  const Case cases[] = {{1, BuildTraits::kModeUse, "IRInD02"},
                        {2, BuildTraits::kModeUse, "IRInM02"},
                        {1, BuildTraits::kModeTry, "IRInH02"}};
  for (const Case& k : cases) {
    ControllerRun c;
    c.Start("rich_60301.kvf");
    CUserInterface& ui = c.Ui();
    ui.SetSection(k.section);
    ui.SetMode(k.mode);
    ui.AnimateIRIcon(1);
    EXPECT_TRUE(ScreenShowsImage(k.frame, 96, 6)) << k.frame;
    ui.AnimateIRIcon(0);
  }
}

TEST(ControllerTransmit, TheNoIrAnimationDrawsFourFrames50MsApart) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  uint64_t slept = c.run.host.SleptMs();
  ui.AnimateNoIR(true);
  // Four frames have three gaps between them: 3 x 50 = 150 ms.
  EXPECT_EQ(c.run.host.SleptMs() - slept, 150u);
  EXPECT_TRUE(ScreenShowsImage("NOIR05", 96, 6));
  ui.AnimateNoIR(false);
  EXPECT_TRUE(ScreenShowsImage("NOIR01", 96, 6));
}

TEST(ControllerStatus, TheClockOptionHidesAndShowsTheClockFrames) {
  ControllerRun c;
  c.Start("rich_60301.kvf");
  CUserInterface& ui = c.Ui();
  ASSERT_NE(ui.GetClockFrame()->GetParent(), nullptr);
  // Option 2 takes the frames out of the widget tree, so the parents are checked and not just the
  // visibility; option 1 must attach them again.
  ui.SetClockOptions(2);
  EXPECT_EQ(ui.GetClockFrame()->GetParent(), nullptr);
  EXPECT_EQ(ui.GetWeekdayFrame()->GetParent(), nullptr);
  EXPECT_EQ(ui.GetAmPmFrame()->GetParent(), nullptr);
  ui.SetClockOptions(1);
  EXPECT_TRUE(ui.GetClockFrame()->IsVisible());
  EXPECT_TRUE(ui.GetAmPmFrame()->IsVisible());
}

TEST(ControllerStatus, TheStripedPanelPaintsOddRowsWhiteAndTheStatusFrameCoversTheScreen) {
  ControllerRun c;
  c.Start("empty_60301.kvf");
  CUserInterface& ui = c.Ui();
  // The area is filled first so that rows the panel leaves alone can be told from rows it paints.
  // The corners are inclusive: x 0 to 239, y 77 to 295.
  LcdFillRect(0, 77, 239, 295, 0);
  ui.ShowStripedPanel(true);
  CStripedPanel* panel = ui.GetStripedPanel();
  EXPECT_EQ(panel->GetRect(), (CScreenRect{0, 77, 239, 295}));
  const EmuBitmap& lcd = *GetScreenBitmap()->GetHandle();
  EXPECT_EQ(lcd.Pixel(10, 77), lcd.Pixel(10, 79));  // odd rows: white
  EXPECT_NE(lcd.Pixel(10, 77), lcd.Pixel(10, 78));  // even rows keep the black below
  ui.ShowStripedPanel(false);
  EXPECT_FALSE(panel->IsShown());
  ui.CreateStatusFrame();
  // The repeated call covers creating a frame that already exists; the single delete below must
  // still leave none.
  ui.CreateStatusFrame();
  ASSERT_NE(ui.GetStatusFrame(), nullptr);
  EXPECT_EQ(ui.GetStatusFrame()->GetRect(), (CScreenRect{0, 0, 239, 299}));
  ui.DeleteStatusFrame();
  EXPECT_EQ(ui.GetStatusFrame(), nullptr);
}

TEST(ControllerStatus, ABoxOpenedBeforeTheScreensExistAndAControllerDeletedWithItAreSafe) {
  // A load error opens the System's revert box before CreateScreens ran, and the controller goes
  // with the box still open.
  ControllerRun c;
  c.Start("empty_60301.kvf");
  // The parts are declared before the controller that uses them and go out of scope only after the
  // explicit delete.
  CStandInParts parts;
  // This is a second controller on the root of the running System, beside the one the run made.
  // CreateScreens is not called on it here, so the box and the animation have to cope without the
  // screens.
  auto* ui = new CUserInterface(c.run.System().GetRoot(), nullptr, parts);
  CTextString line("Revert will restart Kestro");
  CTextString* lines[1] = {&line};
  const int16_t positions[1] = {20};
  CTextString revert("Revert...");
  ui->ShowMessageBox(nullptr, 1, 18, lines, positions, &revert, nullptr, 40, 179, 80, -100);
  EXPECT_TRUE(ui->IsBoxOpen());
  EXPECT_EQ(ui->GetCurrentDeviceRecord(), 0u);
  ui->AnimateIRIcon(1);
  ui->AnimateIRIcon(0);
  // The box is still open here. Nothing is checked afterwards: the test passes if the destructor
  // gets through, and the texts on the stack are still alive while it runs.
  delete ui;
}

}  // namespace
}  // namespace kestro::test
