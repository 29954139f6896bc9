#pragma once
// The items of a menu screen, the same in both builds: one button per device in menu order, each
// carrying its device's 32-bit handle (the device record's offset; 0, 1 and 2 are never one), the
// current item, and the exchange of two neighbours that MOVE mode makes. The buttons are the menu's.

#include <cstdint>
#include <utility>
#include <vector>

#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::firmware {

class CMenuItems {
 public:
  int Count() const { return static_cast<int>(m_devices.size()); }
  CRtDevice* GetDevice(int index) const { return Valid(index) ? m_devices[static_cast<size_t>(index)] : nullptr; }
  CStateButton* GetButton(int index) const { return Valid(index) ? m_buttons[static_cast<size_t>(index)] : nullptr; }
  int IndexOfButton(const CWidget* widget) const {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
      if (m_buttons[i] == widget) return static_cast<int>(i);
    }
    return -1;
  }
  int IndexOfDevice(const CRtDevice* device) const {
    for (size_t i = 0; i < m_devices.size(); ++i) {
      if (m_devices[i] == device) return static_cast<int>(i);
    }
    return -1;
  }
  // The item of this handle, -1 when none.
  int IndexOfHandle(uint32_t handle) const {
    for (size_t i = 0; i < m_devices.size(); ++i) {
      if (m_devices[i]->GetRecordOffset() == handle) return static_cast<int>(i);
    }
    return -1;
  }
  // In front of `before` when it is an item, else at the end; answers the index.
  int Insert(CStateButton* button, CRtDevice* device, const CRtDevice* before) {
    int at = before ? IndexOfDevice(before) : -1;
    if (at < 0) at = Count();
    m_buttons.insert(m_buttons.begin() + at, button);
    m_devices.insert(m_devices.begin() + at, device);
    if (m_current >= at) ++m_current;
    return at;
  }
  // Takes the item out (no current item when it was current); answers its button.
  CStateButton* Remove(int index) {
    if (!Valid(index)) return nullptr;
    CStateButton* button = m_buttons[static_cast<size_t>(index)];
    m_buttons.erase(m_buttons.begin() + index);
    m_devices.erase(m_devices.begin() + index);
    if (m_current == index) {
      m_current = -1;
    } else if (m_current > index) {
      --m_current;
    }
    return button;
  }
  // Exchanges the items at index and index + 1; the current item follows its device.
  void SwapWithNext(int index) {
    if (!Valid(index) || !Valid(index + 1)) return;
    const size_t a = static_cast<size_t>(index);
    std::swap(m_buttons[a], m_buttons[a + 1]);
    std::swap(m_devices[a], m_devices[a + 1]);
    if (m_current == index) {
      m_current = index + 1;
    } else if (m_current == index + 1) {
      m_current = index;
    }
  }

  // The current item's button goes to state 0, the device's (when it is an item) becomes current in
  // state 1; none is current for another device.
  void Select(const CRtDevice* device) {
    if (CStateButton* old = GetCurrentButton()) old->SelectState(0);
    SetCurrent(IndexOfDevice(device));
    if (CStateButton* button = GetCurrentButton()) button->SelectState(1);
  }
  // Both text lines of both states of the item's button read the device's name.
  static void SetName(CStateButton* button, const CRtDevice* device, int32_t alignment, int16_t offset) {
    const int state = button->GetState();
    for (int s = 1; s >= 0; --s) {
      button->SelectState(s);
      button->SetText(0, device->GetName(), alignment, offset, 0);
      button->SetText(1, device->GetName(), alignment, offset, 0);
    }
    button->SelectState(state);
  }

  int GetCurrent() const { return m_current; }
  void SetCurrent(int index) { m_current = Valid(index) ? index : -1; }
  CStateButton* GetCurrentButton() const { return GetButton(m_current); }
  CRtDevice* GetCurrentDevice() const { return GetDevice(m_current); }
  const std::vector<CStateButton*>& Buttons() const { return m_buttons; }

 private:
  bool Valid(int index) const { return index >= 0 && index < Count(); }

  std::vector<CStateButton*> m_buttons;
  std::vector<CRtDevice*> m_devices;
  int m_current = -1;
};

}  // namespace kestro::firmware
