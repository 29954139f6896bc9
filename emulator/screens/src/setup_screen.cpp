// The setup screen (see setup_screen.h).

#include "kestro/screens/setup_screen.h"

#include <algorithm>
#include <cstdio>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_format.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/framed_button.h"
#include "kestro/firmware/widgets/spinner.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/settings_block.h"
#include "kestro/runtime/splash_animation.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/firmware_screens.h"
#include "kestro/screens/setup_parts.h"
#include "kestro/screens/transition.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {

// Runs the setup screen with its three pages of battery, clock and time-outs, sensor and clicks,
// and intro and specs. Open builds the widgets afresh from the stored settings and takes over the
// soft keys; Close hands the keys back and deletes the widgets. In between, HandleEvent sends
// spinner values to OnValue and buttons to OnButton, which write to the settings block, apply the
// change and save it. The pages own the widgets, and the button and spinner tables only point at
// them, so those entries are of use only while the screen is built.
constexpr uint8_t kWhite = WidgetColours::kWhite;
constexpr uint8_t kBlack = WidgetColours::kBlack;
constexpr uint8_t kGrey = WidgetColours::kLightGrey;
constexpr uint8_t kDarkGrey = WidgetColours::kDarkGrey;
constexpr uint8_t kDownText = WidgetColours::kCrimson;
constexpr int16_t kTopBar = 77;
constexpr int16_t kPageWidth = 240;
// The page starts at row 77 and is 219 rows high, so it covers rows 77 to 295.
constexpr int16_t kPageHeight = 219;
constexpr int16_t kRowHeight = 38;
constexpr int kButtonFont = 3;
// The page counter's place in the navigation bar.
constexpr int16_t kCounterX = 4;
constexpr int16_t kCounterY = 45;
// The System's mode-menu lock in the configuration's system flags.
constexpr uint32_t kModeMenuLocked = 0x2;
// Where the clock picture sits on the clock button, by clock option.
constexpr int16_t kClockPictureX[4] = {14, 14, 15, 18};

bool ModeMenuLocked(CUserInterface& ui) {
  CKVFStore* store = ui.GetStore();
  // Without a store nothing is locked, and the setting alone decides.
  return store && (store->GetSystemFlags() & kModeMenuLocked) != 0;
}

CDeviceFont* SystemFont(int index) {
  CSystem* system = CSystem::Get();
  return system ? system->GetFont(index) : nullptr;
}

// A text button that also shows a picture (the click buttons' sound pictures), up and down forms.
class CPictureButton : public CTextButton {
 public:
  CPictureButton(CWidget* parent, int16_t x, int16_t y, int16_t w, int16_t h) : CTextButton(parent, x, y, w, h, false) {}
  // The position is relative to the button's corner. The button keeps bare pointers and frees
  // neither picture, so the pictures must outlive it; DeleteWidgets deletes the pages before it
  // clears the resources.
  void SetPicture(int16_t x, int16_t y, CBitmap* up, CBitmap* down) {
    m_x = x;
    m_y = y;
    m_pictures[0] = up;
    m_pictures[1] = down;
    Invalidate();
  }
  void Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override {
    // The base class draws first, so that the picture ends up on top of the button's face.
    CTextButton::Draw(left, top, right, bottom);
    CBitmap* picture = m_pictures[GetShownSlot()];
    if (!picture || picture->GetWidth() <= 0) return;
    // The part of the picture inside the rectangle to draw.
    const int x = GetLeft() + m_x;
    const int y = GetTop() + m_y;
    // Clips the picture to the drawn rectangle, whose right and bottom edges are included. With
    // the button at 6 and the picture at 9, x is 15; drawing from column 20 gives sl 5, so the
    // copy starts at screen column 20 with picture column 5.
    const int sl = std::max(0, left - x);
    const int st = std::max(0, top - y);
    const int sr = std::min(picture->GetWidth() - 1, right - x);
    const int sb = std::min(picture->GetHeight() - 1, bottom - y);
    // An empty overlap shows as a start beyond its end, for example when the rectangle lies wholly
    // to the left of the picture.
    if (sl > sr || st > sb) return;
    LcdBlit(static_cast<int16_t>(x + sl), static_cast<int16_t>(y + st), picture, static_cast<int16_t>(sl),
            static_cast<int16_t>(st), static_cast<int16_t>(sr), static_cast<int16_t>(sb));
  }

