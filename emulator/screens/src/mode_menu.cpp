// The mode indicator and the mode strip (see mode_menu.h).

#include "kestro/screens/mode_menu.h"

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/menu_screen.h"
#include "kestro/screens/mode_choice.h"
#include "kestro/screens/navigation_screen.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
constexpr uint8_t kWhite = WidgetColours::kWhite;
constexpr uint8_t kLight = WidgetColours::kLightGrey;
constexpr uint8_t kBlack = WidgetColours::kBlack;
constexpr int kModeFont = 2;

// Narrows the int results of the coordinate arithmetic to the type the drawing calls take; the
// value has to fit into 16 bits.
int16_t S(int v) { return static_cast<int16_t>(v); }
// The slots share this many rows below the indicator.
constexpr int kSlotSpan = 268;

struct ModeName {
  int mode;
  const char* name;
};
// The order of the rows does not matter: the constructor stores names and buttons by mode number.
const ModeName kModeNames[] = {
    {BuildTraits::kModeUse, "USE"},     {BuildTraits::kModeLearn, "LEARN"}, {BuildTraits::kModeEdit, "EDIT"},
    {BuildTraits::kModeLabel, "LABEL"}, {BuildTraits::kModeAdd, "ADD"},     {BuildTraits::kModeDelete, "DEL"},
    {BuildTraits::kModeMove, "MOVE"},   {BuildTraits::kModeBrand, "BRAND"}, {BuildTraits::kModeRfIr, "RF  IR"},
    {BuildTraits::kModeSetup, "SETUP"},
};

// Gives null if the font is not available, and DrawName passes that on unchecked to the text
// calls.
EmuFont* ModeFont() {
  CDeviceFont* font = WidgetSystem().GetFont(kModeFont);
  return font ? font->GetHandle() : nullptr;
}
}  // namespace

// Makes one button per mode, shared by the sections that offer the mode. Buttons and strip start
// without a parent; Open attaches them and Close detaches them again.
CModeMenu::CModeMenu(CUserInterface& ui, CWidget* parent) : m_ui(ui), m_parent(parent) {
  m_strip = new CMenuList(nullptr, 0, 0, kStripWidth, kStripHeight);
  m_strip->SetColors(kLight, kBlack, kWhite, kWhite);
  m_strip->SetEnabled(false);
  m_inactiveImage = new CBitmap("ModeNonActive");
  m_activeImage = new CBitmap("ModeActive");
  for (const ModeName& entry : kModeNames) {
    // The mode is used as an index into m_names and m_buttons, so a number outside the arrays is
    // skipped.
    if (entry.mode < 0 || entry.mode >= kModes) continue;
    m_names[entry.mode] = new CTextString(entry.name);
    auto* button = new CStateButton(nullptr, 0, 0, kButtonWidth, kButtonHeight, false);
    // State 1 is the look of the current mode and state 0 that of the others. Both faces of a
    // state get the same name and image and differ in the last colour.
    for (int state = 1; state >= 0; --state) {
      button->SelectState(state);
      button->SetFont(WidgetSystem().GetFont(kModeFont));
      button->SetText(0, m_names[entry.mode], 1, 0, 0);
      button->SetText(1, m_names[entry.mode], 1, 0, 0);
      CBitmap* image = state == 1 ? m_activeImage : m_inactiveImage;
      button->SetImage(0, image);
      button->SetImage(1, image);
      button->SetColors(0, kBlack, kBlack, kBlack, state == 1 ? kWhite : kBlack);
      button->SetColors(1, kBlack, kBlack, kBlack, kLight);
    }
    button->SelectState(0);
    button->SetId(static_cast<uint32_t>(entry.mode));
    button->SetOwner(this);
    button->SetEnabled(true);
    m_buttons[entry.mode] = button;
  }
  for (int section = 0; section < kSections; ++section) {
    // A slot of -1 means that the section does not offer the mode; GetSlot returns the same value
    // for arguments out of range.
    for (int mode = 0; mode < kModes; ++mode) m_slotOfMode[section][mode] = -1;
    for (int slot = 0; slot < kSlots; ++slot) {
      const int mode = CUserInterface::kSectionModes[section][slot];
      // The first number that is not a mode ends the section's list, so modes listed after such a
      // gap would not appear.
      if (mode < 0 || mode >= kModes) break;
      m_slotButtons[section][slot] = m_buttons[mode];
      m_slotOfMode[section][mode] = static_cast<int16_t>(slot);
    }
  }
  // Holds the display's pixels from under the indicator, so that it can be taken away without a
  // redraw.
  m_saveImage = new CBitmap(kButtonWidth, kButtonHeight, nullptr);
  // A one-pixel drawing target. Open and Close switch to it while they detach widgets, so that
  // drawing caused by this does not reach the display.
  m_blank = new CBitmap(1, 1, nullptr);
}

