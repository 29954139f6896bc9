/*
 * Runs the firmware's device layer on top of the emulator host: host callbacks become events for
 * the system object, a capturing handler or a widget, and firmware calls for drawing, timers, IR
 * and the clock go to the host. The working state sits in g and the image state in g_image, whose
 * size and checksum survive a shutdown. Touch, key, timer and learn callbacks each open a
 * CallbackTurn, so that work given to AfterCurrentEvent waits until the outermost one ends.
 * InitHardware must run before the screen, fonts or alarm can be used.
 */
#include "kestro/firmware/hardware.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/emu_host.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/rom_file_store.h"
#include "kestro/firmware/system_base.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widget.h"

namespace kestro::firmware {

namespace {

// Stands for "not set" in the image size and checksum; SaveRevertCopy refuses to copy while the
// size holds it.
constexpr uint32_t kNoImage = 0xFFFFFFFF;

// One expiry being handled. Expiries nest when a handler changes or deletes another running timer,
// so each keeps its own frame; deleting a timer marks the frames of that timer, and only those.
struct ExpiryFrame {
  HalTimer* timer;
  bool deleted;
  ExpiryFrame* outer;
};

struct LayerState {
  int16_t screenWidth = BuildTraits::kScreenWidth;
  int16_t screenHeight = BuildTraits::kScreenHeight;
  CBitmap* screen = nullptr;
  std::vector<EmuFont*> fonts;
  CTimer* alarm = nullptr;
  // Null means the screen, which LcdSetTarget also stores as null.
  CBitmap* target = nullptr;
  int16_t originX = 0;
  int16_t originY = 0;
  bool lcdOn = false;
  bool keyLightOn = false;
  bool backLightOn = false;
  int activity = 0;
  bool calibration = false;
  CEventHandler* penCapture = nullptr;
  CEventHandler* keyReceiver = nullptr;
  // Widget hit by the last press, which gets the matching release. ReleasePenTarget clears it, so
  // that no release is sent to a widget that has been given up.
  CWidget* penTarget = nullptr;
  // Pen state of the previous touch report; OnTouch compares against it to tell a press or release
  // from a move.
  bool lastPenDown = false;
  bool irSendActive = false;
  int backLightIntensity = BuildTraits::kMaxBackLightIntensity;

