#pragma once
// A handler of message-box answers for the controller tests of both builds.

#include <functional>
#include <vector>

#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/events.h"

namespace kestro::test {

// Records the answers of the boxes it handles; the hook runs inside the answer.
class AnswerRecorder : public firmware::CEventHandler {
 public:
  bool HandleEvent(firmware::CFirmwareEvent* event) override {
    if (event->GetKind() != firmware::BuildTraits::kKindAnswer) return false;
    answers.push_back(static_cast<firmware::CAnswerEvent*>(event)->GetAnswer());
    if (hook) hook();
    return true;
  }
  std::vector<int> answers;
  std::function<void()> hook;
};

}  // namespace kestro::test
