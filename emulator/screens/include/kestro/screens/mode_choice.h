#pragma once
// The mode menu's choice, the same in both builds: a pressed mode button plays the touch click and
// takes the selection from the current mode's button; a released one makes its widget id the mode
// and sends the owner a mode event with it.

#include <cstdint>

#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/widgets/state_button.h"
#include "kestro/firmware/widgets/widget_services.h"

namespace kestro::firmware {

// `current` is the current mode's button (null when the mode has none); `mode` takes the choice.
// Answers whether the event was used (button events only).
inline bool HandleModeChoice(CFirmwareEvent* event, CStateButton* current, int* mode, CEventHandler* owner) {
  if (!event || event->GetKind() != BuildTraits::kKindButton) return false;
  auto* buttonEvent = static_cast<CButtonEvent*>(event);
  auto* sender = static_cast<CStateButton*>(buttonEvent->GetSender());
  if (!sender) return true;
  if (buttonEvent->GetValue() != 0) {
    WidgetSystem().PlayTouchSound();
    if (sender != current) {
      if (current) current->SelectState(0);
      sender->SelectState(1);
    }
    return true;
  }
  *mode = static_cast<int>(sender->GetId());
  if (owner) CFirmwareEvent::Send(new CModeEvent(static_cast<uint32_t>(*mode)), owner);
  return true;
}

}  // namespace kestro::firmware
