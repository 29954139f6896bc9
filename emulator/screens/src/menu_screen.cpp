// The section menus and pick lists (see menu_screen.h).

#include "kestro/screens/menu_screen.h"


#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/navigation_screen.h"
#include "kestro/screens/transition.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
constexpr uint8_t kWhite = WidgetColours::kWhite;
constexpr uint8_t kLight = WidgetColours::kLightGrey;
constexpr uint8_t kDark = WidgetColours::kDarkGrey;
constexpr uint8_t kBlack = WidgetColours::kBlack;
constexpr int kItemFont = 3;

// Coordinate sums are computed as int and narrowed here for the 16-bit drawing calls.
int16_t S(int v) { return static_cast<int16_t>(v); }
}  // namespace

// --- The list frame ---

CMenuList::CMenuList(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height)
    : CFrameWidget(parent, x, y, width, height) {
  SetColors(kWhite, kWhite, kWhite, kWhite);
}

// While m_drawn is 0 the frame paints nothing, so the list can be attached or removed without
// showing its own white area.
void CMenuList::Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (m_drawn) LcdFillRect(left, top, right, bottom, GetColor(0));
}

void CMenuList::SetDrawn(bool drawn) {
  const uint8_t value = drawn ? 1 : 0;
  if (value == m_drawn) return;
  m_drawn = value;
  Invalidate();
}

// --- Construction ---

CMenuScreen::CMenuScreen(CUserInterface& ui, CWidget* parent, int type, bool highlight, bool pickList, int rows)
    : m_ui(ui),
      m_parent(parent),
      m_type(type),
      m_alignment(type == 0 ? 1 : 2),
      m_offset(static_cast<int16_t>(type == 0 ? 0 : -10)),
      m_highlight(highlight ? 1 : 0),
      m_pickList(pickList ? 1 : 0),
      m_rows(rows) {
  // A placeholder frame, replaced at the first drop-down.
  m_list = new CMenuList(nullptr, 0, 0, kItemWidth, S(rows * kItemHeight));
  m_upText = new CTextString("up");
  m_downText = new CTextString("down");
  m_timer = new CTimer(this, 0, 0);
  // A one-pixel drawing target. Selecting it while buttons are detached keeps whatever that draws
  // off the screen.
  m_blank = new CBitmap(1, 1, nullptr);
  // Types 1 and 2 have an item picture and a fixed place for the list. Type 0 gets neither here,
  // and Show refuses to drop it.
  if (type == 1 || type == 2) {
    m_image = new CBitmap(type == 1 ? "DMenu" : "MMenu");
    m_x = kListX;
    m_y = kListY;
  }
}

CMenuScreen::~CMenuScreen() {
  // Its owners put a dropped list away first (Close, or RetirePicker's roll-up), which gives back
  // the soft-key labels it parked; the destructor draws nothing and tells nobody, since it also
  // runs while the controller itself goes.
  delete m_timer;
  for (CStateButton* button : m_items.Buttons()) delete button;
  delete m_list;
  delete m_upText;
  delete m_downText;
  delete m_blank;
  delete m_image;
}

// The device must not be null. Both button states get the same fonts and pictures and differ in
// the text colour of state 1, which depends on the kind of menu.
CStateButton* CMenuScreen::MakeButton(CRtDevice* device) {
  auto* button = new CStateButton(nullptr, 0, 0, kItemWidth, kItemHeight, false);
  const uint8_t activeText = m_pickList ? kWhite : (m_highlight ? kDark : kBlack);
  for (int state = 1; state >= 0; --state) {
    button->SelectState(state);
    button->SetFont(WidgetSystem().GetFont(kItemFont));
    button->SetColors(0, kWhite, kWhite, kWhite, state == 1 ? activeText : kBlack);
    button->SetColors(1, kWhite, kWhite, kWhite, kLight);
    button->SetImage(0, m_image);
    button->SetImage(1, m_image);
  }
  SetButtonName(button, device);
  button->SelectState(0);
  // The tag carries the device's record offset, the same value that the receiver is sent when the
  // item is chosen.
  button->SetTag(device->GetRecordOffset());
  // Makes this menu receive the button's events, which HandleEvent matches to an item by the
  // sender.
  button->SetOwner(this);
  button->SetEnabled(true);
  return button;
}

void CMenuScreen::SetButtonName(CStateButton* button, CRtDevice* device) {
  CMenuItems::SetName(button, device, m_alignment, m_offset);
}

// --- Items ---

CRtDevice* CMenuScreen::GetItem(int index) const { return m_items.GetDevice(index); }

