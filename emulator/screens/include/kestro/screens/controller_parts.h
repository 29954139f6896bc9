#pragma once
// The pieces the user-interface controller drives but does not build itself: the navigation screen,
// the section menu screens, the mode menu, the setup screen and the RF/IR settings screen, and the
// controller's feature operations (panels and paging, presses and playing, learning and labels,
// adding, deleting and moving, list editing, the clock and alarms, the code-database wizard).
//
// The controller asks an IControllerParts for each of them. CStandInParts (standin_parts.h) gives
// plain stand-ins that keep the controller usable until the real screens exist; the screens
// library overrides the factory methods one by one as it builds them, and tests subclass it with
// recording fakes.

#include <cstdint>
#include <vector>

#include "kestro/firmware/events.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widget.h"
#include "kestro/runtime/runtime_host.h"

namespace kestro::firmware {

class CDeviceFont;
class CEventHandler;
class CFirmwareEvent;
class CFrameWidget;
class CKVFStore;
class CListEvent;
class CRtDevice;
class CStateButton;
class CTextString;
class CUserInterface;
class CWidget;

// Tab codes of the navigation screen's touch events.
constexpr int kTabNone = -1;
constexpr int kTabModeCode = 9;

// The permanent frame with the section tabs, the mode tab and the soft-key bar. The System hands it
// hard keys 0, 1, 7 and 8; it reports tab touches to its listener as widget pen events.
class INavigationScreen : public CEventHandler {
 public:
  virtual void SetListener(CEventHandler* listener) = 0;
  // The top bar (parent of the transmit icon).
  virtual CWidget* GetBar() = 0;
  // The tab code of a touched widget (0, 1, 2 the sections, kTabModeCode the mode tab), or kTabNone.
  virtual int GetTabCode(const CWidget* sender) = 0;
  // The tab change from one section to the other.
  virtual void AnimateTabChange(int from, int to) = 0;
  // A soft key's label (0, 1, 7 or 8); a null text takes it down. With a handler the key's presses
  // go to it with `value`.
  virtual void SetKeyLabel(int key, const CTextString* text, CDeviceFont* font, CEventHandler* handler,
                           uint32_t value) = 0;
  // The label and font last set for a soft key (0, 1, 7 or 8).
  virtual const CTextString* GetKeyLabel(int key) const = 0;
  virtual CDeviceFont* GetKeyFont(int key) const = 0;
  virtual void ShowSoftKeyPressed(int key, bool pressed) = 0;
  // The text of a top-bar name button (5 device section, 6 otherwise).
  virtual void SetNameButtonText(int button, const CTextString* text) = 0;
  virtual void UpdatePageButtons() = 0;
  // Draws the current section's top-bar picture again over the area (absolute, inside the top bar).
  virtual void DrawBarPicture(const CScreenRect& area) = 0;
  // Paints the whole top bar again as a section change leaves it: the current section's picture
  // behind the bar's shown buttons (a repaint of the bar itself gives its plain fill there).
  virtual void RepaintTopBar() = 0;
};

// The device or group menu of a section, also the ADD/MOVE picker.
class IMenuScreen {
 public:
  virtual ~IMenuScreen() = default;
  virtual void SetListener(CEventHandler* listener) = 0;
  virtual void AddDevice(CRtDevice* device) = 0;
  virtual void SelectDevice(CRtDevice* device) = 0;
  virtual void Open() = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;
  // The menu's name bar is shown.
  virtual bool IsOpen() = 0;
  // Its list is dropped down.
  virtual bool IsDropped() = 0;
  // Drops the list down.
  virtual void ShowList() = 0;
  // A soft key (0 or 1) while the list is dropped; a touch of the striped panel or the section tab.
  virtual bool TakeKey(CFirmwareEvent* event) = 0;
  virtual void Touch() = 0;
  virtual bool CanMoveUp() = 0;
  virtual bool CanMoveDown() = 0;

