/*
 * Turns an existing control into a link by binding its left-button release to a browser launch; a
 * visited flag then picks the text colour.
 */
#include <wx/wx.h>

#include "static_link.h"

#include <wx/generic/stattextg.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace kestro::downloader {

const wxColour CStaticLink::kUnvisited(0x00, 0x00, 0xFF);
const wxColour CStaticLink::kVisited(0x80, 0x00, 0x80);

CStaticLink::CStaticLink(wxWindow* control, const wxString& target)
    : control_(control),
      target_(target),
      is_text_(dynamic_cast<wxGenericStaticText*>(control) != nullptr ||
               dynamic_cast<wxStaticText*>(control) != nullptr) {
  control_->SetCursor(wxCursor(wxCURSOR_HAND));
  control_->Bind(wxEVT_LEFT_UP, &CStaticLink::OnClicked, this);
  if (is_text_) {
    wxFont font = control_->GetFont();
    font.SetUnderlined(true);
    control_->SetFont(font);
  }
  UpdateLook();
}

void CStaticLink::UpdateLook() {
  // A picture has no text to colour, so a visit changes only its flag.
  if (!is_text_) return;
  control_->SetForegroundColour(visited_ ? kVisited : kUnvisited);
  control_->Refresh();
}

void CStaticLink::OnClicked(wxMouseEvent& event) {
  event.Skip();
  // Chosen at each click, so a later SetTarget or label change counts; with both empty the click
  // just beeps.
  const wxString target = target_.empty() ? control_->GetLabel() : target_;
  if (target.empty() || !wxLaunchDefaultBrowser(target)) {
    wxBell();
    return;
  }
  // Reached only after a successful launch: a failed one leaves the colour unchanged.
  visited_ = true;
  UpdateLook();
}

}  // namespace kestro::downloader
