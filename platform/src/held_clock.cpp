#include "kestro/platform/held_clock.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kestro/platform/atomic_file.h"

namespace kestro::platform {

namespace {

// The number the file holds; false when there is none (missing, empty, not a number yet).
bool ReadTime(const std::string& path, uint64_t* out) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (*end != '\0' && *end != '\n') return false;
  *out = value;
  return true;
}

}  // namespace

std::unique_ptr<HeldClock> HeldClock::FromEnvironment() {
  const char* path = std::getenv(kTestClockVariable);
  if (!path || !*path) return nullptr;
  return std::make_unique<HeldClock>(path);
}

HeldClock::HeldClock(std::string path) : path_(std::move(path)) {}

void HeldClock::Arm(uint32_t identifier, uint32_t milliseconds) { due_[identifier] = now_ + milliseconds; }

void HeldClock::Kill(uint32_t identifier) { due_.erase(identifier); }

void HeldClock::Poll(const std::function<void(uint32_t)>& fire, const std::function<void()>& takeInput) {
  uint64_t target = 0;
  if (ReadTime(path_, &target)) {
    // The input comes first: whatever a test did before it wrote the file happens at the old time.
    if (target > now_ && takeInput) takeInput();
    // `fire` may arm, kill or (from a modal box's own event loop) poll again: each round looks
    // at the timers afresh.
    for (;;) {
      auto next = due_.end();
      for (auto it = due_.begin(); it != due_.end(); ++it) {
        if (it->second <= target && (next == due_.end() || it->second < next->second)) next = it;
      }
      if (next == due_.end()) break;
      const uint32_t identifier = next->first;
      if (next->second > now_) now_ = next->second;
      due_.erase(next);
      fire(identifier);
    }
    if (target > now_) now_ = target;
  }
  if (now_ != reported_) {
    reported_ = now_;
    WriteFileAtomically(path_ + ".now", std::to_string(now_) + "\n");
  }
}

}  // namespace kestro::platform