CModeMenu::~CModeMenu() {
  // The buttons are detached before they are deleted, so the strip, deleted later, holds no
  // pointer to them. The names and images go after the buttons that show them.
  for (CStateButton* button : m_buttons) {
    if (!button) continue;
    button->SetParent(nullptr, false);
    delete button;
  }
  for (CTextString* name : m_names) delete name;
  delete m_strip;
  delete m_inactiveImage;
  delete m_activeImage;
  delete m_saveImage;
  delete m_blank;
}

CStateButton* CModeMenu::GetModeButton(int mode) const { return mode >= 0 && mode < kModes ? m_buttons[mode] : nullptr; }

const CTextString* CModeMenu::GetModeName(int mode) const {
  return mode >= 0 && mode < kModes ? m_names[mode] : nullptr;
}

int CModeMenu::GetSlot(int section, int mode) const {
  if (section < 0 || section >= kSections || mode < 0 || mode >= kModes) return -1;
  return m_slotOfMode[section][mode];
}

// --- The indicator ---

void CModeMenu::DrawName(const CTextString& text, int16_t height, int16_t clipLeft, int16_t clipRight) {
  EmuFont* font = ModeFont();
  int16_t w = 0;
  int16_t h = 0;
  LcdTextExtent(font, text, &w, &h);
  // Centres the name in a field 56 wide that starts at x 91: a text 20 wide begins at (56 - 20) /
  // 2 + 91 = 109. The clip limits cut off a longer name.
  LcdDrawText(S((56 - w) / 2 + 91), S((height - h) / 2 + kIndicatorY), font, kWhite, text, clipLeft, kIndicatorY,
              clipRight, 60);
}

// Draws once and then returns early until HideIndicator or Open clears m_drawn; force draws
// regardless. A given text replaces the name of the current mode.
void CModeMenu::DrawIndicator(const CTextString* text, bool force) {
  if (m_drawn && !force) return;
  // Set even when mode 0 makes the next line return, so m_drawn can be 1 with nothing on the
  // display.
  m_drawn = 1;
  if (m_mode == 0 && !force) return;
  LcdBlit(kIndicatorX, kIndicatorY, m_activeImage, 0, 0, 59, 24);
  const CTextString* shown = text ? text : GetModeName(m_mode);
  if (shown) DrawName(*shown, 25, 89, 149);
}

// Puts back the pixels kept by SaveIndicatorBackground, which must therefore have run for the bar
// now showing. It does nothing while the strip is open.
void CModeMenu::HideIndicator() {
  if (!m_drawn || m_open || m_mode == 0) return;
  LcdBlit(kIndicatorX, kIndicatorY, m_saveImage, 0, 0, S(kButtonWidth - 1), S(kButtonHeight - 1));
  m_drawn = 0;
}

// Has to run while the indicator is not on the display, or its picture would be saved as
// background.
void CModeMenu::SaveIndicatorBackground() {
  CBitmap* screen = GetScreenBitmap();
  if (!screen) return;
  // The former target is kept and set again below; otherwise later drawing would go into
  // m_saveImage.
  CBitmap* previous = LcdSetTarget(m_saveImage, 0, 0);
  LcdBlit(0, 0, screen, kIndicatorX, kIndicatorY, 148, 52);
  LcdSetTarget(previous, 0, 0);
}

// Unlike HideIndicator this copies in any state and leaves m_drawn as it was.
void CModeMenu::RestoreIndicatorArea() {
  LcdBlit(kIndicatorX, kIndicatorY, m_saveImage, 0, 0, S(kButtonWidth - 1), S(kButtonHeight - 1));
}

void CModeMenu::SelectMode(int mode) {
  if (mode == m_mode) return;
  if (m_drawn) {
    // Hidden while m_mode still holds the old mode, since HideIndicator decides by it. Coming from
    // mode 0 it returns early and m_drawn stays 1, which is why the new indicator has to be
    // forced.
    HideIndicator();
    m_mode = mode;
    DrawIndicator(nullptr, true);
  } else {
    m_mode = mode;
  }
}

