#include "kestro/gui/mouse_hold.h"

#include <utility>

namespace kestro::gui {

MouseHold::MouseHold(wxWindow& window, std::function<void()> lost) : window_(&window), lost_(std::move(lost)) {
  window_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &MouseHold::OnLost, this);
  window_->Bind(wxEVT_DESTROY, &MouseHold::OnDestroy, this);
}

MouseHold::~MouseHold() {
  if (!window_) return;
  Release();
  window_->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &MouseHold::OnLost, this);
  window_->Unbind(wxEVT_DESTROY, &MouseHold::OnDestroy, this);
}

void MouseHold::Take() {
  if (window_ && !window_->HasCapture()) window_->CaptureMouse();
}

void MouseHold::Release() {
  if (window_ && window_->HasCapture()) window_->ReleaseMouse();
}

bool MouseHold::Held() const { return window_ && window_->HasCapture(); }

void MouseHold::OnLost(wxMouseCaptureLostEvent&) {
  if (lost_) lost_();
}

void MouseHold::OnDestroy(wxWindowDestroyEvent& event) {
  event.Skip();
  // The destroy event of a child window travels no further, but a handler may pass it on.
  if (event.GetEventObject() != window_) return;
  const bool held = window_->HasCapture();
  Release();
  window_->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &MouseHold::OnLost, this);
  window_->Unbind(wxEVT_DESTROY, &MouseHold::OnDestroy, this);
  window_ = nullptr;
  // What the capture kept (a preview, a drag) ends with it.
  if (held && lost_) lost_();
}

namespace {

bool IsWithin(const wxWindow* window, const wxWindow& top) {
  for (; window; window = window->GetParent())
    if (window == &top) return true;
  return false;
}

}  // namespace

void EndMouseCapturesWithin(wxWindow& top) {
  // A capture ended hands the mouse back to the window that held it before, which may be inside
  // `top` too.
  for (wxWindow* held = wxWindow::GetCapture(); held && IsWithin(held, top); held = wxWindow::GetCapture()) {
    held->ReleaseMouse();
    wxMouseCaptureLostEvent lost(held->GetId());
    lost.SetEventObject(held);
    held->GetEventHandler()->ProcessEvent(lost);
    if (wxWindow::GetCapture() == held) break;
  }
}

}  // namespace kestro::gui
