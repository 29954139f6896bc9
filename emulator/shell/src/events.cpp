/*
 * Hands one event to a handler and returns whether it was used; Send owns the event and deletes it
 * on each path, while Forward leaves it to the caller, null handler included.
 */
#include "kestro/firmware/events.h"

#include "kestro/firmware/emu_host.h"

namespace kestro::firmware {

bool CFirmwareEvent::Send(CFirmwareEvent* event, CEventHandler* handler) {
  if (!event) return false;
  if (!handler) {
    EmuTrace("\nEXCEPTION : tried to send an event of type %d to null handler", event->GetKind());
    delete event;
    return false;
  }
  bool used = handler->HandleEvent(event);
  delete event;
  return used;
}

bool CFirmwareEvent::Forward(CFirmwareEvent* event, CEventHandler* handler) {
  if (!event) return false;
  if (!handler) {
    EmuTrace("\nEXCEPTION : tried to forward an event of type %d to null handler", event->GetKind());
    return false;
  }
  return handler->HandleEvent(event);
}

}  // namespace kestro::firmware