// --- The strip ---

void CModeMenu::Open(int section) {
  if (m_open || section < 0 || section >= kSections) return;
  // Cleared so that the unforced call below does draw.
  m_drawn = 0;
  DrawIndicator(nullptr, false);
  m_open = 1;
  bool visible = true;
  if (section != m_section) {
    m_section = section;
    // After a change of section the current mode may have no slot there; then no button is
    // highlighted.
    visible = GetSlot(section, m_mode) >= 0;
  }
  const int current = GetSlot(section, m_mode);
  // Multiplying before dividing keeps the rounding error below one row for any slot instead of
  // adding it up slot by slot.
  const int currentY = current * kSlotSpan / kSlots;
  CStateButton* currentButton = GetModeButton(m_mode);
  CBitmap* screen = GetScreenBitmap();
  CBitmap* buffer = m_ui.GetPanelBuffer();
  // The strip's background with a bare mode tab, for the roll-up.
  CSystem* system = CSystem::Get();
  // Close reads this same scratch bitmap for its roll-up, so its content has to last as long as
  // the strip is open.
  CBitmap* save = system ? system->GetScratchBitmap() : nullptr;
  if (save && screen) {
    CBitmap* previous = LcdSetTarget(save, 0, 0);
    LcdBlit(0, 0, screen, kStripX, 0, S(kStripX + kStripWidth - 1), S(kStripHeight - 1));
    LcdBlit(kSlotX, kIndicatorY, m_saveImage, 0, 0, S(kButtonWidth - 1), S(kButtonHeight - 1));
    LcdSetTarget(previous, 0, 0);
  }
  // The head of the strip with the current mode's button, drawn into the panel buffer...
  if (buffer && screen) {
    // The offset moves display column kStripX to column 0 of the buffer, so the button can be
    // drawn at its usual display position.
    CBitmap* previous = LcdSetTarget(buffer, S(-kStripX), 0);
    LcdFillRect(kStripX, 0, S(kStripX + kStripWidth), 61, m_strip->GetColor(0));
    if (currentButton && m_parent) {
      // The button gets m_parent for a moment just to paint itself into the buffer, and is
      // detached again with the blank bitmap as target.
      currentButton->SetParent(m_parent, true);
      currentButton->MoveTo(kIndicatorX, kIndicatorY);
      currentButton->SelectState(visible && current >= 0 ? 1 : 0);
      currentButton->Show(true);
      LcdSetTarget(m_blank, 0, 0);
      currentButton->SetParent(nullptr, false);
    }
    LcdSetTarget(previous, 0, 0);
    // ...and unrolled on the display two lines at a time: the head, the button sliding down to its
    // slot, then the strip's colour down to the bottom bar.
    for (int i = 0; i <= 58; i += 2) LcdBlit(kStripX, S(i), buffer, 0, S(i), S(kStripWidth - 1), S(i + 1));
    // Copies the button's 33 rows, 26 to 58, two rows lower each time. For the first slot currentY
    // is 0 and nothing slides.
    for (int i = 0; i < currentY; i += 2) LcdBlit(kStripX, S(i + kIndicatorY), buffer, 0, 26, S(kStripWidth - 1), 58);
    // The buffer's first two rows hold the plain strip colour and are repeated over the height of
    // the slots below the current one.
    for (int i = 0; i < (kSlots - 1 - current) * kSlotSpan / kSlots; i += 2) {
      LcdBlit(kStripX, S(i + currentY + 59), buffer, 0, 0, S(kStripWidth - 1), 1);
    }
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    CStateButton* button = m_slotButtons[section][slot];
    if (!button) break;
    button->SelectState(visible && slot == current ? 1 : 0);
    button->SetSelected(false, false);
    // A button shared with another section moves here with its state and place set anew, so
    // nothing from the last opening is carried over.
    button->SetParent(m_strip, false);
    button->MoveTo(kSlotX, SlotY(slot));
    button->Show(true);
  }
  // Buttons keep the order of their slots (each was attached as the bottom-most child).
  if (m_parent) m_strip->SetParent(m_parent, true);
  m_strip->SetDrawn(true);
  m_strip->MoveTo(kStripX, 0);
  m_strip->Show(true);
}

