#include "remote_codes.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace kestro::emushell::gui_test {

RemoteCodes::RemoteCodes(std::string sendCommand)
    : sendCommand_(std::move(sendCommand)), ports_("KESTRO_PORTS", remote_.path()) {
  remote_.SetCommandHandler([this](const std::string& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastCommand_ = command;
  });
  remote_.SetIrHandler([this](bool sending) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sending && lastCommand_ == sendCommand_) ++count_;
  });
}

int RemoteCodes::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

std::string TimeZoneMakingItNow(int secondsOfDay) {
  // Local time = UTC + offset; POSIX TZ names the offset with the opposite sign.
  const auto utc = static_cast<long>(std::time(nullptr) % 86400);
  const long offset = ((secondsOfDay - utc) % 86400 + 86400) % 86400;
  char tz[32];
  std::snprintf(tz, sizeof tz, "KST-%ld:%02ld:%02ld", offset / 3600, offset / 60 % 60, offset % 60);
  return tz;
}

}  // namespace kestro::emushell::gui_test
