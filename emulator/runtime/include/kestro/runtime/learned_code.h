#pragma once
// A learned IR code stored in the configuration: a new list holding the code alone, written and
// bound to what was learned into, inside one edit of the store. Both firmware builds' controllers
// take their learn results here.

#include <cstdint>

namespace kestro::firmware {

class CKVFStore;
class CRtDevice;
class CStateButton;
class CTextString;

// What a code was learned into: a configuration button, else the device's own list (`deviceList`),
// else the device's list of hard key `key`.
struct LearnTarget {
  CStateButton* button = nullptr;
  CRtDevice* device = nullptr;
  bool deviceList = false;
  int key = -1;
};

// Writes a list of one IR code action (a copy of the code record at `code`, its size from its
// header, named with a copy of `name`) and binds it to the target: a button takes the list as its
// tag, is written and goes to its active state, and the device's current panel becomes visible; a
// device list or key list is set in the device and the store. The edit ends marking the
// configuration changed. False, with every binding as it was, when there is no store or target or a
// write failed.
bool StoreLearnedCode(CKVFStore* store, const uint8_t* code, const CTextString* name, const LearnTarget& target);

}  // namespace kestro::firmware
