// The grey build's setup wizard, headless on the grey System with a generated short-layout code
// database: a small controller routes the wizard's buttons, answers, list events and timer 4 the
// way the grey controller does, and is the System's user interface (the store asks it for the code
// database while Install rewrites the references and while TRY plays).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codedb_gen.h"
#include "firmware/support/png_writer.h"
#include "kestro/codedb/brand_list.h"
#include "kestro/common/bytes.h"
#include "kestro/emugrey/grey_setup_wizard.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/progress_bar.h"
#include "kestro/firmware/widgets/scroll_list.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/model/binary_stream.h"
#include "kestro/model/dov_action.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/model/kvf_codec.h"
#include "kestro/model/kvf_data.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "runtime/runtime_support.h"
#include "sample_db.h"
#include "screens/wizard_driver.h"
#include "system/system_support.h"

namespace kestro::test {
namespace {

using namespace kestro::firmware;

std::string Text(const CTextString* text) {
  const char* chars = text ? text->GetNarrowText() : nullptr;
  return chars ? std::string(chars, static_cast<size_t>(text->GetLength())) : std::string();
}

// A menu that keeps what it is asked.
class RecordingMenu : public IMenuScreen {
 public:
  void SetListener(CEventHandler* l) override { listener = l; }
  void AddDevice(CRtDevice* device) override { devices.push_back(device); }
  void SelectDevice(CRtDevice*) override {}
  void Open() override { open = true; }
  void Show() override {}
  void Close() override { open = false; }
  bool IsOpen() override { return open; }
  bool IsDropped() override { return false; }
  void ShowList() override {}
  bool TakeKey(CFirmwareEvent*) override { return false; }
  void Touch() override {}
  bool CanMoveUp() override { return false; }
  bool CanMoveDown() override { return false; }

  CEventHandler* listener = nullptr;
  std::vector<CRtDevice*> devices;
  bool open = false;
};

// The System's user interface for these tests and the wizard's host. Like the grey controller it
// makes the wizard on entering BRAND, ends it on any mode other than BRAND and TRY, and deletes it
// only after the call that left returns.
class WizardController : public IUserInterface, public IWizardHost {
 public:
  WizardController(CWidget* root, CKVFStore* store, std::string dataFolder)
      : m_root(root), m_store(store), m_dataFolder(std::move(dataFolder)) {}
  // The texts of a box still open are the wizard's until FreeBoxWidgets.
  ~WizardController() override { wizard.reset(); }

  // --- IUserInterface ---
  bool HandleEvent(CFirmwareEvent* event) override {
    Route(event);
    if (wizard && wizard->HasLeft()) wizard.reset();
    return true;
  }
  void CreateScreens() override {}
  void CreateSetupScreen() override {}
  void SetLastShown(CRtDevice*, uint32_t) override {}
  void AddDevice(CRtDevice*) override {}
  void ShowMessageBox(CDeviceFont*, int, int16_t, CTextString**, const int16_t*, CTextString*, CEventHandler*,
                      int16_t, int16_t, int16_t, int16_t) override {}
  void SetBatteryLevel(int) override {}
  bool IsBatteryLow() override { return false; }
  void ResetToUseMode() override {
    ++idleResets;
    SetMode(BuildTraits::kModeUse);
  }
  bool IsWizardMode() override { return mode == BuildTraits::kModeBrand || mode == BuildTraits::kModeTry; }
  void UpdateClock() override {}
  void UpdatePageButtons() override {}
  CEventHandler* GetNavigationScreen() override { return this; }
  void ShowSoftKeyPressed(int, bool) override {}
  void RedrawModeIndicator() override {}
  uint32_t GetCurrentDeviceRecord() override { return 0; }
  void AnimateIRIcon(int start) override { animations.push_back(start); }
  bool CanSendDatabaseCode(uint8_t key, uint8_t deviceType) override {
    IRuntimeCodeDatabase* database = GetCodeDatabase();
    return database && database->GetDeviceType() == deviceType && wizard->CanSendKey(key);
  }
  int GetMode() override { return mode; }
  IRuntimeCodeDatabase* GetCodeDatabase() override { return wizard ? wizard->GetCodeDatabase() : nullptr; }
  void SetKeyLabel(int, const CTextString*, CDeviceFont*, CEventHandler*, uint32_t) override {}

