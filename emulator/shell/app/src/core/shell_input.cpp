/*
 * Turns pointer, keyboard and dialog events into pen touches, key presses and window moves for the
 * sink. The pointer holds at most one key, while pressed_ marks keys held down by whatever source.
 * RoutePointer follows a press as it moves, and EndPointer finishes one that was cut short.
 */
#include "kestro/emushell/shell_input.h"

#include <algorithm>

namespace kestro::emushell {

void ShellInput::ReleasePointerKey() {
  if (pointerKey_ < 0) return;
  const int key = pointerKey_;
  pressed_[key] = false;
  sink_.RepaintKey(key, false);
  sink_.HardKey(key, false);
  pointerKey_ = -1;
}

void ShellInput::RoutePointer(int x, int y, bool down, bool move, bool skinMode) {
  if (!skinMode) {
    penDown_ = down;
    penX_ = x;
    penY_ = y;
    sink_.Touch(x, y, down);
    return;
  }
  const int lcdLeft = layout_->lcdLeft, lcdTop = layout_->lcdTop;
  if (InLcd(*layout_, x, y)) {
    ReleasePointerKey();
    penDown_ = down;
    penX_ = x - lcdLeft;
    penY_ = y - lcdTop;
    sink_.Touch(penX_, penY_, down);
    return;
  }
  // The pointer left the LCD (or was let go outside it) while touching: the pen lifts where it
  // left, as it would from the device's screen.
  if (penDown_) {
    penDown_ = false;
    sink_.Touch(std::clamp(x - lcdLeft, 0, kLcdWidth - 1), std::clamp(y - lcdTop, 0, kLcdHeight - 1), false);
  }
  int key = -1;
  if (down) {
    key = HardKeyAt(*layout_, x, y);
    // Only a fresh press on the background starts a drag; sliding off a key does not.
    if (!move && key < 0) {
      dragging_ = true;
      dragX_ = x;
      dragY_ = y;
    }
  } else {
    dragging_ = false;
  }
  if (move && dragging_) {
    // The grab point stays fixed: coordinates are relative to the window, so moving it brings that
    // point back under the pointer.
    sink_.MoveWindowBy(x - dragX_, y - dragY_);
    return;
  }
  // Sliding between keys releases the old one before pressing the new; staying on one sends
  // nothing.
  if (key != pointerKey_) {
    ReleasePointerKey();
    if (key >= 0) {
      pressed_[key] = true;
      sink_.RepaintKey(key, false);
      sink_.HardKey(key, true);
      pointerKey_ = key;
    }
    sink_.UpdateWindow();
  }
}

void ShellInput::EndPointer() {
  if (penDown_) {
    penDown_ = false;
    sink_.Touch(penX_, penY_, false);
  }
  dragging_ = false;
  if (pointerKey_ >= 0) {
    ReleasePointerKey();
    sink_.UpdateWindow();
  }
}

void ShellInput::SetKeyState(int index, bool down) {
  // Repeated downs send a single press, and the negative index of an unmapped key stops here.
  if (index < 0 || index >= static_cast<int>(layout_->keys.size()) || pressed_[index] == down) return;
  pressed_[index] = down;
  sink_.RepaintKey(index, true);
  sink_.HardKey(index, down);
}

void ShellInput::KeyboardKey(int vk, bool down) { SetKeyState(HardKeyForVirtualKey(*layout_, vk), down); }

void ShellInput::DialogButton(int index, bool down) { SetKeyState(index, down); }

}  // namespace kestro::emushell
