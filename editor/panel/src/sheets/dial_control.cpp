/*
 * Draws a rotary dial and turns mouse input into an integer position. The pointer's place becomes
 * an angle, the angle a position, and a changed position is stored and then sent to the parent as
 * EVT_DIAL. position_ and angle_ have to agree, so both are set together in SetPos. Painting puts
 * a cached face bitmap under the labels, marker and pointer, which are drawn afresh; a change of
 * size, system colours or active state marks that cache stale.
 */
#include "kestro/panel/sheets/dial_control.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/bookctrl.h>
#include <wx/settings.h>

#include <algorithm>

#include <cmath>
#include <vector>

#include "kestro/panel/sheets/dial_model.h"

namespace kestro::panel {

wxDEFINE_EVENT(EVT_DIAL, wxCommandEvent);

namespace {
wxPoint ToWx(DialPoint p) { return wxPoint(p.x, p.y); }
DialPoint FromWx(wxPoint p) { return DialPoint{p.x, p.y}; }
const wxColour kRim(0x80, 0x80, 0x80);
const wxColour kSilver(0xC0, 0xC0, 0xC0);
const wxColour kCurrentLabel(0xC0, 0x00, 0x00);
}  // namespace

// The colour behind the dial: a parent's own colour, else the notebook page's (the toolkit paints
// pages in the window colour), else the parent's default.
wxColour CDialControl::BackgroundColour() const {
  // The walk starts at the parent and tests UseBgCol first, so an explicitly coloured page inside
  // a notebook wins over the window colour. It stops at the top-level window, because a dialog's
  // owner has no say in what lies behind the dial.
  for (const wxWindow* w = GetParent(); w; w = w->GetParent()) {
    if (w->UseBgCol()) return w->GetBackgroundColour();
    if (dynamic_cast<const wxBookCtrlBase*>(w)) return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    if (w->IsTopLevel()) break;
  }
  return GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
}

CDialControl::CDialControl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS) {
  // wxAutoBufferedPaintDC in OnPaint needs this style; it also stops the background being erased
  // before a paint, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  angle_ = PointerAngleForPosition(0, count_);
  Bind(wxEVT_PAINT, &CDialControl::OnPaint, this);
  Bind(wxEVT_SIZE, &CDialControl::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { MouseDown(e.GetPosition()); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (e.LeftIsDown()) MouseMove(e.GetPosition());
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { MouseUp(e.GetPosition()); });
  // The cached face contains system colours, so a change of theme has to discard it. Skip lets
  // other handlers see the event too.
  Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& e) {
    Redraw();
    e.Skip();
  });
}

void CDialControl::SetCaption(const wxString& caption) {
  caption_ = caption;
  Refresh();
}

void CDialControl::SetCount(int count) {
  if (count <= minimum_) return;
  count_ = count;
  // Setting the present position again clamps it to the new range and recomputes the angle, which
  // depends on count_ as well.
  SetPos(position_);
}

void CDialControl::SetPos(int position) {
  // Clamping comes first, since the angle is computed from the stored position. No EVT_DIAL is
  // sent here, so a caller can set the dial without being notified of its own change.
  position_ = ClampDialPosition(position, minimum_, count_);
  angle_ = PointerAngleForPosition(position_, count_);
  Refresh();
}

void CDialControl::SetActive(bool active) {
  active_ = active;
  // The outer disc is white when active and silver otherwise, and that colour is part of the
  // cached bitmap.
  faceDirty_ = true;
  Refresh();
}

void CDialControl::Redraw(bool erase) {
  face_ = wxBitmap();
  faceDirty_ = true;
  Refresh(erase);
}

bool CDialControl::Enable(bool enable) {
  const bool changed = wxControl::Enable(enable);
  // Comes after the base call, because OnPaint picks the pointer's ink from IsEnabled.
  Redraw();
  return changed;
}

void CDialControl::OnSize(wxSizeEvent& event) {
  Redraw();
  event.Skip();
}

void CDialControl::MouseDown(wxPoint at) {
  const wxSize s = GetClientSize();
  const double a = PointToAngle(DialCentre(s.x, s.y), FromWx(at));
  // A drag starts only when the press is within grabTolerance_ of the pointer's angle; the
  // distance from the centre plays no part.
  if (std::fabs(a - angle_) < grabTolerance_) {
    dragging_ = true;
    hold_.Take();
  }
  SetFocus();
}

void CDialControl::MouseMove(wxPoint at) {
  if (dragging_ && active_) Follow(at);
}

void CDialControl::MouseUp(wxPoint at) {
  dragging_ = false;
  hold_.Release();
  // Follows the release point even when no drag was begun, so a plain click on an active dial
  // moves the pointer there.
  if (active_) Follow(at);
}

