/*
 * Answers the firmware's hardware requests on a PC: bitmaps, fonts, drawing, timers, clock,
 * settings, sound and IR. Drawing calls select a target, change its pixels and report the touched
 * area to the platform when that target is the screen, after which ComposeLcd can paint it into a
 * window. Input and timer messages travel the other way, through callbacks. The screen has to be
 * set with SetScreenBitmap before anything shows. The grey build takes its fonts, memory size and
 * setup from files, the colour build from the settings store.
 */
#include "kestro/firmware/emu_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "kestro/firmware/build_traits.h"
#include "kestro/firmware/device_image.h"
#include "kestro/firmware/grey_settings.h"
#include "kestro/firmware/palette.h"
#include "kestro/firmware/rom_file_store.h"
#include "kestro/platform/profile_file.h"
#include "kestro/platform/settings_store.h"

namespace kestro::firmware {

namespace {

constexpr int kLcdWidth = BuildTraits::kScreenWidth;
constexpr int kLcdHeight = BuildTraits::kScreenHeight;
constexpr uint32_t kWhite = 0xFFFFFF;
// Off-screen bitmaps larger than this are refused (the firmware never asks for more than a screen).
constexpr int kMaxBitmapSide = 8192;
// This can refuse a bitmap whose sides are both allowed: 8192 by 8192 is 67108864 pixels against a
// limit of 16777216.
constexpr long kMaxBitmapPixels = 16L * 1024 * 1024;
constexpr const char* kDefaultUdbLocation = "C:\\lindovar\\wqx\\wqx_int.hex";
constexpr size_t kUdbLocationBytes = 200;
// The grey build reads the editor's setting into 50 bytes; a longer value leaves the default.
constexpr const char* kGreyUdbKey = "Software\\Valdane Electronics N.V.\\KestroEdit\\Settings";
constexpr size_t kGreyUdbLocationBytes = 50;
constexpr const char* kFallbackFace = "DejaVu Sans";

// One known tone: the three requested values, which must match exactly, and the number of the
// sound that answers them.
struct BeeperRow {
  uint32_t frequency, duration, volume;
  int sound;
};
constexpr BeeperRow kBeeper[] = {
    {4000, 20, 4, 126}, {4000, 20, 14, 128}, {4000, 20, 40, 129}, {3200, 500, 50, 131}, {100, 500, 50, 132},
};

}  // namespace

uint32_t MachineSecondsOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The C library allows second 60 for a leap second; holding it at 59 keeps the result at 86399
  // or below.
  return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59));
}

// Counts from Sunday as 0, unlike GetWeekday, which counts from Monday.
int MachineWeekday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_wday;
}

// A request of 4000, 20, 14 gives 128. With volume 15 no row matches and the result is 0, for
// which Beep plays nothing.
int BeeperSound(uint32_t frequency, uint32_t duration, uint32_t volume) {
  for (const BeeperRow& row : kBeeper) {
    if (row.frequency == frequency && row.duration == duration && row.volume == volume) return row.sound;
  }
  return 0;
}

EmuServices::EmuServices(EmuServicesOptions options)
    : options_(std::move(options)), colours_(BuildColourTable()) {}

EmuServices::~EmuServices() {
  // Another host may have been installed since, and that one must stay.
  if (GetEmuHost() == this) SetEmuHost(nullptr);
  if (configFile_ >= 0) ::close(configFile_);
}

// Takes over the open descriptor, and closes the one held before unless the same one is passed
// again. A negative descriptor means that no file is held.
void EmuServices::SetConfigPath(const std::string& path, bool temporary, int openedFile, uint64_t size) {
  configPath_ = path;
  configTemporary_ = temporary;
  if (configFile_ >= 0 && configFile_ != openedFile) ::close(configFile_);
  configFile_ = openedFile;
  configFileSize_ = size;
}

// Hands the descriptor to the caller, who must close it; the destructor no longer will. The size
// is written only when there is a descriptor, and a second call returns -1.
int EmuServices::TakeConfigFile(uint64_t* size) {
  const int fd = configFile_;
  configFile_ = -1;
  if (fd >= 0 && size) *size = configFileSize_;
  return fd;
}

// A timer fires once: its message frees the slot and then tells the firmware, which has to start
// it again for another period.
void EmuServices::OnTimerMessage(uint32_t identifier) { StopTimer(identifier, true); }

