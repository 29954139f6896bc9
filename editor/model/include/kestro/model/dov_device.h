#pragma once
// A device or group of the configuration: a name with flag marks, its panels in order, two icons, an
// action list of its own, an action list and a label for each of 16 hard keys, and the RF setting.
// Groups are owned by the document's section lists, the clipboard or the undo buffer (not counted).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kestro/model/life_mark.h"

namespace kestro {

class CDovActionList;
class CDovBitmap;
class CDovPanel;

class CDovDevice {
 public:
  static constexpr int kKeyCount = 16;

  CDovDevice() = default;
  // `section` (0 home groups, 1 devices, 2 macro groups) does not change the object.
  explicit CDovDevice(int section);
  // Virtual: the library's generator derives its sections from it, and documents delete them as
  // groups.
  virtual ~CDovDevice();
  CDovDevice(const CDovDevice&) = delete;
  CDovDevice& operator=(const CDovDevice&) = delete;

  const std::string& GetName() const { return name_; }
  // What aliases watch: they lead nowhere once the group is destroyed.
  const LifeMark& GetLifeMark() const { return life_; }
  // Sets the plain name and rebuilds the decorated name and the captions of all panels.
  void SetName(const std::string& name);
  // "*" read-only, "-" separator, "+" needs programming, "(...)" template, "<...>" timer group.
  const std::string& GetDisplayName() const { return displayName_; }

  bool IsTemplate() const { return template_; }
  void SetTemplate(bool on);
  bool HasSeparator() const { return separator_; }
  void SetSeparator(bool on);
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  bool NeedsProgramming() const { return needsProgramming_; }
  void SetNeedsProgramming(bool on);
  bool IsTimerGroup() const { return timerGroup_; }
  void SetTimerGroup(bool on);

  void ResetPanelIterator() { position_ = 0; }
  CDovPanel* GetNextPanel();
  size_t GetPanelPosition() const { return position_; }
  void SetPanelPosition(size_t position) { position_ = position; }
  // The panels in order, for walks that must not disturb the iteration position.
  const std::vector<CDovPanel*>& Panels() const { return panels_; }

  // Takes a reference to the panel, makes this its group and puts it in front of `before` (at the end
  // when `before` is not in the list). With `markModified`, the open configuration is marked modified.
  void AddPanel(CDovPanel* panel, CDovPanel* before = nullptr, bool markModified = true);
  void MovePanel(CDovPanel* panel, CDovPanel* before);
  void RemovePanel(CDovPanel* panel);
  bool ContainsPanel(const CDovPanel* panel) const;

  // Index taken modulo 2.
  CDovBitmap* GetIcon(int i) const { return icons_[i & 1]; }
  void SetIcon(int i, CDovBitmap* bitmap);

  CDovActionList* GetActionList() const { return list_; }
  void SetActionList(CDovActionList* list);
  // nullptr outside 0..15.
  CDovActionList* GetKeyActionList(int i) const;
  // Ignores i outside 0..15.
  void SetKeyActionList(int i, CDovActionList* list);

  // The stored label, or when it is empty the key's name in the current model's hard-key layout.
  std::string GetKeyLabel(int i) const;
  const std::string& GetStoredKeyLabel(int i) const;
  void SetKeyLabel(int i, const std::string& label);

  uint8_t GetRFSetting() const { return rfSetting_; }
  void SetRFSetting(uint8_t value) { rfSetting_ = value; }
  uint32_t GetExtraWord() const { return extraWord_; }
  void SetExtraWord(uint32_t value) { extraWord_ = value; }

  // A deep copy: panels and lists copied, jumps between the device's own panels leading to the
  // copies; icons shared.
  CDovDevice* Clone() const;

 private:
  void Rebuild();
  static void MarkModified();
  ptrdiff_t IndexOf(const CDovPanel* panel) const;

  LifeMark life_;
  bool template_ = false;
  bool separator_ = false;
  bool readOnly_ = false;
  bool needsProgramming_ = false;
  bool timerGroup_ = false;
  std::string name_;
  std::string displayName_;
  std::vector<CDovPanel*> panels_;
  size_t position_ = 0;
  std::array<CDovBitmap*, 2> icons_{};
  CDovActionList* list_ = nullptr;
  std::array<CDovActionList*, kKeyCount> keyLists_{};
  std::array<std::string, kKeyCount> keyLabels_;
  uint8_t rfSetting_ = 0;
  uint32_t extraWord_ = 0;
};

}  // namespace kestro
