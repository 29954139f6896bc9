// The colour controller as the setup wizard's host.

#include "kestro/screens/menu_screen.h"
#include "kestro/screens/setup_wizard.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
// Passes the wizard's requests on to the user interface or to its Features object, so the state
// they change lives there and not in the host. The menus are the exception, being built here.
// OpenDevicePicker hands its picker over with SetPicker, and CloseDevicePicker finds it again
// through GetPicker, so the two calls share no pointer of their own.
constexpr int kDeviceSection = 1;
}  // namespace

CColourWizardHost::CColourWizardHost(CUserInterface& ui) : TControllerWizardHost(ui) {}
CColourWizardHost::~CColourWizardHost() = default;

IMenuScreen* CColourWizardHost::CreateComponentMenu() {
  return new CMenuScreen(m_ui, m_ui.GetRoot(), kDeviceSection, true, true, 7);
}
IMenuScreen* CColourWizardHost::OpenDevicePicker() {
  // A picker of its own, so that the controller keeps the striped panel away from the page's box.
  auto* picker = new CMenuScreen(m_ui, m_ui.GetRoot(), kDeviceSection, true, false, 7);
  picker->SetListener(m_ui.GetNavigationScreen());
  m_ui.SetPicker(picker);
  m_ui.FindFirstDevice(picker, kDeviceSection, false, true, false);
  // With no current device in the section, the picker keeps the state FindFirstDevice left it in.
  if (CRtDevice* current = m_ui.GetCurrentDevice(kDeviceSection)) picker->SelectDevice(current);
  // The section's own menu closes before the picker opens, so the two are not open together.
  if (IMenuScreen* menu = m_ui.GetMenuScreen(m_ui.GetSection())) menu->Close();
  picker->Open();
  picker->Show();
  return picker;
}

void CColourWizardHost::CloseDevicePicker() {
  // Closing needs the picker that is still registered, so it comes before the registration is
  // cleared. With no picker open, only the clearing is done.
  if (IMenuScreen* picker = m_ui.GetPicker()) picker->Close();
  m_ui.SetPicker(nullptr);
}

IRuntimeCodeDatabase* CColourWizardHost::GetCodeDatabase() { return m_ui.GetCodeDatabase(); }
void CColourWizardHost::DeleteCodeDatabase() { m_ui.DeleteCodeDatabase(); }
void CColourWizardHost::SetWizardActive(bool on) { m_ui.SetWizardActive(on); }
void CColourWizardHost::SetWizardDeviceMenuOpen(bool open) { m_ui.SetWizardDeviceMenuOpen(open); }
void CColourWizardHost::SetBrandSearchOpen(bool open) { m_ui.SetBrandSearchOpen(open); }
uint32_t CColourWizardHost::GetLastOwnButton() { return m_ui.GetLastOwnButton(); }
void CColourWizardHost::SetLastOwnButton(uint32_t id) { m_ui.SetLastOwnButton(id); }

void CColourWizardHost::ShowPanel(CRtDevice* device, uint32_t panel, bool force) {
  m_ui.Features().ShowPanel(device, panel, force, false);
}
void CColourWizardHost::SaveWizardKeyLabels() { m_ui.Features().ParkSoftKeyLabels(); }
void CColourWizardHost::HidePagingLabels() { m_ui.Features().HidePagingLabels(); }
void CColourWizardHost::CreateStatusFrame() { m_ui.CreateStatusFrame(); }
void CColourWizardHost::DeleteStatusFrame() { m_ui.DeleteStatusFrame(); }
CFrameWidget* CColourWizardHost::GetStatusFrame() { return m_ui.GetStatusFrame(); }

void CColourWizardHost::RestoreTopBar() {
  // A controller without a navigation screen has no top bar to repaint.
  if (INavigationScreen* nav = m_ui.GetNavigation()) nav->RepaintTopBar();
}

}  // namespace kestro::firmware
