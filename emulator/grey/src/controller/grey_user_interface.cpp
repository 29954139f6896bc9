// The grey controller's construction, start, destruction, status area and section tabs.

#include "kestro/emugrey/grey_user_interface.h"

#include <string>

#include "kestro/emugrey/grey_ui_rules.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/device_walks.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/settings_block.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

namespace {

constexpr uint32_t kClockPeriod = 1000;
constexpr uint32_t kBlinkPeriod = 500;

const char* const kSoftKeyWordTexts[CGreyUserInterface::kSoftKeyWords] = {
    "OPEN", "CLOSE", "DEL", "PLAY", "STOP", "START", "NO IR", "DEVICE", "GROUP", "ACTION"};
const char* const kKeyNameTexts[9] = {"", "left", "right", "vol-", "vol+", "chan-", "chan+", "mute", "device"};
const char* const kResultTexts[3] = {"Learned", "OK", "FAIL"};
const char* const kDeleteTexts[6] = {"Delete Button Action", "Delete Button Action", "Delete Device Action",
                                     "Delete Device", "Delete Macro Group", "Delete Timer Group"};

// Takes the array by reference, so its length is deduced and cannot disagree with the loop. Each
// slot is nulled after its delete; empty slots are harmless.
template <typename T, size_t N>
void DeleteAll(T* (&items)[N]) {
  for (T*& item : items) {
    delete item;
    item = nullptr;
  }
}

}  // namespace

// --- Construction ---

CGreyUserInterface::CGreyUserInterface(CWidget* root, CKVFStore* store)
    : CGreyUserInterface(root, store, GreyControllerParts()) {}

// The store has not validated yet when the System makes the controller: the home icon is read
// again at CreateScreens.
CGreyUserInterface::CGreyUserInterface(CWidget* root, CKVFStore* store, IGreyControllerParts& parts)
    : m_alive(std::make_shared<bool>(true)),
      m_parts(parts),
      m_root(root),
      m_store(store),
      m_tabs(store && store->GetErrorCode() == CKVFStore::kErrorNone ? store->ReadHomeIcon() : nullptr),
      m_status(root, this) {
  for (CBitmap*& buffer : m_panelBuffers) buffer = new CBitmap(240, kPanelAreaHeight, nullptr);

  m_lockedText = new CTextString("locked");
  for (int i = 0; i < kSoftKeyWords; ++i) m_softKeyWords[i] = new CTextString(kSoftKeyWordTexts[i]);

  // The menus are made in this fixed order, while each is stored under its section number, so
  // lookups do not depend on the creation order. A part that returns null leaves that section
  // without a menu, and the users of m_menus test for it.
  static const int kMenuOrder[kSections] = {kGreySectionDevice, kGreySectionMacro, kGreySectionHome};
  for (int section : kMenuOrder) {
    m_menus[section] = m_parts.CreateMenuScreen(*this, m_root, section, false);
    if (m_menus[section]) m_menus[section]->SetListener(this);
  }
  m_modeMenu = m_parts.CreateModeMenu(*this, m_root);

  for (int i = 0; i < 9; ++i) m_keyNames[i] = new CTextString(kKeyNameTexts[i]);
  m_editText = new CTextString("EDIT");
  for (int i = 0; i < 3; ++i) m_resultTexts[i] = new CTextString(kResultTexts[i]);
  for (int i = 0; i < 6; ++i) m_deleteTexts[i] = new CTextString(kDeleteTexts[i]);

  // Without a root widget there is no striped panel, and ShowStripes then does nothing.
  if (m_root) {
    m_stripedPanel = new CStripedPanel(m_root, 0, kTopAreaHeight, 240, kPanelAreaHeight);
    m_stripedPanel->SetOwner(this);
    m_stripedPanel->SetEnabled(true);
  }
  // These three timers exist from construction, with a period of 0; the clock timer is made later,
  // in CreateSetupScreen. The status area borrows the short and blink timers, but the destructor
  // here deletes them.
  m_shortTimer = new CTimer(this, 0, kShortTimer);
  m_blinkTimer = new CTimer(this, 0, kBlinkTimer);
  m_indicatorTimer = new CTimer(this, 0, kIndicatorTimer);
  m_status.SetShortTimer(m_shortTimer);
  m_status.SetBlinkTimer(m_blinkTimer);

  // Comes after the mode menu is made and the timers are handed over, because the status area is
  // told whether that menu is open.
  m_status.InitBattery(GetBatteryLevel(), IsModeMenuOpen());

  m_dueTimers.clear();
  RescheduleAlarms(true);
  SetWidgetController(this);
}

