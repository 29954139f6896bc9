/*
 * Drives a whole simulated run of the firmware for tests and turns its state into values that are
 * easy to compare. A run first points the host at a configuration path and registers a recording
 * screen set; the configuration and settings are then stored, and only after that is the System
 * created, because it reads both as it starts. From then on time moves only when the host is
 * advanced, and results are read back from the call log, the tone records and the widget tree. The
 * free functions send single events to a handler or search the visible widgets for text.
 */
#include "system/system_support.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "kestro/common/bytes.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/platform/atomic_file.h"
#include "kestro/runtime/splash_animation.h"

namespace kestro::test {

using namespace kestro::firmware;

// The event lives on the stack for this one call, so a handler must not keep the pointer.
bool SendTimerTo(CEventHandler* handler, uint32_t timerId) {
  CTimerEvent tick(timerId);
  return handler->HandleEvent(&tick);
}

bool SendKeyTo(CEventHandler* handler, uint8_t code, bool pressed) {
  CKeyEvent key(code, pressed ? 1 : 0);
  return handler->HandleEvent(&key);
}

// Both build layouts share the length at 4 and the LCD time at 24; the grey one has a second light
// time at 28, which moves the clicks two bytes up.
std::vector<uint8_t> SettingsBlock(int16_t lcd, int16_t keyLight, int16_t touchClick, int16_t keyClick) {
  const size_t length = BuildTraits::kSetupBlockBytes;
  std::vector<uint8_t> b(length, 0);
  WriteLE32(&b[4], static_cast<uint32_t>(length));
  WriteLE16(&b[24], static_cast<uint16_t>(lcd));
  if constexpr (BuildTraits::kGrey) {
    // LCD light and key light both the given light time-out, level 50, clock shown, mode menu on.
    WriteLE16(&b[26], static_cast<uint16_t>(keyLight));
    WriteLE16(&b[28], static_cast<uint16_t>(keyLight));
    WriteLE16(&b[30], 50);
    WriteLE16(&b[32], static_cast<uint16_t>(touchClick));
    WriteLE16(&b[34], static_cast<uint16_t>(keyClick));
    b[36] = 1;
    b[37] = 1;
  } else {
    WriteLE16(&b[26], static_cast<uint16_t>(keyLight));
    b[28] = 2;
    WriteLE16(&b[30], static_cast<uint16_t>(touchClick));
    WriteLE16(&b[32], static_cast<uint16_t>(keyClick));
    b[34] = 1;
    b[35] = 1;
    b[36] = 1;
  }
  // The sum starts at 4 so that it leaves out its own field, and must come after all other writes.
  // In a 40-byte block, times 10 and 4 with clicks 2 and 1 give 40+10+4+2+2+1+1+1+1 = 62, stored
  // as 0x3E.
  uint32_t sum = 0;
  for (size_t i = 4; i < b.size(); ++i) sum += b[i];
  WriteLE32(&b[0], sum);
  return b;
}

FirmwareRun::FirmwareRun(TestHost::Options options, uint32_t memoryKb) : host(std::move(options)) {
  host.Settings().SetDword(TestHost::kSettingsKey, "universal_size", memoryKb);
  host.Services().SetConfigPath(ConfigPath(), false);
  SetFirmwareScreens(&screens);
}

// A test may already have exited the host, hence the check. The exit comes before the screens are
// unregistered, so the System is torn down while they still exist.
FirmwareRun::~FirmwareRun() {
  if (GetSystem()) host.Exit();
  SetFirmwareScreens(nullptr);
}

void FirmwareRun::WriteConfig(const std::vector<uint8_t>& bytes) { WriteFileBytes(ConfigPath(), bytes); }

std::vector<uint8_t> FirmwareRun::FixtureBytes(const std::string& name) const {
  return ReadFileBytes(Fixture("kvf/" + name));
}

void FirmwareRun::UseFixture(const std::string& name) { WriteConfig(FixtureBytes(name)); }

// Only flags the new file; the reload itself is left to a later LoadConfiguration.
void FirmwareRun::NewFile(const std::vector<uint8_t>& bytes) {
  WriteConfig(bytes);
  RequestConfigurationFileLoad();
}

void FirmwareRun::StoreSettings(const std::vector<uint8_t>& block) {
  // The grey build keeps its settings block in a file beside its profile.
  if constexpr (BuildTraits::kGrey) {
    WriteFileBytes(host.GreySetupPath(), block);
  } else {
    host.Settings().SetBinary(TestHost::kSettingsKey, "Setup", block);
  }
}

// A stored but empty block counts as none.
bool FirmwareRun::HasStoredSettings() { return !StoredSettings().empty(); }

std::vector<uint8_t> FirmwareRun::StoredSettings() {
  if constexpr (BuildTraits::kGrey) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(host.GreySetupPath(), &bytes)) return {};
    return bytes;
  }
  return host.Settings().GetBinary(TestHost::kSettingsKey, "Setup").value_or(std::vector<uint8_t>{});
}

