/*
 * Flattens firmware events into plain records, so that a test can compare them after the events
 * themselves are gone. Both handlers call Describe before their hook runs, and Kinds and TimerIds
 * later reduce the stored list to the one field a test wants. Fields that an event does not carry
 * keep their zero defaults.
 */
#include "firmware/support/recording_handler.h"

namespace kestro::test {

using namespace kestro::firmware;

RecordedEvent Describe(CFirmwareEvent* event) {
  RecordedEvent r;
  r.kind = event->GetKind();
  if (auto* pen = dynamic_cast<CPenEvent*>(event)) {
    r.x = pen->GetX();
    r.y = pen->GetY();
    r.state = pen->GetState();
    // A pen event of any other type leaves the sender null.
    if (auto* wp = dynamic_cast<CWidgetPenEvent*>(event)) r.sender = wp->GetSender();
  } else if (auto* key = dynamic_cast<CKeyEvent*>(event)) {
    r.code = key->GetCode();
    r.state = key->GetState();
  } else if (auto* timer = dynamic_cast<CTimerEvent*>(event)) {
    r.timerId = timer->GetTimerId();
  } else if (auto* learn = dynamic_cast<CLearnResultEvent*>(event)) {
    r.state = learn->GetSuccess();
  } else if (auto* button = dynamic_cast<CButtonEvent*>(event)) {
    r.state = button->GetValue();
    r.sender = button->GetSender();
  }
  return r;
}

namespace {
std::vector<uint8_t> KindsOf(const std::vector<RecordedEvent>& events) {
  std::vector<uint8_t> kinds;
  for (const RecordedEvent& e : events) kinds.push_back(e.kind);
  return kinds;
}
}  // namespace

std::vector<uint8_t> RecordingHandler::Kinds() const { return KindsOf(events); }
std::vector<uint8_t> TestSystem::Kinds() const { return KindsOf(events); }

std::vector<uint32_t> RecordingHandler::TimerIds() const {
  std::vector<uint32_t> ids;
  // Records of other kinds hold timerId 0 and would otherwise appear as timers.
  for (const RecordedEvent& e : events)
    if (e.kind == BuildTraits::kKindTimer) ids.push_back(e.timerId);
  return ids;
}

}  // namespace kestro::test
