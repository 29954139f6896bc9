// The setup wizard on the real controller and screens, over a generated code database: pages, the
// step machine, the automatic search and installing a code set.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kestro/common/bytes.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/widgets/progress_bar.h"
#include "kestro/firmware/widgets/scroll_list.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/menu_screen.h"
#include "kestro/screens/mode_menu.h"
#include "kestro/screens/navigation_screen.h"
#include "kestro/screens/setup_wizard.h"
#include "codedb_gen.h"
#include "runtime/runtime_support.h"
#include "sample_db.h"
#include "screens/controller_support.h"
#include "screens/picker_tap.h"
#include "screens/wizard_driver.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

// The configuration: "TV" refers to database type 1 (keys 1 and 2 on its panel's button), "Mixed"
// to types 2 and 99 (99 is not in the database), "Plain" to none, "Odd" only to type 99; with
// `combo`, "Combo" to types 1 and 2, both in the database.
struct Config {
  uint32_t tv = 0, mixed = 0, plain = 0, odd = 0, combo = 0, button = 0, list = 0;
};

ImageBuilder::Device Dev(ImageBuilder& b, const std::string& name, uint32_t panel) {
  ImageBuilder::Device d;
  d.name = b.Text(name);
  d.firstPanel = panel;
  return d;
}

std::vector<uint8_t> BuildConfig(Config& c, bool combo) {
  ImageBuilder b;
  uint32_t home = b.AddDevice(Dev(b, "Home", 0));
  b.Chain(0, home);
  uint32_t key1 = b.IRCode("UDB", {0x8000, 0, 2, 0, 1, 0x0101, 1, 0}, 1, 1, 1, 0x0101);
  uint32_t key2 = b.IRCode("UDB", {0x8000, 0, 2, 0, 1, 0x0101, 2, 0}, 1, 2, 1, 0x0101);
  uint32_t key9 = b.IRCode("UDB", {0x8000, 0, 2, 0, 1, 0x0101, 9, 0}, 1, 9, 1, 0x0101);
  c.list = b.List({{1, 0, key1}, {1, 0, key2}, {1, 0, key9}});
  c.button = b.Button(60, 40, c.list, 0);
  uint32_t panel = b.Panel(b.Text("p"), false, {{0, 0, b.Frame(100, 100, 0, 0, {{10, 10, c.button, 1}}), 0}});
  c.tv = b.AddDevice(Dev(b, "TV", panel));
  b.Chain(1, c.tv);
  uint32_t vcr = b.IRCode("UDB", {0x8000, 0, 2, 0, 2, 0x0201, 1, 0}, 2, 1, 5, 0x0201);
  uint32_t unknown = b.IRCode("UDB", {0x8000, 0, 2, 0, 99, 1, 1, 0}, 99, 1, 1, 1);
  uint32_t mixedList = b.List({{1, 0, unknown}, {1, 0, vcr}});
  uint32_t mixedPanel = b.Panel(b.Text("m"), false, {{0, 0, b.Frame(100, 100, 0, 0, {{10, 10, b.Button(60, 40, mixedList, 0), 1}}), 0}});
  c.mixed = b.AddDevice(Dev(b, "Mixed", mixedPanel));
  b.Chain(1, c.mixed);
  c.plain = b.AddDevice(Dev(b, "Plain", 0));
  b.Chain(1, c.plain);
  uint32_t oddList = b.List({{1, 0, unknown}});
  uint32_t oddPanel = b.Panel(b.Text("o"), false, {{0, 0, b.Frame(100, 100, 0, 0, {{10, 10, b.Button(60, 40, oddList, 0), 1}}), 0}});
  c.odd = b.AddDevice(Dev(b, "Odd", oddPanel));
  b.Chain(1, c.odd);
  if (combo) {
    uint32_t comboList = b.List({{1, 0, key1}, {1, 0, vcr}});
    uint32_t comboPanel =
        b.Panel(b.Text("c"), false, {{0, 0, b.Frame(100, 100, 0, 0, {{10, 10, b.Button(60, 40, comboList, 0), 1}}), 0}});
    c.combo = b.AddDevice(Dev(b, "Combo", comboPanel));
    b.Chain(1, c.combo);
  }
  return b.Finish();
}

class Wizard : public ::testing::Test, public WizardSteps<Wizard> {
  friend class WizardSteps<Wizard>;

 protected:
  void SetUp() override {
    SetFirmwareScreens(&screens);
    const std::string db = run.dir.File("sample.udb");
    WriteFileBytes(db, codedb::gen::BuildDatabase(codedb::gen::SampleDatabase(), codedb::gen::BuildOptions::Long(true)).bytes);
    run.host.Settings().SetString(TestHost::kSettingsKey, "UDB_Location", db);
    run.WriteConfig(BuildConfig(c, combo_));
    run.StoreSettings(SettingsBlock(240, 240));
    run.Start();
    run.FinishSplash();
  }

  CUserInterface& Ui() { return *dynamic_cast<CUserInterface*>(run.System().GetController()); }
  CSetupWizard& W() { return dynamic_cast<CWizardFeatures&>(Ui().Features()).Wizard(); }
  CRtDevice* Device(uint32_t record) { return Ui().GetStore()->FindDevice(record); }

