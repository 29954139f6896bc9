#pragma once
// The platform-free host of the firmware: frame buffer and off-screen bitmaps of RGB pixels,
// drawing, FreeType text, 32 timer slots, the clock with its offsets, settings through the settings
// store, the beeper table, the device images of the built-in file store. What only a real machine
// has (wall clock, window timers, the window itself, sound, IR) comes from the backends below; the
// emulator program gives real ones, the test host virtual ones.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kestro/firmware/emu_font.h"
#include "kestro/firmware/emu_host.h"

namespace kestro::platform {
class ISettingsStore;
}

namespace kestro::firmware {

// What EmuServices needs of the machine it runs on.
class IHostPlatform {
 public:
  virtual ~IHostPlatform() = default;
  // The machine's local time: seconds since midnight (0 to 86399) and weekday (Sunday = 0).
  virtual uint32_t LocalSecondsOfDay() = 0;
  virtual int LocalWeekday() = 0;
  // One-shot timers of the window. When one expires the platform calls
  // EmuServices::OnTimerMessage with its identifier. Arming an armed identifier restarts it.
  virtual bool ArmTimer(uint32_t identifier, uint32_t milliseconds) = 0;
  virtual void KillTimer(uint32_t identifier) = 0;
  // The LCD changed inside the inclusive rectangle (LCD coordinates, already clipped to the LCD);
  // the window shows it with EmuServices::ComposeLcd and updates at once.
  virtual void LcdChanged(const EmuRect& rect) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  // A Yes/No question to the user; true for Yes.
  virtual bool AskYesNo(const std::string& question) = 0;
  // A Yes/No/Cancel question; a platform without a Cancel button offers Yes and No only.
  enum class Answer { kYes, kNo, kCancel };
  virtual Answer AskYesNoCancel(const std::string& question) { return AskYesNo(question) ? Answer::kYes : Answer::kNo; }
  // One trace text of the firmware (the debugger output).
  virtual void TraceOutput(const std::string& text) = 0;
};

// The emulator's settings key (the install step creates it).
constexpr const char* kEmulatorSettingsKey =
    "Software\\Valdane Electronics N.V.\\ZandorEmulator\\1.4.2\\Settings";

// The machine's local time of day in seconds (0 to 86399) and weekday (Sunday = 0), for a real
// IHostPlatform.
uint32_t MachineSecondsOfDay();
int MachineWeekday();

// A tone of the beeper table: the stored sound that plays for one exact (frequency, duration,
// volume) triple.
struct BeepTone {
  int sound = 0;  // number of the stored sound (126, 128, 129, 131, 132)
  uint32_t frequency = 0;
  uint32_t duration = 0;
  uint32_t volume = 0;
};

// Sound output. A new sound cuts the one playing.
class ISoundOutput {
 public:
  virtual ~ISoundOutput() = default;
  virtual void PlayTone(const BeepTone& tone) = 0;
};

// The IR services; the emulator's IR worker stands behind them.
class IIrPort {
 public:
  virtual ~IIrPort() = default;
  virtual void SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap) = 0;
  virtual void StopIR() = 0;
  virtual void LearnIR(uint8_t* buffer, int parameter) = 0;
};

// The beeper table: the stored sound of a tone, or nothing (0) for a silent tone.
int BeeperSound(uint32_t frequency, uint32_t duration, uint32_t volume);

// Told of every fill and image copy the firmware makes (the test host keeps a log of them).
// `onScreen`: drawn into the frame buffer; `image`: the built-in image's name, empty for other
// bitmaps (off-screen buffers, device images).
class IDrawObserver {
 public:
  virtual ~IDrawObserver() = default;
  virtual void Filled(bool onScreen, const EmuRect& rect, uint8_t colour) = 0;
  virtual void Blitted(bool onScreen, const std::string& image, int x, int y, const EmuRect& source) = 0;
};

struct EmuServicesOptions {
  IHostPlatform* platform = nullptr;  // required
  ISoundOutput* sound = nullptr;      // optional: no sound without it
  IIrPort* ir = nullptr;              // optional: IR requests are dropped without it
  platform::ISettingsStore* settings = nullptr;  // optional: defaults without it
  std::string settingsKey;            // the emulator's settings key
  int dpi = 96;                       // for font heights
  FontLocator fonts;
  IDrawObserver* drawObserver = nullptr;  // optional
  // The grey build reads its fonts and memory size from this profile file ("kestro.ini") and keeps
  // the settings block in this file ("kestro.css") instead of the settings key.
  std::string profilePath;
  std::string setupPath;
};

class EmuServices : public IEmuHost {
 public:
  static constexpr int kTimerSlots = 32;
  // Longest period a window timer takes; longer periods are shortened to it.
  static constexpr uint32_t kMaxTimerMs = 0x7FFFFFFF;

  explicit EmuServices(EmuServicesOptions options);
  ~EmuServices() override;
  EmuServices(const EmuServices&) = delete;
  EmuServices& operator=(const EmuServices&) = delete;

  // --- For the program that hosts the firmware ---