  std::map<uint32_t, HalTimer*> timers;  // live records by host timer identifier
  uint32_t nextHostId = 1;
  ExpiryFrame* expiring = nullptr;
  void (*exitRoutine)() = nullptr;
  // Host callbacks being handled (they nest when a handler sleeps), and the work that waits for the
  // outermost one to end.
  int callbackDepth = 0;
  std::vector<std::function<void()>> afterEvent;
};

// The stored image checksum and the revert copy outlive the layer (they last the program run).
struct StoredImage {
  uint32_t size = kNoImage;
  uint32_t checksum = kNoImage;
  std::vector<uint8_t> revert;
  bool hasRevert = false;
  uint32_t revertSize = 0;
  uint32_t revertChecksum = 0;
  // The configuration memory and whether the next store reads the file into it.
  std::unique_ptr<uint8_t[]> memory;
  uint32_t memorySize = 0;
  bool fileLoadDue = true;
};

LayerState g;
StoredImage g_image;

IEmuHost* Host() { return GetEmuHost(); }

EmuBitmap* TargetHandle() { return g.target ? g.target->GetHandle() : nullptr; }

bool StartHostTimer(HalTimer* t) {
  IEmuHost* host = Host();
  if (!host || !host->StartTimer(t->hostId, t->period)) return false;
  t->running = 1;
  // Undoes the silencing done by SetHalTimerPeriod, so that the next real expiry reaches the owner
  // again.
  t->notify = 1;
  return true;
}

void StopHostTimer(HalTimer* t) {
  if (Host()) Host()->StopTimer(t->hostId, false);
  t->running = 0;
}

// Expire still holds the pointer when its handler returns; the mark in its frame is what stops it
// from reading the freed record.
void FreeRecord(HalTimer* t) {
  for (ExpiryFrame* f = g.expiring; f; f = f->outer) {
    if (f->timer == t) f->deleted = true;
  }
  g.timers.erase(t->hostId);
  delete t;
}

// Identifiers count up from 1 and skip 0 on wrapping. After a wrap, those still held by live
// timers are passed over, so two records never share a key in the map.
uint32_t NewHostId() {
  for (;;) {
    uint32_t id = g.nextHostId++;
    if (g.nextHostId == 0) g.nextHostId = 1;
    if (id != 0 && g.timers.find(id) == g.timers.end()) return id;
  }
}

// The expiry routine: the host has stopped the timer (or the layer did, to change its period).
void Expire(HalTimer* t) {
  // The frame lives on this stack and is linked into g.expiring while the owner's handler runs, so
  // it has to be unlinked before each return.
  ExpiryFrame frame{t, false, g.expiring};
  g.expiring = &frame;
  // DeleteHalTimer comes this way for a running timer: the record is freed and the owner gets no
  // event.
  if (t->deletePending) {
    StopHostTimer(t);
    FreeRecord(t);
    g.expiring = frame.outer;
    return;
  }
  // Cleared before the event goes out: a handler that sets a new period then starts the timer
  // itself, and the test below sees it running and does not start it twice.
  t->running = 0;
  if (t->notify && t->owner) {
    CFirmwareEvent::Send(new CTimerEvent(t->identifier), t->owner);
  }
  g.expiring = frame.outer;
  // Must come before t is read again, since the handler may have deleted the timer.
  if (frame.deleted) return;
  // Timers repeat: unless the handler set the period to 0 or has restarted the timer already, it
  // starts again with its current period.
  if (t->period == 0 || t->running) return;
  StartHostTimer(t);
}

// While there is no system object, Send traces the problem, deletes the event and returns false.
void SendToSystem(CFirmwareEvent* event) { CFirmwareEvent::Send(event, GetSystem()); }

// One host callback being handled: when the outermost ends, the work asked for meanwhile runs, each
// piece as a turn of its own (what it asks for runs after it).
class CallbackTurn {
 public:
  CallbackTurn() { ++g.callbackDepth; }
  ~CallbackTurn() {
    if (g.callbackDepth > 1) {
      --g.callbackDepth;
      return;
    }
    // The depth stays at 1 while the work runs, so a callback arriving from inside it counts as
    // nested and leaves the queue to this loop.
    while (!g.afterEvent.empty()) {
      std::vector<std::function<void()>> due;
      // Swapped out first because the work may append to g.afterEvent, which would upset a loop
      // running over it.
      due.swap(g.afterEvent);
      for (std::function<void()>& work : due) work();
    }
    --g.callbackDepth;
  }
  CallbackTurn(const CallbackTurn&) = delete;
  CallbackTurn& operator=(const CallbackTurn&) = delete;
};

void Trace(const char* what, bool on) { EmuTrace("%s(%s)\n", what, on ? "ON" : "OFF"); }

}  // namespace

// --- Start and shutdown ---

CHardware::CHardware() { InitHardware(); }
CHardware::~CHardware() { ShutdownHardware(); }

// Overwrites the screen and alarm pointers and appends to the font list, so ShutdownHardware has
// to come between two calls.
void InitHardware() {
  // A fresh start of the device state; timer records and the stored image stay.
  g.lcdOn = false;
  g.keyLightOn = false;
  g.backLightOn = false;
  g.activity = 0;
  g.calibration = false;
  g.penCapture = nullptr;
  g.keyReceiver = nullptr;
  g.penTarget = nullptr;
  g.lastPenDown = false;
  g.irSendActive = false;
  g.backLightIntensity = BuildTraits::kMaxBackLightIntensity;
  IEmuHost* host = Host();
  int16_t w = BuildTraits::kScreenWidth, h = BuildTraits::kScreenHeight;
  // Without a host the build's own screen size stands.
  if (host) host->GetScreenSize(&w, &h);
  g.screenWidth = w;
  g.screenHeight = h;
  g.screen = new CBitmap(w, h, nullptr);
  if (host) {
    host->SetScreenBitmap(g.screen->GetHandle());
    host->RegisterTouchHandler(OnTouch);
    host->RegisterKeyHandler(OnHardKey);
    host->RegisterPcKeyHandler(OnPcKey);
    host->RegisterTimerHandler(OnTimerExpired);
    host->RegisterLearnHandler(OnLearnResult);
    host->RegisterExitHandler(OnExit);
    int count = host->CountFonts();
    // A null font is pushed as well, which keeps GetFontHandle(i) in step with font i of the host.
    for (int i = 0; i < count; ++i) g.fonts.push_back(host->CreateFont(i));
  }
  g.alarm = new CTimer(GetSystem(), 0xFFFFFFFF, BuildTraits::kAlarmTimerId);
  g.target = nullptr;
  g.originX = 0;
  g.originY = 0;
}

void ShutdownHardware() {
  // Waiting work is dropped without being run. A CRetiredObjects that still holds deletions
  // carries them out in its own destructor.
  g.afterEvent.clear();
  delete g.alarm;
  g.alarm = nullptr;
  for (EmuFont* f : g.fonts) {
    if (f && Host()) Host()->DeleteFont(f);
  }
  g.fonts.clear();
  // The revert copy and the configuration memory go here, while the image size and checksum stay
  // for the next start. The shrink gives back the storage that clear alone would keep.
  g_image.revert.clear();
  g_image.revert.shrink_to_fit();
  g_image.hasRevert = false;
  g_image.memory.reset();
  g_image.memorySize = 0;
  // The next GetConfigurationMemory hands out new, zeroed memory, so the file has to be read into
  // it again.
  g_image.fileLoadDue = true;
  delete g.screen;
  g.screen = nullptr;
  g.target = nullptr;
  g.penTarget = nullptr;
  g.penCapture = nullptr;
  g.keyReceiver = nullptr;
  g.lastPenDown = false;
  g.calibration = false;
  g.irSendActive = false;
}

// --- Callbacks ---

void OnTouch(int16_t x, int16_t y, bool down) {
  const CallbackTurn turn;
  // A capturing handler gets every report, moves included, and neither the system object nor a
  // widget sees them.
  if (g.penCapture) {
    CFirmwareEvent::Send(new CPenEvent(x, y, down ? 1 : 0), g.penCapture);
    // Kept current under capture too, so that the first touch after the capture ends is compared
    // with the real pen state.
    g.lastPenDown = down;
    return;
  }
  // Without a capture only presses and releases count; reports that leave the pen state as it was
  // send nothing.
  bool changed = down != g.lastPenDown;
  if (changed) SendToSystem(new CPenEvent(x, y, down ? 1 : 0));
  // The system object hears of the change even with the display off or during calibration; widgets
  // do not.
  if (g.lcdOn && !g.calibration && changed) {
    if (down) {
      g.penTarget = CWidget::HitTest(x, y);
      if (g.penTarget) CFirmwareEvent::Send(new CPenEvent(x, y, 1), g.penTarget);
    } else if (g.penTarget) {
      CWidget* target = g.penTarget;
      // Cleared before the event goes out, so the handler already finds no pen target.
      g.penTarget = nullptr;
      // The release carries 0, 0 and not the pen position, so the widget cannot tell from it where
      // the pen went up.
      CFirmwareEvent::Send(new CPenEvent(0, 0, 0), target);
    }
  }
  g.lastPenDown = down;
}

void ReleasePenTarget(CWidget* widget) {
  if (g.penTarget == widget) g.penTarget = nullptr;
}

CWidget* GetPenTarget() { return g.penTarget; }

void OnHardKey(int index, bool down) {
  const CallbackTurn turn;
  SendToSystem(new CKeyEvent(static_cast<uint8_t>(index), down ? 1 : 0));
}

void OnPcKey(uint8_t code) {
  const CallbackTurn turn;
  // A PC key arrives as a press with no release after it, and is dropped when no receiver is set.
  if (g.keyReceiver) CFirmwareEvent::Send(new CKeyEvent(code, 1), g.keyReceiver);
}

void OnTimerExpired(uint32_t hostTimerId) {
  const CallbackTurn turn;
  // The host names the timer by identifier, not by pointer, so a late expiry of a freed timer just
  // finds no record.
  auto it = g.timers.find(hostTimerId);
  if (it == g.timers.end()) return;  // a timer freed meanwhile
  Expire(it->second);
}

void OnLearnResult(bool success) {
  const CallbackTurn turn;
  SendToSystem(new CLearnResultEvent(success ? 1 : 0));
}

// Nothing runs at once: work handed over outside a callback waits for the end of the next one.
void AfterCurrentEvent(std::function<void()> work) {
  if (work) g.afterEvent.push_back(std::move(work));
}

CRetiredObjects::CRetiredObjects() : m_alive(std::make_shared<bool>(true)) {}

CRetiredObjects::~CRetiredObjects() { DeleteAll(); }

void CRetiredObjects::Retire(std::function<void()> deletion) {
  if (!deletion) return;
  m_deletions.push_back(std::move(deletion));
  // Only the first deletion in an empty list queues a DeleteAll; later ones are carried out by
  // that same run.
  if (m_deletions.size() != 1) return;
  // The queued work may outlive this object. The weak pointer expires together with m_alive, and
  // the work then leaves the dead object alone.
  const std::weak_ptr<bool> alive = m_alive;
  AfterCurrentEvent([this, alive] {
    if (alive.lock()) DeleteAll();
  });
}

void CRetiredObjects::DeleteAll() {
  // A deletion may retire more (what the deleted object owned): those go too.
  while (!m_deletions.empty()) {
    std::vector<std::function<void()>> due;
    // Taken out of the list first, because a deletion that retires more appends to m_deletions
    // while the loop below runs.
    due.swap(m_deletions);
    for (const std::function<void()>& deletion : due) deletion();
  }
}

// Without an exit routine the system object is deleted. No CallbackTurn is opened here, so waiting
// work is not run at the end.
void OnExit() {
  if (g.exitRoutine) {
    g.exitRoutine();
  } else {
    delete GetSystem();
  }
}

void SetExitRoutine(void (*routine)()) { g.exitRoutine = routine; }

void OnAlarm() {
  // A timer restarts itself after its event; stopping it makes the alarm go off once.
  if (g.alarm) g.alarm->Start(0);
  SendToSystem(new CAlarmEvent());
}

void SendByteToSystem(uint8_t value) { SendToSystem(new CByteEvent(value)); }
void SendAlarmWakeToSystem() { SendToSystem(new CAlarmWakeEvent()); }

// --- Timers ---

HalTimer* NewHalTimer(CEventHandler* owner, uint32_t period, uint32_t identifier) {
  HalTimer* t = new HalTimer;
  t->owner = owner;
  t->period = period;
  t->identifier = identifier;
  t->hostId = NewHostId();
  // Entered before the start, so that an expiry can already find the record. With a period of 0
  // the timer exists but stays stopped.
  g.timers[t->hostId] = t;
  if (period != 0) StartHostTimer(t);
  return t;
}

// A running timer is changed by way of Expire with notify cleared: the owner gets no event, and
// Expire restarts the timer with the new period. Going from 500 to 200, it is stopped, then
// started at 200; going to 0, it stays stopped.
void SetHalTimerPeriod(HalTimer* timer, uint32_t period) {
  if (!timer) return;
  timer->period = period;
  if (timer->running) {
    timer->notify = 0;
    StopHostTimer(timer);
    // With a deletion pending this frees the record, so timer must not be read after it.
    Expire(timer);
  } else if (period != 0) {
    StartHostTimer(timer);
  }
}

// A running timer is freed by Expire, reached through SetHalTimerPeriod before this call returns.
// Inside its own handler a timer no longer counts as running, so it is freed directly and its
// frame is marked.
void DeleteHalTimer(HalTimer* timer) {
  if (!timer) return;
  if (timer->running) {
    timer->deletePending = 1;
    SetHalTimerPeriod(timer, 0);
    return;
  }
  StopHostTimer(timer);
  FreeRecord(timer);
}

int LiveHalTimers() { return static_cast<int>(g.timers.size()); }

// --- Drawing ---

CBitmap* LcdSetTarget(CBitmap* target, int16_t originX, int16_t originY) {
  // Only the bitmap is returned; a caller that wants the old origin back must have kept it.
  CBitmap* previous = g.target;
  // With the screen held as null, passing back a returned null draws on the screen again.
  g.target = target == g.screen ? nullptr : target;
  g.originX = originX;
  g.originY = originY;
  return previous;
}

// Falls back to the screen at origin 0, 0 if this bitmap is the current target, so that later
// drawing does not ask it for its handle.
void LcdForgetTarget(const CBitmap* bitmap) {
  if (bitmap && g.target == bitmap) {
    g.target = nullptr;
    g.originX = 0;
    g.originY = 0;
  }
}

void LcdFillRect(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t colour) {
  if (!Host()) return;
  // Coordinates are relative to the target's origin: a left of 10 with an originX of 40 reaches
  // the host as 50.
  Host()->FillRect(TargetHandle(), left + g.originX, top + g.originY, right + g.originX, bottom + g.originY, colour);
}

void LcdBlit(int16_t x, int16_t y, const CBitmap* image, int16_t left, int16_t top, int16_t right,
             int16_t bottom) {
  if (!Host() || !image || !image->GetHandle()) return;
  // Only the destination moves with the origin; the source rectangle stays in the image's own
  // coordinates.
  Host()->BitBlt(TargetHandle(), x + g.originX, y + g.originY, image->GetHandle(), left, top, right, bottom);
}

void LcdDrawText(int16_t x, int16_t y, const EmuFont* font, uint8_t colour, const CTextString& text,
                 int16_t clipLeft, int16_t clipTop, int16_t clipRight, int16_t clipBottom) {
  if (!Host() || text.IsWide() || !text.GetNarrowText()) return;
  Host()->DrawText(TargetHandle(), x + g.originX, y + g.originY, font, colour, text.GetNarrowText(),
                   text.GetLength(), clipLeft + g.originX, clipTop + g.originY, clipRight + g.originX,
                   clipBottom + g.originY);
}

void LcdTextExtent(const EmuFont* font, const CTextString& text, int16_t* width, int16_t* height) {
  // Width and height are left untouched here, so the caller should set them beforehand.
  if (!Host() || text.IsWide()) return;
  const char* chars = text.GetNarrowText();
  Host()->TextExtent(font, chars ? chars : "", chars ? text.GetLength() : 0, width, height);
}

void LcdDrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (!Host()) return;
  Host()->DrawLine(TargetHandle(), x1 + g.originX, y1 + g.originY, x2 + g.originX, y2 + g.originY, colour);
}