  void Send(CFirmwareEvent* event) { CFirmwareEvent::Send(event, &Ui()); }
  // The TV panel's button (the only configuration button with a list), or null when not shown.
  CStateButton* TvButton() {
    CStateButton* button = nullptr;
    std::function<void(CWidget*)> find = [&](CWidget* widget) {
      for (CWidget* child = widget->GetFirstChild(); child && !button; child = child->GetNextSibling()) {
        if (child->IsButton() && static_cast<CStateButton*>(child)->GetTag() == c.list) {
          button = static_cast<CStateButton*>(child);
        }
        find(child);
        if (child->GetNextSibling() == widget->GetFirstChild()) break;
      }
    };
    find(Ui().GetRoot());
    return button;
  }
  void EnterBrand() { Send(new CModeEvent(BuildTraits::kModeBrand)); }
  void Choose(uint32_t device) { Send(new CMenuEvent(device)); }


  Config c;
  bool combo_ = false;
  CWizardParts parts;
  CControllerScreens screens{&parts};
  FirmwareRun run;
};

TEST_F(Wizard, DeviceStepByTheDeviceTypes) {
  EnterBrand();
  ASSERT_EQ(Ui().GetMode(), BuildTraits::kModeBrand);
  ASSERT_NE(W().Database(), nullptr);
  EXPECT_TRUE(W().IsDeviceMenuShown());
  SaveScreen(run.host, "wizard_device_menu");

  Choose(c.plain);
  EXPECT_EQ(W().GetOpenStep(), 2) << "no database reference";
  EXPECT_EQ(W().PageLines()[0], "Plain");
  SaveScreen(run.host, "wizard_step2");
  Press(25);
  EXPECT_TRUE(W().IsDeviceMenuShown());

  Choose(c.odd);
  EXPECT_EQ(W().GetOpenStep(), 2) << "a type the database does not list";
  Press(25);

  Choose(c.mixed);
  ASSERT_TRUE(W().IsComponentMenuShown());
  auto* components = dynamic_cast<CMenuScreen*>(W().GetComponentMenu());
  ASSERT_NE(components, nullptr);
  EXPECT_EQ(components->GetItemCount(), 1) << "type 99 is not offered";
  EXPECT_EQ(TextOf(components->GetItem(0)->GetName()), "VCR");
  SaveScreen(run.host, "wizard_component_menu");
  CFirmwareEvent::Send(new CMenuEvent(components->GetItem(0)->GetRecordOffset()), &W());
  EXPECT_EQ(W().Database()->GetDeviceType(), 2);
  EXPECT_EQ(W().GetOpenStep(), 1) << "the first brand choice shows step 1";
  SaveScreen(run.host, "wizard_step1");

  Press(32);  // back: two types, the component menu again
  EXPECT_TRUE(W().IsComponentMenuShown());
  Press(CUserInterface::kIdCancel);
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_EQ(Ui().GetCodeDatabase(), nullptr);

  // Step 1 again after re-entering; within one visit only once.
  EnterBrand();
  Choose(c.tv);
  EXPECT_EQ(W().GetOpenStep(), 1);
  Press(21);
  ASSERT_TRUE(W().IsBrandPageShown());
  Press(29);
  EXPECT_TRUE(W().IsDeviceMenuShown()) << "one type: back to the device menu";
  Choose(c.tv);
  EXPECT_EQ(W().GetOpenStep(), 0);
  EXPECT_TRUE(W().IsBrandPageShown());
}

TEST_F(Wizard, BrandPageListsSelectsAndSearchesByPrefix) {
  ToBrandPage();
  SaveScreen(run.host, "wizard_brand_page");
  EXPECT_EQ(W().TitleText(), "Tap the brand of your TV");
  ASSERT_EQ(W().GetBrandList()->GetCount(), 4);
  EXPECT_EQ(ThirdText(), "Search");

  ReleaseRow(1);
  EXPECT_EQ(ThirdText(), "Next");
  EXPECT_EQ(W().GetPageButton(2)->GetColor(0, 3), WizardTraits::kNextText);
  EXPECT_EQ(Ui().GetLastOwnButton(), CUserInterface::kIdWizardDone);
  EXPECT_EQ(W().GetSelectedPosition(), 2);
  ReleaseRow(1);
  EXPECT_EQ(ThirdText(), "Search") << "the selected row pressed again";

  COwnedText typed("cor");
  Ui().OnKeyboardText(typed);
  EXPECT_EQ(ThirdText(), "Next");
  EXPECT_EQ(*W().GetBrandList()->GetEntry(static_cast<int>(W().GetList()->GetFirstIndex())), "Corvex");
  COwnedText nothing("zz");
  Ui().OnKeyboardText(nothing);
  EXPECT_EQ(ThirdText(), "Search");

  // A remembered brand scrolls to the top when the page comes back.
  Brand("Belmaro");
  Press(28);
  ASSERT_TRUE(W().IsCodeSetPageShown());
  Press(49);
  ASSERT_TRUE(W().IsBrandPageShown());
  EXPECT_EQ(*W().GetBrandList()->GetEntry(static_cast<int>(W().GetList()->GetFirstIndex())), "Belmaro");

  Press(CUserInterface::kIdCancel);
  EXPECT_FALSE(W().IsBrandPageShown());
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_FALSE(Ui().IsBrandSearchOpen());
}

