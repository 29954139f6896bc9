#include "screens/controller_support.h"

#include <filesystem>
#include <stdexcept>

#include "firmware/support/png_writer.h"
#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::test {

using namespace kestro::firmware;

// The length comes from GetLength and not from a terminating zero. A null text and an empty one
// both give "", so callers that must tell them apart test the pointer first and log "-".
std::string TextOf(const CTextString* text) {
  if (!text || !text->GetNarrowText()) return std::string();
  return std::string(text->GetNarrowText(), static_cast<size_t>(text->GetLength()));
}

// --- Recording features ---

void RecordingFeatures::ShowPanel(CRtDevice* device, uint32_t panel, bool force, bool deviceActions) {
  std::string line = "ShowPanel " + (device ? TextOf(device->GetName()) : std::string("-"));
  if (force) line += " force";
  if (deviceActions) line += " actions";
  m_log.push_back(line);
  // Logged before it is passed on, so entries caused by the base class follow this one. The
  // panel's number is not logged.
  CStandInFeatures::ShowPanel(device, panel, force, deviceActions);
}

void RecordingFeatures::StepPanel(bool next, bool held) {
  m_log.push_back(std::string("StepPanel ") + (next ? "next" : "previous") + (held ? " held" : ""));
}

void RecordingFeatures::OnPress(CStateButton* button, int key, bool pressed, CFrameWidget* frame) {
  std::string line = "OnPress";
  if (button) line += " button";
  if (frame) line += " frame";
  // The key number appears only when there is neither button nor frame: key 3 pressed gives
  // "OnPress key 3 1", a button released in a frame "OnPress button frame 0".
  if (!button && !frame) line += " key " + std::to_string(key);
  line += pressed ? " 1" : " 0";
  m_log.push_back(line);
}

void RecordingFeatures::StopPlaying(bool allowJump) {
  m_log.push_back(allowJump ? "StopPlaying jump" : "StopPlaying");
  CStandInFeatures::StopPlaying(allowJump);
}

void RecordingFeatures::StartDeviceSetup(CRtDevice* device) {
  m_log.push_back("StartDeviceSetup " + (device ? TextOf(device->GetName()) : std::string("-")));
}

// --- Recording menus ---

void RecordingMenu::Note(const std::string& what) { m_log.push_back("Menu" + std::to_string(m_section) + " " + what); }

void RecordingMenu::Open() {
  Note("Open");
  CStandInMenu::Open();
}

void RecordingMenu::Close() {
  Note("Close");
  CStandInMenu::Close();
}

void RecordingMenu::ShowList() {
  Note("ShowList");
  CStandInMenu::ShowList();
}

bool RecordingMenu::TakeKey(CFirmwareEvent* event) {
  // The cast is unchecked, so only key events may be passed in. The answer is true for every key,
  // and the base class is not asked.
  auto* key = static_cast<CKeyEvent*>(event);
  Note("TakeKey " + std::to_string(key->GetCode()));
  return true;
}

void RecordingMenu::Touch() { Note("Touch"); }

void RecordingModeMenu::DrawIndicator(const CTextString* text) {
  m_log.push_back("Indicator " + (text ? TextOf(text) : std::string("-")));
}

void RecordingModeMenu::ShowList(int section) {
  m_log.push_back("ModeList " + std::to_string(section));
  CStandInModeMenu::ShowList(section);
}

IMenuScreen* RecordingParts::CreateMenuScreen(CUserInterface&, CWidget*, int section, bool) {
  auto* menu = new RecordingMenu(section, m_log);
  // Sections outside 0 to 2 still get a menu that logs, but it cannot be reached through menus.
  // The array only refers to the menus; nothing here deletes them.
  if (section >= 0 && section < 3) menus[section] = menu;
  return menu;
}

IModeMenu* RecordingParts::CreateModeMenu(CUserInterface&, CWidget*) { return new RecordingModeMenu(m_log); }

CWidget* RecordingParts::CreateChannelScreen(CUserInterface&, CWidget* root) {
  m_log.push_back("CreateChannelScreen");
  // The frame starts below the top bar at y 77 and is 219 high, so its last row is 77 + 219 - 1 =
  // 295.
  return new CFrameWidget(root, 0, 77, 240, 219);
}

IControllerFeatures* RecordingParts::CreateFeatures(CUserInterface& ui) {
  features = new RecordingFeatures(ui, m_log);
  return features;
}

