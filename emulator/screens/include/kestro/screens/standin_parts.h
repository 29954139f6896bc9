/*
 * Gives the controller a complete set of parts to run against while most operations have empty
 * bodies or fixed answers. CUserInterface is built with an IControllerParts; the factory here
 * hands it each part as an interface pointer, so calls reach these classes through virtual
 * dispatch. Navigation and features hold a reference back to the controller, which must therefore
 * outlive them. The menus and the setup screen hold only flags or a mode number, changed by the
 * controller's calls alone.
 */
#pragma once
// Plain stand-ins for the controller's screens and feature operations, until the real ones exist.
// The navigation stand-in is a bar of four tabs (the three sections and the mode tab) that reports
// touches and passes hard keys on to the controller; the menus, the mode menu and the setup screen
// keep only their state; the features show the device's panel as the store builds it (no paging,
// no transitions) and otherwise do nothing.
// Each class is open for a subclass (the real screens replace them one by one, tests record).

#include <cstdint>

#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/screens/controller_parts.h"

namespace kestro::firmware {

class CStandInNavigation : public INavigationScreen {
 public:
  CStandInNavigation(CUserInterface& ui, CWidget* root);
  ~CStandInNavigation() override;
  bool HandleEvent(CFirmwareEvent* event) override;
  void SetListener(CEventHandler* listener) override;
  // The implicit conversion to CWidget* needs the full CFrameWidget definition, so the widget
  // include cannot shrink to a forward declaration.
  CWidget* GetBar() override { return m_bar; }
  int GetTabCode(const CWidget* sender) override;
  void AnimateTabChange(int, int) override {}
  void SetKeyLabel(int key, const CTextString* text, CDeviceFont*, CEventHandler* handler, uint32_t value) override;
  void ShowSoftKeyPressed(int, bool) override {}
  void SetNameButtonText(int, const CTextString*) override {}
  void UpdatePageButtons() override {}
  void DrawBarPicture(const CScreenRect&) override {}
  void RepaintTopBar() override {}
  // The tab widget of a code (0, 1, 2, kTabModeCode).
  CFrameWidget* GetTab(int code) const;
  const CTextString* GetKeyLabel(int key) const override;
  CDeviceFont* GetKeyFont(int key) const override;

 private:
  CUserInterface& m_ui;
  CEventHandler* m_listener = nullptr;
  CFrameWidget* m_bar = nullptr;
  CFrameWidget* m_tabs[4] = {};
  // This array and the next three match the text, font, handler and value that SetKeyLabel takes.
  // Texts are held by pointer, not copied.
  const CTextString* m_labels[4] = {};
  CDeviceFont* m_fonts[4] = {};
  CEventHandler* m_handlers[4] = {};
  uint32_t m_values[4] = {};
};

class CStandInMenu : public IMenuScreen {
 public:
  void SetListener(CEventHandler* listener) override { m_listener = listener; }
  // Devices are dropped here, so the menu has no entries and SelectDevice has nothing to mark.
  void AddDevice(CRtDevice*) override {}
  void SelectDevice(CRtDevice*) override {}
  void Open() override { m_open = true; }
  void Show() override {}
  // Clears both flags so that a reopened menu starts undropped: after Open, ShowList, Close and
  // Open again, IsOpen is true and IsDropped is false.
  void Close() override {
    m_open = false;
    m_dropped = false;
  }
  bool IsOpen() override { return m_open; }
  bool IsDropped() override { return m_dropped; }
  // Leaves m_open alone: called before Open, it gives IsDropped true while IsOpen is still false.
  void ShowList() override { m_dropped = true; }
  // Answers true for every key without reading the event, so the listener hears of no choice.
  bool TakeKey(CFirmwareEvent*) override { return true; }
  void Touch() override {}
  bool CanMoveUp() override { return false; }
  bool CanMoveDown() override { return false; }

 protected:
  CEventHandler* m_listener = nullptr;
  bool m_open = false;
  bool m_dropped = false;
};

class CStandInModeMenu : public IModeMenu {
 public:
  bool IsOpen() override { return m_open; }
  void ShowList(int) override { m_open = true; }
  void CloseList() override { m_open = false; }
  void HideIndicator() override {}
  // Stores the number without a range check and tells nobody, exactly as SetMode does. Opening or
  // closing the list keeps it: SelectMode(2), then CloseList, still gives 2 from GetMode.
  void SelectMode(int mode) override { m_mode = mode; }
  void SetMode(int mode) override { m_mode = mode; }
  int GetMode() override { return m_mode; }
  void DrawIndicator(const CTextString*) override {}
  void SaveIndicatorArea() override {}
  void RestoreIndicatorArea() override {}
  bool HasModeBar() override { return false; }
  void RedrawModeBar() override {}

