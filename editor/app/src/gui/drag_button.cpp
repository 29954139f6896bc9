#include "kestro/app/gui/drag_button.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/popupwin.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <map>
#include <vector>

#include "kestro/app/drag_state.h"
#include "kestro/app/gui/editor_app.h"
#include "kestro/app/gui/wx_util.h"
#include "kestro/model/dov_item.h"

namespace kestro::app {

namespace {

CanvasFactory g_canvas;
std::map<wxWindow*, IDragDropTarget*> g_targets;

// The floating picture: the element at (1, 1) inside a one-pixel frame.
class CDragWindow : public wxPopupWindow {
 public:
  CDragWindow(wxWindow* parent, CDovItem& element, int mode) : wxPopupWindow(parent, wxBORDER_NONE), mode_(mode) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const int w = element.GetWidth(), h = element.GetHeight();
    image_ = wxBitmap(w > 0 ? w : 1, h > 0 ? h : 1, 24);
    {
      wxMemoryDC dc(image_);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      PaintElement(dc, element, 0, 0);
    }
    SetClientSize(w + 2, h + 2);
    Bind(wxEVT_PAINT, &CDragWindow::OnPaint, this);
  }

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(image_, 1, 1, false);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(ToWx(DragFrameColour(mode_, CurrentDrag().dropAllowed))));
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.x, size.y);
  }
  wxBitmap image_;
  int mode_;
};

CDragWindow* g_window = nullptr;

// One drag: follows the pointer, tells the targets under it, ends on release or Esc. While it runs
// the keyboard serves the drag alone, and a window asked to close waits for its end: a command or a
// close run from inside the drag would take away the windows and the element it works on.
class DragLoop : public wxEvtHandler {
 public:
  DragLoop(wxWindow* source, int mode) : source_(source), mode_(mode), timer_(this) {}

  bool Run() {
    source_->Bind(wxEVT_MOTION, &DragLoop::OnMotion, this);
    source_->Bind(wxEVT_LEFT_UP, &DragLoop::OnLeftUp, this);
    source_->Bind(wxEVT_KEY_DOWN, &DragLoop::OnKey, this);
    Bind(wxEVT_TIMER, &DragLoop::OnTimer, this);
    // Esc reaches whichever window has the keyboard: every top-level window hooks it, and the drag
    // window takes it when the keyboard follows the pointer.
    g_window->Bind(wxEVT_KEY_DOWN, &DragLoop::OnKey, this);
    g_window->Bind(wxEVT_CHAR_HOOK, &DragLoop::OnCharHook, this);
    for (wxWindow* w : wxTopLevelWindows) {
      w->Bind(wxEVT_CHAR_HOOK, &DragLoop::OnCharHook, this);
      w->Bind(wxEVT_CLOSE_WINDOW, &DragLoop::OnCloseRequest, this);
      hooked_.push_back(w);
    }
    // The pressed button keeps the pointer with the source (the window system's implicit grab);
    // a toolkit capture on top would also hold back the keyboard, and Esc with it.
    timer_.Start(15);
    Track(wxGetMousePosition());
    if (!done_) loop_.Run();
    timer_.Stop();
    source_->SetCursor(wxNullCursor);
    source_->Unbind(wxEVT_MOTION, &DragLoop::OnMotion, this);
    source_->Unbind(wxEVT_LEFT_UP, &DragLoop::OnLeftUp, this);
    source_->Unbind(wxEVT_KEY_DOWN, &DragLoop::OnKey, this);
    for (wxWindow* w : hooked_) {
      if (!w) continue;
      w->Unbind(wxEVT_CHAR_HOOK, &DragLoop::OnCharHook, this);
      w->Unbind(wxEVT_CLOSE_WINDOW, &DragLoop::OnCloseRequest, this);
    }
    // The closes asked for during the drag are made once the drag's caller has returned.
    for (const PendingClose& c : closes_) {
      wxWeakRef<wxWindow> window = c.window;
      const bool force = c.force;
      wxTheApp->CallAfter([window, force] {
        if (window) window->Close(force);
      });
    }
    return dropped_;
  }

 private:
  static wxWindow* TargetAt(const wxPoint& screen) {
    // The registered window under the pointer (or holding the window under it).
    for (wxWindow* w = wxFindWindowAtPoint(screen); w; w = w->GetParent())
      if (g_targets.count(w)) return w;
    wxWindow* found = nullptr;
    for (const auto& entry : g_targets)
      if (entry.first->IsShownOnScreen() && entry.first->GetScreenRect().Contains(screen)) found = entry.first;
    return found;
  }

  void Track(const wxPoint& screen) {
    if (done_) return;
    DragState& state = CurrentDrag();
    if (screen.x != state.lastX || screen.y != state.lastY || !placed_) {
      state.lastX = screen.x;
      state.lastY = screen.y;
      int left = 0, top = 0;
      DragWindowPosition(screen.x, screen.y, &left, &top);
      g_window->Move(left, top);
      placed_ = true;
    }
    wxWindow* target = TargetAt(screen);
    bool allowed = false;
    if (target != target_) {
      if (target_ && g_targets.count(target_)) g_targets[target_]->OnDragLeave();
      target_ = target;
      if (target_) allowed = g_targets[target_]->OnDragEnter(target_->ScreenToClient(screen));
    } else if (target_) {
      allowed = g_targets[target_]->OnDragOver(target_->ScreenToClient(screen));
    }
    SetAllowed(allowed);
  }