// Whether a row of the frame buffer holds a pixel other than white between x = left and right.
bool RowHasInk(const EmuBitmap& lcd, int y, int left, int right) {
  for (int x = left; x <= right; ++x) {
    if ((lcd.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
  }
  return false;
}

TEST_F(Wizard, TheDevicePageHasItsOwnPickerUnderAnUnstripedPrompt) {
  EnterBrand();
  ASSERT_TRUE(W().IsDeviceMenuShown());
  SaveScreen(run.host, "wizard_device_page");
  // The prompt's text rows, left of the picker, keep their ink on odd and even rows alike: no
  // stripes over the box.
  const EmuBitmap& lcd = *run.host.FrameBuffer();
  CFrameWidget* line = Ui().GetBoxLine(0);
  ASSERT_NE(line, nullptr);
  const CScreenRect r = line->GetRect();
  int oddInk = 0;
  int evenInk = 0;
  for (int y = r.top; y <= r.bottom; ++y) {
    if (RowHasInk(lcd, y, r.left, CMenuScreen::kListX - 1)) ++(y % 2 ? oddInk : evenInk);
  }
  EXPECT_GT(evenInk, 0);
  EXPECT_GT(oddInk, 0) << "odd rows painted over";

  // One tap on the box's Cancel leaves BRAND.
  CStateButton* cancel = Ui().GetBoxButton(0);
  ASSERT_NE(cancel, nullptr);
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(cancel, &x, &y);
  run.host.Tap(x, y);
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_FALSE(W().IsDeviceMenuShown());
  EXPECT_EQ(Ui().GetPicker(), nullptr);

  // Again: a device tapped in the picker. "Mixed" has two types: its component menu follows.
  EnterBrand();
  // The picker lists the device section's devices, the current one selected.
  auto* picker = dynamic_cast<CMenuScreen*>(Ui().GetPicker());
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->GetItemCount(), 4);
  EXPECT_EQ(picker->GetSelected(), Ui().GetCurrentDevice(1));
  EXPECT_TRUE(picker->IsDropped());
  CStateButton* mixed = nullptr;
  for (int i = 0; i < picker->GetItemCount(); ++i) {
    if (picker->GetItem(i)->GetRecordOffset() == c.mixed) mixed = picker->GetItemButton(i);
  }
  ASSERT_NE(mixed, nullptr);
  ControllerRun::Centre(mixed, &x, &y);
  run.host.Tap(x, y);
  EXPECT_TRUE(W().IsComponentMenuShown());
  EXPECT_EQ(Ui().GetPicker(), nullptr);
}

// The device page's picker reports the device tapped; the wizard goes on to that device's page (the
// component menu of "Mixed", which has two types) and puts the picker away within the report; the
// component menu in turn reports the type tapped and is put away within that report, the wizard
// going on to step 1. Each menu and its pressed row outlive the report (the sanitizer build stops at
// a read after free otherwise) and are gone once the pen-down event is over.
TEST_F(Wizard, TheDevicePagePickerPutAwayWhileItReportsItsChoiceOutlivesItsCall) {
  EnterBrand();
  struct Row {
    const char* name;
    std::function<IMenuScreen*()> menu;
    const char* row;  // the row tapped
    int items;        // the menu's rows
    std::function<bool()> next;
  };
  const Row rows[] = {
      {"the device picker", [this] { return Ui().GetPicker(); }, "Mixed", 4,
       [this] { return W().IsComponentMenuShown() && Ui().GetPicker() == nullptr; }},
      {"the component menu", [this] { return W().GetComponentMenu(); }, "VCR", 1,
       [this] { return W().GetOpenStep() == 1 && W().GetComponentMenu() == nullptr; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* menu = dynamic_cast<CMenuScreen*>(row.menu());
    ASSERT_NE(menu, nullptr);
    int index = -1;
    for (int i = 0; i < menu->GetItemCount(); ++i) {
      if (TextOf(menu->GetItem(i)->GetName()) == row.row) index = i;
    }
    ASSERT_GE(index, 0);
    const uint32_t device = menu->GetItem(index)->GetRecordOffset();
    const PickerTap tap = TapPickerRow(run.host, *menu, index);
    EXPECT_TRUE(tap.reported);
    EXPECT_TRUE(tap.rowDuringEvent) << "the row is deleted while its own event runs";
    EXPECT_EQ(tap.items, row.items);
    EXPECT_EQ(tap.rowDevice, device);
    EXPECT_FALSE(tap.rowAfterEvent) << "the row is kept once the event is over";
    EXPECT_TRUE(row.next());
  }
  EXPECT_EQ(W().Database()->GetDeviceType(), 2) << "the type chosen: VCR";
}

// "Combo" refers to two types of the database.
class WizardTwoTypes : public Wizard {
 protected:
  void SetUp() override {
    combo_ = true;
    Wizard::SetUp();
  }
  // The whole top bar as the frame buffer shows it: the section's picture behind the tabs, the
  // device tab with the device's (or the chosen component's) name, the page counter and the clock.
  std::vector<uint32_t> TopBar() {
    const EmuBitmap& lcd = *run.host.FrameBuffer();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < CUserInterface::kTopBarHeight; ++y) {
      for (int x = 0; x < lcd.Width(); ++x) pixels.push_back(lcd.Pixel(x, y) & 0xFFFFFF);
    }
    return pixels;
  }
  // The bar's pixels that differ from `plain`, and the first of them, for a failure's message.
  static std::string Differences(const std::vector<uint32_t>& bar, const std::vector<uint32_t>& plain, int width) {
    if (bar.size() != plain.size()) return "sizes " + std::to_string(bar.size()) + " and " + std::to_string(plain.size());
    size_t count = 0, first = 0;
    for (size_t i = bar.size(); i-- > 0;) {
      if (bar[i] == plain[i]) continue;
      ++count;
      first = i;
    }
    if (count == 0) return "none";
    char text[120];
    std::snprintf(text, sizeof(text), "%zu pixels differ, the first at (%zu, %zu): %06x, plain %06x", count,
                  first % static_cast<size_t>(width), first / static_cast<size_t>(width), bar[first], plain[first]);
    return text;
  }
  // Taps the component menu's row that carries `type`.
  void TapComponent(const std::string& type) {
    auto* menu = dynamic_cast<CMenuScreen*>(W().GetComponentMenu());
    ASSERT_NE(menu, nullptr);
    int index = -1;
    for (int i = 0; i < menu->GetItemCount(); ++i) {
      if (TextOf(menu->GetItem(i)->GetName()) == type) index = i;
    }
    ASSERT_GE(index, 0) << type;
    ASSERT_TRUE(TapPickerRow(run.host, *menu, index).reported) << type;
  }
};

// The top bar's device tab shows the name of the component chosen while the wizard goes on; every
// way on from there draws it while that name still lives (the sanitizer build stops at a read after
// free otherwise), and once the wizard is left the whole top bar is the plain device view's again:
// the device tab, and the section's picture behind the tabs and the page counter (the wizard's
// pages leave the bar's plain white fill there).
TEST_F(WizardTwoTypes, TheChosenComponentsNameLivesUntilTheWizardIsLeft) {
  const struct {
    const char* name;
    const char* type;  // tapped in the component menu
    std::function<void()> onAndOut;
  } ways[] = {
      {"brand page Cancel", "VCR",
       [&] {
         Press(21);
         ASSERT_TRUE(W().IsBrandPageShown());
         Press(CUserInterface::kIdCancel);
       }},
      {"step 1 Back, the other type, Cancel", "VCR",
       [&] {
         Press(32);
         ASSERT_TRUE(W().IsComponentMenuShown());
         TapComponent("TV");
         ASSERT_TRUE(W().IsBrandPageShown()) << "step 1 only once";
         Press(CUserInterface::kIdCancel);
       }},
      {"step 9 Cancel", "TV",
       [&] {
         Press(21);
         Brand("Arvona");
         Press(28);
         ASSERT_EQ(W().GetOpenStep(), 9);
         Press(CUserInterface::kIdCancel);
       }},
      {"TRY, then Install", "TV",
       [&] {
         Press(21);
         Brand("Arvona");
         Press(28);
         ASSERT_EQ(W().GetOpenStep(), 9);
         Press(53);
         ASSERT_TRUE(W().IsTryPageShown());
         Press(31);
       }},
  };
  // The plain device view of Combo, before any wizard.
  Choose(c.combo);
  ASSERT_EQ(Ui().GetCurrentDevice(1), Device(c.combo));
  const std::vector<uint32_t> plain = TopBar();
  const int width = run.host.FrameBuffer()->Width();
  SaveScreen(run.host, "wizard_left_plain_view");
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    Choose(c.combo);
    ASSERT_EQ(Ui().GetCurrentDevice(1), Device(c.combo));
    EnterBrand();
    Choose(c.combo);
    ASSERT_TRUE(W().IsComponentMenuShown());
    ASSERT_EQ(dynamic_cast<CMenuScreen*>(W().GetComponentMenu())->GetItemCount(), 2);
    TapComponent(way.type);
    ASSERT_EQ(W().GetOpenStep(), 1);
    way.onAndOut();
    ASSERT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
    EXPECT_EQ(Ui().GetCodeDatabase(), nullptr);
    EXPECT_TRUE(TopBar() == plain) << "the top bar as in the plain device view: " << Differences(TopBar(), plain, width);
    SaveScreen(run.host, std::string("wizard_left_after_component_") + std::to_string(&way - ways));
  }
}

TEST_F(Wizard, BrandsWithOneAndTwelveSets) {
  ToBrandPage();
  Brand("Arvona");
  Press(28);
  EXPECT_EQ(W().GetOpenStep(), 9) << "one set: straight to step 9";
  EXPECT_EQ(W().GetOrigin(), CSetupWizard::kFromBrandList);
  EXPECT_EQ(W().PageLines()[2], "for Arvona") << "no position";
  EXPECT_EQ(W().Database()->GetCodeSetNumber(), 0x0101);
  SaveScreen(run.host, "wizard_step9");
  Press(54);
  ASSERT_TRUE(W().IsBrandPageShown()) << "back to the origin";

  Brand("Belmaro");
  Press(28);
  ASSERT_TRUE(W().IsCodeSetPageShown());
  SaveScreen(run.host, "wizard_code_set_page");
  EXPECT_EQ(W().PageLines()[0], "This brand has 12 RC code sets");
  ASSERT_EQ(W().GetBrandList()->GetCount(), 12);
  for (int i = 0; i < 12; ++i) {
    const std::string& row = *W().GetBrandList()->GetEntry(i);
    EXPECT_EQ(row.substr(row.rfind(' ') + 1), std::to_string(i + 1)) << row;
  }
  // More sets than rows: the arrows show; one tap on the down arrow brings set 5 into the last row.
  CStateButton* down = W().GetList()->GetDownArrow();
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(W().GetList()->GetRowCount(), 4u);
  int16_t x = 0;
  int16_t y = 0;
  ControllerRun::Centre(down, &x, &y);
  run.host.Tap(x, y);
  EXPECT_EQ(W().GetList()->GetFirstIndex(), 1u);
  ReleaseRow(3);
  EXPECT_EQ(W().GetSelectedPosition(), 5);
  Press(50);
  EXPECT_EQ(W().GetOpenStep(), 9);
  EXPECT_EQ(W().GetOrigin(), CSetupWizard::kFromCodeSetList);
  EXPECT_EQ(W().PageLines()[2], "for Belmaro - 5");
  EXPECT_EQ(W().Database()->GetCodeSetNumber(), 0x0113);
}

TEST_F(Wizard, TryAndInstallRewriteTheReferencesOfTheType) {
  ToBrandPage();
  Brand("Corvex");
  Press(28);
  ASSERT_TRUE(W().IsCodeSetPageShown());
  ReleaseRow(1);  // Corvex - 2: set 0x0101
  Press(50);
  ASSERT_EQ(W().GetOpenStep(), 9);
  Press(53);
  ASSERT_TRUE(W().IsTryPageShown());
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeTry);
  SaveScreen(run.host, "wizard_try_page");
  // The indicator is not the bare "ModeActive": "TRY" is written on it.
  {
    const EmuBitmap& lcd = *run.host.FrameBuffer();
    CBitmap active("ModeActive");
    int written = 0;
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 60; ++x) written += lcd.Pixel(89 + x, 28 + y) != active.GetHandle()->Pixel(x, y);
    }
    EXPECT_GT(written, 20) << "the indicator's text";
  }
  Press(30);
  EXPECT_TRUE(W().IsCodeSetPageShown()) << "Back returns to the origin";
  ReleaseRow(2);  // Corvex - 3: set 0x0102
  Press(50);
  Press(53);
  ASSERT_TRUE(W().IsTryPageShown());

  const size_t tones = run.host.Tones().size();
  Press(31);
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_EQ(Ui().GetCodeDatabase(), nullptr);
  EXPECT_GT(run.host.Tones().size(), tones) << "attention tone";
  CKVFStore& store = *Ui().GetStore();
  CRtDevice* tv = store.FindDevice(c.tv);
  EXPECT_FALSE(tv->NeedsProgramming());
  const uint32_t rebuilt = ReadBE32(store.GetImage() + c.button + 4);
  ASSERT_NE(rebuilt, c.list);
  std::unique_ptr<CActionList> actions(store.ReadActionList(rebuilt));
  std::vector<CIRCodeAction*> codes;
  for (ListPosition pos = actions->Actions().GetHeadPosition(); pos;) {
    codes.push_back(static_cast<CIRCodeAction*>(actions->Actions().GetNext(pos)));
  }
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_EQ(HexOf(codes[0]->GetCode(), codes[0]->GetCodeSize()), "80 00 00 00 00 02 00 00 00 01 01 02 00 01 00 00");
  EXPECT_EQ(HexOf(codes[1]->GetCode(), codes[1]->GetCodeSize()), "80 00 00 00 00 02 00 00 00 01 01 02 00 02 00 00");
  EXPECT_EQ(codes[1]->GetCodeSet(), 0x0102);
  EXPECT_EQ(HexOf(codes[2]->GetCode(), codes[2]->GetCodeSize()), "00 00 00 00 00 00 00 00") << "the set lacks key 9";
}

