#pragma once
// CSetupWizard: the code-database setup wizard of BRAND and TRY mode. It picks the device (and the
// component of a device with several device types), the brand from a searchable list and a code
// set, or sends test codes set by set until the user answers (the automatic search); TRY shows
// the device's panel with the chosen set and Install writes the set into the device.
//
// The wizard is written against the controller's services (IWizardHost: its box, menus, panels,
// status frame, timers and mode), so the colour and the grey controller run the same wizard; where
// the grey build looks or behaves otherwise (swapped images for the highlighted look, its own page
// frame per page, the mode bar drawn onto the display, the TRY page's picture, the send without
// channel bytes) the code asks BuildTraits::kGrey. CColourWizardHost is the colour controller's
// host, CWizardFeatures hands the wizard the colour controller's calls and CWizardParts is the
// factory the emulator program installs. Build-dependent numbers are in WizardTraits.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kestro/codedb/brand_list.h"
#include "kestro/codedb/brand_list_rows.h"
#include "kestro/codedb/code_database.h"
#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/runtime/runtime_host.h"
#include "kestro/screens/screen_features.h"
#include "kestro/screens/wizard_host.h"
#include "kestro/screens/wizard_host_base.h"

namespace kestro::firmware {

class CBitmap;
class CFrameWidget;
class CKeyboard;
class CMenuScreen;
class CProgressBar;
class CScrollList;
class CStateButton;
class CUserInterface;

struct WizardTraits {
#if defined(KESTRO_FIRMWARE_GREY) && KESTRO_FIRMWARE_GREY
  static constexpr size_t kTestBufferBytes = 1032;
#else
  static constexpr size_t kTestBufferBytes = 1248;
#endif
  static constexpr uint8_t kWhite = WidgetColours::kWhite;
  static constexpr uint8_t kBlack = WidgetColours::kBlack;
  // The unselected text of the highlighted look: a third button that reads "Next", and "Install"
  // (grey: white, which also tells the look, the images being swapped).
  static constexpr uint8_t kNextText = WidgetColours::kCrimson;
  static constexpr uint32_t kSearchPeriodMs = 1000;
  static constexpr uint32_t kSearchStartPauseMs = 2000;
};

// A text that owns its characters (CTextString is only a view).
class COwnedText : public CTextString {
 public:
  explicit COwnedText(std::string text);
  COwnedText(const COwnedText&) = delete;
  COwnedText& operator=(const COwnedText&) = delete;
  const std::string& str() const { return m_text; }

 private:
  std::string m_text;
};

// The controller's code database of BRAND and TRY mode: the engine, the loaded file and the query.
// The engine and the object are those of the build (grey: the short-layout engine, one list buffer).
class CWizardCodeDatabase : public IRuntimeCodeDatabase {
 public:
  explicit CWizardCodeDatabase(const std::string& path)
      : m_engine(BuildTraits::kGrey ? codedb::UdbVariant::Grey() : codedb::UdbVariant::Colour()),
        m_database(m_engine, path,
                   BuildTraits::kGrey ? codedb::CodeDatabaseKind::Grey : codedb::CodeDatabaseKind::Colour) {}
  uint8_t GetDeviceType() const override { return m_database.GetDeviceType(); }
  uint16_t GetBrand() const override { return m_database.GetBrand(); }
  uint16_t GetCodeSet() const override { return m_database.GetCodeSetNumber(); }
  bool MakeCodeReference(uint8_t key, CodeReference& reference) override {
    return m_database.MakeCodeReference(key, reference);
  }
  codedb::CCodeDatabase& Database() { return m_database; }

 private:
  codedb::UdbEngine m_engine;
  codedb::CCodeDatabase m_database;
};

// The wizard's mode bar outside TRY: the label of the mode menu's value ("" for values without one).
const char* WizardModeBarLabel(int mode);

class CSetupWizard : public CEventHandler {
 public:
  // Page flags of the steps (index = step) and the other pages.
  static constexpr int kSteps = 9;
  // Origins of the chosen code set.
  enum Origin { kFromBrandList = 1, kFromCodeSetList = 2, kFromSearch = 3 };

