// The property sheets on a display of their own (a private Xvfb per test program, and ctest runs
// each case in its own program): the sheet protocol, the page sets, the colour page and swatches,
// the conversion dialog over a real read of a grey golden file, the general, icons and
// configuration pages. Each sheet leaves a screenshot in <build>/screenshots/sheets.
#include <gtest/gtest.h>

#include <glib.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "kestro/app/editor_core.h"
#include "kestro/app/gui/doc_dialogs.h"
#include "kestro/app/gui/bitmap_dialogs.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/app/kvf_document.h"
#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/dov_button.h"
#include "kestro/model/dov_device.h"
#include "kestro/model/dov_item.h"
#include "kestro/panel/sheets/colour_controls.h"
#include "kestro/panel/sheets/action_dialogs.h"
#include "kestro/panel/sheets/action_list_box.h"
#include "kestro/panel/sheets/colour_convert_dlg.h"
#include "kestro/panel/sheets/dial_control.h"
#include "kestro/panel/sheets/image_list_box.h"
#include "kestro/panel/sheets/open_sheets.h"
#include "kestro/panel/sheets/sheet_host.h"
#include "kestro/panel/sheets/sheets.h"
#include "kestro/panel/sheets/state_bitmap_button.h"
#include "kestro/platform/settings_store.h"
#include "kestro/platform/tone_output.h"
#include "kestro/panel/sheets/test_ir_button.h"
#include "kestro/resources/sample_picture.h"
#include "support/test_support.h"
#include "support/wx_screenshot.h"
#include "support/wx_test_environment.h"
// Last: the X headers it brings define names (None, Status, ...) the headers above use.
#include "support/x_input.h"

wxIMPLEMENT_APP_NO_MAIN(kestro::app::CEditorApp);

namespace kestro::panel {
namespace {

using namespace std::chrono_literals;

using test::g_wx;

// The reader's questions as the running editor asks them: the conversion dialog on the GUI thread.
class TestCore : public app::EditorCore {
 public:
  using EditorCore::EditorCore;
  bool MatchModelToFile(uint32_t) override { return model().SetLoadModel(loadModelId); }
  void OfferGreyConversion() override {
    app::CallOnGuiThread([this]() { EditorCore::OfferGreyConversion(); });
  }
  int32_t loadModelId = 2;
};

class TestDocument : public app::KVFDocument {
 public:
  bool IsModifiedFlag() const override { return modified; }
  void SetModifiedFlag(bool on) override { modified = on; }
  std::string GetTitleText() const override { return ""; }
  void SetTitleText(const std::string&) override {}
  void UpdateViews(int, void*) override {}
  bool modified = false;
};

class Notifier : public IModelNotifier {
 public:
  void ShowMessage(unsigned, const std::string&, Icon) override {}
};

const std::string kShots = std::string(KESTRO_BINARY_DIR) + "/screenshots/sheets";

void Screenshot(wxWindow* window, const std::string& name) { test::WindowScreenshot(window, kShots, name); }

class SheetsGui : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_wx) GTEST_SKIP() << "no display";
    core_ = std::make_unique<TestCore>(app::CurrentModel::Services{&store_, "k", nullptr, nullptr, nullptr, ""});
    SelectModel(3);  // Zandor: colour, RF, usable height 219
    core_->settings().fonts = {{"Sans", 8, true}, {"Serif", 10, false}, {"Mono", 12, true}};
    SetModelHost(core_.get(), &notifier_);
    SheetHost host;
    host.core = core_.get();
    host.deviceFont = [](int) -> const wxFont* { return nullptr; };
    host.hasHomePanel = [this]() { return homePanel_; };
    host.message = [this](wxWindow*, const std::string& text, long) { messages_.push_back(text); };
    host.editName = [this](wxWindow*, const std::string& caption, std::string* name) {
      nameCaptions_.push_back(caption);
      if (!newName_) return false;
      *name = *newName_;
      return true;
    };
    host.openBitmapFile = [this](wxWindow*) -> std::optional<std::string> {
      if (openPaths_.empty()) return std::nullopt;
      std::string p = openPaths_.front();
      openPaths_.pop_front();
      return p;
    };
    host.saveBitmapFile = [this](wxWindow*) -> std::optional<std::string> { return savePath_; };
    SetSheetHost(host);
    CPNLProp::s_nLastPage = CSystemProp::s_nLastPage = CBTNProp::s_nLastPage = CDeviceProp::s_nLastPage = 0;
  }
  void TearDown() override {
    SetModelHost(nullptr, nullptr);
    SetSheetHost(SheetHost{});
  }

  void SelectModel(int row) {
    core_->model().SelectModel(core_->model().table().GetModels()[row].modelId);
    ASSERT_EQ(core_->CurrentModelRow(), row);
  }

  // Runs the sheet; `steps` act once it shows and end it (a sheet still open afterwards is cancelled).
  int Run(CPropertySheet& sheet, std::function<void()> steps) {
    sheet.CallAfter([&sheet, steps]() {
      steps();
      if (sheet.IsModal()) sheet.PressCancel();
    });
    return sheet.DoModal();
  }

  std::vector<std::string> Tabs(CPropertySheet& sheet) {
    std::vector<std::string> tabs;
    for (size_t i = 0; i < sheet.Notebook()->GetPageCount(); ++i)
      tabs.push_back(app::StdText(sheet.Notebook()->GetPageText(i)));
    return tabs;
  }

  // A .bmp made by ImageMagick: `type` "Palette" (8-bit) or "TrueColor" (24-bit).
  std::string MakeBmp(const std::string& name, int w, int h, const std::string& type = "Palette") {
    const std::string path = dir_.File(name);
    std::string out;
    test::RunProgram({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), "xc:#336699", "-fill",
                      "#CC0000", "-draw", "rectangle 0,0 " + std::to_string(w / 2) + "," + std::to_string(h / 2),
                      "-type", type, "BMP3:" + path},
                     "", &out);
    return path;
  }

  platform::MemorySettingsStore store_;
  std::unique_ptr<TestCore> core_;
  Notifier notifier_;
  test::TempDir dir_;
  bool homePanel_ = true;
  std::vector<std::string> messages_;
  std::optional<std::string> newName_;
  std::vector<std::string> nameCaptions_;
  std::deque<std::string> openPaths_;
  std::optional<std::string> savePath_;
};

class RecordingOwner : public ISheetOwner {
 public:
  void OnSheetApply() override { ++applies; }
  int applies = 0;
};

TEST_F(SheetsGui, BasePagesInitialiseOnFirstShowAndApplyFollowsTheModifiedFlag) {
  CPNLProp sheet(nullptr, "Frame Properties");
  RecordingOwner owner;
  sheet.m_pOwnerView = &owner;
  sheet.m_generalPage.m_nWidth = 50;
  sheet.m_generalPage.m_nHeight = 20;
  sheet.m_colorPage.m_bFrameMode = true;
  CDovBitmap* bitmap = new CDovBitmap(MakeBmp("icon.bmp", 30, 20));
  bitmap->AddRef();
  sheet.m_iconsPage.m_pBitmap[0] = bitmap;
  bool iconsInitAtStart = true, applyAtStart = true, applyAfterEdit = false, keptOnRangeError = false;
  bool applyAfterApply = true;
  const int result = Run(sheet, [&]() {
    iconsInitAtStart = sheet.m_iconsPage.IsInitialised();
    applyAtStart = sheet.IsApplyEnabled();
    Screenshot(&sheet, "panel_sheet_properties");
    auto* height = static_cast<wxTextCtrl*>(sheet.m_generalPage.Control(1220));
    height->SetValue("220");  // above the usable height 219
    applyAfterEdit = sheet.IsApplyEnabled();
    keptOnRangeError = !sheet.SetActivePage(2) && sheet.GetActiveIndex() == 0;
    height->SetValue("30");
    sheet.PressApply();
    applyAfterApply = sheet.IsApplyEnabled();
    ASSERT_TRUE(sheet.SetActivePage(2));
    Screenshot(&sheet, "panel_sheet_colors");
    sheet.PressCancel();
  });
  EXPECT_EQ(result, wxID_CANCEL);
  EXPECT_FALSE(iconsInitAtStart);
  EXPECT_FALSE(applyAtStart);
  EXPECT_TRUE(applyAfterEdit);
  EXPECT_TRUE(keptOnRangeError);
  EXPECT_EQ(messages_, (std::vector<std::string>{"Please enter an integer between 1 and 219."}));
  EXPECT_EQ(sheet.m_generalPage.m_nHeight, 30);
  EXPECT_EQ(owner.applies, 1);
  EXPECT_FALSE(applyAfterApply);
  EXPECT_FALSE(sheet.m_iconsPage.IsInitialised());
  EXPECT_EQ(sheet.m_iconsPage.m_pBitmap[0], bitmap) << "an icons page never shown releases nothing";
  EXPECT_EQ(bitmap->GetRefCount(), 1);
  EXPECT_EQ(CPNLProp::s_nLastPage, 2) << "the sheet remembers its last page";
  bitmap->Release();
}

// The IR-code definition sheet's base fits itself to its first page.
TEST_F(SheetsGui, ResizableSheetFitsItsFirstPage) {
  CResizableSheet sheet(57607, nullptr, 0);
  CSysProp first;
  CGeneralProp second;
  sheet.AddPage(&first, "Configuration");
  sheet.AddPage(&second, "Properties");
  wxSize page, client;
  EXPECT_EQ(Run(sheet, [&]() {
              page = first.GetWindow()->GetBestSize();
              client = sheet.Notebook()->GetCurrentPage()->GetClientSize();
              Screenshot(&sheet, "resizable_sheet");
              sheet.PressOk();
            }),
            wxID_OK);
  EXPECT_EQ(sheet.GetTitle(), "Properties");
  EXPECT_GE(client.x, page.x);
  EXPECT_GE(client.y, page.y);
}

TEST_F(SheetsGui, RememberedPageAndItsLimit) {
  CBTNProp::s_nLastPage = 3;
  {
    CBTNProp sheet(nullptr, "Button Properties");
    int start = -1;
    Run(sheet, [&]() {
      start = sheet.GetActiveIndex();
      Screenshot(&sheet, "button_sheet_colors");
      sheet.SetActivePage(2);
      Screenshot(&sheet, "button_sheet_icons");
      sheet.SetActivePage(1);
      Screenshot(&sheet, "button_sheet_properties");
      sheet.PressOk();
    });
    EXPECT_EQ(start, 3);
  }
  EXPECT_EQ(CBTNProp::s_nLastPage, 1);
  EXPECT_EQ(CDeviceProp::s_nLastPage, 0) << "device sheets keep their own index";
  CDeviceProp::s_nLastPage = 3;  // beyond the two pages of a model without RF
  SelectModel(1);
  CDeviceProp sheet(nullptr, "Device Properties - TV", false);
  int start = -1;
  Run(sheet, [&]() {
    start = sheet.GetActiveIndex();
    sheet.PressCancel();
  });
  EXPECT_EQ(start, 0);
}

TEST_F(SheetsGui, PageSetsAndApplyWithNothingChanged) {
  SelectModel(3);
  {
    CSystemProp sheet(nullptr, "RC device System Properties");
    EXPECT_EQ(Run(sheet, [&]() {
                EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"RC device System Properties", "RF", "Hard Keys"}));
                Screenshot(&sheet, "system_sheet_zandor");
                sheet.PressOk();
              }),
              wxID_OK);
  }
  SelectModel(9);
  {
    CSystemProp sheet(nullptr, "RC device System Properties");
    Run(sheet, [&]() {
      EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"RC device System Properties", "Home Icon",
                                                        "Scroll arrows icon", "Hard Keys"}));
      sheet.SetActivePage(2);
      Screenshot(&sheet, "system_sheet_scroll_arrows");
    });
  }
  SelectModel(1);
  {
    CDeviceProp sheet(nullptr, "Device Properties - TV", false);
    Run(sheet, [&]() { EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"Action", "Hard Keys"})); });
  }
  SelectModel(7);
  core_->settings().developer = true;
  CDeviceProp sheet(nullptr, "Macro Group Properties - All", true);
  RecordingOwner owner;
  sheet.m_pOwner = &owner;
  EXPECT_EQ(Run(sheet, [&]() {
              EXPECT_EQ(Tabs(sheet), (std::vector<std::string>{"Action", "RF", "Icons", "Hard Keys"}));
              Screenshot(&sheet, "device_sheet_gantor");
              sheet.m_hardkeysPage.SetModified(true);
              sheet.PressApply();
              sheet.PressApply();  // nothing changed: the owner is still asked
              sheet.PressOk();
            }),
            wxID_OK);
  EXPECT_EQ(owner.applies, 2);
  EXPECT_FALSE(sheet.IsAnyPageModified()) << "Apply cleared the flags";
  EXPECT_TRUE(sheet.m_hardkeysPage.m_bMacroGroup);
  EXPECT_EQ(sheet.m_hardkeysPage.m_nModelId, 7);
}

TEST_F(SheetsGui, ColourPageFrameModeAndTheSwatchPopup) {
  CPNLProp::s_nLastPage = 2;
  CPNLProp sheet(nullptr, "Frame Properties - Top");
  sheet.m_colorPage.m_bFrameMode = true;
  sheet.m_colorPage.m_nFrameBackIndex = 30;
  sheet.m_colorPage.m_nFrameTextIndex = 215;
  std::vector<std::pair<int, int>> events;  // message, control id
  Run(sheet, [&]() {
    CColorProp& page = sheet.m_colorPage;
    wxWindow* one = page.Swatch(1004);
    EXPECT_TRUE(one->IsShown());
    for (int id : {1005, 1006, 1007}) EXPECT_FALSE(page.Swatch(id)->IsShownOnScreen()) << id;
    EXPECT_FALSE(page.Control(1289)->IsShown());
    EXPECT_EQ(page.Control(1288)->GetLabel(), "");
    const wxRect group = page.Control(1288)->GetScreenRect(), swatch = one->GetScreenRect();
    EXPECT_NEAR(swatch.x + swatch.width / 2, group.x + group.width / 2, 4) << "centred in its group";
    EXPECT_EQ(page.Swatch(1004)->GetBackIndex(), 30);
    EXPECT_EQ(page.Swatch(1004)->GetTextIndex(), 215);
    Screenshot(&sheet, "panel_sheet_frame_colors");
    page.GetWindow()->Bind(EVT_CPM, [&](wxCommandEvent& e) {
      events.emplace_back(e.GetInt(), e.GetId());
      e.Skip();
    });
    // Escape restores the initial colour.
    page.Swatch(1004)->LeftClick(wxPoint(3, 3));
    CColorPopup* popup = CColorPopup::Current();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Model().Columns(), 12);
    EXPECT_TRUE(popup->Model().HasMore());
    popup->Key(WXK_RIGHT);
    Screenshot(popup, "swatch_popup");
    popup->Key(WXK_ESCAPE);
    EXPECT_EQ(page.Swatch(1004)->GetBackIndex(), 30);
    EXPECT_FALSE(page.m_bModified);
    // The same colour chosen again still marks the page modified.
    page.Swatch(1004)->LeftClick(wxPoint(3, 3));
    popup = CColorPopup::Current();
    ASSERT_NE(popup, nullptr);
    popup->Finish(CPM_CHOSEN);
    EXPECT_TRUE(page.m_bModified);
    EXPECT_TRUE(sheet.IsApplyEnabled());
    // "More..." opens the full palette.
    page.Swatch(1004)->RightClick(wxPoint(3, 3));
    popup = CColorPopup::Current();
    ASSERT_NE(popup, nullptr);
    popup->Key(WXK_DOWN);  // nothing highlighted: the "More..." box
    EXPECT_EQ(popup->Model().Highlighted(), kCellMore);
    popup->Key(WXK_RETURN);
    popup = CColorPopup::Current();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Model().Columns(), 16);
    EXPECT_EQ(popup->Model().Rows(), 14);
    EXPECT_FALSE(popup->Model().HasMore());
    Screenshot(popup, "swatch_popup_full");
    popup->Key(WXK_RIGHT);  // from the chosen colour 215? none highlighted: the first cell
    popup->Key(WXK_RETURN);
    sheet.PressOk();
  });
  using Events = std::vector<std::pair<int, int>>;
  const Events expected{
      {CPM_PREVIEW, 1004}, {CPM_CLOSED, 1004}, {CPM_CANCELLED, 1004}, {CPM_CLOSED, 1004}, {CPM_CHOSEN, 1004}};
  ASSERT_GE(events.size(), expected.size());
  EXPECT_EQ(Events(events.begin(), events.begin() + 5), expected);
  EXPECT_EQ(sheet.m_colorPage.m_nFrameBackIndex, 30);
  EXPECT_NE(sheet.m_colorPage.m_nFrameTextIndex, 215) << "the text colour chosen from the full palette";
}