TEST_F(Wizard, TryPageSendsTheWizardsSet) {
  ToBrandPage();
  Brand("Corvex");
  Press(28);
  ReleaseRow(2);  // Corvex - 3: set 0x0102
  Press(50);
  Press(53);
  ASSERT_TRUE(W().IsTryPageShown());
  CStateButton* button = TvButton();
  ASSERT_NE(button, nullptr);
  const size_t sends = run.host.IrSends().size();
  button->SetSelected(true, true);
  run.host.Advance(3000);
  button->SetSelected(false, true);
  run.host.Advance(3000);
  ASSERT_GT(run.host.IrSends().size(), sends);
  const IrSendRecord& sent = run.host.IrSends()[sends];
  // The player hands the reference over in host order: 0x8000, 0, 2, 0, type 1, set 0x0102, key 1.
  EXPECT_EQ(HexOf(sent.code.data(), 16), "00 80 00 00 02 00 00 00 01 00 02 01 01 00 00 00")
      << "key 1 with the wizard's type and set";
}

// The mode indicator (60 x 25 at (89, 28)) as the LCD shows it.
std::vector<uint32_t> IndicatorPixels(FirmwareRun& run) {
  const EmuBitmap& lcd = *run.host.FrameBuffer();
  std::vector<uint32_t> pixels;
  for (int y = 28; y < 28 + 25; ++y) {
    for (int x = 89; x < 89 + 60; ++x) pixels.push_back(lcd.Pixel(x, y));
  }
  return pixels;
}

