#include "emulator_frame.h"

#include <gtk/gtk.h>
#include <wx/dcbuffer.h>
#include <wx/rawbmp.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "hard_keys_dialog.h"
#include "kestro/common/cp1252.h"
#include "kestro/emushell/art.h"
#include "kestro/emushell/firmware_entry.h"
#include "kestro/emushell/layout.h"
#include "kestro/emushell/sdl_sound.h"
#include "kestro/platform/held_clock.h"
#include "kestro/gui/file_names.h"
#include "kestro/gui/mouse_hold.h"
#include "kestro/gui/pending_input.h"
#include "messages.h"

namespace kestro::emushell {

namespace {

constexpr int kIpcPollMs = 50;
// How often a clock held by a test is looked at.
constexpr int kHeldClockPollMs = 10;
// How long the closing window waits for the IR worker to end before it gives the worker up (a learn
// may still wait for the remote inside the link library).
constexpr std::chrono::milliseconds kWorkerGiveUpWait{300};
bool g_workerAbandoned = false;

wxString FromBytes(const std::string& text) { return wxString::FromUTF8(text); }

// wxWidgets takes menu ids below 0x7FFF: the commands 40001 and up are carried as 20001 and up.
int WxMenuId(int command) { return command >= 40000 ? command - 20000 : command; }
int CommandOfWxMenuId(int id) { return id >= 20000 && id < 30000 ? id + 20000 : id; }

}  // namespace

// The drawing area: the whole client area of the frame.
class LcdCanvas : public wxWindow {
 public:
  LcdCanvas(EmulatorFrame* frame, const ShellLayout& layout)
      : wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(layout.skinWidth, layout.skinHeight),
                 wxWANTS_CHARS | wxBORDER_NONE),
        frame_(frame) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      frame_->PaintCanvas(dc, GetUpdateRegion());
    });
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_RIGHT_DOWN, wxEVT_LEFT_DCLICK}) {
      Bind(type, [this](wxMouseEvent& e) { frame_->OnCanvasMouse(e); });
    }
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { frame_->OnCanvasKey(e, true); });
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) { frame_->OnCanvasKey(e, false); });
    Bind(wxEVT_CHAR, [this](wxKeyEvent& e) { frame_->OnCanvasChar(e); });
  }
  bool AcceptsFocus() const override { return true; }

 private:
  EmulatorFrame* frame_;

 public:
  // Taken while the left button is down on the skin; a lost capture ends the press.
  gui::MouseHold hold{*this, [this] { frame_->EndHeldPointer(); }};
};

// One window timer behind a firmware timer slot: one expiry per start.
class EmulatorFrame::SlotTimer : public wxTimer {
 public:
  SlotTimer(EmulatorFrame* frame, uint32_t identifier) : frame_(frame), identifier_(identifier) {}
  void Notify() override { frame_->OnTimerSlot(identifier_); }

 private:
  EmulatorFrame* frame_;
  uint32_t identifier_;
};

// The host's IR services, handed to the worker.
class EmulatorFrame::IrPort : public firmware::IIrPort {
 public:
  explicit IrPort(EmulatorFrame* frame) : frame_(frame) {}
  void SendIR(const uint8_t* code, uint8_t prefix1, uint8_t prefix2, bool swap) override {
    if (frame_->worker_) frame_->worker_->SendIR(code, prefix1, prefix2, swap);
  }
  void StopIR() override {
    if (frame_->worker_) frame_->worker_->StopIR();
  }
  void LearnIR(uint8_t* buffer, int parameter) override {
    if (frame_->worker_) frame_->worker_->LearnIR(buffer, parameter);
  }

 private:
  EmulatorFrame* frame_;
};