 private:
  int16_t m_x = 0;
  int16_t m_y = 0;
  CBitmap* m_pictures[2] = {nullptr, nullptr};
};

void WeekdayText(char* buffer, int16_t value) { FormatWeekday(buffer, value); }

}  // namespace

CSetupScreen::CSetupScreen(CWidget* parent, CUserInterface& ui) : m_parent(parent), m_ui(ui) {
  CSettingsBlock& settings = FirmwareSettings();
  // The settings are loaded only if nothing has done so yet. The clock form and mode menu are
  // applied here because the rest of the interface needs them before setup is ever opened.
  if (!settings.IsLoaded()) LoadSettings();
  m_ui.SetClockOptions(static_cast<uint8_t>(settings.Get(Setting::kClockOptions)));
  m_ui.EnableModeMenu(!ModeMenuLocked(m_ui) && settings.Get(Setting::kModeMenu) != 0);
}

CSetupScreen::~CSetupScreen() {
  // Close needs the widgets, so it runs first. It leaves the page pointers null, and the second
  // clean-up then has no page to delete.
  if (m_shown) Close();
  DeleteWidgets();
}

// --- Building ---

CBitmap* CSetupScreen::Image(const char* name) { return m_resources.Image(name); }

CTextString* CSetupScreen::Text(const char* text) { return m_resources.Text(text); }

CFrameWidget* CSetupScreen::MakeImage(CWidget* parent, int16_t x, int16_t y, CBitmap* image) {
  // A missing image gives an empty frame of size 0 by 0 instead of a null pointer, so callers can
  // keep and use the result.
  auto* frame = new CFrameWidget(parent, x, y, image ? image->GetWidth() : 0, image ? image->GetHeight() : 0);
  frame->SetImage(image);
  frame->Show(true);
  return frame;
}

CTextButton* CSetupScreen::MakeButton(uint32_t id, int page, int16_t x, int16_t y, int16_t w, int16_t h) {
  // Each button made here is a CPictureButton, even one without a picture. ShowClickPicture relies
  // on this when it casts an entry of m_buttons.
  auto* button = new CPictureButton(m_pages[page], x, y, w, h);
  button->SetFont(SystemFont(kButtonFont));
  // Unavailable state 0, available state 1; up and down faces.
  for (int state = 0; state < 2; ++state) {
    // Colours go to whichever state is selected, so each state is selected in turn, and the
    // available state is chosen again after the loop.
    button->SelectState(state);
    button->SetColors(0, kGrey, kGrey, kGrey, state ? kBlack : kDarkGrey);
    button->SetColors(1, kGrey, kGrey, kGrey, state ? kDownText : kDarkGrey);
  }
  button->SelectState(1);
  button->SetId(id);
  button->SetOwner(this);
  button->SetEnabled(true);
  button->Show(true);
  // The ID is also the index in the table, so making a button again under the same ID replaces the
  // entry, as the clock button does.
  m_buttons[id] = button;
  return button;
}

CSpinner* CSetupScreen::MakeSpinner(int index, int page, int16_t x, int16_t y, int16_t w, CTextString* caption,
                                    CTextString* unit, CTextString* zero, int16_t minimum, int16_t maximum,
                                    int16_t value, bool slider, bool time, bool named) {
  // Only a named spinner gets the weekday formatter; the others receive null and show numbers or a
  // time.
  auto* spinner = new CSpinner(m_pages[page], x, y, w, caption, unit, zero, minimum, maximum, value, slider, time, named,
                               named ? WeekdayText : nullptr);
  spinner->SetListener(this);
  spinner->SetOwner(this);
  spinner->SetEnabled(true);
  spinner->Show(true);
  m_spinners[index] = spinner;
  return spinner;
}

