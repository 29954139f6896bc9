// The grey device and macro menus (see grey_menu_screen.h).

#include "kestro/emugrey/grey_menu_screen.h"

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widget.h"
#include "kestro/firmware/widgets/framed_box.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_services.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "screens/grey_drawing.h"

namespace kestro::firmware {

namespace {

using namespace grey_drawing;

constexpr int kItemFont = 3;
// The shown list's rows on the screen, and the name bar.
constexpr int16_t kListTop = 68;
// With kListTop at 68 these 224 rows are screen rows 68 to 291, the strip that slides when the
// list scrolls.
constexpr int16_t kListRows = 224;
constexpr int16_t kBarTop = 37;
constexpr int16_t kBarBottom = 64;

// Fills the part of (l, t, r, b) inside the repaint rectangle.
void FillPiece(int l, int t, int r, int b, uint8_t value, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  // The piece starts as the whole repaint rectangle and is cut down to its overlap with the wanted
  // area; without an overlap nothing is drawn. Both corners are inclusive, so l + 3 to l + 3 is a
  // column one pixel wide.
  CScreenRect piece{left, top, right, bottom};
  if (ClipRect(S(l), S(t), S(r), S(b), &piece)) LcdFillRect(piece.left, piece.top, piece.right, piece.bottom, value);
}

}  // namespace

// --- The header ---

CGreyMenuList::CGreyMenuList(bool typed)
    : CFrameWidget(nullptr, 0, 0, CGreyMenuScreen::kWidth, CGreyMenuScreen::kHeaderHeight), m_typed(typed ? 1 : 0) {}

void CGreyMenuList::Draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  const int l = GetLeft();
  const int r = GetRight();
  const int t = GetTop();
  FillPiece(l, t, r, t + 24, kWhite, left, top, right, bottom);
  FillPiece(l, t + 25, r, t + 36, GetColor(0), left, top, right, bottom);
  // The edges are painted over the fill above, so they must come after it. Without the outline the
  // header is just the white strip and the plain band.
  if (!m_outlined) return;
  const bool typed = m_typed != 0;
  FillPiece(l + 3, t + 25, l + 3, t + (typed ? 36 : 41), GetColor(1), left, top, right, bottom);
  // The three columns left of the edge are white for four rows and take colour 2 from row 29 on,
  // which makes the edge look as if it cast a shadow.
  FillPiece(l, t + 25, l + 2, t + 28, kWhite, left, top, right, bottom);
  FillPiece(l, t + 29, l + 2, t + (typed ? 36 : 42), GetColor(2), left, top, right, bottom);
  FillPiece(r, t + 25, r, t + (typed ? 36 : 67), GetColor(1), left, top, right, bottom);
  FillPiece(l + 4, t + 25, r - 1, t + 25, GetColor(1), left, top, right, bottom);
}

void CGreyMenuList::SetOutlined(bool outlined) {
  const uint8_t flag = outlined ? 1 : 0;
  if (flag == m_outlined) return;
  m_outlined = flag;
  Invalidate();
}

// --- Construction ---