EmulatorFrame::EmulatorFrame(const StartOptions& options, const wxBitmap& skinUp, const wxBitmap& skinPressed,
                             std::vector<wxPoint> outline)
    : wxFrame(nullptr, wxID_ANY, options.layout->windowClass, wxDefaultPosition, wxDefaultSize,
              wxFRAME_SHAPED | wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX),
      options_(options),
      layout_(*options.layout),
      input_(*this, *options.layout),
      skinUp_(skinUp),
      skinPressed_(skinPressed),
      outlinePoints_(std::move(outline)),
      firstPlace_(*this) {
  zoom_ = options_.commandLine.zoom;
  skinMode_ = options_.commandLine.skinMode;
  shapeIndex_ = options_.settings.outline ? 0 : 1;

  sound_ = std::make_unique<SdlSoundOutput>();
  irPort_ = std::make_unique<IrPort>(this);
  firmware::EmuServicesOptions so;
  so.platform = this;
  so.sound = sound_.get();
  so.ir = irPort_.get();
  so.settings = options_.store;
  so.settingsKey = options_.settingsKey;
  so.dpi = options_.settings.dpi;
  so.profilePath = options_.profilePath;
  so.setupPath = options_.setupPath;
  services_ = std::make_unique<firmware::EmuServices>(std::move(so));

  auto trace = [this](const std::string& text) { TraceOutput(text); };
  config_.Start(options_.commandLine.path, options_.commandLine.temporary, options_.program, trace);
  uint64_t size = 0;
  const int opened = config_.TakeOpenedFile(&size);
  services_->SetConfigPath(config_.path(), config_.temporary(), opened, size);

  wxIconBundle icons;
  for (const char* name : {kIconLargeFile, kIconSmallFile}) {
    Image picture;
    if (!LoadArtPicture(name, &picture)) continue;
    wxImage image(picture.width, picture.height, false);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const Rgb c = picture.GetPixel(x, y);
        image.SetRGB(x, y, RgbRed(c), RgbGreen(c), RgbBlue(c));
      }
    }
    const Rgb mask = picture.GetPixel(0, 0);
    image.SetMaskColour(RgbRed(mask), RgbGreen(mask), RgbBlue(mask));
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    icons.AddIcon(icon);
  }
  SetIcons(icons);

  canvas_ = new LcdCanvas(this, layout_);
  BuildMenus();
  NewWindowBitmap();
  clientOffset_ = ClientOffset();
  RebuildRegions();
  ResizeForMode();
  ApplyWindowShape();

  Bind(wxEVT_CLOSE_WINDOW, &EmulatorFrame::OnClose, this);
  Bind(wxEVT_MENU, &EmulatorFrame::OnMenu, this);
  Bind(wxEVT_SYS_COLOUR_CHANGED, &EmulatorFrame::OnSettingChange, this);
  ipcTimer_.Bind(wxEVT_TIMER, &EmulatorFrame::OnIpcTimer, this);
  heldClock_ = platform::HeldClock::FromEnvironment();
  if (heldClock_) {
    clockTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      if (!closing_) heldClock_->Poll([this](uint32_t identifier) { OnTimerSlot(identifier); }, gui::TakePendingInput);
    });
    clockTimer_.Start(kHeldClockPollMs);
  }
}

EmulatorFrame::~EmulatorFrame() {
  ipcTimer_.Stop();
  clockTimer_.Stop();
  StopSlotTimers();
  // The menu bar is ours while it is not attached (skin mode).
  if (menuBar_ && menuBar_ != GetMenuBar()) delete menuBar_;
}

bool IrWorkerAbandoned() { return g_workerAbandoned; }

// ---- Start-up ----

bool EmulatorFrame::StartFirmware() {
  canvas_->SetFocus();
  sound_->Play(kStartupSound);
  firmware::SetEmuHost(services_.get());
  CreateFirmwareSystem();
  if (services_->FontsAsked()) return true;
  // The firmware cannot run without its fonts: nothing of it runs any more while the message that
  // ends the program is open (its timers would otherwise fall due behind the message).
  closing_ = true;
  clockTimer_.Stop();
  StopSlotTimers();
  return false;
}

