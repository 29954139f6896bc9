// The controller's state, construction, start, destruction, section switch and status bar.

#include "kestro/screens/user_interface.h"

#include <vector>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/item_list.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/keyboard.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/runtime/device_walks.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

namespace {

// Whether the transmit animation's intro has run (kept beside the controller, so that it survives a
// reload like the device's own flag).
uint8_t g_introDone = 0;

// The intro frames, the NO IR frames and the area saved under the intro share this corner, because
// SaveUnderIntro must read exactly where the frames are drawn.
constexpr int16_t kIntroX = 96;
constexpr int16_t kIntroY = 6;
constexpr uint32_t kAnimationPeriod = 100;
constexpr uint32_t kBlinkPeriod = 500;
constexpr uint32_t kFrameGapMs = 50;

// Three sets of four frames, in section order. IntroFrame computes the index from the set and the
// frame number, so the order must not change.
const char* const kIntroNames[12] = {"IRInH01", "IRInH02", "IRInH03", "IRInH04", "IRInD01", "IRInD02",
                                     "IRInD03", "IRInD04", "IRInM01", "IRInM02", "IRInM03", "IRInM04"};
// One row serves both directions: AnimateNoIR plays entries 1 to 4 forward, ending on NOIR05, and
// entries 5 to 8 backward, ending on NOIR01.
const char* const kNoIrNames[9] = {"NOIR01", "NOIR02", "NOIR03", "NOIR04", "NOIR05",
                                   "NOIR04", "NOIR03", "NOIR02", "NOIR01"};
const char* const kKeyNames[10] = {"left", "right", "vol-", "vol+", "chan-", "chan+", "mute", "up", "down", "device"};
const char* const kSoftKeyWordTexts[CUserInterface::kSoftKeyWords] = {
    "OPEN", "CLOSE", "DEL", "PLAY", "STOP", "START", "NO IR", "DEVICE", "GROUP", "ACTION"};
const char* const kResultTexts[4] = {"Learned", "OK", "FAIL", ""};
const char* const kDeleteTexts[6] = {"Delete Button Action", "Delete Button Action", "Delete Device Action",
                                     "Delete Device", "Delete Macro Group", "Delete Timer Group"};

CFrameWidget* DetachedFrame(int16_t x, int16_t y, int16_t width, int16_t height) {
  // Outside the tree until shown; the position is then relative to the root.
  return new CFrameWidget(nullptr, x, y, width, height);
}

// Clears each slot after its delete, so that the array keeps no pointer to a deleted object.
template <typename T>
void DeleteAll(T** items, int count) {
  for (int i = 0; i < count; ++i) {
    delete items[i];
    items[i] = nullptr;
  }
}

}  // namespace

// One row for each section; -1 fills the rows with five and six modes up to the common length of
// eight.
const int CUserInterface::kSectionModes[kSections][8] = {
    {BuildTraits::kModeUse, BuildTraits::kModeLearn, BuildTraits::kModeLabel, BuildTraits::kModeDelete,
     BuildTraits::kModeBrand, -1, -1, -1},
    {BuildTraits::kModeUse, BuildTraits::kModeLearn, BuildTraits::kModeLabel, BuildTraits::kModeAdd,
     BuildTraits::kModeDelete, BuildTraits::kModeMove, BuildTraits::kModeBrand, BuildTraits::kModeRfIr},
    {BuildTraits::kModeUse, BuildTraits::kModeEdit, BuildTraits::kModeLabel, BuildTraits::kModeAdd,
     BuildTraits::kModeDelete, BuildTraits::kModeMove, -1, -1},
};

// --- Construction ---