CGreyMenuScreen::CGreyMenuScreen(CWidget* root, int type, bool showCurrent, bool persistent)
    : m_root(root),
      m_type(type),
      m_showCurrent(showCurrent ? 1 : 0),
      m_persistent(persistent ? 1 : 0),
      m_x(S(type == 1 ? 146 : type == 2 ? 0 : 73)),
      m_alignment(type == 1 ? 2 : type == 2 ? 0 : 1),
      m_offset(S(type == 1 ? -5 : type == 2 ? 5 : 0)) {
  m_header = new CGreyMenuList(type != 0);
  m_header->SetColors(kLight, kBlack, kDark, kWhite);
  m_header->SetOwner(this);
  m_header->SetEnabled(true);
  // The box's own touches go to the System.
  m_box = new CFramedBox(nullptr, 0, 0, kWidth, kBoxHeight, type != 0);
  m_box->SetColors(kLight, kBlack, kDark, kWhite);
  m_box->SetEnabled(true);
  const char* const names[4] = {"Up0", "Up1", "Down0", "Down1"};
  for (int i = 0; i < 4; ++i) m_arrowImages[i] = new CBitmap(names[i]);
  for (int arrow = 0; arrow < 2; ++arrow) {
    CBitmap* released = m_arrowImages[arrow * 2];
    auto* button = new CStateButton(nullptr, 0, 0, released->GetWidth(), released->GetHeight(), false);
    button->SetImage(0, released);
    button->SetImage(1, m_arrowImages[arrow * 2 + 1]);
    button->SetId(arrow == 0 ? kUpId : kDownId);
    button->SetOwner(this);
    button->SetEnabled(true);
    (arrow == 0 ? m_up : m_down) = button;
  }
  m_timer = new CTimer(this, 0, 0);
  m_blank = new CBitmap(1, 1, nullptr);
}

CGreyMenuScreen::~CGreyMenuScreen() {
  // Put away first by its owners, as the colour menu is (see ~CMenuScreen).
  delete m_timer;
  // Deleting widgets may make them paint, so drawing is sent to the 1 x 1 bitmap until they are
  // gone and the earlier target is put back.
  CBitmap* previous = LcdSetTarget(m_blank, 0, 0);
  // The item buttons go before m_box, because the shown ones are its children and a widget takes
  // its children with it. The arrow images follow later, once the two buttons that use them are
  // gone.
  for (CStateButton* button : m_items.Buttons()) delete button;
  delete m_header;
  delete m_box;
  delete m_up;
  delete m_down;
  LcdSetTarget(previous, 0, 0);
  for (CBitmap* image : m_arrowImages) delete image;
  LcdForgetTarget(m_blank);
  delete m_blank;
}

// --- Items ---

CStateButton* CGreyMenuScreen::MakeButton(CRtDevice* device) {
  auto* button = new CStateButton(nullptr, 0, 0, kButtonWidth, kButtonHeight, false);
  const uint8_t currentFill = m_persistent ? kBlack : kLight;
  const uint8_t currentText = m_persistent ? kWhite : (m_showCurrent ? kDark : kBlack);
  // SelectState picks the state that the font and colour calls after it apply to. State 1 is the
  // current item: white on black in a persistent menu, otherwise on light grey with dark text if
  // m_showCurrent is set and black text if not.
  for (int state = 1; state >= 0; --state) {
    button->SelectState(state);
    button->SetFont(WidgetSystem().GetFont(kItemFont));
    if (state == 1) {
      button->SetColors(0, currentFill, currentFill, currentFill, currentText);
    } else {
      button->SetColors(0, kLight, kLight, kLight, kBlack);
    }
    button->SetColors(1, kLight, kLight, kLight, kWhite);
  }
  SetButtonName(button, device);
  button->SelectState(0);
  button->SetId(device->GetRecordOffset());
  button->SetOwner(this);
  button->SetEnabled(true);
  if (device->HasSeparator()) {
    // A child of the button: it goes with it.
    auto* line = new CFrameWidget(button, 0, 0, kButtonWidth, 2);
    line->SetColors(kBlack, kBlack, kBlack, kBlack);
    line->Show(true);
  }
  return button;
}

void CGreyMenuScreen::SetButtonName(CStateButton* button, CRtDevice* device) {
  CMenuItems::SetName(button, device, m_alignment, m_offset);
}

void CGreyMenuScreen::AddDevice(CRtDevice* device, CRtDevice* following) {
  if (!device) return;
  // Taken before the insert, since afterwards the count is never 0. Only a menu that is not
  // persistent selects its first device by itself.
  const bool first = m_items.Count() == 0;
  m_items.Insert(MakeButton(device), device, following);
  m_first = 0;
  if (!m_persistent && first) SelectDevice(device);
}