TEST_F(SheetsGui, GreyModelSwatchesOfferFourGreysWithoutMore) {
  SelectModel(1);
  CBTNProp sheet(nullptr, "Button Properties");
  sheet.m_colorPage.m_nBackIndex[1][1] = 2;
  Run(sheet, [&]() {
    sheet.SetActivePage(3);
    CColorStatic* s = sheet.m_colorPage.Swatch(1007);
    EXPECT_EQ(s->GetBackIndex(), 2);
    s->LeftClick(wxPoint(2, 2));
    CColorPopup* popup = CColorPopup::Current();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Model().Columns(), 4);
    EXPECT_EQ(popup->Model().Rows(), 1);
    EXPECT_FALSE(popup->Model().HasMore());
    popup->Key(WXK_LEFT);  // nothing highlighted: the last cell
    popup->Key(WXK_RETURN);
    EXPECT_EQ(s->GetBackIndex(), 3);
    Screenshot(&sheet, "button_sheet_grey_colors");
    sheet.PressOk();
  });
  EXPECT_EQ(sheet.m_colorPage.m_nBackIndex[1][1], 3);
}

TEST_F(SheetsGui, GeneralPageRangesFontsAndName) {
  CBTNProp::s_nLastPage = 1;
  CBTNProp sheet(nullptr, "Button Properties - Play");
  CGeneralProp& page = sheet.m_generalPage;
  page.m_strName = "Pl\xE4y";  // Windows-1252
  page.m_nWidth = 40;
  page.m_nHeight = 20;
  page.m_nFont = 2;  // "Serif 10" is not available
  struct Case {
    int id;
    const char* text;
    bool accepted;
  };
  const Case cases[] = {{1220, "220", false}, {1219, "241", false}, {1217, "239", true},
                        {1217, "-239", true}, {1218, "-218", true}, {1218, "-219", false}};
  std::vector<bool> results;
  std::string fontRow, shownName, idShown;
  Run(sheet, [&]() {
    fontRow = app::StdText(static_cast<wxChoice*>(page.Control(1221))->GetStringSelection());
    shownName = app::StdText(static_cast<wxButton*>(page.Control(1026))->GetLabelText());
    idShown = page.Control(1216)->IsShown() ? "shown" : "hidden";
    for (const Case& c : cases) {
      for (int id : {1217, 1218, 1219, 1220})
        static_cast<wxTextCtrl*>(page.Control(id))->ChangeValue(id == 1219 ? "40" : id == 1220 ? "20" : "0");
      static_cast<wxTextCtrl*>(page.Control(c.id))->ChangeValue(c.text);
      results.push_back(sheet.SetActivePage(0));
      sheet.SetActivePage(1);
    }
    static_cast<wxTextCtrl*>(page.Control(1218))->ChangeValue("0");
    newName_ = std::string("St\xF6p");
    page.OnName();
    Screenshot(&sheet, "button_sheet_general");
    sheet.PressOk();
  });
  for (size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(results[i], cases[i].accepted) << cases[i].id << " " << cases[i].text;
  EXPECT_EQ(fontRow, "<none>");
  EXPECT_EQ(page.m_nFont, 2) << "kept until a row is chosen";
  EXPECT_EQ(shownName, "Pl\xC3\xA4y");
  EXPECT_EQ(idShown, "hidden") << "outside developer mode";
  EXPECT_EQ(page.m_strName, "St\xF6p");
  EXPECT_TRUE(page.m_bModified);
  EXPECT_EQ(messages_.size(), 3u);
}

TEST_F(SheetsGui, GeneralPageIdGroupSizeFieldsAndACancelledName) {
  core_->settings().developer = true;
  struct Case {
    bool hideId, sizeEnabled;
  };
  for (const Case& c : {Case{false, false}, Case{true, true}}) {
    CBTNProp::s_nLastPage = 1;
    CBTNProp sheet(nullptr, "Button Properties");
    CGeneralProp& page = sheet.m_generalPage;
    page.m_nWidth = page.m_nHeight = 10;
    page.m_strName = "Keep";
    page.m_bHideId = c.hideId;
    page.m_bSizeEnabled = c.sizeEnabled;
    bool idShown = false, widthEnabled = true, heightEnabled = true, widthEnabledAgain = true;
    Run(sheet, [&]() {
      idShown = page.Control(1216)->IsShown();
      widthEnabled = page.Control(1219)->IsEnabled();
      heightEnabled = page.Control(1220)->IsEnabled();
      page.OnName();  // the name entry is cancelled
      sheet.SetActivePage(0);
      page.Control(1219)->Enable();
      sheet.SetActivePage(1);
      widthEnabledAgain = page.Control(1219)->IsEnabled();
      sheet.PressOk();
    });
    EXPECT_EQ(idShown, !c.hideId) << "developer mode shows the ID of a button only";
    EXPECT_EQ(widthEnabled, c.sizeEnabled);
    EXPECT_EQ(heightEnabled, c.sizeEnabled);
    EXPECT_EQ(widthEnabledAgain, c.sizeEnabled) << "every time the page is shown";
    EXPECT_EQ(page.m_strName, "Keep");
    EXPECT_FALSE(page.m_bModified);
  }
}

// The system sheet's home-icon page, asking for 40 x 24, with `icon` in its slot.
CIconsProp& HomeIconPage(CSystemProp& sheet, CDovBitmap* icon) {
  CIconsProp& page = sheet.m_homeIconPage;
  page.m_nRequiredWidth = 40;
  page.m_nRequiredHeight = 24;
  page.m_pBitmap[0] = icon;
  return page;
}

TEST_F(SheetsGui, IconsPageChecksBitmapsAndBalancesReferences) {
  SelectModel(9);  // home icon and scroll arrows, grey, usable height 219
  if (!test::HaveProgram("convert")) GTEST_SKIP() << "no ImageMagick";
  CDovBitmap* kept = new CDovBitmap(MakeBmp("kept.bmp", 40, 24));
  kept->AddRef();
  for (bool ok : {true, false}) {
    CSystemProp sheet(nullptr, "RC device System Properties");
    CIconsProp& page = HomeIconPage(sheet, kept);
    messages_.clear();
    Run(sheet, [&]() {
      sheet.SetActivePage(1);
      EXPECT_EQ(kept->GetRefCount(), 2);
      EXPECT_EQ(page.SlotCount(), 1);
      EXPECT_FALSE(page.LoadSlotFrom(0, MakeBmp("deep.bmp", 40, 24, "TrueColor")));
      EXPECT_FALSE(page.LoadSlotFrom(0, MakeBmp("wide.bmp", 241, 24)));
      EXPECT_FALSE(page.LoadSlotFrom(0, MakeBmp("tall.bmp", 40, 30)));
      EXPECT_FALSE(page.LoadSlotFrom(0, MakeBmp("narrow.bmp", 39, 24)));
      // 2 x 2 pixels of 2 bits: the general message, and why under it.
      test::WriteFileBytes(dir_.File("two.bmp"), test::Hex("424d4e000000000000004600000028000000020000000200000001000200"
                                                           "000000000800000000000000000000000400000000000000"
                                                           "00000000555555 00aaaaaa00ffffff00 40000000 10000000"));
      EXPECT_FALSE(page.LoadSlotFrom(0, dir_.File("two.bmp")));
      EXPECT_EQ(page.m_pBitmap[0], kept);
      openPaths_.push_back(MakeBmp("right.bmp", 40, 24));
      page.LoadSlot(0);
      EXPECT_NE(page.m_pBitmap[0], kept);
      EXPECT_EQ(kept->GetRefCount(), 1) << "the page released the one it replaced";
      savePath_ = dir_.File("saved.bmp");
      page.SaveSlot(0);
      Screenshot(&sheet, "system_sheet_home_icon");
      if (ok) sheet.PressOk();
      else sheet.PressCancel();
    });
    EXPECT_EQ(messages_, (std::vector<std::string>{"Cannot load bitmap: not 1, 4 or 8 bits per pixel",
                                                   "Bitmap is too large (must be at most 240 x 219 pixels)",
                                                   "Bitmap has wrong dimensions (must be 40 x 24 pixels)",
                                                   "Bitmap has wrong dimensions (must be 40 x 24 pixels)",
                                                   "Cannot load bitmap\n2 bits per pixel (1, 4 and 8 are read)"}));
    if (ok) {
      ASSERT_NE(page.m_pBitmap[0], nullptr);
      EXPECT_EQ(page.m_pBitmap[0]->GetRefCount(), 1) << "the page's own reference until it goes";
    } else {
      EXPECT_EQ(page.m_pBitmap[0], nullptr) << "Cancel empties the slots";
    }
    std::string size;
    test::RunProgram({"identify", "-format", "%w %h", dir_.File("saved.bmp")}, "", &size);
    EXPECT_EQ(size, "40 24");
  }
  EXPECT_EQ(kept->GetRefCount(), 1);
  kept->Release();
  // A failed save leaves no file.
  CBTNProp sheet(nullptr, "Button Properties");
  Run(sheet, [&]() {
    sheet.SetActivePage(2);
    CIconsProp& page = sheet.m_iconsPage;
    EXPECT_EQ(page.SlotCount(), 4);
    ASSERT_TRUE(page.LoadSlotFrom(3, MakeBmp("big.bmp", 240, 219)));
    messages_.clear();
    EXPECT_FALSE(page.SaveSlotTo(3, dir_.File("missing/folder/out.bmp")));
    EXPECT_EQ(messages_.size(), 1u);
    Screenshot(&sheet, "button_sheet_icons_reduced");
    EXPECT_TRUE(page.IsReduced(3));
    EXPECT_TRUE(page.Control(1132)->IsShown()) << "the reduced view's label";
    // Holding the button on the reduced icon shows it at full size until the button is released.
    page.ShowFullSize(3);
    EXPECT_TRUE(page.HasPreview());
    wxMouseEvent up(wxEVT_LEFT_UP);
    page.SlotWindow(3)->GetEventHandler()->ProcessEvent(up);
    EXPECT_FALSE(page.HasPreview());
    page.ShowFullSize(0);  // an empty slot
    EXPECT_FALSE(page.HasPreview());
    sheet.PressCancel();
  });
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing/folder/out.bmp")));
}

TEST_F(SheetsGui, ConfigurationPageOutsideDeveloperMode) {
  struct Case {
    bool developer, homePanel;
  };
  std::vector<int> y1065s;
  for (const Case& c : {Case{false, false}, Case{true, true}}) {
    core_->settings().developer = c.developer;
    homePanel_ = c.homePanel;
    CSystemProp sheet(nullptr, "RC device System Properties");
    CSysProp& page = sheet.m_sysPage;
    page.m_bFactoryDefault = 1;
    page.m_bWriteProtected = 1;
    page.m_bHomeWriteProtected = 1;
    page.m_strVersion = "1.0";
    int y1065 = 0;
    bool factoryShown = false, homeEnabled = false;
    Run(sheet, [&]() {
      factoryShown = page.Control(1063)->IsShown();
      homeEnabled = page.Control(1066)->IsEnabled();
      y1065 = page.Control(1065)->GetPosition().y;
      auto* version = static_cast<wxTextCtrl*>(page.Control(1099));
      version->SetValue(std::string(32, 'v'));
      version->AppendText("vv");  // beyond the 32 characters: refused
      Screenshot(&sheet, c.developer ? "system_sheet_developer" : "system_sheet_configuration");
      sheet.PressOk();
    });
    EXPECT_EQ(factoryShown, c.developer);
    EXPECT_EQ(homeEnabled, c.homePanel);
    EXPECT_EQ(page.m_bFactoryDefault, c.developer ? 1 : 0);
    EXPECT_EQ(page.m_bHomeWriteProtected, c.homePanel ? 1 : 0);
    EXPECT_EQ(page.m_bWriteProtected, 1);
    EXPECT_EQ(page.m_strVersion.size(), 32u) << "at most 32 characters";
    EXPECT_TRUE(page.m_bModified);
    y1065s.push_back(y1065);
  }
  EXPECT_EQ(y1065s[0], y1065s[1] - 12) << "moved up by 12 pixels outside developer mode";
}

TEST_F(SheetsGui, StateBitmapButtonDrawsItsIconBesideItsText) {
  wxDialog dlg(nullptr, wxID_ANY, "Icon button");
  auto* button = new CStateBitmapButton(&dlg, 1001, "&Learn", wxPoint(10, 10), wxSize(120, 28));
  wxBitmap icon(16, 16);
  {
    wxMemoryDC dc(icon);
    dc.SetBackground(*wxRED_BRUSH);
    dc.Clear();
  }
  wxIcon i;
  i.CopyFromBitmap(icon);
  EXPECT_TRUE(button->SetIcon(i, 16, 16));
  EXPECT_FALSE(button->SetIcon(wxIcon(), 16, 16));
  EXPECT_EQ(button->SetTextGap(10), 8);
  const StateButtonLayout layout = button->Layout(false);
  EXPECT_EQ(layout.image, (ButtonPoint{4, 6}));
  EXPECT_EQ(layout.text.x, 4 + 16 + 10);
  button->SetCornerMark(0x0000FF);
  dlg.SetClientSize(140, 50);
  dlg.Show();
  Screenshot(&dlg, "state_bitmap_button");
  button->Disable();
  Screenshot(&dlg, "state_bitmap_button_disabled");
}

// The picker's popup has no "More..." box: an empty cell at the end of the last row counts as
// empty, so Enter there still chooses a colour and closes the picker.
TEST_F(SheetsGui, ColourPickerChoosesAndClosesFromTheLastRow) {
  wxDialog dlg(nullptr, wxID_ANY, "Picker");
  auto* picker = new CColorPicker(&dlg, 1200);
  picker->SetSize(10, 10, 90, 24);
  uint32_t member = core_->GetPaletteColor(175);
  picker->SetValidator(ColourValidator(&member));
  picker->GetValidator()->TransferToWindow();
  std::vector<int> events;
  dlg.Bind(EVT_CPM, [&](wxCommandEvent& e) { events.push_back(e.GetInt()); });
  dlg.Show();
  picker->Open();
  CColorPopup* popup = CColorPopup::Current();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->Model().HasMore());
  EXPECT_EQ(popup->Model().Chosen(), 175);
  popup->MouseMove(wxPoint(popup->Model().CellRect(175).left + 4, popup->Model().CellRect(175).top + 4));
  EXPECT_EQ(popup->Model().Highlighted(), 175);
  popup->Key(WXK_DOWN);  // row 3 has no colour in column 11
  EXPECT_EQ(popup->Model().Highlighted(), 0);
  Screenshot(popup, "picker_popup");
  popup->Key(WXK_RETURN);
  EXPECT_EQ(CColorPopup::Current(), nullptr);
  EXPECT_EQ(events, (std::vector<int>{CPM_OPENED, CPM_PREVIEW, CPM_PREVIEW, CPM_CLOSED, CPM_CHOSEN}));
  picker->GetValidator()->TransferFromWindow();
  EXPECT_EQ(member, core_->GetPaletteColor(0));
  // Releasing the button outside the popup cancels it.
  picker->Open();
  popup = CColorPopup::Current();
  ASSERT_NE(popup, nullptr);
  popup->Key(WXK_RIGHT);
  popup->LeftUp(wxPoint(popup->Model().WindowRect().right + 50, popup->Model().WindowRect().bottom + 50));
  EXPECT_EQ(events.back(), CPM_CANCELLED);
  EXPECT_EQ(picker->GetValue(), core_->GetPaletteColor(0));
}

TEST_F(SheetsGui, ImageListBoxRowsAndImages) {
  wxDialog dlg(nullptr, wxID_ANY, "Functions");
  auto* box = new CImageListBox(&dlg, 1003, wxPoint(5, 5), wxSize(200, 120));
  wxImageList icons(16, 16);
  for (const wxColour& c : {*wxGREEN, *wxRED}) {
    wxBitmap b(16, 16);
    {
      wxMemoryDC dc(b);
      dc.SetBackground(wxBrush(c));
      dc.Clear();
    }
    icons.Add(b);
  }
  EXPECT_FALSE(box->SetImageList(nullptr));
  EXPECT_TRUE(box->SetImageList(&icons));
  EXPECT_EQ(box->SetItemCount(0), 1);
  EXPECT_EQ(box->SetItemCount(3), 3);
  box->ResetContent();
  EXPECT_EQ(box->InsertItem(-1, "Power", 0), 0);
  EXPECT_EQ(box->InsertItem(-1, "Mute", 1), 1);
  EXPECT_EQ(box->InsertItem(0, "Non applicable", 1), 0);
  box->SetItemData(2, 77);
  EXPECT_EQ(box->GetCount(), 3);
  EXPECT_EQ(box->GetString(1), "Power");
  EXPECT_EQ(box->GetImage(0), 1);
  EXPECT_EQ(box->GetImage(1), 0);
  EXPECT_EQ(box->GetItemData(2), 77);
  box->SetSelection(1);
  dlg.SetClientSize(210, 130);
  dlg.Show();
  Screenshot(&dlg, "image_list_box");
  box->ResetContent();
  EXPECT_EQ(box->GetCount(), 0);
  EXPECT_EQ(box->GetImage(0), -1);
}

