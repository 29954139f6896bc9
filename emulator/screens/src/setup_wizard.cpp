// The setup wizard's pages and its step machine.

#include "kestro/screens/setup_wizard.h"

#include <algorithm>
#include <cstdio>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/emu_host.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/progress_bar.h"
#include "kestro/firmware/widgets/scroll_list.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

namespace {
// Shared by both rows and single buttons of this wizard: MakeButton takes the width from its spec
// but uses this height throughout.
constexpr int16_t kButtonHeight = 38;
constexpr int16_t kStepButtonWidth = 80;
constexpr int16_t kBoxHeight = 219;
constexpr int kDeviceSection = 1;
constexpr const char* kNormalImage = "Button2b2";
constexpr const char* kSelectedImage = "Button2b3";
// The colour lists of brands and code sets rebuild with their arrows at the right (shown when there
// are more entries than rows); the grey lists scroll without arrows.
constexpr int32_t kListArrows = BuildTraits::kGrey ? CScrollList::kNoArrows : CScrollList::kArrowsRight;

// Builds a centred, white-backed text line and shows it at once. The text goes in by pointer, and
// the callers keep it in a member that ClearWizardPage resets after deleting the frame, so keep
// that order when adding another line.
CFrameWidget* TextFrame(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height, CDeviceFont* font,
                        CTextString* text) {
  auto* frame = new CFrameWidget(parent, x, y, width, height);
  const uint8_t white = WizardTraits::kWhite;
  frame->SetColors(white, white, white, WizardTraits::kBlack);
  frame->SetFont(font);
  frame->SetText(text, kAlignCentre, 0);
  frame->Show(true);
  return frame;
}

// The length is passed explicitly, so the copy does not depend on a terminating zero. A text
// without narrow characters gives an empty string.
std::string Narrow(const CTextString& text) {
  const char* chars = text.GetNarrowText();
  return chars ? std::string(chars, text.GetLength()) : std::string();
}
}  // namespace

// The base class is constructed before m_text exists, so it cannot be given the member's
// characters in the initialiser list. The body assigns it afterwards from the string this object
// owns.
COwnedText::COwnedText(std::string text) : m_text(std::move(text)) {
  static_cast<CTextString&>(*this) = CTextString(m_text.c_str());
}

CSetupWizard::CSetupWizard(IWizardHost& ui, std::string dataFolder)
    : m_ui(ui), m_dataFolder(std::move(dataFolder)) {}

CSetupWizard::~CSetupWizard() {
  // The controller deletes its widgets and the search timer itself; only what the wizard made is
  // freed here, and no code keeps going out.
  if (m_holding) {
    StopIR();
    KeepAwake(true);
  }
  // The menu and the retired menus go here in the body, before the member vectors that own the
  // listed devices and names are destroyed.
  delete m_componentMenu;
  m_retired.DeleteAll();
  // The colour controller deleted the status frame with the brand or code-set page on it before
  // its features; what sits on the root screen is deleted here, before the images it shows. The
  // grey page frame is the wizard's own: the page goes with it.
  if (!m_brandPage && !m_codeSetPage) {
    for (CStateButton* button : m_buttons) delete button;
  }
  if (m_pageFrame) {
    m_ui.ClearKeyLabel(kSoftKeyLeft);
    m_ui.ClearKeyLabel(kSoftKeyRight);
    delete m_pageFrame;
  }
  delete m_progress;
  for (CBitmap*& image : m_images) delete image;
  for (CTextString* text : m_boxLineTexts) delete text;
}

CDeviceFont* CSetupWizard::Font(int index) const { return WidgetSystem().GetFont(index); }

// Yields null both when the host has no code database and when it has one of another class, since
// dynamic_cast passes null through. Code that uses the result has to test it first.
codedb::CCodeDatabase* CSetupWizard::Db() const {
  auto* database = dynamic_cast<CWizardCodeDatabase*>(m_ui.GetCodeDatabase());
  return database ? &database->Database() : nullptr;
}
codedb::CCodeDatabase* CSetupWizard::Database() const { return Db(); }

std::string CSetupWizard::TypeName() {
  std::string name;
  if (codedb::CCodeDatabase* db = Db()) db->GetDeviceTypeName(db->GetDeviceType(), name);
  return name;
}

// Brand number 0 means that no brand is chosen, and the name is then empty, as it is without a
// database.
std::string CSetupWizard::BrandName() {
  std::string name;
  codedb::CCodeDatabase* db = Db();
  if (db && db->GetBrand() != 0) db->GetBrandName(db->GetBrand(), name);
  return name;
}