void EmulatorFrame::StartServices() {
  worker_ = std::make_unique<IrWorker>(
      options_.makeLink(),
      [this](LearnOutcome outcome) {
        // On the worker's thread: hand the result to the GUI thread.
        CallAfter([this, outcome] {
          if (worker_) worker_->DeliverLearnResult(outcome);
        });
      },
      [this](bool success) { services_->LearnResult(success); },
      [this](const char* text) { TraceOutput(text); }, options_.irForm);
  worker_->Start();

  hardKeys_ = new HardKeysDialog(this, input_);
  hardKeys_->Move(GetScreenRect().GetTopRight());
  hardKeys_->Show(!skinMode_);

  ipc_ = std::make_unique<platform::LocalIpcReceiver>(
      platform::LocalIpcReceiver::Options{layout_.windowClass, "", static_cast<uid_t>(-1),
                                          [this](const std::string& text) { TraceOutput("reload: " + text + "\n"); },
                                          layout_.ipcAnyCase},
      platform::LocalIpcReceiver::Handlers{[this](const std::string& path) { OnReload(path); },
                                           [this] {
                                             // While a box or the menu is up the request only waits
                                             // (the menu goes at once): nothing closes inside the poll.
                                             if (modalDepth_ > 0) {
                                               RequestClose();
                                             } else {
                                               CallAfter([this] { RequestClose(); });
                                             }
                                           }});
  std::string error;
  if (ipc_->Open(&error)) {
    ipcTimer_.Start(kIpcPollMs);
  } else {
    TraceOutput("reload: " + error + "\n");
  }
}

// ---- Geometry, regions and zoom ----

wxPoint EmulatorFrame::ClientOffset() const { return GetClientAreaOrigin() + canvas_->GetPosition(); }

void EmulatorFrame::RebuildRegions() {
  const wxPoint o = clientOffset_;
  if (outlinePoints_.size() >= 3) {
    std::vector<wxPoint> moved(outlinePoints_);
    for (wxPoint& p : moved) p += o;
    regions_[0] = wxRegion(moved.size(), moved.data(), wxWINDING_RULE);
  } else {
    regions_[0] = wxRegion(o.x, o.y, layout_.skinWidth, layout_.skinHeight);
  }
  regions_[1] = wxRegion(o.x, o.y, layout_.skinWidth, layout_.skinHeight);
}

void EmulatorFrame::ApplyWindowShape() {
  if (skinMode_) {
    shaped_ = SetShape(regions_[shapeIndex_]);
    if (!shaped_) {
      // No shaped windows here (a Wayland session without X11): the LCD alone instead.
      TraceOutput("WARNING : the window cannot take the device's shape; window mode instead\n");
      skinMode_ = false;
      ResizeForMode();
      SetShape(wxRegion());
      if (hardKeys_) hardKeys_->Show();
    }
  } else {
    SetShape(wxRegion());
    shaped_ = false;
  }
}

void EmulatorFrame::ResizeForMode() {
  GtkWidget* widget = GetHandle();
  if (skinMode_) {
    if (GetMenuBar()) SetMenuBar(nullptr);
    if (widget) gtk_window_set_decorated(GTK_WINDOW(widget), FALSE);
    canvas_->SetSize(0, 0, layout_.skinWidth, layout_.skinHeight);
    SetClientSize(layout_.skinWidth, layout_.skinHeight);
  } else {
    if (!GetMenuBar()) SetMenuBar(menuBar_);
    if (widget) gtk_window_set_decorated(GTK_WINDOW(widget), TRUE);
    canvas_->SetSize(0, 0, kLcdWidth * zoom_, kLcdHeight * zoom_);
    SetClientSize(kLcdWidth * zoom_, kLcdHeight * zoom_);
  }
  canvas_->Refresh(false);
}

void EmulatorFrame::NewWindowBitmap() {
  const int z = std::max(zoom_, 1);
  windowPixels_ = std::make_unique<firmware::EmuBitmap>(kLcdWidth * z, kLcdHeight * z, 0xFFFFFF);
  windowBitmap_ = wxBitmap(kLcdWidth * z, kLcdHeight * z, 24);
  wxMemoryDC dc(windowBitmap_);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
}

