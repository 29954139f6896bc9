/*
 * Edits the properties of one group, or of the document as a whole, through a values object that a
 * sheet runner shows and changes. Each constructor takes the current state twice: into saved
 * members for undoing, and into values_, where action lists are cloned so that edits stay off the
 * document. Apply writes values_ to the document and marks it modified; Restore writes the saved
 * state back. EditProperties drives the sequence: build the sheet object, give the runner its
 * values and an Apply callback, then restore or apply according to the outcome.
 */
#include "kestro/app/properties.h"

#include "kestro/app/kvf_document.h"
#include "kestro/model/dov_device.h"
#include "kestro/resources/string_table.h"

namespace kestro::app {

namespace {

constexpr unsigned kStrDeviceCaption = 57347;
constexpr unsigned kStrMacroCaption = 57390;
constexpr unsigned kStrSystemCaption = 57391;
constexpr unsigned kStrHome = 32820;
constexpr unsigned kStrScrollUp = 32875;
constexpr unsigned kStrScrollDown = 32874;

// Fills the Hard Keys page from the group and saves what it had.
void TakeHardKeys(CDovDevice* group, int count, HardKeysPageValues* page, std::vector<RefPtr<CDovActionList>>* savedLists,
                  std::vector<std::string>* savedLabels) {
  page->group = group;
  page->lists.clear();
  page->labels.clear();
  savedLists->clear();
  savedLabels->clear();
  // A null group still gets count entries: with count 3 and no group, three null lists and three
  // empty labels are saved, and the page gets three empty lists. The page therefore has an object
  // to edit for each key, while a saved null remembers that the key had no list.
  for (int i = 0; i < count; ++i) {
    CDovActionList* list = group ? group->GetKeyActionList(i) : nullptr;
    savedLists->emplace_back(list);
    page->lists.emplace_back(list ? list->Clone() : new CDovActionList);
    const std::string label = group ? group->GetStoredKeyLabel(i) : std::string();
    savedLabels->push_back(label);
    page->labels.push_back(label);
  }
}

// A page list becomes the key's (or the group's) list when it has actions; else none.
CDovActionList* ListToStore(const RefPtr<CDovActionList>& list) {
  return list && list->HasActions() ? list.get() : nullptr;
}

void ApplyHardKeys(CDovDevice* group, int count, const HardKeysPageValues& page) {
  // The page's vectors bound the loop as well as count. With count 5 and three lists on the page,
  // keys 3 and 4 keep what they have.
  for (int i = 0; i < count && i < static_cast<int>(page.lists.size()); ++i) {
    group->SetKeyActionList(i, ListToStore(page.lists[i]));
    if (i < static_cast<int>(page.labels.size())) group->SetKeyLabel(i, page.labels[i]);
  }
}

void RestoreHardKeys(CDovDevice* group, const std::vector<RefPtr<CDovActionList>>& lists,
                     const std::vector<std::string>& labels) {
  // Null entries are written back too, which takes away a list that Apply gave to a key that had
  // none. TakeHardKeys fills both vectors in one loop, so labels[i] exists for every list.
  for (size_t i = 0; i < lists.size(); ++i) {
    group->SetKeyActionList(static_cast<int>(i), lists[i].get());
    group->SetKeyLabel(static_cast<int>(i), labels[i]);
  }
}

// The sheet's Apply button.
class SheetOwner : public IPropertySheetOwner {
 public:
  explicit SheetOwner(std::function<void()> apply) : apply_(std::move(apply)) {}
  void ApplyProperties() override { apply_(); }