  // `dataFolder` holds the default code-database file.
  CSetupWizard(IWizardHost& host, std::string dataFolder);
  ~CSetupWizard() override;
  CSetupWizard(const CSetupWizard&) = delete;
  CSetupWizard& operator=(const CSetupWizard&) = delete;

  // The component menu's events.
  bool HandleEvent(CFirmwareEvent* event) override;

  // --- The controller's wizard calls ---
  IRuntimeCodeDatabase* CreateCodeDatabase();
  bool CanSendKey(IRuntimeCodeDatabase* database, uint8_t key);
  void ShowBrandDeviceMenu();
  void LeaveBrandMode();
  void OnWizardAnswer(uint8_t answer);
  void OnWizardButton(uint32_t id);
  void OnWizardListEvent(CListEvent* event);
  void OnWizardDeviceChosen(CRtDevice* device);
  void AutoSearchStep();
  void OnKeyboardText(const CTextString& text);
  void CloseBrandSearch(uint8_t answer);
  bool IsWizardBoxOpen() const { return m_step != 0 || m_menuPage || m_componentPage; }
  bool IsWizardStep8Open() const { return m_step == 8; }
  bool IsWizardStepOpen() const { return m_step != 0; }
  bool IsWizardPageShown() const { return m_step == 9 || m_componentPage; }
  bool HasWizardList() const { return m_list != nullptr; }
  // The step-8 offer for a device marked changed since the download (USE mode).
  void OfferBrandSetup(CRtDevice* device);

  // --- Pages and steps ---
  void ShowComponentMenu();
  // Takes the device menu page down: its picker, its prompt and Cancel.
  void CloseDeviceMenuPage();
  void ShowBrandList();
  void ShowCodeSetPage();
  void ShowInstallPage();
  void RunWizardStep(int step);
  void StartAutoSearch();
  void UpdateModeBar();

  // --- For the tests ---
  codedb::CCodeDatabase* Database() const;
  int GetOpenStep() const { return m_step; }
  bool IsBrandPageShown() const { return m_brandPage; }
  bool IsCodeSetPageShown() const { return m_codeSetPage; }
  bool IsTryPageShown() const { return m_tryPage; }
  bool IsComponentMenuShown() const { return m_componentPage; }
  bool IsDeviceMenuShown() const { return m_menuPage; }
  int GetOrigin() const { return m_origin; }
  int GetSearchPosition() const { return m_searchPosition; }
  int GetSelectedPosition() const { return m_selectedPosition; }
  bool IsSearchRunning() const;
  CStateButton* GetPageButton(int index) const { return index >= 0 && index < 3 ? m_buttons[index] : nullptr; }
  CScrollList* GetList() const { return m_list; }
  codedb::CBrandList* GetBrandList() const { return m_brandList.get(); }
  codedb::CBrandListRows* GetRows() const { return m_rows.get(); }
  IMenuScreen* GetComponentMenu() const { return m_componentMenu; }
  // The brand page's search keyboard (null without the page).
  CKeyboard* GetSearchKeyboard() const { return m_brandPage ? m_keyboard : nullptr; }
  // The grey build's page frame of the brand or code-set page (null otherwise).
  CFrameWidget* GetPageFrame() const { return m_pageFrame; }
  CProgressBar* GetProgressBar() const { return m_progress; }
  // The texts of the open step's lines, or of the code-set page's three lines.
  std::vector<std::string> PageLines() const;
  std::string TitleText() const;