void EmulatorFrame::SetZoom(int menuItem, int factor) {
  if (factor == zoom_) return;
  for (int id = kCmdZoom1; id <= kCmdZoom4; ++id) {
    if (wxMenuItem* item = menuBar_->FindItem(WxMenuId(id))) item->Check(id == menuItem);
  }
  zoom_ = factor;
  NewWindowBitmap();
  services_->SelectTarget(nullptr);
  LcdChanged(firmware::EmuRect{0, 0, kLcdWidth - 1, kLcdHeight - 1});
  ResizeForMode();
  ApplyWindowShape();
  if (hardKeys_) hardKeys_->Show(!skinMode_);
  canvas_->Refresh(false);
}

void EmulatorFrame::OnSettingChange(wxSysColourChangedEvent& event) {
  const wxPoint offset = ClientOffset();
  if (offset != clientOffset_) {
    clientOffset_ = offset;
    RebuildRegions();
    ApplyWindowShape();
  }
  event.Skip();
}

wxRect EmulatorFrame::KeyRect(int index) const {
  const auto& k = layout_.keys[static_cast<size_t>(index)];
  return wxRect(k.left, k.top, k.right - k.left, k.bottom - k.top);
}

// ---- Menus ----

void EmulatorFrame::BuildMenus() {
  menuBar_ = new wxMenuBar();
  auto* zoom = new wxMenu();
  for (int z = 1; z <= kMaxZoom; ++z) zoom->AppendCheckItem(WxMenuId(kCmdZoom1 + z - 1), wxString::Format("&%d x", z));
  auto* mode = new wxMenu();
  mode->AppendCheckItem(WxMenuId(layout_.windowModeCommand), "&Window");
  auto* help = new wxMenu();
  help->Append(WxMenuId(kCmdAbout), "&About");
  menuBar_->Append(zoom, "&Zoom");
  menuBar_->Append(mode, "&Mode");
  menuBar_->Append(help, "&Help");
  menuBar_->Check(WxMenuId(kCmdZoom1 + zoom_ - 1), true);
  menuBar_->Check(WxMenuId(layout_.windowModeCommand), true);
}

void EmulatorFrame::ShowPopupMenu(const wxPoint& at) {
  // No menu once the close has begun: the window is going.
  if (closing_) return;
  wxMenu menu;
  menu.Append(WxMenuId(kCmdHelp), "&Help");
  menu.Append(WxMenuId(kCmdAbout), "&About");
  menu.AppendSeparator();
  menu.AppendCheckItem(WxMenuId(kCmdTransparent), "&Transparent");
  if (options_.settings.developer) menu.AppendCheckItem(WxMenuId(layout_.windowModeCommand), "&Window");
  menu.Append(WxMenuId(kCmdMinimize), "&Minimize");
  menu.AppendSeparator();
  menu.Append(WxMenuId(kCmdClose), "&Close");
  if (options_.settings.developer) menu.Check(WxMenuId(layout_.windowModeCommand), !skinMode_);
  menu.Check(WxMenuId(kCmdTransparent), shapeIndex_ == 0);
  menu.Enable(WxMenuId(kCmdTransparent), skinMode_);
  int id = wxID_NONE;
  popupMenu_ = &menu;
  // The menu's grab keeps the toolkit from handing a window manager's close to this window: while
  // the menu is up the events pass here first.
  gdk_event_handler_set(&EmulatorFrame::EventDuringPopupMenu, this, nullptr);
  Modal([&] { id = canvas_->GetPopupMenuSelectionFromUser(menu, at); });
  gdk_event_handler_set(&EmulatorFrame::EventToToolkit, nullptr, nullptr);
  popupMenu_ = nullptr;
  // A close that came while the menu was up took it down; what was picked goes with the window.
  if (id != wxID_NONE && !closing_) PopupCommand(CommandOfWxMenuId(id));
}

void EmulatorFrame::DismissPopupMenu() {
  if (popupMenu_ && popupMenu_->m_menu) gtk_menu_popdown(GTK_MENU(popupMenu_->m_menu));
}