// --- The code database ---

IRuntimeCodeDatabase* CSetupWizard::CreateCodeDatabase() {
  // Stays without a value when there is no host or the host names no location, so UdbLocation can
  // tell "not set" from a given string and has the data folder to work with.
  std::optional<std::string> setting;
  if (IEmuHost* host = GetEmuHost()) {
    if (const char* location = host->GetUdbLocation()) setting = std::string(location);
  }
  return new CWizardCodeDatabase(codedb::UdbLocation(setting, m_dataFolder));
}

// Asks about the device type and code set currently selected in the database, so the answer for
// the same key can change as the wizard moves on. A database of another class answers false.
bool CSetupWizard::CanSendKey(IRuntimeCodeDatabase* database, uint8_t key) {
  auto* wizardDatabase = dynamic_cast<CWizardCodeDatabase*>(database);
  if (!wizardDatabase) return false;
  codedb::CCodeDatabase& db = wizardDatabase->Database();
  return db.CanSendKey(key, db.GetDeviceType(), db.GetCodeSetNumber());
}

// --- Page buttons ---

void CSetupWizard::MakeButton(int index, CWidget* parent, const ButtonSpec& spec, int font) {
  // The text is only stored here; SetupWizardButtons puts it on the button along with images,
  // owner and visibility. The slot is overwritten without deleting an earlier button, so
  // FreePageButtons must have run for the previous page.
  m_buttonTexts[index] = std::make_unique<COwnedText>(spec.text);
  auto* button = new CStateButton(parent, spec.x, spec.y, spec.width, kButtonHeight, false);
  button->SetTag(spec.id);
  button->SetFont(Font(font));
  m_buttons[index] = button;
}

void CSetupWizard::SetupWizardButtons(int count) {
  // Steps 4, 5 and 7 use font 2, other steps font 3.
  const int font = m_step == 4 || m_step == 5 || m_step == 7 ? 2 : 3;
  for (int i = 0; i < count && i < 3; ++i) {
    CStateButton* button = m_buttons[i];
    if (!button) continue;
    // A row of three ends with its right-hand button in the highlighted look.
    ApplyLook(button, i == 2);
    // At step 0 outside the component menu the font given to MakeButton stays. A list page built
    // then keeps its font 2, which would otherwise be replaced by font 3.
    if (m_step != 0 || m_componentPage) button->SetFont(Font(font));
    button->SetText(0, m_buttonTexts[i].get(), kAlignCentre, 0, 0);
    button->SetText(1, m_buttonTexts[i].get(), kAlignCentre, 0, 0);
    button->SetOwner(m_ui.EventTarget());
    button->SetEnabled(true);
    button->Show(true);
  }
}

// Buttons are deleted before the texts and images they were given by pointer. The slots are set to
// null, so a second call or the destructor finds nothing to free, and the next page can fill them
// again.
void CSetupWizard::FreePageButtons() {
  for (int i = 0; i < 3; ++i) {
    delete m_buttons[i];
    m_buttons[i] = nullptr;
    m_buttonTexts[i].reset();
  }
  m_nextText.reset();
  m_searchText.reset();
  for (CBitmap*& image : m_images) {
    delete image;
    image = nullptr;
  }
}

void CSetupWizard::ApplyLook(CStateButton* button, bool highlighted) {
  if (!button) return;
  // The grey build shows the highlighted look with the two images swapped as well.
  const bool swap = BuildTraits::kGrey && highlighted;
  button->SetImage(0, m_images[swap ? 1 : 0]);
  button->SetImage(1, m_images[swap ? 0 : 1]);
  const uint8_t white = WizardTraits::kWhite;
  button->SetColors(0, white, white, white, highlighted ? WizardTraits::kNextText : WizardTraits::kBlack);
  button->SetColors(1, white, white, white, highlighted ? WizardTraits::kBlack : WizardTraits::kWhite);
}

// The button's state is read back from its colour, not from its label: ApplyLook puts kNextText in
// colour slot 3 of state 0 just for the highlighted look. Label and look must therefore change
// together, as SetSearchButtons does.
bool CSetupWizard::ThirdReadsNext() const {
  return m_buttons[2] && m_buttons[2]->GetColor(0, 3) == WizardTraits::kNextText;
}

