#pragma once
// CGreySetupScreen: the grey build's setup page, three pages of 240 x 219 in the panel area: the
// settings page (battery gauge, clock format, time and weekday, the display, display-light and
// key-light time-outs), the options page (light sensor, mode menu, touch and key clicks, touch
// calibration, revert) and the about page (start-up pictures, versions, configuration name, free
// memory). Two arrow buttons at the screen's corners change the page with a slide, repeating every
// 200 ms while held. Every change is stored at once in the 38-byte settings block (settings_block.h)
// unless the battery is low.
//
// Built once per controller, shown by placing its page into the parent, never deleted while the
// controller lives.

#include <cstdint>

#include "kestro/emugrey/grey_controller_parts.h"
#include "kestro/emugrey/grey_screen_host.h"
#include "kestro/emugrey/grey_ui_rules.h"
#include "kestro/screens/setup_parts.h"

namespace kestro::firmware {

class CBitmap;
class CFrameWidget;
class CFramedButton;
class CSlider;
class CSpinner;
class CStateButton;
class CTextString;
class CTimer;

// The settings block of the grey build: LoadGreySettings reads, checks and applies it (answers
// whether the stored block was valid); SaveGreySettings writes it, refused (false) while the
// battery is low.
bool LoadGreySettings();
bool SaveGreySettings(bool batteryLow);

class CGreySetupScreen : public CEventHandler, public ISetupScreen {
 public:
  static constexpr int kPages = 3;
  static constexpr int16_t kPageTop = 77;
  static constexpr int16_t kPageWidth = 240;
  static constexpr int16_t kPageHeight = 219;
  static constexpr uint32_t kRepeatMs = 200;
  // Widget ids of the buttons.
  enum : uint32_t {
    kSetButton = 0,
    kTouchButton = 1,
    kKeyButton = 2,
    kClockButton = 3,
    kCalibrateButton = 4,
    kRevertButton = 5,
    kModeMenuButton = 6,
    kButtons = 7,
    kUpArrow = 10,
    kDownArrow = 11,
  };
  enum { kTimeSpinner, kWeekdaySpinner, kLcdSpinner, kLcdLightSpinner, kKeyLightSpinner, kLevelSpinner, kSpinners };
  // Timer 0 refreshes the light gauge, timer 1 repeats a held arrow.
  static constexpr uint32_t kGaugeTimer = 0;
  static constexpr uint32_t kPageTimer = 1;
  // The configuration's system flag that takes the mode menu away.
  static constexpr uint32_t kModeMenuLocked = kGreyModeMenuLocked;

  // Loads the settings when they are not loaded yet, builds the pages, gives the controller the
  // clock format and shows its mode button when the mode menu is on and allowed.
  CGreySetupScreen(CWidget* parent, IGreyScreenHost& host);
  ~CGreySetupScreen() override;
  CGreySetupScreen(const CGreySetupScreen&) = delete;
  CGreySetupScreen& operator=(const CGreySetupScreen&) = delete;

  // --- ISetupScreen ---
  void Show(bool macroSection) override { Show(true, macroSection); }
  void Hide() override { Show(false, m_side != 0); }
  void SetTime(int weekday, int minuteOfDay) override;
  void SetBatteryLevel(int level) override;

  bool HandleEvent(CFirmwareEvent* event) override;

  // --- The screen's own operations ---
  void Show(bool show, bool side);
  void ShowPageControls(bool show);
  void ShowPreviousPage() { ChangePage(false); }
  void ShowNextPage() { ChangePage(true); }

  bool IsShown() const { return m_shown != 0; }
  int GetPage() const { return m_page; }
  CFrameWidget* GetPageFrame(int page) const { return page >= 0 && page < kPages ? m_pages[page] : nullptr; }
  CFramedButton* GetButton(uint32_t id) const { return id < kButtons ? m_buttons[id] : nullptr; }
  CSpinner* GetSpinner(int index) const { return index >= 0 && index < kSpinners ? m_spinners[index] : nullptr; }
  CStateButton* GetArrow(bool up) const { return up ? m_up : m_down; }
  CSlider* GetBatteryGauge() const { return m_battery; }
  CSlider* GetLightGauge() const { return m_light; }
  CFrameWidget* GetVersionRow(int index) const { return index >= 0 && index < 3 ? m_versionRows[index] : nullptr; }
  const char* GetFreeMemoryText() const { return m_freeMemory; }
  CWidget* GetSelected() const { return m_selection.Get(); }
  bool IsHeld(bool up) const { return (up ? m_upHeld : m_downHeld) != 0; }
  CTimer* GetTimer(uint32_t id) const { return id == kGaugeTimer ? m_gaugeTimer : m_pageTimer; }

 private:
  void Build();
  void BuildListFrame(CFrameWidget* page);
  CFrameWidget* MakeTitle(CFrameWidget* page, const char* text);
  CFramedButton* MakeButton(uint32_t id, int page, int16_t x, int16_t y, int16_t w, const char* up, const char* down,
                            const char* text, int32_t alignment, int16_t offset);
  CSpinner* MakeSpinner(int index, int page, int16_t x, int16_t y, int16_t w, const char* caption, bool units,
                        int16_t minimum, int16_t maximum, int value, bool slider, bool time, bool named);
  CBitmap* Image(const char* name);
  CTextString* Text(const char* text);
  void ShowClockPicture();
  void ShowClickPicture(uint32_t id);
  void ShowModeMenuPicture();
  void ChangePage(bool next);
  void Deselect();
  void OnButton(uint32_t id, bool pressed);
  void OnValue(CWidget* sender);
  void OpenRevertQuestion();
  bool ModeMenuAllowed() const;
  void Save();

  CWidget* m_parent;
  IGreyScreenHost& m_host;
  CFrameWidget* m_pages[kPages] = {};
  int m_page = 0;
  uint8_t m_shown = 0;
  uint8_t m_side = 0;
  uint8_t m_upHeld = 0;
  uint8_t m_downHeld = 0;
  CSpinnerSelection m_selection;
  CTimer* m_gaugeTimer = nullptr;
  CTimer* m_pageTimer = nullptr;
  CStateButton* m_up = nullptr;
  CStateButton* m_down = nullptr;
  CFramedButton* m_buttons[kButtons] = {};
  CSpinner* m_spinners[kSpinners] = {};
  CSlider* m_battery = nullptr;
  CSlider* m_light = nullptr;
  CFrameWidget* m_versionRows[3] = {};
  CFrameWidget* m_freeMemoryRow = nullptr;
  CSetupResources m_resources;
  CBitmap* m_clockImages[4][2] = {};
  CBitmap* m_soundImages[4][2] = {};
  CBitmap* m_modeImages[2][2] = {};
  CRevertQuestion m_revert;
  char m_freeMemory[41] = {};
  CTextString* m_freeMemoryText = nullptr;
};

}  // namespace kestro::firmware