void EmulatorFrame::EventDuringPopupMenu(GdkEvent* event, gpointer data) {
  auto* frame = static_cast<EmulatorFrame*>(data);
  GtkWidget* widget = frame->GetHandle();
  if (event->type == GDK_DELETE && widget && event->any.window == gtk_widget_get_window(widget)) {
    // A window manager's close: the menu goes, and the close follows the end of its loop.
    frame->RequestClose();
    return;
  }
  gtk_main_do_event(event);
}

void EmulatorFrame::EventToToolkit(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

void EmulatorFrame::PopupCommand(int id) {
  if (id == layout_.windowModeCommand) {
    if (!options_.settings.developer) return;
    skinMode_ = !skinMode_;
    zoom_ = 0;
    SetZoom(kCmdZoom1, 1);
    return;
  }
  switch (id) {
    case kCmdHelp:
      Modal([this] { ShowHelpDialog(this); });
      break;
    case kCmdAbout:
      Modal([this] { ShowAboutDialog(this); });
      break;
    case kCmdMinimize:
      Iconize(true);
      break;
    case kCmdClose:
      Close();
      break;
    case kCmdTransparent:
      if (!skinMode_) break;
      shapeIndex_ = shapeIndex_ == 0 ? 1 : 0;
      zoom_ = 0;
      SetZoom(kCmdZoom1, 1);
      break;
    default:
      break;
  }
}

void EmulatorFrame::MenuBarCommand(int id) {
  if (id >= kCmdZoom1 && id <= kCmdZoom4) {
    // The menu bar exists in window mode only.
    if (!skinMode_) SetZoom(id, id - kCmdZoom1 + 1);
  } else if (id == kCmdAbout) {
    Modal([this] { ShowAboutDialog(this); });
  } else if (id == layout_.windowModeCommand) {
    zoom_ = 0;
    skinMode_ = true;
    SetZoom(kCmdZoom1, 1);
  }
}

void EmulatorFrame::OnMenu(wxCommandEvent& event) {
  firstPlace_.UserActed();
  MenuBarCommand(CommandOfWxMenuId(event.GetId()));
}

// ---- Painting ----

void EmulatorFrame::PaintCanvas(wxDC& dc, const wxRegion& update) {
  const wxRect box = update.GetBox();
  if (box.IsEmpty()) return;
  if (skinMode_) {
    {
      wxMemoryDC up(skinUp_);
      dc.Blit(box.x, box.y, box.width, box.height, &up, box.x, box.y);
    }
    {
      wxMemoryDC pressed(skinPressed_);
      for (int i = 0; i < static_cast<int>(layout_.keys.size()); ++i) {
        if (!input_.Pressed(i)) continue;
        const wxRect r = KeyRect(i).Intersect(box);
        if (!r.IsEmpty()) dc.Blit(r.x, r.y, r.width, r.height, &pressed, r.x, r.y);
      }
    }
    const wxRect lcd = wxRect(layout_.lcdLeft, layout_.lcdTop, kLcdWidth, kLcdHeight).Intersect(box);
    if (!lcd.IsEmpty()) {
      wxMemoryDC window(windowBitmap_);
      dc.Blit(lcd.x, lcd.y, lcd.width, lcd.height, &window, lcd.x - layout_.lcdLeft, lcd.y - layout_.lcdTop);
    }
  } else {
    const wxSize client = canvas_->GetClientSize();
    const int w = kLcdWidth * zoom_, h = kLcdHeight * zoom_;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    if (client.x > w) dc.DrawRectangle(w, 0, client.x - w, client.y);
    if (client.y > h) dc.DrawRectangle(0, h, std::min(client.x, w), client.y - h);
    const wxRect lcd = wxRect(0, 0, w, h).Intersect(box);
    if (!lcd.IsEmpty()) {
      wxMemoryDC window(windowBitmap_);
      dc.Blit(lcd.x, lcd.y, lcd.width, lcd.height, &window, lcd.x, lcd.y);
    }
  }
}

void EmulatorFrame::LcdChanged(const firmware::EmuRect& rect) {
  if (!windowPixels_ || !windowBitmap_.IsOk()) return;
  const int z = std::max(zoom_, 1);
  services_->ComposeLcd(rect, *windowPixels_, z);
  const firmware::EmuRect zoomed =
      firmware::EmuRect{rect.left * z, rect.top * z, (rect.right + 1) * z - 1, (rect.bottom + 1) * z - 1}.Intersect(
          windowPixels_->Bounds());
  if (zoomed.IsEmpty()) return;
  {
    wxNativePixelData data(windowBitmap_);
    if (data) {
      wxNativePixelData::Iterator row(data);
      row.Offset(data, zoomed.left, zoomed.top);
      for (int y = zoomed.top; y <= zoomed.bottom; ++y) {
        wxNativePixelData::Iterator p = row;
        const uint32_t* src = windowPixels_->Row(y);
        for (int x = zoomed.left; x <= zoomed.right; ++x, ++p) {
          const uint32_t c = src[x];
          p.Red() = static_cast<unsigned char>(c >> 16);
          p.Green() = static_cast<unsigned char>(c >> 8);
          p.Blue() = static_cast<unsigned char>(c);
        }
        row.OffsetY(data, 1);
      }
    }
  }
  wxRect target(zoomed.left, zoomed.top, zoomed.Width(), zoomed.Height());
  if (skinMode_) target.Offset(layout_.lcdLeft, layout_.lcdTop);
  canvas_->RefreshRect(target, false);
  canvas_->Update();
}

// ---- Input ----

void EmulatorFrame::OnCanvasMouse(wxMouseEvent& event) {
  // Once the close has begun the window takes no input (it would capture the mouse of a window
  // about to go, or open a menu over it); the firmware has heard its last.
  if (closing_) return;
  const wxPoint p = event.GetPosition();
  const int z = std::max(zoom_, 1);
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN) firstPlace_.UserActed();
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
    canvas_->hold.Take();
    mouseDown_ = true;
    input_.RoutePointer(p.x / z, p.y / z, true, false, skinMode_);
  } else if (type == wxEVT_LEFT_UP) {
    mouseDown_ = false;
    input_.RoutePointer(p.x / z, p.y / z, false, false, skinMode_);
    canvas_->hold.Release();
  } else if (type == wxEVT_MOTION) {
    if (mouseDown_ && event.LeftIsDown()) {
      input_.RoutePointer(p.x / z, p.y / z, true, true, skinMode_);
    } else if (!event.LeftIsDown() && services_->PickUpSensor() && !services_->IsDisplayOn() &&
               InLcd(layout_, p.x, p.y)) {
      services_->HardKey(kPickUpSensorKey, true);
    }
  } else if (type == wxEVT_RIGHT_DOWN) {
    ShowPopupMenu(p);
  }
}