  // --- IWizardHost ---
  CWidget* GetRoot() override { return m_root; }
  CEventHandler* EventTarget() override { return this; }
  void SetMode(int newMode) override {
    mode = newMode;
    if (newMode == BuildTraits::kModeBrand && !wizard) {
      wizard = std::make_unique<CGreySetupWizard>(*this, m_dataFolder);
      wizard->ShowBrandDeviceMenu();
    } else if (newMode != BuildTraits::kModeBrand && newMode != BuildTraits::kModeTry && wizard) {
      wizard->LeaveBrandMode();
    }
  }
  IModeMenu* GetModeMenu() override { return nullptr; }
  int GetSection() override { return 1; }
  CRtDevice* GetCurrentDevice(int) override { return nullptr; }
  IMenuScreen* GetMenuScreen(int) override { return &deviceMenu; }
  IMenuScreen* CreateComponentMenu() override { return new RecordingMenu; }
  CKVFStore* GetStore() override { return m_store; }
  bool IsLowMemory() override { return false; }
  void DeleteCodeDatabase() override {
    if (wizard) wizard->DropCodeDatabase();
  }
  CRtDevice* GetWizardDevice() override { return m_wizardDevice; }
  void SetWizardDevice(CRtDevice* device) override { m_wizardDevice = device; }
  void SetWizardActive(bool) override {}
  void SetWizardDeviceMenuOpen(bool) override {}
  void SetBrandSearchOpen(bool open) override {
    brandSearchOpen = open;
    if (wizard) wizard->SetBrandSearchOpen(open);
  }
  uint32_t GetLastOwnButton() override { return lastButton; }
  void SetLastOwnButton(uint32_t id) override { lastButton = id; }
  bool IsBoxOpen() override { return boxOpen; }
  void OpenWizardBox(CDeviceFont*, int lineCount, int16_t, CTextString** lines, const int16_t*, bool, int16_t,
                     int16_t, int16_t) override {
    boxOpen = true;
    boxLines.clear();
    for (int i = 0; i < lineCount; ++i) {
      boxTexts.push_back(lines[i]);
      boxLines.push_back(Text(lines[i]));
    }
  }
  void CloseMessageBox(uint8_t answer) override {
    if (!boxOpen) return;
    boxOpen = false;
    if (wizard && wizard->IsWizardBoxOpen()) wizard->OnWizardAnswer(answer);
  }
  // The box's line texts are the controller's once the box is open.
  void FreeBoxWidgets(int texts, int) override { FreeTexts(texts); }
  CFrameWidget* GetBoxLine(int) override { return nullptr; }
  void ShowPanel(CRtDevice* device, uint32_t, bool) override { shownPanels.push_back(device); }
  void RebuildDevicePanels(CRtDevice*) override {}
  void ShowClock(bool) override {}
  void ShowBatteryIcon(bool) override {}
  void SaveWizardKeyLabels() override { ++labelSaves; }
  void HidePagingLabels() override {}
  void ClearKeyLabel(int) override {}
  void CreateStatusFrame() override {}
  void DeleteStatusFrame() override {}
  CFrameWidget* GetStatusFrame() override { return nullptr; }
  void DrawModeTab(int section, int greyed, int flag) override {
    tabs.push_back(std::to_string(section) + std::to_string(greyed) + std::to_string(flag));
  }
  void ShowModeButton(bool show) override { modeButton.push_back(show); }
  CTimer* GetSearchTimer() override { return m_searchTimer.get(); }
  void SetSearchTimer(CTimer* timer) override { m_searchTimer.reset(timer); }

  int mode = BuildTraits::kModeUse;
  std::unique_ptr<CGreySetupWizard> wizard;
  RecordingMenu deviceMenu;
  uint32_t lastButton = 0;
  bool boxOpen = false;
  bool brandSearchOpen = false;
  std::vector<CTextString*> boxTexts;
  std::vector<std::string> boxLines;
  std::vector<CRtDevice*> shownPanels;
  std::vector<std::string> tabs;
  std::vector<bool> modeButton;
  std::vector<int> animations;
  int labelSaves = 0;
  int idleResets = 0;

 private:
  void FreeTexts(int count) {
    const auto n = static_cast<size_t>(std::min<int>(count, static_cast<int>(boxTexts.size())));
    for (size_t i = 0; i < n; ++i) delete boxTexts[i];
    boxTexts.erase(boxTexts.begin(), boxTexts.begin() + static_cast<std::ptrdiff_t>(n));
  }

