#pragma once
// Support for the controller's tests: the firmware with the real controller over recording
// stand-ins of its screens and features, and readers of what it drew.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "firmware/support/answer_recorder.h"
#include "kestro/firmware/emu_bitmap.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/screens/controller_screens.h"
#include "kestro/screens/standin_parts.h"
#include "kestro/screens/user_interface.h"
#include "system/system_support.h"

namespace kestro::test {

using Log = std::vector<std::string>;

// Features that write each call into the log ("ShowPanel TV force", "OnPress key 3 1", ...).
class RecordingFeatures : public firmware::CStandInFeatures {
 public:
  RecordingFeatures(firmware::CUserInterface& ui, Log& log) : CStandInFeatures(ui), m_log(log) {}

  void ShowPanel(firmware::CRtDevice* device, uint32_t panel, bool force, bool deviceActions) override;
  void StepPanel(bool next, bool held) override;
  void UpdatePagingLabels() override { m_log.push_back("UpdatePagingLabels"); }
  void OnPress(firmware::CStateButton* button, int key, bool pressed, firmware::CFrameWidget* frame) override;
  bool IsPlayerRunning() override { return playerRunning; }
  void StopPlaying(bool allowJump) override;
  void Learn(bool success) override { m_log.push_back(success ? "Learn 1" : "Learn 0"); }
  void LearnBlinkTick() override { m_log.push_back("LearnBlinkTick"); }
  void StartDeviceSetup(firmware::CRtDevice* device) override;
  void StoreLabel() override { m_log.push_back("StoreLabel"); }
  void StartAdd() override { m_log.push_back("StartAdd"); }
  void RunAddStep() override { m_log.push_back("RunAddStep"); }
  void DeleteConfirmed() override { m_log.push_back("DeleteConfirmed"); }
  void FinishMove(bool store) override { m_log.push_back(store ? "FinishMove 1" : "FinishMove 0"); }
  void MovePickerStep(bool up) override { m_log.push_back(up ? "MovePickerStep up" : "MovePickerStep down"); }
  void StartMove() override { m_log.push_back("StartMove"); }
  void FinishListEdit() override { m_log.push_back("FinishListEdit"); }
  void SaveQuestionAnswered(bool save) override { m_log.push_back(save ? "SaveQuestion 1" : "SaveQuestion 0"); }
  void RescheduleTimers(bool request) override { m_log.push_back(request ? "RescheduleTimers 1" : "RescheduleTimers 0"); }
  void ClockTick() override {
    if (logClockTicks) m_log.push_back("ClockTick");
  }
  void ShowBrandDeviceMenu() override { m_log.push_back("ShowBrandDeviceMenu"); }
  void OnWizardAnswer(uint8_t answer) override { m_log.push_back("WizardAnswer " + std::to_string(answer)); }
  void OnWizardButton(uint32_t id) override { m_log.push_back("WizardButton " + std::to_string(id)); }
  bool IsWizardBoxOpen() override { return wizardBoxOpen; }

  bool playerRunning = false;
  bool wizardBoxOpen = false;
  // The clock ticks every second; they are logged only when asked.
  bool logClockTicks = false;

 private:
  Log& m_log;
};

// A section menu that records its calls and can be made to show its list.
class RecordingMenu : public firmware::CStandInMenu {
 public:
  RecordingMenu(int section, Log& log) : m_section(section), m_log(log) {}
  void Open() override;
  void Close() override;
  void ShowList() override;
  bool TakeKey(firmware::CFirmwareEvent* event) override;
  void Touch() override;
  void SetDropped(bool dropped) { m_dropped = dropped; }

 private:
  void Note(const std::string& what);
  int m_section;
  Log& m_log;
};

class RecordingModeMenu : public firmware::CStandInModeMenu {
 public:
  explicit RecordingModeMenu(Log& log) : m_log(log) {}
  void DrawIndicator(const firmware::CTextString* text) override;
  void ShowList(int section) override;

 private:
  Log& m_log;
};

class RecordingParts : public firmware::CStandInParts {
 public:
  explicit RecordingParts(Log& log) : m_log(log) {}
  firmware::IMenuScreen* CreateMenuScreen(firmware::CUserInterface& ui, firmware::CWidget* root, int section,
                                          bool picker) override;
  firmware::IModeMenu* CreateModeMenu(firmware::CUserInterface& ui, firmware::CWidget* root) override;
  firmware::CWidget* CreateChannelScreen(firmware::CUserInterface& ui, firmware::CWidget* root) override;
  firmware::IControllerFeatures* CreateFeatures(firmware::CUserInterface& ui) override;

  RecordingFeatures* features = nullptr;
  RecordingMenu* menus[3] = {nullptr, nullptr, nullptr};

 private:
  Log& m_log;
};

// The firmware of one run with the real controller. Members are destroyed in reverse order: the
// run (and with it the System and the controller) goes before the parts it uses.
class ControllerRun {
 public:
  explicit ControllerRun(uint32_t memoryKb = 64);
  // Loads a file of tests/fixtures/kvf and lets the start-up run to the first view.
  void Start(const std::string& fixture);
  void Start(const std::vector<uint8_t>& bytes);
  firmware::CUserInterface& Ui();
  RecordingFeatures& Features() { return *parts.features; }
  RecordingMenu& Menu(int section) { return *parts.menus[section]; }
  firmware::CStandInNavigation& Navigation();
  bool Logged(const std::string& line) const;
  size_t Mark() const { return log.size(); }
  Log LogFrom(size_t mark) const;
  // Sends an event to the controller as the System would.
  bool Send(firmware::CFirmwareEvent* event);
  // The widget's absolute centre.
  static void Centre(const firmware::CWidget* widget, int16_t* x, int16_t* y);
  void TapWidget(const firmware::CWidget* widget);

  Log log;
  RecordingParts parts{log};
  firmware::CControllerScreens screens{&parts};
  FirmwareRun run;
};

// The rich configuration with the system flags changed (bit 2: home panels write-protected) and
// the checksum made again.
std::vector<uint8_t> RichWithSystemFlags(const FirmwareRun& run, uint32_t flags);

// Whether the frame buffer shows the built-in image with its top-left corner at (x, y).
bool ScreenShowsImage(const char* name, int x, int y);
// Writes the frame buffer as a PNG into the test output folder; answers the path.
std::string SaveScreen(TestHost& host, const std::string& name);
std::string TextOf(const firmware::CTextString* text);

}  // namespace kestro::test