void EmulatorFrame::EndHeldPointer() {
  if (mouseDown_) {
    mouseDown_ = false;
    input_.EndPointer();
  }
  canvas_->hold.Release();
}

void EmulatorFrame::OnCanvasKey(wxKeyEvent& event, bool down) {
  if (closing_) return;
  if (down) firstPlace_.UserActed();
  const int code = event.GetKeyCode();
  if (down && event.AltDown() && code == WXK_F4) {
    Close();
    return;
  }
  const int vk = VirtualKeyFromWx(code);
  if (!down && vk == kVkSnapshot) {
    sound_->Play(kScreenshotSound);
    SaveScreenshot();
    return;
  }
  if (vk != 0 && HardKeyForVirtualKey(layout_, vk) >= 0) input_.KeyboardKey(vk, down);
  // Key downs go on, so that typed characters arrive as character events too.
  if (down) event.Skip();
}

void EmulatorFrame::OnCanvasChar(wxKeyEvent& event) {
  if (closing_) return;
  const wxChar32 unicode = static_cast<wxChar32>(event.GetUnicodeKey());
  if (unicode == WXK_NONE) {
    event.Skip();
    return;
  }
  if (std::optional<uint8_t> byte = UnicodeToCp1252(static_cast<char32_t>(unicode))) services_->PcKey(*byte);
}