// --- The run ---

ControllerRun::ControllerRun(uint32_t memoryKb) : run(TestHost::Options(), memoryKb) { SetFirmwareScreens(&screens); }

void ControllerRun::Start(const std::string& fixture) { Start(run.FixtureBytes(fixture)); }

void ControllerRun::Start(const std::vector<uint8_t>& bytes) {
  // The configuration and the settings have to be stored before run.Start, since the start-up
  // works from them.
  run.WriteConfig(bytes);
  // Valid settings: no calibration at start, long time-outs.
  run.StoreSettings(SettingsBlock(240, 240));
  run.Start();
  run.FinishSplash();
}

CUserInterface& ControllerRun::Ui() {
  // Looked up afresh on each call. With no controller, or one of another type, this throws, so a
  // test fails with a message instead of using a null pointer.
  auto* ui = dynamic_cast<CUserInterface*>(run.System().GetController());
  if (!ui) throw std::runtime_error("no controller");
  return *ui;
}

CStandInNavigation& ControllerRun::Navigation() {
  auto* nav = dynamic_cast<CStandInNavigation*>(Ui().GetNavigation());
  if (!nav) throw std::runtime_error("no navigation screen");
  return *nav;
}

bool ControllerRun::Logged(const std::string& line) const {
  for (const std::string& entry : log) {
    // Only whole lines match: "ShowPanel TV" is not found when the log holds "ShowPanel TV force".
    // The search covers the log from its beginning, start-up included; use Mark and LogFrom to
    // narrow it.
    if (entry == line) return true;
  }
  return false;
}

Log ControllerRun::LogFrom(size_t mark) const {
  // A mark past the end is possible if the log was cleared after Mark; without this test the
  // iterator below would be out of range.
  if (mark >= log.size()) return {};
  return Log(log.begin() + static_cast<std::ptrdiff_t>(mark), log.end());
}

bool ControllerRun::Send(CFirmwareEvent* event) { return CFirmwareEvent::Send(event, &Ui()); }

void ControllerRun::Centre(const CWidget* widget, int16_t* x, int16_t* y) {
  *x = static_cast<int16_t>((widget->GetLeft() + widget->GetRight()) / 2);
  *y = static_cast<int16_t>((widget->GetTop() + widget->GetBottom()) / 2);
}

void ControllerRun::TapWidget(const CWidget* widget) {
  int16_t x = 0;
  int16_t y = 0;
  Centre(widget, &x, &y);
  // The tap is given to the host as a screen position and not to the widget, so the widget must be
  // on the screen at that point.
  run.host.Tap(x, y);
}

std::vector<uint8_t> RichWithSystemFlags(const FirmwareRun& run, uint32_t flags) {
  std::vector<uint8_t> bytes = run.FixtureBytes("rich_60301.kvf");
  WriteBE32(&bytes[64], flags);
  // The word at 40 is the number of bytes the checksum covers, and the checksum is stored right
  // behind them, at that offset. The flags at 64 must be written first, because they are part of
  // the sum.
  const uint32_t size = ReadBE32(&bytes[40]);
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

bool ScreenShowsImage(const char* name, int x, int y) {
  CBitmap image(name);
  const EmuBitmap* picture = image.GetHandle();
  const CBitmap* screen = GetScreenBitmap();
  // A missing picture or screen counts as not shown.
  if (!picture || !screen || !screen->GetHandle()) return false;
  const EmuBitmap& lcd = *screen->GetHandle();
  for (int row = 0; row < picture->Height(); ++row) {
    for (int column = 0; column < picture->Width(); ++column) {
      // Each pixel must be equal, with no allowance for transparency. The position is not checked
      // against the screen's edges, so the caller must keep the image inside them.
      if (lcd.Pixel(x + column, y + row) != picture->Pixel(column, row)) return false;
    }
  }
  return true;
}

std::string SaveScreen(TestHost& host, const std::string& name) {
  const std::string folder = std::string(KESTRO_BINARY_DIR) + "/tests/screens/pictures";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/" + name + ".png";
  // A failed write gives an empty path and no test failure; callers that depend on the picture
  // must check the result.
  if (!host.FrameBuffer() || !WritePng(*host.FrameBuffer(), path, 2)) return std::string();
  return path;
}

}  // namespace kestro::test
