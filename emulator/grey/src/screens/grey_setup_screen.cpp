// The grey setup page and its settings block (see grey_setup_screen.h).

#include "kestro/emugrey/grey_setup_screen.h"

#include <cstdio>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/framed_button.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/settings_block.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/setup_parts.h"
#include "screens/grey_drawing.h"

namespace kestro::firmware {

namespace {

using namespace grey_drawing;

// Builds three pages of widgets off screen, shows one at a time and turns what the user does on
// them into settings. The constructor loads the settings if needed, makes the timers and calls
// Build; Show then attaches the first page and ChangePage slides to a neighbour. HandleEvent sorts
// events by kind and passes them on to the button, value, selection and paging code. A changed
// setting goes into the shared FirmwareSettings block first, then to the system or host where they
// need it, and last to Save. The revert question replaces the page controls until its answer
// arrives.
constexpr int kButtonFont = 3;
constexpr int kRowFont = 1;
constexpr int16_t kRowHeight = 38;

CDeviceFont* SystemFont(int index) {
  CSystem* system = CSystem::Get();
  return system ? system->GetFont(index) : nullptr;
}

// A stored click outside 0..3 plays nothing; its button shows the silent picture.
int ClickPicture(int click) { return click >= 0 && click <= 3 ? click : 0; }

// The three timeouts go to the system in one call, so a change to one passes on the other two as
// stored. Without a system the values stay in the settings and nothing is applied.
void ApplyTimeouts(const CSettingsBlock& settings) {
  if (CSystem* system = CSystem::Get()) {
    system->SetTimeouts(static_cast<int16_t>(settings.Get(Setting::kLcdTimeout)),
                        static_cast<int16_t>(settings.Get(Setting::kLcdLightTimeout)),
                        static_cast<int16_t>(settings.Get(Setting::kKeyLightTimeout)));
  }
}

}  // namespace

bool LoadGreySettings() { return FirmwareSettings().Load(); }

// With a low battery nothing is written and the result is false. The new values then live in the
// settings block in memory, where the pages still read them.
bool SaveGreySettings(bool batteryLow) {
  if (batteryLow) return false;
  return FirmwareSettings().Store();
}

// --- Construction ---

CGreySetupScreen::CGreySetupScreen(CWidget* parent, IGreyScreenHost& host) : m_parent(parent), m_host(host) {
  CSettingsBlock& settings = FirmwareSettings();
  // The pages show the settings: they are read first when nobody has read them yet.
  if (!settings.IsLoaded()) LoadGreySettings();
  // Both timers are made idle: a period of 0 is also what Start is given to stop them. ChangePage
  // starts them with kRepeatMs.
  m_gaugeTimer = new CTimer(this, 0, kGaugeTimer);
  m_pageTimer = new CTimer(this, 0, kPageTimer);
  Build();
  // The host gets the stored values here, and later changes from OnButton. The mode button stays
  // hidden while the system flags lock it, whatever the setting says.
  m_host.SetClockFormat(static_cast<uint8_t>(settings.Get(Setting::kClockOptions)));
  m_host.ShowModeButton(ModeMenuAllowed() && settings.Get(Setting::kModeMenu) != 0);
}

CGreySetupScreen::~CGreySetupScreen() {
  // Hiding comes first because Show still uses the timers, the pages and the host. It also takes
  // this object off the system as soft key receiver. The side plays no part in hiding.
  if (m_shown) Show(false, m_side != 0);
  delete m_gaugeTimer;
  delete m_pageTimer;
  for (CFrameWidget*& page : m_pages) {
    delete page;  // with every widget on it
    page = nullptr;
  }
  // The arrows are never children of a page, so deleting the pages leaves them to be deleted here.
  delete m_up;
  delete m_down;
  delete m_freeMemoryText;
}

bool CGreySetupScreen::ModeMenuAllowed() const {
  // A set bit means locked. CGreyControllerHost reports flags of 0 when there is no store, so the
  // menu is allowed then.
  return (m_host.GetSystemFlags() & kModeMenuLocked) == 0;
}

CBitmap* CGreySetupScreen::Image(const char* name) { return m_resources.Image(name); }

CTextString* CGreySetupScreen::Text(const char* text) { return m_resources.Text(text); }

void CGreySetupScreen::BuildListFrame(CFrameWidget* page) {
  struct Corner {
    int16_t x, y;
    const char* name;
  };
  // The corners and the edges below meet in one outline from 24, 29 to 215, 195. The top edge, for
  // example, starts at 28, right after the 4 pixel corner, and ends at 211, just before the next
  // corner at 212. Move a corner and its two edges must follow.
  const Corner corners[4] = {{24, 29, "FrameTopLeft"}, {212, 29, "FrameTopRight"}, {24, 192, "FrameBotLeft"},
                             {212, 192, "FrameBotRight"}};
  for (const Corner& corner : corners) {
    auto* frame = new CFrameWidget(page, corner.x, corner.y, 4, 4);
    frame->SetImage(Image(corner.name));
    frame->Show(true);
  }
  const int16_t edges[4][4] = {{28, 29, 184, 2}, {28, 194, 184, 2}, {24, 33, 2, 159}, {214, 33, 2, 159}};
  for (const auto& edge : edges) {
    auto* frame = new CFrameWidget(page, edge[0], edge[1], edge[2], edge[3]);
    frame->SetColors(kBlack, kBlack, kBlack, kBlack);
    frame->Show(true);
  }
}

// Returns the title so that Build can place a slider on it; the slider's position then counts from
// the title's corner and not from the page's.
CFrameWidget* CGreySetupScreen::MakeTitle(CFrameWidget* page, const char* text) {
  auto* title = new CFrameWidget(page, 6, 8, 228, kRowHeight);
  title->SetImage(Image("Panel5"));
  title->SetFont(SystemFont(kButtonFont));
  title->SetColors(kBlack, kBlack, kBlack, kBlack);
  title->SetText(Text(text), kAlignLeft, 16);
  title->Show(true);
  return title;
}

CFramedButton* CGreySetupScreen::MakeButton(uint32_t id, int page, int16_t x, int16_t y, int16_t w, const char* up,
                                            const char* down, const char* text, int32_t alignment, int16_t offset) {
  auto* button = new CFramedButton(m_pages[page], x, y, w, kRowHeight, false);
  button->SetFont(SystemFont(kButtonFont));
  button->SetImage(0, Image(up));
  button->SetImage(1, Image(down));
  CTextString* label = text ? Text(text) : nullptr;
  if (label) {
    button->SetText(0, label, alignment, offset);
    button->SetText(1, label, alignment, offset);
  }
  button->SetId(id);
  button->SetOwner(this);
  button->SetEnabled(true);
  button->Show(true);
  // The id is also the index into m_buttons, so ids passed here must be unique and fit the array.
  // The picture functions test their entry for null, because the mode menu button is not made in
  // every case.
  m_buttons[id] = button;
  return button;
}

CSpinner* CGreySetupScreen::MakeSpinner(int index, int page, int16_t x, int16_t y, int16_t w, const char* caption,
                                        bool units, int16_t minimum, int16_t maximum, int value, bool slider, bool time,
                                        bool named) {
  // One flag decides both extra texts: with units the spinner gets "sec" and "Off", otherwise
  // neither. The value is narrowed to 16 bits, which is ample for the limits used here, at most
  // 1439.
  auto* spinner = new CSpinner(m_pages[page], x, y, w, caption ? Text(caption) : nullptr, units ? Text("sec") : nullptr,
                               units ? Text("Off") : nullptr, minimum, maximum, static_cast<int16_t>(value), slider,
                               time, named, nullptr);
  spinner->SetListener(this);
  spinner->SetOwner(this);
  spinner->SetEnabled(true);
  spinner->Show(true);
  m_spinners[index] = spinner;
  return spinner;
}

void CGreySetupScreen::Build() {
  const CSettingsBlock& settings = FirmwareSettings();
  for (CFrameWidget*& page : m_pages) {
    // Without a parent the pages stay off the screen until Show or ChangePage attaches them.
    page = new CFrameWidget(nullptr, 0, 0, kPageWidth, kPageHeight);
    page->SetColors(kWhite, kWhite, kWhite, kWhite);
  }
  char name[32];  // room for any two numbers
  for (int digit = 0; digit < 4; ++digit) {
    for (int face = 0; face < 2; ++face) {
      // The picture names count faces from 2: digit 3 with face 1 gives "Clock3_3". Face 0 goes
      // into the button's released slot and face 1 into the pressed one.
      std::snprintf(name, sizeof name, "Clock%d_%d", digit, face + 2);
      m_clockImages[digit][face] = Image(name);
      std::snprintf(name, sizeof name, "Sound%d_%d", digit, face + 2);
      m_soundImages[digit][face] = Image(name);
    }
  }
  for (int on = 0; on < 2; ++on) {
    for (int face = 0; face < 2; ++face) {
      std::snprintf(name, sizeof name, "Mode%d_%d", on, face + 2);
      m_modeImages[on][face] = Image(name);
    }
  }
  for (int arrow = 0; arrow < 2; ++arrow) {
    CBitmap* released = Image(arrow == 0 ? "Up0" : "Down0");
    CBitmap* pressed = Image(arrow == 0 ? "Up1" : "Down1");
    // One pair of arrows serves all the pages, so they get no parent here; ShowPageControls
    // attaches and detaches them. The size comes from the released picture.
    auto* button = new CStateButton(nullptr, 0, 0, released->GetWidth(), released->GetHeight(), false);
    button->SetImage(0, released);
    button->SetImage(1, pressed);
    button->SetId(arrow == 0 ? kUpArrow : kDownArrow);
    button->SetOwner(this);
    button->SetEnabled(true);
    (arrow == 0 ? m_up : m_down) = button;
  }

  // The settings page.
  BuildListFrame(m_pages[0]);
  CFrameWidget* battery = MakeTitle(m_pages[0], "Battery");
  m_battery = new CSlider(battery, 133, 8, static_cast<int16_t>(GetBatteryLevel()), false);
  MakeButton(kClockButton, 0, 6, 50, 53, "Button12", "Button13", nullptr, kAlignLeft, 0);
  ShowClockPicture();
  // The time is kept in minutes of the day, 0 to 1439 for 00:00 to 23:59. A clock at 45000 seconds
  // gives 750, which is 12:30.
  MakeSpinner(kTimeSpinner, 0, 59, 50, 110, nullptr, false, 0, 1439, static_cast<int>(GetTimeOfDay() / 60), false,
              true, false);
  MakeSpinner(kWeekdaySpinner, 0, 169, 50, 65, nullptr, false, 0, 6, GetWeekday(), false, false, true);
  CSpinner* lcd = MakeSpinner(kLcdSpinner, 0, 6, 92, 228, "LCD", true, 1, 240, settings.Get(Setting::kLcdTimeout),
                              false, false, false);
  CSpinner* lcdLight = MakeSpinner(kLcdLightSpinner, 0, 6, 134, 228, "LCD Light", true, 0, 240,
                                   settings.Get(Setting::kLcdLightTimeout), false, false, false);
  MakeSpinner(kKeyLightSpinner, 0, 6, 176, 228, "Button Light", true, 0, 240, settings.Get(Setting::kKeyLightTimeout),
              false, false, false);
  // The display light never outlasts the display: each pushes the other.
  lcdLight->SetUpperNeighbour(lcd);
  lcd->SetLowerNeighbour(lcdLight);

  // The options page.
  BuildListFrame(m_pages[1]);
  CFrameWidget* sensor = MakeTitle(m_pages[1], "Light Sensor");
  m_light = new CSlider(sensor, 133, 8, static_cast<int16_t>(GetLightSensorLevel()), false);
  MakeButton(kSetButton, 1, 6, 43, 53, "Button12", "Button13", "Set", kAlignCentre, 0);
  // The setting is a percentage, the spinner has steps 0 to 12: a stored 75 shows as 75 * 12 / 100
  // = 9. OnValue converts the other way.
  MakeSpinner(kLevelSpinner, 1, 60, 43, 174, "Level", false, 0, 12, settings.Get(Setting::kLightLevel) * 12 / 100, true,
              false, false);
  // When the menu is locked the button is not made at all, and its place on the page stays empty.
  if (ModeMenuAllowed()) {
    MakeButton(kModeMenuButton, 1, 6, 92, 228, "Button52", "Button53", "Mode Menu", kAlignLeft, 16);
    ShowModeMenuPicture();
  }
  MakeButton(kTouchButton, 1, 6, 134, 120, "Button3b2", "Button3b3", "Touch", kAlignLeft, 44);
  ShowClickPicture(kTouchButton);
  MakeButton(kKeyButton, 1, 6, 176, 120, "Button3b2", "Button3b3", "Button", kAlignLeft, 44);
  ShowClickPicture(kKeyButton);
  MakeButton(kCalibrateButton, 1, 129, 134, 105, "Button32", "Button33", "Calibrate", kAlignCentre, 0);
  // Revert: state 0 inactive ("Panel3" in both slots), state 1 active.
  CFramedButton* revert = MakeButton(kRevertButton, 1, 129, 176, 105, "Button32", "Button33", "Revert", kAlignCentre, 0);
  CBitmap* inactive = Image("Panel3");
  // Font, pictures and texts belong to a state, so state 0 must be given its own. The label is
  // therefore fetched before the switch to state 0. Show later picks the state, depending on
  // whether there is anything to revert.
  CTextString* revertText = revert->GetText(0);
  revert->SelectState(0);
  revert->SetFont(SystemFont(kButtonFont));
  revert->SetImage(0, inactive);
  revert->SetImage(1, inactive);
  revert->SetText(0, revertText, kAlignCentre, 0);
  revert->SetText(1, revertText, kAlignCentre, 0);
  revert->SetColors(1, kBlack, kBlack, kBlack, kDark);
  revert->SelectState(1);
  revert->SetColors(1, kBlack, kBlack, kBlack, kDark);

  // The about page.
  const CBitmap* pictures[2] = {Image("StartupM"), Image("StartupB")};
  for (int i = 0; i < 2; ++i) {
    const CBitmap* picture = pictures[i];
    const int h = picture->GetHeight();
    // Each picture is centred in a band of its own: the first in 80 rows from row 2, the second in
    // 46 rows from row 172. A height of 40 puts the first at row 22, a height of 30 the second at
    // row 180. The text rows lie between the bands.
    const int y = i == 0 ? (80 - h) / 2 + 2 : (46 - h) / 2 + 172;
    auto* frame = new CFrameWidget(m_pages[2], S((kPageWidth - picture->GetWidth()) / 2), S(y), picture->GetWidth(),
                                   picture->GetHeight());
    frame->SetImage(const_cast<CBitmap*>(picture));
    frame->Show(true);
  }
  CSystem* system = CSystem::Get();
  CKVFStore* store = m_host.GetStore();
  // Without a system or a store the entry is null and its row stays on the page without text. The
  // casts are there because SetText takes a pointer to non-const text.
  CTextString* versions[3] = {system ? const_cast<CTextString*>(system->GetVersionString(1)) : nullptr,
                              system ? const_cast<CTextString*>(system->GetVersionString(0)) : nullptr,
                              store ? const_cast<CTextString*>(&store->GetHeaderText()) : nullptr};
  for (int i = 0; i < 3; ++i) {
    auto* row = new CFrameWidget(m_pages[2], 5, S(85 + 22 * i), 230, 20);
    row->SetColors(kWhite, kWhite, kWhite, kBlack);
    row->SetFont(SystemFont(kRowFont));
    if (versions[i]) row->SetText(versions[i], kAlignRight, 0);
    row->Show(true);
    m_versionRows[i] = row;
  }
  m_freeMemoryRow = new CFrameWidget(m_pages[2], 5, 155, 230, 16);
  m_freeMemoryRow->SetColors(kWhite, kWhite, kWhite, kBlack);
  m_freeMemoryRow->SetFont(SystemFont(kRowFont));
  m_freeMemoryRow->Show(true);
}

// --- Pictures ---

void CGreySetupScreen::ShowClockPicture() {
  CFramedButton* button = m_buttons[kClockButton];
  if (!button) return;
  // The mask keeps the picture index within 0 to 3 whatever number is stored; a 6 would show
  // picture 2.
  const int format = FirmwareSettings().Get(Setting::kClockOptions) & 3;
  for (int face = 0; face < 2; ++face) button->SetFrameImage(face, 15, 7, m_clockImages[format][face]);
  button->Invalidate();
}

void CGreySetupScreen::ShowClickPicture(uint32_t id) {
  CFramedButton* button = m_buttons[id];
  if (!button) return;
  const int click = ClickPicture(FirmwareSettings().Get(id == kTouchButton ? Setting::kTouchClick : Setting::kKeyClick));
  // The new picture is set for both faces, so the button looks right while pressed as well as
  // after release.
  for (int face = 0; face < 2; ++face) button->SetFrameImage(face, 11, 8, m_soundImages[click][face]);
  button->Invalidate();
}

void CGreySetupScreen::ShowModeMenuPicture() {
  CFramedButton* button = m_buttons[kModeMenuButton];
  if (!button) return;
  const int on = FirmwareSettings().Get(Setting::kModeMenu) != 0 ? 1 : 0;
  for (int face = 0; face < 2; ++face) button->SetFrameImage(face, 156, S(on ? 8 : 6), m_modeImages[on][face]);
  button->Invalidate();
}

// --- Showing ---

void CGreySetupScreen::Show(bool show, bool side) {
  // A call that does not change the visibility ends here, so a new side is ignored while the page
  // is already shown. Hide it first to move the arrows to the other side.
  if ((m_shown != 0) == show) return;
  m_host.ClearKeyLabel(1);
  m_host.ClearKeyLabel(0);
  CSystem* system = CSystem::Get();
  if (system) system->SetSoftKeyReceiver(show ? this : nullptr);
  if (show) {
    m_side = side ? 1 : 0;
    m_page = 0;
    m_gaugeTimer->Start(0);
    CKVFStore* store = m_host.GetStore();
    // Revert needs a store that both can go back and has been modified. Otherwise the button shows
    // its inactive state and takes no presses.
    const bool canRevert = store && store->CanRevert() && store->IsModified();
    if (CFramedButton* revert = m_buttons[kRevertButton]) {
      revert->SelectState(canRevert ? 1 : 0);
      revert->SetEnabled(canRevert);
    }
    const uint64_t used = store ? store->GetUsedMemory() : 0;
    const uint64_t free = store ? store->GetFreeMemory() : 0;
    // Worked out in 64 bits, so the multiplication by 100 has plenty of room. With 300 used and
    // 100 free it gives 25, and when both are 0 the test avoids a division by zero.
    const unsigned percent = used + free ? static_cast<unsigned>(free * 100 / (used + free)) : 0;
    std::snprintf(m_freeMemory, sizeof m_freeMemory, "free memory: %u%%", percent);
    delete m_freeMemoryText;
    m_freeMemoryText = new CTextString(m_freeMemory);
    m_freeMemoryRow->SetText(m_freeMemoryText, kAlignCentre, 0);
    m_shown = 1;
    CFrameWidget* page = m_pages[0];
    if (m_parent) page->SetParent(m_parent, true);
    page->MoveTo(0, kPageTop);
    page->Show(true);
  } else {
    // The selection is dropped and both timers are stopped before the page leaves the screen, so
    // neither a selected spinner nor a repeat goes on working on a hidden page.
    Deselect();
    m_gaugeTimer->Start(0);
    m_pageTimer->Start(0);
    m_pages[m_page]->SetParent(nullptr, false);
    m_shown = 0;
    m_host.RescheduleAlarms(true);
  }
  // This call serves both cases: after hiding, m_shown is already 0, so ShowPageControls takes its
  // other path and removes the arrows and the page number.
  ShowPageControls(true);
}

// The controls appear only when they are asked for and the page is shown; any other call removes
// them. Removing them also clears the held flags, after which the page timer stops itself at its
// next event.
void CGreySetupScreen::ShowPageControls(bool show) {
  if (show && m_shown) {
    // Pages count from 0 inside and from 1 on the display.
    m_host.ShowPageNumber(m_page + 1, kPages, m_side != 0);
    const int16_t x = m_side ? 4 : 194;
    for (CStateButton* arrow : {m_up, m_down}) {
      if (m_parent) arrow->SetParent(m_parent, true);
      arrow->MoveTo(x, arrow == m_up ? 0 : 296);
      arrow->Show(true);
    }
    return;
  }
  m_host.HidePageNumber();
  m_up->SetParent(nullptr, false);
  m_down->SetParent(nullptr, false);
  m_upHeld = m_downHeld = 0;
}

void CGreySetupScreen::SetTime(int weekday, int minuteOfDay) {
  ShowClockInSpinners(m_spinners[kTimeSpinner], m_spinners[kWeekdaySpinner], weekday, minuteOfDay);
}

void CGreySetupScreen::SetBatteryLevel(int level) {
  if (m_battery) m_battery->SetValue(level);
}

void CGreySetupScreen::ChangePage(bool next) {
  Deselect();
  const int old = m_page;
  // Wraps round at both ends. Going back adds kPages - 1 rather than subtracting 1, so the
  // remainder never turns negative: with three pages, page 0 goes to (0 + 2) % 3 = 2.
  m_page = next ? (m_page + 1) % kPages : (m_page + kPages - 1) % kPages;
  ShowPageControls(true);
  CBitmap* before = m_host.GetPageImage(0);
  CBitmap* after = m_host.GetPageImage(1);
  CBitmap* screen = GetScreenBitmap();
  CFrameWidget* oldPage = m_pages[old];
  CFrameWidget* newPage = m_pages[m_page];
  const int16_t right = S(kPageWidth - 1);
  const int16_t last = S(kPageHeight - 1);
  if (before && after && screen) {
    // The old page is copied from the screen before anything changes. The new one is then drawn
    // into the second bitmap, shifted up by kPageTop so that its top lands in row 0, and the old
    // one is detached while that bitmap is still the target. The screen thus shows no change until
    // the slide starts.
    CBitmap* previous = LcdSetTarget(before, 0, 0);
    LcdBlit(0, 0, screen, 0, kPageTop, right, S(kPageTop + kPageHeight - 1));
    LcdSetTarget(after, 0, S(-kPageTop));
    if (m_parent) newPage->SetParent(m_parent, true);
    newPage->MoveTo(0, kPageTop);
    newPage->Show(true);
    oldPage->SetParent(nullptr, false);
    LcdSetTarget(previous, 0, 0);
    // At each step the two copies share the page area. Going forward with offset 11, the old page
    // has moved up 11 rows and the first 11 rows of the new one fill rows 285 to 295. Going back,
    // the last rows of the new page come in from the top and push the old one down.
    for (int offset = 1; offset <= 211; offset += 10) {
      if (next) {
        LcdBlit(0, kPageTop, before, 0, S(offset), right, last);
        LcdBlit(0, S(296 - offset), after, 0, 0, right, S(offset - 1));
      } else {
        LcdBlit(0, kPageTop, after, 0, S(kPageHeight - offset), right, last);
        LcdBlit(0, S(kPageTop + offset), before, 0, 0, right, S(kPageHeight - 1 - offset));
      }
    }
    // The slide stops at offset 211, so one full copy puts the new page exactly in place.
    LcdBlit(0, kPageTop, after, 0, 0, right, last);
  } else {
    if (m_parent) newPage->SetParent(m_parent, true);
    newPage->MoveTo(0, kPageTop);
    newPage->Show(true);
    oldPage->SetParent(nullptr, false);
  }
  (next ? m_downHeld : m_upHeld) = 1;
  m_pageTimer->Start(kRepeatMs);
  // The light sensor slider sits on page 1, so its timer runs there and is stopped on the other
  // pages.
  m_gaugeTimer->Start(m_page == 1 ? kRepeatMs : 0);
}

// --- Events ---

void CGreySetupScreen::Save() { SaveGreySettings(m_host.IsBatteryLow()); }

void CGreySetupScreen::Deselect() { m_selection.Deselect(); }

void CGreySetupScreen::OnButton(uint32_t id, bool pressed) {
  CSettingsBlock& settings = FirmwareSettings();
  CSystem* system = CSystem::Get();
  if (id == kUpArrow || id == kDownArrow) {
    if (pressed) {
      if (system) system->PlayTouchSound();
      // Arrows act on the press and not on the release, since holding one has to keep turning
      // pages.
      ChangePage(id == kDownArrow);
    } else {
      (id == kUpArrow ? m_upHeld : m_downHeld) = 0;
      m_pageTimer->Start(0);
    }
    return;
  }
  if (pressed) {
    switch (id) {
      case kTouchButton:
      case kKeyButton: {
        StepClickSetting(settings, id == kKeyButton);
        ShowClickPicture(id);
        Save();
        break;
      }
      case kClockButton: {
        if (system) system->PlayTouchSound();
        // Steps through 0 to 3 and back to 0. The picture, the host and the stored settings follow
        // in turn, all reading the new value.
        settings.Set(Setting::kClockOptions, (settings.Get(Setting::kClockOptions) + 1) % 4);
        ShowClockPicture();
        m_host.SetClockFormat(static_cast<uint8_t>(settings.Get(Setting::kClockOptions)));
        Save();
        break;
      }
      default:
        // The other buttons just sound on the press; their work is done on the release, in the
        // second switch.
        if (system) system->PlayTouchSound();
        break;
    }
    // Pressing any button other than an arrow ends the current selection. ChangePage does the same
    // for the arrows.
    Deselect();
    return;
  }
  switch (id) {
    case kSetButton:
      // Takes the sensor's present reading as the level, scaled from 100 down to 12 steps: a
      // reading of 50 becomes step 6.
      if (m_spinners[kLevelSpinner] && m_light) m_spinners[kLevelSpinner]->SetValue(m_light->GetValue() * 12 / 100, false);
      break;
    case kCalibrateButton:
      if (system) system->CheckCalibration(true);
      break;
    case kRevertButton:
      OpenRevertQuestion();
      break;
    case kModeMenuButton: {
      // Any value other than 0 counts as on, so the result of the toggle is a clean 0 or 1.
      const bool on = settings.Get(Setting::kModeMenu) == 0;
      settings.Set(Setting::kModeMenu, on ? 1 : 0);
      ShowModeMenuPicture();
      m_host.ShowModeButton(on);
      Save();
      break;
    }
    default:
      break;
  }
}

void CGreySetupScreen::OnValue(CWidget* sender) {
  CSettingsBlock& settings = FirmwareSettings();
  CSystem* system = CSystem::Get();
  if (sender == m_spinners[kLcdSpinner] || sender == m_spinners[kLcdLightSpinner]) {
    // Both values are read back whichever spinner reported, because the two are neighbours and
    // moving one can push the other.
    settings.Set(Setting::kLcdTimeout, m_spinners[kLcdSpinner]->GetValue());
    settings.Set(Setting::kLcdLightTimeout, m_spinners[kLcdLightSpinner]->GetValue());
    ApplyTimeouts(settings);
  } else if (sender == m_spinners[kKeyLightSpinner]) {
    settings.Set(Setting::kKeyLightTimeout, m_spinners[kKeyLightSpinner]->GetValue());
    ApplyTimeouts(settings);
  } else if (sender == m_spinners[kLevelSpinner]) {
    // Step 9 is stored as 900 / 12 = 75. The division drops the remainder, so step 1 becomes 8.
    settings.Set(Setting::kLightLevel, m_spinners[kLevelSpinner]->GetValue() * 100 / 12);
    if (system) system->SetLightThreshold(static_cast<int16_t>(settings.Get(Setting::kLightLevel)));
  } else if (SetClockFromSpinner(sender, m_spinners[kTimeSpinner], m_spinners[kWeekdaySpinner])) {
    m_host.UpdateClock();
  }
  Save();
}

void CGreySetupScreen::OpenRevertQuestion() {
  // The controls go first. This also clears the held flags, so the page timer cannot turn the page
  // under the question.
  ShowPageControls(false);
  // Make must come before the call that passes on the lines, positions and title. They stay in use
  // until the answer arrives at HandleEvent, which frees them.
  m_revert.Make();
  m_host.ShowMessageBox(SystemFont(1), CRevertQuestion::kLines, 18, m_revert.Lines(), m_revert.Positions(),
                        m_revert.Title(), this, 0, kPageHeight, 120, 170);
}

bool CGreySetupScreen::HandleEvent(CFirmwareEvent* event) {
  if (!event) return false;
  const uint8_t kind = event->GetKind();
  // The kind decides which event class the pointer is cast to, so each cast below depends on the
  // test above it. A key is the one kind whose result comes from the selection; the other kinds
  // handled here return true.
  if (kind == BuildTraits::kKindKey) {
    return m_selection.ForwardKey(event);
  }
  if (kind == BuildTraits::kKindButton) {
    auto* button = static_cast<CButtonEvent*>(event);
    if (CWidget* sender = button->GetSender()) OnButton(sender->GetId(), button->GetValue() != 0);
    return true;
  }
  if (kind == BuildTraits::kKindTimer) {
    const uint32_t id = static_cast<CTimerEvent*>(event)->GetTimerId();
    if (id == kGaugeTimer) {
      if (m_light) m_light->SetValue(GetLightSensorLevel());
    } else if (id == kPageTimer) {
      // Up wins if both flags are set. With neither set the timer is left over from a press that
      // has ended, and it is stopped.
      if (m_upHeld) {
        ShowPreviousPage();
      } else if (m_downHeld) {
        ShowNextPage();
      } else {
        m_pageTimer->Start(0);
      }
    }
    return true;
  }
  if (kind == BuildTraits::kKindValue) {
    OnValue(static_cast<CValueEvent*>(event)->GetSpinner());
    return true;
  }
  if (kind == BuildTraits::kKindSelect) {
    auto* select = static_cast<CSelectEvent*>(event);
    m_selection.Select(select->GetTarget(), select->GetSelected() != 0);
    return true;
  }
  if (kind == BuildTraits::kKindAnswer) {
    // The texts are freed for either answer. Answer 1 asks for a restart and leaves the controls
    // off; any other answer brings them back, provided the page is still shown.
    m_revert.Free();
    if (static_cast<CAnswerEvent*>(event)->GetAnswer() == 1) {
      if (CSystem* system = CSystem::Get()) system->RequestRestart();
    } else {
      ShowPageControls(true);
    }
    return true;
  }
  return false;
}

}  // namespace kestro::firmware