CUserInterface::CUserInterface(CWidget* root, CKVFStore* store, IControllerParts& parts)
    : m_alive(std::make_shared<bool>(true)), m_parts(parts), m_root(root), m_store(store) {
  m_panelBuffer = new CBitmap(GetScreenWidth(), static_cast<int16_t>(GetScreenHeight() - 24), nullptr);
  // The features get a controller whose bitmaps, texts, frames and timers do not exist yet, so
  // their construction may keep the reference but must not use those members.
  m_features = m_parts.CreateFeatures(*this);

  for (int i = 0; i < 12; ++i) m_introFrames[i] = new CBitmap(kIntroNames[i]);
  m_topBuffer = new CBitmap(GetScreenWidth(), kTopBarHeight, nullptr);
  // Takes its size from the first intro frame, which must therefore be loaded before this line.
  m_underIntro = new CBitmap(m_introFrames[0]->GetWidth(), m_introFrames[0]->GetHeight(), nullptr);
  for (int i = 0; i < 9; ++i) m_noIrFrames[i] = new CBitmap(kNoIrNames[i]);

  // The store may not have validated yet (and may never): its reader answers null then.
  m_homeIcon = m_store ? m_store->ReadHomeIcon() : nullptr;
  // The built-in icon stands in, so m_homeIcon is set either way; CreateScreens replaces it once
  // the store can supply its own.
  if (!m_homeIcon) m_homeIcon = new CBitmap("HomeIcon");
  m_batteryImage = new CBitmap("Battery");
  static const char* const kTransmit[4] = {"IR01", "IR02", "IR03", "IR04"};
  for (int i = 0; i < 4; ++i) m_transmitFrames[i] = new CBitmap(kTransmit[i]);
  m_clockImages[0] = new CBitmap("ClockAM");
  m_clockImages[1] = new CBitmap("ClockPM");
  m_clockImages[2] = new CBitmap("ClockNOAMPM");

  m_lockedText = new CTextString("locked");
  for (int i = 0; i < kSoftKeyWords; ++i) m_softKeyWords[i] = new CTextString(kSoftKeyWordTexts[i]);

  const uint8_t white = WidgetColours::kWhite;
  const uint8_t black = WidgetColours::kBlack;
  m_pageCounterText = new CTextString(m_pageCounterChars);
  m_pageCounter = DetachedFrame(0, 0, 42, 18);
  m_pageCounter->SetColors(white, white, white, black);
  m_pageCounter->SetFont(Font(1));
  m_pageCounter->SetText(m_pageCounterText, kAlignCentre, 0);
  m_clockText = new CTextString(m_clockChars);
  m_clockFrame = DetachedFrame(195, 0, 35, 14);
  m_clockFrame->SetColors(white, white, white, black);
  m_clockFrame->SetFont(Font(0));
  m_clockFrame->SetText(m_clockText, kAlignRight, 0);
  m_amPmFrame = DetachedFrame(230, 0, m_clockImages[0]->GetWidth(), m_clockImages[1]->GetHeight());
  m_amPmFrame->SetImage(m_clockImages[0]);
  m_weekdayText = new CTextString(m_weekdayChars);
  m_weekdayFrame = DetachedFrame(3, 0, 28, 14);
  m_weekdayFrame->SetColors(white, white, white, black);
  m_weekdayFrame->SetFont(Font(0));
  m_weekdayFrame->SetText(m_weekdayText, kAlignRight, 0);
  m_batteryFrame = DetachedFrame(110, 12, m_batteryImage->GetWidth(), m_batteryImage->GetHeight());
  m_batteryFrame->SetImage(m_batteryImage);
  // Marked as shown although the frame is still detached; with a charged battery there is nothing
  // to draw, and a later ShowBatteryIcon(true) simply returns.
  m_batteryIconShown = 1;

  m_upText = new CTextString("up");
  m_downText = new CTextString("down");
  for (int i = 0; i < 10; ++i) m_keyNames[i] = new CTextString(kKeyNames[i]);
  m_editText = new CTextString("EDIT");
  for (int i = 0; i < 4; ++i) m_resultTexts[i] = new CTextString(kResultTexts[i]);
  for (int i = 0; i < 6; ++i) m_deleteTexts[i] = new CTextString(kDeleteTexts[i]);

  if (m_root) {
    m_stripedPanel = new CStripedPanel(m_root, 0, kTopBarHeight, GetScreenWidth(), kPanelAreaHeight);
    m_stripedPanel->SetOwner(this);
    m_stripedPanel->SetEnabled(true);
  }

  // The ids come back in the timer events, where OnTimer tells the timers apart by them. The blink
  // timer must exist before the battery check below, which may start it.
  m_repeatTimer = new CTimer(this, 0, kRepeatTimer);
  m_blinkTimer = new CTimer(this, 0, kBlinkTimer);
  m_indicatorTimer = new CTimer(this, 0, kIndicatorTimer);

  m_batteryExhausted = GetBatteryLevel() == 0 ? 1 : 0;
  if (m_batteryExhausted) {
    // ShowBatteryIcon does nothing when the state is unchanged, so the flag is cleared first to
    // make the call attach the frame and start the blinking.
    m_batteryIconShown = 0;
    ShowBatteryIcon(true);
  }

  m_features->RescheduleTimers(true);
  m_modeMenuEnabled = 1;
  m_channelUserInterface = nullptr;
  m_wizardDevice = nullptr;
  for (CRtDevice*& d : m_currentDevice) d = nullptr;
  // Registers the controller with the widgets last, when the members they may ask for have been
  // set up.
  SetWidgetController(this);
}