void CSetupScreen::Build() {
  // The pages lie on the same rectangle and are not shown yet. They have to exist before the
  // builders below run, because each widget takes its page as parent.
  for (int page = 0; page < kPages; ++page) {
    auto* frame = new CFrameWidget(m_parent, 0, kTopBar, kPageWidth, kPageHeight);
    frame->SetColors(kWhite, kWhite, kWhite, kBlack);
    m_pages[page] = frame;
  }
  // These texts come before the pages: the first page uses m_off in its time-out spinners and the
  // second shows On or Off while it is being built.
  m_on = Text("On");
  m_off = Text("Off");
  m_up = Text("up");
  m_down = Text("down");
  char name[32];  // room for any two numbers
  for (int option = 0; option < 4; ++option) {
    for (int face = 0; face < 2; ++face) {
      // The faces are numbered 2 and 3 in the image names, so option 1 loads Clock1_2 for the up
      // face and Clock1_3 for the down face.
      std::snprintf(name, sizeof(name), "Clock%d_%d", option, face + 2);
      m_clockImages[option][face] = Image(name);
      std::snprintf(name, sizeof(name), "Sound%d_%d", option, face + 2);
      m_soundImages[option][face] = Image(name);
    }
  }
  BuildFirstPage();
  BuildSecondPage();
  BuildThirdPage();
}

void CSetupScreen::BuildFirstPage() {
  const CSettingsBlock& settings = FirmwareSettings();
  CFrameWidget* header = new CFrameWidget(m_pages[0], 6, 8, 228, kRowHeight);
  header->SetImage(Image("Panel5"));
  header->SetFont(SystemFont(kButtonFont));
  header->SetText(Text("Battery"), kAlignLeft, 16);
  header->Show(true);
  m_battery = new CSlider(m_pages[0], 125, 8, static_cast<int16_t>(GetBatteryLevel()), false);

  CTextButton* clock = MakeButton(kClockButton, 0, 6, 50, 0, kRowHeight);
  CBitmap* up = Image("Button12");
  CBitmap* down = Image("Button13");
  if (up) {
    clock->SetImage(0, up);
    clock->SetImage(1, down);
    // The button takes the size of its frame image.
    delete clock;
    // The deleted button must not stay in the table. MakeButton fills the entry again with one as
    // wide as the frame image, or 53 wide if the image reports no width.
    m_buttons[kClockButton] = nullptr;
    clock = MakeButton(kClockButton, 0, 6, 50, up->GetWidth() > 0 ? up->GetWidth() : 53, kRowHeight);
    clock->SetImage(0, up);
    clock->SetImage(1, down);
  }
  ShowClockPicture();

  // The spinner counts minutes of the day, so 1439 is 23:59. A time of day of 45000 seconds gives
  // 750, which is 12:30.
  MakeSpinner(kTimeSpinner, 0, 59, 50, 110, nullptr, nullptr, nullptr, 0, 1439, static_cast<int16_t>(GetTimeOfDay() / 60),
              false, true, false);
  MakeSpinner(kWeekdaySpinner, 0, 169, 50, 65, nullptr, nullptr, nullptr, 0, 6, static_cast<int16_t>(GetWeekday()),
              false, false, true);
  CSpinner* lcd = MakeSpinner(kLcdSpinner, 0, 6, 92, 228, Text("LCD"), Text("sec"), m_off, 1, 240,
                              static_cast<int16_t>(settings.Get(Setting::kLcdTimeout)), false, false, false);
  CSpinner* light =
      MakeSpinner(kKeyLightSpinner, 0, 6, 134, 228, Text("Button Light"), Text("sec"), m_off, 0, 240,
                  static_cast<int16_t>(settings.Get(Setting::kKeyLightTimeout)), false, false, false);
  // The key-light time-out never exceeds the LCD time-out.
  light->SetUpperNeighbour(lcd);
  // The two spinners are linked both ways, so a change to one may move the other. OnValue
  // therefore reads both of them, whichever one reported.
  lcd->SetLowerNeighbour(light);
  MakeSpinner(kBrightnessSpinner, 0, 6, 176, 228, Text("Brightness"), nullptr, nullptr, 1,
              static_cast<int16_t>(GetMaxBackLightIntensity()), static_cast<int16_t>(settings.Get(Setting::kBrightness)),
              true, false, false);
}

