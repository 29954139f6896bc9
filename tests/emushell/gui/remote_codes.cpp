#include "remote_codes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"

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

const std::vector<uint8_t> kTvOnCode = {0x00, 0x00, 0x00, 0x73, 0x00, 0x01, 0x00, 0x01,
                                        0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40};

bool HoldsTvOn(const std::vector<uint8_t>& sent) {
  return std::search(sent.begin(), sent.end(), kTvOnCode.begin(), kTvOnCode.end()) != sent.end();
}

void FireTheTimerStartEveryDay(std::vector<uint8_t>& bytes) {
  const uint32_t timer = ReadBE32(&bytes[ReadBE32(&bytes[60])]);
  ASSERT_EQ(bytes[timer + 4], 0x81);  // START: Monday, weekly
  bytes[timer + 4] = 0xFF;
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
}

void PlayTheTimerAfterAKey(Emulator& e, RemoteCodes& remote, const std::string& key) {
  using namespace std::chrono_literals;
  // The controller plans the first alarm at a clock tick.
  for (int second = 0; second < 5 && e.Log().find("Alarm at ") == std::string::npos; ++second) {
    ASSERT_TRUE(e.Advance(1000ms));
  }
  ASSERT_NE(e.Log().find("Alarm at "), std::string::npos) << e.Log();
  e.Keys({key});
  // The alarm comes at 07:29:59 by the local clock, about 100 s of the program's clock away; the
  // timer's code is sent two ticks later.
  for (int second = 0; second < 200 && remote.Count() == 0; ++second) ASSERT_TRUE(e.Advance(1000ms));
  ASSERT_EQ(remote.Count(), 1) << e.Log();
  EXPECT_NE(e.Log().find("Alarm[0xff:450]"), std::string::npos) << e.Log();
  EXPECT_TRUE(HoldsTvOn(remote.LastCode()));
  // The list ends (its code stopped after 250 ms) and the next alarm is planned.
  ASSERT_TRUE(e.Advance(1000ms));
  ASSERT_TRUE(e.Advance(1000ms));
  const std::string log = e.Log();
  EXPECT_NE(log.find("Alarm at ", log.find("Alarm[0xff:450]")), std::string::npos) << log;
}

}  // namespace kestro::emushell::gui_test
