// The grey screens behind the grey controller's seam (see grey_screen_parts.h).

#include "kestro/emugrey/grey_screen_parts.h"

#include "kestro/emugrey/grey_menu_screen.h"
#include "kestro/emugrey/grey_mode_menu.h"
#include "kestro/emugrey/grey_setup_screen.h"
#include "kestro/emugrey/grey_user_interface.h"
#include "kestro/runtime/kvf_store.h"

namespace kestro::firmware {

// --- The controller as the screens' host ---

CEventHandler* CGreyControllerHost::GetHandler() { return &m_ui; }
CKVFStore* CGreyControllerHost::GetStore() { return m_ui.GetStore(); }
uint32_t CGreyControllerHost::GetSystemFlags() { return m_ui.GetStore() ? m_ui.GetStore()->GetSystemFlags() : 0; }
bool CGreyControllerHost::IsBatteryLow() { return m_ui.IsBatteryLow(); }
void CGreyControllerHost::SetClockFormat(uint8_t format) { m_ui.SetClockFormat(format); }
void CGreyControllerHost::ShowModeButton(bool show) { m_ui.ShowModeButton(show); }
void CGreyControllerHost::ClearKeyLabel(int key) { m_ui.SetKeyLabel(key == 0, nullptr, nullptr); }

void CGreyControllerHost::ShowPageNumber(int page, int pages, bool macroSide) {
  CGreyStatusArea& status = m_ui.GetStatusArea();
  status.SetPageCounter(page, pages, false);
  status.PlacePageButtons(macroSide ? kGreySectionMacro : kGreySectionDevice, false, true, false, false);
}

void CGreyControllerHost::HidePageNumber() {
  m_ui.GetStatusArea().PlacePageButtons(m_ui.GetSection(), false, false, false, false);
}

CBitmap* CGreyControllerHost::GetPageImage(int index) { return m_ui.GetPanelBuffer(index != 0); }

void CGreyControllerHost::ShowMessageBox(CDeviceFont* font, int lineCount, int16_t lineHeight, CTextString** lines,
                                         const int16_t* positions, CTextString* buttonText, CEventHandler* handler,
                                         int16_t top, int16_t height, int16_t buttonY, int16_t cancelY) {
  m_ui.ShowMessageBox(font, lineCount, lineHeight, lines, positions, buttonText, handler, top, height, buttonY,
                      cancelY);
}

void CGreyControllerHost::RescheduleAlarms(bool stale) { m_ui.RescheduleAlarms(stale); }
void CGreyControllerHost::UpdateClock() { m_ui.UpdateClock(); }

// --- The parts ---

namespace {

// The host is a base of its own, built before the setup page and ended after it.
struct CHostHolder {
  explicit CHostHolder(CGreyUserInterface& ui) : host(ui) {}
  CGreyControllerHost host;
};

// The setup page with the host it speaks to.
class CHostedSetupScreen : private CHostHolder, public CGreySetupScreen {
 public:
  CHostedSetupScreen(CWidget* root, CGreyUserInterface& ui) : CHostHolder(ui), CGreySetupScreen(root, host) {}
};

}  // namespace

IMenuScreen* CGreyScreenParts::CreateMenuScreen(CGreyUserInterface&, CWidget* root, int section, bool picker) {
  // A section menu names its current device; the picker stays dropped and moves its devices.
  return new CGreyMenuScreen(root, section, !picker, picker);
}

IGreyModeMenu* CGreyScreenParts::CreateModeMenu(CGreyUserInterface& ui, CWidget* root) {
  return new CGreyModeMenu(root, &ui);
}

ISetupScreen* CGreyScreenParts::CreateSetupScreen(CGreyUserInterface& ui, CWidget* root) {
  return new CHostedSetupScreen(root, ui);
}

}  // namespace kestro::firmware