  void SetAllowed(bool allowed) {
    DragState& state = CurrentDrag();
    if (!allowed_set_ || allowed != state.dropAllowed) {
      state.dropAllowed = allowed;
      allowed_set_ = true;
      g_window->Refresh();
    }
    // The cursor tells the mode while a copy is allowed.
    const CEditorApp& app = wxGetApp();
    if (allowed && mode_ == kDragCopyLook) source_->SetCursor(app.GetCursor(10));
    else if (allowed && mode_ == kDragCopyActions) source_->SetCursor(app.GetCursor(11));
    else if (allowed) source_->SetCursor(*wxSTANDARD_CURSOR);
    else source_->SetCursor(wxCursor(wxCURSOR_NO_ENTRY));
  }

  // `at`: where the pointer was when the drag ended (the release event's point, or the pointer now).
  void Finish(bool drop, const wxPoint& at) {
    if (done_) return;
    done_ = true;
    // A drop may show a message box: the pointer's look and the screen are given back first.
    timer_.Stop();
    source_->SetCursor(wxNullCursor);
    g_window->Hide();
    if (target_ && g_targets.count(target_)) {
      IDragDropTarget* t = g_targets[target_];
      if (drop && CurrentDrag().dropAllowed) dropped_ = t->OnDrop(target_->ScreenToClient(at));
      else t->OnDragLeave();
    }
    if (loop_.IsRunning()) loop_.Exit();
  }

  void OnMotion(wxMouseEvent&) { Track(wxGetMousePosition()); }
  void OnLeftUp(wxMouseEvent& e) {
    // Where the button came up, not where the pointer is by the time the release is handled.
    const wxPoint at = source_->ClientToScreen(e.GetPosition());
    Track(at);
    Finish(true, at);
  }
  void OnKey(wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) Finish(false, wxGetMousePosition());
  }
  // Esc cancels the drag; no other key reaches a window or a menu while the drag runs.
  void OnCharHook(wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) Finish(false, wxGetMousePosition());
  }
  // A close asked for while the drag runs (the window system's close, the program's Exit) cancels
  // the drag; the window closes after it.
  void OnCloseRequest(wxCloseEvent& e) {
    auto* window = dynamic_cast<wxWindow*>(e.GetEventObject());
    if (!window) {
      e.Skip();
      return;
    }
    closes_.push_back({window, !e.CanVeto()});
    if (e.CanVeto()) e.Veto();
    Finish(false, wxGetMousePosition());
  }
  void OnTimer(wxTimerEvent&) {
    // Esc and a release the window's events may miss (the keyboard focus is elsewhere).
    if (wxGetKeyState(WXK_ESCAPE)) {
      Finish(false, wxGetMousePosition());
      return;
    }
    const wxMouseState mouse = wxGetMouseState();
    if (!mouse.LeftIsDown()) {
      // The button is up already: the drop is where the pointer was last seen with it held.
      const DragState& state = CurrentDrag();
      Finish(true, wxPoint(state.lastX, state.lastY));
      return;
    }
    Track(mouse.GetPosition());
  }

  wxWindow* source_;
  int mode_;
  wxTimer timer_;
  wxGUIEventLoop loop_;
  wxWindow* target_ = nullptr;
  std::vector<wxWeakRef<wxWindow>> hooked_;
  struct PendingClose {
    wxWeakRef<wxWindow> window;
    bool force;
  };
  std::vector<PendingClose> closes_;
  bool done_ = false, dropped_ = false, placed_ = false, allowed_set_ = false;
};

}  // namespace

void SetCanvasFactory(CanvasFactory factory) { g_canvas = std::move(factory); }

void PaintElement(wxDC& dc, CDovItem& element, int x, int y) {
  if (!g_canvas) return;
  std::unique_ptr<ICanvas> canvas = g_canvas(dc);
  element.Draw(*canvas, x, y);
}

void PaintBitmap(wxDC& dc, CDovBitmap& bitmap, int x, int y) {
  if (!g_canvas) return;
  std::unique_ptr<ICanvas> canvas = g_canvas(dc);
  canvas->DrawBitmap(bitmap, x, y);
}

void RegisterDropTarget(wxWindow* window, IDragDropTarget* target) {
  if (window && target) g_targets[window] = target;
}

void RevokeDropTarget(wxWindow* window) { g_targets.erase(window); }

bool CDragButton::Run(wxWindow* source, CDovItem* element, const wxPoint& screen, const wxPoint& pressed,
                      int mode) {
  if (!source || IsDragRunning() || !CanStartDrag(element, mode)) return false;
  BeginDragState(element, screen.x, screen.y, pressed.x, pressed.y, mode);
  bool dropped = false;
  {
    wxWindow* parent = wxTheApp->GetTopWindow() ? wxTheApp->GetTopWindow() : source;
    g_window = new CDragWindow(parent, *element, mode);
    g_window->Move(screen.x - 1, screen.y - 1);
    g_window->Show();
    DragLoop loop(source, mode);
    dropped = loop.Run();
    g_window->Destroy();
    g_window = nullptr;
  }
  EndDragState();
  return dropped;
}

wxPoint CDragButton::GetDragWindowOrigin() {
  // From the record rather than the window, whose move the window system may not have made yet.
  const DragState& state = CurrentDrag();
  if (!state.running) return wxPoint(0, 0);
  int left = 0, top = 0;
  DragWindowPosition(state.lastX, state.lastY, &left, &top);
  return wxPoint(left + 1, top + 1);
}

wxWindow* CDragButton::GetDragWindow() { return g_window; }

}  // namespace kestro::app
