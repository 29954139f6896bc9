#pragma once
// Support for the grey screens' tests: the grey System on the test host with a configuration, a
// recording stand-in of the grey controller as the screens' host, devices and event helpers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "firmware/support/recording_handler.h"
#include "kestro/emugrey/grey_screen_host.h"
#include "kestro/firmware/events.h"
#include "kestro/runtime/rt_device.h"
#include "system/system_support.h"

namespace kestro::test {

// Records what the screens ask of the controller; mode events and answers go to `handler`.
class RecordingScreenHost : public firmware::IGreyScreenHost {
 public:
  firmware::CEventHandler* GetHandler() override { return &handler; }
  firmware::CKVFStore* GetStore() override { return store; }
  uint32_t GetSystemFlags() override { return systemFlags; }
  bool IsBatteryLow() override { return batteryLow; }
  void SetClockFormat(uint8_t format) override { clockFormats.push_back(format); }
  void ShowModeButton(bool show) override { modeButton.push_back(show); }
  void ClearKeyLabel(int key) override { clearedLabels.push_back(key); }
  void ShowPageNumber(int page, int pages, bool macroSide) override {
    pageNumbers.push_back(std::to_string(page) + "/" + std::to_string(pages) + (macroSide ? " right" : " left"));
  }
  void HidePageNumber() override { pageNumbers.push_back("-"); }
  firmware::CBitmap* GetPageImage(int index) override { return pageImages[index != 0 ? 1 : 0]; }
  void ShowMessageBox(firmware::CDeviceFont*, int lineCount, int16_t, firmware::CTextString** lines,
                      const int16_t* positions, firmware::CTextString* buttonText, firmware::CEventHandler* answerTo,
                      int16_t, int16_t, int16_t, int16_t) override;
  void RescheduleAlarms(bool stale) override { reschedules.push_back(stale); }
  void UpdateClock() override { ++clockUpdates; }

  RecordingHandler handler;
  firmware::CKVFStore* store = nullptr;
  uint32_t systemFlags = 0;
  bool batteryLow = false;
  firmware::CBitmap* pageImages[2] = {nullptr, nullptr};
  std::vector<int> clockFormats;
  std::vector<bool> modeButton;
  std::vector<int> clearedLabels;
  std::vector<std::string> pageNumbers;
  // Each box: its lines joined by "|", then " @" and the positions, then " [button]".
  std::vector<std::string> boxes;
  firmware::CEventHandler* answerHandler = nullptr;
  std::vector<bool> reschedules;
  int clockUpdates = 0;
};

// The grey System running the rich grey configuration, with valid stored settings.
class GreyScreensRun {
 public:
  GreyScreensRun();
  FirmwareRun run;
  firmware::CWidget* Root();
  // A device of the device section with a name; flags 0x20 gives it a separator.
  firmware::CRtDevice* MakeDevice(const std::string& name, uint8_t flags = 0);
  std::vector<std::unique_ptr<firmware::CRtDevice>> devices;
};

// A button event (pressed or released) from the widget to its handler.
bool SendButton(firmware::CEventHandler* handler, firmware::CWidget* sender, bool pressed);
// The LCD frame buffer's pixel as a grey value 0..3 (-1 for another colour).
int GreyAt(int x, int y);
// The draw log's copies to the screen at (x, y) from off-screen bitmaps, as their source tops.
std::vector<int> CopiesTo(const TestHost& host, int x, int y);

}  // namespace kestro::test
