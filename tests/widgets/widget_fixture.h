#pragma once
// The widgets' test bed: the firmware test host with a System object (the hardware layer running,
// the LCD on), a white root frame, a recording stand-in for the controller and for the System's
// widget services, and a file store of small images whose pixels say where they came from.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "firmware/support/recording_handler.h"
#include "firmware/support/test_host.h"
#include "kestro/firmware/device_font.h"
#include "kestro/firmware/rom_file_store.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/firmware/widgets/widget_services.h"

namespace kestro::firmware::wtest {

struct LabelCall {
  int key = 0;
  bool hasText = false;
  std::string text;
  CDeviceFont* font = nullptr;
  CEventHandler* handler = nullptr;
  uint32_t value = 0;
};

class RecordingController : public IWidgetController {
 public:
  void SetKeyLabel(int key, const CTextString* text, CDeviceFont* font, CEventHandler* handler,
                   uint32_t value) override;
  void CloseMessageBox(uint8_t answer) override;
  void OnKeyboardText(const CTextString& text) override;
  bool IsBrandSearchOpen() override { return brandSearch; }

  // The label a key shows now ("" for none).
  std::string Label(int key) const;

  std::vector<LabelCall> labels;
  std::vector<int> closed;
  std::vector<std::string> typed;
  bool brandSearch = false;
  std::function<void(uint8_t)> onClose;
};

class RecordingSystem : public IWidgetSystem {
 public:
  RecordingSystem();
  CDeviceFont* GetFont(int index) override;
  void PlayTouchSound() override { sounds.push_back("touch"); }
  void PlayKeySound() override { sounds.push_back("key"); }
  void PlayErrorBeep() override { sounds.push_back("error"); }
  int GetClockFormat() override { return clockFormat; }
  CBitmap* GetMenuBackground() override { return menuBackground; }

  std::vector<std::string> sounds;
  int clockFormat = 0;
  CBitmap* menuBackground = nullptr;

 private:
  std::vector<std::unique_ptr<CDeviceFont>> fonts_;
};

// A device image record of 8-bit palette indices (uncompressed), pixel (x, y) = colour(x, y).
std::vector<uint8_t> ColourImage(int width, int height, const std::function<uint8_t(int, int)>& colour);
// One colour everywhere.
std::vector<uint8_t> SolidImage(int width, int height, uint8_t colour);
// A grey image record of one grey level (0..3) everywhere, the form the grey build reads.
std::vector<uint8_t> GreyLevelImage(int width, int height, int level);

using ImageRecords = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
// The images of the default store:
//   Button52 60 x 38, pixel (x, y) = 1 + x;   Button53 60 x 38, pixel = 101 + x;
//   Up00/Up02/Up03 38 x 38 in 12/10/11, Down00/Down02/Down03 in 22/20/21;
//   Pointer 11 x 18 in 30, Bar 73 x 18 in 31, BarBack 73 x 18 in 32.
ImageRecords DefaultImages();

constexpr uint8_t kWhite = 215;
constexpr uint8_t kBlack = 0;
constexpr uint8_t kRed = 5;
constexpr uint8_t kDarkGrey = 86;
constexpr uint8_t kLightGrey = 129;

class WidgetTest : public ::testing::Test {
 protected:
  WidgetTest();
  ~WidgetTest() override;

  // Replaces the file store's images.
  void UseImages(const ImageRecords& records);
  // The LCD pixel as RGB, and the RGB of a palette index.
  uint32_t Pixel(int x, int y) const;
  static uint32_t Pal(uint8_t index);
  bool PixelIs(int x, int y, uint8_t index) const { return Pixel(x, y) == Pal(index); }
  // The pixels of a palette colour inside the inclusive rectangle.
  std::set<std::pair<int, int>> PixelsOf(int l, int t, int r, int b, uint8_t index) const;
  // Paints the rectangle of the frame buffer directly (inclusive), as a marker under a test.
  void Mark(int l, int t, int r, int b, uint8_t index);
  // Sends an event to a handler as the firmware would.
  static bool Send(CFirmwareEvent* event, CEventHandler* handler) { return CFirmwareEvent::Send(event, handler); }
  // A key press or release sent straight to a handler.
  static bool Key(CEventHandler* handler, int code, bool down);
  CFrameWidget* Root() const { return root_; }

  test::TestHost host;
  RecordingController controller;
  std::unique_ptr<RecordingSystem> widgetSystem;
  std::unique_ptr<test::TestSystem> system;

 private:
  std::vector<uint8_t> storeBytes_;
  std::unique_ptr<RomFileStore> store_;
  CFrameWidget* root_ = nullptr;
};

}  // namespace kestro::firmware::wtest
