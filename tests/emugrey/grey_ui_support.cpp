#include "emugrey/grey_ui_support.h"

#include <stdexcept>

#include "kestro/common/bytes.h"
#include "kestro/common/crc16.h"
#include "kestro/firmware/text_string.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::test {

using namespace kestro::firmware;

// A null device is logged with an empty name, as "Menu1 Add " with its trailing space.
void GreyRecordingMenu::AddDevice(CRtDevice* device) {
  CStandInMenu::AddDevice(device);
  m_log.push_back(m_name + " Add " + TextOf(device ? device->GetName() : nullptr));
}

void GreyRecordingMenu::Open() {
  CStandInMenu::Open();
  m_log.push_back(m_name + " Open");
}

void GreyRecordingMenu::Close() {
  CStandInMenu::Close();
  m_log.push_back(m_name + " Close");
}

void GreyRecordingMenu::ShowList() {
  CStandInMenu::ShowList();
  m_log.push_back(m_name + " ShowList");
}

void GreyRecordingModeMenu::ShowList(int section) {
  open = true;
  m_log.push_back("ModeMenu ShowList " + std::to_string(section));
}

// A null text is logged as "(mode)", which keeps it apart from an empty text, logged as ''.
void GreyRecordingModeMenu::DrawIndicator(const CTextString* text) {
  m_log.push_back("Indicator '" + (text ? TextOf(text) : std::string("(mode)")) + "'");
}

IMenuScreen* GreyRecordingParts::CreateMenuScreen(CGreyUserInterface&, CWidget*, int section, bool picker) {
  return new GreyRecordingMenu((picker ? "Picker" : "Menu") + std::to_string(section), m_log);
}

IGreyModeMenu* GreyRecordingParts::CreateModeMenu(CGreyUserInterface&, CWidget*) {
  modeMenu = new GreyRecordingModeMenu(m_log);
  return modeMenu;
}

ISetupScreen* GreyRecordingParts::CreateSetupScreen(CGreyUserInterface&, CWidget*) {
  return new GreyRecordingSetup(m_log);
}

// A refused wizard leaves no log line, so withWizard must be set before the controller asks for
// one.
IGreyWizard* GreyRecordingParts::CreateWizard(CGreyUserInterface&, CWidget*) {
  if (!withWizard) return nullptr;
  m_log.push_back("CreateWizard");
  wizard = new GreyRecordingWizard(m_log);
  return wizard;
}

GreyUiRun::GreyUiRun(TestHost::Options options) : run(std::move(options)) { SetFirmwareScreens(&screens); }

void GreyUiRun::Start(const std::string& fixture) { Start(run.FixtureBytes(fixture)); }

// Configuration and settings must be stored before the System starts.
void GreyUiRun::Start(const std::vector<uint8_t>& bytes) {
  run.WriteConfig(bytes);
  run.StoreSettings(SettingsBlock(240, 240));
  run.Start();
  run.FinishSplash();
}

CGreyUserInterface& GreyUiRun::Ui() {
  auto* ui = dynamic_cast<CGreyUserInterface*>(run.System().GetController());
  if (!ui) throw std::runtime_error("no grey controller");
  return *ui;
}

// Matches whole lines only: "Menu1" does not find "Menu1 Open".
bool GreyUiRun::Logged(const std::string& line) const {
  for (const std::string& entry : log) {
    if (entry == line) return true;
  }
  return false;
}

// With a mark of 5 and 7 lines this gives the last 2; a mark at or past the end gives none.
Log GreyUiRun::LogFrom(size_t mark) const {
  if (mark >= log.size()) return {};
  return Log(log.begin() + static_cast<std::ptrdiff_t>(mark), log.end());
}

size_t GreyUiRun::ScreenDraws() const {
  size_t count = 0;
  for (const DrawRecord& record : run.host.DrawLog()) count += record.onScreen ? 1 : 0;
  return count;
}

std::vector<uint8_t> GreyRichWithSystemFlags(const FirmwareRun& run, uint32_t flags) {
  std::vector<uint8_t> bytes = run.FixtureBytes("rich_60001.kvf");
  WriteBE32(&bytes[64], flags);
  const uint32_t size = ReadBE32(&bytes[40]);
  // The checksum covers the bytes before offset size and is stored right there, so it must be made
  // after the flags are written.
  WriteBE16(&bytes[size], Crc16(bytes.data(), size));
  return bytes;
}

std::vector<uint8_t> GreySettingsWithModeMenuOff() {
  std::vector<uint8_t> block = SettingsBlock(240, 240);
  block.at(37) = 0;
  WriteLE32(&block[0], ReadLE32(&block[0]) - 1);
  return block;
}

// Null, missing narrow text and empty text all give "", so a test that must tell them apart has to
// check the pointer itself.
std::string TextOf(const CTextString* text) {
  if (!text || !text->GetNarrowText()) return std::string();
  return std::string(text->GetNarrowText(), static_cast<size_t>(text->GetLength()));
}

}  // namespace kestro::test