  // The grey controller's routing to the wizard.
  void Route(CFirmwareEvent* event) {
    const uint8_t kind = event->GetKind();
    if (kind == BuildTraits::kKindButton) {
      auto* buttonEvent = static_cast<CButtonEvent*>(event);
      auto* button = static_cast<CStateButton*>(buttonEvent->GetSender());
      const uint32_t id = button ? button->GetTag() : 0;
      lastButton = id;
      if (buttonEvent->GetValue() == 0 || !wizard) return;
      const bool answer = (id >= 4 && id <= 7) || (id >= 20 && id <= 23) || id == 25 || id == 26 || id == 32 ||
                          (id >= 52 && id <= 54);
      const bool action = (id >= 28 && id <= 31) || (id >= 49 && id <= 51);
      if (id == kIdCancel && brandSearchOpen) {
        wizard->OnWizardButton(id);
      } else if (answer) {
        CloseMessageBox(static_cast<uint8_t>(id - 4));
      } else if (id == 24 || action) {
        // The search's OK goes to the wizard alone: it closes the search page itself.
        wizard->OnWizardButton(id);
      }
    } else if (kind == BuildTraits::kKindListPressed || kind == BuildTraits::kKindListReleased) {
      if (wizard) wizard->OnWizardListEvent(static_cast<CListEvent*>(event));
      if (kind == BuildTraits::kKindListReleased) lastButton = kIdWizardDone;
    } else if (kind == BuildTraits::kKindTimer && static_cast<CTimerEvent*>(event)->GetTimerId() == kSearchTimer) {
      if (m_searchTimer && wizard) wizard->AutoSearchStep();
    }
  }

  CWidget* m_root;
  CKVFStore* m_store;
  std::string m_dataFolder;
  CRtDevice* m_wizardDevice = nullptr;
  std::unique_ptr<CTimer> m_searchTimer;
};

class WizardScreens : public CStubScreens {
 public:
  IUserInterface* CreateUserInterface(CWidget* root, CKVFStore* store) override {
    controller = nullptr;
    ui = new WizardController(root, store, dataFolder);
    return ui;
  }
  std::string dataFolder;
  WizardController* ui = nullptr;
};

// "TV" refers to database type 1 (keys 1 and 2 on its panel's button, key 9 that no set holds),
// "Plain" to no type.
struct Config {
  uint32_t tv = 0, plain = 0, button = 0, list = 0;
};

std::vector<uint8_t> BuildConfig(Config& c) {
  ImageBuilder b;
  auto device = [&b](const std::string& name, uint32_t panel) {
    ImageBuilder::Device d;
    d.name = b.Text(name);
    d.firstPanel = panel;
    return d;
  };
  b.Chain(0, b.AddDevice(device("Home", 0)));
  const uint32_t key1 = b.IRCode("UDB", {0x8000, 0, 2, 0, 1, 0x0101, 1, 0}, 1, 1, 1, 0x0101);
  const uint32_t key2 = b.IRCode("UDB", {0x8000, 0, 2, 0, 1, 0x0101, 2, 0}, 1, 2, 1, 0x0101);
  const uint32_t key9 = b.IRCode("UDB", {0x8000, 0, 2, 0, 1, 0x0101, 9, 0}, 1, 9, 1, 0x0101);
  c.list = b.List({{1, 0, key1}, {1, 0, key2}, {1, 0, key9}});
  c.button = b.Button(60, 40, c.list, 0);
  const uint32_t panel = b.Panel(b.Text("p"), false, {{0, 0, b.Frame(100, 100, 0, 0, {{10, 10, c.button, 1}}), 0}});
  c.tv = b.AddDevice(device("TV", panel));
  b.Chain(1, c.tv);
  c.plain = b.AddDevice(device("Plain", 0));
  b.Chain(1, c.plain);
  return b.Finish();
}

// The IR codes of a device's buttons as the editor reads the file (format 0x60001): the first 16
// bytes of each, in list order.
void CollectCodes(const kestro::CDovFrame* frame, std::vector<std::string>* codes) {
  for (int slot = 0; slot < kestro::CDovFrame::kMaxChildren; ++slot) {
    const kestro::CDovItem* item = frame->GetChild(slot);
    if (!item) continue;
    if (item->GetKind() == kestro::kItemFrame) {
      CollectCodes(static_cast<const kestro::CDovFrame*>(item), codes);
    } else if (item->GetKind() == kestro::kItemButton) {
      const kestro::CDovActionList* list = static_cast<const kestro::CDovButton*>(item)->GetActionList();
      if (!list) continue;
      for (const kestro::CDovAction* action : list->Actions()) {
        if (action->GetKind() != kestro::ActionKind::IRCode) continue;
        const auto* code = static_cast<const kestro::CDovIRCode*>(action);
        codes->push_back(HexOf(code->GetCode(), std::min<size_t>(code->GetSize(), 16)));
      }
    }
  }
}

std::vector<std::string> EditorCodes(const std::vector<uint8_t>& file, const std::string& device) {
  kestro::CKVFData data;
  kestro::CMemoryStream stream(file.data(), file.size());
  std::unique_ptr<kestro::CKVFCodec> codec = kestro::CKVFCodec::Create(0x60001, data);
  std::vector<std::string> codes;
  if (!codec || codec->Read(stream) != 0) {
    codes.push_back("unreadable");
    return codes;
  }
  data.ResetSection(1);
  while (kestro::CDovDevice* group = data.GetNextGroup(1)) {
    if (group->GetName() != device) continue;
    for (const kestro::CDovPanel* panel : group->Panels()) CollectCodes(panel, &codes);
  }
  data.DeleteGroups();
  return codes;
}

std::string SavePicture(TestHost& host, const std::string& name) {
  const std::string folder = std::string(KESTRO_BINARY_DIR) + "/tests/emugrey/pictures";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + name + ".png";
  if (!host.FrameBuffer() || !WritePng(*host.FrameBuffer(), path, 2)) return std::string();
  return path;
}

class GreyWizard : public ::testing::Test, public WizardSteps<GreyWizard> {
  friend class WizardSteps<GreyWizard>;