int16_t GetScreenWidth() { return g.screenWidth; }
int16_t GetScreenHeight() { return g.screenHeight; }
CBitmap* GetScreenBitmap() { return g.screen; }

// --- Images, fonts and sounds ---

EmuBitmap* LoadNamedImage(const char* name, int16_t* width, int16_t* height) {
  *width = 0;
  *height = 0;
  if (!Host() || !name) return nullptr;
  std::string file = std::string(name) + ".cib";
  EmuBitmap* bitmap = Host()->LoadImage(file.c_str());
  if (bitmap) Host()->GetBitmapSize(bitmap, width, height);
  return bitmap;
}

EmuBitmap* ImageFromRecord(const uint8_t* record, size_t available, int16_t* width, int16_t* height) {
  *width = 0;
  *height = 0;
  if (!Host()) return nullptr;
  EmuBitmap* bitmap = Host()->ImageFromData(record, available);
  if (bitmap) Host()->GetBitmapSize(bitmap, width, height);
  return bitmap;
}

EmuBitmap* CreateOffscreenBitmap(int16_t width, int16_t height, EmuBitmap* reuse) {
  return Host() ? Host()->CreateBitmap(width, height, reuse) : nullptr;
}

EmuBitmap* ResizeOffscreenBitmap(int16_t width, int16_t height, EmuBitmap* reuse) {
  return CreateOffscreenBitmap(width, height, reuse);
}