// Withdraws the controller from its users first, then stops what is still running, and deletes the
// owned objects after that. The early calls go through m_features, so the features are deleted at
// the very end.
CUserInterface::~CUserInterface() {
  *m_alive = false;
  // Another controller may have been registered in the meantime, and its registration must survive
  // this one's end.
  if (&WidgetController() == this) SetWidgetController(nullptr);
  if (m_features && m_playing) m_features->StopPlaying(false);
  // The list editor's panel hangs under the root: it goes while the soft-key labels still exist.
  if (m_features && m_listEditorOpen) m_features->CloseListEditor();

  DeleteBoxWidgets();
  delete m_enterText;
  m_enterText = nullptr;
  DeleteBoxTexts(m_batteryTexts, 5);
  DeleteBoxTexts(m_lowMemoryTexts, 5);

  delete m_setupScreen;
  delete m_repeatTimer;
  delete m_clockTimer;
  delete m_blinkTimer;
  delete m_indicatorTimer;
  delete m_searchTimer;
  delete m_lockedText;
  delete m_modeMenu;
  delete m_batteryFrame;
  delete m_batteryImage;
  delete m_picker;
  m_retired.DeleteAll();
  for (IMenuScreen*& menu : m_menus) {
    delete menu;
    menu = nullptr;
  }
  DeleteAll(m_introFrames, 12);
  DeleteAll(m_noIrFrames, 9);
  DeleteAll(m_transmitFrames, 4);
  DeleteAll(m_clockImages, 3);
  DeleteAll(m_softKeyWords, kSoftKeyWords);
  DeleteAll(m_keyNames, 10);
  DeleteAll(m_resultTexts, 4);
  DeleteAll(m_deleteTexts, 6);
  delete m_upText;
  delete m_downText;
  delete m_editText;
  delete m_homeIcon;
  delete m_topBuffer;
  delete m_underIntro;
  // Each text frame goes before the text it was given, so that no frame is left pointing to a
  // deleted string.
  delete m_pageCounter;
  delete m_pageCounterText;
  delete m_clockFrame;
  delete m_clockText;
  delete m_weekdayFrame;
  delete m_weekdayText;
  delete m_amPmFrame;
  delete m_stripedPanel;
  delete m_panelBuffer;
  delete m_codeDatabase;
  delete m_statusFrame;
  // The icon is a child of the navigation screen's bar and so has to go before m_navigation.
  delete m_transmitIcon;
  delete m_channelUserInterface;
  delete m_navigation;
  delete m_features;
}

// May run more than once: each part is made only if it is still missing. The navigation screen
// comes first, because the transmit icon hangs under its bar and the section menus report to it.
void CUserInterface::CreateScreens() {
  if (!m_navigation) {
    m_navigation = m_parts.CreateNavigationScreen(*this, m_root, m_section);
    if (m_navigation) m_navigation->SetListener(this);
  }
  if (!m_transmitIcon && m_navigation && m_navigation->GetBar()) {
    m_transmitIcon = new CFrameWidget(m_navigation->GetBar(), 108, 0, m_transmitFrames[0]->GetWidth(),
                                      m_transmitFrames[0]->GetHeight());
    m_transmitIcon->SetImage(m_transmitFrames[0]);
  }
  static const int kOrder[kSections] = {1, 2, 0};
  for (int section : kOrder) {
    if (m_menus[section]) continue;
    m_menus[section] = m_parts.CreateMenuScreen(*this, m_root, section, false);
    // Menu reports go to the navigation screen and not straight to the controller, which listens
    // to the navigation screen in turn.
    if (m_menus[section]) m_menus[section]->SetListener(m_navigation);
  }
  if (!m_modeMenu) m_modeMenu = m_parts.CreateModeMenu(*this, m_root);
  // The store validated after the controller was made: the first home group's icon is known now.
  if (m_store && m_homeIcon && m_store->GetErrorCode() == CKVFStore::kErrorNone) {
    // A null answer leaves the present icon in place, so the old one is deleted only when its
    // successor is in hand.
    if (CBitmap* icon = m_store->ReadHomeIcon()) {
      delete m_homeIcon;
      m_homeIcon = icon;
    }
  }
}

