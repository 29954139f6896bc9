#include "kestro/panel/sheets/test_ir_button.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include "kestro/panel/sheets/action_list_box.h"
#include "kestro/panel/sheets/sheet_host.h"

namespace kestro::panel {

// ---- CHeldSendButton ----

CHeldSendButton::CHeldSendButton(wxWindow* parent, wxWindowID id, const wxString& label)
    : wxButton(parent, id, label), top_(wxGetTopLevelParent(parent)) {
  // The toolkit's own press handling draws the button pressed and holds the pointer until the
  // release, which comes back here wherever the pointer went meanwhile.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    event.Skip();
    if (!IsEnabled()) return;
    PressButton();
    byMouse_ = true;
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    event.Skip();
    ReleaseButton();
  });
  // The keyboard moved on (Tab, a mnemonic, a box that opened): the pointer's press no longer
  // belongs to the button.
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    EndHold(End::kInterrupted);
  });
  Bind(wxEVT_IDLE, &CHeldSendButton::OnIdle, this);
  // The dialog ends (hidden by its close), or another window takes the input, while the button is
  // held.
  if (top_) {
    top_->Bind(wxEVT_SHOW, &CHeldSendButton::OnTopShown, this);
    top_->Bind(wxEVT_ACTIVATE, &CHeldSendButton::OnTopActivated, this);
  }
}

CHeldSendButton::~CHeldSendButton() {
  if (top_) {
    top_->Unbind(wxEVT_SHOW, &CHeldSendButton::OnTopShown, this);
    top_->Unbind(wxEVT_ACTIVATE, &CHeldSendButton::OnTopActivated, this);
  }
}

void CHeldSendButton::OnTopShown(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown()) EndHold(End::kInterrupted);
}

void CHeldSendButton::OnTopActivated(wxActivateEvent& event) {
  event.Skip();
  if (!event.GetActive()) EndHold(End::kInterrupted);
}

void CHeldSendButton::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (!held_) return;
  // A page of a notebook changed under the held button hides it without a show event.
  if (!IsShownOnScreen()) {
    EndHold(End::kInterrupted);
    return;
  }
  // The release reached another window (or none): the mouse says so.
  if (byMouse_ && !wxGetMouseState().LeftIsDown()) EndHold(End::kReleased);
}

void CHeldSendButton::PressButton() {
  held_ = true;
  if (startPending_) return;
  startPending_ = true;
  CallAfter(&CHeldSendButton::RunStart);
}

void CHeldSendButton::ReleaseButton() { EndHold(End::kReleased); }

void CHeldSendButton::RunStart() {
  if (!startPending_) return;
  startPending_ = false;
  StartSend();
  // Released before the send could start: it stops at once.
  if (!held_) StopSend();
}

void CHeldSendButton::EndHold(End how) {
  if (!held_) return;
  held_ = false;
  byMouse_ = false;
  if (startPending_) {
    // A release lets the pending send start and stop; the dialog's end drops it.
    if (how == End::kInterrupted) startPending_ = false;
    return;
  }
  StopSend();
}

// ---- CTestIRButton ----

CTestIRButton::CTestIRButton(wxWindow* parent, int id) : CHeldSendButton(parent, id, "Test IR") {}

CTestIRButton::~CTestIRButton() { EndHoldAtTheEnd(); }

CDovAction* CTestIRButton::SelectedAction() const {
  const ActionListModel* model = list_ ? list_->Model() : nullptr;
  return model ? model->SelectedAction() : nullptr;
}

void CTestIRButton::StartSend() {
  if (Sheets().testIRPress) Sheets().testIRPress(this, SelectedAction());
}

void CTestIRButton::StopSend() {
  if (Sheets().testIRRelease) Sheets().testIRRelease();
}

}  // namespace kestro::panel
