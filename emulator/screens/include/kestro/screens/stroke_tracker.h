#pragma once
// The pen-stroke tracker of mouse mode. The System owns it for its whole life and switches it on
// and off with mouse mode; while on it runs its 25 ms timer and is the System's registered receiver,
// but it takes no event: mouse mode shows no panel and sends nothing.

#include <cstdint>

#include "kestro/runtime/system_screens.h"

namespace kestro::firmware {

class CTimer;

class CStrokeTracker : public IStrokeTracker {
 public:
  static constexpr uint32_t kTimers = 3;
  static constexpr uint32_t kStepPeriod = 25;

  CStrokeTracker();
  ~CStrokeTracker() override;

  void Enable(bool on) override;
  bool HandleEvent(CFirmwareEvent* event) override;

  bool IsOn() const { return m_on; }
  bool IsIdle() const { return m_idle; }
  CTimer* GetTimer(uint32_t id) const { return id < kTimers ? m_timers[id] : nullptr; }

 private:
  int16_t m_width;
  int16_t m_height;
  int16_t m_centreX;
  int16_t m_centreY;
  int16_t m_lastX = 999;
  int16_t m_lastY = 999;
  uint8_t m_state[5] = {};
  int16_t m_counters[2] = {};
  uint8_t m_moreState = 0;
  CTimer* m_timers[kTimers] = {};
  bool m_on = false;
  bool m_idle = true;
};

}  // namespace kestro::firmware