void EmulatorFrame::Touch(int x, int y, bool down) {
  services_->Touch(static_cast<int16_t>(x), static_cast<int16_t>(y), down);
}

void EmulatorFrame::HardKey(int index, bool down) { services_->HardKey(index, down); }

void EmulatorFrame::RepaintKey(int index, bool now) {
  if (skinMode_) canvas_->RefreshRect(KeyRect(index), false);
  if (now) canvas_->Update();
}

void EmulatorFrame::MoveWindowBy(int dx, int dy) {
  firstPlace_.UserActed();
  if (dx != 0 || dy != 0) Move(GetPosition() + wxPoint(dx, dy));
}

void EmulatorFrame::UpdateWindow() { canvas_->Update(); }

// ---- Screenshots ----

void EmulatorFrame::SaveScreenshot() {
  const firmware::EmuBitmap* screen = services_->ScreenBitmap();
  if (!screen) return;
  const std::string path = screenshots_.Next(ScreenshotFolder());
  std::string error;
  if (WriteScreenshot(*screen, path, &error)) {
    Modal([&] {
      ShowEmulatorMessage(this, wxString::Format(kScreenshotSavedText, gui::ToolkitPath(path)), wxOK | wxICON_INFORMATION);
    });
  } else {
    TraceOutput("screenshot not saved: " + error + "\n");
  }
}

// ---- Host services of the window ----

uint32_t EmulatorFrame::LocalSecondsOfDay() { return firmware::MachineSecondsOfDay(); }
int EmulatorFrame::LocalWeekday() { return firmware::MachineWeekday(); }

bool EmulatorFrame::ArmTimer(uint32_t identifier, uint32_t milliseconds) {
  if (closing_) return false;
  if (heldClock_) {
    heldClock_->Arm(identifier, milliseconds);
    return true;
  }
  std::unique_ptr<SlotTimer>& timer = timers_[identifier];
  if (!timer) timer = std::make_unique<SlotTimer>(this, identifier);
  return timer->StartOnce(static_cast<int>(std::min<uint32_t>(milliseconds, 0x7FFFFFFF)));
}

void EmulatorFrame::KillTimer(uint32_t identifier) {
  if (heldClock_) heldClock_->Kill(identifier);
  auto it = timers_.find(identifier);
  if (it == timers_.end()) return;
  it->second->Stop();
  // The timer may be the one whose expiry is running: delete it later.
  retiredTimers_.push_back(std::move(it->second));
  timers_.erase(it);
  if (retiredTimers_.size() == 1) {
    CallAfter([this] { retiredTimers_.clear(); });
  }
}

void EmulatorFrame::OnTimerSlot(uint32_t identifier) { services_->OnTimerMessage(identifier); }

void EmulatorFrame::StopSlotTimers() {
  for (auto& [id, timer] : timers_) timer->Stop();
}

void EmulatorFrame::Sleep(uint32_t milliseconds) {
  canvas_->Update();
  wxMilliSleep(milliseconds);
}

bool EmulatorFrame::AskYesNo(const std::string& question) {
  return Modal([&] { return ShowEmulatorMessage(nullptr, FromBytes(question), wxYES_NO | wxICON_QUESTION); }) ==
         wxID_YES;
}

firmware::IHostPlatform::Answer EmulatorFrame::AskYesNoCancel(const std::string& question) {
  // The question tells why the changes were not saved: it goes to the log as well.
  TraceOutput(question);
  switch (Modal([&] { return ShowEmulatorMessage(nullptr, FromBytes(question), wxYES_NO | wxCANCEL | wxICON_WARNING); })) {
    case wxID_YES:
      return Answer::kYes;
    case wxID_NO:
      return Answer::kNo;
    default:
      return Answer::kCancel;
  }
}

