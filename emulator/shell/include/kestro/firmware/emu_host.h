#pragma once
// The firmware's host: every service the remote's hardware would give the firmware (LCD and drawing,
// timers, real-time clock, settings memory, beeper, IR, sensors), and the six callbacks by which the
// host hands its input to the firmware. The firmware reaches the host only through the hardware layer
// (hardware.h), which calls the host installed with SetEmuHost.
//
// Each method is the host service of the same name with the prefix Emu: IEmuHost::FillRect is
// EmuFillRect, and so on. All of them run on the firmware's thread. Coordinates are LCD pixels,
// rectangles inclusive (left, top, right, bottom), colours are drawing values (palette indices in the
// colour build, grey levels in the grey build).
//
// EmuServices (emu_services.h) is the platform-free host; the emulator program and the test host
// give it a clock, timers, a window, sound and IR.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kestro/firmware/emu_bitmap.h"

namespace kestro::firmware {

class EmuFont;

// The callbacks the firmware registers at start.
using TouchCallback = void (*)(int16_t x, int16_t y, bool down);
using HardKeyCallback = void (*)(int index, bool down);  // 0 to 9, or 100 for the pick-up sensor
using PcKeyCallback = void (*)(uint8_t code);
using TimerCallback = void (*)(uint32_t identifier);
using LearnCallback = void (*)(bool success);
using ExitCallback = void (*)();

class IEmuHost {
 public:
  virtual ~IEmuHost() = default;

  // Callback registration: a later call replaces the earlier callback.
  virtual void RegisterTouchHandler(TouchCallback cb) = 0;
  virtual void RegisterKeyHandler(HardKeyCallback cb) = 0;
  virtual void RegisterPcKeyHandler(PcKeyCallback cb) = 0;
  virtual void RegisterTimerHandler(TimerCallback cb) = 0;
  virtual void RegisterLearnHandler(LearnCallback cb) = 0;
  virtual void RegisterExitHandler(ExitCallback cb) = 0;

  // IR. `code` is an IR code record: big-endian words (format, frequency, once count, repeat count,
  // burst pairs), or the same words in host order when `swap` is set. The prefix bytes go ahead of
  // the code. Both answer true; the result of learning arrives through the learn callback.
  virtual bool SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap) = 0;
  virtual void StopIR() = 0;
  virtual bool LearnIR(uint8_t* buffer, int parameter) = 0;

  // Screen, images and fonts.
  // The first call makes the bitmap the LCD frame buffer; later calls do nothing.
  virtual void SetScreenBitmap(EmuBitmap* bitmap) = 0;
  // Returns `reuse` when it has this size; else deletes it and makes a new white bitmap.
  virtual EmuBitmap* CreateBitmap(int width, int height, EmuBitmap* reuse) = 0;
  virtual void GetScreenSize(int16_t* width, int16_t* height) = 0;
  // A built-in image of the file store, or nothing when the name is not there.
  virtual EmuBitmap* LoadImage(const char* fileName) = 0;
  // A device image held in memory; `available` bytes may be read from `record`.
  virtual EmuBitmap* ImageFromData(const uint8_t* record, size_t available) = 0;
  virtual void GetBitmapSize(const EmuBitmap* bitmap, int16_t* width, int16_t* height) = 0;
  virtual void DeleteBitmap(EmuBitmap* bitmap) = 0;
  virtual int CountFonts() = 0;
  virtual EmuFont* CreateFont(int index) = 0;
  virtual void DeleteFont(EmuFont* font) = 0;
  virtual std::string GetConfigPath() = 0;
  // The configuration file at that path as the host opened it (a regular file, not yet read) and
  // its size, handed over once: the load that takes it reads and closes it. -1 when the host holds
  // none; the file is then opened by its path.
  virtual int TakeConfigFile(uint64_t* size) {
    (void)size;
    return -1;
  }

  // Settings memory.
  virtual uint32_t GetMemorySize() = 0;
  // The code-database path; the text stays valid until the next call.
  virtual const char* GetUdbLocation() = 0;
  virtual bool SaveSetup(const uint8_t* data, size_t size) = 0;
  virtual bool LoadSetup(uint8_t* data, size_t size) = 0;

  // LCD and drawing. A null target is the LCD frame buffer.
  virtual void SetDisplay(bool on) = 0;
  virtual bool IsDisplayOn() = 0;
  virtual void SelectTarget(EmuBitmap* target) = 0;
  virtual void FillRect(EmuBitmap* target, int left, int top, int right, int bottom,
                        uint8_t colour) = 0;
  virtual void DrawLine(EmuBitmap* target, int x1, int y1, int x2, int y2, uint8_t colour) = 0;
  virtual void BitBlt(EmuBitmap* target, int x, int y, const EmuBitmap* source, int left, int top,
                      int right, int bottom) = 0;
  virtual void DrawText(EmuBitmap* target, int x, int y, const EmuFont* font, uint8_t colour,
                        const char* text, int length, int clipLeft, int clipTop, int clipRight,
                        int clipBottom) = 0;
  virtual void TextExtent(const EmuFont* font, const char* text, int length, int16_t* width,
                          int16_t* height) = 0;

  // Timers: one expiry per start, through the timer callback. False when all slots are taken.
  virtual bool StartTimer(uint32_t identifier, uint32_t milliseconds) = 0;
  virtual void StopTimer(uint32_t identifier, bool notify) = 0;

  // Clock: seconds since midnight; weekday 0 Monday to 6 Sunday.
  virtual uint32_t GetTimeOfDay() = 0;
  virtual void SetTimeOfDay(uint32_t seconds) = 0;
  virtual int GetWeekday() = 0;
  virtual void SetWeekday(int weekday) = 0;

  // Other services.
  virtual bool AskSaveChanges() = 0;
  // After AskSaveChanges was answered yes and the save failed: tells the user the file and the
  // reason and asks again. Yes tries again, No lets the changes go, Cancel stays.
  enum class SaveAgain { kYes, kNo, kCancel };
  virtual SaveAgain AskSaveAgain(const std::string& reason) = 0;
  virtual void Beep(uint32_t frequency, uint32_t duration, uint32_t volume) = 0;
  virtual void PlaySample(const uint8_t* sample) = 0;
  virtual void SetPickUpSensor(bool on) = 0;
  // One formatted trace text (see EmuTrace).
  virtual void Trace(const char* text) = 0;
  // Blocks the firmware's thread for that long.
  virtual void SleepMs(uint32_t milliseconds) = 0;
};

// The host the hardware layer talks to; null until one is installed.
void SetEmuHost(IEmuHost* host);
IEmuHost* GetEmuHost();

// Formats like printf into a 1024-byte buffer (longer output is cut) and hands the text to the
// host's trace output. Does nothing without a host.
void EmuTrace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace kestro::firmware
