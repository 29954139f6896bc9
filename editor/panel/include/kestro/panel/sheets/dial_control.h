#pragma once
// A rotary dial: a round face with a ring of hexadecimal position labels and a pointer the user
// turns with the mouse. Each change made with the mouse sends EVT_DIAL (a command event with the
// dial's id, GetInt() the new position) to the parent; SetPos sends nothing. An inactive dial shows
// a silver face and ignores the mouse.

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/event.h>

#include <string>

#include "kestro/gui/mouse_hold.h"

namespace kestro::panel {

wxDECLARE_EVENT(EVT_DIAL, wxCommandEvent);

class CDialControl : public wxControl {
 public:
  CDialControl(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(160, 145));

  void SetCaption(const wxString& caption);
  // Taken only above the minimum; the position is then clamped.
  void SetCount(int count);
  void SetPos(int position);
  int GetPos() const { return position_; }
  int GetCount() const { return count_; }
  double GetPointerAngle() const { return angle_; }
  void SetActive(bool active);
  bool IsActive() const { return active_; }
  // Drops the face and repaints.
  void Redraw(bool erase = true);
  bool Enable(bool enable = true) override;

  // The mouse as the handlers see it (client coordinates), for the handlers and for tests.
  void MouseDown(wxPoint at);
  void MouseMove(wxPoint at);
  void MouseUp(wxPoint at);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void Follow(wxPoint at);
  wxColour BackgroundColour() const;
  wxSize DoGetBestSize() const override { return wxSize(160, 145); }

  wxBitmap face_;
  double angle_ = 0.0;
  double grabTolerance_ = 360.0;
  int minimum_ = 0;
  int count_ = 16;
  int position_ = 0;
  bool dragging_ = false;
  // Taken while the pointer is dragged.
  gui::MouseHold hold_{*this, [this] { dragging_ = false; }};
  bool faceDirty_ = true;
  bool active_ = true;
  wxString caption_;
};

}  // namespace kestro::panel
