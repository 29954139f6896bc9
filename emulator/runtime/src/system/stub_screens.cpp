// The stand-in for the user-interface side (see stub_screens.h).

#include "kestro/runtime/stub_screens.h"

#include <cstdio>
#include <cstring>

#include "kestro/firmware/device_font.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/item_list.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/widgets/frame_widget.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/settings_block.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

namespace {

// Records the system's calls as lines of text and draws just enough to see them: a title bar, a
// list of devices, a message box and a plain game screen. CStubScreens keeps the log and creates
// the controller, the stroke tracker and the games; the controller writes to that log through its
// owner. A box button sends its pen event to the controller, which closes the box and passes the
// answer to the handler that came with it. FirmwareScreens returns an installed replacement, or
// else a shared CStubScreens.
constexpr uint8_t kWhite = WidgetColours::kWhite;
constexpr uint8_t kBlack = WidgetColours::kBlack;
constexpr uint8_t kGrey = WidgetColours::kLightGrey;
constexpr uint8_t kDarkGrey = WidgetColours::kDarkGrey;
constexpr int16_t kTopBar = 77;
// Rows are 21 apart from y 6 and 20 high, so the tenth ends at 6 + 189 + 20 = 215, inside the
// 219-high panel area.
constexpr int kMaxDeviceRows = 10;
// Button ids of the box; the answer is the id less 4.
constexpr uint32_t kCancelId = 4;
constexpr uint32_t kAnswerId = 5;

// For the log only: wide characters keep just their low byte, so 0x0141 comes out as 0x41. Null
// gives an empty string.
std::string TextOf(const CTextString* text) {
  if (!text) return std::string();
  if (text->IsWide()) {
    std::string out;
    for (int i = 0; i < text->GetLength(); ++i) out += static_cast<char>(text->GetWideText()[i] & 0xFF);
    return out;
  }
  return std::string(text->GetNarrowText(), static_cast<size_t>(text->GetLength()));
}

// Null while there is no System.
CDeviceFont* SystemFont(int index) {
  CSystem* system = CSystem::Get();
  return system ? system->GetFont(index) : nullptr;
}

// A white full-screen frame that hard key 6 closes (through the System, which deletes it).
class StubGame : public CFrameWidget {
 public:
  StubGame(CWidget* root, int game)
      : CFrameWidget(root, 0, 0, GetScreenWidth(), GetScreenHeight()),
        m_text(game == kBlocksGame ? "Blocks" : "Cascade") {
    SetColors(kWhite, kWhite, kWhite, kBlack);
    SetFont(SystemFont(1));
    // The frame keeps a pointer to the text, so the text is a member and lives as long as the
    // game.
    SetText(&m_text, kAlignCentre, 0);
    Show(true);
  }
  // Every key event is consumed, but only the press of key 6 closes the game; its release does
  // nothing.
  bool HandleEvent(CFirmwareEvent* event) override {
    if (event->GetKind() == BuildTraits::kKindKey) {
      auto* key = static_cast<CKeyEvent*>(event);
      if (key->IsPressed() && key->GetCode() == 6) {
        // Ends the game: this object is deleted inside the call.
        if (CSystem* system = CSystem::Get()) system->CloseOverlay();
      }
      return true;
    }
    return CFrameWidget::HandleEvent(event);
  }

 private:
  CTextString m_text;
};

class StubTracker : public IStrokeTracker {
 public:
  // While on, this object is the System's soft key receiver, although its HandleEvent declines
  // every event. Turning it off clears the receiver.
  void Enable(bool on) override {
    CSystem* system = CSystem::Get();
    if (system) system->SetSoftKeyReceiver(on ? this : nullptr);
    m_on = on;
  }
  bool HandleEvent(CFirmwareEvent*) override { return false; }

 private:
  bool m_on = false;
};

}  // namespace

// --- Controller ---

CStubUserInterface::CStubUserInterface(CStubScreens* owner, CWidget* root, CKVFStore* store)
    : m_owner(owner), m_root(root), m_store(store) {
  Log("CUserInterface");
}

