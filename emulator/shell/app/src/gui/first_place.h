#pragma once
// Keeps a top-level window of the emulator on the screen where it is first placed.

#include <wx/toplevel.h>

namespace kestro::emushell {

// The window manager places a window when it first shows, and may report that place (a move, the
// size of its frame) only after the window is mapped: every such report is looked at until the user
// first acts on the window. A place that leaves part of the window (its frame included, as far as
// the toolkit knows it) outside the work area of its display is moved inside. From the user's first
// press, key or drag on, the window stays wherever it is put.
class FirstPlaceOnScreen {
 public:
  explicit FirstPlaceOnScreen(wxTopLevelWindow& window);
  ~FirstPlaceOnScreen();
  FirstPlaceOnScreen(const FirstPlaceOnScreen&) = delete;
  FirstPlaceOnScreen& operator=(const FirstPlaceOnScreen&) = delete;

  // The user acted on the window: where it is from now on is the user's choice.
  void UserActed() { watching_ = false; }

 private:
  void OnShow(wxShowEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnSize(wxSizeEvent& event);
  void Check();

  wxTopLevelWindow& window_;
  bool watching_ = true;
  wxRect movedFrom_;  // the place last moved away from
};

}  // namespace kestro::emushell
