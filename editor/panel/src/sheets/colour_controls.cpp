/*
 * Provides a popup of colour swatches, two controls that open it and a validator for one of them.
 * The popup keeps layout, highlight and choice in a model, feeds it pointer and key input, and
 * reports the model's messages to the control that opened it. The control applies the colour to
 * itself and passes the message on as an EVT_CPM event, which a dialog can handle. A popup shows
 * itself in its constructor and ends in Finish, which closes it before reporting the outcome, so
 * the control may open another one at once. Indexes are translated through the current swatch
 * palette.
 */
#include "kestro/panel/sheets/colour_controls.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "kestro/app/gui/wx_util.h"
#include "kestro/panel/sheets/page_rules.h"
#include "kestro/panel/sheets/sheet_host.h"

namespace kestro::panel {

wxDEFINE_EVENT(EVT_CPM, wxCommandEvent);

// The event carries the message code as its int and the colour as its extra long. It is processed
// before this function returns, so the control must already hold the new colour when it sends.
// Where long has 32 bits, a colour with the top bit set arrives negative, and a cast to uint32_t
// restores it.
void SendCpm(wxWindow* from, int id, int message, uint32_t colour) {
  wxCommandEvent event(EVT_CPM, id);
  event.SetEventObject(from);
  event.SetInt(message);
  event.SetExtraLong(static_cast<long>(colour));
  from->GetEventHandler()->ProcessEvent(event);
}

namespace {

wxColour Sys(wxSystemColour c) { return wxSystemSettings::GetColour(c); }

int EdgeWidth() {
  const int m = wxSystemSettings::GetMetric(wxSYS_EDGE_X);
  // GetMetric returns -1 for a metric the platform does not provide; the width must stay positive
  // because the layout is built on it.
  return m > 0 ? m : 2;
}

wxRect ToRect(const PopupRect& r) { return wxRect(r.left, r.top, r.Width(), r.Height()); }

bool ColourModel() { return Sheets().core && Sheets().core->model().IsColorModel(); }

std::vector<uint32_t> PopupPalette() {
  std::vector<uint32_t> colours = CurrentSwatchPalette().colours;
  // At most 216 swatches are offered: a palette of 256 colours loses its last 40 here, a shorter
  // one is used whole.
  if (colours.size() > 216) colours.resize(216);
  return colours;
}

// Light on the left and top, dark on the right and bottom. DrawLine leaves out its end point, so
// the last line runs one pixel further to fill the bottom right corner.
void DrawRaised(wxDC& dc, const wxRect& r, bool inner) {
  dc.SetPen(wxPen(Sys(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
  dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
  dc.SetPen(wxPen(inner ? Sys(wxSYS_COLOUR_BTNSHADOW) : Sys(wxSYS_COLOUR_3DDKSHADOW)));
  dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetRight() + 1, r.GetBottom());
}

// The same edges as DrawRaised with light and dark swapped, which makes the cell look pressed in.
void DrawSunken(wxDC& dc, const wxRect& r) {
  dc.SetPen(wxPen(Sys(wxSYS_COLOUR_BTNSHADOW)));
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
  dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
  dc.SetPen(wxPen(Sys(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
  dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetRight() + 1, r.GetBottom());
}

}  // namespace

// ---- CColorPopup ----

CColorPopup* CColorPopup::s_current = nullptr;

// Needs no delete by the caller, since Finish destroys the window. The full palette is used only
// when it is asked for and the device has a colour display. The size depends on the measured
// texts, so they are measured before the model is laid out and the window gets its place.
CColorPopup::CColorPopup(wxPoint at, uint32_t initial, wxWindow* owner, IColourPopupOwner* report,
                         const std::string& autoText, const std::string& moreText, bool full)
    : wxPopupTransientWindow(owner, wxBORDER_NONE),
      model_(PopupPalette(), ColourModel(), full && ColourModel(), autoText, moreText, initial),
      ownerWindow_(owner), report_(report), font_(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)) {
  s_current = this;
  int textW = 0, textH = 0;
  {
    wxClientDC dc(this);
    dc.SetFont(font_);
    for (const std::string& t : {model_.AutoText(), model_.MoreText()}) {
      if (t.empty()) continue;
      const wxSize s = dc.GetTextExtent(app::WxText(t));
      textW = std::max(textW, s.x);
      textH = std::max(textH, s.y);
    }
  }
  // GetFromWindow gives -1 when the window is on no display; the first display is used then.
  const wxRect screen = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(owner)))).GetGeometry();
  // GetRight and GetBottom name the last pixel inside the screen, so one is added to pass the
  // limits: a screen 1920 wide starting at 0 has 1919 as its right edge and passes 1920.
  model_.LayOut(at.x, at.y, EdgeWidth(), textW, textH, screen.GetRight() + 1, screen.GetBottom() + 1,
                owner ? owner->GetSize().y : 0);
  const PopupRect& w = model_.WindowRect();
  SetSize(w.left, w.top, w.Width(), w.Height());
  // The face fills the popup and takes the pointer and the keys: a popup window has no keyboard
  // focus of its own, a child window in it does.
  face_ = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(w.Width(), w.Height()), wxBORDER_NONE | wxWANTS_CHARS);
  // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the background from being
  // erased first, which would flicker.
  face_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  face_->Bind(wxEVT_PAINT, &CColorPopup::OnPaint, this);
  face_->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { MouseMove(e.GetPosition()); });
  face_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { LeftUp(face_->ClientToScreen(e.GetPosition())); });
  face_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    const int k = e.GetKeyCode();
    Key(k);
    // Keys that close the popup are not passed on, otherwise the same Enter or Escape could also
    // close the dialog below it.
    if (k != WXK_RETURN && k != WXK_NUMPAD_ENTER && k != WXK_SPACE && k != WXK_ESCAPE) e.Skip();
  });
  // Switching to another application cancels it.
  if (wxTheApp) wxTheApp->Bind(wxEVT_ACTIVATE_APP, &CColorPopup::OnActivateApp, this);
  // Shown as a transient popup: it holds the pointer and the keyboard until it closes, and the
  // dialog under it (often modal) gets them back then.
  Popup();
}

