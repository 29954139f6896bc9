#pragma once
// The grey screen's status area: the top frame (0,0) 240 x 77 with the transmit icon at (110,9),
// the clock, weekday and battery frames the controller places in the top area, and the bottom bar (0,302) 240 x 18 with the labels of the two soft keys
// ("left" at (47,0), right-aligned; "right" at (143,0), left-aligned).

#include <cstdint>
#include <functional>

#include "kestro/firmware/text_format.h"
#include "kestro/firmware/text_string.h"

namespace kestro::firmware {

class CBitmap;
class CDeviceFont;
class CTimer;
class CEventHandler;
class CFrameWidget;
class CStateButton;
class CWidget;
class ISetupScreen;

// Values the grey firmware keeps for the whole program, not per loaded configuration.
struct GreyProgramState {
  // The weekday last drawn (-1 none yet).
  int lastWeekday = -1;
  // The last choice of the ADD choice box (1 create, 2 copy, 3 restore; 0 none yet).
  uint8_t addChoice = 0;
};
GreyProgramState& GreyProgram();
// Back to the state at program start (a new emulator session, tests).
void ResetGreyProgramState();

class CGreyStatusArea {
 public:
  // The top frame (hidden until Start) and the bottom bar (shown) go into the root, their events to
  // `owner`; the clock, weekday and battery frames are made without a parent.
  CGreyStatusArea(CWidget* root, CEventHandler* owner);
  ~CGreyStatusArea();
  CGreyStatusArea(const CGreyStatusArea&) = delete;
  CGreyStatusArea& operator=(const CGreyStatusArea&) = delete;

  // --- Clock ---
  // Bit 0 shows the clock, bit 1 the 24-hour form.
  void SetClockFormat(uint8_t format) { m_clockFormat = format; }
  uint8_t GetClockFormat() const { return m_clockFormat; }
  // Places (show) or takes away the clock and, in the home section with the mode menu closed, the
  // weekday; nothing when the clock already is in that state.
  void ShowClock(bool show, int section, bool modeMenuOpen);
  bool IsClockShown() const { return m_clockShown; }
  // The weekday and time of day drawn again where they changed; the setup screen (or null) is told.
  void UpdateClock(ISetupScreen* setup);

  // --- Transmit icon ---
  // The short timer (the controller's timer 0) that steps the animation.
  void SetShortTimer(CTimer* timer) { m_shortTimer = timer; }
  // Off: hidden, timer stopped. On: with `step` the next of the four frames, else frame 3 when
  // held, else 0; shown, and the timer started with 200 ms unless it runs. Held without step
  // leaves frame 2 to come next.
  void AnimateIRIcon(bool on, bool held, bool step);
  int GetTransmitFrame() const { return m_transmitFrame; }
  CFrameWidget* GetTopFrame() const { return m_topFrame; }
  CFrameWidget* GetTransmitIcon() const { return m_transmitIcon; }

  // --- Mode button, page buttons and page counter ---
  // The mode button (100,300) 40 x 20, id 3: state 1 "ModeButton", state 0 "MemButton".
  void ShowModeButton(bool show);
  CStateButton* GetModeButton() const { return m_modeButton; }
  // Places the page counter and the page Up (id 1) and Down (id 2) buttons that are asked for and
  // takes the others away: in the macro section the buttons sit on the left (x 4) and the counter
  // on the right (x 194), elsewhere the other way round; Up never in TRY mode.
  void PlacePageButtons(int section, bool tryMode, bool counter, bool up, bool down);
  // The counter's text: "%d/%d", or "[%d/%d]" with brackets.
  void SetPageCounter(int page, int pages, bool brackets);
  CFrameWidget* GetPageCounter() const { return m_pageCounter; }
  CStateButton* GetPageButton(bool up) const { return up ? m_upButton : m_downButton; }