CRtDevice* CMenuScreen::GetSelected() const { return m_items.GetCurrentDevice(); }

CStateButton* CMenuScreen::GetItemButton(int index) const { return m_items.GetButton(index); }

// A null device is ignored. The first device of an empty section menu becomes the selected one,
// while a pick list leaves the choice to its owner. The window goes back to the first item.
void CMenuScreen::AddDevice(CRtDevice* device, CRtDevice* before) {
  if (!device) return;
  const bool wasEmpty = m_items.Count() == 0;
  m_items.Insert(MakeButton(device), device, before);
  m_firstVisible = 0;
  if (!m_pickList && wasEmpty) SelectDevice(device);
}

void CMenuScreen::RemoveDevice(CRtDevice* device) {
  const int index = m_items.IndexOfDevice(device);
  if (index < 0) return;
  CStateButton* button = m_items.Remove(index);
  // HighlightSelected(false) uses this pointer later, so it must not outlive the button.
  if (button == m_highlighted) m_highlighted = nullptr;
  delete button;
  m_firstVisible = 0;
  m_items.SetCurrent(-1);
  SelectDevice(m_items.GetDevice(0));
}

void CMenuScreen::UpdateDevice(CRtDevice* device) {
  const int index = m_items.IndexOfDevice(device);
  if (index < 0) return;
  SetButtonName(m_items.GetButton(index), device);
  // The current item's name may also stand in the top bar, and opening again writes it there.
  if (m_open && index == m_items.GetCurrent()) Reopen();
}

void CMenuScreen::SelectDevice(CRtDevice* device) {
  m_items.Select(device);
  if (m_open) Reopen();
}

// Open returns at once on an open menu and clears m_dropped. Resetting the one flag and restoring
// the other lets it write the selected name again without changing whether the list is down.
void CMenuScreen::Reopen() {
  const uint8_t dropped = m_dropped;
  m_open = 0;
  Open();
  m_dropped = dropped;
}

// --- Opening and closing ---

void CMenuScreen::Open() {
  if (m_open) return;
  m_open = 1;
  m_dropped = 0;
  CStateButton* selected = m_items.GetCurrentButton();
  // The name goes into the top bar only for a highlighting menu of type 1 or 2 that has a selected
  // item.
  if (!m_highlight || (m_type != 1 && m_type != 2) || !selected) return;
  const int group = m_type == 1 ? CNavigationScreen::kGroupDevice : CNavigationScreen::kGroupMacro;
  // The full navigation screen takes font, alignment and offset; another kind of navigation screen
  // is given just the name.
  if (auto* nav = dynamic_cast<CNavigationScreen*>(m_ui.GetNavigation())) {
    nav->SetButtonFont(CNavigationScreen::kTopBar, group, WidgetSystem().GetFont(kItemFont));
    nav->SetButtonText(CNavigationScreen::kTopBar, group, selected->GetText(0), m_alignment, m_offset, 0);
  } else if (INavigationScreen* other = m_ui.GetNavigation()) {
    other->SetNameButtonText(group, selected->GetText(0));
  }
}

void CMenuScreen::Close() {
  if (!m_open) return;
  Collapse();
  m_open = 0;
}

void CMenuScreen::Touch() {
  if (m_dropped) {
    Collapse();
  } else {
    Show();
  }
}

// A key event is reported as taken even when it is a release or the list is not down. Keys 0 and 1
// scroll by a full page.
bool CMenuScreen::TakeKey(CFirmwareEvent* event) {
  if (!event || event->GetKind() != BuildTraits::kKindKey) return false;
  auto* key = static_cast<CKeyEvent*>(event);
  if (!key->IsPressed() || !m_dropped) return true;
  if (key->GetCode() == 0) ScrollUp(m_rows);
  if (key->GetCode() == 1) ScrollDown(m_rows);
  return true;
}

int CMenuScreen::VisibleRows() const { return GetItemCount() < m_rows ? GetItemCount() : m_rows; }

// Show sends 0 before it builds the list and 1 after, Collapse sends 2, and other values are
// record offsets. Without a receiver no event is created.
void CMenuScreen::Send(uint32_t value) {
  if (m_receiver) CFirmwareEvent::Send(new CMenuEvent(value), m_receiver);
}

// Copies the screen area of the full m_rows height, even if fewer items are shown. Must run before
// the list is drawn, or the copy would contain the list.
void CMenuScreen::SaveBackground() {
  CSystem* system = CSystem::Get();
  CBitmap* save = system ? system->GetScratchBitmap() : nullptr;
  CBitmap* screen = GetScreenBitmap();
  if (!save || !screen) return;
  CBitmap* previous = LcdSetTarget(save, 0, 0);
  LcdBlit(0, 0, screen, m_x, m_y, S(m_x + kItemWidth - 1), S(m_y + m_rows * kItemHeight - 1));
  LcdSetTarget(previous, 0, 0);
}