// Rolls the strip up from the bottom, slides the current button back to the top and then detaches
// the strip, which is kept for the next Open.
void CModeMenu::Close() {
  if (!m_open) return;
  m_open = 0;
  const int c = m_section >= 0 ? GetSlot(m_section, m_mode) : -1;
  const int currentY = c * kSlotSpan / kSlots;
  if (m_section >= 0) {
    for (int slot = kSlots - 1; slot >= 0; --slot) {
      CStateButton* button = m_slotButtons[m_section][slot];
      // The current mode's button stays attached for now; it is detached further down, with the
      // blank bitmap as target.
      if (button && slot != c) button->SetParent(nullptr, false);
    }
  }
  m_strip->SetDrawn(false);
  CBitmap* screen = GetScreenBitmap();
  CBitmap* buffer = m_ui.GetPanelBuffer();
  CSystem* system = CSystem::Get();
  CBitmap* save = system ? system->GetScratchBitmap() : nullptr;
  int d = kStripHeight;
  if (save && buffer && screen) {
    // The current mode's button into the panel buffer, then the roll-up from the bottom and the
    // button sliding up to the indicator.
    CBitmap* previous = LcdSetTarget(buffer, 0, 0);
    // The button is taken from the display as it looks now, one slot high, before the roll-up
    // draws over it.
    LcdBlit(0, 0, screen, kStripX, S(currentY + kIndicatorY), S(kStripX + kStripWidth),
            S((c + 1) * kSlotSpan / kSlots + kIndicatorY));
    LcdSetTarget(previous, 0, 0);
    // Each pass restores two rows of saved background; d is the first row already restored and
    // moves up with it.
    for (int i = 0; i < (kSlots - 1 - c) * kSlotSpan / kSlots; i += 2) {
      const int e = d - 2;
      LcdBlit(kStripX, S(e), save, 0, S(e), S(kStripWidth - 1), S(d - 1));
      d = e;
    }
    int e = d - 2;
    for (int i = 0; i < currentY + 2; i += 2) {
      // With e = 200, f is 169: the button goes to rows 165 to 195, the background returns in rows
      // 200 and 201, and e becomes 198.
      const int f = e - 31;
      LcdBlit(kStripX, S(f - 4), buffer, 0, 0, S(kStripWidth - 1), 30);
      LcdBlit(kStripX, S(e), save, 0, S(e), S(kStripWidth - 1), S(f + 32));
      e = f + 29;
    }
  }
  CBitmap* previous = LcdSetTarget(m_blank, 0, 0);
  if (m_section >= 0 && c >= 0) {
    if (CStateButton* button = m_slotButtons[m_section][c]) button->SetParent(nullptr, false);
  }
  LcdSetTarget(previous, 0, 0);
  if (save) {
    // The mode tab and the indicator on the saved background, brought back from the top.
    previous = LcdSetTarget(save, S(-kStripX), 0);
    // DrawButtonImage belongs to CNavigationScreen and not to the interface, so another kind of
    // navigation leaves the tab out.
    if (auto* nav = dynamic_cast<CNavigationScreen*>(m_ui.GetNavigation())) {
      nav->DrawButtonImage(m_ui.GetSection(), CNavigationScreen::kTopBar, CNavigationScreen::kGroupMode);
    }
    if (m_mode != 0) {
      LcdBlit(kIndicatorX, kIndicatorY, m_activeImage, 0, 0, 59, 24);
      if (CStateButton* button = GetModeButton(m_mode)) {
        if (CTextString* name = button->GetText(0)) DrawName(*name, 24, 91, 146);
      }
    }
    LcdSetTarget(previous, 0, 0);
    // Rows above the roll-up's end (the whole strip when the roll-up did not run).
    const int top = d < kStripHeight ? 80 : kStripHeight - 2;
    for (int n = top; n >= 0; n -= 2) LcdBlit(kStripX, S(n), save, 0, S(n), S(kStripWidth - 1), S(n + 1));
  }
  previous = LcdSetTarget(m_blank, 0, 0);
  m_strip->SetParent(nullptr, false);
  LcdSetTarget(previous, 0, 0);
}

// --- Events ---

bool CModeMenu::HandleEvent(CFirmwareEvent* event) {
  // Passes the address of m_mode, so the choice can set the mode directly, without the redraw that
  // SelectMode does.
  return HandleModeChoice(event, GetModeButton(m_mode), &m_mode, m_ui.GetNavigationScreen());
}

}  // namespace kestro::firmware