CStubUserInterface::~CStubUserInterface() {
  Log("~CUserInterface");
  // Only clears the owner's pointer if it still refers to this controller, so a newer one stays
  // registered.
  if (m_owner && m_owner->controller == this) m_owner->controller = nullptr;
  delete m_box;
  delete m_cancelText;
  // The text object is fetched through the frame, so it has to go first. Its characters are held
  // in m_names and freed separately below.
  for (CFrameWidget* f : m_deviceFrames) {
    delete f->GetText();
    delete f;
  }
  for (char* chars : m_names) delete[] chars;
  delete m_panelArea;
  delete m_titleBar;
  // Freed after the title bar, which points to it.
  delete m_title;
}

// Without an owner the line is dropped.
void CStubUserInterface::Log(const std::string& line) {
  if (m_owner) m_owner->Record(line);
}

// Returns true for the kinds it knows, even when a pen event leads to nothing, and false for the
// rest.
bool CStubUserInterface::HandleEvent(CFirmwareEvent* event) {
  char line[64];
  switch (event->GetKind()) {
    case BuildTraits::kKindKey: {
      auto* key = static_cast<CKeyEvent*>(event);
      std::snprintf(line, sizeof line, "Key %d %d", key->GetCode(), key->GetState());
      Log(line);
      return true;
    }
    case BuildTraits::kKindWidgetPen: {
      auto* pen = static_cast<CWidgetPenEvent*>(event);
      // A box button answers when the pen leaves it.
      if (m_box && pen->GetSender() && !pen->IsDown()) {
        // Ids other than the two buttons' are ignored. The sender is not used again once the box
        // starts to close.
        uint32_t id = pen->GetSender()->GetId();
        if (id == kCancelId || id == kAnswerId) CloseMessageBox(static_cast<uint8_t>(id - 4));
      }
      return true;
    }
    case BuildTraits::kKindLearnResult:
      std::snprintf(line, sizeof line, "LearnResult %d", static_cast<CLearnResultEvent*>(event)->GetSuccess());
      Log(line);
      return true;
    case BuildTraits::kKindAlarm:
      Log("Alarm");
      return true;
    case BuildTraits::kKindAlarmWake:
      Log("AlarmWake");
      return true;
    case BuildTraits::kKindLowMemory:
      Log("LowMemory");
      return true;
    default:
      return false;
  }
}

// Logs keys under a different word from the controller's own handler, so the log shows which of
// the two received them.
bool CStubUserInterface::Navigation::HandleEvent(CFirmwareEvent* event) {
  if (event->GetKind() != BuildTraits::kKindKey) return false;
  auto* key = static_cast<CKeyEvent*>(event);
  char line[64];
  std::snprintf(line, sizeof line, "NavigationKey %d %d", key->GetCode(), key->GetState());
  m_ui->Log(line);
  return true;
}

void CStubUserInterface::CreateScreens() {
  Log("CreateScreens");
  // A second call is logged but builds nothing.
  if (m_titleBar) return;
  // Without a store, or without narrow header text, a fixed title is used.
  const char* name = m_store ? m_store->GetHeaderText().GetNarrowText() : nullptr;
  m_title = new CTextString(name ? name : "Kestro");
  m_titleBar = new CFrameWidget(m_root, 0, 0, GetScreenWidth(), kTopBar);
  m_titleBar->SetColors(kDarkGrey, kGrey, kBlack, kWhite);
  m_titleBar->SetFont(SystemFont(1));
  m_titleBar->SetText(m_title, kAlignCentre, 0);
  m_titleBar->Show(true);
  // Begins right below the bar and covers y 77 to 295. It must exist before AddDevice can add
  // rows.
  m_panelArea = new CFrameWidget(m_root, 0, kTopBar, GetScreenWidth(), static_cast<int16_t>(219));
  m_panelArea->SetColors(kWhite, kWhite, kWhite, kBlack);
  m_panelArea->SetOwner(this);
  m_panelArea->Show(true);
}

void CStubUserInterface::CreateSetupScreen() { Log("CreateSetupScreen"); }