void EmulatorFrame::TraceOutput(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

// ---- Reload and exit ----

void EmulatorFrame::OnIpcTimer(wxTimerEvent&) {
  if (ipc_) ipc_->Poll(0);
  RunPendingReload();
}

void EmulatorFrame::OnReload(const std::string& path) {
  if (modalDepth_ > 0) {
    // Not inside the box's code: the file waits for its end, and a later one takes its place.
    if (!waitingReload_.empty() && waitingReload_ != path) platform::DeleteHandoverFile(waitingReload_);
    waitingReload_ = path;
    return;
  }
  ConfigFile::ReloadSteps steps;
  steps.offerSave = [] { return OfferToSaveConfiguration(); };
  steps.setPath = [this](const std::string& p, bool temporary) {
    if (worker_) worker_->ForgetLearnTarget();
    services_->SetConfigPath(p, temporary);
  };
  steps.raiseWindow = [this] {
    if (IsIconized()) Iconize(false);
    Raise();
  };
  steps.reload = [this] {
    reloadPending_ = true;
    RunPendingReload();
  };
  steps.trace = [this](const std::string& text) { TraceOutput("reload: " + text); };
  config_.Reload(path, steps);
}

void EmulatorFrame::RunPendingReload() {
  if (!reloadPending_ || closing_) return;
  // While the firmware's start-up screens are up the load waits for their end (the poll timer
  // comes back); a later file meanwhile simply takes the earlier one's place.
  if (FirmwareReloadMustWait()) return;
  reloadPending_ = false;
  ReloadFirmwareConfiguration();
}

void EmulatorFrame::RequestClose() {
  if (popupMenu_) {
    // A menu asks nothing: it goes at once, and the close (with its save question) follows the end
    // of the menu's loop (RunWaitingRequests).
    closeRequested_ = true;
    DismissPopupMenu();
    return;
  }
  if (modalDepth_ > 0) {
    if (!closeRequested_) TraceOutput(kCloseWaitsTrace);
    closeRequested_ = true;
    return;
  }
  if (!closing_) Close();
}

void EmulatorFrame::RunWaitingRequests() {
  // A box that came up since waits in its turn; its end comes back here.
  if (modalDepth_ > 0 || closing_) return;
  if (closeRequested_) {
    closeRequested_ = false;
    Close();
    if (closing_ || modalDepth_ > 0) return;
  }
  if (!waitingReload_.empty()) {
    const std::string path = std::move(waitingReload_);
    waitingReload_.clear();
    OnReload(path);
  }
}

void EmulatorFrame::OnClose(wxCloseEvent& event) {
  if (closing_) return;
  // A menu that is up goes first (a close the window manager sent while it was open), then a
  // press held on the window: the firmware hears its end before the questions, and the window that
  // goes holds no capture.
  DismissPopupMenu();
  EndHeldPointer();
  // The save question comes first: a save that fails and is answered Cancel keeps the program.
  if (event.CanVeto() && !OfferToSaveConfiguration()) {
    event.Veto();
    return;
  }
  closing_ = true;
  // Requests that waited for the question end with the window; a file handed over meanwhile goes.
  closeRequested_ = false;
  if (!waitingReload_.empty()) platform::DeleteHandoverFile(waitingReload_);
  waitingReload_.clear();
  ipcTimer_.Stop();
  clockTimer_.Stop();
  ipc_.reset();
  if (worker_) worker_->ForgetLearnTarget();
  // The firmware's exit: the save question for the user's own, changed file; the System goes.
  services_->Exit();
  if (options_.writeShape) {
    options_.writeShape(shapeIndex_ == 0);
  } else if (options_.store) {
    WriteTransparent(*options_.store, options_.settingsKey, shapeIndex_ == 0);
  }
  config_.Finish();
  if (worker_) workerAbandoned_ = !worker_->Stop(kWorkerGiveUpWait);
  if (workerAbandoned_) g_workerAbandoned = true;
  StopSlotTimers();
  if (hardKeys_) {
    hardKeys_->Destroy();
    hardKeys_ = nullptr;
  }
  Destroy();
}

}  // namespace kestro::emushell
