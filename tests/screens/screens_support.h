#pragma once
// Support for the screens' tests: the firmware with the real controller over the real screens
// (CScreenParts), and access to them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/screens/controller_screens.h"
#include "kestro/screens/menu_screen.h"
#include "kestro/screens/mode_menu.h"
#include "kestro/screens/navigation_screen.h"
#include "kestro/screens/screen_features.h"
#include "kestro/screens/user_interface.h"
#include "screens/controller_support.h"

namespace kestro::test {

// Records the events a screen sends to its listener ("menu 2", "pen 1 key 1", "button 1 tag 3",
// "mode 1", "key 8 0").
class EventRecorder : public firmware::CEventHandler {
 public:
  bool HandleEvent(firmware::CFirmwareEvent* event) override;
  std::vector<std::string> events;
};

class ScreensRun {
 public:
  explicit ScreensRun(uint32_t memoryKb = 64, TestHost::Options options = TestHost::Options());
  void Start(const std::string& fixture);
  void Start(const std::vector<uint8_t>& bytes);
  firmware::CUserInterface& Ui();
  firmware::CNavigationScreen& Nav();
  firmware::CScreenFeatures& Features();
  firmware::CMenuScreen& Menu(int section);
  firmware::CModeMenu& ModeMenu();
  firmware::CKVFStore& Store();
  std::string Save(const std::string& name) { return SaveScreen(run.host, name); }

  firmware::CScreenParts parts;
  firmware::CControllerScreens screens{&parts};
  FirmwareRun run;
};

// Readers and a tap shared by the screens' tests.
// The store's image as it stands in memory.
std::vector<uint8_t> Image(ScreensRun& s);
// The first button in the tree from `widget` (itself included) that matches.
firmware::CStateButton* FindButton(firmware::CWidget* widget,
                                   const std::function<bool(firmware::CStateButton*)>& match);
// A tap at the widget's centre.
void Tap(ScreensRun& s, firmware::CWidget* widget);
// Taps the other of the home and device tabs, then the tab of the section shown before: the top bar
// and the indicator as a section change leaves them.
void ReturnToSection(ScreensRun& s);
// The stored pair matches the image, and a new store accepts the image in memory; that store.
std::unique_ptr<firmware::CKVFStore> ValidReload();

}  // namespace kestro::test