// An event that arrives while no callback is set is dropped; the same holds for the four methods
// that follow.
void EmuServices::Touch(int16_t x, int16_t y, bool down) {
  if (touch_) touch_(x, y, down);
}
void EmuServices::HardKey(int index, bool down) {
  if (key_) key_(index, down);
}
void EmuServices::PcKey(uint8_t code) {
  if (pcKey_) pcKey_(code);
}
void EmuServices::LearnResult(bool success) {
  if (learn_) learn_(success);
}
void EmuServices::Exit() {
  if (exit_) exit_();
}

// The rectangle is in LCD pixels, and each becomes a square block in the window: at zoom 3, pixel
// (2, 1) fills columns 6 to 8 and rows 3 to 5. Zoom is held between 1 and 4.
void EmuServices::ComposeLcd(const EmuRect& rect, EmuBitmap& window, int zoom) const {
  zoom = std::clamp(zoom, 1, 4);
  EmuRect r = rect.Intersect(EmuRect{0, 0, kLcdWidth - 1, kLcdHeight - 1});
  if (r.IsEmpty()) return;
  bool show = lcdOn_ && screen_ != nullptr;
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      // A display that is off, a screen not yet set and the area outside a smaller screen bitmap
      // all show white.
      uint32_t rgb = show && x < screen_->Width() && y < screen_->Height() ? screen_->Pixel(x, y) : kWhite;
      window.Fill(EmuRect{x * zoom, y * zoom, x * zoom + zoom - 1, y * zoom + zoom - 1}, rgb);
    }
  }
}

// Identifier 0 marks a free slot, which is why StartTimer refuses it.
int EmuServices::TimersInUse() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](uint32_t id) { return id != 0; }));
}

// --- IR ---

bool EmuServices::SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap) {
  // The firmware is told the code was sent even when no IR service is attached.
  if (options_.ir && code) options_.ir->SendIR(code, prefix1, prefix2, swap);
  return true;
}

void EmuServices::StopIR() {
  if (options_.ir) options_.ir->StopIR();
}

bool EmuServices::LearnIR(uint8_t* buffer, int parameter) {
  if (options_.ir) options_.ir->LearnIR(buffer, parameter);
  return true;
}

// --- Screen, images and fonts ---

void EmuServices::SetScreenBitmap(EmuBitmap* bitmap) {
  // The first bitmap stays the screen until it is deleted; later calls change nothing.
  if (screen_ || !bitmap) return;
  screen_ = bitmap;
  current_ = screen_;
}

EmuBitmap* EmuServices::CreateBitmap(int width, int height, EmuBitmap* reuse) {
  // A bitmap of the right size comes back with its old pixels. One of another size is deleted,
  // even when the new size is then refused, so the caller must give up the old pointer in every
  // case and keep only the result.
  if (reuse && reuse->Width() == width && reuse->Height() == height) return reuse;
  if (reuse) DeleteBitmap(reuse);
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
      static_cast<long>(width) * height > kMaxBitmapPixels) {
    return nullptr;
  }
  return new EmuBitmap(width, height, kWhite);
}

void EmuServices::GetScreenSize(int16_t* width, int16_t* height) {
  *width = kLcdWidth;
  *height = kLcdHeight;
}

EmuBitmap* EmuServices::LoadImage(const char* fileName) {
  if (!fileName) return nullptr;
  uint32_t size = 0;
  const uint8_t* data = RomFindFile(fileName, &size);
  if (!data) return nullptr;
  EmuBitmap* image = ImageFromData(data, size);
  // Names serve only the draw observer's blit reports, so without an observer none are kept.
  if (image && options_.drawObserver) imageNames_[image] = fileName;
  return image;
}

EmuBitmap* EmuServices::ImageFromData(const uint8_t* record, size_t available) {
  if (!record) return nullptr;
  // The caller owns the result and gives it back through DeleteBitmap.
  if (BuildTraits::kGrey) return DeviceBitmapToGreyDib(record, available).release();
  return DeviceBitmapToDdb(record, available).release();
}

// Reads the file again on every call, so a change to the profile counts from the next request on.
std::string EmuServices::ProfileText() const {
  // A missing or refused profile (not a regular file, too large) gives every default.
  std::string text;
  if (options_.profilePath.empty() || !platform::ReadProfileFile(options_.profilePath, &text)) return "";
  return text;
}

void EmuServices::GetBitmapSize(const EmuBitmap* bitmap, int16_t* width, int16_t* height) {
  *width = bitmap ? static_cast<int16_t>(bitmap->Width()) : 0;
  *height = bitmap ? static_cast<int16_t>(bitmap->Height()) : 0;
}