void CSetupScreen::BuildSecondPage() {
  const CSettingsBlock& settings = FirmwareSettings();
  CFrameWidget* header = new CFrameWidget(m_pages[1], 6, 8, 228, kRowHeight);
  header->SetImage(Image("Panel5"));
  header->SetFont(SystemFont(kButtonFont));
  CKVFStore* store = m_ui.GetStore();
  uint32_t used = store ? store->GetUsedMemory() : 0;
  uint32_t free = store ? store->GetFreeMemory() : 0;
  // The sums are done in 64 bits, since free times 100 would overflow 32 bits from about 43
  // million bytes. With 300 used and 100 free the result is 25; a total of 0 gives 0 instead of a
  // division by zero.
  uint64_t total = static_cast<uint64_t>(used) + free;
  unsigned percent = total ? static_cast<unsigned>(static_cast<uint64_t>(free) * 100 / total) : 0;
  std::snprintf(m_freeMemory, sizeof(m_freeMemory), "Free Memory        %u%%", percent);
  header->SetText(Text(m_freeMemory), kAlignLeft, 16);
  header->Show(true);

  CTextButton* pickUp = MakeButton(kPickUpButton, 1, 6, 50, 228, kRowHeight);
  pickUp->SetLabel(0, Text("Pick Up Sensor"), kAlignLeft, 16);
  ShowOnOff(kPickUpButton, settings.Get(Setting::kPickUpSensor) != 0);
  // With the lock set there is no button, and so no press that could change the mode menu.
  // ShowOnOff accepts an empty table entry.
  if (!ModeMenuLocked(m_ui)) {
    CTextButton* modeMenu = MakeButton(kModeMenuButton, 1, 6, 92, 228, kRowHeight);
    modeMenu->SetLabel(0, Text("Mode Menu"), kAlignLeft, 16);
    ShowOnOff(kModeMenuButton, settings.Get(Setting::kModeMenu) != 0);
  }
  // The label starts at 44 to leave room for the sound picture, which ShowClickPicture places at
  // 9.
  MakeButton(kTouchButton, 1, 6, 134, 120, kRowHeight)->SetLabel(0, Text("Touch"), kAlignLeft, 44);
  ShowClickPicture(kTouchButton);
  MakeButton(kKeyButton, 1, 6, 176, 120, kRowHeight)->SetLabel(0, Text("Button"), kAlignLeft, 44);
  ShowClickPicture(kKeyButton);
  MakeButton(kCalibrateButton, 1, 129, 134, 105, kRowHeight)->SetLabel(0, Text("Calibrate"), kAlignCentre, 0);
  CTextButton* revert = MakeButton(kRevertButton, 1, 129, 176, 105, kRowHeight);
  revert->SetLabel(0, Text("Revert"), kAlignCentre, 0);
  if (CBitmap* frame = Image("Button30"); frame && frame->GetWidth() > 0) {
    // The frame is set for both faces in both states, because images also go to the selected
    // state. Open later chooses the state that fits the store.
    for (int state = 0; state < 2; ++state) {
      revert->SelectState(state);
      revert->SetImage(0, frame);
      revert->SetImage(1, frame);
    }
    revert->SelectState(1);
  }
}

void CSetupScreen::BuildThirdPage() {
  MakeImage(m_pages[2], 32, 6, Image("Valdane_Wordmark"));
  // Kept so that ToggleVersion can hide the picture while the version lines take its place.
  m_picture = MakeImage(m_pages[2], 50, 73, Image("splash39"));
  MakeButton(kIntroButton, 2, 6, 176, 120, kRowHeight)->SetLabel(0, Text("ShowIntro"), kAlignCentre, 0);
  MakeButton(kSpecsButton, 2, 129, 176, 105, kRowHeight)->SetLabel(0, Text("Specs"), kAlignCentre, 0);
}

void CSetupScreen::DeleteWidgets() {
  for (CFrameWidget*& page : m_pages) {
    delete page;  // with every widget on it
    page = nullptr;
  }
  // The buttons and spinners went with their pages. Clearing the pointers lets the null tests in
  // the other methods tell that there is no widget.
  for (CTextButton*& button : m_buttons) button = nullptr;
  for (CSpinner*& spinner : m_spinners) spinner = nullptr;
  for (CFrameWidget*& line : m_versionLines) line = nullptr;
  m_battery = nullptr;
  m_picture = nullptr;
  // The selection is only forgotten, not deselected, because the selected spinner no longer exists
  // at this point.
  m_selection.Forget();
  m_versionShown = false;
  // Cleared after the widgets, which were using these images and texts up to their deletion.
  m_resources.Clear();
  m_revert.Free();
  m_on = m_off = m_up = m_down = nullptr;
}