void DeleteImage(EmuBitmap* bitmap) {
  if (Host() && bitmap) Host()->DeleteBitmap(bitmap);
}

EmuFont* GetFontHandle(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g.fonts.size()) return nullptr;
  return g.fonts[static_cast<size_t>(index)];
}

int GetFontCount() { return static_cast<int>(g.fonts.size()); }

// The handles belong to g.fonts until ShutdownHardware deletes them, so a single release has
// nothing to do.
void ReleaseFont(EmuFont*) {}

// The result points into the active ROM store, not to a copy, which is why ReleaseSample has
// nothing to free. It is null if the store has no such file.
const uint8_t* FindSound(const char* name) {
  if (!name) return nullptr;
  std::string file = std::string(name) + ".csf";
  uint32_t size = 0;
  return RomFindFile(file.c_str(), &size);
}

const uint8_t* SoundFromData(const uint8_t* data) { return data; }
void ReleaseSample(const uint8_t*) {}

bool PlaySample(const uint8_t* sample) {
  if (Host()) Host()->PlaySample(sample);
  return true;
}

bool PlayTone(uint32_t frequency, uint32_t milliseconds, uint32_t volume) {
  if (Host()) Host()->Beep(frequency, milliseconds, volume);
  return true;
}

// --- IR ---

