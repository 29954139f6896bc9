// The grey mode menu (see grey_mode_menu.h).

#include "kestro/emugrey/grey_mode_menu.h"

#include <algorithm>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/framed_box.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/mode_choice.h"
#include "screens/grey_drawing.h"

namespace kestro::firmware {

namespace {

using namespace grey_drawing;

// Shows the current mode's name in a small indicator and drops a column of mode buttons over it
// when opened. The constructor builds the box, the buttons and a packed button list per section,
// all detached; Open attaches one section's list and Close detaches it again. Both animate with
// copies between the screen and work bitmaps, and they need the indicator's background saved
// beforehand by SaveIndicatorBackground. m_mode ties the parts together: the indicator, the
// selected row in Open and the row kept by Close all follow from it.
constexpr int kModeFont = 2;
constexpr int16_t kBoxRight = CGreyModeMenu::kBoxX + CGreyModeMenu::kBoxWidth - 1;  // 158
constexpr int16_t kStripBottom = 292;

const char* const kModeTexts[CGreyModeMenu::kButtons] = {"USE",  "LEARN", "EDIT",  "LABEL", "ADD",
                                                         "DEL",  "MOVE",  "BRAND", "SETUP"};

EmuFont* ModeFont() {
  CDeviceFont* font = WidgetSystem().GetFont(kModeFont);
  return font ? font->GetHandle() : nullptr;
}

}  // namespace

// Mode numbers in the order of kModeTexts, one line per section, with -1 as padding at the end.
// Section 0 offers 0, 1, 3, 5 and 7: USE, LEARN, LABEL, DEL and BRAND. Mode 8, SETUP, is in no
// section, so it has a name for the indicator but no row in the column.
const int CGreyModeMenu::kOffer[kSections][kPlaces] = {
    {0, 1, 3, 5, 7, -1, -1},
    {0, 1, 3, 4, 5, 6, 7},
    {0, 2, 3, 4, 5, 6, -1},
};

CGreyModeMenu::CGreyModeMenu(CWidget* parent, CEventHandler* owner) : m_parent(parent), m_owner(owner) {
  m_box = new CFramedBox(nullptr, 0, 0, kBoxWidth, kBoxHeight, true);
  m_box->SetColors(kLight, kBlack, kDark, kWhite);
  m_image0 = new CBitmap("Mode0");
  m_image1 = new CBitmap("Mode1");
  for (int mode = 0; mode < kButtons; ++mode) {
    m_texts[mode] = new CTextString(kModeTexts[mode]);
    auto* button = new CStateButton(nullptr, 0, 0, kButtonWidth, kButtonHeight, false);
    // SelectState chooses which state the setters below fill in, so font, pictures, colours and
    // text are given once per state. Open puts the current mode's button in state 1.
    for (int state = 1; state >= 0; --state) {
      button->SelectState(state);
      button->SetFont(WidgetSystem().GetFont(kModeFont));
      CBitmap* image = state == 1 ? m_image1 : m_image0;
      button->SetImage(0, image);
      button->SetImage(1, image);
      button->SetColors(0, kLight, kBlack, kDark, state == 1 ? kWhite : kBlack);
      button->SetColors(1, kLight, kBlack, kDark, kLight);
      button->SetText(0, m_texts[mode], 1, 0);
      button->SetText(1, m_texts[mode], 1, 0);
    }
    button->SelectState(0);
    button->SetId(static_cast<uint32_t>(mode));
    button->SetOwner(this);
    button->SetEnabled(true);
    m_buttons[mode] = button;
  }
  for (int section = 0; section < kSections; ++section) {
    // m_reverse is the opposite of m_lists: it gives the place of a mode in a section, or -1 when
    // it is not offered. In section 0 mode 5 gets place 3, after modes 0, 1 and 3.
    for (int mode = 0; mode < kButtons; ++mode) m_reverse[section][mode] = -1;
    int count = 0;
    for (int place = 0; place < kPlaces; ++place) {
      const int mode = kOffer[section][place];
      // Padding does not advance count, which keeps the list free of gaps. Open relies on this, as
      // it stops at the first empty entry.
      if (mode < 0 || mode >= kButtons) continue;
      m_lists[section][count] = m_buttons[mode];
      m_reverse[section][mode] = static_cast<int8_t>(count);
      ++count;
    }
  }
  m_saveImage = new CBitmap(kSaveWidth, kSaveHeight, nullptr);
  m_blank = new CBitmap(1, 1, nullptr);
}

CGreyModeMenu::~CGreyModeMenu() {
  // Whatever detaching draws goes to the one-pixel bitmap and not to the screen. The texts and the
  // two shared pictures are deleted after the buttons that use them.
  CBitmap* previous = LcdSetTarget(m_blank, 0, 0);
  for (CStateButton*& button : m_buttons) {
    button->SetParent(nullptr, false);
    delete button;
    button = nullptr;
  }
  m_box->SetParent(nullptr, false);
  LcdSetTarget(previous, 0, 0);
  for (CTextString* text : m_texts) delete text;
  delete m_box;
  delete m_image0;
  delete m_image1;
  LcdForgetTarget(m_saveImage);
  LcdForgetTarget(m_blank);
  delete m_saveImage;
  delete m_blank;
}

CStateButton* CGreyModeMenu::GetModeButton(int mode) const {
  return mode >= 0 && mode < kButtons ? m_buttons[mode] : nullptr;
}

const CTextString* CGreyModeMenu::GetModeText(int mode) const {
  return mode >= 0 && mode < kButtons ? m_texts[mode] : nullptr;
}

int CGreyModeMenu::GetPlace(int section, int mode) const {
  if (section < 0 || section >= kSections || mode < 0 || mode >= kButtons) return -1;
  return m_reverse[section][mode];
}

CStateButton* CGreyModeMenu::GetListButton(int section, int place) const {
  if (section < 0 || section >= kSections || place < 0 || place >= kPlaces) return nullptr;
  return m_lists[section][place];
}

// --- The indicator ---

void CGreyModeMenu::DrawName(const CTextString& text) {
  EmuFont* font = ModeFont();
  int16_t w = 0;
  int16_t h = 0;
  LcdTextExtent(font, text, &w, &h);
  // Centres the text in the 60 by 24 indicator: a text 40 wide and 14 high starts 10 to the right
  // and 5 down. A text wider than 60 gets a negative offset and starts left of the indicator.
  LcdDrawText(S(kIndicatorX + (60 - w) / 2), S(kIndicatorY + (24 - h) / 2), font, kWhite, text, kIndicatorX,
              kIndicatorY, S(kIndicatorX + 59), S(kIndicatorY + 23));
}

// m_drawn says the indicator has been dealt with, m_indicatorShown that a name was really painted.
// In USE mode, or with no name to show, the first is set without the second. A given text replaces
// the mode's own name.
void CGreyModeMenu::DrawIndicator(const CTextString* text, bool force) {
  if (m_drawn && !force) return;
  m_drawn = 1;
  if (m_mode == BuildTraits::kModeUse) return;
  // A mode without a button (none, TRY) has no name of its own to show.
  const CTextString* shown = text ? text : GetModeText(m_mode);
  if (!shown) return;
  LcdBlit(kIndicatorX, kIndicatorY, m_image1, 2, 2, 61, 25);
  DrawName(*shown);
  m_indicatorShown = 1;
}

// While the column is open the saved area lies under it, and in USE mode DrawIndicator paints
// nothing, so neither case restores anything and m_drawn keeps its value.
void CGreyModeMenu::EraseIndicator() {
  if (!m_drawn || m_open || m_mode == BuildTraits::kModeUse) return;
  RestoreIndicatorArea();
  m_drawn = 0;
}

void CGreyModeMenu::RestoreIndicatorArea() {
  LcdBlit(kSaveX, kIndicatorY, m_saveImage, 0, 0, S(kSaveWidth - 1), S(kSaveHeight - 1));
  m_indicatorShown = 0;
}

// Clears the flags without any drawing, so the next DrawIndicator paints again even without force.
void CGreyModeMenu::IndicatorCovered() {
  m_indicatorShown = 0;
  m_drawn = 0;
}

// Call this while no indicator is painted there, otherwise the indicator itself is saved as
// background and comes back with every restore.
void CGreyModeMenu::SaveIndicatorBackground() {
  CBitmap* screen = GetScreenBitmap();
  if (!screen) return;
  CBitmap* previous = LcdSetTarget(m_saveImage, 0, 0);
  LcdBlit(0, 0, screen, kSaveX, kIndicatorY, S(kSaveX + kSaveWidth - 1), S(kIndicatorY + kSaveHeight - 1));
  LcdSetTarget(previous, 0, 0);
}

void CGreyModeMenu::SelectMode(int mode) {
  if (mode == m_mode) return;
  // The erase must run while m_mode still holds the old mode, because EraseIndicator tests it.
  // Force is needed since leaving USE returns early from the erase with m_drawn still set.
  if (m_drawn) {
    EraseIndicator();
    m_mode = mode;
    DrawIndicator(nullptr, true);
  } else {
    m_mode = mode;
  }
}

// --- Dropping down and rolling up ---

void CGreyModeMenu::Open(int section) {
  if (m_open || section < 0 || section >= kSections) return;
  m_drawn = 0;
  DrawIndicator(nullptr, false);
  m_open = 1;
  m_section = section;
  // A mode the section does not offer (or one without a button) shows no button selected.
  const int place = GetPlace(section, m_mode);
  const bool offered = place >= 0;
  const int p = offered ? place : 0;
  CStateButton* current = offered ? GetModeButton(m_mode) : nullptr;
  CBitmap* screen = GetScreenBitmap();
  CBitmap* background = MenuBackground();
  CBitmap* scratch = MenuScratch();
  if (screen && background) {
    // The screen under the column without the indicator, for the roll-up.
    CBitmap* previous = LcdSetTarget(background, 0, 0);
    LcdBlit(0, 0, screen, kBoxX, 0, kBoxRight, kStripBottom);
    LcdBlit(S(kSaveX - kBoxX), kIndicatorY, m_saveImage, 0, 0, S(kSaveWidth - 1), S(kSaveHeight - 1));
    LcdSetTarget(previous, 0, 0);
  }
  if (screen && scratch) {
    // The head of the column with the current mode's button, composed off screen.
    CBitmap* previous = LcdSetTarget(scratch, S(-kBoxX), 0);
    LcdFillRect(kBoxX, 0, kBoxRight, 72, m_box->GetColor(0));
    if (current && m_parent) {
      current->SelectState(1);
      current->SetSelected(false, false);
      current->SetParent(m_parent, true);
      current->MoveTo(S(kBoxX + kButtonX), PlaceY(0));
      current->Show(true);
      // The target changes before the button is detached, so nothing drawn by detaching can spoil
      // the finished head.
      LcdSetTarget(m_blank, 0, 0);
      current->SetParent(nullptr, false);
    }
    LcdSetTarget(previous, 0, 0);
    const int16_t w = S(kBoxWidth - 1);
    // The head revealed from the top, the button sliding down to its place, the column closing
    // downwards.
    for (int y = 0; y <= 70; y += 2) LcdBlit(kBoxX, S(y), scratch, 0, S(y), w, S(y + 1));
    // Each step copies the button 2 rows lower. With p = 2 its top goes from 37 to 107, and the
    // next loop fills from row 143. That loop ends at row 286 whatever p is, and with p = 0 there
    // is no slide.
    for (int i = 0; i < 36 * p; i += 2) LcdBlit(kBoxX, S(37 + i), scratch, 0, 35, w, 70);
    for (int i = 0; i < 216 - 36 * p; i += 2) LcdBlit(kBoxX, S(71 + 36 * p + i), scratch, 0, 0, w, 1);
  }
  for (int k = 0; k < kPlaces; ++k) {
    CStateButton* button = m_lists[section][k];
    if (!button) break;
    button->SelectState(offered && k == place ? 1 : 0);
    button->SetSelected(false, false);
    button->SetParent(m_box, false);
    button->MoveTo(kButtonX, PlaceY(k));
    button->Show(true);
  }
  if (m_parent) m_box->SetParent(m_parent, true);
  m_box->MoveTo(kBoxX, 0);
  m_box->SetFramed(true);
  m_box->Show(true);
}

void CGreyModeMenu::Close() {
  if (!m_open) return;
  m_open = 0;
  const int place = GetPlace(m_section, m_mode);
  const int c = place >= 0 ? place : 0;
  for (int k = kPlaces - 1; k >= 0; --k) {
    CStateButton* button = GetListButton(m_section, k);
    // The chosen button stays attached until its row has been copied from the screen below.
    if (button && k != place) button->SetParent(nullptr, false);
  }
  m_box->SetFramed(false);
  CBitmap* screen = GetScreenBitmap();
  CBitmap* background = MenuBackground();
  CBitmap* scratch = MenuScratch();
  const int16_t w = S(kBoxWidth - 1);
  if (screen && background && scratch) {
    // The chosen mode's row, then the column rolling up from the bottom with that row sliding to
    // the top.
    CBitmap* previous = LcdSetTarget(scratch, 0, 0);
    LcdBlit(0, 0, screen, kBoxX, S(37 + 36 * c), kBoxRight, S(73 + 36 * c));
    LcdSetTarget(previous, 0, 0);
    int bottom = kStripBottom + 1;  // rows from here down show the background again
    // With c = 2 this takes 72 steps and leaves bottom at 293 - 144 = 149.
    for (int k = 0; k < 216 - 36 * c; k += 2) {
      bottom -= 2;
      LcdBlit(kBoxX, S(bottom), background, 0, S(bottom), w, S(std::min(bottom + 1, static_cast<int>(kStripBottom))));
    }
    // The row climbs to row 35 and the gap below it is filled from the background. With c = 2 the
    // first step puts it on rows 107 to 143 and restores 144 to 148; at the end everything from
    // row 72 down is background.
    for (int k = 2; k <= 36 * c + 2; k += 2) {
      const int top = 37 + 36 * c - k;
      LcdBlit(kBoxX, S(top), scratch, 0, 0, w, 36);
      if (top + 37 <= bottom - 1) LcdBlit(kBoxX, S(top + 37), background, 0, S(top + 37), w, S(bottom - 1));
      bottom = top + 37;
    }
  }
  CBitmap* previous = LcdSetTarget(m_blank, 0, 0);
  if (CStateButton* button = GetListButton(m_section, place)) button->SetParent(nullptr, false);
  LcdSetTarget(previous, 0, 0);
  m_indicatorShown = 0;
  if (background) {
    const CTextString* name = m_mode == BuildTraits::kModeUse ? nullptr : GetModeText(m_mode);
    if (name) {
      // The name is painted into the strip, not on the screen, so it appears with the copy that
      // follows. The offset lets DrawName keep its screen coordinates.
      previous = LcdSetTarget(background, S(-kBoxX), 0);
      LcdBlit(kIndicatorX, kIndicatorY, m_image1, 2, 2, 61, 25);
      DrawName(*name);
      LcdSetTarget(previous, 0, 0);
      m_indicatorShown = 1;
    }
    for (int n = 80; n >= 0; n -= 2) LcdBlit(kBoxX, S(n), background, 0, S(n), w, S(n + 1));
    // Below the rows brought back by the roll-up (all of them when there was none to run).
    if (!screen || !scratch) LcdBlit(kBoxX, 82, background, 0, 82, w, kStripBottom);
  }
  previous = LcdSetTarget(m_blank, 0, 0);
  m_box->SetParent(nullptr, false);
  LcdSetTarget(previous, 0, 0);
  // Set in USE mode too, so that a later SelectMode paints the new name.
  m_drawn = 1;
}

// --- Events ---

bool CGreyModeMenu::HandleEvent(CFirmwareEvent* event) {
  // m_mode goes by address, so a choice can change it without the repaint in SelectMode; Close
  // then reads the new value for its row and name.
  return HandleModeChoice(event, GetModeButton(m_mode), &m_mode, m_owner);
}

}  // namespace kestro::firmware
