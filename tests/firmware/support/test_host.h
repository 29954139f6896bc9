#pragma once
// The firmware's test host: EmuServices over a virtual machine. Time stands still until a test
// advances it; timers then fire in order of their due time (ties in the order they were armed), and
// SleepMs moves the clock on without firing anything (the timers due meanwhile fire at the next
// Advance). Every IR send, stop and learn, every tone, every trace line, every change of the LCD and
// every fill and image copy (the draw log) is recorded; touches, keys, PC keys, learn results and
// the exit reach the firmware through its registered callbacks. The LCD as the window would show it
// (white while it is off) is kept at zoom 1.
//
// Building a TestHost installs its services as the firmware's host (SetEmuHost); destroying it
// removes them. Fonts come from the "FontN" settings of its memory settings store; by default six
// sizes of DejaVu Sans (fonts-dejavu-core), so that text metrics are the same on every machine. In
// the grey build they come from a "kestro.ini" that the host writes into a private folder, where the
// settings block file "kestro.css" is kept too.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestro/firmware/emu_services.h"
#include "kestro/platform/settings_store.h"

namespace kestro::test {

struct ToneRecord {
  uint64_t atMs = 0;
  firmware::BeepTone tone;
};

struct IrSendRecord {
  uint64_t atMs = 0;
  uint8_t prefix1 = 0;
  uint8_t prefix2 = 0;
  bool swap = false;
  std::vector<uint8_t> code;  // the record's words as given (8 + 4 x pairs bytes, at most 1250)
};

// One drawing call: a fill (no image) or an image copy to (x, y) of the source rectangle.
struct DrawRecord {
  uint64_t atMs = 0;
  bool onScreen = false;  // into the frame buffer (else into an off-screen bitmap)
  bool fill = false;
  std::string image;      // the built-in image's name without ".cib"; empty for other bitmaps
  int x = 0;
  int y = 0;
  firmware::EmuRect area;  // the fill's rectangle, or the copy's source rectangle
  uint8_t colour = 0;
};

struct LearnRecord {
  uint64_t atMs = 0;
  uint8_t* buffer = nullptr;
  int parameter = 0;
};

class TestHost : public firmware::IHostPlatform,
                 public firmware::ISoundOutput,
                 public firmware::IIrPort,
                 public firmware::IDrawObserver {
 public:
  static constexpr const char* kSettingsKey = firmware::kEmulatorSettingsKey;

  struct Options {
    uint32_t startSecondsOfDay = 12 * 3600;  // local time at virtual time 0
    int startWeekday = 1;                    // Sunday = 0
    int dpi = 96;
    std::vector<std::string> fonts = DefaultFonts();  // "Font0", "Font1", ... values
    bool install = true;                              // make it the firmware's host
  };

  // "DejaVu Sans" at 8, 10, 12, 14, 18 and 24 points (the editor's first six device fonts).
  static std::vector<std::string> DefaultFonts();

  TestHost();
  explicit TestHost(Options options);
  ~TestHost() override;
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  firmware::EmuServices& Services() { return *services_; }
  // The grey build's profile and settings block files (empty in the colour build).
  std::string GreyProfilePath() const { return greyDir_.empty() ? "" : greyDir_ + "/kestro.ini"; }
  std::string GreySetupPath() const { return greyDir_.empty() ? "" : greyDir_ + "/kestro.css"; }
  platform::MemorySettingsStore& Settings() { return settings_; }

  // --- Virtual clock ---
  uint64_t Now() const { return now_; }
  // Moves time on by `ms`, firing every timer that falls due on the way, in order.
  void Advance(uint64_t ms);
  // Jumps to the next armed timer and fires it; false when none is armed.
  bool FireNextTimer();
  size_t ArmedTimers() const { return armed_.size(); }
  // When the timer with this host identifier is due, or nothing when it is not armed.
  std::optional<uint64_t> DueTime(uint32_t hostId) const;
  uint64_t SleptMs() const { return slept_; }

  // --- Input ---
  void Touch(int16_t x, int16_t y, bool down) { services_->Touch(x, y, down); }
  void Tap(int16_t x, int16_t y) {
    Touch(x, y, true);
    Touch(x, y, false);
  }
  void Key(int index, bool down) { services_->HardKey(index, down); }
  void PcKey(uint8_t code) { services_->PcKey(code); }
  void LearnResult(bool success) { services_->LearnResult(success); }
  void Exit() { services_->Exit(); }

  // --- Recorders ---
  const std::vector<std::string>& Traces() const { return traces_; }
  std::string AllTraces() const;
  bool HasTrace(const std::string& text) const;
  void ClearTraces() { traces_.clear(); }
  const std::vector<ToneRecord>& Tones() const { return tones_; }
  const std::vector<IrSendRecord>& IrSends() const { return irSends_; }
  int IrStops() const { return irStops_; }
  const std::vector<LearnRecord>& Learns() const { return learns_; }
  const std::vector<firmware::EmuRect>& LcdChanges() const { return lcdChanges_; }
  void ClearLcdChanges() { lcdChanges_.clear(); }
  // Every fill and image copy, in order.
  const std::vector<DrawRecord>& DrawLog() const { return drawLog_; }
  void ClearDrawLog() { drawLog_.clear(); }
  const std::vector<std::string>& Questions() const { return questions_; }
  void SetAnswer(bool yes) { answer_ = yes; }
  // Answers the Yes/No/Cancel questions (they are recorded with the others); without it they get
  // the Yes/No answer.
  void SetThreeWayAnswer(std::function<Answer(const std::string& question)> answer) { threeWay_ = std::move(answer); }
  // Makes ArmTimer fail (a machine out of timers).
  void SetRefuseTimers(bool refuse) { refuseTimers_ = refuse; }

  // --- The LCD ---
  // The firmware's frame buffer (null before the hardware layer started).
  const firmware::EmuBitmap* FrameBuffer() const { return services_->ScreenBitmap(); }
  // What the window shows (zoom 1).
  const firmware::EmuBitmap& ShownLcd() const { return window_; }

  // --- IHostPlatform, ISoundOutput, IIrPort ---
  uint32_t LocalSecondsOfDay() override;
  int LocalWeekday() override;
  bool ArmTimer(uint32_t identifier, uint32_t milliseconds) override;
  void KillTimer(uint32_t identifier) override;
  void LcdChanged(const firmware::EmuRect& rect) override;
  void Sleep(uint32_t milliseconds) override;
  bool AskYesNo(const std::string& question) override;
  Answer AskYesNoCancel(const std::string& question) override;
  void TraceOutput(const std::string& text) override;
  void PlayTone(const firmware::BeepTone& tone) override;
  void SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap) override;
  void StopIR() override;
  void LearnIR(uint8_t* buffer, int parameter) override;
  void Filled(bool onScreen, const firmware::EmuRect& rect, uint8_t colour) override;
  void Blitted(bool onScreen, const std::string& image, int x, int y, const firmware::EmuRect& source) override;

 private:
  struct Armed {
    uint64_t due;
    uint64_t order;
  };

  Options options_;
  std::string greyDir_;
  platform::MemorySettingsStore settings_;
  std::unique_ptr<firmware::EmuServices> services_;
  uint64_t now_ = 0;
  uint64_t slept_ = 0;
  uint64_t armOrder_ = 0;
  std::map<uint32_t, Armed> armed_;
  bool refuseTimers_ = false;
  firmware::EmuBitmap window_;
  std::vector<std::string> traces_;
  std::vector<ToneRecord> tones_;
  std::vector<IrSendRecord> irSends_;
  int irStops_ = 0;
  std::vector<LearnRecord> learns_;
  std::vector<firmware::EmuRect> lcdChanges_;
  std::vector<DrawRecord> drawLog_;
  std::vector<std::string> questions_;
  bool answer_ = false;
  std::function<Answer(const std::string&)> threeWay_;
};

}  // namespace kestro::test
