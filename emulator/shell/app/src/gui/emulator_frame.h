#pragma once
// The emulator's main window: the device picture (skin mode, shaped like the device) or the LCD alone
// (window mode, zoom 1 to 4, with a menu bar), mouse and keyboard input for the firmware, the popup
// menu, screenshots, the reload handshake's receiving end, and the window side of the firmware's host
// services (window timers, LCD refresh, the save question, trace output).

#include <gdk/gdk.h>
#include <wx/wx.h>

#include <wx/region.h>
#include <wx/timer.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "first_place.h"
#include "kestro/platform/held_clock.h"
#include "kestro/emushell/ir_worker.h"
#include "kestro/emushell/layout.h"
#include "kestro/emushell/screenshot.h"
#include "kestro/emushell/session.h"
#include "kestro/emushell/shell_input.h"
#include "kestro/firmware/emu_services.h"
#include "kestro/platform/local_ipc.h"
#include "kestro/platform/settings_store.h"

namespace kestro::emushell {

class HardKeysDialog;
class SdlSoundOutput;
class LcdCanvas;

// What the start-up decided, handed to the window.
struct StartOptions {
  EmulatorSettings settings;
  CommandLine commandLine;
  std::string program;  // the running program's name, for the examples of its output
  std::string settingsKey;
  platform::ISettingsStore* store = nullptr;
  // The build: its window, its IR link and form, where the grey build keeps its settings (the
  // profile and settings block files; empty for the colour build) and how the window's shape is
  // written back at the end.
  const ShellLayout* layout = &ColourLayout();
  IrForm irForm = IrForm::Colour;
  std::function<std::shared_ptr<IIrLink>()> makeLink = MakeKestroUtilLink;
  std::string profilePath;
  std::string setupPath;
  std::function<void(bool outline)> writeShape;
};

class EmulatorFrame : public wxFrame, public firmware::IHostPlatform, public IInputSink {
 public:
  EmulatorFrame(const StartOptions& options, const wxBitmap& skinUp, const wxBitmap& skinPressed,
                std::vector<wxPoint> outline);
  ~EmulatorFrame() override;

  // Starts the firmware and the rest of the start-up after the window is shown: false when the
  // firmware asked for no font (its timers are stopped then, and the caller ends the program).
  bool StartFirmware();
  // The worker thread, the "Hard Keys" dialog and the reload receiver.
  void StartServices();

  // State for the program and its tests.
  bool skinMode() const { return skinMode_; }
  int zoom() const { return zoom_; }
  bool outline() const { return shapeIndex_ == 0; }
  bool shaped() const { return shaped_; }
  const ConfigFile& configFile() const { return config_; }
  HardKeysDialog* hardKeysDialog() const { return hardKeys_; }
  firmware::EmuServices& services() { return *services_; }
  ShellInput& input() { return input_; }
  // Whether the IR worker was still inside the link library at the end.
  bool workerAbandoned() const { return workerAbandoned_; }
  // Runs a command of the menu bar or of the popup menu as if chosen there.
  void MenuBarCommand(int id);
  void PopupCommand(int id);
  // The screenshot of the LCD (as Print Screen does).
  void SaveScreenshot();

  // --- IHostPlatform ---
  uint32_t LocalSecondsOfDay() override;
  int LocalWeekday() override;
  bool ArmTimer(uint32_t identifier, uint32_t milliseconds) override;
  void KillTimer(uint32_t identifier) override;
  void LcdChanged(const firmware::EmuRect& rect) override;
  void Sleep(uint32_t milliseconds) override;
  bool AskYesNo(const std::string& question) override;
  Answer AskYesNoCancel(const std::string& question) override;
  void TraceOutput(const std::string& text) override;

  // --- IInputSink ---
  void Touch(int x, int y, bool down) override;
  void HardKey(int index, bool down) override;
  void RepaintKey(int index, bool now) override;
  void MoveWindowBy(int dx, int dy) override;
  void UpdateWindow() override;

  // Painting and input of the drawing area (LcdCanvas forwards them).
  void PaintCanvas(wxDC& dc, const wxRegion& update);
  // Once the close has begun (the questions answered) the window takes no mouse or key input and
  // opens no menu.
  void OnCanvasMouse(wxMouseEvent& event);
  // The left button's hold on the canvas ends without its release (the window closes, another
  // window took the mouse): the firmware hears the touch or skin key end, and the mouse capture is
  // given back, so that the window may go.
  void EndHeldPointer();
  void OnCanvasKey(wxKeyEvent& event, bool down);
  void OnCanvasChar(wxKeyEvent& event);