// Reads the grey golden file rich_60001.kvf into `doc` on a worker thread, as the editor does:
// `steps` act on the conversion dialog once it runs modally on this thread; whatever they leave
// open is closed after them ("Skip..." for the dialog). Returns the reader's result.
int ReadGreyFileWithConversion(TestDocument& doc, const std::function<void(CColorConvertDlg*)>& steps) {
  std::function<void()> poll = [&]() {
    CColorConvertDlg* dlg = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<CColorConvertDlg*>(w); d && d->IsModal()) dlg = d;
    if (!dlg) {
      wxTheApp->CallAfter(poll);
      return;
    }
    steps(dlg);
    if (CColorPopup* popup = CColorPopup::Current()) popup->Finish(CPM_CANCELLED);
    if (dlg->IsModal()) dlg->PressSkip();
  };
  wxTheApp->CallAfter(poll);
  std::atomic<int> result{-1};
  std::thread reader([&]() { result = doc.ReadConfiguration(test::Fixture("kvf/rich_60001.kvf"), nullptr); });
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (result < 0 && std::chrono::steady_clock::now() < end) wxYield();
  reader.join();
  return result;
}

// The reading worker waits while the GUI thread asks the conversion question.
TEST_F(SheetsGui, ColourConversionWhileAGreyFileIsRead) {
  SelectModel(3);
  core_->model().setOfferConversion(true);
  InstallColourConversionDialog(*core_);
  // Whatever a file of that name holds, the preview shows the built-in sample.
  test::ScopedEnv cwd("KESTRO_UNUSED", "");
  const auto oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  MakeBmp("sample.bmp", 20, 20);
  bool rightClickOpened = true, collapsedAgain = false, previewInColour = false;
  int collapsed = 0, expanded = 0;
  uint32_t chosen = 0;
  auto steps = [&](CColorConvertDlg* dlg) {
    collapsed = dlg->GetClientSize().y;
    dlg->Swatch(0)->RightClick(wxPoint(2, 2));
    rightClickOpened = CColorPopup::Current() != nullptr;
    dlg->PressModify();
    expanded = dlg->GetClientSize().y;
    dlg->Swatch(2)->LeftClick(wxPoint(2, 2));
    if (CColorPopup* popup = CColorPopup::Current()) {
      popup->Key(WXK_RIGHT);  // the initial grey is no palette colour: "More..."
      popup->Key(WXK_RIGHT);  // the first cell
      popup->Key(WXK_RIGHT);  // the second cell, palette index 5
      popup->Key(WXK_RETURN);
    }
    chosen = core_->palette().greyColours[2];
    Screenshot(dlg, "colour_conversion");
    // The sample's body (grey level 2) is drawn in the colour chosen for level 2.
    wxBitmap canvas(dlg->GetClientSize());
    wxMemoryDC dc(canvas);
    dlg->DrawPreview(dc);
    const wxPoint c = dlg->PreviewCentre();
    wxColour pixel;
    dc.GetPixel(c.x - kSamplePictureWidth / 2 + 50, c.y - kSamplePictureHeight / 2 + 5, &pixel);
    previewInColour = app::FromWx(pixel) == chosen;
    dlg->PressModify();
    collapsedAgain = dlg->GetClientSize().y == collapsed;
    dlg->PressSkip();
  };
  TestDocument doc;
  const int result = ReadGreyFileWithConversion(doc, steps);
  std::filesystem::current_path(oldCwd);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(rightClickOpened) << "a right click does nothing";
  EXPECT_GT(expanded, collapsed);
  EXPECT_TRUE(collapsedAgain);
  EXPECT_EQ(chosen, core_->GetPaletteColor(5));
  EXPECT_EQ(core_->palette().greyColours[2], chosen) << "Skip keeps the chosen colour";
  EXPECT_TRUE(previewInColour);
  EXPECT_FALSE(core_->palette().greyPreview) << "the reader clears the sample flag";
  // The sample's size, whatever sample.bmp holds.
  core_->palette().greyPreview = true;
  RefPtr<CDovBitmap> sample(new CDovBitmap("sample.bmp"));
  core_->palette().greyPreview = false;
  EXPECT_EQ(sample->GetWidth(), 105);
  EXPECT_EQ(sample->GetHeight(), 38);
}

// The entry points on a golden configuration: Apply writes at once, Cancel restores.
TEST_F(SheetsGui, EntryPointsApplyAndRestoreOnAGoldenConfiguration) {
  SelectModel(3);
  TestDocument doc;
  ASSERT_EQ(doc.ReadConfiguration(test::Fixture("kvf/rich_60301.kvf"), nullptr), 0);
  CDovDevice* home = doc.FirstHomeGroup();
  ASSERT_NE(home, nullptr);
  ASSERT_FALSE(home->Panels().empty());
  CDovPanel* panel = home->Panels().front();
  // The first button of the panel, at any depth.
  CDovButton* button = nullptr;
  CDovFrame* holder = nullptr;
  int slot = -1;
  std::function<void(CDovFrame*)> find = [&](CDovFrame* f) {
    for (int s = 0; s < 255 && !button; ++s)
      if (CDovItem* e = f->GetChild(s)) {
        if (auto* b = dynamic_cast<CDovButton*>(e)) {
          button = b;
          holder = f;
          slot = s;
        } else if (auto* sub = dynamic_cast<CDovFrame*>(e)) {
          find(sub);
        }
      }
  };
  find(panel);
  ASSERT_NE(button, nullptr);
  const uint32_t fill = button->GetColour(true, false, 0);
  const std::string label = button->GetLabel();
  int applied = 0;
  // Cancel after Apply puts the colours back.
  CBTNProp::s_nLastPage = 3;
  auto steps = [&](bool ok) {
    wxTheApp->CallAfter([&, ok]() {
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* sheet = dynamic_cast<CBTNProp*>(w); sheet && sheet->IsModal()) {
          sheet->m_colorPage.m_nBackIndex[1][0] = 7;
          sheet->m_colorPage.SetModified(true);
          sheet->PressApply();
          Screenshot(sheet, ok ? "button_sheet_golden" : "button_sheet_golden_cancel");
          if (ok) sheet->PressOk();
          else sheet->PressCancel();
        }
    });
  };
  steps(false);
  EXPECT_EQ(OpenButtonSheet(nullptr, &doc, button, holder, slot, [&]() { ++applied; }), wxID_CANCEL);
  EXPECT_EQ(button->GetColour(true, false, 0), fill);
  EXPECT_EQ(button->GetLabel(), label);
  EXPECT_EQ(applied, 1) << "once for Apply; Cancel's restore is no change of the configuration";
  EXPECT_FALSE(doc.modified);
  steps(true);
  EXPECT_EQ(OpenButtonSheet(nullptr, &doc, button, holder, slot, {}), wxID_OK);
  // The model keeps palette indices: the chosen index itself, for the fill and both edges.
  EXPECT_EQ(button->GetColour(true, false, 0), 7u);
  EXPECT_EQ(button->GetColour(true, false, 1), 7u);
  EXPECT_EQ(button->GetColour(true, false, 2), 7u);
  EXPECT_FALSE(doc.modified) << "OK after Apply: no page reports a change";

  // The system sheet: the version and flags go back on Cancel.
  const std::string version = doc.m_strVersion;
  wxTheApp->CallAfter([&]() {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* sheet = dynamic_cast<CSystemProp*>(w); sheet && sheet->IsModal()) {
        static_cast<wxTextCtrl*>(sheet->m_sysPage.Control(1099))->SetValue("changed");
        sheet->PressApply();
        Screenshot(sheet, "system_sheet_golden");
        sheet->PressCancel();
      }
  });
  std::string versionAfterApply;
  EXPECT_EQ(OpenSystemSheet(nullptr, doc,
                            [&]() {
                              if (versionAfterApply.empty()) versionAfterApply = doc.m_strVersion;
                            }),
            wxID_CANCEL);
  EXPECT_EQ(versionAfterApply, "changed");
  EXPECT_EQ(doc.m_strVersion, version);

  // The frame sheet on the panel itself.
  wxTheApp->CallAfter([&]() {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* sheet = dynamic_cast<CPNLProp*>(w); sheet && sheet->IsModal()) {
        Screenshot(sheet, "panel_sheet_golden");
        sheet->PressOk();
      }
  });
  EXPECT_EQ(OpenFrameSheet(nullptr, &doc, panel, nullptr, -1, {}), wxID_OK);

  wxTheApp->CallAfter([&]() {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* sheet = dynamic_cast<CDeviceProp*>(w); sheet && sheet->IsModal()) {
        Screenshot(sheet, "device_sheet_golden");
        sheet->PressOk();
      }
  });
  EXPECT_EQ(OpenDeviceSheet(nullptr, doc, home, false, {}), wxID_OK);
}

// The colours of button "Power" and frame "Grp" in rich_60301.kvf, taken from the file's bytes:
// each state's record bytes are text, dark edge, light edge, fill (Power at byte 529:
// ac 56 00 d7 | 00 56 56 56 | 00 00 d7 ac | d7 d7 00 ac; Grp at byte 762: 00 ac ac 56), turned here
// into the model's order fill, light, dark, text. Button states: 2 * active + selected.
constexpr uint32_t kPowerColours[4][4] = {{215, 0, 86, 172}, {86, 86, 86, 0}, {172, 215, 0, 0}, {172, 0, 215, 215}};
constexpr uint32_t kGrpColours[4] = {86, 172, 172, 0};

enum class Element { Button, Frame, Panel };
enum class Change { Properties, Action, Colors };

// A read of rich_60301.kvf with its panel "home", the button "Power" and the frame "Grp" found.
struct RichHome {
  CDovPanel* panel = nullptr;
  CDovButton* power = nullptr;
  CDovFrame* grp = nullptr;
  int powerSlot = -1, grpSlot = -1;
};

RichHome FindRichHome(app::KVFDocument& doc) {
  RichHome r;
  CDovDevice* home = doc.FirstHomeGroup();
  if (!home || home->Panels().empty()) return r;
  r.panel = home->Panels().front();
  for (int s = 0; s < 255; ++s)
    if (CDovItem* e = r.panel->GetChild(s)) {
      if (auto* b = dynamic_cast<CDovButton*>(e); b && b->GetLabel() == "Power") {
        r.power = b;
        r.powerSlot = s;
      } else if (auto* f = dynamic_cast<CDovFrame*>(e); f && f->GetLabel() == "Grp") {
        r.grp = f;
        r.grpSlot = s;
      }
    }
  return r;
}

// Reads rich_60301.kvf with Zandor (its own colour model) current and as the file's model.
int ReadRichAsZandor(app::KVFDocument& doc, TestCore& core) {
  core.model().SelectModel(core.model().table().GetModels()[3].modelId);
  core.loadModelId = core.model().table().GetModels()[3].modelId;
  return doc.ReadConfiguration(test::Fixture("kvf/rich_60301.kvf"), nullptr);
}

// The top-level modal sheet of type T, or nullptr.
template <typename T>
T* ModalSheet() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* sheet = dynamic_cast<T*>(w); sheet && sheet->IsModal()) return sheet;
  return nullptr;
}

// OK after a change on one page (the label, an action, or index 7 chosen as the fill of one
// state) changes that and nothing else: every other colour keeps the file's index, and the chosen
// one is index 7 itself.
TEST_F(SheetsGui, OkKeepsTheColourIndicesOfTheFile) {
  struct Case {
    Element element;
    Change change;
  };
  const Case cases[] = {
      {Element::Button, Change::Properties}, {Element::Button, Change::Action}, {Element::Button, Change::Colors},
      {Element::Frame, Change::Properties},  {Element::Frame, Change::Colors},  {Element::Panel, Change::Properties},
      {Element::Panel, Change::Colors},
  };
  newName_ = "Renamed";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "element " << static_cast<int>(c.element) << " change "
                                    << static_cast<int>(c.change));
    TestDocument doc;
    ASSERT_EQ(ReadRichAsZandor(doc, *core_), 0);
    const RichHome home = FindRichHome(doc);
    ASSERT_TRUE(home.panel && home.power && home.grp);
    CDovFrame* frame = c.element == Element::Panel ? home.panel : home.grp;
    for (int state = 0; state < 4; ++state)
      for (int k = 0; k < 4; ++k)
        ASSERT_EQ(home.power->GetColour(state >= 2, state & 1, k), kPowerColours[state][k]) << state << " " << k;
    for (int k = 0; k < 4; ++k) ASSERT_EQ(home.grp->GetColour(k), kGrpColours[k]) << k;
    uint32_t panelColours[4];
    for (int k = 0; k < 4; ++k) panelColours[k] = home.panel->GetColour(k);

    // Steps on the sheet's pages: "Properties" is page 1 of the button sheet and 0 of the frame
    // sheet, "Colors" 3 and 2.
    auto onPages = [&](CPropertySheet& sheet, CGeneralProp& general, CColorProp& colours, int generalPage,
                       int colourPage, int swatch) {
      if (c.change == Change::Properties) {
        sheet.SetActivePage(generalPage);
        general.OnName();
      } else if (c.change == Change::Colors) {
        sheet.SetActivePage(colourPage);
        ASSERT_NE(colours.Swatch(swatch), nullptr);
        colours.Swatch(swatch)->SetBackIndex(7);
        colours.OnColourChosen(swatch);
      }
      sheet.PressOk();
    };
    int result = 0;
    if (c.element == Element::Button) {
      wxTheApp->CallAfter([&]() {
        if (auto* sheet = ModalSheet<CBTNProp>()) {
          if (c.change == Change::Action) {
            sheet->SetActivePage(0);
            sheet->m_actionPage.OnDelay();
          }
          onPages(*sheet, sheet->m_generalPage, sheet->m_colorPage, 1, 3, 1005);
        }
      });
      result = OpenButtonSheet(nullptr, &doc, home.power, home.panel, home.powerSlot, {});
    } else {
      wxTheApp->CallAfter([&]() {
        if (auto* sheet = ModalSheet<CPNLProp>()) onPages(*sheet, sheet->m_generalPage, sheet->m_colorPage, 0, 2, 1004);
      });
      result = c.element == Element::Panel ? OpenFrameSheet(nullptr, &doc, home.panel, nullptr, -1, {})
                                           : OpenFrameSheet(nullptr, &doc, home.grp, home.panel, home.grpSlot, {});
    }
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(doc.modified);
    const bool chosen = c.change == Change::Colors;
    for (int state = 0; state < 4; ++state)
      for (int k = 0; k < 4; ++k) {
        // The chosen fill goes to the fill and both edges of the active, unselected state.
        const bool fillOfChosen = chosen && state == 2 && k != kColourText;
        EXPECT_EQ(home.power->GetColour(state >= 2, state & 1, k),
                  c.element == Element::Button && fillOfChosen ? 7u : kPowerColours[state][k])
            << "Power, state " << state << " colour " << k;
      }
    for (int k = 0; k < 4; ++k) {
      const bool fillOfChosen = chosen && k != kColourText;
      EXPECT_EQ(home.grp->GetColour(k), c.element == Element::Frame && fillOfChosen ? 7u : kGrpColours[k])
          << "Grp, colour " << k;
      EXPECT_EQ(home.panel->GetColour(k), c.element == Element::Panel && fillOfChosen ? 7u : panelColours[k])
          << "panel, colour " << k;
    }
    if (c.change == Change::Properties) {
      EXPECT_EQ(c.element == Element::Button ? home.power->GetLabel() : frame->GetLabel(), "Renamed");
    }
  }
}