// Tears down in dependency order. The shared alive flag goes false first, so holders of a copy can
// see that the controller is gone. Playing and the action editor are ended while the current list
// still exists, and only then is the list deleted.
CGreyUserInterface::~CGreyUserInterface() {
  *m_alive = false;
  // The registration is cleared only if it still points here, so a controller registered since
  // then is left in place.
  if (&WidgetController() == this) SetWidgetController(nullptr);
  if (m_playing) EndPlaying(true);
  if (m_editorOpen && CActionList::IsEditorOpen()) CActionList::CloseEditor();
  delete m_list;
  m_list = nullptr;

  DeleteBoxWidgets();
  delete m_enterText;
  // The panel is detached from its parent before it is deleted here, since this controller owns
  // it.
  if (m_panel) m_panel->SetParent(nullptr, false);
  delete m_panel;
  delete m_setupScreen;
  delete m_shortTimer;
  delete m_clockTimer;
  delete m_blinkTimer;
  delete m_indicatorTimer;
  delete m_searchTimer;
  delete m_wizard;
  m_wizard = nullptr;
  m_retired.DeleteAll();
  delete m_modeMenu;
  delete m_picker;
  for (IMenuScreen*& menu : m_menus) {
    delete menu;
    menu = nullptr;
  }
  delete m_lockedText;
  DeleteAll(m_softKeyWords);
  DeleteAll(m_keyNames);
  delete m_editText;
  DeleteAll(m_resultTexts);
  DeleteAll(m_deleteTexts);
  DeleteAll(m_moveTexts);
  DeleteAll(m_addTexts);
  delete m_stripedPanel;
  for (CBitmap*& buffer : m_panelBuffers) {
    // The LCD drops its reference to the buffer before the bitmap is freed; otherwise it could
    // keep a dangling drawing target.
    LcdForgetTarget(buffer);
    delete buffer;
  }
}

// If the store still reports an error or has no icon, the tabs keep what the constructor gave
// them.
void CGreyUserInterface::CreateScreens() {
  // The first home device's icon can be read once the store has validated.
  if (m_store && m_store->GetErrorCode() == CKVFStore::kErrorNone) {
    if (CBitmap* icon = m_store->ReadHomeIcon()) m_tabs.SetHomeIcon(icon);
  }
}

// --- Start ---

void CGreyUserInterface::CreateSetupScreen() {
  if (CFrameWidget* top = m_status.GetTopFrame()) top->Show(true);
  // The setup screen and the clock timer are made only once, so a repeated call reuses them while
  // the state below is reset.
  if (!m_setupScreen) m_setupScreen = m_parts.CreateSetupScreen(*this, m_root);
  if (!m_clockTimer) m_clockTimer = new CTimer(this, kClockPeriod, kClockTimer);

  m_tabs.MarkAllGreyed();
  for (CRtDevice*& device : m_currentDevice) device = nullptr;

  // Must run before the blink timer test on the next line, which reads the m_lowMemory flag set
  // here.
  SetLowMemory(m_store && m_store->IsLowOnMemory());
  if (m_lowMemory) m_blinkTimer->Start(kBlinkPeriod);
  m_startsInHome = m_store && m_store->StartsInHome() ? 1 : 0;
  m_hasAliases = m_store && m_store->HasAliases() ? 1 : 0;

  m_mode = BuildTraits::kModeUse;
  m_panelRecord = 0;
  m_learnTarget = 0;
  m_list = nullptr;
  m_listRecord = 0;
  m_softKeyHeld[0] = m_softKeyHeld[1] = 0;
  m_pageKeyHeld[0] = m_pageKeyHeld[1] = 0;
  m_showHidden = 0;
  m_countdown = 0;

  if (CFrameWidget* top = m_status.GetTopFrame()) top->Invalidate();
  // Set before the tabs are drawn, because TabView passes m_section to the strip. The device
  // section is used even when the configuration starts in home; the pending flag below lets
  // AddDevice bring up the proper first panel.
  m_section = kGreySectionDevice;
  DrawModeTabs(kGreySectionDevice, false, false);
  DrawModeTabs(kGreySectionMacro, false, false);
  DrawModeTabs(kGreySectionHome, false, false);
  m_firstDevicePending = 1;
  m_started = 1;

  if (m_menus[kGreySectionDevice]) m_menus[kGreySectionDevice]->Open();
  if (CFrameWidget* bar = m_status.GetBottomBar()) bar->Show(true);
  ShowClock(true);
  UpdateClock();
}

