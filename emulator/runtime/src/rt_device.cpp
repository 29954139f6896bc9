/*
 * Holds in memory what the store's ReadDevice finds in a device record: flags, offsets of action
 * lists, icons, labels and the list of panels. AddPanel fills that list in chain order, and the
 * panel getters walk it from m_currentPanel, a position in the list. Panels and action lists are
 * known only by their record offsets, with 0 for none, while icons and labels are objects owned
 * and freed here.
 */
#include "kestro/runtime/rt_device.h"

#include "kestro/firmware/bitmap.h"
#include "kestro/runtime/kvf_store.h"

namespace kestro::firmware {

namespace {

constexpr const StoreLayout& L = kStoreLayout;

int LabelSlot(int key) {
  for (int slot = 0; slot < L.labelCount; ++slot) {
    if (L.labelKeys[slot] == key) return slot;
  }
  return -1;
}

}  // namespace

CRtDevice::CRtDevice(uint32_t recordOffset, uint32_t section)
    : m_recordOffset(recordOffset), m_section(section) {}

CRtDevice::CRtDevice() : m_isNew(1) {}

CRtDevice::~CRtDevice() {
  // A device made by the default constructor does not own its name, so the name is left alone.
  if (!m_isNew) DeleteTextString(m_name);
  m_name = nullptr;
  ClearFields();
  ListPosition pos = m_panels.GetHeadPosition();
  while (pos) delete static_cast<PanelEntry*>(m_panels.GetNext(pos));
  m_panels.RemoveAll();
}

void CRtDevice::ClearFields() {
  for (CBitmap*& icon : m_icons) {
    // The pointers are nulled because this runs from Reset and again from the destructor;
    // otherwise the second run would free them twice.
    delete icon;
    icon = nullptr;
  }
  for (CTextString*& label : m_keyLabels) {
    DeleteTextString(label);
    label = nullptr;
  }
}

void CRtDevice::Reset(uint32_t recordOffset, uint32_t section) {
  ClearFields();
  m_recordOffset = recordOffset;
  m_section = section;
  m_actionsOffset = 0;
  for (uint32_t& k : m_keyActions) k = 0;
  m_currentPanel = nullptr;
  m_extender = 0;
  m_word82 = 0;
  m_panelCount = 0;
  m_visiblePanelCount = 0;
  m_visible = 1;
  m_skipped = m_flag20 = m_locked = m_timerGroup = m_needsProgramming = 0;
}

uint32_t CRtDevice::GetKeyActions(int key) const {
  return key >= 0 && key < L.keyListCount ? m_keyActions[key] : 0;
}

void CRtDevice::SetKeyActions(int key, uint32_t offset) {
  if (key >= 0 && key < L.keyListCount) m_keyActions[key] = offset;
}

void CRtDevice::SetIcon(int index, CBitmap* image) {
  if (index < 0 || index > 1) return;
  // Setting the same image again must not free it, or the device would keep a dangling pointer.
  if (m_icons[index] != image) delete m_icons[index];
  m_icons[index] = image;
}

CBitmap* CRtDevice::GetIcon(int index) const { return index >= 0 && index <= 1 ? m_icons[index] : nullptr; }

void CRtDevice::SetKeyLabel(int key, CTextString* text) {
  int slot = LabelSlot(key);
  if (slot >= 0) m_keyLabels[slot] = text;
}

CTextString* CRtDevice::GetKeyLabel(int key) const {
  int slot = LabelSlot(key);
  return slot >= 0 ? m_keyLabels[slot] : nullptr;
}

void CRtDevice::SetFlags(uint8_t flags) {
  // Bit 0x40 matters only when 0x80 is clear: 0xC1 makes the device invisible and locked but does
  // not mark it skipped. These two fields are only ever changed one way here, whereas the four
  // below follow their bits in both directions.
  if (flags & 0x80) {
    m_visible = 0;
  } else if (flags & 0x40) {
    m_skipped = 1;
  }
  m_needsProgramming = (flags & 0x10) ? 1 : 0;
  m_flag20 = (flags & 0x20) ? 1 : 0;
  m_timerGroup = (flags & 0x02) ? 1 : 0;
  m_locked = (flags & 0x01) ? 1 : 0;
}

// --- Panels ---

CRtDevice::PanelEntry* CRtDevice::Entry(const CItemList& list, ListPosition position) {
  return position ? static_cast<PanelEntry*>(list.GetAt(position)) : nullptr;
}

void CRtDevice::AddPanel(uint32_t panel, bool visible) {
  m_panels.AddTail(new PanelEntry{panel, static_cast<uint8_t>(visible ? 1 : 0)});
  // The first panel added becomes current, visible or not.
  if (!m_currentPanel) m_currentPanel = m_panels.GetTailPosition();
  ++m_panelCount;
  if (visible) ++m_visiblePanelCount;
}

uint32_t CRtDevice::GetFirstPanel(bool visibleOnly) const {
  ListPosition pos = m_panels.GetHeadPosition();
  while (pos) {
    auto* e = static_cast<PanelEntry*>(m_panels.GetNext(pos));
    if (!visibleOnly || e->visible) return e->panel;
  }
  return 0;
}

uint32_t CRtDevice::GetNextPanel(bool visibleOnly) const {
  // Looks for the panel after the current one, going round at the end, and leaves the current
  // panel unchanged. With A current, B not visible and C visible, visibleOnly gives C. 0 means
  // that no other panel qualifies; the current one is never returned.
  if (!m_currentPanel) return GetFirstPanel(visibleOnly);
  ListPosition pos = m_currentPanel;
  m_panels.GetNext(pos);  // the one after the current
  for (;;) {
    // The wrap comes before the comparison, so that a current panel at the head is recognised
    // after a full round.
    if (!pos) pos = m_panels.GetHeadPosition();
    if (pos == m_currentPanel) return 0;
    auto* e = static_cast<PanelEntry*>(m_panels.GetNext(pos));
    if (!visibleOnly || e->visible) return e->panel;
  }
}

uint32_t CRtDevice::GetPreviousPanel(bool visibleOnly) const {
  // Mirrors GetNextPanel; without a current panel the search starts from the tail.
  if (!m_currentPanel) {
    ListPosition pos = m_panels.GetTailPosition();
    while (pos) {
      auto* e = static_cast<PanelEntry*>(m_panels.GetPrev(pos));
      if (!visibleOnly || e->visible) return e->panel;
    }
    return 0;
  }
  ListPosition pos = m_currentPanel;
  m_panels.GetPrev(pos);
  for (;;) {
    if (!pos) pos = m_panels.GetTailPosition();
    if (pos == m_currentPanel) return 0;
    auto* e = static_cast<PanelEntry*>(m_panels.GetPrev(pos));
    if (!visibleOnly || e->visible) return e->panel;
  }
}

void CRtDevice::SetCurrentPanel(uint32_t panel) {
  ListPosition pos = m_panels.GetHeadPosition();
  while (pos) {
    ListPosition here = pos;
    auto* e = static_cast<PanelEntry*>(m_panels.GetNext(pos));
    if (e->panel == panel) {
      m_currentPanel = here;
      return;
    }
  }
  // An unknown panel leaves none current, and GetNextPanel then starts from the first.
  m_currentPanel = nullptr;
}

uint32_t CRtDevice::GetCurrentPanel() const {
  PanelEntry* e = Entry(m_panels, m_currentPanel);
  return e ? e->panel : 0;
}

void CRtDevice::SetCurrentPanelVisible(bool visible) {
  PanelEntry* e = Entry(m_panels, m_currentPanel);
  if (!e) return;
  uint8_t value = visible ? 1 : 0;
  // Without this return, setting the same state twice would count the panel twice in
  // m_visiblePanelCount.
  if (e->visible == value) return;
  e->visible = value;
  m_visiblePanelCount = static_cast<int16_t>(m_visiblePanelCount + (visible ? 1 : -1));
}

bool CRtDevice::IsPanelVisible(uint32_t panel) const {
  ListPosition pos = m_panels.GetHeadPosition();
  while (pos) {
    auto* e = static_cast<PanelEntry*>(m_panels.GetNext(pos));
    if (e->panel == panel) return e->visible != 0;
  }
  return false;
}

int CRtDevice::GetCurrentPanelIndex(bool visibleOnly) const {
  // Without a current panel the result is the number of panels, not 0.
  if (!m_currentPanel) return visibleOnly ? m_visiblePanelCount : m_panelCount;
  int index = 0;
  ListPosition pos = m_panels.GetHeadPosition();
  while (pos) {
    ListPosition here = pos;
    auto* e = static_cast<PanelEntry*>(m_panels.GetNext(pos));
    // Counts from 1. With A visible, B current and not visible, visibleOnly gives 2: one visible
    // panel before it, plus one.
    if (here == m_currentPanel) return index + 1;
    if (!visibleOnly || e->visible) ++index;
  }
  return index;
}

uint32_t CRtDevice::GetNextPanelEntry(ListPosition& position, bool* visible) const {
  // The caller's position moves on with each call, and 0 is returned once it has run out.
  if (!position) return 0;
  auto* e = static_cast<PanelEntry*>(m_panels.GetNext(position));
  if (visible) *visible = e->visible != 0;
  return e->panel;
}

}  // namespace kestro::firmware