void CGreyMenuScreen::RemoveDevice(CRtDevice* device) {
  const int index = m_items.IndexOfDevice(device);
  if (index < 0) return;
  CStateButton* button = m_items.Remove(index);
  // HighlightCurrent(false) writes to m_highlighted later, so the pointer must not outlive the
  // button deleted next.
  if (button == m_highlighted) m_highlighted = nullptr;
  delete button;
  m_first = 0;
  SelectDevice(m_items.GetDevice(0));
}

void CGreyMenuScreen::UpdateDeviceName(CRtDevice* device) {
  const int index = m_items.IndexOfDevice(device);
  if (index < 0) return;
  SetButtonName(m_items.GetButton(index), device);
  if (m_open && index == m_items.GetCurrent()) Reopen();
}

void CGreyMenuScreen::SelectDevice(CRtDevice* device) {
  m_items.Select(device);
  if (m_open) Reopen();
}

// Redraws the name bar by running Open again. Open returns at once while m_open is set and clears
// m_dropped, so the first is reset beforehand and the second is kept and put back; a dropped list
// stays dropped.
void CGreyMenuScreen::Reopen() {
  const uint8_t dropped = m_dropped;
  m_open = 0;
  Open();
  m_dropped = dropped;
}

// Switching on turns the current name black and remembers its button. Switching off turns that
// remembered button dark, not the current one, so the right name is restored even if the selection
// changed in between.
void CGreyMenuScreen::HighlightCurrent(bool on) {
  if (on) {
    CStateButton* button = m_items.GetCurrentButton();
    if (!button) return;
    button->SetColors(0, kLight, kLight, kLight, kBlack);
    m_highlighted = button;
  } else if (m_highlighted) {
    m_highlighted->SetColors(0, kLight, kLight, kLight, kDark);
  }
}

// --- Opening and closing ---

void CGreyMenuScreen::DrawNameBar() {
  LcdFillRect(S(m_x + 4), kBarTop, S(m_x + 89), kBarBottom, kBlack);
  CStateButton* current = m_items.GetCurrentButton();
  CTextString* text = current ? current->GetText(0) : nullptr;
  CDeviceFont* font = WidgetSystem().GetFont(kItemFont);
  if (!text || !font) return;
  int16_t w = 0;
  int16_t h = 0;
  LcdTextExtent(font->GetHandle(), *text, &w, &h);
  // Type 2 has m_x 0 and offset 5, so its name starts at 9. Type 1 has offset -5 and alignment 2,
  // so its name ends 5 pixels short of the button's right edge.
  int x = m_x + 4 + m_offset;
  if (m_alignment == 1) x += (kButtonWidth - w) / 2;
  if (m_alignment == 2) x += kButtonWidth - w;
  // The bar is 28 rows high, from 37 to 64: a text 20 rows high starts at 37 + 4 = 41.
  LcdDrawText(S(x), S(kBarTop + (28 - h) / 2), font->GetHandle(), kWhite, *text, S(m_x + 4), kBarTop, S(m_x + 89),
              kBarBottom);
}

void CGreyMenuScreen::Open() {
  if (m_open) return;
  m_open = 1;
  m_dropped = 0;
  if (m_showCurrent && m_type != 0) DrawNameBar();
}

// Hide runs first, while m_open is still set, and does nothing if the list is not dropped. The
// name bar is blacked out last.
void CGreyMenuScreen::Close() {
  if (!m_open) return;
  Hide();
  m_open = 0;
  if (m_type != 0) LcdFillRect(S(m_x + 4), kBarTop, S(m_x + 89), kBarBottom, kBlack);
}

void CGreyMenuScreen::Touch() {
  if (m_dropped) {
    Hide();
  } else {
    Show();
  }
}