// A null device is remembered as record 0, while the panel is stored as given.
void CGreyUserInterface::SetLastShown(CRtDevice* device, uint32_t panel) {
  m_lastShownDevice = device ? device->GetRecordOffset() : 0;
  m_lastShownPanel = panel;
}

// Adds the device to its section's menu and makes the first one of a section current. The first
// device to arrive in the start section also has its panel shown, once per start. With
// m_startsInHome set, devices of the other sections are only listed, and the panel waits for the
// first home device.
void CGreyUserInterface::AddDevice(CRtDevice* device) {
  if (!device) return;
  const int section = static_cast<int>(device->GetSection());
  if (section < 0 || section >= kSections) return;
  if (m_menus[section]) m_menus[section]->AddDevice(device);
  if (!m_currentDevice[section]) m_currentDevice[section] = device;
  const int start = m_startsInHome ? kGreySectionHome : kGreySectionDevice;
  if (m_firstDevicePending && section == start) {
    m_firstDevicePending = 0;
    ShowDevicePanel(m_currentDevice[section], device->GetCurrentPanel());
  }
}

// --- Section tabs ---

CGreyTabStrip::View CGreyUserInterface::TabView() const {
  CGreyTabStrip::View view;
  view.section = m_section;
  // The centre icon is left out only when a mode other than use is active and the mode menu's
  // indicator lies over the centre.
  view.icon = !(m_mode != BuildTraits::kModeUse && m_modeMenu && m_modeMenu->IsIndicatorOverCentre());
  const CSystem* system = CSystem::Get();
  view.calibrating = system && system->IsCalibrating();
  return view;
}

// Drawing a tab can paint over the centre, so each draw is followed by NoteCentreIcon, which lets
// the mode menu know its indicator was covered.
void CGreyUserInterface::DrawModeTabs(int tab, bool greyed, bool highlighted) {
  if (tab < 0 || tab >= kSections) return;
  m_tabs.Draw(TabView(), tab, greyed ? kGreyTabGreyed : kGreyTabNormal, highlighted);
  NoteCentreIcon();
}

void CGreyUserInterface::NoteCentreIcon() {
  if (m_tabs.TakeCentreDrawn() && m_modeMenu) m_modeMenu->IndicatorCovered();
}

void CGreyUserInterface::DrawTabs(bool deviceGreyed, bool macroGreyed, bool homeGreyed) {
  DrawModeTabs(kGreySectionDevice, deviceGreyed, false);
  DrawModeTabs(kGreySectionMacro, macroGreyed, false);
  DrawModeTabs(kGreySectionHome, homeGreyed, false);
}

void CGreyUserInterface::DrawAllTabsNormal() { DrawTabs(false, false, false); }

int CGreyUserInterface::HitTestTabs(int x, int y) const { return m_tabs.HitTest(m_section, x, y); }

