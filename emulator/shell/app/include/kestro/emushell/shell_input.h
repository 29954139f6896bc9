#pragma once
// Mouse, keyboard and "Hard Keys" dialog input of the emulator window, turned into touches and
// hard-key presses for the firmware: which skin key the pointer holds, which keys are drawn
// pressed, dragging the captionless window. The effects go to a sink (the window in the program,
// a recorder in tests).

#include <array>
#include <cstddef>

#include "kestro/emushell/layout.h"

namespace kestro::emushell {

class IInputSink {
 public:
  virtual ~IInputSink() = default;
  // LCD coordinates.
  virtual void Touch(int x, int y, bool down) = 0;
  virtual void HardKey(int index, bool down) = 0;
  // The key's rectangle on the skin needs repainting (lazily, or at once when `now`).
  virtual void RepaintKey(int index, bool now) = 0;
  // Moves the window by this many pixels.
  virtual void MoveWindowBy(int dx, int dy) = 0;
  // Paints what is pending.
  virtual void UpdateWindow() = 0;
};

class ShellInput {
 public:
  explicit ShellInput(IInputSink& sink, const ShellLayout& layout = ColourLayout())
      : sink_(sink), layout_(&layout) {}
  const ShellLayout& layout() const { return *layout_; }

  // The mouse at (x, y), client coordinates divided by the zoom; `down`: the left button is held
  // (a press, a move with the button held, or a release when false); `move`: a move, not a press or
  // release.
  void RoutePointer(int x, int y, bool down, bool move, bool skinMode);
  // The left button's hold ends without its release reaching the window (the window closes, or
  // another window took the mouse): a touch lifts where it last was, a skin key held by the pointer
  // comes up, a drag of the window stops.
  void EndPointer();
  // A key of the keyboard (Windows virtual-key code) went down or up: the hard key it presses, when
  // its state changes. Auto-repeated downs therefore reach the firmware once.
  void KeyboardKey(int vk, bool down);
  // A button of the "Hard Keys" dialog was pushed or let go.
  void DialogButton(int index, bool down);

  bool Pressed(int index) const {
    return index >= 0 && index < static_cast<int>(layout_->keys.size()) && pressed_[static_cast<std::size_t>(index)];
  }
  int PointerKey() const { return pointerKey_; }
  bool Dragging() const { return dragging_; }

 private:
  void SetKeyState(int index, bool down);
  void ReleasePointerKey();

  IInputSink& sink_;
  const ShellLayout* layout_;
  std::array<bool, kMaxHardKeys> pressed_{};
  int pointerKey_ = -1;
  bool dragging_ = false;
  int dragX_ = 0;
  int dragY_ = 0;
  // A touch went down on the LCD and has not been lifted.
  bool penDown_ = false;
  int penX_ = 0;
  int penY_ = 0;
};

}  // namespace kestro::emushell