 protected:
  void SetUp() override {
    screens.dataFolder = run.dir.path();
    WriteFileBytes(run.dir.File("wqx_int.hex"),
                   codedb::gen::BuildDatabase(codedb::gen::SampleDatabase(), codedb::gen::BuildOptions::Short(true)).bytes);
    SetFirmwareScreens(&screens);
    run.WriteConfig(BuildConfig(c));
    run.StoreSettings(SettingsBlock(240, 240));
    run.Start();
    run.FinishSplash();
    ASSERT_NE(screens.ui, nullptr);
  }

  WizardController& Ui() { return *screens.ui; }
  CSetupWizard& W() { return Ui().wizard->Wizard(); }
  codedb::CCodeDatabase* Db() { return W().Database(); }
  CKVFStore& Store() { return *Ui().GetStore(); }

  void Send(CFirmwareEvent* event) { CFirmwareEvent::Send(event, &Ui()); }
  void EnterBrand() {
    Ui().SetMode(BuildTraits::kModeBrand);
    ASSERT_TRUE(Ui().wizard);
  }
  // A device chosen in the device menu: the menu's box closes, then the device step.
  void Choose(uint32_t record) {
    Ui().lastButton = IWizardHost::kIdChosenDevice;
    Ui().CloseMessageBox(0);
    Ui().wizard->OnWizardDeviceChosen(Store().FindDevice(record));
  }
  // The brand's code-set page (a brand with several sets).
  void ToCodeSetPage(const std::string& brand) {
    ToBrandPage();
    Brand(brand);
    Press(28);
    ASSERT_TRUE(W().IsCodeSetPageShown());
  }
  // A button shows the images of the normal look ("Button2b2", "Button2b3", as a normal button
  // of the page does) or the two swapped.
  static bool NormalImages(CStateButton* button, CStateButton* normal) {
    return button->GetImage(0) == normal->GetImage(0) && button->GetImage(1) == normal->GetImage(1);
  }
  static bool SwappedImages(CStateButton* button, CStateButton* normal) {
    return button->GetImage(0) == normal->GetImage(1) && button->GetImage(1) == normal->GetImage(0) &&
           button->GetImage(0) != button->GetImage(1);
  }
  // The columns of the mode bar's label: where the screen differs from the bare bar image.
  int LabelWidth(const char* image, int16_t x, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    const EmuBitmap before = *run.host.FrameBuffer();
    CBitmap bare(image);
    LcdBlit(x, 39, &bare, left, top, right, bottom);
    const EmuBitmap& after = *run.host.FrameBuffer();
    int first = 1000, last = -1;
    for (int px = 90; px <= 149; ++px) {
      for (int py = 39; py <= 62; ++py) {
        if (before.Pixel(px, py) != after.Pixel(px, py)) {
          first = std::min(first, px);
          last = std::max(last, px);
        }
      }
    }
    return last < 0 ? 0 : last - first + 1;
  }
  std::vector<DrawRecord> Copies(const std::string& image, size_t from) {
    std::vector<DrawRecord> out;
    for (size_t i = from; i < run.host.DrawLog().size(); ++i) {
      if (run.host.DrawLog()[i].image == image) out.push_back(run.host.DrawLog()[i]);
    }
    return out;
  }
  // The controller's offer: the mark cleared, the device remembered, step 8.
  void Offer(CRtDevice* device) {
    device->SetModified(false);
    Ui().SetWizardDevice(device);
    Ui().wizard->RunWizardStep(8);
  }
  size_t Attention() const { return run.host.Tones().size(); }