bool SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap) {
  // One send at a time: the flag stays set until StopIR clears it, and a second SendIR fails until
  // then.
  if (g.irSendActive) return false;
  g.irSendActive = true;
  if (Host()) Host()->SendIR(code, prefix1, prefix2, swap);
  return true;
}

void StopIR() {
  if (!g.irSendActive) return;
  g.irSendActive = false;
  if (Host()) Host()->StopIR();
}

bool IsIRSendActive() { return g.irSendActive; }

bool StartLearnIR(uint8_t* buffer, int parameter) {
  if (Host()) Host()->LearnIR(buffer, parameter);
  return true;
}

uint32_t GetIRCodeDuration(const uint8_t* code, int) { return code ? 1000 : 0; }

// --- Device state ---

bool Display(bool on) {
  if (Host()) Host()->SetDisplay(on);
  // The host is told each time, but only a change touches the activity count, so switching on
  // twice still needs just one switching off.
  if (on != g.lcdOn) {
    Trace("Display", on);
    KeepAwake(!on);
    g.lcdOn = on;
  }
  return on;
}

namespace {
// A light of the device: a change is traced and holds (on) or releases (off) the activity count.
void SwitchLight(const char* what, bool on, bool* state) {
  if (on == *state) return;
  Trace(what, on);
  KeepAwake(!on);
  *state = on;
}
}  // namespace