// Look 1 turns the third button to "Search", any other value to "Next". The two texts are made on
// first use and kept until FreePageButtons, because the button is handed pointers to them.
void CSetupWizard::SetSearchButtons(int look) {
  CStateButton* button = m_buttons[2];
  if (!button) return;
  if (look == 1) {
    // A button without the highlighted look already reads "Search", so there is nothing to change
    // or repaint.
    if (!ThirdReadsNext()) return;
    if (!m_searchText) m_searchText = std::make_unique<COwnedText>("Search");
    ApplyLook(button, false);
    button->SetText(0, m_searchText.get(), kAlignCentre, 0, 0);
    button->SetText(1, m_searchText.get(), kAlignCentre, 0, 0);
  } else {
    if (!m_nextText) m_nextText = std::make_unique<COwnedText>("Next");
    ApplyLook(button, true);
    button->SetText(0, m_nextText.get(), kAlignCentre, 0, 0);
    button->SetText(1, m_nextText.get(), kAlignCentre, 0, 0);
  }
  button->Invalidate();
}

// --- Mode bar ---

const char* WizardModeBarLabel(int mode) {
  switch (mode) {
    case 0: return "USE";
    case 1: return "LEARN";
    case 3: return "LABEL";
    case 4: return "ADD";
    case 5: return "DEL";
    case 6: return "MOVE";
    case 7: return "BRAND";
    // The number of the setup mode comes from the build traits, so it is compared here instead of
    // being a case. Any other unlisted number gives an empty label.
    default: return mode == BuildTraits::kModeSetup ? "SETUP" : "";
  }
}

void CSetupWizard::UpdateModeBar() {
  if constexpr (BuildTraits::kGrey) {
    // The grey mode bar is drawn straight onto the display: the box of "Mode2" in TRY mode, the
    // inner part of "Mode1" otherwise, the label centred in it.
    constexpr int16_t kLeft = 88;
    constexpr int16_t kWidth = 64;
    constexpr int16_t kTop = 39;
    const bool tryMode = m_ui.GetMode() == BuildTraits::kModeTry;
    int16_t labelTop = kTop;
    if (tryMode) {
      CBitmap image("Mode2");
      LcdBlit(kLeft, kTop, &image, 0, 0, 64, 28);
      labelTop = 41;
    } else {
      CBitmap image("Mode1");
      LcdBlit(kLeft + 2, kTop, &image, 2, 2, 61, 25);
    }
    COwnedText text(tryMode ? "TRY" : WizardModeBarLabel(m_ui.GetMode()));
    CDeviceFont* font = Font(2);
    EmuFont* handle = font ? font->GetHandle() : nullptr;
    int16_t width = 0;
    int16_t height = 0;
    LcdTextExtent(handle, text, &width, &height);
    // Centres the label in the 60 pixels that start 2 pixels inside the box. A label 20 wide and
    // 12 high lands at x = 88 + 20 + 2 = 110 and y = 6 + 39 = 45, or 47 in TRY mode, where
    // labelTop is 41.
    const auto x = static_cast<int16_t>(kLeft + (kWidth - 4 - width) / 2 + 2);
    const auto y = static_cast<int16_t>((24 - height) / 2 + labelTop);
    LcdDrawText(x, y, handle, WizardTraits::kWhite, text, kLeft + 2, kTop, kLeft + kWidth - 3, 62);
    return;
  }
  IModeMenu* menu = m_ui.GetModeMenu();
  if (!menu) return;
  // TRY is recognised by the host's mode, while the other labels follow the mode held by the menu
  // itself.
  if (m_ui.GetMode() == BuildTraits::kModeTry) {
    COwnedText text("TRY");
    menu->DrawIndicator(&text);
    return;
  }
  COwnedText text(WizardModeBarLabel(menu->GetMode()));
  menu->DrawIndicator(&text);
}

// --- Device menu page ---

