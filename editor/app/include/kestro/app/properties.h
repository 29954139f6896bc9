#pragma once
// Device, macro-group and system properties opened from the configuration tree, without windows:
// what the property sheet is given (copies of the editable action lists and the current values),
// writing the sheet's values back when the user applies them, and putting the saved values back
// when the user cancels. The sheets and their pages edit the values records below; they reach their
// owner through IPropertySheetOwner (the Apply button), never through the document.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestro/model/dov_action_list.h"
#include "kestro/model/dov_bitmap.h"
#include "kestro/model/ref_counted.h"

namespace kestro {
class CDovDevice;
}

namespace kestro::app {

class KVFDocument;

// The owner of an open sheet: the sheet's Apply button calls it.
class IPropertySheetOwner {
 public:
  virtual ~IPropertySheetOwner() = default;
  virtual void ApplyProperties() = 0;
};

// The RF page: its ID is the group's RF setting byte, its channel the configuration's channel byte.
struct RFPageValues {
  uint8_t id = 0;
  uint8_t channel = 0;
};

// The Hard Keys page: one action list and one stored label per hard key of the model (an empty
// label: the model's own key name applies).
struct HardKeysPageValues {
  CDovDevice* group = nullptr;
  std::vector<RefPtr<CDovActionList>> lists;
  std::vector<std::string> labels;
};

// What a device or macro-group sheet edits.
struct DeviceSheetValues {
  std::string caption;      // "Device Properties - %1" or "Macro Group Properties - %1"
  bool macroGroup = false;
  bool hasRF = false;       // the model has RF settings: the RF page is shown
  RFPageValues rf;
  // The Action page: the group's own list (hard key -1), no panel, no element.
  CDovDevice* group = nullptr;
  RefPtr<CDovActionList> actionList;
  HardKeysPageValues hardKeys;
};

// What the system sheet edits.
struct SystemSheetValues {
  std::string caption;  // "RC device System Properties"
  bool hasRF = false;
  RFPageValues rf;
  // Home-icon page (icons 40 x 24): the home group's icons 0 and 1.
  int homeIconWidth = 40, homeIconHeight = 24;
  std::array<RefPtr<CDovBitmap>, 2> homeIcons;
  // Scroll-arrows page (models with scroll groups; icons 39 x 24): unselected and selected icons.
  bool hasScrollGroups = false;
  int scrollIconWidth = 39, scrollIconHeight = 24;
  std::array<RefPtr<CDovBitmap>, 2> scrollUpIcons;
  std::array<RefPtr<CDovBitmap>, 2> scrollDownIcons;
  // Configuration page: 1 for a set flag.
  int factoryDefault = 0;
  int writeProtected = 0;
  int homeWriteProtected = 0;
  std::string version;
  HardKeysPageValues hardKeys;
};

// What the model offers the sheets.
struct PropertiesModel {
  int hardKeyCount = 0;
  bool hasRF = false;
  bool hasScrollGroups = false;
};

// One open device or macro-group sheet: the values handed to it and what it saved.
class DeviceProperties {
 public:
  DeviceProperties(KVFDocument& doc, CDovDevice* group, bool macroGroup, const PropertiesModel& model);
  DeviceSheetValues& Values() { return values_; }
  // Writes the sheet's values to the group (Apply, and OK when a page changed something).
  void Apply();
  // Puts back what the group had when the sheet opened (Cancel).
  void Restore();

 private:
  KVFDocument& doc_;
  CDovDevice* group_;
  PropertiesModel model_;
  DeviceSheetValues values_;
  RFPageValues savedRF_;
  RefPtr<CDovActionList> savedList_;
  std::vector<RefPtr<CDovActionList>> savedKeyLists_;
  std::vector<std::string> savedLabels_;
};

// One open system sheet. Without a first home group the sheet shows the defaults, and the home group
// is made ("HOME", section 0) only when the values are applied.
class SystemProperties {
 public:
  SystemProperties(KVFDocument& doc, const PropertiesModel& model);
  SystemSheetValues& Values() { return values_; }
  void Apply();
  void Restore();

 private:
  CDovDevice* HomeGroup(int index) const;
  CDovDevice* MakeHomeGroup(int index);

  KVFDocument& doc_;
  PropertiesModel model_;
  SystemSheetValues values_;
  std::array<std::array<RefPtr<CDovBitmap>, 2>, 3> savedIcons_;
  bool savedFactoryDefault_ = false, savedWriteProtected_ = false, savedHomeWriteProtected_ = false;
  std::string savedVersion_;
  RFPageValues savedRF_;
  std::vector<RefPtr<CDovActionList>> savedKeyLists_;
  std::vector<std::string> savedLabels_;
  // Home groups that Apply made; a Cancel takes them out again.
  std::vector<CDovDevice*> made_;
};

// How a sheet ended.
struct SheetOutcome {
  bool ok = false;        // ended with OK
  bool modified = false;  // a page reports a change (IsAnyPageModified)
};

// Runs a sheet over prepared values. The program installs the real sheets; until then the
// properties commands do nothing.
using DeviceSheetRunner = std::function<SheetOutcome(DeviceSheetValues& values, IPropertySheetOwner& owner)>;
using SystemSheetRunner = std::function<SheetOutcome(SystemSheetValues& values, IPropertySheetOwner& owner)>;

// Opens, runs and settles a sheet: Restore unless it ended with OK, Apply after OK with a change.
// The owner's ApplyProperties (the sheet's Apply button) writes the values meanwhile.
// `kind`: 1 device, 2 macro group (on `group`), 0 system. False when no runner is installed or a
// device kind has no group.
bool EditProperties(int kind, KVFDocument& doc, CDovDevice* group, const PropertiesModel& model,
                    const DeviceSheetRunner& deviceRunner, const SystemSheetRunner& systemRunner);

}  // namespace kestro::app