 private:
  std::function<void()> apply_;
};

}  // namespace

// ---- DeviceProperties ----

DeviceProperties::DeviceProperties(KVFDocument& doc, CDovDevice* group, bool macroGroup, const PropertiesModel& model)
    : doc_(doc), group_(group), model_(model) {
  const std::string format = StringText(macroGroup ? kStrMacroCaption : kStrDeviceCaption);
  // Only the first %1 is replaced, and at + 2 skips its two characters. With "Key %1 set" and a
  // group named TV, at is 4 and the pieces are "Key ", "TV" and " set". The group must not be null
  // here; EditProperties checks that before it builds the object.
  const size_t at = format.find("%1");
  values_.caption = at == std::string::npos ? format : format.substr(0, at) + group->GetName() + format.substr(at + 2);
  values_.macroGroup = macroGroup;
  values_.hasRF = model.hasRF;
  if (model.hasRF) {
    // The pair joins a setting of the group with a flag of the whole document, so applying one
    // group's sheet also changes the flag for the document.
    savedRF_ = {group->GetRFSetting(), doc.m_bExtraFlag};
    values_.rf = savedRF_;
  }
  values_.group = group;
  CDovActionList* own = group->GetActionList();
  // The saved reference is to the original list, not to the clone, so Restore can put the very
  // same object back. It is null when the group had no list.
  savedList_.Reset(own);
  values_.actionList.Reset(own ? own->Clone() : new CDovActionList);
  TakeHardKeys(group, model.hardKeyCount, &values_.hardKeys, &savedKeyLists_, &savedLabels_);
}

void DeviceProperties::Apply() {
  if (model_.hasRF) {
    group_->SetRFSetting(values_.rf.id);
    doc_.m_bExtraFlag = values_.rf.channel;
  }
  group_->SetActionList(ListToStore(values_.actionList));
  ApplyHardKeys(group_, model_.hardKeyCount, values_.hardKeys);
  doc_.MarkModified(true);
}

void DeviceProperties::Restore() {
  if (model_.hasRF) {
    group_->SetRFSetting(savedRF_.id);
    doc_.m_bExtraFlag = savedRF_.channel;
  }
  group_->SetActionList(savedList_.get());
  RestoreHardKeys(group_, savedKeyLists_, savedLabels_);
}

// ---- SystemProperties ----

SystemProperties::SystemProperties(KVFDocument& doc, const PropertiesModel& model) : doc_(doc), model_(model) {
  values_.caption = StringText(kStrSystemCaption);
  values_.hasScrollGroups = model.hasScrollGroups;
  // Positions 0, 1 and 2 of section 0 are the home, scroll up and scroll down groups. A position
  // that has no group saves null icons.
  for (int g = 0; g < 3; ++g) {
    CDovDevice* group = HomeGroup(g);
    for (int i = 0; i < 2; ++i) savedIcons_[g][i].Reset(group ? group->GetIcon(i) : nullptr);
  }
  values_.homeIcons = savedIcons_[0];
  if (model.hasScrollGroups) {
    values_.scrollUpIcons = savedIcons_[1];
    values_.scrollDownIcons = savedIcons_[2];
  }
  savedFactoryDefault_ = doc.m_bFactoryDefault;
  savedWriteProtected_ = doc.m_bWriteProtected;
  savedHomeWriteProtected_ = doc.m_bHomeWriteProtected;
  savedVersion_ = doc.m_strVersion;
  // The flags become integers for the sheet. Apply counts only 1 as set, so any other value clears
  // the flag.
  values_.factoryDefault = savedFactoryDefault_ ? 1 : 0;
  values_.writeProtected = savedWriteProtected_ ? 1 : 0;
  values_.homeWriteProtected = savedHomeWriteProtected_ ? 1 : 0;
  values_.version = savedVersion_;
  CDovDevice* home = HomeGroup(0);
  values_.hasRF = model.hasRF;
  if (model.hasRF) {
    savedRF_ = {home ? home->GetRFSetting() : uint8_t{0}, doc.m_bExtraFlag};
    values_.rf = savedRF_;
  }
  TakeHardKeys(home, model.hardKeyCount, &values_.hardKeys, &savedKeyLists_, &savedLabels_);
}

CDovDevice* SystemProperties::HomeGroup(int index) const {
  const std::vector<CDovDevice*>& homes = doc_.Section(0);
  return index < static_cast<int>(homes.size()) ? homes[index] : nullptr;
}

CDovDevice* SystemProperties::MakeHomeGroup(int index) {
  // Missing groups are made in order from the first gap, because a group's position decides its
  // role. With an empty section and index 2, three groups are made: home, scroll up, scroll down.
  // made_ records them so that Restore can remove them, and a second Apply finds them and makes
  // none.
  while (static_cast<int>(doc_.Section(0).size()) <= index) {
    const int next = static_cast<int>(doc_.Section(0).size());
    CDovDevice* group = doc_.NewDevice(0);
    group->SetName(StringText(next == 0 ? kStrHome : next == 1 ? kStrScrollUp : kStrScrollDown));
    made_.push_back(group);
  }
  return HomeGroup(index);
}

void SystemProperties::Apply() {
  CDovDevice* home = MakeHomeGroup(0);
  // The page got a null group if the document had no home group when the sheet opened; from here
  // on it points at the real one.
  values_.hardKeys.group = home;
  home->SetIcon(0, values_.homeIcons[0].get());
  doc_.m_bFactoryDefault = values_.factoryDefault == 1;
  doc_.m_bWriteProtected = values_.writeProtected == 1;
  doc_.m_bHomeWriteProtected = values_.homeWriteProtected == 1;
  if (model_.hasRF) {
    doc_.m_bExtraFlag = values_.rf.channel;
    home->SetRFSetting(values_.rf.id);
  }
  doc_.m_strVersion = values_.version;
  ApplyHardKeys(home, model_.hardKeyCount, values_.hardKeys);
  if (model_.hasScrollGroups) {
    CDovDevice* up = MakeHomeGroup(1);
    CDovDevice* down = MakeHomeGroup(2);
    for (int i = 0; i < 2; ++i) {
      up->SetIcon(i, values_.scrollUpIcons[i].get());
      down->SetIcon(i, values_.scrollDownIcons[i].get());
    }
  }
  doc_.MarkModified(true);
}

// The removal has to come first: HomeGroup then gives null for the positions Apply had filled, and
// the loop skips them instead of restoring into groups that should not exist.
void SystemProperties::Restore() {
  // Groups an Apply made go again; the others get back what they had.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) doc_.RemoveItem(0, *it);
  made_.clear();
  for (int g = 0; g < 3; ++g) {
    CDovDevice* group = HomeGroup(g);
    if (!group) continue;
    for (int i = 0; i < 2; ++i)
      if (group->GetIcon(i) != savedIcons_[g][i].get()) group->SetIcon(i, savedIcons_[g][i].get());
  }
  doc_.m_bFactoryDefault = savedFactoryDefault_;
  doc_.m_bWriteProtected = savedWriteProtected_;
  doc_.m_bHomeWriteProtected = savedHomeWriteProtected_;
  doc_.m_strVersion = savedVersion_;
  // Looked up after the removal, so it is null when the document had no home group at the start,
  // and there is then nothing to restore.
  CDovDevice* home = HomeGroup(0);
  if (model_.hasRF) {
    doc_.m_bExtraFlag = savedRF_.channel;
    if (home) home->SetRFSetting(savedRF_.id);
  }
  if (home) RestoreHardKeys(home, savedKeyLists_, savedLabels_);
}

// ---- Opening a sheet ----

bool EditProperties(int kind, KVFDocument& doc, CDovDevice* group, const PropertiesModel& model,
                    const DeviceSheetRunner& deviceRunner, const SystemSheetRunner& systemRunner) {
  // Kind 1 is a device group, kind 2 a macro group, and any other value opens the system sheet.
  // The result tells only whether a sheet was run: false means that the group or the runner is
  // missing, and a cancelled sheet still gives true.
  if (kind == 1 || kind == 2) {
    if (!group || !deviceRunner) return false;
    DeviceProperties sheet(doc, group, kind == 2, model);
    // The callback holds the sheet object by reference, so the owner may be used only while the
    // runner is working.
    SheetOwner owner([&sheet]() { sheet.Apply(); });
    const SheetOutcome outcome = deviceRunner(sheet.Values(), owner);
    // An outcome that is not ok also undoes what the Apply button wrote earlier. When it is ok but
    // not modified, nothing is written and earlier applied changes stay.
    if (!outcome.ok) sheet.Restore();
    else if (outcome.modified) sheet.Apply();
    return true;
  }
  if (!systemRunner) return false;
  SystemProperties sheet(doc, model);
  SheetOwner owner([&sheet]() { sheet.Apply(); });
  const SheetOutcome outcome = systemRunner(sheet.Values(), owner);
  if (!outcome.ok) sheet.Restore();
  else if (outcome.modified) sheet.Apply();
  return true;
}

}  // namespace kestro::app