 private:
  struct ButtonSpec {
    const char* text;
    int16_t x;
    int16_t y;
    int16_t width;
    uint32_t id;
  };
  codedb::CCodeDatabase* Db() const;
  std::string TypeName();
  std::string BrandName();
  CDeviceFont* Font(int index) const;
  void OpenStep(int step, const std::vector<std::string>& lines, int16_t firstY, int16_t spacing,
                int16_t lineHeight, const std::vector<ButtonSpec>& buttons, const char* normalImage,
                const char* selectedImage);
  void FreeStepPage();
  void MakeButton(int index, CWidget* parent, const ButtonSpec& spec, int font);
  void SetupWizardButtons(int count);
  // The normal or the highlighted look of a page button.
  void ApplyLook(CStateButton* button, bool highlighted);
  // The frame the brand or code-set page is built in (grey: a new one per page).
  CWidget* OpenPageFrame();
  CWidget* PageParent() const;
  // The section tabs around the mode bar at the start of a step (the grey top area).
  void RedrawTabsAndModeBar();
  // The device's name on the grey device tab that a step drew (its menu's name bar).
  void NameDeviceTab();
  void DrawTryPicture();
  void FreePageButtons();
  void SetSearchButtons(int look);
  bool ThirdReadsNext() const;
  void BuildBrandPage();
  void BuildListPage(CWidget* parent, const std::string& titleStart, int listKind);
  void FillWizardList(int kind);
  void ClearWizardPage();  // closes the brand or code-set page (keyboard, list, texts)
  void FreeWizardLists();
  void FreeDeviceTypeList();
  void CloseTryPage();
  void ChooseRow(int kind);
  // What the page's list shows: 1 brands, 2 code sets. The grey build keeps no kind of its own and
  // asks the code database's list state (brands, or else code sets).
  int ListKind() const;
  void DeviceStep(CRtDevice* device);
  void BrandStep();
  void BackByTypeCount();
  void BackToOrigin();
  void ShowSearchPage();
  void StopSearch();
  void EndSearchHold();
  bool SendTestCode(int step);
  void Leave() { LeaveBrandMode(); }

  IWizardHost& m_ui;
  std::string m_dataFolder;
  uint32_t m_returnDevice = 0;
  // The device's type list and the component menu.
  std::vector<uint8_t> m_types;
  std::vector<std::unique_ptr<CRtDevice>> m_componentDevices;
  std::vector<std::unique_ptr<COwnedText>> m_componentNames;
  IMenuScreen* m_componentMenu = nullptr;
  // A component menu put away while it may still be on the stack.
  CRetiredObjects m_retired;
  // The rows of the component menus put away: the top bar's device tab shows the name of the one
  // chosen until the wizard is left and the tab shows the real device again.
  struct ComponentRows {
    std::vector<std::unique_ptr<CRtDevice>> devices;
    std::vector<std::unique_ptr<COwnedText>> names;
  };
  std::vector<std::shared_ptr<ComponentRows>> m_shownComponents;
  // The lists.
  int m_listKind = 0;
  std::unique_ptr<codedb::CBrandList> m_brandList;
  std::unique_ptr<codedb::CBrandListRows> m_rows;
  CScrollList* m_list = nullptr;
  std::vector<codedb::CListModelEntry> m_codeSetRows;
  int m_origin = 0;
  int m_searchPage = 0;
  std::string m_rememberedBrand;
  int m_selectedPosition = 0;
  bool m_firstBrandStepShown = false;
  // Pages.
  bool m_menuPage = false;
  bool m_componentPage = false;
  bool m_brandPage = false;
  bool m_codeSetPage = false;
  bool m_tryPage = false;
  int m_step = 0;
  int m_stepLines = 0;
  // The texts of the box lines the wizard opened: freed with the lines, or here when the controller
  // took the box down without them.
  std::vector<CTextString*> m_boxLineTexts;
  CStateButton* m_buttons[3] = {};
  std::unique_ptr<COwnedText> m_buttonTexts[3];
  std::unique_ptr<COwnedText> m_nextText;
  std::unique_ptr<COwnedText> m_searchText;
  CBitmap* m_images[4] = {};
  CFrameWidget* m_title = nullptr;
  std::unique_ptr<COwnedText> m_titleText;
  CFrameWidget* m_bottom = nullptr;
  CFrameWidget* m_pageFrame = nullptr;
  CFrameWidget* m_infoLines[3] = {};
  std::unique_ptr<COwnedText> m_infoTexts[3];
  CKeyboard* m_keyboard = nullptr;
  // The automatic search.
  int m_searchPosition = 1;
  int m_phase = 0;
  std::vector<uint8_t> m_testBuffer;
  CProgressBar* m_progress = nullptr;
  bool m_holding = false;
  bool m_suppressDeviceMenu = false;
  // Leaving runs once even when the controller's mode change calls back into it.
  bool m_leavingNow = false;
};

// The colour controller as the wizard's host (setup_wizard_colour.cpp, where the controller's
// definition is at hand).
class CColourWizardHost : public TControllerWizardHost<CUserInterface> {
 public:
  explicit CColourWizardHost(CUserInterface& ui);
  ~CColourWizardHost() override;