// Changes the tabs in a strict order. The indicator, clock and battery icon are taken away while
// m_section still names the old section, the strip changes from the old view to the new section,
// and only then is m_section updated and the rest shown again. ShowClock passes m_section on, so
// assigning it earlier would hide the clock with the wrong section.
void CGreyUserInterface::SetSection(int section) {
  if (section == m_section || section < 0 || section >= kSections) return;
  if (m_modeMenu) {
    m_modeMenu->CloseList();
    m_modeMenu->HideIndicator();
  }
  if (m_mode == BuildTraits::kModeBrand && m_section == kGreySectionHome) {
    CBitmap flat("DovIconFlat");
    // The last two arguments are the inclusive right and bottom source pixels, hence the minus
    // one: a bitmap 40 pixels wide is copied from column 0 to 39.
    LcdBlit(100, 28, &flat, 0, 0, static_cast<int16_t>(flat.GetWidth() - 1),
            static_cast<int16_t>(flat.GetHeight() - 1));
  }
  ShowClock(false);
  ShowBatteryIcon(false);
  m_tabs.ChangeSection(TabView(), section);
  NoteCentreIcon();
  m_section = section;
  // Computed from the new section, so it has to follow the assignment above.
  m_showHidden = ComputeShowHidden(m_mode, m_section) ? 1 : 0;
  ShowBatteryIcon(true);
  ShowClock(true);
  if (m_modeMenu) m_modeMenu->DrawIndicator(nullptr);
}

// Repaints from the top frame down. The mode menu is reset to -1 before its mode is selected
// again, and an open setup screen takes precedence over m_mode. The section's menu is redrawn by
// closing and reopening it, except in the add and move modes, where it is left as it is.
void CGreyUserInterface::RedrawAll() {
  if (CFrameWidget* top = m_status.GetTopFrame()) top->Invalidate();
  m_tabs.RedrawAll(TabView());
  NoteCentreIcon();
  if (m_modeMenu && (m_setupOpen || m_mode != BuildTraits::kModeUse)) {
    m_modeMenu->SetMode(-1);
    m_modeMenu->SelectMode(m_setupOpen ? BuildTraits::kModeSetup : m_mode);
    m_modeMenu->DrawIndicator(nullptr);
  }
  if (m_mode != BuildTraits::kModeAdd && m_mode != BuildTraits::kModeMove && m_menus[m_section]) {
    m_menus[m_section]->Close();
    m_menus[m_section]->Open();
  }
}

// The System calls this at the end of the touch calibration.
void CGreyUserInterface::RedrawModeIndicator() { RedrawAll(); }

void CGreyUserInterface::AnimateCentreIcon(bool opening) { m_tabs.AnimateCentreIcon(opening); }

// --- Status icons ---

void CGreyUserInterface::AnimateIRIcon(bool on, bool held, bool step) { m_status.AnimateIRIcon(on, held, step); }

// Any nonzero start turns the animation on. A call with a plain integer, such as the 1 passed when
// a due timer plays, lands here and not in the bool version.
void CGreyUserInterface::AnimateIRIcon(int start) { AnimateIRIcon(start != 0, false, false); }

void CGreyUserInterface::ShowBatteryIcon(bool show) { m_status.ShowBatteryIcon(show, IsModeMenuOpen()); }

void CGreyUserInterface::SetBatteryLevel(int level) {
  // The status area receives the level together with a callback that clears the screen: it cancels
  // a calibration, closes the setup screen, returns to use mode and closes the message box with
  // answer 0. The callback captures this, so it must not outlive the controller.
  m_status.SetBatteryLevel(level, IsModeMenuOpen(), m_setupScreen, [this]() {
    if (CSystem* system = CSystem::Get()) system->CancelCalibration();
    CloseSetupScreen();
    if (m_modeMenu) m_modeMenu->SetMode(-1);
    SetMode(BuildTraits::kModeUse);
    CloseMessageBox(0);
  });
}

void CGreyUserInterface::ShowClock(bool show) { m_status.ShowClock(show, m_section, IsModeMenuOpen()); }

void CGreyUserInterface::UpdateClock() { m_status.UpdateClock(m_setupScreen); }

void CGreyUserInterface::SetClockFormat(uint8_t format) {
  m_status.SetClockFormat(format);
  // A visible clock is hidden and shown again so that it is laid out in the new format; a hidden
  // one stays hidden. UpdateClock follows in both cases because the setup screen is passed to it
  // too.
  if (m_status.IsClockShown()) {
    ShowClock(false);
    ShowClock(true);
  }
  UpdateClock();
}

void CGreyUserInterface::SetLowMemory(bool low) {
  m_lowMemory = low ? 1 : 0;
  m_status.SetLowMemory(low);
}

