#pragma once
// The configuration side of adding, deleting and moving devices and groups on the remote: which
// deletion a press in DEL mode asks for, and the store edits behind each answer. The controller
// keeps the dialogue; these work on the store and the device objects only and serve both firmware
// builds.

#include <cstdint>
#include <vector>

namespace kestro::firmware {

class CKVFStore;
class CRtDevice;

// What a press in DEL mode deletes. The confirmation's text is the controller's, one per kind.
enum DeleteKind : int {
  kDeleteRefused = -2,  // nothing to delete there: the error beep
  kDeleteNothing = -1,  // the press does nothing
  kDeleteButtonActions = 0,
  kDeleteKeyActions = 1,
  kDeleteDeviceActions = 2,
  kDeleteDevice = 3,
  kDeleteMacroGroup = 4,
  kDeleteTimerGroup = 5,
};

struct DeletePress {
  int section = 0;
  // The section's current device (null: none).
  const CRtDevice* device = nullptr;
  // A configuration button was pressed, and whether it has an action list.
  bool button = false;
  bool buttonHasList = false;
  // Otherwise the hard key, and the build's device key.
  int key = -1;
  int deviceKey = 9;
  bool softKey0Held = false;
  bool softKey1Held = false;
};

// The deletion a press asks for (the read-only and write-protected refusals come first, the
// caller's). The device key deletes the macro section's group, else the device with soft key 0
// held or the device's own list with soft key 1 held; soft keys 0 and 1 in the macro section are
// refused; another key deletes the device's list for it; a button its list.
int ChooseDeleteKind(const DeletePress& press);

// --- Store edits; an edit must be open. Each answers whether timers were linked or unlinked (a
// new timer plan is due) ---

// Takes the timers of a list out of the chain (the list itself stays where it is).
bool DetachActionList(CKVFStore& store, uint32_t list);
// Marks a device deleted (or restores it): its record's visible mark, the timers of its lists out
// of (back into) the chain, and in the device section the automatic home page bound again. `ok`
// (may be null) tells whether every write succeeded.
bool SetDeviceDeleted(CKVFStore& store, CRtDevice* device, bool deleted, bool* ok);

// MOVE: when the order differs from the store's, writes it in its own edit (the device section's
// home page bound again); true when it was written.
bool StoreDeviceOrder(CKVFStore& store, const std::vector<CRtDevice*>& order);

}  // namespace kestro::firmware