// The top bar (240 x 77) as the LCD shows it.
std::vector<uint32_t> TopBarPixels(FirmwareRun& run) {
  const EmuBitmap& lcd = *run.host.FrameBuffer();
  std::vector<uint32_t> pixels;
  for (int y = 0; y < CUserInterface::kTopBarHeight; ++y) {
    for (int x = 0; x < 240; ++x) pixels.push_back(lcd.Pixel(x, y));
  }
  return pixels;
}

// A list played in TRY ends its transmit animation with the first intro frame over the indicator:
// "TRY" is written on it again, and the rest of the top bar is as before the play; also when the
// press is held until the list has ended (the end and the release each stop the play).
TEST_F(Wizard, APlayInTryLeavesTheIndicatorAsItWas) {
  ToBrandPage();
  Brand("Corvex");
  Press(28);
  ReleaseRow(2);
  Press(50);
  Press(53);
  ASSERT_TRUE(W().IsTryPageShown());
  CStateButton* button = TvButton();
  ASSERT_NE(button, nullptr);
  const std::vector<uint32_t> before = IndicatorPixels(run);
  const std::vector<uint32_t> bar = TopBarPixels(run);
  struct Row {
    const char* name;
    bool heldPastTheEnd;  // else released after 100 ms
  };
  for (const Row row : {Row{"100 ms", false}, Row{"held until the list ended and 1 s more", true}}) {
    SCOPED_TRACE(row.name);
    button->SetSelected(true, true);
    ASSERT_TRUE(Ui().IsPlaying());
    run.host.Advance(100);
    EXPECT_TRUE(IndicatorPixels(run) != before) << "the animation runs over the indicator";
    if (row.heldPastTheEnd) {
      for (int i = 0; i < 100 && CActionList::IsPlaying(); ++i) run.host.Advance(100);
      ASSERT_FALSE(CActionList::IsPlaying()) << "the list ends while the press is held";
      run.host.Advance(1000);
      EXPECT_TRUE(TopBarPixels(run) == bar) << "the top bar as before the play, the press still held";
    }
    button->SetSelected(false, true);
    for (int i = 0; i < 100 && Ui().IsPlaying(); ++i) run.host.Advance(100);
    ASSERT_FALSE(Ui().IsPlaying());
    run.host.Advance(1000);
    EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeTry);
    EXPECT_TRUE(IndicatorPixels(run) == before) << "\"TRY\" as before the play";
    EXPECT_TRUE(TopBarPixels(run) == bar) << "the top bar as before the play";
    SaveScreen(run.host, row.heldPastTheEnd ? "wizard_try_after_held_play" : "wizard_try_after_play");
  }
}