void FirmwareRun::Start() { CreateSystem(); }

// Steps of 1 ms stop the clock at the very tick the animation ends, so later timing checks start
// from there. After 4000 steps it gives up without reporting a failure.
void FirmwareRun::FinishSplash() {
  for (int i = 0; i < 4000 && CSplashAnimation::LiveCount() > 0; ++i) host.Advance(1);
}

CSystem& FirmwareRun::System() {
  CSystem* system = CSystem::Get();
  if (!system) throw std::runtime_error("no System object");
  return *system;
}

bool FirmwareRun::Logged(const std::string& line) const { return CountLogged(line) > 0; }

size_t FirmwareRun::CountLogged(const std::string& line) const {
  return static_cast<size_t>(std::count(screens.log.begin(), screens.log.end(), line));
}

std::vector<std::string> FirmwareRun::Tones() const {
  std::vector<std::string> out;
  for (const ToneRecord& t : host.Tones()) {
    char text[48];
    std::snprintf(text, sizeof text, "%u/%u/%u", t.tone.frequency, t.tone.duration, t.tone.volume);
    out.push_back(text);
  }
  return out;
}

// Callers note the log size before an action and pass it here; an index at the end means nothing
// was logged.
std::vector<std::string> FirmwareRun::LogFrom(size_t index) const {
  if (index >= screens.log.size()) return {};
  return std::vector<std::string>(screens.log.begin() + static_cast<std::ptrdiff_t>(index), screens.log.end());
}

::testing::AssertionResult LcdTimesOutAfter(FirmwareRun& run, int seconds) {
  CSystem& system = run.System();
  if (!IsDisplayOn()) return ::testing::AssertionFailure() << "the LCD is off";
  // An outstanding hold is reported by itself, since it tells of an unbalanced hold and release
  // rather than a wrong period.
  if (system.GetLcdHolds() != 0) return ::testing::AssertionFailure() << system.GetLcdHolds() << " holds outstanding";
  CTimer* timer = system.GetLcdTimer();
  if (!timer->IsRunning() || timer->GetPeriod() != static_cast<uint32_t>(seconds) * 1000u) {
    return ::testing::AssertionFailure() << "LCD timer running " << timer->IsRunning() << " period " << timer->GetPeriod();
  }
  // For 10 seconds this advances 9999 ms, then 1 ms, pinning the switch-off to the exact tick. The
  // timer must have just been restarted, and seconds must be at least 1. On success the LCD is
  // left off, so the caller has to wake it before going on.
  run.host.Advance(static_cast<uint64_t>(seconds) * 1000u - 1);
  if (!IsDisplayOn()) return ::testing::AssertionFailure() << "the LCD went off early";
  run.host.Advance(1);
  if (IsDisplayOn()) return ::testing::AssertionFailure() << "the LCD stayed on";
  return ::testing::AssertionSuccess();
}

namespace {

void Collect(const CWidget* widget, std::vector<std::pair<std::string, const CWidget*>>& out) {
  // A hidden widget ends the walk here, so its children are left out even if they are visible
  // themselves.
  if (!widget || !widget->IsVisible()) return;
  if (auto* frame = dynamic_cast<const CFrameWidget*>(widget)) {
    const CTextString* text = frame->GetText();
    // Text without a font is not counted as shown.
    if (text && frame->GetFont() && text->GetNarrowText()) {
      out.emplace_back(std::string(text->GetNarrowText(), static_cast<size_t>(text->GetLength())), widget);
    }
  }
  // Parents come before their children and siblings keep their list order, which fixes the order
  // ShownTexts returns.
  for (const CWidget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) Collect(child, out);
}

}  // namespace

std::vector<std::string> ShownTexts(const CWidget* widget) {
  std::vector<std::pair<std::string, const CWidget*>> all;
  Collect(widget, all);
  std::vector<std::string> out;
  for (const auto& entry : all) out.push_back(entry.first);
  return out;
}

bool ShowsText(const CWidget* widget, const std::string& text) { return FindShownText(widget, text) != nullptr; }

const CWidget* FindShownText(const CWidget* widget, const std::string& text) {
  std::vector<std::pair<std::string, const CWidget*>> all;
  Collect(widget, all);
  for (const auto& entry : all) {
    // The whole text of one frame must match, so a message split over two frames has to be looked
    // up line by line.
    if (entry.first == text) return entry.second;
  }
  return nullptr;
}

}  // namespace kestro::test