// --- Pictures and labels ---

void CSetupScreen::ShowClockPicture() {
  CTextButton* button = m_buttons[kClockButton];
  if (!button) return;
  // The mask keeps the index within the four entries whatever was stored; a value of 6 would give
  // 2.
  int option = FirmwareSettings().Get(Setting::kClockOptions) & 3;
  for (int face = 0; face < 2; ++face) button->SetFrameImage(face, kClockPictureX[option], 7, m_clockImages[option][face]);
  button->Invalidate();
}

void CSetupScreen::ShowClickPicture(uint32_t id) {
  CTextButton* button = m_buttons[id];
  if (!button) return;
  int click = FirmwareSettings().Get(id == kTouchButton ? Setting::kTouchClick : Setting::kKeyClick) & 3;
  static_cast<CPictureButton*>(button)->SetPicture(9, 9, m_soundImages[click][0], m_soundImages[click][1]);
}

void CSetupScreen::ShowOnOff(uint32_t id, bool on) {
  if (CTextButton* button = m_buttons[id]) {
    // The caption sits in label 0 and the state in label 1, so switching On and Off leaves the
    // caption alone.
    button->SetLabel(1, on ? m_on : m_off, kAlignLeft, 163);
    button->Invalidate();
  }
}

void CSetupScreen::ShowPageCounter() {
  CFrameWidget* counter = m_ui.GetPageCounter();
  CTextString* text = m_ui.GetPageCounterText();
  char* chars = m_ui.GetPageCounterChars();
  INavigationScreen* nav = m_ui.GetNavigation();
  if (counter && text && chars) {
    // The text is built from single digits, so page and page count must stay below ten. With
    // m_page at 1, the counter starts with "2/".
    chars[0] = static_cast<char>('1' + m_page);
    chars[1] = '/';
    chars[2] = static_cast<char>('0' + kPages);
    chars[3] = 0;
    text->Recount();
    // The counter is shared with the panels and may hang elsewhere, so it is moved into the
    // navigation bar only if it is not there already.
    if (nav && nav->GetBar() && counter->GetParent() != nav->GetBar()) counter->SetParent(nav->GetBar(), true);
    counter->MoveTo(kCounterX, kCounterY);
    counter->SetText(text, kAlignCentre, 0);
    counter->Show(true);
    counter->Invalidate();
  }
  // Keys 7 and 8 now report to this screen under their own IDs, which OnButton turns into page
  // changes.
  m_ui.SetKeyLabel(7, m_up, nullptr, this, kUpKey);
  m_ui.SetKeyLabel(8, m_down, nullptr, this, kDownKey);
}

void CSetupScreen::GiveBackSoftKeys() {
  // Undoes ShowPageCounter: the counter goes and both keys report to the navigation screen again.
  // It serves closing as well as the revert question.
  m_ui.HidePageCounter();
  m_ui.SetKeyLabel(7, nullptr, nullptr, m_ui.GetNavigationScreen(), 0);
  m_ui.SetKeyLabel(8, nullptr, nullptr, m_ui.GetNavigationScreen(), 0);
}

// --- Opening and closing ---

void CSetupScreen::Open() {
  if (m_shown) return;
  m_ui.SetKeyLabel(0, nullptr, nullptr, nullptr, 0);
  m_ui.SetKeyLabel(1, nullptr, nullptr, nullptr, 0);
  if (CSystem* system = CSystem::Get()) system->SetSoftKeyReceiver(this);
  Build();
  // Revert only with a revert copy and changes since the download.
  CKVFStore* store = m_ui.GetStore();
  bool canRevert = store && store->CanRevert() && store->IsModified();
  if (CTextButton* revert = m_buttons[kRevertButton]) {
    // State 0 has the grey text, and disabling goes with it, so look and behaviour agree. The
    // check is made at each opening because the store may have changed since the last one.
    revert->SelectState(canRevert ? 1 : 0);
    revert->SetEnabled(canRevert);
  }
  m_page = 0;
  m_pages[0]->Show(true);
  m_shown = true;
  ShowPageCounter();
}