void CSetupWizard::ShowBrandDeviceMenu() {
  // An open box, this page already showing, or a suppressed menu each make the call do nothing, so
  // the page is not stacked on itself and its texts are not allocated twice.
  if (m_ui.IsBoxOpen() || m_menuPage || m_suppressDeviceMenu) return;
  m_ui.SetWizardActive(true);
  // Remembers the record offset of the device shown before the wizard took over. Offset 0 stands
  // for "nothing remembered", and the two tests keep a later visit to this page from replacing the
  // first value.
  if (!m_ui.GetWizardDevice() && m_returnDevice == 0) {
    if (CRtDevice* shown = m_ui.GetCurrentDevice(m_ui.GetSection())) m_returnDevice = shown->GetRecordOffset();
  }
  m_ui.ShowClock(true);
  m_ui.ShowBatteryIcon(true);
  m_ui.SaveWizardKeyLabels();
  m_ui.ShowPanel(nullptr, 0, false);
  m_ui.DrawModeTab(2, 1, 0);
  m_ui.DrawModeTab(0, 1, 0);
  CTextString* lines[3] = {new COwnedText("Select device"), new COwnedText("to change its"), new COwnedText("brand")};
  // The box gets raw pointers; the vector holds the same ones so that the destructor can delete
  // them if the wizard goes while the box is still open.
  m_boxLineTexts.assign(std::begin(lines), std::end(lines));
  const int16_t positions[3] = {20, 50, 80};
  m_ui.OpenWizardBox(Font(2), 3, 19, lines, positions, true, kBoxHeight, 0, 180);
  m_menuPage = true;
  m_ui.SetWizardDeviceMenuOpen(true);
  // The picker is tried first, and the section's own menu screen serves as the fallback when it
  // does not open.
  if (!m_ui.OpenDevicePicker()) {
    if (IMenuScreen* menu = m_ui.GetMenuScreen(m_ui.GetSection())) {
      // A step page drew the grey device tab over the open menu's name bar: opened anew, the menu
      // draws the bar and the current device's name again.
      if (BuildTraits::kGrey && !menu->IsDropped()) menu->Close();
      menu->Open();
      menu->Show();
    }
  }
  m_ui.ShowModeButton(true);
}

void CSetupWizard::CloseDeviceMenuPage() {
  m_menuPage = false;
  m_ui.CloseDevicePicker();
  m_ui.FreeBoxWidgets(3, 1);
  // Drops the pointers without deleting the texts, so after this the destructor no longer touches
  // them. It belongs directly with releasing the box's widgets.
  m_boxLineTexts.clear();
}

void CSetupWizard::OnWizardDeviceChosen(CRtDevice* device) {
  if (!device) return;
  m_ui.SetWizardDevice(device);
  DeviceStep(device);
}

void CSetupWizard::OfferBrandSetup(CRtDevice* device) {
  // Only devices of the device and macro sections are offered; the home group is not.
  if (!device || device->GetSection() == 0 || m_ui.GetMode() != BuildTraits::kModeUse || m_ui.IsBoxOpen()) return;
  device->SetModified(false);
  m_ui.SetWizardDevice(device);
  RunWizardStep(8);
}

// Chooses the next page from the type ids the store has for the device. No ids or no database
// leads to step 2; one id the database knows selects that type and goes on to the brand; one it
// does not know also leads to step 2; two or more open the component menu.
void CSetupWizard::DeviceStep(CRtDevice* device) {
  codedb::CCodeDatabase* db = Db();
  m_types.clear();
  uint8_t* ids = nullptr;
  uint8_t count = 0;
  if (CKVFStore* store = m_ui.GetStore()) store->GetDeviceIds(device, &ids, &count);
  if (ids) m_types.assign(ids, ids + count);
  // The store hands over an array allocated with new[], which is released once m_types has its
  // copy. Deleting is harmless when no store filled the pointer, as it is then null.
  delete[] ids;
  if (m_types.empty() || !db) {
    RunWizardStep(2);
  } else if (m_types.size() == 1) {
    if (db->HasDeviceType(m_types[0])) {
      db->SetDeviceType(m_types[0]);
      BrandStep();
    } else {
      RunWizardStep(2);
    }
  } else {
    ShowComponentMenu();
  }
}

// The first call in a wizard's life shows step 1 in place of the brand list. Later calls go
// straight to the list, with the brand cleared first so that FillWizardList starts at the top
// instead of at the former brand.
void CSetupWizard::BrandStep() {
  if (!m_firstBrandStepShown) {
    m_firstBrandStepShown = true;
    RunWizardStep(1);
    return;
  }
  if (codedb::CCodeDatabase* db = Db()) db->ClearBrand();
  ShowBrandList();
}

// --- Component menu ---