void ButtonBackLight(bool on) { SwitchLight("ButtonBackLight", on, &g.keyLightOn); }

void BackLight(bool on) { SwitchLight("BackLight", on, &g.backLightOn); }

bool IsBackLightOn() { return g.backLightOn; }
bool IsDisplayOn() { return g.lcdOn; }
bool IsButtonBackLightOn() { return g.keyLightOn; }
// The flag means release: false adds a hold and true drops one. The display and both lights
// switched on from zero give a count of 3.
void KeepAwake(bool release) { g.activity += release ? -1 : 1; }
int GetActivityCount() { return g.activity; }
namespace {
// The emulated battery is always full unless a test says otherwise.
int g_batteryLevel = 100;
}  // namespace
int GetBatteryLevel() { return g_batteryLevel; }
void SetSimulatedBatteryLevel(int percent) { g_batteryLevel = percent; }
void SetPenCapture(CEventHandler* handler) { g.penCapture = handler; }
CEventHandler* GetPenCapture() { return g.penCapture; }
void SetKeyReceiver(CEventHandler* handler) { g.keyReceiver = handler; }
CEventHandler* GetKeyReceiver() { return g.keyReceiver; }
void SetCalibrationMode(bool on) { g.calibration = on; }
bool IsCalibrationMode() { return g.calibration; }

