#pragma once
// The setup screen: the remote's own settings on three pages below the navigation bar while the
// controller is in its setup mode. Page 1 sets the clock and weekday, the LCD and key-light
// time-outs and the brightness and shows the battery; page 2 the pick-up sensor, the mode menu, the
// click sounds, the touch calibration and the revert to the downloaded configuration, with the
// free memory; page 3 the intro animation and the version lines. Every change is stored at once in
// the settings block (settings_block.h). Soft keys 7 and 8 page up and down; hard keys 0 and 1
// change the selected value.
//
// The object lives as long as the controller; its widgets exist only while it is open.

#include <cstdint>

#include "kestro/firmware/events.h"
#include "kestro/screens/controller_parts.h"
#include "kestro/screens/setup_parts.h"

namespace kestro::firmware {

class CBitmap;
class CFrameWidget;
class CSlider;
class CSpinner;
class CTextButton;
class CTextString;
class CUserInterface;
class CWidget;

class CSetupScreen : public CEventHandler, public ISetupScreen {
 public:
  static constexpr int kPages = 3;
  // Button ids.
  enum : uint32_t {
    kTouchButton = 0,
    kKeyButton = 1,
    kClockButton = 2,
    kRevertButton = 3,
    kCalibrateButton = 4,
    kModeMenuButton = 5,
    kIntroButton = 6,
    kSpecsButton = 7,
    kPickUpButton = 8,
    kButtons = 9,
    kUpKey = 10,    // soft key 7
    kDownKey = 11,  // soft key 8
  };
  enum { kTimeSpinner, kWeekdaySpinner, kLcdSpinner, kKeyLightSpinner, kBrightnessSpinner, kSpinners };

  // Loads the settings when they are not loaded yet and gives the controller its clock options and
  // its mode-menu flag (off when the configuration locks the mode menu).
  CSetupScreen(CWidget* parent, CUserInterface& ui);
  ~CSetupScreen() override;
  CSetupScreen(const CSetupScreen&) = delete;
  CSetupScreen& operator=(const CSetupScreen&) = delete;

  // The controller opens and closes the screen with its setup mode.
  void Show(bool /*macroSection*/) override { Open(); }
  void Hide() override { Close(); }
  void Open();
  void Close();
  // The controller's clock moves the time and weekday spinners while the screen is open.
  void SetTime(int weekday, int minuteOfDay) override;
  // Per cent; moves the battery gauge while the screen is open.
  void SetBatteryLevel(int level) override;
  // The time and weekday spinners while the screen is open.
  void SetClockValue(int minuteOfDay, bool force) override;
  void SetWeekdayValue(int weekday) override;
  // SetBatteryLevel is the same.
  void SetBatteryGauge(int level) { SetBatteryLevel(level); }

  bool HandleEvent(CFirmwareEvent* event) override;

  bool IsOpen() const { return m_shown; }
  int GetPage() const { return m_page; }
  CFrameWidget* GetPageFrame(int page) const { return page >= 0 && page < kPages ? m_pages[page] : nullptr; }
  CTextButton* GetButton(uint32_t id) const { return id < kButtons ? m_buttons[id] : nullptr; }
  CSpinner* GetSpinner(int index) const { return index >= 0 && index < kSpinners ? m_spinners[index] : nullptr; }
  CSpinner* GetSelected() const;
  CSlider* GetBatteryGauge() const { return m_battery; }
  bool IsVersionShown() const { return m_versionShown; }
  const char* GetFreeMemoryText() const { return m_freeMemory; }
  // Goes to the next (or previous) page, wrapping.
  void ChangePage(bool next);

 private:
  void Build();
  void BuildFirstPage();
  void BuildSecondPage();
  void BuildThirdPage();
  CTextButton* MakeButton(uint32_t id, int page, int16_t x, int16_t y, int16_t w, int16_t h);
  CSpinner* MakeSpinner(int index, int page, int16_t x, int16_t y, int16_t w, CTextString* caption, CTextString* unit,
                        CTextString* zero, int16_t minimum, int16_t maximum, int16_t value, bool slider, bool time,
                        bool named);
  CFrameWidget* MakeImage(CWidget* parent, int16_t x, int16_t y, CBitmap* image);
  CBitmap* Image(const char* name);
  CTextString* Text(const char* text);
  void DeleteWidgets();

  void Select(CSpinner* spinner, bool select);
  void Deselect();
  void OnValue(CWidget* spinner);
  void OnButton(uint32_t id, bool pressed);
  void ShowClockPicture();
  void ShowClickPicture(uint32_t id);
  void ShowOnOff(uint32_t id, bool on);
  void ToggleVersion();
  void ShowPageCounter();
  void GiveBackSoftKeys();
  void OpenRevertQuestion();
  void OnAnswer(uint8_t answer);
  void Store();

  CWidget* m_parent;
  CUserInterface& m_ui;
  CFrameWidget* m_pages[kPages] = {};
  int m_page = 0;
  CSpinnerSelection m_selection;
  // Images and texts made at opening, deleted at closing.
  CSetupResources m_resources;
  CBitmap* m_clockImages[4][2] = {};
  CBitmap* m_soundImages[4][2] = {};
  CTextString* m_on = nullptr;
  CTextString* m_off = nullptr;
  CTextString* m_up = nullptr;
  CTextString* m_down = nullptr;
  CTextButton* m_buttons[kButtons] = {};
  CSpinner* m_spinners[kSpinners] = {};
  CSlider* m_battery = nullptr;
  CFrameWidget* m_picture = nullptr;  // "splash39" on the third page
  CFrameWidget* m_versionLines[3] = {};
  CRevertQuestion m_revert;
  char m_freeMemory[40] = {};
  char m_counter[8] = {};
  bool m_versionShown = false;
  bool m_shown = false;
};

}  // namespace kestro::firmware