void CSetupScreen::Close() {
  if (!m_shown) return;
  // The selection must end while its spinner still exists, which is why this comes long before
  // DeleteWidgets.
  Deselect();
  if (m_pages[m_page]) m_pages[m_page]->Show(false);
  m_shown = false;
  m_ui.Features().RescheduleTimers(true);
  // The keys are handed back before the widgets go, because their labels m_up and m_down are texts
  // that DeleteWidgets frees with the resources.
  GiveBackSoftKeys();
  DeleteWidgets();
  CSystem* system = CSystem::Get();
  // The receiver is cleared only if it is still this screen, so one set by somebody else in the
  // meantime is left in place.
  if (system && system->GetSoftKeyReceiver() == this) system->SetSoftKeyReceiver(nullptr);
}

void CSetupScreen::SetTime(int weekday, int minuteOfDay) {
  if (!m_shown) return;
  ShowClockInSpinners(m_spinners[kTimeSpinner], m_spinners[kWeekdaySpinner], weekday, minuteOfDay);
}

void CSetupScreen::SetClockValue(int minuteOfDay, bool force) {
  // The spinners exist only between Open and Close, so updates that arrive at other times are
  // dropped. Open reads the current time itself.
  if (m_shown && m_spinners[kTimeSpinner]) m_spinners[kTimeSpinner]->SetValue(minuteOfDay, force);
}

void CSetupScreen::SetWeekdayValue(int weekday) {
  if (m_shown && m_spinners[kWeekdaySpinner]) m_spinners[kWeekdaySpinner]->SetValue(weekday, false);
}

void CSetupScreen::SetBatteryLevel(int level) {
  if (m_shown && m_battery) m_battery->SetValue(level);
}

void CSetupScreen::ChangePage(bool next) {
  Deselect();
  int old = m_page;
  // Wraps round in both directions. Adding kPages before taking one away keeps the value from
  // going negative: with three pages, going back from 0 gives 2 % 3, the last page.
  m_page = next ? (m_page + 1) % kPages : (m_page + kPages - 1) % kPages;
  ShowPageCounter();
  // Coming to the last page closes version lines left open earlier, so it starts with its picture.
  // This happens before the page is drawn into the buffer.
  if (m_page == 2 && m_versionShown) ToggleVersion();
  // The new page is drawn into the controller's panel buffer and slides in over the old one.
  CBitmap* buffer = m_ui.GetPanelBuffer();
  CBitmap* previous = buffer ? LcdSetTarget(buffer, 0, static_cast<int16_t>(-kTopBar)) : nullptr;
  // The old page is still shown on the same rectangle, so the new one has to be in front before it
  // is drawn.
  m_pages[m_page]->BringToFront();
  m_pages[m_page]->Show(true);
  if (buffer) LcdSetTarget(previous, 0, 0);
  if (buffer) {
    PlayTransition(0, kTopBar, buffer, 0, 0, static_cast<int16_t>(kPageWidth - 1),
                   static_cast<int16_t>(kPageHeight - 1), next ? kSlideUp : kSlideDown);
  }
  // The old page is hidden last, since the new one slides in over it. Without a buffer the new
  // page simply appears in its place.
  m_pages[old]->Show(false);
}

// --- Events ---

void CSetupScreen::Select(CSpinner* spinner, bool select) { m_selection.Select(spinner, select); }

void CSetupScreen::Deselect() { m_selection.Deselect(); }

// The cast holds because Select, which takes only spinners, is the way a widget gets into the
// selection here.
CSpinner* CSetupScreen::GetSelected() const { return static_cast<CSpinner*>(m_selection.Get()); }

void CSetupScreen::Store() { SaveSettings(); }