// The four values are not used; the call just ends calibration mode, which lets touches reach
// widgets again.
bool ApplyCalibration(int16_t, int16_t, int16_t, int16_t) {
  g.calibration = false;
  return true;
}

int SetInterruptsEnabled(int) { return 1; }

int SleepMs(uint32_t milliseconds) {
  // The firmware sleeping is still at work: callbacks that come meanwhile leave the waiting work
  // for the end of the callback (or the next one) that the sleep is part of.
  ++g.callbackDepth;
  if (Host()) Host()->SleepMs(milliseconds);
  --g.callbackDepth;
  return 0;
}

void HalReserved(int) {}

void SetBackLightIntensity(int value) {
  g.backLightIntensity = value;
  EmuTrace("SetBackLightIntensity(%d)\n", value);
}

int GetBackLightIntensity() {
  EmuTrace("GetBackLightIntensity()\n");
  return 0;
}

int GetMaxBackLightIntensity() { return BuildTraits::kMaxBackLightIntensity; }

void SetPickUpSensor(bool on) {
  if (Host()) Host()->SetPickUpSensor(on);
}

void SyncVolume() { EmuTrace("SyncVolume()\n"); }
void SetColorScheme() { EmuTrace("SetColorScheme()\n"); }

void* GetFrameBufferAddress() {
  EmuTrace("GetFrameBufferAddress()\n");
  return nullptr;
}

int GetLightSensorLevel() { return 0; }

// --- Settings block and configuration image ---

bool WriteSetupBlock(const uint8_t* data, size_t size) { return Host() && Host()->SaveSetup(data, size); }
bool ReadSetupBlock(uint8_t* data, size_t size) { return Host() && Host()->LoadSetup(data, size); }
const uint8_t* CollectDeviceSettings(const uint8_t* bytes16) { return bytes16; }
void RestoreDeviceSettings(const uint8_t*) {}
uint32_t GetMemorySize() { return Host() ? Host()->GetMemorySize() : BuildTraits::kDefaultMemoryKb * 1024; }

void SetImageChecksum(uint32_t size, uint32_t checksum) {
  g_image.size = size;
  g_image.checksum = checksum;
}

void GetImageChecksum(uint32_t* size, uint32_t* checksum) {
  *size = g_image.size;
  *checksum = g_image.checksum;
}

// Hands the pair out once. SaveRevertCopy then fails until SetImageChecksum gives a new size.
void TakeImageChecksum(uint32_t* size, uint32_t* checksum) {
  GetImageChecksum(size, checksum);
  g_image.size = kNoImage;
  g_image.checksum = kNoImage;
}

// The stored size must belong to this image; one larger than imageBytes is refused, as the copy
// would read past the end. The copy keeps its own size and checksum, so a later SetImageChecksum
// does not change what a restore returns.
bool SaveRevertCopy(const uint8_t* image, size_t imageBytes) {
  if (g_image.size == kNoImage || !image || g_image.size > imageBytes) return false;
  g_image.revert.assign(image, image + g_image.size);
  g_image.revertSize = g_image.size;
  g_image.revertChecksum = g_image.checksum;
  g_image.hasRevert = true;
  return true;
}

bool HasRevertCopy() { return g_image.hasRevert; }

// The copy is kept after a restore and can be used again. On failure the destination, size and
// checksum stay as they were.
bool RestoreRevertCopy(uint8_t* destination, size_t capacity, uint32_t* size, uint32_t* checksum) {
  if (!g_image.hasRevert || !destination || g_image.revert.size() > capacity) return false;
  std::memcpy(destination, g_image.revert.data(), g_image.revert.size());
  *size = g_image.revertSize;
  *checksum = g_image.revertChecksum;
  return true;
}

// The block belongs to g_image and is reused while the memory size stays the same. A new size
// replaces it with zeroed memory, which loses the contents and makes pointers from earlier calls
// invalid.
uint8_t* GetConfigurationMemory(uint32_t* size) {
  uint32_t wanted = GetMemorySize();
  if (!g_image.memory || g_image.memorySize != wanted) {
    g_image.memory.reset(new (std::nothrow) uint8_t[wanted]());
    // After a failed allocation the caller gets null with a size of 0, and the next call tries
    // again.
    g_image.memorySize = g_image.memory ? wanted : 0;
    g_image.fileLoadDue = true;
  }
  if (size) *size = g_image.memorySize;
  return g_image.memory.get();
}

