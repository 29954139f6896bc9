#pragma once
// CRtDevice: the firmware's view of one device or group record of the configuration image: its
// identity, name, icons, where its action lists are stored, the labels of its soft keys, its flags
// and its panels with the panel currently shown. It holds record offsets, not the records; lists and
// panels are read from the image when needed.

#include <cstdint>

#include "kestro/firmware/item_list.h"
#include "kestro/runtime/store_layout.h"

namespace kestro::firmware {

class CBitmap;
class CTextString;

class CRtDevice {
 public:
  // A device of the image: visible, no flags, nothing filled in yet (the store fills it).
  CRtDevice(uint32_t recordOffset, uint32_t section);
  // A device outside the image (the setup wizard's); its name is borrowed. Reset follows.
  CRtDevice();
  // Deletes the name (unless borrowed), the icons, the labels and the panel entries.
  ~CRtDevice();
  CRtDevice(const CRtDevice&) = delete;
  CRtDevice& operator=(const CRtDevice&) = delete;

  // As the first constructor, but keeps the borrowed flag, the name and the panel entries.
  void Reset(uint32_t recordOffset, uint32_t section);

  uint32_t GetRecordOffset() const { return m_recordOffset; }
  // The memory clean-up moves records.
  void SetRecordOffset(uint32_t offset) { m_recordOffset = offset; }
  CTextString* GetName() const { return m_name; }
  // Takes the name (owned unless the device's name is borrowed); an earlier one is not freed.
  void SetName(CTextString* name) { m_name = name; }
  uint32_t GetSection() const { return m_section; }
  bool IsNew() const { return m_isNew != 0; }

  uint32_t GetActionsOffset() const { return m_actionsOffset; }
  void SetActionsOffset(uint32_t offset) { m_actionsOffset = offset; }
  // Keys outside the build's hard keys give 0 and are ignored.
  uint32_t GetKeyActions(int key) const;
  void SetKeyActions(int key, uint32_t offset);

  // The device takes the icon (index 0 or 1); the previous one is deleted.
  void SetIcon(int index, CBitmap* image);
  CBitmap* GetIcon(int index) const;

  // The labels of the soft keys that have one (0, 1, 7, 8 in the colour build). The device takes
  // the text; the previous label is not deleted. Other keys are ignored / give nothing.
  void SetKeyLabel(int key, CTextString* text);
  CTextString* GetKeyLabel(int key) const;

  uint8_t GetExtender() const { return m_extender; }
  void SetExtender(uint8_t extender) { m_extender = extender; }
  uint32_t GetWord82() const { return m_word82; }
  void SetWord82(uint32_t value) { m_word82 = value; }

  // Flags from the record's flag byte.
  void SetFlags(uint8_t flags);
  bool IsVisible() const { return m_visible != 0; }
  bool IsSkipped() const { return m_skipped != 0; }
  bool HasSeparator() const { return m_flag20 != 0; }
  bool IsLocked() const { return m_locked != 0; }
  bool IsTimerGroup() const { return m_timerGroup != 0; }
  bool NeedsProgramming() const { return m_needsProgramming != 0; }
  void SetModified(bool flag) { m_needsProgramming = flag ? 1 : 0; }
  void SetVisible(bool flag) { m_visible = flag ? 1 : 0; }

  // Panels.
  void AddPanel(uint32_t panel, bool visible);
  int GetPanelCount(bool visibleOnly) const { return visibleOnly ? m_visiblePanelCount : m_panelCount; }
  uint32_t GetFirstPanel(bool visibleOnly) const;
  // The panel after (before) the current one, wrapping round and stopping before the current one;
  // 0 when no other panel qualifies. Without a current panel: the first (last) qualifying one.
  uint32_t GetNextPanel(bool visibleOnly) const;
  uint32_t GetPreviousPanel(bool visibleOnly) const;
  void SetCurrentPanel(uint32_t panel);
  uint32_t GetCurrentPanel() const;
  void SetCurrentPanelVisible(bool visible);
  bool IsPanelVisible(uint32_t panel) const;
  // 1-based position of the current panel (counting visible ones only when asked); without a
  // current panel the number of (visible) panels.
  int GetCurrentPanelIndex(bool visibleOnly) const;
  // Walk over the entries: the panel at the position (0 past the end) and its visible flag.
  ListPosition GetPanelHead() const { return m_panels.GetHeadPosition(); }
  uint32_t GetNextPanelEntry(ListPosition& position, bool* visible) const;

 private:
  struct PanelEntry {
    uint32_t panel;
    uint8_t visible;
  };
  static PanelEntry* Entry(const CItemList& list, ListPosition position);
  void ClearFields();

  uint8_t m_isNew = 0;
  uint32_t m_recordOffset = 0;
  CTextString* m_name = nullptr;
  CBitmap* m_icons[2] = {nullptr, nullptr};
  uint32_t m_actionsOffset = 0;
  uint32_t m_keyActions[kMaxKeyLists] = {};
  CTextString* m_keyLabels[kMaxKeyLabels] = {};
  CItemList m_panels;
  ListPosition m_currentPanel = nullptr;
  uint32_t m_section = 0;
  uint8_t m_extender = 0;
  uint32_t m_word82 = 0;
  int16_t m_panelCount = 0;
  int16_t m_visiblePanelCount = 0;
  uint8_t m_visible = 1;
  uint8_t m_skipped = 0;
  uint8_t m_flag20 = 0;
  uint8_t m_locked = 0;
  uint8_t m_timerGroup = 0;
  uint8_t m_needsProgramming = 0;
};

}  // namespace kestro::firmware
