// Panels, paging and the soft-key labels (see screen_features.h).

#include <cstdio>

#include "kestro/firmware/bitmap.h"
#include "kestro/firmware/hardware.h"
#include "kestro/firmware/text_string.h"
#include "kestro/firmware/timer.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/panel_wake.h"
#include "kestro/runtime/rt_device.h"
#include "kestro/runtime/system.h"
#include "kestro/screens/menu_screen.h"
#include "kestro/screens/mode_menu.h"
#include "kestro/screens/navigation_screen.h"
#include "kestro/screens/screen_features.h"
#include "kestro/screens/transition.h"
#include "kestro/screens/user_interface.h"

namespace kestro::firmware {

namespace {
// Puts a device's panel on the screen and keeps the page counter, soft-key labels and paging in
// step with it. ShowPanel is the centre: it changes section if needed, picks a panel, reads its
// widget from the store, may slide it in, and then replaces m_panel and m_panelId. StepPanel finds
// a neighbouring panel and goes back through ShowPanel, while UpdatePageButtons and
// UpdateCounterText work from the device that ShowPanel made current. The saved labels live in
// four slots shared by both save methods. The functions at the end create the screens for the
// interface.
constexpr int kMacroSection = 2;
constexpr int16_t kPanelBottom = 295;
constexpr int16_t kPanelRight = 239;
// Maps a save slot to its key: slots 2 and 3 hold keys 7 and 8. Slots 0 and 1 must stay keys 0 and
// 1, because SaveKeyLabels uses the slot number directly as the key.
const int kSlotKeys[4] = {0, 1, 7, 8};
}  // namespace

CScreenFeatures::~CScreenFeatures() {
  // The editor is reached through static calls and may still be working on this list, so it is
  // closed before the list is deleted.
  if (m_list && CActionList::GetEditedList() == m_list) CActionList::CloseEditor();
  delete m_list;
  DeleteSaveTexts();
}

// Hidden panels count only while the interface is editable, and during an in-place edit only for
// the device being edited. The paging calls take the opposite sense, visible only, hence the
// negations at the callers.
bool CScreenFeatures::ShowHidden(CRtDevice* device) const {
  if (!m_ui.IsEditable()) return false;
  return !m_ui.IsInPlaceEdit() || m_ui.GetEditedDevice() == device;
}

// --- Showing a panel ---

void CScreenFeatures::ShowPanel(CRtDevice* device, uint32_t panel, bool force, bool deviceActions, int transition) {
  m_ui.CloseSetupScreen();
  if (!device) panel = 0;
  // Panel 0 with a device means its current panel, or failing that its first one. If both give 0,
  // the code below takes the path for no panel.
  if (device && !panel) panel = device->GetCurrentPanel();
  if (device && !panel) panel = device->GetFirstPanel(!ShowHidden(device));
  bool pagingLabelsOwn = false;
  // The same panel is not read again unless forced. The m_panel test lets a non-zero ID through
  // when no widget is held for it; 0 needs no widget.
  if (panel == m_panelId && !force && (panel == 0 || m_panel)) {
    if (m_ui.IsListEditorOpen()) CloseListEditor();
    UpdatePageButtons(true);
    return;
  }
  CSystem* system = CSystem::Get();
  WakeDisplayForPanel(system);
  CPlainPanel* widget = nullptr;
  bool failed = false;
  if (!panel) {
    SaveAllKeyLabels(true);
  } else {
    const int section = static_cast<int>(device->GetSection());
    if (section != m_ui.GetSection()) {
      // The old section is emptied while it is still the current one, so its panel goes before its
      // menu closes and the number changes. The nested call has no device and cannot come back to
      // this branch.
      ShowPanel(nullptr, 0, false, false, 0);
      if (IMenuScreen* menu = m_ui.GetMenuScreen(m_ui.GetSection())) menu->Close();
      m_ui.SetSection(section);
      if (IMenuScreen* menu = m_ui.GetMenuScreen(section)) menu->Open();
    }
    // Set before the labels and paging are worked out, since UpdatePageButtons asks the interface
    // for the current device instead of taking one as an argument.
    m_ui.SetCurrentDevice(section, device);
    if (IMenuScreen* menu = m_ui.GetMenuScreen(section)) menu->SelectDevice(device);
    const bool showHidden = ShowHidden(device);
    if (deviceActions) PlayDeviceActions(device);
    pagingLabelsOwn = SetPanelKeyLabels(device);

    CKVFStore* store = m_ui.GetStore();
    bool anyActive = false;
    widget = store ? store->ReadPanel(device->GetRecordOffset(), panel, !showHidden, &anyActive) : nullptr;
    // With hidden panels left out, a panel that has nothing active is dropped and the next visible
    // one tried once. The dropped panel is made current first because GetNextPanel counts from
    // there: if 12 is dropped and 15 follows, 15 is read; if the answer is 0 or 12 again, no panel
    // is shown and no error is raised.
    if (widget && !showHidden && !anyActive) {
      delete widget;
      widget = nullptr;
      device->SetCurrentPanel(panel);
      const uint32_t next = device->GetNextPanel(true);
      // No visible panel at all: the device shows none.
      if (next && next != panel) {
        panel = next;
        widget = store->ReadPanel(device->GetRecordOffset(), panel, true, &anyActive);
        failed = widget == nullptr;
      } else {
        panel = 0;
      }
    } else if (!widget) {
      failed = true;
    }
    if (failed || !widget) {
      panel = 0;
      if (failed) {
        m_ui.SetErrorShown();
        if (system && store) system->ShowConfigurationError(store->GetErrorCode());
      }
    } else {
      CWidget* root = m_ui.GetRoot();
      CBitmap* buffer = transition ? m_ui.GetPanelBuffer() : nullptr;
      CBitmap* previous = nullptr;
      // The negative offset moves drawing up by the top bar's height, so a widget placed just
      // below the bar lands on row 0 of the buffer, where PlayTransition starts reading.
      if (buffer) previous = LcdSetTarget(buffer, 0, static_cast<int16_t>(-CUserInterface::kTopBarHeight));
      widget->SetParent(root, false);
      widget->MoveTo(0, CUserInterface::kTopBarHeight);
      widget->Show(true);
      device->SetCurrentPanel(panel);
      if (m_ui.GetMode() == BuildTraits::kModeUse && m_ui.GetSection() == 1) m_ui.SetLastShown(device, panel);
      // The former target must be back before the slide is played, or the slide would be drawn
      // into its own source buffer.
      if (buffer) LcdSetTarget(previous, 0, 0);
      m_panelHidden = widget->IsHidden() ? 1 : 0;
      if (showHidden || !widget->IsHidden()) UpdateCounterText(device, showHidden, widget->IsHidden());
      if (buffer) {
        // The last two coordinates are the final column and row, not sizes, so 239 covers 240
        // columns. StepPanel passes 1 for next, which slides up, and -1 for previous, which slides
        // down.
        PlayTransition(0, CUserInterface::kTopBarHeight, buffer, 0, 0, kPanelRight,
                       static_cast<int16_t>(kPanelBottom - CUserInterface::kTopBarHeight),
                       transition == 1 ? kSlideUp : kSlideDown);
      }
    }
  }
  if (m_panel) {
    // A learn or a rename aimed at a widget of the old panel loses its target.
    ForgetPanelTargets();
    // The old panel is detached and deleted only here, after the new one has been drawn, so it can
    // stay on the screen during the slide.
    m_panel->SetParent(nullptr, false);
    delete m_panel;
  }
  m_panel = widget;
  m_panelId = widget ? panel : 0;
  if (m_ui.IsListEditorOpen()) CloseListEditor();
  if (!pagingLabelsOwn) UpdatePageButtons(true);
}

// Labels the soft keys from the device, falling back to the home device of section 0 where the
// device has no actions for a key. Returns true if key 7 or 8 got such a label, and ShowPanel then
// leaves out the normal paging labels.
bool CScreenFeatures::SetPanelKeyLabels(CRtDevice* device) {
  CRtDevice* home = m_ui.GetCurrentDevice(0);
  if (m_ui.GetSection() == kMacroSection) {
    const bool use = m_ui.GetMode() == BuildTraits::kModeUse;
    m_ui.SetKeyLabel(0, use ? m_ui.GetSoftKeyWord(CUserInterface::kWordOpen) : nullptr, nullptr, nullptr, 0);
    m_ui.SetKeyLabel(1, nullptr, nullptr, nullptr, 0);
  } else {
    for (int key = 0; key < 2; ++key) {
      const CTextString* label = nullptr;
      if (device->GetKeyActions(key)) {
        label = device->GetKeyLabel(key);
      } else if (home && home->GetKeyActions(key)) {
        label = home->GetKeyLabel(key);
      }
      m_ui.SetKeyLabel(key, label, nullptr, nullptr, 0);
    }
  }
  bool own = false;
  for (int key = 7; key <= 8; ++key) {
    CRtDevice* source = device->GetKeyActions(key) ? device : (home && home->GetKeyActions(key) ? home : nullptr);
    if (!source) continue;
    m_ui.SetKeyLabel(key, source->GetKeyLabel(key), nullptr, m_ui.GetNavigationScreen(), 0);
    own = true;
  }
  return own;
}

void CScreenFeatures::UpdateCounterText(CRtDevice* device, bool showHidden, bool hidden) {
  char* chars = m_ui.GetPageCounterChars();
  CTextString* text = m_ui.GetPageCounterText();
  CFrameWidget* counter = m_ui.GetPageCounter();
  if (!chars || !text || !counter) return;
  const bool visibleOnly = !showHidden;
  const int index = device->GetCurrentPanelIndex(visibleOnly);
  const int count = device->GetPanelCount(visibleOnly);
  // Eight bytes hold a hidden panel with two-digit numbers exactly: "[12/34]" is seven characters
  // and the closing zero.
  std::snprintf(chars, 8, hidden ? "[%d/%d]" : "%d/%d", index, count);
  text->Recount();
  counter->SetText(text, 1, 0);
  counter->Invalidate();
}

void CScreenFeatures::RefreshPageCounter() {
  CRtDevice* device = m_ui.GetCurrentDevice(m_ui.GetSection());
  if (!device || !m_panel) return;
  const bool showHidden = ShowHidden(device);
  if (showHidden || !m_panelHidden) UpdateCounterText(device, showHidden, m_panelHidden != 0);
}

// --- Paging ---

void CScreenFeatures::UpdatePageButtons(bool show) {
  CRtDevice* device = m_ui.GetCurrentDevice(m_ui.GetSection());
  if (!device) return;
  if (show && m_ui.IsListEditorOpen() && m_list) {
    UpdateEditorPageButtons();
    return;
  }
  const bool showAll = ShowHidden(device);
  bool counterShown = false;
  bool up = false;
  bool down = false;
  // With show false all three flags stay false, so the code below hides the counter and clears the
  // paging labels without a path of its own.
  if (show) {
    counterShown = m_panel && (showAll || !m_panelHidden);
    up = m_panel && device->GetNextPanel(!showAll) != 0;
    down = m_panel && device->GetPreviousPanel(!showAll) != 0;
  }
  CFrameWidget* counter = m_ui.GetPageCounter();
  INavigationScreen* nav = m_ui.GetNavigation();
  if (counter) {
    if (counterShown && nav && nav->GetBar()) {
      if (counter->GetParent() != nav->GetBar()) counter->SetParent(nav->GetBar(), true);
      counter->MoveTo(kCounterX, kCounterY);
      counter->Show(true);
    } else {
      m_ui.HidePageCounter();
    }
  }
  const bool offered[2] = {up, down};
  for (int i = 0; i < 2; ++i) {
    const int key = 7 + i;
    // A key that carries the device's own actions keeps its label and receiver; paging takes only
    // the free ones.
    if (device->GetKeyActions(key)) continue;
    const uint32_t value = static_cast<uint32_t>(i == 0 ? CUserInterface::kIdPageUp : CUserInterface::kIdPageDown);
    if (offered[i]) {
      m_ui.SetKeyLabel(key, i == 0 ? m_ui.GetUpText() : m_ui.GetDownText(), nullptr, &m_ui, value);
    } else {
      m_ui.SetKeyLabel(key, nullptr, nullptr, m_ui.GetNavigationScreen(), value);
      m_ui.SetPageKeyHeld(i, false);
    }
  }
}

void CScreenFeatures::StepPanel(bool next, bool held) {
  CRtDevice* device = m_ui.GetCurrentDevice(m_ui.GetSection());
  if (m_ui.GetSection() == kMacroSection && EditorShowsTimer() &&
      !(m_ui.IsInPlaceEdit() && m_ui.GetEditedDevice() != device)) {
    // Soft keys 7 and 8 switch between the timer's START and STOP entries.
    SwitchTimerEntry();
    return;
  }
  if (held) m_ui.SetPageKeyHeld(next ? 1 : 0, true);
  if (m_panel && device) {
    const bool visibleOnly = !ShowHidden(device);
    // A result of 0 means there is no panel in that direction, and the present one stays.
    const uint32_t panel = next ? device->GetNextPanel(visibleOnly) : device->GetPreviousPanel(visibleOnly);
    if (panel) ShowPanel(device, panel, false, false, next ? 1 : -1);
  }
  CTimer* timer = m_ui.GetRepeatTimer();
  if (m_ui.IsPageKeyHeld(0) || m_ui.IsPageKeyHeld(1)) {
    if (timer) timer->Start(kPageRepeatMs);
    if (m_ui.GetMode() == BuildTraits::kModeLearn) m_ui.RedrawModeIndicator();
  } else if (timer) {
    timer->Start(0);
  }
}

// --- Parking the labels ---

void CScreenFeatures::SaveAllKeyLabels(bool save) {
  INavigationScreen* nav = m_ui.GetNavigation();
  if (!nav) return;
  for (int slot = 0; slot < 4; ++slot) {
    const int key = kSlotKeys[slot];
    if (save) {
      m_savedLabels[slot] = nav->GetKeyLabel(key);
      m_savedFonts[slot] = nav->GetKeyFont(key);
    } else {
      // Only label and font were saved. The receiver and value are passed as null and 0, so paging
      // has to be set up again by UpdatePageButtons.
      m_ui.SetKeyLabel(key, m_savedLabels[slot], m_savedFonts[slot], nullptr, 0);
    }
  }
}

void CScreenFeatures::SaveKeyLabels(bool save, bool key0, bool key1) {
  INavigationScreen* nav = m_ui.GetNavigation();
  if (!nav) return;
  const bool flags[2] = {key0, key1};
  for (int slot = 0; slot < 2; ++slot) {
    if (!flags[slot]) continue;
    if (save) {
      m_savedLabels[slot] = nav->GetKeyLabel(slot);
      m_savedFonts[slot] = nav->GetKeyFont(slot);
    } else {
      m_ui.SetKeyLabel(slot, m_savedLabels[slot], m_savedFonts[slot], nullptr, 0);
    }
  }
}

// --- Factory ---

INavigationScreen* CScreenParts::CreateNavigationScreen(CUserInterface& ui, CWidget* root, int section) {
  return new CNavigationScreen(ui, root, section);
}

IMenuScreen* CScreenParts::CreateMenuScreen(CUserInterface& ui, CWidget* root, int section, bool picker) {
  return new CMenuScreen(ui, root, section, !picker, picker, 7);
}

IModeMenu* CScreenParts::CreateModeMenu(CUserInterface& ui, CWidget* root) { return new CModeMenu(ui, root); }

IControllerFeatures* CScreenParts::CreateFeatures(CUserInterface& ui) { return new CScreenFeatures(ui); }

}  // namespace kestro::firmware