// --- Bottom bar ---

void CGreyUserInterface::SetKeyLabel(bool left, const CTextString* text, CDeviceFont* font) {
  m_status.SetKeyLabel(left, text, font);
}

// Only key 0 (left) and key 1 (right) have a label; other keys are ignored, as are the handler and
// the last argument.
void CGreyUserInterface::SetKeyLabel(int key, const CTextString* text, CDeviceFont* font, CEventHandler*, uint32_t) {
  if (key == 0 || key == 1) SetKeyLabel(key == 0, text, font);
}

void CGreyUserInterface::SaveKeyLabels(bool save, bool left, bool right) { m_status.SaveKeyLabels(save, left, right); }

void CGreyUserInterface::ShowSoftKeyPressed(int, bool) {}

// Decides which page arrows and whether the panel counter appear. A timer entry in the open editor
// comes first: mode 1 gives only down, mode 2 only up, with no counter. Otherwise the current
// device's neighbouring panels decide, a result of 0 meaning there is none in that direction. With
// show false everything is off.
void CGreyUserInterface::UpdatePageButtons(bool show) {
  CRtDevice* device = GetCurrentDevice(m_section);
  // During macro editing, hidden panels count only while the edited group is the current macro
  // device.
  const bool all = m_showHidden && (!m_macroEditing || m_editedGroup == m_currentDevice[kGreySectionMacro]);
  const bool tryMode = m_mode == BuildTraits::kModeTry;
  bool counter = false;
  bool up = false;
  bool down = false;
  if (show) {
    CActionList* edited = m_editorOpen ? CActionList::GetEditedList() : nullptr;
    const uint16_t entry = edited ? edited->GetTimerEntryMode() : 0;
    if (entry == 1 || entry == 2) {
      down = entry == 1;
      up = entry == 2;
    } else if (m_panel && device) {
      counter = all || !m_panel->IsHidden();
      up = device->GetNextPanel(!all) != 0;
      down = device->GetPreviousPanel(!all) != 0;
    }
  }
  m_status.PlacePageButtons(m_section, tryMode, counter, up, down);
  // Index 0 is the up key and index 1 the down key. A held flag is dropped when its arrow goes
  // away, because a flag left set would keep due timers blocked in AreAlarmsBlocked.
  if (!up || tryMode) m_pageKeyHeld[0] = 0;
  if (!down) m_pageKeyHeld[1] = 0;
}

bool CGreyUserInterface::ModeButtonAllowed() const {
  const bool locked = m_store && (m_store->GetSystemFlags() & kGreyModeMenuLocked) != 0;
  // The block not loaded yet holds no choice of the user's: the default, on.
  const CSettingsBlock& settings = FirmwareSettings();
  const bool setting = !settings.IsLoaded() || settings.Get(Setting::kModeMenu) != 0;
  return !locked && setting;
}

// The one place that decides whether the mode button shows: a configuration that locks the mode
// menu (system flags bit 1) or the user's "Mode Menu" setting off keeps it hidden, whoever asks to
// show it (the setup screen, a left or declined wizard, a closed box, a saved macro).
void CGreyUserInterface::ShowModeButton(bool show) { m_status.ShowModeButton(show && ModeButtonAllowed()); }

// The stripes are raised even when they are being hidden; the box is raised after them, since the
// reverse order would leave it covered.
void CGreyUserInterface::ShowStripes(bool show) {
  if (!m_stripedPanel) return;
  m_stripedPanel->BringToFront();
  m_stripedPanel->Show(show);
  // An open box stays in front of the stripes.
  if (show && m_boxOpen && m_boxFrame) m_boxFrame->BringToFront();
}

// --- Runtime and wizard services ---

uint32_t CGreyUserInterface::GetCurrentDeviceRecord() {
  CRtDevice* device = GetCurrentDevice(m_section);
  return device ? device->GetRecordOffset() : 0;
}

bool CGreyUserInterface::IsWizardMode() {
  return m_mode == BuildTraits::kModeBrand || m_mode == BuildTraits::kModeTry;
}

IRuntimeCodeDatabase* CGreyUserInterface::GetCodeDatabase() { return m_wizard ? m_wizard->GetCodeDatabase() : nullptr; }