  Config c;
  FirmwareRun run;
  WizardScreens screens;
};

// Step 1's row ends with "Next" in the highlighted look: the dark image with white text, and while
// pressed the light image with black text; the brand page's third button switches between
// "Search" (normal look) and "Next" (highlighted) by the list events 50 and 51, told apart by the
// unselected text value 3.
TEST_F(GreyWizard, StepOneAndBrandPageButtonLooks) {
  EnterBrand();
  EXPECT_TRUE(W().IsDeviceMenuShown());
  EXPECT_TRUE(Ui().deviceMenu.open);
  EXPECT_EQ(Ui().boxLines, (std::vector<std::string>{"Select device", "to change its", "brand"}));
  Ui().tabs.clear();
  Choose(c.tv);
  ASSERT_EQ(W().GetOpenStep(), 1);
  SavePicture(run.host, "grey_wizard_step1");
  EXPECT_EQ(Ui().tabs, (std::vector<std::string>{"100", "110", "100", "200", "210", "000", "010"}));
  EXPECT_FALSE(Ui().modeButton.back()) << "the mode button is hidden in a step";
  CStateButton* next = W().GetPageButton(2);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Text(next->GetText(0)), "Next");
  EXPECT_EQ(next->GetTag(), 21u);
  EXPECT_EQ(next->GetX(), 160);
  EXPECT_EQ(next->GetY(), 250);
  CStateButton* back = W().GetPageButton(1);
  EXPECT_TRUE(SwappedImages(next, back)) << "dark while up, light while pressed";
  EXPECT_EQ(next->GetColor(0, 3), 3);
  EXPECT_EQ(next->GetColor(1, 3), 0);
  EXPECT_EQ(back->GetTag(), 32u);
  EXPECT_EQ(back->GetColor(0, 3), 0);
  EXPECT_EQ(back->GetColor(1, 3), 3);

  Press(21);
  ASSERT_TRUE(W().IsBrandPageShown());
  SavePicture(run.host, "grey_wizard_brand_page");
  CFrameWidget* frame = W().GetPageFrame();
  ASSERT_NE(frame, nullptr) << "the brand page has its own frame";
  EXPECT_EQ(frame->GetWidth(), 240);
  EXPECT_EQ(frame->GetHeight(), 300);
  EXPECT_TRUE(Ui().brandSearchOpen);
  EXPECT_EQ(Db()->GetListState(), codedb::CCodeDatabase::kListBrands);
  ASSERT_EQ(W().GetBrandList()->GetCount(), 4);
  EXPECT_EQ(ThirdText(), "Search");
  EXPECT_TRUE(NormalImages(W().GetPageButton(2), W().GetPageButton(0)));

  ReleaseRow(1);
  EXPECT_EQ(ThirdText(), "Next");
  EXPECT_TRUE(SwappedImages(W().GetPageButton(2), W().GetPageButton(0)));
  EXPECT_EQ(W().GetPageButton(2)->GetColor(0, 3), 3);
  EXPECT_EQ(Ui().lastButton, IWizardHost::kIdWizardDone);
  ReleaseRow(1);
  EXPECT_EQ(ThirdText(), "Search") << "the selected row released again";
  EXPECT_EQ(W().GetPageButton(2)->GetColor(0, 3), 0);

