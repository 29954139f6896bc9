#pragma once
// The mouse capture of a window that takes it while a button is held (a drag, a held press).

#include <wx/event.h>
#include <wx/window.h>

namespace kestro::gui {

// Gives the capture of `window` back when the window goes while it still holds it (its dialog or
// frame closed while the button is held: by a key, a signal, the program's end), as the toolkit
// requires of a window that goes. Call it once, where the window is made.
inline void ReleaseCaptureWhenDestroyed(wxWindow& window) {
  window.Bind(wxEVT_DESTROY, [&window](wxWindowDestroyEvent& event) {
    // A child's end comes here too.
    if (event.GetEventObject() == &window && window.HasCapture()) window.ReleaseMouse();
    event.Skip();
  });
}

}  // namespace kestro::gui
