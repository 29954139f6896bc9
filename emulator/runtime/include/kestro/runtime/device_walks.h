#pragma once
// Walks over the devices of a section that both user-interface controllers make: the kinds of
// device a section holds (a template is a visible device kept out of the menu, a deleted one is
// not visible), the devices of chosen kinds in list order, the next listed device, and the
// re-reading of which panels of a device are visible.

#include <vector>

namespace kestro::firmware {

class CKVFStore;
class CRtDevice;

enum DeviceKind { kTemplateDevice, kOrdinaryDevice, kDeletedDevice };
DeviceKind KindOfDevice(const CRtDevice* device);

// Whether the section holds a template, an ordinary (listed) and a deleted device (pointers may be
// null).
void SurveySectionDevices(const CKVFStore* store, int section, bool* hasTemplate, bool* hasOrdinary,
                          bool* hasDeleted);
// Every device of the section of the kinds asked for, in list order.
std::vector<CRtDevice*> SectionDevicesOfKinds(const CKVFStore* store, int section, bool templates, bool ordinary,
                                              bool deleted);
// The first ordinary device after this one in its section, or null.
CRtDevice* NextOrdinaryDevice(const CKVFStore* store, const CRtDevice* device);
// Reads every panel of the device once (interrupts off) to learn whether it holds an active button
// and keeps that as the panel's visible flag; a store error ends the walk. The first visible panel
// becomes the current one.
void RereadPanelVisibility(CKVFStore* store, CRtDevice* device);

}  // namespace kestro::firmware