void EmuServices::DeleteBitmap(EmuBitmap* bitmap) {
  if (!bitmap) return;
  // A later bitmap may get the same address and would otherwise be reported under this name.
  imageNames_.erase(bitmap);
  // Without its screen the service has no target either, and SetScreenBitmap accepts a new screen
  // again. Deleting another selected target returns the selection to the screen.
  if (bitmap == screen_) {
    screen_ = nullptr;
    current_ = nullptr;
  } else if (bitmap == current_) {
    current_ = screen_;
  }
  delete bitmap;
}

// The colour build counts Font0, Font1 and so on up to the first missing number: with Font0, Font1
// and Font3 the answer is 2. The count stops at 1000.
int EmuServices::CountFonts() {
  if (BuildTraits::kGrey) return GreyCountFonts(ProfileText());
  if (!options_.settings) return 0;
  int count = 0;
  while (count < 1000 &&
         options_.settings->GetString(options_.settingsKey, "Font" + std::to_string(count))) {
    ++count;
  }
  return count;
}

EmuFont* EmuServices::CreateFont(int index) {
  fontsAsked_ = true;
  std::string face;
  int points = 12;
  if (BuildTraits::kGrey) {
    GreyFontEntry entry;
    if (!GreyFontFromProfile(ProfileText(), index, &entry)) return nullptr;
    face = entry.face;
    points = entry.points;
  } else {
    if (!options_.settings) return nullptr;
    auto value = options_.settings->GetString(options_.settingsKey, "Font" + std::to_string(index));
    if (!value) return nullptr;
    // "face,points": split at commas; without a second part there is no font.
    size_t comma = value->find(',');
    if (comma == std::string::npos) return nullptr;
    face = value->substr(0, comma);
    std::string sizePart = value->substr(comma + 1);
    size_t nextComma = sizePart.find(',');
    if (nextComma != std::string::npos) sizePart.resize(nextComma);
    // Only the second part counts, by its magnitude: "Arial,-16,x" gives 16. Zero or text that is
    // no number gives 12.
    points = std::atoi(sizePart.c_str());
    if (points < 0) points = -points;
    if (points == 0) points = 12;
  }
  int pixels = FontPixelHeight(points, options_.dpi);
  std::string file = options_.fonts.Find(face);
  // The substitute covers only a face that was not found. A file that is found but cannot be
  // loaded gives null.
  if (file.empty()) {
    file = options_.fonts.Find(kFallbackFace);
    if (file.empty()) return nullptr;
    options_.platform->TraceOutput("WARNING : font face " + face + " not found, using " + kFallbackFace + "\n");
  }
  return EmuFont::Load(file, pixels).release();
}

void EmuServices::DeleteFont(EmuFont* font) { delete font; }

// --- Settings ---

uint32_t EmuServices::GetMemorySize() {
  if (BuildTraits::kGrey) return GreyMemorySize(ProfileText());
  uint32_t kb = BuildTraits::kDefaultMemoryKb;
  if (options_.settings) {
    auto v = options_.settings->GetDword(options_.settingsKey, "universal_size");
    // A stored size outside the allowed range is ignored, not moved to the nearest limit.
    if (v && *v >= BuildTraits::kMinMemoryKb && *v <= BuildTraits::kMaxMemoryKb) kb = *v;
  }
  return kb * 1024;
}

// The returned text belongs to this object and holds only until the next call, which assigns it
// anew.
const char* EmuServices::GetUdbLocation() {
  std::optional<std::string> v;
  if (BuildTraits::kGrey) {
    if (options_.settings) v = options_.settings->GetString(kGreyUdbKey, "UDB_Location");
    udbLocation_ = v && v->size() < kGreyUdbLocationBytes ? *v : kDefaultUdbLocation;
    return udbLocation_.c_str();
  }
  if (options_.settings) v = options_.settings->GetString(options_.settingsKey, "UDB_Location");
  udbLocation_ = v ? *v : kDefaultUdbLocation;
  // The colour build cuts a long path to 199 characters, leaving room for a terminator in 200
  // bytes, where the grey build falls back to the default.
  if (udbLocation_.size() > kUdbLocationBytes - 1) udbLocation_.resize(kUdbLocationBytes - 1);
  return udbLocation_.c_str();
}

bool EmuServices::SaveSetup(const uint8_t* data, size_t size) {
  if (BuildTraits::kGrey) return !options_.setupPath.empty() && SaveSetupFile(options_.setupPath, data, size);
  // Null data is accepted only with size 0, which stores an empty value.
  if (!options_.settings || (!data && size)) return false;
  return options_.settings->SetBinary(options_.settingsKey, "Setup", std::vector<uint8_t>(data, data + size));
}