// Takes only key codes 0 and 1, and only while the list is dropped; false leaves the event to the
// caller. Pressing lights the current name and releasing puts it back.
bool CGreyMenuScreen::TakeKey(CFirmwareEvent* event) {
  if (!event || event->GetKind() != BuildTraits::kKindKey || !m_dropped) return false;
  auto* key = static_cast<CKeyEvent*>(event);
  if (key->GetCode() > 1) return false;
  HighlightCurrent(key->IsPressed());
  return true;
}

void CGreyMenuScreen::Send(uint32_t value) {
  if (m_listener) CFirmwareEvent::Send(new CMenuEvent(value), m_listener);
}

// Keeps what the list is about to cover, for Hide to put back. The target is shifted by -m_x, so
// screen column m_x becomes column 0 of the bitmap, while the rows 25 to 295 keep their numbers.
void CGreyMenuScreen::SaveBackground() {
  CBitmap* background = MenuBackground();
  CBitmap* screen = GetScreenBitmap();
  if (!background || !screen) return;
  CBitmap* previous = LcdSetTarget(background, S(-m_x), 0);
  LcdBlit(m_x, 25, screen, m_x, 25, S(m_x + kWidth - 1), 295);
  LcdSetTarget(previous, 0, 0);
}

// --- Dropping down and pulling up ---

void CGreyMenuScreen::Show() {
  // Needs Open first, and a second call does nothing. The listener gets 0 at the start and 1 just
  // before the background is saved; the copy must be made before the header and the box appear, or
  // Hide would bring them back.
  if (!m_open || m_dropped) return;
  m_dropped = 1;
  Send(0);
  m_box->SetFramed(false);
  m_box->SetParent(m_root, true);
  m_box->MoveTo(m_x, -160);
  m_header->SetOutlined(false);
  m_header->SetParent(m_root, true);
  m_header->MoveTo(m_x, 0);
  Send(1);
  SaveBackground();
  m_header->Show(true);
  const int n = ShownCount();
  // The buttons fill the last n slots of the box. With n one less than kRows the loop starts at
  // slot 1, and the index takes the same 1 off again, so that slot holds item m_first.
  for (int i = kRows - n; i < kRows; ++i) {
    CStateButton* button = m_items.GetButton(m_first + i - (kRows - n));
    button->SetParent(m_box, true);
    button->MoveTo(4, S(i * kRowPitch + 9));
  }
  // Each row more lowers the box by one pitch and starts the buttons one slot higher inside it, so
  // the first name stays on the same screen row for every n.
  m_box->MoveTo(m_x, S(n * kRowPitch - 148));
  // The box grows downward on the screen, two rows at a time.
  m_box->Draw(m_x, kListTop, S(m_x + kWidth - 1), 76);
  // Each pass fills two rows but moves on by one: k 0 paints rows 77 and 78, right below the strip
  // up to 76 drawn above.
  for (int k = 0; k < n * kRowPitch - 3; ++k) {
    LcdFillRect(m_x, S(77 + k), S(m_x + kWidth - 1), S(78 + k), m_box->GetColor(0));
  }
  m_header->SetOutlined(true);
  m_box->SetFramed(true);
  m_box->Show(true);
  for (int i = 0; i < n; ++i) m_items.GetButton(m_first + i)->Show(true);
  UpdateArrows(true);
}

