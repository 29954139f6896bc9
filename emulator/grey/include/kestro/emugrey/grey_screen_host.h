#pragma once
// What the grey screens (menu screen, mode menu, setup screen) ask of the grey user-interface
// controller. CGreyScreenParts answers it from the controller it was asked for; tests give a small
// recording double.

#include <cstdint>

namespace kestro::firmware {

class CBitmap;
class CDeviceFont;
class CEventHandler;
class CKVFStore;
class CTextString;

class IGreyScreenHost {
 public:
  virtual ~IGreyScreenHost() = default;
  // The handler of mode events and answers (the controller itself).
  virtual CEventHandler* GetHandler() = 0;
  virtual CKVFStore* GetStore() = 0;
  // The configuration's system flags word (bit 1 takes the mode menu away).
  virtual uint32_t GetSystemFlags() = 0;
  virtual bool IsBatteryLow() = 0;
  // The clock format byte (bit 0 shown, bit 1 24-hour form); the controller redraws its clock.
  virtual void SetClockFormat(uint8_t format) = 0;
  // The mode button of the bottom bar.
  virtual void ShowModeButton(bool show) = 0;
  // Takes down the label of a soft key (0 or 1).
  virtual void ClearKeyLabel(int key) = 0;
  // The page-number label of the bottom bar ("1/3"): on the right (x 194) beside the macro
  // section's controls, else on the left (x 4); the controller's own page buttons go.
  virtual void ShowPageNumber(int page, int pages, bool macroSide) = 0;
  virtual void HidePageNumber() = 0;
  // The controller's two off-screen images of the panel area (240 x 219), 0 and 1.
  virtual CBitmap* GetPageImage(int index) = 0;
  // The controller's message box (IUserInterface::ShowMessageBox).
  virtual void ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                              const int16_t* positions, CTextString* buttonText, CEventHandler* handler,
                              int16_t top, int16_t height, int16_t buttonY, int16_t cancelY) = 0;
  // Marks the timer schedule stale (true) or rebuilds it.
  virtual void RescheduleAlarms(bool stale) = 0;
  virtual void UpdateClock() = 0;
};

}  // namespace kestro::firmware
