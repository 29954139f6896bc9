#include "kestro/firmware/widgets/widget_services.h"

#include <memory>
#include <vector>

#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"

namespace kestro::firmware {

namespace {

// Stands in for the controller until one is installed: labels, message boxes and typed text go
// nowhere.
class StubController : public IWidgetController {
 public:
  void SetKeyLabel(int, const CTextString*, CDeviceFont*, CEventHandler*, uint32_t) override {}
  void CloseMessageBox(uint8_t) override {}
  void OnKeyboardText(const CTextString&) override {}
  bool IsBrandSearchOpen() override { return false; }
};

// Stands in for the System: the fonts the hardware layer made, the System's first click sound for
// touches and keys, its error sound, and the 12-hour clock.
class StubSystem : public IWidgetSystem {
 public:
  CDeviceFont* GetFont(int index) override {
    if (index < 0 || index >= GetFontCount()) return nullptr;
    if (fonts_.size() <= static_cast<size_t>(index)) fonts_.resize(static_cast<size_t>(index) + 1);
    std::unique_ptr<CDeviceFont>& font = fonts_[static_cast<size_t>(index)];
    // The hardware layer makes new fonts at each start; a font object of an earlier start is kept
    // (a widget may still point at it) but no longer handed out.
    if (!font || font->GetHandle() != GetFontHandle(index)) {
      if (font) retired_.push_back(std::move(font));
      font = std::make_unique<CDeviceFont>(index);
    }
    return font.get();
  }
  void PlayTouchSound() override { PlayTone(4000, 20, 4); }
  void PlayKeySound() override { PlayTone(4000, 20, 4); }
  void PlayErrorBeep() override { PlayTone(100, 500, 50); }
  int GetClockFormat() override { return 0; }

 private:
  std::vector<std::unique_ptr<CDeviceFont>> fonts_;
  std::vector<std::unique_ptr<CDeviceFont>> retired_;
};

IWidgetController* g_controller = nullptr;
IWidgetSystem* g_system = nullptr;

}  // namespace

void SetWidgetController(IWidgetController* controller) { g_controller = controller; }
void SetWidgetSystem(IWidgetSystem* system) { g_system = system; }

IWidgetController& WidgetController() {
  static StubController stub;
  return g_controller ? *g_controller : stub;
}

IWidgetSystem& WidgetSystem() {
  static StubSystem stub;
  return g_system ? *g_system : stub;
}

}  // namespace kestro::firmware