// A null device is logged as "-".
void CStubUserInterface::SetLastShown(CRtDevice* device, uint32_t panel) {
  char line[32];
  std::snprintf(line, sizeof line, " %u", panel);
  Log("SetLastShown " + (device ? TextOf(device->GetName()) : std::string("-")) + line);
}

void CStubUserInterface::AddDevice(CRtDevice* device) {
  std::string name = device ? TextOf(device->GetName()) : std::string();
  Log("AddDevice " + name);
  // Tested after logging, so a device beyond the tenth, or one added before CreateScreens, still
  // appears in the log.
  if (!m_panelArea || static_cast<int>(m_deviceFrames.size()) >= kMaxDeviceRows) return;
  auto* text = new CTextString();
  // The frame's text must outlive the device object's name, so it gets its own characters.
  char* chars = new char[name.size() + 1];
  // The extra byte copies the terminating zero.
  std::memcpy(chars, name.c_str(), name.size() + 1);
  *text = CTextString(chars);
  // Gives 6, 27, 48 and so on, from the number of rows already present.
  int16_t y = static_cast<int16_t>(6 + 21 * m_deviceFrames.size());
  auto* frame = new CFrameWidget(m_panelArea, 6, y, 228, 20);
  frame->SetColors(kWhite, kWhite, kWhite, kBlack);
  frame->SetFont(SystemFont(1));
  frame->SetText(text, kAlignLeft, 4);
  frame->SetOwner(this);
  frame->Show(true);
  m_deviceFrames.push_back(frame);
  // Remembered here because deleting the text object alone does not free them; the destructor
  // does.
  m_names.push_back(chars);
}

// Every call is logged with its texts and positions, but only one box can be open: a call made
// meanwhile shows nothing and its handler gets no answer.
void CStubUserInterface::ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                                        const int16_t* positions, CTextString* buttonText, CEventHandler* handler,
                                        int16_t top, int16_t height, int16_t buttonY, int16_t cancelY) {
  std::string line = "ShowMessageBox";
  for (int i = 0; i < lineCount; ++i) line += " [" + TextOf(lines ? lines[i] : nullptr) + "]";
  char geometry[64];
  std::snprintf(geometry, sizeof geometry, " %d %d %d %d", top, height, buttonY, cancelY);
  Log(line + " (" + TextOf(buttonText) + ")" + geometry);
  if (m_box) return;
  m_boxHandler = handler;
  // The top is counted from below the title bar, so 10 means y 87 on the screen.
  m_box = new CFrameWidget(m_root, 0, static_cast<int16_t>(kTopBar + top), GetScreenWidth(), height);
  m_box->SetColors(kWhite, kWhite, kWhite, kBlack);
  // At most 20 lines get a frame; the log above has them all.
  for (int i = 0; i < lineCount && i < 20; ++i) {
    auto* frame = new CFrameWidget(m_box, 0, positions[i], GetScreenWidth(), lineHeight);
    frame->SetColors(kWhite, kWhite, kWhite, kBlack);
    frame->SetFont(font);
    // The frame points to the caller's text object, which therefore has to outlive the box. The
    // same holds for the button text.
    frame->SetText(lines[i], kAlignCentre, 0);
    frame->Show(true);
  }
  // Owned by the controller, unlike the other texts, and freed when the box closes.
  m_cancelText = new CTextString("Cancel");
  auto* cancel = new CFrameWidget(m_box, 68, cancelY, 105, 38);
  cancel->SetColors(kGrey, kWhite, kBlack, kBlack);
  cancel->SetFont(SystemFont(3));
  cancel->SetText(m_cancelText, kAlignCentre, 0);
  // The id is how HandleEvent recognises the button: 4 answers 0, and 5 answers 1.
  cancel->SetId(kCancelId);
  cancel->SetOwner(this);
  cancel->SetEnabled(true);
  cancel->Show(true);
  // Without a button text the box has only Cancel, so 0 is the only answer a button can give.
  if (buttonText) {
    auto* button = new CFrameWidget(m_box, 6, buttonY, 228, 38);
    button->SetColors(kGrey, kWhite, kBlack, kBlack);
    button->SetFont(SystemFont(3));
    button->SetText(buttonText, kAlignCentre, 0);
    button->SetId(kAnswerId);
    button->SetOwner(this);
    button->SetEnabled(true);
    button->Show(true);
  }
  m_box->Show(true);
}