void CSetupWizard::ShowComponentMenu() {
  codedb::CCodeDatabase* db = Db();
  if (!db || m_ui.IsBoxOpen()) return;
  m_ui.ShowClock(true);
  m_ui.SaveWizardKeyLabels();
  m_ui.ShowPanel(nullptr, 0, false);
  m_ui.DrawModeTab(2, 1, 0);
  m_ui.DrawModeTab(0, 1, 0);
  // Set before the buttons are prepared, because SetupWizardButtons reads it to decide on the
  // font.
  m_componentPage = true;
  CTextString* lines[3] = {new COwnedText("Select"), new COwnedText("specific"), new COwnedText("component")};
  m_boxLineTexts.assign(std::begin(lines), std::end(lines));
  const int16_t positions[3] = {20, 50, 80};
  m_ui.OpenWizardBox(Font(2), 3, 19, lines, positions, true, kBoxHeight, 0, 0);
  // The images must exist before SetupWizardButtons, which hands them to the buttons through
  // ApplyLook.
  m_images[0] = new CBitmap("Button32");
  m_images[1] = new CBitmap("Button33");
  MakeButton(0, m_ui.GetRoot(), {"Back", 10, 190, 105, 25}, 3);
  MakeButton(1, m_ui.GetRoot(), {"Cancel", 10, 235, 105, IWizardHost::kIdCancel}, 3);
  SetupWizardButtons(2);

  m_componentMenu = m_ui.CreateComponentMenu();
  if (!m_componentMenu) return;
  m_componentMenu->SetListener(this);
  for (size_t i = 0; i < m_types.size(); ++i) {
    std::string name;
    if (!db->GetDeviceTypeName(m_types[i], name)) continue;  // not in the database: not offered
    auto text = std::make_unique<COwnedText>(name);
    auto device = std::make_unique<CRtDevice>();
    // The row's record offset carries its position in m_types plus 3, as menu values 0 to 2 are
    // not choices. The second type gets 4, and HandleEvent turns 4 back into index 1. A skipped
    // type leaves a gap in the numbers, so the others still match.
    device->Reset(static_cast<uint32_t>(i + 3), kDeviceSection);
    device->SetName(text.get());
    m_componentMenu->AddDevice(device.get());
    m_componentNames.push_back(std::move(text));
    m_componentDevices.push_back(std::move(device));
  }
  m_componentMenu->Open();
  m_componentMenu->Show();
  m_ui.ShowModeButton(true);
}

bool CSetupWizard::HandleEvent(CFirmwareEvent* event) {
  if (!event || event->GetKind() != BuildTraits::kKindMenu) return false;
  const uint32_t value = static_cast<CMenuEvent*>(event)->GetValue();
  if (value == 1) m_ui.BringStatusIconsToFront();  // the list is in place over the top area
  // Values below 3 are menu notices and not rows. They count as handled, and the early return also
  // keeps the unsigned subtraction below from wrapping round.
  if (value < 3) return true;
  const size_t index = value - 3;
  if (!m_componentPage || index >= m_types.size()) return true;
  std::string name;
  // The name is looked up by record offset, not by index: types missing from the database were not
  // added, so these vectors can be shorter than m_types.
  for (size_t i = 0; i < m_componentDevices.size(); ++i) {
    if (m_componentDevices[i]->GetRecordOffset() == value) name = m_componentNames[i]->str();
  }
  if (codedb::CCodeDatabase* db = Db()) db->SelectDeviceTypeByName(name);
  m_ui.SetLastOwnButton(IWizardHost::kIdChosenDevice);
  // The component page has to be gone before BrandStep, since BuildBrandPage does nothing while a
  // box is open and the next page uses the same button slots.
  FreeDeviceTypeList();
  BrandStep();
  return true;
}

void CSetupWizard::FreeDeviceTypeList() {
  if (m_componentPage) {
    m_componentPage = false;
    m_ui.FreeBoxWidgets(3, 0);
    m_boxLineTexts.clear();
    FreePageButtons();
    m_ui.CloseMessageBox(0);
  }
  if (m_componentMenu) {
    m_componentMenu->Close();
    // The menu may be the caller (the type it reports ends its page): it goes after this event.
    // The rows it lists stay as long as it does, and until the wizard is left, since the top bar
    // shows the chosen one's name.
    IMenuScreen* menu = m_componentMenu;
    m_componentMenu = nullptr;
    // Both the deferred delete and m_shownComponents share these rows. The lambda's copy keeps the
    // devices and names alive until the menu has been deleted, whichever holder lets go first.
    auto rows = std::make_shared<ComponentRows>();
    rows->devices = std::move(m_componentDevices);
    rows->names = std::move(m_componentNames);
    m_retired.Retire([menu, rows] { delete menu; });
    m_shownComponents.push_back(std::move(rows));
  }
  // A moved-from vector has no guaranteed contents, so both are emptied explicitly. This also
  // covers the case in which no menu was made.
  m_componentDevices.clear();
  m_componentNames.clear();
}

