// The grey controller's construction, start, destruction, status area and section tabs.

#include "kestro/emugrey/grey_user_interface.h"

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"

namespace kestro::firmware {

CGreyUserInterface::CGreyUserInterface(CWidget* root, CKVFStore* store)
    : CGreyUserInterface(root, store, GreyControllerParts()) {}

CGreyUserInterface::CGreyUserInterface(CWidget* root, CKVFStore* store, IGreyControllerParts& parts)
    : m_alive(std::make_shared<bool>(true)),
      m_parts(parts),
      m_root(root),
      m_store(store),
      m_tabs(nullptr),
      m_status(root, this) {}

CGreyUserInterface::~CGreyUserInterface() { *m_alive = false; }

void CGreyUserInterface::CreateScreens() {}
void CGreyUserInterface::CreateSetupScreen() {}
void CGreyUserInterface::SetLastShown(CRtDevice* device, uint32_t panel) {
  m_lastShownDevice = device ? device->GetRecordOffset() : 0;
  m_lastShownPanel = panel;
}
void CGreyUserInterface::AddDevice(CRtDevice*) {}
void CGreyUserInterface::SetBatteryLevel(int) {}
void CGreyUserInterface::ResetToUseMode() {}
bool CGreyUserInterface::IsWizardMode() { return m_mode == BuildTraits::kModeBrand || m_mode == BuildTraits::kModeTry; }
void CGreyUserInterface::UpdateClock() {}
void CGreyUserInterface::ShowSoftKeyPressed(int, bool) {}
void CGreyUserInterface::RedrawModeIndicator() {}
uint32_t CGreyUserInterface::GetCurrentDeviceRecord() { return 0; }
void CGreyUserInterface::AnimateIRIcon(int) {}
bool CGreyUserInterface::CanSendDatabaseCode(uint8_t, uint8_t) { return false; }
IRuntimeCodeDatabase* CGreyUserInterface::GetCodeDatabase() { return nullptr; }
bool CGreyUserInterface::MakeDatabaseCode(uint8_t, CodeReference&) { return false; }
void CGreyUserInterface::SetKeyLabel(int, const CTextString*, CDeviceFont*, CEventHandler*, uint32_t) {}
void CGreyUserInterface::SaveKeyLabels(bool, bool, bool) {}
void CGreyUserInterface::OnKeyboardText(const CTextString&) {}
bool CGreyUserInterface::IsBrandSearchOpen() { return false; }
void CGreyUserInterface::DrawModeTabs(int, bool, bool) {}
int CGreyUserInterface::HitTestTabs(int x, int y) const { return m_tabs.HitTest(m_section, x, y); }
void CGreyUserInterface::SetSection(int) {}
void CGreyUserInterface::RedrawAll() {}
void CGreyUserInterface::AnimateIRIcon(bool, bool, bool) {}
void CGreyUserInterface::AnimateCentreIcon(bool) {}
void CGreyUserInterface::ShowBatteryIcon(bool) {}
void CGreyUserInterface::ShowClock(bool) {}
void CGreyUserInterface::SetClockFormat(uint8_t) {}
void CGreyUserInterface::SetKeyLabel(bool, const CTextString*, CDeviceFont*) {}
void CGreyUserInterface::UpdatePageButtons(bool) {}
void CGreyUserInterface::ShowModeButton(bool) {}
void CGreyUserInterface::ShowStripes(bool) {}
CRtDevice* CGreyUserInterface::GetCurrentDevice(int section) const {
  return section >= 0 && section < kSections ? m_currentDevice[section] : nullptr;
}
void CGreyUserInterface::SetCurrentDevice(int section, CRtDevice* device) {
  if (section >= 0 && section < kSections) m_currentDevice[section] = device;
}
IMenuScreen* CGreyUserInterface::GetMenuScreen(int section) const {
  return section >= 0 && section < kSections ? m_menus[section] : nullptr;
}
void CGreyUserInterface::SetPicker(IMenuScreen* picker) {
  if (picker == m_picker) return;
  delete m_picker;
  m_picker = picker;
}
bool CGreyUserInterface::IsModeMenuOpen() const { return m_modeMenu && m_modeMenu->IsOpen(); }
void CGreyUserInterface::SetLowMemory(bool low) { m_lowMemory = low ? 1 : 0; }
void CGreyUserInterface::SetCurrentList(CActionList* list, uint32_t record) {
  m_list = list;
  m_listRecord = record;
}
uint8_t CGreyUserInterface::GetAddChoice() { return 0; }
void CGreyUserInterface::SetAddChoice(uint8_t) {}
void CGreyUserInterface::SetSearchTimer(CTimer* timer) {
  if (timer == m_searchTimer) return;
  delete m_searchTimer;
  m_searchTimer = timer;
}
const CTextString* CGreyUserInterface::GetKeyName(int key) const {
  return key >= 0 && key < 8 ? m_keyNames[key] : nullptr;
}
CDeviceFont* CGreyUserInterface::Font(int index) const { return WidgetSystem().GetFont(index); }
void CGreyUserInterface::PlayTouch() {}
void CGreyUserInterface::PlayKey() {}
void CGreyUserInterface::PlayError() {}
void CGreyUserInterface::PlayAttention() {}
bool CGreyUserInterface::IsMouseMode() const { return false; }

}  // namespace kestro::firmware
