// A stand-in for the firmware's System object, for the tests of the shell's own behaviour (the
// program itself runs the firmware's System, src/system). It lights the LCD, shows the
// configuration's path and the last input, and writes one trace line for every input it gets:
//   standin: start <path>            standin: reload <path>
//   standin: pen <x> <y> <0|1>       standin: key <code> <0|1>       standin: char <code>
//   standin: tick <seconds>          standin: learn <0|1>            standin: save <path>
//   standin: exit
// A one-second timer counts the seconds since the start on the LCD (through the host's timer slots).
// A typed character marks its "configuration" changed, so that the save question can be reached.

#include <cstdio>
#include <string>

#include "kestro/emushell/firmware_entry.h"
#include "kestro/firmware/emu_host.h"
#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/system_base.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"

namespace kestro::emushell {

namespace {

using namespace kestro::firmware;

constexpr uint8_t kWhite = BuildTraits::kWhite;
constexpr uint8_t kBlack = BuildTraits::kBlack;
// The grey build draws its title bar dark grey and its marks black.
constexpr uint8_t kBlue = BuildTraits::kGrey ? 1 : 157;  // 0x3366CC
constexpr uint8_t kRed = BuildTraits::kGrey ? 0 : 5;

class StandInSystem : public CSystemBase {
 public:
  StandInSystem() {
    path_ = GetEmuHost() ? GetEmuHost()->GetConfigPath() : "";
    EmuTrace("standin: start %s\n", path_.c_str());
    Display(true);
    Draw();
    clock_ = new CTimer(this, 1000, kClockTimerId);
  }

  ~StandInSystem() override {
    delete clock_;
    EmuTrace("standin: exit\n");
  }

  void OfferSave() {
    if (changed_ && GetEmuHost() && GetEmuHost()->AskSaveChanges()) EmuTrace("standin: save %s\n", path_.c_str());
    changed_ = false;
  }

  void Reload() {
    path_ = GetEmuHost() ? GetEmuHost()->GetConfigPath() : "";
    changed_ = false;
    EmuTrace("standin: reload %s\n", path_.c_str());
    Draw();
  }

  bool HandleEvent(CFirmwareEvent* event) override {
    char line[64];
    switch (event->GetKind()) {
      case BuildTraits::kKindPen: {
        auto* pen = static_cast<CPenEvent*>(event);
        EmuTrace("standin: pen %d %d %d\n", pen->GetX(), pen->GetY(), pen->GetState());
        if (pen->IsDown()) {
          const int16_t x = pen->GetX(), y = pen->GetY();
          LcdFillRect(static_cast<int16_t>(x - 2), static_cast<int16_t>(y - 2), static_cast<int16_t>(x + 2),
                      static_cast<int16_t>(y + 2), kRed);
        }
        std::snprintf(line, sizeof line, "pen %d,%d %s", pen->GetX(), pen->GetY(), pen->IsDown() ? "down" : "up");
        ShowLast(line);
        return true;
      }
      case BuildTraits::kKindKey: {
        auto* key = static_cast<CKeyEvent*>(event);
        EmuTrace("standin: key %d %d\n", key->GetCode(), key->GetState());
        std::snprintf(line, sizeof line, "key %d %s", key->GetCode(), key->IsPressed() ? "down" : "up");
        ShowLast(line);
        return true;
      }
      case BuildTraits::kKindTimer: {
        if (static_cast<CTimerEvent*>(event)->GetTimerId() != kClockTimerId) return false;
        ++seconds_;
        EmuTrace("standin: tick %d\n", seconds_);
        std::snprintf(line, sizeof line, "%d s", seconds_);
        LcdFillRect(180, 250, 239, 270, kWhite);
        Text(180, 252, line, kBlack, 233, 268);
        return true;
      }
      case BuildTraits::kKindLearnResult:
        EmuTrace("standin: learn %d\n", static_cast<CLearnResultEvent*>(event)->GetSuccess());
        return true;
      default:
        return false;
    }
  }

  // Characters typed on the PC come to the key receiver.
  class CharReceiver : public CEventHandler {
   public:
    explicit CharReceiver(StandInSystem* system) : system_(system) {}
    bool HandleEvent(CFirmwareEvent* event) override {
      if (event->GetKind() != BuildTraits::kKindKey) return false;
      const int code = static_cast<CKeyEvent*>(event)->GetCode();
      EmuTrace("standin: char %d\n", code);
      system_->changed_ = true;
      char line[32];
      std::snprintf(line, sizeof line, "char %d (changed)", code);
      system_->ShowLast(line);
      return true;
    }

   private:
    StandInSystem* system_;
  };

  void InstallCharReceiver() { SetKeyReceiver(&chars_); }

 private:
  void Text(int16_t x, int16_t y, const std::string& text, uint8_t colour, int16_t right, int16_t bottom) {
    if (GetFontCount() <= 0) return;
    EmuFont* font = GetFontHandle(GetFontCount() > 1 ? 1 : 0);
    CTextString s(text.c_str());
    LcdDrawText(x, y, font, colour, s, x, y, right, bottom);
  }

  void Draw() {
    LcdFillRect(0, 0, 239, 319, kWhite);
    LcdFillRect(0, 0, 239, 23, kBlue);
    Text(6, 4, "Kestro emulator", kWhite, 233, 21);
    Text(6, 40, "Configuration:", kBlack, 233, 58);
    // The path in lines of 30 characters.
    for (size_t i = 0, row = 0; i < path_.size() && row < 6; i += 30, ++row) {
      const int16_t y = static_cast<int16_t>(60 + 18 * row);
      Text(6, y, path_.substr(i, 30), kBlack, 233, static_cast<int16_t>(y + 17));
    }
    Text(6, 200, "Touch the screen or press a key.", kBlack, 233, 218);
    LcdDrawLine(0, 280, 240, 280, kBlack);
  }

  void ShowLast(const std::string& text) {
    LcdFillRect(0, 290, 239, 319, kWhite);
    Text(6, 294, text, kBlack, 233, 312);
  }

  static constexpr uint32_t kClockTimerId = 1;

  std::string path_;
  bool changed_ = false;
  int seconds_ = 0;
  CTimer* clock_ = nullptr;
  CharReceiver chars_{this};
};

StandInSystem* StandIn() { return dynamic_cast<StandInSystem*>(GetSystem()); }

}  // namespace

void CreateFirmwareSystem() {
  auto* system = new StandInSystem();
  system->InstallCharReceiver();
  SetExitRoutine([] {
    if (StandInSystem* s = StandIn()) {
      s->OfferSave();
      SetKeyReceiver(nullptr);
      delete s;
    }
  });
}

bool OfferToSaveConfiguration() {
  if (StandInSystem* s = StandIn()) s->OfferSave();
  return true;
}

void ReloadFirmwareConfiguration() {
  if (StandInSystem* s = StandIn()) s->Reload();
}

bool FirmwareReloadMustWait() { return false; }

}  // namespace kestro::emushell