// --- Brand and code-set pages ---

CWidget* CSetupWizard::OpenPageFrame() {
  // The grey build replaces any frame it still has with a full-page one of its own, while the
  // colour build asks the host for its status frame. PageParent then finds whichever exists and
  // falls back to the root screen.
  if constexpr (BuildTraits::kGrey) {
    delete m_pageFrame;
    m_pageFrame = new CFrameWidget(m_ui.GetRoot(), 0, 0, 240, 300);
    const uint8_t white = WizardTraits::kWhite;
    m_pageFrame->SetColors(white, white, white, white);
    m_pageFrame->Show(true);
  } else {
    m_ui.CreateStatusFrame();
  }
  return PageParent();
}

CWidget* CSetupWizard::PageParent() const {
  if (m_pageFrame) return m_pageFrame;
  return m_ui.GetStatusFrame() ? static_cast<CWidget*>(m_ui.GetStatusFrame()) : m_ui.GetRoot();
}

void CSetupWizard::ShowBrandList() {
  m_brandPage = true;
  OpenPageFrame();
  BuildBrandPage();
}

// The parts the brand and code-set pages share: the title, the list of the given kind (1 brands,
// 2 code sets) with its rows, the white bottom frame and the button images.
void CSetupWizard::BuildListPage(CWidget* parent, const std::string& titleStart, int listKind) {
  m_titleText = std::make_unique<COwnedText>(titleStart + TypeName());
  m_title = TextFrame(parent, 0, 7, 240, 18, Font(1), m_titleText.get());
  // The same list object holds brand names or code-set labels, depending on the kind. The rows
  // refer to it directly, so it must outlive them; FreeWizardLists resets them in that order.
  m_brandList = std::make_unique<codedb::CBrandList>();
  m_brandList->SetSorted(false);
  m_rows = std::make_unique<codedb::CBrandListRows>(*m_brandList, WizardTraits::kWhite);
  m_rows->SetSelectionReleasedHandler([this]() { SetSearchButtons(1); });
  m_list = new CScrollList(parent, m_rows.get(), 4, 25, 232, 98, 4, 0);
  // Has to come after m_list is created, because FillWizardList returns early without a list.
  FillWizardList(listKind);
  // Starts at 123, the line where the list ends (25 + 98). Buttons, keyboard and information lines
  // are placed relative to this frame.
  m_bottom = new CFrameWidget(parent, 0, 123, 240, 200);
  m_bottom->SetColors(WizardTraits::kWhite, WizardTraits::kWhite, WizardTraits::kWhite, WizardTraits::kWhite);
  m_images[0] = new CBitmap(kNormalImage);
  m_images[1] = new CBitmap(kSelectedImage);
}

void CSetupWizard::BuildBrandPage() {
  // An existing list means that a list page is already built; building over it would lose the
  // pointers to its widgets.
  if (m_ui.IsBoxOpen() || m_list) return;
  CWidget* parent = PageParent();
  m_ui.SetBrandSearchOpen(true);
  m_ui.HidePagingLabels();
  BuildListPage(parent, "Tap the brand of your ", 1);
  // The top is computed from the keyboard's height so that its lower edge stays at 185 within the
  // bottom frame. A height of 120, for example, would put it at 65.
  m_keyboard = new CKeyboard(true, m_bottom, 0, static_cast<int16_t>(185 - CKeyboard::GetTotalHeight()), nullptr,
                             Font(3), 1, 0, 216, 18, nullptr);
  m_keyboard->Show(true);
  MakeButton(0, m_bottom, {"Cancel", 3, 4, 75, IWizardHost::kIdCancel}, 2);
  MakeButton(1, m_bottom, {"Back", 83, 4, 75, 29}, 2);
  MakeButton(2, m_bottom, {"Search", 163, 4, 75, 28}, 2);
  SetupWizardButtons(3);
  // The third button reads "Search" until a row is chosen.
  ApplyLook(m_buttons[2], false);
  m_ui.ShowModeButton(false);
  m_bottom->Show(true);
}

