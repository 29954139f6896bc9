#pragma once
// The mouse capture of a control, owned so that it never outlives the control's window.
//
// The toolkit keeps the windows that hold the mouse on a stack of its own; a window destroyed while
// it is on that stack stays there, and the next capture that ends (a drag anywhere in the program)
// hands the mouse back to the dead window. A control that captures the mouse does it only through a
// MouseHold of its window: the hold ends on the window's destroy event and in its own destructor
// (whichever comes first), and a capture lost to the window system ends it too, telling its owner.
// A dialog that ends while one of its controls holds the mouse ends that hold first
// (`EndMouseCapturesWithin`).

#include <wx/event.h>
#include <wx/window.h>

#include <functional>

namespace kestro::gui {

class MouseHold {
 public:
  // `lost` runs when the capture ends other than by Release (the window system took it, a dialog
  // ended it, the window went while it held the mouse): the owner forgets its press or drag there.
  explicit MouseHold(wxWindow& window, std::function<void()> lost = {});
  ~MouseHold();
  MouseHold(const MouseHold&) = delete;
  MouseHold& operator=(const MouseHold&) = delete;

  // Captures the mouse for the window unless it holds it already.
  void Take();
  // Gives the capture back when the window holds it.
  void Release();
  bool Held() const;

 private:
  void OnLost(wxMouseCaptureLostEvent& event);
  void OnDestroy(wxWindowDestroyEvent& event);

  wxWindow* window_;
  std::function<void()> lost_;
};

// Ends every mouse capture held by `top` or a window inside it, as a capture lost to the window
// system ends it (each holder hears wxEVT_MOUSE_CAPTURE_LOST). A dialog calls it before it ends.
void EndMouseCapturesWithin(wxWindow& top);

}  // namespace kestro::gui
