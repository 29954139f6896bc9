#pragma once
// A step of showing a panel that both user-interface controllers take: a panel shown while the LCD
// is off lights it, and the LCD time-out starts afresh.

#include "kestro/firmware/hardware.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

inline void WakeDisplayForPanel(CSystem* system) {
  if (IsDisplayOn()) return;
  Display(true);
  if (system) {
    system->EnableLcdTimeout(false);
    system->EnableLcdTimeout(true);
  }
}

}  // namespace kestro::firmware
