#pragma once
// A text or a picture that works as a link to a web address: underlined blue text (purple once
// visited), the hand cursor over it, and a click opens the address in the user's browser. When the
// address cannot be opened the program beeps.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/window.h>

#include <string>

namespace kestro::downloader {

class CStaticLink : public wxEvtHandler {
 public:
  // Attaches to `control` (a text or a picture control) for its whole life.
  CStaticLink(wxWindow* control, const wxString& target);
  // The address opened on a click; an empty target opens the control's own text.
  void SetTarget(const wxString& target) { target_ = target; }
  bool visited() const { return visited_; }

  static const wxColour kUnvisited;
  static const wxColour kVisited;

 private:
  void OnClicked(wxMouseEvent& event);
  void UpdateLook();

  wxWindow* control_;
  wxString target_;
  bool visited_ = false;
  bool is_text_;
};

}  // namespace kestro::downloader
