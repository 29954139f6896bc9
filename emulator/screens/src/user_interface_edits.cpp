// The controller's share of adding, deleting and moving devices and groups: leaving ADD and MOVE
// for USE, and the section menu built again in the store's new order.

#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

void CUserInterface::ReturnToUseMode() {
  m_mode = BuildTraits::kModeUse;
  m_editable = 0;
  SelectUseInModeMenu();
}

void CUserInterface::SelectUseInModeMenu() {
  if (!m_modeMenu || m_modeMenu->GetMode() == BuildTraits::kModeUse) return;
  m_modeMenu->SelectMode(BuildTraits::kModeUse);
  // The selection's redraw put a "USE" pill on the tab, which only a section menu's current name,
  // written on the top bar, covers: a section without one would keep it. An open list draws the
  // tab itself when it rolls up.
  if (!m_modeMenu->IsOpen()) m_modeMenu->RestoreIndicatorArea();
}

void CUserInterface::RebuildMenuScreen(int section) {
  if (section < 0 || section >= kSections) return;
  IMenuScreen* menu = m_parts.CreateMenuScreen(*this, m_root, section, false);
  delete m_menus[section];
  m_menus[section] = menu;
  if (!menu) return;
  menu->SetListener(m_navigation);
  FindFirstDevice(menu, section, false, true, false);
  if (CRtDevice* current = GetCurrentDevice(section)) menu->SelectDevice(current);
}

}  // namespace kestro::firmware