// In the colour build, true means that the value exists. A value of another type leaves the buffer
// untouched, and a shorter one fills only its own length, so the caller should set the buffer
// beforehand.
bool EmuServices::LoadSetup(uint8_t* data, size_t size) {
  if (BuildTraits::kGrey) return !options_.setupPath.empty() && data && LoadSetupFile(options_.setupPath, data, size);
  if (!options_.settings) return false;
  auto v = options_.settings->Get(options_.settingsKey, "Setup");
  if (!v) return false;
  if (v->type == platform::SettingType::Binary && data) {
    std::memcpy(data, v->bytes.data(), std::min(size, v->bytes.size()));
  }
  return true;
}

// --- LCD and drawing ---

void EmuServices::SetDisplay(bool on) {
  // Repeating the present state causes no repaint.
  if (on == lcdOn_) return;
  lcdOn_ = on;
  // The whole LCD changes whatever bitmap was drawn into last.
  if (screen_) options_.platform->LcdChanged(EmuRect{0, 0, kLcdWidth - 1, kLcdHeight - 1});
}

// The selection outlasts the call: RefreshLcd compares it with the screen to decide whether the
// window must be repainted.
void EmuServices::SelectTarget(EmuBitmap* target) { current_ = Resolve(target); }

// Drawing into an off-screen bitmap reports nothing; it shows only once it is copied to the
// screen.
void EmuServices::RefreshLcd(const EmuRect& rect) {
  if (!screen_ || current_ != screen_) return;
  EmuRect r = rect.Intersect(EmuRect{0, 0, kLcdWidth - 1, kLcdHeight - 1});
  if (r.IsEmpty()) return;
  options_.platform->LcdChanged(r);
}

void EmuServices::FillRect(EmuBitmap* target, int left, int top, int right, int bottom, uint8_t colour) {
  SelectTarget(target);
  if (!current_) return;
  EmuRect r{left, top, right, bottom};
  current_->Fill(r, Colour(colour));
  // The observer gets the rectangle and palette value as requested, before clipping and colour
  // lookup.
  if (options_.drawObserver) options_.drawObserver->Filled(current_ == screen_, r, colour);
  RefreshLcd(r);
}

void EmuServices::DrawLine(EmuBitmap* target, int x1, int y1, int x2, int y2, uint8_t colour) {
  SelectTarget(target);
  if (!current_) return;
  uint32_t rgb = Colour(colour);
  // Bresenham from the first point towards the second; the end point itself is not set.
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  // From (0, 0) to (3, 1) this sets (0, 0), (1, 0) and (2, 1). Equal end points set nothing.
  while (!(x == x2 && y == y2)) {
    current_->PutPixel(x, y, rgb);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  // A line may run in either direction, so the corners are put in order first; an unordered
  // rectangle would count as empty.
  RefreshLcd(EmuRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1});
}

void EmuServices::BitBlt(EmuBitmap* target, int x, int y, const EmuBitmap* source, int left, int top,
                         int right, int bottom) {
  SelectTarget(target);
  if (!current_ || !source) return;
  current_->Blit(x, y, *source, EmuRect{left, top, right, bottom});
  if (options_.drawObserver) {
    auto name = imageNames_.find(source);
    // A source without a recorded name, such as an off-screen bitmap, is reported with an empty
    // one.
    options_.drawObserver->Blitted(current_ == screen_, name == imageNames_.end() ? std::string() : name->second,
                                   x, y, EmuRect{left, top, right, bottom});
  }
  // Right and bottom are inclusive, so a source from 10 to 19 drawn at x 50 refreshes columns 50
  // to 59.
  RefreshLcd(EmuRect{x, y, x + right - left, y + bottom - top});
}

void EmuServices::DrawText(EmuBitmap* target, int x, int y, const EmuFont* font, uint8_t colour,
                           const char* text, int length, int clipLeft, int clipTop, int clipRight,
                           int clipBottom) {
  SelectTarget(target);
  if (!current_ || !font || !text || length <= 0) return;
  EmuRect clip{clipLeft, clipTop, clipRight, clipBottom};
  font->Draw(*current_, x, y, reinterpret_cast<const uint8_t*>(text), length, Colour(colour), clip);
  // The whole clip rectangle is refreshed, which saves measuring the text.
  RefreshLcd(clip);
}

void EmuServices::TextExtent(const EmuFont* font, const char* text, int length, int16_t* width,
                             int16_t* height) {
  if (!font) {
    *width = 0;
    *height = 0;
    return;
  }
  int w = 0, h = 0;
  // Null text is measured as empty: its width is 0, but it still has the font's line height.
  font->Measure(reinterpret_cast<const uint8_t*>(text), text ? std::max(length, 0) : 0, &w, &h);
  *width = static_cast<int16_t>(std::min(w, 32767));
  *height = static_cast<int16_t>(h);
}