void CColorPopup::OnActivateApp(wxActivateEvent& event) {
  event.Skip();
  if (!event.GetActive()) Finish(CPM_CANCELLED);
}

// Being dismissed from outside counts as cancelling. If Finish has already run, its finished_
// check makes this call do nothing.
void CColorPopup::OnDismiss() { Finish(CPM_CANCELLED); }

CColorPopup::~CColorPopup() {
  // The application object outlives the popup, so the handler must be removed or a later
  // activation event would call into a deleted window.
  if (wxTheApp) wxTheApp->Unbind(wxEVT_ACTIVATE_APP, &CColorPopup::OnActivateApp, this);
  // A newer popup may have taken over s_current, so it is cleared only while it still points here.
  if (s_current == this) s_current = nullptr;
}

void CColorPopup::Deliver(const std::optional<ColourPopupModel::Message>& m) {
  if (m && report_) report_->OnPopupMessage(m->message, m->colour);
}

// Repaints just the rectangle of one cell; numbers that belong to no cell are ignored, so callers
// can pass on the model's repaint list unchecked.
void CColorPopup::RefreshCell(int cell) {
  if (cell == kCellMore) face_->RefreshRect(ToRect(model_.MoreRect()));
  else if (cell == kCellAuto) face_->RefreshRect(ToRect(model_.AutoRect()));
  else if (cell >= 0 && cell < model_.ColourCount()) face_->RefreshRect(ToRect(model_.CellRect(cell)));
}

void CColorPopup::MouseMove(wxPoint client) {
  if (finished_) return;
  const int cell = model_.HitTest(client.x, client.y);
  // In a gap between cells the last highlight stays. Leaving early when the cell is unchanged also
  // avoids sending a preview for each small movement.
  if (cell == kCellNone || cell == model_.Highlighted()) return;
  std::vector<int> repaint;
  Deliver(model_.Highlight(cell, &repaint));
  for (int c : repaint) RefreshCell(c);
  if (cell >= 0) face_->SetToolTip(app::WxText(model_.Tooltip(cell)));
}

// Takes screen coordinates because the model's window rectangle is in them, whereas MouseMove
// works relative to the face. A release outside the popup cancels.
void CColorPopup::LeftUp(wxPoint screen) {
  const PopupRect& w = model_.WindowRect();
  Finish(w.Contains(screen.x, screen.y) ? CPM_CHOSEN : CPM_CANCELLED);
}