  // --- Changes of the list while devices are added, deleted and moved ---
  // Adds the device before `before` when that is in the menu, else at the end.
  virtual void InsertDevice(CRtDevice* device, CRtDevice* before) {
    (void)before;
    AddDevice(device);
  }
  virtual void RemoveDevice(CRtDevice*) {}
  // Moves the selected device one place up or down, when it can move there.
  virtual void MoveUp() {}
  virtual void MoveDown() {}
  // The devices in the menu's order.
  virtual std::vector<CRtDevice*> GetDeviceOrder() { return {}; }
  // The device's button shows its (new) name.
  virtual void UpdateDeviceName(CRtDevice*) {}
};

// Puts away a picker (the extra menu screen of ADD, MOVE and the wizard's device prompt) that
// another replaces, the same way in both controllers. A dropped list goes up first: that puts back
// what its rows covered and the soft-key labels it parked, which deleting it alone would leave
// behind (a menu's destructor draws nothing and tells nobody: it also runs while the controller
// itself goes). The picker may be the caller (a choice it reports ends its step), so it is deleted
// after the current event.
inline void RetirePicker(IMenuScreen* old, CRetiredObjects& retired) {
  if (!old) return;
  if (old->IsDropped()) old->Touch();
  retired.Retire([old] { delete old; });
}

// The mode indicator and the list of a section's modes.
class IModeMenu {
 public:
  virtual ~IModeMenu() = default;
  // The list of modes is shown.
  virtual bool IsOpen() = 0;
  virtual void ShowList(int section) = 0;
  virtual void CloseList() = 0;
  virtual void HideIndicator() = 0;
  // Makes the mode the selected entry and redraws the indicator; SetMode only stores it.
  virtual void SelectMode(int mode) = 0;
  virtual void SetMode(int mode) = 0;
  // The selected entry (BuildTraits::kModeSetup while the setup screen is open; -1 none).
  virtual int GetMode() = 0;
  // Draws a text in the indicator (null: the selected mode's name).
  virtual void DrawIndicator(const CTextString* text) = 0;
  // Draws the selected mode's name over whatever the indicator shows now ("locked", "OK", ...).
  virtual void RedrawIndicator() { DrawIndicator(nullptr); }
  virtual void SaveIndicatorArea() = 0;
  virtual void RestoreIndicatorArea() = 0;
  // The wizard's mode bar.
  virtual bool HasModeBar() = 0;
  virtual void RedrawModeBar() = 0;
};

// The setup screen reached by holding the mode tab.
class ISetupScreen {
 public:
  virtual ~ISetupScreen() = default;
  virtual void Show(bool macroSection) = 0;
  virtual void Hide() = 0;
  virtual void SetTime(int weekday, int minuteOfDay) = 0;
  // Every battery level the controller receives (per cent).
  virtual void SetBatteryLevel(int) {}

  // The controller's clock: the minute of the day (force: redraw in the new clock form even when
  // unchanged) and the weekday, each when it changes.
  virtual void SetClockValue(int /*minuteOfDay*/, bool /*force*/) {}
  virtual void SetWeekdayValue(int /*weekday*/) {}
};

// What the controller asks of the feature Parts; the controller keeps the state, the features act
// on it through the controller's accessors.
class IControllerFeatures {
 public:
  virtual ~IControllerFeatures() = default;

  // --- Panels, paging and soft-key labels ---
  // Shows a panel of the device (0: its current panel); a null device shows no panel.
  virtual void ShowPanel(CRtDevice* device, uint32_t panel, bool force, bool deviceActions) = 0;
  virtual void StepPanel(bool next, bool held) = 0;
  virtual void UpdatePagingLabels() = 0;
  virtual void HidePagingLabels() = 0;
  virtual void ParkSoftKeyLabels() = 0;
  virtual void RestoreSoftKeyLabels() = 0;
  virtual void RefreshPageCounter() = 0;

  // --- Presses, playing and learning ---
  virtual void OnPress(CStateButton* button, int key, bool pressed, CFrameWidget* frame) = 0;
  // The player still runs the current list.
  virtual bool IsPlayerRunning() = 0;
  virtual void StopPlaying(bool allowJump) = 0;
  virtual void Learn(bool success) = 0;
  virtual void LearnBlinkTick() = 0;
  virtual void StartDeviceSetup(CRtDevice* device) = 0;
  virtual void StoreLabel() = 0;