// The key is offered only if the wizard's database is for the same device type. A non-null
// database also proves that m_wizard exists, so the last line needs no test of its own.
bool CGreyUserInterface::CanSendDatabaseCode(uint8_t key, uint8_t deviceType) {
  IRuntimeCodeDatabase* database = GetCodeDatabase();
  if (!database || database->GetDeviceType() != deviceType) return false;
  return m_wizard->CanSendKey(key);
}

bool CGreyUserInterface::MakeDatabaseCode(uint8_t key, CodeReference& reference) {
  IRuntimeCodeDatabase* database = GetCodeDatabase();
  return database && database->MakeCodeReference(key, reference);
}

// Text that arrives while no brand search is open is dropped.
void CGreyUserInterface::OnKeyboardText(const CTextString& text) {
  if (m_wizard && m_wizard->IsBrandSearchOpen()) m_wizard->OnKeyboardText(text);
}

bool CGreyUserInterface::IsBrandSearchOpen() { return m_wizard && m_wizard->IsBrandSearchOpen(); }

// --- Accessors ---

CRtDevice* CGreyUserInterface::GetCurrentDevice(int section) const {
  return section >= 0 && section < kSections ? m_currentDevice[section] : nullptr;
}

void CGreyUserInterface::SetCurrentDevice(int section, CRtDevice* device) {
  if (section >= 0 && section < kSections) m_currentDevice[section] = device;
}

IMenuScreen* CGreyUserInterface::GetMenuScreen(int section) const {
  return section >= 0 && section < kSections ? m_menus[section] : nullptr;
}

// Passing the current picker again changes nothing, which keeps it from being retired while in
// use. A replaced picker goes to m_retired, which the destructor empties.
void CGreyUserInterface::SetPicker(IMenuScreen* picker) {
  if (picker == m_picker) return;
  // Put away while it is still the picker: the roll-up's report is the old picker's.
  RetirePicker(m_picker, m_retired);
  m_picker = picker;
}

bool CGreyUserInterface::IsModeMenuOpen() const { return m_modeMenu && m_modeMenu->IsOpen(); }

// Replaces the pointer without deleting the previous list, so a caller that discards one must
// delete it first, as PlayDueEntry does. The destructor deletes whichever list is current.
void CGreyUserInterface::SetCurrentList(CActionList* list, uint32_t record) {
  m_list = list;
  m_listRecord = record;
}

// The choice is kept in the object GreyProgram returns, not in a member of this controller.
uint8_t CGreyUserInterface::GetAddChoice() { return GreyProgram().addChoice; }

void CGreyUserInterface::SetAddChoice(uint8_t choice) { GreyProgram().addChoice = choice; }

// Takes ownership of the timer and deletes the one it replaces. The equality test prevents
// deleting the very timer being handed in; null simply removes the current one.
void CGreyUserInterface::SetSearchTimer(CTimer* timer) {
  if (timer == m_searchTimer) return;
  delete m_searchTimer;
  m_searchTimer = timer;
}

// Valid targets are 0 to 8, so 8 gives "device" while -1 and 9 give null. The text remains owned
// by the controller.
const CTextString* CGreyUserInterface::GetKeyName(int target) const {
  return target >= 0 && target < 9 ? m_keyNames[target] : nullptr;
}

CDeviceFont* CGreyUserInterface::Font(int index) const { return WidgetSystem().GetFont(index); }

// Like the three sound methods below, this stays silent when there is no System.
void CGreyUserInterface::PlayTouch() {
  if (CSystem* system = CSystem::Get()) system->PlayTouchSound();
}

void CGreyUserInterface::PlayKey() {
  if (CSystem* system = CSystem::Get()) system->PlayKeySound();
}

void CGreyUserInterface::PlayError() {
  if (CSystem* system = CSystem::Get()) system->PlayErrorBeep();
}

void CGreyUserInterface::PlayAttention() {
  if (CSystem* system = CSystem::Get()) system->PlayAttentionBeep();
}

bool CGreyUserInterface::IsMouseMode() const {
  const CSystem* system = CSystem::Get();
  return system && system->IsMouseMode();
}

}  // namespace kestro::firmware