// Arrow keys move the highlight through the model, which may yield a preview message and names the
// cells to repaint. Enter and Space choose, Escape cancels.
void CColorPopup::Key(int keyCode) {
  if (finished_) return;
  std::optional<ColourPopupModel::Key> arrow;
  switch (keyCode) {
    case WXK_DOWN: arrow = ColourPopupModel::Key::Down; break;
    case WXK_UP: arrow = ColourPopupModel::Key::Up; break;
    case WXK_LEFT: arrow = ColourPopupModel::Key::Left; break;
    case WXK_RIGHT: arrow = ColourPopupModel::Key::Right; break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE: Finish(CPM_CHOSEN); return;
    case WXK_ESCAPE: Finish(CPM_CANCELLED); return;
    default: return;
  }
  std::vector<int> repaint;
  Deliver(model_.OnArrow(*arrow, &repaint));
  for (int c : repaint) RefreshCell(c);
}

// Ends the popup exactly once. The flag is set first because closing the window can lead back here
// through OnDismiss or a change of the active application.
void CColorPopup::Finish(int message) {
  if (finished_) return;
  finished_ = true;
  // The model decides which message and colour go out, and it is asked while the window still
  // exists.
  const ColourPopupModel::Message m = message == CPM_CANCELLED ? model_.OnEscape() : model_.Finish(message);
  if (s_current == this) s_current = nullptr;
  // Gives the pointer and the keyboard back before the owner hears of it (it may open the next popup).
  Dismiss();
  Destroy();
  Deliver(m);
}

void CColorPopup::DrawCell(wxDC& dc, int cell) {
  const wxRect r = ToRect(model_.CellRect(cell));
  const bool highlighted = model_.Highlighted() == cell, chosen = model_.Chosen() == cell;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(chosen && !highlighted ? Sys(wxSYS_COLOUR_BTNHIGHLIGHT) : Sys(wxSYS_COLOUR_BTNFACE)));
  dc.DrawRectangle(r);
  // A cell that is both highlighted and chosen is drawn raised, so the highlight stays visible
  // while it passes over the chosen colour.
  if (highlighted) DrawRaised(dc, r, true);
  else if (chosen) DrawSunken(dc, r);
  const int m = model_.Margin();
  dc.SetPen(wxPen(Sys(wxSYS_COLOUR_BTNSHADOW)));
  dc.SetBrush(wxBrush(app::ToWx(model_.Colour(cell))));
  // Deflate changes the rectangle it is called on, hence the copy. With a margin of 2, a cell 18
  // pixels wide loses 3 on each side and shows a swatch of 12.
  dc.DrawRectangle(wxRect(r).Deflate(m + 1));
}