// Cancel leaves the configuration unmodified; an Apply before it is a change.
TEST_F(SheetsGui, CancelMarksNothingModifiedUnlessApplied) {
  struct Case {
    Element element;
    bool applyFirst;
  };
  for (const Case& c : {Case{Element::Button, false}, Case{Element::Button, true}, Case{Element::Frame, false},
                        Case{Element::Frame, true}}) {
    SCOPED_TRACE(testing::Message() << "element " << static_cast<int>(c.element) << " apply " << c.applyFirst);
    TestDocument doc;
    ASSERT_EQ(ReadRichAsZandor(doc, *core_), 0);
    const RichHome home = FindRichHome(doc);
    ASSERT_TRUE(home.power && home.grp);
    doc.modified = false;
    // The editor's own rule for `applied`: every call is a change of the configuration.
    auto applied = [&doc]() { doc.modified = true; };
    auto steps = [&](CPropertySheet& sheet, CColorProp& colours, int colourPage, int swatch) {
      if (c.applyFirst) {
        sheet.SetActivePage(colourPage);
        colours.Swatch(swatch)->SetBackIndex(7);
        colours.OnColourChosen(swatch);
        sheet.PressApply();
      }
      sheet.PressCancel();
    };
    int result = 0;
    if (c.element == Element::Button) {
      wxTheApp->CallAfter([&]() {
        if (auto* sheet = ModalSheet<CBTNProp>()) steps(*sheet, sheet->m_colorPage, 3, 1005);
      });
      result = OpenButtonSheet(nullptr, &doc, home.power, home.panel, home.powerSlot, applied);
    } else {
      wxTheApp->CallAfter([&]() {
        if (auto* sheet = ModalSheet<CPNLProp>()) steps(*sheet, sheet->m_colorPage, 2, 1004);
      });
      result = OpenFrameSheet(nullptr, &doc, home.grp, home.panel, home.grpSlot, applied);
    }
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(doc.modified, c.applyFirst);
    // Cancel put the file's colours back.
    EXPECT_EQ(home.power->GetColour(true, false, kColourFill), kPowerColours[2][0]);
    EXPECT_EQ(home.grp->GetColour(kColourFill), kGrpColours[0]);
  }
}

// A frame keeps a size that holds what it holds, by its Dimension fields and by a new background
// picture (which limits the frame to its size): frame Grp of rich_60301.kvf (100 x 50, holding Vol+,
// 30 x 15 at 5, 5, by the file's bytes) refuses 20 x 10 and a 12 x 6 picture, naming Vol+ and the
// smallest size that holds it, and takes 35 x 20; a frame that holds nothing takes both.
TEST_F(SheetsGui, AFrameKeepsASizeThatHoldsWhatItHolds) {
  if (!test::HaveProgram("convert")) GTEST_SKIP() << "no ImageMagick";
  enum class Way { Dimension, Picture };
  struct Case {
    Way way;
    bool children;
    int width, height;  // typed, or the picture's size
    bool taken;
  };
  const Case cases[] = {
      {Way::Dimension, false, 20, 10, true}, {Way::Dimension, true, 20, 10, false},
      {Way::Dimension, true, 35, 20, true},  {Way::Dimension, true, 34, 20, false},
      {Way::Picture, false, 12, 6, true},    {Way::Picture, true, 12, 6, false},
      {Way::Picture, true, 35, 20, true},
  };
  const std::string refusal =
      "pixels the frame would leave \"Vol+\" outside it. A frame keeps a size that holds what it holds: at least 35 x "
      "20 pixels.";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.way == Way::Dimension ? "Dimension " : "picture ") << c.width << " x "
                                    << c.height << (c.children ? ", frame Grp" : ", empty frame"));
    TestDocument doc;
    ASSERT_EQ(ReadRichAsZandor(doc, *core_), 0);
    const RichHome home = FindRichHome(doc);
    ASSERT_TRUE(home.panel && home.grp);
    CDovFrame* frame = home.grp;
    int slot = home.grpSlot;
    if (!c.children) {
      frame = new CDovFrame(100, 50);
      slot = home.panel->AddChild(frame, 120, 100);
      ASSERT_GE(slot, 0);
    }
    ASSERT_EQ(frame->GetChildCount(), c.children ? 1 : 0);
    const std::string picture = MakeBmp("picture.bmp", c.width, c.height);
    messages_.clear();
    bool loaded = false, stayedOpen = false;
    wxTheApp->CallAfter([&]() {
      auto* sheet = ModalSheet<CPNLProp>();
      if (!sheet) return;
      if (c.way == Way::Dimension) {
        sheet->SetActivePage(0);
        static_cast<wxTextCtrl*>(sheet->m_generalPage.Control(1219))->SetValue(std::to_string(c.width));
        static_cast<wxTextCtrl*>(sheet->m_generalPage.Control(1220))->SetValue(std::to_string(c.height));
      } else {
        sheet->SetActivePage(1);
        loaded = sheet->m_iconsPage.LoadSlotFrom(0, picture);
      }
      sheet->PressOk();
      stayedOpen = sheet->IsModal();
      if (stayedOpen) sheet->PressCancel();
    });
    const int result = OpenFrameSheet(nullptr, &doc, frame, home.panel, slot, {});
    if (c.way == Way::Picture) {
      EXPECT_EQ(loaded, c.taken);
    }
    EXPECT_EQ(stayedOpen, c.way == Way::Dimension && !c.taken) << "a refused size keeps the page open";
    EXPECT_EQ(result, stayedOpen ? wxID_CANCEL : wxID_OK);
    if (c.taken) {
      EXPECT_TRUE(messages_.empty()) << messages_.front();
      EXPECT_EQ(frame->GetWidth(), c.width);
      EXPECT_EQ(frame->GetHeight(), c.height);
    } else {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0], "At " + std::to_string(c.way == Way::Dimension ? c.width : std::min(c.width, 100)) +
                                  " x " + std::to_string(c.way == Way::Dimension ? c.height : std::min(c.height, 50)) +
                                  " " + refusal);
      EXPECT_EQ(frame->GetWidth(), 100);
      EXPECT_EQ(frame->GetHeight(), 50);
      EXPECT_EQ(frame->GetBackground(), nullptr);
    }
    // Every child lies inside its frame.
    for (int z = 0; z < frame->GetChildCount(); ++z) {
      const int s = frame->GetChildSlot(z);
      EXPECT_LE(frame->GetChildX(s) + frame->GetChild(s)->GetWidth(), frame->GetWidth());
      EXPECT_LE(frame->GetChildY(s) + frame->GetChild(s)->GetHeight(), frame->GetHeight());
    }
  }
}

// Opening the button, frame, panel and system sheets and pressing OK without a change saves the
// same bytes as a plain open and save (the header's date and the checksum aside).
TEST_F(SheetsGui, OkWithoutAChangeSavesTheSameBytes) {
  auto save = [&](bool sheets) {
    TestDocument doc;
    EXPECT_EQ(ReadRichAsZandor(doc, *core_), 0);
    const RichHome home = FindRichHome(doc);
    EXPECT_TRUE(home.panel && home.power && home.grp);
    if (sheets && home.panel && home.power && home.grp) {
      auto ok = [](auto* sheet) {
        if (sheet) sheet->PressOk();
      };
      wxTheApp->CallAfter([&]() { ok(ModalSheet<CBTNProp>()); });
      EXPECT_EQ(OpenButtonSheet(nullptr, &doc, home.power, home.panel, home.powerSlot, {}), wxID_OK);
      wxTheApp->CallAfter([&]() { ok(ModalSheet<CPNLProp>()); });
      EXPECT_EQ(OpenFrameSheet(nullptr, &doc, home.grp, home.panel, home.grpSlot, {}), wxID_OK);
      wxTheApp->CallAfter([&]() { ok(ModalSheet<CPNLProp>()); });
      EXPECT_EQ(OpenFrameSheet(nullptr, &doc, home.panel, nullptr, -1, {}), wxID_OK);
      wxTheApp->CallAfter([&]() { ok(ModalSheet<CSystemProp>()); });
      EXPECT_EQ(OpenSystemSheet(nullptr, doc, {}), wxID_OK);
      EXPECT_FALSE(doc.modified);
    }
    const std::string path = dir_.File(sheets ? "sheets.kvf" : "plain.kvf");
    EXPECT_EQ(doc.WriteConfiguration(path, nullptr), 0);
    return test::ReadFileBytes(path);
  };
  const std::vector<uint8_t> plain = save(false), withSheets = save(true);
  ASSERT_EQ(withSheets.size(), plain.size());
  ASSERT_GT(plain.size(), 64u);
  // Header bytes 20-27 hold the date and time of writing; the last two bytes are the checksum.
  for (size_t i = 0; i + 2 < plain.size(); ++i) {
    if (i >= 20 && i < 28) continue;
    EXPECT_EQ(static_cast<int>(withSheets[i]), static_cast<int>(plain[i])) << "byte " << i;
  }
}

}  // namespace
}  // namespace kestro::panel

// ---- RF page ----

namespace kestro::panel {
namespace {

TEST_F(SheetsGui, RfPageDialsFollowTheModeAndTheMouse) {
  SelectModel(3);  // Zandor has RF settings
  CDeviceProp sheet(nullptr, "Device Properties - TV", false);
  sheet.m_rfPage.m_nChannel = 2;
  sheet.m_rfPage.m_nId = 5;
  CRFProp& rf = sheet.m_rfPage;
  Run(sheet, [&]() {
    ASSERT_EQ(Tabs(sheet)[1], "RF");
    sheet.SetActivePage(1);
    auto* ir = wxDynamicCast(rf.Control(1243), wxRadioButton);
    auto* rfOn = wxDynamicCast(rf.Control(1244), wxRadioButton);
    ASSERT_TRUE(ir && rfOn);
    EXPECT_TRUE(rfOn->GetValue());
    EXPECT_EQ(rf.m_idDial->GetPos(), 4) << "ID 5 on label 4";
    EXPECT_EQ(rf.m_channelDial->GetPos(), 1);
    EXPECT_TRUE(rf.m_idDial->IsActive());
    EXPECT_FALSE(rf.m_bModified);
    Screenshot(&sheet, "device_sheet_rf");

    // A drag on the ID dial from the pointer to the right: position 8 (label 8), both values set.
    const wxSize s = rf.m_idDial->GetClientSize();
    const wxPoint c(s.x / 2 - 1, s.y / 2);
    rf.m_idDial->MouseDown(wxPoint(c.x - 30, c.y));
    rf.m_idDial->MouseMove(wxPoint(c.x + 10, c.y - 30));
    rf.m_idDial->MouseUp(wxPoint(c.x + 30, c.y));
    EXPECT_EQ(rf.m_idDial->GetPos(), 8);
    EXPECT_EQ(rf.m_nId, 9);
    EXPECT_EQ(rf.m_nChannel, 2);
    EXPECT_TRUE(rf.m_bModified);
    EXPECT_TRUE(sheet.IsApplyEnabled());

    // IR: both values 0, inactive dials that ignore the mouse.
    ir->SetValue(true);
    rf.OnModeChange();
    EXPECT_EQ(rf.m_nId, 0);
    EXPECT_EQ(rf.m_nChannel, 0);
    EXPECT_FALSE(rf.m_idDial->IsActive());
    rf.m_channelDial->MouseDown(wxPoint(c.x, c.y + 30));
    rf.m_channelDial->MouseUp(wxPoint(c.x + 30, c.y));
    EXPECT_EQ(rf.m_channelDial->GetPos(), 1);
    EXPECT_EQ(rf.m_nChannel, 0);
    Screenshot(&sheet, "device_sheet_rf_ir");

    // RF again: ID 1, channel 0 until a dial turns.
    rfOn->SetValue(true);
    rf.OnModeChange();
    EXPECT_EQ(rf.m_nId, 1);
    EXPECT_EQ(rf.m_nChannel, 0);
    rf.m_channelDial->MouseDown(wxPoint(c.x, c.y + 30));
    rf.m_channelDial->MouseUp(wxPoint(c.x, c.y + 30));
    EXPECT_EQ(rf.m_channelDial->GetPos(), 3) << "the bottom is label 3";
    EXPECT_EQ(rf.m_nChannel, 4);
    EXPECT_EQ(rf.m_nId, 1);
    sheet.PressOk();
  });
}

}  // namespace
}  // namespace kestro::panel

// ---- Action page and its dialogs ----