// Undoes Show in reverse: the arrows go first, which also ends their repeats, then the saved
// background returns row by row from the bottom, and the widgets are detached. The listener gets 2
// last, when the list is fully put away.
void CGreyMenuScreen::Hide() {
  if (!m_dropped) return;
  m_dropped = 0;
  UpdateArrows(false);
  const int n = ShownCount();
  m_header->SetOutlined(false);
  m_box->SetFramed(false);
  CBitmap* background = MenuBackground();
  const int16_t right = S(kWidth - 1);
  if (background) {
    for (int y = n * kRowPitch + 79; y >= kListTop; --y) LcdBlit(m_x, S(y), background, 0, S(y), right, S(y));
  }
  // A typed header paints no lower than row 36, so whitening 25 to 36 clears it and leaves the
  // name bar at 37 alone. The other header draws its right edge down to row 67, so rows 25 to 67
  // are restored.
  if (m_type != 0) {
    LcdFillRect(m_x, 25, S(m_x + kWidth - 1), 36, kWhite);
  } else if (background) {
    LcdBlit(m_x, 25, background, 0, 25, right, 67);
  }
  // The screen is already right, so any painting that detaching causes goes to the blank bitmap.
  CBitmap* previous = LcdSetTarget(m_blank, 0, 0);
  m_header->SetParent(nullptr, false);
  m_box->SetParent(nullptr, false);
  for (int i = 0; i < n; ++i) m_items.GetButton(m_first + i)->SetParent(nullptr, false);
  LcdSetTarget(previous, 0, 0);
  if (m_showCurrent) {
    // The first call makes the current button the highlighted one and the second gives it the dark
    // text, so the next drop shows it marked.
    HighlightCurrent(true);
    HighlightCurrent(false);
  }
  Send(2);
}

// Taking an arrow away also clears its repeat flag. HandleEvent relies on this to stop repeating
// when a scroll reaches the end of the list.
void CGreyMenuScreen::PlaceArrow(CStateButton* arrow, bool show, int16_t y) {
  if (show) {
    arrow->SetParent(m_root, true);
    arrow->MoveTo(S(m_type == 1 ? 194 : 4), y);
    arrow->Show(true);
    return;
  }
  if (arrow == m_up) m_upRepeat = 0;
  if (arrow == m_down) m_downRepeat = 0;
  arrow->SetParent(nullptr, false);
}

void CGreyMenuScreen::UpdateArrows(bool show) {
  PlaceArrow(m_up, show && m_first > 0, 0);
  PlaceArrow(m_down, show && m_first + kRows < m_items.Count(), 296);
}

// --- Scrolling ---

void CGreyMenuScreen::ScrollUp(int rows) {
  if (!m_open || !m_dropped) return;
  // Limits the move to the items above the first shown one: rows 5 with m_first 2 gives 2, and at
  // the top 0 ends the call.
  const int d = rows < m_first ? rows : m_first;
  if (d < 1) return;
  CBitmap* scratch = MenuScratch();
  CBitmap* screen = GetScreenBitmap();
  const int16_t w = S(m_x + 4);
  const int h = d * kRowPitch;
  // The new rows above the old ones, composed in the scratch bitmap (screen (W, 68) is its (0, 0)).
  CBitmap* previous = scratch ? LcdSetTarget(scratch, S(-w), S(-kListTop)) : nullptr;
  if (scratch && screen) {
    LcdFillRect(w, kListTop, S(w + scratch->GetWidth() - 1), S(kListTop + scratch->GetHeight() - 1), kWhite);
    LcdFillRect(w, kListTop, S(w + 85), S(kListTop + h + 7), m_box->GetColor(0));
    LcdBlit(w, S(kListTop + h), screen, w, kListTop, S(w + 85), S(kListTop + kListRows - 1));
  }
  const int old = m_first;
  // With the scratch bitmap as target, showing these buttons paints them there and not on the
  // screen. Their places in the box are already the final ones.
  for (int k = 0; k < d; ++k) {
    CStateButton* button = m_items.GetButton(old - d + k);
    button->SetParent(m_box, true);
    button->MoveTo(4, S(k * kRowPitch + 9));
    button->Show(true);
  }
  if (scratch) {
    LcdSetTarget(previous, 0, 0);
    // Each pass copies 224 rows from a little higher in the scratch bitmap, so the old names slide
    // down. The loop stops short of h, and the copy after it ends exactly at row 0 whatever kSlide
    // is.
    for (int s = kSlide; s < h; s += kSlide) LcdBlit(w, kListTop, scratch, 0, S(h - s), 85, S(h - s + kListRows - 1));
    LcdBlit(w, kListTop, scratch, 0, 0, 85, S(kListRows - 1));
  }
  m_first = old - d;
  // The slide has left the finished picture on the screen, so the old buttons are moved or
  // detached with drawing sent to the blank bitmap. The last d of them leave the box.
  previous = LcdSetTarget(m_blank, 0, 0);
  for (int k = 0; k < kRows; ++k) {
    CStateButton* button = m_items.GetButton(old + k);
    if (!button) break;
    if (k < kRows - d) {
      button->MoveTo(4, S((k + d) * kRowPitch + 9));
    } else {
      button->SetParent(nullptr, false);
    }
  }
  LcdSetTarget(previous, 0, 0);
  UpdateArrows(true);
  if (m_persistent && m_items.GetCurrentDevice() && m_listener) Send(m_items.GetCurrentDevice()->GetRecordOffset());
}