TEST_F(Wizard, AutomaticSearchFromTheCodeSetPage) {
  ToBrandPage();
  Brand("ARVONATEK");  // three sets
  Press(28);
  ASSERT_TRUE(W().IsCodeSetPageShown());
  const size_t sends = run.host.IrSends().size();
  const uint64_t start = run.host.Now();
  Press(50);
  ASSERT_EQ(W().GetOpenStep(), 4);
  SaveScreen(run.host, "wizard_step4");
  const size_t tones = run.host.Tones().size();
  const uint64_t slept = run.host.SleptMs();
  Press(20);
  ASSERT_EQ(W().GetOpenStep(), 5);
  SaveScreen(run.host, "wizard_step5");
  EXPECT_EQ(run.host.SleptMs() - slept, 2000u) << "the pause before the first set";
  ASSERT_NE(W().GetProgressBar(), nullptr);
  EXPECT_TRUE(W().IsSearchRunning());
  EXPECT_EQ(run.host.IrSends().size(), sends + 1);
  EXPECT_TRUE(run.host.IrSends().back().swap);
  // The brand's first set (0x0103) with the first test key it holds, in host order.
  EXPECT_EQ(HexOf(run.host.IrSends().back().code.data(), 12), "00 80 00 00 02 00 00 00 01 00 03 01");
  EXPECT_EQ(run.host.IrSends().back().code.size(), 16u);

  run.host.Advance(14999);
  EXPECT_TRUE(W().IsSearchRunning()) << "five periods per set";
  run.host.Advance(1);
  EXPECT_FALSE(W().IsSearchRunning());
  EXPECT_TRUE(W().IsCodeSetPageShown()) << "the code-set page returns";
  EXPECT_EQ(run.host.IrSends().size(), sends + 6) << "two test keys per set";
  EXPECT_GT(run.host.Tones().size(), tones);
  EXPECT_GE(run.host.IrStops(), 6);
  (void)start;
}

// The automatic search animates the transmit icon over the mode tab at each code it sends; the
// repeat timer's end between two codes leaves the animation's frame, with no "BRAND" drawn over it.
TEST_F(Wizard, TheSearchsAnimationStaysOverTheIndicator) {
  // BRAND chosen on the mode menu, as a user does: the indicator shows "BRAND".
  auto tap = [&](CWidget* widget) {
    ASSERT_NE(widget, nullptr);
    int16_t x = 0, y = 0;
    ControllerRun::Centre(widget, &x, &y);
    run.host.Tap(x, y);
  };
  auto* navigation = dynamic_cast<CNavigationScreen*>(Ui().GetNavigationScreen());
  ASSERT_NE(navigation, nullptr);
  tap(navigation->GetButton(CNavigationScreen::kTopBar, CNavigationScreen::kGroupMode));
  auto* modeMenu = dynamic_cast<CModeMenu*>(Ui().GetModeMenu());
  ASSERT_NE(modeMenu, nullptr);
  tap(modeMenu->GetModeButton(BuildTraits::kModeBrand));
  ASSERT_EQ(Ui().GetMode(), BuildTraits::kModeBrand);
  Choose(c.tv);
  ASSERT_EQ(W().GetOpenStep(), 1);
  Press(21);
  ASSERT_TRUE(W().IsBrandPageShown());
  Brand("ARVONATEK");  // three sets
  Press(28);
  Press(50);
  ASSERT_EQ(W().GetOpenStep(), 4);
  const std::vector<uint32_t> brand = IndicatorPixels(run);
  Press(20);
  ASSERT_TRUE(W().IsSearchRunning());
  const std::vector<uint32_t> frame = IndicatorPixels(run);
  EXPECT_TRUE(frame != brand) << "the first intro frame lies over \"BRAND\"";
  // Every 100 ms through the first set's five periods: the animation's frames, never "BRAND".
  for (int tick = 1; tick <= 50 && W().IsSearchRunning(); ++tick) {
    run.host.Advance(100);
    ASSERT_TRUE(IndicatorPixels(run) != brand) << "\"BRAND\" drawn over the animation at " << tick * 100 << " ms";
  }
  SaveScreen(run.host, "wizard_search_animation");
}