  // The configuration file; a temporary one is never offered for saving. `openedFile` (with its
  // size) is the file at that path as the program opened it, which the next load takes over; an
  // earlier one not taken is closed.
  void SetConfigPath(const std::string& path, bool temporary, int openedFile = -1, uint64_t size = 0);
  bool IsConfigTemporary() const { return configTemporary_; }
  // A window timer expired: frees its slot and calls the firmware's timer callback.
  void OnTimerMessage(uint32_t identifier);
  // Input for the firmware, through the registered callbacks (nothing when none is registered).
  void Touch(int16_t x, int16_t y, bool down);
  void HardKey(int index, bool down);
  void PcKey(uint8_t code);
  void LearnResult(bool success);
  void Exit();
  // Writes the LCD as the window shows it into `window` for the inclusive LCD rectangle, scaled by
  // `zoom` (1 to 4): the frame buffer while the LCD is on, white while it is off.
  void ComposeLcd(const EmuRect& rect, EmuBitmap& window, int zoom) const;
  // The frame buffer given by the firmware, or null before it gave one.
  const EmuBitmap* ScreenBitmap() const { return screen_; }
  bool FontsAsked() const { return fontsAsked_; }
  bool PickUpSensor() const { return pickUpSensor_; }
  // Timer slots in use.
  int TimersInUse() const;
  const std::vector<uint32_t>& ColourTable() const { return colours_; }

  // --- IEmuHost ---
  void RegisterTouchHandler(TouchCallback cb) override { touch_ = cb; }
  void RegisterKeyHandler(HardKeyCallback cb) override { key_ = cb; }
  void RegisterPcKeyHandler(PcKeyCallback cb) override { pcKey_ = cb; }
  void RegisterTimerHandler(TimerCallback cb) override { timer_ = cb; }
  void RegisterLearnHandler(LearnCallback cb) override { learn_ = cb; }
  void RegisterExitHandler(ExitCallback cb) override { exit_ = cb; }

  bool SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap) override;
  void StopIR() override;
  bool LearnIR(uint8_t* buffer, int parameter) override;

  void SetScreenBitmap(EmuBitmap* bitmap) override;
  EmuBitmap* CreateBitmap(int width, int height, EmuBitmap* reuse) override;
  void GetScreenSize(int16_t* width, int16_t* height) override;
  EmuBitmap* LoadImage(const char* fileName) override;
  EmuBitmap* ImageFromData(const uint8_t* record, size_t available) override;
  void GetBitmapSize(const EmuBitmap* bitmap, int16_t* width, int16_t* height) override;
  void DeleteBitmap(EmuBitmap* bitmap) override;
  int CountFonts() override;
  EmuFont* CreateFont(int index) override;
  void DeleteFont(EmuFont* font) override;
  std::string GetConfigPath() override { return configPath_; }
  int TakeConfigFile(uint64_t* size) override;

  uint32_t GetMemorySize() override;
  const char* GetUdbLocation() override;
  bool SaveSetup(const uint8_t* data, size_t size) override;
  bool LoadSetup(uint8_t* data, size_t size) override;

  void SetDisplay(bool on) override;
  bool IsDisplayOn() override { return lcdOn_; }
  void SelectTarget(EmuBitmap* target) override;
  void FillRect(EmuBitmap* target, int left, int top, int right, int bottom,
                uint8_t colour) override;
  void DrawLine(EmuBitmap* target, int x1, int y1, int x2, int y2, uint8_t colour) override;
  void BitBlt(EmuBitmap* target, int x, int y, const EmuBitmap* source, int left, int top,
              int right, int bottom) override;
  void DrawText(EmuBitmap* target, int x, int y, const EmuFont* font, uint8_t colour,
                const char* text, int length, int clipLeft, int clipTop, int clipRight,
                int clipBottom) override;
  void TextExtent(const EmuFont* font, const char* text, int length, int16_t* width,
                  int16_t* height) override;

  bool StartTimer(uint32_t identifier, uint32_t milliseconds) override;
  void StopTimer(uint32_t identifier, bool notify) override;

  uint32_t GetTimeOfDay() override;
  void SetTimeOfDay(uint32_t seconds) override;
  int GetWeekday() override;
  void SetWeekday(int weekday) override;

  bool AskSaveChanges() override;
  SaveAgain AskSaveAgain(const std::string& reason) override;
  void Beep(uint32_t frequency, uint32_t duration, uint32_t volume) override;
  void PlaySample(const uint8_t*) override {}
  void SetPickUpSensor(bool on) override { pickUpSensor_ = on; }
  void Trace(const char* text) override;
  void SleepMs(uint32_t milliseconds) override;

 private:
  EmuBitmap* Resolve(EmuBitmap* target) const { return target ? target : screen_; }
  // The grey build's profile file, read afresh (empty when missing).
  std::string ProfileText() const;
  void RefreshLcd(const EmuRect& rect);
  uint32_t Colour(uint8_t value) const { return colours_[value % colours_.size()]; }

  EmuServicesOptions options_;
  std::vector<uint32_t> colours_;
  EmuBitmap* screen_ = nullptr;
  EmuBitmap* current_ = nullptr;
  // Names of the built-in images handed out, for the draw observer.
  std::map<const EmuBitmap*, std::string> imageNames_;
  bool lcdOn_ = false;
  bool pickUpSensor_ = false;
  bool fontsAsked_ = false;
  std::array<uint32_t, kTimerSlots> slots_{};
  uint32_t clockOffset_ = 0;
  uint32_t weekdayOffset_ = 0;
  std::string configPath_;
  bool configTemporary_ = false;
  int configFile_ = -1;  // the program's open configuration file, until a load takes it
  uint64_t configFileSize_ = 0;
  std::string udbLocation_;

  TouchCallback touch_ = nullptr;
  HardKeyCallback key_ = nullptr;
  PcKeyCallback pcKey_ = nullptr;
  TimerCallback timer_ = nullptr;
  LearnCallback learn_ = nullptr;
  ExitCallback exit_ = nullptr;
};

}  // namespace kestro::firmware