  // --- Adding, deleting and moving ---
  virtual void StartAdd() = 0;
  virtual void RunAddStep() = 0;
  virtual void DeleteConfirmed() = 0;
  virtual void FinishMove(bool store) = 0;
  virtual void MovePickerStep(bool up) = 0;
  virtual void StartMove() = 0;
  // A device chosen in the ADD picker (the box then closes with the remembered choice).
  virtual void OnAddDeviceChosen(CRtDevice* device) = 0;
  // A device chosen in the MOVE picker: the "UP"/"DOWN" labels follow.
  virtual void OnMovePickerChoice() = 0;

  // --- Macro and timer editing ---
  virtual void FinishListEdit() = 0;
  virtual void EnterInPlaceEdit() = 0;
  virtual void SaveQuestionAnswered(bool save) = 0;
  virtual void RefreshListEditor() = 0;
  virtual void CloseListEditor() = 0;
  virtual void ShowListEditor() = 0;

  // --- Clock and alarms ---
  virtual void RescheduleTimers(bool request) = 0;
  virtual void ClockTick() = 0;
  virtual void UpdateClock() = 0;
  virtual void DrawClock() = 0;

  // --- The code-database wizard ---
  // The wizard's code database for BRAND mode (null when none can be had).
  virtual IRuntimeCodeDatabase* CreateCodeDatabase() = 0;
  virtual bool CanSendKey(IRuntimeCodeDatabase* database, uint8_t key) = 0;
  virtual void ShowBrandDeviceMenu() = 0;
  virtual void LeaveBrandMode() = 0;
  // The answer of a wizard box (by the last own button).
  virtual void OnWizardAnswer(uint8_t answer) = 0;
  // Wizard page buttons with their own actions (ids 24, 28 to 31, 49 to 51).
  virtual void OnWizardButton(uint32_t id) = 0;
  virtual void OnWizardListEvent(CListEvent* event) = 0;
  virtual void OnWizardDeviceChosen(CRtDevice* device) = 0;
  virtual void AutoSearchStep() = 0;
  virtual void OnKeyboardText(const CTextString& text) = 0;
  // The brand search's tear-down when the keyboard box closes.
  virtual void CloseBrandSearch(uint8_t answer) = 0;
  // A wizard box is marked open (no own buttons are made; answers route to OnWizardAnswer).
  virtual bool IsWizardBoxOpen() = 0;
  // The open wizard box is step 8's or a step box (keys and touches are swallowed).
  virtual bool IsWizardStep8Open() = 0;
  virtual bool IsWizardStepOpen() = 0;
  // Step 9's box or the component box is shown (touches do nothing).
  virtual bool IsWizardPageShown() = 0;
  virtual bool HasWizardList() = 0;
  // The wizard writes its mode's text ("TRY", "BRAND") in the indicator again (nothing without a wizard).
  virtual void RedrawWizardModeBar() {}
};

// The factory of the controller's screens and its features.
class IControllerParts {
 public:
  virtual ~IControllerParts() = default;
  virtual INavigationScreen* CreateNavigationScreen(CUserInterface& ui, CWidget* root, int section) = 0;
  // A section menu (or, with `picker`, the ADD/MOVE picker) for the section.
  virtual IMenuScreen* CreateMenuScreen(CUserInterface& ui, CWidget* root, int section, bool picker) = 0;
  virtual IModeMenu* CreateModeMenu(CUserInterface& ui, CWidget* root) = 0;
  virtual ISetupScreen* CreateSetupScreen(CUserInterface& ui, CWidget* root) = 0;
  // The RF/IR settings screen; it ends itself with a channel event to the controller.
  virtual CWidget* CreateChannelScreen(CUserInterface& ui, CWidget* root) = 0;
  // The feature operations for this controller (owned by the controller). Called first in the
  // controller's constructor: the features may keep the reference but use it only later.
  virtual IControllerFeatures* CreateFeatures(CUserInterface& ui) = 0;
};

}  // namespace kestro::firmware
