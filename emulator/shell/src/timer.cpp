/*
 * Owns one HAL timer from construction to destruction and passes new periods on to it.
 */
#include "kestro/firmware/timer.h"

#include "kestro/firmware/hardware.h"

namespace kestro::firmware {

CTimer::CTimer(CEventHandler* owner, uint32_t period, uint32_t id)
    : hal_(NewHalTimer(owner, period, id)), period_(period), id_(id) {}

CTimer::~CTimer() { DeleteHalTimer(hal_); }

void CTimer::Start(uint32_t period) {
  period_ = period;
  SetHalTimerPeriod(hal_, period);
}

// Reads the state from the HAL timer; without one the answer is false.
bool CTimer::IsRunning() const { return hal_ && hal_->running; }

}  // namespace kestro::firmware