void CGreyMenuScreen::ScrollDown(int rows) {
  if (!m_open || !m_dropped) return;
  // Items still below the last shown row. It is negative when the list is shorter than kRows, and
  // the check on d then ends the call.
  const int room = m_items.Count() - m_first - kRows;
  const int d = rows < room ? rows : room;
  if (d < 1) return;
  CBitmap* scratch = MenuScratch();
  CBitmap* screen = GetScreenBitmap();
  const int16_t w = S(m_x + 4);
  const int h = d * kRowPitch;
  // The old rows on top, the new ones below them (screen (W, 68) is the scratch bitmap's (0, H)).
  // For six rows the fill reaches past the scratch bitmap's 448 rows: drawing clips to its target.
  const int16_t top = S(kListTop - h);
  CBitmap* previous = scratch ? LcdSetTarget(scratch, S(-w), S(h - kListTop)) : nullptr;
  if (scratch && screen) {
    LcdFillRect(w, top, S(w + scratch->GetWidth() - 1), S(top + scratch->GetHeight() - 1), kWhite);
    LcdFillRect(w, kListTop, S(w + 85), S(kListTop + h + kListRows - 1), m_box->GetColor(0));
    LcdBlit(w, top, screen, w, kListTop, S(w + 85), S(kListTop + kListRows - 1));
  }
  const int old = m_first;
  for (int k = 0; k < d; ++k) {
    CStateButton* button = m_items.GetButton(old + kRows + k);
    button->SetParent(m_box, true);
    // 225 is the 9 rows of inset plus a full list of kRows pitches, so less h the new buttons get
    // their final slots at the end of the box. The target's shift adds h back, which puts them
    // below the copied old rows.
    button->MoveTo(4, S(k * kRowPitch - h + 225));
    button->Show(true);
  }
  if (scratch) {
    LcdSetTarget(previous, 0, 0);
    // The window moves down the scratch bitmap, the opposite way to ScrollUp, and the copy after
    // the loop settles it at row h.
    for (int s = kSlide; s < h; s += kSlide) LcdBlit(w, kListTop, scratch, 0, S(s), 85, S(s + kListRows - 1));
    LcdBlit(w, kListTop, scratch, 0, S(h), 85, S(h + kListRows - 1));
  }
  m_first = old + d;
  previous = LcdSetTarget(m_blank, 0, 0);
  for (int k = 0; k < kRows; ++k) {
    CStateButton* button = m_items.GetButton(old + k);
    if (k < d) {
      button->SetParent(nullptr, false);
    } else {
      button->MoveTo(4, S((k - d) * kRowPitch + 9));
    }
  }
  LcdSetTarget(previous, 0, 0);
  UpdateArrows(true);
  if (m_persistent && m_items.GetCurrentDevice() && m_listener) Send(m_items.GetCurrentDevice()->GetRecordOffset());
}

// --- Moving (MOVE mode) ---

bool CGreyMenuScreen::CanMoveUp() {
  CStateButton* button = m_items.GetCurrentButton();
  // Having m_box as parent means the current row is on show, which Exchange needs because it
  // trades the places of two buttons in the box.
  return m_persistent && button && button->GetParent() == m_box && m_items.GetCurrent() > 0;
}

