#pragma once
// The firmware's timer: after its period a CTimer sends a CTimerEvent with its id to its owner, then
// runs again with the same period until Start(0) or its deletion. The owner may restart, stop or
// delete the timer from inside its own event. A timer that cannot get one of the host's timer slots
// does not run but stays usable: a later Start tries again.

#include <cstdint>

namespace kestro::firmware {

class CEventHandler;
struct HalTimer;

class CTimer {
 public:
  // The timer starts at once when the period is not 0. The owner is not owned.
  CTimer(CEventHandler* owner, uint32_t period, uint32_t id);
  ~CTimer();
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  // Stores the period and (re)starts the countdown with it; 0 stops the timer.
  void Start(uint32_t period);
  // The period last given (0 when stopped by Start(0)).
  uint32_t GetPeriod() const { return period_; }
  uint32_t GetId() const { return id_; }
  // Whether a countdown is pending (false while stopped or when no timer slot was free).
  bool IsRunning() const;

 private:
  HalTimer* hal_;
  uint32_t period_;
  uint32_t id_;
};

}  // namespace kestro::firmware