void CSetupWizard::ShowCodeSetPage() {
  codedb::CCodeDatabase* db = Db();
  if (!db) return;
  m_codeSetPage = true;
  CWidget* parent = OpenPageFrame();
  BuildListPage(parent, "Select the set for your ", 2);
  MakeButton(0, m_bottom, {"Cancel", 3, 20, 75, 51}, 2);
  MakeButton(1, m_bottom, {"Back", 83, 20, 75, 49}, 2);
  MakeButton(2, m_bottom, {"Search", 163, 20, 75, 50}, 2);
  SetupWizardButtons(3);
  ApplyLook(m_buttons[2], false);
  m_ui.ShowModeButton(false);
  char count[64];
  // The count is that of the list BuildListPage has just built, giving for 12 sets "This brand has
  // 12 RC code sets". COwnedText stores its own string, so the local buffer may go when the method
  // ends.
  std::snprintf(count, sizeof count, "%s %d %s", "This brand has", static_cast<int>(db->GetCodeSetCount()),
                "RC code sets");
  const char* texts[3] = {count, "Tap one or press Search to", "step through all possibilities"};
  for (int i = 0; i < 3; ++i) {
    m_infoTexts[i] = std::make_unique<COwnedText>(texts[i]);
    m_infoLines[i] = TextFrame(m_bottom, 0, static_cast<int16_t>(80 + 20 * i), 240, 20, Font(1), m_infoTexts[i].get());
  }
  m_ui.SaveWizardKeyLabels();
  m_bottom->Show(true);
}

void CSetupWizard::FillWizardList(int kind) {
  codedb::CCodeDatabase* db = Db();
  if (!db || !m_list || !m_brandList) return;
  // The selection is dropped and the list rebuilt with no items before entries are added, so no
  // row widget refers to the old contents meanwhile. The real count follows once the entries are
  // in.
  m_rows->SetSelectedRow(nullptr);
  m_listKind = kind;
  m_list->SetItemCount(0);
  m_list->Rebuild(kListArrows);
  uint32_t first = 0;
  if (kind == 1) {
    // Read before the brand list is built, so the starting row follows the brand that was selected
    // on entry.
    const uint16_t queryBrand = db->GetBrand();
    db->BuildBrandList();
    // Brand positions count from 1, and one without a name is left out. That is why the item count
    // below comes from m_brandList and not from the database.
    for (int i = 1; i <= db->GetBrandCount(); ++i) {
      if (std::optional<std::string> name = db->GetBrandNameAt(i)) m_brandList->AddEntry(*name, 0);
    }
    std::string name;
    if (queryBrand != 0 && db->GetBrandName(queryBrand, name)) {
      m_rememberedBrand = name;
      uint8_t flag = 0;
      // A brand that is not found gives a negative index, which is raised to 0 so that the cast to
      // unsigned cannot produce a huge row number.
      first = static_cast<uint32_t>(std::max(0, m_brandList->FindPrefix(name, flag)));
    } else if (const std::string* top = m_brandList->GetEntry(0)) {
      // With no usable brand on entry, the top entry becomes the database's brand, in step with
      // the row the list starts at. An empty list leaves the database as it was.
      db->SelectBrandByName(*top);
    }
  } else {
    db->BuildCodeSetList();
    const int n = db->GetCodeSetCount();
    // The vector is sized to the number of sets before FormatCodeSet fills it, and with no sets
    // the call is left out.
    m_codeSetRows.assign(static_cast<size_t>(n), codedb::CListModelEntry());
    if (n > 0) db->FormatCodeSet(n, 0, 2, m_codeSetRows);
    for (const codedb::CListModelEntry& row : m_codeSetRows) m_brandList->AddEntry(row.GetText(), 0);
  }
  m_list->SetItemCount(static_cast<uint32_t>(m_brandList->GetCount()));
  m_list->Rebuild(kListArrows);
  m_list->ScrollTo(first);
  m_list->Show(true);
  m_list->SetHandlers(m_ui.EventTarget(), m_ui.EventTarget());
}

// Goes from user to used: the scroll list was given the rows, and the rows refer to the brand
// list.
void CSetupWizard::FreeWizardLists() {
  delete m_list;
  m_list = nullptr;
  m_rows.reset();
  m_brandList.reset();
  m_codeSetRows.clear();
  m_listKind = 0;
}

