// The grey controller's panels, modes and navigation.

#include "kestro/emugrey/grey_user_interface.h"

namespace kestro::firmware {

void CGreyUserInterface::ShowPanel(uint32_t, uint32_t, bool, bool, int) {}
void CGreyUserInterface::ShowDevicePanel(CRtDevice*, uint32_t, bool, bool, int) {}
void CGreyUserInterface::PageUpDown(bool, bool) {}
void CGreyUserInterface::SetMode(int mode) { m_mode = mode; }
void CGreyUserInterface::OpenModeMenu() {}
bool CGreyUserInterface::CloseSetupScreen() { return false; }
void CGreyUserInterface::OpenSetupScreen() {}
void CGreyUserInterface::EndPlaying(bool) {}
void CGreyUserInterface::ShowActionEditor(bool) {}
void CGreyUserInterface::SetMacroEditing(bool) {}
void CGreyUserInterface::OfferBrandSetup(CRtDevice*) {}
void CGreyUserInterface::RebuildDevicePanels(CRtDevice*) {}
void CGreyUserInterface::PlayDeviceActions(CRtDevice*) {}
void CGreyUserInterface::AddSectionDevicesToMenu(IMenuScreen*, int, bool, bool, bool) const {}
void CGreyUserInterface::ScanSectionDevices(int, bool*, bool*, bool*) const {}
CRtDevice* CGreyUserInterface::FindNextVisibleDevice(const CRtDevice*) const { return nullptr; }
bool CGreyUserInterface::ComputeShowHidden(int, int) const { return false; }
void CGreyUserInterface::ShowBrandDeviceMenu() {}
void CGreyUserInterface::LeaveBrandMode() {}
void CGreyUserInterface::CloseTryPage() {}

}  // namespace kestro::firmware
