#pragma once
// The hardware layer: the plain functions the firmware calls where the device would drive its
// hardware (LCD and key light, frame buffer, timers, real-time clock and alarm, beeper, IR, touch
// screen, settings memory, the stored configuration image). In the emulator it forwards to the host
// (emu_host.h), turns the host's six callbacks into firmware events, and keeps the records behind
// the firmware's timers and the few values the device keeps in hardware.
//
// The layer starts when the System object is built (CSystemBase makes a CHardware) and ends with it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestro::firmware {

class CBitmap;
class CEventHandler;
class CTextString;
class CWidget;
class EmuBitmap;
class EmuFont;

// --- Start and shutdown ---

// Object form of the layer's start and shutdown, owned by the System's base class.
class CHardware {
 public:
  CHardware();
  ~CHardware();
  CHardware(const CHardware&) = delete;
  CHardware& operator=(const CHardware&) = delete;
};

// Takes the screen size, makes the frame buffer and hands it to the host, registers the callbacks,
// creates the fonts of the settings and the alarm timer (owner the System, id 999, longest period),
// and makes the frame buffer the drawing target.
void InitHardware();
// Deletes the alarm timer, the fonts, the revert copy and the frame buffer.
void ShutdownHardware();

// --- The host's callbacks (registered by InitHardware; public for the hosts' tests) ---

void OnTouch(int16_t x, int16_t y, bool down);
void OnHardKey(int index, bool down);
void OnPcKey(uint8_t code);
void OnTimerExpired(uint32_t hostTimerId);
void OnLearnResult(bool success);
void OnExit();
// The routine OnExit runs (the System's exit routine); by default the System object is deleted.
void SetExitRoutine(void (*routine)());

// Runs `work` once the firmware has finished with the host callback it is in (a touch, a key, a
// timer's expiry, a learn result), at the next turn of the host's event loop: an object whose own
// call may still be on the stack (a wizard, a box, a screen) is deleted or replaced there. Work
// asked for outside a callback waits for the end of the next one; work asked for by such work runs
// after it. The layer's shutdown drops what has not run.
void AfterCurrentEvent(std::function<void()> work);

// The deletions an owner puts off past the current event (AfterCurrentEvent): an object of the
// owner's whose own call may still be on the stack (a replaced picker, a left wizard) is deleted
// once that event is over, in the order retired. The owner runs what still waits with DeleteAll
// where its destructor frees such objects; this object runs it too when it goes, and a deletion
// due after it went does nothing.
class CRetiredObjects {
 public:
  CRetiredObjects();
  ~CRetiredObjects();
  CRetiredObjects(const CRetiredObjects&) = delete;
  CRetiredObjects& operator=(const CRetiredObjects&) = delete;

  void Retire(std::function<void()> deletion);
  // Runs the deletions retired so far (none of those objects runs any more).
  void DeleteAll();

 private:
  std::vector<std::function<void()>> m_deletions;
  std::shared_ptr<bool> m_alive;
};

// Forgets the pressed widget when it is this one (called by the widget destructor).
void ReleasePenTarget(CWidget* widget);
CWidget* GetPenTarget();
// Called by the System when its alarm timer expires: stops the alarm timer and sends a CAlarmEvent
// to the System.
void OnAlarm();
// Send a CByteEvent or a CAlarmWakeEvent to the System (nothing in the firmware calls them).
void SendByteToSystem(uint8_t value);
void SendAlarmWakeToSystem();

// --- Timers (used by CTimer) ---

// The record behind a CTimer.
struct HalTimer {
  CEventHandler* owner = nullptr;
  uint32_t period = 0;      // milliseconds; 0 = stopped
  uint32_t identifier = 0;  // the owner's id, returned in each timer event
  uint8_t running = 0;      // a host timer is set
  uint8_t notify = 0;       // an expiry sends a timer event
  uint8_t deletePending = 0;
  uint32_t hostId = 0;      // identifier of the host timer, unique among the live records
};

