#pragma once
// The intro animation: a fixed table of 37 steps of built-in pictures and fills, drawn on a timer.
// A tap on the animated area ends it early. At its end it deletes itself and then tells its
// listener with a CSplashDoneEvent: value 1 when it ran to the end, 0 when a tap ended it. While it
// runs it holds the System's LCD time-out, and when it covers the whole screen the System passes no
// keys to the controller.

#include <cstdint>

#include "kestro/firmware/events.h"
#include "kestro/firmware/widget.h"

namespace kestro::firmware {

class CTapCatcher;
class CTimer;

// One row of the step table.
struct SplashStep {
  int16_t left, top, right, bottom;  // fill rectangle (inclusive); none when right and bottom are 0
  uint8_t colour;
  const char* image;  // built-in image name, or null
  int16_t x, y;
  uint16_t delay;  // milliseconds until the next group; 0 draws the next row at once
};

constexpr int kSplashSteps = 37;
extern const SplashStep kSplashTable[kSplashSteps];

class CSplashAnimation : public CEventHandler {
 public:
  CSplashAnimation();
  // Deletes the step timer and the tap catcher.
  ~CSplashAnimation() override;
  CSplashAnimation(const CSplashAnimation&) = delete;
  CSplashAnimation& operator=(const CSplashAnimation&) = delete;

  void SetListener(CEventHandler* handler) { m_listener = handler; }
  // Starts at the first step over the rectangle of the root, filled with the colour.
  void Start(CWidget* root, int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour);
  void StartAt(CWidget* root, int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour);
  // Step timer events and taps; always true. The animation may be gone when this returns.
  bool HandleEvent(CFirmwareEvent* event) override;

  int16_t GetNextStep() const { return m_nextStep; }
  // Animations that have started and not finished.
  static int LiveCount();
  // Deletes every running animation without telling its listener (the System's end).
  static void DeleteAll();

 private:
  // Releases the hold, lets keys through again, deletes itself and then sends the done event.
  void Finish(uint8_t value);

  CEventHandler* m_listener = nullptr;
  CTimer* m_stepTimer = nullptr;
  CTapCatcher* m_tapCatcher = nullptr;
  int16_t m_nextStep = 0;
  uint8_t m_holding = 0;
  uint8_t m_fullScreen = 0;
  CSplashAnimation* m_nextLive = nullptr;
  CSplashAnimation* m_prevLive = nullptr;
  uint8_t m_live = 0;
};

// A transparent widget over the animated area: a touch, while it is enabled, reaches its owner as
// a widget pen event (no sender, state 1, position 0, 0).
class CTapCatcher : public CWidget {
 public:
  CTapCatcher(CWidget* parent, int16_t x, int16_t y, int16_t width, int16_t height)
      : CWidget(parent, x, y, width, height) {}
  bool HandleEvent(CFirmwareEvent* event) override;
};

}  // namespace kestro::firmware
