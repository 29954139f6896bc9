#pragma once
// Support for the grey controller's tests: the grey System on the grey test host with the real
// grey controller over recording stand-ins of the grey screens and wizard.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "firmware/support/answer_recorder.h"
#include "kestro/emugrey/grey_user_interface.h"
#include "kestro/screens/standin_parts.h"
#include "system/system_support.h"

namespace kestro::test {

using Log = std::vector<std::string>;

// A section menu (or picker) that writes its calls into the log ("Menu1 Open", "Picker2 ShowList").
class GreyRecordingMenu : public firmware::CStandInMenu {
 public:
  GreyRecordingMenu(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
  void AddDevice(firmware::CRtDevice* device) override;
  void Open() override;
  void Close() override;
  void ShowList() override;

 private:
  std::string m_name;
  Log& m_log;
};

class GreyRecordingModeMenu : public firmware::IGreyModeMenu {
 public:
  explicit GreyRecordingModeMenu(Log& log) : m_log(log) {}
  bool IsOpen() override { return open; }
  void ShowList(int section) override;
  void CloseList() override { open = false; }
  void HideIndicator() override {}
  void SelectMode(int m) override { mode = m; }
  void SetMode(int m) override { mode = m; }
  int GetMode() override { return mode; }
  void DrawIndicator(const firmware::CTextString* text) override;
  void SaveIndicatorArea() override {}
  void RestoreIndicatorArea() override {}
  bool HasModeBar() override { return false; }
  void RedrawModeBar() override {}
  bool IsIndicatorOverCentre() override { return overCentre; }

  bool open = false;
  bool overCentre = false;
  int mode = 0;

 private:
  Log& m_log;
};

class GreyRecordingSetup : public firmware::ISetupScreen {
 public:
  explicit GreyRecordingSetup(Log& log) : m_log(log) {}
  void Show(bool macro) override { m_log.push_back(macro ? "Setup Show macro" : "Setup Show"); }
  void Hide() override { m_log.push_back("Setup Hide"); }
  void SetTime(int, int) override {}
  void SetBatteryLevel(int level) override { m_log.push_back("Setup Battery " + std::to_string(level)); }

 private:
  Log& m_log;
};

class GreyRecordingWizard : public firmware::IGreyWizard {
 public:
  explicit GreyRecordingWizard(Log& log) : m_log(log) {}
  firmware::IRuntimeCodeDatabase* GetCodeDatabase() override { return nullptr; }
  bool CanSendKey(uint8_t) override { return false; }
  void ShowBrandDeviceMenu() override { m_log.push_back("Wizard ShowBrandDeviceMenu"); }
  void LeaveBrandMode() override { m_log.push_back("Wizard LeaveBrandMode"); }
  void OnWizardAnswer(uint8_t) override {}
  void OnWizardButton(uint32_t) override {}
  void OnWizardListEvent(firmware::CListEvent*) override {}
  void OnWizardDeviceChosen(firmware::CRtDevice*) override {}
  void AutoSearchStep() override {}
  bool IsWizardBoxOpen() override { return boxOpen; }
  bool IsWizardStepOpen() override { return false; }
  void RunWizardStep(int step) override { m_log.push_back("Wizard Step " + std::to_string(step)); }

  bool boxOpen = false;

 private:
  Log& m_log;
};

class GreyRecordingParts : public firmware::IGreyControllerParts {
 public:
  explicit GreyRecordingParts(Log& log) : m_log(log) {}
  firmware::IMenuScreen* CreateMenuScreen(firmware::CGreyUserInterface&, firmware::CWidget*, int section,
                                          bool picker) override;
  firmware::IGreyModeMenu* CreateModeMenu(firmware::CGreyUserInterface&, firmware::CWidget*) override;
  firmware::ISetupScreen* CreateSetupScreen(firmware::CGreyUserInterface&, firmware::CWidget*) override;
  firmware::IGreyWizard* CreateWizard(firmware::CGreyUserInterface&, firmware::CWidget*) override;

  // Without it BRAND mode is refused (as with the stand-ins).
  bool withWizard = false;
  GreyRecordingModeMenu* modeMenu = nullptr;
  GreyRecordingWizard* wizard = nullptr;

 private:
  Log& m_log;
};

class GreyUiScreens : public firmware::CStubScreens {
 public:
  explicit GreyUiScreens(firmware::IGreyControllerParts& parts) : CStubScreens(false), m_parts(parts) {}
  firmware::IUserInterface* CreateUserInterface(firmware::CWidget* root, firmware::CKVFStore* store) override {
    return new firmware::CGreyUserInterface(root, store, m_parts);
  }

 private:
  firmware::IGreyControllerParts& m_parts;
};

// The grey firmware of one run with the grey controller. The run (System and controller) goes
// before the parts it uses.
class GreyUiRun {
 public:
  explicit GreyUiRun(TestHost::Options options = TestHost::Options());
  // Loads a file of tests/fixtures/kvf (or bytes) and lets the start-up run to the first view.
  void Start(const std::string& fixture);
  void Start(const std::vector<uint8_t>& bytes);
  firmware::CGreyUserInterface& Ui();
  bool Logged(const std::string& line) const;
  size_t Mark() const { return log.size(); }
  Log LogFrom(size_t mark) const;
  // The image copies and fills drawn on the screen since the draw log was cleared.
  size_t ScreenDraws() const;

  Log log;
  GreyRecordingParts parts{log};
  GreyUiScreens screens{parts};
  FirmwareRun run;
};

// The rich grey configuration with other system flags (bit 2: starts in home), checksum made again.
std::vector<uint8_t> GreyRichWithSystemFlags(const FirmwareRun& run, uint32_t flags);
// The settings block of a remote whose user turned the "Mode Menu" off (byte 37), the rest as
// SettingsBlock(240, 240).
std::vector<uint8_t> GreySettingsWithModeMenuOff();
std::string TextOf(const firmware::CTextString* text);

}  // namespace kestro::test
