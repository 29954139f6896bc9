#pragma once
// What the grey controller's edits ask of a section menu or of the ADD/MOVE picker besides the
// menu operations (IMenuScreen): moving the selected device in the picker, the devices in the
// picker's order, and taking out, renaming and inserting a device's button. The grey screens'
// menus implement it beside IMenuScreen; the controller finds it with GreyMenuEdits.

#include <vector>

namespace kestro::firmware {

class CRtDevice;
class IMenuScreen;

class IGreyMenuEdits {
 public:
  virtual ~IGreyMenuEdits() = default;
  // The selected device one place up or down (nothing when it cannot move further).
  virtual void MoveUp() = 0;
  virtual void MoveDown() = 0;
  // The devices of the menu in the order it shows them.
  virtual std::vector<CRtDevice*> GetDeviceOrder() = 0;
  virtual void RemoveDevice(CRtDevice* device) = 0;
  // The device's button shows its name again.
  virtual void UpdateDeviceName(CRtDevice* device) = 0;
  // The device's button goes before `before` (null: in the store's device order).
  virtual void InsertDevice(CRtDevice* device, CRtDevice* before) = 0;
};

// The edit operations of a menu (null when the menu has none, or no menu).
IGreyMenuEdits* GreyMenuEdits(IMenuScreen* menu);

}  // namespace kestro::firmware