void CDialControl::Follow(wxPoint at) {
  const wxSize s = GetClientSize();
  const int value = PositionForAngle(PointToAngle(DialCentre(s.x, s.y), FromWx(at)), minimum_, count_);
  // Many pointer angles give the same position; without this test a drag would send an event for
  // each small movement.
  if (value == position_) return;
  // Stored before the event goes out, so a handler that reads the dial finds the same value the
  // event carries.
  SetPos(value);
  wxCommandEvent event(EVT_DIAL, GetId());
  event.SetEventObject(this);
  event.SetInt(position_);
  if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(event);
  Refresh();
}

void CDialControl::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  const DialPoint c = DialCentre(size.x, size.y);
  const wxPoint centre = ToWx(c);

  // The face: the parent's colour as background, the face disc and the knob.
  if (faceDirty_ || !face_.IsOk() || face_.GetWidth() != size.x || face_.GetHeight() != size.y) {
    // Reached when the face is marked stale, missing or of another size than the client area. The
    // early return above keeps a zero-sized bitmap from being requested.
    face_ = wxBitmap(size.x, size.y);
    wxMemoryDC fdc(face_);
    const wxColour back = BackgroundColour();
    fdc.SetBackground(wxBrush(back));
    fdc.Clear();
    fdc.SetPen(wxPen(kRim, 2));
    fdc.SetBrush(wxBrush(active_ ? *wxWHITE : kSilver));
    fdc.DrawCircle(centre, kDialOuterRadius);
    fdc.SetBrush(wxBrush(kSilver));
    fdc.DrawCircle(centre, kDialInnerRadius);
    // The bitmap has to leave the memory DC before it is drawn through another DC.
    fdc.SelectObject(wxNullBitmap);
    faceDirty_ = false;
  }
  dc.DrawBitmap(face_, 0, 0);

  // The scale.
  wxFont bold = GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  bold.SetPointSize(std::min(bold.GetPointSize(), 7));
  dc.SetFont(bold);
  dc.SetBackgroundMode(wxTRANSPARENT);
  for (const DialLabel& l : DialLabels(c, count_)) {
    const wxString text(l.text);
    const wxSize ts = dc.GetTextExtent(text);
    dc.SetTextForeground(l.index == position_ ? kCurrentLabel : kRim);
    // Subtracting half the text extent centres the label on its point.
    dc.DrawText(text, l.at.x - ts.x / 2, l.at.y - ts.y / 2);
  }
  // The marker: a horizontal bar at the left and a vertical one down from its left end.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  // The bar is 20 wide and ends at the rim. Both rectangles share the top left corner, and left +
  // 2 is the middle of the 4 pixel vertical bar, on which the caption is centred.
  const int left = centre.x - kDialOuterRadius - 20;
  dc.DrawRectangle(left, centre.y - 2, 20, 4);
  dc.DrawRectangle(left, centre.y - 2, 4, kDialOuterRadius);
  if (!caption_.empty()) {
    dc.SetTextForeground(*wxBLACK);
    const wxSize ts = dc.GetTextExtent(caption_);
    dc.DrawText(caption_, left + 2 - ts.x / 2, centre.y - 2 + kDialOuterRadius + 1);
  }

  // The pointer.
  const wxColour ink =
      wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_BTNSHADOW);
  const int tip = kDialPointerSize / 2;
  // The opposite direction, kept within one turn: 200 gives 20, and 90 gives 270.
  const double tail = angle_ > 180 ? angle_ - 180 : angle_ + 180;
  wxPen bar(ink, 10);
  // A butt cap ends the thick bar exactly at its end point instead of letting it run on into the
  // head.
  bar.SetCap(wxCAP_BUTT);
  dc.SetPen(bar);
  dc.DrawLine(ToWx(PolarPoint(c, tail, tip)), ToWx(PolarPoint(c, angle_, tip - kDialPointerHead)));
  const DialPoint head = PolarPoint(c, angle_, tip);
  const int side = 2 * kDialPointerHead + 1;
  // Going back from the tip at 120 degrees to either side puts the base half a side behind the
  // tip. With a kDialPointerHead of 10 the side is 21 and the base lies 10.5 back, where the
  // shaft, ending 10 short of the tip, meets it.
  const wxPoint triangle[3] = {ToWx(head), ToWx(PolarPoint(head, angle_ + 120, side)),
                               ToWx(PolarPoint(head, angle_ - 120, side))};
  dc.SetPen(wxPen(ink));
  dc.SetBrush(wxBrush(ink));
  dc.DrawPolygon(3, triangle);
}

}  // namespace kestro::panel