// Puts the controller into its starting state for a configuration: USE mode, no current devices,
// no held keys. The screen and the clock timer are kept if they exist, while the flags taken from
// the store are read again on each call.
void CUserInterface::CreateSetupScreen() {
  if (!m_setupScreen) m_setupScreen = m_parts.CreateSetupScreen(*this, m_root);
  if (!m_clockTimer) m_clockTimer = new CTimer(this, 1000, kClockTimer);
  for (CRtDevice*& d : m_currentDevice) d = nullptr;
  m_lowMemory = m_store && m_store->IsLowOnMemory() ? 1 : 0;
  // Low memory keeps the blink timer going by itself; ShowBatteryIcon checks the same flag before
  // it stops the timer.
  if (m_lowMemory) m_blinkTimer->Start(kBlinkPeriod);
  m_homeWriteProtected = m_store && m_store->StartsInHome() ? 1 : 0;
  m_deviceAliases = m_store && m_store->HasAliases() ? 1 : 0;
  m_mode = BuildTraits::kModeUse;
  m_learning = 0;
  m_actionListLoaded = 0;
  m_pageKeyHeld[0] = m_pageKeyHeld[1] = 0;
  m_softKeyHeld[0] = m_softKeyHeld[1] = 0;
  m_editable = 0;
  m_alarmCountdown = 0;
  // Arms AddDevice: the next device that arrives for the starting section is shown at once.
  m_firstDevicePending = 1;
  ShowClock(true);
  m_features->DrawClock();
}

void CUserInterface::SetLastShown(CRtDevice* device, uint32_t panel) {
  // Remembers the record offset and not the pointer, so the value cannot dangle when the device
  // object goes; 0 means no device.
  m_returnDevice = device ? device->GetRecordOffset() : 0;
  m_returnPanel = panel;
}

// Adds a device to its section's menu and makes the first one of each section the current device
// there. A null device or a section out of range is ignored.
void CUserInterface::AddDevice(CRtDevice* device) {
  if (!device) return;
  const int section = static_cast<int>(device->GetSection());
  if (section < 0 || section >= kSections) return;
  if (m_menus[section]) m_menus[section]->AddDevice(device);
  if (!m_currentDevice[section]) {
    m_currentDevice[section] = device;
    if (m_menus[section]) m_menus[section]->SelectDevice(device);
  }
  // The starting section is 0 if the store starts in home, else 1. With start 1, devices of
  // section 0 that arrive earlier are only listed, and the first one of section 1 opens its panel
  // and menu.
  const int start = m_homeWriteProtected ? 0 : 1;
  if (m_firstDevicePending && section == start) {
    // Cleared before the panel is shown, so that later devices of the same section do not take
    // over the display.
    m_firstDevicePending = 0;
    if (m_section != start) SetSection(start);
    m_features->ShowPanel(device, 0, true, false);
    if (m_menus[section]) m_menus[section]->Open();
  }
}

CRtDevice* CUserInterface::GetCurrentDevice(int section) const {
  return section >= 0 && section < kSections ? m_currentDevice[section] : nullptr;
}

void CUserInterface::SetCurrentDevice(int section, CRtDevice* device) {
  if (section >= 0 && section < kSections) m_currentDevice[section] = device;
}

IMenuScreen* CUserInterface::GetMenuScreen(int section) const {
  return section >= 0 && section < kSections ? m_menus[section] : nullptr;
}

void CUserInterface::SetPicker(IMenuScreen* picker) {
  if (picker == m_picker) return;
  // Put away while it is still the picker: the roll-up's report is the old picker's.
  RetirePicker(m_picker, m_retired);
  m_picker = picker;
}

void CUserInterface::SetSearchTimer(CTimer* timer) {
  // The controller owns the timer. Without this test, passing the present timer again would delete
  // it and then keep the dead pointer.
  if (timer == m_searchTimer) return;
  delete m_searchTimer;
  m_searchTimer = timer;
}

