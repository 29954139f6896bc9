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

CGreyWizardHost::CGreyWizardHost(CGreyUserInterface& ui, IGreyControllerParts& parts)
    : TControllerWizardHost(ui), m_parts(parts) {}
CGreyWizardHost::~CGreyWizardHost() = default;

IMenuScreen* CGreyWizardHost::CreateComponentMenu() {
  return m_parts.CreateMenuScreen(m_ui, m_ui.GetRoot(), kDeviceSection, false);
}
IRuntimeCodeDatabase* CGreyWizardHost::GetCodeDatabase() {
  return m_wizard ? m_wizard->GetCodeDatabase() : m_ui.GetCodeDatabase();
}
void CGreyWizardHost::DeleteCodeDatabase() {
  if (m_wizard) m_wizard->DropCodeDatabase();
}
void CGreyWizardHost::SetBrandSearchOpen(bool open) {
  if (m_wizard) m_wizard->SetBrandSearchOpen(open);
}
uint32_t CGreyWizardHost::GetLastOwnButton() { return m_ui.GetLastButtonId(); }
void CGreyWizardHost::SetLastOwnButton(uint32_t id) { m_ui.SetLastButtonId(id); }
void CGreyWizardHost::ShowPanel(CRtDevice* device, uint32_t panel, bool force) {
  m_ui.ShowDevicePanel(device, panel, false, force);
}
void CGreyWizardHost::SaveWizardKeyLabels() { m_ui.SaveKeyLabels(true, true, true); }
void CGreyWizardHost::HidePagingLabels() { m_ui.UpdatePageButtons(false); }
void CGreyWizardHost::DrawModeTab(int section, int greyed, int flag) {
  m_ui.DrawModeTabs(section, greyed != 0, flag != 0);
}
void CGreyWizardHost::ShowModeButton(bool show) { m_ui.ShowModeButton(show); }
void CGreyWizardHost::SetMode(int mode) {
  if (mode == BuildTraits::kModeTry && m_ui.GetMode() == BuildTraits::kModeBrand) {
    m_ui.EnterTryMode();
    return;
  }
  // The offer for a changed device runs in USE mode: declining it ends no BRAND mode, so the
  // controller's leaving (the tabs, the mode button) runs here, and the top area is drawn again
  // over the offer's mode bar.
  const bool offerEnds = mode == BuildTraits::kModeUse && m_ui.GetMode() == BuildTraits::kModeUse;
  m_ui.SetMode(mode);
  if (offerEnds && m_ui.GetWizard()) {
    m_ui.LeaveBrandMode();
    m_ui.RedrawAll();
  }
}

// --- The factory ---

IGreyWizard* CreateGreySetupWizard(CGreyUserInterface& ui, CWidget* root) {
  return CreateGreySetupWizard(ui, root, GreyControllerParts());
}

IGreyWizard* CreateGreySetupWizard(CGreyUserInterface& ui, CWidget*, IGreyControllerParts& parts,
                                   std::string dataFolder) {
  return new COwnedGreyWizard(ui, parts, std::move(dataFolder));
}

}  // namespace kestro::firmware