// A new record; when the period is not 0 a host timer starts. A refused host timer leaves the record
// stopped (not running), to be started by a later SetHalTimerPeriod.
HalTimer* NewHalTimer(CEventHandler* owner, uint32_t period, uint32_t identifier);
// Stores the period. A running timer is stopped and re-armed with the new period (no event); a
// stopped one starts when the period is not 0.
void SetHalTimerPeriod(HalTimer* timer, uint32_t period);
// Stops and frees the record; an expiry in progress does not touch it again.
void DeleteHalTimer(HalTimer* timer);
// Live timer records (for tests).
int LiveHalTimers();

// --- Drawing (coordinates are shifted by the origin; rectangles inclusive) ---

// Makes the bitmap (null: the frame buffer) the target and sets the origin; returns the previous
// target (null for the frame buffer).
CBitmap* LcdSetTarget(CBitmap* target, int16_t originX, int16_t originY);
// The target when it is this bitmap goes back to the frame buffer (a bitmap being deleted).
void LcdForgetTarget(const CBitmap* bitmap);
void LcdFillRect(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t colour);
// Copies the image's inclusive source rectangle (not shifted) to (x, y).
void LcdBlit(int16_t x, int16_t y, const CBitmap* image, int16_t left, int16_t top, int16_t right,
             int16_t bottom);
// Draws an 8-bit text clipped to the rectangle; a 16-bit text draws nothing.
void LcdDrawText(int16_t x, int16_t y, const EmuFont* font, uint8_t colour, const CTextString& text,
                 int16_t clipLeft, int16_t clipTop, int16_t clipRight, int16_t clipBottom);
// The size of an 8-bit text; a 16-bit text leaves width and height untouched.
void LcdTextExtent(const EmuFont* font, const CTextString& text, int16_t* width, int16_t* height);
void LcdDrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
int16_t GetScreenWidth();
int16_t GetScreenHeight();
// The frame buffer (an off-screen bitmap of the screen's size).
CBitmap* GetScreenBitmap();

// --- Images, fonts and sounds ---

// The built-in image "<name>.cib"; null and a 0 x 0 size when the store has none.
EmuBitmap* LoadNamedImage(const char* name, int16_t* width, int16_t* height);
// The image of a device image record; `available` bytes may be read from it.
EmuBitmap* ImageFromRecord(const uint8_t* record, size_t available, int16_t* width, int16_t* height);
EmuBitmap* CreateOffscreenBitmap(int16_t width, int16_t height, EmuBitmap* reuse);
EmuBitmap* ResizeOffscreenBitmap(int16_t width, int16_t height, EmuBitmap* reuse);
void DeleteImage(EmuBitmap* bitmap);
// The font made at start for the index; null for an index that is not below the count.
EmuFont* GetFontHandle(int index);
int GetFontCount();
void ReleaseFont(EmuFont* font);
// The data of the built-in sound "<name>.csf", or null (the store holds none).
const uint8_t* FindSound(const char* name);
const uint8_t* SoundFromData(const uint8_t* data);
void ReleaseSample(const uint8_t* sample);
bool PlaySample(const uint8_t* sample);
bool PlayTone(uint32_t frequency, uint32_t milliseconds, uint32_t volume);

// --- IR ---

// False while a send is active; else hands the code and the two prefix bytes (channel, RF extender
// id) to the host and answers true. `swap`: the code's words are in host order.
bool SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap);
// The grey build's send: the code alone, no RF/IR or channel byte.
inline bool SendIR(const uint8_t* code, bool swap) { return SendIR(code, 0, 0, swap); }
void StopIR();
bool IsIRSendActive();
bool StartLearnIR(uint8_t* buffer, int parameter);
// 1000 ms for any code, 0 for none.
uint32_t GetIRCodeDuration(const uint8_t* code, int repeats);

// --- Device state ---

