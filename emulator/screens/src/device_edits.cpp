// The store side of ADD, DEL and MOVE (see device_edits.h).

#include "kestro/screens/device_edits.h"

#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::firmware {

namespace {
constexpr int kDeviceSection = 1;
constexpr int kMacroSection = 2;
}  // namespace

// The order of the checks decides: a pressed button wins over the key, then comes the device key,
// then the remaining keys. In the macro section the device key picks a group delete before the
// soft keys are looked at. Elsewhere soft key 0 wins when both are held, and with neither held
// nothing is deleted.
int ChooseDeleteKind(const DeletePress& press) {
  const CRtDevice* device = press.device;
  if (press.button) return press.buttonHasList ? kDeleteButtonActions : kDeleteRefused;
  if (press.key == press.deviceKey) {
    if (press.section == kMacroSection && device) {
      return device->IsTimerGroup() ? kDeleteTimerGroup : kDeleteMacroGroup;
    }
    if (press.softKey0Held) return device ? kDeleteDevice : kDeleteRefused;
    if (press.softKey1Held) return device && device->GetActionsOffset() ? kDeleteDeviceActions : kDeleteRefused;
    return kDeleteNothing;
  }
  if (press.section == kMacroSection && (press.key == 0 || press.key == 1)) return kDeleteRefused;
  return device && device->GetKeyActions(press.key) ? kDeleteKeyActions : kDeleteRefused;
}

bool DetachActionList(CKVFStore& store, uint32_t list) { return list != 0 && store.LinkListTimers(list, true); }

// The timer result is returned, while the write result goes out through ok, which may be null.
// UpdateAliases stands left of the && so that it still runs after a failed hide.
bool SetDeviceDeleted(CKVFStore& store, CRtDevice* device, bool deleted, bool* ok) {
  bool written = device && store.SetDeviceHidden(device, deleted);
  const bool timers = device && store.LinkDeviceTimers(device->GetRecordOffset(), deleted);
  if (device && static_cast<int>(device->GetSection()) == kDeviceSection) written = store.UpdateAliases() && written;
  if (ok) *ok = written;
  return timers;
}

// The section is taken from the first entry, so the whole order must belong to one section.
bool StoreDeviceOrder(CKVFStore& store, const std::vector<CRtDevice*>& order) {
  if (order.empty() || !store.ListsDiffer(order)) return false;
  store.BeginEdit(true);
  store.ReorderDevices(order[0]->GetSection(), order);
  if (static_cast<int>(order[0]->GetSection()) == kDeviceSection) store.UpdateAliases();
  store.EndEdit(false, true);
  return true;
}

}  // namespace kestro::firmware
