#pragma once
// Support for the System object's tests: the firmware on the test host with the stand-in screens,
// a configuration file in a temporary folder, the settings block, and readers of the widget tree.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "firmware/support/test_host.h"
#include "kestro/runtime/stub_screens.h"
#include "kestro/runtime/system.h"
#include "support/test_support.h"

namespace kestro::test {

// The settings block (the build's length: 40 bytes colour, 38 grey) with these time-outs and clicks, the other fields at their
// defaults, and its checksum.
// A timer event or a hard-key event handed straight to a handler (a game, a screen).
bool SendTimerTo(firmware::CEventHandler* handler, uint32_t timerId);
bool SendKeyTo(firmware::CEventHandler* handler, uint8_t code, bool pressed = true);
std::vector<uint8_t> SettingsBlock(int16_t lcd, int16_t keyLight, int16_t touchClick = 2, int16_t keyClick = 1);

// The firmware of one run. Ends the System (through the host's exit) when it goes.
class FirmwareRun {
 public:
  explicit FirmwareRun(TestHost::Options options = TestHost::Options(), uint32_t memoryKb = 64);
  ~FirmwareRun();
  FirmwareRun(const FirmwareRun&) = delete;
  FirmwareRun& operator=(const FirmwareRun&) = delete;

  // The configuration file: bytes, or a file of tests/fixtures/kvf.
  void WriteConfig(const std::vector<uint8_t>& bytes);
  void UseFixture(const std::string& name);
  std::vector<uint8_t> FixtureBytes(const std::string& name) const;
  // A new file for a running System, as a reload from the editor brings it.
  void NewFile(const std::vector<uint8_t>& bytes);
  void StoreSettings(const std::vector<uint8_t>& block);
  bool HasStoredSettings();
  // The stored block (empty when none).
  std::vector<uint8_t> StoredSettings();

  // CreateSystem; then the System object.
  void Start();
  firmware::CSystem& System();
  firmware::CStubUserInterface* Controller() { return screens.controller; }

  void Press(int key) { host.Key(key, true); }
  void Release(int key) { host.Key(key, false); }
  void KeyTap(int key) {
    Press(key);
    Release(key);
  }
  // Lets the running splash animations run to their end (the clock stops there).
  void FinishSplash();
  bool Logged(const std::string& line) const;
  // The log from this entry on.
  std::vector<std::string> LogFrom(size_t index) const;
  size_t CountLogged(const std::string& line) const;
  // Tones played since the start, as "frequency/duration/volume".
  std::vector<std::string> Tones() const;

  std::string ConfigPath() const { return dir.File("config.kvf"); }

  TempDir dir;
  TestHost host;
  firmware::CStubScreens screens;
};

// The LCD is on, no hold of its time-out is outstanding, and it goes off exactly `seconds` after
// now (the virtual clock moves on by that much).
::testing::AssertionResult LcdTimesOutAfter(FirmwareRun& run, int seconds);

// The texts of the visible frames of the widget tree below `widget`, in tree order.
std::vector<std::string> ShownTexts(const firmware::CWidget* widget);
bool ShowsText(const firmware::CWidget* widget, const std::string& text);
// The shown frame with this text, or null.
const firmware::CWidget* FindShownText(const firmware::CWidget* widget, const std::string& text);

}  // namespace kestro::test