  // --- Battery ---
  // The blink timer (the controller's timer 2, 500 ms; shared with the low-memory mode button).
  void SetBlinkTimer(CTimer* timer) { m_blinkTimer = timer; }
  // While low memory blinks the mode button, hiding the battery icon leaves the timer running.
  void SetLowMemory(bool low) { m_lowMemory = low; }
  // The level read at construction: 0 or less makes the battery low and shows its icon.
  void InitBattery(int level, bool modeMenuOpen);
  // A new level: the setup screen (or null) is told; 0 makes a battery that was not low low, after
  // `exhausted` has run (the controller ends calibration, setup screen, modes and boxes); above 100
  // clears it. In both cases the icon is shown or taken away again.
  void SetBatteryLevel(int level, bool modeMenuOpen, ISetupScreen* setup, const std::function<void()>& exhausted);
  bool IsBatteryLow() const { return m_batteryLow; }
  // The icon at (108,5), "Battery1" while the mode menu is open, else "Battery0", only when shown
  // and low; nothing when `show` equals the shown flag.
  void ShowBatteryIcon(bool show, bool modeMenuOpen);
  // Each tick of the blink timer: the icon blinks while the battery is low.
  void BlinkTick();
  CFrameWidget* GetBatteryIcon() const { return m_batteryIcon; }

  // --- Soft-key labels ---
  // The left or right label's text (null: empty) in its font (null: the System's font 1).
  void SetKeyLabel(bool left, const CTextString* text, CDeviceFont* font);
  // Save: each selected label's text and font are kept and the label emptied; restore: the kept
  // pair is set again.
  void SaveKeyLabels(bool save, bool left, bool right);
  const CTextString* GetKeyLabel(bool left) const { return m_labels[left ? 0 : 1].text; }
  // The pair that the next restore sets (the label itself is not touched).
  void SetSavedKeyLabel(bool left, const CTextString* text, CDeviceFont* font) {
    m_labels[left ? 0 : 1].savedText = text;
    m_labels[left ? 0 : 1].savedFont = font;
  }
  const CTextString* GetSavedKeyLabel(bool left) const { return m_labels[left ? 0 : 1].savedText; }
  // A renamed soft-key label: every shown or kept label that is the old text takes the new one.
  void ReplaceLabelText(const CTextString* old, const CTextString* text);

  CFrameWidget* GetBottomBar() const { return m_bottomBar; }
  CFrameWidget* GetLabelFrame(bool left) const { return m_labels[left ? 0 : 1].frame; }
  CFrameWidget* GetClockFrame() const { return m_clockFrame; }
  CFrameWidget* GetWeekdayFrame() const { return m_weekdayFrame; }

 private:
  struct Label {
    CFrameWidget* frame = nullptr;
    const CTextString* text = nullptr;
    CDeviceFont* font = nullptr;
    const CTextString* savedText = nullptr;
    CDeviceFont* savedFont = nullptr;
  };
  bool WeekdayPlaced() const;

  CWidget* m_root;
  CFrameWidget* m_topFrame = nullptr;
  CFrameWidget* m_transmitIcon = nullptr;
  CBitmap* m_transmitImages[4] = {};
  CTimer* m_shortTimer = nullptr;
  int m_transmitFrame = 0;
  CFrameWidget* m_bottomBar = nullptr;
  Label m_labels[2];
  CFrameWidget* m_clockFrame = nullptr;
  CFrameWidget* m_weekdayFrame = nullptr;
  CStateButton* m_modeButton = nullptr;
  CStateButton* m_upButton = nullptr;
  CStateButton* m_downButton = nullptr;
  CFrameWidget* m_pageCounter = nullptr;
  // ModeButton, MemButton, Up0, Up1, Down0, Down1.
  CBitmap* m_buttonImages[6] = {};
  char m_counterChars[kFormatBufferSize] = {};
  CTextString m_counterText;
  CFrameWidget* m_batteryIcon = nullptr;
  CBitmap* m_batteryImages[2] = {};
  CTimer* m_blinkTimer = nullptr;
  bool m_batteryLow = false;
  bool m_batteryShown = true;
  bool m_lowMemory = false;
  uint8_t m_clockFormat = 0;
  bool m_clockShown = false;
  int m_lastMinute = -1;
  // This status area's weekday frame has its text: the last weekday drawn is program-wide, but each
  // new controller's frame starts empty and is written at its first clock update.
  bool m_weekdayWritten = false;
  int m_lastFormat = -1;
  char m_clockChars[kFormatBufferSize] = {};
  char m_weekdayChars[kFormatBufferSize] = {};
  CTextString m_clockText;
  CTextString m_weekdayText;
  CTextString m_empty;
};

}  // namespace kestro::firmware