// --- Timers ---

bool EmuServices::StartTimer(uint32_t identifier, uint32_t milliseconds) {
  if (identifier == 0) return false;
  uint32_t ms = std::clamp<uint32_t>(milliseconds, 1, kMaxTimerMs);
  // An identifier that holds a slot already is restarted in it.
  auto slot = std::find(slots_.begin(), slots_.end(), identifier);
  if (slot == slots_.end()) slot = std::find(slots_.begin(), slots_.end(), 0u);
  if (slot == slots_.end()) return false;
  if (!options_.platform->ArmTimer(identifier, ms)) {
    // A failed restart gives up its slot. A newly chosen slot is still 0 here, as it is filled
    // only after arming succeeds.
    if (*slot == identifier) *slot = 0;
    return false;
  }
  *slot = identifier;
  return true;
}

void EmuServices::StopTimer(uint32_t identifier, bool notify) {
  if (identifier == 0) return;
  int freed = 0;
  for (uint32_t& slot : slots_) {
    if (slot == identifier) {
      slot = 0;
      ++freed;
    }
  }
  // Without a slot there is nothing to cancel, so a late message for a stopped timer does not
  // reach the firmware.
  if (freed == 0) return;
  options_.platform->KillTimer(identifier);
  // The slot is already free at this point, so the callback may start the same timer again.
  if (notify && timer_) {
    for (int i = 0; i < freed; ++i) timer_(identifier);
  }
}

// --- Clock ---

uint32_t EmuServices::GetTimeOfDay() {
  return (options_.platform->LocalSecondsOfDay() % 86400 + clockOffset_) % 86400;
}

void EmuServices::SetTimeOfDay(uint32_t seconds) {
  // The added day keeps the unsigned difference from falling below zero. With the PC at 80000,
  // setting 100 stores 6500, and reading gives 86500 % 86400 = 100.
  clockOffset_ = (seconds % 86400 + 86400 - options_.platform->LocalSecondsOfDay() % 86400) % 86400;
}

int EmuServices::GetWeekday() {
  int sunday0 = ((options_.platform->LocalWeekday() % 7) + 7) % 7;
  // Adding 6 modulo 7 turns Sunday-based days into Monday-based ones: Sunday 0 becomes 6, Monday 1
  // becomes 0.
  return static_cast<int>((static_cast<uint32_t>(sunday0) + weekdayOffset_ + 6) % 7);
}

void EmuServices::SetWeekday(int weekday) {
  int sunday0 = ((options_.platform->LocalWeekday() % 7) + 7) % 7;
  int monday0 = (sunday0 + 6) % 7;
  // C++ remainders can be negative, hence the second step. On a Wednesday (2), setting 0 stores 5,
  // and GetWeekday then gives (3 + 5 + 6) % 7 = 0.
  weekdayOffset_ = static_cast<uint32_t>((((weekday - monday0) % 7) + 7) % 7);
}

// --- Other services ---

bool EmuServices::AskSaveChanges() {
  // A temporary configuration is not worth a question, so the answer is no without asking.
  if (configTemporary_) return false;
  return options_.platform->AskYesNo("Save changes to " + configPath_ + "?\n");
}

IEmuHost::SaveAgain EmuServices::AskSaveAgain(const std::string& reason) {
  switch (options_.platform->AskYesNoCancel("The changes could not be saved to " + configPath_ + ".\n" + reason +
                                            "\n\nSave changes to " + configPath_ + "?\n")) {
    case IHostPlatform::Answer::kYes:
      return SaveAgain::kYes;
    case IHostPlatform::Answer::kNo:
      return SaveAgain::kNo;
    // Cancel leaves the switch and shares the final return, as would an answer outside the three.
    case IHostPlatform::Answer::kCancel:
      break;
  }
  return SaveAgain::kCancel;
}

void EmuServices::Beep(uint32_t frequency, uint32_t duration, uint32_t volume) {
  int sound = BeeperSound(frequency, duration, volume);
  // An unknown tone or a missing sound service stays silent.
  if (sound && options_.sound) options_.sound->PlayTone(BeepTone{sound, frequency, duration, volume});
}

void EmuServices::Trace(const char* text) {
  if (text) options_.platform->TraceOutput(text);
}

void EmuServices::SleepMs(uint32_t milliseconds) { options_.platform->Sleep(milliseconds); }

}  // namespace kestro::firmware