  // Back: the page frame goes, the tabs and the mode bar are drawn again, the device menu returns.
  Ui().tabs.clear();
  Press(29);
  EXPECT_EQ(W().GetPageFrame(), nullptr);
  EXPECT_FALSE(Ui().brandSearchOpen);
  EXPECT_EQ(Ui().tabs.size(), 7u + 2u) << "the step tabs, then the device menu's greyed tabs";
  EXPECT_TRUE(W().IsDeviceMenuShown());
}

// The whole way: device, brand (list events 50 and 51), code set, TRY, Install. The list kind
// comes from the code database's list state; Install has the store rewrite the type's references
// and sounds the attention tone.
TEST_F(GreyWizard, BrandCodeSetTryAndInstall) {
  ToCodeSetPage("Corvex");
  EXPECT_EQ(Db()->GetListState(), codedb::CCodeDatabase::kListCodeSets);
  EXPECT_EQ(W().PageLines()[0], "This brand has 4 RC code sets");
  EXPECT_NE(W().GetPageFrame(), nullptr) << "a new frame for the code-set page";
  SavePicture(run.host, "grey_wizard_code_sets");
  ReleaseRow(2);  // Corvex - 3: set 0x0102
  Press(50);
  ASSERT_EQ(W().GetOpenStep(), 9);
  EXPECT_EQ(W().GetPageFrame(), nullptr);
  EXPECT_EQ(Db()->GetCodeSetNumber(), 0x0102);

  const size_t draws = run.host.DrawLog().size();
  Press(53);
  ASSERT_TRUE(W().IsTryPageShown());
  SavePicture(run.host, "grey_wizard_try_page");
  EXPECT_EQ(Ui().GetMode(), 9);
  CStateButton* back = W().GetPageButton(0);
  CStateButton* install = W().GetPageButton(1);
  ASSERT_NE(install, nullptr);
  EXPECT_EQ(back->GetTag(), 30u);
  EXPECT_EQ(back->GetY(), 0);
  EXPECT_EQ(install->GetTag(), 31u);
  EXPECT_EQ(install->GetX(), 163);
  EXPECT_EQ(install->GetY(), 0);
  EXPECT_TRUE(SwappedImages(install, back));
  EXPECT_EQ(install->GetColor(0, 3), 3);
  // The top area's picture: the centre icon and the two black bars with dark-grey underlines.
  const auto icons = Copies("DovIcon8", draws);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].x, 100);
  EXPECT_EQ(icons[0].y, 30);
  std::vector<std::string> fills;
  for (size_t i = draws; i < run.host.DrawLog().size(); ++i) {
    const DrawRecord& r = run.host.DrawLog()[i];
    if (r.fill && r.onScreen && r.area.top >= 40 && r.area.bottom <= 70) {
      fills.push_back(std::to_string(r.area.left) + "," + std::to_string(r.area.top) + "," +
                      std::to_string(r.area.right) + "," + std::to_string(r.area.bottom) + "=" + std::to_string(r.colour));
    }
  }
  EXPECT_EQ(fills, (std::vector<std::string>{"10,40,60,67=0", "10,68,60,70=1", "180,40,230,67=0", "180,68,230,70=1"}));
  // The mode bar: "Mode2" whole, cut to 64 x 28.
  const auto bars = Copies("Mode2", draws);
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.back().x, 88);
  EXPECT_EQ(bars.back().y, 39);
  EXPECT_EQ(bars.back().area.right, 64);
  EXPECT_EQ(bars.back().area.bottom, 28);

  // Install takes the TRY picture out of the top area: its bars and their underlines are white
  // again on the LCD (this page lies over the top area here; the program's Back is in
  // grey_wizard_controller_test.cpp).
  auto barPixels = [&]() {
    int marked = 0;
    for (int y = 40; y <= 70; ++y) {
      for (int x : {10, 35, 60, 180, 205, 230}) marked += run.host.FrameBuffer()->Pixel(x, y) != 0xFFFFFFu;
    }
    return marked;
  };

  // Back returns to the code-set page, with a new frame.
  Press(30);
  ASSERT_TRUE(W().IsCodeSetPageShown());
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeBrand);
  EXPECT_NE(W().GetPageFrame(), nullptr);
  ReleaseRow(1);  // Corvex - 2: set 0x0101
  Press(50);
  Press(53);
  ASSERT_TRUE(W().IsTryPageShown());

  const size_t tones = Attention();
  EXPECT_GT(barPixels(), 0);
  Press(31);
  EXPECT_EQ(barPixels(), 0);
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_FALSE(Ui().wizard) << "the wizard is deleted once its Install returned";
  EXPECT_EQ(Ui().GetCodeDatabase(), nullptr);
  EXPECT_GT(Attention(), tones) << "attention tone";

  const uint32_t rebuilt = ReadBE32(Store().GetImage() + c.button + 4);
  ASSERT_NE(rebuilt, c.list);
  std::unique_ptr<CActionList> actions(Store().ReadActionList(rebuilt));
  ASSERT_TRUE(actions);
  std::vector<std::string> codes;
  for (ListPosition pos = actions->Actions().GetHeadPosition(); pos;) {
    auto* code = static_cast<CIRCodeAction*>(actions->Actions().GetNext(pos));
    codes.push_back(HexOf(code->GetCode(), std::min<size_t>(code->GetCodeSize(), 16)));
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"80 00 00 00 00 02 00 00 00 01 01 01 00 01 00 00",
                                             "80 00 00 00 00 02 00 00 00 01 01 01 00 02 00 00",
                                             "00 00 00 00 00 00 00 00"}))
      << "keys 1 and 2 of set 0x0101; the set lacks key 9";
  // Saved, the file the editor reads back holds the same codes.
  Store().Save();
  EXPECT_EQ(EditorCodes(ReadFileBytes(run.ConfigPath()), "TV"), codes);
}

// In TRY mode a button's database code goes out as the wizard's reference: 0x8000, 0, 2, 0, type,
// set, key, 0 (words in host order), without channel bytes.
TEST_F(GreyWizard, TrySendsTheWizardsReference) {
  ToCodeSetPage("Corvex");
  ReleaseRow(2);  // set 0x0102
  Press(50);
  Press(53);
  ASSERT_TRUE(W().IsTryPageShown());
  const size_t sends = run.host.IrSends().size();
  std::unique_ptr<CActionList> list(Store().ReadActionList(c.list));
  ASSERT_TRUE(list);
  // As the controller plays a button's list in TRY mode.
  list->SetTryMode(Ui().GetMode() == BuildTraits::kModeTry);
  list->Play(true);
  run.host.Advance(3000);
  ASSERT_GT(run.host.IrSends().size(), sends);
  const IrSendRecord& sent = run.host.IrSends()[sends];
  EXPECT_EQ(HexOf(sent.code.data(), 16), "00 80 00 00 02 00 00 00 01 00 02 01 01 00 00 00");
  EXPECT_EQ(sent.prefix1, 0);
  EXPECT_EQ(sent.prefix2, 0);
}

