// The pen-stroke tracker (see stroke_tracker.h).

#include "kestro/screens/stroke_tracker.h"

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/timer.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

// Holds the resettable state and the timers of a tracker that becomes the system's soft-key
// receiver when it is switched on. The timers are made once, numbered by their index, and live as
// long as the tracker. Enable clears the old positions, states and counters first, then starts
// timer 1 and registers.
CStrokeTracker::CStrokeTracker()
    : m_width(static_cast<int16_t>(GetScreenWidth())),
      m_height(static_cast<int16_t>(GetScreenHeight())),
      m_centreX(static_cast<int16_t>(m_width / 2)),
      m_centreY(static_cast<int16_t>(m_height / 2)) {
  for (uint32_t id = 0; id < kTimers; ++id) m_timers[id] = new CTimer(this, 0, id);
}

CStrokeTracker::~CStrokeTracker() {
  CSystem* system = CSystem::Get();
  // Steps down only while this tracker is still registered: another receiver set since then must
  // stay, and the system must not keep a pointer to a deleted object.
  if (system && system->GetSoftKeyReceiver() == this) system->SetSoftKeyReceiver(nullptr);
  for (CTimer*& timer : m_timers) {
    delete timer;
    timer = nullptr;
  }
}

void CStrokeTracker::Enable(bool on) {
  CSystem* system = CSystem::Get();
  if (on && !m_on) {
    m_lastX = 999;
    m_lastY = 999;
    for (uint8_t& state : m_state) state = 0;
    m_counters[0] = 0;
    m_counters[1] = 0;
    m_moreState = 0;
    m_timers[1]->Start(kStepPeriod);
    if (system) system->SetSoftKeyReceiver(this);
    m_on = true;
    return;
  }
  if (!m_idle) {
    m_idle = true;
    m_timers[2]->Start(0);
    KeepAwake(true);
  }
  m_timers[0]->Start(0);
  m_timers[1]->Start(0);
  if (system) system->SetSoftKeyReceiver(nullptr);
  m_on = on;
}

bool CStrokeTracker::HandleEvent(CFirmwareEvent*) { return false; }

}  // namespace kestro::firmware