void CColorPopup::DrawBox(wxDC& dc, int cell) {
  const bool more = cell == kCellMore;
  wxRect r = ToRect(more ? model_.MoreRect() : model_.AutoRect());
  const int m = model_.Margin();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(Sys(wxSYS_COLOUR_BTNFACE)));
  // The upper 2 * m pixels of this rectangle hold a separator instead of the button. With a margin
  // of 3 and a rectangle at y 100 of height 30, the two lines are at 103 and 104, and the button
  // starts at 106 with height 24.
  if (more) {
    dc.DrawRectangle(wxRect(r.x, r.y + 2 * m, r.width, r.height - 2 * m));
    const int y = r.y + m;
    dc.SetPen(wxPen(Sys(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(r.x + 2 * m, y, r.GetRight() - 2 * m, y);
    dc.SetPen(wxPen(Sys(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(r.x + 2 * m, y + 1, r.GetRight() - 2 * m, y + 1);
    r.y += 2 * m;
    r.height -= 2 * m;
  } else {
    dc.DrawRectangle(r);
  }
  r.Deflate(1);
  const bool highlighted = model_.Highlighted() == cell, chosen = model_.Chosen() == cell;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(chosen && !highlighted ? Sys(wxSYS_COLOUR_3DLIGHT) : Sys(wxSYS_COLOUR_BTNFACE)));
  dc.DrawRectangle(r);
  if (!more) {
    dc.SetPen(wxPen(Sys(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(r).Deflate(2 * m));
  }
  if (highlighted) DrawRaised(dc, r, true);
  else if (chosen) DrawSunken(dc, r);
  dc.SetFont(font_);
  dc.SetTextForeground(Sys(wxSYS_COLOUR_BTNTEXT));
  dc.DrawLabel(app::WxText(more ? model_.MoreText() : model_.AutoText()), r, wxALIGN_CENTRE);
}

void CColorPopup::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(face_);
  dc.SetBackground(wxBrush(Sys(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  if (model_.HasAuto()) DrawBox(dc, kCellAuto);
  for (int index : model_.ShownIndices()) DrawCell(dc, index);
  if (model_.HasMore()) DrawBox(dc, kCellMore);
  // The outer frame comes last so that no cell or box paints over it.
  DrawRaised(dc, wxRect(face_->GetClientSize()), false);
}

// ---- CColorStatic ----

CColorStatic::CColorStatic(wxWindow* parent, int id, const wxString& text)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE),
      text_(app::FromWx(Sys(wxSYS_COLOUR_BTNTEXT))), back_(app::FromWx(Sys(wxSYS_COLOUR_BTNFACE))) {
  SetLabel(text);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CColorStatic::OnPaint, this);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    LeftClick(e.GetPosition());
    e.Skip();
  });
  Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) {
    RightClick(e.GetPosition());
    e.Skip();
  });
}

void CColorStatic::SetTextColour(uint32_t colour) {
  text_ = colour;
  Refresh();
}

void CColorStatic::SetBackColour(uint32_t colour) {
  back_ = colour;
  Refresh();
}

// Only colours are stored. An index is translated at the moment of the call, so after a palette
// change the same colour may give a different index.
void CColorStatic::SetTextIndex(int index) { SetTextColour(SwatchIndexToColour(CurrentSwatchPalette(), index)); }
void CColorStatic::SetBackIndex(int index) { SetBackColour(SwatchIndexToColour(CurrentSwatchPalette(), index)); }
int CColorStatic::GetTextIndex() const { return SwatchColourToIndex(CurrentSwatchPalette(), text_); }
int CColorStatic::GetBackIndex() const { return SwatchColourToIndex(CurrentSwatchPalette(), back_); }

// A left click edits the background and a right click the text colour. The target must be set
// before the popup opens, because previews and the final colour are applied to it until the popup
// closes.
void CColorStatic::LeftClick(wxPoint client) {
  if (!m_bLeftClick) return;
  m_nEditTarget = 0;
  OpenPopup(client);
}

void CColorStatic::RightClick(wxPoint client) {
  if (!m_bRightClick) return;
  m_nEditTarget = 1;
  OpenPopup(client);
}

void CColorStatic::OpenPopup(wxPoint client) {
  last_ = client;
  initial_ = Target();
  const wxPoint origin = GetScreenPosition();
  // The position is kept in last_ so that a second popup can open at the same spot. A click at (5,
  // 5) in a control at (100, 200) opens it at (115, 210).
  new CColorPopup(wxPoint(origin.x + client.x + 10, origin.y + client.y + 5), Target(), this, this, "",
                  ColourModel() ? "More..." : "", false);
}

void CColorStatic::SetTarget(uint32_t colour) {
  if (m_nEditTarget == 1) SetTextColour(colour);
  else SetBackColour(colour);
}

void CColorStatic::OnPopupMessage(int message, uint32_t colour) {
  switch (message) {
    case CPM_PREVIEW:
      SetTarget(colour);
      SendCpm(this, GetId(), CPM_PREVIEW, colour);
      break;
    case CPM_CHOSEN:
    case CPM_CANCELLED:
      // The colour is applied on cancel as well, so that the one the popup reports replaces the
      // last preview. Listeners hear that the popup has closed before they learn the outcome.
      SetTarget(colour);
      SendCpm(this, GetId(), CPM_CLOSED, colour);
      SendCpm(this, GetId(), message, colour);
      break;
    case CPM_MORE: {
      const wxPoint origin = GetScreenPosition();
      // The second popup asks for the full palette and has no box for more colours, so the user
      // cannot loop through further popups. It starts from the target's present colour.
      new CColorPopup(wxPoint(origin.x + last_.x + 10, origin.y + last_.y + 5), Target(), this, this, "", "",
                      ColourModel());
      break;
    }
    default: break;
  }
}

void CColorStatic::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(app::ToWx(back_)));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(app::ToWx(text_));
  dc.DrawLabel(GetLabel(), wxRect(GetClientSize()), wxALIGN_CENTRE);
}

// ---- CColorPicker ----