// Does nothing, and logs nothing, when no box is open.
void CStubUserInterface::CloseMessageBox(uint8_t answer) {
  if (!m_box) return;
  char line[32];
  std::snprintf(line, sizeof line, "CloseMessageBox %d", answer);
  Log(line);
  // The box goes first: the handler may open the next one.
  CFrameWidget* box = m_box;
  CEventHandler* handler = m_boxHandler;
  // Cleared before the handler runs; otherwise ShowMessageBox, called from inside it, would take
  // the old box as still open and return.
  m_box = nullptr;
  m_boxHandler = nullptr;
  delete box;
  // Follows the box, because the Cancel frame shows this text.
  delete m_cancelText;
  m_cancelText = nullptr;
  if (handler) CFirmwareEvent::Send(new CAnswerEvent(answer), handler);
}

// Compares with the last log line only: 80 twice in a row gives one line, but 80 is logged again
// once something else has been recorded in between.
void CStubUserInterface::SetBatteryLevel(int percent) {
  char line[32];
  std::snprintf(line, sizeof line, "SetBatteryLevel %d", percent);
  // The battery timer reports every second; only changes are logged.
  if (m_owner && (m_owner->log.empty() || m_owner->log.back() != line)) Log(line);
}

void CStubUserInterface::ResetToUseMode() {
  Log("ResetToUseMode");
  m_mode = 0;
}

void CStubUserInterface::UpdateClock() { Log("UpdateClock"); }
void CStubUserInterface::UpdatePageButtons() { Log("UpdatePageButtons"); }

void CStubUserInterface::ShowSoftKeyPressed(int key, bool pressed) {
  char line[48];
  std::snprintf(line, sizeof line, "ShowSoftKeyPressed %d %d", key, pressed ? 1 : 0);
  Log(line);
}

void CStubUserInterface::RedrawModeIndicator() { Log("RedrawModeIndicator"); }

// --- Factory ---

IUserInterface* CStubScreens::CreateUserInterface(CWidget* root, CKVFStore* store) {
  // Remembers the latest controller without owning it; the controller's destructor resets the
  // pointer.
  controller = new CStubUserInterface(this, root, store);
  return controller;
}

IStrokeTracker* CStubScreens::CreateStrokeTracker() { return new StubTracker(); }

// Any value other than kBlocksGame makes the Cascade screen. No pointer to the game is kept here.
CWidget* CStubScreens::CreateGame(int game, CWidget* root) {
  Record(game == kBlocksGame ? "CreateGame Blocks" : "CreateGame Cascade");
  return new StubGame(root, game);
}

// The result only tells whether the stored block was valid; after false the defaults are already
// in force.
bool CStubScreens::LoadSettings() {
  bool valid = FirmwareSettings().Load();
  Record(valid ? "LoadSettings valid" : "LoadSettings invalid");
  return valid;
}

bool CStubScreens::SaveSettings() {
  CSystem* system = CSystem::Get();
  IUserInterface* ui = system ? system->GetController() : nullptr;
  // Battery level is only asked when there is a System with a controller; without one, saveAllowed
  // alone decides.
  if (!saveAllowed || (ui && ui->IsBatteryLow())) {
    Record("SaveSettings refused");
    return false;
  }
  // Logged before the write, so this line does not show that it succeeded; the return value does.
  Record("SaveSettings");
  return FirmwareSettings().Store();
}

// --- Installation ---

namespace {
// Not owned: whoever installs the screens keeps them alive while they are in use.
IFirmwareScreens* g_screens = nullptr;
}

// Null goes back to the built-in stub.
void SetFirmwareScreens(IFirmwareScreens* screens) { g_screens = screens; }

// The stub is built on the first call, even if other screens are installed, and keeps its state
// while they are.
IFirmwareScreens& FirmwareScreens() {
  static CStubScreens stub(false);
  return g_screens ? *g_screens : stub;
}

}  // namespace kestro::firmware