// --- Drop down and roll up ---

void CMenuScreen::AttachVisible(int16_t, int16_t) {
  const int n = VisibleRows();
  for (int i = 0; i < n && m_firstVisible + i < GetItemCount(); ++i) {
    CStateButton* button = m_items.GetButton(m_firstVisible + i);
    button->SetParent(m_list, false);
    button->MoveTo(0, S(i * kItemHeight));
  }
}

// Finds the attached buttons through m_firstVisible, so it must run before that index changes.
void CMenuScreen::DetachVisible() {
  const int n = VisibleRows();
  for (int i = 0; i < n && m_firstVisible + i < GetItemCount(); ++i) {
    m_items.GetButton(m_firstVisible + i)->SetParent(nullptr, false);
  }
}

void CMenuScreen::Show() {
  if (!m_open || m_dropped || m_type == 0) return;
  m_dropped = 1;
  Send(0);
  // The items are not lost with the old list: they were detached when it rolled up and belong to
  // m_items.
  delete m_list;
  const int n = VisibleRows();
  m_list = new CMenuList(m_parent, m_x, m_y, kItemWidth, S(n * kItemHeight));
  m_list->SetOwner(this);
  m_list->SetEnabled(true);
  if (m_parent) m_list->SetParent(m_parent, true);
  m_list->MoveTo(m_x, m_y);
  Send(1);
  SaveBackground();
  AttachVisible(0, 0);
  m_list->SetDrawn(true);
  m_list->Show(true);
  DropAnimation(n);
  // The animation draws only the item pictures, so the buttons with their names are shown once it
  // is over.
  for (int i = 0; i < n; ++i) m_items.GetButton(m_firstVisible + i)->Show(true);
  LabelSoftKeys(true);
}

void CMenuScreen::DropAnimation(int rows) {
  // Set before the picture test, because MoveDown needs the number of rows even when there is no
  // animation.
  m_rowsShown = rows;
  if (!m_image || m_image->GetHeight() <= 0) return;
  const int h = m_image->GetHeight();
  const int w = m_image->GetWidth();
  for (int i = 1; i <= kDropSteps; ++i) {
    // The visible height of each row at this step. The second term spreads the remainder of the
    // division, so the last step reaches exactly h: with h = 50 and 4 steps the heights would be
    // 12, 25, 37 and 50.
    const int f = (h / kDropSteps) * i + ((h % kDropSteps) * i) / kDropSteps;
    // Each row shows the lowest f pixels of the picture and rows stand f apart, so the list
    // unfolds from its top edge.
    for (int j = 0; j < rows; ++j) LcdBlit(m_x, S(m_y + f * j), m_image, 0, S(h - f), S(w - 1), S(h - 1));
    SleepMs(kStepPauseMs);
  }
}

void CMenuScreen::Collapse() {
  if (!m_dropped) return;
  m_dropped = 0;
  LabelSoftKeys(false);
  m_list->SetDrawn(false);
  // Taking the list off its parent may draw, and that goes to the one-pixel bitmap instead of the
  // screen, where the roll-up still has to play.
  CBitmap* previous = LcdSetTarget(m_blank, 0, 0);
  m_list->SetParent(nullptr, false);
  LcdSetTarget(previous, 0, 0);
  DetachVisible();
  if (m_highlight) {
    // Both calls are needed: the first records the current button in m_highlighted, the second
    // gives that button its dark text.
    HighlightSelected(true);
    HighlightSelected(false);
  }
  RollUpAnimation();
  // The roll-up leaves white where the list was, also in the top bar under the tab. A section
  // menu's striped panel draws that part again once it is hidden; a picker has none: the bar's
  // picture goes back there.
  if (m_ui.GetPicker() == this && m_y < CUserInterface::kTopBarHeight) {
    if (INavigationScreen* nav = m_ui.GetNavigation()) {
      nav->DrawBarPicture(CScreenRect{m_x, m_y, S(m_x + kItemWidth - 1), S(CUserInterface::kTopBarHeight - 1)});
    }
  }
  // Comes last, so the receiver hears of the closing after the screen has been cleaned up.
  Send(2);
}

