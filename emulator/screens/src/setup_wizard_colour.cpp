// The colour controller as the setup wizard's host.

#include "kestro/screens/menu_screen.h"
#include "kestro/screens/setup_wizard.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
constexpr int kDeviceSection = 1;
}  // namespace

CWidget* CColourWizardHost::GetRoot() { return m_ui.GetRoot(); }
CEventHandler* CColourWizardHost::EventTarget() { return &m_ui; }
int CColourWizardHost::GetMode() { return m_ui.GetMode(); }
void CColourWizardHost::SetMode(int mode) { m_ui.SetMode(mode); }
IModeMenu* CColourWizardHost::GetModeMenu() { return m_ui.GetModeMenu(); }
int CColourWizardHost::GetSection() { return m_ui.GetSection(); }
CRtDevice* CColourWizardHost::GetCurrentDevice(int section) { return m_ui.GetCurrentDevice(section); }
IMenuScreen* CColourWizardHost::GetMenuScreen(int section) { return m_ui.GetMenuScreen(section); }
IMenuScreen* CColourWizardHost::CreateComponentMenu() {
  return new CMenuScreen(m_ui, m_ui.GetRoot(), kDeviceSection, true, true, 7);
}
CKVFStore* CColourWizardHost::GetStore() { return m_ui.GetStore(); }
bool CColourWizardHost::IsBatteryLow() { return m_ui.IsBatteryLow(); }
bool CColourWizardHost::IsLowMemory() { return m_ui.IsLowMemory(); }
IRuntimeCodeDatabase* CColourWizardHost::GetCodeDatabase() { return m_ui.GetCodeDatabase(); }
void CColourWizardHost::DeleteCodeDatabase() { m_ui.DeleteCodeDatabase(); }
CRtDevice* CColourWizardHost::GetWizardDevice() { return m_ui.GetWizardDevice(); }
void CColourWizardHost::SetWizardDevice(CRtDevice* device) { m_ui.SetWizardDevice(device); }
void CColourWizardHost::SetWizardActive(bool on) { m_ui.SetWizardActive(on); }
void CColourWizardHost::SetWizardDeviceMenuOpen(bool open) { m_ui.SetWizardDeviceMenuOpen(open); }
void CColourWizardHost::SetBrandSearchOpen(bool open) { m_ui.SetBrandSearchOpen(open); }
uint32_t CColourWizardHost::GetLastOwnButton() { return m_ui.GetLastOwnButton(); }
void CColourWizardHost::SetLastOwnButton(uint32_t id) { m_ui.SetLastOwnButton(id); }
bool CColourWizardHost::IsBoxOpen() { return m_ui.IsBoxOpen(); }

void CColourWizardHost::OpenWizardBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                                      const int16_t* positions, bool menuLayout, int16_t height, int16_t secondY,
                                      int16_t cancelY) {
  if (menuLayout) m_ui.SetBoxMark(CUserInterface::kBoxWizardMenu, true);
  m_ui.OpenMessageBox(font, lineCount, lineHeight, lines, positions, nullptr, nullptr, &m_ui, 0, height, secondY,
                      cancelY);
  if (menuLayout) m_ui.SetBoxMark(CUserInterface::kBoxWizardMenu, false);
}

void CColourWizardHost::CloseMessageBox(uint8_t answer) { m_ui.CloseMessageBox(answer); }
void CColourWizardHost::FreeBoxWidgets(int texts, int buttons) { m_ui.FreeBoxWidgets(texts, buttons); }
CFrameWidget* CColourWizardHost::GetBoxLine(int index) { return m_ui.GetBoxLine(index); }
void CColourWizardHost::ShowPanel(CRtDevice* device, uint32_t panel, bool force) {
  m_ui.Features().ShowPanel(device, panel, force, false);
}
void CColourWizardHost::RebuildDevicePanels(CRtDevice* device) { m_ui.RebuildDevicePanels(device); }
void CColourWizardHost::ShowClock(bool show) { m_ui.ShowClock(show); }
void CColourWizardHost::ShowBatteryIcon(bool show) { m_ui.ShowBatteryIcon(show); }
void CColourWizardHost::AnimateIRIcon(int start) { m_ui.AnimateIRIcon(start); }
void CColourWizardHost::SaveWizardKeyLabels() { m_ui.Features().ParkSoftKeyLabels(); }
void CColourWizardHost::HidePagingLabels() { m_ui.Features().HidePagingLabels(); }
void CColourWizardHost::ClearKeyLabel(int key) { m_ui.SetKeyLabel(key, nullptr, nullptr, nullptr, 0); }
void CColourWizardHost::CreateStatusFrame() { m_ui.CreateStatusFrame(); }
void CColourWizardHost::DeleteStatusFrame() { m_ui.DeleteStatusFrame(); }
CFrameWidget* CColourWizardHost::GetStatusFrame() { return m_ui.GetStatusFrame(); }
CTimer* CColourWizardHost::GetSearchTimer() { return m_ui.GetSearchTimer(); }
void CColourWizardHost::SetSearchTimer(CTimer* timer) { m_ui.SetSearchTimer(timer); }

}  // namespace kestro::firmware
