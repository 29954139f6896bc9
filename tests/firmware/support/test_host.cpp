/*
 * Plays the machine around the firmware services: the host hands itself to EmuServices as
 * platform, sound output, infrared port and draw observer, and keeps what they send it in lists
 * for the tests. All timing rests on now_, which only Advance and Sleep move and from which
 * ArmTimer computes due times. Advance calls back into the services, which may arm or kill timers
 * while it is still running.
 */
#include "firmware/support/test_host.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "kestro/common/bytes.h"
#include "kestro/firmware/build_traits.h"
#include "kestro/platform/atomic_file.h"

namespace kestro::test {

std::vector<std::string> TestHost::DefaultFonts() {
  return {"DejaVu Sans,8",  "DejaVu Sans,10", "DejaVu Sans,12",
          "DejaVu Sans,14", "DejaVu Sans,18", "DejaVu Sans,24"};
}

TestHost::TestHost() : TestHost(Options()) {}

TestHost::TestHost(Options options)
    : options_(std::move(options)), window_(240, 320, 0xFFFFFF) {
  settings_.CreateKey(kSettingsKey);
  for (size_t i = 0; i < options_.fonts.size(); ++i) {
    settings_.SetString(kSettingsKey, "Font" + std::to_string(i), options_.fonts[i]);
  }
  firmware::EmuServicesOptions o;
  o.platform = this;
  o.sound = this;
  o.ir = this;
  o.drawObserver = this;
  o.settings = &settings_;
  o.settingsKey = kSettingsKey;
  o.dpi = options_.dpi;
  if (firmware::BuildTraits::kGrey) {
    // mkdtemp replaces the X characters in place, hence a writable array. If it fails, greyDir_
    // stays empty and both path options keep their defaults.
    char folder[] = "/tmp/kestro-greyhost-XXXXXX";
    if (::mkdtemp(folder)) {
      greyDir_ = folder;
      std::string ini = "[fonts]\ndpi=" + std::to_string(options_.dpi) + "\n";
      // The keys here are bare numbers, not the "FontN" names of the settings store; by default
      // the first font line is "0=DejaVu Sans,8".
      for (size_t i = 0; i < options_.fonts.size(); ++i) ini += std::to_string(i) + "=" + options_.fonts[i] + "\n";
      platform::WriteFileAtomically(GreyProfilePath(), ini);
      o.profilePath = GreyProfilePath();
      o.setupPath = GreySetupPath();
    }
  }
  services_ = std::make_unique<firmware::EmuServices>(std::move(o));
  if (options_.install) firmware::SetEmuHost(services_.get());
}

TestHost::~TestHost() {
  // Only its own registration is withdrawn, since another host may have been installed in the
  // meantime.
  if (firmware::GetEmuHost() == services_.get()) firmware::SetEmuHost(nullptr);
  // rmdir removes only an empty folder, so the two files go first.
  if (!greyDir_.empty()) {
    ::unlink(GreyProfilePath().c_str());
    ::unlink(GreySetupPath().c_str());
    ::rmdir(greyDir_.c_str());
  }
}

void TestHost::Advance(uint64_t ms) {
  const uint64_t target = now_ + ms;
  // The search starts afresh on each pass because the callback may have changed armed_; a timer
  // armed during it still fires in this call if it is due by target.
  for (;;) {
    auto next = armed_.end();
    for (auto it = armed_.begin(); it != armed_.end(); ++it) {
      if (it->second.due > target) continue;
      if (next == armed_.end() || it->second.due < next->second.due ||
          (it->second.due == next->second.due && it->second.order < next->second.order)) {
        next = it;
      }
    }
    if (next == armed_.end()) break;
    // A timer can be overdue after Sleep, and the clock must not run backwards: one due at 50,
    // after Sleep(80) and then Advance(10), fires at 80, and the clock ends at 90.
    now_ = std::max(now_, next->second.due);
    uint32_t id = next->first;
    // Timers are one-shot. The entry goes before the callback runs, so that arming the same
    // identifier inside it is not undone afterwards.
    armed_.erase(next);
    services_->OnTimerMessage(id);
  }
  now_ = std::max(now_, target);
}

bool TestHost::FireNextTimer() {
  if (armed_.empty()) return false;
  auto next = std::min_element(armed_.begin(), armed_.end(), [](const auto& a, const auto& b) {
    return a.second.due != b.second.due ? a.second.due < b.second.due : a.second.order < b.second.order;
  });
  // For an overdue timer the unsigned subtraction would wrap, so it gets 0. Advance also fires any
  // other timer due by that moment.
  Advance(next->second.due > now_ ? next->second.due - now_ : 0);
  return true;
}

std::optional<uint64_t> TestHost::DueTime(uint32_t hostId) const {
  auto it = armed_.find(hostId);
  if (it == armed_.end()) return std::nullopt;
  return it->second.due;
}

std::string TestHost::AllTraces() const {
  std::string all;
  for (const std::string& t : traces_) all += t;
  return all;
}

bool TestHost::HasTrace(const std::string& text) const {
  return std::any_of(traces_.begin(), traces_.end(),
                     [&text](const std::string& t) { return t.find(text) != std::string::npos; });
}

uint32_t TestHost::LocalSecondsOfDay() {
  return static_cast<uint32_t>((options_.startSecondsOfDay + now_ / 1000) % 86400);
}

int TestHost::LocalWeekday() {
  // With the defaults, 12 hours after the start the sum is 43200 + 43200 = 86400: one day has
  // passed, so weekday 1 becomes 2, while LocalSecondsOfDay wraps to 0.
  uint64_t days = (options_.startSecondsOfDay + now_ / 1000) / 86400;
  return static_cast<int>((static_cast<uint64_t>(options_.startWeekday) + days) % 7);
}

bool TestHost::ArmTimer(uint32_t identifier, uint32_t milliseconds) {
  if (refuseTimers_) return false;
  // Arming an identifier again replaces its entry, with a new due time and a new place among ties.
  armed_[identifier] = Armed{now_ + milliseconds, armOrder_++};
  return true;
}

void TestHost::KillTimer(uint32_t identifier) { armed_.erase(identifier); }

void TestHost::LcdChanged(const firmware::EmuRect& rect) {
  lcdChanges_.push_back(rect);
  // Only the changed rectangle is composed again; the rest of window_ keeps its earlier content.
  services_->ComposeLcd(rect, window_, 1);
}

void TestHost::Filled(bool onScreen, const firmware::EmuRect& rect, uint8_t colour) {
  DrawRecord record;
  record.atMs = now_;
  record.onScreen = onScreen;
  record.fill = true;
  record.area = rect;
  record.colour = colour;
  drawLog_.push_back(record);
}

void TestHost::Blitted(bool onScreen, const std::string& image, int x, int y, const firmware::EmuRect& source) {
  DrawRecord record;
  record.atMs = now_;
  record.onScreen = onScreen;
  record.image = image;
  const std::string suffix = ".cib";
  // A name that is nothing but the suffix stays whole, because an empty name stands for other
  // bitmaps.
  if (record.image.size() > suffix.size() &&
      record.image.compare(record.image.size() - suffix.size(), suffix.size(), suffix) == 0) {
    record.image.resize(record.image.size() - suffix.size());
  }
  record.x = x;
  record.y = y;
  record.area = source;
  drawLog_.push_back(record);
}

void TestHost::Sleep(uint32_t milliseconds) {
  now_ += milliseconds;
  slept_ += milliseconds;
}

bool TestHost::AskYesNo(const std::string& question) {
  questions_.push_back(question);
  return answer_;
}

firmware::IHostPlatform::Answer TestHost::AskYesNoCancel(const std::string& question) {
  questions_.push_back(question);
  // Cancel can only come from this function; the fallback knows just Yes and No.
  if (threeWay_) return threeWay_(question);
  return answer_ ? Answer::kYes : Answer::kNo;
}

void TestHost::TraceOutput(const std::string& text) { traces_.push_back(text); }

void TestHost::PlayTone(const firmware::BeepTone& tone) { tones_.push_back(ToneRecord{now_, tone}); }

void TestHost::SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap) {
  IrSendRecord r;
  r.atMs = now_;
  r.prefix1 = prefix1;
  r.prefix2 = prefix2;
  r.swap = swap;
  // The pair counts are words 2 and 3, big-endian or (swap) in host order.
  uint32_t once, repeat;
  if (swap) {
    uint16_t words[4];
    std::memcpy(words, code, sizeof words);
    once = words[2];
    repeat = words[3];
  } else {
    once = ReadBE16(code + 4);
    repeat = ReadBE16(code + 6);
  }
  // Four header words, then two words a pair: counts of 2 and 34 give 8 + 4 x 36 = 152 bytes. From
  // 311 pairs on the cap applies. The caller's buffer must be readable for the resulting size.
  size_t size = std::min<size_t>(8 + 4 * (once + repeat), 1250);
  r.code.assign(code, code + size);
  irSends_.push_back(std::move(r));
}

void TestHost::StopIR() { ++irStops_; }

// Only the address is kept; the bytes stay in the caller's buffer.
void TestHost::LearnIR(uint8_t* buffer, int parameter) { learns_.push_back(LearnRecord{now_, buffer, parameter}); }

}  // namespace kestro::test