bool IsConfigurationFileLoadDue() { return g_image.fileLoadDue; }
void RequestConfigurationFileLoad() { g_image.fileLoadDue = true; }
void ConfigurationFileLoaded() { g_image.fileLoadDue = false; }

// --- Clock and alarm ---

uint32_t GetTimeOfDay() { return Host() ? Host()->GetTimeOfDay() : 0; }
void SetTimeOfDay(uint32_t seconds) {
  if (Host()) Host()->SetTimeOfDay(seconds);
}
int GetWeekday() { return Host() ? Host()->GetWeekday() : 0; }
void SetWeekday(int weekday) {
  if (Host()) Host()->SetWeekday(weekday);
}

void SetAlarm(uint32_t identifier, uint32_t secondsOfDay) {
  secondsOfDay %= 86400;
  int64_t delay = static_cast<int64_t>(secondsOfDay) - static_cast<int64_t>(GetTimeOfDay());
  // The timer schedule names the weekday the alarm is for: the alarm waits until that day at that
  // time, so a timer of a later day does not go off at its time today, and one of today whose time
  // has passed goes off a week later, not tomorrow.
  const int today = GetWeekday();
  if (identifier < 7 && today >= 0 && today < 7) {
    // Adding 7 keeps the remainder from going negative: from weekday 5 to weekday 1 it is (1 - 5 +
    // 7) % 7 = 3 days.
    delay += static_cast<int64_t>((static_cast<int>(identifier) - today + 7) % 7) * 86400;
    if (delay < 0) delay += 7 * 86400;
  }
  // For an identifier that is no weekday, the alarm is for the next time the clock shows that
  // second: at 36000, an alarm for 32400 gives -3600 + 86400 = 82800 seconds. For today's weekday
  // the same times give 601200, set above.
  if (delay < 0) delay += 86400;
  EmuTrace("Alarm at %d - %d:%02d:%02d [=> timer after %d seconds]\n", static_cast<int>(identifier),
           static_cast<int>(secondsOfDay / 3600), static_cast<int>(secondsOfDay / 60 % 60),
           static_cast<int>(secondsOfDay % 60), static_cast<int>(delay));
  // A period of 0 would stop the timer: an alarm for the current second comes at once instead.
  uint32_t period = delay == 0 ? 1 : static_cast<uint32_t>(delay) * 1000;
  if (g.alarm) g.alarm->Start(period);
}

void CancelAlarm() {
  if (g.alarm) g.alarm->Start(0);
}

uint32_t GetAlarmPeriod() { return g.alarm ? g.alarm->GetPeriod() : 0; }

BuildDate ParseBuildDate(const char* date, const char* time) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  BuildDate d;
  char month[4] = {0, 0, 0, 0};
  if (date) std::sscanf(date, "%3s %d %d", month, &d.day, &d.year);
  // Remains 13 if the name matches none of the twelve, as with a null date; a match at index 2,
  // "Mar", gives 3.
  d.month = 13;
  for (int i = 0; i < 12; ++i) {
    if (std::strncmp(month, kMonths[i], 3) == 0) {
      d.month = i + 1;
      break;
    }
  }
  if (time) std::sscanf(time, "%d:%d:%d", &d.hour, &d.minute, &d.second);
  return d;
}

// Grey builds report the build date and time held in constants; others report when this code was
// compiled.
void GetBuildDate(int* year, int* month, int* day, int* hour, int* minute, int* second) {
  const BuildDate d = BuildTraits::kGrey ? ParseBuildDate(kGreyFirmwareBuildDate, kGreyFirmwareBuildTime)
                                        : ParseBuildDate(__DATE__, __TIME__);
  *year = d.year;
  *month = d.month;
  *day = d.day;
  *hour = d.hour;
  *minute = d.minute;
  *second = d.second;
}

}  // namespace kestro::firmware