namespace kestro::panel {
namespace {

// Runs `dlg` modally; `steps` act once it shows (a dialog still open afterwards is cancelled).
template <class Dialog>
int RunDialog(Dialog& dlg, std::function<int()> show, std::function<void()> steps) {
  dlg.CallAfter([&dlg, steps]() {
    steps();
    if (dlg.IsModal()) dlg.EndModal(wxID_CANCEL);
  });
  return show();
}

TEST_F(SheetsGui, ActionPageEditsTheListWithEveryKind) {
  SelectModel(3);  // timers, no jump actions: the trailing target is chosen in the "Jump:" list
  TestDocument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.FirstHomeGroup()->SetName("Home");
  auto* home = new CDovPanel(240, 219);
  home->SetName("main");
  doc.FirstHomeGroup()->AddPanel(home, nullptr, false);
  CDovDevice* tv = doc.NewDevice(1);
  tv->SetName("TV");
  auto* keys = new CDovPanel(240, 219);
  keys->SetName("keys");
  tv->AddPanel(keys, nullptr, false);
  auto* power = new CDovButton(40, 20);
  power->SetLabel("Power");
  keys->AddChild(power, 0, 0);
  SheetHost host = Sheets();
  host.document = [&doc]() -> app::KVFDocument* { return &doc; };
  platform::RecordingToneOutput tones;
  host.playTone = [&tones](unsigned f, unsigned d, int v) { tones.PlayTone(f, d, v); };
  int irCalls = 0;
  host.editIRCode = [&irCalls](wxWindow*, const CDovIRCode*) -> CDovIRCode* {
    if (++irCalls == 2) {
      // Pair counts far beyond the code's room: not a valid code.
      const uint8_t bad[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
      return new CDovIRCode(bad, sizeof bad, "Bad", false);
    }
    const uint8_t code[] = {0, 0, 0, 0};
    auto* c = new CDovIRCode(code, sizeof code, "Power", false);
    c->SetName("TV Power", 1);
    return c;
  };
  SetSheetHost(host);
  core_->settings().delay = 1250;

  RefPtr<CDovActionList> list(new CDovActionList);
  list->Insert(new CDovDelay(100));
  CBTNProp sheet(nullptr, "Button Properties - Power");
  CActionProp& page = sheet.m_actionPage;
  page.m_pActionList = list.get();
  page.m_pPanel = keys;
  page.m_pElement = power;
  auto texts = [&page]() {
    std::vector<std::string> t;
    for (const auto& e : page.Model().Entries()) t.push_back(e.text);
    return t;
  };

  Run(sheet, [&]() {
    ASSERT_TRUE(page.IsInitialised());
    EXPECT_FALSE(page.m_buttons[5]->IsShown()) << "no Jump button without jump actions";
    EXPECT_TRUE(page.Control(1231)->IsShown());
    EXPECT_FALSE(page.Control(1233)->IsShown()) << "the key name group is hidden";
    EXPECT_EQ(page.m_list->GetItemCount(), 1u);
    EXPECT_EQ(page.m_list->GetSelection(), 0);

    EXPECT_EQ(page.m_nSourceKind, kSourceButton);
    page.OnDelay();
    // Delay with Shift sets the default delay, on a multiple of 100 ms, and adds nothing.
    Sheets().shiftDown = []() { return true; };
    page.runDelay = [](app::CDelayDlg& dlg) {
      EXPECT_TRUE(dlg.m_bDefault);
      EXPECT_DOUBLE_EQ(dlg.m_fDelay, 1.25);
      dlg.m_fDelay = 1.26;
      return static_cast<int>(wxID_OK);
    };
    page.OnDelay();
    EXPECT_EQ(core_->settings().delay, 1300u);
    EXPECT_EQ(page.Model().Count(), 2);
    Sheets().shiftDown = nullptr;
    page.OnSetIR();
    EXPECT_EQ(irCalls, 1);
    const int withCode = page.Model().Count();
    page.OnSetIR();
    EXPECT_EQ(irCalls, 2);
    EXPECT_EQ(page.Model().Count(), withCode) << "an invalid code is dropped";

    // The beep dialog: 150 leaves the slider and OK refuses it; 3000 shows 2550; the preview plays.
    page.runBeep = [&](CBeepDlg& dlg) {
      return RunDialog(dlg, [&dlg]() { return dlg.DoModal(); }, [&]() {
        EXPECT_EQ(app::StdText(dlg.GetTitle()), "Define Beep Action");
        const int slider = dlg.FrequencySlider()->GetValue();
        dlg.FrequencyField()->SetValue("150");
        EXPECT_EQ(dlg.FrequencySlider()->GetValue(), slider);
        EXPECT_FALSE(dlg.PressOk());
        EXPECT_FALSE(messages_.empty());
        dlg.FrequencyField()->SetValue("800");
        EXPECT_EQ(dlg.FrequencySlider()->GetValue(), 9400);
        dlg.DurationField()->SetValue("3000");
        EXPECT_EQ(app::StdText(dlg.DurationField()->GetValue()), "2550");
        dlg.OnPreview();
        Screenshot(&dlg, "beep_dialog");
        EXPECT_TRUE(dlg.PressOk());
      });
    };
    page.OnBeep();
    EXPECT_EQ(tones.tones, (std::vector<platform::RecordingToneOutput::Tone>{{800, 2550, 50}}));
    EXPECT_EQ(CActionProp::s_beep.frequency, 800u);

    // Alias: the own button is barred (nothing added), the TV's own list can be chosen.
    page.runSelectTarget = [&](CSelectTargetDlg& dlg) {
      CDovAlias* alias = nullptr;
      RunDialog(dlg, [&]() {
        alias = dlg.SelectTarget(page.Source());
        return 0;
      }, [&]() {
        EXPECT_TRUE(dlg.SelectPath({"TV", "keys", "Power"}));
        Screenshot(&dlg, "select_target_dialog");
        dlg.PressOk();
      });
      return alias;
    };
    page.OnAlias();
    EXPECT_EQ(page.Model().Count(), 4);
    page.runSelectTarget = [&](CSelectTargetDlg& dlg) {
      CDovAlias* alias = nullptr;
      RunDialog(dlg, [&]() {
        alias = dlg.SelectTarget(page.Source());
        return 0;
      }, [&]() {
        EXPECT_TRUE(dlg.SelectPath({"TV"}));
        dlg.PressOk();
      });
      return alias;
    };
    page.OnAlias();

    // Timer: 7:30 on Mondays with an alias chosen for the start.
    page.runTimer = [&](CTimerDlg& dlg) {
      dlg.selectTarget = [tv](CSelectTargetDlg&, bool* cleared) -> CDovAlias* {
        *cleared = false;
        return new CDovAlias(tv);
      };
      return RunDialog(dlg, [&dlg]() { return dlg.DoModal(); }, [&]() {
        EXPECT_EQ(app::StdText(dlg.GetTitle()), "Define Timer Action");
        dlg.OnAction(0);
        EXPECT_EQ(app::StdText(dlg.ActionButton(0)->GetLabel()), "[A] TV");
        dlg.HourField(0)->SetValue("7");
        dlg.MinuteField(0)->SetValue("30");
        dlg.DayBox(0, 0)->SetValue(true);
        Screenshot(&dlg, "timer_dialog");
        EXPECT_TRUE(dlg.PressOk());
      });
    };
    page.OnTimer();
    EXPECT_EQ(texts(), (std::vector<std::string>{"[D] 0.1 sec", "[D] 1.2 sec", "[C] TV Power",
                                                 "[S] 800 Hz 50 % 2550 ms", "[A] TV", "[T] TimerAction"}));
    auto* timer = static_cast<CDovTimerAction*>(list->Actions()[5]);
    EXPECT_EQ(timer->Time(true), 450);
    EXPECT_EQ(timer->Day(true), 1);
    ASSERT_NE(timer->Action(true), nullptr);
    EXPECT_EQ(timer->Action(false), nullptr);

    // A timer dialog cancelled after choosing an action adds nothing (its alias dies with it).
    page.runTimer = [&](CTimerDlg& dlg) {
      dlg.selectTarget = [tv](CSelectTargetDlg&, bool*) -> CDovAlias* { return new CDovAlias(tv); };
      return RunDialog(dlg, [&dlg]() { return dlg.DoModal(); }, [&]() { dlg.OnAction(1); });
    };
    page.OnTimer();
    EXPECT_EQ(page.Model().Count(), 6);

    // Edit the timer: Clear on the start slot removes its action on OK.
    page.runTimer = [&](CTimerDlg& dlg) {
      dlg.selectTarget = [](CSelectTargetDlg&, bool* cleared) -> CDovAlias* {
        *cleared = true;
        return nullptr;
      };
      return RunDialog(dlg, [&dlg]() { return dlg.DoModal(); }, [&]() {
        EXPECT_EQ(app::StdText(dlg.GetTitle()), "Edit Timer Action");
        EXPECT_EQ(app::StdText(dlg.HourField(0)->GetValue()), "7");
        dlg.OnAction(0);
        EXPECT_TRUE(dlg.PressOk());
      });
    };
    page.m_list->SetSelection(5);
    page.OnListSelChange();
    page.OnListDblClk();
    EXPECT_EQ(timer->Action(true), nullptr);
    Screenshot(&sheet, "button_sheet_action");

    // Delete a middle entry: the next one is selected; the last: the new last.
    page.m_list->SetSelection(1);
    page.OnListSelChange();
    page.OnDelete();
    EXPECT_EQ(page.Model().Selection(), 1);
    EXPECT_EQ(texts()[1], "[C] TV Power");
    ASSERT_TRUE(page.m_testButton);
    EXPECT_EQ(page.m_testButton->SelectedAction(), list->Actions()[1]) << "the test button follows the delete";
    page.m_list->SetSelection(4);
    page.OnListSelChange();
    EXPECT_TRUE(page.HandleKey(WXK_DELETE, false));
    EXPECT_EQ(page.Model().Selection(), 3);
    EXPECT_EQ(page.m_list->GetSelection(), 3);

    // Ctrl+Up moves, a drag moves, a drag on its own place changes nothing.
    EXPECT_TRUE(page.HandleKey(WXK_UP, true));
    EXPECT_EQ(texts()[2], "[A] TV");
    EXPECT_TRUE(page.HandleKey('A', true)) << "other Ctrl keys are consumed";
    EXPECT_FALSE(page.HandleKey('A', false));
    page.m_list->Drag(0, 3);
    EXPECT_EQ(texts(), (std::vector<std::string>{"[C] TV Power", "[A] TV", "[S] 800 Hz 50 % 2550 ms",
                                                 "[D] 0.1 sec"}));
    EXPECT_EQ(page.m_list->GetSelection(), 3);
    EXPECT_EQ(page.m_testButton->SelectedAction(), list->Actions()[3]) << "and the drag";
    std::vector<CDovAction*> order(list->Actions());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], page.Model().Entries()[i].action);

    // The trailing jump: no own panel in the list; choosing one sets the list's target.
    auto* combo = wxDynamicCast(page.Control(1231), wxChoice);
    ASSERT_TRUE(combo);
    std::vector<std::string> choices;
    for (unsigned i = 0; i < combo->GetCount(); ++i) choices.push_back(app::StdText(combo->GetString(i)));
    EXPECT_EQ(choices, (std::vector<std::string>{"<none>", "MOUSE MODE", "SCROLL UP", "SCROLL DOWN", "Home - main"}));
    // A delay edited on double-click: 1.24 s become 1200 ms.
    page.runDelay = [](app::CDelayDlg& dlg) {
      EXPECT_FALSE(dlg.m_bDefault);
      dlg.m_fDelay = 1.24;
      return static_cast<int>(wxID_OK);
    };
    page.m_list->SetSelection(3);
    page.OnListSelChange();
    page.OnListDblClk();
    EXPECT_EQ(texts()[3], "[D] 1.2 sec");
    EXPECT_EQ(page.m_list->GetSelection(), 3);
    combo->SetSelection(4);
    page.OnJumpTargetChange();
    EXPECT_EQ(list->GetJumpTarget(), JumpTarget(home));
    EXPECT_TRUE(page.m_bModified);
    Screenshot(&sheet, "button_sheet_action_edited");
    sheet.PressOk();
  });
}

TEST_F(SheetsGui, ActionPageOnAModelWithJumpsAndAFullList) {
  SelectModel(7);  // jump actions, no timers
  TestDocument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  CDovDevice* tv = doc.NewDevice(1);
  tv->SetName("TV");
  SheetHost host = Sheets();
  host.document = [&doc]() -> app::KVFDocument* { return &doc; };
  SetSheetHost(host);
  RefPtr<CDovActionList> list(new CDovActionList);
  for (int i = 0; i < kMaxListActions; ++i) list->Insert(new CDovDelay(100));
  CDeviceProp sheet(nullptr, "Device Properties - TV", false);
  CActionProp& page = sheet.m_actionPage;
  page.m_pActionList = list.get();
  page.m_pDevice = tv;
  page.m_nKey = -1;
  EXPECT_EQ(page.m_nSourceKind, kSourceDevice);
  EXPECT_EQ(sheet.m_hardkeysPage.m_nSourceKind, kSourceHardKey);
  Run(sheet, [&]() {
    EXPECT_TRUE(page.m_buttons[5]->IsShown()) << "the Jump button";
    EXPECT_FALSE(page.Control(1231)->IsShown());
    EXPECT_FALSE(page.m_buttons[3]->IsShown()) << "no Beep without timers";
    EXPECT_FALSE(page.m_buttons[4]->IsShown());
    for (int i : {0, 1, 2, 5}) EXPECT_FALSE(page.m_buttons[static_cast<size_t>(i)]->IsEnabled()) << i;
    EXPECT_TRUE(page.m_buttons[6]->IsEnabled());
    page.OnDelay();
    EXPECT_EQ(list->Count(), kMaxListActions);
    // A jump edited in place on a list with room.
    page.OnDelete();
    page.runJump = [](app::CJumpDlg& dlg) {
      dlg.m_nTarget = JumpTarget::Special(JumpTarget::kBackward);
      return static_cast<int>(wxID_OK);
    };
    page.OnJump();
    EXPECT_EQ(page.Model().Entries().back().text, "[J] BACKWARD");
    Screenshot(&sheet, "device_sheet_action_jumps");
    sheet.PressCancel();
  });
}

}  // namespace
}  // namespace kestro::panel

// ---- Hard keys page ----

namespace kestro::panel {
namespace {

TEST_F(SheetsGui, HardKeysPageSwitchesKeysAndKeepsEveryKeysEdits) {
  TestDocument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  SheetHost host = Sheets();
  host.document = [&doc]() -> app::KVFDocument* { return &doc; };
  SetSheetHost(host);
  newName_ = "Lights";
  // Three pictured layouts and one without a picture.
  const struct {
    int row;
    const char* shot;
  } models[] = {{1, "hardkeys_quorin"}, {2, "hardkeys_velmar"}, {3, "hardkeys_zandor"}, {7, "hardkeys_gantor"}};
  for (const auto& m : models) {
    SelectModel(m.row);
    CDovDevice* group = doc.NewDevice(1);
    group->SetName("TV");
    RefPtr<CDovActionList> key2(new CDovActionList);
    key2->Insert(new CDovDelay(500));
    group->SetKeyActionList(2, key2.get());
    CDeviceProp sheet(nullptr, "Device Properties - TV", false);
    CHardkeysProp& page = sheet.m_hardkeysPage;
    // What the opener does: copies of the key lists.
    std::array<RefPtr<CDovActionList>, 16> copies;
    for (int k = 0; k < page.Layout().keyCount; ++k) {
      CDovActionList* own = group->GetKeyActionList(k);
      copies[static_cast<size_t>(k)].Reset(own ? own->Clone() : new CDovActionList);
      page.m_pKeyLists[static_cast<size_t>(k)] = copies[static_cast<size_t>(k)].get();
    }
    page.m_pDevice = group;
    Run(sheet, [&]() {
      const int index = static_cast<int>(Tabs(sheet).size()) - 1;
      ASSERT_EQ(Tabs(sheet)[static_cast<size_t>(index)], "Hard Keys");
      sheet.SetActivePage(index);
      EXPECT_EQ(page.m_nCurrentKey, 2) << "opens on key 2";
      EXPECT_EQ(page.Model().Count(), 1);
      const int count = page.Layout().keyCount;
      for (int k = 0; k < 16; ++k) EXPECT_EQ(page.m_keyButtons[static_cast<size_t>(k)] != nullptr, k < count) << k;
      Screenshot(&sheet, m.shot);
      if (m.row != 3) return;

      // Zandor: key 0 is labelled (name group shown, empty), key 2 is not.
      EXPECT_FALSE(page.Control(1052)->IsShown());
      page.OnDelay();
      EXPECT_EQ(page.Model().Count(), 2);
      page.SelectKey(0);
      EXPECT_TRUE(page.Control(1052)->IsShown());
      EXPECT_EQ(app::StdText(static_cast<wxButton*>(page.Control(1052))->GetLabel()), "");
      page.OnRenameKey();
      EXPECT_EQ(page.m_strKeyLabels[0], "Lights");
      EXPECT_EQ(nameCaptions_, std::vector<std::string>{"Rename hard key"});
      page.OnDelay();
      page.OnDelay();
      // A drag reorders key 0's list only.
      page.m_list->Drag(0, 1);
      page.SelectKey(2);
      EXPECT_EQ(page.Model().Count(), 2) << "key 2 kept its edit";
      EXPECT_EQ(page.m_pKeyLists[2]->Count(), 2);
      EXPECT_EQ(page.m_pKeyLists[0]->Count(), 2);
      EXPECT_EQ(static_cast<CDovDelay*>(page.m_pKeyLists[2]->Actions()[0])->GetDelay(), 500u);
      EXPECT_TRUE(page.m_bModified);
      page.SelectKey(0);
      Screenshot(&sheet, "hardkeys_zandor_key0");
    });
  }
}

TEST_F(SheetsGui, HardKeysOfAMacroGroupHideKeysNotUsableThere) {
  SelectModel(1);  // Quorin: left and right are not usable in macro groups
  CDeviceProp sheet(nullptr, "Macro Group Properties - All", true);
  CHardkeysProp& page = sheet.m_hardkeysPage;
  std::array<RefPtr<CDovActionList>, 16> lists;
  for (size_t k = 0; k < 7; ++k) {
    lists[k].Reset(new CDovActionList);
    page.m_pKeyLists[k] = lists[k].get();
  }
  Run(sheet, [&]() {
    sheet.SetActivePage(static_cast<int>(Tabs(sheet).size()) - 1);
    EXPECT_EQ(page.m_keyButtons[0], nullptr);
    EXPECT_EQ(page.m_keyButtons[1], nullptr);
    EXPECT_NE(page.m_keyButtons[2], nullptr);
    Screenshot(&sheet, "hardkeys_macro_group");
  });
}

}  // namespace
}  // namespace kestro::panel

// ---- The entry points with the action and hard-key lists ----

