#pragma once
// Input a test sent before it moved a held clock on (kestro/platform/held_clock.h).

namespace kestro::gui {

// A round trip to the X server brings every event it sent before (a press or key made before a test
// moved the program's clock), and those are handled now, at the time before the clock's step,
// rather than after what the step starts. Given to HeldClock::Poll as its `takeInput`.
void TakePendingInput();

}  // namespace kestro::gui
