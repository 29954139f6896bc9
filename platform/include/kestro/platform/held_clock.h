#pragma once
// A program's clock when a test holds it. With KESTRO_TEST_CLOCK naming a file, the program's timed
// states (the emulator's firmware timers, the editor's splash screen and the start of its loading
// and saving window's job) no longer run on the wall clock: the file holds the program's time in
// milliseconds (a decimal number, 0 at the start), and the timers fall due only as a test raises
// that number, however slowly the machine runs. After
// each look at the file the program writes the time it reached to the file's name with ".now"
// added, so that the test knows a step was taken. Without the variable (every ordinary run) the
// programs keep their window timers on the wall clock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kestro::platform {

constexpr const char* kTestClockVariable = "KESTRO_TEST_CLOCK";

class HeldClock {
 public:
  // The clock the environment names, or none.
  static std::unique_ptr<HeldClock> FromEnvironment();
  explicit HeldClock(std::string path);

  // A timer `identifier` falls due `milliseconds` after the clock's present time (a timer armed again
  // starts afresh).
  void Arm(uint32_t identifier, uint32_t milliseconds);
  void Kill(uint32_t identifier);

  // Reads the file and moves the clock up to the time it holds: the timers that fall due on the way
  // are handed to `fire` one by one in the order of their due times, the clock standing at each
  // one's due time (a timer armed from `fire` counts from there and fires within the same step when
  // it falls due in it). A missing, unreadable or lower number leaves the clock where it is.
  // `takeInput`, when given, runs once the file holds a later time and before the clock moves: the
  // program handles the input (a press, a key) that reached it before the test moved the clock, so
  // that such input always counts from the time before the step.
  void Poll(const std::function<void(uint32_t)>& fire, const std::function<void()>& takeInput = nullptr);

  uint64_t now() const { return now_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  uint64_t now_ = 0;
  uint64_t reported_ = UINT64_MAX;
  std::map<uint32_t, uint64_t> due_;
};

}  // namespace kestro::platform