void CMenuScreen::RollUpAnimation() {
  if (!m_image || m_image->GetHeight() <= 0) return;
  const int h = m_image->GetHeight();
  const int w = m_image->GetWidth();
  const int r = m_rowsShown;
  // Covers the names with plain item pictures at full height before the rows shrink.
  for (int j = 0; j < r; ++j) LcdBlit(m_x, S(m_y + h * j), m_image, 0, 0, S(w - 1), S(h - 1));
  int b = h;
  for (int m = kDropSteps - 1; m >= 1; --m) {
    const int g = (h / kDropSteps) * m + ((h % kDropSteps) * m) / kDropSteps;
    // Whitens the strip that the shrinking list leaves. With three rows going from a height of 50
    // to 37, that is from 111 to 150 below the top.
    LcdFillRect(m_x, S(m_y + g * r), S(m_x + w), S(m_y + b * r), kWhite);
    for (int j = 0; j < r; ++j) LcdBlit(m_x, S(m_y + g * j), m_image, 0, S(h - g), S(w - 1), S(h - 1));
    SleepMs(kStepPauseMs);
    b = g;
  }
  LcdFillRect(m_x, m_y, S(m_x + w), S(m_y + b * r), kWhite);
}

void CMenuScreen::HighlightSelected(bool on) {
  if (on) {
    CStateButton* button = m_items.GetCurrentButton();
    if (!button) return;
    button->SetColors(0, kLight, kLight, kLight, kWhite);
    m_highlighted = button;
  } else if (m_highlighted) {
    m_highlighted->SetColors(0, kLight, kLight, kLight, kDark);
  }
}

// --- Scrolling ---

void CMenuScreen::ScrollUp(int n) {
  if (!m_open || !m_dropped) return;
  // Limited to the rows hidden above: a page of 5 from first row 3 moves by 3.
  const int k = n < m_firstVisible ? n : m_firstVisible;
  if (k > 0) MoveWindow(-k);
}

void CMenuScreen::ScrollDown(int n) {
  if (!m_open || !m_dropped) return;
  // The number of items hidden below. With 12 items, 8 rows and first row 2 it is 2; for a short
  // list it is zero or negative and nothing moves.
  const int room = GetItemCount() - m_firstVisible - m_rows;
  const int k = n < room ? n : room;
  if (k > 0) MoveWindow(k);
}

void CMenuScreen::MoveWindow(int delta) {
  // The new rows are drawn into the panel buffer and slide in from there.
  CBitmap* previous = LcdSetTarget(m_blank, 0, 0);
  DetachVisible();
  // The negative offset places the list's top-left corner at 0, 0 of the buffer, where the
  // transition reads it. The returned target is ignored, since previous already holds the one to
  // restore.
  LcdSetTarget(m_ui.GetPanelBuffer(), S(-m_x), S(-m_y));
  m_firstVisible += delta;
  AttachVisible(0, 0);
  for (int i = 0; i < VisibleRows(); ++i) m_items.GetButton(m_firstVisible + i)->Show(true);
  LcdSetTarget(previous, 0, 0);
  if (CBitmap* buffer = m_ui.GetPanelBuffer()) {
    PlayTransition(m_x, m_y, buffer, 0, 0, S(kItemWidth - 1), S(m_rows * kItemHeight - 1), kSlideUp);
  }
  LabelSoftKeys(true);
  // Tells the receiver of a pick list which record is selected, again after each scroll.
  if (m_pickList && m_items.GetCurrentDevice() && m_receiver) Send(m_items.GetCurrentDevice()->GetRecordOffset());
}

// Each soft key gets its label only while items are hidden on that side. Otherwise the label is
// removed, the key goes to the receiver, and the scrolling flag is cleared so that the repeat ends
// at the end of the list. With 12 items and 8 rows, "down" disappears at first row 4.
void CMenuScreen::LabelSoftKeys(bool enable) {
  if (enable && m_firstVisible != 0) {
    m_ui.SetKeyLabel(7, m_upText, nullptr, this, kUpTag);
  } else {
    m_scrollingUp = 0;
    m_ui.SetKeyLabel(7, nullptr, nullptr, m_receiver, kUpTag);
  }
  if (enable && m_firstVisible + m_rows < GetItemCount()) {
    m_ui.SetKeyLabel(8, m_downText, nullptr, this, kDownTag);
  } else {
    m_scrollingDown = 0;
    m_ui.SetKeyLabel(8, nullptr, nullptr, m_receiver, kDownTag);
  }
}

// --- Moving (pick lists) ---

bool CMenuScreen::CanMoveUp() {
  CStateButton* button = m_items.GetCurrentButton();
  // The parent test makes sure that the current item is among the rows now shown, since scrolling
  // may have moved it out.
  return m_pickList && button && m_dropped && button->GetParent() == m_list && m_items.GetCurrent() > 0;
}

