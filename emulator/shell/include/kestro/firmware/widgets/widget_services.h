#pragma once
// What the widgets need from the objects above them: the user-interface controller (soft-key labels,
// the open message box, the typed text of the brand search) and the System object (its font table,
// its click and error sounds, the clock format of the settings). The controller and the System
// install themselves here when they are built; until then a stand-in answers: the controller's does
// nothing, the System's gives the hardware layer's fonts by number and plays the System's standard
// tones.

#include <cstdint>

namespace kestro::firmware {

class CBitmap;
class CDeviceFont;
class CEventHandler;
class CTextString;

// Soft keys whose labels the navigation screen shows: 0 and 1 (left and right), 7 and 8.
constexpr int kSoftKeyLeft = 0;
constexpr int kSoftKeyRight = 1;

class IWidgetController {
 public:
  virtual ~IWidgetController() = default;
  // Sets the label of a soft key (0, 1, 7 or 8); a null text takes the label down. With a handler,
  // the key's presses go to it with `value`; with a null font the key's default font applies.
  virtual void SetKeyLabel(int key, const CTextString* text, CDeviceFont* font,
                           CEventHandler* handler, uint32_t value) = 0;
  // Closes the open message box with this answer (the keyboard box included, which deletes the
  // keyboard that asked).
  virtual void CloseMessageBox(uint8_t answer) = 0;
  // The on-screen keyboard's text after a character was added.
  virtual void OnKeyboardText(const CTextString& text) = 0;
  // Whether the code-database wizard's brand search (a keyboard over the brand list) is open.
  virtual bool IsBrandSearchOpen() = 0;
};

class IWidgetSystem {
 public:
  virtual ~IWidgetSystem() = default;
  // Font `index` of the System's font table, or null when there is none.
  virtual CDeviceFont* GetFont(int index) = 0;
  virtual void PlayTouchSound() = 0;
  virtual void PlayKeySound() = 0;
  virtual void PlayErrorBeep() = 0;
  // The clock-format setting (bit 2: 24-hour form), for time spinners.
  virtual int GetClockFormat() = 0;
  // The off-screen bitmap (96 x 300) in which a menu saves the screen area it covers: columns from
  // the covering box's left edge, rows as on the screen. Null when the System keeps none.
  virtual CBitmap* GetMenuBackground() { return nullptr; }
};

// Installs the controller or the System (null: the stand-in again).
void SetWidgetController(IWidgetController* controller);
void SetWidgetSystem(IWidgetSystem* system);
// The installed one, or the stand-in.
IWidgetController& WidgetController();
IWidgetSystem& WidgetSystem();

// Font numbers of the System's font table that the widgets use.
constexpr int kKeyboardFont = 1;
constexpr int kWidgetTextFont = 3;
constexpr int kLargeFont = 5;

}  // namespace kestro::firmware