uint32_t CUserInterface::GetCurrentDeviceRecord() {
  CRtDevice* device = GetCurrentDevice(m_section);
  return device ? device->GetRecordOffset() : 0;
}

CEventHandler* CUserInterface::GetNavigationScreen() {
  // Falls back to the controller itself, so that callers get a handler even before CreateScreens
  // has run.
  if (m_navigation) return m_navigation;
  return this;
}

void CUserInterface::ShowSoftKeyPressed(int key, bool pressed) {
  if (m_navigation) m_navigation->ShowSoftKeyPressed(key, pressed);
}

void CUserInterface::SetKeyLabel(int key, const CTextString* text, CDeviceFont* font, CEventHandler* handler,
                                 uint32_t value) {
  if (m_navigation) m_navigation->SetKeyLabel(key, text, font, handler, value);
}

void CUserInterface::UpdatePageButtons() {
  if (m_navigation) m_navigation->UpdatePageButtons();
}

void CUserInterface::UpdateClock() { m_features->UpdateClock(); }

void CUserInterface::OnKeyboardText(const CTextString& text) {
  // Text typed while the brand search is closed is dropped.
  if (m_brandSearchOpen) m_features->OnKeyboardText(text);
}

const CTextString* CUserInterface::GetKeyName(int key) const {
  return key >= 0 && key < 10 ? m_keyNames[key] : nullptr;
}

const CTextString* CUserInterface::GetSoftKeyWord(int index) const {
  return index >= 0 && index < kSoftKeyWords ? m_softKeyWords[index] : nullptr;
}

bool CUserInterface::IsIntroDone() { return g_introDone != 0; }

bool CUserInterface::IsMouseMode() const {
  CSystem* system = CSystem::Get();
  return system && system->IsMouseMode();
}

CDeviceFont* CUserInterface::Font(int index) const { return WidgetSystem().GetFont(index); }
void CUserInterface::PlayTouch() { WidgetSystem().PlayTouchSound(); }
void CUserInterface::PlayKey() { WidgetSystem().PlayKeySound(); }
void CUserInterface::PlayError() { WidgetSystem().PlayErrorBeep(); }

void CUserInterface::DrawModeTabs(int, bool, bool) {}

void CUserInterface::DeleteCodeDatabase() {
  delete m_codeDatabase;
  m_codeDatabase = nullptr;
}

bool CUserInterface::CanSendDatabaseCode(uint8_t key, uint8_t deviceType) {
  // A database loaded for another device type may know the same key number with a different
  // meaning, so the type has to match before the key is looked up.
  if (!m_codeDatabase || m_codeDatabase->GetDeviceType() != deviceType) return false;
  return m_features->CanSendKey(m_codeDatabase, key);
}

bool CUserInterface::MakeDatabaseCode(uint8_t key, CodeReference& reference) {
  if (!m_codeDatabase) return false;
  return m_codeDatabase->MakeCodeReference(key, reference);
}

// --- Walks over a section's devices ---

void CUserInterface::SurveyDevices(int section, bool* hasTemplate, bool* hasOrdinary, bool* hasDeleted) const {
  SurveySectionDevices(m_store, section, hasTemplate, hasOrdinary, hasDeleted);
}

void CUserInterface::FindFirstDevice(IMenuScreen* menu, int section, bool templates, bool ordinary,
                                     bool deleted) const {
  if (!menu) return;
  for (CRtDevice* device : SectionDevicesOfKinds(m_store, section, templates, ordinary, deleted))
    menu->AddDevice(device);
}

CRtDevice* CUserInterface::FindNextVisibleDevice(const CRtDevice* device) const {
  return NextOrdinaryDevice(m_store, device);
}

void CUserInterface::RebuildDevicePanels(CRtDevice* device) { RereadPanelVisibility(m_store, device); }

// --- Sections ---

void CUserInterface::SetSection(int section) {
  // Touching nothing for the present section or a bad number also keeps the index into the section
  // arrays within range.
  if (section == m_section || section < 0 || section >= kSections) return;
  if (m_modeMenu) {
    m_modeMenu->CloseList();
    m_modeMenu->HideIndicator();
  }
  // Clock and battery icon are taken off the bar for the tab animation and put back afterwards.
  // ShowClock must run after m_section has changed, since it shows the weekday in section 0 only.
  ShowClock(false);
  ShowBatteryIcon(false);
  if (m_navigation) m_navigation->AnimateTabChange(m_section, section);
  m_section = section;
  ShowBatteryIcon(true);
  ShowClock(true);
  if (m_modeMenu) m_modeMenu->DrawIndicator(nullptr);
}

