#pragma once
// The simulated remote as an emulator program's port, for the emulator tests that watch the codes a
// program sends, and the time zone that sets the program's local time of day.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "emulator_driver.h"
#include "support/sim_remote.h"
#include "support/test_support.h"

namespace kestro::emushell::gui_test {

// KESTRO_PORTS points at the remote while this lives. Counts the codes the remote took whole, each a
// `sendCommand` ("chstart" of the colour link, "irstart" of the grey one, as --log-commands tells
// them) followed by the code's transfer.
class RemoteCodes {
 public:
  explicit RemoteCodes(std::string sendCommand);
  bool ok() const { return remote_.ok(); }
  int Count() const;
  // The last code the remote took, as it travelled.
  std::vector<uint8_t> LastCode() const { return remote_.IrCode(); }

 private:
  test::SimRemote remote_;
  std::string sendCommand_;
  mutable std::mutex mutex_;
  std::string lastCommand_;
  int count_ = 0;
  test::ScopedEnv ports_;
};

// A POSIX TZ value that makes the local time of day `secondsOfDay` now.
std::string TimeZoneMakingItNow(int secondsOfDay);

// The code "TV On" of the rich configurations, as the remote takes it.
extern const std::vector<uint8_t> kTvOnCode;
bool HoldsTvOn(const std::vector<uint8_t>& sent);

// The rich configuration's first timer (the one the last timer links to) made to fire its START
// every day, weekly (it fires on Mondays), and the file sealed again (CRC-16 behind the size word 40).
void FireTheTimerStartEveryDay(std::vector<uint8_t>& bytes);

// A program on a held clock, started at 07:28:00 local time on a rich configuration whose timer
// START (07:30, "TV On") fires every day: lets the first alarm be planned, presses `key` (one
// without a list), moves the clock until the timer's code reached the remote, then two seconds on,
// after which the next alarm must have been planned.
void PlayTheTimerAfterAKey(Emulator& e, RemoteCodes& remote, const std::string& key);

}  // namespace kestro::emushell::gui_test
