#pragma once
// Event handlers for firmware tests: each records what it receives (kind and the main payload
// fields) and can run a hook inside its HandleEvent. TestSystem is a System object that does the same
// (building it starts the hardware layer on the installed host).

#include <cstdint>
#include <functional>
#include <vector>

#include "kestro/firmware/events.h"
#include "kestro/firmware/system_base.h"

namespace kestro::test {

struct RecordedEvent {
  uint8_t kind = 0;
  int x = 0, y = 0;   // pen events
  int state = 0;      // key, pen and learn-result states
  int code = 0;       // key code
  uint32_t timerId = 0;
  const void* sender = nullptr;
};

RecordedEvent Describe(firmware::CFirmwareEvent* event);

class RecordingHandler : public firmware::CEventHandler {
 public:
  bool HandleEvent(firmware::CFirmwareEvent* event) override {
    events.push_back(Describe(event));
    if (hook) hook(event);
    return answer;
  }
  std::vector<uint8_t> Kinds() const;
  std::vector<uint32_t> TimerIds() const;

  std::vector<RecordedEvent> events;
  std::function<void(firmware::CFirmwareEvent*)> hook;
  bool answer = true;
};

class TestSystem : public firmware::CSystemBase {
 public:
  bool HandleEvent(firmware::CFirmwareEvent* event) override {
    events.push_back(Describe(event));
    if (hook) hook(event);
    return true;
  }
  std::vector<uint8_t> Kinds() const;

  std::vector<RecordedEvent> events;
  std::function<void(firmware::CFirmwareEvent*)> hook;
};

}  // namespace kestro::test