namespace kestro::panel {
namespace {

using test::PumpUntil;
using test::GtkComplaints;
using test::TabPoint;

// Real X input on this test's display: xdotool with `args`; true when it ran.
bool XInput(const std::vector<std::string>& args) { return test::Xdotool(args).has_value(); }

// The keyboard presses a focused action button as it presses a push button: Space adds a delay,
// and so does Return, which does not end the sheet with OK while an action button has the focus.
TEST_F(SheetsGui, ActionButtonsAnswerSpaceAndReturn) {
  SelectModel(3);
  TestDocument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  auto* panel = new CDovPanel(240, 219);
  doc.FirstHomeGroup()->AddPanel(panel, nullptr, false);
  auto* button = new CDovButton(40, 20);
  panel->AddChild(button, 0, 0);
  CBTNProp::s_nLastPage = 0;
  int afterSpace = -1, afterReturn = -1;
  bool openAfterReturn = false;
  wxTheApp->CallAfter([&]() {
    auto* sheet = ModalSheet<CBTNProp>();
    if (!sheet) return;
    sheet->SetActivePage(0);
    CActionProp& page = sheet->m_actionPage;
    CStateBitmapButton* delay = nullptr;
    for (CStateBitmapButton* b : page.m_buttons)
      if (b && b->GetLabel() == "Delay") delay = b;
    ASSERT_NE(delay, nullptr);
    delay->SetFocus();
    EXPECT_TRUE(PumpUntil([&]() { return delay->HasFocus(); }));
    // The sheet's window takes the keyboard (there is no window manager here), and keys go to it
    // once it knows it is active.
    ASSERT_TRUE(XInput({"search", "--name", "^Button Properties", "windowfocus", "--sync"}));
    EXPECT_TRUE(PumpUntil([&]() { return sheet->IsActive(); }));
    // A fresh display drops the very first key it gets; Space goes again until one arrives.
    for (int attempt = 0; attempt < 5 && page.Model().Count() == 0; ++attempt) {
      ASSERT_TRUE(XInput({"key", "space"}));
      PumpUntil([&]() { return page.Model().Count() > 0; }, 10s);
    }
    afterSpace = page.Model().Count();
    ASSERT_TRUE(XInput({"key", "Return"}));
    PumpUntil([&]() { return page.Model().Count() > afterSpace || !sheet->IsModal(); });
    afterReturn = page.Model().Count();
    openAfterReturn = sheet->IsModal();
    Screenshot(sheet, "action_buttons_keyboard");
    if (sheet->IsModal()) sheet->PressCancel();
  });
  OpenButtonSheet(nullptr, &doc, button, panel, 0, {});
  EXPECT_EQ(afterSpace, 1) << "Space on the focused Delay button";
  EXPECT_EQ(afterReturn, afterSpace + 1) << "Return on the focused Delay button";
  EXPECT_TRUE(openAfterReturn) << "Return pressed the focused button, not OK";
}

// True when the keyboard focus is on a control inside `page`.
bool FocusInside(wxWindow* page) {
  for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
    if (w == page) return true;
  return false;
}

// A button sheet reopened on the page it was left on (Properties, reached by a real click on its
// tab and closed with Escape) takes its first key: the focus is on that page's first control (the
// name button), Space presses it at once, and GTK does not complain of a control never shown.
TEST_F(SheetsGui, ReopenedOnALaterPageTheFirstKeyActsOnThatPage) {
  TestDocument doc;
  ASSERT_EQ(ReadRichAsZandor(doc, *core_), 0);
  RichHome home = FindRichHome(doc);
  ASSERT_NE(home.power, nullptr);
  newName_.reset();  // the name dialog is asked for and cancelled
  const GtkComplaints complaints;
  CBTNProp::s_nLastPage = 0;

  // First opening, on the Action page: a click on the Properties tab, then Escape.
  int afterClick = -1;
  bool closedByEscape = false;
  wxTheApp->CallAfter([&]() {
    auto* sheet = ModalSheet<CBTNProp>();
    if (!sheet) return;
    ASSERT_TRUE(XInput({"search", "--name", "^Button Properties", "windowfocus", "--sync"}));
    EXPECT_TRUE(PumpUntil([&]() { return sheet->IsActive(); }));
    ASSERT_TRUE(XInput({"key", "shift"}));  // the first key, on the Action page's first control
    const std::optional<wxPoint> tab = TabPoint(sheet->Notebook(), 1);
    ASSERT_TRUE(tab.has_value());
    ASSERT_EQ(app::StdText(sheet->Notebook()->GetPageText(1)), "Properties");
    ASSERT_TRUE(XInput({"mousemove", "--sync", std::to_string(tab->x), std::to_string(tab->y), "click", "1"}));
    PumpUntil([&]() { return sheet->GetActiveIndex() == 1; });
    afterClick = sheet->GetActiveIndex();
    ASSERT_TRUE(XInput({"key", "Escape"}));
    closedByEscape = PumpUntil([&]() { return !sheet->IsModal(); });
    if (sheet->IsModal()) sheet->PressCancel();
  });
  EXPECT_EQ(OpenButtonSheet(nullptr, &doc, home.power, home.panel, home.powerSlot, {}), wxID_CANCEL);
  EXPECT_EQ(afterClick, 1) << "a click on the Properties tab";
  EXPECT_TRUE(closedByEscape);
  EXPECT_EQ(CBTNProp::s_nLastPage, 1);

  // Second opening: on Properties at once, and Space on its first control asks for the name.
  int start = -1;
  bool focusOnPage = false, nameAsked = false;
  wxTheApp->CallAfter([&]() {
    auto* sheet = ModalSheet<CBTNProp>();
    if (!sheet) return;
    start = sheet->GetActiveIndex();
    ASSERT_TRUE(XInput({"search", "--name", "^Button Properties", "windowfocus", "--sync"}));
    EXPECT_TRUE(PumpUntil([&]() { return sheet->IsActive(); }));
    wxWindow* page = sheet->Notebook()->GetPage(static_cast<size_t>(start));
    focusOnPage = PumpUntil([&]() { return FocusInside(page); }, 10s);
    ASSERT_TRUE(XInput({"key", "space"}));
    nameAsked = PumpUntil([&]() { return !nameCaptions_.empty(); }, 20s);
    Screenshot(sheet, "reopened_on_properties");
    if (sheet->IsModal()) sheet->PressCancel();
  });
  OpenButtonSheet(nullptr, &doc, home.power, home.panel, home.powerSlot, {});
  EXPECT_EQ(start, 1) << "the sheet opens on the page it was left on";
  EXPECT_TRUE(focusOnPage) << "the keyboard focus is on a control of the shown page";
  EXPECT_TRUE(nameAsked) << "Space on the focused name button";
  EXPECT_EQ(complaints.Messages(), std::vector<std::string>{});
}

// wx's complaints (an invalid menu id, ...) while a test runs, instead of its assertion dialog.
std::vector<std::string> g_wxAsserts;
void RecordAssert(const wxString&, int, const wxString&, const wxString& cond, const wxString& msg) {
  g_wxAsserts.push_back(app::StdText(cond + ": " + msg));
}

// Moves the pointer to screen point `at` inside `w` and waits until `w` has seen it come: a click
// handled before that would reach a window that does not know the pointer is in it yet.
bool PointerInto(wxWindow* w, wxPoint at) {
  auto seen = std::make_shared<bool>(false);
  auto mark = [seen](wxMouseEvent& e) {
    *seen = true;
    e.Skip();
  };
  w->Bind(wxEVT_ENTER_WINDOW, mark);
  w->Bind(wxEVT_MOTION, mark);
  if (!XInput({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)})) return false;
  return PumpUntil([&]() { return *seen; });
}

// Takes down every pop-up menu on the screen (as Escape would), from the thread that runs them.
void CancelPopupMenus() {
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) {
    GtkWidget* child = GTK_IS_BIN(l->data) ? gtk_bin_get_child(GTK_BIN(l->data)) : nullptr;
    if (child && GTK_IS_MENU(child) && gtk_widget_get_visible(child)) gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
  }
  g_list_free(tops);
}

// A right click on an icon slot (a real click of the right button) opens its menu (Load, Delete,
// Save) without complaints from wx, and its Delete, chosen with the keys, empties the slot.
TEST_F(SheetsGui, IconSlotMenuTakesTheRightClickAndDeletes) {
  SelectModel(9);  // home icon and scroll arrows, usable height 219
  if (!test::HaveProgram("convert")) GTEST_SKIP() << "no ImageMagick";
  CDovBitmap* icon = new CDovBitmap(MakeBmp("icon.bmp", 40, 24));
  icon->AddRef();
  CSystemProp sheet(nullptr, "RC device System Properties");
  CIconsProp& page = HomeIconPage(sheet, icon);
  g_wxAsserts.clear();
  const wxAssertHandler_t previous = wxSetAssertHandler(RecordAssert);
  std::atomic<bool> menuOpen{false}, menuClosed{false}, keysSent{false};
  std::atomic<int> highlighted{-1};  // the row the menu marks: 0 Load, 1 Delete, 2 Save
  std::string stage;                 // how far the keys got, for the failure message
  std::thread keys;
  Run(sheet, [&]() {
    sheet.SetActivePage(1);
    ASSERT_NE(page.SlotWindow(0), nullptr);
    page.GetWindow()->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
      menuOpen = true;
      e.Skip();
    });
    page.GetWindow()->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
      menuClosed = true;
      e.Skip();
    });
    page.GetWindow()->Bind(wxEVT_MENU_HIGHLIGHT, [&](wxMenuEvent& e) {
      const wxMenuItem* item = e.GetMenu() ? e.GetMenu()->FindItem(e.GetMenuId()) : nullptr;
      const std::string label = item ? app::StdText(item->GetItemLabelText()) : "";
      highlighted = label == "Load" ? 0 : label == "Delete" ? 1 : label == "Save" ? 2 : -1;
      e.Skip();
    });

    ASSERT_TRUE(XInput({"search", "--name", "^RC device System Properties", "windowfocus", "--sync"}));
    EXPECT_TRUE(PumpUntil([&]() { return sheet.IsActive(); }));
    // A first key wakes the display's keyboard (a fresh display drops the first key it gets).
    ASSERT_TRUE(XInput({"key", "shift"}));
    const wxRect r = page.SlotWindow(0)->GetScreenRect();
    ASSERT_TRUE(PointerInto(page.SlotWindow(0), wxPoint(r.x + r.width / 2, r.y + r.height / 2)));
    // The menu runs its own loop on this thread: the keys come from another once its window shows
    // (a window that was not shown before the click). Each arrow key waits until the menu has moved
    // its mark, so that Return is pressed only on Delete; whatever goes wrong, the menu is taken
    // down in the end, so that the test fails instead of waiting for ever.
    const std::optional<std::string> shown = test::VisibleWindows("");
    ASSERT_TRUE(shown) << "no answer from the window search";
    const std::string before = *shown;
    keys = std::thread([&, before]() {
      auto end = std::chrono::steady_clock::now() + 60s;
      auto waitFor = [&](const std::function<bool()>& done) {
        while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
        return done();
      };
      auto menuShown = [&]() {
        if (!menuOpen) return false;
        std::istringstream now(test::VisibleWindows("").value_or(""));
        for (std::string id; std::getline(now, id);)
          if (!id.empty() && ("\n" + before).find("\n" + id + "\n") == std::string::npos) return true;
        return false;
      };
      stage = "the menu did not show";
      if (waitFor(menuShown)) {
        stage = "the arrow keys did not mark Delete";
        while (highlighted != 1 && !menuClosed && std::chrono::steady_clock::now() < end) {
          const int was = highlighted;
          if (!XInput({"key", was == 2 ? "Up" : "Down"})) break;
          const auto moved = std::chrono::steady_clock::now() + 5s;
          while (highlighted == was && std::chrono::steady_clock::now() < moved) std::this_thread::sleep_for(20ms);
        }
        if (highlighted == 1 && !menuClosed && XInput({"key", "Return"})) {
          keysSent = true;
          stage = "Return did not close the menu";
          end = std::chrono::steady_clock::now() + 30s;
          if (waitFor([&]() { return menuClosed.load(); })) stage.clear();
        }
      }
      if (!menuClosed) wxTheApp->CallAfter([]() { CancelPopupMenus(); });
    });
    ASSERT_TRUE(XInput({"click", "3"}));
    EXPECT_TRUE(PumpUntil([&]() { return page.m_pBitmap[0] == nullptr; })) << "Delete from the slot's menu";
    Screenshot(&sheet, "icon_slot_menu_deleted");
    sheet.PressCancel();
  });
  if (keys.joinable()) keys.join();
  wxSetAssertHandler(previous);
  EXPECT_TRUE(menuOpen) << "no menu";
  EXPECT_TRUE(keysSent) << stage;
  EXPECT_EQ(stage, "");
  EXPECT_EQ(g_wxAsserts, std::vector<std::string>{});
  icon->Release();
}

// Holding the left button on a reduced icon (a real press) shows the picture at its own size over
// the slot, under the pointer, until the button is released.
TEST_F(SheetsGui, HeldPressShowsAReducedIconAtFullSize) {
  SelectModel(3);  // Zandor: colour, usable height 219
  if (!test::HaveProgram("convert")) GTEST_SKIP() << "no ImageMagick";
  // The largest picture (240 x the usable height), wider than the slot: #336699 with a #CC0000
  // block over [0, 120] x [0, 109] (both colours of the palette).
  constexpr int kW = 240, kH = 219;
  const std::string picture = MakeBmp("held.bmp", kW, kH);
  CBTNProp sheet(nullptr, "Button Properties");
  CIconsProp& page = sheet.m_iconsPage;
  wxSize shownSize(-1, -1);
  wxRect slotRect;
  wxPoint pointer, shownAt(-1, -1);
  std::string pixels;
  bool closedOnRelease = false;
  Run(sheet, [&]() {
    sheet.SetActivePage(2);
    ASSERT_TRUE(PumpUntil([&]() { return page.SlotWindow(3) && page.SlotWindow(3)->IsShownOnScreen(); }));
    ASSERT_TRUE(page.LoadSlotFrom(3, picture));
    ASSERT_TRUE(page.IsReduced(3)) << page.SlotWindow(3)->GetClientSize().x << "x"
                                   << page.SlotWindow(3)->GetClientSize().y;
    ASSERT_TRUE(XInput({"search", "--name", "^Button Properties", "windowfocus", "--sync"}));
    ASSERT_TRUE(PumpUntil([&]() { return sheet.IsActive(); }));
    slotRect = page.SlotWindow(3)->GetScreenRect();
    pointer = wxPoint(slotRect.x + slotRect.width / 2, slotRect.y + slotRect.height / 2);
    ASSERT_TRUE(PointerInto(page.SlotWindow(3), pointer));
    ASSERT_TRUE(XInput({"mousedown", "1"}));
    std::string id;
    EXPECT_TRUE(PumpUntil([&]() {
      if (!page.Preview() || !page.Preview()->IsShownOnScreen()) return false;
      id = test::XWindowId(page.Preview()->GetHandle());
      return !id.empty() && test::XWindowSize(id) == wxSize(kW, kH);
    })) << "the preview's window: " << (id.empty() ? "none" : id) << " "
        << test::XWindowSize(id).x << "x" << test::XWindowSize(id).y;
    if (!id.empty()) {
      shownSize = test::XWindowSize(id);
      if (const auto where = test::Xdotool({"getwindowgeometry", "--shell", id})) {
        std::istringstream lines(*where);
        for (std::string line; std::getline(lines, line);) {
          if (line.rfind("X=", 0) == 0) shownAt.x = std::atoi(line.c_str() + 2);
          if (line.rfind("Y=", 0) == 0) shownAt.y = std::atoi(line.c_str() + 2);
        }
      }
      // The window's pixels as the X server shows them, once painted.
      PumpUntil([&]() {
        pixels.clear();
        return test::RunProgram({"import", "-window", id, "-depth", "8", "rgb:-"}, "", &pixels) == 0 &&
               pixels.size() == 3u * kW * kH && pixels[0] == '\xCC' && pixels[pixels.size() - 1] == '\x99';
      });
      Screenshot(page.Preview(), "icon_held_full_size");
    }
    ASSERT_TRUE(XInput({"mouseup", "1"}));
    closedOnRelease = PumpUntil([&]() { return !page.HasPreview(); });
    sheet.PressCancel();
  });
  EXPECT_EQ(shownSize, wxSize(kW, kH));
  // Centred on the slot (its top-left corner plus half the difference of the sizes), so over the
  // pointer that pressed it.
  EXPECT_EQ(shownAt, wxPoint(slotRect.x + (slotRect.width - kW) / 2, slotRect.y + (slotRect.height - kH) / 2));
  EXPECT_TRUE(wxRect(shownAt, wxSize(kW, kH)).Contains(pointer));
  ASSERT_EQ(pixels.size(), 3u * kW * kH);
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) + 3 * (y * kW + x);
      const uint32_t rgb = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      if (rgb != (x <= kW / 2 && y <= kH / 2 ? 0xCC0000u : 0x336699u)) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "pixels that are not the picture's";
  EXPECT_TRUE(closedOnRelease) << "the release closes the view";
}

// The share of the pixels in the screen rectangle `r` whose colour is `rgb` (0xRRGGBB), as the X
// server shows them; -1 when no picture could be taken.
double ScreenShare(const wxRect& r, uint32_t rgb) {
  std::string raw;
  const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
                           "+" + std::to_string(r.y);
  if (test::RunProgram({"import", "-window", "root", "-crop", crop, "-depth", "8", "rgb:-"}, "", &raw) != 0) return -1;
  const size_t n = static_cast<size_t>(r.width) * static_cast<size_t>(r.height);
  if (n == 0 || raw.size() != 3 * n) return -1;
  size_t same = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data()) + 3 * i;
    if (((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]) == rgb) ++same;
  }
  return static_cast<double>(same) / static_cast<double>(n);
}

// The client area of `w` on the screen.
wxRect ClientOnScreen(wxWindow* w) { return wxRect(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize()); }

// Waits until the swatch shows `rgb` as its background (most of its face: its text takes the rest).
bool SwatchShows(wxWindow* swatch, uint32_t rgb) {
  return PumpUntil([&]() { return ScreenShare(ClientOnScreen(swatch), rgb) > 0.6; });
}

std::string Num(int v) { return std::to_string(v); }

// Moves the pointer to screen point `at` (and waits until it is there).
bool PointerTo(wxPoint at) { return XInput({"mousemove", "--sync", Num(at.x), Num(at.y)}); }

