// The grey build's setup wizard: the wizard over the grey controller.

#include "kestro/emugrey/grey_setup_wizard.h"

#include <utility>

#include "kestro/emugrey/grey_user_interface.h"

namespace kestro::firmware {

namespace {
constexpr int kDeviceSection = 1;

// The host is made before the wizard that keeps a reference to it.
struct HostHolder {
  CGreyWizardHost host;
};

class COwnedGreyWizard final : private HostHolder, public CGreySetupWizard {
 public:
  COwnedGreyWizard(CGreyUserInterface& ui, IGreyControllerParts& parts, std::string dataFolder)
      : HostHolder{CGreyWizardHost(ui, parts)}, CGreySetupWizard(host, std::move(dataFolder)) {
    host.SetWizard(this);
  }
};
}  // namespace

// --- The wizard ---

CGreySetupWizard::CGreySetupWizard(IWizardHost& host, std::string dataFolder) : m_wizard(host, std::move(dataFolder)) {
  m_database.reset(m_wizard.CreateCodeDatabase());
}

CGreySetupWizard::~CGreySetupWizard() = default;

bool CGreySetupWizard::CanSendKey(uint8_t key) { return m_wizard.CanSendKey(m_database.get(), key); }

void CGreySetupWizard::ShowBrandDeviceMenu() {
  // BRAND again after the wizard left it: a new code database.
  if (!m_database) m_database.reset(m_wizard.CreateCodeDatabase());
  m_left = false;
  m_wizard.ShowBrandDeviceMenu();
}

void CGreySetupWizard::LeaveBrandMode() {
  if (m_left) return;
  m_wizard.LeaveBrandMode();
}

void CGreySetupWizard::DropCodeDatabase() {
  m_database.reset();
  m_left = true;
}

// --- The grey controller as the host ---

CWidget* CGreyWizardHost::GetRoot() { return m_ui.GetRoot(); }
CEventHandler* CGreyWizardHost::EventTarget() { return &m_ui; }
int CGreyWizardHost::GetMode() { return m_ui.GetMode(); }
void CGreyWizardHost::SetMode(int mode) { m_ui.SetMode(mode); }
IModeMenu* CGreyWizardHost::GetModeMenu() { return m_ui.GetModeMenu(); }
int CGreyWizardHost::GetSection() { return m_ui.GetSection(); }
CRtDevice* CGreyWizardHost::GetCurrentDevice(int section) { return m_ui.GetCurrentDevice(section); }
IMenuScreen* CGreyWizardHost::GetMenuScreen(int section) { return m_ui.GetMenuScreen(section); }
IMenuScreen* CGreyWizardHost::CreateComponentMenu() {
  return m_parts.CreateMenuScreen(m_ui, m_ui.GetRoot(), kDeviceSection, false);
}
CKVFStore* CGreyWizardHost::GetStore() { return m_ui.GetStore(); }
bool CGreyWizardHost::IsBatteryLow() { return m_ui.IsBatteryLow(); }
bool CGreyWizardHost::IsLowMemory() { return m_ui.IsLowMemory(); }
IRuntimeCodeDatabase* CGreyWizardHost::GetCodeDatabase() {
  return m_wizard ? m_wizard->GetCodeDatabase() : m_ui.GetCodeDatabase();
}
void CGreyWizardHost::DeleteCodeDatabase() {
  if (m_wizard) m_wizard->DropCodeDatabase();
}
CRtDevice* CGreyWizardHost::GetWizardDevice() { return m_ui.GetWizardDevice(); }
void CGreyWizardHost::SetWizardDevice(CRtDevice* device) { m_ui.SetWizardDevice(device); }
void CGreyWizardHost::SetBrandSearchOpen(bool open) {
  if (m_wizard) m_wizard->SetBrandSearchOpen(open);
}
uint32_t CGreyWizardHost::GetLastOwnButton() { return m_ui.GetLastButtonId(); }
void CGreyWizardHost::SetLastOwnButton(uint32_t id) { m_ui.SetLastButtonId(id); }
bool CGreyWizardHost::IsBoxOpen() { return m_ui.IsBoxOpen(); }

void CGreyWizardHost::OpenWizardBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                                    const int16_t* positions, bool menuLayout, int16_t height, int16_t secondY,
                                    int16_t cancelY) {
  if (menuLayout) m_ui.SetBoxMark(CGreyUserInterface::kBoxWizardMenu, true);
  m_ui.OpenMessageBox(font, lineCount, lineHeight, lines, positions, nullptr, nullptr, &m_ui, 0, height, secondY,
                      cancelY);
  if (menuLayout) m_ui.SetBoxMark(CGreyUserInterface::kBoxWizardMenu, false);
}

void CGreyWizardHost::CloseMessageBox(uint8_t answer) { m_ui.CloseMessageBox(answer); }
void CGreyWizardHost::FreeBoxWidgets(int texts, int buttons) { m_ui.FreeBoxWidgets(texts, buttons); }
CFrameWidget* CGreyWizardHost::GetBoxLine(int index) { return m_ui.GetBoxLine(index); }
void CGreyWizardHost::ShowPanel(CRtDevice* device, uint32_t panel, bool force) {
  m_ui.ShowDevicePanel(device, panel, false, force);
}
void CGreyWizardHost::RebuildDevicePanels(CRtDevice* device) { m_ui.RebuildDevicePanels(device); }
void CGreyWizardHost::ShowClock(bool show) { m_ui.ShowClock(show); }
void CGreyWizardHost::ShowBatteryIcon(bool show) { m_ui.ShowBatteryIcon(show); }
void CGreyWizardHost::AnimateIRIcon(int start) { m_ui.AnimateIRIcon(start); }
// The grey bottom bar has two soft-key labels.
void CGreyWizardHost::SaveWizardKeyLabels() { m_ui.SaveKeyLabels(true, true, true); }
void CGreyWizardHost::HidePagingLabels() { m_ui.UpdatePageButtons(false); }
void CGreyWizardHost::ClearKeyLabel(int key) { m_ui.SetKeyLabel(key, nullptr, nullptr, nullptr, 0); }
void CGreyWizardHost::DrawModeTab(int section, int greyed, int flag) {
  m_ui.DrawModeTabs(section, greyed != 0, flag != 0);
}
void CGreyWizardHost::ShowModeButton(bool show) { m_ui.ShowModeButton(show); }
CTimer* CGreyWizardHost::GetSearchTimer() { return m_ui.GetSearchTimer(); }
void CGreyWizardHost::SetSearchTimer(CTimer* timer) { m_ui.SetSearchTimer(timer); }

// --- The factory ---

IGreyWizard* CreateGreySetupWizard(CGreyUserInterface& ui, CWidget* root) {
  return CreateGreySetupWizard(ui, root, GreyControllerParts());
}

IGreyWizard* CreateGreySetupWizard(CGreyUserInterface& ui, CWidget*, IGreyControllerParts& parts,
                                   std::string dataFolder) {
  return new COwnedGreyWizard(ui, parts, std::move(dataFolder));
}

}  // namespace kestro::firmware