bool CMenuScreen::CanMoveDown() {
  CStateButton* button = m_items.GetCurrentButton();
  return m_pickList && button && m_dropped && button->GetParent() == m_list && m_items.GetCurrent() + 1 < GetItemCount();
}

void CMenuScreen::MoveUp() {
  if (!CanMoveUp()) return;
  // Brings the row above into view first, so that both buttons are attached when they change
  // places.
  if (m_items.GetCurrent() == m_firstVisible) ScrollUp(1);
  // The current item follows its device.
  SwapWithNext(m_items.GetCurrent() - 1);
}

void CMenuScreen::MoveDown() {
  if (!CanMoveDown()) return;
  // Keeps one more row visible below the item's new place. With 8 rows shown, an item in row 5
  // gives 8 and needs no scroll; in row 6 it gives 9 and the list first scrolls by 1, as far as
  // items remain.
  const int k = 3 + (m_items.GetCurrent() - m_firstVisible);
  if (k > m_rowsShown) ScrollDown(k - m_rowsShown);
  SwapWithNext(m_items.GetCurrent());
}

// Needs an item at index + 1, which CanMoveUp and CanMoveDown ensure.
void CMenuScreen::SwapWithNext(int index) {
  CStateButton* upper = m_items.GetButton(index);
  CStateButton* lower = m_items.GetButton(index + 1);
  // Positions are taken relative to the list, because MoveTo places a button within its parent.
  const int16_t upperY = S(upper->GetTop() - m_list->GetTop());
  const int16_t lowerY = S(lower->GetTop() - m_list->GetTop());
  m_items.SwapWithNext(index);
  // Each keeps its x; the two exchange their rows.
  if (upper->GetParent()) upper->MoveTo(0, lowerY);
  if (lower->GetParent()) lower->MoveTo(0, upperY);
}

// --- Events ---

bool CMenuScreen::HandleEvent(CFirmwareEvent* event) {
  if (!event) return false;
  const uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindButton) {
    auto* button = static_cast<CButtonEvent*>(event);
    // A value of 0 ends the scrolling that a held soft key started.
    if (button->GetValue() == 0) {
      m_scrollingUp = m_scrollingDown = 0;
      m_timer->Start(0);
      return true;
    }
    const int index = m_items.IndexOfButton(button->GetSender());
    WidgetSystem().PlayTouchSound();
    if (index >= 0) {
      CRtDevice* item = m_items.GetDevice(index);
      SelectDevice(item);
      // A section menu closes on a choice; a pick list stays down so that the chosen item can then
      // be moved.
      if (!m_pickList) Collapse();
      // The receiver may delete this menu: nothing touches it after the send.
      Send(item->GetRecordOffset());
      return true;
    }
    CWidget* sender = button->GetSender();
    // A sender that is no item is taken for a soft key. Without a readable tag it counts as
    // "down".
    const uint32_t tag = sender && sender->IsButton() ? static_cast<CStateButton*>(sender)->GetTag() : kDownTag;
    if (tag == kUpTag) {
      m_scrollingUp = 1;
      ScrollUp(m_rows);
    } else {
      m_scrollingDown = 1;
      ScrollDown(m_rows);
    }
    // The flags are read again because the scroll may have reached the end of the list and cleared
    // them through LabelSoftKeys. The timer then stays off.
    m_timer->Start(m_scrollingUp || m_scrollingDown ? kScrollPeriodMs : 0);
    return true;
  }
  if (kind == BuildTraits::kKindWidgetPen) {
    auto* pen = static_cast<CWidgetPenEvent*>(event);
    if (m_receiver && m_list) {
      const int16_t dx = S(m_list->GetLeft() - (m_list->GetParent() ? m_list->GetParent()->GetLeft() : 0));
      const int16_t dy = S(m_list->GetTop() - (m_list->GetParent() ? m_list->GetParent()->GetTop() : 0));
      // Passes the pen on with its position shifted from the list to the list's parent, and with
      // the list as the sender.
      CFirmwareEvent::Send(new CWidgetPenEvent(S(pen->GetX() + dx), S(pen->GetY() + dy), pen->GetState(), m_list, 0),
                           m_receiver);
    }
    return true;
  }
  if (kind == BuildTraits::kKindTimer) {
    // Each tick scrolls another page while the flag stays set.
    if (m_scrollingUp) {
      ScrollUp(m_rows);
    } else if (m_scrollingDown) {
      ScrollDown(m_rows);
    }
    return true;
  }
  return false;
}

}  // namespace kestro::firmware
