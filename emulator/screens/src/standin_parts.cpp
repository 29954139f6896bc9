// The stand-ins for the controller's screens and features (see standin_parts.h).

#include "kestro/screens/standin_parts.h"

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/firmware/widgets/widget_colours.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
// Provides a plain top bar, a panel display and simple menus behind the interfaces the user
// interface works with, and a factory that creates them. The navigation part draws four tabs,
// turns a pressed tab into a code, keeps the soft-key labels and forwards key events to the user
// interface. The features part owns the one panel on screen and replaces it at each ShowPanel.
constexpr int16_t kTabWidth = 60;
constexpr int16_t kTabHeight = 24;
constexpr int16_t kTabY = 53;

// Packs the key codes 0, 1, 7 and 8 into slots 0 to 3 of the label arrays. Other keys give -1,
// which callers must test before indexing.
int KeySlot(int key) {
  switch (key) {
    case 0: return 0;
    case 1: return 1;
    case 7: return 2;
    case 8: return 3;
    default: return -1;
  }
}
}  // namespace

// --- Navigation ---

CStandInNavigation::CStandInNavigation(CUserInterface& ui, CWidget* root) : m_ui(ui) {
  if (!root) return;
  m_bar = new CFrameWidget(root, 0, 0, GetScreenWidth(), CUserInterface::kTopBarHeight);
  m_bar->SetColors(WidgetColours::kLightGrey, WidgetColours::kWhite, WidgetColours::kDarkGrey, WidgetColours::kBlack);
  for (int i = 0; i < 4; ++i) {
    // Tabs are placed within the bar at x 0, 60, 120 and 180, filling 240 across, and end at 53 +
    // 24 = 77.
    auto* tab = new CFrameWidget(m_bar, static_cast<int16_t>(i * kTabWidth), kTabY, kTabWidth, kTabHeight);
    tab->SetColors(WidgetColours::kDarkGrey, WidgetColours::kWhite, WidgetColours::kBlack, WidgetColours::kWhite);
    tab->SetEnabled(true);
    tab->Show(true);
    m_tabs[i] = tab;
  }
  m_bar->Show(true);
}

CStandInNavigation::~CStandInNavigation() { delete m_bar; }

void CStandInNavigation::SetListener(CEventHandler* listener) {
  m_listener = listener;
  for (CFrameWidget* tab : m_tabs) {
    if (tab) tab->SetOwner(listener);
  }
}

int CStandInNavigation::GetTabCode(const CWidget* sender) {
  for (int i = 0; i < 4; ++i) {
    // The null test keeps a missing sender from matching a tab that was never made. The fourth tab
    // reports the mode code instead of its index, and GetTab reverses this.
    if (sender && sender == m_tabs[i]) return i < 3 ? i : kTabModeCode;
  }
  return kTabNone;
}

CFrameWidget* CStandInNavigation::GetTab(int code) const {
  if (code >= 0 && code < 3) return m_tabs[code];
  return code == kTabModeCode ? m_tabs[3] : nullptr;
}

void CStandInNavigation::SetKeyLabel(int key, const CTextString* text, CDeviceFont* font, CEventHandler* handler,
                                     uint32_t value) {
  int slot = KeySlot(key);
  if (slot < 0) return;
  // The pointer itself is kept, so the text must outlive its label. A null text also drops the
  // handler.
  m_labels[slot] = text;
  m_fonts[slot] = font;
  m_handlers[slot] = text ? handler : nullptr;
  m_values[slot] = value;
}

const CTextString* CStandInNavigation::GetKeyLabel(int key) const {
  int slot = KeySlot(key);
  return slot < 0 ? nullptr : m_labels[slot];
}

CDeviceFont* CStandInNavigation::GetKeyFont(int key) const {
  int slot = KeySlot(key);
  return slot < 0 ? nullptr : m_fonts[slot];
}

bool CStandInNavigation::HandleEvent(CFirmwareEvent* event) {
  if (!event || event->GetKind() != BuildTraits::kKindKey) return false;
  return CFirmwareEvent::Forward(event, &m_ui);
}

// --- Features ---

CStandInFeatures::~CStandInFeatures() { delete m_panel; }

void CStandInFeatures::ShowPanel(CRtDevice* device, uint32_t panel, bool, bool) {
  m_ui.CloseSetupScreen();
  delete m_panel;
  // Several returns follow, so the pointer must not be left on the deleted panel.
  m_panel = nullptr;
  if (!device) return;
  // The device becomes current even if no panel can be shown for it.
  m_ui.SetCurrentDevice(static_cast<int>(device->GetSection()), device);
  // Panel 0 means no particular one: the device's current panel is tried, then its first. If both
  // give 0, the area stays empty.
  if (!panel) panel = device->GetCurrentPanel();
  if (!panel) panel = device->GetFirstPanel(!m_ui.IsEditable());
  if (!panel) return;
  device->SetCurrentPanel(panel);
  CKVFStore* store = m_ui.GetStore();
  CWidget* root = m_ui.GetRoot();
  if (!store || !root) return;
  bool anyActive = false;
  CPlainPanel* widget = store->ReadPanel(device->GetRecordOffset(), panel, !m_ui.IsEditable(), &anyActive);
  if (!widget) return;
  // Below everything else on the root: the bars, the striped panel and the boxes stay on top.
  widget->SetParent(root, false);
  widget->MoveTo(0, CUserInterface::kTopBarHeight);
  widget->Show(true);
  // Held until the next ShowPanel or the destructor deletes it.
  m_panel = widget;
}

void CStandInFeatures::StopPlaying(bool) {
  m_ui.SetPlaying(false);
  m_ui.SetActionListLoaded(false);
  m_ui.AnimateIRIcon(0);
}

void CStandInFeatures::LeaveBrandMode() {
  m_ui.SetMode(BuildTraits::kModeUse);
  if (IModeMenu* menu = m_ui.GetModeMenu()) menu->SelectMode(BuildTraits::kModeUse);
  m_ui.DeleteCodeDatabase();
  m_ui.SetWizardActive(false);
}

// --- Factory ---

INavigationScreen* CStandInParts::CreateNavigationScreen(CUserInterface& ui, CWidget* root, int) {
  return new CStandInNavigation(ui, root);
}

IMenuScreen* CStandInParts::CreateMenuScreen(CUserInterface&, CWidget*, int, bool) { return new CStandInMenu(); }

IModeMenu* CStandInParts::CreateModeMenu(CUserInterface&, CWidget*) { return new CStandInModeMenu(); }

ISetupScreen* CStandInParts::CreateSetupScreen(CUserInterface&, CWidget*) { return new CStandInSetupScreen(); }

// There is no channel screen here, so callers get null.
CWidget* CStandInParts::CreateChannelScreen(CUserInterface&, CWidget*) { return nullptr; }

IControllerFeatures* CStandInParts::CreateFeatures(CUserInterface& ui) { return new CStandInFeatures(ui); }

}  // namespace kestro::firmware