// --- Battery and use mode (the System's calls): user_interface_clock.cpp ---

bool CUserInterface::IsWizardMode() {
  return m_mode == BuildTraits::kModeBrand || m_mode == BuildTraits::kModeTry;
}

// --- Status bar ---

bool CUserInterface::IsIntroSetTheSections() const { return !(m_section == 1 && m_mode == BuildTraits::kModeTry); }

// Maps a frame number from 1 to 4 onto the table. Section 2 with frame 3 gives 2 * 4 + 3 - 1 = 10,
// which is "IRInM03"; TRY in section 1 borrows set 0. Numbers outside the range give null, which
// DrawIntroFrame skips.
CBitmap* CUserInterface::IntroFrame(int number) const {
  const int set = IsIntroSetTheSections() ? m_section : 0;
  if (set < 0 || set > 2 || number < 1 || number > 4) return nullptr;
  return m_introFrames[set * 4 + number - 1];
}

// Composes the top bar off screen and copies it over in one blit, so the frame and the mode bar
// that lies on top of it do not appear one after the other.
void CUserInterface::DrawIntroFrame(int number) {
  CBitmap* frame = IntroFrame(number);
  if (!frame || !m_topBuffer || !GetScreenBitmap()) return;
  const int16_t right = static_cast<int16_t>(GetScreenWidth() - 1);
  const int16_t bottom = static_cast<int16_t>(kTopBarHeight - 1);
  CBitmap* previous = LcdSetTarget(m_topBuffer, 0, 0);
  LcdBlit(0, 0, GetScreenBitmap(), 0, 0, right, bottom);
  LcdBlit(kIntroX, kIntroY, frame, 0, 0, static_cast<int16_t>(frame->GetWidth() - 1),
          static_cast<int16_t>(frame->GetHeight() - 1));
  if (m_modeMenu && m_modeMenu->HasModeBar()) m_modeMenu->RedrawModeBar();
  // The earlier target has to be back before the blit below, which would otherwise copy the buffer
  // onto itself.
  LcdSetTarget(previous, 0, 0);
  LcdBlit(0, 0, m_topBuffer, 0, 0, right, bottom);
}

// Each call with a non-zero start advances the animation by one step, and the repeat timer makes
// these calls while a code plays. The intro comes first, then the four transmit frames in a loop.
// A zero start runs the intro backwards and resets the state for the next transmission.
void CUserInterface::AnimateIRIcon(int start) {
  if (start) {
    m_animating = 1;
    // Must happen before the first frame is drawn, or the saved area would already contain it.
    if (!g_introDone && m_animationStep == 0 && !IsIntroSetTheSections()) SaveUnderIntro();
    if (!g_introDone && m_animationStep < 3) {
      // Steps 0, 1 and 2 draw frames 2, 3 and 4. After the third the step returns to 0, and the
      // next call starts on the transmit frames.
      DrawIntroFrame(m_animationStep + 2);
      ++m_animationStep;
      if (m_animationStep == 3) {
        g_introDone = 1;
        m_animationStep = 0;
      }
      // A running timer is left alone, because this method is itself called from its ticks.
      if (!m_repeatTimer->IsRunning()) m_repeatTimer->Start(kAnimationPeriod);
      return;
    }
    if (m_transmitIcon) {
      m_transmitIcon->SetImage(m_transmitFrames[m_animationStep % 4]);
      m_transmitIcon->Show(true);
    }
    if (!m_repeatTimer->IsRunning()) m_repeatTimer->Start(kAnimationPeriod);
    ++m_animationStep;
    return;
  }
  // Stopping twice, or without a start, must not draw the frames or stop a repeat timer that is in
  // use for something else.
  if (!m_animating) return;
  m_animating = 0;
  // After a full intro, frame 4 is on the bar, and step 2 makes the loop below draw 3, 2, 1. An
  // intro cut short after its first step has frame 2 on the bar and step 1, so it draws 2, 1.
  if (g_introDone) m_animationStep = 2;
  if (m_transmitIcon) m_transmitIcon->Show(false);
  m_repeatTimer->Start(0);
  for (int number = m_animationStep + 1; number >= 1; --number) {
    // The first frame of a set other than the section's own (TRY's) would stay over the bar: what lay
    // there before the animation comes back instead.
    if (number == 1 && m_underIntroSaved) {
      LcdBlit(kIntroX, kIntroY, m_underIntro, 0, 0, static_cast<int16_t>(m_underIntro->GetWidth() - 1),
              static_cast<int16_t>(m_underIntro->GetHeight() - 1));
    } else {
      DrawIntroFrame(number);
    }
    if (number > 1) SleepMs(kFrameGapMs);
  }
  m_underIntroSaved = 0;
  // Together with the step this makes the next transmission begin with the intro again.
  g_introDone = 0;
  m_animationStep = 0;
  // Intro frame 1 lies over the mode indicator: outside USE the mode shown goes back on it (the
  // wizard's modes through the wizard, which writes "TRY" or "BRAND").
  if (m_mode != BuildTraits::kModeUse && m_modeMenu && !m_modeMenu->IsOpen()) {
    if (IsWizardMode()) {
      if (m_features) m_features->RedrawWizardModeBar();
    } else {
      RedrawModeIndicator();
    }
  }
}