TEST_F(Wizard, SearchStopsOnOkAndResumesAtTheSamePosition) {
  ToBrandPage();
  Press(28);  // "Search" from the brand page: every set of the type
  ASSERT_EQ(W().GetOpenStep(), 4);
  Press(20);
  ASSERT_TRUE(W().IsSearchRunning());
  EXPECT_EQ(W().Database()->GetBrand(), 0) << "the brand cleared: all sets of the type";
  EXPECT_EQ(W().GetProgressBar() != nullptr, true);
  run.host.Advance(5000 * 2 + 1000);
  EXPECT_EQ(W().GetSearchPosition(), 3);
  const uint16_t tried = W().Database()->GetCodeSetNumber();
  const int stops = run.host.IrStops();
  Press(24);
  EXPECT_FALSE(W().IsSearchRunning());
  EXPECT_GT(run.host.IrStops(), stops);
  ASSERT_EQ(W().GetOpenStep(), 9);
  EXPECT_EQ(W().GetOrigin(), CSetupWizard::kFromSearch);
  EXPECT_EQ(W().PageLines()[2], "") << "no brand: the line is empty";
  EXPECT_EQ(W().Database()->GetCodeSetNumber(), tried);
  const size_t timers = run.host.ArmedTimers();
  run.host.Advance(5000);
  EXPECT_EQ(W().GetOpenStep(), 9) << "nothing steps while stopped";

  Press(54);
  ASSERT_EQ(W().GetOpenStep(), 6);
  SaveScreen(run.host, "wizard_step6");
  const uint64_t slept = run.host.SleptMs();
  Press(22);
  EXPECT_TRUE(W().IsSearchRunning());
  EXPECT_EQ(W().GetSearchPosition(), 3);
  EXPECT_EQ(run.host.SleptMs(), slept) << "no pause on resuming";
  EXPECT_EQ(W().GetProgressBar()->GetCurrent(), 2u);
  (void)timers;

  // Running out from the brand page ends with step 7.
  run.host.Advance(5000 * 20);
  ASSERT_EQ(W().GetOpenStep(), 7);
  SaveScreen(run.host, "wizard_step7");
  Press(CUserInterface::kIdCancel);
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
}

TEST_F(Wizard, AnExhaustedBatteryEndsTheSearchAndLeavesTheWizard) {
  ToBrandPage();
  Press(28);
  Press(20);
  ASSERT_TRUE(W().IsSearchRunning());
  Ui().SetBatteryLevel(0);
  ASSERT_TRUE(Ui().IsBatteryLow());
  EXPECT_FALSE(W().IsSearchRunning()) << "no send left running";
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_EQ(Ui().GetSearchTimer(), nullptr);
  const size_t sends = run.host.IrSends().size();
  run.host.Advance(10000);
  EXPECT_EQ(run.host.IrSends().size(), sends);
}

TEST_F(Wizard, NoWayOutLeavesASendRunning) {
  // A mode change under the search (the low-memory switch to USE) and a reload.
  ToBrandPage();
  Press(28);
  Press(20);
  ASSERT_TRUE(W().IsSearchRunning());
  CFirmwareEvent::Send(new CLowMemoryEvent(), &Ui());
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
  const size_t sends = run.host.IrSends().size();
  run.host.Advance(10000);
  EXPECT_EQ(run.host.IrSends().size(), sends);
  EXPECT_EQ(Ui().GetSearchTimer(), nullptr);

  run.NewFile(BuildConfig(c, combo_));
  run.System().LoadConfiguration(true);
  EnterBrand();
  Choose(c.tv);
  Press(21);
  Press(28);
  Press(20);
  ASSERT_TRUE(W().IsSearchRunning());
  const int stops = run.host.IrStops();
  run.NewFile(BuildConfig(c, combo_));
  run.System().LoadConfiguration(true);
  EXPECT_GT(run.host.IrStops(), stops) << "the reload stops the code being sent";
  const size_t after = run.host.IrSends().size();
  run.host.Advance(10000);
  EXPECT_EQ(run.host.IrSends().size(), after);
}