bool CGreyMenuScreen::CanMoveDown() {
  CStateButton* button = m_items.GetCurrentButton();
  return m_persistent && button && button->GetParent() == m_box && m_items.GetCurrent() + 1 < m_items.Count();
}

void CGreyMenuScreen::Exchange(int upper) {
  CStateButton* a = m_items.GetButton(upper);
  CStateButton* b = m_items.GetButton(upper + 1);
  // Both places are read before either button moves, since the first MoveTo would overwrite one of
  // them.
  const int16_t ay = a->GetY();
  const int16_t by = b->GetY();
  m_items.SwapWithNext(upper);
  a->MoveTo(4, by);
  b->MoveTo(4, ay);
}

void CGreyMenuScreen::MoveUp() {
  if (!CanMoveUp()) return;
  // When the current row is the top one shown, its upper neighbour is not in the box yet;
  // scrolling by one gives it a place to exchange.
  if (m_items.GetCurrent() == m_first) ScrollUp(1);
  Exchange(m_items.GetCurrent() - 1);
}

void CGreyMenuScreen::MoveDown() {
  if (!CanMoveDown()) return;
  // The same for the last slot: CanMoveDown has made sure that an item follows, so the scroll has
  // a row to bring in.
  if (m_items.GetCurrent() - m_first == kRows - 1) ScrollDown(1);
  Exchange(m_items.GetCurrent());
}

// --- Events ---

bool CGreyMenuScreen::HandleEvent(CFirmwareEvent* event) {
  if (!event) return false;
  const uint8_t kind = event->GetKind();
  if (kind == BuildTraits::kKindButton) {
    auto* buttonEvent = static_cast<CButtonEvent*>(event);
    CWidget* sender = buttonEvent->GetSender();
    // Value 0 ends a press. Both repeats are cleared whichever button sent it.
    if (buttonEvent->GetValue() == 0) {
      m_upRepeat = m_downRepeat = 0;
      m_timer->Start(0);
      return true;
    }
    WidgetSystem().PlayTouchSound();
    const int index = m_items.IndexOfButton(sender);
    if (index >= 0) {
      CRtDevice* device = m_items.GetDevice(index);
      SelectDevice(device);
      if (!m_persistent) Hide();
      // The listener may delete this menu: nothing touches it after the send.
      Send(device->GetRecordOffset());
      return true;
    }
    if (sender == m_down) {
      // The flag is set before the scroll, because reaching the end takes the arrow away and
      // clears it. Set afterwards, it would keep the timer running for an arrow that is gone.
      m_downRepeat = 1;
      ScrollDown(kRows);
    } else if (sender == m_up) {
      m_upRepeat = 1;
      ScrollUp(kRows);
    }
    m_timer->Start(m_upRepeat || m_downRepeat ? kRepeatMs : 0);
    return true;
  }
  if (kind == BuildTraits::kKindWidgetPen) {
    auto* pen = static_cast<CWidgetPenEvent*>(event);
    CWidget* sender = pen->GetSender();
    // The sender's own position is added: a pen at (3, 5) on a sender at (4, 45) is passed on as
    // (7, 50). The event counts as handled even without a listener.
    if (m_listener && sender) {
      CFirmwareEvent::Send(
          new CWidgetPenEvent(S(pen->GetX() + sender->GetX()), S(pen->GetY() + sender->GetY()), pen->GetState(), sender),
          m_listener);
    }
    return true;
  }
  if (kind == BuildTraits::kKindTimer) {
    if (m_upRepeat) {
      ScrollUp(kRows);
    } else if (m_downRepeat) {
      ScrollDown(kRows);
    }
    // Checked after scrolling, so the tick that reaches the end of the list also stops the timer.
    if (!m_upRepeat && !m_downRepeat) m_timer->Start(0);
    return true;
  }
  return false;
}

}  // namespace kestro::firmware