 protected:
  bool m_open = false;
  int m_mode = 0;
};

class CStandInSetupScreen : public ISetupScreen {
 public:
  void Show(bool) override { m_shown = true; }
  void Hide() override { m_shown = false; }
  void SetTime(int, int) override {}
  // Not part of ISetupScreen, so a caller needs the concrete type. The controller's own
  // m_setupOpen is a separate flag.
  bool IsShown() const { return m_shown; }

 protected:
  bool m_shown = false;
};

class CStandInFeatures : public IControllerFeatures {
 public:
  explicit CStandInFeatures(CUserInterface& ui) : m_ui(ui) {}
  ~CStandInFeatures() override;
  // A copy would hold the same m_panel pointer and run its own destructor on it.
  CStandInFeatures(const CStandInFeatures&) = delete;
  CStandInFeatures& operator=(const CStandInFeatures&) = delete;

  void ShowPanel(CRtDevice* device, uint32_t panel, bool force, bool deviceActions) override;
  void StepPanel(bool, bool) override {}
  void UpdatePagingLabels() override {}
  void HidePagingLabels() override {}
  void ParkSoftKeyLabels() override {}
  void RestoreSoftKeyLabels() override {}
  void RefreshPageCounter() override {}
  void OnPress(CStateButton*, int, bool, CFrameWidget*) override {}
  // Fixed answer, independent of the controller's playing mark: SetPlaying(true) there does not
  // change it.
  bool IsPlayerRunning() override { return false; }
  void StopPlaying(bool allowJump) override;
  void Learn(bool) override {}
  void LearnBlinkTick() override {}
  void StartDeviceSetup(CRtDevice*) override {}
  void StoreLabel() override {}
  void StartAdd() override {}
  void RunAddStep() override {}
  void DeleteConfirmed() override {}
  void FinishMove(bool) override {}
  void MovePickerStep(bool) override {}
  void StartMove() override {}
  void OnAddDeviceChosen(CRtDevice*) override {}
  void OnMovePickerChoice() override {}
  void FinishListEdit() override {}
  void EnterInPlaceEdit() override {}
  void SaveQuestionAnswered(bool) override {}
  void RefreshListEditor() override {}
  void CloseListEditor() override {}
  void ShowListEditor() override {}
  // The controller's RescheduleTimers forwards both the request and the run to this method, so no
  // alarm is planned in either case.
  void RescheduleTimers(bool) override {}
  void ClockTick() override {}
  void UpdateClock() override {}
  void DrawClock() override {}
  IRuntimeCodeDatabase* CreateCodeDatabase() override { return nullptr; }
  // Refuses without reading either argument, in keeping with the null from CreateCodeDatabase.
  bool CanSendKey(IRuntimeCodeDatabase*, uint8_t) override { return false; }
  void ShowBrandDeviceMenu() override {}
  void LeaveBrandMode() override;
  void OnWizardAnswer(uint8_t) override {}
  void OnWizardButton(uint32_t) override {}
  void OnWizardListEvent(CListEvent*) override {}
  void OnWizardDeviceChosen(CRtDevice*) override {}
  void AutoSearchStep() override {}
  void OnKeyboardText(const CTextString&) override {}
  void CloseBrandSearch(uint8_t) override {}
  // This and the four queries after it stay false even when the controller's own wizard mark is
  // set.
  bool IsWizardBoxOpen() override { return false; }
  bool IsWizardStep8Open() override { return false; }
  bool IsWizardStepOpen() override { return false; }
  bool IsWizardPageShown() override { return false; }
  bool HasWizardList() override { return false; }

  // The panel widget shown (null none).
  CWidget* GetPanelWidget() const { return m_panel; }

 protected:
  CUserInterface& m_ui;
  // Null until a panel is shown; subclasses can reach it directly.
  CWidget* m_panel = nullptr;
};

// Holds no state of its own. A subclass can override one creator to swap in a single real screen
// and inherit the rest.
class CStandInParts : public IControllerParts {
 public:
  INavigationScreen* CreateNavigationScreen(CUserInterface& ui, CWidget* root, int section) override;
  // Must return a new object on each call: the controller deletes the old menu when it rebuilds a
  // section's, and pickers are made here too.
  IMenuScreen* CreateMenuScreen(CUserInterface& ui, CWidget* root, int section, bool picker) override;
  IModeMenu* CreateModeMenu(CUserInterface& ui, CWidget* root) override;
  ISetupScreen* CreateSetupScreen(CUserInterface& ui, CWidget* root) override;
  CWidget* CreateChannelScreen(CUserInterface& ui, CWidget* root) override;
  IControllerFeatures* CreateFeatures(CUserInterface& ui) override;
};

}  // namespace kestro::firmware