TEST_F(Wizard, AnExhaustedBatteryLeavesTheWizardFromEveryStep) {
  struct Case {
    int step;
    std::function<void()> reach;
  };
  const std::vector<Case> cases = {
      {1, [&] { EnterBrand(); Choose(c.tv); }},
      {2, [&] { EnterBrand(); Choose(c.plain); }},
      {4, [&] { ToBrandPage(); Press(28); }},
      {9, [&] { ToBrandPage(); Brand("Arvona"); Press(28); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.step);
    k.reach();
    ASSERT_EQ(W().GetOpenStep(), k.step);
    const size_t sends = run.host.IrSends().size();
    Ui().SetBatteryLevel(0);
    ASSERT_TRUE(Ui().IsBatteryLow());
    EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
    EXPECT_EQ(Ui().GetCodeDatabase(), nullptr);
    EXPECT_FALSE(W().IsSearchRunning());
    EXPECT_FALSE(Ui().IsBoxOpen());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(W().GetPageButton(i), nullptr) << i;
    run.host.Advance(5000);
    EXPECT_EQ(run.host.IrSends().size(), sends);
    Ui().SetBatteryLevel(101);  // on the charger again
    ASSERT_FALSE(Ui().IsBatteryLow());
  }
}

TEST_F(Wizard, EachAnswerLeadsToItsPage) {
  enum Next { kLeave, kDeviceMenu, kBrandPage, kCodeSetPage, kStep };
  struct Case {
    const char* name;
    std::function<void()> reach;
    uint32_t button;
    Next next;
    int step;  // for kStep
  };
  auto search = [&](bool fromCodeSets) {
    ToBrandPage();
    if (fromCodeSets) {
      Brand("ARVONATEK");
      Press(28);
    }
    Press(fromCodeSets ? 50 : 28);
    Press(20);
  };
  const std::vector<Case> cases = {
      {"step 1 Cancel", [&] { EnterBrand(); Choose(c.tv); }, CUserInterface::kIdCancel, kLeave, 0},
      {"step 1 Back, one type", [&] { EnterBrand(); Choose(c.tv); }, 32, kDeviceMenu, 0},
      {"step 2 No", [&] { EnterBrand(); Choose(c.plain); }, CUserInterface::kIdCancel, kLeave, 0},
      {"step 4 Cancel", [&] { ToBrandPage(); Press(28); }, CUserInterface::kIdCancel, kLeave, 0},
      {"step 4 Back from the brand page", [&] { ToBrandPage(); Press(28); }, 21, kBrandPage, 0},
      {"step 4 Back from the code-set page", [&] { ToBrandPage(); Brand("Corvex"); Press(28); Press(50); }, 21,
       kCodeSetPage, 0},
      {"step 6 No", [&] { search(true); Press(24); Press(54); }, 21, kCodeSetPage, 0},
      {"step 7 OK", [&] { search(false); run.host.Advance(5000 * 20); }, CUserInterface::kIdCancel, kLeave, 0},
      {"step 9 Cancel", [&] { ToBrandPage(); Brand("Arvona"); Press(28); }, CUserInterface::kIdCancel, kLeave, 0},
      {"step 9 Back after a search", [&] { search(true); Press(24); }, 54, kStep, 6},
      {"code-set page Cancel", [&] { ToBrandPage(); Brand("Corvex"); Press(28); }, 51, kLeave, 0},
      {"code-set page Back", [&] { ToBrandPage(); Brand("Corvex"); Press(28); }, 49, kBrandPage, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    k.reach();
    Press(k.button);
    switch (k.next) {
      case kLeave:
        EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
        break;
      case kDeviceMenu:
        EXPECT_TRUE(W().IsDeviceMenuShown());
        break;
      case kBrandPage:
        EXPECT_TRUE(W().IsBrandPageShown());
        break;
      case kCodeSetPage:
        EXPECT_TRUE(W().IsCodeSetPageShown());
        break;
      case kStep:
        EXPECT_EQ(W().GetOpenStep(), k.step);
        break;
    }
    EXPECT_FALSE(W().IsSearchRunning());
    // Out of the wizard for the next case.
    if (Ui().GetMode() != BuildTraits::kModeUse) Send(new CModeEvent(BuildTraits::kModeUse));
    ASSERT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
    ASSERT_FALSE(Ui().IsBoxOpen());
  }
}

TEST_F(Wizard, Step8OfferForAChangedDevice) {
  CRtDevice* tv = Device(c.tv);
  tv->SetModified(true);
  W().OfferBrandSetup(tv);
  ASSERT_EQ(W().GetOpenStep(), 8);
  EXPECT_FALSE(tv->NeedsProgramming());
  SaveScreen(run.host, "wizard_step8");
  Press(52);
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeBrand);
  EXPECT_EQ(W().GetOpenStep(), 1) << "the device step for the TV";

  // The home group is never offered.
  Press(CUserInterface::kIdCancel);
  CRtDevice* home = Ui().GetCurrentDevice(0);
  ASSERT_NE(home, nullptr);
  home->SetModified(true);
  W().OfferBrandSetup(home);
  EXPECT_EQ(W().GetOpenStep(), 0);
  EXPECT_TRUE(home->NeedsProgramming());
}

TEST(WizardModeBar, EachModeValueHasItsLabel) {
  const std::pair<int, const char*> cases[] = {{0, "USE"},  {1, "LEARN"}, {2, ""},     {3, "LABEL"}, {4, "ADD"},
                                               {5, "DEL"},  {6, "MOVE"},  {7, "BRAND"}, {8, ""},      {9, "SETUP"},
                                               {10, ""},    {-1, ""}};
  for (const auto& [mode, label] : cases) EXPECT_STREQ(WizardModeBarLabel(mode), label) << mode;
}

}  // namespace
}  // namespace kestro::test