void CSetupScreen::OnValue(CWidget* sender) {
  CSettingsBlock& settings = FirmwareSettings();
  CSystem* system = CSystem::Get();
  if (sender == m_spinners[kLcdSpinner] || sender == m_spinners[kKeyLightSpinner]) {
    int16_t lcd = m_spinners[kLcdSpinner]->GetValue();
    int16_t light = m_spinners[kKeyLightSpinner]->GetValue();
    settings.Set(Setting::kLcdTimeout, lcd);
    settings.Set(Setting::kKeyLightTimeout, light);
    if (system) system->SetTimeouts(lcd, light);
  } else if (sender == m_spinners[kBrightnessSpinner]) {
    int value = m_spinners[kBrightnessSpinner]->GetValue();
    settings.Set(Setting::kBrightness, value);
    SetBackLightIntensity(value);
  } else if (SetClockFromSpinner(sender, m_spinners[kTimeSpinner], m_spinners[kWeekdaySpinner])) {
    m_ui.UpdateClock();
  } else {
    // An unknown sender has changed nothing, so this leaves before the settings are saved.
    return;
  }
  Store();
}

void CSetupScreen::OnButton(uint32_t id, bool pressed) {
  CSettingsBlock& settings = FirmwareSettings();
  CSystem* system = CSystem::Get();
  if (id == kClockButton) {
    if (pressed) {
      // Steps through the four clock forms, with 3 going back to 0.
      settings.Set(Setting::kClockOptions, (settings.Get(Setting::kClockOptions) + 1) % 4);
      ShowClockPicture();
      // The time spinner shows the time in the new form.
      if (CSpinner* time = m_spinners[kTimeSpinner]) time->SetValue(time->GetValue(), true);
      Store();
      if (system) system->PlayTouchSound();
    } else {
      // The rest of the interface takes over the new clock form on release, while the button and
      // spinner above already showed it on the press.
      m_ui.SetClockOptions(static_cast<uint8_t>(settings.Get(Setting::kClockOptions)));
    }
    return;
  }
  if (id == kUpKey || id == kDownKey) {
    if (pressed) {
      // Paging with the display off wakes it first, so that the slide can be seen.
      if (!IsDisplayOn() && system) system->WakeDisplay(false, true);
      if (system) system->PlayKeySound();
      ChangePage(id == kDownKey);
    }
    ShowPageCounter();
    return;
  }
  if (pressed) {
    switch (id) {
      case kTouchButton:
      case kKeyButton: {
        StepClickSetting(settings, id == kKeyButton);
        ShowClickPicture(id);
        Store();
        break;
      }
      case kIntroButton: {
        auto* splash = new CSplashAnimation();
        // The listener is set before the start, so that the end of the animation comes back to
        // HandleEvent as a splash event.
        splash->SetListener(this);
        splash->Start(m_parent, 0, 0, 240, 320, kWhite);
        if (system) system->PlayTouchSound();
        break;
      }
      case kSpecsButton:
        if (system) system->PlayTouchSound();
        ToggleVersion();
        break;
      default:
        if (system) system->PlayTouchSound();
        break;
    }
    // A button press ends the selection of a spinner, so later key events no longer go to that
    // spinner.
    Deselect();
    return;
  }
  // These buttons act on release. On the press they only made the touch sound, through the default
  // case above.
  switch (id) {
    case kRevertButton:
      OpenRevertQuestion();
      break;
    case kCalibrateButton:
      if (system) system->CheckCalibration(true);
      break;
    case kModeMenuButton: {
      // A stored 0 turns the menu on and other values turn it off. The change is applied to the
      // running interface as well as saved, so it needs no restart; the pick-up sensor below works
      // the same way.
      bool on = settings.Get(Setting::kModeMenu) == 0;
      settings.Set(Setting::kModeMenu, on ? 1 : 0);
      ShowOnOff(kModeMenuButton, on);
      m_ui.EnableModeMenu(on);
      Store();
      break;
    }
    case kPickUpButton: {
      bool on = settings.Get(Setting::kPickUpSensor) == 0;
      settings.Set(Setting::kPickUpSensor, on ? 1 : 0);
      ShowOnOff(kPickUpButton, on);
      SetPickUpSensor(on);
      Store();
      break;
    }
    default:
      break;
  }
}