// A real left click on `swatch` opens its colour popup; returns it once it shows. The click is
// near the swatch's top right corner: the popup opens right of it and leaves the swatch in sight.
CColorPopup* OpenByClick(wxWindow* swatch) {
  const wxRect r = swatch->GetScreenRect();
  if (!PointerInto(swatch, wxPoint(r.GetRight() - 8, r.y + 4)) || !XInput({"click", "1"})) return nullptr;
  CColorPopup* popup = nullptr;
  PumpUntil([&]() {
    popup = CColorPopup::Current();
    return popup && popup->IsShownOnScreen();
  });
  return popup;
}

// The pointer over the popup's cell of palette index `index`: the popup highlights it (and so
// shows it takes the pointer).
bool HoverCell(CColorPopup* popup, int index) {
  const PopupRect c = popup->Model().CellRect(index);
  const wxPoint at = popup->ClientToScreen(wxPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2));
  if (!PointerTo(at)) return false;
  return PumpUntil([&]() { return CColorPopup::Current() == popup && popup->Model().Highlighted() == index; });
}

// Colours of the 6 x 6 x 6 palette cube (index = r + 6 g + 36 b, levels 0, 51, ..., 255), worked by
// hand: index 172 (4, 4, 4) is 0xCCCCCC, 215 (5, 5, 5) white, 35 (5, 5, 0) yellow, 5 (5, 0, 0) red.
constexpr uint32_t kGrey172 = 0xCCCCCC, kWhite215 = 0xFFFFFF, kYellow35 = 0xFFFF00, kRed5 = 0xFF0000;

// The colour popup of a running button sheet works with the real pointer and keyboard: the cells
// highlight under the pointer, a click on a cell chooses it (the swatch shows it, Apply is
// enabled), the arrows and Return choose, Escape and a click outside cancel; afterwards the sheet
// still takes its keys (Delete in the action list).
TEST_F(SheetsGui, ColourPopupTakesThePointerAndKeysInsideASheet) {
  TestDocument doc;
  ASSERT_EQ(ReadRichAsZandor(doc, *core_), 0);
  const RichHome home = FindRichHome(doc);
  ASSERT_TRUE(home.panel && home.power);
  CBTNProp::s_nLastPage = 3;  // Colors
  bool ran = false;
  int backActiveUnselected = -1, backInactiveUnselected = -1;
  auto steps = [&](CBTNProp* sheet) {
    CColorProp& colours = sheet->m_colorPage;
    ASSERT_TRUE(PumpUntil([&]() { return colours.Swatch(1005) && colours.Swatch(1005)->IsShownOnScreen(); }));
    ASSERT_TRUE(XInput({"search", "--name", "^Button Properties", "windowfocus", "--sync"}));
    ASSERT_TRUE(PumpUntil([&]() { return sheet->IsActive(); }));
    ASSERT_TRUE(XInput({"key", "shift"}));  // a fresh display drops the first key it gets
    CColorStatic* active = colours.Swatch(1005);  // active, unselected: fill 172 in the file
    ASSERT_TRUE(SwatchShows(active, kGrey172));
    EXPECT_FALSE(sheet->IsApplyEnabled());

    // Escape cancels: the previewed colour goes, nothing is chosen.
    CColorPopup* popup = OpenByClick(active);
    ASSERT_NE(popup, nullptr) << "a click on the swatch opens the popup";
    EXPECT_EQ(popup->Model().Columns(), 12);
    ASSERT_TRUE(HoverCell(popup, 35)) << "the cell under the pointer is highlighted";
    EXPECT_TRUE(SwatchShows(active, kYellow35)) << "the swatch previews the highlighted colour";
    Screenshot(popup, "swatch_popup_hover");
    ASSERT_TRUE(XInput({"key", "Escape"}));
    EXPECT_TRUE(PumpUntil([&]() { return CColorPopup::Current() == nullptr; })) << "Escape closes the popup";
    EXPECT_TRUE(sheet->IsModal()) << "Escape went to the popup, not to the sheet";
    EXPECT_TRUE(SwatchShows(active, kGrey172));
    EXPECT_EQ(active->GetBackIndex(), 172);
    EXPECT_FALSE(sheet->IsApplyEnabled());

    // A click outside the popup cancels it too (on the page, away from the swatches).
    popup = OpenByClick(active);
    ASSERT_NE(popup, nullptr) << "the swatch opens its popup again";
    ASSERT_TRUE(HoverCell(popup, 35));
    const wxRect pageRect = colours.GetWindow()->GetScreenRect();
    ASSERT_TRUE(PointerTo(wxPoint(pageRect.GetRight() - 4, pageRect.GetBottom() - 4)));
    ASSERT_TRUE(XInput({"click", "1"}));
    EXPECT_TRUE(PumpUntil([&]() { return CColorPopup::Current() == nullptr; })) << "a click outside closes it";
    EXPECT_TRUE(SwatchShows(active, kGrey172));
    EXPECT_EQ(active->GetBackIndex(), 172);
    EXPECT_FALSE(sheet->IsApplyEnabled());

    // A click on a cell chooses its colour.
    popup = OpenByClick(active);
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(HoverCell(popup, 35));
    ASSERT_TRUE(XInput({"click", "1"}));
    EXPECT_TRUE(PumpUntil([&]() { return CColorPopup::Current() == nullptr; })) << "a click on a cell closes it";
    EXPECT_TRUE(SwatchShows(active, kYellow35)) << "the swatch shows the chosen colour";
    EXPECT_EQ(active->GetBackIndex(), 35);
    EXPECT_TRUE(PumpUntil([&]() { return sheet->IsApplyEnabled(); })) << "a choice enables Apply";

    // The keys: from no highlight Right goes to "More...", then to the first cell (index 0), then
    // to the second (index 5); Return chooses it.
    CColorStatic* inactive = colours.Swatch(1004);  // inactive, unselected: fill 215 in the file
    ASSERT_TRUE(SwatchShows(inactive, kWhite215));
    popup = OpenByClick(inactive);
    ASSERT_NE(popup, nullptr);
    // Away from the cells, so that the pointer highlights nothing.
    const wxRect popupRect = popup->GetScreenRect();
    ASSERT_TRUE(PointerTo(wxPoint(popupRect.x - 20, popupRect.y - 20)));
    ASSERT_TRUE(XInput({"key", "Right", "Right", "Right"}));
    EXPECT_TRUE(PumpUntil([&]() { return CColorPopup::Current() == popup && popup->Model().Highlighted() == 5; }))
        << "the arrows move the highlight";
    ASSERT_TRUE(XInput({"key", "Return"}));
    EXPECT_TRUE(PumpUntil([&]() { return CColorPopup::Current() == nullptr; })) << "Return closes the popup";
    EXPECT_TRUE(sheet->IsModal()) << "Return went to the popup, not to the sheet's OK";
    EXPECT_TRUE(SwatchShows(inactive, kRed5));
    EXPECT_EQ(inactive->GetBackIndex(), 5);

    // The sheet still takes the pointer and its keys: Delay added by a click, Delete takes it away.
    sheet->SetActivePage(0);
    CActionProp& actions = sheet->m_actionPage;
    CStateBitmapButton* delay = actions.m_buttons[1];
    ASSERT_TRUE(delay != nullptr && delay->GetLabel() == "Delay");
    ASSERT_TRUE(PumpUntil([&]() { return delay->IsShownOnScreen(); }));
    const int before = actions.Model().Count();
    const wxRect d = delay->GetScreenRect();
    ASSERT_TRUE(PointerInto(delay, wxPoint(d.x + d.width / 2, d.y + d.height / 2)));
    ASSERT_TRUE(XInput({"click", "1"}));
    ASSERT_TRUE(PumpUntil([&]() { return actions.Model().Count() == before + 1; })) << "a click on Delay";
    const int row = actions.Model().Count() - 1;
    ASSERT_TRUE(PumpUntil([&]() { return actions.Model().Selection() == row; }));
    ASSERT_TRUE(XInput({"key", "Delete"}));
    EXPECT_TRUE(PumpUntil([&]() { return actions.Model().Count() == before; })) << "Delete in the action list";
    Screenshot(sheet, "colour_popup_then_delete");
    sheet->PressOk();
    backActiveUnselected = sheet->m_colorPage.m_nBackIndex[1][0];
    backInactiveUnselected = sheet->m_colorPage.m_nBackIndex[0][0];
    ran = true;
  };
  wxTheApp->CallAfter([&]() {
    auto* sheet = ModalSheet<CBTNProp>();
    if (!sheet) return;
    steps(sheet);
    // A failed step leaves nothing open behind it.
    if (CColorPopup* popup = CColorPopup::Current()) popup->Finish(CPM_CANCELLED);
    if (sheet->IsModal()) sheet->PressCancel();
  });
  EXPECT_EQ(OpenButtonSheet(nullptr, &doc, home.power, home.panel, home.powerSlot, {}), wxID_OK);
  EXPECT_TRUE(ran);
  EXPECT_EQ(backActiveUnselected, 35);
  EXPECT_EQ(backInactiveUnselected, 5);
}

// The conversion dialog's swatch, while a grey file is read, with the real pointer and keys: its
// grey is no palette colour, so Down goes to "More...", Return there opens the full palette, and a
// click on a cell of it chooses the colour for the grey level at once.
TEST_F(SheetsGui, ColourConversionSwatchTakesThePointerAndKeys) {
  SelectModel(3);
  core_->model().setOfferConversion(true);
  InstallColourConversionDialog(*core_);
  bool ran = false;
  auto steps = [&](CColorConvertDlg* dlg) {
    dlg->PressModify();
    CColorStatic* level2 = dlg->Swatch(2);
    ASSERT_TRUE(PumpUntil([&]() { return level2->IsShownOnScreen(); }));
    ASSERT_TRUE(XInput({"search", "--name", "^Select color for bitmap$", "windowfocus", "--sync"}));
    ASSERT_TRUE(PumpUntil([&]() { return dlg->IsActive(); }));
    ASSERT_TRUE(XInput({"key", "shift"}));  // a fresh display drops the first key it gets
    ASSERT_TRUE(SwatchShows(level2, 0xAAAAAA)) << "grey level 2 as it is converted so far";
    CColorPopup* popup = OpenByClick(level2);
    ASSERT_NE(popup, nullptr) << "a click on the swatch opens the popup";
    EXPECT_TRUE(popup->Model().HasMore());
    const wxRect popupRect = popup->GetScreenRect();
    ASSERT_TRUE(PointerTo(wxPoint(popupRect.x - 20, popupRect.y - 20)));
    ASSERT_TRUE(XInput({"key", "Down"}));
    ASSERT_TRUE(PumpUntil([&]() { return popup->Model().Highlighted() == kCellMore; })) << "Down to \"More...\"";
    ASSERT_TRUE(XInput({"key", "Return"}));
    CColorPopup* full = nullptr;
    ASSERT_TRUE(PumpUntil([&]() {
      full = CColorPopup::Current();
      return full && full != popup && full->IsShownOnScreen();
    })) << "\"More...\" opens the full palette";
    EXPECT_EQ(full->Model().Columns(), 16);
    EXPECT_EQ(full->Model().Rows(), 14);
    // Palette index 7 is (1, 1, 0) in the cube: 0x333300.
    ASSERT_TRUE(HoverCell(full, 7));
    Screenshot(full, "conversion_popup_full");
    ASSERT_TRUE(XInput({"click", "1"}));
    EXPECT_TRUE(PumpUntil([&]() { return CColorPopup::Current() == nullptr; })) << "a click on a cell closes it";
    EXPECT_TRUE(SwatchShows(level2, 0x333300)) << "the swatch shows the chosen colour";
    EXPECT_EQ(dlg->m_nIndex[2], 7);
    EXPECT_EQ(app::ToWx(core_->palette().greyColours[2]), wxColour(0x33, 0x33, 0x00));
    EXPECT_TRUE(dlg->IsModal());
    ran = true;
  };
  TestDocument doc;
  EXPECT_EQ(ReadGreyFileWithConversion(doc, steps), 0);
  EXPECT_TRUE(ran);
}

TEST_F(SheetsGui, EntryPointsApplyAndRestoreTheActionAndKeyLists) {
  SelectModel(3);
  TestDocument doc;
  ASSERT_EQ(doc.ReadConfiguration(test::Fixture("kvf/rich_60301.kvf"), nullptr), 0);
  SheetHost host = Sheets();
  host.document = [&doc]() -> app::KVFDocument* { return &doc; };
  SetSheetHost(host);
  CDovDevice* tv = doc.NewDevice(1);
  tv->SetName("TV");
  auto* panel = new CDovPanel(240, 219);
  tv->AddPanel(panel, nullptr, false);
  auto* button = new CDovButton(40, 20);
  panel->AddChild(button, 0, 0);
  ASSERT_EQ(button->GetActionList(), nullptr);

  // Apply gives the button its edited list at once; Cancel takes the button back to no list.
  auto addDelay = [](bool ok) {
    wxTheApp->CallAfter([ok]() {
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* sheet = dynamic_cast<CBTNProp*>(w); sheet && sheet->IsModal()) {
          sheet->SetActivePage(0);
          EXPECT_EQ(sheet->m_actionPage.m_nKey, 0);
          sheet->m_actionPage.OnDelay();
          sheet->PressApply();
          if (ok) sheet->PressOk();
          else sheet->PressCancel();
        }
    });
  };
  int applied = 0;
  int countAtApply = -1;
  addDelay(false);
  EXPECT_EQ(OpenButtonSheet(nullptr, &doc, button, panel, 0,
                            [&]() {
                              if (++applied == 1 && button->GetActionList())
                                countAtApply = button->GetActionList()->Count();
                            }),
            wxID_CANCEL);
  EXPECT_EQ(countAtApply, 1);
  EXPECT_EQ(button->GetActionList(), nullptr);
  addDelay(true);
  EXPECT_EQ(OpenButtonSheet(nullptr, &doc, button, panel, 0, {}), wxID_OK);
  ASSERT_NE(button->GetActionList(), nullptr);
  EXPECT_EQ(button->GetActionList()->Count(), 1);
  EXPECT_TRUE(button->IsActive());

  // The device sheet: the own list and key 2's list, applied together on OK; key 0 renamed.
  newName_ = "Lights";
  wxTheApp->CallAfter([]() {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* sheet = dynamic_cast<CDeviceProp*>(w); sheet && sheet->IsModal()) {
        sheet->SetActivePage(0);
        sheet->m_actionPage.OnDelay();
        sheet->SetActivePage(sheet->GetPageCount() - 1);
        sheet->m_hardkeysPage.OnDelay();
        sheet->m_hardkeysPage.OnDelay();
        sheet->m_hardkeysPage.SelectKey(0);
        sheet->m_hardkeysPage.OnRenameKey();
        sheet->PressOk();
      }
  });
  EXPECT_EQ(OpenDeviceSheet(nullptr, doc, tv, false, {}), wxID_OK);
  ASSERT_NE(tv->GetActionList(), nullptr);
  EXPECT_EQ(tv->GetActionList()->Count(), 1);
  ASSERT_NE(tv->GetKeyActionList(2), nullptr);
  EXPECT_EQ(tv->GetKeyActionList(2)->Count(), 2);
  EXPECT_EQ(tv->GetKeyActionList(0), nullptr) << "an untouched empty key keeps no list";
  EXPECT_EQ(tv->GetStoredKeyLabel(0), "Lights");

  // Cancel after Apply puts the device's lists and labels back.
  CDovActionList* key2 = tv->GetKeyActionList(2);
  newName_ = "Dark";
  wxTheApp->CallAfter([]() {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* sheet = dynamic_cast<CDeviceProp*>(w); sheet && sheet->IsModal()) {
        sheet->SetActivePage(sheet->GetPageCount() - 1);
        sheet->m_hardkeysPage.OnDelete();
        sheet->m_hardkeysPage.SelectKey(0);
        sheet->m_hardkeysPage.OnRenameKey();
        sheet->PressApply();
        sheet->PressCancel();
      }
  });
  EXPECT_EQ(OpenDeviceSheet(nullptr, doc, tv, false, {}), wxID_CANCEL);
  EXPECT_EQ(tv->GetKeyActionList(2), key2);
  EXPECT_EQ(key2->Count(), 2);
  EXPECT_EQ(tv->GetStoredKeyLabel(0), "Lights");
}

// Runs `steps` on the modal sheet of type T once it shows.
template <class T>
void OnSheet(std::function<void(T&)> steps) {
  wxTheApp->CallAfter([steps]() {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* sheet = dynamic_cast<T*>(w); sheet && sheet->IsModal()) {
        steps(*sheet);
        return;
      }
  });
}

