/*
 * Sorts the devices of a store section into template, ordinary and deleted ones, and answers
 * questions about them by walking the section's list in order. The survey, the selection and the
 * search for the next device share KindOfDevice, so they agree on what each device is. A separate
 * routine reads a device's panels again to refresh their visibility.
 */
#include "kestro/runtime/device_walks.h"

#include "kestro/firmware/hardware.h"
#include "kestro/firmware/item_list.h"
#include "kestro/firmware/widgets/plain_panel.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::firmware {

DeviceKind KindOfDevice(const CRtDevice* device) {
  // Visibility is tested first, so a device that is both invisible and skipped counts as deleted.
  if (!device->IsVisible()) return kDeletedDevice;
  return device->IsSkipped() ? kTemplateDevice : kOrdinaryDevice;
}

void SurveySectionDevices(const CKVFStore* store, int section, bool* hasTemplate, bool* hasOrdinary,
                          bool* hasDeleted) {
  bool found[3] = {false, false, false};
  CItemList* list = store ? store->GetDeviceList(section) : nullptr;
  for (ListPosition pos = list ? list->GetHeadPosition() : nullptr; pos;) {
    const auto* device = static_cast<const CRtDevice*>(list->GetNext(pos));
    found[KindOfDevice(device)] = true;
    if (found[0] && found[1] && found[2]) break;
  }
  if (hasTemplate) *hasTemplate = found[kTemplateDevice];
  if (hasOrdinary) *hasOrdinary = found[kOrdinaryDevice];
  if (hasDeleted) *hasDeleted = found[kDeletedDevice];
}

std::vector<CRtDevice*> SectionDevicesOfKinds(const CKVFStore* store, int section, bool templates, bool ordinary,
                                              bool deleted) {
  std::vector<CRtDevice*> devices;
  CItemList* list = store ? store->GetDeviceList(section) : nullptr;
  if (!list) return devices;
  // Indexed by DeviceKind, so this order must match the enumerator values. The pointers returned
  // still belong to the store's lists.
  const bool wanted[3] = {templates, ordinary, deleted};
  for (ListPosition pos = list->GetHeadPosition(); pos;) {
    auto* device = static_cast<CRtDevice*>(list->GetNext(pos));
    if (wanted[KindOfDevice(device)]) devices.push_back(device);
  }
  return devices;
}

CRtDevice* NextOrdinaryDevice(const CKVFStore* store, const CRtDevice* device) {
  CItemList* list = store && device ? store->GetDeviceList(static_cast<int>(device->GetSection())) : nullptr;
  if (!list) return nullptr;
  bool after = false;
  for (ListPosition pos = list->GetHeadPosition(); pos;) {
    auto* other = static_cast<CRtDevice*>(list->GetNext(pos));
    // Tested before the flag is set, so the device itself is never returned; the search does not
    // wrap round.
    if (after && KindOfDevice(other) == kOrdinaryDevice) return other;
    if (other == device) after = true;
  }
  return nullptr;
}

void RereadPanelVisibility(CKVFStore* store, CRtDevice* device) {
  if (!device || !store) return;
  const int interrupts = SetInterruptsEnabled(0);
  std::vector<uint32_t> panels;
  ListPosition pos = device->GetPanelHead();
  bool visible = false;
  while (uint32_t panel = device->GetNextPanelEntry(pos, &visible)) panels.push_back(panel);
  for (uint32_t panel : panels) {
    bool anyActive = false;
    CPlainPanel* widget = store->ReadPanel(device->GetRecordOffset(), panel, true, &anyActive);
    // The widget is built just to learn anyActive. A failed read ends the loop, and later panels
    // keep their earlier visibility.
    if (!widget) break;
    delete widget;
    device->SetCurrentPanel(panel);
    device->SetCurrentPanelVisible(anyActive);
  }
  SetInterruptsEnabled(interrupts);
  // The loop moved the current panel along, so it is set back to the first one.
  device->SetCurrentPanel(device->GetFirstPanel(true));
}

}  // namespace kestro::firmware