CColorPicker::CColorPicker(wxWindow* parent, int id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS),
      back_(app::FromWx(Sys(wxSYS_COLOUR_BTNFACE))), label_(app::FromWx(Sys(wxSYS_COLOUR_BTNTEXT))) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The arrow is a square of the largest of five edges and the scroll thumbs.
  const int edge = EdgeWidth();
  const int edgeY = std::max(1, wxSystemSettings::GetMetric(wxSYS_EDGE_Y));
  // The thumb metrics can be -1 where unsupported and then lose against the edges. With edges of 2
  // and thumbs of 17 the arrow is 17, which makes the minimum height 21 and the minimum width at
  // least 38.
  const int arrow = std::max({5 * edge, wxSystemSettings::GetMetric(wxSYS_HTHUMB_X), 5 * edgeY,
                              wxSystemSettings::GetMetric(wxSYS_VTHUMB_Y)});
  SetMinSize(wxSize(std::max(GetSize().x, 2 * edge + 2 * arrow), arrow + 2 * edgeY));
  Bind(wxEVT_PAINT, &CColorPicker::OnPaint, this);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Open(); });
}

// In edit mode 1 the value is the label colour, otherwise the background; the index functions go
// through the same value.
void CColorPicker::SetValue(uint32_t colour) {
  if (m_nEditMode == 1) label_ = colour;
  else back_ = colour;
  Refresh();
}

int CColorPicker::GetIndex() const { return SwatchColourToIndex(CurrentSwatchPalette(), GetValue()); }
void CColorPicker::SetIndex(int index) { SetValue(SwatchIndexToColour(CurrentSwatchPalette(), index)); }

void CColorPicker::Open() {
  // Set before the popup appears so that the button is drawn pressed; it stays so until the popup
  // reports a choice or a cancel.
  open_ = true;
  Refresh();
  const wxPoint below = ClientToScreen(wxPoint(0, GetClientSize().y));
  new CColorPopup(below, GetValue(), this, this, "", "", false);
  SendCpm(this, GetId(), CPM_OPENED, GetValue());
}

void CColorPicker::OnPopupMessage(int message, uint32_t colour) {
  if (message == CPM_CHOSEN || message == CPM_CANCELLED) {
    open_ = false;
    SetValue(colour);
    SendCpm(this, GetId(), CPM_CLOSED, colour);
    SendCpm(this, GetId(), message, colour);
  } else if (message == CPM_PREVIEW) {
    // Without tracking, the picker keeps its old colour while the highlight moves and only the
    // listeners see the preview. The final colour is applied in either case.
    if (m_bTrackSelection) SetValue(colour);
    SendCpm(this, GetId(), CPM_PREVIEW, colour);
  }
}

void CColorPicker::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(Sys(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  const int flags = (open_ ? int(wxCONTROL_PRESSED) : 0) | (IsEnabled() ? 0 : int(wxCONTROL_DISABLED));
  wxRendererNative::Get().DrawPushButton(this, dc, wxRect(size), flags);
  const int arrow = size.y;
  wxRendererNative::Get().DrawDropArrow(this, dc, wxRect(size.x - arrow, 0, arrow, size.y), flags);
  const int shift = open_ ? 1 : 0;
  // The arrow takes a square at the right edge. In a closed picker of 60 by 20 it is 20 wide and
  // the colour box is 32 by 12 at (4, 4); while open, the box moves by one pixel to follow the
  // pressed button.
  const wxRect box(4 + shift, 4 + shift, size.x - arrow - 8, size.y - 8);
  const uint32_t value = GetValue();
  // CLR_DEFAULT stands for no particular colour, so the box then shows the button face, as it does
  // when disabled.
  const bool plain = !IsEnabled() || value == CLR_DEFAULT;
  dc.SetPen(IsEnabled() ? *wxBLACK_PEN : *wxWHITE_PEN);
  dc.SetBrush(wxBrush(plain ? Sys(wxSYS_COLOUR_BTNFACE) : app::ToWx(back_)));
  dc.DrawRectangle(box);
  dc.SetTextForeground(value == CLR_DEFAULT ? *wxBLACK : app::ToWx(label_));
  dc.DrawLabel(GetLabel(), box, wxALIGN_CENTRE);
}

// True is returned even when the window is no picker, because false would make the dialog's whole
// transfer fail; nothing is copied then.
bool ColourValidator::TransferToWindow() {
  if (auto* picker = dynamic_cast<CColorPicker*>(GetWindow())) picker->SetValue(*value_);
  return true;
}

// The bound value changes only if the window is a picker.
bool ColourValidator::TransferFromWindow() {
  if (auto* picker = dynamic_cast<CColorPicker*>(GetWindow())) *value_ = picker->GetValue();
  return true;
}

}  // namespace kestro::panel
