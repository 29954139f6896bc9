#include "kestro/panel/sheets/test_ir_button.h"

#include "kestro/panel/sheets/action_list_box.h"
#include "kestro/panel/sheets/sheet_host.h"

namespace kestro::panel {

CTestIRButton::CTestIRButton(wxWindow* parent, int id) : wxButton(parent, id, "Test IR") {
  Bind(wxEVT_LEFT_DOWN, &CTestIRButton::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CTestIRButton::OnLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CTestIRButton::OnCaptureLost, this);
}

CDovAction* CTestIRButton::SelectedAction() const {
  const ActionListModel* model = list_ ? list_->Model() : nullptr;
  return model ? model->SelectedAction() : nullptr;
}

void CTestIRButton::Press() {
  if (pressed_) return;
  pressed_ = true;
  if (Sheets().testIRPress) Sheets().testIRPress(this, SelectedAction());
}

void CTestIRButton::Release() {
  if (!pressed_) return;
  pressed_ = false;
  if (Sheets().testIRRelease) Sheets().testIRRelease();
}

void CTestIRButton::OnLeftDown(wxMouseEvent& event) {
  if (!HasCapture()) CaptureMouse();
  Press();
  event.Skip();
}

void CTestIRButton::OnLeftUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  Release();
  event.Skip();
}

void CTestIRButton::OnCaptureLost(wxMouseCaptureLostEvent&) { Release(); }

}  // namespace kestro::panel