bool Display(bool on);
void ButtonBackLight(bool on);
bool IsDisplayOn();
bool IsButtonBackLightOn();
// The LCD backlight of the grey build: traces "BackLight(ON)" or "BackLight(OFF)" when it changes
// and holds the activity count while on. The emulator has no backlight to switch; the state drives
// the System's time-outs.
void BackLight(bool on);
bool IsBackLightOn();
void KeepAwake(bool release);
int GetActivityCount();
// Percent; the emulated battery reports 100 unless SetSimulatedBatteryLevel gave another level
// (the level stays until it is set again).
int GetBatteryLevel();
void SetSimulatedBatteryLevel(int percent);
void SetPenCapture(CEventHandler* handler);
CEventHandler* GetPenCapture();
void SetKeyReceiver(CEventHandler* handler);
CEventHandler* GetKeyReceiver();
void SetCalibrationMode(bool on);
bool IsCalibrationMode();
bool ApplyCalibration(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int SetInterruptsEnabled(int flag);
int SleepMs(uint32_t milliseconds);
void HalReserved(int value);
void SetBackLightIntensity(int value);
int GetBackLightIntensity();
int GetMaxBackLightIntensity();
void SetPickUpSensor(bool on);
void SyncVolume();
void SetColorScheme();
void* GetFrameBufferAddress();
// The light sensor's reading in per cent; 0 in the emulator.
int GetLightSensorLevel();

// --- Settings block and configuration image ---

bool WriteSetupBlock(const uint8_t* data, size_t size);
bool ReadSetupBlock(uint8_t* data, size_t size);
const uint8_t* CollectDeviceSettings(const uint8_t* bytes16);
void RestoreDeviceSettings(const uint8_t* bytes16);
uint32_t GetMemorySize();
void SetImageChecksum(uint32_t size, uint32_t checksum);
void GetImageChecksum(uint32_t* size, uint32_t* checksum);
// Gives the pair, then sets both to 0xFFFFFFFF.
void TakeImageChecksum(uint32_t* size, uint32_t* checksum);
// When a size is stored and the image holds that many bytes: keeps a copy of them with the stored
// size and checksum, replacing an earlier copy. Answers whether a copy was taken.
bool SaveRevertCopy(const uint8_t* image, size_t imageBytes);
bool HasRevertCopy();
// Copies the revert copy into the destination (which holds `capacity` bytes) and gives its size and
// checksum; false without a copy or when it does not fit.
bool RestoreRevertCopy(uint8_t* destination, size_t capacity, uint32_t* size, uint32_t* checksum);

// The configuration memory: the block that holds the configuration image. Like the device's own
// memory it keeps its content from one configuration store to the next (a reload after a memory
// clean-up, a revert or a game works on the image in memory); the configuration file is read into
// it only while a file load is due: at start and after RequestConfigurationFileLoad (a new file
// from the editor). The block has GetMemorySize() bytes, zeroed when made; it is made anew (and a
// file load becomes due) when that size changes, and freed with the revert copy at shutdown. Null
// when the memory cannot be had.
uint8_t* GetConfigurationMemory(uint32_t* size);
bool IsConfigurationFileLoadDue();
void RequestConfigurationFileLoad();
// Called by the store once the file is in memory.
void ConfigurationFileLoaded();

// --- Clock and alarm ---

uint32_t GetTimeOfDay();
void SetTimeOfDay(uint32_t seconds);
int GetWeekday();
void SetWeekday(int weekday);
// Gives the alarm timer the time until that second of the day (the next day when it has passed).
// An alarm for the current second comes at once.
void SetAlarm(uint32_t identifier, uint32_t secondsOfDay);
void CancelAlarm();
// The period of the alarm timer (0 when stopped).
uint32_t GetAlarmPeriod();

struct BuildDate {
  int year = 0;
  int month = 0;  // 1 to 12, 13 when the month name is not known
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
// Parses texts in the compiler's forms "Apr 11 2002" and "14:28:04".
BuildDate ParseBuildDate(const char* date, const char* time);
// The grey firmware's build date and time, fixed texts.
constexpr const char* kGreyFirmwareBuildDate = "Aug 21 2000";
constexpr const char* kGreyFirmwareBuildTime = "14:29:14";
// The colour build reads the compiler's texts; the grey build its fixed ones.
void GetBuildDate(int* year, int* month, int* day, int* hour, int* minute, int* second);

}  // namespace kestro::firmware
