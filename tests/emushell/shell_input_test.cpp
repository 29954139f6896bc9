// Mouse, keyboard and dialog input turned into touches and hard-key presses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestro/emushell/shell_input.h"

namespace kestro::emushell {
namespace {

class Recorder : public IInputSink {
 public:
  void Touch(int x, int y, bool down) override { log.push_back("touch " + P(x, y) + (down ? " down" : " up")); }
  void HardKey(int index, bool down) override {
    log.push_back("key " + std::to_string(index) + (down ? " down" : " up"));
  }
  void RepaintKey(int index, bool now) override {
    repaints.push_back(std::to_string(index) + (now ? " now" : ""));
  }
  void MoveWindowBy(int dx, int dy) override { log.push_back("move " + P(dx, dy)); }
  void UpdateWindow() override { ++updates; }

  static std::string P(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  std::vector<std::string> log;
  std::vector<std::string> repaints;
  int updates = 0;
};

using Log = std::vector<std::string>;

TEST(EmuShellInput, SlidingFromAKeyIntoTheLcdReleasesTheKeyFirst) {
  Recorder r;
  ShellInput in(r);
  in.RoutePointer(382, 100, true, false, true);  // mute
  EXPECT_TRUE(in.Pressed(6));
  in.RoutePointer(300, 100, true, true, true);  // into the LCD
  in.RoutePointer(300, 100, false, false, true);
  EXPECT_EQ(r.log, (Log{"key 6 down", "key 6 up", "touch 216,12 down", "touch 216,12 up"}));
  EXPECT_FALSE(in.Pressed(6));
  EXPECT_EQ(in.PointerKey(), -1);
}

TEST(EmuShellInput, SlidingFromKeyToKey) {
  Recorder r;
  ShellInput in(r);
  in.RoutePointer(100, 440, true, false, true);  // most left
  in.RoutePointer(120, 445, true, true, true);   // same key: nothing new
  in.RoutePointer(150, 445, true, true, true);   // left
  in.RoutePointer(230, 445, true, true, true);   // right
  in.RoutePointer(230, 470, true, true, true);   // off every key
  in.RoutePointer(230, 470, false, false, true);
  EXPECT_EQ(r.log, (Log{"key 7 down", "key 7 up", "key 0 down", "key 0 up", "key 1 down", "key 1 up"}));
  EXPECT_EQ(r.repaints, (Log{"7", "7", "0", "0", "1", "1"}));
  EXPECT_FALSE(in.Dragging());
}

TEST(EmuShellInput, PressOutsideTheKeysDragsTheWindow) {
  Recorder r;
  ShellInput in(r);
  in.RoutePointer(50, 500, true, false, true);
  EXPECT_TRUE(in.Dragging());
  in.RoutePointer(60, 495, true, true, true);
  // While dragging, passing over a key does not press it.
  in.RoutePointer(382, 100, true, true, true);
  in.RoutePointer(382, 100, false, false, true);
  EXPECT_EQ(r.log, (Log{"move 10,-5", "move 332,-400"}));
  EXPECT_FALSE(in.Dragging());
  EXPECT_FALSE(in.Pressed(6));
}

TEST(EmuShellInput, PenLiftsWhenThePointerLeavesTheLcd) {
  Recorder r;
  ShellInput in(r);
  in.RoutePointer(100, 100, true, false, true);
  in.RoutePointer(60, 100, true, true, true);  // left of the LCD, button held
  in.RoutePointer(60, 100, false, false, true);
  EXPECT_EQ(r.log, (Log{"touch 16,12 down", "touch 0,12 up"}));
  // The next tap starts afresh.
  r.log.clear();
  in.RoutePointer(100, 400, true, false, true);
  in.RoutePointer(100, 500, false, false, true);  // let go below the LCD
  EXPECT_EQ(r.log, (Log{"touch 16,312 down", "touch 16,319 up"}));
}

TEST(EmuShellInput, WindowModeTouchesEverywhere) {
  Recorder r;
  ShellInput in(r);
  in.RoutePointer(382, 100, true, false, false);
  in.RoutePointer(10, 20, false, false, false);
  EXPECT_EQ(r.log, (Log{"touch 382,100 down", "touch 10,20 up"}));
}

// A hold that ends without its release (the window closes, another window takes the mouse): what the
// pointer held ends as a release would end it, once; nothing is held afterwards.
TEST(EmuShellInput, AHoldEndedWithoutItsReleaseLetsGoOfWhatItHeld) {
  const struct {
    const char* name;
    int x, y;
    bool skinMode;
    Log ends;
  } cases[] = {
      {"a touch on the skin's LCD", 100, 100, true, {"touch 16,12 up"}},
      {"a touch in window mode", 120, 30, false, {"touch 120,30 up"}},
      {"the skin key mute", 382, 100, true, {"key 6 up"}},
      {"a drag of the window", 50, 500, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    ShellInput in(r);
    in.RoutePointer(c.x, c.y, true, false, c.skinMode);
    r.log.clear();
    in.EndPointer();
    EXPECT_EQ(r.log, c.ends);
    EXPECT_EQ(in.PointerKey(), -1);
    EXPECT_FALSE(in.Pressed(6));
    EXPECT_FALSE(in.Dragging());
    // A second end sends nothing more.
    in.EndPointer();
    EXPECT_EQ(r.log, c.ends);
  }
}

TEST(EmuShellInput, KeyboardAndDialogPressOncePerChange) {
  Recorder r;
  ShellInput in(r);
  // Num pad 1 held with auto-repeat: one press, one release.
  in.KeyboardKey(97, true);
  in.KeyboardKey(97, true);
  in.KeyboardKey(97, true);
  in.KeyboardKey(97, false);
  // Up presses "most left" (7); Left presses nothing.
  in.KeyboardKey(38, true);
  in.KeyboardKey(37, true);
  in.KeyboardKey(38, false);
  in.DialogButton(9, true);
  in.DialogButton(9, true);
  in.DialogButton(9, false);
  EXPECT_EQ(r.log, (Log{"key 0 down", "key 0 up", "key 7 down", "key 7 up", "key 9 down", "key 9 up"}));
  // Keyboard and dialog keys are repainted at once.
  EXPECT_EQ(r.repaints, (Log{"0 now", "0 now", "7 now", "7 now", "9 now", "9 now"}));
}

}  // namespace
}  // namespace kestro::emushell