// The automatic search over a brand's three sets: total 3, three cycles of two test keys each
// (sent alone, in host order), no timer left, one attention tone; the code-set page returns.
TEST_F(GreyWizard, AutomaticSearchOverThreeSets) {
  ToCodeSetPage("ARVONATEK");
  Press(50);
  ASSERT_EQ(W().GetOpenStep(), 4);
  EXPECT_EQ(W().GetPageFrame(), nullptr);
  const size_t sends = run.host.IrSends().size();
  const size_t tones = Attention();
  Press(20);
  ASSERT_EQ(W().GetOpenStep(), 5);
  SavePicture(run.host, "grey_wizard_search");
  ASSERT_NE(W().GetProgressBar(), nullptr);
  EXPECT_EQ(Db()->GetCodeSetCount(), 3) << "the search's total";
  ASSERT_NE(Ui().GetSearchTimer(), nullptr);
  EXPECT_EQ(run.host.IrSends().size(), sends + 1);
  EXPECT_EQ(run.host.IrSends().back().prefix1, 0);
  EXPECT_EQ(run.host.IrSends().back().prefix2, 0);
  EXPECT_TRUE(run.host.IrSends().back().swap);
  EXPECT_EQ(HexOf(run.host.IrSends().back().code.data(), 12), "00 80 00 00 02 00 00 00 01 00 03 01");

  run.host.Advance(14999);
  EXPECT_NE(Ui().GetSearchTimer(), nullptr) << "five periods per set";
  EXPECT_EQ(Attention(), tones);
  run.host.Advance(1);
  EXPECT_EQ(Ui().GetSearchTimer(), nullptr) << "no timer left";
  EXPECT_EQ(run.host.IrSends().size(), sends + 6) << "three cycles";
  EXPECT_TRUE(W().IsCodeSetPageShown()) << "the sets of one brand: back to its page";
  const size_t after = Attention();
  EXPECT_GT(after, tones);
  run.host.Advance(10000);
  EXPECT_EQ(Attention(), after) << "one attention tone";
  EXPECT_EQ(run.host.IrSends().size(), sends + 6);
}

// Cancel from a running search's page leaves BRAND: the search ends on the way out (no timer,
// the code stopped) and the wizard goes.
TEST_F(GreyWizard, LeavingEndsTheSearch) {
  ToBrandPage();
  Press(28);  // "Search": every set of the type
  ASSERT_EQ(W().GetOpenStep(), 4);
  Press(20);
  ASSERT_NE(Ui().GetSearchTimer(), nullptr);
  const int stops = run.host.IrStops();
  Ui().SetMode(BuildTraits::kModeUse);
  EXPECT_EQ(Ui().GetSearchTimer(), nullptr);
  EXPECT_GT(run.host.IrStops(), stops);
  EXPECT_TRUE(Ui().wizard->HasLeft());
  Send(new CTimerEvent(IWizardHost::kSearchTimer));
  EXPECT_FALSE(Ui().wizard);
  const size_t sends = run.host.IrSends().size();
  run.host.Advance(10000);
  EXPECT_EQ(run.host.IrSends().size(), sends);
}

// The mode bar: "BRAND" on the inner part of "Mode1" at (90, 39) in a step, "TRY" on "Mode2" at
// (88, 39) on the TRY page; the label drawn in white inside the box, TRY narrower than BRAND.
TEST_F(GreyWizard, ModeBarTexts) {
  EnterBrand();
  size_t draws = run.host.DrawLog().size();
  Choose(c.tv);
  const auto inner = Copies("Mode1", draws);
  ASSERT_FALSE(inner.empty());
  EXPECT_EQ(inner.back().x, 90);
  EXPECT_EQ(inner.back().y, 39);
  EXPECT_EQ(inner.back().area.left, 2);
  EXPECT_EQ(inner.back().area.top, 2);
  EXPECT_EQ(inner.back().area.right, 61);
  EXPECT_EQ(inner.back().area.bottom, 25);
  const int brandWidth = LabelWidth("Mode1", 90, 2, 2, 61, 25);
  EXPECT_GT(brandWidth, 0);
  EXPECT_STREQ(WizardModeBarLabel(BuildTraits::kModeBrand), "BRAND");
  EXPECT_STREQ(WizardModeBarLabel(BuildTraits::kModeSetup), "SETUP");

  Press(21);
  Brand("Arvona");  // one set: straight to step 9
  Press(28);
  ASSERT_EQ(W().GetOpenStep(), 9);
  draws = run.host.DrawLog().size();
  Press(53);
  ASSERT_TRUE(W().IsTryPageShown());
  ASSERT_FALSE(Copies("Mode2", draws).empty());
  const int tryWidth = LabelWidth("Mode2", 88, 0, 0, 64, 28);
  EXPECT_GT(tryWidth, 0);
  EXPECT_LT(tryWidth, brandWidth);
}

