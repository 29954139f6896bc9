#pragma once
// The stand-in for the user-interface side until the controller and its screens exist. Its
// controller shows a plain first view (a title bar with the configuration's name and the names of
// the devices the System adds), keeps a simple message box, and writes every call it gets into a
// log; its games are white full-screen frames that hard key 6 closes; its tracker only registers
// for the soft keys; its settings block is the firmware's one settings block (settings_block.h),
// which it loads and stores as the real setup screen does and notes in its log.

#include <string>
#include <vector>

#include "kestro/runtime/system_screens.h"

namespace kestro::firmware {

class CFrameWidget;
class CTextString;

class CStubScreens;

class CStubUserInterface : public IUserInterface {
 public:
  CStubUserInterface(CStubScreens* owner, CWidget* root, CKVFStore* store);
  ~CStubUserInterface() override;

  bool HandleEvent(CFirmwareEvent* event) override;

  void CreateScreens() override;
  void CreateSetupScreen() override;
  void SetLastShown(CRtDevice* device, uint32_t panel) override;
  void AddDevice(CRtDevice* device) override;
  void ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                      const int16_t* positions, CTextString* buttonText, CEventHandler* handler, int16_t top,
                      int16_t height, int16_t buttonY, int16_t cancelY) override;
  void SetBatteryLevel(int percent) override;
  bool IsBatteryLow() override { return m_batteryLow; }
  void ResetToUseMode() override;
  bool IsWizardMode() override { return m_mode == 7 || m_mode == 10; }
  void UpdateClock() override;
  void UpdatePageButtons() override;
  CEventHandler* GetNavigationScreen() override { return &m_navigation; }
  void ShowSoftKeyPressed(int key, bool pressed) override;
  void RedrawModeIndicator() override;

  uint32_t GetCurrentDeviceRecord() override { return 0; }
  void AnimateIRIcon(int) override {}
  bool CanSendDatabaseCode(uint8_t, uint8_t) override { return false; }
  int GetMode() override { return m_mode; }
  IRuntimeCodeDatabase* GetCodeDatabase() override { return nullptr; }

  // Test controls.
  void SetMode(int mode) { m_mode = mode; }
  void SetBatteryLow(bool low) { m_batteryLow = low; }
  bool IsBoxOpen() const { return m_box != nullptr; }
  CFrameWidget* GetBox() const { return m_box; }
  // Closes the open box and sends the answer to its handler.
  void CloseMessageBox(uint8_t answer);

 private:
  // Keys 0, 1, 7 and 8 from the System.
  class Navigation : public CEventHandler {
   public:
    explicit Navigation(CStubUserInterface* ui) : m_ui(ui) {}
    bool HandleEvent(CFirmwareEvent* event) override;

   private:
    CStubUserInterface* m_ui;
  };

  void Log(const std::string& line);

  CStubScreens* m_owner;
  CWidget* m_root;
  CKVFStore* m_store;
  Navigation m_navigation{this};
  int m_mode = 0;
  bool m_batteryLow = false;
  CFrameWidget* m_titleBar = nullptr;
  CFrameWidget* m_panelArea = nullptr;
  std::vector<CFrameWidget*> m_deviceFrames;
  std::vector<char*> m_names;  // characters of the device frames' texts
  CTextString* m_title = nullptr;
  CFrameWidget* m_box = nullptr;
  CTextString* m_cancelText = nullptr;
  CEventHandler* m_boxHandler = nullptr;
};

class CStubScreens : public IFirmwareScreens {
 public:
  // `record`: keep the log (the stand-in of a running emulator keeps none).
  explicit CStubScreens(bool record = true) : recording(record) {}

  IUserInterface* CreateUserInterface(CWidget* root, CKVFStore* store) override;
  IStrokeTracker* CreateStrokeTracker() override;
  CWidget* CreateGame(int game, CWidget* root) override;
  bool LoadSettings() override;
  bool SaveSettings() override;
  int GetClockFormat() override { return 0; }

  // Every call of the System (and of its controllers), one line each: "CreateScreens",
  // "AddDevice TV", "Key 3 1", "SetBatteryLevel 100", ...
  std::vector<std::string> log;
  void Record(const std::string& line) {
    if (recording) log.push_back(line);
  }
  // The controller made last (null once it is deleted).
  CStubUserInterface* controller = nullptr;
  bool recording;
  // Whether SaveSettings may store (false: refused).
  bool saveAllowed = true;
};

}  // namespace kestro::firmware