void CSetupWizard::ClearWizardPage() {
  m_ui.SetBrandSearchOpen(false);
  FreeWizardLists();
  if (m_keyboard) {
    // The soft keys show the keyboard's texts: take them down before the keyboard frees them, so
    // that no repaint while the page is taken apart draws a freed label.
    m_ui.ClearKeyLabel(kSoftKeyLeft);
    m_ui.ClearKeyLabel(kSoftKeyRight);
  }
  // The widgets on the bottom frame go before the frame, and the title before the page frame, so
  // no pointer held here is deleted after its parent. Each is set to null, which lets the method
  // run on a page that is partly built or already cleared.
  delete m_keyboard;
  m_keyboard = nullptr;
  for (CFrameWidget*& line : m_infoLines) {
    delete line;
    line = nullptr;
  }
  for (auto& text : m_infoTexts) text.reset();
  FreePageButtons();
  delete m_bottom;
  m_bottom = nullptr;
  delete m_title;
  m_title = nullptr;
  m_titleText.reset();
  // The grey page frame goes with its page.
  delete m_pageFrame;
  m_pageFrame = nullptr;
  m_brandPage = false;
  m_codeSetPage = false;
}

void CSetupWizard::CloseBrandSearch(uint8_t) {
  // Taken down under a list of brands, the brand of the row shown at the top is the query's.
  codedb::CCodeDatabase* db = Db();
  // A code-set list is left out, as its rows are not brand names. The top row must be read before
  // ClearWizardPage frees the list.
  if (db && m_list && m_brandList && ListKind() == 1) {
    if (const std::string* top = m_brandList->GetEntry(static_cast<int>(m_list->GetFirstIndex()))) {
      db->SelectBrandByName(*top);
    }
  }
  ClearWizardPage();
}

// --- List events and the keyboard ---

void CSetupWizard::OnWizardListEvent(CListEvent* event) {
  if (!event || !m_rows || !m_list) return;
  CWidget* row = event->GetItem();
  if (event->GetKind() == BuildTraits::kKindListPressed) {
    // Inverting a row twice restores it. Pressing A inverts A; pressing B then restores A and
    // inverts B; pressing B again inverts it once more, back to normal, and the release below
    // clears the selection.
    CWidget* selected = m_rows->GetSelectedRow();
    if (selected && selected != row) m_rows->InvertColors(selected);
    m_rows->InvertColors(row);
    return;
  }
  if (event->GetKind() != BuildTraits::kKindListReleased) return;
  if (row && row == m_rows->GetSelectedRow()) {
    m_rows->SetSelectedRow(nullptr);
    SetSearchButtons(1);
  } else {
    m_rows->SetSelectedRow(row);
    // Turns the row's place on screen into a position in the whole list, counted from 1 like the
    // brand positions: index 2 with entry 10 at the top gives 2 + 10 + 1 = 13.
    m_selectedPosition = event->GetIndex() + static_cast<int>(m_list->GetFirstIndex()) + 1;
    if (!ThirdReadsNext()) SetSearchButtons(2);
  }
  m_ui.SetLastOwnButton(IWizardHost::kIdWizardDone);
}

void CSetupWizard::OnKeyboardText(const CTextString& text) {
  codedb::CCodeDatabase* db = Db();
  if (!m_brandPage || !m_list || !db) return;
  uint8_t flag = 0;
  const int index = m_brandList->FindPrefix(Narrow(text), flag);
  // Text that matches nothing yields a negative index and scrolls to the first entry.
  m_list->ScrollTo(static_cast<uint32_t>(std::max(0, index)));
  if (flag != 0) {
    if (CWidget* selected = m_rows->GetSelectedRow()) {
      m_rows->InvertColors(selected);
      m_rows->SetSelectedRow(nullptr);
    }
    SetSearchButtons(1);
  } else {
    // The old selection must be cleared before the simulated press. If it were still the first
    // row, the release would take the row as tapped twice and deselect it.
    if (CWidget* selected = m_rows->GetSelectedRow()) {
      m_rows->InvertColors(selected);
      m_rows->SetSelectedRow(nullptr);
    }
    CWidget* first = m_list->GetItemWidget(0);
    // A press and a release are passed through the normal handler, so inversion,
    // m_selectedPosition and the "Next" button end up as after a real tap on the top visible row.
    CListEvent pressed(m_list, 0, first, BuildTraits::kKindListPressed);
    OnWizardListEvent(&pressed);
    CListEvent released(m_list, 0, first, BuildTraits::kKindListReleased);
    OnWizardListEvent(&released);
  }
  // The brand follows the top visible row in both branches, even when no row is selected. It is
  // read back from the list after scrolling, since the list may not have been able to bring the
  // wanted entry to the top.
  if (const std::string* shown = m_brandList->GetEntry(static_cast<int>(m_list->GetFirstIndex()))) {
    db->SelectBrandByName(*shown);
  }
}

}  // namespace kestro::firmware