void CUserInterface::SaveUnderIntro() {
  CBitmap* screen = GetScreenBitmap();
  // Without a screen or with an empty frame nothing is saved and the flag stays clear, so the stop
  // falls back to drawing frame 1.
  if (!screen || !m_underIntro || m_underIntro->GetWidth() <= 0 || m_underIntro->GetHeight() <= 0) return;
  CBitmap* previous = LcdSetTarget(m_underIntro, 0, 0);
  LcdBlit(0, 0, screen, kIntroX, kIntroY, static_cast<int16_t>(kIntroX + m_underIntro->GetWidth() - 1),
          static_cast<int16_t>(kIntroY + m_underIntro->GetHeight() - 1));
  LcdSetTarget(previous, 0, 0);
  m_underIntroSaved = 1;
}

void CUserInterface::AnimateNoIR(bool forward) {
  // Four frames are drawn in either direction, with a pause between them but none after the last.
  const int first = forward ? 1 : 5;
  for (int i = 0; i < 4; ++i) {
    CBitmap* frame = m_noIrFrames[first + i];
    if (frame && frame->GetWidth() > 0) {
      LcdBlit(kIntroX, kIntroY, frame, 0, 0, static_cast<int16_t>(frame->GetWidth() - 1),
              static_cast<int16_t>(frame->GetHeight() - 1));
    }
    if (i < 3) SleepMs(kFrameGapMs);
  }
}

// Attaches the battery frame only while the battery is exhausted; otherwise a request to show it
// still detaches the frame. The flag records the request and not what is visible, so a change of
// the battery state has to clear it before calling again.
void CUserInterface::ShowBatteryIcon(bool show) {
  if ((show ? 1 : 0) == m_batteryIconShown) return;
  m_batteryIconShown = show ? 1 : 0;
  if (show && m_batteryExhausted) {
    if (m_root) {
      m_batteryFrame->SetParent(m_root, true);
      m_batteryFrame->Show(true);
    }
    if (!m_blinkTimer->IsRunning()) m_blinkTimer->Start(kBlinkPeriod);
  } else {
    m_batteryFrame->SetParent(nullptr, true);
    // Low memory has started the same timer for itself, so it keeps running then.
    if (!m_lowMemory) m_blinkTimer->Start(0);
  }
}

// ShowClock and SetClockOptions: user_interface_clock.cpp.

void CUserInterface::ShowStripedPanel(bool show) {
  if (!m_stripedPanel) return;
  m_stripedPanel->BringToFront();
  m_stripedPanel->Show(show);
}

void CUserInterface::CreateStatusFrame() {
  // One frame at a time: a second request keeps the present one, and DeleteStatusFrame clears the
  // pointer so that the next can be made.
  if (m_statusFrame || !m_root) return;
  m_statusFrame = new CFrameWidget(m_root, 0, 0, GetScreenWidth(), 300);
  const uint8_t white = WidgetColours::kWhite;
  m_statusFrame->SetColors(white, white, white, WidgetColours::kBlack);
  m_statusFrame->Show(true);
}

void CUserInterface::DeleteStatusFrame() {
  delete m_statusFrame;
  m_statusFrame = nullptr;
}

}  // namespace kestro::firmware
