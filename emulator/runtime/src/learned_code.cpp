// A learned IR code stored in the configuration (see learned_code.h).

#include "kestro/runtime/learned_code.h"

#include <utility>
#include <vector>

#include "kestro/firmware/widgets/state_button.h"
#include "kestro/runtime/action_list.h"
#include "kestro/runtime/actions.h"
#include "kestro/runtime/kvf_store.h"
#include "kestro/runtime/rt_device.h"

namespace kestro::firmware {

// Wraps the code in a list of one action, writes it, and points the target at it. A button takes
// precedence over the device, and deviceList over the key. The code must be complete, since its
// length is worked out from its own bytes.
bool StoreLearnedCode(CKVFStore* store, const uint8_t* code, const CTextString* name, const LearnTarget& target) {
  CStateButton* button = target.button;
  CRtDevice* device = target.device;
  if (!store || !code || (!button && !device)) return false;
  std::vector<uint8_t> record(code, code + GetIRCodeSize(code));
  auto* list = new CActionList(0);
  list->AddAction(new CIRCodeAction(std::move(record), CopyTextString(name), 0, 0, 0, 0, 0), false);
  // The list the code replaces; its timers leave the chain, or they would go on firing.
  const uint32_t replaced = button ? button->GetTag()
                            : target.deviceList ? device->GetActionsOffset()
                                                : device->GetKeyActions(target.key);
  // No return may be placed between here and EndEdit, which also has to run after a failure.
  store->BeginEdit(false);
  bool ok = store->WriteActionList(list);
  const uint32_t offset = list->GetRecordOffset();
  if (ok && button) {
    button->SetTag(offset);
    ok = store->SetButtonActions(button);
    if (ok) {
      button->SelectState(1);
      if (device) device->SetCurrentPanelVisible(true);
    } else {
      // The old offset is put back so that the button agrees with the record again; the device
      // branches do the same.
      button->SetTag(replaced);
    }
  } else if (ok && target.deviceList) {
    device->SetActionsOffset(offset);
    ok = store->SetDeviceActions(device);
    if (!ok) device->SetActionsOffset(replaced);
  } else if (ok) {
    device->SetKeyActions(target.key, offset);
    ok = store->SetKeyActions(device, target.key);
    if (!ok) device->SetKeyActions(target.key, replaced);
  }
  // Waits for success, because after a failure the old list is still in use and needs its timers.
  if (ok && replaced != 0 && replaced != offset) store->LinkListTimers(replaced, true);
  store->EndEdit(false, true);
  delete list;
  return ok;
}

}  // namespace kestro::firmware
