#include "first_place.h"

#include <wx/display.h>
#include <wx/utils.h>

#include <algorithm>

namespace kestro::emushell {

namespace {

// Where a window of `rect` goes to lie inside `area`: where it is when it does, else the nearest
// place inside; a window larger than the area keeps its top-left corner in it.
wxPoint InsideArea(const wxRect& rect, const wxRect& area) {
  return {std::max(area.x, std::min(rect.x, area.x + area.width - rect.width)),
          std::max(area.y, std::min(rect.y, area.y + area.height - rect.height))};
}

}  // namespace

FirstPlaceOnScreen::FirstPlaceOnScreen(wxTopLevelWindow& window) : window_(window) {
  window_.Bind(wxEVT_SHOW, &FirstPlaceOnScreen::OnShow, this);
  window_.Bind(wxEVT_MOVE, &FirstPlaceOnScreen::OnMove, this);
  window_.Bind(wxEVT_SIZE, &FirstPlaceOnScreen::OnSize, this);
}

FirstPlaceOnScreen::~FirstPlaceOnScreen() {
  window_.Unbind(wxEVT_SHOW, &FirstPlaceOnScreen::OnShow, this);
  window_.Unbind(wxEVT_MOVE, &FirstPlaceOnScreen::OnMove, this);
  window_.Unbind(wxEVT_SIZE, &FirstPlaceOnScreen::OnSize, this);
}

void FirstPlaceOnScreen::OnShow(wxShowEvent& event) {
  Check();
  event.Skip();
}

void FirstPlaceOnScreen::OnMove(wxMoveEvent& event) {
  Check();
  event.Skip();
}

void FirstPlaceOnScreen::OnSize(wxSizeEvent& event) {
  Check();
  event.Skip();
}

void FirstPlaceOnScreen::Check() {
  if (!watching_ || !window_.IsShown() || window_.IsIconized()) return;
  if (wxGetMouseState().ButtonIsDown(wxMOUSE_BTN_ANY)) {
    // A move with a button held is the user dragging the window by its frame.
    UserActed();
    return;
  }
  const int index = wxDisplay::GetFromWindow(&window_);
  const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  const wxRect rect = window_.GetRect();
  const wxPoint inside = InsideArea(rect, area);
  // A place the window manager keeps after being asked once is not asked about again.
  if (inside == rect.GetPosition() || rect == movedFrom_) return;
  movedFrom_ = rect;
  window_.Move(inside);
}

}  // namespace kestro::emushell