  // Closes the window as the editor's close request does. While a box or question of the window is
  // up the request waits for its end, and is dropped when that end closed the window; the popup
  // menu goes at once, and the close follows.
  void RequestClose();

 private:
  class SlotTimer;
  class IrPort;
  class ModalScope {
   public:
    explicit ModalScope(EmulatorFrame& frame) : frame_(frame) { ++frame_.modalDepth_; }
    ~ModalScope() {
      if (--frame_.modalDepth_ == 0 && (frame_.closeRequested_ || !frame_.waitingReload_.empty())) {
        frame_.CallAfter([frame = &frame_] { frame->RunWaitingRequests(); });
      }
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

   private:
    EmulatorFrame& frame_;
  };

  void BuildMenus();
  void SetZoom(int menuItem, int factor);
  void ApplyWindowShape();
  void RebuildRegions();
  void ResizeForMode();
  void NewWindowBitmap();
  void ShowPopupMenu(const wxPoint& at);
  void DismissPopupMenu();
  // The toolkit's event handler while the popup menu is up (a close of the window takes the menu
  // down), and the toolkit's own after it.
  static void EventDuringPopupMenu(GdkEvent* event, gpointer data);
  static void EventToToolkit(GdkEvent* event, gpointer data);
  void OnMenu(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnSettingChange(wxSysColourChangedEvent& event);
  void OnIpcTimer(wxTimerEvent& event);
  void OnTimerSlot(uint32_t identifier);
  // Stops the window timers behind the firmware's timer slots (they stay for a later KillTimer).
  void StopSlotTimers();
  void OnReload(const std::string& path);
  // Loads a configuration that arrived once the firmware can take it.
  void RunPendingReload();
  // Runs a modal box, question or menu of this window and gives its result. Close and reload
  // requests that arrive meanwhile wait for its end (one at a time) and run from the event loop
  // after it, never inside the code that asked.
  template <class F>
  decltype(auto) Modal(F&& run) {
    ModalScope scope(*this);
    return run();
  }
  // The requests that waited for the end of a box: the close first; a reload only when the window
  // stays.
  void RunWaitingRequests();
  wxPoint ClientOffset() const;
  wxRect KeyRect(int index) const;

  StartOptions options_;
  const ShellLayout& layout_;
  std::unique_ptr<SdlSoundOutput> sound_;
  std::unique_ptr<IrPort> irPort_;
  std::unique_ptr<IrWorker> worker_;
  std::unique_ptr<firmware::EmuServices> services_;
  ShellInput input_;
  ConfigFile config_;
  ScreenshotNamer screenshots_;

  LcdCanvas* canvas_ = nullptr;
  HardKeysDialog* hardKeys_ = nullptr;
  wxMenuBar* menuBar_ = nullptr;  // owned by the frame while shown, else by us
  std::unique_ptr<wxMenu> popup_;

  wxBitmap skinUp_;
  wxBitmap skinPressed_;
  std::vector<wxPoint> outlinePoints_;  // the traced outline at offset (0, 0); empty when it failed
  FirstPlaceOnScreen firstPlace_;
  wxRegion regions_[2];                 // [0] the outline, [1] the skin's rectangle, at the client offset
  wxPoint clientOffset_;

  // The LCD as the window shows it (240·zoom x 320·zoom): composed by the host services, copied into
  // the bitmap that is painted.
  std::unique_ptr<firmware::EmuBitmap> windowPixels_;
  wxBitmap windowBitmap_;

  int zoom_ = 1;
  bool skinMode_ = true;
  int shapeIndex_ = 0;  // 0 the outline, 1 the rectangle
  bool shaped_ = false;
  bool mouseDown_ = false;
  bool closing_ = false;
  int modalDepth_ = 0;
  // The popup menu while it is up; a close takes it down (DismissPopupMenu).
  wxMenu* popupMenu_ = nullptr;
  bool closeRequested_ = false;
  std::string waitingReload_;  // a handed-over file that arrived while a box was up
  bool reloadPending_ = false;
  bool workerAbandoned_ = false;

  std::map<uint32_t, std::unique_ptr<SlotTimer>> timers_;
  std::vector<std::unique_ptr<SlotTimer>> retiredTimers_;

  std::unique_ptr<platform::LocalIpcReceiver> ipc_;
  wxTimer ipcTimer_;

  // A test's clock in place of the window timers (see held_clock.h); none in ordinary runs.
  std::unique_ptr<platform::HeldClock> heldClock_;
  wxTimer clockTimer_;
};

// Whether a window's IR worker was still inside the link library when the window closed.
bool IrWorkerAbandoned();

}  // namespace kestro::emushell
