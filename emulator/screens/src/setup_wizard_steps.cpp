// The setup wizard's step pages, their answers, the page buttons, the TRY page and leaving.

#include <cstdio>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/progress_bar.h"
#include "kestro/firmware/widgets/scroll_list.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/setup_wizard.h"

namespace kestro::firmware {

namespace {
// Runs the wizard as a set of pages that replace one another. RunWizardStep opens a numbered step
// through OpenStep, OnWizardAnswer frees it and picks the next one from the last button id, and
// OnWizardButton serves the buttons of the list and TRY pages. The pages share m_step and the page
// flags, which tell what is on screen, and m_origin and m_searchPage, which tell where Back leads
// and what a search covers. LeaveBrandMode takes down whatever is still up and returns to USE
// mode.
constexpr int16_t kW = 80;
constexpr uint32_t kCancel = IWizardHost::kIdCancel;
constexpr int kDeviceSection = 1;
}  // namespace

// Opens one text page: row i is placed at firstY + i * spacing, so step 1 with 30 and 25 has its
// rows at 30, 55, 80 and 105. The old page's status frame and buttons go before the new ones are
// made.
void CSetupWizard::OpenStep(int step, const std::vector<std::string>& lines, int16_t firstY, int16_t spacing,
                            int16_t lineHeight, const std::vector<ButtonSpec>& buttons, const char* normalImage,
                            const char* selectedImage) {
  // While a box is open the call changes nothing, not even m_step, so the earlier page has to be
  // freed first.
  if (m_ui.IsBoxOpen()) return;
  m_ui.SaveWizardKeyLabels();
  m_ui.ShowPanel(nullptr, 0, false);
  m_ui.DeleteStatusFrame();
  RedrawTabsAndModeBar();
  NameDeviceTab();
  m_ui.ShowModeButton(false);
  FreePageButtons();
  m_images[0] = new CBitmap(normalImage);
  m_images[1] = new CBitmap(selectedImage);
  m_step = step;
  // Lines beyond the box's limit are dropped. The same count goes to m_stepLines, which
  // FreeStepPage and PageLines rely on later.
  const int count = static_cast<int>(std::min<size_t>(lines.size(), IWizardHost::kMaxBoxLines));
  std::vector<CTextString*> texts;
  std::vector<int16_t> positions;
  for (int i = 0; i < count; ++i) {
    texts.push_back(new COwnedText(lines[static_cast<size_t>(i)]));
    positions.push_back(static_cast<int16_t>(firstY + i * spacing));
  }
  m_stepLines = count;
  m_boxLineTexts = texts;
  m_ui.OpenWizardBox(Font(2), count, lineHeight, texts.data(), positions.data(), false, 219, 0, 0);
  // Steps 4, 5 and 7 take font 2 for their buttons, the others font 3.
  const int font = step == 4 || step == 5 || step == 7 ? 2 : 3;
  for (size_t i = 0; i < buttons.size() && i < 3; ++i) MakeButton(static_cast<int>(i), m_ui.GetRoot(), buttons[i], font);
  SetupWizardButtons(static_cast<int>(buttons.size()));
  m_ui.ShowClock(true);
}

void CSetupWizard::RedrawTabsAndModeBar() {
  // Each grey tab is first set to the opposite state so that it is drawn: the device section's
  // ends normal, the two others greyed.
  m_ui.DrawModeTab(1, 0, 0);
  m_ui.DrawModeTab(1, 1, 0);
  m_ui.DrawModeTab(1, 0, 0);
  UpdateModeBar();
  m_ui.DrawModeTab(2, 0, 0);
  m_ui.DrawModeTab(2, 1, 0);
  m_ui.DrawModeTab(0, 0, 0);
  m_ui.DrawModeTab(0, 1, 0);
}

void CSetupWizard::NameDeviceTab() {
  // The grey device tab just drawn is a plain dark body over the device menu's name bar: the open
  // menu, opened anew, draws the bar with the current device's name again (the colour build's tab
  // keeps its name throughout).
  if (!BuildTraits::kGrey || m_ui.GetSection() != kDeviceSection) return;
  IMenuScreen* menu = m_ui.GetMenuScreen(kDeviceSection);
  // A menu that is closed or dropped is left alone, as opening it here would change what the user
  // sees.
  if (!menu || !menu->IsOpen() || menu->IsDropped()) return;
  menu->Close();
  menu->Open();
}

// The line count is needed to free the box's widgets, so it is zeroed only afterwards. Setting
// m_step to 0 says that no step page is up: OnWizardAnswer then ignores further answers and
// StopSearch also frees the progress bar.
void CSetupWizard::FreeStepPage() {
  m_ui.FreeBoxWidgets(m_stepLines, 0);
  m_boxLineTexts.clear();
  m_stepLines = 0;
  FreePageButtons();
  m_step = 0;
}

// The last number of each button is the id that OnWizardAnswer tests for the same step, so the two
// must be changed together. An id has no meaning of its own: 21 is Next in step 1, Back in step 4
// and No in step 6.
void CSetupWizard::RunWizardStep(int step) {
  codedb::CCodeDatabase* db = Db();
  const std::string type = TypeName();
  switch (step) {
    case 1:
      OpenStep(1, {"In the next screen tap", "your brand in the list", "If your brand is not ", "listed, press Search"},
               30, 25, 17, {{"Cancel", 0, 250, kW, kCancel}, {"Back", 80, 250, kW, 32}, {"Next", 160, 250, kW, 21}},
               "Button2b2", "Button2b3");
      if (db) db->ClearBrand();
      break;
    case 2: {
      CRtDevice* device = m_ui.GetWizardDevice();
      // A missing device or name gives an empty first line, and the question below it is still
      // shown.
      const CTextString* name = device ? device->GetName() : nullptr;
      const char* chars = name ? name->GetNarrowText() : nullptr;
      OpenStep(2,
               {chars ? std::string(chars, name->GetLength()) : std::string(), "does not contain", "brand information.",
                "Do you wish to select", "another device?"},
               20, 25, 17, {{"Yes", 35, 230, kW, 25}, {"No", 125, 230, kW, kCancel}}, "Button2b2", "Button2b3");
      break;
    }
    case 3:
      OpenStep(3, {}, 0, 0, 17, {}, "Button2b2", "Button2b3");
      break;
    case 4:
      OpenStep(4, {"Please turn on your", type + ". Press Next to", "step through all sets."}, 50, 25, 19,
               {{"Cancel", 0, 250, kW, kCancel}, {"Back", 80, 250, kW, 21}, {"Next", 160, 250, kW, 20}}, "Button2b2",
               "Button2b3");
      break;
    case 5:
      ShowSearchPage();
      break;
    case 6:
      OpenStep(6, {"Do you want to", "continue the automatic", "search ?"}, 40, 25, 19,
               {{"Yes", 35, 230, kW, 22}, {"No", 125, 230, kW, 21}}, "Button2b2", "Button2b3");
      break;
    case 7:
      OpenStep(7, {"All available brands", "were tried. This ends", "the search."}, 45, 25, 15,
               {{"OK", 80, 230, kW, kCancel}}, "Button2b2", "Button2b3");
      break;
    case 8:
      OpenStep(8, {"Valdane RC codes are ", "installed in this device", "Do you want to change it ?"}, 45, 25, 19,
               {{"Yes", 35, 230, kW, 52}, {"No", 125, 230, kW, kCancel}}, "Button2b2", "Button2b3");
      break;
    case 9: {
      std::string brandLine;
      const std::string brand = BrandName();
      if (!brand.empty()) {
        brandLine = "for " + brand;
        int position = 0;
        // The set's number is shown only where the user can relate it to a brand's list: a set
        // picked from that list, or one found by a search within the brand. With brand X and
        // position 3 the line reads "for X - 3". After a search over all brands position stays 0
        // and the line is just "for X".
        if (m_origin == kFromCodeSetList) position = m_selectedPosition;
        if (m_origin == kFromSearch && m_searchPage == 2) position = m_searchPosition;
        if (position > 0) {
          // Three characters, up to ten digits and the closing zero make 14, so 16 bytes are
          // enough.
          char text[16];
          std::snprintf(text, sizeof text, " - %d", position);
          brandLine += text;
        }
      }
      OpenStep(9,
               {"In the next step you can", "try out your " + type, brandLine, "If your " + type + " functions",
                "properly, press Install,", "otherwise press Back."},
               19, 25, 17, {{"Cancel", 0, 250, kW, kCancel}, {"Back", 80, 250, kW, 54}, {"Next", 160, 250, kW, 53}},
               "Button2b2", "Button2b3");
      break;
    }
    default:
      break;
  }
}

void CSetupWizard::ShowSearchPage() {
  OpenStep(5, {"Press the OK button", "when your " + TypeName(), "reacts."}, 35, 25, 17, {{"OK", 65, 200, 105, 24}},
           "Button32", "Button33");
  // The bar must exist before StartAutoSearch runs, because that is where its total and starting
  // position are set. The callers therefore run step 5 first and start the search after it.
  m_progress = new CProgressBar(m_ui.GetRoot(), 20, 270, 200, 20, 2);
  m_progress->Show(true);
}

// Reads the text back from the widgets on screen. A missing widget or text adds an empty string
// instead of being skipped, so an index in the result is still the line's place on the page.
std::vector<std::string> CSetupWizard::PageLines() const {
  std::vector<std::string> lines;
  auto add = [&lines](CFrameWidget* frame) {
    const CTextString* text = frame ? frame->GetText() : nullptr;
    const char* chars = text ? text->GetNarrowText() : nullptr;
    lines.push_back(chars ? std::string(chars, text->GetLength()) : std::string());
  };
  if (m_codeSetPage) {
    for (CFrameWidget* line : m_infoLines) add(line);
  } else {
    for (int i = 0; i < m_stepLines; ++i) add(m_ui.GetBoxLine(i));
  }
  return lines;
}

std::string CSetupWizard::TitleText() const { return m_titleText ? m_titleText->str() : std::string(); }

// --- Answers ---

void CSetupWizard::BackByTypeCount() {
  // Goes back only as far as there was a choice to make: no types leaves the wizard, one type
  // returns to the device menu, and two or more return to the component choice.
  if (m_types.empty()) {
    Leave();
  } else if (m_types.size() == 1) {
    ShowBrandDeviceMenu();
  } else {
    ShowComponentMenu();
  }
}

void CSetupWizard::BackToOrigin() {
  // m_origin is set by whoever led to step 9. A set found by the search goes back to step 6, which
  // asks whether to continue searching.
  if (m_origin == kFromBrandList) {
    ShowBrandList();
  } else if (m_origin == kFromCodeSetList) {
    ShowCodeSetPage();
  } else {
    RunWizardStep(6);
  }
}

void CSetupWizard::OnWizardAnswer(uint8_t) {
  // The argument is not used; the answer is the id of the last button pressed. The device menu and
  // the component page are checked first, as they are not step pages and have their own way of
  // being freed.
  const uint32_t last = m_ui.GetLastOwnButton();
  if (m_menuPage) {
    // The device menu's prompt: a chosen device continues in OnWizardDeviceChosen.
    CloseDeviceMenuPage();
    if (last == kCancel) Leave();
    return;
  }
  if (m_componentPage) {
    FreeDeviceTypeList();
    if (last == kCancel) {
      Leave();
    } else if (last == 25) {
      ShowBrandDeviceMenu();
    }
    return;
  }
  // FreeStepPage sets m_step to 0, so the number is kept here for the rest of the method.
  const int step = m_step;
  if (step == 0) return;
  FreeStepPage();
  // A low battery ends the wizard at any step, whatever the answer was. Low memory counts only at
  // step 8, whose Yes starts BRAND mode.
  if (m_ui.IsBatteryLow() || (step == 8 && m_ui.IsLowMemory())) {
    if (step == 5) {
      StopSearch();
      if (CSystem* system = CSystem::Get()) system->PlayErrorBeep();
    }
    Leave();
    return;
  }
  switch (step) {
    case 1:
      if (last == kCancel) Leave();
      if (last == 21) ShowBrandList();
      if (last == 32) BackByTypeCount();
      break;
    case 2:
      if (last == kCancel) Leave();
      if (last == 25) ShowBrandDeviceMenu();
      break;
    case 4:
      if (last == kCancel) Leave();
      if (last == 20) {
        // Next starts a new search at the first set, while Yes in step 6 leaves the position as it
        // is.
        m_searchPosition = 1;
        RunWizardStep(5);
        StartAutoSearch();
      }
      if (last == 21) {
        // Back returns to the page the search was started from: 1 is the brand list, 2 the
        // code-set page.
        if (m_searchPage == 1) ShowBrandList();
        else ShowCodeSetPage();
      }
      break;
    case 5:
      m_origin = kFromSearch;
      // The search timer tells the two endings apart. If it still exists, the user pressed OK and
      // m_searchPosition is the set that was being sent; if it is gone, AutoSearchStep ran out of
      // sets and closed the page itself.
      if (IsSearchRunning()) {
        StopSearch();
        RunWizardStep(9);
      } else if (m_searchPage == 1) {
        RunWizardStep(7);
      } else {
        ShowCodeSetPage();
      }
      break;
    case 6:
      if (last == 21) {
        if (m_searchPage == 1) ShowBrandList();
        else ShowCodeSetPage();
      }
      if (last == 22) {
        // The search goes on with the set it stopped at. After OK at set 7, position 7 is sent
        // again from its first test key and the bar starts at 6.
        RunWizardStep(5);
        StartAutoSearch();
      }
      break;
    case 7:
      if (last == kCancel) Leave();
      if (last == 21) ShowBrandList();
      break;
    case 8:
      if (last == kCancel) {
        Leave();
      } else if (last == 52) {
        // BRAND mode for the device shown, without the device menu.
        m_suppressDeviceMenu = true;
        m_ui.SetMode(BuildTraits::kModeBrand);
        // The flag is up only during the mode change, so later changes to BRAND mode are not
        // affected.
        m_suppressDeviceMenu = false;
        if (IModeMenu* menu = m_ui.GetModeMenu()) menu->SetMode(BuildTraits::kModeBrand);
        m_ui.SetWizardActive(true);
        if (CRtDevice* device = m_ui.GetWizardDevice()) DeviceStep(device);
      }
      break;
    case 9:
      if (last == kCancel) Leave();
      if (last == 53) ShowInstallPage();
      if (last == 54) BackToOrigin();
      break;
    default:
      break;
  }
}

// --- Page buttons ---

void CSetupWizard::OnWizardButton(uint32_t id) {
  // The buttons of the list and TRY pages act only while their page's flag is set, so an id that
  // arrives after its page has gone does nothing.
  codedb::CCodeDatabase* db = Db();
  switch (id) {
    case IWizardHost::kIdCancel:  // on the brand page
      if (m_brandPage) {
        ClearWizardPage();
        Leave();
      }
      break;
    case 24:
      // OK on the search page leaves the search timer alone: OnWizardAnswer must still find it to
      // know that the user stopped the search.
      StopIR();
      delete m_progress;
      // AutoSearchStep and StopSearch also use this pointer, so it must not keep the freed bar.
      m_progress = nullptr;
      m_ui.CloseMessageBox(1);
      break;
    case 28:
      if (!m_brandPage) break;
      // The third button has two uses: with a row to take, it chooses that row; otherwise it leads
      // to the automatic search.
      if (ThirdReadsNext()) {
        ChooseRow(ListKind());
      } else {
        // The name is taken before the page is cleared.
        if (db) m_rememberedBrand = BrandName();
        ClearWizardPage();
        m_origin = kFromBrandList;
        // With 1, StartAutoSearch clears the brand before it builds its list, so the search is not
        // tied to one brand. The code-set page sets 2, which keeps the chosen brand.
        m_searchPage = 1;
        RunWizardStep(4);
      }
      break;
    case 29:
      if (!m_brandPage) break;
      m_rememberedBrand = BrandName();
      ClearWizardPage();
      m_ui.DeleteStatusFrame();
      RedrawTabsAndModeBar();
      BackByTypeCount();
      break;
    case 30:
      if (!m_tryPage) break;
      // The colour pages go back onto a status frame; the grey ones make their own.
      if constexpr (!BuildTraits::kGrey) m_ui.CreateStatusFrame();
      // TRY has to end first: it puts BRAND mode back, and a search continued from step 6 stops at
      // once in any other mode.
      CloseTryPage();
      BackToOrigin();
      break;
    case 31: {
      if (!m_tryPage) break;
      CRtDevice* device = m_ui.GetWizardDevice();
      if (device && m_ui.GetStore()) {
        if constexpr (BuildTraits::kGrey) {
          m_ui.GetStore()->RestoreDevice(device);
        } else {
          m_ui.GetStore()->ApplyCodeSet(device);
        }
        device->SetModified(false);
      }
      CloseTryPage();
      if constexpr (!BuildTraits::kGrey) {
        // Repaints the top area; the grey tabs are drawn again on leaving.
        auto* top = new CFrameWidget(m_ui.GetRoot(), 0, 0, 240, 77);
        top->Show(true);
        delete top;
      }
      Leave();
      if (CSystem* system = CSystem::Get()) system->PlayAttentionBeep();
      break;
    }
    case 49: {
      if (!m_codeSetPage) break;
      if constexpr (BuildTraits::kGrey) {
        ClearWizardPage();
      } else {
        // The page is cleared into a bitmap of the screen's size, so the clearing does not show.
        // The earlier target is put back before the bitmap goes out of scope and before the brand
        // list is drawn.
        CBitmap offscreen(240, 320, nullptr);
        CBitmap* previous = LcdSetTarget(&offscreen, 0, 0);
        ClearWizardPage();
        LcdSetTarget(previous, 0, 0);
      }
      ShowBrandList();
      break;
    }
    case 50:
      if (!m_codeSetPage) break;
      if (ThirdReadsNext()) {
        ChooseRow(ListKind());
      } else {
        ClearWizardPage();
        m_searchPage = 2;
        RunWizardStep(4);
      }
      break;
    case 51:
      if (!m_codeSetPage) break;
      ClearWizardPage();
      m_ui.DeleteStatusFrame();
      m_origin = kFromCodeSetList;
      Leave();
      break;
    default:
      break;
  }
}

int CSetupWizard::ListKind() const {
  if constexpr (BuildTraits::kGrey) {
    codedb::CCodeDatabase* db = Db();
    // Without a database the answer is 2, the same as for a list of code sets.
    return db && db->GetListState() == codedb::CCodeDatabase::kListBrands ? 1 : 2;
  }
  return m_listKind;
}

// Takes the selected row onward. Kind 1 looks the brand up by the row's text; kind 2 takes the set
// from m_selectedPosition and does not use the text.
void CSetupWizard::ChooseRow(int kind) {
  codedb::CCodeDatabase* db = Db();
  if (!db || !m_rows || !m_list) return;
  CWidget* selected = m_rows->GetSelectedRow();
  const CTextString* rowText = m_rows->GetRowText(selected);
  const char* chars = rowText ? rowText->GetNarrowText() : nullptr;
  const std::string chosen = chars ? std::string(chars, rowText->GetLength()) : std::string();
  if (kind == 1) {
    if (chosen.empty()) return;
    db->SelectBrandByName(chosen);
    m_rememberedBrand = chosen;
    db->BuildCodeSetList();
    const int n = db->GetCodeSetCount();
    if (n == 0) {
      // A brand without code sets leaves the page as it is, and the list buffer holds the brands
      // again: the grey build tells the list it shows by what the buffer holds.
      db->BuildBrandList();
      return;
    }
    ClearWizardPage();
    // A single set leaves nothing to choose, so the code-set page is skipped and the TRY prompt
    // follows. Two or more sets open the page.
    if (n == 1) {
      std::vector<codedb::CListModelEntry> row(1);
      db->FormatCodeSet(1, 0, 2, row);
      m_origin = kFromBrandList;
      RunWizardStep(9);
    } else {
      ShowCodeSetPage();
    }
  } else if (kind == 2) {
    db->SetCodeSet(db->GetCodeSet(m_selectedPosition));
    ClearWizardPage();
    m_origin = kFromCodeSetList;
    RunWizardStep(9);
  }
}

// --- TRY page ---

void CSetupWizard::ShowInstallPage() {
  // The TRY buttons and CloseTryPage do nothing unless this flag is set.
  m_tryPage = true;
  m_images[0] = new CBitmap("Button2b2");
  m_images[1] = new CBitmap("Button2b3");
  m_ui.ShowClock(false);
  LcdFillRect(0, 0, 250, 77, WizardTraits::kWhite);
  const int16_t top = BuildTraits::kGrey ? 0 : 4;
  MakeButton(0, m_ui.GetRoot(), {"Back", 5, top, 80, 30}, 2);
  MakeButton(1, m_ui.GetRoot(), {"Install", 163, top, 80, 31}, 2);
  SetupWizardButtons(2);
  // "Install" leads on: the highlighted look until pressed.
  ApplyLook(m_buttons[1], true);
  m_ui.DeleteStatusFrame();
  // The mode changes before the panels are rebuilt, so they are built and shown in TRY mode.
  m_ui.SetMode(BuildTraits::kModeTry);
  if (IModeMenu* menu = m_ui.GetModeMenu()) menu->SetMode(BuildTraits::kModeTry);
  if (CRtDevice* device = m_ui.GetWizardDevice()) {
    m_ui.RebuildDevicePanels(device);
    m_ui.ShowPanel(device, 0, true);
  }
  // The panel's device menu writes the device's name on the device tab (and the colour one redraws
  // the mode indicator with the mode's name, TRY having none): the grey picture of the top area and
  // "TRY" go on after the panel.
  DrawTryPicture();
  UpdateModeBar();
}

// The grey top area's picture while TRY is shown: the centre icon between two black bars with
// dark-grey underlines (the colour navigation screen draws its own).
void CSetupWizard::DrawTryPicture() {
  if constexpr (BuildTraits::kGrey) {
    CBitmap icon("DovIcon8");
    LcdBlit(100, 30, &icon, 0, 0, 38, 48);
    CBitmap right("LozengeRight");
    LcdBlit(60, 40, &right, 11, 0, 27, 30);
    LcdFillRect(10, 40, 60, 67, WizardTraits::kBlack);
    LcdFillRect(10, 68, 60, 70, WidgetColours::kDarkGrey);
    // This piece is 29 wide from 160 and so reaches 189, into the bar that begins at 180. The bar
    // is therefore filled after it and covers the overlap.
    CBitmap left("LozengeLeft");
    LcdBlit(160, 40, &left, 0, 0, 29, 30);
    LcdFillRect(180, 40, 230, 67, WizardTraits::kBlack);
    LcdFillRect(180, 68, 230, 70, WidgetColours::kDarkGrey);
  }
}

void CSetupWizard::CloseTryPage() {
  if (!m_tryPage) return;
  FreePageButtons();
  // The grey TRY picture is drawn straight on the LCD: white it out of the top area.
  if constexpr (BuildTraits::kGrey) LcdFillRect(0, 35, 230, 75, WidgetColours::kWhite);
  m_suppressDeviceMenu = true;
  m_ui.SetMode(BuildTraits::kModeBrand);
  m_suppressDeviceMenu = false;
  if (IModeMenu* menu = m_ui.GetModeMenu()) menu->SetMode(BuildTraits::kModeBrand);
  m_tryPage = false;
}

// --- Leaving ---

void CSetupWizard::LeaveBrandMode() {
  // Closing the box or changing the mode below may lead back here, and the flag turns such a
  // nested call into nothing.
  if (m_leavingNow) return;
  m_leavingNow = true;
  StopSearch();
  if (m_step != 0) FreeStepPage();
  if (m_brandPage || m_codeSetPage) ClearWizardPage();
  FreeDeviceTypeList();
  if (m_menuPage) CloseDeviceMenuPage();
  FreePageButtons();
  m_ui.DeleteStatusFrame();
  // Kept before the flag is cleared: if TRY was still shown, the device's panels are built again
  // further down, now in USE mode.
  const bool tryShown = m_tryPage;
  m_tryPage = false;
  m_ui.ShowClock(true);
  m_firstBrandStepShown = false;
  m_types.clear();
  m_ui.SetWizardActive(false);
  if (m_ui.IsBoxOpen()) m_ui.CloseMessageBox(0);
  m_ui.SetMode(BuildTraits::kModeUse);
  if (IModeMenu* menu = m_ui.GetModeMenu()) menu->SelectMode(BuildTraits::kModeUse);
  // (The grey controller draws its tabs and shows the mode button again as it leaves BRAND.)
  m_ui.DeleteCodeDatabase();
  CRtDevice* device = m_ui.GetWizardDevice();
  // Without a wizard device, the panel falls back to the device whose id was kept for the return;
  // 0 means that there is none.
  if (!device && m_returnDevice != 0 && m_ui.GetStore()) device = m_ui.GetStore()->FindDevice(m_returnDevice);
  if (device) {
    if (tryShown) m_ui.RebuildDevicePanels(device);
    m_ui.ShowPanel(device, 0, true);
  }
  // Cleared only now, because the device was still needed above to show its panel.
  m_ui.SetWizardDevice(nullptr);
  m_returnDevice = 0;
  if (IMenuScreen* menu = m_ui.GetMenuScreen(m_ui.GetSection())) {
    menu->Close();
    menu->Open();
  }
  m_ui.RestoreTopBar();
  // The top bar shows the real device again: the chosen component's name may go.
  m_shownComponents.clear();
  m_leavingNow = false;
}

}  // namespace kestro::firmware