void CSetupScreen::ToggleVersion() {
  CSystem* system = CSystem::Get();
  if (!m_versionShown) {
    if (m_picture) m_picture->Show(false);
    CKVFStore* store = m_ui.GetStore();
    // The system or the store may be absent. The line is then created all the same but stays
    // empty, so the other lines keep their places.
    const CTextString* lines[3] = {system ? system->GetVersionString(0) : nullptr,
                                   system ? system->GetVersionString(2) : nullptr,
                                   store ? &store->GetHeaderText() : nullptr};
    for (int i = 0; i < 3; ++i) {
      // The lines stand 22 rows apart at 85, 107 and 129. Each is 20 high, which leaves a gap of
      // two rows.
      auto* line = new CFrameWidget(m_pages[2], 5, static_cast<int16_t>(85 + 22 * i), 230, 20);
      line->SetColors(kWhite, kWhite, kWhite, kBlack);
      line->SetFont(SystemFont(1));
      if (lines[i]) line->SetText(const_cast<CTextString*>(lines[i]), kAlignRight, 0);
      line->Show(true);
      m_versionLines[i] = line;
    }
    m_versionShown = true;
  } else {
    // The loop takes each pointer by reference, so that the member itself becomes null and not
    // just a copy.
    for (CFrameWidget*& line : m_versionLines) {
      delete line;
      line = nullptr;
    }
    if (m_picture) m_picture->Show(true);
    m_versionShown = false;
  }
}

void CSetupScreen::OpenRevertQuestion() {
  // The question's texts must be made before the message box receives them. They are kept until
  // OnAnswer frees them, since the box uses them while it is open.
  m_revert.Make();
  GiveBackSoftKeys();
  m_ui.ShowMessageBox(SystemFont(1), CRevertQuestion::kLines, 18, m_revert.Lines(), m_revert.Positions(),
                      m_revert.Title(), this, 0, CUserInterface::kPanelAreaHeight, 120, 170);
}

void CSetupScreen::OnAnswer(uint8_t answer) {
  m_revert.Free();
  if (answer == 1) {
    if (CSystem* system = CSystem::Get()) system->CloseOverlay();
    return;
  }
  // OpenRevertQuestion gave the soft keys away, so the counter and the up and down labels are put
  // back when the user stays in setup.
  ShowPageCounter();
}

bool CSetupScreen::HandleEvent(CFirmwareEvent* event) {
  if (!event) return false;
  const uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindKey) {
    // Keys go to the selected spinner through m_selection, whose result tells whether the event
    // was used.
    return m_selection.ForwardKey(event);
  }
  if (kind == BuildTraits::kKindSelect) {
    auto* select = static_cast<CSelectEvent*>(event);
    CWidget* target = select->GetTarget();
    for (CSpinner* spinner : m_spinners) {
      // Null entries are skipped, and a target that is not one of this screen's spinners changes
      // nothing, although the event still counts as handled.
      if (spinner && spinner == target) Select(spinner, select->GetSelected() != 0);
    }
    return true;
  }
  if (kind == BuildTraits::kKindValue) {
    OnValue(static_cast<CValueEvent*>(event)->GetSpinner());
    return true;
  }
  if (kind == BuildTraits::kKindButton) {
    auto* button = static_cast<CButtonEvent*>(event);
    CWidget* sender = button->GetSender();
    // Without a sender there is no ID to act on, but the event is still a button event and counts
    // as handled.
    if (!sender) return true;
    OnButton(sender->GetId(), button->GetValue() != 0);
    return true;
  }
  if (kind == BuildTraits::kKindSplashDone) {
    if (static_cast<CSplashDoneEvent*>(event)->GetValue() != 0) {
      SleepMs(80);
      // The splash was started over the full 240 by 320 area, so the parent and the mode bar have
      // to be drawn again. The event is then reported as not handled.
      if (m_parent) m_parent->Invalidate();
      if (IModeMenu* menu = m_ui.GetModeMenu()) menu->RedrawModeBar();
    }
    return false;
  }
  if (kind == BuildTraits::kKindAnswer) {
    OnAnswer(static_cast<CAnswerEvent*>(event)->GetAnswer());
    return true;
  }
  return false;
}

}  // namespace kestro::firmware