  IMenuScreen* CreateComponentMenu() override;
  IMenuScreen* OpenDevicePicker() override;
  void CloseDevicePicker() override;
  IRuntimeCodeDatabase* GetCodeDatabase() override;
  void DeleteCodeDatabase() override;
  void SetWizardActive(bool on) override;
  void SetWizardDeviceMenuOpen(bool open) override;
  void SetBrandSearchOpen(bool open) override;
  uint32_t GetLastOwnButton() override;
  void SetLastOwnButton(uint32_t id) override;
  void ShowPanel(CRtDevice* device, uint32_t panel, bool force) override;
  // Four soft-key labels: those of keys 0, 1, 7 and 8.
  void SaveWizardKeyLabels() override;
  void HidePagingLabels() override;
  void CreateStatusFrame() override;
  void DeleteStatusFrame() override;
  CFrameWidget* GetStatusFrame() override;
  // The colour top area has no tabs of its own to draw, and no mode button.
  void DrawModeTab(int, int, int) override {}
  void ShowModeButton(bool) override {}
  void RestoreTopBar() override;
};

// The panel and press features with the setup wizard.
class CWizardFeatures : public CScreenFeatures {
 public:
  CWizardFeatures(CUserInterface& ui, std::string dataFolder)
      : CScreenFeatures(ui), m_host(ui), m_wizard(m_host, std::move(dataFolder)) {}
  CSetupWizard& Wizard() { return m_wizard; }

  void OfferCodeSetup(CRtDevice* device) override { m_wizard.OfferBrandSetup(device); }
  IRuntimeCodeDatabase* CreateCodeDatabase() override { return m_wizard.CreateCodeDatabase(); }
  bool CanSendKey(IRuntimeCodeDatabase* database, uint8_t key) override { return m_wizard.CanSendKey(database, key); }
  void ShowBrandDeviceMenu() override { m_wizard.ShowBrandDeviceMenu(); }
  void LeaveBrandMode() override { m_wizard.LeaveBrandMode(); }
  void OnWizardAnswer(uint8_t answer) override { m_wizard.OnWizardAnswer(answer); }
  void OnWizardButton(uint32_t id) override { m_wizard.OnWizardButton(id); }
  void OnWizardListEvent(CListEvent* event) override { m_wizard.OnWizardListEvent(event); }
  void OnWizardDeviceChosen(CRtDevice* device) override { m_wizard.OnWizardDeviceChosen(device); }
  void AutoSearchStep() override { m_wizard.AutoSearchStep(); }
  void OnKeyboardText(const CTextString& text) override { m_wizard.OnKeyboardText(text); }
  void CloseBrandSearch(uint8_t answer) override { m_wizard.CloseBrandSearch(answer); }
  bool IsWizardBoxOpen() override { return m_wizard.IsWizardBoxOpen(); }
  bool IsWizardStep8Open() override { return m_wizard.IsWizardStep8Open(); }
  bool IsWizardStepOpen() override { return m_wizard.IsWizardStepOpen(); }
  bool IsWizardPageShown() override { return m_wizard.IsWizardPageShown(); }
  bool HasWizardList() override { return m_wizard.HasWizardList(); }
  void RedrawWizardModeBar() override { m_wizard.UpdateModeBar(); }

 private:
  CColourWizardHost m_host;
  CSetupWizard m_wizard;
};

// The real screens with the wizard; `dataFolder` holds the default code-database file.
class CWizardParts : public CScreenParts {
 public:
  explicit CWizardParts(std::string dataFolder = std::string()) : m_dataFolder(std::move(dataFolder)) {}
  IControllerFeatures* CreateFeatures(CUserInterface& ui) override { return new CWizardFeatures(ui, m_dataFolder); }

 private:
  std::string m_dataFolder;
};

}  // namespace kestro::firmware