// The list kind comes from what the code database's list buffer holds: "Next" on the code-set page
// takes a code set. A brand without code sets leaves the brand page as it was, the buffer holding
// the brands again, so that the next brand chosen is taken as a brand.
TEST_F(GreyWizard, ListKindFollowsTheListBuffer) {
  codedb::gen::DatabaseDecl decl = codedb::gen::SampleDatabase();
  decl.types[0].brands.push_back({5, {}});  // "Dunaline", no sets
  WriteFileBytes(run.dir.File("wqx_int.hex"), codedb::gen::BuildDatabase(decl, codedb::gen::BuildOptions::Short(true)).bytes);
  ToBrandPage();
  Brand("Dunaline");
  Press(28);
  ASSERT_TRUE(W().IsBrandPageShown()) << "no sets: the page stays";
  EXPECT_EQ(Db()->GetListState(), codedb::CCodeDatabase::kListBrands);
  Brand("Corvex");
  ASSERT_EQ(ThirdText(), "Next");
  Press(28);
  ASSERT_TRUE(W().IsCodeSetPageShown()) << "taken as a brand";
  EXPECT_EQ(Db()->GetListState(), codedb::CCodeDatabase::kListCodeSets);
  ReleaseRow(3);  // Corvex - 4: set 0x0103
  Press(50);
  ASSERT_EQ(W().GetOpenStep(), 9) << "taken as a code set";
  EXPECT_EQ(Db()->GetCodeSetNumber(), 0x0103);
}

// The brand page taken down by the controller (its box closed) leaves the brand of the row shown
// at the top as the query's brand.
TEST_F(GreyWizard, BrandSearchClosedSelectsTheTopBrand) {
  ToBrandPage();
  W().GetList()->ScrollTo(3);  // "Corvex" at the top
  W().CloseBrandSearch(0);
  EXPECT_FALSE(W().IsBrandPageShown());
  EXPECT_EQ(W().GetPageFrame(), nullptr);
  EXPECT_FALSE(Ui().brandSearchOpen);
  EXPECT_EQ(Db()->GetBrand(), 4);
}

// The step-8 offer for a device changed since the download: the controller makes the wizard for
// it in USE mode and asks for step 8; "Yes" enters BRAND with that wizard (no second one, no device menu) and goes on
// with the device step, "No" leaves and the wizard goes.
TEST_F(GreyWizard, StepEightOfferForAChangedDevice) {
  CRtDevice* tv = Store().FindDevice(c.tv);
  tv->SetModified(true);
  Ui().wizard = std::make_unique<CGreySetupWizard>(Ui(), run.dir.path());
  CGreySetupWizard* offered = Ui().wizard.get();
  Offer(tv);
  ASSERT_EQ(W().GetOpenStep(), 8);
  EXPECT_EQ(Ui().boxLines[2], "Do you want to change it ?");
  Press(52);
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeBrand);
  EXPECT_EQ(Ui().wizard.get(), offered);
  EXPECT_FALSE(W().IsDeviceMenuShown());
  EXPECT_EQ(W().GetOpenStep(), 1) << "the device step for the TV";
  EXPECT_EQ(Db()->GetDeviceType(), 1);

  Press(IWizardHost::kIdCancel);
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_FALSE(Ui().wizard);

  tv->SetModified(true);
  Ui().wizard = std::make_unique<CGreySetupWizard>(Ui(), run.dir.path());
  Offer(tv);
  Press(IWizardHost::kIdCancel);
  EXPECT_EQ(Ui().GetMode(), BuildTraits::kModeUse);
  EXPECT_FALSE(Ui().wizard) << "No: the offer ends";
}

// A device without database references leads to step 2; the component menu lists the device's
// types that the database knows.
TEST_F(GreyWizard, DeviceWithoutTypesLeadsToStepTwo) {
  EnterBrand();
  Choose(c.plain);
  EXPECT_EQ(W().GetOpenStep(), 2);
  EXPECT_EQ(Ui().boxLines[1], "does not contain");
  Press(25);
  EXPECT_TRUE(W().IsDeviceMenuShown());
}

}  // namespace
}  // namespace kestro::test