// The device sheet on a model with RF settings: Cancel after Apply puts back the RF setting and the
// channel with the lists; OK stores an emptied list as none. Without RF settings neither RF value
// is touched.
TEST_F(SheetsGui, DeviceSheetRfValuesAndEmptiedLists) {
  TestDocument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  SheetHost host = Sheets();
  host.document = [&doc]() -> app::KVFDocument* { return &doc; };
  SetSheetHost(host);
  for (const int row : {3, 1}) {  // Zandor has RF settings, Quorin has none
    SCOPED_TRACE(row);
    SelectModel(row);
    CDovDevice* tv = doc.NewDevice(1);
    tv->SetName("TV");
    RefPtr<CDovActionList> own(new CDovActionList);  // emptied earlier: no actions left
    tv->SetActionList(own.get());
    tv->SetRFSetting(7);
    doc.m_bExtraFlag = 2;
    doc.modified = false;

    OnSheet<CDeviceProp>([](CDeviceProp& sheet) {
      sheet.m_rfPage.m_nId = 9;
      sheet.m_rfPage.m_nChannel = 4;
      sheet.m_rfPage.SetModified(true);
      sheet.PressApply();
      sheet.PressCancel();
    });
    std::optional<uint8_t> idAtApply, channelAtApply;
    bool ownDroppedAtApply = false;
    EXPECT_EQ(OpenDeviceSheet(nullptr, doc, tv, false,
                              [&]() {
                                if (idAtApply) return;
                                idAtApply = tv->GetRFSetting();
                                channelAtApply = doc.m_bExtraFlag;
                                ownDroppedAtApply = tv->GetActionList() == nullptr;
                              }),
              wxID_CANCEL);
    EXPECT_TRUE(ownDroppedAtApply) << "a list without actions is stored as none";
    EXPECT_EQ(idAtApply, row == 3 ? 9 : 7);
    EXPECT_EQ(channelAtApply, row == 3 ? 4 : 2);
    EXPECT_EQ(tv->GetActionList(), own.get());
    EXPECT_EQ(tv->GetRFSetting(), 7);
    EXPECT_EQ(doc.m_bExtraFlag, 2);

    // OK: the empty own list goes, the RF values follow the page where the model has them.
    std::string caption;
    OnSheet<CDeviceProp>([&caption](CDeviceProp& sheet) {
      caption = app::StdText(sheet.GetTitle());
      sheet.m_rfPage.m_nId = 9;
      sheet.m_rfPage.m_nChannel = 4;
      sheet.m_rfPage.SetModified(true);
      sheet.m_hardkeysPage.SetModified(true);  // shown on every model
      sheet.PressOk();
    });
    EXPECT_EQ(OpenDeviceSheet(nullptr, doc, tv, row == 1, {}), wxID_OK);
    EXPECT_EQ(caption, row == 1 ? "Macro Group Properties - TV" : "Device Properties - TV");
    EXPECT_EQ(tv->GetActionList(), nullptr);
    EXPECT_EQ(tv->GetRFSetting(), row == 3 ? 9 : 7);
    EXPECT_EQ(doc.m_bExtraFlag, row == 3 ? 4 : 2);
    EXPECT_TRUE(doc.modified);

    // OK with no page changed writes nothing.
    doc.modified = false;
    tv->SetActionList(own.get());
    OnSheet<CDeviceProp>([](CDeviceProp& sheet) { sheet.PressOk(); });
    EXPECT_EQ(OpenDeviceSheet(nullptr, doc, tv, false, {}), wxID_OK);
    EXPECT_EQ(tv->GetActionList(), own.get());
    EXPECT_FALSE(doc.modified);
  }
}

// The system sheet on a configuration without home groups shows the defaults and makes none until
// its values are applied; a Cancel after an Apply takes out every home group the Apply made. On a
// model with scroll groups, Apply makes the missing scroll groups and gives them their icons.
TEST_F(SheetsGui, SystemSheetMakesHomeGroupsOnlyWhenApplied) {
  TestDocument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  while (!doc.Section(0).empty()) doc.RemoveItem(0, doc.Section(0).back());
  SelectModel(7);  // Gantor: RF settings and scroll groups
  doc.m_strVersion = "1.0";
  doc.m_bFactoryDefault = false;
  RefPtr<CDovBitmap> homeIcon(new CDovBitmap(static_cast<const uint8_t*>(nullptr), 0));
  std::array<RefPtr<CDovBitmap>, 4> scroll;
  for (auto& b : scroll) b.Reset(new CDovBitmap(static_cast<const uint8_t*>(nullptr), 0));
  auto edit = [&](CSystemProp& sheet) {
    EXPECT_EQ(sheet.m_homeIconPage.m_pBitmap[0], nullptr);
    EXPECT_EQ(sheet.m_scrollPage.m_nRequiredWidth, 39);
    EXPECT_EQ(sheet.m_homeIconPage.m_nRequiredWidth, 40);
    static_cast<wxTextCtrl*>(sheet.m_sysPage.Control(1099))->SetValue("2.0");
    static_cast<wxCheckBox*>(sheet.m_sysPage.Control(1063))->SetValue(true);
    sheet.m_homeIconPage.m_pBitmap[0] = homeIcon.get();
    for (size_t i = 0; i < 4; ++i) sheet.m_scrollPage.m_pBitmap[i] = scroll[i].get();
    sheet.m_scrollPage.SetModified(true);
    sheet.m_hardkeysPage.m_pKeyLists[1]->Insert(new CDovDelay(15));
    sheet.m_hardkeysPage.SetModified(true);
  };

  // The hard keys page shows empty lists for the home group still to come.
  OnSheet<CSystemProp>([](CSystemProp& sheet) {
    const int last = static_cast<int>(sheet.GetPageCount()) - 1;
    sheet.SetActivePage(last);
    EXPECT_EQ(sheet.m_hardkeysPage.Model().Count(), 0);
    Screenshot(&sheet, "system_sheet_without_home_hardkeys");
    sheet.PressCancel();
  });
  EXPECT_EQ(OpenSystemSheet(nullptr, doc, {}), wxID_CANCEL);
  EXPECT_TRUE(doc.Section(0).empty());
  CSystemProp::s_nLastPage = 0;  // the next sheets open on the configuration page again

  // Cancel without Apply, and Cancel after Apply: no home group stays.
  for (const bool applyFirst : {false, true}) {
    SCOPED_TRACE(applyFirst);
    OnSheet<CSystemProp>([&, applyFirst](CSystemProp& sheet) {
      edit(sheet);
      if (applyFirst) {
        sheet.PressApply();
        Screenshot(&sheet, "system_sheet_without_home");
      }
      sheet.PressCancel();
    });
    size_t groupsAtApply = 0;
    EXPECT_EQ(OpenSystemSheet(nullptr, doc,
                              [&]() {
                                if (!groupsAtApply) groupsAtApply = doc.Section(0).size();
                              }),
              wxID_CANCEL);
    EXPECT_EQ(groupsAtApply, applyFirst ? 3u : 0u);
    EXPECT_TRUE(doc.Section(0).empty());
    EXPECT_EQ(doc.m_strVersion, "1.0");
    EXPECT_FALSE(doc.m_bFactoryDefault);
  }

  // OK: "HOME" and both scroll groups, with the page's values.
  OnSheet<CSystemProp>([&](CSystemProp& sheet) {
    edit(sheet);
    sheet.PressOk();
  });
  EXPECT_EQ(OpenSystemSheet(nullptr, doc, {}), wxID_OK);
  const std::vector<CDovDevice*>& home = doc.Section(0);
  ASSERT_EQ(home.size(), 3u);
  EXPECT_EQ(home[0]->GetName(), "HOME");
  EXPECT_EQ(home[0]->GetIcon(0), homeIcon.get());
  ASSERT_NE(home[0]->GetKeyActionList(1), nullptr);
  EXPECT_EQ(home[0]->GetKeyActionList(1)->Count(), 1);
  EXPECT_EQ(home[0]->GetKeyActionList(0), nullptr);
  for (size_t g = 1; g < 3; ++g)
    for (int i = 0; i < 2; ++i) EXPECT_EQ(home[g]->GetIcon(i), scroll[2 * (g - 1) + static_cast<size_t>(i)].get());
  EXPECT_EQ(doc.m_strVersion, "2.0");
  EXPECT_TRUE(doc.m_bFactoryDefault);

  // With the home group present, a Cancel after Apply that had to make only the scroll groups takes
  // out just those and puts the home group's icon back.
  doc.RemoveItem(0, home[2]);
  doc.RemoveItem(0, home[1]);
  CDovDevice* homeGroup = home[0];
  OnSheet<CSystemProp>([&](CSystemProp& sheet) {
    EXPECT_EQ(sheet.m_homeIconPage.m_pBitmap[0], homeIcon.get());
    sheet.m_homeIconPage.m_pBitmap[0] = nullptr;
    sheet.m_homeIconPage.SetModified(true);
    sheet.PressApply();
    sheet.PressCancel();
  });
  EXPECT_EQ(OpenSystemSheet(nullptr, doc, {}), wxID_CANCEL);
  ASSERT_EQ(home.size(), 1u);
  EXPECT_EQ(home[0], homeGroup);
  EXPECT_EQ(homeGroup->GetIcon(0), homeIcon.get());
  ASSERT_NE(homeGroup->GetKeyActionList(1), nullptr);
}

}  // namespace
}  // namespace kestro::panel

// ---- The select-target tree's click area ----

namespace kestro::panel {
namespace {

TEST_F(SheetsGui, SelectTreeTakesClicksOnItemTextsOnly) {
  wxDialog dlg(nullptr, wxID_ANY, "tree");
  auto* tree = new CSelectTreeCtrl(&dlg, CSelectTargetDlg::kTreeId);
  const wxTreeItemId root = tree->AddRoot("");
  const wxTreeItemId item = tree->AppendItem(root, "Power");
  dlg.SetSize(320, 200);
  tree->SetSize(dlg.GetClientSize());
  dlg.Show();
  wxRect r;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!tree->GetBoundingRect(item, r, true) && std::chrono::steady_clock::now() < end) wxYield();
  ASSERT_TRUE(tree->GetBoundingRect(item, r, true));
  const int y = r.y + r.height / 2;
  EXPECT_EQ(tree->ItemAtText(wxPoint(r.x + 2, y)), item);
  EXPECT_FALSE(tree->ItemAtText(wxPoint(r.x + 250, y)).IsOk()) << "right of the text";
  Screenshot(&dlg, "select_tree");
  dlg.Hide();
}

// The assertions the toolkit reports while a test runs ("file:line: condition: message").
std::vector<std::string> g_assertions;
void RecordAssertion(const wxString& file, int line, const wxString&, const wxString& condition,
                     const wxString& message) {
  g_assertions.push_back(std::string(file.utf8_str()) + ":" + std::to_string(line) + ": " +
                         std::string(condition.utf8_str()) + ": " + std::string(message.utf8_str()));
}

// The keys the lists drawn by the program and the trees with a hidden root take when there is no
// item to act on, as real keys through X: the move keys on an empty action list, image list and
// bitmap list, and the expand and collapse keys on the select-target tree while its hidden root is
// current (as after each fill). None makes the toolkit assert, and the controls stay as they were.
// The same keys still act once the lists have rows and an item of the tree is chosen: the move keys
// choose the rows they lead to, the expand and collapse keys open and close the chosen item.
TEST_F(SheetsGui, EmptyListsAndAHiddenRootTakeNoKeys) {
  g_assertions.clear();
  const wxAssertHandler_t before = wxSetAssertHandler(RecordAssertion);
  wxFrame frame(nullptr, wxID_ANY, "empty controls", wxPoint(0, 0), wxSize(600, 400));
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  auto* actions = new CActionListBox(&frame, 1001);
  auto* images = new CImageListBox(&frame, 1002, wxDefaultPosition, wxSize(120, 160));
  auto* bitmaps = new app::CBitmapListBox(&frame, 1003);
  auto* tree = new CSelectTreeCtrl(&frame, 1004);
  const wxTreeItemId root = tree->AddRoot("");
  const wxTreeItemId home = tree->AppendItem(root, "Home");
  tree->AppendItem(home, "Power");
  for (wxWindow* w : std::initializer_list<wxWindow*>{actions, images, bitmaps, tree}) sizer->Add(w, 1, wxEXPAND);
  frame.SetSizer(sizer);
  frame.Show();
  // Every key reaches the frame first; the count tells that a key has been handled through.
  int keys = 0;
  frame.Bind(wxEVT_CHAR_HOOK, [&keys](wxKeyEvent& event) {
    ++keys;
    event.Skip();
  });
  // The frame takes the keyboard (there is no window manager here) once it is on the screen.
  ASSERT_TRUE(PumpUntil([&]() { return frame.IsShownOnScreen(); }));
  for (int attempt = 0; attempt < 5 && !frame.IsActive(); ++attempt) {
    XInput({"search", "--sync", "--onlyvisible", "--name", "^empty controls$", "windowfocus", "--sync"});
    PumpUntil([&]() { return frame.IsActive(); }, 10s);
  }
  ASSERT_TRUE(frame.IsActive());
  // Sends `key` to `control` through X and waits until it has been handled; no assertion.
  auto press = [&](wxWindow* control, const std::string& key) {
    control->SetFocus();
    ASSERT_TRUE(PumpUntil([&]() { return wxWindow::FindFocus() == control; }));
    // A fresh display may drop the very first key it gets: it goes again until one arrives.
    const int sent = keys;
    for (int attempt = 0; attempt < 5 && keys == sent; ++attempt) {
      ASSERT_TRUE(XInput({"key", key}));
      PumpUntil([&]() { return keys > sent; }, 10s);
    }
    ASSERT_GT(keys, sent) << "the key did not arrive";
    wxTheApp->Yield(true);
    EXPECT_EQ(g_assertions, std::vector<std::string>{});
    g_assertions.clear();
  };
  const std::vector<std::string> listKeys{"Home", "End", "Prior", "Next", "Up", "Down", "space"};
  const std::vector<std::string> treeKeys{"asterisk", "minus", "KP_Multiply", "KP_Subtract"};
  const std::pair<const char*, wxVListBox*> lists[] = {
      {"action list", actions}, {"image list", images}, {"bitmap list", bitmaps}};
  for (const auto& [name, list] : lists) {
    for (const std::string& key : listKeys) {
      SCOPED_TRACE(std::string(name) + " without rows, " + key);
      press(list, key);
      EXPECT_EQ(list->GetSelection(), wxNOT_FOUND);
    }
  }
  for (const std::string& key : treeKeys) {
    SCOPED_TRACE("select-target tree on its hidden root, " + key);
    press(tree, key);
    EXPECT_TRUE(tree->IsExpanded(root)) << "the hidden root stays expanded";
    EXPECT_FALSE(tree->IsExpanded(home));
  }
  Screenshot(&frame, "empty_controls_keys");

  // Three rows in each list, the first tree item chosen.
  RefPtr<CDovActionList> actionList(new CDovActionList);
  ActionListModel model;
  model.Open(actionList.get(), nullptr);
  for (uint32_t ms : {100u, 200u, 300u}) ASSERT_TRUE(model.Append(new CDovDelay(ms)));
  actions->Show(&model);
  for (const char* text : {"Power", "Mute", "Play"}) images->InsertItem(-1, text, 0);
  std::vector<RefPtr<CDovBitmap>> shown;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
    shown.emplace_back(new CDovBitmap(MakeBmp(name, 40, 24)));
    bitmaps->AddBitmap(shown.back().get());
  }
  tree->SelectItem(home);
  // Each leads to another row than the one before (Page Down, in a list that shows all its rows,
  // to the first one shown).
  const struct {
    const char* key;
    int row;
  } moves[] = {{"Home", 0}, {"End", 2}, {"Up", 1}, {"Prior", 0}, {"Down", 1}, {"Next", 0}};
  for (const auto& [name, list] : lists) {
    for (const auto& move : moves) {
      SCOPED_TRACE(std::string(name) + " with three rows, " + move.key);
      press(list, move.key);
      EXPECT_EQ(list->GetSelection(), move.row);
    }
  }
  const struct {
    const char* key;
    bool expanded;
  } treeMoves[] = {{"asterisk", true}, {"minus", false}, {"KP_Multiply", true}, {"KP_Subtract", false}};
  for (const auto& move : treeMoves) {
    SCOPED_TRACE(std::string("select-target tree with Home chosen, ") + move.key);
    press(tree, move.key);
    EXPECT_EQ(tree->IsExpanded(home), move.expanded);
  }
  Screenshot(&frame, "filled_controls_keys");
  actions->Show(nullptr);
  frame.Hide();
  wxSetAssertHandler(before);
}

}  // namespace
}  // namespace kestro::panel
